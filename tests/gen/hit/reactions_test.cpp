// The reactions of a hit that took damage: the knock-out (reaction 18 for airborne reaction 20,
// the fight flag bytes, both fighters' +164, the character-11 sequence), the alternate reaction
// that rewrites the built descriptor, the stun reaction by the counters, and the countdown
// request. Whole passes with one forced contact.
#include <vector>

#include "tests/gen/hit/resolution_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::hit_test {
namespace hit_reactions_test {

// Runs whole hit passes on prepared fighters and checks which reactions start, in what order, and
// which descriptor reaches the launch. A case's prepare function changes records and descriptors
// through the fixture, hit() forces the contact and runs the pass, and the recorded calls of
// func_88006598 give the reaction numbers. The launch descriptor is told indirectly, by the push
// decay found in the target afterwards. Preparation has to come before hit(), because projectile()
// and reduced_hit() set the attacker and descriptor numbers that hit() reads. Two separate tests
// cover the countdown byte and the faults.
constexpr u32 kSecondBar = 143;
constexpr u8 kStunReaction = 55;  // reaction of the stun descriptor (number 5)
constexpr u8 kAlternateReaction = 33;  // reaction of descriptor 2, the alternate of the tests

// The accessors are declared public again because the prepare and verify lambdas of the case table
// are not members and reach them through a reference to the fixture.
class HitReactions : public HitResolution {
 public:
  using GuestTest::peek16;
  using GuestTest::peek32;
  using GuestTest::peek8;
  using GuestTest::poke16;
  using GuestTest::poke32;
  using GuestTest::poke8;
  using GuestTest::calls_of;
  using GuestTest::reg32;

  // Gives the descriptors distinct marks, so that a reaction number or a copied byte in a result
  // shows which descriptor it came from.
  HitReactions() {
    poke8(descriptor(5) + kDescReaction, kStunReaction);
    poke8(descriptor(2) + kDescReaction, kAlternateReaction);
    // Four consecutive bytes, 0x41 to 0x44, which the cases with an alternate look for again in
    // the built descriptor.
    for (u32 i = 0; i < 4; ++i) poke8(descriptor(2) + kDescPush + i, static_cast<u8>(0x41 + i));
    // The launch reads the push decay of the descriptor that the reactions leave in t5.
    poke8(descriptor(0) + kDescPushDecay, 0x11);
    // Must differ from descriptor 0's 0x11, or the decay check could not tell the stun descriptor
    // from the one that hit.
    poke8(descriptor(5) + kDescPushDecay, 0x55);
  }

  // Both fighters on their second bar with 3071 left: the hit of descriptor 0 (3072) knocks out.
  void knock_out() {
    // 3071 is one less than the hit takes. Both records are set, whichever of them a case looks
    // at.
    for (u32 n : {0u, 1u}) {
      poke16(record(n) + kRecVitality, 3071);
      poke8(record(n) + kSecondBar, 1);
    }
  }
  // The credited fighter's combo goes on to `count`.
  void combo(u8 count) {
    // The pass counts the forced hit itself, so the stored count is one short: combo(4) stores 3.
    // A count of 0 would wrap to 255. The combo reaction is 7, the same number a hit outside a
    // combo starts with, so the first entry of the expected list stays 7.
    poke8(record(1) + kRecPrevFlags, 1);
    poke8(record(0) + kRecCount, static_cast<u8>(count - 1));
    poke8(descriptor(0) + kDescComboReaction, 7);
  }
  // Record 2, a projectile of fighter 0, makes the attack.
  void projectile() {
    // The qualified call is needed: this method hides the base one and would otherwise call
    // itself.
    HitResolution::projectile();
    // Sends hit() through projectile_attack and makes the t4 check expect record 2.
    attacker_ = 2;
  }
  // Descriptor 1 is taken through the built descriptor (a reduced hit), with alternate 2.
  void reduced_hit() {
    // The target's parameter 3 is also the offset of the table byte set here, and that byte holds
    // the descriptor number 1.
    poke8(kReducedHitTable + 3, 1);
    poke8(record(1) + kRecFlags, 8);
    poke8(record(1) + kRecAltParam, 3);
    poke8(descriptor(1) + kDescAlternate, 2);
    poke8(descriptor(1) + kDescBuiltDamage, 10);
    // This byte and the effects byte below are expected unchanged in the built descriptor after
    // the alternate has overwritten the four push bytes.
    poke8(descriptor(1) + kDescAttackerSound, 0x12);
    poke8(descriptor(1) + kDescEffects, 0x1d);
    descriptor_ = 1;
  }

