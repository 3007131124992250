// The object handlers: the exit each takes, the record freed in the frame its script ends, the
// fields they write, the draw positions of the display objects, the pushes of the sliding object,
// the follower's copy of its owner, and the shrinking falling object by operator setting.
#include <algorithm>
#include <vector>

#include "tests/gen/motion/objects_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace motion_objects_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kN = 5;  // the record under test

class MotionObjects : public Objects {
 protected:
  u32 at(u32 offset) { return record(kN) + offset; }
};

// Every handler that runs a script: alive while the script runs, freed (all 256 bytes) in the
// frame it ends, and the update goes on at the common exit either way.
TEST_F(MotionObjects, ScriptHandlersFreeTheRecordInTheFrameTheScriptEnds) {
  struct Case {
    const char* name;
    GuestFn fn;
  };
  const Case cases[] = {{"body", func_88004574},     {"set-up", func_88004408}, {"sliding", func_88004d90},
                        {"held", func_88004e10},     {"rising", func_88004e54}, {"follower", func_88004f14},
                        {"shrinking", func_88004434}};
  poke32(kAnimationTable + 8 * 7, kScript);
  poke8(kDipFlags, 3);
  for (const Case& c : cases) {
    for (bool ends : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ends ? " ends" : " runs"));
      object(kN, 40);
      if (c.fn == func_88004408) poke32(at(kRecScript), 7);
      poke32(at(kRecParent), record(0));
      end_script = ends;
      const std::size_t frees = calls_of(func_88002088).size();
      frame(c.fn, kN);
      EXPECT_EQ(calls_of(func_88002088).size(), frees + 1);
      EXPECT_EQ(is_free(kN), ends);
      if (!ends) { EXPECT_EQ(peek32(at(kRecScript)), kScript); }
    }
  }
  // Six handlers and the set-up ran the script once each frame.
  EXPECT_EQ(calls_of(func_88006670).size(), 14u);
}

TEST_F(MotionObjects, ScriptBodyClearsThePushOnTheGround) {
  for (u32 above : {0u, 5u}) {
    SCOPED_TRACE(above);
    object(kN, 21);
    poke32(at(kRecAboveGround), above);
    poke32(at(kRecPushScale), 0x00100300);
    frame(func_88004574, kN);
    EXPECT_EQ(peek32(at(kRecPushScale)), above == 0 ? 0u : 0x00100300u);
  }
}

TEST_F(MotionObjects, SetUpStartsTheAnimationAndBecomesType21) {
  object(kN, 40);
  poke32(at(kRecScript), 5);
  poke32(kAnimationTable + 8 * 5, kScript + 0x40);
  write_bytes(kAnimationTable + 8 * 5 + 4, {9, 0, 0x02, 0});
  poke32(at(kRecTimeScale), 0);
  poke16(at(kRecPushX), 256);
  poke16(at(kRecPushScale), 3);
  frame(func_88004408, kN);
  EXPECT_EQ(peek8(at(kRecState)), 21);
  EXPECT_EQ(peek8(at(kRecDrawMode)), 96);
  EXPECT_EQ(peek32(at(kRecTimeScale)), 0x01000100u);
  EXPECT_EQ(peek8(at(kRecEntryParam)), 9);
  // The push ran in the same frame, then the first script frame of the started animation.
  EXPECT_EQ(peek32(at(kRecX)), 3u);
  ASSERT_EQ(calls_of(func_88006670).size(), 1u);
  EXPECT_EQ(calls_of(func_88006670)[0].reg(R::fp), kit::sx32(record(kN)));
  EXPECT_EQ(peek32(at(kRecScript)), kScript + 0x40);
}

// The sliding object pushes before and after its vertical step; a speed that reads negative
// after the first push turns around with its direction, and on the ground the push stops.
TEST_F(MotionObjects, SlidingObjectReversesANegativeSpeed) {
  struct Case {
    s16 speed;
    u32 above;
    s16 x_dir, y_dir, speed_after;
    s32 x_moved;
  };
  const Case cases[] = {
      // 0xfed4 pushes as 65236 unsigned: 65236 * 100 >> 8; then 300 * -100 >> 8.
      {-300, 1, -100, 50, 300, 25482 - 118},
      {300, 1, 100, -50, 300, 117 + 117},
      {-300, 0, -100, 50, 0, 25482},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed * 10 + static_cast<s32>(c.above));
    object(kN, 40);
    poke32(at(kRecAboveGround), c.above);
    poke16(at(kRecPushScale), static_cast<u16>(c.speed));
    poke16(at(kRecPushX), 100);
    poke16(at(kRecPushY), static_cast<u16>(-50));
    frame(func_88004d90, kN);
    EXPECT_EQ(s16_at(at(kRecPushX)), c.x_dir);
    EXPECT_EQ(s16_at(at(kRecPushY)), c.y_dir);
    EXPECT_EQ(s16_at(at(kRecPushScale)), c.speed_after);
    EXPECT_EQ(s32_at(at(kRecX)), c.x_moved);
  }
}

