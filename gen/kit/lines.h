// The instruction lines: a body written instruction by instruction puts every guest instruction
// on one line behind VT_I(pc), or VT_L(pc) at a block that a jump targets, between VT_BEGIN and
// VT_END, which open and close the switch over the routine's instructions through which entries
// and register jumps land. Every transfer is one skeleton (VT_DELAYED_AT): the instruction, which
// takes its condition or target from the registers, then its delay slot. Each line has a form
// with the hex digits of its pc (VT_BRANCH(88010d84, ...)) and an _AT form that takes the pc as a
// constant expression, for a sequence of lines written once and laid out at several addresses (a
// macro of lines taking its first pc); a block there has a label of its own name (VT_LABEL_AT).
#pragma once

#include "gen/kit/control.h"

#define VT_PC(hex) 0x##hex##u
#define VT_CAT_(a, b) a##b
#define VT_CAT(a, b) VT_CAT_(a, b)

#define VT_BEGIN                           \
  vt_dispatch: __attribute__((unused));    \
  take(false);                             \
  switch (index_of(target())) {            \
    default:                               \
      return off_routine();

#define VT_END \
  }            \
  fell_off_end(kEnd);

// One guest instruction of a line begins at the constant `pc` (Cpu::step). In the entry coverage
// tool's build of the sources (VT_ENTRY_ARRIVALS), a line at a listed entry also reports that the
// guest reached it, whichever function holds the line; the program's build is the step alone.
#if defined(VT_ENTRY_ARRIVALS)
#define VT_STEP(pc)                           \
  step(pc);                                   \
  if constexpr (::vt::gen::is_listed(pc)) {   \
    report_arrival(pc);                       \
  }
#else
#define VT_STEP(pc) step(pc);
#endif

// ---- The skeleton ------------------------------------------------------------------------------
// The slot of the instruction at `pc` in the body's switch, and its step.
#define VT_LINE_AT(pc) \
  [[fallthrough]];     \
  case case_of(pc):    \
    VT_STEP(pc)
// An instruction with a delay slot: `at` at pc (the condition or target taken from the registers
// before the slot runs), then `slot` at pc + 4, where a landing may also enter.
#define VT_DELAYED_AT(pc, at, slot) \
  VT_LINE_AT(pc)                    \
  at;                               \
  VT_LINE_AT((pc) + 4)              \
  slot;

// ---- Instructions and blocks ---------------------------------------------------------------
// An instruction inside a block.
#define VT_I_AT(pc) VT_LINE_AT(pc)
#define VT_I(hex) VT_I_AT(VT_PC(hex))

// A block that a jump targets begins here: the block before it ends (its cycles are added) and
// the label marks the place (L_<hex>, or a name of its own for a sequence laid out at several
// addresses). Put it in front of the line of the block's first instruction when that is a branch,
// jump, call or return; VT_L is the form for other ones.
#define VT_LABEL_AT(name) \
  flush();                \
  name : __attribute__((unused));
#define VT_LABEL(hex) VT_LABEL_AT(L_##hex)

// The first instruction of a block that a jump targets.
#define VT_L(hex) VT_LABEL(hex) VT_I(hex)

// ---- Transfers written inside a branch -----------------------------------------------------
// A jump to a block of this body (a backward one makes the service check of a loop): to the
// label L_<hex>, or to the label `name` of the block at `pc`.
#define VT_GOTO_AT(name, pc)                    \
  do {                                          \
    if ((pc) <= vt_from) check(vt_from);        \
    goto name;                                  \
  } while (0)
#define VT_GOTO(hex) VT_GOTO_AT(L_##hex, VT_PC(hex))
// A jump to the line at `pc` through the body's switch, for a line that no label of the body
// names (one of another sequence of lines held by this function), with VT_GOTO's service check.
#define VT_LAND_AT(pc)                          \
  do {                                          \
    flush();                                    \
    if ((pc) <= vt_from) check(vt_from);        \
    land_on(pc);                                \
    goto vt_dispatch;                           \
  } while (0)
