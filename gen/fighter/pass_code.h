// The guest code of the per-frame record update outside the post-update: the entry and the
// dispatch of a record through fighter_state_table, the next-record step, the walk over
// effect_table with its entry update (particles and circling entries), the match flow after the
// walk and the result block. It is written once as blocks keyed by the pc at which each begins;
// the three functions that hold it (gen/fighter/code.md) run it through the kit's block runner,
// each from its own entry and with the blocks it holds. A transfer to a block that the running
// function does not hold leaves by a tail jump to the function that begins with it.
#pragma once

#include "gen/guest.h"

namespace vt::gen::fighter {

class PassCode : public kit::Routine<0x88002038, 0x880070b0> {
 public:
  using Routine::Routine;

  // The blocks, by their first pc; a block that a call returns to begins at the return address.
  static constexpr u32 kEntry = 0x88002038;  // 8-byte frame, frame_move_flag, record 0
  static constexpr u32 kRecordTest = 0x88002060;  // kRecState of the record at fp
  static constexpr u32 kDispatch = 0x8800206c;  // the handler from fighter_state_table
  static constexpr u32 kNextRecord = 0x880021c8;  // gp, fp and k1 on to the next record
  static constexpr u32 kWalkSetUp = 0x880021dc;  // fp at effect entry 0, gp its end mark
  static constexpr u32 kEntryTest = 0x880021e8;  // kEffectState of the entry at fp
  static constexpr u32 kToUpdate = 0x880021f4;  // the jump to the entry update
  static constexpr u32 kWalkStep = 0x880021fc;  // fp on to the next entry
  static constexpr u32 kMatchFlow = 0x88002208;  // the gate of the fighter comparison
  static constexpr u32 kFrameCount = 0x88002260;  // fight_frame_byte
  static constexpr u32 kTimers = 0x88002288;  // the two down-counters, the winner and its bonus
  static constexpr u32 kCountdown = 0x88002374;  // round_end_countdown
  static constexpr u32 kEndSound = 0x88002408;  // the end bonus's second sound
  static constexpr u32 kExit = 0x88002410;  // the frame popped, back to the frame loop
  static constexpr u32 kEntryUpdate = 0x880054ec;  // particle or circling entry
  static constexpr u32 kParticleGround = 0x88005534;  // after the ground query: bounce and drift
  static constexpr u32 kOrbit = 0x880055e4;  // the circling entry's radius, slot and angle
  static constexpr u32 kOrbitPlace = 0x8800573c;  // after the rotation: position, height and bob
  static constexpr u32 kClear = 0x88005820;  // the entry's 28 bytes cleared
  static constexpr u32 kResult = 0x8800702c;  // match results, opponent strength, restart

  // The functions that hold the code, and the entry's dispatch jump, after which the entry
  // holds no block: its targets are the inline copies of the handlers, or it leaves.
  enum class Holder : u8 { kEntryFn, kEntryJump, kNextRecordFn, kMatchFlowFn };

  // Runs the code from `block` as `holder` until it leaves: to a handler, to the function that
  // holds a block this one does not, back to the frame loop, or to the restart.
  kit::Exit run_from(u32 block, Holder holder);

  // Whether the running function holds `block`.
  bool holds(u32 block) const;
  // A block the running function does not hold is a tail jump to the function that begins with
  // it; the dispatch jump runs the entry's inline copy of its target or leaves.
  kit::Exit leave(const Transfer& transfer);

 private:
  Holder holder_ = Holder::kEntryFn;

  Transfer entry();
  Transfer record_test();
  Transfer dispatch();
  Transfer next_record();
  Transfer walk_set_up();
  Transfer entry_test();
  Transfer to_update();
  Transfer walk_step();
  Transfer entry_update();
  Transfer particle_ground();
  Transfer orbit();
  Transfer orbit_place();
  Transfer clear();
  Transfer match_flow();
  Transfer frame_count();
  Transfer timers();
  Transfer countdown();
  Transfer end_sound();
  Transfer exit_frame();
  Transfer result();

 public:
  static constexpr kit::Block<PassCode> kBlocks[] = {
      {kEntry, &PassCode::entry, "entry"},
      {kRecordTest, &PassCode::record_test, "record test"},
      {kDispatch, &PassCode::dispatch, "dispatch"},
      {kNextRecord, &PassCode::next_record, "next record"},
      {kWalkSetUp, &PassCode::walk_set_up, "walk set-up"},
      {kEntryTest, &PassCode::entry_test, "entry test"},
      {kToUpdate, &PassCode::to_update, "to the update"},
      {kWalkStep, &PassCode::walk_step, "walk step"},
      {kMatchFlow, &PassCode::match_flow, "match flow"},
      {kFrameCount, &PassCode::frame_count, "frame count"},
      {kTimers, &PassCode::timers, "timers"},
      {kCountdown, &PassCode::countdown, "countdown"},
      {kEndSound, &PassCode::end_sound, "end sound"},
      {kExit, &PassCode::exit_frame, "exit"},
      {kEntryUpdate, &PassCode::entry_update, "entry update"},
      {kParticleGround, &PassCode::particle_ground, "particle ground"},
      {kOrbit, &PassCode::orbit, "orbit"},
      {kOrbitPlace, &PassCode::orbit_place, "orbit place"},
      {kClear, &PassCode::clear, "clear"},
      {kResult, &PassCode::result, "result"},
  };
};

}  // namespace vt::gen::fighter
