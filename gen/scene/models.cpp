// Scene model preparation at scene start: pass 3 of the preprocessing, which turns the vertex
// indices of every leaf and primitive into addresses of the vertex array, and the model set-up,
// which turns the bounds between the scene models and the split planes of the group nodes into
// single-precision floats.
#include "gen/guest.h"
#include "gen/scene/frame.h"
#include "gen/scene/walk.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

// ---- Pass 3: vertex resolution ---------------------------------------------------------------

// The reference at `address` (t3) made the address of its vertex when it is an index (not
// negative): t2 + t3 times t1, the product's low word also left in LO.
void resolve(kit::Cpu& cpu, u32 address, u32 load_pc, u32 store_pc) {
  cpu.set(t3, cpu.load32(address, load_pc));
  cpu.charge(3);
  if (cpu.s(t3) < 0) return;
  cpu.mult(t3, t1);
  cpu.mflo(t3);
  cpu.addu(t3, t3, t2);
  cpu.store32(address, cpu.r(t3), store_pc);
  cpu.charge(4);
}

// Pass 3's leaf: its anchor, then (for a face list) the four references of every primitive of
// every face.
struct Resolution {
  static constexpr u32 kWalk = 0x880183b4;

  static u32 leaf(kit::Cpu& cpu) {
    cpu.set(a1, cpu.load32(cpu.r(a0) + 4, 0x88018460));
    const u32 kind = cpu.r(a1);
    cpu.set(at, 1);
    cpu.charge(4);
    if (kind == 1) {
      // A scaled bitmap: its anchor only.
      cpu.set(t2, cpu.ram32(kVertexArrayPointer));
      cpu.set(t1, 12);
      cpu.charge(2);
      resolve(cpu, cpu.r(a0) + 8, 0x8801858c, 0x880185ac);
      return 0x880185b0;
    }
    cpu.set(at, 2);
    cpu.charge(2);
    if (kind == 2) return 0x88018578;

    // The anchor and the face count.
    cpu.set(t1, 12);
    cpu.set(a1, cpu.load32(cpu.r(a0) + 12, 0x88018480));
    cpu.set(t2, cpu.ram32(kVertexArrayPointer));
    cpu.charge(3);
    resolve(cpu, cpu.r(a0) + 8, 0x88018478, 0x8801849c);
    cpu.addiu(a0, a0, 16);
    cpu.charge(1);

    // A count of 0 is an empty list (the guest would count it down through 2^32).
    while (cpu.r(a1) != 0) {
      cpu.set(a2, cpu.load32(cpu.r(a0), 0x880184a4));
      cpu.set(a3, cpu.load32(cpu.r(a2) + 16, 0x880184a8));
      cpu.addiu(a2, a2, 20);
      cpu.charge(5);
      if (cpu.s(a3) < 0) {
        // A two-sided face: the count negated by a trapping subtraction.
        cpu.at_pc(0x880184b8);
        cpu.sub(a3, zero, a3);
        cpu.charge(1);
      }
      cpu.charge(1);
      while (cpu.r(a3) != 0) {
        cpu.set(t0, cpu.load32(cpu.r(a2), 0x880184c0));
        cpu.set(t3, cpu.load32(cpu.r(t0), 0x880184c8));
        const u32 primitive = cpu.r(t3);
        cpu.charge(5);
        // V0 at +12 for kinds 1 and 2, at +16 for every other kind.
        cpu.set(t0, cpu.r(t0) + (primitive == 1 || primitive == 2 ? 12 : 16));
        cpu.charge(primitive == 1 ? 1 : 4);
        const u32 v0 = cpu.r(t0);
        resolve(cpu, v0, 0x880184f0, 0x88018508);
        resolve(cpu, v0 + 4, 0x8801850c, 0x88018524);
        resolve(cpu, v0 + 8, 0x88018528, 0x88018540);
        resolve(cpu, v0 + 12, 0x88018544, 0x8801855c);
        cpu.addiu(a3, a3, -1);
        cpu.addiu(a2, a2, 4);
        cpu.charge(3);
        cpu.flush();
        if (cpu.r(a3) != 0) cpu.check(0x88018564);
      }
      cpu.addiu(a1, a1, -1);
      cpu.addiu(a0, a0, 4);
      cpu.charge(3);
      cpu.flush();
      if (cpu.r(a1) != 0) cpu.check(0x88018570);
    }
    return 0x88018578;
  }
};

}  // namespace

// Pass 3's step for one model: the tree walk from the root node named by the table entry at v1.
VT_ROUTINE(resolve_model, 0x88018388, 0x880183b4) { return scene::model_step(*this, func_880183b4); }
VT_ENTRY(88018388, resolve_model)

// Pass 3's tree walk, entered at the walk, at its leaf-list loop or at its leaf handler.
VT_ROUTINE(resolve_walk, 0x880183b4, 0x880185c4) { return scene::walk<Resolution>(*this, pc()); }
VT_ENTRY(880183b4, resolve_walk)
VT_ENTRY(88018408, resolve_walk)
VT_ENTRY(88018424, resolve_walk)

