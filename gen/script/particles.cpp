// Particles in effect_table: the launch of a projectile's burst with its two sounds, the burst
// fill by a row of burst_param_table, the ring particle and the ground-counter step that makes
// two of them a frame, and the drift particle near the current record. The fills take the first
// free entries from the start of the table and keep their return address in saved_k1_slot.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {


constexpr s32 kWeakestBurst = 896;
constexpr u32 kPlainStrength = 768;
constexpr u32 kBurstState = 1;
constexpr u32 kDriftState = 2;
constexpr u32 kRandomLifetime = 20;
constexpr u32 kGroundSound = 4139;

// A fresh random number (returned in a2) through the call at `back` - 8.
bool draw(kit::Cpu& c, u32 back, u32& value) {
  if (!c.jal_to(func_88005bdc, back)) return false;
  value = c.r(a2);
  return true;
}

// The return through saved_k1_slot.
kit::Exit return_through_slot(kit::Cpu& c) {
  c.set(ra, c.ram32(kSavedK1Slot));
  c.charge(3);
  return c.ret();
}

// The fill loop at 0x8800ad60, shared by the burst and the ring particle: from entry a0 to the
// end s5, each free entry gets a state-1 particle (s4 of them; the count is tested only after an
// entry has been filled or passed over, so a count of 0 fills every free entry).
kit::Exit fill_loop(kit::Cpu& c) {
  for (;;) {
    const u32 entry = c.r(a0);
    const u32 state = c.load8(entry + kEffectState, 0x8800ad60);
    c.charge(3);
    if (state == 0) {
      c.store32(entry + kEffectState, kBurstState, 0x8800ad6c);
      c.store8(entry + kEffectColour, static_cast<u8>(c.r(t5)));
      c.store32(entry + kEffectX, c.r(t2));
      c.store32(entry + kEffectY, c.r(t3));
      c.store32(entry + kEffectHeight, c.r(t4));
      c.store8(entry + kEffectLifetime, static_cast<u8>(c.r(s2)));
      c.charge(8);
      u32 r;
      if (c.r(s2) == kRandomLifetime) {
        if (!draw(c, 0x8800ad98, r)) return c.in_turn();
        c.store8(entry + kEffectLifetime, static_cast<u8>(kRandomLifetime + (r & 15)));
        c.charge(3);
      }
      if (!draw(c, 0x8800ada8, r)) return c.in_turn();
      c.charge(2);
      if ((r & 1) != 0) {
        c.store8(entry + kEffectColour, static_cast<u8>(c.r(t5) >> 8), 0x8800ada8);
        c.charge(2);
      }
      // Reports the pc of the colour's store, as does the rise's.
      c.store16(entry + kEffectGravity, static_cast<u16>(c.r(s3)), 0x8800ada8);
      c.store16(entry + kEffectRise, static_cast<u16>(((r & 255) + c.r(t8)) * c.r(s7)));
      c.charge(6);
      if (!draw(c, 0x8800add8, r)) return c.in_turn();
      c.store16(entry + kEffectSpeedX, static_cast<u16>(((r & 255) - 128) * c.r(s6) + c.r(t9)), 0x8800add8);
      c.charge(6);
      if (!draw(c, 0x8800adf8, r)) return c.in_turn();
      c.store16(entry + kEffectSpeedY, static_cast<u16>(((r & 255) - 128) * c.r(s6) + c.r(k0)), 0x8800adf8);
      c.set(s4, c.r(s4) - 1);
      c.charge(7);
    }
    c.set(a0, entry + kEffectEntrySize);
    c.charge(3);
    if (c.r(a0) == c.r(s5) || c.r(s4) == 0) break;
    c.flush();
    c.check(0x8800ae2c);
  }
  return return_through_slot(c);
}

}  // namespace

