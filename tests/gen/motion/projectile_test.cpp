// The type-18 projectile: the set-up from the owner, the class paths over a few frames (class 22's
// seeking, height band, pass counter and conversion; class 11's release and countdown; the trails
// of classes 10 and 0), the fuse, the ground impact, the arena square of game mode 6, the
// on-screen test, the sub-kinds' impacts, projectile_impact_table, the re-read of +212 and the
// conversion's copy of the orbiting object's code.
#include <algorithm>
#include <bit>
#include <vector>

#include "tests/gen/motion/objects_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace motion_projectile_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Record slot of the projectile under test. Records 0 and 1 are the two fighters, so a projectile
// of owner 0 has record 1 as its target.
constexpr u32 kN = 7;
// Scratch guest address at which the set-up test builds a character's animation list.
constexpr u32 kLists = 0x88120000;

// Keeps two fighters in records 0 and 1 and one projectile in record 7. Each test pokes the fields
// it needs, runs whole frames of func_8800464c and reads back the record, the draw list or the
// recorded calls. The constructor already prepares a class-5 projectile; a test calls projectile()
// again to start over with another class.
class MotionProjectile : public Objects {
 protected:
  MotionProjectile() {
    // With these routines stubbed, a test sees only that they were called and with which
    // registers; nothing they would spawn or play takes place.
    for (GuestFn fn : {func_8800a96c, func_8800aaa0, func_8800ad0c, func_8800ae3c, func_8800a7e8, func_88003e08}) {
      stub(fn);
    }
    // The two arguments arrive in fr2 and fr3 as raw bits, so the low 32 bits are reinterpreted as
    // floats, not converted as integers.
    stub(func_88004104, [this](Context& c) {
      bridge_loads.push_back({std::bit_cast<float>(static_cast<u32>(c.fpr[2])),
                              std::bit_cast<float>(static_cast<u32>(c.fpr[3]))});
    });
    // The fighters differ in every position so that a mix-up shows: record 1 has x 0x6000, axis
    // position 0x900000 and screen column 260, values that the pass-counter and tracking tests
    // rely on.
    for (u32 n : {0u, 1u}) {
      poke8(record(n), 1);
      poke32(record(n) + kRecX, 0x4000 + 0x2000 * n);
      poke32(record(n) + kRecY, 0x1000);
      poke32(record(n) + kRecHeight, 0x100);
      poke32(record(n) + kRecAxisPosition, 0x100000 + 0x800000 * n);
      poke16(record(n) + kRecScreenX, static_cast<u16>(60 + 200 * n));
    }
    poke32(kDirectionX, 40);
    poke32(kDirectionY, static_cast<u32>(-30));
    projectile(5);
  }
  // A projectile of class `cls` of owner 0, in flight and on the screen.
  void projectile(u8 cls) {
    object(kN, 18);
    poke8(at(kRecClass), cls);
    // Column 100 lies inside the window of 0 to 320 and height 0x2000 is clear of the ground, so a
    // plain frame ends neither off the screen nor in a ground impact.
    poke16(at(kRecScreenX), 100);
    poke32(at(kRecHeight), 0x2000);
    // It must not be zero for class 22: the conversion to class 20 waits in a loop until this
    // field is set.
    poke16(at(kRecRadiusTarget), 300);
  }
  u32 at(u32 offset) { return record(kN) + offset; }
  void run_frame() { frame(func_8800464c, kN); }
  // Calls add up over the whole test, so tests with several cases compare against a count taken
  // before the frame.
  std::size_t count(GuestFn fn) { return calls_of(fn).size(); }

  std::vector<std::pair<float, float>> bridge_loads;
};

