// Model drawing by the painter's method: the extra models in table order, the scene models in
// split order around the viewpoint's slice, the repeated copies of model slot 1 during a
// ring-out, the drawing of one model (viewpoint into f0..f2, every register kept) and the walk
// of a model tree, far side first at group nodes and leaf lists sorted by depth.
#include "gen/guest.h"
#include "gen/scene/frame.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

constexpr u32 kViewPosition = kFrameScaleBlock + 4;  // the word the repeated copies move
constexpr u32 kSlotOne = kSceneModelTable + 4;

// Draw one model for the slot whose address is in `slot_reg`, returning to `back`.
bool draw_slot(kit::Cpu& cpu, Reg slot_reg, u32 back) {
  cpu.move(s3, slot_reg);
  cpu.charge(2);
  return cpu.call(func_8801498c, back);
}

}  // namespace

// The extra models, slots 0 to extra_model_count - 1 in table order.
VT_ROUTINE(extra_models, 0x8801445c, 0x880144a0) {
  set(a0, ram32(kExtraModelCount));
  push_frame(8, {ra}, 0x88014468);
  charge(4);
  if (r(a0) != 0) {
    set(a1, kExtraModelTable);
    charge(2);
    for (;;) {
      if (!draw_slot(*this, a1, 0x88014484)) return in_turn();
      addiu(a0, a0, -1);
      addiu(a1, a1, 4);
      charge(3);
      flush();
      if (r(a0) == 0) break;
      check(0x88014488);
    }
  }
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x88014490);
}
VT_ENTRY(8801445c, extra_models)

// The repeated model: slot 1 drawn repeat_count more times, the view position moved by one more
// repeat_step each time and the scene's points projected again for it, then put back.
VT_ROUTINE(repeated_model, 0x880144a0, 0x8801457c) {
  push_frame(8, {ra}, 0x880144b0);
  ram8(kRepeatDrawFlag, 1);
  set(t3, ram32(kViewPosition));
  set(a3, ram32(kRepeatStep));
  ram32(kRepeatSavedPosition, r(t3));
  addu(t3, t3, a3);
  ram32(kViewPosition, r(t3));
  set(t2, ram32(kRepeatCount));
  charge(12);
  if (r(t2) != 0) {
    for (;;) {
      // One copy; the view transform keeps neither the count nor ra.
      push_frame(8, {ra, t2}, 0x880144dc);
      set(a0, ram32(kVertexSourcePointer));
      set(a1, ram32(kVertexArrayPointer));
      set(a2, kFrameScaleBlock);
      charge(6);
      if (!call(func_88019f44, 0x880144fc)) return in_turn();
      set(s3, kSlotOne);
      charge(3);
      if (!call(func_8801498c, 0x88014508)) return in_turn();
      set(t3, ram32(kRepeatStep));
      set(a3, ram32(kViewPosition));
      addu(a3, a3, t3);
      ram32(kViewPosition, r(a3));
      pop_frame(8, {t2, ra}, 0x88014520, Slots::kDown);
      addiu(t2, t2, -1);
      charge(9);
      flush();
      if (r(t2) == 0) break;
      check(0x88014530);
    }
  }
  set(t3, ram32(kRepeatSavedPosition));
  ram32(kViewPosition, r(t3));
  charge(4);
  lw(ra, 0, sp, 0x88014568);
  ram8(kRepeatDrawFlag, 0);
  addiu(sp, sp, 8);
  charge(4);
  return ret();
}
VT_ENTRY(880144a0, repeated_model)

