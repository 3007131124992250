// The scene's edge list, built at scene start: pass 1 writes one edge use for every marked side
// of every primitive, the builder merges the uses into unique edges, pass 2 points every marked
// edge slot at its edge; the drivers of the passes over both model tables; the per-frame clear
// of the edges' counters.
#include "gen/guest.h"
#include "gen/scene/walk.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

// The leaf body of passes 1 and 2: unless group_kind is 1 or 2, the pass's face routine for
// each face, with a2 = the face and a3 = a2 + 16.
template <u32 kLeaf>
u32 faces_of_leaf(kit::Cpu& cpu, GuestFn face_fn) {
  cpu.set(a1, cpu.load32(cpu.r(a0) + 4, kLeaf + 0x3c));
  const u32 kind = cpu.r(a1);
  cpu.set(at, 1);
  cpu.charge(4);
  if (kind == 1) return kLeaf + 0x74;
  cpu.set(at, 2);
  cpu.charge(2);
  if (kind == 2) return kLeaf + 0x74;
  cpu.set(a1, cpu.load32(cpu.r(a0) + 12, kLeaf + 0x54));
  cpu.set(a0, cpu.r(a0) + 16);
  cpu.charge(2);
  // A count of 0 is an empty list (the guest would count it down through 2^32).
  while (cpu.r(a1) != 0) {
    cpu.set(a2, cpu.load32(cpu.r(a0), kLeaf + 0x5c));
    cpu.set(a3, cpu.r(a2) + 16);
    cpu.charge(3);
    if (!cpu.call(face_fn, kLeaf + 0x68)) return 0;
    cpu.set(a1, cpu.r(a1) - 1);
    cpu.set(a0, cpu.r(a0) + 4);
    cpu.charge(3);
    cpu.flush();
    if (cpu.r(a1) != 0) cpu.check(kLeaf + 0x6c);
  }
  return kLeaf + 0x74;
}

struct EdgeUses {
  static constexpr u32 kWalk = 0x88017b78;
  static u32 leaf(kit::Cpu& cpu) { return faces_of_leaf<0x88017be8>(cpu, func_88017c70); }
};

struct EdgeLinks {
  static constexpr u32 kWalk = 0x8801808c;
  static u32 leaf(kit::Cpu& cpu) { return faces_of_leaf<0x880180fc>(cpu, func_88018184); }
};

// A primitive's layout: kind 0 has its edge-flag word at +12 and its slots from +32, every other
// kind at +8 and from +28; its corners follow the flag word.
constexpr u32 flag_offset(u32 kind) { return kind == 0 ? 12 : 8; }

// The code of one primitive kind inside a face routine: where its flag word is loaded, where the
// sides' work begins and the pc of its backward jump to the loop tail.
struct KindPath {
  u32 base;
  u32 end_jump;
};

// The face count at a2 + 16, negated by a trapping subtraction when negative.
void face_count(kit::Cpu& cpu, u32 load_pc, u32 negate_pc) {
  cpu.set(a3, cpu.load32(cpu.r(a2) + 16, load_pc));
  if (cpu.s(a3) < 0) {
    cpu.at_pc(negate_pc);
    cpu.sub(a3, zero, a3);
    cpu.charge(1);
  }
}

// The entry path of kind `kind` in a face routine whose kind-0, kind-1 and other paths are given.
const KindPath& path_of(u32 kind, const KindPath (&paths)[3]) { return paths[kind == 0 ? 0 : kind == 1 ? 1 : 2]; }

// The code of a face routine's primitive loop: the loads of a primitive's address and kind, the
// three kind paths and the loop's back edge.
struct FaceCode {
  u32 primitive_load, kind_load;
  KindPath paths[3];
  u32 back_edge;
};

