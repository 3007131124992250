// The guest code of the hit resolution (0x88008cbc to 0x8800a73f, without the spark spawner at
// 0x8800a398..0x8800a52b), written once as blocks keyed by the pc at which each begins. Every
// function that holds this code (gen/hit/code.md) runs it through run_from(), from the block of
// its own entry, on the kit's block runner, which makes the service check of a backward transfer.
#pragma once

#include "gen/guest.h"

namespace vt::gen::hit {

// Values that blocks of several files test.
inline constexpr u32 kProjectileType = 18;  // the record type of a fighter's projectile
inline constexpr u32 kAirReaction20 = 20;  // the airborne reaction that takes a fixed launch
inline constexpr u32 kAirReaction20KnockedOut = 240;  // the same after a knock-out

class ResolutionCode : public kit::Routine<0x88008bb0, 0x8800a740> {
 public:
  using Routine::Routine;

  // The blocks, by their first pc; a block that a call returns to begins at the return address.
  static constexpr u32 kEntry = 0x88008cbc;  // ra saved, last hit cleared, the walk set up
  static constexpr u32 kFrameCount = 0x88008cd8;  // the entry's frame count read and counted down
  static constexpr u32 kFrameStore = 0x88008cf0;  // the count stored, attacker, owner, first target
  static constexpr u32 kTarget = 0x88008d1c;  // the target's skips
  static constexpr u32 kLastFrame = 0x88008d40;  // the attack's last frame, the forced contact
  static constexpr u32 kDistance = 0x88008d80;  // the rounded distance test and its square root
  static constexpr u32 kOrientation = 0x88008dd0;  // the two orientation flags
  static constexpr u32 kHurtSet = 0x88008e00;  // the target's hurt polygon chosen
  static constexpr u32 kPointLoop = 0x88008e60;  // one polygon's points into edge records
  static constexpr u32 kOwnAttack = 0x88008f04;  // the target's own attack as a second polygon
  static constexpr u32 kPlacing = 0x88008f58;  // the target placed at the distance, lines computed
  static constexpr u32 kAttackSetup = 0x88008fd0;  // the first attack edge
  static constexpr u32 kAttackEdge = 0x88008fe0;  // one attack edge's line and box
  static constexpr u32 kTargetEdge = 0x88009100;  // one attack edge against one target edge
  static constexpr u32 kExit = 0x880091dc;  // ra reloaded, back to the caller
  static constexpr u32 kAccept = 0x880091e8;  // contact acceptance: the stamp age, fight running
  static constexpr u32 kAcceptRules = 0x88009204;  // level, contact table, the mutual-strike rules
  static constexpr u32 kAttackerKind = 0x880092f0;  // fighter or projectile: owner and reflection
  static constexpr u32 kHitSetup = 0x880094a0;  // the entry spent
  static constexpr u32 kHitCredit = 0x880094b0;  // the credited fighter, the descriptors, the kind of hit
  static constexpr u32 kAbsorbed = 0x880095b0;  // an absorbed hit counted, its effect entry
  static constexpr u32 kAbsorbedSound = 0x880095e8;  // its sound
  static constexpr u32 kAbsorbedDone = 0x880095f4;  // ra and t5 back from the stack
  static constexpr u32 kBuilt = 0x88009610;  // the built descriptor
  static constexpr u32 kFullHit = 0x880096c0;  // the damage base, the countdown, the combo
  static constexpr u32 kReaction = 0x880097e0;  // the reaction choice and its start
  static constexpr u32 kAfterReaction = 0x880098f0;  // a character-3 target's absorbing ended
  static constexpr u32 kNoDamageTest = 0x88009914;  // absorbed hits take no damage; kRecOutFlags, kRecDrift
  static constexpr u32 kBaseDamage = 0x88009944;  // the whole and the extra part of the damage
  static constexpr u32 kDamage = 0x88009a00;  // the damage scaled, the counters, the vitality
  static constexpr u32 kVitalitySign = 0x88009c5c;  // knock-out or standing; a projectile's heavy combo
  static constexpr u32 kKnockedOut = 0x88009cfc;  // vitality 0, reaction 18
  static constexpr u32 kKnockOutAlternate = 0x88009d28;  // the built descriptor's alternate
  static constexpr u32 kAlternate = 0x88009d44;  // the alternate descriptor and its reaction
  static constexpr u32 kAlternateDone = 0x88009dc8;  // a2 and ra back from the stack
  static constexpr u32 kKnockOutFollowUp = 0x88009ddc;  // the knock-out recorded
  static constexpr u32 kStunCheck = 0x88009e98;  // the stun and exhaustion counters
  static constexpr u32 kStunReaction = 0x88009ed0;  // the stun descriptor and its reaction
  static constexpr u32 kCountdownValue = 0x88009ef4;  // the countdown request, the effects' descriptor
  static constexpr u32 kLaunch = 0x88009f34;  // the target's launch and push
  static constexpr u32 kDamping = 0x8800a0f4;  // a flying attack's pushes damped
  static constexpr u32 kPushDirection = 0x8800a140;  // the push direction, the rotation
  static constexpr u32 kRotated = 0x8800a214;  // the registers back from the rotation's frame
  static constexpr u32 kPushStore = 0x8800a240;  // the target's direction, the attacker's follow-up
  static constexpr u32 kAttackerLaunch = 0x8800a2c4;  // the attacker's own launch
  static constexpr u32 kEffects = 0x8800a2e4;  // the target's effect bytes
  static constexpr u32 kSpark = 0x8800a37c;  // the spark (calls the spawner)
  static constexpr u32 kSparkDone = 0x8800a390;  // over the spawner's code
  static constexpr u32 kThrown = 0x8800a52c;  // the effects' descriptor back, a type-20 record?
  static constexpr u32 kThrownRecord = 0x8800a554;  // the type-20 record set up
  static constexpr u32 kSounds = 0x8800a630;  // the random draw
  static constexpr u32 kTargetSound = 0x8800a65c;  // the target's character sound
  static constexpr u32 kAttackerSound = 0x8800a67c;  // the attacker's character sound
  static constexpr u32 kPoints = 0x8800a6a4;  // the forced-contact word cleared, the hit's points
  static constexpr u32 kNextEntry = 0x8800a718;  // next attack entry (also after a hit)
  static constexpr u32 kNextTargetEdge = 0x8800a724;  // next target edge
  static constexpr u32 kNextAttackEdge = 0x8800a730;  // next attack edge
  static constexpr u32 kNextTarget = 0x8800a738;  // next target

