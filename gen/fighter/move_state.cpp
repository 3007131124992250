// A controlled fighter's move start, move state and state tail: the script of its move, the
// draw order of the two fighters, pushes, character 7's steering, the walk cycle and the
// movement along the line between the fighters, the walk frame, the clamp to the view, the
// character effects and the timed spawner, ending at the fighter post-update. The code is
// written once as the blocks of fighter::MoveCode; the five entries below run it from their own
// block (gen/fighter/code.md says what each holds).
#include "gen/fighter/move_code.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace vt::gen::fighter {
namespace {

constexpr u32 kSteerStep = 32;  // character 7's change of speed per frame
constexpr s32 kSteerLimit = 1024;
constexpr u32 kWalkStep = 320;  // phase steps per frame at speed factor 1.0
constexpr u32 kStandBack = 192;  // phase steps the walk cycle runs back while pushed
constexpr u32 kPushedStand = 5;  // contact count from which a standing fighter is pushed back
constexpr u32 kParticleLife = 19;
constexpr u32 kRisingGroundRecord = 11;

// Flag bits of kRecFlags that the move state reads.
constexpr u32 kFlagSecondPair = 1;  // second speed pair, no walk frame
constexpr u32 kFlagVelocity = 2;  // movement by the speed kRecSpeed
constexpr u32 kFlagStill = 4;  // no movement at all

// Input bits of the held buttons.
constexpr u32 kLeft = 0x100;
constexpr u32 kRight = 0x200;

}  // namespace

// Move start: the record to the front with move entry a2 applied.
MoveCode::Transfer MoveCode::start_time() {
  lui(at, kFrameCounter >> 16);
  lhu(a2, kFrameCounter);
  sh(a2, kRecMoveStartTime, fp, 0x88003848);
  charge(3);
  return {kMoveState};
}

// The second fighter brings the record in bit 0 of front_record_request to the front.
MoveCode::Transfer MoveCode::front_request() {
  charge(2);
  if (r64(gp) == 0) return {kPush, kFrontRequest};
  lbu(a0, kFrontRecordRequest);
  charge(3);
  if (r(a0) == 0) return {kPush, 0x88003860};
  andi(gp, a0, 1);
  set(t8, 1);
  charge(3);
  return {kFrontRestore, 0, func_88006314};
}

// Character 7 steers its speed kRecSpeed with left and right, kept to +-1024; then the move's flags
// choose the velocity path, no movement, or (bit 0) the second speed pair.
MoveCode::Transfer MoveCode::steering() {
  lh(s6, kRecSpeed, fp, kSteering);
  lbu(t0, kRecState, fp);
  lh(t9, kRecFlags, fp);
  charge(5);
  if (r(t0) == 7 && (r(t9) & kFlagStill) == 0) {
    lb(t0, kRecFacing, fp, 0x88003898);
    set(a0, s(t0) < 0 ? 0u - kSteerStep : kSteerStep);
    lh(t1, 0, k1);
    charge(6);
    if ((r(t1) & kRight) != 0) {
      addu(s6, s6, a0);
      charge(1);
    }
    charge(2);
    if ((r(t1) & kLeft) != 0) {
      subu(s6, s6, a0);
      charge(1);
    }
    charge(3);
    if (s(s6) < -kSteerLimit) {
      set(s6, static_cast<u32>(-kSteerLimit));
      charge(1);
    }
    charge(3);
    if (!(s(s6) < kSteerLimit + 1)) {
      set(s6, kSteerLimit);
      charge(1);
    }
    sh(s6, kRecSpeed, fp, 0x880038c8);
    charge(1);
  }
  lh(v0, kRecFlags, fp, 0x880038cc);
  andi(at, v0, kFlagVelocity);
  charge(4);
  if (r(at) != 0) return {kMovement, 0x880038d4};
  andi(at, v0, kFlagStill);
  charge(3);
  if (r(at) != 0) return {kTail, 0x880038e0};
  andi(at, v0, kFlagSecondPair);
  charge(3);
  if (r(at) != 0) {
    addiu(k0, k0, 4);
    charge(1);
  }
  return {kDrawPair};
}

