// The tree walk that the three model preprocessing passes share, one copy per pass: the walk
// proper (a group node's two children walked in turn, a leaf list through the list loop, a leaf
// in the walk's own frame), the leaf-list loop and the leaf handler are entries of one guest
// routine, laid out alike in the three passes, so that their calls of each other are calls
// inside the routine: they keep their state in the guest stack frames, and the return of each
// part goes on in the body when it returns to one of the routine's own call sites.
//
// A pass supplies kWalk (the walk's address; the list loop follows at +0x54 and the leaf handler
// at +0x70) and leaf(cpu), the leaf's body from its group_kind on inside a frame that holds ra
// and a1, which returns the pc of the frame's first reload, or 0 when the guest did not come back
// from a call it made.
#pragma once

#include "gen/guest.h"

namespace vt::gen::scene {

template <class Pass>
kit::Exit walk(kit::Cpu& cpu, u32 entry) {
  constexpr u32 kWalk = Pass::kWalk;
  constexpr u32 kAfterFirst = kWalk + 0x30;
  constexpr u32 kAfterSecond = kWalk + 0x38;
  constexpr u32 kList = kWalk + 0x54;
  constexpr u32 kAfterLeaf = kList + 0x14;
  constexpr u32 kLeaf = kList + 0x1c;
  constexpr u32 kLeafBody = kLeaf + 0x3c;

  u32 block = entry;
  for (;;) {
    u32 leave = 0;  // the pc of the first reload of the frame being left
    switch (block) {
      case kWalk: {
        cpu.push_frame(8, {ra, a1}, kWalk + 0x04);
        cpu.set(a1, cpu.load32(cpu.r(a0), kWalk + 0x0c));
        const u32 kind = cpu.r(a1);
        cpu.set(at, 1);
        cpu.charge(4);
        if (kind == 1) {
          block = kLeafBody;
          continue;
        }
        cpu.set(at, 2);
        cpu.charge(2);
        if (kind == 2) {
          cpu.set(a1, cpu.load32(cpu.r(a0) + 4, kWalk + 0x4c));
          cpu.set(a0, cpu.r(a0) + 8);
          cpu.charge(2);
          block = kList;
          continue;
        }
        // A group node: its first child, keeping the node in a1.
        cpu.move(a1, a0);
        cpu.link(ra, kAfterFirst);
        cpu.set(a0, cpu.load32(cpu.r(a1) + 16, kWalk + 0x2c));
        cpu.charge(3);
        cpu.flush();
        cpu.check(kWalk + 0x28);
        continue;
      }
      case kAfterFirst:
        // The second child of the same node (the callee gave a1 back).
        cpu.link(ra, kAfterSecond);
        cpu.set(a0, cpu.load32(cpu.r(a1) + 20, kWalk + 0x34));
        cpu.charge(2);
        cpu.flush();
        cpu.check(kWalk + 0x30);
        block = kWalk;
        continue;
      case kAfterSecond:
        leave = kAfterSecond;
        break;
      case kList:
        VT_HELD_ENTRY_IN(cpu, kList);
        // A count of 0 is an empty list (the guest would count it down through 2^32).
        if (cpu.r(a1) == 0) {
          leave = kLeaf + 0x28;
          break;
        }
        cpu.push_frame(8, {ra, a0}, kList + 0x04);
        cpu.link(ra, kAfterLeaf);
        cpu.set(a0, cpu.load32(cpu.r(a0), kList + 0x10));
        cpu.charge(2);
        cpu.flush();
        cpu.check(kList + 0x0c);
        block = kLeaf;
        continue;
      case kAfterLeaf:
        cpu.lw(a0, 4, sp, kAfterLeaf);
        cpu.charge(2);
        cpu.lw(ra, 0, sp, kLeaf + 0x10);
        cpu.addiu(sp, sp, 8);
        cpu.set(a1, cpu.r(a1) - 1);
        cpu.set(a0, cpu.r(a0) + 4);
        cpu.charge(6);
        cpu.flush();
        if (cpu.r(a1) != 0) {
          cpu.check(kLeaf + 0x20);
          block = kList;
          continue;
        }
        leave = kLeaf + 0x28;
        break;
      case kLeaf:
        VT_HELD_ENTRY_IN(cpu, kLeaf);
        cpu.addiu(sp, sp, -8);
        cpu.sw(ra, 0, sp, kLeaf + 0x04);
        cpu.sw(a1, 4, sp, kLeaf + 0x0c);
        cpu.charge(4);
        block = kLeafBody;
        continue;
      default:  // kLeafBody
        leave = Pass::leaf(cpu);
        if (leave == 0) return cpu.in_turn();
        break;
    }
    // The frame's ra and a1 reloaded, the frame popped, and back to the caller: to a call site
    // of this routine, where the body goes on, or out.
    cpu.pop_frame(8, {ra, a1}, leave);
    cpu.charge(2);
    const u32 back = cpu.r(ra);
    if (back != kAfterFirst && back != kAfterSecond && back != kAfterLeaf) return cpu.ret();
    cpu.flush();
    block = back;
  }
}

// The per-model step of a pass: the walk of the root node named by the table entry at v1, in a
// 16-byte frame holding ra, v1 and a1.
inline kit::Exit model_step(kit::Cpu& cpu, GuestFn walk_fn) {
  const u32 base = cpu.pc();
  cpu.push_frame(16, {ra, v1, a1}, base + 0x04);
  cpu.set(a0, cpu.load32(cpu.r(v1), base + 0x14));
  cpu.charge(2);
  if (!cpu.call(walk_fn, base + 0x18)) return cpu.in_turn();
  return cpu.pop_frame_and_return(16, {ra, v1, a1}, base + 0x18);
}

}  // namespace vt::gen::scene