TEST_F(MotionProjectile, SetUpPlacesTheRecordOnItsOwnerAndRunsTheBody) {
  struct Case {
    u8 owner;
    s16 dx, dy;
  };
  for (const Case& c : {Case{0, 0x11, -0x22}, Case{1, -0x33, 0x44}}) {
    SCOPED_TRACE(c.owner);
    object(kN, 40);
    const u32 o = record(c.owner);
    poke8(o + kRecFacing, 0xfe);
    // Chosen so that the expected push shows the owner's sign: owner 0 keeps (0x11, -0x22), while
    // owner 1's (0x33, -0x44) is negated to (-0x33, 0x44).
    poke32(o + kRecDirectionX, static_cast<u32>(c.owner ? 0x33 : 0x11));
    poke32(o + kRecDirectionY, static_cast<u32>(c.owner ? -0x44 : -0x22));
    poke8(at(kRecOwner), c.owner);
    poke8(at(kRecCharacter), 3);
    poke32(at(kRecScript), 2);  // animation 2 of character 3's list
    poke32(at(kRecY), 5);       // 5 height units above the owner
    poke32(at(kRecTimeScale), 0);
    poke8(at(kRecClass), 5);
    poke16(at(kRecScreenX), 100);
    // The script field goes in as a number and comes out as an address: word 3 of the table gives
    // the list, and the list's entry 2, at 8 bytes an entry, gives the script.
    poke32(kCharacterAnimationLists + 4 * 3, kLists);
    poke32(kLists + 8 * 2, kScript + 0x20);
    frame(func_880045bc, kN);
    EXPECT_EQ(peek8(at(kRecState)), 18);
    EXPECT_EQ(peek32(at(kRecScript)), kScript + 0x20);
    EXPECT_EQ(peek8(at(kRecFacing)), 0xfe);
    EXPECT_EQ(peek32(at(kRecX)), peek32(o + kRecX));
    EXPECT_EQ(peek32(at(kRecY)), peek32(o + kRecY));
    // The y field is read as a height offset before the owner's y overwrites it: 0x100 + 5 * 256 =
    // 1536.
    EXPECT_EQ(s32_at(at(kRecHeight)), 0x100 + 5 * 256);
    // A time scale of 0 on entry is replaced by 0x0100 in both halves, and the base copy gets the
    // same value.
    EXPECT_EQ(peek32(at(kRecTimeScale)), 0x01000100u);
    EXPECT_EQ(peek32(at(kRecTimeScaleBase)), 0x01000100u);
    EXPECT_EQ(peek8(at(kRecDrawMode)), 96);
    EXPECT_EQ(s16_at(at(kRecPushX)), c.dx);
    EXPECT_EQ(s16_at(at(kRecPushY)), c.dy);
    // The body ran in the same frame: a visible frame up to the clash scan.
    EXPECT_EQ(s32_at(at(kRecAboveGround)), 0x100 + 5 * 256);
    // One call for each case; the second case sees the first one's call as well, hence 1 + owner.
    EXPECT_EQ(count(func_8800a7e8), 1u + c.owner);
    EXPECT_EQ(peek8(o + kRecProjectileCount), 1);
  }
}

TEST_F(MotionProjectile, Classes20And21GoToTheOrbitingObject) {
  stub(func_880050c4);
  for (u8 cls : {20, 21}) {
    projectile(cls);
    poke8(kSceneFlag, 40);
    enter_record(kN);
    ctx.continuation = nullptr;
    ASSERT_FALSE(run(func_8800464c, harness::Mode::Trampoline).fault);
    // The class is handed over in a0, so the code that runs before the branch must leave it there.
    EXPECT_EQ(calls_of(func_880050c4).back().reg(R::a0), cls);
    EXPECT_EQ(peek8(at(kRecFlags)), 0);  // nothing of the body ran
  }
}

TEST_F(MotionProjectile, SeekingSpeedGrowsUpToItsLimitAlongTheFightersDirection) {
  for (u8 owner : {0, 1}) {
    projectile(22);
    poke8(at(kRecOwner), owner);
    poke16(at(kRecSpeedLimit), 100);
    poke32(at(kRecPushScale), 80);
    run_frame();
    // The speed grows by 16 a frame. From 80 it reaches 96; another 16 would give 112, past the
    // limit of 100, so the second frame leaves it at 96 and does not clamp it to 100.
    EXPECT_EQ(peek32(at(kRecPushScale)), 96u);
    EXPECT_EQ(s16_at(at(kRecPushX)), owner ? -40 : 40);
    EXPECT_EQ(s16_at(at(kRecPushY)), owner ? 30 : -30);
    run_frame();
    EXPECT_EQ(peek32(at(kRecPushScale)), 96u);
  }
}

TEST_F(MotionProjectile, SeekingHeightBand) {
  struct Case {
    s32 d;
    s16 gravity;
    bool stopped;
  };
  // Both edges of the band of 768 around the cruise height are inside it. One unit further,
  // gravity is 192 with the sign of the distance.
  for (const Case& c : {Case{-768, 0, true}, Case{768, 0, true}, Case{-769, -192, false}, Case{769, 192, false}}) {
    SCOPED_TRACE(c.d);
    projectile(22);
    poke8(at(kRecCruiseHeight), 16);
    // The band is judged by the above-ground value left in the record, not by the height, which is
    // 0x2000 in every case here.
    poke32(at(kRecAboveGround), static_cast<u32>(16 * 256 + c.d));
    poke32(at(kRecVelocity), 77);
    run_frame();
    EXPECT_EQ(s16_at(at(kRecGravity)), c.gravity);
    if (c.stopped) { EXPECT_EQ(s32_at(at(kRecHeight)), 0x2000); }
    // Gravity is subtracted from the velocity in the same frame: 77 + 192 = 269 below the band, 77
    // - 192 = -115 above it. Inside the band the velocity is cleared outright, so the height
    // holds.
    EXPECT_EQ(s32_at(at(kRecVelocity)), c.stopped ? 0 : 77 - c.gravity);
  }
}

