// The entry of the timed special state of a controlled fighter.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kSpecialSound = 5518;

}  // namespace

// Fighter fp enters the timed special state: bit 4 of kRecFlags cleared, the countdowns
// kRecSpecialPhase = 10, kRecSpecialCountdown = 500, kRecExhaustionHold = 180, the flags
// kRecSpecialFlag and kRecRecovering set, and the starting press count kRecPressCount =
// 81 - c / 5 with c the fighters' distance in whole units kept to 192..320 (the lower bound
// unsigned, the upper signed). The ordinary sounds are held off for 180 frames, sound 5518 is
// sent all the same, and the fight's countdown byte becomes 192. ra and a1 kept on the stack.
VT_ROUTINE(special_state_entry, 0x88003134, 0x880031f4) {
  const u32 record = r(fp);
  push_frame(8, {ra, a1});
  const u32 flags = load8(record + kRecFlags, 0x88003140);
  store8(record + kRecFlags, static_cast<u8>(flags & 0xef));
  store8(record + kRecSpecialPhase, 10);
  charge(5);
  const u32 distance = ram32(kFighterDistance);
  set(t0, distance >> 8);
  charge(4);
  if (distance < 0xc000) {
    set(t0, 192);
    charge(1);
  }
  charge(2);
  if (!(s(t0) < 320)) {
    set(t0, 320);
    charge(1);
  }
  set(t1, 5);
  divu(t0, t1);
  mflo(t1);
  store8(record + kRecPressCount, static_cast<u8>(81 - r(t1)), 0x88003190);
  store8(record + kRecSpecialFlag, 1);
  store8(record + kRecRecovering, 1);
  store16(record + kRecSpecialCountdown, 500);
  store8(record + kRecExhaustionHold, 180);
  ram8(kSoundBlockTimer, 180);
  set(a0, kSpecialSound);
  charge(18);
  if (!call(func_88003e24, 0x880031d8)) return in_turn();
  at_pc(0x880031d8);
  pop_frame(8, {ra, a1});
  set(a0, 192);
  lui(at, 0x8809);
  ram8(kSpecialCountdownByte, 192);
  charge(5);
  return ret();
}
VT_ENTRY(88003134, special_state_entry)

}  // namespace vt::gen
