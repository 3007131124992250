// The hit resolution's contact acceptance, hit set-up and damage: the rejection rules, projectile
// owners and reflection, the credited fighter, absorbed and reduced hits with the built
// descriptor, the combo count and scale, the reaction choice, and the damage and vitality with
// the stun and exhaustion counters.
#include <algorithm>
#include <vector>

#include "tests/gen/hit/resolution_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::hit_test {
namespace hit_acceptance_test {

// Where a hit goes after its set-up: the reactions (after the damage) or straight to the launch.
constexpr u32 kReactionsPc = 0x88009c5c;
constexpr u32 kLaunchPc = 0x88009f34;
constexpr u32 kSecondBar = 143;

class HitAccept : public HitResolution {
 public:
  // For the set-up functions of the case tables.
  using GuestTest::poke16;
  using GuestTest::poke32;
  using GuestTest::poke8;

 protected:
  // The attack of record 0 crosses the top of record 1's square hurt polygon.
  void geometric_attack(u8 descriptor_number = 0) {
    square_target();
    attack(0, 0, 0, 10, {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}}, descriptor_number);
  }
};

TEST_F(HitAccept, ContactsAreRejectedByEachRule) {
  struct Case {
    const char* name;
    void (*prepare)(HitAccept&);
    bool lands;
  };
  const Case cases[] = {
      {"lands", [](HitAccept&) {}, true},
      {"fight over", [](HitAccept& t) { t.poke32(kRoundTimer, 0); }, false},
      {"round timer low byte only", [](HitAccept& t) { t.poke32(kRoundTimer, 0x100); }, true},
      {"level 0", [](HitAccept& t) { t.poke8(record(0) + 138, 0); }, false},
      {"contact table 0", [](HitAccept& t) { t.poke8(record(1) + kRecTargetClass, 3); }, false},
      {"level 0 with the mark byte", [](HitAccept& t) {
         t.poke8(record(0) + 138, 0);
         t.poke8(kFightMarkByte, 1);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kRoundTimer, 0x000909c0);
    poke8(record(0) + 138, 1);
    poke8(record(1) + kRecTargetClass, 0);
    poke8(kFightMarkByte, 0);
    poke16(record(1) + 84, kFull);
    geometric_attack();
    c.prepare(*this);
    const Result result = pass();
    EXPECT_TRUE(returned(result));
    EXPECT_EQ(accepted(result), c.lands);
    EXPECT_EQ(peek8(entry(0) + kAttackFrames), c.lands ? 0 : 9);
    // Every contact stamps the attacker's frames since its attack started.
    EXPECT_EQ(peek8(record(0) + 195), 0) << "frames since the attacker's stamp";
  }
}

// Two fighters of one strike group with equal levels: the target's own live entry and an earlier
// stamp make the attack skip it; on the target's own attack edges equal stamps go by the frame
// counter's parity (record 1 is hit on even frames).
TEST_F(HitAccept, MutualStrikesFollowTheStampsAndTheFrameParity) {
  struct Case {
    const char* name;
    u8 group0, group1;
    u16 stamp0, stamp1;
    u32 frame;
    bool own_edges;  // the crossing is on the target's own attack, not its hurt polygon
    bool lands;
  };
  const Case cases[] = {
      {"same group, target earlier", 1, 1, 50, 40, 60, false, false},
      {"same group, target later", 1, 1, 50, 60, 60, false, true},
      {"no group", 0, 0, 50, 40, 60, false, true},
      {"own edge, target later", 0, 0, 50, 60, 60, true, false},
      {"own edge, target earlier", 0, 0, 50, 40, 60, true, true},
      {"own edge, equal, even frame", 0, 0, 50, 50, 60, true, true},
      {"own edge, equal, odd frame", 0, 0, 50, 50, 61, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_edges(0xaa);
    poke8(record(0) + kRecStrikeGroup, c.group0);
    poke8(record(1) + kRecStrikeGroup, c.group1);
    poke16(record(0) + 246, c.stamp0);
    poke16(record(1) + 246, c.stamp1);
    poke32(kFrameCounter, c.frame);
    poke8(record(1) + 138, 1);
    poke16(record(1) + 84, kFull);
    // The target's own attack, live (entry 1); record 0 cannot be hit by it.
    poke8(record(0) + kRecHitParameter, 1);
    poke32(record(1) + kRecAttackEntry, entry(1));
    if (c.own_edges) {
      hurt_set(0, {{-100, 0}, {-90, 0}, {-90, 10}, {-100, 10}});
      attack(1, 1, 1, 240, {{-20, 0}, {20, 0}, {20, 40}, {-20, 40}});
      poke8(kContactTable + 20 + 1, 1);
    } else {
      square_target();
      attack(1, 1, 1, 240, far_corners());
    }
    attack(0, 0, 0, 10, {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}});
    const Result result = pass();
    EXPECT_TRUE(returned(result));
    EXPECT_EQ(accepted(result), c.lands);
    if (!c.lands) {
      EXPECT_TRUE(returned(result));
    }
    EXPECT_EQ(peek8(record(0) + 195), static_cast<u8>(c.frame - c.stamp0));
  }
}

TEST_F(HitAccept, ProjectilesSpareTheirOwnerAndAreReflected) {
  const u32 shot = record(2);
  poke8(shot + kRecState, 18);
  poke8(shot + 138, 1);
  poke8(shot + kRecOwner, 0);
  poke8(shot + kRecCharacter, 0);
  poke32(shot + kRecAxisPosition, static_cast<u32>(-0x100));
  struct Case {
    const char* name;
    u8 owner;
    u8 shot_class;
    u8 reflection;
    u16 speed;
    u8 target_type, target_out, target_mark;
    bool lands;
    bool spent;
  };
  const Case cases[] = {
      {"lands", 0, 5, 0, 0x1000, 0, 0, 0, true, true},
      {"owner", 1, 5, 0, 0x1000, 0, 0, 0, false, false},
      {"type 7 in state 9", 0, 5, 0, 0x1000, 7, 9, 0, false, false},
      {"type 7 in state 8", 0, 5, 0, 0x1000, 7, 8, 0, true, true},
      {"class 10 stays live", 0, 10, 0, 0x1000, 0, 0, 0, true, false},
      {"class 11 stays live", 0, 11, 0, 0x1000, 0, 0, 5, true, false},
      {"class 11 mark 2", 0, 11, 0, 0x1000, 0, 0, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(shot + kRecOwner, c.owner);
    poke8(shot + kRecClass, c.shot_class);
    poke8(shot + 56, 0);
    poke8(record(1) + kRecState, c.target_type);
    poke8(record(1) + kRecOutFlags, c.target_out);
    poke8(record(1) + 196, c.target_mark);
    poke16(record(1) + 84, kFull);
    poke8(record(0) + kRecHitParameter, 1);  // only record 1 is a target
    square_target();
    hurt_set(0, {{-20, 0}, {20, 0}, {20, 40}, {-20, 40}}, {}, kOtherHurtSets);
    // The entry counts for fighter 0; the projectile's own owner byte decides.
    attack(0, 2, 0, 10, {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}});
    const Result result = pass();
    EXPECT_TRUE(returned(result));
    EXPECT_EQ(accepted(result), c.lands);
    EXPECT_EQ(peek8(entry(0) + kAttackFrames), c.spent ? 0 : 9);
    EXPECT_EQ(peek8(shot + 56), c.shot_class == 10 && c.lands ? 1 : 0);
    if (c.lands) {
      EXPECT_EQ(peek32(kReactionTakenFlag), record(c.owner));
    }
  }

  // A reflecting target sends the projectile back: faster (at most 0x1800), the other way, and
  // now the other fighter's; later crossings of the pass find the target as its owner.
  for (auto [factor, speed, expected] : {std::tuple<u8, u16, u16>{128, 0x1000, 0x1800}, {32, 0x1000, 0x800}}) {
    SCOPED_TRACE(factor);
    poke8(shot + kRecOwner, 0);
    poke8(shot + kRecClass, 5);
    poke8(record(1) + kRecState, 0);
    poke8(record(1) + kRecReflection, factor);
    poke16(shot + 132, speed);
    poke16(shot + 124, 100);
    poke16(shot + 128, static_cast<u16>(-50));
    poke8(shot + kRecFacing, 2);
    attack(0, 2, 0, 10, {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}});
    EXPECT_TRUE(returned(pass()));
    EXPECT_EQ(peek16(shot + 132), expected);
    EXPECT_EQ(static_cast<s16>(peek16(shot + 124)), -100);
    EXPECT_EQ(static_cast<s16>(peek16(shot + 128)), 50);
    EXPECT_EQ(static_cast<s8>(peek8(shot + kRecFacing)), -2);
    EXPECT_EQ(peek8(entry(0) + kAttackOwner), 1);
    EXPECT_EQ(peek8(shot + kRecOwner), 1);
    EXPECT_EQ(peek8(entry(0) + kAttackFrames), 9);
  }
  poke8(shot + kRecOwner, 0);
  poke8(shot + kRecClass, 11);
  poke8(shot + 56, 0);
  attack(0, 2, 0, 10, {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}});
  EXPECT_TRUE(returned(pass()));
  EXPECT_EQ(peek8(shot + 56), 1) << "a class-11 projectile is stopped, not reflected";
  EXPECT_EQ(peek8(shot + kRecOwner), 0);
}

