// The start handlers of the actions and waits: the hold builder, which makes the input word of an
// action from its flags, frame count and parameter (its five entries differ in the variant), the
// two wait starts, and the commit that stores the input word and the frame count and goes on in
// the continue dispatch, whose handler sends the input in the same frame.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kButtonWalk = 0x8800f8c8;  // back-edge of the walk over button_choice_table
constexpr u32 kHoldRandomTime = 0x8800f778;  // the start of opcode 26, hold_random_time

// Where the commit is entered: with the t9 step, at the kStateNearCount store, or at the hold_input
// store.
enum class Commit { Step, ClearWatch, Store };

// The commit: hold_input := s4, continue_frames := s5 (a byte), then the continue dispatch.
kit::Exit commit(kit::Cpu& cpu, Commit from) {
  const u32 state = cpu.r(k1);
  if (from == Commit::Step) {
    cpu.set(t9, cpu.r(t9) + 4);
    cpu.charge(1);
  }
  if (from != Commit::Store) {
    cpu.store32(state + kStateNearCount, 0, 0x8800f8fc);
    cpu.charge(1);
  }
  cpu.store32(state + kStateHoldInput, cpu.r(s4), 0x8800f900);
  cpu.store8(state + kStateContinueFrames, static_cast<u8>(cpu.r(s5)));
  cpu.charge(3);
  return cpu.tail(func_8800f3c4);
}

}  // namespace

// The hold builder; the variant (in t8) by the entry: 0 a newly pressed button from the
// parameter's mask, 1 and 4 nothing more, 2 the parameter as reaction_hold_off, 3 a random count.
VT_ROUTINE(hold_builder, 0x8800f770, 0x8800f8f8) {
  u32 variant = 0;
  switch (pc()) {
    case 0x8800f770: variant = 4; break;
    case kHoldRandomTime: variant = 3; break;
    case 0x8800f7b0: variant = 1; break;
    case 0x8800f7b8: variant = 2; break;
    default: variant = 0; break;
  }
  set(t8, variant);
  charge(variant == 0 ? 1 : 2);

  // The direction by the facing (bit 1 swaps it), bits 2 and 3.
  set(s7, load8(r(t9) + 1, 0x8800f7c4));
  set(s4, 0);
  const u32 flags = r(s7);
  charge(4);
  if ((flags & 3) != 0) {
    set(s5, (flags & 2) != 0 ? 0xffffffffu : 0);
    set(s4, 0x0200);
    set(s6, load_s8(r(fp) + kRecFacing, 0x8800f7dc));
    xor_(s5, s5, s6);
    charge(7);
    if (s(s5) < 0) {
      set(s4, 0x0100);
      charge(1);
    }
  }
  charge(2);
  if ((flags & 4) != 0) {
    set(s4, r(s4) + 0x0040);
    charge(1);
  }
  charge(2);
  if ((flags & 8) != 0) {
    set(s4, r(s4) + 0x0080);
    charge(1);
  }
  set(s6, load8(r(t9) + 3, 0x8800f810));
  set(s5, load8(r(t9) + 2));
  charge(3);
  if (variant == 3) {
    if (!call(func_88005bdc, 0x8800f830)) return in_turn();
    set(s5, (r(s5) & r(a2)) + 2);
    charge(3);
  }
  store8(r(k1) + kStateParameter, static_cast<u8>(r(s6)), 0x8800f844);
  charge(2);
  if (variant == 2) {
    VT_HELD_ENTRY(8800f90c);
    store8(r(fp) + kRecReactionHoldOff, static_cast<u8>(r(s6)), 0x8800f910);
    charge(2);
    VT_HELD_ENTRY(8800f8f8);
    return commit(*this, Commit::Step);
  }
  if (variant == 0) {
    charge(2);
    if (r(s6) == 255) {
      set(s6, 1);
      set(s4, r(s4) + 0x0001);
      charge(2);
    }
    charge(1);
    if (r(s6) != 0) {
      if (!call(func_88005bdc, 0x8800f88c)) return in_turn();
      // From a random start in the first 16 bytes, the first entry that shares a bit with the
      // mask; the walk has no bound of its own.
      u32 index = r(a2) & 15;
      charge(3);
      for (;;) {
        const u32 entry = load8(kButtonChoiceTable + index, 0x8800f8b8);
        charge(4);
        if ((entry & r(s6)) != 0) {
          set(s4, r(s4) + ((entry & r(s6)) << 16));
          charge(3);
          break;
        }
        index += 1;
        flush();
        check(kButtonWalk);
      }
    }
  }
  VT_HELD_ENTRY(8800f8f8);
  return commit(*this, Commit::Step);
}
VT_ENTRY(8800f770, hold_builder)
VT_ENTRY(8800f778, hold_builder)
VT_ENTRY(8800f7b0, hold_builder)
VT_ENTRY(8800f7b8, hold_builder)
VT_ENTRY(8800f7c0, hold_builder)

// wait_while_move: the two moves kept in the state block, no input, the word at kStateNearCount
// left as it is.
VT_ROUTINE(wait_while_move_start, 0x8800f780, 0x8800f7a0) {
  set(s5, load8(r(t9) + 1, 0x8800f780));
  const u32 move_a = load8(r(t9) + 2, 0x8800f788);
  const u32 move_b = load8(r(t9) + 3);
  set(t9, r(t9) + 4);
  store8(r(k1) + kStateMoveA, static_cast<u8>(move_a));
  store8(r(k1) + kStateMoveB, static_cast<u8>(move_b));
  set(s4, 0);
  charge(8);
  return commit(*this, Commit::Store);
}
VT_ENTRY(8800f780, wait_while_move_start)

// wait_ready and wait_landed: no input for up to the frame count.
VT_ROUTINE(wait_start, 0x8800f7a0, 0x8800f7b0) {
  set(s4, 0);
  set(s5, load8(r(t9) + 1, 0x8800f7a4));
  set(t9, r(t9) + 2);
  charge(4);
  return commit(*this, Commit::ClearWatch);
}
VT_ENTRY(8800f7a0, wait_start)

// The commit, and its second entry that first stores s6 as reaction_hold_off.
VT_ROUTINE(commit_action, 0x8800f8f8, 0x8800f914) {
  if (pc() == 0x8800f90c) {
    store8(r(fp) + kRecReactionHoldOff, static_cast<u8>(r(s6)), 0x8800f910);
    charge(2);
    VT_HELD_ENTRY(8800f8f8);
  }
  return commit(*this, Commit::Step);
}
VT_ENTRY(8800f8f8, commit_action)
VT_ENTRY(8800f90c, commit_action)

}  // namespace vt::gen
