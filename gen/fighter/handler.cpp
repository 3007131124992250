// The controlled-fighter handler, once a frame for each fighter steered by input: the stream of
// its character data block, the push target, the input gate, warnings and the drift byte, the
// variant, companions, trail and timers; then the latches, the stun meter and the presses against
// it, the opponent's combo bonus, a requested state change, a fighter without energy, the vertical
// motion, landing and jump start; and last the choice of the next move, ending in the move decoder.
// The code is written once as the blocks of fighter::HandlerCode; the three entries below run it
// from their own block.
#include "gen/fighter/bonus_block.h"
#include "gen/fighter/handler_code.h"
#include "gen/fighter/in_place.h"
#include "gen/script/handback.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen::fighter {
namespace {

constexpr u32 kNoOverride = 90;  // the fight flag value under which the input is never touched
constexpr u32 kLeft = 0x100;
constexpr u32 kRight = 0x200;
constexpr u32 kUp = 0x40;
constexpr u32 kDown = 0x80;
constexpr u32 kToggleButton = 0x400;
constexpr u32 kToggleSound = 313;
constexpr s32 kWarningEnergy = 0x2000;
constexpr u32 kWarningSecondBar = 5323;
constexpr u32 kWarningFirstBar = 5326;
constexpr u32 kColumnButtons = 0x2a;  // held exactly: the next column of the variant table
constexpr u32 kRowButtons = 0x15;  // held exactly: the next row
constexpr u32 kColumns = 11;
constexpr u32 kCompanionCharacter = 8;
constexpr u32 kMaxCompanions = 3;
constexpr u32 kTrailType = 31;
constexpr u32 kTrailLife = 20;
constexpr s32 kDriftStop = 64;
constexpr u32 kBonusCountdownGain = 500;
constexpr u32 kResetRequest = 0x20;
constexpr u32 kLatchBit = 0x10;
constexpr s32 kStunLimit = 70;
constexpr u32 kTimeUpMeter = 10;
constexpr u32 kPressBits = 10;
constexpr u32 kPressTime = 768;  // three frames of the animation timer per counted press
constexpr u32 kGetUpPresses = 86;
constexpr u32 kGetUpEnergy = 256;
constexpr u32 kGetUpSoundA = 3156;
constexpr u32 kGetUpSoundB = 1156;
constexpr u32 kGetUpFlash = 127;
constexpr u32 kComboCount = 3;
constexpr u32 kDizzyMeter = 340;
constexpr u32 kDizzyReaction = 46;
constexpr u32 kStateChangeEntry = 74;
constexpr u32 kStateChangeReturn = 0x88003100;
constexpr u32 kNoFall = 0x14;  // bits of kRecFlags under which no fall is handled
constexpr u32 kNoGround = 0xff000000;
constexpr u32 kAirFrames = 20;
constexpr u32 kJumpMask = 63;
constexpr s32 kLandingHeight = 2048;
constexpr s32 kPartnerHeight = 3072;
constexpr u32 kPartnerObject = 18;
constexpr u32 kPartnerClass = 20;
constexpr u32 kPoseCountdown = 190;
constexpr u32 kDraw = 2;

}  // namespace

// Step 1: the next chunk of the block being streamed, min(kRecStreamChunkSectors,
// kRecAnimTableLength) sectors into kRecStreamDestination; the cache is flushed twice before the
// first chunk.
HandlerCode::Transfer HandlerCode::stream() {
  lhu(a3, kRecAnimTableLength, fp);
  charge(3);
  if (r64(a3) == 0) return {kPushTarget};
  lbu(a2, kRecStreamChunkSectors, fp, 0x88002728);
  subu(t0, a3, a2);
  charge(3);
  if (s(t0) < 0) {
    move(t0, zero);
    move(a2, a3);
    charge(2);
  }
  sh(t0, kRecAnimTableLength, fp, 0x8800273c);
  lw(t0, kRecStreamDestination, fp);
  lw(a1, kRecAnimTableData, fp);
  sll(at, a2, 9);
  addu(at, t0, at);
  sw(at, kRecStreamDestination, fp);
  addu(at, a1, a2);
  sw(at, kRecAnimTableData, fp);
  lbu(s4, kRecStreamFirstChunk, fp);
  charge(11);
  if (r64(s4) == 0) return {kRead};
  charge(2);
  return {kFlushed, 0, func_880125d4};
}

// After the first chunk: the block's two parts entered in the character's block directory.
HandlerCode::Transfer HandlerCode::register_block() {
  lbu(a0, kRecStreamFirstChunk, fp);
  charge(3);
  if (r64(a0) == 0) return {kPushTarget};
  lbu(a0, 0, s4, 0x8800278c);
  lbu(a1, kRecState, fp);
  sll(a1, a1, 2);
  set(at, kDisplayPassTable);
  addu(a1, a1, at);
  lw(a1, 0, a1);
  sll(a0, a0, 2);
  addu(a0, a1, a0);
  sw(s4, 0, a0);
  lw(a2, 4, s4);
  addu(a2, s4, a2);
  sw(a2, 800, a0);
  sb(zero, kRecStreamFirstChunk, fp);
  charge(14);
  return {kPushTarget};
}