TEST_F(HitAccept, TheHitIsCreditedAndItsDescriptorsChosen) {
  poke8(record(0) + 30, 77);
  poke32(record(0) + 212, 0x12345678);
  poke8(record(0) + kRecFlags, 0x05);
  poke32(kFallOutRecord, 0x99);
  poke8(descriptor(2) + kDescCountdown, 0x85);
  poke32(kRenderParamBytes, 0xffffffff);
  poke16(kDelayedThreat, 0xffff);
  geometric_attack(2);
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(peek32(kLastHitEntry), entry(0));
  EXPECT_EQ(peek32(kReactionTakenFlag), record(0));
  EXPECT_EQ(peek8(record(0) + 29), 77);
  EXPECT_EQ(peek32(record(0) + 212), 0u);
  EXPECT_EQ(peek8(record(0) + 225), 200);
  EXPECT_EQ(peek8(record(0) + kRecFlags), 0xc5);
  EXPECT_EQ(peek32(kDescriptorBase), kDescriptors);
  EXPECT_EQ(peek32(kStunDescriptor), descriptor(5));
  EXPECT_EQ(peek32(kChosenDescriptor), descriptor(2));
  EXPECT_EQ(peek32(kDescriptorInUse), descriptor(2));
  EXPECT_EQ(peek32(kFallOutRecord), record(1)) << "descriptor byte +23 bit 7 records the target";
  EXPECT_EQ(peek32(kRenderParamBytes), 0u);
  EXPECT_EQ(peek16(kDelayedThreat), 0);
  EXPECT_EQ(peek8(kFreezeRequest), 5);
  EXPECT_EQ(reg32(R::fp), record(1));
  EXPECT_EQ(reg32(R::t4), record(0));
  EXPECT_EQ(reg32(R::t5), descriptor(2));
  EXPECT_EQ(reg32(R::sp), kStack);
}