// The scene models in split order: k is the first slot whose upper bound lies above the
// viewpoint's y; slots 0 to k - 1 are drawn, then n - 1 down to k + 1, then k. A viewpoint at or
// above the last bound (k = n) draws the slots 0 to n - 1 once, and no slots draw nothing (the
// guest's counts would wrap in both cases).
VT_ROUTINE(split_order, 0x880148c4, 0x8801498c) {
  set_fw(f0, ram32(kViewTransform + 4));
  const u32 n = ram32(kSceneModelCount);
  set(a0, n);
  push_frame(8, {ra}, 0x880148d8);
  set(a2, kSceneModelBounds + 4);
  set(a1, 0);
  charge(6);

  // The scan tests before it counts down: bound 1 is read even with no slots.
  for (;;) {
    set_fw(f1, load32(r(a2), 0x880148e4));
    c_lt_s(f0, f1);
    charge(5);
    if (bc1t()) break;
    addiu(a0, a0, -1);
    addiu(a1, a1, 1);
    addiu(a2, a2, 4);
    charge(4);
    flush();
    if (r(a0) == 0 || n == 0) break;
    check(0x88014900);
  }

  if (n != 0) {
    const u32 k = r(a1);
    set(t2, kSceneModelTable);
    charge(2);
    // Slots 0 to k - 1.
    move(t0, t2);
    charge(2);
    if (k != 0) {
      move(a3, a1);
      charge(1);
      for (;;) {
        if (!draw_slot(*this, t0, 0x88014924)) return in_turn();
        addiu(a3, a3, -1);
        addiu(t0, t0, 4);
        charge(3);
        flush();
        if (r(a3) == 0) break;
        check(0x88014928);
      }
    }
    set(a3, n - 1);
    charge(4);
    if (k < n) {
      // Slots n - 1 down to k + 1.
      subu(t1, a3, a1);
      sll(a3, a3, 2);
      addu(t0, t2, a3);
      charge(4);
      while (r(t1) != 0) {
        if (!draw_slot(*this, t0, 0x88014958)) return in_turn();
        addiu(t1, t1, -1);
        addiu(t0, t0, -4);
        charge(3);
        flush();
        if (r(t1) != 0) check(0x8801495c);
      }
      // Slot k.
      sll(a3, a1, 2);
      addu(s3, t2, a3);
      charge(3);
      if (!call(func_8801498c, 0x88014970)) return in_turn();
    }
  }
  return pop_frame_and_return(8, {ra}, 0x8801497c);
}
VT_ENTRY(880148c4, split_order)

// Draw one model: s3 = its model-table slot. The viewpoint goes to f0, f1, f2 and 0.0 to f7 for
// the tree walk; every general register but at comes back as it was.
VT_ROUTINE(draw_model, 0x8801498c, 0x88014aac) {
  addiu(sp, sp, -120);
  set_fw(f0, ram32(kViewTransform));
  set_fw(f1, ram32(kViewTransform + 4));
  charge(4);
  scene::keep_registers(*this, scene::kFrameOrder, 0x8801499c);
  charge(30);
  set_fw(f7, 0);
  set_fw(f2, ram32(kViewTransform + 8));
  set(s3, load32(r(s3), 0x88014a20));
  charge(5);
  if (!call(func_88014aac, 0x88014a24)) return in_turn();
  return scene::return_through_frame(*this, scene::kFrameOrder, 0x88014a24);
}
VT_ENTRY(8801498c, draw_model)

namespace {

// The depth key of the leaf-list entry (leaf node) in `entry_reg` into `key_reg`: the tracked
// fighters' depth for the sprite insertion marker, which the data-cache flush precedes when
// `flush_first`, else the projection scale of the leaf's anchor vertex. Loads from `pc` on;
// false when the flush did not come back.
bool depth_key(kit::Cpu& cpu, Reg entry_reg, Reg key_reg, u32 pc, bool flush_first) {
  cpu.set(t8, cpu.load32(cpu.r(entry_reg) + 4, pc));
  cpu.set(at, 2);
  const bool marker = cpu.r(t8) == 2;
  cpu.charge(4);
  if (marker) {
    if (flush_first) {
      cpu.charge(2);
      if (!cpu.call(func_880125d4, pc + 0x18)) return false;
    }
    cpu.set(key_reg, cpu.ram32(kTrackedWMid));
    cpu.charge(4);
    return true;
  }
  const u32 vertex_pc = flush_first ? pc + 0x28 : pc + 0x20;
  cpu.set(a0, cpu.load32(cpu.r(entry_reg) + 8, vertex_pc));
  cpu.set(key_reg, cpu.load32(cpu.r(a0) + 8, vertex_pc + 4));
  cpu.charge(2);
  return true;
}

}  // namespace