// The primitives of the face at a2 (a3 of them, made positive), t0 stepping through their
// addresses: t1 = the primitive, t3 its kind, t2 its edge-flag word; `side(path_base, side,
// flags_at)` does the work of each marked side, in side order.
template <class Side>
void each_primitive(kit::Cpu& cpu, const FaceCode& code, Side side) {
  cpu.set(t0, cpu.r(a2) + 20);
  // A count of 0 is an empty list (the guest would count it down through 2^32).
  while (cpu.r(a3) != 0) {
    cpu.set(t1, cpu.load32(cpu.r(t0), code.primitive_load));
    cpu.set(t3, cpu.load32(cpu.r(t1), code.kind_load));
    const u32 kind = cpu.r(t3);
    cpu.set(at, 1);
    cpu.charge(kind == 0 ? 4 : kind == 1 ? 6 : 8);
    const KindPath& path = path_of(kind, code.paths);
    const u32 flags_at = flag_offset(kind);
    cpu.set(t2, cpu.load32(cpu.r(t1) + flags_at, path.base));
    cpu.charge(4);
    for (u32 k = 0; k < 4; ++k) {
      if (k != 0) cpu.charge(3);
      cpu.set(t4, cpu.r(t2) & (1u << (4 * k)));
      if (cpu.r(t4) != 0) side(path.base, k, flags_at);
    }
    cpu.charge(2);
    cpu.flush();
    cpu.check(path.end_jump);
    cpu.set(a3, cpu.r(a3) - 1);
    cpu.set(t0, cpu.r(t0) + 4);
    cpu.charge(3);
    cpu.flush();
    if (cpu.r(a3) != 0) cpu.check(code.back_edge);
  }
}

// The end of a face routine or a driver: ra reloaded by the load at `load_pc`, the frame
// popped, the return (with one instruction between the load and the jr).
kit::Exit leave_ra_frame(kit::Cpu& cpu, u32 load_pc) {
  cpu.charge(1);
  return cpu.pop_frame_and_return(8, {ra}, load_pc);
}

// The drivers' walk of both model tables: the per-model step `step` with v1 at each entry of
// scene_model_table (a1 counting down), then, when extra_model_count is not 0, of
// extra_model_table; 2 cycles up to each call and 3 after it. `loops` are the calls' return
// addresses and the loops' back edges; `extra` the cycles of the second table's set-up, and
// `restart_uses` sets v0 back to the first edge use before it (pass 1).
struct TableLoops {
  u32 first_return, first_back, second_return, second_back;
  u32 extra;
  bool restart_uses;
};

bool walk_tables(kit::Cpu& cpu, GuestFn step, const TableLoops& loops) {
  const auto walk = [&](u32 return_address, u32 back_edge) {
    // A count of 0 is an empty table (the guest would count it down through 2^32).
    while (cpu.r(a1) != 0) {
      cpu.charge(2);
      if (!cpu.call(step, return_address)) return false;
      cpu.set(a1, cpu.r(a1) - 1);
      cpu.set(v1, cpu.r(v1) + 4);
      cpu.charge(3);
      cpu.flush();
      if (cpu.r(a1) != 0) cpu.check(back_edge);
    }
    return true;
  };
  cpu.set(a1, cpu.ram32(kSceneModelCount));
  cpu.set(v1, kSceneModelTable);
  if (!walk(loops.first_return, loops.first_back)) return false;
  cpu.set(a1, cpu.ram32(kExtraModelCount));
  cpu.charge(4);
  if (cpu.r(a1) == 0) return true;
  if (loops.restart_uses) cpu.set(v0, kEdgeUseRecords);
  cpu.set(v1, kExtraModelTable);
  cpu.charge(loops.extra);
  return walk(loops.second_return, loops.second_back);
}

}  // namespace

// ---- Pass 1 --------------------------------------------------------------------------------------

VT_ROUTINE(edge_use_model, 0x88017b4c, 0x88017b78) { return scene::model_step(*this, func_88017b78); }
VT_ENTRY(88017b4c, edge_use_model)

VT_ROUTINE(edge_use_walk, 0x88017b78, 0x88017c70) { return scene::walk<EdgeUses>(*this, pc()); }
VT_ENTRY(88017b78, edge_use_walk)
VT_ENTRY(88017bcc, edge_use_walk)
VT_ENTRY(88017be8, edge_use_walk)

