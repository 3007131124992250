// The arena-limit check of a fighter after its state handler has moved it: the limits of x by
// game mode, the octagon of game mode 6 with its walls and cut corners, the push-back of the
// other fighter, and the fall out of the arena of game mode 6; and the clamp of one coordinate.
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kAtLimit = 21;  // kRecWallCountdown while a coordinate is held at a limit
constexpr u32 kFallOutSound = 1317;
constexpr u32 kFallOutPush = 0x00090500;  // push scale 1280, lowered by 9 a frame

}  // namespace

// Clamp t0 to the limits at t3 (lower, upper). In game mode 6 (t1) both limits move in by the
// amount e by which the other coordinate t2 passes the corner start k = (word t3 + 32) << 8
// either way (s7 = 1 and t2 = e then, else s7 = 0). At or beyond a limit, kRecWallCountdown = 21.
VT_ROUTINE(clamp_coordinate, 0x88008b2c, 0x88008bb0) {
  set(s7, 0);
  lw(a2, 0, t3, 0x88008b30);
  lw(a3, 4, t3);
  charge(4);
  if (r(t1) == 6) {
    lw(t4, 32, t3, 0x88008b40);
    sll(t4, t4, 8);
    charge(4);
    bool corner = true;
    if (s(t2) >= s(t4)) {
      set(t6, r(t2) - r(t4));
      charge(2);
    } else {
      set(t5, 0u - r(t4));
      charge(3);
      if (s(t2) > s(t5)) {
        corner = false;
      } else {
        set(t6, 0u - r(t2) - r(t4));
        charge(2);
      }
    }
    if (corner) {
      set(a3, r(a3) - r(t6));
      set(a2, r(a2) + r(t6));
      set(t2, r(t6));
      set(s7, 1);
      charge(5);
    }
  }
  charge(2);
  if (!(s(a2) < s(t0))) {
    store8(r(fp) + kRecWallCountdown, kAtLimit, 0x88008b90);
    set(t0, r(a2));
    charge(3);
  }
  charge(2);
  if (!(s(t0) < s(a3))) {
    store8(r(fp) + kRecWallCountdown, kAtLimit, 0x88008ba0);
    set(t0, r(a3));
    charge(3);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88008b2c, clamp_coordinate)

namespace {

// The arena check's way of working, shared by its steps: the clamp as a call, the push-back of
// the other fighter, and the exit through anim_return_slot.
struct ArenaCheck {
  kit::Cpu& c;

  // The fighter's word at `offset`, loaded or stored (reporting `pc` where one is given).
  u32 word(u32 offset) { return c.load32(c.r(fp) + offset); }
  u32 word(u32 offset, u32 pc) { return c.load32(c.r(fp) + offset, pc); }
  void put(u32 offset, u32 value) { c.store32(c.r(fp) + offset, value); }
  void put(u32 offset, u32 value, u32 pc) { c.store32(c.r(fp) + offset, value, pc); }

  // Clamps `value` (other coordinate `other`) with the limit entry in t3; false when the guest
  // did not come back.
  bool clamp(u32 value, u32 other, u32 return_address) {
    c.set(t0, value);
    c.set(t2, other);
    c.charge(2);
    return c.call(func_88008b2c, return_address);
  }

  // The other fighter moves back by (dx, dy), twice that with bit 3 of kRecFlags, while the
  // fighter has bit 3 or 4 of kRecFlags set and the fighters are closer than 0x9201.
  void push_back(u32 dx, u32 dy) {
    const u32 flags = c.load8(c.r(fp) + kRecFlags, 0x88008a9c);
    c.charge(3);
    if ((flags & 0x18) == 0) return;
    c.charge(4);
    if (c.ram_s32(kFighterDistance) >= 0x9201) return;
    const u32 other = c.r(gp) == 0 ? kObjectRecord1 : kObjectRecords;
    c.charge(4);
    if ((flags & 0x08) != 0) {
      dx <<= 1;
      dy <<= 1;
      c.charge(2);
    }
    c.store32(other + kRecX, c.load32(other + kRecX, 0x88008ad0) - dx);
    c.store32(other + kRecY, c.load32(other + kRecY) - dy);
    c.charge(8);
  }

  // The point on the wall of the path from the snapshot (p, q) to the attempted position:
  // f = ((clamped - p) << 12) / (attempted - p), the cross coordinate q + (f * (cross - q)) >> 12.
  // A zero divisor leaves LO, and so f, as it was.
  u32 meet_wall(u32 clamped, u32 attempted, u32 p, u32 cross, u32 q) {
    c.set(a0, (clamped - p) << 12);
    c.set(a1, attempted - p);
    c.div(a0, a1);
    c.mflo(a0);
    c.set(a1, cross - q);
    c.mult(a0, a1);
    c.mflo(a0);
    c.charge(12);
    return q + static_cast<u32>(c.s(a0) >> 12);
  }

  // 3 * |a| < |b|: the move runs mostly along the other axis.
  bool mostly_across(u32 a, u32 b) {
    const u32 abs_a = static_cast<s32>(a) < 0 ? 0u - a : a;
    const u32 abs_b = static_cast<s32>(b) < 0 ? 0u - b : b;
    c.charge(9);
    return static_cast<s32>(3 * abs_a) < static_cast<s32>(abs_b);
  }
};

}  // namespace

// The arena-limit check of fighter fp (index gp; s2 = its position_snapshot). It keeps its
// return address in anim_return_slot while it calls the ground query, the clamp, the sound and
// the animation-table start.
VT_ROUTINE(arena_check, 0x88008794, 0x88008b2c) {
  ArenaCheck k{*this};
  ram32(kAnimReturnSlot, r(ra));
  const u32 mode = ram8(kGameMode);
  set(t1, mode);
  charge(5);
  const auto done = [&]() {
    set(ra, ram32(kAnimReturnSlot));
    charge(4);
    return ret();
  };

  // Game mode 5: the bridge under the fighter, its field +44, three quarters into kRecNodeValue.
  if (mode == 5) {
    set(t0, k.word(kRecX, 0x880087a8));
    set(a3, 44);
    charge(3);
    if (!call(func_8800861c, 0x880087b4)) return in_turn();
    k.put(kRecNodeValue, r(a2) - static_cast<u32>(s(a2) >> 2), 0x880087b4);
    set(t1, ram8(kGameMode));
    charge(6);
  }

  // The limit entry: per arena in game mode 6, else per game mode.
  const u32 arena = ram8(kArenaNumber);
  set(t3, mode == 6 ? kArenaLimits6 + 8 * (arena - 6) : kArenaLimits + 8 * mode);
  charge(8);

  // Falling out of the arena of game mode 6 once the round timer runs.
  bool fall_test = mode == 6 && ram32(kRoundTimer) != 0;
  charge(6);
  if (fall_test && arena != 9) {
    fall_test = load8(r(fp) + kRecSecondBar, 0x880087f0) != 0 && load16(r(fp) + kRecVitality) == 0;
    charge(6);
  }
  if (fall_test) {
    fall_test = ram32(kFallOutRecord) == r(fp);
    charge(4);
  }
  if (fall_test && ram8(kArenaOutFlag) != 0) {
    charge(4);
    if (ram8(kArenaOutIndex) == r(gp)) return done();
    fall_test = false;
  }
  if (fall_test) {
    fall_test = (load8(r(fp) + kRecFlags, 0x8800882c) & 0x10) != 0;
    charge(4);
  }
  if (fall_test) {
    const u32 x = k.word(kRecX);
    const u32 y = k.word(kRecY);
    charge(2);
    if (!k.clamp(x, y, 0x88008848)) return in_turn();
    bool inside = r(t0) == x;
    charge(2);
    if (inside) {
      if (!k.clamp(y, x, 0x88008860)) return in_turn();
      inside = r(t0) == y;
      charge(2);
    }
    if (inside) return done();
    ram8(kArenaOutIndex, static_cast<u8>(r(gp)));
    ram8(kArenaOutFlag, 1);
    ram8(kArenaOutMarks, 1);
    ram8(kArenaOutMarks + 1, 1);
    set(a0, kFallOutSound);
    charge(10);
    if (!call(func_88003e08, 0x88008890)) return in_turn();
    move(s4, fp);
    set(a2, kFallOutEntries);
    charge(4);
    if (!call(func_8800d8f0, 0x880088a0)) return in_turn();
    s32 velocity = static_cast<s32>(k.word(kRecVelocity, 0x880088a0) + 768);
    charge(5);
    if (velocity <= 1280) {
      velocity = 1280;
      charge(1);
    }
    k.put(kRecVelocity, static_cast<u32>(velocity));
    k.put(kRecPushScale, kFallOutPush);
    charge(4);
    return done();
  }

  // x, against the current y; stored in every mode.
  const u32 attempted_x = k.word(kRecX);
  set(s0, attempted_x);
  set(t7, attempted_x);
  charge(3);
  if (!k.clamp(attempted_x, k.word(kRecY), 0x880088e4)) return in_turn();
  const u32 clamped_x = r(t0);
  k.put(kRecX, clamped_x, 0x880088e4);
  charge(4);
  if (mode == 5) {
    if (clamped_x != attempted_x) k.push_back(attempted_x - clamped_x, 0);
    return done();
  }
  charge(2);
  if (mode != 6) return done();

  const u32 px = load32(r(s2), 0x88008900);
  const u32 py = load32(r(s2) + 4);
  charge(3);
  if (clamped_x != attempted_x) {
    charge(2);
    if (r(s7) == 1) {
      // A corner: halfway between the attempted and the clamped x, sliding along the edge.
      k.put(kRecX, static_cast<u32>(static_cast<s32>(attempted_x + clamped_x) >> 1));
      charge(4);
    } else if (!k.mostly_across(ram32(kDirectionX), ram32(kDirectionY))) {
      // Head-on into an x wall: y where the path met the wall.
      k.put(kRecY, k.meet_wall(clamped_x, attempted_x, px, k.word(kRecY, 0x88008940), py));
      charge(3);
      k.push_back(attempted_x - clamped_x, 0);
      return done();
    }
  }

  // y, against the attempted x.
  const u32 attempted_y = k.word(kRecY);
  charge(2);
  if (!k.clamp(attempted_y, attempted_x, 0x880089c8)) return in_turn();
  const u32 clamped_y = r(t0);
  charge(2);
  if (clamped_y == attempted_y) return done();
  k.put(kRecY, clamped_y, 0x880089d0);
  charge(3);
  if (r(s7) == 1) {
    k.put(kRecY, static_cast<u32>(static_cast<s32>(attempted_y + clamped_y) >> 1));
    charge(4);
    return done();
  }
  if (k.mostly_across(ram32(kDirectionY), ram32(kDirectionX))) return done();
  k.put(kRecX, k.meet_wall(clamped_y, attempted_y, py, k.word(kRecX, 0x88008a20), px));
  charge(3);
  k.push_back(0, attempted_y - clamped_y);
  return done();
}
VT_ENTRY(88008794, arena_check)

}  // namespace vt::gen