TEST_F(MotionProjectile, PassCounterConvertsOn45thFrameBehindTheTarget) {
  projectile(22);
  poke8(at(kRecFacing), 2);
  poke32(at(kRecAxisPosition), 0x900000);  // past the target (record 1 at 0x900000 - 1)
  // One unit behind the projectile is enough to count as passed when it faces 2.
  poke32(record(1) + kRecAxisPosition, 0x900000 - 1);
  for (u32 f = 1; f <= 44; ++f) {
    run_frame();
    ASSERT_EQ(peek8(at(kRecPassCounter)), f);
    ASSERT_EQ(peek8(at(kRecClass)), 22);
  }
  // Set to a nonzero value just before the 45th frame, so that the 0 expected below proves that
  // this conversion clears it.
  poke16(at(kRecLaunchSpeed), 9);
  run_frame();
  EXPECT_EQ(peek8(at(kRecPassCounter)), 45);
  EXPECT_EQ(peek8(at(kRecClass)), 20);
  EXPECT_EQ(peek8(at(kRecLaunchCountdown)), 39);  // counted once by the orbit code
  EXPECT_EQ(peek16(at(kRecLaunchSpeed)), 0);
  // Ahead of the target the counter stays.
  projectile(22);
  poke32(at(kRecAxisPosition), 0);
  run_frame();
  EXPECT_EQ(peek8(at(kRecPassCounter)), 0);
}

TEST_F(MotionProjectile, SeekingImpactConverts) {
  struct Case {
    s16 launch;
    u8 flags, scene;
    bool spawn;
    u8 countdown;
    u16 launch_after;
  };
  // An existing launch speed of 9 is kept. Without one, a strong impact at scene flag 32 spawns an
  // object and starts a countdown of 32 with no launch; at 33, or for a plain impact, the launch
  // speed becomes 0xfc00, which is -1024, with a countdown of 40.
  const Case cases[] = {
      {9, 0x40, 0, false, 40, 9},       {0, 0xc0, 32, true, 32, 0},
      {0, 0xc0, 33, false, 40, 0xfc00}, {0, 0x40, 0, false, 40, 0xfc00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene * 1000 + c.flags);
    projectile(22);
    poke16(at(kRecLaunchSpeed), static_cast<u16>(c.launch));
    poke8(at(kRecFlags), c.flags);
    poke8(kSceneFlag, c.scene);
    poke32(at(kRecX), 1234);
    const std::size_t spawns = count(func_8800a96c);
    run_frame();
    EXPECT_EQ(count(func_8800a96c), spawns + (c.spawn ? 1 : 0));
    EXPECT_EQ(peek8(at(kRecClass)), 20);
    EXPECT_EQ(peek8(at(kRecLaunchCountdown)), c.countdown - 1);  // counted once by the orbit code
    EXPECT_EQ(peek16(at(kRecLaunchSpeed)), c.launch_after);
    EXPECT_EQ(peek8(at(kRecFlags)), 0);
    // The conversion leaves no script behind, and the orbit code, running in the same frame,
    // installs its own.
    EXPECT_EQ(peek32(at(kRecScript)), kOrbitScript);
  }
}

TEST_F(MotionProjectile, SeekingOffTheScreenConverts) {
  projectile(22);
  // At depth 0 the window starts at column 0, so -1 is just outside. Class 22 converts here where
  // class 5 would be freed, and unlike an impact this clears the launch speed.
  poke16(at(kRecScreenX), static_cast<u16>(-1));
  poke16(at(kRecLaunchSpeed), 5);
  run_frame();
  EXPECT_EQ(peek8(at(kRecClass)), 20);
  EXPECT_EQ(peek16(at(kRecLaunchSpeed)), 0);
}