// The model tree walk of the node at s3: a leaf's primitive group to the primitive dispatch; a
// leaf list sorted in place by ascending depth key (a bubble sort that ends after a pass without
// a swap) and dispatched in that order; a group node's children far side first, by the sign of
// plane_a x + plane_b z + plane_c at the viewpoint. The walk's calls of itself are calls inside
// the routine: their state is in the guest stack frames (ra, s4), no host recursion.
VT_ROUTINE(tree_walk, 0x88014aac, 0x88014c60) {
  constexpr u32 kWalk = 0x88014aac;
  // Return points of the walk's calls of itself: first_child then second_child (kNear1 after
  // the first call, kNear2 after the second), or second_child then first_child (kFar1, kFar2).
  constexpr u32 kNear1 = 0x88014b04;
  constexpr u32 kNear2 = 0x88014b0c;
  constexpr u32 kFar1 = 0x88014b28;
  constexpr u32 kFar2 = 0x88014b30;
  u32 from = kWalk;
  for (;;) {
    u32 leave = 0;  // the pc of the ra reload of the frame being left
    switch (from) {
      case kWalk: {
        push_frame(8, {ra, s4}, 0x88014ab0);
        set(t8, load32(r(s3), 0x88014ab8));
        const u32 kind = r(t8);
        set(at, 2);
        charge(4);
        if (kind == 1) {
          // A leaf: its PrimitiveGroup (group_kind +0, anchor_vertex +4, for a face list
          // face_count +8 and the FaceRecord addresses).
          addiu(s3, s3, 4);
          move(s4, s3);
          charge(4);
          if (!call(func_88014c60, 0x88014b4c)) return in_turn();
          leave = 0x88014b50;
          break;
        }
        charge(2);
        if (kind == 2) {
          // A leaf list: m entries from +8.
          addiu(s3, s3, 4);
          set(s2, load32(r(s3), 0x88014b64));
          addiu(s3, s3, 4);
          set(t7, 0);
          addiu(s0, s2, -1);
          set(at, 1);
          move(s1, s3);
          charge(8);
          const u32 m = r(s2);
          if (m > 1) {
            for (;;) {
              // One pair: q moves before p when its key is smaller.
              set(s5, load32(r(s1), 0x88014b80));
              set(s6, load32(r(s1) + 4, 0x88014b84));
              charge(2);
              if (!depth_key(*this, s5, s7, 0x88014b88, true)) return in_turn();
              if (!depth_key(*this, s6, t8, 0x88014bb8, false)) return in_turn();
              slt(at, t8, s7);
              charge(3);
              if (r(at) != 0) {
                addiu(t7, t7, 1);
                store32(r(s1) + 4, r(s5), 0x88014bf0);
                store32(r(s1), r(s6), 0x88014bf4);
                charge(3);
              }
              addiu(s0, s0, -1);
              addiu(s1, s1, 4);
              charge(3);
              flush();
              if (r(s0) != 0) {
                check(0x88014bfc);
                continue;
              }
              // The end of a pass: another one after any swap.
              charge(2);
              if (r(t7) == 0) break;
              set(t7, 0);
              addiu(s0, s2, -1);
              move(s1, s3);
              charge(4);
              flush();
              check(0x88014c14);
            }
          }
          // The entries in array order; a count of 0 is an empty list (the guest would count it
          // down through 2^32).
          if (m != 0) {
            for (;;) {
              set(a0, load32(r(s3), 0x88014c1c));
              addiu(s4, a0, 4);
              charge(3);
              if (!call(func_88014c60, 0x88014c28)) return in_turn();
              addiu(s2, s2, -1);
              addiu(s3, s3, 4);
              charge(3);
              flush();
              if (r(s2) == 0) break;
              check(0x88014c2c);
            }
          }
          leave = 0x88014c4c;
          break;
        }
        // A group node: t = (plane_a x + plane_b z) + plane_c, single precision in this order.
        set_fw(f3, load32(r(s3) + 4, 0x88014ad0));
        set_fw(f4, load32(r(s3) + 8, 0x88014ad4));
        set_fw(f5, load32(r(s3) + 12, 0x88014ad8));
        move(s4, s3);
        mul_s(f3, f3, f0);
        mul_s(f4, f4, f2);
        add_s(f3, f3, f4);
        add_s(f3, f3, f5);
        c_lt_s(f3, f7);
        charge(11);
        if (bc1t()) {
          // The viewpoint on the negative side: second_child first.
          set(s3, load32(r(s4) + 20, 0x88014b1c));
          link(ra, kFar1);
          charge(3);
          flush();
          check(0x88014b20);
        } else {
          link(ra, kNear1);
          set(s3, load32(r(s4) + 16, 0x88014b00));
          charge(2);
          flush();
          check(0x88014afc);
        }
        continue;
      }
      case kNear1:
        link(ra, kNear2);
        set(s3, load32(r(s4) + 20, 0x88014b08));
        charge(2);
        flush();
        check(0x88014b04);
        from = kWalk;
        continue;
      case kFar1:
        link(ra, kFar2);
        set(s3, load32(r(s4) + 16, 0x88014b2c));
        charge(2);
        flush();
        check(0x88014b28);
        from = kWalk;
        continue;
      default:  // kNear2, kFar2: both children walked
        leave = from;
        break;
    }
    // ra and s4 reloaded, the frame popped, and back: to a call site of this routine, where the
    // body goes on, or out.
    pop_frame(8, {ra, s4}, leave);
    charge(1);
    const u32 back = r(ra);
    if (back != kNear1 && back != kNear2 && back != kFar1 &&
        back != kFar2) {
      return ret();
    }
    flush();
    from = back;
  }
}
VT_ENTRY(88014aac, tree_walk)

}  // namespace vt::gen