// Step 2: the push target from the push table row kRecPushRow by the other fighter's character,
// mirrored by the side it stands on, scaled by its kRecDepth and kept to 0..320.
HandlerCode::Transfer HandlerCode::push_target() {
  lb(a0, kRecPushRow, fp);
  charge(3);
  if (r64(a0) == 0) return {kInputGate};
  if (s(a0) < 0) {
    sb(zero, kRecPushRow, fp);
    sw(zero, kRecPushTarget, fp);
    charge(3);
    return {kInputGate};
  }
  set(a1, script::other_by_index(*this));
  lbu(a2, kRecState, a1, 0x880027e4);
  sll(t0, a0, 2);
  sll(t1, a0, 3);
  addu(t0, t0, t1);
  addu(t0, t0, a2);
  set(at, kPushRows);
  addu(t0, t0, at);
  lb(t2, 0, t0);
  lhu(a3, kRecScreenX, fp);
  lhu(t1, kRecScreenX, a1);
  subu(a3, a3, t1);
  charge(15);
  if (s(a3) < 0) {
    subu(t2, zero, t2);
    charge(1);
  }
  lw(t3, kRecDepth, a1, 0x88002824);
  mult(t2, t3);
  mflo(t2);
  sra(t2, t2, 12);
  addu(t2, t1, t2);
  charge(7);
  if (s(t2) < 0) {
    move(t2, zero);
    charge(1);
  } else if (s(t2) >= 320) {
    set(t2, 320);
    charge(2);
  }
  if (s(a3) < 0) {
    sll(t2, t2, 16);
    charge(1);
  }
  sw(t2, kRecPushTarget, fp, 0x88002868);
  charge(2);
  return {kInputGate};
}

// Step 3: the input word kept for the post-update, then cleared or replaced by a walk towards
// (or away from) the facing outside normal play.
HandlerCode::Transfer HandlerCode::input_gate() {
  lw(v1, 0, k1);
  sw(v1, kSavedInputWord);
  lbu(a2, kFightFlag);
  charge(6);
  if (r64(a2) == kNoOverride) return {kWarning};
  enum class Gate { kNone, kClear, kWalk } gate = Gate::kNone;
  move(a0, zero);
  charge(3);
  if (r64(a2) != 0) gate = Gate::kClear;
  if (gate == Gate::kNone) {
    lw(a1, kRoundTimer);
    charge(3);
    if (r64(a1) == 0) gate = Gate::kClear;
  }
  if (gate == Gate::kNone) {
    lh(a1, kRecVitality, fp, 0x880028a4);
    lbu(a3, kRecPressCount, fp);
    charge(5);
    if (r64(a1) == 0 && r64(a3) == 0) gate = Gate::kClear;
  }
  if (gate == Gate::kNone) {
    lhu(a1, kGroundLevel);
    lw(a3, kFighterDistance);
    charge(6);
    if (r64(a1) != 0) {
      // The distance walk of a raised ground.
      lb(v1, kRecFacing, fp, 0x880028c8);
      charge(4);
      if (s(a3) < 0x9000) {
        gate = Gate::kWalk;
      } else if (s(a3) < 0xa000) {
        gate = Gate::kClear;
      } else {
        subu(v1, zero, v1);
        charge(3);
        gate = Gate::kWalk;
      }
    } else {
      lbu(a1, kFightHoldFlag);
      lbu(a2, kRoundEndCountdown);
      charge(6);
      if (r64(a1) != 0 || r64(a2) != 0) {
        gate = Gate::kClear;
      } else {
        lbu(a1, kSceneFlag);
        charge(4);
        if (r(a1) < 32) return {kWarning};
        lbu(a1, kSceneFlagHold);
        lbu(a2, kKnockedOutIndex);
        charge(6);
        if (r64(a1) == 0 || r64(a2) == r64(gp)) {
          gate = Gate::kClear;
        } else if (s(a3) > 0xc000) {
          charge(3);
          gate = Gate::kClear;
        } else {
          lb(v1, kRecFacing, fp, 0x88002940);
          charge(4);
          gate = Gate::kWalk;
        }
      }
    }
  }
  if (gate == Gate::kWalk) {
    set(a0, s(v1) >= 0 ? kLeft : kRight);
    charge(3);
  }
  sw(a0, 0, k1, 0x88002974);
  charge(3);
  if (r64(a0) == 0) {
    sw(zero, 8, k1);
    charge(1);
  }
  return {kWarning};
}

// Step 4: the low-energy warning once per bar.
HandlerCode::Transfer HandlerCode::warning() {
  lh(a0, kRecVitality, fp);
  lbu(a1, kRecWarningCount, fp);
  charge(5);
  if (s(a0) > kWarningEnergy || r64(a1) != 0) return {kDrift};
  lbu(a2, kRecSecondBar, fp, 0x880029a8);
  set(a0, r64(a2) != 0 ? kWarningSecondBar : kWarningFirstBar);
  addiu(a1, a1, 1);
  sb(a1, kRecWarningCount, fp);
  charge(8);
  return {kWarned, 0, func_88003e08};
}

// On the second bar the queued sound goes with the warning.
HandlerCode::Transfer HandlerCode::warned() {
  lbu(a2, kRecSecondBar, fp);
  charge(3);
  if (r64(a2) == 0) return {kDrift};
  lbu(a0, kQueuedSound);
  charge(4);
  if (r64(a0) == 0) return {kDrift};
  sb(zero, kQueuedSound);
  charge(3);
  return {kQueuedSent, 0, func_88003e08};
}

// The entry at 0x88002a00: a new press of button bit 10 toggles kRecToggleByte with a sound.
HandlerCode::Transfer HandlerCode::toggle() {
  lhu(a0, 2, k1);
  andi(a0, a0, kToggleButton);
  charge(3);
  if (r64(a0) == 0) return {kDrift};
  lbu(a0, kRecToggleByte, fp, 0x88002a0c);
  xori(a0, a0, 1);
  sb(a0, kRecToggleByte, fp);
  set(a0, kToggleSound);
  charge(6);
  return {kDrift, 0, func_88003e08};
}

