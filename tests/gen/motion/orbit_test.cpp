// The orbiting object: the fixed script, the descent of class 21 and its turn into class 20, the
// hover gravity, the scale steps, the draw order against the owner, the launch countdown, and the
// anchor that eases after the owner with the circle around it.
#include <vector>

#include "tests/gen/motion/objects_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace motion_orbit_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kN = 6;

class MotionOrbit : public Objects {
 protected:
  MotionOrbit() {
    for (u32 n : {0u, 1u}) {
      poke8(record(n), 1);
      poke32(record(n) + kRecX, 0x4000 + 0x1000 * n);
      poke32(record(n) + kRecY, 0x2000);
    }
    poke32(kDirectionX, 5);
    poke32(kDirectionY, static_cast<u32>(-3));
    orbiter(20);
  }
  void orbiter(u8 cls) {
    object(kN, 18);
    poke8(at(kRecClass), cls);
    poke32(at(kRecHeight), 0);
    poke32(at(kRecScaleX), 0x08000800);  // 2048 = the class-20 target
  }
  u32 at(u32 offset) { return record(kN) + offset; }
  void run_frame() { frame(func_880050c4, kN); }
};

TEST_F(MotionOrbit, InstallsTheFixedScriptWhenNoneRuns) {
  for (u32 script : {0u, kScript}) {
    SCOPED_TRACE(script);
    orbiter(20);
    poke32(at(kRecScript), script);
    poke32(at(kRecTimer), 0x500);
    const std::size_t before = calls_of(func_88006670).size();
    run_frame();
    ASSERT_EQ(calls_of(func_88006670).size(), before + 1);
    EXPECT_EQ(peek32(at(kRecScript)), script == 0 ? kOrbitScript : kScript);
    EXPECT_EQ(peek32(at(kRecTimer)), script == 0 ? 0u : 0x500u);
    EXPECT_EQ(calls_of(func_88002088).size(), before + 1);
  }
}

TEST_F(MotionOrbit, Class21DescendsThenTurnsInto20) {
  orbiter(21);
  poke8(at(kRecPhaseFrames), 2);
  poke8(at(kRecCruiseHeight), 16);
  poke32(at(kRecVelocity), 0x55);
  run_frame();
  // 1/32 of the way to 4096, no vertical step, still class 21.
  EXPECT_EQ(s32_at(at(kRecHeight)), 128);
  EXPECT_EQ(peek32(at(kRecVelocity)), 0x55u);
  EXPECT_EQ(peek8(at(kRecPhaseFrames)), 1);
  EXPECT_EQ(peek8(at(kRecClass)), 21);
  EXPECT_EQ(peek16(at(kRecScaleX)), 2048 + 64);  // towards 5120
  poke32(at(kRecScript), kScript);
  run_frame();
  EXPECT_EQ(peek8(at(kRecClass)), 20);
  EXPECT_EQ(peek8(at(kRecPhaseFrames)), 0);
  EXPECT_EQ(peek32(at(kRecScript)), kOrbitScript);
  EXPECT_EQ(peek16(at(kRecScaleX)), 2048 + 64 - 64);  // back towards 2048 in the same frame
}

TEST_F(MotionOrbit, Class21AtZeroTurnsAtOnceAndCancelsItsAttacks) {
  orbiter(21);
  poke8(at(kRecPhaseFrames), 0);
  poke32(at(kRecHeight), 0x3000);
  poke8(kAttackTable, kN);
  poke8(kAttackTable + kAttackFrames, 240);
  run_frame();
  EXPECT_EQ(peek8(at(kRecPhaseFrames)), 255);
  EXPECT_EQ(peek8(at(kRecClass)), 20);
  EXPECT_EQ(peek8(kAttackTable + kAttackFrames), 0);
  // The hover ran in the same frame: above its target height of 0, gravity pulls it down.
  EXPECT_EQ(s16_at(at(kRecGravity)), 96);
}

TEST_F(MotionOrbit, DescentAboveTheTargetTakesTheFloorOfTheShift) {
  orbiter(21);
  poke8(at(kRecPhaseFrames), 9);
  poke8(at(kRecCruiseHeight), 0);
  poke32(at(kRecHeight), 33);
  run_frame();
  EXPECT_EQ(s32_at(at(kRecHeight)), 33 - 2);  // (0 - 33) >> 5 = -2
}

