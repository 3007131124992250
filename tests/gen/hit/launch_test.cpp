// The launch and push of a hit: the target's path by the descriptor's launch byte and the
// airborne reaction, the fixed sets of reaction 20, the damping of a flying attack, the push
// direction (an object's own, a fighter's away from it, rotated in game mode 6 only), the
// attacker's follow-up push and its own launch. Whole passes with one forced contact.

#include "tests/gen/hit/resolution_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/scene.h"

namespace vt::hit_test {
namespace hit_launch_test {

constexpr u32 kSecondBar = 143;
constexpr u32 kTarget = record(1);
constexpr u32 kAttacker = record(0);
constexpr u32 kVelocityBefore = 0x55;  // below the airborne velocity of the reaction choice
constexpr u32 kGravityBefore = 0x77;

class HitLaunch : public HitResolution {
 public:
  using GuestTest::calls_of;
  using GuestTest::peek16;
  using GuestTest::peek32;
  using GuestTest::peek8;
  using GuestTest::poke16;
  using GuestTest::poke32;
  using GuestTest::poke8;
  using GuestTest::reg32;

  HitLaunch() {
    poke32(kTarget + kRecVelocity, kVelocityBefore);
    poke32(kTarget + kRecGravity, kGravityBefore);
    poke8(descriptor(0) + kDescPush, 0x35);
    poke8(descriptor(0) + kDescPushDecay, 7);
    poke8(descriptor(0) + kDescGravity, 0x20);
    poke32(kDirectionX, 0x100);
    poke32(kDirectionY, 0x20);
  }

  // The target in the air, hit with airborne reaction `reaction`.
  void airborne(u8 reaction) {
    poke32(kTarget + kRecAboveGround, 0x1000);
    poke8(descriptor(0) + kDescAirReaction, reaction);
  }
  // Airborne reaction 20 with a knock-out: it becomes 240.
  void knocked_out_of_20() {
    airborne(20);
    for (u32 n : {0u, 1u}) {
      poke16(record(n) + kRecVitality, 3071);
      poke8(record(n) + kSecondBar, 1);
    }
  }
  // Reaction 20 against an attacker in the air that carries on its motion.
  void chasing(s16 speed) {
    airborne(20);
    poke32(kAttacker + kRecAboveGround, 0x100);
    poke8(kAttacker + kRecFlags, 0x04);
    poke32(kAttacker + kRecVelocity, 0x100);
    poke16(kAttacker + kRecSpeed, static_cast<u16>(speed));
  }

