// The effects of a hit: the target's effect bytes, the spark call, the type-20 record, the two
// character sounds with the random draw, the points of the credited fighter, and whole passes
// in which each entry lands at most one hit.
#include <vector>

#include "tests/gen/hit/resolution_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::hit_test {
namespace hit_effects_test {

constexpr u32 kTarget = record(1);
constexpr u32 kAttacker = record(0);

class HitEffects : public HitResolution {
 protected:
  HitEffects() {
    poke32(kDirectionX, 0x100);
    poke32(kDirectionY, 0x20);
    write_bytes(kHitEffectEntries + 3 * 8, {9, 0x35, 2});
    poke8(kHitEffectColours + 2, 0x0c);
    poke8(kAttacker + kRecParticleColour, 5);
    poke32(kAttacker + kRecHeight, 0x2400);
    poke32(kTarget + kRecHeight, 0x400);
  }

  Result hit() {
    forced_attack();
    return pass();
  }
};

TEST_F(HitEffects, TheTargetsEffectBytesFollowTheDescriptor) {
  struct Case {
    const char* name;
    u8 kind, absorb, height;
    u32 attacker_height;
    std::vector<u8> expected;  // +196 to +199
  };
  const Case cases[] = {
      {"none", 0, 0, 0, 0x2400, {0xee, 0xee, 0xee, 0xee}},
      {"height from the fighters, the attacker's colour", 0x03, 0, 0x77, 0x2400, {9, 0x35, 0x20, 5 + 64}},
      {"attacker below", 0x03, 0, 0x77, 0x300, {9, 0x35, 0, 5 + 64}},
      {"height and colour from the tables", 0x23, 0x40, 0x77, 0x2400, {9, 0x35, 0x77, 0x0c + 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(kTarget + 196, {0xee, 0xee, 0xee, 0xee});
    poke8(descriptor(0) + kDescEffects, c.kind);
    poke8(descriptor(0) + kDescAbsorb, c.absorb);
    poke8(descriptor(0) + kDescKindHeight, c.height);
    poke32(kAttacker + kRecHeight, c.attacker_height);
    poke16(kTarget + kRecVitality, kFull);
    ASSERT_TRUE(returned(hit()));
    EXPECT_EQ(read_bytes(kTarget + 196, 4), c.expected);
  }
}

// The spark spawner is called only for a descriptor with a spark; afterwards t5 is the effects'
// descriptor again (the sounds read it).
TEST_F(HitEffects, TheSparkComesOnlyWithItsByte) {
  poke8(descriptor(0) + kDescSparkParam, 0x44);
  poke8(descriptor(0) + kDescTargetSound, 12);
  for (u8 spark : {0, 5}) {
    SCOPED_TRACE(spark);
    const std::size_t before = calls_of(func_8800a398).size();
    poke8(descriptor(0) + kDescSpark, spark);
    poke16(kTarget + kRecVitality, kFull);
    ASSERT_TRUE(returned(hit()));
    ASSERT_EQ(calls_of(func_8800a398).size() - before, spark != 0 ? 1u : 0u);
    if (spark != 0) {
      const auto& call = calls_of(func_8800a398).back();
      EXPECT_EQ(call.reg(R::t6), 5u);
      EXPECT_EQ(call.reg(R::t5), 0x44u);
      EXPECT_EQ(static_cast<u32>(call.reg(R::fp)), kTarget);
      EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x8800a390u);
    }
    EXPECT_EQ(calls_of(func_88003d7c).back().reg(R::a0), 0u) << "the attacker's sound group";
    EXPECT_EQ(calls_of(func_88003d7c).at(calls_of(func_88003d7c).size() - 2).reg(R::a0), 12u);
  }
}

// The type-20 record: its speed by the descriptor's signed +25 (the direction reversed for a
// negative one, and away from the credited fighter), its height by +26, its kind by +24.
TEST_F(HitEffects, TheThrownRecordFollowsTheDescriptor) {
  struct Case {
    const char* name;
    u8 speed, height, kind;
    u32 credited;
    u16 x, impulse;
    u32 y, z;
    u16 shake;
  };
  const Case cases[] = {
      {"speed 3", 3, 0x10, 0x02, 0, 0x100, 0x300, 0x20, 0x2400 + 0x1000, 0xaaaa},
      {"speed -3", 0xfd, 0x10, 0x02, 0, 0xff00, 0x300, 0xffffffe0, 0x2400 + 0x1000, 0xaaaa},
      {"height 0xf0", 3, 0xf0, 0x02, 0, 0x100, 0x300, 0x20, 0x2400 - 0xf00, 0xaaaa},
      {"height 0xff", 3, 0xff, 0x02, 0, 0x100, 0x300, 0x20, 0x2400, 0xaaaa},
      {"height 0xef", 3, 0xef, 0x02, 0, 0x100, 0x300, 0x20, 0x2400 + 0xef00, 0xaaaa},
      {"kind with a shake", 3, 0x10, 0xa2, 0, 0x100, 0x300, 0x20, 0x2400 + 0x1000, 5},
  };
  poke8(kHitKindTable + 2, 0x31);
  poke32(kAttacker + kRecX, 0x1234);
  poke32(kAttacker + kRecY, 0x5678);
  poke8(kAttacker + kRecFacing, 0xfe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 i = 0; i < 256; ++i) poke8(kThrownRecord + i, 0);
    poke16(kShakeList, 0xaaaa);
    poke8(descriptor(0) + kDescKindSpeed, c.speed);
    poke8(descriptor(0) + kDescKindHeight, c.height);
    poke8(descriptor(0) + kDescKind, c.kind);
    poke16(kTarget + kRecVitality, kFull);
    ASSERT_TRUE(returned(hit()));
    EXPECT_EQ(static_cast<u32>(calls_of(func_880053f4).back().reg(R::ra)), 0x8800a554u);
    EXPECT_EQ(peek8(kThrownRecord + kRecState), 20);
    EXPECT_EQ(peek16(kThrownRecord + kRecPushX), c.x);
    EXPECT_EQ(peek16(kThrownRecord + kRecPushImpulse), c.impulse);
    EXPECT_EQ(peek32(kThrownRecord + kRecPushY), c.y);
    EXPECT_EQ(peek32(kThrownRecord + kRecHeight), c.z);
    EXPECT_EQ(peek32(kThrownRecord + kRecX), 0x1234u);
    EXPECT_EQ(peek32(kThrownRecord + kRecY), 0x5678u);
    EXPECT_EQ(peek8(kThrownRecord + 32), 0x31);
    EXPECT_EQ(peek8(kThrownRecord + kRecFacing), 0xfe);
    EXPECT_EQ(peek8(kThrownRecord + kRecParticleColour), 0);
    EXPECT_EQ(peek16(kShakeList), c.shake);
  }
  // No record without a speed or for a target with +244 set.
  const std::size_t before = calls_of(func_880053f4).size();
  poke8(descriptor(0) + kDescKindSpeed, 0);
  poke16(kTarget + kRecVitality, kFull);
  ASSERT_TRUE(returned(hit()));
  poke8(descriptor(0) + kDescKindSpeed, 3);
  poke8(kTarget + kRecSpecialPhase, 1);
  ASSERT_TRUE(returned(hit()));
  EXPECT_EQ(calls_of(func_880053f4).size(), before);
}

// Both sounds by character and player (a projectile's owner's), the random draw only for a
// fighter's hit on a target that does not fly up fast, and the forced-contact word cleared.
TEST_F(HitEffects, BothFightersSoundAndTheRandomNumberIsDrawn) {
  poke8(descriptor(0) + kDescTargetSound, 12);
  poke8(descriptor(0) + kDescAttackerSound, 34);
  poke8(kTarget + kRecState, 3);
  ASSERT_TRUE(returned(hit()));
  EXPECT_EQ(peek32(kFightMarkByte), 0u);
  const auto& sounds = calls_of(func_88003d7c);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].reg(R::a0), 12u);
  EXPECT_EQ(sounds[0].reg(R::v1), 3u);
  EXPECT_EQ(static_cast<u32>(sounds[0].reg(R::a1)), 0xffffff00u);
  EXPECT_EQ(static_cast<u32>(sounds[0].reg(R::ra)), 0x8800a67cu);
  EXPECT_EQ(sounds[1].reg(R::a0), 34u);
  EXPECT_EQ(sounds[1].reg(R::v1), 0u);
  EXPECT_EQ(sounds[1].reg(R::a1), 0u);
  EXPECT_EQ(static_cast<u32>(sounds[1].reg(R::ra)), 0x8800a6a4u);
  ASSERT_EQ(calls_of(func_88005bdc).size(), 1u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_88005bdc)[0].reg(R::ra)), 0x8800a65cu);

  // A target flying up at 0xf01 or more draws nothing (the launch gives it 0x1000 here).
  poke8(descriptor(0) + kDescLaunch, 0x10);
  poke32(kTarget + kRecVelocity, 0);
  poke16(kTarget + kRecVitality, kFull);
  ASSERT_TRUE(returned(hit()));
  EXPECT_EQ(calls_of(func_88005bdc).size(), 1u);
}

