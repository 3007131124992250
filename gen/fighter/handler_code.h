// The guest code of the controlled-fighter handler (from 0x8800271c, 0x880030ec and 0x880031f8),
// written once as blocks keyed by the pc at which each begins (a block that a call returns to
// begins at the return address). Its three entries run it through the kit's block runner from
// their own block, with the blocks of fighter::MoveCode as a second table: it ends in the move
// decoder, which the handler's functions hold too, or by tail jumps to the move start, the move
// state, the next-record step or the state change.
#pragma once

#include "gen/fighter/move_code.h"

namespace vt::gen::fighter {

class HandlerCode : public MoveCode {
 public:
  using MoveCode::MoveCode;

  static constexpr u32 kEntry = 0x8800271c;  // the stream of a character data block
  static constexpr u32 kFlushed = 0x88002770;  // the second cache flush
  static constexpr u32 kRead = 0x88002778;  // the disk read of this frame's chunk
  static constexpr u32 kRegister = 0x88002780;  // the block registered after its first chunk
  static constexpr u32 kPushTarget = 0x880027c4;
  static constexpr u32 kInputGate = 0x88002870;  // the input word saved, cleared or forced
  static constexpr u32 kWarning = 0x88002994;  // the low-energy warning
  static constexpr u32 kWarned = 0x880029c8;  // the queued sound
  static constexpr u32 kQueuedSent = 0x880029f8;
  static constexpr u32 kToggleEntry = 0x88002a00;  // kRecToggleByte toggled by button bit 10
  static constexpr u32 kDrift = 0x88002a24;  // kRecDrift, the hold exit
  static constexpr u32 kVariant = 0x88002a7c;
  static constexpr u32 kVariantEntry = 0x88002aa0;  // two button combinations change the variant
  static constexpr u32 kVariantStore = 0x88002b04;  // the variant stored and looked up
  static constexpr u32 kCompanions = 0x88002b38;  // character 8's companions
  static constexpr u32 kTrail = 0x88002b68;  // the trail countdown and allocation
  static constexpr u32 kTrailInit = 0x88002b90;  // the trail copy initialised
  static constexpr u32 kTrailFields = 0x88002ba0;
  static constexpr u32 kTimers = 0x88002be4;
  static constexpr u32 kLatches = 0x88002cec;  // presses, the movement record, the reset request
  static constexpr u32 kLatchCancelled = 0x88002d2c;
  static constexpr u32 kLatchHeld = 0x88002d34;  // bit 4 of kRecFlags into kRecPrevFlags
  static constexpr u32 kStun = 0x88002d64;  // the stun meter and the presses
  static constexpr u32 kPressLoop = 0x88002dcc;  // head of the loop over the ten press bits
  static constexpr u32 kGotUpSound = 0x88002e74;  // the second get-up sound
  static constexpr u32 kGotUp = 0x88002e7c;
  static constexpr u32 kComboEnd = 0x88002eb4;  // the frame in which bit 4 of kRecFlags clears
  static constexpr u32 kComboPaid = 0x88002ee8;
  static constexpr u32 kComboClear = 0x88002f08;
  static constexpr u32 kDizzy = 0x88002f4c;  // after the stun starter: the dizzy reaction
  static constexpr u32 kDizzied = 0x88002f58;
  static constexpr u32 kStateChange = 0x880030ec;
  static constexpr u32 kNoEnergy = 0x88003100;
  static constexpr u32 kNoEnergyDown = 0x880031f8;
  static constexpr u32 kSpecialStarted = 0x88003244;
  static constexpr u32 kSpecialStunned = 0x8800324c;
  static constexpr u32 kFalling = 0x8800325c;
  static constexpr u32 kFell = 0x8800328c;
  static constexpr u32 kVertical = 0x88003294;
  static constexpr u32 kGround = 0x8800329c;
  static constexpr u32 kLand = 0x880032d4;
  static constexpr u32 kOnGround = 0x880032e4;
  static constexpr u32 kAirCount = 0x88003300;
  static constexpr u32 kJumped = 0x880033b4;
  static constexpr u32 kStoredMove = 0x880033e0;
  static constexpr u32 kQueuedScript = 0x880034c0;
  static constexpr u32 kAerialLanding = 0x880034f0;
  static constexpr u32 kAerialCancelled = 0x88003528;
  static constexpr u32 kQueuedEntry = 0x88003554;
  static constexpr u32 kPartnerChecks = 0x88003570;
  static constexpr u32 kPartner = 0x880035d4;
  static constexpr u32 kPartnerFound = 0x88003694;
  static constexpr u32 kPartnerStarted = 0x880036a4;
  static constexpr u32 kPose = 0x880036c8;
  static constexpr u32 kPosed = 0x8800376c;

  // Runs the handler from `block` until it leaves.
  kit::Exit run_handler(u32 block);

  // The handler's functions hold the move decoder but not the move start and the move state: a
  // transfer there is the tail jump to their functions.
  static bool holds(u32 block);
  kit::Exit leave(const Transfer& transfer);

