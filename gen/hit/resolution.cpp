// The hit resolution: once a frame every live attack_table entry is counted down and tested
// against the two fighters, skipping its attacker, its owner and fighters that cannot be hit;
// a last frame may force the contact; a target in reach is tested with contact polygons (its
// hurt polygon and its own live attack against the attack's quadrilateral, edge by edge). The
// code is written once as the blocks of hit::ResolutionCode; the entries below run it from their
// own block (gen/hit/code.md says what each holds).
#include "gen/hit/resolution_code.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/renderer.h"
#include "gen/vars/script.h"

namespace vt::gen::hit {
namespace {

constexpr u32 kLiveUntilHit = 240;  // a frame count that is never counted down
constexpr u32 kReach = 0x9000;  // the squared distance (in whole units) still in reach
constexpr u32 kMirrored = 4;  // an orientation flag that mirrors x
constexpr u32 kHurtSetSize = 9;
constexpr s32 kAirborneHeight = 0x801;  // height above the ground from which set 2 is used
constexpr s32 kOwnAttackRange = 157;  // fighter_distance in whole units below which it counts
constexpr u32 kCornerBias = 0x3f;  // stored y byte minus the command's y byte

}  // namespace

// Entry: ra kept in the save area, no hit yet, the walk over attack_table set up.
kit::Transfer ResolutionCode::entry() {
  ram32(kRendererSaveArea, r(ra));
  ram32(kLastHitEntry, 0);
  set(v0, kAttackTable);
  set(t3, kAttackTable + kAttackEntrySize * kAttackCount);
  charge(7);
  return {kFrameCount};
}

// A free entry is passed over; a live one loses a frame unless it lives until a hit.
kit::Transfer ResolutionCode::frame_count() {
  set(a0, load8(r(v0) + kAttackFrames, kFrameCount));
  charge(3);
  if (r64(a0) == 0) return {kNextEntry, 0x88008cdc};
  set(at, kLiveUntilHit);
  charge(3);
  if (r64(a0) != r64(at)) {
    set(a0, r(a0) - 1);
    charge(1);
  }
  return {kFrameStore};
}

// The count stored back; the attacker and the owner fighter of the entry, and record 0 as the
// first target.
kit::Transfer ResolutionCode::frame_store() {
  store8(r(v0) + kAttackFrames, static_cast<u8>(r64(a0)), kFrameStore);
  const u32 attacker = load8(r(v0) + kAttackAttacker, 0x88008cf4);
  const u32 owner = load8(r(v0) + kAttackOwner, 0x88008cf8);
  set(a1, kObjectRecords + (attacker << 8));
  set(gp, kObjectRecords + (owner << 8));
  set(a0, kObjectRecords);
  set(t2, kObjectRecord2);
  set(t9, kReach);
  charge(11);
  return {kTarget};
}

// The attacker, the owner and a fighter that cannot be hit at present are no targets.
kit::Transfer ResolutionCode::target() {
  charge(2);
  if (r64(a0) == r64(a1)) return {kNextTarget, 0x88008d1c};
  charge(2);
  if (r64(a0) == r64(gp)) return {kNextTarget, 0x88008d24};
  set(t1, load8(r(a0) + kRecHitParameter, 0x88008d2c));
  charge(3);
  if (r64(t1) != 0) return {kNextTarget, 0x88008d30};
  return {kLastFrame};
}

// On the last counted frame of a fighter's attack the target's kRecLink is cleared, and any of the
// three forced-contact flags accepts the contact without geometry (an edge list of one record
// that ends the target when the contact is rejected).
kit::Transfer ResolutionCode::last_frame() {
  set(t1, load8(r(v0) + kAttackFrames, kLastFrame));
  charge(3);
  if (r64(t1) != 0) return {kDistance, 0x88008d44};
  set(t1, load8(r(a1) + kRecState, 0x88008d4c));
  set(at, kProjectileType);
  charge(4);
  if (r64(t1) == r64(at)) return {kDistance, 0x88008d54};
  store8(r(a0) + kRecLink, 0, 0x88008d5c);
  set(t1, ram8(kFightMarkByte));
  charge(4);
  bool forced = r64(t1) != 0;
  if (!forced) {
    set(t1, ram8(kFightFlag));
    charge(3);
    forced = r64(t1) != 0;
  }
  if (!forced) {
    set(t1, ram16(kFightHaltWord));
    set(at, 1);
    charge(4);
    if (r64(t1) != r64(at)) return {kDistance, 0x88008d74};
  }
  set(s4, kContactEdgeList);
  set(v1, kContactEdgeList + kEdgeSize);
  set(s5, 0);
  charge(4);
  return {kAccept, 0x88008d78};
}

// dx and dy rounded to whole units; out of reach beyond 0x9000 squared; f1 = the distance.
kit::Transfer ResolutionCode::distance() {
  const u32 target_x = load32(r(a0) + kRecX, kDistance);
  const u32 attacker_x = load32(r(a1) + kRecX, 0x88008d84);
  const u32 target_y = load32(r(a0) + kRecY, 0x88008d88);
  const u32 attacker_y = load32(r(a1) + kRecY, 0x88008d8c);
  set(t0, static_cast<u32>(static_cast<s32>(target_x - attacker_x + 128) >> 8));
  set(t1, static_cast<u32>(static_cast<s32>(target_y - attacker_y + 128) >> 8));
  mult(t0, t0);
  mflo(t0);
  mult(t1, t1);
  mflo(t1);
  addu(t0, t0, t1);
  slt(at, t9, t0);
  charge(19);
  if (r64(at) != 0) return {kNextTarget, 0x88008dc0};
  mtc1(t0, f1);
  cvt_s_w(f1, f1);
  sqrt_s(f1, f1);
  charge(3);
  return {kOrientation};
}

// Bit 2 of each facing byte, both inverted when the target is not ahead on the common axis.
kit::Transfer ResolutionCode::orientation() {
  set(t0, load8(r(a0) + kRecFacing, kOrientation) & kMirrored);
  set(t9, load8(r(a1) + kRecFacing, 0x88008dd8) & kMirrored);
  const u32 target_axis = load32(r(a0) + kRecAxisPosition, 0x88008de0);
  set(t1, target_axis - load32(r(a1) + kRecAxisPosition, 0x88008de4));
  charge(9);
  if (s(t1) <= 0) {
    set(t0, r(t0) ^ kMirrored);
    set(t9, r(t9) ^ kMirrored);
    charge(2);
  }
  return {kHurtSet};
}

// The character's hurt sets, the one of the target's posture (kRecMoveStartByte overrides,
// kRecFlags bit 0 is set 1, airborne is set 2, else set 0), and the first polygon's point count.
kit::Transfer ResolutionCode::hurt_set() {
  set(t1, load8(r(a0) + kRecState, kHurtSet));
  set(s4, load32(kHurtPolygonSets + 4 * r(t1), 0x88008e08));
  set(s5, static_cast<u32>(load_s32(r(a0) + kRecHeight, 0x88008e0c) >> 8));
  set(t1, load8(r(a0) + kRecMoveStartByte, 0x88008e14));
  charge(9);
  u32 set_number;
  if (r64(t1) != 0) {
    set_number = r(t1) - 1;
    charge(2);
  } else {
    const u32 flags = load8(r(a0) + kRecFlags, 0x88008e20);
    charge(3);
    if ((flags & 1) != 0) {
      set_number = 1;
      charge(1);
    } else {
      const s32 above = load_s32(r(a0) + kRecAboveGround, 0x88008e2c);
      set_number = above >= kAirborneHeight ? 2 : 0;
      charge(4);
    }
  }
  set(s4, r(s4) + kHurtSetSize * set_number);
  set(v1, kContactEdgeList);
  set(t8, load8(r(s4), 0x88008e50));
  set(s1, 0);
  charge(6);
  return {kPointLoop};
}

void ResolutionCode::read_point(u32 offset, u32 pc) {
  set(s6, load_s8(r(s4) + offset, pc));
  if (r64(t0) == kMirrored) set(s6, 0 - r(s6));
  const u32 u = (load8(r(s4) + offset + 1, pc + 8) - r(s1)) & 0xff;
  const u32 v = u < 65 ? u : u - 256;
  set(s7, r(s5) - v);
  charge(10);
}

// Edge k from point k to point k + 1, the last one back to point 0; a single point gives one
// edge of length 0. A count of 0 is an empty polygon: nothing is read or written.
kit::Transfer ResolutionCode::point_loop() {
  charge(2);
  if (r64(t8) != 0) {
    read_point(1, 0x88008e68);
    set(t4, r(v1));
    store16(r(v1) + kEdgeX1, static_cast<u16>(r(s6)), 0x88008e94);
    store16(r(v1) + kEdgeY1, static_cast<u16>(r(s7)), 0x88008e98);
    set(t8, r(t8) - 1);
    charge(5);
    while (r64(t8) != 0) {
      read_point(3, 0x88008ea4);
      store16(r(v1) + kEdgeX2, static_cast<u16>(r(s6)), 0x88008ecc);
      store16(r(v1) + kEdgeY2, static_cast<u16>(r(s7)), 0x88008ed0);
      set(v1, r(v1) + kEdgeSize);
      set(s4, r(s4) + 2);
      store16(r(v1) + kEdgeX1, static_cast<u16>(r(s6)), 0x88008edc);
      store16(r(v1) + kEdgeY1, static_cast<u16>(r(s7)), 0x88008ee0);
      set(t8, r(t8) - 1);
      charge(8);
      if (r64(t8) != 0) {
        flush();
        check(0x88008ee8);
      }
    }
    const u32 first = load32(r(t4) + kEdgeX1, 0x88008ef0);
    store32(r(v1) + kEdgeX2, first, 0x88008ef4);
    set(v1, r(v1) + kEdgeSize);
    charge(4);
  }
  charge(2);
  if (r64(s1) == 0) return {kOwnAttack, 0x88008efc};
  return {kPlacing, 0x88008efc};
}

// The target's own attack joins when it has one, the attacker is no projectile, the fighters
// are close, and the entry is live and the target's own.
kit::Transfer ResolutionCode::own_attack() {
  set(t1, load32(r(a0) + kRecAttackEntry, kOwnAttack));
  charge(3);
  if (r64(t1) == 0) return {kPlacing, 0x88008f08};
  set(at, load8(r(a1) + kRecState, 0x88008f10));
  charge(4);
  if (r(at) == kProjectileType) return {kPlacing, 0x88008f18};
  set(at, static_cast<u32>(ram_s32(kFighterDistance) >> 8));
  charge(5);
  if (s(at) >= kOwnAttackRange) return {kPlacing, 0x88008f2c};
  set(at, load8(r(t1) + kAttackFrames, 0x88008f34));
  charge(3);
  if (r64(at) == 0) return {kPlacing, 0x88008f38};
  set(at, load8(r(t1) + kAttackAttacker, 0x88008f40));
  const u32 index = (r(a0) - kObjectRecords) >> 8;
  charge(5);
  if (r(at) != index) return {kPlacing, 0x88008f4c};
  set(s4, r(t1) + kAttackCorners - 1);
  set(s1, kCornerBias);
  set(t8, 4);
  charge(3);
  return {kPointLoop, 0x88008f50};
}

// The line through (t4, t5) and (t6, t7): a3 = x1 * y2 - y1 * x2 (the intercept's numerator),
// t0 = x1 - x2, and LO = ((y1 - y2) << 8) / t0, the slope (kept as it was for t0 = 0).
void ResolutionCode::line() {
  mult(t4, t7);
  mflo(a2);
  mult(t5, t6);
  mflo(at);
  subu(a3, a2, at);
  subu(t0, t4, t6);
  subu(t1, t5, t7);
  sll(t1, t1, 8);
  div(t1, t0);
}

// s1 = the rounded distance, the target's x moved by it; each edge's slope and intercept (a
// zero x difference leaves both at the low word of x2 * y1).
kit::Transfer ResolutionCode::placing() {
  cvt_w_s(f1, f1);
  mfc1(s1, f1);
  set(k0, 0);
  set(s4, kContactEdgeList);
  charge(5);
  while (r64(s4) != r64(v1)) {
    const u32 edge = r(s4);
    set(t4, load_s16(edge + kEdgeX1, 0x88008f6c) + r(s1));
    set(t6, load_s16(edge + kEdgeX2, 0x88008f70) + r(s1));
    store16(edge + kEdgeX1, static_cast<u16>(r(t4)), 0x88008f7c);
    store16(edge + kEdgeX2, static_cast<u16>(r(t6)), 0x88008f80);
    set(t5, load_s16(edge + kEdgeY1, 0x88008f84));
    set(t7, load_s16(edge + kEdgeY2, 0x88008f88));
    line();
    mflo(t1);
    store32(edge + kEdgeSlope, r(t1), 0x88008fb0);
    div(a3, t0);
    mflo(t1);
    store32(edge + kEdgeIntercept, r(t1), 0x88008fb8);
    set(s4, edge + kEdgeSize);
    charge(24);
    if (r64(s4) != r64(v1)) {
      flush();
      check(0x88008fc4);
    }
  }
  return {kAttackSetup};
}

// Four attack edges, from corner 0; heights from the attacker's base.
kit::Transfer ResolutionCode::attack_setup() {
  set(s5, 3);
  set(s6, r(v0) + kAttackCorners);
  set(t8, static_cast<u32>(load_s32(r(a1) + kRecHeight, 0x88008fd8) >> 8));
  charge(4);
  return {kAttackEdge};
}

// Corner i to corner i + 1 (the last edge back to corner 0): its line (a zero x difference
// leaves slope and intercept at the low word of y1 * x2) and its box in t4..t7. An empty edge
// list has nothing to cross.
kit::Transfer ResolutionCode::attack_edge() {
  const u32 corner = r(s6);
  const u32 next_corner = r64(s5) == 0 ? r(v0) + kAttackCorners : corner + 2;
  set(t4, load_s8(corner, 0x88008fec));
  if (r64(t9) == kMirrored) set(t4, 0 - r(t4));
  set(t4, r(t4) + r(k0));
  set(t7, r(t8) - load_s8(next_corner + 1, 0x88008ffc) + kCornerBias);
  set(t6, load_s8(next_corner, 0x88009010));
  if (r64(t9) == kMirrored) set(t6, 0 - r(t6));
  set(t6, r(t6) + r(k0));
  set(t5, r(t8) - load_s8(corner + 1, 0x88009020) + kCornerBias);
  line();
  mflo(a2);
  div(a3, t0);
  charge(32);
  if (s(t4) > s(t6)) {
    const u64 x = r64(t4);
    set64(t4, r64(t6));
    set64(t6, x);
    charge(3);
  }
  if (s(t7) < s(t5)) {
    const u64 y = r64(t5);
    set64(t5, r64(t7));
    set64(t7, y);
    charge(3);
  }
  mflo(a3);
  set(s4, kContactEdgeList);
  charge(6);
  if (r64(s4) == r64(v1)) return {kNextAttackEdge, 0x880090f8};
  return {kTargetEdge};
}

// Where the two lines meet, then the two boxes: heights overlapping, extents overlapping, and
// the meeting x inside the common extent make a contact on this target edge.
kit::Transfer ResolutionCode::target_edge() {
  const u32 edge = r(s4);
  set(t1, load32(edge + kEdgeIntercept, kTargetEdge));
  set(t0, load32(edge + kEdgeSlope, 0x88009104));
  ordered_pair(edge + kEdgeY1, edge + kEdgeY2, 0x88009108);
  subu(t0, t0, a2);
  subu(t1, a3, t1);
  sll(t1, t1, 8);
  div(t1, t0);
  charge(13);
  if (s(s2) < s(t5) || s(t7) < s(s0)) return {kNextTargetEdge, 0x88009140};
  ordered_pair(edge + kEdgeX1, edge + kEdgeX2, 0x88009148);
  charge(6);
  if (s(t6) < s(s0) || s(s2) < s(t4)) return {kNextTargetEdge, 0x88009174};
  if (s(s0) < s(t4)) set64(s0, r64(t4));
  if (s(t6) < s(s2)) set64(s2, r64(t6));
  mflo(t1);
  charge(12);
  if (s(t1) < s(s0) || s(s2) < s(t1)) return {kNextTargetEdge, 0x880091d0};
  return {kAccept, 0x880091d4};
}

void ResolutionCode::ordered_pair(u32 first, u32 second, u32 pc) {
  set(s0, load_s16(first, pc));
  set(s2, load_s16(second, pc + 4));
  charge(4);
  if (s(s0) > s(s2)) {
    set(s0, load_s16(second, pc + 16));
    set(s2, load_s16(first, pc + 20));
    charge(2);
  }
}

kit::Transfer ResolutionCode::next_target_edge() {
  set(s4, r(s4) + kEdgeSize);
  charge(3);
  if (r64(s4) != r64(v1)) return {kTargetEdge, 0x8800a728};
  return {kNextAttackEdge};
}

kit::Transfer ResolutionCode::next_attack_edge() {
  set(s5, r(s5) - 1);
  set(s6, r(s6) + 2);
  charge(4);
  if (s(s5) >= 0) return {kAttackEdge, 0x8800a734};
  return {kNextTarget};
}

kit::Transfer ResolutionCode::next_target() {
  set(a0, r(a0) + kObjectRecordSize);
  charge(3);
  if (r64(a0) != r64(t2)) return {kTarget, 0x8800a73c};
  return {kNextEntry, 0x8800a73c};
}

kit::Transfer ResolutionCode::next_entry() {
  set(v0, r(v0) + kAttackEntrySize);
  charge(3);
  if (r64(v0) != r64(t3)) return {kFrameCount, 0x8800a71c};
  return {kExit, 0x8800a71c};
}

// The exit: ra back from the save area.
kit::Transfer ResolutionCode::finish() {
  set(ra, ram32(kRendererSaveArea));
  charge(3);
  return ret();
}

kit::Exit ResolutionCode::run_from(u32 block) { return run_blocks<ResolutionCode, kBlocks>(block); }

}  // namespace vt::gen::hit

namespace vt::gen {
namespace {

// Each entry runs the code from its own block.
struct hit_resolution final : hit::ResolutionCode {
  using ResolutionCode::ResolutionCode;
  kit::Exit run() { return run_from(pc()); }
};

}  // namespace

VT_ENTRY(88008cbc, hit_resolution)

}  // namespace vt::gen