  // Runs the code from `block` until it leaves: back to the caller, or wherever a callee that
  // did not come back has sent the guest.
  kit::Exit run_from(u32 block);

 private:
  // Each block returns where the code goes on: the next block, a branch to one, or a call that
  // returns to one.
  Transfer entry();
  Transfer frame_count();
  Transfer frame_store();
  Transfer target();
  Transfer last_frame();
  Transfer distance();
  Transfer orientation();
  Transfer hurt_set();
  Transfer point_loop();
  Transfer own_attack();
  Transfer placing();
  Transfer attack_setup();
  Transfer attack_edge();
  Transfer target_edge();
  Transfer finish();
  Transfer accept();
  Transfer accept_rules();
  Transfer attacker_kind();
  Transfer hit_setup();
  Transfer hit_credit();
  Transfer absorbed();
  Transfer absorbed_sound();
  Transfer absorbed_done();
  Transfer built();
  Transfer full_hit();
  Transfer reaction();
  Transfer after_reaction();
  Transfer no_damage_test();
  Transfer base_damage();
  Transfer damage();
  Transfer vitality_sign();
  Transfer knocked_out();
  Transfer knock_out_alternate();
  Transfer alternate();
  Transfer alternate_done();
  Transfer knock_out_follow_up();
  Transfer stun_check();
  Transfer stun_reaction();
  Transfer countdown_value();
  Transfer launch();
  Transfer damping();
  Transfer push_direction();
  Transfer rotated();
  Transfer push_store();
  Transfer attacker_launch();
  Transfer effects();
  Transfer spark();
  Transfer thrown();
  Transfer thrown_record();
  Transfer sounds();
  Transfer target_sound();
  Transfer attacker_sound();
  Transfer points();
  Transfer next_entry();
  Transfer next_target_edge();
  Transfer next_attack_edge();
  Transfer next_target();

  // One polygon point at s4 + 1 (x) and s4 + 2 (y) into s6 and s7, mirrored by t0, biased by s1,
  // its height taken from s5; the loads report pcs `pc` and `pc` + 8.
  void read_point(u32 offset, u32 pc);
  // s0 and s2 = the s16 at `first` and at `second`, in ascending order (reloaded the other way
  // round when they are not); the loads report pcs `pc`, `pc` + 4 and `pc` + 16, `pc` + 20.
  void ordered_pair(u32 first, u32 second, u32 pc);
  void line();