TEST_F(MotionProjectile, Class11ReleaseAndCountdown) {
  struct Case {
    u8 owner_flags, state;
    bool forced;
  };
  // Three ways into the released state 2: the owner's previous flags hold 0x10, the state is
  // already 1, which also forces a script on the owner, or the state is 2 from the start.
  for (const Case& c : {Case{0x10, 0, false}, Case{0, 1, true}, Case{0, 2, false}}) {
    SCOPED_TRACE(c.state);
    projectile(11);
    poke8(record(0) + kRecPrevFlags, c.owner_flags);
    poke32(record(0) + kRecScript, kScript);
    poke8(at(kRecParent), c.state);
    u32 frames = 0;
    // The cap of 40 frames turns a projectile that never ends into a failed count instead of an
    // endless loop.
    while (!is_free(kN) && frames < 40) {
      run_frame();
      ++frames;
      if (frames == 1) {
        EXPECT_EQ(peek8(at(kRecParent)), 2);
        EXPECT_EQ(peek32(record(0) + kRecScript), c.forced ? kReleaseOwnerScript : kScript);
      }
    }
    // 15 frames finish early (+151 = 0, 2, ..., 28), the 16th ends the projectile.
    EXPECT_EQ(frames, 16u);
  }
  // Not released: it flies on.
  projectile(11);
  // The last case left the owner's previous flags at 0 and the state is 0 again, so nothing
  // triggers the release.
  run_frame();
  EXPECT_EQ(peek8(at(kRecParent)), 0);
  EXPECT_EQ(peek8(at(kRecReleaseCountdown)), 0);
}

TEST_F(MotionProjectile, Class11TrailEndsWithItsSwitchAndSize) {
  struct Case {
    u8 trail_switch;
    u16 scale;
    bool ends;
  };
  // Both conditions are needed: with the switch off even a scale of 0 flies on, and with it on the
  // limit is 352 inclusive. The frame that ends the projectile leaves no trail.
  for (const Case& c : {Case{0, 0, false}, Case{1, 353, false}, Case{1, 352, true}}) {
    SCOPED_TRACE(c.scale);
    projectile(11);
    poke8(at(kRecTrailSwitch), c.trail_switch);
    poke16(at(kRecScaleX), c.scale);
    const std::size_t trails = count(func_8800ae3c);
    run_frame();
    EXPECT_EQ(is_free(kN), c.ends);
    EXPECT_EQ(count(func_8800ae3c), trails + (c.ends ? 0 : 1));
  }
  // The ending case makes no call, so this is the one from the case with scale 353.
  const harness::Call& t = calls_of(func_8800ae3c).back();
  EXPECT_EQ(t.reg(R::s6), 127u);
  EXPECT_EQ(t.reg(R::t8), 2u);
  EXPECT_EQ(t.reg(R::t9), 64u);
}

TEST_F(MotionProjectile, TrailsOfClasses10And0) {
  projectile(10);
  poke16(at(kRecPushX), static_cast<u16>(-5));
  poke16(at(kRecPushY), 6);
  for (u32 f = 0; f < 4; ++f) {
    poke32(kFrameCounter, f);
    run_frame();
  }
  // Frame counters 0 to 3 give two calls: class 10 leaves a trail on every other frame.
  ASSERT_EQ(count(func_8800ae3c), 2u);
  const harness::Call& t = calls_of(func_8800ae3c).back();
  EXPECT_EQ(t.reg(R::s6), 15u);
  EXPECT_EQ(t.reg(R::t8), 10u);
  EXPECT_EQ(t.reg(R::t9), 7u);
  EXPECT_EQ(t.reg(R::s7), 7u);
  EXPECT_EQ(t.reg(R::s2), 15u);
  EXPECT_EQ(t.reg(R::t6), kit::sx32(static_cast<u32>(-5)));
  EXPECT_EQ(t.reg(R::t7), 6u);

  projectile(0);
  poke8(at(kRecParticleColour), 0x21);
  poke32(at(kRecX), 111);
  poke32(at(kRecY), 222);
  poke32(kPushStep, 9);
  poke32(kPushStep + 4, static_cast<u32>(-8));
  for (u32 f = 0; f < 8; ++f) {
    poke32(kFrameCounter, f);
    run_frame();
  }
  // Two calls in eight frames, so class 0 leaves its trail on one frame in four.
  ASSERT_EQ(count(func_8800ad0c), 2u);
  const harness::Call& b = calls_of(func_8800ad0c).back();
  EXPECT_EQ(b.reg(R::t2), 111u);
  EXPECT_EQ(b.reg(R::t3), 222u);
  EXPECT_EQ(b.reg(R::t4), 0x2000u);
  // The colour byte 0x21 is repeated in both bytes of the halfword.
  EXPECT_EQ(b.reg(R::t5), 0x2121u);
  EXPECT_EQ(b.reg(R::s6), 896u);
  // A push without a speed leaves push_step as it was.
  EXPECT_EQ(b.reg(R::t9), 9u);
  EXPECT_EQ(b.reg(R::k0), kit::sx32(static_cast<u32>(-8)));
}