// kRecDrift drifts on every other frame by the signed value of its two top bits, except at rest
// (0, 0x5f, 0xc0, 0xff); then the hold exit.
HandlerCode::Transfer HandlerCode::drift() {
  lbu(a0, kRecDrift, fp);
  lbu(a1, kFrameCounter);
  andi(a1, a1, 1);
  const u32 value = r(a0);
  const bool still = value == 0 || value == 0x5f || value == 0xff || value == 0xc0 || r64(a1) != 0;
  charge(12);
  if (!still) {
    sll(a1, a0, 24);
    sra(a1, a1, 30);
    addu(a0, a0, a1);
    sb(a0, kRecDrift, fp, 0x88002a54);
    charge(4);
  }
  lbu(a0, kFreezeCounter);
  charge(4);
  if (r64(a0) != 0) return tail(func_880021c8);
  return {kVariant};
}

// Step 6: unless a change is requested or the fight flag is set, the variant byte is looked up.
HandlerCode::Transfer HandlerCode::variant() {
  lbu(a0, kRecCharacterChange, fp);
  lbu(a1, kFightFlag);
  charge(5);
  if (r64(a0) != 0 || r64(a1) != 0) return {kCompanions};
  lbu(v1, kRecVariant, fp, 0x88002a94);
  charge(3);
  return {kVariantStore};
}

// The entry at 0x88002aa0, every 32nd frame: held buttons 0x2a step the column (and clear the
// script and the row), 0x15 step the row; v1 holds the variant.
HandlerCode::Transfer HandlerCode::variant_entry() {
  lbu(a0, kFrameCounter);
  andi(a0, a0, 0x1f);
  charge(4);
  if (r64(a0) != 0) return {kVariantStore};
  lhu(a0, 0, k1, 0x88002ab0);
  charge(3);
  if (r64(a0) == kColumnButtons) {
    sw(zero, kRecScript, fp);
    andi(v1, v1, 0x0f);
    addiu(v1, v1, 1);
    set(at, kColumns);
    charge(5);
    if (r64(v1) == r64(at)) {
      move(v1, zero);
      charge(1);
    }
  }
  charge(2);
  if (r64(a0) == kRowButtons) {
    srl(a1, v1, 4);
    addiu(a1, a1, 1);
    andi(a1, a1, 7);
    sll(a1, a1, 4);
    andi(v1, v1, 0x0f);
    or_(v1, v1, a1);
    charge(6);
  }
  charge(1);
  return {kVariantStore};
}

// The variant stored; character id and colour byte from character_variant_table.
HandlerCode::Transfer HandlerCode::variant_store() {
  sb(v1, kRecVariant, fp);
  andi(a0, v1, 0x0f);
  sll(a0, a0, 4);
  srl(a1, v1, 4);
  sll(a1, a1, 1);
  addu(a0, a0, a1);
  set(at, kCharacterVariantTable);
  addu(a0, a0, at);
  lbu(a1, 0, a0, 0x88002b24);
  sb(a1, kRecState, fp);
  lbu(a1, 1, a0);
  sb(a1, kRecColourTable, fp);
  charge(13);
  return {kCompanions};
}

// Step 7: character 8 spawns a companion every 32nd frame, up to three.
HandlerCode::Transfer HandlerCode::companions() {
  lbu(a0, kRecState, fp);
  set(at, kCompanionCharacter);
  charge(4);
  if (r64(a0) != r64(at)) return {kTrail};
  lbu(a0, kRecCharacterChange, fp, 0x88002b48);
  lbu(a1, kFrameCounter);
  andi(a1, a1, 0x1f);
  charge(6);
  if (r64(a0) != 0 || r64(a1) != 0) return {kTrail};
  lbu(t1, kRecCompanionCount, fp, 0x88002b58);
  sltiu(at, t1, kMaxCompanions);
  charge(3);
  if (r64(at) == 0) return {kTrail};
  addiu(t1, t1, 1);
  sb(t1, kRecCompanionCount, fp, 0x88002b64);
  charge(3);
  return {kTrail, 0, func_88005044};
}

// The trail: every second frame of its countdown a type-31 copy of the fighter.
HandlerCode::Transfer HandlerCode::trail() {
  lbu(a0, kRecTrailCountdown, fp);
  charge(3);
  if (r64(a0) == 0) return {kTimers};
  addiu(a0, a0, -1);
  sb(a0, kRecTrailCountdown, fp, 0x88002b74);
  andi(at, a0, 1);
  charge(4);
  if (r64(at) != 0) return {kTimers};
  charge(2);
  return {kTrailInit, 0, func_880053f4};
}

HandlerCode::Transfer HandlerCode::trail_init() {
  move(s5, fp);
  set(a3, kTrailType);
  charge(2);
  return {kTrailFields, 0, func_8800700c};
}

HandlerCode::Transfer HandlerCode::trail_fields() {
  lbu(a0, kRecState, fp);
  sb(a0, kRecCharacter, a2);
  lw(a0, kRecColourTable, fp);
  ori(a0, a0, 0x80);
  sw(a0, kRecColourTable, a2);
  lw(a0, kRecEntryWord, fp);
  sw(a0, kRecEntryWord, a2);
  lw(a0, kRecFrame, fp);
  sw(a0, kRecFrame, a2);
  lw(a0, kRecFacing, fp);
  sw(a0, kRecFacing, a2);
  set(a0, kTrailLife);
  sb(a0, kRecParent, a2);
  charge(14);
  return {kTimers};
}