TEST_F(MotionObjects, HeldObjectLandsAtItsOwnHeight) {
  for (s32 height : {-40, 0, 700}) {
    SCOPED_TRACE(height);
    object(kN, 40);
    poke32(at(kRecHeight), static_cast<u32>(height));
    poke32(at(kRecVelocity), 99);
    frame(func_88004e10, kN);
    EXPECT_EQ(s32_at(at(kRecHeight)), height > 0 ? height : 0);
    EXPECT_EQ(s32_at(at(kRecAboveGround)), height > 0 ? height : 0);
    EXPECT_EQ(s32_at(at(kRecVelocity)), height > 0 ? 99 : -1536);
  }
}

TEST_F(MotionObjects, RisingObjectStretchesWithA16BitWrap) {
  for (const auto& [before, after] : {std::pair<u16, u16>{65500, 92}, {4096, 4224}}) {
    object(kN, 40);
    poke16(at(kRecScaleY), before);
    poke32(at(kRecVelocity), 512);
    frame(func_88004e54, kN);
    EXPECT_EQ(peek16(at(kRecScaleY)), after);
    EXPECT_EQ(s32_at(at(kRecHeight)), 0x10000 + 512);
  }
}

TEST_F(MotionObjects, DisplayObjectsChooseFrameAndDrawPosition) {
  struct Case {
    GuestFn fn;
    s16 column;
    u8 display, frame;
  };
  const Case cases[] = {
      {func_88004ef4, 0, 2, 1},    {func_88004e8c, 0, 7, 1},     {func_88004e94, -5, 1, 1},
      {func_88004e94, 15, 1, 1},   {func_88004e94, 16, 1, 2},    {func_88004e94, 318, 1, 20},
      {func_88004e94, 319, 1, 20}, {func_88004e94, 1000, 1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    object(kN, 40);
    poke8(at(kRecDisplayByte), 7);
    poke8(at(kRecOwner), 4);
    poke16(at(kRecScreenX), static_cast<u16>(c.column));
    frame(c.fn, kN);
    EXPECT_EQ(peek8(at(kRecEntryWord)), c.display);
    EXPECT_EQ(peek8(at(kRecFrame)), c.frame);
    EXPECT_EQ(position_of(kN), 4u);
    EXPECT_EQ(calls_of(func_88006670).size(), 0u);
  }
}

TEST_F(MotionObjects, SweepingObjectWalksPositions1To31ThenFrees) {
  object(kN, 40);
  for (u32 f = 1; f <= 31; ++f) {
    frame(func_88004fd8, kN);
    ASSERT_EQ(position_of(kN), f);
  }
  const std::vector<u8> order = read_bytes(kDrawOrderList, 32);
  frame(func_88004fd8, kN);
  EXPECT_TRUE(is_free(kN));
  EXPECT_EQ(read_bytes(kDrawOrderList, 32), order);
}

TEST_F(MotionObjects, MoverStepsAndPushesThroughItsReturnPoint) {
  object(kN, 40);
  poke32(at(kRecVelocity), 256);
  poke16(at(kRecPushX), 512);
  poke16(at(kRecPushScale), 10);
  frame(func_88004ffc, kN);
  EXPECT_EQ(s32_at(at(kRecHeight)), 0x10000 + 256);
  EXPECT_EQ(s32_at(at(kRecX)), 20);
  EXPECT_FALSE(is_free(kN));
  frame(func_8800500c, kN);  // the return point alone is the jump to the common exit
  EXPECT_EQ(calls_of(func_88002088).size(), 2u);
}

class MotionFollower : public MotionObjects {
 protected:
  MotionFollower() {
    object(kN, 40);
    poke8(at(kRecOwner), 1);
    const u32 o = record(1);
    poke8(o, 7);
    poke32(o + kRecFrame, 0x44332211);
    poke32(o + kRecEntryWord, 0x55667788);
    poke8(o + kRecFacing, 0xfe);
    poke32(o + kRecDrawMode, 0x000000a0);
    poke16(o + kRecDisplayHalves, 0x1234);
    poke16(o + kRecDisplayHalves + 2, 0x5678);
    poke8(o + kRecFollowGate, 1);
  }
};

TEST_F(MotionFollower, CopiesTheOwnerWhileAsked) {
  for (u8 copy : {0, 1}) {
    SCOPED_TRACE(copy);
    object(kN, 40);
    poke8(at(kRecOwner), 1);
    poke8(at(kRecFacing), 2);
    poke8(at(kRecFollowAppearance), copy);
    frame(func_88004f14, kN);
    EXPECT_EQ(peek32(at(kRecFrame)), copy ? 0x44332211u : 0u);
    EXPECT_EQ(peek32(at(kRecEntryWord)), copy ? 0x55667788u : 0u);
    EXPECT_EQ(peek8(at(kRecFacing)), copy ? 0xfe : 2);
    EXPECT_EQ(peek32(at(kRecDrawMode)), copy ? 0xa0u : 0u);
    // The owner's display halfwords change places; the character is the owner's type.
    EXPECT_EQ(peek16(at(kRecDisplayHalves)), copy ? 0x5678 : 0);
    EXPECT_EQ(peek16(at(kRecDisplayHalves + 2)), copy ? 0x1234 : 0);
    EXPECT_EQ(peek8(at(kRecCharacter)), copy ? 7 : 0);
  }
}

TEST_F(MotionFollower, EndsWithTheOwnersGateAndStartsRequestedAnimations) {
  poke8(at(kRecFollowAppearance), 0);
  poke8(record(1) + kRecFollowGate, 0);
  poke8(at(kRecRequestedAnimation), 3);
  poke32(kAnimationTable + 8 * 3, kScript + 0x80);
  frame(func_88004f14, kN);
  // Without +180 the gate is not looked at; the requested animation is started and cleared.
  EXPECT_FALSE(is_free(kN));
  EXPECT_EQ(peek8(at(kRecRequestedAnimation)), 0);
  EXPECT_EQ(peek32(at(kRecScript)), kScript + 0x80);
  poke8(at(kRecFollowAppearance), 1);
  frame(func_88004f14, kN);
  EXPECT_TRUE(is_free(kN));
}

// ---- Shrinking falling object ---------------------------------------------------------------

class MotionShrinking : public MotionObjects {
 protected:
  MotionShrinking() { fresh(); }
  void fresh() {
    object(kN, 17);
    poke32(at(kRecParent), record(1));
    poke32(at(kRecScaleX), 0x10001000);
  }
};

TEST_F(MotionShrinking, DrawOrderAgainstTheFighters) {
  poke32(record(0) + kRecDepth, 1000);
  poke32(record(1) + kRecDepth, 1000);
  poke8(kDipFlags, 3);
  struct Case {
    s32 depth;
    u32 position;
  };
  // m = 1000 + 62 = 1062.
  for (const Case& c : {Case{1061, 28}, Case{1062, 1}, Case{0, 6}}) {
    SCOPED_TRACE(c.depth);
    for (u32 p = 0; p < 32; ++p) poke8(kDrawOrderList + p, static_cast<u8>(p));
    fresh();
    poke32(at(kRecDepth), static_cast<u32>(c.depth));
    frame(func_88004434, kN);
    EXPECT_EQ(position_of(kN), c.position);
  }
}

TEST_F(MotionShrinking, ShrinkBySetting) {
  struct Case {
    u8 setting, fight_flag;
    u32 above;  // height above the ground at the start of the frame
    u32 scale, after;  // 0 = freed
  };
  const Case cases[] = {
      {0, 0, 0, 0x10001000, 0},
      {1, 0, 5, 0x10001000, 0x0fb00fb0},
      {1, 0, 0, 0x00000050, 0},
      {1, 0, 0, 0x00500050, 0},
      {1, 0, 0, 0x00500051, 1},
      {2, 0, 0, 0x10001000, 0x0e000e00},
      {2, 1, 0, 0x10001000, 0x0f000f00},
      {2, 0, 5, 0x10001000, 0x10001000},
      {3, 0, 0, 0x10001000, 0x10001000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting * 100 + c.fight_flag * 10 + c.above);
    fresh();
    poke8(kDipFlags, c.setting);
    poke8(kFightFlag, c.fight_flag);
    poke32(at(kRecAboveGround), c.above);
    poke32(at(kRecScaleX), c.scale);
    const std::size_t steps = calls_of(func_88006670).size();
    frame(func_88004434, kN);
    if (c.after == 0) {
      EXPECT_TRUE(is_free(kN));
      EXPECT_EQ(calls_of(func_88006670).size(), steps);
    } else {
      EXPECT_EQ(peek32(at(kRecScaleX)), c.after);
    }
  }
}

TEST_F(MotionShrinking, AFullSizeObjectIsFreedOnItsFrame52UnderSetting1) {
  poke8(kDipFlags, 1);
  u32 frames = 0;
  while (!is_free(kN) && frames < 100) {
    frame(func_88004434, kN);
    ++frames;
  }
  EXPECT_EQ(frames, 52u);
}

// The handlers that share the script-driven body free a record by the tail jump to the common exit
// 0x880045ac, as the game's code does: alone, a frame ends at that jump with the record still
// live; run on, the exit's own entry check follows and the frame costs the jump's cycles plus the
// exit's, no more and no less.
TEST_F(MotionShrinking, FreeingExitsTailJumpToTheCommonExit) {
  struct Case {
    const char* name;
    GuestFn fn;
    u8 setting;
    u32 scale;
    s16 row;
    bool ends;
    u64 cycles;  // up to the jump; 0 where callees' cycles are part of it
  };
  const Case cases[] = {
      {"shrinking, setting 0", func_88004434, 0, 0x10001000, 0, false, 3 + 4 + 2},
      {"shrinking, size used up", func_88004434, 1, 0x00000050, 0, false, 3 + 4 + 4 + 5},
      {"shrinking, off the bottom", func_88004434, 3, 0x10001000, 291, false, 3 + 4 + 1 + 8 + 3},
      {"shrinking, script end", func_88004434, 3, 0x10001000, 0, true, 0},
      {"set-up, script end", func_88004408, 3, 0x10001000, 0, true, 0},
      {"body, script end", func_88004574, 3, 0x10001000, 0, true, 0},
  };
  poke32(kAnimationTable + 8 * 7, kScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepare = [&] {
      fresh();
      if (c.fn == func_88004408) poke32(at(kRecScript), 7);
      poke8(kDipFlags, c.setting);
      poke32(at(kRecScaleX), c.scale);
      poke16(at(kRecScreenRow), static_cast<u16>(c.row));
      end_script = c.ends;
      enter_record(kN);
      ctx.continuation = nullptr;
    };
    prepare();
    const harness::Result alone = run(c.fn, harness::Mode::Alone);
    ASSERT_FALSE(alone.fault);
    EXPECT_EQ(alone.continuation, &func_880045ac);
    EXPECT_FALSE(is_free(kN));
    if (c.cycles != 0) {
      EXPECT_EQ(alone.cycles, c.cycles);
    }
    ctx.continuation = nullptr;
    const u64 exit_cycles = run(func_880045ac, harness::Mode::Trampoline).cycles;
    EXPECT_TRUE(is_free(kN));

    prepare();
    service_everywhere();
    const harness::Result whole = run(c.fn, harness::Mode::Trampoline);
    ASSERT_FALSE(whole.fault);
    EXPECT_TRUE(is_free(kN));
    EXPECT_EQ(whole.cycles, alone.cycles + exit_cycles);
    EXPECT_EQ(std::count(whole.service_pcs.begin(), whole.service_pcs.end(), 0x880045acu), 1);
  }
}

TEST_F(MotionShrinking, FacingBottomRowAndGround) {
  poke8(kDipFlags, 3);
  struct Case {
    s32 own_x, other_x;
    s16 row;
    s32 velocity;
    u8 fight_flag, mode;
    s8 facing;
    bool freed, grounded;
  };
  const Case cases[] = {
      {100, 100, 290, -5, 0, 0, 2, false, true},   {99, 100, 0, -5, 0, 0, -2, false, true},
      {100, 100, 291, -5, 0, 0, 2, true, false},   {100, 0, 0, 100, 0, 0, 2, false, true},
      {100, 0, 0, 100, 1, 0, 2, false, false},     {100, 0, 0, -100, 1, 0, 2, false, true},
      {100, 0, 0, -100, 0, 5, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row + c.velocity * 1000 + c.fight_flag * 10 + c.mode);
    fresh();
    poke32(at(kRecAxisPosition), static_cast<u32>(c.own_x));
    poke32(record(1) + kRecAxisPosition, static_cast<u32>(c.other_x));
    poke16(at(kRecScreenRow), static_cast<u16>(c.row));
    poke32(at(kRecVelocity), static_cast<u32>(c.velocity));
    poke32(at(kRecHeight), 0x2000);
    poke8(kFightFlag, c.fight_flag);
    poke8(kGameMode, c.mode);
    poke32(at(kRecPushScale), 0x00010002);
    frame(func_88004434, kN);
    EXPECT_EQ(is_free(kN), c.freed);
    if (c.freed) continue;
    EXPECT_EQ(static_cast<s8>(peek8(at(kRecFacing))), c.facing);
    // With the ground its height above it is recorded; without, 8192, and the push goes on.
    const s32 height = s32_at(at(kRecHeight));
    EXPECT_EQ(s32_at(at(kRecAboveGround)), c.grounded ? height : 8192);
    // The push lowered +132 by +134 and, off the ground, nothing cleared it.
    EXPECT_EQ(peek32(at(kRecPushScale)), 0x00010001u);
  }
}

}  // namespace