  Result hit(u8 attacker = 0) {
    forced_attack(0, attacker);
    return pass();
  }
};

// What the target keeps after the launch: its velocity, gravity, and the push words.
struct Launch {
  u32 velocity, gravity;
  u16 scale, impulse, decay;
};

struct Case {
  const char* name;
  void (*prepare)(HitLaunch&);
  Launch expected;
};

class HitLaunchCases : public HitLaunch, public ::testing::WithParamInterface<Case> {};

constexpr Launch kPushOnly{kVelocityBefore, kGravityBefore, 0x500, 0x300, 7};

const Case kCases[] = {
    {"ground hit, launch 0: push only", [](HitLaunch&) {}, kPushOnly},
    {"launch 2", [](HitLaunch& t) { t.poke8(descriptor(0) + kDescLaunch, 2); }, {0x200, 0x40, 0x500, 0x300, 7}},
    {"launch -1 goes down", [](HitLaunch& t) { t.poke8(descriptor(0) + kDescLaunch, 0xff); },
     {0xffffff00, 0x40, 0x500, 0x300, 7}},
    {"launch 5 in reaction 20", [](HitLaunch& t) {
       t.airborne(20);
       t.poke8(descriptor(0) + kDescLaunch, 5);
     }, {0x500, 0x40, 0x500, 0x300, 7}},
    {"launch 4 in an airborne reaction 9", [](HitLaunch& t) {
       t.airborne(9);
       t.poke8(descriptor(0) + kDescLaunch, 4);
     }, {0x400, 0x40, 0x500, 0x300, 7}},
    {"knock-out of reaction 20", [](HitLaunch& t) { t.knocked_out_of_20(); }, {0x700, 0x80, 0x500, 0, 0x10}},
    {"knock-out of reaction 20, launch 4", [](HitLaunch& t) {
       t.knocked_out_of_20();
       t.poke8(descriptor(0) + kDescLaunch, 4);
     }, {0x700, 0x80, 0x500, 0, 0x10}},
    {"reaction 20 by character 11", [](HitLaunch& t) {
       t.airborne(20);
       t.poke8(kAttacker + kRecState, 11);
     }, {0x500, 0x90, 0x600, 0, 2}},
    {"reaction 20 by an attacker on the ground", [](HitLaunch& t) { t.airborne(20); }, {0x500, 0x70, 0x400, 0, 8}},
    {"reaction 20 of gravity 1", [](HitLaunch& t) {
       t.airborne(20);
       t.poke32(kAttacker + kRecAboveGround, 0x100);
       t.poke8(descriptor(0) + kDescGravity, 1);
     }, {0x600, 0x60, 0x300, 0, 2}},
    {"reaction 20, not chasing", [](HitLaunch& t) {
       t.airborne(20);
       t.poke32(kAttacker + kRecAboveGround, 0x100);
     }, kPushOnly},
    {"reaction 20, chasing", [](HitLaunch& t) { t.chasing(0x100); }, {0x2aa, 0x80, 0x2c0, 0, 8}},
    {"reaction 20, chasing at speed 0", [](HitLaunch& t) { t.chasing(0); }, {0x2aa, 0x80, 0x3c0, 0, 8}},
    {"reaction 20, chasing backwards", [](HitLaunch& t) { t.chasing(-4); }, {0x380, 0x78, 0x300, 0, 8}},
    {"reaction 20, chasing a falling target", [](HitLaunch& t) {
       t.chasing(0x100);
       t.poke32(kTarget + kRecVelocity, static_cast<u32>(-0x400));
     }, {0x140, 0x80, 0x2c0, 0, 8}},
};

TEST_P(HitLaunchCases, LaunchesAndPushesTheTarget) {
  const Case& c = GetParam();
  c.prepare(*this);
  ASSERT_TRUE(returned(hit()));
  EXPECT_EQ(peek32(kTarget + kRecVelocity), c.expected.velocity);
  EXPECT_EQ(peek32(kTarget + kRecGravity), c.expected.gravity);
  EXPECT_EQ(peek16(kTarget + kRecPushScale), c.expected.scale);
  EXPECT_EQ(peek16(kTarget + kRecPushImpulse), c.expected.impulse);
  EXPECT_EQ(peek16(kTarget + kRecPushDecay), c.expected.decay);
}

INSTANTIATE_TEST_SUITE_P(Cases, HitLaunchCases, ::testing::ValuesIn(kCases), [](const auto& info) { return case_name(info.param.name); });

// The chasing attacker's own motion: velocity (v + 0x300) / 2 and its speed quartered.
TEST_F(HitLaunch, ReactionTwentyCarriesOnTheAttackersMotion) {
  chasing(0x100);
  ASSERT_TRUE(returned(hit()));
  EXPECT_EQ(peek32(kAttacker + kRecVelocity), 0x200u);
  EXPECT_EQ(peek16(kAttacker + kRecSpeed), 0x40);
}

// A flying attack (+44 bits 4 and 5) takes a quarter off both continuing pushes while either
// fighter is in the air.
TEST_F(HitLaunch, FlyingAttacksDampBothPushes) {
  struct Case {
    u8 flags;
    u32 target_above, attacker_above;
    bool damped;
  };
  poke8(descriptor(0) + kDescPush, 0x08);
  for (const Case& c : {Case{0x30, 0x1000, 0, true}, Case{0x30, 0, 0x100, true}, Case{0x30, 0, 0, false},
                        Case{0x10, 0x1000, 0x100, false}}) {
    SCOPED_TRACE(c.flags);
    poke8(kAttacker + kRecFlags, c.flags);
    poke32(kTarget + kRecAboveGround, c.target_above);
    poke32(kAttacker + kRecAboveGround, c.attacker_above);
    poke16(kAttacker + kRecPushScale, 0x101);
    poke16(kTarget + kRecVitality, kFull);
    ASSERT_TRUE(returned(hit()));
    EXPECT_EQ(peek16(kTarget + kRecPushScale), c.damped ? 0x600 : 0x800);
    EXPECT_EQ(peek16(kAttacker + kRecPushScale), c.damped ? 0xc1 : 0x101);
  }
}

// The push points from the attacker towards the target; an object hands on its own direction.
TEST_F(HitLaunch, ThePushPointsAwayFromTheAttacker) {
  ASSERT_TRUE(returned(hit()));
  EXPECT_EQ(peek16(kTarget + kRecPushX), 0x100);
  EXPECT_EQ(peek16(kTarget + kRecPushY), 0x20);

  // Record 1 attacks record 0: the direction is turned round.
  poke8(kAttacker + kRecHitParameter, 0);
  poke8(record(1) + kRecHitParameter, 1);
  poke32(record(0) + kRecX, 0x100000);
  poke8(kFightMarkByte, 1);
  attack(0, 1, 1, 1, far_corners());
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(peek16(record(0) + kRecPushX), 0xff00);
  EXPECT_EQ(peek16(record(0) + kRecPushY), 0xffe0);
}

TEST_F(HitLaunch, AnObjectHandsOnItsOwnDirection) {
  projectile();
  poke32(record(2) + kRecPushX, 0x12345678);
  poke32(record(2) + kRecPushY, 0x9abcdef0);
  projectile_attack();
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(peek32(kTarget + kRecPushX), 0x12345678u);
  EXPECT_EQ(peek32(kTarget + kRecPushY), 0x9abcdef0u);
}

// The rotation: only in game mode 6, for a launch of 4 or more, while the holdoff is 0; its
// frame keeps the registers it changes, and the sense follows the scene flag.
TEST_F(HitLaunch, TheRotationComesInGameModeSixOnly) {
  struct Case {
    const char* name;
    u8 mode, launch, holdoff, side;
    bool rotates;
    u32 angle;
  };
  const Case cases[] = {
      {"mode 6", 6, 4, 0, 0, true, 16},
      {"mode 6, other side", 6, 4, 0, 1, true, 240},
      {"mode 5", 5, 4, 0, 0, false, 0},
      {"mode 6, launch 3", 6, 3, 0, 0, false, 0},
      {"mode 6, held off", 6, 4, 1, 0, false, 0},
  };
  stub(func_8800c470, [](Context& ctx) {
    ctx.gpr[R::a3] = 0x77;
    ctx.gpr[R::t0] = 0x66;
    for (R::Reg r : {R::s4, R::s5, R::s6, R::s7, R::t1, R::t2, R::t8, R::t9}) ctx.gpr[r] = 0xdead;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kGameMode, c.mode);
    poke8(descriptor(0) + kDescLaunch, c.launch);
    poke8(kEffectHoldoff, c.holdoff);
    poke8(kCameraSideFlag, c.side);
    poke16(kTarget + kRecVitality, kFull);
    const std::size_t before = calls_of(func_8800c470).size();
    ASSERT_TRUE(returned(hit()));
    ASSERT_EQ(calls_of(func_8800c470).size() - before, c.rotates ? 1u : 0u);
    EXPECT_EQ(peek16(kTarget + kRecPushX), c.rotates ? 0x77 : 0x100);
    EXPECT_EQ(peek16(kTarget + kRecPushY), c.rotates ? 0x66 : 0x20);
    EXPECT_EQ(peek8(kEffectHoldoff), c.rotates ? 120 : c.holdoff);
    EXPECT_EQ(reg32(R::sp), kStack);
    // The pass's loop registers as the reaction start saw them.
    const auto& reaction = calls_of(func_88006598).back();
    for (R::Reg r : {R::s4, R::s5, R::s6, R::s7, R::t8, R::t9}) EXPECT_EQ(reg(r), reaction.reg(r)) << static_cast<int>(r);
    EXPECT_EQ(reg32(R::t4), kAttacker);
    if (c.rotates) {
      const auto& call = calls_of(func_8800c470).back();
      EXPECT_EQ(static_cast<u32>(call.reg(R::t1)), c.angle);
      EXPECT_EQ(static_cast<u32>(call.reg(R::a3)), 0x100u);
      EXPECT_EQ(static_cast<u32>(call.reg(R::t0)), 0x20u);
      EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x8800a214u);
      EXPECT_EQ(static_cast<u32>(call.reg(R::sp)), kStack - 40);
      EXPECT_EQ(peek32(kStack - 40 + 12), kAttacker) << "t4 kept in the frame";
    }
  }
}

// The attacker's follow-up push (unrotated) when its player holds the stick the way it faces,
// and its own launch.
TEST_F(HitLaunch, TheAttackerFollowsUpAndLaunches) {
  struct Case {
    const char* name;
    u16 held;
    u8 facing, follow, wall;
    bool follows;
  };
  const Case cases[] = {
      {"right held, facing right", 0x200, 2, 0x23, 0, true},
      {"left held, facing left", 0x100, 0xfe, 0x23, 0, true},
      {"left held, facing right", 0x100, 2, 0x23, 0, false},
      {"no follow-up push", 0x200, 2, 0, 0, false},
      {"target at a wall", 0x200, 2, 0x23, 5, false},
  };
  poke8(descriptor(0) + kDescFollowDecay, 9);
  poke8(descriptor(0) + kDescAttackerLaunch, 0xfd);
  poke8(descriptor(0) + kDescAttackerGravity, 0x30);
  poke8(kGameMode, 6);
  poke8(descriptor(0) + kDescLaunch, 4);
  stub(func_8800c470, [](Context& ctx) { ctx.gpr[R::a3] = 0x77; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke16(kPlayerInputTable, c.held);
    poke8(kAttacker + kRecFacing, c.facing);
    poke8(descriptor(0) + kDescFollowPush, c.follow);
    poke8(kTarget + kRecWallCountdown, c.wall);
    poke8(kEffectHoldoff, 0);
    for (u32 f : {kRecPushX, kRecPushY, kRecPushScale, kRecPushImpulse, kRecPushDecay}) poke16(kAttacker + f, 0x1111);
    poke16(kTarget + kRecVitality, kFull);
    ASSERT_TRUE(returned(hit()));
    EXPECT_EQ(peek16(kTarget + kRecPushX), 0x77) << "the target's push is rotated";
    EXPECT_EQ(peek16(kAttacker + kRecPushX), c.follows ? 0x100 : 0x1111);
    EXPECT_EQ(peek16(kAttacker + kRecPushY), c.follows ? 0x20 : 0x1111);
    EXPECT_EQ(peek16(kAttacker + kRecPushDecay), c.follows ? 9 : 0x1111);
    EXPECT_EQ(peek16(kAttacker + kRecPushScale), c.follows ? 0x300 : 0x1111);
    EXPECT_EQ(peek16(kAttacker + kRecPushImpulse), c.follows ? 0x200 : 0x1111);
    EXPECT_EQ(peek32(kAttacker + kRecVelocity), 0xfffffd00u);
    EXPECT_EQ(peek32(kAttacker + kRecGravity), 0x60u);
  }
}

// Faults of the launch carry pcs of its range, with the kind and address of the access: a stun
// reaction that hands back a bad stack, met by the rotation's frame (t2 at sp + 8 first).
TEST_F(HitLaunch, FaultsNameTheLaunchRange) {
  struct Case {
    Fault kind;
    u32 address;
  };
  poke8(kGameMode, 6);
  poke8(descriptor(0) + kDescStun, 101);
  poke8(descriptor(5) + kDescReaction, 55);
  poke8(descriptor(5) + kDescLaunch, 4);
  for (const Case& c : {Case{Fault::BadAddress, 0x00002008}, Case{Fault::AddressStore, 0x8810000a}}) {
    stub(func_88006598, [address = c.address](Context& ctx) {
      if (ctx.gpr[R::a2] == 55) ctx.gpr[R::sp] = kit::sx32(address - 8 + 40);
    });
    set32(R::sp, kStack);
    poke8(kEffectHoldoff, 0);
    poke8(kTarget + 144, 0);
    poke16(kTarget + kRecVitality, kFull);
    const Result result = hit();
    expect_fault(result, c.kind, c.address, 0x88009f34, 0x8800a2e4);
  }
}

}  // namespace
}  // namespace vt::hit_test