// The fighter's countdowns; the drift of kRecSpeed by kRecSpeedStep while kRecDriveFrames runs
// (stopped near 0 at its end); kRecScore grows by 500 while kRecBonusCountdown runs.
HandlerCode::Transfer HandlerCode::timers() {
  lhu(a0, kRecAirCounter, fp);
  charge(3);
  if (r64(a0) != 0) {
    addiu(a0, a0, -1);
    sh(a0, kRecAirCounter, fp);
    charge(2);
  }
  lbu(a3, kRecDriveFrames, fp, 0x88002bf8);
  charge(3);
  if (r64(a3) != 0) {
    addiu(a3, a3, -1);
    lh(v1, kRecSpeed, fp);
    lh(t0, kRecSpeedStep, fp);
    addu(v1, v1, t0);
    charge(4);
    if (r64(a3) == 0 && s(v1) >= -kDriftStop && s(v1) <= kDriftStop) {
      move(v1, zero);
      charge(5);
    }
    sb(a3, kRecDriveFrames, fp, 0x88002c30);
    sh(v1, kRecSpeed, fp);
    charge(2);
  }
  lbu(a0, kRecHitParameter, fp, 0x88002c38);
  charge(3);
  if (r64(a0) != 0) {
    addiu(a0, a0, -1);
    sb(a0, kRecHitParameter, fp);
    charge(2);
  }
  lbu(a0, kRecContactFlags, fp, 0x88002c4c);
  sltiu(at, a0, 2);
  charge(3);
  if (r64(at) != 0) {
    move(a0, zero);
  } else {
    addiu(a0, a0, -2);
  }
  sb(a0, kRecContactFlags, fp);
  charge(2);
  lbu(a1, kRecSpecialFlag, fp, 0x88002c64);
  charge(3);
  const bool hold_runs = r64(a1) == 0;
  for (const u32 field : {kRecExhaustionHold, kRecWallCountdown, kRecJumpCooldown, kRecSpecialPhase}) {
    if (field == kRecExhaustionHold && !hold_runs) continue;
    set(a0, load8(r(fp) + field, 0x88002c70));
    charge(3);
    if (r64(a0) != 0) {
      addiu(a0, a0, -1);
      store8(r(fp) + field, static_cast<u8>(r(a0)));
      charge(2);
    }
  }
  lbu(a0, kRecBonusCountdown, fp, 0x88002cc8);
  charge(3);
  if (r64(a0) != 0) {
    addiu(a0, a0, -1);
    sb(a0, kRecBonusCountdown, fp);
    lw(a1, kRecScore, fp);
    addiu(a1, a1, kBonusCountdownGain);
    sw(a1, kRecScore, fp);
    charge(5);
  }
  return {kLatches};
}

// Step 8.1: the frame's presses collected, k0 = the movement record; a reset request clears the
// move fields and cancels the fighter's attacks.
HandlerCode::Transfer HandlerCode::latches() {
  lhu(a0, 2, k1);
  lhu(a1, kRecPressed, fp);
  or_(a1, a1, a0);
  sh(a1, kRecPressed, fp);
  lbu(a0, kRecState, fp);
  sll(a0, a0, 2);
  set(at, kMovementTables);
  addu(a0, a0, at);
  lw(k0, 0, a0, 0x88002d1c);
  lbu(a1, kRecFlags, fp);
  andi(at, a1, kResetRequest);
  charge(13);
  if (r64(at) == 0) return {kLatchHeld};
  sh(zero, kRecEntryByte7, fp, 0x88002d28);
  sb(zero, kRecTargetClass, fp);
  andi(a0, a1, 0xdf);
  sb(a0, kRecFlags, fp);
  sh(zero, kRecSpeed, fp);
  charge(7);
  return {kLatchCancelled, 0, func_88005430};
}

// Bit 4 of kRecFlags latched into kRecPrevFlags (a2 = the old one); while it is set
// kRecHoldCountdown counts down.
HandlerCode::Transfer HandlerCode::latch_held() {
  lbu(a2, kRecPrevFlags, fp);
  andi(a0, a1, kLatchBit);
  sb(a0, kRecPrevFlags, fp);
  charge(4);
  if (r64(a0) == 0) return {kStun};
  lbu(a0, kRecHoldCountdown, fp, 0x88002d44);
  charge(3);
  if (r64(a0) != 0) {
    addiu(a0, a0, -1);
    sb(a0, kRecHoldCountdown, fp);
    charge(2);
  }
  return {kComboEnd};
}

