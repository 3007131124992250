// The per-frame record update: every record with a state runs its handler from
// fighter_state_table in index order, then every live effect_table entry moves (particles fall,
// bounce and drift; circling entries orbit their owner), then the match flow settles time-outs,
// counts the round's last frames, pays the winner's and the end bonus and finally stores the
// match results and restarts the game. The code is written once as the blocks of
// fighter::PassCode; the three entries below run it from their own block.
#include "gen/fighter/in_place.h"
#include "gen/fighter/pass_code.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"

namespace vt::gen::fighter {
namespace {

constexpr u32 kDispatchJump = 0x88002080;
constexpr u32 kRecordLoopBranch = 0x880021d4;
constexpr u32 kWalkBranch = 0x88002200;
constexpr u32 kClearBranch = 0x8800582c;

// Effect entries.
constexpr u32 kCircling = 3;
constexpr s32 kDeepBelow = 0x40000;  // 1024 pixels below zero height clears a particle
constexpr s32 kBounceLow = 208;  // game mode 5: the band of y (pixels) in which particles bounce
constexpr s32 kBounceHigh = 315;
constexpr s32 kStrongBounce = 385;
constexpr u32 kWeakBounceLife = 12;
constexpr s32 kYLimit = 0x18000;
constexpr u32 kManyEffects = 5;  // from this count on the circling entries take colour 165
constexpr u32 kManyEffectsColour = 165;
constexpr u32 kFadeSpeed = 20;
constexpr u32 kOrbitSpeed = 3;
constexpr u32 kWideRadius = 193;
constexpr u32 kInnerRadius = 33;
constexpr u32 kSteerRadius = 65;
constexpr u32 kFadeHeight = 0x9700;
constexpr u32 kLowHeight = 0x1800;
constexpr u32 kHighHeight = 0x2800;

// Match flow.
constexpr u32 kLastFrames = 180;
constexpr u32 kHeldCountdown = 195;
constexpr u32 kWinBonusCount = 3;  // hits of the winner's last combo needed for the win bonus
constexpr u32 kWinBonus = 100000;
constexpr u32 kResultAt = 60;
constexpr u32 kEndBonusAt = 100;
constexpr u32 kFullVitality = 30720;
constexpr u32 kEndSoundA = 1517;
constexpr u32 kEndSoundB = 3517;
constexpr u32 kDraw = 2;
constexpr s32 kStrengthRise = 5;
constexpr u32 kEarlyLadder = 9;  // below this ladder position a won computer match lowers by 4

}  // namespace

VT_INLINE bool PassCode::holds(u32 block) const {
  switch (block) {
    case kEntry:
      return holder_ == Holder::kEntryFn;
    case kRecordTest:
    case kDispatch:
      return holder_ == Holder::kEntryFn || holder_ == Holder::kNextRecordFn;
    case kNextRecord:
    case kWalkSetUp:
      return holder_ == Holder::kNextRecordFn;
    case kEntryTest:
    case kToUpdate:
    case kEntryUpdate:
    case kParticleGround:
    case kOrbit:
    case kOrbitPlace:
    case kClear:
      return holder_ == Holder::kNextRecordFn || holder_ == Holder::kMatchFlowFn;
    default:
      return holder_ == Holder::kMatchFlowFn;
  }
}

kit::Exit PassCode::leave(const Transfer& transfer) {
  if (transfer.kind == Transfer::Kind::kRegisterJump) {
    if (holder_ == Holder::kEntryJump) {
      for (const FuncEntry& handler : kInlineHandlers) {
        if (handler.guest_pc == transfer.block) return run_copy(handler.fn);
      }
    }
    return jr(transfer.block, transfer.from);
  }
  return tail(transfer.block == kNextRecord ? func_880021c8 : func_880021fc);
}

// Entry: ra and v1 kept in an 8-byte frame, frame_move_flag cleared, record 0.
PassCode::Transfer PassCode::entry() {
  at_pc(0x8800203c);
  push_frame(8, {ra, v1});
  lui(at, kFrameMoveFlag >> 16);
  sh(zero, kFrameMoveFlag);
  set(fp, kObjectRecords);
  set(k1, kPlayerInputTable);
  set(gp, 0);
  charge(7);
  return {kRecordTest};
}

// A record whose kRecState is 0 runs nothing.
PassCode::Transfer PassCode::record_test() {
  lbu(a2, kRecState, fp, kRecordTest);
  charge(3);
  return {r(a2) == 0 ? kNextRecord : kDispatch};
}

// a2 = the handler of the state byte, a3 = the table; the jump through a2. The next-record step
// lands in place on a block it holds; the entry runs its inline copy of one of the 17 handlers.
PassCode::Transfer PassCode::dispatch() {
  set(a3, kFighterStateTable);
  sll(a2, a2, 2);
  addu(a2, a3, a2);
  lw(a2, 0, a2, 0x8800207c);
  charge(7);
  if (holder_ == Holder::kEntryFn) holder_ = Holder::kEntryJump;
  return Transfer::register_jump(r(a2), kDispatchJump);
}

// gp, fp and k1 on to the next record; after record 31 the effect walk. Only the next-record
// step holds this block and the record test, so the turns over free records run here, each
// with the service check of the loop's branch, as the runner would take them.
PassCode::Transfer PassCode::next_record() {
  for (;;) {
    addiu(gp, gp, 1);
    set(at, kObjectRecordCount);
    addiu(fp, fp, kObjectRecordSize);
    const bool more = r64(gp) != r64(at);
    addiu(k1, k1, 4);
    charge(5);
    if (!more) return {kWalkSetUp};
    flush();
    check(kRecordLoopBranch);
    const Transfer tested = record_test();
    if (tested.block != kNextRecord) return tested;
  }
}

// fp = effect entry 0, gp = the first address past the table.
PassCode::Transfer PassCode::walk_set_up() {
  set(fp, kEffectTable);
  addiu(gp, fp, kEffectTableEnd - kEffectTable);
  charge(3);
  return {kEntryTest};
}

PassCode::Transfer PassCode::entry_test() {
  lbu(a2, kEffectState, fp, kEntryTest);
  charge(3);
  return {r(a2) == 0 ? kWalkStep : kToUpdate};
}

// fp on to the next entry. Only the match flow's function holds this block, and it holds the
// entry test, so the turns over free entries run here, each with the service check of the
// walk's branch, as the runner would take them.
PassCode::Transfer PassCode::walk_step() {
  for (;;) {
    addiu(fp, fp, kEffectEntrySize);
    charge(3);
    if (r64(fp) == r64(gp)) return {kMatchFlow};
    flush();
    check(kWalkBranch);
    const Transfer tested = entry_test();
    if (tested.block != kWalkStep) return tested;
  }
}

// A particle's life, age and fall, then the ground under it.
PassCode::Transfer PassCode::entry_update() {
  set(at, kCircling);
  charge(3);
  if (r64(a2) == r64(at)) return {kOrbit};
  lbu(a0, kEffectLifetime, fp, 0x880054f8);
  addiu(a0, a0, -1);
  sb(a0, kEffectLifetime, fp);
  charge(4);
  if (s(a0) < 0) return {kClear};
  lbu(a0, kEffectAge, fp, 0x88005508);
  addiu(a0, a0, 1);
  sb(a0, kEffectAge, fp);
  lh(a0, kEffectRise, fp);
  lh(a1, kEffectGravity, fp);
  lw(a2, kEffectHeight, fp);
  subu(a0, a0, a1);
  sh(a0, kEffectRise, fp);
  addu(a0, a2, a0);
  sw(a0, kEffectHeight, fp);
  charge(11);
  return {kParticleGround, 0, func_88008528};
}

// Below the ground (a2) the particle bounces with half its speeds, or sinks where it may not;
// then it drifts, y held at 0x18000 unless the ground level is raised or game mode 6 runs.
PassCode::Transfer PassCode::particle_ground() {
  subu(a1, a0, a2);
  charge(2);
  if (s(a1) < 0) {
    lui(at, kDeepBelow >> 16);
    addu(a1, a0, at);
    charge(3);
    if (s(a1) < 0) return {kClear};
    lbu(a1, kGameMode);
    set(at, 5);
    charge(4);
    bool bounce = true;
    if (r64(a1) == r64(at)) {
      lw(a1, kEffectY, fp, 0x88005560);
      sra(a1, a1, 8);
      slti(at, a1, kBounceLow);
      charge(4);
      bounce = r(at) == 0;
      if (bounce) {
        slti(at, a1, kBounceHigh);
        charge(2);
        bounce = r(at) != 0;
      }
    }
    if (bounce) {
      sw(a2, kEffectHeight, fp, 0x88005578);
      lh(a1, kEffectSpeedX, fp);
      sra(a1, a1, 1);
      sh(a1, kEffectSpeedX, fp);
      lh(a1, kEffectRise, fp);
      subu(a1, zero, a1);
      sra(a1, a1, 1);
      lh(a3, kEffectSpeedY, fp);
      sra(a3, a3, 1);
      sh(a3, kEffectSpeedY, fp);
      slti(at, a1, kStrongBounce);
      charge(13);
      if (r(at) != 0) {
        lbu(a3, kEffectLifetime, fp);
        sltiu(at, a3, kWeakBounceLife);
        charge(3);
        if (r(at) == 0) {
          set(a3, kWeakBounceLife);
          sb(a3, kEffectLifetime, fp);
          charge(2);
        }
      }
      sh(a1, kEffectRise, fp);
      charge(1);
    }
  }
  lw(a0, kEffectX, fp, 0x880055b0);
  lh(a1, kEffectSpeedX, fp);
  addu(a0, a0, a1);
  sw(a0, kEffectX, fp);
  lw(a0, kEffectY, fp);
  lh(a1, kEffectSpeedY, fp);
  addu(a0, a0, a1);
  lhu(a1, kGroundLevel);
  charge(10);
  if (r(a1) == 0) {
    lbu(a1, kGameMode);
    set(at, 6);
    charge(3);
    if (r64(a1) != r64(at)) {
      set(at, kYLimit);
      slt(a1, a0, at);
      charge(4);
      if (r(a1) == 0) {
        move(a0, at);
        charge(1);
      }
    }
  }
  sw(a0, kEffectY, fp, 0x880055dc);
  charge(3);
  return {kWalkStep};
}

// A circling entry: its step counter, colour, radius and slot, then the steered angle and the
// rotation of (radius, 0) by the angle plus speed x frame_counter.
PassCode::Transfer PassCode::orbit() {
  lbu(a0, kEffectAge, fp, kOrbit);
  addiu(a0, a0, -1);
  andi(a0, a0, 0x3f);
  sb(a0, kEffectAge, fp);
  lbu(a1, kEffectLifetime, fp);
  sll(a1, a1, 8);
  set(at, kObjectRecords);
  addu(a1, a1, at);
  lbu(a2, kRecEffectCount, a1, 0x88005608);
  sltiu(at, a2, kManyEffects);
  charge(11);
  if (r(at) != 0) {
    lbu(a0, kRecColourTable, a1, 0x88005614);
    ori(a0, a0, 0x80);
    charge(2);
  } else {
    set(a0, kManyEffectsColour);
    charge(1);
  }
  sb(a0, kEffectColour, fp, 0x88005620);
  lb(t4, kEffectSlot, fp);
  lbu(t5, kEffectRadius, fp);
  charge(4);
  bool store = true;
  if (s(t4) < 0) {
    set(a0, kFadeSpeed);
    addiu(t5, t5, -1);
    charge(2);
  } else {
    set(a0, kOrbitSpeed);
    lbu(a2, kRecOrbitHold, a1, 0x88005638);
    charge(3);
    if (r(a2) != 0) {
      sltiu(at, t5, kWideRadius);
      charge(2);
      if (r(at) == 0) {
        addiu(t5, t5, -1);
      } else {
        addiu(t5, t5, 5);
      }
      charge(2);
    } else {
      lbu(a2, kRecEffectCount, a1, 0x88005654);
      slt(at, a2, t4);
      charge(3);
      if (r(at) != 0) {
        // The owner has fewer effects than this slot: the entry starts to fade (the slot value of
        // this frame carries the bit, so it is not steered).
        ori(t4, t4, 0x80);
        sb(t4, kEffectSlot, fp, 0x88005664);
        charge(2);
      }
      sltiu(at, t5, kInnerRadius);
      charge(2);
      if (r(at) != 0) {
        store = false;
      } else {
        addiu(t5, t5, -4);
        charge(1);
      }
    }
  }
  if (store) {
    sb(t5, kEffectRadius, fp, 0x88005678);
    charge(3);
    if (s(t5) < 0) return {kClear};
  }
  lbu(t2, kEffectRadius, fp, 0x88005684);
  sll(a3, t5, 8);
  lbu(t3, kFrameCounter);
  lbu(t1, kEffectSpeedX, fp);
  mult(a0, t3);
  sltiu(at, t2, kSteerRadius);
  charge(8);
  if (r(at) == 0) {
    sb(t1, kEffectSpeedX, fp, 0x880056a0);
    charge(1);
  } else {
    andi(at, t4, 0x80);
    charge(2);
    if (r(at) == 0) {
      // Steered 2 steps a frame towards the slot's angle in the row of the owner's count.
      lbu(a2, kRecEffectCount, a1, 0x880056ac);
      sll(a2, a2, 3);
      addu(a2, a2, t4);
      set(at, kOrbitAngleTable - 1);
      addu(a2, a2, at);
      lbu(a2, 0, a2, 0x880056c0);
      charge(7);
      if (r64(a2) != r64(t1)) {
        subu(at, a2, t1);
        charge(3);
        if (s(at) > 0) {
          addiu(t1, t1, 2);
        } else {
          addiu(t1, t1, -2);
        }
        sb(t1, kEffectSpeedX, fp, 0x880056d8);
        charge(2);
      }
    }
  }
  mflo(at);
  addu(t1, t1, at);
  andi(t1, t1, 0xff);
  move(t0, zero);
  charge(5);
  return {kOrbitPlace, 0, func_8800c470};
}

// Owner's position plus the rotated radius; the base height eased an eighth of the way to its
// target; the bob of 0 to 4064 above it.
PassCode::Transfer PassCode::orbit_place() {
  lw(a0, kRecX, a1, kOrbitPlace);
  addu(a0, a0, a3);
  sw(a0, kEffectX, fp);
  lw(a0, kRecY, a1);
  addu(a0, a0, t0);
  sw(a0, kEffectY, fp);
  lb(a2, kEffectSlot, fp);
  lw(a0, kRecHeight, a1);
  charge(10);
  if (s(a2) < 0) {
    set(at, kFadeHeight);
    charge(2);
  } else {
    lbu(a2, kRecFlags, a1, 0x88005768);
    andi(a2, a2, 1);
    set(at, r(a2) != 0 ? kLowHeight : kHighHeight);
    charge(5);
  }
  addu(a0, a0, at);
  lw(a2, kEffectSmoothedHeight, fp, 0x8800577c);
  subu(t0, a0, a2);
  sra(t0, t0, 3);
  addu(a2, a2, t0);
  sw(a2, kEffectSmoothedHeight, fp);
  lbu(a0, kEffectSpeedX, fp);
  lhu(t0, kFrameCounter);
  srl(t0, t0, 1);
  addu(a0, a0, t0);
  andi(a0, a0, 0xff);
  sltiu(at, a0, 128);
  charge(13);
  if (r(at) == 0) {
    xori(a0, a0, 0xff);
    charge(1);
  }
  sll(a0, a0, 5);
  addu(a0, a2, a0);
  sw(a0, kEffectHeight, fp, 0x880057c8);
  charge(5);
  return {kWalkStep};
}

// The entry's seven words cleared, with the service check of the loop's branch.
PassCode::Transfer PassCode::clear() {
  addiu(a0, fp, kEffectEntrySize);
  move(a1, fp);
  charge(2);
  for (;;) {
    addiu(a1, a1, 4);
    const bool more = r64(a1) != r64(a0);
    sw(zero, -4, a1, 0x88005830);
    charge(3);
    if (!more) break;
    flush();
    check(kClearBranch);
  }
  charge(2);
  return {kWalkStep};
}

// The comparison of the fighters settles a round whose timer ran out, unless a round end is
// under way, a fighter's kRecEntryWord is set or the fight flag word is.
PassCode::Transfer PassCode::match_flow() {
  lw(a0, kRoundTimer);
  lbu(a1, kRoundEndState);
  charge(5);
  if (r(a0) != 0 || r(a1) != 0) return {kTimers};
  lbu(a0, kObjectRecords + kRecEntryWord);
  lbu(a1, kObjectRecord1 + kRecEntryWord);
  charge(6);
  if (r(a0) != 0 || r(a1) != 0) return {kFrameCount};
  lw(a0, kFightFlag);
  charge(4);
  if (r(a0) != 0) return {kTimers};
  lui(at, kGameFlagBytes >> 16);
  sw(zero, kGameFlagBytes);
  charge(4);
  return {kFrameCount, 0, func_8800bf04};
}

// fight_frame_byte counted; at 180 (before truncation) both fighters' scripts are cleared.
PassCode::Transfer PassCode::frame_count() {
  lbu(a0, kFightFrameByte);
  addiu(a0, a0, 1);
  sb(a0, kFightFrameByte);
  set(at, kLastFrames);
  charge(6);
  if (r64(a0) == r64(at)) {
    sw(zero, kObjectRecords + kRecScript);
    sw(zero, kObjectRecord1 + kRecScript);
    charge(4);
  }
  return {kTimers};
}

// The two down-counters, and while the round winds up the winner and its bonus when the win
// bonus timer runs out.
PassCode::Transfer PassCode::timers() {
  for (const u32 counter : {kEffectHoldoff, kScriptSoundHoldoff}) {
    set(a0, load8(counter, 0x88002290));
    charge(3);
    if (r(a0) != 0) {
      addiu(a0, a0, -1);
      store8(counter, static_cast<u8>(r(a0)));
      charge(2);
    }
  }
  lbu(a0, kRoundEndState);
  charge(3);
  if (r(a0) == 0) return {kExit};
  andi(a0, a0, 1);
  xori(gp, a0, 1);
  sll(t2, gp, 8);
  set(at, kObjectRecords);
  addu(t2, t2, at);
  lbu(a0, kFightFlag);
  charge(9);
  if (r(a0) == 0) return {kCountdown};
  lhu(a0, kWinBonusTimer);
  charge(3);
  if (r(a0) == 0) return {kCountdown};
  addiu(a0, a0, -1);
  sh(a0, kWinBonusTimer);
  set(a1, kHeldCountdown);
  sb(a1, kRoundEndCountdown);
  charge(6);
  if (r(a0) != 0) return {kCountdown};
  lbu(a3, kRecCount, t2, 0x88002318);
  sltiu(at, a3, kWinBonusCount);
  charge(3);
  if (r(at) != 0) return {kCountdown};
  // score + 4 x the round's gain + 100000; the bonus display then shows 5 x gain + 100000.
  lw(t3, kRecScoreReference, t2, 0x88002324);
  lui(at, 0xff);
  ori(at, at, 0xffff);
  and_(t3, t3, at);
  lw(a0, kRecScore, t2);
  subu(a1, a0, t3);
  sll(a1, a1, 2);
  addu(a0, a0, a1);
  set(at, kWinBonus);
  addu(a0, a0, at);
  sw(a0, kRecScore, t2);
  addiu(a3, a3, 100);
  xori(gp, gp, 1);
  charge(17);
  return {kCountdown, 0, func_88002f74};
}

// round_end_countdown down by one: at 60 or 0 the result block, at 100 the end bonus for a
// winner with a full first bar and time left.
PassCode::Transfer PassCode::countdown() {
  lbu(a0, kRoundEndCountdown);
  addiu(a0, a0, -1);
  sb(a0, kRoundEndCountdown);
  charge(5);
  if (r(a0) == kResultAt || r(a0) == 0) return {kResult};
  set(at, kEndBonusAt);
  charge(2);
  if (r64(a0) != r64(at)) return {kExit};
  lw(a0, kRoundTimer);
  charge(3);
  if (r(a0) == 0) return {kExit};
  lbu(a0, kRecComputerControl, t2, 0x880023ac);
  charge(2);
  if (r(a0) != 0) return {kExit};
  lbu(a0, kRecSecondBar, t2, 0x880023b4);
  charge(2);
  if (r(a0) != 0) return {kExit};
  lhu(a0, kRecVitality, t2, 0x880023bc);
  set(at, kFullVitality);
  charge(4);
  if (r64(a0) != r64(at)) return {kExit};
  set(a0, kEndBonusAt);
  sb(a0, kEndBonusFlag);
  lw(a0, kRecScore, t2, 0x880023d8);
  set(at, kWinBonus);
  addu(a0, a0, at);
  sw(a0, kRecScore, t2);
  set(t3, kObjectRecords);
  set(a0, kEndSoundA);
  charge(14);
  return {kEndSound, 0, func_88003e08};
}

PassCode::Transfer PassCode::end_sound() {
  set(a0, kEndSoundB);
  charge(2);
  return {kExit, 0, func_88003e08};
}

// Scores, bonus indices and the result code into match_result_words; the computer opponent's
// strength up by 5 against another computer player, down by 4 (1 from ladder position 9) when
// it beat a human.
PassCode::Transfer PassCode::result() {
  lw(a0, kObjectRecords + kRecScore);
  sw(a0, kMatchResultWords + 4);
  lw(a0, kObjectRecord1 + kRecScore);
  sw(a0, kMatchResultWords + 8);
  lbu(a0, kShellSequenceByte);
  charge(10);
  if (r(a0) == 0) {
    lbu(a3, kObjectRecords + kRecBonusIndex);
    lbu(t0, kObjectRecord1 + kRecBonusIndex);
    charge(4);
  } else {
    move(a3, zero);
    move(t0, zero);
    charge(2);
  }
  sw(a3, kMatchResultWords + 12);
  sw(t0, kMatchResultWords + 16);
  lbu(a0, kFightResultKind);
  set(at, kDraw);
  charge(6);
  if (r64(a0) == r64(at)) {
    move(a1, zero);
    charge(1);
  } else {
    lbu(a1, kRoundEndState);
    andi(a1, a1, 1);
    set(at, 2);
    subu(a1, at, a1);
    charge(5);
  }
  sw(a1, kMatchResultWords);
  lbu(a3, kPlayer1Drive);
  lbu(t0, kPlayer2Drive);
  set(at, 1);
  charge(7);
  if (r64(a1) != r64(at)) {
    move(a0, a3);
    move(a3, t0);
    move(t0, a0);
    charge(3);
  }
  lb(a2, kOpponentStrength);
  charge(3);
  if (r(t0) != 0) {
    addiu(a2, a2, kStrengthRise);
    charge(3);
    if (s(a2) < 0) {
      move(a2, zero);
      charge(1);
    }
    sb(a2, kOpponentStrength);
    charge(2);
  } else if (r(a3) != 0) {
    lbu(a0, kLadderPosition);
    sltiu(at, a0, kEarlyLadder);
    charge(5);
    if (r(at) != 0) {
      addiu(a2, a2, -4);
    } else {
      addiu(a2, a2, -1);
    }
    sb(a2, kOpponentStrength);
    charge(3);
  } else {
    charge(2);
  }
  charge(2);
  return tail(func_88000294);
}

PassCode::Transfer PassCode::to_update() {
  charge(2);
  return {kEntryUpdate};
}

// ra and v1 back from the frame, which is popped; back to the frame loop.
PassCode::Transfer PassCode::exit_frame() {
  return pop_frame_and_return(8, {ra, v1});
}

kit::Exit PassCode::run_from(u32 block, Holder holder) {
  holder_ = holder;
  return run_blocks<PassCode, kBlocks>(block);
}

}  // namespace vt::gen::fighter

namespace vt::gen {
namespace {

struct record_pass final : fighter::PassCode {
  using PassCode::PassCode;
  kit::Exit run() { return run_from(kEntry, Holder::kEntryFn); }
};
struct next_record final : fighter::PassCode {
  using PassCode::PassCode;
  kit::Exit run() { return run_from(kNextRecord, Holder::kNextRecordFn); }
};
struct match_flow final : fighter::PassCode {
  using PassCode::PassCode;
  kit::Exit run() { return run_from(kWalkStep, Holder::kMatchFlowFn); }
};

}  // namespace

VT_ENTRY(88002038, record_pass)
VT_ENTRY(880021c8, next_record)
VT_ENTRY(880021fc, match_flow)

}  // namespace vt::gen