TEST_F(MotionOrbit, HoverGravityTowardsATargetThatFollowsTheOwner) {
  struct Case {
    s16 launch;
    u16 hover;
    u8 owner_flags;
    s32 owner_height;
    u8 countdown, presses;
    s32 height;
    s16 gravity;
  };
  const Case cases[] = {
      {5, 9999, 0, 0, 0, 0, 1024, -96},             // launching: H = 1024 = h
      {5, 0, 0, 0, 0, 0, 1025, 96},                 // H < h
      {0, 3000, 0, 0, 0, 0, 3001, 96},
      {0, 3000, 0x10, 8192, 0, 0, 3000 + 8192, -96},  // the lifted owner's height added
      {0, 3000, 0x10, 8191, 0, 0, 3001, 96},        // too low to count
      {0, 3000, 0, 0, 1, 0, 3001 + 0x3000 - 1, -96},
      {0, 0x5000, 0, 0, 0, 1, 0x1001, 96},          // presses lower it by 0x4000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    orbiter(20);
    poke16(at(kRecLaunchSpeed), static_cast<u16>(c.launch));
    poke16(at(kRecHoverHeight), c.hover);
    poke8(at(kRecLaunchCountdown), c.countdown);
    poke8(record(0) + kRecFlags, c.owner_flags);
    poke32(record(0) + kRecHeight, static_cast<u32>(c.owner_height));
    poke8(record(0) + kRecPressCount, c.presses);
    poke8(record(0) + kRecColourTable, 77);
    poke8(at(kRecFacing), 0xfe);
    poke32(at(kRecHeight), static_cast<u32>(c.height));
    run_frame();
    EXPECT_EQ(s16_at(at(kRecGravity)), c.gravity);
    EXPECT_EQ(peek8(at(kRecColourTable)), 77);
    EXPECT_EQ(peek8(at(kRecFacing)), 2);
  }
}

TEST_F(MotionOrbit, ScaleStepsBy64) {
  // Class 20's target is 2048: from 0 it gets there in 32 frames; off the grid it never settles.
  orbiter(20);
  poke32(at(kRecScaleX), 0);
  for (u32 f = 1; f <= 33; ++f) run_frame();
  EXPECT_EQ(peek16(at(kRecScaleX)), 2048);
  EXPECT_EQ(peek16(at(kRecScaleY)), 2048);
  poke32(at(kRecScaleX), 2100);
  std::vector<u16> seen;
  for (u32 f = 0; f < 4; ++f) {
    run_frame();
    seen.push_back(peek16(at(kRecScaleX)));
  }
  EXPECT_EQ(seen, (std::vector<u16>{2036, 1972, 2036, 1972}));
}

TEST_F(MotionOrbit, DrawOrderAgainstTheOwner) {
  for (const auto& [own, position] : {std::pair<s32, u32>{11, 1}, {10, 30}, {9, 30}}) {
    orbiter(20);
    poke32(record(0) + kRecDepth, 10);
    poke32(at(kRecDepth), static_cast<u32>(own));
    run_frame();
    EXPECT_EQ(position_of(kN), position);
  }
}

// +199 = 40 with a launch speed: 15 frames pushed with the anchor at the position, 24 frames
// waiting, and the frame in which the countdown reaches 0 clears +102 and follows at once.
TEST_F(MotionOrbit, LaunchCountdownPushesWaitsThenFollows) {
  orbiter(20);
  poke16(at(kRecLaunchSpeed), static_cast<u16>(-1024));
  poke8(at(kRecLaunchCountdown), 40);
  poke16(at(kRecPushX), 256);
  u32 pushed = 0;
  u32 waited = 0;
  for (u32 f = 0; f < 40; ++f) {
    const s32 x = s32_at(at(kRecX));
    run_frame();
    if (s32_at(at(kRecX)) != x && peek16(at(kRecLaunchSpeed)) != 0) {
      ++pushed;
      EXPECT_EQ(s32_at(at(kRecAnchorX)), s32_at(at(kRecX)));
    } else if (peek16(at(kRecLaunchSpeed)) != 0) {
      ++waited;
    }
  }
  EXPECT_EQ(pushed, 15u);
  EXPECT_EQ(waited, 24u);
  EXPECT_EQ(peek8(at(kRecLaunchCountdown)), 0);
  EXPECT_EQ(peek16(at(kRecLaunchSpeed)), 0);
  // On the last frame the anchor eased after the owner: 1/16 of the way from the pushed point.
  EXPECT_EQ(s32_at(at(kRecAnchorX)), -15 * 1024 + (0x4000 + 15 * 1024) / 16);
}