TEST_F(MotionProjectile, FuseBurstsWhenItRunsOut) {
  projectile(5);
  poke8(at(kRecSubKind), 1);
  // For this sub-kind the parent field is the fuse. It goes from 2 to 1 without a burst, and the
  // next frame takes it to 0, bursts and frees the record.
  poke8(at(kRecParent), 2);
  run_frame();
  EXPECT_EQ(peek8(at(kRecParent)), 1);
  EXPECT_EQ(count(func_8800aaa0), 0u);
  set32(R::s1, 0x5151);
  set32(R::s2, 0x5252);
  enter_record(kN);
  ctx.continuation = nullptr;
  // The burst sees the projectile's last state and the caller's s1 and s2 as they are.
  stub(func_8800aaa0, [this](Context& c) {
    EXPECT_EQ(static_cast<u32>(c.gpr[R::v1]), record(kN));
    // Checked inside the stub because the record is freed before the run returns: the push scale
    // and the raised height must already be stored when the burst routine is entered.
    EXPECT_EQ(peek16(at(kRecPushScale)), 1664);
    EXPECT_EQ(s32_at(at(kRecHeight)), 0x2000 + 1024);
    EXPECT_EQ(static_cast<u32>(c.gpr[R::s1]), 0x5151u);
  });
  run(func_8800464c, harness::Mode::Trampoline);
  EXPECT_EQ(count(func_8800aaa0), 1u);
  EXPECT_TRUE(is_free(kN));
  // A fuse of 0 wraps to 255.
  projectile(5);
  poke8(at(kRecSubKind), 1);
  run_frame();
  EXPECT_EQ(peek8(at(kRecParent)), 255);
}

TEST_F(MotionProjectile, FusedProjectileBouncesAndReverses) {
  projectile(5);
  poke8(at(kRecSubKind), 1);
  poke8(at(kRecParent), 9);
  poke32(at(kRecHeight), static_cast<u32>(-100));
  poke32(at(kRecVelocity), static_cast<u32>(-600));
  poke16(at(kRecPushScale), 301);
  run_frame();
  EXPECT_EQ(s32_at(at(kRecHeight)), 0);
  // A bounce puts the height on the ground, reverses the velocity and halves it (-600 to 300), and
  // halves the push scale rounding down (301 to 150).
  EXPECT_EQ(s32_at(at(kRecVelocity)), 300);
  EXPECT_EQ(peek16(at(kRecPushScale)), 150);
  // Its impact reverses it once.
  poke8(at(kRecFlags), 0x40);
  poke16(at(kRecPushX), 7);
  poke16(at(kRecPushY), static_cast<u16>(-8));
  poke32(at(kRecHeight), 0x2000);
  run_frame();
  // The impact bit is consumed, so the next frame does not reverse the push again.
  EXPECT_EQ(peek8(at(kRecFlags)), 0);
  EXPECT_EQ(s16_at(at(kRecPushX)), -7);
  EXPECT_EQ(s16_at(at(kRecPushY)), 8);
  // The impact sets the velocity to 512, replacing the 300 left by the bounce.
  EXPECT_EQ(s32_at(at(kRecVelocity)), 512);
}

class MotionImpact : public MotionProjectile {
 protected:
  // Entry 3 of projectile_impact_table: the strong half and the plain half.
  void halves(u32 strong_script, u16 strong_sound, u16 strong_quiet, u32 script, u16 sound, u16 quiet) {
    // An entry is 16 bytes, two halves of 8: a script word, a sound halfword and a quiet halfword,
    // the strong half first. The index goes into the record, so tests call this after
    // projectile(), which prepares the record afresh.
    const u32 e = kProjectileImpactTable + 16 * 3;
    poke32(e, strong_script);
    poke16(e + 4, strong_sound);
    poke16(e + 6, strong_quiet);
    poke32(e + 8, script);
    poke16(e + 12, sound);
    poke16(e + 14, quiet);
    poke8(at(kRecImpactIndex), 3);
  }
};