 private:
  Transfer stream();
  Transfer read();
  Transfer register_block();
  Transfer push_target();
  Transfer input_gate();
  Transfer warning();
  Transfer warned();
  Transfer toggle();
  Transfer drift();
  Transfer variant();
  Transfer variant_entry();
  Transfer variant_store();
  Transfer companions();
  Transfer trail();
  Transfer trail_init();
  Transfer trail_fields();
  Transfer timers();
  Transfer latches();
  Transfer latch_cancelled();
  Transfer latch_held();
  Transfer stun();
  Transfer got_up_sound();
  Transfer got_up();
  Transfer combo_end();
  Transfer combo_paid();
  Transfer combo_clear();
  template <u32 kThen>
  Transfer dizzy_reaction();
  Transfer state_change();
  Transfer no_energy();
  Transfer no_energy_down();
  Transfer falling();
  Transfer ground();
  Transfer on_ground();
  Transfer air_count();
  Transfer jumped();
  Transfer stored_move();
  Transfer queued_script();
  Transfer aerial_landing();
  Transfer aerial_cancelled();
  Transfer queued_entry();
  Transfer partner_checks();
  Transfer partner();
  Transfer partner_found();
  Transfer partner_started();
  Transfer pose();

  static constexpr kit::Block<HandlerCode> kBlocks[] = {
      {kEntry, &HandlerCode::stream, "stream"},
      {kFlushed, &call_to<kRead, func_880125d4>, "flushed"},
      {kRead, &HandlerCode::read, "read"},
      {kRegister, &HandlerCode::register_block, "register block"},
      {kPushTarget, &HandlerCode::push_target, "push target"},
      {kInputGate, &HandlerCode::input_gate, "input gate"},
      {kWarning, &HandlerCode::warning, "warning"},
      {kWarned, &HandlerCode::warned, "warned"},
      {kQueuedSent, &go_to<2, kDrift>, "queued sent"},
      {kToggleEntry, &HandlerCode::toggle, "toggle"},
      {kDrift, &HandlerCode::drift, "drift"},
      {kVariant, &HandlerCode::variant, "variant"},
      {kVariantEntry, &HandlerCode::variant_entry, "variant entry"},
      {kVariantStore, &HandlerCode::variant_store, "variant store"},
      {kCompanions, &HandlerCode::companions, "companions"},
      {kTrail, &HandlerCode::trail, "trail"},
      {kTrailInit, &HandlerCode::trail_init, "trail init"},
      {kTrailFields, &HandlerCode::trail_fields, "trail fields"},
      {kTimers, &HandlerCode::timers, "timers"},
      {kLatches, &HandlerCode::latches, "latches"},
      {kLatchCancelled, &HandlerCode::latch_cancelled, "latch cancelled"},
      {kLatchHeld, &HandlerCode::latch_held, "latch held"},
      {kStun, &HandlerCode::stun, "stun"},
      {kGotUpSound, &HandlerCode::got_up_sound, "got up sound"},
      {kGotUp, &HandlerCode::got_up, "got up"},
      {kComboEnd, &HandlerCode::combo_end, "combo end"},
      {kComboPaid, &HandlerCode::combo_paid, "combo paid"},
      {kComboClear, &HandlerCode::combo_clear, "combo clear"},
      {kDizzy, &HandlerCode::dizzy_reaction<kDizzied>, "dizzy"},
      {kDizzied, &go_to<2, kVertical>, "dizzied"},
      {kStateChange, &HandlerCode::state_change, "state change"},
      {kNoEnergy, &HandlerCode::no_energy, "no energy"},
      {kNoEnergyDown, &HandlerCode::no_energy_down, "no energy down"},
      {kSpecialStarted, &call_to<kSpecialStunned, func_88007284>, "special started"},
      {kSpecialStunned, &HandlerCode::dizzy_reaction<kFell>, "special stunned"},
      {kFalling, &HandlerCode::falling, "falling"},
      {kFell, &go_to<2, kVertical>, "fell"},
      {kVertical, &call_to<kGround, func_8800842c>, "vertical"},
      {kGround, &HandlerCode::ground, "ground"},
      {kLand, &call_to<kOnGround, func_88008754>, "land"},
      {kOnGround, &HandlerCode::on_ground, "on ground"},
      {kAirCount, &HandlerCode::air_count, "air count"},
      {kJumped, &HandlerCode::jumped, "jumped"},
      {kStoredMove, &HandlerCode::stored_move, "stored move"},
      {kQueuedScript, &HandlerCode::queued_script, "queued script"},
      {kAerialLanding, &HandlerCode::aerial_landing, "aerial landing"},
      {kAerialCancelled, &HandlerCode::aerial_cancelled, "aerial cancelled"},
      {kQueuedEntry, &HandlerCode::queued_entry, "queued entry"},
      {kPartnerChecks, &HandlerCode::partner_checks, "partner checks"},
      {kPartner, &HandlerCode::partner, "partner"},
      {kPartnerFound, &HandlerCode::partner_found, "partner found"},
      {kPartnerStarted, &HandlerCode::partner_started, "partner started"},
      {kPose, &HandlerCode::pose, "pose"},
      {kPosed, &go_to<2, kMoveState>, "posed"},
  };
};

}  // namespace vt::gen::fighter
