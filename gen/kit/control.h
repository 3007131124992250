// Control flow: how a body ends (the exits), the transfers of a routine written as blocks and
// their runner, calls, the register jumps that leave or land, a routine's class over its guest
// range, and the host function of each entry (VT_ROUTINE, VT_ENTRY). The processor that a
// translated function sees is the last layer, BasicCpu: the core, the instruction forms and the
// description forms below it.
#pragma once

#include <bit>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "gen/kit/descriptions.h"

namespace vt::kit {

// Entries that reload the guest stack pointer and never return: reached with host frames below
// them, they unwind the host stack to the root of the run, which continues there.
constexpr bool resets_stack(u32 pc) { return pc == 0x88000294 || pc == 0x880007e8; }

// How a body ends. Only the kit's exits make one, so a body cannot leave by a bare return that
// would skip the bookkeeping of its way out.
template <u32 Held>
class BasicCpu;
class [[nodiscard]] Exit {
 private:
  constexpr Exit() = default;
  template <u32 Held>
  friend class BasicCpu;
};

// Where a routine written as blocks keyed by their first pc goes after a block (run_blocks): to
// `block`, from the branch or jump at `from` (0 when it runs straight on; a backward one makes the
// service check), after calling `call` first, which returns to `block`. A register jump goes to
// its target from its own pc; a block that has left the routine itself (a return, a tail jump, a
// call the guest did not come back from) gives its Exit.
struct Transfer {
  enum class Kind : u8 { kBlock, kRegisterJump, kLeft };
  u32 block = 0;
  u32 from = 0;
  GuestFn call = nullptr;
  Kind kind = Kind::kBlock;

  constexpr Transfer(u32 to, u32 by = 0, GuestFn first = nullptr) : block(to), from(by), call(first) {}
  constexpr Transfer(Exit) : kind(Kind::kLeft) {}
  // JR rs at `jr_pc` to `target`.
  static constexpr Transfer register_jump(u32 target, u32 jr_pc) {
    Transfer jump(target, jr_pc);
    jump.kind = Kind::kRegisterJump;
    return jump;
  }
};

// One block of such a routine: its first pc, its code (a member of the routine's class, or a
// function of the Cpu for code that several routines carry) and its name.
using Cpu = BasicCpu<0>;
template <class Code>
struct Block {
  u32 pc;
  Transfer (Code::*member)() = nullptr;
  Transfer (*function)(Cpu&) = nullptr;
  const char* name = "";
  // Which of the two it is: the runner chooses by this flag, since a comparison of either pointer
  // with null is no constant expression where null-pointer checks are kept
  // (-fno-delete-null-pointer-checks, which -fsanitize=null implies).
  bool of_class = false;

  constexpr Block(u32 at, Transfer (Code::*code)(), const char* called)
      : pc(at), member(code), name(called), of_class(true) {}
  constexpr Block(u32 at, Transfer (*code)(Cpu&), const char* called) : pc(at), function(code), name(called) {}
};

// True when a table's blocks ascend by pc, each pc once.
template <class Table>
consteval bool ascending_blocks(const Table& table) {
  for (std::size_t i = 1; i < std::size(table); ++i) {
    if (table[i - 1].pc >= table[i].pc) return false;
  }
  return true;
}

template <class R, bool kResetsStack>
void enter(Context& ctx, u32 pc, GuestFn self);

namespace detail {
[[gnu::noinline]] inline void call_indirect_seamed(Context& ctx, u32 target, u32 jalr_pc) {
  const GuestFn fn = lookup_function(target);
  if (fn == nullptr) raise_fault(ctx, Fault::Unsupported, jalr_pc, target);
  invoke(ctx, fn);
  trampoline(ctx);
}
}  // namespace detail

// The guest processor as one translated function sees it.
template <u32 Held>
class BasicCpu : public Descriptions<Held> {
  using Base = Descriptions<Held>;

 public:
  using Base::Base;
  using Base::flush;
  using Base::charge;
  using Base::r;
  using Base::set;