// Step 8.2: the stun meter (a3) runs down: by 1 unstunned; stunned by 1 and 3 per press, to 10 at
// time up, by 2 in a get-up phase, whose 86th press gets the fighter up.
HandlerCode::Transfer HandlerCode::stun() {
  lhu(a3, kRecSpecialCountdown, fp);
  sb(zero, kRecStunCounter, fp);
  sb(zero, kRecHoldCountdown, fp);
  sb(zero, kRecRecovering, fp);
  charge(6);
  if (r64(a3) == 0) return {kComboEnd};
  lbu(a0, kRecSpecialFlag, fp, 0x88002d7c);
  move(t1, zero);
  charge(4);
  if (r64(a0) == 0) {
    addiu(a3, a3, -1);
    charge(1);
  } else {
    set(t1, kStunLimit);
    lw(a0, kRoundTimer);
    charge(5);
    if (r64(a0) == 0) {
      set(a3, kTimeUpMeter);
      charge(1);
    } else {
      lbu(a0, kRecPressCount, fp, 0x88002da0);
      charge(3);
      if (r64(a0) == 0) {
        // Each press of the ten buttons takes 3 off the meter and three frames off the timer.
        lhu(t3, 2, k1, 0x88002dc4);
        set(t0, 0);
        charge(2);
        for (u32 bit = 0; bit < kPressBits; ++bit) {
          flush();
          check(kPressLoop);
          charge(6);
          if (((r(t3) >> bit) & 1) != 0) {
            addiu(a3, a3, -3);
            lw(a0, kRecTimer, fp, 0x88002ddc);
            addiu(a0, a0, -static_cast<s32>(kPressTime));
            sw(a0, kRecTimer, fp);
            charge(4);
          }
        }
        addiu(a3, a3, -1);
        charge(1);
      } else {
        lbu(a0, kFightHoldFlag);
        lbu(a1, kFightFlag);
        charge(5);
        if (r64(a0) == 0 && r64(a1) == 0) {
          lhu(a0, 2, k1, 0x88002e2c);
          andi(a0, a0, 0x3ff);
          charge(3);
          if (r64(a0) == 0) {
            addiu(a3, a3, -2);
            charge(1);
          } else {
            lbu(a0, kRecPressCount, fp, 0x88002e38);
            addiu(a0, a0, 1);
            sb(a0, kRecPressCount, fp);
            lw(a1, kRecTimer, fp);
            addiu(a1, a1, -static_cast<s32>(kPressTime));
            sw(a1, kRecTimer, fp);
            sltiu(at, a0, kGetUpPresses);
            charge(8);
            if (r64(at) != 0) {
              addiu(a3, a3, -2);
              charge(1);
            } else {
              // The fighter gets up with a little energy.
              sw(zero, kRecStunCounter, fp, 0x88002e60);
              set(a0, kGetUpEnergy);
              sh(a0, kRecVitality, fp);
              set(a0, kGetUpSoundA);
              charge(5);
              return {kGotUpSound, 0, func_88003e08};
            }
          }
        }
      }
    }
  }
  // The meter stored; at or below the limit the stun ends.
  sh(a3, kRecSpecialCountdown, fp, 0x88002e80);
  slt(at, t1, a3);
  charge(3);
  if (r64(at) != 0) return {kComboEnd};
  sw(zero, kRecStunCounter, fp, 0x88002e8c);
  charge(2);
  if (r64(t1) == 0) return {kComboEnd};
  lbu(a0, kRecPressCount, fp, 0x88002e94);
  charge(3);
  if (r64(a0) != 0) {
    sb(a0, kFightHoldFlag);
    charge(3);
    return {kNoEnergyDown};
  }
  lbu(a0, kRecState, fp, 0x88002ea0);
  sll(a0, a0, 2);
  set(at, kStunEndScripts);
  addu(a0, a0, at);
  lw(a0, 0, a0);
  sw(a0, kRecScript, fp);
  charge(7);
  return {kComboEnd};
}

// The second get-up sound, then the script stopped and the bar flash armed.
HandlerCode::Transfer HandlerCode::got_up() {
  sw(zero, kRecScript, fp);
  sll(a0, gp, 1);
  set(at, kBarFlashRecords);
  addu(a0, a0, at);
  set(a1, kGetUpFlash);
  sh(a1, 0, a0, 0x88002e90);
  charge(8);
  return {kNoEnergy};
}

// Step 8.3, in the frame in which bit 4 of kRecFlags clears: the other fighter's combo of 3 or more
// pays its bonus and halves the meter; its combo fields are cleared.
HandlerCode::Transfer HandlerCode::combo_end() {
  charge(3);
  if (!(r64(a2) != 0 && (r(a1) & kLatchBit) == 0)) return {kNoEnergy};
  set(t2, r(fp) == kObjectRecords ? kObjectRecord1 : kObjectRecords);
  lbu(a3, kRecCount, t2, 0x88002ed0);
  sltiu(at, a3, kComboCount);
  charge(7);
  if (r64(at) != 0) return {kComboClear};
  charge(2);
  return {kComboPaid, 0, func_88002f74};
}

// The combo fields cleared; a meter still at 340 or more makes the fighter dizzy, else a
// requested state change follows.
HandlerCode::Transfer HandlerCode::combo_clear() {
  sb(zero, kRecCount, t2, kComboClear);
  sb(zero, kRecEntryParam2, t2);
  sh(zero, kRecComboMark, t2);
  lhu(a0, kRecVitality, fp);
  charge(4);
  if (r64(a0) != 0) {
    lhu(a0, kRecSpecialCountdown, fp, 0x88002f1c);
    sltiu(at, a0, kDizzyMeter);
    charge(3);
    if (r64(at) == 0) {
      lbu(a0, kRecSpecialFlag, fp, 0x88002f28);
      charge(3);
      if (r64(a0) == 0) {
        charge(2);
        return {kDizzy, 0, func_88007284};
      }
    }
  }
  charge(2);
  return {kStateChange};
}

// Step 8.4: the requested character; the state change does not come back.
HandlerCode::Transfer HandlerCode::state_change() {
  lbu(a3, kRecCharacterChange, fp);
  charge(3);
  if (r64(a3) == 0) return {kNoEnergy};
  set(a2, kStateChangeEntry);
  link(ra, kStateChangeReturn);
  charge(2);
  return tail(func_8800794c);
}

// Step 8.5: a fighter without energy, while no round end is under way and kRecFlags allows it.
HandlerCode::Transfer HandlerCode::no_energy() {
  lbu(a0, kRoundEndState);
  lbu(a1, kRecFlags, fp);
  andi(a1, a1, kNoFall);
  lhu(a2, kRecVitality, fp);
  charge(8);
  if (r64(a0) != 0 || r64(a1) != 0 || r64(a2) != 0) return {kVertical};
  return {kNoEnergyDown};
}