TEST_F(MotionImpact, GroundImpactLoadsTheBridgeAndTakesTheTable) {
  const float k = 2.5f;
  poke32(kGroundImpactDivisor, std::bit_cast<u32>(k));
  halves(0, 0, 0, kScript + 0x100, 77, 0);
  poke32(at(kRecHeight), static_cast<u32>(-256));
  // This is -256, so the frame takes the height from -256 to -512, the value that the burst height
  // below starts from.
  poke32(at(kRecVelocity), 0xffffff00);
  poke16(at(kRecPushScale), 0x123);
  poke32(at(kRecX), 50);
  run_frame();
  ASSERT_EQ(bridge_loads.size(), 1u);
  EXPECT_EQ(bridge_loads[0].first, 640.0f / k);
  EXPECT_EQ(bridge_loads[0].second, 640.0f / k);
  ASSERT_EQ(count(func_88003e08), 2u);
  // The landing plays sound 505 first, then the table adds its own, 77.
  EXPECT_EQ(calls_of(func_88003e08)[0].reg(R::a0), 505u);
  EXPECT_EQ(calls_of(func_88003e08)[1].reg(R::a0), 77u);
  ASSERT_EQ(count(func_8800ad0c), 1u);
  const harness::Call& b = calls_of(func_8800ad0c)[0];
  // 0x123 << 1 is 0x246, and the mask keeps 0x200 = 512: the intensity moves in steps of 128.
  EXPECT_EQ(b.reg(R::s6), (0x123u << 1) & 0x7f80);
  EXPECT_EQ(b.reg(R::t4), kit::sx32(static_cast<u32>(-512 + 1024)));
  EXPECT_EQ(peek32(at(kRecScript)), kScript + 0x100);
  EXPECT_FALSE(is_free(kN));
  EXPECT_EQ(count(func_8800a7e8), 0u);  // the frame ends after the table step
}

TEST_F(MotionImpact, TableHalfByStrongImpactAndSilentEnd) {
  halves(kScript + 0x200, 12, 1, 0, 0, 1);
  // 0x40 alone is a plain impact, so the second half is taken; its script of 0 ends the projectile
  // and its sound of 0 plays nothing.
  poke8(at(kRecFlags), 0x40);
  run_frame();
  EXPECT_TRUE(is_free(kN));
  EXPECT_EQ(count(func_88003e08), 0u);
  EXPECT_EQ(count(func_8800ad0c), 0u);

  projectile(5);
  halves(kScript + 0x200, 12, 1, 0, 0, 1);
  poke8(at(kRecFlags), 0xe0);  // strong, the variant: one push, half its steps
  run_frame();
  EXPECT_EQ(peek32(at(kRecScript)), kScript + 0x200);
  // The impact bit 0x40 and the strong bit 0x80 are cleared once handled; the variant bit 0x20
  // stays.
  EXPECT_EQ(peek8(at(kRecFlags)), 0x20);
  EXPECT_EQ(calls_of(func_88003e08).back().reg(R::a0), 12u);
  EXPECT_EQ(count(func_8800ad0c), 0u);
}

TEST_F(MotionImpact, StrongImpactBonusDoublesTheBurstVelocity) {
  halves(kScript + 0x200, 0, 0, 0, 0, 0);
  poke8(at(kRecFlags), 0xc0);
  poke8(at(kRecImpactBonus), 0x30);
  // A push component of 256 counts as one whole, so a push of 6144 moves x by 6144 and y by half
  // of that, 3072.
  poke16(at(kRecPushX), 256);
  poke16(at(kRecPushY), 128);
  run_frame();
  // The pushes: 6144 along the direction, then the record's own (none, as its speed is 0); the
  // bonus doubles the steps of the last push taken and gives the intensity.
  EXPECT_EQ(s32_at(at(kRecX)), 6144);
  const harness::Call& b = calls_of(func_8800ad0c).back();
  // 0x30 << 4 is 0x300 = 768, which the mask leaves unchanged.
  EXPECT_EQ(b.reg(R::s6), (0x30u << 4) & 0x7f80);
  EXPECT_EQ(b.reg(R::t9), 2u * 6144);
  EXPECT_EQ(b.reg(R::k0), 2u * 3072);
}

TEST_F(MotionProjectile, TrackingSubKindRecordsTheTargetColumn) {
  for (u8 facing : {0xfe, 0x02}) {
    projectile(5);
    poke8(at(kRecSubKind), 2);
    poke8(at(kRecFlags), 0x40);
    poke8(at(kRecFacing), facing);
    // Guest memory is little-endian, so the half at +0 starts as 0xbbbb and the one at +2 as
    // 0xaaaa. The target's column, 260, goes into one of them according to the facing: facing 0xfe
    // also clears the other, facing 2 leaves it alone.
    poke32(at(kRecDisplayHalves), 0xaaaabbbb);
    run_frame();
    EXPECT_EQ(peek16(at(kRecDisplayHalves + 2)), facing == 0xfe ? 0 : 260);
    EXPECT_EQ(peek16(at(kRecDisplayHalves)), facing == 0xfe ? 260 : 0xbbbb);
    EXPECT_EQ(peek8(at(kRecFlags)), 0x40);
  }
}