  // ---- Exits -------------------------------------------------------------------------------
  // Writes a link register with a return address (JAL, JALR, BAL).
  VT_INLINE void link(Reg rd, u32 return_address) { set(rd, return_address); }
  // A return to guest address `target`: the caller checks it against its own return address.
  VT_INLINE Exit ret_to(u32 target) {
    flush();
    hand_over();
    context().returned_to = target;
    return Exit{};
  }
  // JR ra.
  VT_INLINE Exit ret() { return ret_to(r(CpuBase::ra)); }
  // The way out through a stack frame (Descriptions::pop_frame): its registers loaded back, then
  // JR ra with the ADDIU in its delay slot (n + 2 cycles).
  VT_INLINE Exit pop_frame_and_return(u32 size, std::span<const Reg> regs, u32 first_pc = 0,
                                      typename Base::Slots slots = Base::Slots::kUp) {
    this->pop_frame(size, regs, first_pc, slots);
    charge(1);
    return ret();
  }
  VT_INLINE Exit pop_frame_and_return(u32 size, std::initializer_list<Reg> regs, u32 first_pc = 0,
                                      typename Base::Slots slots = Base::Slots::kUp) {
    return pop_frame_and_return(size, std::span<const Reg>(regs.begin(), regs.size()), first_pc, slots);
  }
  // A tail jump or a fall-through into another entry: the nearest trampoline runs it.
  VT_INLINE Exit tail(GuestFn fn) {
    flush();
    hand_over();
    context().continuation = fn;
    return Exit{};
  }
  // A register jump at `jr_pc` to `target` that leaves the function: a return when it is the
  // address the function was called with, else the indirect tail path.
  VT_INLINE Exit jr(u32 target, u32 jr_pc) {
    flush();
    if (target == this->entry_ra()) return ret_to(target);
    hand_over();
    vt::tail_indirect(context(), target, jr_pc);
    return Exit{};
  }
  VT_INLINE Exit jr(u32 target) { return jr(target, this->pc()); }
  // A register jump at `jr_pc` to `target` that lands, inside this function, on the code at
  // `landing` (land() runs it and gives its way out): the service check of the jump, then a
  // return when the target is the address the function was entered with, the landing when it is
  // `landing`, else the indirect tail path. The line form is VT_JR_AMONG.
  template <class Land>
  VT_INLINE Exit jr_landing(u32 target, u32 jr_pc, u32 landing, Land land) {
    this->check(jr_pc);
    if (target == this->entry_ra()) return ret_to(target);
    if (target == landing) return land();
    return jr(target, jr_pc);
  }
  // A register jump whose targets are a known set of entries (a dispatcher): the matching entry
  // becomes the continuation directly, any other target takes the indirect tail path, so it
  // behaves exactly as vt::tail_indirect would.
  VT_INLINE Exit tail_among(u32 target, u32 jr_pc, std::initializer_list<FuncEntry> entries) {
    flush();
    hand_over();
    for (const FuncEntry& entry : entries) {
      if (entry.guest_pc == target) {
        context().continuation = entry.fn;
        return Exit{};
      }
    }
    vt::tail_indirect(context(), target, jr_pc);
    return Exit{};
  }
  // An entry that the function table lists although its bytes are data (taken for code): entering
  // it is the missing-translation fault at its own address, as for an address without code.
  [[noreturn]] VT_INLINE void not_code() { this->fault(Fault::Unsupported, this->pc(), this->pc()); }
  // After a call that the guest did not come back from: this function ends too.
  VT_INLINE Exit in_turn() { return Exit{}; }
  // A jump to code that this function holds as an inline copy of another entry's body
  // (VT_IN_PLACE): the copy runs here, and its way out is this function's.
  VT_INLINE Exit run_copy(GuestFn copy) {
    flush();
    hand_over();
    copy(context());
    return Exit{};
  }
  // ERET: the clock up to date, this instruction included; then back to the interrupted code.
  VT_INLINE Exit eret() {
    flush();
    hand_over();
    vt::eret(context());
    return Exit{};
  }