#define VT_LAND(hex) VT_LAND_AT(VT_PC(hex))
// A tail jump to another routine's entry.
#define VT_TAIL(fn) return tail(fn)
// The back-edge of a polling loop: `idle_call` (Cpu::idle_on_cause, say) adds at once the turns
// that would find nothing new, then the service check and the jump of VT_GOTO.
#define VT_GOTO_IDLE(hex, idle_call) \
  do {                               \
    idle_call;                       \
    VT_GOTO(hex);                    \
  } while (0)

// ---- Branches and jumps --------------------------------------------------------------------
// The branch at `pc` and its delay slot at pc + 4: the condition from the registers before the
// slot, then the slot, the block's cycles, and the transfer when taken.
#define VT_BRANCH_AT(pc, cond, slot, transfer)             \
  VT_DELAYED_AT(pc, take(cond), slot)                      \
  flush();                                                 \
  if (taken()) {                                           \
    take(false);                                           \
    [[maybe_unused]] constexpr ::vt::u32 vt_from = (pc);   \
    transfer;                                              \
  }
#define VT_BRANCH(hex, cond, slot, transfer) VT_BRANCH_AT(VT_PC(hex), cond, slot, transfer)

// A branch-likely: the slot runs only when the branch is taken.
#define VT_LIKELY_AT(pc, cond, slot, transfer) \
  VT_LIKELY_PAST(pc, cond, slot, transfer, VT_CAT(vt_untaken_, __COUNTER__))
#define VT_LIKELY_PAST(pc, cond, slot, transfer, untaken) \
  VT_DELAYED_AT(pc,                                       \
                take(cond);                               \
                if (!taken()) {                           \
                  flush();                                \
                  goto untaken;                           \
                },                                        \
                slot)                                     \
  flush();                                                \
  if (taken()) {                                          \
    take(false);                                          \
    [[maybe_unused]] constexpr ::vt::u32 vt_from = (pc);  \
    transfer;                                             \
  }                                                       \
  untaken : __attribute__((unused));
#define VT_LIKELY(hex, cond, slot, transfer) VT_LIKELY_AT(VT_PC(hex), cond, slot, transfer)

// J: an unconditional jump.
#define VT_J_AT(pc, slot, transfer) VT_BRANCH_AT(pc, true, slot, transfer)
#define VT_J(hex, slot, transfer) VT_J_AT(VT_PC(hex), slot, transfer)

// ---- Calls ---------------------------------------------------------------------------------
// JAL (or BAL) to another routine's entry: ra before the slot, the call with its continuations,
// then on at pc + 8; if the guest did not come back there, this function ends too.
#define VT_JAL_AT(pc, fn, slot)                                   \
  VT_DELAYED_AT(pc, take(true); link(ra, (pc) + 8), slot)         \
  if (taken()) {                                                  \
    take(false);                                                  \
    if (!call_linked(fn, (pc) + 8)) return in_turn();             \
  }                                                               \
  flush();
#define VT_JAL(hex, fn, slot) VT_JAL_AT(VT_PC(hex), fn, slot)

// JAL to code of this routine (a local call): ra, the slot, the service check of the JAL, then
// the called code in this body (the block L_<target_hex>, or the label `name`). Its JR ra is
// written with VT_JR_RA_LOCAL.
#define VT_JAL_LOCAL_AT(pc, name, slot)                           \
  VT_DELAYED_AT(pc, take(true); link(ra, (pc) + 8), slot)         \
  flush();                                                        \
  if (taken()) {                                                  \
    take(false);                                                  \
    check(pc);                                                    \
    goto name;                                                    \
  }
#define VT_JAL_LOCAL(hex, target_hex, slot) VT_JAL_LOCAL_AT(VT_PC(hex), L_##target_hex, slot)