// Pass 1's face routine: for every primitive of the face at a2 and every side that its edge-flag
// word marks, in side order, an EdgeUse at v0 (edge 0, then the two corners vertex_a and
// vertex_b) whose address goes into the side's edge slot; v0 advances by 12 and t9 counts the
// uses.
VT_ROUTINE(edge_use_face, 0x88017c70, 0x88017efc) {
  static constexpr FaceCode kCode = {
      0x88017c88, 0x88017c8c, {{0x88017cc8, 0x88017d7c}, {0x88017d84, 0x88017e38}, {0x88017e40, 0x88017ef4}}, 0x88017cb0};
  push_frame(8, {ra}, 0x88017c74);
  charge(4);
  face_count(*this, 0x88017c78, 0x88017c84);
  each_primitive(*this, kCode, [this](u32 base, u32 side, u32 flags_at) {
    const u32 record = base + 16 + 44 * side;
    const u32 corner = r(t1) + flags_at + 4;
    set(t3, load32(corner + 4 * side, record));
    set(t4, load32(corner + 4 * ((side + 1) & 3), record + 4));
    store32(r(v0) + 8, 0, record + 8);
    store32(r(v0), r(t3), record + 12);
    store32(r(v0) + 4, r(t4), record + 16);
    store32(corner + 16 + 4 * side, r(v0), record + 20);
    set(v0, r(v0) + 12);
    set(t9, r(t9) + 1);
    charge(8);
  });
  return leave_ra_frame(*this, 0x88017cb8);
}
VT_ENTRY(88017c70, edge_use_face)

// Pass 1 and 2 driver: the edge uses of the scene models and then (written again from the first
// use, while t9 goes on counting) of the further models; the count stored, the edge list built
// and the slots linked.
VT_ROUTINE(edge_pass, 0x88017abc, 0x88017b4c) {
  push_frame(8, {ra}, 0x88017ac0);
  set(v0, kEdgeUseRecords);
  set(t9, 0);
  charge(7);
  if (!walk_tables(*this, func_88017b4c, {0x88017ae8, 0x88017aec, 0x88017b1c, 0x88017b20, 4, true})) return in_turn();
  set(at, 0x88090000);
  ram32(kEdgeUseCount, r(t9));
  charge(3);
  if (!call(func_88017efc, 0x88017b34)) return in_turn();
  charge(2);
  if (!call(func_88017fe8, 0x88017b3c)) return in_turn();
  return leave_ra_frame(*this, 0x88017b3c);
}
VT_ENTRY(88017abc, edge_pass)

// ---- Edge list ---------------------------------------------------------------------------------

// Edge-list builder: every use matched against the edges so far (same or reversed vertex pair,
// the first match winning) and counted there, or made a new edge; the use's edge word names it.
VT_ROUTINE(build_edges, 0x88017efc, 0x88017fbc) {
  set(sp, r(sp) - 8);
  store32(r(sp), r(ra), 0x88017f00);
  set(v1, kEdgeUseRecords);
  set(v0, kEdgeRecords);
  set(a1, ram32(kEdgeUseCount));
  set(a0, 0);
  set(s3, 0);
  set(fp, 1);
  charge(10);
  // A count of 0 is no use at all (the guest would count it down through 2^32).
  while (r(a1) != 0) {
    set(a2, r(v0));
    set(s4, load32(r(v1), 0x88017f2c));
    set(s5, load32(r(v1) + 4, 0x88017f34));
    charge(5);
    bool matched = false;
    while (r(s3) != 0) {
      set(s6, load32(r(a2), 0x88017f38));
      set(s7, load32(r(a2) + 4, 0x88017f3c));
      charge(6);
      if (r(s6) == r(s4)) {
        matched = r(s7) == r(s5);
      } else {
        charge(2);
        if (r(s6) == r(s5)) {
          charge(2);
          matched = r(s7) == r(s4);
        }
      }
      if (matched) break;
      set(s3, r(s3) - 1);
      set(a2, r(a2) + 20);
      charge(3);
      flush();
      if (r(s3) != 0) check(0x88017f80);
    }
    if (matched) {
      set(s6, load32(r(a2) + 8, 0x88017f68) + 1);
      store32(r(a2) + 8, r(s6), 0x88017f70);
      store32(r(v1) + 8, r(a2), 0x88017f74);
    } else {
      store32(r(a2), r(s4), 0x88017f88);
      store32(r(a2) + 4, r(s5), 0x88017f8c);
      store32(r(a2) + 8, r(fp), 0x88017f90);
      set(a0, r(a0) + 1);
      store32(r(v1) + 8, r(a2), 0x88017f98);
    }
    charge(5);
    set(a1, r(a1) - 1);
    set(v1, r(v1) + 12);
    set(s3, r(a0));
    charge(3);
    flush();
    if (r(a1) != 0) check(0x88017fa0);
  }
  set(at, 0x88090000);
  ram32(kEdgeCount, r(a0));
  set(ra, load32(r(sp), 0x88017fb0));
  set(sp, r(sp) + 8);
  charge(5);
  return ret();
}
VT_ENTRY(88017efc, build_edges)