  // ---- Calls -------------------------------------------------------------------------------
  // Calls a translated function with return address `return_address` in ra, runs its
  // continuations, and says whether the guest came back to `return_address`.
  VT_INLINE bool call(GuestFn fn, u32 return_address) {
    link(CpuBase::ra, return_address);
    return call_linked(fn, return_address);
  }
  // JAL to `fn` in a body written from a description: the JAL and its empty delay slot (two
  // cycles), then the call, which returns to `return_address`.
  VT_INLINE bool jal_to(GuestFn fn, u32 return_address) {
    charge(2);
    return call(fn, return_address);
  }
  // The same once the link register has been written (the delay slot ran in between).
  VT_INLINE bool call_linked(GuestFn fn, u32 return_address) {
    flush();
    hand_over();
    invoke(context(), fn);
    trampoline(context());
    take_back();
    return context().returned_to == return_address;
  }
  // call_linked() of entry `kPc` of the routine R that this source can see, `fn` being that
  // entry's function (VT_ENTRY(kPc, R)): the same frame guard, entry check and body, inlined here
  // rather than reached through the function; through the seam when one is installed.
  template <class R, u32 kPc>
  VT_INLINE bool call_linked_in_place(GuestFn fn, u32 return_address) {
    flush();
    hand_over();
    if (detail::seam != nullptr) [[unlikely]] {
      detail::invoke_seamed(context(), fn);
    } else {
      enter<R, resets_stack(kPc)>(context(), kPc, fn);
    }
    trampoline(context());
    take_back();
    return context().returned_to == return_address;
  }
  // JALR once the link register is written: the target looked up, run with its continuations.
  VT_INLINE bool call_indirect(u32 target, u32 jalr_pc, u32 return_address) {
    flush();
    hand_over();
    if (detail::seam != nullptr) [[unlikely]] {
      detail::call_indirect_seamed(context(), target, jalr_pc);
    } else {
      vt::call_indirect(context(), target, jalr_pc);
    }
    take_back();
    return context().returned_to == return_address;
  }

  // ---- The block runner --------------------------------------------------------------------
  // Runs a routine written as blocks from `next` until a block leaves. Code is this Cpu's own
  // class; its blocks are the tables kTables, each a Block<C> array in ascending pc order where C
  // is Code or one of its bases. Each transfer is taken first: a call with its continuations; a
  // register jump's service check, and its return when the target is the address the function
  // was entered with. A block in no table, or one for which the class's holds(block) is false
  // where it has one, is not this function's: the class's leave(transfer) goes there (without a
  // leave() a register jump takes the indirect tail path and a block transfer is a missing
  // translation), and a jump there makes no check of its own, as a jump to another entry. A jump
  // to a block of this function at or before the jump makes the service check of a loop's
  // back-edge. Then the block runs, with pc() at its head.
  template <class Code, const auto&... kTables>
  Exit run_blocks(Transfer next);