// JALR rd, rs: the target before the slot, the link, the slot, the indirect call.
#define VT_JALR_AT(pc, rd, rs, slot)                                  \
  VT_DELAYED_AT(pc, take_to(r(rs)); link(rd, (pc) + 8), slot)         \
  if (taken()) {                                                      \
    take(false);                                                      \
    if (!call_indirect(target(), (pc), (pc) + 8)) return in_turn();   \
  }                                                                   \
  flush();
#define VT_JALR(hex, rd, rs, slot) VT_JALR_AT(VT_PC(hex), rd, rs, slot)

// ---- Returns and register jumps ------------------------------------------------------------
// JR ra: a return to the address ra holds before the slot.
#define VT_JR_RA_AT(pc, slot)                   \
  VT_DELAYED_AT(pc, take_to(r(ra)), slot)       \
  if (taken()) return ret_to(target());         \
  flush();
#define VT_JR_RA(hex, slot) VT_JR_RA_AT(VT_PC(hex), slot)

// JR ra that ends code reached by local calls: back after the matching local call (the
// addresses listed are their return addresses), else an ordinary return.
#define VT_JR_RA_LOCAL_AT(pc, slot, ...)                                 \
  VT_DELAYED_AT(pc, take_to(r(ra)), slot)                                \
  flush();                                                               \
  if (taken()) {                                                         \
    if (::vt::kit::one_of(target(), __VA_ARGS__)) goto vt_dispatch;      \
    return ret_to(target());                                             \
  }
#define VT_JR_RA_LOCAL(hex, slot, ...) VT_JR_RA_LOCAL_AT(VT_PC(hex), slot, __VA_ARGS__)

// JR rs (not ra) whose targets inside this function are those for which `lands` (a condition on
// target()) holds: the service check of the JR; then a return when the target is the address
// the function was entered with; then `host`, a host form's hook that may run the code the jump
// lands on and go on past it by a goto (gen/kit/host.h; empty where there is none); a landing
// through the body's switch on a target that lands, else the indirect tail path.
#define VT_JR_LANDING_AT(pc, rs, slot, lands, host)            \
  VT_DELAYED_AT(pc, take_to(r(rs)), slot)                      \
  flush();                                                     \
  if (taken()) {                                               \
    check(pc);                                                 \
    if (target() == entry_ra()) return ret_to(target());       \
    host;                                                      \
    if (lands) {                                               \
      at_pc(pc);                                               \
      goto vt_dispatch;                                        \
    }                                                          \
    return jr(target(), (pc));                                 \
  }
// JR rs landing on any instruction of the routine.
#define VT_JR_AT(pc, rs, slot) VT_JR_LANDING_AT(pc, rs, slot, index_of(target()) < kCount, )
#define VT_JR(hex, rs, slot) VT_JR_AT(VT_PC(hex), rs, slot)
// The same with a host form's hook `host` before the landing.
#define VT_JR_HOST_AT(pc, rs, slot, host) VT_JR_LANDING_AT(pc, rs, slot, index_of(target()) < kCount, host)
// JR rs landing only on the targets listed in the constant table `targets` (a dispatch whose
// other values leave the function).
#define VT_JR_AMONG_AT(pc, rs, slot, targets) \
  VT_JR_LANDING_AT(pc, rs, slot, ::vt::kit::listed_in(target(), targets), )
#define VT_JR_AMONG(hex, rs, slot, targets) VT_JR_AMONG_AT(VT_PC(hex), rs, slot, targets)

// ERET.
#define VT_ERET_AT(pc) \
  VT_LINE_AT(pc)       \
  return eret();
#define VT_ERET(hex) VT_ERET_AT(VT_PC(hex))

// ---- The end of a sequence of lines --------------------------------------------------------
// Running off the end of the routine into the next routine's entry.
#define VT_FALL(fn) return tail(fn)
// Running on into the line at `hex` of this function through the body's switch (where the lines
// before it end a sequence held by this function and the line is in another).
#define VT_FALL_TO(hex)     \
  flush();                  \
  land_on(VT_PC(hex));      \
  goto vt_dispatch;