// Absorbed hits count up to six with an effect entry and a sound each; reduced hits and the
// special phase use the built descriptor.
TEST_F(HitAccept, AbsorbedAndReducedHitsUseTheBuiltDescriptor) {
  const u8 source[32] = {9, 10, 0, 4, 0x55, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                         17, 18, 19, 0x80, 21, 22, 23, 24, 0xf7, 0xfd, 0x33, 27, 28, 0x29, 30, 31};
  write_bytes(descriptor(1), std::vector<u8>(source, source + 32));
  const std::vector<u8> built = {255, 30, 0, 4, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 20, 0, 0, 0, 0, 0, 7, 0xfd, 0x33, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    u8 absorbing, absorbed, limit;
    u8 special, flags;
    u32 stop;
    u8 absorbed_after, absorbed_flag, limit_after;
    bool built, effect_calls;
  };
  const Case cases[] = {
      {"first absorbed", 1, 0, 7, 0, 0, kLaunchPc, 1, 1, 0, true, true},
      {"fifth absorbed", 1, 4, 7, 0, 0, kLaunchPc, 5, 5, 0, true, true},
      {"sixth held", 1, 5, 0, 0, 0, kLaunchPc, 5, 6, 0, true, false},
      {"sixth lands", 1, 5, 7, 0, 0, kReactionsPc, 5, 0, 255, false, false},
      {"special phase", 0, 0, 7, 10, 0, kLaunchPc, 0, 0, 7, true, false},
      {"reduced by the table", 0, 0, 7, 0, 8, kReactionsPc, 0, 0, 7, true, false},
  };
  poke8(kReducedHitTable + 8 * 0 + 3, 1);  // row 0, column 3
  // The effect allocator changes t5 (and the sound ra), which the absorbed path keeps.
  stub(func_88007878, [](Context& c) { c.gpr[R::t5] = 0x1234; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 t = record(1);
    poke8(t + 186, c.absorbing);
    poke8(t + 187, c.absorbed);
    poke8(t + 245, c.limit);
    poke8(t + kRecSpecialPhase, c.special);
    poke8(t + kRecFlags, c.flags);
    poke8(t + kRecAltParam, 3);
    poke16(t + 84, kFull);
    fill_edges(0xaa);
    for (u32 i = 0; i < 32; ++i) poke8(kBuiltDescriptor + i, 0xee);
    poke8(descriptor(1) + kDescAbsorb, c.flags == 8 ? 0x00 : 0x80);
    const std::size_t effects = calls_of(func_88007878).size();
    geometric_attack(1);
    const Result result = pass();
    ASSERT_TRUE(returned(result));
    EXPECT_EQ(peek16(t + 84) < kFull, c.stop == kReactionsPc) << "only hits that reach the reactions take damage";
    EXPECT_EQ(peek8(t + 187), c.absorbed_after);
    EXPECT_EQ(peek8(kRenderParamBytes + kHitAbsorbed), c.absorbed_flag);
    EXPECT_EQ(peek8(t + 245), c.limit_after);
    EXPECT_EQ(peek8(kRenderParamBytes + kHitBuilt), c.built ? 1 : 0);
    EXPECT_EQ(calls_of(func_88007878).size() - effects, c.effect_calls ? 1u : 0u);
    EXPECT_EQ(reg32(R::sp), kStack);
    if (c.built) {
      EXPECT_EQ(read_bytes(kBuiltDescriptor, 32), built);
      EXPECT_EQ(reg32(R::t5), kBuiltDescriptor);
      EXPECT_EQ(peek8(t + 70), 12);
      EXPECT_EQ(peek8(kFreezeRequest), 3);
      EXPECT_EQ(peek8(record(0) + kRecFlags), 0x40) << "the attacker's bit 7 taken back";
    }
  }
  // The absorbed hit's calls: the effect entry at the target, then sound 301 for it, with ra and
  // t5 kept on the stack.
  const auto& sounds = calls_of(func_88003dc0);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].reg(R::a0), 301u);
  EXPECT_EQ(static_cast<u32>(sounds[0].reg(R::fp)), record(1));
  EXPECT_EQ(static_cast<u32>(sounds[0].reg(R::ra)), 0x880095f4u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_88007878)[0].reg(R::ra)), 0x880095e8u);
}