  // The record that t4 has to hold when the pass returns.
  u32 attacker() const { return record(attacker_); }

  // Uses whatever attacker and descriptor the preparation left; without any, fighter 0 attacks
  // with descriptor 0.
  Result hit() {
    if (attacker_ == 2) {
      projectile_attack(descriptor_);
    } else {
      forced_attack(descriptor_, attacker_);
    }
    return pass();
  }

  // Lists a2 of the recorded starts in call order. The record grows with every pass of a test, so
  // the list describes a single hit only when the test has run one pass.
  std::vector<u32> reactions() {
    std::vector<u32> a2;
    for (const auto& call : calls_of(func_88006598)) a2.push_back(static_cast<u32>(call.reg(R::a2)));
    return a2;
  }

 private:
  u8 descriptor_ = 0;
  u8 attacker_ = 0;
};

// One pass: its preparation, the expected results, and an optional extra check. The functions are
// plain pointers, so the lambdas cannot capture and get all their state from the fixture argument.
struct Case {
  const char* name;
  void (*prepare)(HitReactions&);
  std::vector<u32> reactions;  // a2 of every reaction start, the first one's included
  u32 t5;  // the descriptor handed to the launch (0: a fixed launch, not seen in the push)
  u8 countdown;  // the countdown request byte afterwards
  void (*verify)(HitReactions&);
};

// Each case gets a fresh fixture, so changes to records and descriptors do not carry over to the
// next one.
class HitReactionCases : public HitReactions, public ::testing::WithParamInterface<Case> {};

// Many cases come in pairs on either side of a condition, such as stun 101 and 100 or exhaustion
// 350 and 349. Change both halves together, or the limit is no longer pinned down.
const Case kCases[] = {
    {"standing", [](HitReactions&) {}, {7}, descriptor(0), 0, nullptr},
    {"knock-out on the ground", [](HitReactions& t) { t.knock_out(); }, {7}, descriptor(0), 0,
     [](HitReactions& t) {
       EXPECT_EQ(t.peek16(record(1) + kRecVitality), 0);
       EXPECT_EQ(t.peek8(kAirborneReaction), 0);
       EXPECT_EQ(t.peek8(kArenaOutMarks), 0) << "a knock-out value of 0 records nothing";
       EXPECT_EQ(t.peek8(record(0) + kRecHitParameter), 0);
     }},
    {"knock-out of airborne reaction 20", [](HitReactions& t) {
       t.knock_out();
       t.poke32(record(1) + kRecAboveGround, 0x1000);
       t.poke8(descriptor(0) + kDescAirReaction, 20);
     }, {20, 18}, 0, 0,
     [](HitReactions& t) {
       // The reaction byte has become 240, although the reactions started are 20 and then 18.
       EXPECT_EQ(t.peek8(kAirborneReaction), 240);
       // The return address tells which call site started the second reaction: 0x88009d28 here,
       // 0x88009dc8 for the alternate and 0x88009ef4 for the stun reaction.
       EXPECT_EQ(static_cast<u32>(t.calls_of(func_88006598)[1].reg(R::ra)), 0x88009d28u);
       EXPECT_EQ(static_cast<u32>(t.calls_of(func_88006598)[1].reg(R::fp)), record(1));
     }},
    {"knock-out recorded", [](HitReactions& t) {
       t.knock_out();
       t.poke8(record(1) + kRecKnockOutValue, 50);
     }, {7, kStunReaction}, descriptor(5), 2,
     [](HitReactions& t) {
       EXPECT_EQ(t.peek8(kArenaOutMarks), 50);
       EXPECT_EQ(t.peek8(kTimerHoldByte), 50);
       EXPECT_EQ(t.peek8(record(0) + kRecHitParameter), 90);
       EXPECT_EQ(t.peek8(record(1) + kRecHitParameter), 90);
       // The stun descriptor goes to the launch, but the descriptor in use is still the one that
       // hit.
       EXPECT_EQ(t.peek32(kDescriptorInUse), descriptor(0));
       EXPECT_EQ(static_cast<u32>(t.calls_of(func_88006598)[1].reg(R::ra)), 0x88009ef4u);
     }},
    {"knock-out value 86", [](HitReactions& t) {
       t.knock_out();
       // Differs from the case before only in the value: 86 gives a countdown of 8 where 50 gives
       // 2.
       t.poke8(record(1) + kRecKnockOutValue, 86);
     }, {7, kStunReaction}, descriptor(5), 8, nullptr},
    {"knock-out during a screen effect", [](HitReactions& t) {
       t.knock_out();
       t.poke8(record(1) + kRecKnockOutValue, 50);
       // With the flag set the value is still recorded, but the hit parameters, the countdown
       // request and the stun reaction are all left out.
       t.poke8(kFightFlag, 1);
     }, {7}, descriptor(0), 0,
     [](HitReactions& t) {
       EXPECT_EQ(t.peek8(kArenaOutMarks), 50);
       EXPECT_EQ(t.peek8(record(0) + kRecHitParameter), 0);
     }},
    {"computer-driven character 11", [](HitReactions& t) {
       t.knock_out();
       t.poke8(record(1) + kRecKnockOutValue, 50);
       t.poke8(record(1) + kRecState, 11);
       t.poke8(record(1) + kRecComputerControl, 1);
       // This byte decides between reaction 47 and the ordinary stun reaction: the player-driven
       // case below leaves it out and keeps the rest.
       t.poke8(kPlayer2Drive, 1);
     }, {7, 47}, descriptor(0), 2,
     [](HitReactions& t) {
       EXPECT_EQ(t.peek16(kGroundLevel), 1);
       EXPECT_EQ(t.peek16(kGroundOverrideRecord), 1);
     }},
    {"computer-driven character 11, launch 3", [](HitReactions& t) {
       t.knock_out();
       t.poke8(record(1) + kRecKnockOutValue, 50);
       t.poke8(record(1) + kRecState, 11);
       t.poke8(record(1) + kRecComputerControl, 1);
       t.poke8(kPlayer2Drive, 1);
       // Launch 3 leaves out reaction 47; the record and flag changes checked below are what shows
       // the branch was taken.
       t.poke8(descriptor(0) + kDescLaunch, 3);
     }, {7}, descriptor(0), 2,
     [](HitReactions& t) {
       EXPECT_EQ(t.peek8(kGroundOverrideFlag), 1);
       EXPECT_EQ(t.peek32(record(1) + kRecTimeScale), 0x00600060u);
       EXPECT_EQ(t.peek8(record(1) + kRecOutFlags), 2);
       EXPECT_EQ(t.peek8(record(1) + kRecLandingHold), 100);
     }},
    {"player-driven character 11", [](HitReactions& t) {
       t.knock_out();
       t.poke8(record(1) + kRecKnockOutValue, 50);
       t.poke8(record(1) + kRecState, 11);
       t.poke8(record(1) + kRecComputerControl, 1);
     }, {7, kStunReaction}, descriptor(5), 2,
     [](HitReactions& t) { EXPECT_EQ(t.peek16(kGroundLevel), 0); }},
    {"stun counter 101", [](HitReactions& t) { t.poke8(descriptor(0) + kDescStun, 101); }, {7, kStunReaction},
     descriptor(5), 10, nullptr},
    {"stun counter 100", [](HitReactions& t) { t.poke8(descriptor(0) + kDescStun, 100); }, {7}, descriptor(0), 0,
     nullptr},
    {"stun counter 101, launch 3", [](HitReactions& t) {
       t.poke8(descriptor(0) + kDescStun, 101);
       // Launch 3 stops the stun reaction but not the countdown request, which is still 10.
       t.poke8(descriptor(0) + kDescLaunch, 3);
     }, {7}, descriptor(0), 10, nullptr},
    {"exhaustion 350", [](HitReactions& t) {
       t.poke16(record(1) + 146, 350);
       t.poke8(record(1) + 221, 1);
     }, {7, kStunReaction}, descriptor(5), 10, nullptr},
    {"exhaustion 349", [](HitReactions& t) {
       t.poke16(record(1) + 146, 349);
       t.poke8(record(1) + 221, 1);
     }, {7}, descriptor(0), 0, nullptr},
    {"exhaustion 350 in a combo", [](HitReactions& t) {
       t.poke16(record(1) + 146, 350);
       t.poke8(record(1) + 221, 1);
       // The same exhaustion starts no stun reaction and requests no countdown once the hit
       // continues a combo.
       t.combo(2);
     }, {7}, descriptor(0), 0, nullptr},
    {"projectile's fourth combo hit", [](HitReactions& t) {
       t.projectile();
       t.combo(4);
       t.poke8(descriptor(0) + kDescAlternate, 2);
       // Adding the field offset gives each byte its own value, so a copy that mixed up two fields
       // would show.
       for (u32 field : {kDescAttackerSound, kDescAbsorb, kDescEffects}) t.poke8(descriptor(0) + field, static_cast<u8>(0x60 + field));
     }, {7, kAlternateReaction}, kBuiltDescriptor, 0,
     [](HitReactions& t) {
       for (u32 i = 0; i < 4; ++i) EXPECT_EQ(t.peek8(kBuiltDescriptor + kDescPush + i), 0x41 + i);
       for (u32 field : {kDescAttackerSound, kDescAbsorb, kDescEffects}) EXPECT_EQ(t.peek8(kBuiltDescriptor + field), 0x60 + field);
       const auto& call = t.calls_of(func_88006598)[1];
       EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x88009dc8u);
       // The call runs on an 8-byte frame, so the word at kStack - 4 is its second word; the last
       // check sees the frame released.
       EXPECT_EQ(static_cast<u32>(call.reg(R::sp)), kStack - 8);
       EXPECT_EQ(t.peek32(kStack - 4), 0u) << "a2 of the standing branch kept on the stack";
       EXPECT_EQ(t.reg32(R::sp), kStack);
     }},
    {"projectile's third combo hit", [](HitReactions& t) {
       t.projectile();
       t.combo(3);
       t.poke8(descriptor(0) + kDescAlternate, 2);
     }, {7}, descriptor(0), 0, nullptr},
    {"projectile's fourth hit without an alternate", [](HitReactions& t) {
       t.projectile();
       t.combo(4);
     }, {7}, descriptor(0), 0, nullptr},
    {"fighter's fourth combo hit", [](HitReactions& t) {
       t.combo(4);
       t.poke8(descriptor(0) + kDescAlternate, 2);
     }, {7}, descriptor(0), 0, nullptr},
    {"knock-out through the built descriptor", [](HitReactions& t) {
       t.reduced_hit();
       t.knock_out();
     }, {kAlternateReaction}, kBuiltDescriptor, 3 + 10,  // the built hit's request 3, then 10 more
     [](HitReactions& t) {
       for (u32 i = 0; i < 4; ++i) EXPECT_EQ(t.peek8(kBuiltDescriptor + kDescPush + i), 0x41 + i);
       EXPECT_EQ(t.peek8(kBuiltDescriptor + kDescAttackerSound), 0x12);
       EXPECT_EQ(t.peek8(kBuiltDescriptor + kDescEffects), 0x1d);
       EXPECT_EQ(t.peek32(kStack - 4), 1u) << "a2 = the built flag kept on the stack";
       EXPECT_EQ(t.reg32(R::sp), kStack);
     }},
    {"knock-out through the built descriptor, recorded", [](HitReactions& t) {
       t.reduced_hit();
       t.knock_out();
       // The recorded value's request of 2 replaces the built hit's 3, whereas the case above adds
       // 10 to it and ends at 13.
       t.poke8(record(1) + kRecKnockOutValue, 50);
     }, {kAlternateReaction}, kBuiltDescriptor, 2, nullptr},  // the alternate's launch 0x43 allows no stun reaction
};