  static constexpr kit::Block<ResolutionCode> kBlocks[] = {
      {kEntry, &ResolutionCode::entry, "entry"},
      {kFrameCount, &ResolutionCode::frame_count, "frame count"},
      {kFrameStore, &ResolutionCode::frame_store, "frame store"},
      {kTarget, &ResolutionCode::target, "target"},
      {kLastFrame, &ResolutionCode::last_frame, "last frame"},
      {kDistance, &ResolutionCode::distance, "distance"},
      {kOrientation, &ResolutionCode::orientation, "orientation"},
      {kHurtSet, &ResolutionCode::hurt_set, "hurt set"},
      {kPointLoop, &ResolutionCode::point_loop, "point loop"},
      {kOwnAttack, &ResolutionCode::own_attack, "own attack"},
      {kPlacing, &ResolutionCode::placing, "placing"},
      {kAttackSetup, &ResolutionCode::attack_setup, "attack setup"},
      {kAttackEdge, &ResolutionCode::attack_edge, "attack edge"},
      {kTargetEdge, &ResolutionCode::target_edge, "target edge"},
      {kExit, &ResolutionCode::finish, "exit"},
      {kAccept, &ResolutionCode::accept, "accept"},
      {kAcceptRules, &ResolutionCode::accept_rules, "accept rules"},
      {kAttackerKind, &ResolutionCode::attacker_kind, "attacker kind"},
      {kHitSetup, &ResolutionCode::hit_setup, "hit setup"},
      {kHitCredit, &ResolutionCode::hit_credit, "hit credit"},
      {kAbsorbed, &ResolutionCode::absorbed, "absorbed"},
      {kAbsorbedSound, &ResolutionCode::absorbed_sound, "absorbed sound"},
      {kAbsorbedDone, &ResolutionCode::absorbed_done, "absorbed done"},
      {kBuilt, &ResolutionCode::built, "built"},
      {kFullHit, &ResolutionCode::full_hit, "full hit"},
      {kReaction, &ResolutionCode::reaction, "reaction"},
      {kAfterReaction, &ResolutionCode::after_reaction, "after reaction"},
      {kNoDamageTest, &ResolutionCode::no_damage_test, "no damage test"},
      {kBaseDamage, &ResolutionCode::base_damage, "base damage"},
      {kDamage, &ResolutionCode::damage, "damage"},
      {kVitalitySign, &ResolutionCode::vitality_sign, "vitality sign"},
      {kKnockedOut, &ResolutionCode::knocked_out, "knocked out"},
      {kKnockOutAlternate, &ResolutionCode::knock_out_alternate, "knock out alternate"},
      {kAlternate, &ResolutionCode::alternate, "alternate"},
      {kAlternateDone, &ResolutionCode::alternate_done, "alternate done"},
      {kKnockOutFollowUp, &ResolutionCode::knock_out_follow_up, "knock out follow up"},
      {kStunCheck, &ResolutionCode::stun_check, "stun check"},
      {kStunReaction, &ResolutionCode::stun_reaction, "stun reaction"},
      {kCountdownValue, &ResolutionCode::countdown_value, "countdown value"},
      {kLaunch, &ResolutionCode::launch, "launch"},
      {kDamping, &ResolutionCode::damping, "damping"},
      {kPushDirection, &ResolutionCode::push_direction, "push direction"},
      {kRotated, &ResolutionCode::rotated, "rotated"},
      {kPushStore, &ResolutionCode::push_store, "push store"},
      {kAttackerLaunch, &ResolutionCode::attacker_launch, "attacker launch"},
      {kEffects, &ResolutionCode::effects, "effects"},
      {kSpark, &ResolutionCode::spark, "spark"},
      {kSparkDone, &kit::go_to<2, kThrown, 0x8800a390>, "over the spawner's code"},
      {kThrown, &ResolutionCode::thrown, "thrown"},
      {kThrownRecord, &ResolutionCode::thrown_record, "thrown record"},
      {kSounds, &ResolutionCode::sounds, "sounds"},
      {kTargetSound, &ResolutionCode::target_sound, "target sound"},
      {kAttackerSound, &ResolutionCode::attacker_sound, "attacker sound"},
      {kPoints, &ResolutionCode::points, "points"},
      {kNextEntry, &ResolutionCode::next_entry, "next entry"},
      {kNextTargetEdge, &ResolutionCode::next_target_edge, "next target edge"},
      {kNextAttackEdge, &ResolutionCode::next_attack_edge, "next attack edge"},
      {kNextTarget, &ResolutionCode::next_target, "next target"},
  };
};

}  // namespace vt::gen::hit