// Per-frame edge clear: visit_count and fill_count of every edge to 0.
VT_ROUTINE(clear_edges, 0x88017fbc, 0x88017fe8) {
  set(t2, kEdgeRecords);
  set(t3, ram32(kEdgeCount) - 1);
  charge(4);
  // No edges, no clear (the guest would count down through 2^32).
  if (ram32(kEdgeCount) != 0) {
    for (;;) {
      store32(r(t2) + 12, 0, 0x88017fcc);
      store32(r(t2) + 16, 0, 0x88017fd0);
      set(t2, r(t2) + 20);
      const bool more = r(t3) != 0;
      set(t3, r(t3) - 1);
      charge(5);
      flush();
      if (!more) break;
      check(0x88017fd8);
    }
  }
  charge(2);
  return ret();
}
VT_ENTRY(88017fbc, clear_edges)

// ---- Pass 2 --------------------------------------------------------------------------------------

// Pass 2 driver: the per-model step over the scene models, then over the further models when
// there are any.
VT_ROUTINE(edge_link_pass, 0x88017fe8, 0x88018060) {
  push_frame(8, {ra}, 0x88017fec);
  charge(6);
  if (!walk_tables(*this, func_88018060, {0x88018010, 0x88018014, 0x88018044, 0x88018048, 4, false})) return in_turn();
  return leave_ra_frame(*this, 0x88018050);
}
VT_ENTRY(88017fe8, edge_link_pass)

VT_ROUTINE(edge_link_model, 0x88018060, 0x8801808c) { return scene::model_step(*this, func_8801808c); }
VT_ENTRY(88018060, edge_link_model)

VT_ROUTINE(edge_link_walk, 0x8801808c, 0x88018184) { return scene::walk<EdgeLinks>(*this, pc()); }
VT_ENTRY(8801808c, edge_link_walk)
VT_ENTRY(880180e0, edge_link_walk)
VT_ENTRY(880180fc, edge_link_walk)

// Pass 2's face routine: every marked edge slot of the face's primitives, which holds an
// EdgeUse, made the address of that use's edge.
VT_ROUTINE(edge_link_face, 0x88018184, 0x88018320) {
  static constexpr FaceCode kCode = {
      0x880181a0, 0x880181a4, {{0x880181dc, 0x88018240}, {0x88018248, 0x880182ac}, {0x880182b4, 0x88018318}}, 0x880181c4};
  push_frame(8, {ra}, 0x88018188);
  charge(3);
  face_count(*this, 0x8801818c, 0x88018198);
  charge(1);
  each_primitive(*this, kCode, [this](u32 base, u32 side, u32 flags_at) {
    const u32 slot = r(t1) + flags_at + 20 + 4 * side;
    const u32 side_pc = base + 20 + 24 * side;
    set(t4, load32(slot, side_pc - 8));
    set(t4, load32(r(t4) + 8, side_pc));
    store32(slot, r(t4), side_pc + 4);
    charge(3);
  });
  return leave_ra_frame(*this, 0x880181cc);
}
VT_ENTRY(88018184, edge_link_face)

// ---- Pass 3 driver -------------------------------------------------------------------------------

// Pass 3 driver: the per-model step over the scene models, then over the further models when
// there are any.
VT_ROUTINE(resolve_pass, 0x88018320, 0x88018388) {
  push_frame(8, {ra}, 0x88018324);
  charge(4);
  if (!walk_tables(*this, func_88018388, {0x88018340, 0x88018344, 0x8801836c, 0x88018370, 2, false})) return in_turn();
  return leave_ra_frame(*this, 0x88018378);
}
VT_ENTRY(88018320, resolve_pass)

}  // namespace vt::gen