// The first fighter marks frame_move_flag; the second, when the first did so this frame, brings
// one of the two to the front by draw_pair_matrix (0 itself, 1 the first fighter, 2 neither).
MoveCode::Transfer MoveCode::draw_pair() {
  andi(v0, v0, kFlagSecondPair);
  charge(3);
  if (r64(gp) == 0) {
    ori(t0, v0, 0x80);
    lui(at, kFrameMoveFlag >> 16);
    sb(t0, kFrameMoveFlag);
    charge(5);
    return {kDirection, 0x88003908};
  }
  lbu(t0, kFrameMoveFlag);
  charge(4);
  if (r(t0) == 0) return {kDirection, 0x88003914};
  lbu(t0, kRecState, fp, 0x8800391c);
  lbu(t9, -static_cast<s32>(kObjectRecordSize), fp);  // the first fighter's character
  set(a0, load8(kDrawPairClasses + r(t0)));
  set(a3, load8(kDrawPairClasses + r(t9)));
  set(t0, r(a0) * 11 + r(a3));
  set(a3, load8(kDrawPairMatrix + r(t0)));
  set(at, 2);
  charge(16);
  if (r64(a3) == r64(at)) return {kDirection, 0x88003950};
  xor_(gp, gp, a3);
  set(t8, 1);
  charge(3);
  return {kDrawPairRestore, 0, func_88006314};
}

// gp back to its own index, and the mark the first fighter would have left.
MoveCode::Transfer MoveCode::draw_pair_restore() {
  xor_(gp, gp, a3);
  ori(t0, v0, 0x80);
  lui(at, kFrameMoveFlag >> 16);
  sb(t0, kFrameMoveFlag);
  charge(4);
  return {kDirection};
}

// The direction copy and the walk set-up; left or right held walks (phase and speed by the
// facing, the phase wrapped into the cycle), else the fighter stands: a contact count above 4
// runs the walk cycle backwards and shows its frame.
MoveCode::Transfer MoveCode::walk() {
  lui(at, kDirectionY >> 16);
  lw(t0, kDirectionY);
  sw(t0, kRecDirectionY, fp, 0x88003978);
  lw(t0, kDirectionX);
  sw(t0, kRecDirectionX, fp, 0x88003980);
  lbu(t0, kRecState, fp);
  sll(t0, t0, 2);
  set(t1, load32(kWalkFrameTables + r(t0)));
  lbu(t0, 0, t1, 0x88003994);
  sll(t0, t0, 8);
  lw(v0, 0, k1, 0x8800399c);
  lh(a2, kRecWalkPhase, fp);
  andi(at, v0, kLeft | kRight);
  charge(16);
  if (r(at) != 0) {
    lh(t9, kRecTimeScale, fp, 0x880039b4);
    set(at, kWalkStep);
    mult(t9, at);
    mflo(t9);
    sra(t9, t9, 8);
    sh(zero, kRecPushCounter, fp);
    lb(a0, kRecFacing, fp);
    charge(9);
    const bool forward = s(a0) >= 0;
    andi(at, v0, kRight);
    charge(3);
    if (r(at) != 0) {
      if (forward) {
        addu(a2, a2, t9);
        lh(s6, 0, k0, 0x880039e0);
      } else {
        subu(a2, a2, t9);
        lh(s6, 2, k0, 0x880039e0);
        subu(s6, zero, s6);
      }
      charge(3);
    }
    andi(at, v0, kLeft);
    charge(3);
    if (r(at) != 0) {
      if (forward) {
        subu(a2, a2, t9);
        lh(s6, 2, k0, 0x88003a00);
        subu(s6, zero, s6);
      } else {
        addu(a2, a2, t9);
        lh(s6, 0, k0, 0x88003a00);
      }
      charge(3);
    }
    charge(2);
    if (s(a2) <= 0) {
      addu(a2, a2, t0);
      charge(1);
    }
    subu(at, a2, t0);
    charge(3);
    if (s(at) >= 0) {
      move(a2, at);
      charge(1);
    }
    sh(a2, kRecWalkPhase, fp, 0x88003a34);
    charge(3);
    return {kMovement, 0x88003a38};
  }
  // Standing.
  sh(zero, kRecWalkPhase, fp, 0x88003a6c);
  lbu(t9, kRecPushCounter, fp);
  charge(4);
  if (r(t9) == 0) return {kTail, 0x88003a74};
  addiu(t9, t9, -1);
  sb(t9, kRecPushCounter, fp, 0x88003a80);
  slti(at, t9, kPushedStand);
  charge(4);
  if (r(at) != 0) return {kTail, 0x88003a88};
  lbu(at, kRecFlags, fp, 0x88003a90);
  andi(at, at, kFlagSecondPair);
  charge(4);
  if (r(at) != 0) return {kTail, 0x88003a98};
  addiu(a2, a2, -static_cast<s32>(kStandBack));
  charge(3);
  if (s(a2) < 0) {
    addu(a2, a2, t0);
    charge(1);
  }
  sh(a2, kRecWalkPhase, fp, 0x88003ab0);
  charge(3);
  return {kFrameSelect, 0x88003ab4};
}