 protected:
  using Base::context;
  using Base::hand_over;
  using Base::take_back;
};

// Two blocks that many tables hold: one of `kCycles` cycles that runs on to kThen (from the jump
// at kFrom, 0 when it runs straight on), and one that is a call and its delay slot (2 cycles) of
// kCallee, which returns to kThen.
template <u32 kCycles, u32 kThen, u32 kFrom = 0>
Transfer go_to(Cpu& cpu) {
  cpu.charge(kCycles);
  return {kThen, kFrom};
}
template <u32 kThen, GuestFn kCallee>
Transfer call_to(Cpu& cpu) {
  cpu.charge(2);
  return {kThen, 0, kCallee};
}

namespace detail {

// The routine class of a table's blocks, as a pointer type (for decltype).
template <class Code>
Code* block_code(const Block<Code>&);

// Runs block I of kTable on `code`.
template <const auto& kTable, std::size_t I, class Code>
VT_INLINE Transfer run_block_at(Code& code) {
  constexpr auto block = kTable[I];
  if constexpr (block.of_class) {
    return (code.*block.member)();
  } else {
    return block.function(code);
  }
}

// Runs the block of kTable that begins at `pc` into `next`; false when the table has none.
template <const auto& kTable, class Code>
VT_INLINE bool run_block(Code& code, u32 pc, Transfer& next) {
  using Owner = std::remove_pointer_t<decltype(block_code(kTable[0]))>;
  static_assert(std::is_base_of_v<Owner, Code>, "a block table of the routine's class or a base");
  static_assert(ascending_blocks(kTable), "a block table ascends by pc, each pc once");
  return [&]<std::size_t... I>(std::index_sequence<I...>) VT_INLINE_LAMBDA {
    return ((pc == kTable[I].pc ? (next = run_block_at<kTable, I>(code), true) : false) || ...);
  }(std::make_index_sequence<std::size(kTable)>{});
}

// Whether one of the tables has a block at `pc`.
template <const auto&... kTables>
VT_INLINE bool has_block(u32 pc) {
  return ([&]<std::size_t... I>(const auto& table, std::index_sequence<I...>) VT_INLINE_LAMBDA {
    return ((pc == table[I].pc) || ...);
  }(kTables, std::make_index_sequence<std::size(kTables)>{}) || ...);
}

}  // namespace detail

template <u32 Held>
template <class Code, const auto&... kTables>
Exit BasicCpu<Held>::run_blocks(Transfer next) {
  static_assert(std::is_base_of_v<BasicCpu, Code>, "blocks run on the routine's own class");
  Code& code = static_cast<Code&>(*this);
  for (;;) {
    switch (next.kind) {
      case Transfer::Kind::kLeft:
        return Exit{};
      case Transfer::Kind::kRegisterJump:
        this->check(next.from);
        if (next.block == this->entry_ra()) return ret_to(next.block);
        break;
      case Transfer::Kind::kBlock:
        if (next.call != nullptr && !call(next.call, next.block)) return in_turn();
        break;
    }
    bool held = detail::has_block<kTables...>(next.block);
    if constexpr (requires { code.holds(next.block); }) held = held && code.holds(next.block);
    if (!held) {
      if constexpr (requires { code.leave(next); }) {
        return code.leave(next);
      } else {
        if (next.kind == Transfer::Kind::kRegisterJump) return jr(next.block, next.from);
        this->fell_off_end(next.block);
      }
    }
    // The back-edge of a loop inside the function: a jump to a block at or before it.
    if (next.kind == Transfer::Kind::kBlock && next.call == nullptr && next.from != 0 && next.block <= next.from) {
      this->check(next.from);
    }
    const u32 block = next.block;
    this->at_pc(block);
#if defined(VT_ENTRY_ARRIVALS)
    this->report_arrival(block);
#endif
    (void)(detail::run_block<kTables>(code, block, next) || ...);
  }
}

// A routine's code range [Base, End): the instructions that its bodies may land on.
template <u32 Base, u32 End, u32 Held = 0>
class Routine : public BasicCpu<Held> {
 public:
  static_assert(Base % 4 == 0 && End % 4 == 0 && Base < End, "a routine covers whole instructions");
  static constexpr u32 kBase = Base;
  static constexpr u32 kEnd = End;
  static constexpr u32 kCount = (End - Base) / 4;

  using BasicCpu<Held>::BasicCpu;

  // The slot of an instruction line; refuses a pc outside the range or between instructions.
  static consteval u32 case_of(u32 pc) {
    if (pc < Base || pc >= End || (pc - Base) % 4 != 0) throw "pc outside the routine's range";
    return (pc - Base) / 4;
  }
  // The slot of a jump target: (T - base) rotated right by two, which is kCount or more for a
  // target outside the range or between instructions.
  static VT_INLINE u32 index_of(u32 target) { return std::rotr(target - Base, 2); }