// On the second bar the timed special state, the stun and the dizzy reaction; else the fall.
HandlerCode::Transfer HandlerCode::no_energy_down() {
  lhu(a0, kRecVitality, fp);
  lbu(a1, kRecSecondBar, fp);
  charge(5);
  if (r64(a0) != 0 || r64(a1) == 0) return {kFalling};
  lbu(a0, kFightFlag);
  charge(3);
  if (r64(a0) != 0) return {kVertical};
  lhu(a0, kFightHaltWord);
  charge(3);
  if (r64(a0) != 0) return {kFalling};
  lbu(a0, kRecPressCount, fp, 0x88003224);
  charge(3);
  if (r64(a0) != 0) {
    sb(a0, kTimerHoldByte);
    charge(3);
    return {kFalling};
  }
  charge(2);
  return {kSpecialStarted, 0, func_88003134};
}

// The falling reaction of the character.
HandlerCode::Transfer HandlerCode::falling() {
  set(a0, 224);
  sb(a0, kRecContactFlags, fp);
  set(a0, 128);
  sb(a0, kRecHitParameter, fp);
  addiu(a0, gp, 0x80);
  sb(a0, kFrontRecordRequest);
  lbu(a0, kRecState, fp);
  set(at, kFallingReactions);
  addu(a0, a0, at);
  lbu(a2, 0, a0, 0x88003284);
  charge(14);
  return {kFell, 0, func_88006598};
}

// Step 8.6: the ground under the fighter, none after a ring-out of this fighter.
HandlerCode::Transfer HandlerCode::ground() {
  lbu(a1, kArenaOutFlag);
  charge(3);
  if (r64(a1) != 0) {
    lbu(a1, kArenaOutIndex);
    charge(3);
    if (r64(a1) == r64(gp)) {
      lbu(a1, kRecOutFlags, fp, 0x880032b4);
      ori(a1, a1, 2);
      sb(a1, kRecOutFlags, fp);
      lui(a2, kNoGround >> 16);
      charge(6);
      return {kLand};
    }
  }
  charge(2);
  return {kLand, 0, func_880085f4};
}

// Step 8.7: on the ground, the mode-5 landing service after 20 frames in the air.
HandlerCode::Transfer HandlerCode::on_ground() {
  lw(a0, kRecAboveGround, fp);
  charge(3);
  if (r64(a0) != 0) return {kStoredMove};
  lhu(a0, kRecAirCounter, fp, 0x880032f0);
  charge(3);
  if (r64(a0) != 0) return {kAirCount};
  charge(2);
  return {kAirCount, 0, func_880040f4};
}

// The jump start: up held and allowed, no cooldown, energy left; the entry of the direction held
// (towards the other fighter or away), or the straight one.
HandlerCode::Transfer HandlerCode::air_count() {
  set(a0, kAirFrames);
  sh(a0, kRecAirCounter, fp);
  lbu(a0, kSceneFlag);
  sltiu(at, a0, 33);
  charge(6);
  if (r64(at) == 0) return {kStoredMove};
  lhu(a0, 0, k1, 0x88003318);
  lhu(a1, kRecButtonMask, fp);
  and_(a0, a0, a1);
  andi(a0, a0, kUp);
  lbu(a1, kRecJumpCooldown, fp);
  lhu(a2, kRecVitality, fp);
  charge(9);
  if (r64(a0) == 0 || r64(a1) != 0 || r64(a2) == 0) return {kStoredMove};
  set(a1, kRight);
  set(a2, kLeft);
  set(t1, script::other_by_index(*this));
  lw(t1, kRecAxisPosition, t1, 0x88003350);
  lw(t2, kRecAxisPosition, fp);
  subu(t1, t1, t2);
  charge(9);
  if (s(t1) < 0) {
    move(t1, a1);
    move(a1, a2);
    move(a2, t1);
    charge(3);
  }
  lhu(a0, 0, k1, 0x88003370);
  and_(at, a0, a1);
  u32 offset = 8;
  if (r64(at) != 0) {
    offset = 16;
  } else {
    and_(at, a0, a2);
    if (r64(at) != 0) offset = 24;
  }
  set(t1, r(k0) + offset);
  lh(a0, 2, t1, 0x88003390);
  sw(a0, kRecVelocity, fp);
  lh(a0, 4, t1);
  sw(a0, kRecGravity, fp);
  lhu(a0, 0, t1);
  sh(a0, kRecSpeed, fp);
  lbu(a2, 6, t1);
  charge(16);
  return {kJumped, 0, func_880063fc};
}

HandlerCode::Transfer HandlerCode::jumped() {
  set(a0, kJumpMask);
  sh(a0, kRecButtonMask, fp);
  sh(a0, kRecButtonMask + 2, fp);
  lw(a0, kDirectionX);
  sw(a0, kRecDirectionX, fp);
  lw(a0, kDirectionY);
  sw(a0, kRecDirectionY, fp);
  charge(10);
  return {kStoredMove};
}