TEST_F(HitEffects, AProjectileSoundsAsItsOwner) {
  projectile(6);
  projectile_attack();
  ASSERT_TRUE(returned(pass()));
  const auto& sounds = calls_of(func_88003d7c);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[1].reg(R::v1), 6u);
  EXPECT_EQ(sounds[1].reg(R::a1), 0u);
  EXPECT_TRUE(calls_of(func_88005bdc).empty());
}

// The points go to the credited fighter; +252 keeps the points from before the combo, and the
// pop-up byte turns 240 from the fourth hit when its low nibble is set.
TEST_F(HitEffects, ThePointsGoToTheCreditedFighter) {
  struct Case {
    const char* name;
    u8 points;
    s16 value;
    u8 count;  // the combo count the hit reaches
    u8 popup;
    u32 reference_after;
    u8 popup_after;
  };
  const Case cases[] = {
      {"no points", 0, 500, 1, 0x01, 0x11111111, 0x11},
      {"first hit", 2, 500, 1, 0x01, 1000, 0},
      {"negative", 2, -300, 1, 0x01, 1000, 0},
      {"second hit", 2, 500, 2, 0x01, 0x11111111, 0x11},
      {"fourth hit", 2, 500, 4, 0x01, 0x11111111, 240},
      {"fourth hit, nibble clear", 2, 500, 4, 0x10, 0x11111111, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(descriptor(0) + kDescPoints, c.points);
    poke16(kHitPointTable + 2 * 2, static_cast<u16>(c.value));
    poke32(kAttacker + kRecScore, 1000);
    poke32(kAttacker + kRecScoreReference, 0x11111111);
    if (c.popup != 0x01) poke8(kAttacker + kRecLastAccepted, c.popup);
    else poke8(kAttacker + kRecLastAccepted, 0x11);
    poke8(kTarget + kRecPrevFlags, c.count > 1 ? 1 : 0);
    poke8(kAttacker + kRecCount, static_cast<u8>(c.count - 1));
    poke8(descriptor(0) + kDescComboReaction, 7);
    poke16(kTarget + kRecVitality, kFull);
    ASSERT_TRUE(returned(hit()));
    EXPECT_EQ(peek8(kComboCount), c.count);
    EXPECT_EQ(peek32(kReactionTakenFlag), kAttacker);
    EXPECT_EQ(static_cast<s32>(peek32(kAttacker + kRecScore)), c.points != 0 ? 1000 + c.value : 1000);
    if (c.reference_after == 0x11111111) {
      EXPECT_EQ(peek32(kAttacker + kRecScoreReference) & 0x00ffffff, 0x111111u);
    } else {
      EXPECT_EQ(peek32(kAttacker + kRecScoreReference), c.reference_after) << "a whole word";
    }
    if (c.reference_after == 0x11111111) {
      EXPECT_EQ(peek8(kAttacker + kRecLastAccepted), c.popup_after);
    }
  }
}

// A whole pass: each live entry lands at most one hit, and the pass goes on with the next entry.
TEST_F(HitEffects, EachEntryLandsOneHitAPass) {
  poke32(kAttacker + kRecHeight, 0);
  poke32(kTarget + kRecHeight, 0);
  square_target();
  hurt_set(0, {{-20, 0}, {20, 0}, {20, 40}, {-20, 40}}, {}, kOtherHurtSets);
  const std::vector<Point> corners = {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}};
  attack(0, 0, 0, 10, corners);
  attack(3, 0, 0, 10, corners);
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(calls_of(func_88006598).size(), 2u);
  EXPECT_EQ(calls_of(func_88003d7c).size(), 4u);
  EXPECT_EQ(peek8(entry(0) + kAttackFrames), 0);
  EXPECT_EQ(peek8(entry(3) + kAttackFrames), 0);
  EXPECT_EQ(peek32(kLastHitEntry), entry(3));
}

// Faults of the effects carry pcs of their ranges, with the kind and address of the access.
TEST_F(HitEffects, FaultsNameTheEffectsRange) {
  struct Case {
    u32 credited;
    Fault kind;
    u32 address;
  };
  poke8(descriptor(0) + kDescPoints, 2);
  // The attacker's sound leaves a bad credited fighter: its points fault.
  for (const Case& c : {Case{0x00002000, Fault::BadAddress, 0x000020b4}, Case{0x88100002, Fault::AddressLoad, 0x881000b6}}) {
    stub(func_88003d7c, [this, credited = c.credited](Context&) { poke32(kReactionTakenFlag, credited); });
    poke16(kTarget + kRecVitality, kFull);
    const Result result = hit();
    expect_fault(result, c.kind, c.address, 0x8800a2e4, 0x8800a718);
    EXPECT_FALSE(result.fault->pc >= 0x8800a398u && result.fault->pc < 0x8800a52cu) << "not the spawner's code";
  }
}

}  // namespace
}  // namespace vt::hit_test