TEST_F(MotionOrbit, NoLaunchSpeedMeansNoPushAndNoFollowing) {
  orbiter(20);
  poke8(at(kRecLaunchCountdown), 30);
  poke16(at(kRecPushX), 256);
  poke16(at(kRecPushImpulse), 50);
  poke32(at(kRecAnchorX), 7);
  run_frame();
  EXPECT_EQ(s32_at(at(kRecX)), 0);
  EXPECT_EQ(s32_at(at(kRecAnchorX)), 7);
  EXPECT_EQ(peek8(at(kRecLaunchCountdown)), 29);
}

// Following: the anchor eases a sixteenth of the way to the owner (class 21: 64 direction units
// off it, the other way for owner 1), the radius an eighth of the way to its target, and the
// object stands on the circle at the phase's angle.
TEST_F(MotionOrbit, FollowsAndCircles) {
  struct Case {
    u8 cls, owner;
    s32 height;
    u16 radius_target;
    s32 anchor_x, anchor_y;  // the eased anchor from 0
    u32 radius;
  };
  const Case cases[] = {
      {20, 0, 0, 800, 0x4000 / 16, 0x2000 / 16, 100},
      {20, 1, 241 * 256, 800, 0x5000 / 16, 0x2000 / 16, 2660},
      {20, 0, 241 * 256 - 1, 800, 0x4000 / 16, 0x2000 / 16, 100},
      {21, 0, 0, 800, (0x4000 + 320) / 16, (0x2000 - 192) / 16, 128},
      {21, 1, 0, 800, (0x5000 - 320) / 16, (0x2000 + 192) / 16, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls * 10 + c.owner);
    orbiter(c.cls);
    poke8(at(kRecPhaseFrames), 9);
    poke8(at(kRecOwner), c.owner);
    poke32(at(kRecHeight), static_cast<u32>(c.height));
    // Against the hover's gravity of 96, so that the height stays where it is.
    if (c.height > 0) poke32(at(kRecVelocity), 96);
    poke8(at(kRecCruiseHeight), static_cast<u8>(c.height >> 8));
    poke16(at(kRecRadiusTarget), c.radius_target);
    poke16(at(kRecOrbitPhase), 0x1f80);
    poke16(at(kRecOrbitStep), 0x0100);
    run_frame();
    EXPECT_EQ(s32_at(at(kRecAnchorX)), c.anchor_x);
    EXPECT_EQ(s32_at(at(kRecAnchorY)), c.anchor_y);
    EXPECT_EQ(peek16(at(kRecOrbitPhase)), 0x2080);
    EXPECT_EQ(peek16(at(kRecRadius)), c.radius);
    const auto [x, y] = rotated(static_cast<s32>(c.radius), 0, 0x20);
    EXPECT_EQ(s32_at(at(kRecX)), c.anchor_x + x);
    EXPECT_EQ(s32_at(at(kRecY)), c.anchor_y + y);
  }
}

TEST_F(MotionOrbit, ALiftedHighOwnerWidensTheCircle) {
  for (const auto& [above, radius] : {std::pair<s32, u32>{0x7000, 2660}, {0x6fff, 100}}) {
    orbiter(20);
    poke16(at(kRecRadiusTarget), 800);
    poke8(record(0) + kRecFlags, 0x10);
    poke32(record(0) + kRecAboveGround, static_cast<u32>(above));
    run_frame();
    EXPECT_EQ(peek16(at(kRecRadius)), radius);
  }
}

TEST_F(MotionOrbit, KeptAboveTheGroundWithItsVelocity) {
  orbiter(20);
  poke16(at(kRecLaunchSpeed), 5);  // hover target 1024
  poke32(at(kRecHeight), static_cast<u32>(-3000));
  poke32(at(kRecVelocity), static_cast<u32>(-50));
  run_frame();
  EXPECT_EQ(s32_at(at(kRecHeight)), 0);
  EXPECT_EQ(s32_at(at(kRecAboveGround)), 0);
  EXPECT_EQ(s32_at(at(kRecVelocity)), -50 + 96);
}

}  // namespace