// The combo count of the credited fighter: a new combo starts at 1, a continued one counts on up
// to 80 (not with descriptor +12 bit 7), +185 counts down, and the scale comes by the count (the
// player's table begins 48 entries into the other, so high counts read into it).
TEST_F(HitAccept, TheComboCountsAndScales) {
  struct Case {
    const char* name;
    u8 continues, count, keep, countdown;
    bool player;
    u8 expected, countdown_after;
    u16 scale, threshold;
  };
  const Case cases[] = {
      {"first hit", 0, 9, 0, 4, false, 1, 4, 0x101, kFull - 0x3000},
      {"first hit of the player", 0, 9, 0, 4, true, 1, 4, 0x201, kFull - 0x5000},
      {"continued", 1, 3, 0, 4, false, 4, 3, 0x104, 0x1111},
      {"continued from 0", 1, 0, 0, 4, false, 1, 4, 0x101, kFull - 0x3000},
      {"capped", 1, 80, 0, 0, false, 80, 0, 0x220, 0x1111},
      {"kept", 1, 3, 0x80, 4, false, 3, 4, 0x103, 0x1111},
  };
  for (u32 n = 0; n <= 80; ++n) poke16(kComboScaleTable + 2 * n, static_cast<u16>(0x100 + n));
  for (u32 n = 0; n <= 80; ++n) poke16(kPlayerComboScaleTable + 2 * n, static_cast<u16>(0x200 + n));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(record(1) + kRecPrevFlags, c.continues);
    poke8(record(0) + kRecCount, c.count);
    poke8(record(1) + 185, c.countdown);
    poke16(record(1) + 250, 0x1111);
    poke16(record(1) + 84, kFull);
    poke32(kFocusFighterAddress, c.player ? record(1) : 0);
    poke8(descriptor(0) + kDescStun, c.keep);
    forced_attack();
    ASSERT_TRUE(returned(pass()));
    EXPECT_EQ(peek8(record(0) + kRecCount), c.expected);
    EXPECT_EQ(peek8(kComboCount), c.expected);
    EXPECT_EQ(peek16(kComboScale), c.scale);
    EXPECT_EQ(peek8(record(1) + 185), c.countdown_after);
    EXPECT_EQ(peek16(record(1) + 250), c.threshold);
  }
}

