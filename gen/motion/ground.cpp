// The ground under a record in every game mode (flat, the stepped slope of mode 1, the bridge
// nodes of mode 5, the platform of mode 6, the ground override), and the load that a record
// standing on the bridge of mode 5 puts on the nodes under it.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

// Positions along the bridge: node i spans [6460 i, 6460 (i + 1)) of x + the offset, the
// ground query's offset being 3072 less than the loading's.
constexpr u32 kNodeSpan = 6460;
constexpr u32 kLoadOffset = 161356;
constexpr u32 kGroundOffset = 158284;
constexpr u32 kNodeLoad = 40;  // float field that the loading writes
constexpr u32 kNoGround = 0xff000000;

// The node index under a quotient, kept to 2..47 so that node i + 1 and i - 1 exist.
u32 clamp_node(s32 q) { return q < 2 ? 2 : q >= 48 ? 47 : static_cast<u32>(q); }

}  // namespace

// ---- Bridge loading -----------------------------------------------------------------------

// Game mode 5: the node under record fp gets the load f2 and its two neighbours the load f3.
// The entry at 0x880040f4 is the fighters' form, which loads both from the fight's constants
// first (also outside mode 5).
VT_ROUTINE(load_bridge, 0x880040f4, 0x88004180) {
  if (pc() == 0x880040f4) {
    lwc1(f2, kChainCentreLoad);
    lwc1(f3, kChainNeighbourLoad);
    charge(4);
    VT_HELD_ENTRY(88004104);
  }
  set(t0, ram8(kGameMode));
  charge(4);
  if (r(t0) != 5) {
    charge(1);
    return ret();
  }
  set(t0, load32(r(fp) + kRecX, 0x88004118) + kLoadOffset);
  set(t1, kNodeSpan);
  div(t0, t1);
  mflo(a2);
  charge(7);
  const u32 node = clamp_node(s(a2));
  charge(4);
  set(a1, kBridgeNodes);
  set(a2, node << 5);
  set(v1, kBridgeNodes + kBridgeNodeSize * node);
  charge(6);
  store32(r(v1) + kNodeLoad, fw(f2), 0x88004160);
  store32(r(v1) + kBridgeNodeSize + kNodeLoad, fw(f3));
  store32(r(v1) - kBridgeNodeSize + kNodeLoad, fw(f3));
  charge(5);
  return ret();
}
VT_ENTRY(880040f4, load_bridge)
VT_ENTRY(88004104, load_bridge)

// ---- Ground level -------------------------------------------------------------------------