 protected:
  // The default of the dispatch: a landing on an address of the range that has no line. It
  // leaves like any other register jump; pc() is the jump's pc.
  VT_INLINE Exit off_routine() { return this->jr(this->target(), this->pc()); }
};

// The host function of one entry: the frame guard and entry check of its own address, then the
// routine's body from there.
template <class R, bool kResetsStack = false>
VT_INLINE void enter(Context& ctx, u32 pc, GuestFn self) {
  if constexpr (kResetsStack) {
    if (ctx.depth != ctx.root_depth) throw StackReset{self};
  }
  const u32 entry_ra = static_cast<u32>(ctx.gpr[31]);
  FrameGuard guard(ctx, pc);
  service_check(ctx, pc);
  R body(ctx, entry_ra, pc);
  (void)body.run();
}

// The body of entry `pc` run in place, as a copy held by the function that jumped to it: the
// routine from `pc` with the registers as they are (ra the entry's ra), without the frame guard
// and entry check that a call through the function table makes.
template <class R>
VT_INLINE void run_in_place(Context& ctx, u32 pc) {
#if defined(VT_ENTRY_ARRIVALS)
  detail::arrived(ctx, pc);
#endif
  R body(ctx, static_cast<u32>(ctx.gpr[31]), pc);
  (void)body.run();
}

}  // namespace vt::kit

// ---- Writing routines and entries ----------------------------------------------------------

// A routine over the guest range [base, end): VT_ROUTINE(name, base, end) { ...body... }. The
// body returns a vt::kit::Exit: every way out is one of the kit's.
#define VT_ROUTINE(name, base, end) VT_ROUTINE_OF(name, base, end, 0)

// The same for a routine that holds the general registers listed (and the guest clock) in host
// locals while it runs: VT_ROUTINE_HOLDING(name, base, end, v0, a0, t0) { ...body... }. For loops
// whose turns would otherwise store every register they write to the Context.
#define VT_ROUTINE_HOLDING(name, base, end, ...)              \
  VT_ROUTINE_OF(name, base, end, ([] {                        \
                  using enum ::vt::kit::CpuBase::Reg;                  \
                  return ::vt::kit::held_set({__VA_ARGS__});  \
                }()))

#define VT_ROUTINE_OF(name, base, end, held)               \
  namespace {                                              \
  struct name final : ::vt::kit::Routine<base, end, held> { \
    using Routine::Routine;                                \
    VT_INLINE ::vt::kit::Exit run();                       \
  };                                                       \
  }                                                        \
  VT_INLINE ::vt::kit::Exit name::run()

// The translated function of guest entry `hex` (eight lower-case hex digits) into `routine`.
#define VT_ENTRY(hex, routine)                                                                 \
  static_assert(::vt::gen::is_listed(0x##hex##u), "0x" #hex " is not in the entry list");     \
  void func_##hex(::vt::Context& ctx) {                                                        \
    ::vt::kit::enter<routine, ::vt::kit::resets_stack(0x##hex##u)>(ctx, 0x##hex##u, &func_##hex); \
  }

// The body of entry `hex` as a host function `in_place_<hex>` without an entry of its own (no
// frame guard, no entry check), for a function that holds an inline copy of that entry and runs it
// where the guest jumps to it (Cpu::run_copy). Declare it where the holder can see it.
#define VT_IN_PLACE(hex, routine) \
  void in_place_##hex(::vt::Context& ctx) { ::vt::kit::run_in_place<routine>(ctx, 0x##hex##u); }

// Where a routine written by behaviour runs the code of another entry inside itself (a walker,
// a loop or a jump-table case held in the holder's own code), the entry coverage tool's build
// (VT_ENTRY_ARRIVALS) reports that the guest reached that entry; the program's build has nothing
// here. Put it where that entry's code starts running, on that path only: VT_HELD_ENTRY(hex) in
// a routine's own code, VT_HELD_ENTRY_IN(cpu, pc) with the Cpu and a listed entry's pc (one of a
// table of cases) elsewhere.
#define VT_HELD_ENTRY(hex)                                                                  \
  do {                                                                                      \
    static_assert(::vt::gen::is_listed(0x##hex##u), "0x" #hex " is not in the entry list"); \
    VT_HELD_ENTRY_IN(*this, 0x##hex##u);                                                    \
  } while (false)
#if defined(VT_ENTRY_ARRIVALS)
#define VT_HELD_ENTRY_IN(cpu, pc) (cpu).report_arrival(pc)
#else
#define VT_HELD_ENTRY_IN(cpu, pc) static_cast<void>(0)
#endif