TEST_F(MotionProjectile, ArenaSquareOfGameMode6) {
  poke8(kGameMode, 6);
  poke8(kArenaNumber, 7);
  poke32(kArenaSquareLimits + 4, 1000);
  poke16(kPlatformHalfWidths + 2 * 7, 100);
  struct Case {
    s32 x, y;
    bool out;
  };
  // The edges are not symmetric: x may equal the limit on either side and y may equal -1000, but y
  // = 1000 is already out.
  const Case cases[] = {{1000, 0, false}, {1001, 0, true}, {-1000, -1000, false}, {-1001, 0, true},
                        {0, 999, false},  {0, 1000, true}, {0, -1001, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 10000 + c.y);
    projectile(5);
    poke32(at(kRecX), static_cast<u32>(c.x));
    poke32(at(kRecY), static_cast<u32>(c.y));
    run_frame();
    // Leaving the square only raises the impact bit, which is still set when this frame ends.
    EXPECT_EQ((peek8(at(kRecFlags)) & 0x40) != 0, c.out);
  }
}

TEST_F(MotionProjectile, OnScreenWindowWidensWithDepth) {
  struct Case {
    s32 depth;
    s16 column;
    bool visible;
  };
  // k = 48 * 256 >> 12 = 3: visible from -3 to 323.
  const Case cases[] = {{0, -1, false}, {0, 0, true}, {0, 320, true}, {0, 321, false},
                        {256, -3, true}, {256, -4, false}, {256, 323, true}, {256, 324, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth * 1000 + c.column);
    projectile(5);
    poke32(at(kRecDepth), static_cast<u32>(c.depth));
    poke16(at(kRecScreenX), static_cast<u16>(c.column));
    const std::size_t scans = count(func_8800a7e8);
    run_frame();
    // Off the screen the projectile is freed before the clash scan; on the screen it is scanned
    // once and lives on.
    EXPECT_EQ(is_free(kN), !c.visible);
    EXPECT_EQ(count(func_8800a7e8), scans + (c.visible ? 1 : 0));
  }
}

TEST_F(MotionProjectile, ForcedImpactAndOwnerState) {
  projectile(5);
  // 31 is the last scene flag value before impacts are forced, which starts at 32.
  poke8(kSceneFlag, 31);
  run_frame();
  EXPECT_EQ(peek8(at(kRecFlags)), 0);
  poke8(kSceneFlag, 32);
  run_frame();
  // The forced impact took the table (no script there): ended.
  EXPECT_TRUE(is_free(kN));
  poke8(kSceneFlag, 0);
  projectile(5);
  // The owner's state 10, its flag 0x10 and the entry word 23 together end the projectile.
  poke8(record(0), 10);
  poke8(record(0) + kRecFlags, 0x10);
  poke8(at(kRecEntryWord), 23);
  run_frame();
  EXPECT_TRUE(is_free(kN));
  // Three frames ran, but only the one at scene flag 31 got as far as func_88006670: both endings
  // come before it.
  EXPECT_EQ(count(func_88006670), 1u);
}

TEST_F(MotionProjectile, ScriptEndEndsTheProjectile) {
  end_script = true;
  poke8(kAttackTable, kN);
  poke8(kAttackTable + kAttackFrames, 240);
  poke8(record(3), 9);
  // A link holds the record number plus one, which leaves 0 free to mean no link.
  poke8(record(3) + kRecLink, kN + 1);
  run_frame();
  EXPECT_TRUE(is_free(kN));
  EXPECT_EQ(peek8(kAttackTable + kAttackFrames), 0);
  EXPECT_EQ(peek8(record(3) + kRecLink), 0);
}

// The end sequence cancels the attacks and drops the links, then runs on into the common exit
// 0x880045ac: alone, the frame ends there with the record still live; run on, the exit's entry
// check follows and frees it.
TEST_F(MotionProjectile, TheEndSequenceRunsOnIntoTheCommonExit) {
  for (bool owner_state : {false, true}) {
    SCOPED_TRACE(owner_state ? "owner state" : "script end");
    // The set-up runs twice because the first run already changes the record and the attack table.
    const auto prepare = [&] {
      projectile(5);
      end_script = !owner_state;
      poke8(record(0), owner_state ? 10 : 1);
      poke8(record(0) + kRecFlags, owner_state ? 0x10 : 0);
      poke8(at(kRecEntryWord), owner_state ? 23 : 0);
      poke8(kAttackTable, kN);
      poke8(kAttackTable + kAttackFrames, 240);
      enter_record(kN);
      ctx.continuation = nullptr;
    };
    prepare();
    // Run alone, the function stops where it hands over, and the continuation names the routine
    // that would come next.
    const harness::Result alone = run(func_8800464c, harness::Mode::Alone);
    ASSERT_FALSE(alone.fault);
    EXPECT_EQ(alone.continuation, &func_880045ac);
    EXPECT_EQ(peek8(kAttackTable + kAttackFrames), 0);
    EXPECT_FALSE(is_free(kN));

    prepare();
    // Makes the entry checks show up in the list of service addresses, so that the pass through
    // the common exit can be counted.
    service_everywhere();
    const harness::Result whole = run(func_8800464c, harness::Mode::Trampoline);
    ASSERT_FALSE(whole.fault);
    EXPECT_TRUE(is_free(kN));
    EXPECT_EQ(std::count(whole.service_pcs.begin(), whole.service_pcs.end(), 0x880045acu), 1);
  }
}

