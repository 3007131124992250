// The guest code of the jump routine, the move decoder and a controlled fighter's move start,
// move state and state tail (0x88003774 to 0x88003d7b), written once as blocks keyed by the pc at
// which each begins. Every function that holds this code (gen/fighter/code.md) runs it through
// the kit's block runner from the block of its own entry.
#pragma once

#include "gen/guest.h"

namespace vt::gen::fighter {

using kit::call_to;
using kit::go_to;

class MoveCode : public kit::Routine<0x88003774, 0x88003d7c> {
 public:
  using Routine::Routine;

  // The blocks, by their first pc; a block that a call returns to begins at the return address.
  static constexpr u32 kJump = 0x88003774;  // jr t2
  static constexpr u32 kJumpSlot = 0x88003778;  // its empty delay slot, then the decoder
  static constexpr u32 kDecoder = 0x8800377c;  // new presses and releases
  static constexpr u32 kPending = 0x880037a0;  // the pending move sequence (calls func_88005d10)
  static constexpr u32 kPendingReturn = 0x880037b8;  // its move, if any
  static constexpr u32 kCharacter11 = 0x880037c0;  // character 11, the crouch
  static constexpr u32 kListMatch = 0x880037e4;  // list 3, 2 or 0 (calls func_88005c08)
  static constexpr u32 kLookupReturn = 0x8800381c;  // nothing matched: the move state
  static constexpr u32 kOperand = 0x88003824;  // the other's kRecHoldCountdown, then the move start
  static constexpr u32 kMoveStart = 0x88003838;  // to the front, move entry a2 applied
  static constexpr u32 kStartTime = 0x88003840;  // kRecMoveStartTime from frame_counter
  static constexpr u32 kMoveState = 0x8800384c;  // the animation script
  static constexpr u32 kFrontRequest = 0x88003854;  // the second fighter's front request
  static constexpr u32 kFrontRestore = 0x88003874;  // gp back to 1
  static constexpr u32 kPush = 0x88003878;  // kRecProjectileCount cleared, the push
  static constexpr u32 kSteering = 0x88003884;  // character 7's steering, the move flags
  static constexpr u32 kDrawPair = 0x880038f4;  // the draw order of the two fighters
  static constexpr u32 kDrawPairRestore = 0x88003960;  // gp back, frame_move_flag written
  static constexpr u32 kDirection = 0x88003970;  // direction copy, walk set-up, walking or standing
  static constexpr u32 kMovement = 0x88003ae4;  // speed product, the direction towards the other
  static constexpr u32 kQuarterTurn = 0x88003b10;  // the direction turned by 90 degrees in game mode 6
  static constexpr u32 kMove = 0x88003b44;  // x and y moved by the speed, the flags again
  static constexpr u32 kFrameSelect = 0x88003b8c;  // the walk frame set directly
  static constexpr u32 kTail = 0x88003be4;  // s7 = kRecX, over the clamp
  static constexpr u32 kClamp = 0x88003bec;  // s7 kept inside the visible playfield
  static constexpr u32 kStore = 0x88003c24;  // kRecX stored, character 7's particle
  static constexpr u32 kAfterParticle = 0x88003c7c;  // on to the exit
  static constexpr u32 kCharacterEffects = 0x88003c84;  // characters 8 and 5
  static constexpr u32 kRandomTest = 0x88003ca0;  // character 8's random object
  static constexpr u32 kAfterObject = 0x88003cb4;  // on to the rising ground
  static constexpr u32 kRisingGround = 0x88003cdc;  // the ground of record 11 rises
  static constexpr u32 kSpawner = 0x88003d10;  // the timed spawner
  static constexpr u32 kExit = 0x88003d6c;  // to the fighter post-update
  static constexpr u32 kBackBranch = 0x88003d74;  // the branch back to the tail
  static constexpr u32 kAfterExit = 0x88003d78;  // its empty delay slot, then the next routine

  // Runs the code from `block` until it leaves: to the post-update, into the next routine, or
  // wherever a callee that did not come back has sent the guest.
  kit::Exit run_from(u32 block);

 protected:
  // The jump routine: jr t2 to any block of this code, back to the caller for its own return
  // address, else through the indirect jump.
  Transfer jump();
  Transfer decode();
  Transfer pending();
  Transfer pending_return();
  Transfer character_11();
  Transfer list_match();
  Transfer lookup_return();
  Transfer operand();
  Transfer start_time();
  Transfer front_request();
  Transfer front_restore();
  Transfer push();
  Transfer steering();
  Transfer draw_pair();
  Transfer draw_pair_restore();
  Transfer walk();
  Transfer movement();
  Transfer quarter_turn();
  Transfer travel();
  Transfer frame_select();
  Transfer skip_clamp();
  Transfer clamp();
  Transfer store();
  Transfer character_effects();
  Transfer random_test();
  Transfer rising_ground();
  Transfer spawner();
  Transfer exit_state();
  Transfer after_exit();

  // Every block head: the places where the jump routine's register jump can land.
  static constexpr kit::Block<MoveCode> kBlocks[] = {
      {kJump, &MoveCode::jump, "jump"},
      {kJumpSlot, &go_to<1, kDecoder>, "jump slot"},
      {kDecoder, &MoveCode::decode, "decoder"},
      {kPending, &MoveCode::pending, "pending"},
      {kPendingReturn, &MoveCode::pending_return, "pending return"},
      {kCharacter11, &MoveCode::character_11, "character 11"},
      {kListMatch, &MoveCode::list_match, "list match"},
      {kLookupReturn, &MoveCode::lookup_return, "lookup return"},
      {kOperand, &MoveCode::operand, "operand"},
      {kMoveStart, &call_to<kStartTime, func_880063ec>, "move start"},
      {kStartTime, &MoveCode::start_time, "start time"},
      {kMoveState, &call_to<kFrontRequest, func_88006670>, "move state"},
      {kFrontRequest, &MoveCode::front_request, "front request"},
      {kFrontRestore, &MoveCode::front_restore, "front restore"},
      {kPush, &MoveCode::push, "push"},
      {kSteering, &MoveCode::steering, "steering"},
      {kDrawPair, &MoveCode::draw_pair, "draw pair"},
      {kDrawPairRestore, &MoveCode::draw_pair_restore, "draw pair restore"},
      {kDirection, &MoveCode::walk, "direction"},
      {kMovement, &MoveCode::movement, "movement"},
      {kQuarterTurn, &MoveCode::quarter_turn, "quarter turn"},
      {kMove, &MoveCode::travel, "move"},
      {kFrameSelect, &MoveCode::frame_select, "frame select"},
      {kTail, &MoveCode::skip_clamp, "tail"},
      {kClamp, &MoveCode::clamp, "clamp"},
      {kStore, &MoveCode::store, "store"},
      {kAfterParticle, &go_to<2, kExit, kAfterParticle>, "after particle"},
      {kCharacterEffects, &MoveCode::character_effects, "character effects"},
      {kRandomTest, &MoveCode::random_test, "random test"},
      {kAfterObject, &go_to<2, kRisingGround, kAfterObject>, "after object"},
      {kRisingGround, &MoveCode::rising_ground, "rising ground"},
      {kSpawner, &MoveCode::spawner, "spawner"},
      {kExit, &MoveCode::exit_state, "exit"},
      {kBackBranch, &go_to<2, kTail, kBackBranch>, "back branch"},
      {kAfterExit, &MoveCode::after_exit, "after exit"},
  };
};

}  // namespace vt::gen::fighter