// ---- Scene model set-up ----------------------------------------------------------------------

namespace {

// The registers of the 120-byte frame in the order they are stored.
constexpr Reg kSavedInOrder[] = {
    a1, a2, ra, v0, v1, a0, a3, t0, t1, t2, t3, t4, t5,
    t6, t7, s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, k0,
    k1, gp, sp, fp,
};
// The order they are loaded back, sp last.
constexpr Reg kReloadedInOrder[] = {
    ra, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5,
    t6, t7, s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, k0,
    k1, gp, fp, sp,
};

}  // namespace

// Scene model set-up: the bounds between the scene models from 1/250 units to floats, then,
// the first time for this scene description only, the group nodes of the scene models.
VT_ROUTINE(model_setup, 0x880185c4, 0x880187b8) {
  addiu(sp, sp, -120);
  scene::keep_registers(*this, kSavedInOrder, 0x880185c8);
  set(at, 0x437a0000);
  mtc1(at, f2);
  charge(38);

  // The bounds: scene_model_count + 1 words, a count of 0 (a wrapped one) being none.
  const u32 bounds = ram32(kSceneModelCount) + 1;
  for (u32 i = 0; i < bounds; ++i) {
    const u32 word = kSceneModelBounds + 4 * i;
    set_fw(f0, load32(word, 0x8801865c));
    cvt_s_w(f0, f0);
    div_s(f0, f0, f2);
    store32(word, fw(f0), 0x88018674);
    charge(7);
    flush();
    if (i + 1 < bounds) check(0x88018670);
  }

  // The group nodes, once: the flag word is set before they are converted.
  set(v1, ram32(kModelSetupFlagPtr));
  set(t0, load32(r(v1), 0x88018680));
  charge(5);
  if (r(t0) != 0) return scene::return_through_frame(*this, kReloadedInOrder, 0x8801868c);
  set(t0, 1);
  store32(r(v1), 1, 0x88018710);
  set(a1, ram32(kSceneModelCount));
  set(a3, kSceneModelTable);
  charge(8);
  while (r(a1) != 0) {
    set(a2, load32(r(a3), 0x88018728));
    charge(2);
    if (!call(func_880187b8, 0x88018734)) return in_turn();
    addiu(a3, a3, 4);
    addiu(a1, a1, -1);
    charge(3);
    flush();
    if (r(a1) != 0) check(0x88018738);
  }
  return scene::return_through_frame(*this, kReloadedInOrder, 0x88018740);
}
VT_ENTRY(880185c4, model_setup)

// Group-node conversion of the subtree at a2: a kind-0 node's plane_a and plane_b from integers
// to floats and its plane_c to a float divided by f2, then its first and its second child. The
// recursion is the guest's own: its calls of itself keep their state in the guest stack frames.
VT_ROUTINE(convert_nodes, 0x880187b8, 0x8801882c) {
  constexpr u32 kNode = 0x880187b8;
  constexpr u32 kAfterFirst = 0x8801880c;
  constexpr u32 kAfterSecond = 0x88018814;
  u32 from = kNode;
  for (;;) {
    if (from == kNode) {
      push_frame(16, {ra, a1, a2, a3}, 0x880187bc);
      set(a3, load32(r(a2), 0x880187cc));
      charge(3);
      if (r(a3) == 0) {
        const u32 node = r(a2);
        set_fw(f0, load32(node + 4, 0x880187d8));
        cvt_s_w(f0, f0);
        store32(node + 4, fw(f0), 0x880187e0);
        set_fw(f0, load32(node + 8, 0x880187e4));
        cvt_s_w(f0, f0);
        store32(node + 8, fw(f0), 0x880187ec);
        set_fw(f0, load32(node + 12, 0x880187f0));
        cvt_s_w(f0, f0);
        div_s(f0, f0, f2);
        store32(node + 12, fw(f0), 0x880187fc);
        link(ra, kAfterFirst);
        set(a2, load32(node + 16, 0x88018808));
        charge(13);
        flush();
        check(0x88018804);
        continue;
      }
    } else if (from == kAfterFirst) {
      // The callee gave back a2 as its own node: the second child is read through this
      // node's frame.
      link(ra, kAfterSecond);
      lw(a2, 8, sp, 0x8801880c);
      set(a2, load32(r(a2) + 20, 0x88018810));
      charge(2);
      flush();
      check(0x8801880c);
      from = kNode;
      continue;
    }
    // Restore and return, to the caller or to this routine's own call of itself.
    pop_frame(16, {ra, a1, a2, a3}, 0x88018814);
    charge(1);
    const u32 back = r(ra);
    if (back != kAfterFirst && back != kAfterSecond) return ret();
    flush();
    from = back;
  }
}
VT_ENTRY(880187b8, convert_nodes)

}  // namespace vt::gen