// Checks the state handed on as well as the reactions: fp must still name the target and t4 the
// attacker.
TEST_P(HitReactionCases, TakesTheReactionsOfTheCase) {
  const Case& c = GetParam();
  c.prepare(*this);
  const Result result = hit();
  ASSERT_TRUE(returned(result));
  EXPECT_EQ(reactions(), c.reactions);
  // Descriptor 0 leaves 0x11 and descriptor 5 leaves 0x55. A t5 of 0 skips the check, since a
  // fixed launch sets its own decay.
  if (c.t5 != 0) { EXPECT_EQ(peek16(record(1) + kRecPushDecay), peek8(c.t5 + kDescPushDecay)); }
  EXPECT_EQ(reg32(R::fp), record(1));
  EXPECT_EQ(reg32(R::t4), attacker());
  EXPECT_EQ(peek8(kFreezeRequest), c.countdown);
  if (c.verify) c.verify(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, HitReactionCases, ::testing::ValuesIn(kCases), [](const auto& info) { return case_name(info.param.name); });

// A zero knock-out value adds 10 to the countdown request that the hit set up (descriptor +23).
TEST_F(HitReactions, TheCountdownRequestAccumulates) {
  // One hit takes a cleared counter to 101, just past the limit of 100, so every pass adds its 10.
  poke8(descriptor(0) + kDescStun, 101);
  for (u8 before : {0, 5, 0x7f}) {
    SCOPED_TRACE(before);
    poke8(descriptor(0) + kDescCountdown, before);
    // Counter and vitality both persist between passes; without the reset, earlier hits would add
    // to the counter and wear the target down towards a knock-out.
    poke8(record(1) + 144, 0);
    poke16(record(1) + kRecVitality, kFull);
    ASSERT_TRUE(returned(hit()));
    // A start of 0x7f gives 0x89, so the sum passes the signed byte range without being held
    // there.
    EXPECT_EQ(peek8(kFreezeRequest), static_cast<u8>(before + 10));
  }
}

// Faults of the reactions carry pcs of their range, with the kind and address of the access.
TEST_F(HitReactions, FaultsNameTheReactionsRange) {
  // The two records fail at different accesses. With 0x2000 the first bad access is at offset
  // 0xe4, in the user segment. With 0x88100001 that access passes although its address is odd, and
  // the load at 0x92, the exhaustion field at 146, faults for its alignment.
  struct Case {
    u32 fp;
    Fault kind;
    u32 address;
  };
  // A knock-out in airborne reaction 20 is what makes the pass start reaction 18, the one the stub
  // answers.
  knock_out();
  poke32(record(1) + kRecAboveGround, 0x1000);
  poke8(descriptor(0) + kDescAirReaction, 20);
  for (const Case& c : {Case{0x00002000, Fault::BadAddress, 0x000020e4}, Case{0x88100001, Fault::AddressLoad, 0x88100093}}) {
    // Reaction 18 hands back a bad record in fp.
    stub(func_88006598, [fp = c.fp](Context& ctx) {
      // The first start, with a2 = 20, must leave fp alone, or the pass would go wrong before it
      // reaches the reactions.
      if (ctx.gpr[R::a2] == 18) ctx.gpr[R::fp] = kit::sx32(fp);
    });
    // A knock-out of this kind leaves 240 here and the vitality used up, so both are set again for
    // the second case.
    poke8(kAirborneReaction, 0);
    poke16(record(1) + kRecVitality, 3071);
    const Result result = hit();
    // The upper limit, 0x88009f34, is the lower limit in the launch's own fault test, so the two
    // ranges meet.
    expect_fault(result, c.kind, c.address, 0x88009c5c, 0x88009f34);
  }
}

}  // namespace
}  // namespace vt::hit_test