TEST_F(HitAccept, TheReactionFollowsThePosture) {
  for (u32 n = 0; n < 4; ++n) {
    poke8(descriptor(n) + kDescReaction, static_cast<u8>(10 + n));
    poke8(descriptor(n) + kDescAltReaction, static_cast<u8>(20 + n));
    poke8(descriptor(n) + kDescComboReaction, static_cast<u8>(30 + n));
    poke8(descriptor(n) + kDescAirReaction, static_cast<u8>(40 + n));
  }
  poke8(descriptor(1) + kDescAirReaction, 0x83);  // on to descriptor 3
  struct Case {
    const char* name;
    u8 number;
    s32 above, velocity;
    u8 flags, continues, count;
    u32 a2;
    u32 chosen;
    u8 airborne;
  };
  const Case cases[] = {
      {"standing", 0, 0xc00, 0x100, 0, 0, 0, 10, 0, 0},
      {"alternative", 0, 0, 0, 1, 0, 0, 20, 0, 0},
      {"combo", 0, 0, 0, 1, 1, 1, 30, 0, 0},
      {"high", 0, 0xc01, 0, 0, 0, 0, 40, 0, 1},
      {"rising", 0, 0, 0x101, 0, 0, 0, 40, 0, 1},
      {"chained", 1, 0x5000, 0, 0, 0, 0, 43, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(record(1) + kRecAboveGround, static_cast<u32>(c.above));
    poke32(record(1) + kRecVelocity, static_cast<u32>(c.velocity));
    poke8(record(1) + kRecFlags, c.flags);
    poke8(record(1) + kRecPrevFlags, c.continues);
    poke8(record(1) + 46, 9);
    poke8(record(0) + kRecCount, c.count);
    poke16(record(1) + 84, kFull);
    const std::size_t calls = calls_of(func_88006598).size();
    forced_attack(c.number);
    ASSERT_TRUE(returned(pass()));
    ASSERT_EQ(calls_of(func_88006598).size(), calls + 1);
    const auto& call = calls_of(func_88006598).back();
    EXPECT_EQ(static_cast<u32>(call.reg(R::a2)), c.a2);
    EXPECT_EQ(static_cast<u32>(call.reg(R::fp)), record(1));
    EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x880098f0u);
    EXPECT_EQ(peek8(kDelayedThreat), c.airborne);
    EXPECT_EQ(peek8(kAirborneReaction), c.airborne ? c.a2 : 0);
    EXPECT_EQ(peek32(kChosenDescriptor), descriptor(c.chosen != 0 ? c.chosen : c.number));
    EXPECT_EQ(peek8(record(1) + 46), c.airborne || c.continues ? 9 : 0);
  }
  // No reaction (255): no call, and a character-3 target whose sixth absorbed hit landed stops
  // absorbing after a reaction.
  poke8(descriptor(2) + kDescReaction, 255);
  const std::size_t calls = calls_of(func_88006598).size();
  forced_attack(2);
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(calls_of(func_88006598).size(), calls);
  poke8(record(1) + kRecState, 3);
  poke8(record(1) + 245, 255);
  forced_attack(0);
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(peek8(record(1) + 245), 0);
  EXPECT_EQ(peek32(record(1) + kRecScript), kAbsorbEndScript);
}