// The ground without the override (the record stepping's query): none at all while the
// override is on; the platform test in mode 6; else the per-mode ground at x. 0x88008550 is the
// platform test, also reached from the per-mode ground in mode 6: a1 and ra are kept in 8 bytes
// of guest stack meanwhile, and the platform is the square of half side L (whole units) of the
// arena, strict on every side. a0 is left alone.
VT_ROUTINE(ground_plain, 0x88008528, 0x880085d8) {
  if (pc() == 0x88008528) {
    set(t0, ram8(kGroundOverrideFlag));
    charge(4);
    if (r(t0) != 0) {
      set(a2, kNoGround);
      charge(2);
      return ret();
    }
    set(t0, load32(r(fp) + kRecX, 0x8800853c));
    set(at, ram8(kGameMode));
    charge(5);
    if (r(at) != 6) {
      set(a3, 4);
      charge(1);
      return tail(func_8800861c);
    }
  }
  // Both stores of the frame report the pc of its ADDIU.
  at_pc(0x88008550);
  push_frame(8, {ra, a1});
  set(a1, ram8(kArenaNumber));
  charge(3);
  const s32 half = static_cast<s32>(load16(kPlatformHalfWidths + 2 * r(a1), 0x88008568));
  set(a1, load32(r(sp) + 4, 0x88008570));
  set(ra, load32(r(sp) + 0));
  set(sp, r(sp) + 8);
  charge(6);
  set(a2, kNoGround);
  set(t0, static_cast<u32>(s(t0) >> 8));
  charge(3);
  bool on = s(t0) < half && -half < s(t0);
  charge(4);
  if (on) {
    set(t0, static_cast<u32>(load_s32(r(fp) + kRecY, 0x88008598) >> 8));
    on = -half < s(t0) && s(t0) < half;
    charge(6);
  }
  if (on) {
    set(a2, 0);
    charge(1);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88008528, ground_plain)
VT_ENTRY(88008550, ground_plain)

// The override record's ground, ground_level 1024ths below the height a0: a2 = a0 -
// (ground_level << 10). 0x880085e0 is its second half, with the halfword already in a2.
VT_ROUTINE(ground_override, 0x880085d8, 0x880085ec) {
  if (pc() == 0x880085d8) {
    set(a2, ram16(kGroundLevel));
    charge(2);
  }
  set(a2, r(a0) - (r(a2) << 10));
  charge(3);
  return ret();
}
VT_ENTRY(880085d8, ground_override)
VT_ENTRY(880085e0, ground_override)

// The ground under record fp (index gp) of the per-frame handlers: the override ground for the
// override record while the override is on, else the per-mode ground at x.
VT_ROUTINE(ground_under, 0x880085f4, 0x8800861c) {
  set(t0, load32(r(fp) + kRecX, 0x880085f4));
  set(at, ram8(kGroundOverrideFlag));
  charge(4);
  if (r(at) != 0) {
    set(at, ram8(kGroundOverrideRecord));
    charge(4);
    if (r(at) == r(gp)) return tail(func_880085d8);
  }
  set(a3, 4);
  charge(2);
  return tail(func_8800861c);
}
VT_ENTRY(880085f4, ground_under)

// The ground at x = t0 by game mode. Mode 5: interpolated between the field at byte offset a3
// of the two bridge nodes under x (nodes 2 to 48), each taken as (f - 3.0) * 65536 in whole
// numbers; while mode5_flag is set, the flag itself. Mode 6: the platform test. Mode 1: a floor
// that steps up by 1024 at x = -26112, rises by a third of the way further left, and steps again
// at x = -37376. Any other mode: 0.
VT_ROUTINE(ground_by_mode, 0x8800861c, 0x88008754) {
  set(a2, 0);
  set(a1, ram8(kGameMode));
  charge(4);
  if (r(a1) == 5) {
    set(a2, ram8(kMode5Flag));
    charge(4);
    if (r(a2) != 0) {
      charge(2);
      return ret();
    }
    set(t0, r(t0) + kGroundOffset);
    set(t1, kNodeSpan);
    div(t0, t1);
    mflo(a2);
    mfhi(v1);
    charge(7);
    const u32 node = clamp_node(s(a2));
    charge(4);
    set(a1, kBridgeNodes);
    set(a2, kBridgeNodes + kBridgeNodeSize * node + r(a3));
    charge(6);
    lwc1(f6, 0, a2, 0x8800867c);
    lwc1(f7, kBridgeNodeSize, a2, 0x88008680);
    set_fs(f8, 3.0f);
    sub_s(f6, f6, f8);
    sub_s(f7, f7, f8);
    set_fs(f8, 65536.0f);
    mul_s(f6, f6, f8);
    mul_s(f7, f7, f8);
    cvt_w_s(f6, f6);
    cvt_w_s(f7, f7);
    mfc1(a2, f6);
    mfc1(a3, f7);
    charge(15);
    // (g1 - g0) * r / 6460 added to g0.
    set(a3, r(a3) - r(a2));
    mult(a3, v1);
    mflo(a3);
    div(a3, t1);
    mflo(a3);
    set(a2, r(a2) + r(a3));
    charge(8);
    return ret();
  }
  charge(2);
  if (r(a1) == 6) return tail(func_88008550);
  charge(2);
  if (r(a1) == 1) {
    const s32 u = static_cast<s32>(0u - r(t0) - 0x6600);
    set(t1, static_cast<u32>(u));
    charge(4);
    if (u < 0) {
      charge(1);
      return ret();
    }
    set(t1, static_cast<u32>(u) + 3072);
    charge(3);
    if (s(t1) >= 14336) {
      set(t1, static_cast<u32>(u) + 6144);
      charge(1);
    }
    set(a2, 3);
    divu(t1, a2);
    mflo(a2);
    charge(4);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8800861c, ground_by_mode)

}  // namespace vt::gen