// The launch of a burst at (s1, s2) between the records fp and v1: sounds 508 and 2508, the mean
// height, both strengths (0 counting as 768), both colour bytes, then the burst with no common
// speed. v1 is kept through the sounds in t2, the return address in t9.
VT_ROUTINE(burst_launch, 0x8800aaa0, 0x8800ab14) {
  move(t9, ra);
  move(t2, v1);
  set(a0, 508);
  charge(3);
  if (!jal_to(func_88003e08, 0x8800aab4)) return in_turn();
  set(a0, 2508);
  charge(1);
  if (!jal_to(func_88003e08, 0x8800aac0)) return in_turn();
  move(v1, t2);
  lw(a2, kRecHeight, fp, 0x8800aac4);
  lw(a3, kRecHeight, v1);
  lh(s6, kRecPushScale, fp);
  move(ra, t9);
  move(t2, s1);
  move(t3, s2);
  addu(t4, a2, a3);
  sra(t4, t4, 1);
  lh(s7, kRecPushScale, v1);
  charge(13);
  if (r(s6) == 0) {
    set(s6, kPlainStrength);
    charge(1);
  }
  charge(2);
  if (r(s7) == 0) {
    set(s7, kPlainStrength);
    charge(1);
  }
  lbu(t5, kRecParticleColour, v1, 0x8800aaf4);
  sll(t5, t5, 8);
  lbu(at, kRecParticleColour, fp);
  or_(t5, t5, at);
  addu(s6, s6, s7);
  set(t9, 0);
  set(k0, 0);
  charge(9);
  return tail(func_8800ad0c);
}
VT_ENTRY(8800aaa0, burst_launch)

// The ground-counter step of fighter fp: two ring particles, then by ground_level the shake and
// its sound, the fade and the round-end sound, the round end; the script plays a little faster.
VT_ROUTINE(ground_counter_step, 0x8800ab14, 0x8800ac70) {
  push_frame(8, {ra}, 0x8800ab18);
  if (!jal_to(func_8800ac70, 0x8800ab24)) return in_turn();
  if (!jal_to(func_8800ac70, 0x8800ab2c)) return in_turn();
  const u32 g = ram16(kGroundLevel);
  set(a2, g);
  charge(4);
  bool shake = false;
  if (g < 161) {
    charge(3);
    if ((g & 15) == 2) {
      ram8(kFlashLevel, 28);
      ram32(kShakeList, 6);
      shake = true;
      charge(5);
    }
  } else if (g < 225) {
    charge(5);
    if ((g & 15) == 0) {
      ram32(kShakeList, 3);
      shake = true;
      charge(3);
    }
  } else {
    charge(4);
  }
  if (shake) {
    set(a0, kGroundSound);
    if (!jal_to(func_88003e08, 0x8800abb0)) return in_turn();
  }
  charge(2);
  if (g == 240) {
    ram8(kFadeWord, 0);
    ram8(kFadeWord + 1, 32);
    ram16(kFadeChannelMask, 0x7fff);
    set(a0, ram8(kRoundEndSound));
    charge(8);
    if (!jal_to(func_88003e08, 0x8800abf0)) return in_turn();
  }
  charge(2);
  if (g == 272) {
    ram8(kRoundEndState, static_cast<u8>(r(gp) + 8));
    ram8(kRoundEndCountdown, 120);
    charge(6);
  }
  lhu(t2, kRecScriptSpeed, fp, 0x8800ac48);
  addiu(t2, t2, 4);
  sh(t2, kRecScriptSpeed, fp);
  charge(2);
  return pop_frame_and_return(8, {ra}, 0x8800ac54);
}
VT_ENTRY(8800ab14, ground_counter_step)

// One ring particle at the current record: lifetime 40, a horizontal speed (1792, 0) turned by
// the frame counter (a turn every 32 frames) and halved in x, a rise by ground_level; it goes to
// the first free entry through the burst's fill loop.
VT_ROUTINE(ring_particle, 0x8800ac70, 0x8800ad0c) {
  ram32(kSavedK1Slot, r(ra));
  set(t1, (ram8(kFrameCounter) & 31) * 8);
  set(a3, 1792);
  set(t0, 0);
  charge(8);
  if (!jal_to(func_8800c470, 0x8800ac94)) return in_turn();
  const u32 self = r(fp);
  set(t8, 200 - 2 * static_cast<u32>(ram16(kGroundLevel)));
  set(t5, ram8(kGroundOverrideFlag));
  set(t2, load32(self + kRecX, 0x8800ac94));
  set(t3, load32(self + kRecY));
  sra(t9, a3, 1);
  move(k0, t0);
  set(s4, 1);
  set(s5, kEffectTableEnd);
  set(a0, kEffectTable);
  set(s2, 40);
  set(s3, 0);
  set(s6, 0);
  set(s7, 7);
  ram8(kRingParticleFlag, static_cast<u8>(r(t5)));
  set(t4, load32(self + kRecHeight) + (r(t5) != 0 ? 0x2000 : 0x9000));
  set(t5, 0);
  charge(26);
  return fill_loop(*this);
}
VT_ENTRY(8800ac70, ring_particle)