// Step 9.1: the stored move, by a button pressed since its condition was set (neither up nor
// down held, down inverted by bit 0 of kRecFlags) or by the distance to the other fighter.
HandlerCode::Transfer HandlerCode::stored_move() {
  lh(t0, kRecBranchCondition, fp);
  lw(v0, 0, k1, 0x880033e4);
  charge(3);
  bool start = false;
  if (s(t0) >= 0) {
    lhu(a0, kRecPressed, fp, 0x880033ec);
    and_(a0, a0, t0);
    charge(4);
    if (r64(a0) == 0) return {kQueuedScript};
    lhu(a0, 0, k1, 0x880033fc);
    lbu(a1, kRecFlags, fp);
    andi(a1, a1, 1);
    charge(4);
    if (r64(a1) != 0) {
      xori(a0, a0, kDown);
      charge(1);
    }
    andi(a0, a0, kUp | kDown);
    charge(2);
    start = r64(a0) == 0;
  } else {
    lbu(a0, kSceneFlag);
    sltiu(at, a0, 33);
    charge(5);
    if (r64(at) == 0) {
      set(a1, 256);
    } else {
      andi(a1, t0, 0x7fff);
    }
    lw(a0, kFighterDistance);
    sra(a0, a0, 8);
    subu(a0, a0, a1);
    charge(7);
    start = s(a0) < 0;
    if (!start) {
      lbu(a1, kRecState, fp, 0x88003460);
      set(at, kContactWidths);
      addu(a1, a1, at);
      lbu(a1, 0, a1);
      subu(a0, a0, a1);
      charge(7);
      start = s(a0) < 0;
    }
    if (!start) {
      set(a1, script::other_by_index(*this));
      lw(a1, kRecAxisPosition, a1, 0x88003484);
      lw(a2, kRecAxisPosition, fp);
      subu(a1, a1, a2);
      lb(a2, kRecFacing, fp);
      xor_(a1, a1, a2);
      charge(10);
      start = s(a1) < 0;
    }
  }
  if (!start) return {kQueuedScript};
  lw(t0, kRecBranchScript, fp, 0x880034a4);
  sw(zero, kRecBranchCondition, fp);
  sw(t0, kRecScript, fp);
  sw(zero, kRecTimer, fp);
  sw(zero, kRecPendingScript, fp);
  charge(7);
  return {kMoveState};
}

// Step 9.2: the queued script at the frame kRecEntryWord names, when bits 7..6 of kRecFlags are
// 01.
HandlerCode::Transfer HandlerCode::queued_script() {
  lw(t0, kRecPendingScript, fp);
  charge(3);
  if (r64(t0) == 0) return {kAerialLanding};
  lbu(a0, kRecFlags, fp, 0x880034cc);
  andi(a0, a0, 0xc0);
  set(at, 0x40);
  charge(4);
  if (r64(a0) != r64(at)) return {kAerialLanding};
  lbu(a0, kRecEntryWord, fp, 0x880034dc);
  lbu(a1, kRecPendingMode, fp);
  charge(4);
  if (r64(a0) != r64(a1)) return {kAerialLanding};
  sw(t0, kRecScript, fp);
  sw(zero, kRecTimer, fp);
  sw(zero, kRecPendingScript, fp);
  charge(5);
  return {kMoveState};
}

// Step 9.3: an aerial move lands at a height of 2048 or less while not rising.
HandlerCode::Transfer HandlerCode::aerial_landing() {
  lhu(a0, kRecLanding, fp);
  andi(a0, a0, 1);
  lw(a1, kRecAboveGround, fp);
  lw(a2, kRecVelocity, fp);
  charge(8);
  if (r64(a0) == 0 || s(a1) > kLandingHeight || s(a2) > 0) return {kQueuedEntry};
  set(a0, 2);
  sh(a0, kRecLanding, fp);
  charge(4);
  return {kAerialCancelled, 0, func_88005430};
}

HandlerCode::Transfer HandlerCode::aerial_cancelled() {
  sw(zero, kRecBranchCondition, fp);
  sw(zero, kRecTimer, fp);
  sw(zero, kRecPendingScript, fp);
  lbu(a0, kRecState, fp);
  sll(a0, a0, 2);
  set(at, kAerialLandingScripts);
  addu(a0, a0, at);
  lw(a0, 0, a0);
  sw(a0, kRecScript, fp);
  charge(12);
  return {kQueuedEntry, 0, func_88006670};
}

// Step 9.4: the queued move entry starts.
HandlerCode::Transfer HandlerCode::queued_entry() {
  lbu(a2, kRecQueuedMove, fp);
  charge(3);
  if (r64(a2) == 0) return {kPartnerChecks};
  sb(zero, kRecQueuedMove, fp);
  charge(3);
  return {kMoveStart};
}

// Step 9.5: t0 = the button masks for the decoder; the partner reference counts down; the flags
// choose the partner move or the round-end pose.
HandlerCode::Transfer HandlerCode::partner_checks() {
  lw(t0, kRecButtonMask, fp);
  lbu(a0, kSceneFlag);
  sltiu(at, a0, 33);
  charge(6);
  if (r64(at) == 0) return {kMoveState};
  lbu(a0, kRecLinkCountdown, fp, 0x88003588);
  charge(3);
  if (r64(a0) != 0) {
    addiu(a0, a0, -1);
    sb(a0, kRecLinkCountdown, fp);
    charge(2);
  }
  if (r64(a0) == 0) {
    sw(zero, kRecLink, fp);
    charge(1);
  }
  lbu(a0, kRecSpecialFlag, fp, 0x880035a0);
  lhu(a1, kRecLanding, fp);
  andi(a1, a1, 2);
  charge(5);
  if (r64(a0) == 0 && r64(a1) != 0) return {kPartner};
  lh(a0, kRecFlags, fp, 0x880035b8);
  charge(3);
  if ((r(a0) & 8) != 0) return {kPartner};
  charge(2);
  if ((r(a0) & 6) != 0) return {kPose};
  return {kPartner};
}

