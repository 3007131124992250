// Animation-script commands of a fight's turning points: the exhaustion command and the recovery
// set-up that it shares with the fighter state machine.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"

namespace vt::gen {
namespace {

using R = kit::Cpu;

constexpr u32 kCharacterWithoutRecovery = 11;  // neither fighter may be this character for code 40
constexpr u32 kRecoveryCue = 40;
constexpr u32 kDefaultCue = 39;

}  // namespace

// Exhaustion: a fighter on its second bar with no vitality left enters the timed special state
// (unless the special mode 0x88089f12 runs); with +146 at 300 or more the recovery set-up runs and
// the script jumps to the word behind the header, otherwise it goes on behind it.
VT_ROUTINE(exhaustion, 0x88007228, 0x88007284) {
  at_pc(0x88007228);
  lhu(a0, kRecOwner, fp);
  sw(zero, kRecParent, fp);
  charge(3);
  if (r(a0) == 0) {
    at_pc(0x88007238);
    lbu(a0, kRecSpawnCount, fp);
    charge(2);
    if (r(a0) != 0) {
      set(a0, ram16(kFightHaltWord));
      charge(3);
      if (r(a0) == 0 && !call(func_88003134, 0x88007250)) return in_turn();
    }
  }
  at_pc(0x88007250);
  lhu(a0, kRecSpecialCountdown, fp);
  set(a1, (r(a1) + 8) & ~3u);
  sltiu(at, a0, 300);
  charge(5);
  if (r(at) != 0) return tail(func_88007220);
  at_pc(0x88007268);
  lw(a1, -4, a1);
  charge(2);
  if (!call(func_88007284, 0x88007274)) return in_turn();
  charge(2);
  return tail(func_880067a8);
}
VT_ENTRY(88007228, exhaustion)

// Recovery set-up: the other fighter's cue +214 = 40 when the random draw AND 7 is 0, 0x8808625e is
// 0, neither fighter is character 11 and the knock-out value +228 is set, else 39; its +215 =
// (level XOR 0x3f) + 20; then bit 4 of +44 cleared, +145 = 1, +223 = 1, +221 = 180. Keeps a1.
VT_ROUTINE(recovery_setup, 0x88007284, 0x88007348) {
  const u32 record = r(fp);
  addiu(sp, sp, -8);
  at_pc(0x88007288);
  sw(a1, 4, sp);
  sw(ra, 0, sp);
  set(a1, script::other_by_record(*this));
  charge(6);
  if (!call(func_88005bdc, 0x880072a4)) return in_turn();
  set(a0, kDefaultCue);
  andi(a3, a2, 7);
  charge(2);
  bool recovery = r(a3) == 0;
  if (recovery) {
    set(a3, ram8(kFightFlagByte));
    charge(3);
    recovery = r(a3) == 0;
  }
  if (recovery) {
    at_pc(0x880072c0);
    lbu(a3, kRecState, fp);
    charge(3);
    recovery = r(a3) != kCharacterWithoutRecovery;
  }
  if (recovery) {
    at_pc(0x880072cc);
    lbu(a3, kRecState, a1);
    charge(3);
    recovery = r(a3) != kCharacterWithoutRecovery;
  }
  if (recovery) {
    at_pc(0x880072d8);
    lbu(a3, kRecKnockOutValue, fp);
    charge(2);
    recovery = r(a3) != 0;
  }
  if (recovery) {
    set(a0, kRecoveryCue);
    charge(1);
  }
  at_pc(0x880072e8);
  sb(a0, kRecNoticeIndex, a1);
  set(a3, ram8(kOpponentLevel));
  xori(a3, a3, 0x3f);
  addiu(a3, a3, 20);
  sb(a3, kRecNoticeValue, a1);
  at_pc(0x88007300);
  lbu(a3, kRecFlags, fp);
  andi(a3, a3, 0xef);
  sb(a3, kRecFlags, fp);
  lw(ra, 0, sp);
  lw(a1, 4, sp);
  set(a3, 1);
  store8(record + kRecSpecialFlag, 1);
  store8(record + kRecRecovering, 1);
  addiu(sp, sp, 8);
  set(a3, 180);
  store8(record + kRecExhaustionHold, 180);
  charge(19);
  return ret();
}
VT_ENTRY(88007284, recovery_setup)

}  // namespace vt::gen
