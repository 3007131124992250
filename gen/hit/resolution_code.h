// The guest code of the hit resolution (0x88008cbc to 0x8800a73f, without the spark spawner at
// 0x8800a398..0x8800a52b), written once as blocks keyed by the pc at which each begins. Every
// function that holds this code (gen/hit/code.md) runs it through run_from(), from the block of
// its own entry; each transfer between blocks goes through the same runner, which makes the
// service check of a backward one.
#pragma once

#include "gen/guest.h"

namespace vt::gen::hit {

class ResolutionCode : public kit::Routine<0x88008bb0, 0x8800a740> {
 public:
  using Routine::Routine;

  // The blocks, by their first pc; a block that a call returns to begins at the return address.
  static constexpr u32 kEntry = 0x88008cbc;  // ra saved, last hit cleared, the walk set up
  static constexpr u32 kCount = 0x88008cd8;  // the entry's frame count read and counted down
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
  static constexpr u32 kNoDamageTest = 0x88009914;  // absorbed hits take no damage; +149 and +151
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
  static constexpr u32 kSoundsDone = 0x8800a6a4;  // the forced-contact word cleared
  static constexpr u32 kPoints = 0x8800a6ac;  // the hit's points
  static constexpr u32 kNextEntry = 0x8800a718;  // next attack entry (also after a hit)
  static constexpr u32 kNextTargetEdge = 0x8800a724;  // next target edge
  static constexpr u32 kNextAttackEdge = 0x8800a730;  // next attack edge
  static constexpr u32 kNextTarget = 0x8800a738;  // next target

  // Runs the code from `block` until it leaves: back to the caller, or wherever a callee that
  // did not come back has sent the guest.
  kit::Exit run_from(u32 block);

 private:
  using Next = Transfer;

  void entry();
  Next count();
  void frame_store();
  Next target();
  Next last_frame();
  Next distance();
  void orientation();
  Next hurt_set();
  Next point_loop();
  Next own_attack();
  void placing();
  Next attack_setup();
  Next attack_edge();
  Next target_edge();
  Next accept();
  Next accept_rules();
  Next attacker_kind();
  void hit_setup();
  Next hit_credit();
  Next absorbed();
  void absorbed_sound();
  void absorbed_done();
  void built();
  Next full_hit();
  Next reaction();
  void after_reaction();
  Next no_damage_test();
  void base_damage();
  void damage();
  Next vitality_sign();
  Next knocked_out();
  Next knock_out_alternate();
  Next alternate();
  Next alternate_done();
  Next knock_out_follow_up();
  Next stun_check();
  Next stun_reaction();
  void countdown_value();
  void launch();
  void damping();
  Next push_direction();
  void rotated();
  void push_store();
  void attacker_launch();
  void effects();
  Next spark();
  Next thrown();
  void thrown_record();
  Next sounds();
  void target_sound();
  void attacker_sound();
  void points();
  Next next_target_edge();
  Next next_attack_edge();
  Next next_target();
  Next next_entry();

  // One polygon point at s4 + 1 (x) and s4 + 2 (y) into s6 and s7, mirrored by t0, biased by s1,
  // its height taken from s5; the loads report pcs `pc` and `pc` + 4.
  void read_point(u32 offset, u32 pc);
  // s0 and s2 = the s16 at `first` and at `second`, in ascending order (reloaded the other way
  // round when they are not); the loads report pcs `pc`, `pc` + 4 and `pc` + 16, `pc` + 20.
  void ordered_pair(u32 first, u32 second, u32 pc);
  void line();
};

}  // namespace vt::gen::hit