// Step 9.6: a direction held towards the facing starts the partner move of the pair
// kRecFollowUpIndex against the record kRecLink (not a caught object, not rising or high in the
// air, not the same move again).
HandlerCode::Transfer HandlerCode::partner() {
  lbu(a0, kRecLink, fp);
  charge(3);
  if (r64(a0) == 0) return {kPose};
  sll(a1, a0, 8);
  set(at, kObjectRecords - kObjectRecordSize);
  addu(a1, a1, at);
  lb(a2, kRecFacing, fp, 0x880035f0);
  set(a3, s(a2) >= 0 ? kLeft : kRight);
  and_(a3, v0, a3);
  charge(8);
  if (r64(a3) == 0) return {kPose};
  lbu(a3, kRecState, a1, 0x88003608);
  lbu(t1, kRecClass, a1);
  charge(4);
  if (r(a3) == kPartnerObject && r(t1) == kPartnerClass) return {kPose};
  lw(a3, kRecVelocity, fp, 0x88003624);
  lw(t1, kRecAboveGround, fp);
  charge(6);
  if (s(a3) > 0 || s(t1) >= kPartnerHeight) return {kPose};
  lbu(a3, kRecState, fp, 0x88003640);
  sll(a3, a3, 2);
  set(at, kPartnerMoveTables);
  addu(a3, a3, at);
  lw(a3, 0, a3);
  lbu(t1, kRecFollowUpIndex, fp);
  sll(t1, t1, 1);
  addu(a3, a3, t1);
  andi(at, v0, kDown);
  charge(10);
  if (r64(at) != 0) {
    addiu(a3, a3, 1);
    charge(1);
  }
  lbu(a2, 0, a3, 0x8800366c);
  lbu(a3, kRecFollowUp, fp);
  charge(4);
  if (r64(a2) == r64(a3)) return {kPose};
  sb(a2, kRecFollowUp, fp);
  xori(s0, gp, 1);
  charge(4);
  return {kPartnerFound, 0, func_880062e4};
}

HandlerCode::Transfer HandlerCode::partner_found() {
  addiu(t8, t8, 1);
  charge(2);
  return {kPartnerStarted, 0, func_8800655c};
}

HandlerCode::Transfer HandlerCode::partner_started() {
  andi(a0, v0, kDown);
  set(a0, r64(a0) != 0 ? 127 : 255);
  sh(a0, kRecButtonMask, fp);
  sh(a0, kRecButtonMask + 2, fp);
  charge(6);
  return {kMoveState};
}

// Step 9.7: in the frame in which round_end_countdown is 190 the decoder gets t0 = gp + 8; without
// a raised ground the decided fighter (or, after a draw or with kFightResultKind set, the other)
// takes its pose through the jump routine.
HandlerCode::Transfer HandlerCode::pose() {
  lbu(a0, kRoundEndCountdown);
  set(at, kPoseCountdown);
  charge(4);
  if (r64(a0) != r64(at)) return {kDecoder};
  addiu(t0, gp, 8);
  lhu(a0, kGroundLevel);
  charge(3);
  if (r64(a0) != 0) return {kDecoder};
  lbu(a0, kFightFlag);
  set(t2, r64(a0) == 0 ? 0x880063ec : 0x880063fc);
  set(a1, kPosesDecided);
  lbu(a0, kFightResultKind);
  set(at, kDraw);
  charge(11);
  if (r64(a0) == r64(at)) {
    set(a1, kPosesOther);
    charge(1);
  } else {
    lbu(a3, kRoundEndState);
    xor_(a3, a3, t0);
    andi(a3, a3, 1);
    charge(5);
    if (r64(a3) == 0) {
      charge(2);
      if (r64(a0) == 0) return {kDecoder};
      set(a1, kPosesOther);
      charge(1);
    }
  }
  lbu(a0, kFightTableFlag);
  charge(3);
  if (r64(a0) == 0) return {kDecoder};
  lbu(a0, kRecState, fp, 0x88003758);
  addu(a1, a1, a0);
  lbu(a2, 0, a1);
  charge(5);
  return {kPosed, 0, func_88003774};
}

HandlerCode::Transfer HandlerCode::read() {
  move(s4, t0);
  charge(2);
  return {kRegister, 0, func_8802d940};
}

HandlerCode::Transfer HandlerCode::latch_cancelled() {
  sb(zero, kRecStrikeGroup, fp);
  charge(1);
  return {kLatchHeld};
}

HandlerCode::Transfer HandlerCode::got_up_sound() {
  set(a0, kGetUpSoundB);
  charge(2);
  return {kGotUp, 0, func_88003e08};
}

HandlerCode::Transfer HandlerCode::combo_paid() {
  halve_stun_meter(*this, kComboPaid);
  return {kComboClear};
}

// The dizzy reaction, which returns to the block kThen.
template <u32 kThen>
HandlerCode::Transfer HandlerCode::dizzy_reaction() {
  set(a2, kDizzyReaction);
  charge(2);
  return {kThen, 0, func_88006598};
}

VT_INLINE bool HandlerCode::holds(u32 block) { return block != kMoveStart && block != kMoveState; }

kit::Exit HandlerCode::leave(const Transfer& transfer) {
  if (transfer.block == kMoveStart) return tail(func_88003838);
  if (transfer.block == kMoveState) return tail(func_8800384c);
  if (transfer.kind == Transfer::Kind::kRegisterJump) return jr(transfer.block, transfer.from);
  fell_off_end(transfer.block);
}

kit::Exit HandlerCode::run_handler(u32 block) {
  return run_blocks<HandlerCode, kBlocks, MoveCode::kBlocks>(block);
}

}  // namespace vt::gen::fighter

namespace vt::gen {
namespace {

// Each entry runs the handler from its own block.
struct controlled_fighter final : fighter::HandlerCode {
  using HandlerCode::HandlerCode;
  kit::Exit run() { return run_handler(pc()); }
};

}  // namespace

VT_ENTRY(8800271c, controlled_fighter)
VT_IN_PLACE(8800271c, controlled_fighter)
VT_ENTRY(88002a00, controlled_fighter)
VT_ENTRY(88002aa0, controlled_fighter)

}  // namespace vt::gen