// Movement: LO = speed factor x speed s6; s7, a3 = the direction, negated for the second
// fighter so that it points towards the other.
MoveCode::Transfer MoveCode::movement() {
  lh(t0, kRecTimeScale, fp, kMovement);
  mult(t0, s6);
  lw(s7, kRecDirectionX, fp);
  lw(a3, kRecDirectionY, fp);
  set(at, kObjectRecords);
  charge(7);
  if (r64(fp) != r64(at)) {
    subu(s7, zero, s7);
    subu(a3, zero, a3);
    charge(2);
  }
  // The jump over the quarter turn.
  charge(2);
  return {kMove, 0x88003b08};
}

// In game mode 6, attack buttons 0 to 2 held together turn the direction by a quarter.
MoveCode::Transfer MoveCode::quarter_turn() {
  lbu(t9, kGameMode);
  set(at, 6);
  charge(4);
  if (r64(t9) != r64(at)) return {kMove};
  lbu(t9, 0, k1, 0x88003b20);
  andi(t9, t9, 7);
  set(at, 7);
  charge(4);
  if (r64(t9) != r64(at)) return {kMove};
  move(t9, s7);
  move(s7, a3);
  subu(a3, zero, t9);
  charge(3);
  return {kMove};
}

// x += (speed x direction x) >> 16 and y likewise, each product wrapped to 32 bits; then flag
// bit 0 (through the branch back to the tail) or bit 1 ends here, else the walk frame.
MoveCode::Transfer MoveCode::travel() {
  mflo(s6);
  mult(s6, s7);
  mflo(t9);
  sra(t9, t9, 16);
  lw(t8, kRecX, fp, 0x88003b54);
  addu(t8, t8, t9);
  sw(t8, kRecX, fp);
  mult(s6, a3);
  mflo(t9);
  sra(t9, t9, 16);
  lw(t8, kRecY, fp, 0x88003b6c);
  addu(t8, t8, t9);
  sw(t8, kRecY, fp);
  lh(v0, kRecFlags, fp);
  andi(at, v0, kFlagSecondPair);
  charge(16);
  if (r(at) != 0) return {kBackBranch, 0x88003b80};
  andi(at, v0, kFlagVelocity);
  charge(2);
  if (r(at) != 0) return {kTail, 0x88003b88};
  return {kFrameSelect};
}

// The walk frame of the phase a2 from the walk record t1, shown directly: the script stops.
MoveCode::Transfer MoveCode::frame_select() {
  srl(t0, a2, 8);
  addu(t0, t0, t1);
  lbu(t0, 2, t0, 0x88003b94);
  sb(t0, kRecFrame, fp, 0x88003b98);
  set(t0, 1);
  sb(t0, kRecEntryParam, fp);
  sw(t0, kRecEntryWord, fp);
  sw(zero, kRecScript, fp);
  lbu(t9, kRecState, fp);
  charge(10);
  const u32 character = r(t9);
  charge(6);
  if (character == 6 || character == 9 || character == 7) {
    sb(t0, kRecDrawMode, fp, 0x88003bd8);
    charge(1);
  }
  return {kTail};
}

// The clamp entry: s7 kept within (e + 32) << 8 .. (e + 288) << 8, e = view_left_edge.
MoveCode::Transfer MoveCode::clamp() {
  lui(at, kViewLeftEdge >> 16);
  lw(t9, kViewLeftEdge);
  addiu(t8, t9, 32);
  sll(t8, t8, 8);
  slt(at, s7, t8);
  charge(7);
  if (r(at) != 0) {
    move(s7, t8);
    charge(1);
  }
  addiu(t8, t9, 288);
  sll(t8, t8, 8);
  slt(at, t8, s7);
  charge(5);
  if (r(at) != 0) {
    move(s7, t8);
    charge(1);
  }
  return {kStore};
}

// kRecX = s7; character 7 on even frames leaves a particle behind it and nothing else.
MoveCode::Transfer MoveCode::store() {
  sw(s7, kRecX, fp, kStore);
  lbu(t9, kRecState, fp);
  set(at, 7);
  charge(5);
  if (r64(t9) != r64(at)) return {kCharacterEffects, 0x88003c30};
  lui(at, kFrameCounter >> 16);
  lbu(t8, kFrameCounter);
  andi(t8, t8, 1);
  charge(5);
  if (r(t8) != 0) return {kCharacterEffects, 0x88003c40};
  set(s6, 63);
  set(t9, 32);
  set(s7, 31);
  set(t8, 96);
  set(s2, kParticleLife);
  lh(t6, kRecDirectionX, fp, 0x88003c5c);
  lh(t7, kRecDirectionY, fp);
  charge(8);
  if (r64(gp) != 0) {
    subu(t6, zero, t6);
    subu(t7, zero, t7);
    charge(2);
  }
  charge(2);
  return {kAfterParticle, 0, func_8800ae3c};
}