// A burst at (t2, t3, t4) by the row of burst_param_table for strength s6 (at least 896; from
// 3456 on the row lies past the table's end), with the colour bytes t5 and the common speed
// (t9, k0).
VT_ROUTINE(particle_burst, 0x8800ad0c, 0x8800ae3c) {
  ram32(kSavedK1Slot, r(ra));
  set(a0, kEffectTable);
  set(s5, kEffectTableEnd);
  charge(7);
  if (s(s6) < kWeakestBurst) {
    set(s6, kWeakestBurst);
    charge(1);
  }
  const u32 row = kBurstParamTable + 6 * (r(s6) >> 7);
  set(at, row);
  set(s4, load8(row + 3, 0x8800ad3c));
  set(s7, load8(row + 1));
  set(t8, load_s8(row + 2));
  set(s3, load8(row + 4));
  set(s2, load8(row + 5));
  set(s6, load8(row + 0));
  charge(12);
  return fill_loop(*this);
}
VT_ENTRY(8800ad0c, particle_burst)

// One drift particle (state 2) near the current record: offset along (t6, t7) by (random & s6) -
// t9 and across it by (random & s7) - s7 / 2, raised by (random & 255) * t8, rising at
// 320 + 2 * (random & 255), lifetime s2.
VT_ROUTINE(drift_particle, 0x8800ae3c, 0x8800af3c) {
  ram32(kSavedK1Slot, r(ra));
  const u32 self = r(fp);
  set(a0, kEffectTable);
  set(s5, kEffectTableEnd);
  set(t2, load32(self + kRecX, 0x8800ae54));
  set(t3, load32(self + kRecY));
  set(t4, load32(self + kRecHeight));
  set(s4, 1);
  set(s3, 0);
  charge(12);
  for (;;) {
    const u32 entry = r(a0);
    const u32 state = load8(entry + kEffectState, 0x8800ae74);
    charge(3);
    if (state == 0) {
      store8(entry + kEffectState, kDriftState, 0x8800ae80);
      store8(entry + kEffectColour, kDriftState);
      store8(entry + kEffectAge, 0);
      charge(4);
      u32 r1;
      if (!draw(*this, 0x8800ae94, r1)) return in_turn();
      const u32 along = (r1 & r(s6)) - r(t9);
      set(t2, r(t2) + r(t6) * along);
      set(t3, r(t3) + r(t7) * along);
      charge(8);
      if (!draw(*this, 0x8800aebc, r1)) return in_turn();
      const u32 across = (r1 & r(s7)) - (r(s7) >> 1);
      set(t3, r(t3) - r(t6) * across);
      store32(entry + kEffectY, r(t3), 0x8800aed4);
      set(t2, r(t2) + r(t7) * across);
      store32(entry + kEffectX, r(t2));
      charge(11);
      if (!draw(*this, 0x8800aeec, r1)) return in_turn();
      store8(entry + kEffectLifetime, static_cast<u8>(r(s2)), 0x8800aeec);
      set(t4, r(t4) + (r1 & 255) * r(t8));
      store32(entry + kEffectHeight, r(t4));
      charge(6);
      if (!draw(*this, 0x8800af08, r1)) return in_turn();
      store16(entry + kEffectRise, static_cast<u16>(320 + 2 * (r1 & 255)), 0x8800af08);
      store16(entry + kEffectGravity, 0);
      store32(entry + kEffectSpeedX, 0);
      set(s4, 0);
      charge(7);
    }
    set(a0, entry + kEffectEntrySize);
    charge(3);
    if (r(a0) == r(s5) || r(s4) == 0) break;
    flush();
    check(0x8800af28);
  }
  return return_through_slot(*this);
}
VT_ENTRY(8800ae3c, drift_particle)

}  // namespace vt::gen