// The worked example: damage 10, no extra part, factor 256, combo scale 256: 3200 in 8.8 after
// the base multiplier, 12 whole units after the factor, 3072 taken off.
TEST_F(HitAccept, TheDamageOfTheWorkedExample) {
  forced_attack();
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(peek16(record(1) + 84), 27648);
  EXPECT_EQ(reg(R::a2), 3072u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::t3), kAttackTableEnd);
  EXPECT_EQ(reg32(R::t4), record(0));
  EXPECT_EQ(reg32(R::t5), descriptor(0));
}

TEST_F(HitAccept, VitalityCases) {
  struct Case {
    const char* name;
    u16 vitality, other;
    u8 bar, other_bar;
    void (*prepare)(HitAccept&);
    s32 after;  // the new vitality, signed (a knock-out stores 0)
  };
  const Case cases[] = {
      {"both second bars, 0x4000 behind: 208", 0x3000, 0x7000, 1, 1, nullptr, 0x3000 - 2560},
      {"both second bars, 0x5000 ahead: 320", 0x6000, 0x1000, 1, 1, nullptr, 0x6000 - 3840},
      {"first bar ahead: 288", 0x1000, 0x7000, 0, 1, nullptr, 0x1000 - 3584},
      {"first bar behind: 256", 0x1000, 0x7800, 0, 0, nullptr, 0x1000 - 3072},
      {"doubled", kFull, kFull, 0, 0, [](HitAccept& t) { t.poke8(record(0) + 228, 15); }, kFull - 6400},
      {"not doubled at 14", kFull, kFull, 0, 0, [](HitAccept& t) { t.poke8(record(0) + 228, 14); }, kFull - 3072},
      {"halved", kFull, kFull, 0, 0, [](HitAccept& t) { t.poke8(record(1) + 223, 1); }, kFull - 1536},
      {"screen effect", kFull, kFull, 0, 0, [](HitAccept& t) { t.poke8(kFightFlag, 1); }, kFull - 0x3000},
      {"special mode floor", kFull, kFull, 0, 0, [](HitAccept& t) {
         t.poke16(kFightHaltWord, 2);
         t.poke8(descriptor(0) + kDescDamage, 0);
       }, kFull - 0x200},
      {"player, offset 0", kFull, kFull, 0, 0, [](HitAccept& t) { t.poke32(kFocusFighterAddress, record(1)); }, kFull - 3840},
      {"player, offset 11", kFull, kFull, 0, 0, [](HitAccept& t) {
         t.poke32(kFocusFighterAddress, record(1));
         t.poke8(kOpponentStrength, 11);
       }, kFull - 4608},
      {"combo scale 128", kFull, kFull, 0, 0, [](HitAccept& t) { t.poke16(kComboScaleTable + 2, 128); }, kFull - 1536},
      {"below the combo threshold", kFull, kFull, 0, 0, [](HitAccept& t) {
         t.poke8(record(1) + kRecPrevFlags, 1);
         t.poke8(record(0) + kRecCount, 1);
         t.poke16(record(1) + 250, kFull + 1);
       }, kFull - 768},
      {"character 11 against a computer", kFull, kFull, 0, 0, [](HitAccept& t) {
         t.poke8(record(0) + kRecState, 11);
         t.poke8(record(1) + kRecComputerControl, 1);
       }, kFull - 2304},
      {"target character 11", kFull, kFull, 0, 0, [](HitAccept& t) { t.poke8(record(1) + kRecState, 11); }, kFull - 3840},
      {"exactly empty", 3072, 3072, 1, 1, nullptr, 0},
      {"one more", 3071, 3071, 1, 1, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke16(record(1) + 84, c.vitality);
    poke16(record(0) + 84, c.other);
    poke8(record(1) + kSecondBar, c.bar);
    poke8(record(0) + kSecondBar, c.other_bar);
    if (c.prepare) c.prepare(*this);
    forced_attack();
    ASSERT_TRUE(returned(pass()));
    EXPECT_EQ(peek16(record(1) + 84), static_cast<u16>(std::max(c.after, 0))) << "a knock-out leaves 0";
    for (u32 address : {record(0) + 228, record(1) + 223, kFightFlag, kOpponentStrength, record(1) + kRecPrevFlags,
                        record(0) + kRecCount, record(0) + kRecState, record(1) + kRecState, record(1) + 3}) {
      poke8(address, 0);
    }
    poke16(kFightHaltWord, 0);
    poke32(kFocusFighterAddress, 0);
    poke8(descriptor(0) + kDescDamage, 10);
    poke16(kComboScaleTable + 2, 256);
  }
}

// Stun points (+12) raise the stun counter up to 250; exhaustion points (+28, or the stun
// points) raise +146 three times over unless held, restart it after a stun reset, and start from
// 0 on the second bar below 0x3000; the special mode clears the counters.
TEST_F(HitAccept, StunAndExhaustionCounters) {
  struct Case {
    const char* name;
    u8 exhaustion_points, stun, reset, hold, bar;
    u16 vitality;
    u16 halt;
    u8 stun_after;
    u16 exhaustion_after;
  };
  const Case cases[] = {
      {"adds", 0, 10, 0, 0, 0, kFull, 0, 40, 190},
      {"own exhaustion points", 7, 10, 0, 0, 0, kFull, 0, 40, 121},
      {"reset", 7, 10, 1, 0, 0, kFull, 0, 40, 30},
      {"held", 7, 10, 0, 1, 0, kFull, 0, 40, 100},
      {"second bar low", 0, 10, 0, 0, 1, 0x2fff, 0, 40, 90},
      {"second bar high", 0, 10, 0, 0, 1, 0x3000, 0, 40, 190},
      {"capped", 0, 240, 0, 0, 0, kFull, 0, 250, 190},
      {"special mode", 0, 240, 1, 0, 0, kFull, 1, 0, 0},
  };
  poke8(descriptor(0) + kDescStun, 0x80 | 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 t = record(1);
    poke8(descriptor(0) + kDescExhaustion, c.exhaustion_points);
    poke8(t + 144, c.stun);
    poke8(t + 145, c.reset);
    poke16(t + 146, 100);
    poke8(t + 221, c.hold);
    poke8(t + kSecondBar, c.bar);
    poke16(t + 84, c.vitality);
    poke16(kFightHaltWord, c.halt);
    forced_attack();
    ASSERT_TRUE(returned(pass()));
    EXPECT_EQ(peek8(t + 144), c.stun_after);
    EXPECT_EQ(peek8(t + 145), 0);
    EXPECT_EQ(peek16(t + 146), c.exhaustion_after);
  }
}

// Faults of the damage step carry pcs of its range, with the kind and address of the access.
TEST_F(HitAccept, FaultsInTheDamageStepNameItsRange) {
  struct Case {
    u32 sp;
    Fault kind;
    u32 address;
  };
  for (const Case& c : {Case{0x00002010, Fault::BadAddress, 0x00002000}, Case{0x88100012, Fault::AddressStore, 0x88100002}}) {
    set32(R::sp, c.sp);
    forced_attack();
    const Result result = pass();
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->kind, c.kind);
    EXPECT_EQ(result.fault->address, c.address);
    EXPECT_GE(result.fault->pc, 0x88009a00u);
    EXPECT_LT(result.fault->pc, 0x88009c5cu);
  }
}

}  // namespace
}  // namespace vt::hit_test