// Character 8 counts kRecCharacterCountdown down and draws a random number; character 5 spawns a
// type-22 object every 16th frame.
MoveCode::Transfer MoveCode::character_effects() {
  lbu(t9, kRecState, fp, kCharacterEffects);
  set(at, 8);
  charge(3);
  if (r64(t9) == r64(at)) {
    lbu(t8, kRecCharacterCountdown, fp, 0x88003c90);
    charge(2);
    if (r(t8) != 0) {
      addiu(t8, t8, -1);
      sb(t8, kRecCharacterCountdown, fp);
      charge(2);
    }
    charge(2);
    return {kRandomTest, 0, func_88005bdc};
  }
  set(at, 5);
  charge(2);
  if (r64(t9) != r64(at)) return {kRisingGround, 0x88003cbc};
  lui(at, kFrameCounter >> 16);
  lbu(t8, kFrameCounter);
  andi(t8, t8, 15);
  charge(4);
  if (r(t8) != 0) return {kRisingGround, 0x88003ccc};
  charge(2);
  return {kRisingGround, 0, func_8800af3c};
}

// One in 16 random numbers spawns character 8's type-29 object.
MoveCode::Transfer MoveCode::random_test() {
  andi(at, a2, 15);
  charge(2);
  if (r(at) != 0) return {kRisingGround, 0x88003ca4};
  charge(2);
  return {kAfterObject, 0, func_8800b080};
}

// A raised ground rises on for record 11 when it is the record ground_level belongs to.
MoveCode::Transfer MoveCode::rising_ground() {
  lui(at, kGroundLevel >> 16);
  lhu(t8, kGroundLevel);
  charge(3);
  if (r(t8) == 0) return {kSpawner, 0x88003ce4};
  lbu(t9, kRecState, fp, 0x88003cec);
  set(at, kRisingGroundRecord);
  charge(3);
  if (r64(t9) != r64(at)) return {kSpawner, 0x88003cf0};
  lbu(t9, kGroundOverrideRecord);
  charge(2);
  if (r64(t9) != r64(gp)) return {kSpawner, 0x88003cfc};
  addiu(t8, t8, 1);
  sh(t8, kGroundLevel);
  charge(3);
  return {kSpawner, 0, func_8800ab14};
}

// While kRecSpawnCountdown counts down, the count in the high nibble of kRecSpawnPacing rises each
// frame and a type-26 object is spawned when it reaches the period in the low nibble (restarting
// the count).
MoveCode::Transfer MoveCode::spawner() {
  lbu(t8, kRecSpawnCountdown, fp, kSpawner);
  charge(2);
  if (r(t8) == 0) return {kExit, 0x88003d14};
  addiu(t8, t8, -1);
  sb(t8, kRecSpawnCountdown, fp, 0x88003d20);
  lbu(t9, kRecSpawnPacing, fp);
  addiu(t9, t9, 16);
  sb(t9, kRecSpawnPacing, fp);
  andi(t8, t9, 15);
  srl(t9, t9, 4);
  slt(at, t9, t8);
  charge(9);
  if (r(at) != 0) return {kExit, 0x88003d3c};
  sb(t8, kRecSpawnPacing, fp, 0x88003d44);
  charge(3);
  return {kExit, 0, func_8800b1fc};
}

MoveCode::Transfer MoveCode::front_restore() {
  set(gp, 1);
  charge(1);
  return {kPush};
}

// kRecProjectileCount cleared, then the push.
MoveCode::Transfer MoveCode::push() {
  sb(zero, kRecProjectileCount, fp, kPush);
  charge(3);
  return {kSteering, 0, func_88004188};
}

MoveCode::Transfer MoveCode::skip_clamp() {
  lw(s7, kRecX, fp, 0x88003be8);
  charge(2);
  return {kStore, kTail};
}

MoveCode::Transfer MoveCode::exit_state() {
  charge(2);
  return tail(func_88002088);
}

MoveCode::Transfer MoveCode::after_exit() {
  charge(1);
  return tail(func_88003d7c);
}

kit::Exit MoveCode::run_from(u32 block) { return run_blocks<MoveCode, kBlocks>(block); }

}  // namespace vt::gen::fighter

namespace vt::gen {
namespace {

// Each entry runs the code from its own block.
struct move_state final : fighter::MoveCode {
  using MoveCode::MoveCode;
  kit::Exit run() { return run_from(pc()); }
};

}  // namespace

VT_ENTRY(88003838, move_state)
VT_ENTRY(8800384c, move_state)
VT_ENTRY(88003ae4, move_state)
VT_ENTRY(88003b10, move_state)
VT_ENTRY(88003bec, move_state)

}  // namespace vt::gen