// A class-22 projectile's conversion runs the orbiting object's code from 0x880050d8: the same
// frame as func_880050c4 gives a record in the converted state with no script.
TEST_F(MotionProjectile, ConversionRunsTheOrbitingCode) {
  projectile(22);
  poke16(at(kRecLaunchSpeed), 9);
  poke8(at(kRecFlags), 0x40);
  poke32(at(kRecX), 0x4100);
  poke32(at(kRecY), 0x1100);
  poke16(at(kRecHoverHeight), 0x1800);
  poke32(at(kRecScaleX), 0x07000700);
  // A copy of the record before the frame. It is put back below, so both runs start from the same
  // bytes.
  std::vector<u8> expected_record = read_bytes(record(kN), 256);
  run_frame();
  const std::vector<u8> converted = read_bytes(record(kN), 256);
  const std::vector<u8> converted_order = read_bytes(kDrawOrderList, 32);

  // The first run may have moved the record in the draw list, so the second gets the plain order 0
  // to 31 again.
  for (u32 p = 0; p < 32; ++p) poke8(kDrawOrderList + p, static_cast<u8>(p));
  write_bytes(record(kN), expected_record);
  // These pokes do by hand what the conversion does: countdown 40, class 20, flags cleared, the
  // anchor at the current position and no script. The launch speed of 9 is not touched, as an
  // impact keeps it.
  poke8(at(kRecLaunchCountdown), 40);
  poke8(at(kRecClass), 20);
  poke8(at(kRecFlags), 0);
  poke32(at(kRecAnchorX), 0x4100);
  poke32(at(kRecAnchorY), 0x1100);
  poke32(at(kRecScript), 0);
  frame(func_880050c4, kN);
  // Comparing all 256 bytes catches a difference in any field, not just in those the conversion is
  // known to write.
  EXPECT_EQ(read_bytes(record(kN), 256), converted);
  EXPECT_EQ(read_bytes(kDrawOrderList, 32), converted_order);
}

// A board whose updates give the record its +212 on the 40th after the conversion began (the
// attack cancel's loop takes 33 of them).
class LateRadiusBoard : public harness::RecordingBoard {
 public:
  u8* radius = nullptr;
  const u8* cls = nullptr;
  int waited = 0;
  void update(Context& ctx) override {
    RecordingBoard::update(ctx);
    // Only updates after the class has become 20 are counted. Writing the low byte is enough, as
    // the field was 0 and becomes 44.
    if (*cls == 20 && ++waited == 40) radius[0] = 44;
  }
};

TEST_F(MotionProjectile, ConversionWaitsForItsRadiusWithServiceChecks) {
  LateRadiusBoard late;
  // A due time of 0 in both the board and the context makes the first service check call the board
  // at once.
  late.next = 0;
  ctx.next_event_cycle = 0;
  late.radius = host(at(kRecRadiusTarget), 2);
  late.cls = host(at(kRecClass), 1);
  ctx.io = &late;
  projectile(22);
  // With 0 here the conversion's wait can end only through the board's write, so the loop has to
  // keep making service checks.
  poke16(at(kRecRadiusTarget), 0);
  poke8(at(kRecFlags), 0x40);
  poke16(at(kRecLaunchSpeed), 1);
  const harness::Result r = frame(func_8800464c, kN);
  // The board is a local object, so the context must point back at the fixture's board before the
  // test returns.
  ctx.io = &board;
  EXPECT_GE(late.waited, 40);
  EXPECT_EQ(peek8(at(kRecClass)), 20);
  EXPECT_EQ(peek32(at(kRecScript)), kOrbitScript);
  u32 loops = 0;
  for (u32 pc : r.service_pcs) loops += pc == 0x880047f8 ? 1 : 0;
  // Of the 40 updates about 33 go to the attack cancel, which leaves some 7 for the wait loop at
  // 0x880047f8; asking for 5 allows a little slack.
  EXPECT_GE(loops, 5u);
}

}  // namespace
