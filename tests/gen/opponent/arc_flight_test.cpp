// The arc flight update over its phases, with the starter's values written into the flight's
// state: the counted frames, the hop with its blinking frame, the pose at step 40, the sinking,
// the counter's stop at 250, the draw-order move (the real one) and the idle return.
#include <gtest/gtest.h>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace opponent_arc_flight_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kCaller = 0x880012b0;
constexpr u32 kStack = 0x88087250;

class ModeFlightTest : public GuestTest {
 protected:
  u32 fighter = kObjectRecord1;

  ModeFlightTest() {
    for (u32 i = 0; i < 32; ++i) poke8(kDrawOrderList + i, static_cast<u8>(i));
  }
  // The state the starter leaves for fighter 1 at (x, y, z).
  void start(s32 x, s32 y, s32 z) {
    poke8(kFlightRunning, 1);
    poke8(kFlightRecord, 1);
    poke32(kFlightX, static_cast<u32>(x));
    poke32(kFlightStepX, static_cast<u32>(((0xa00000 - x) / 40) >> 1));
    poke32(kFlightY, static_cast<u32>(y));
    poke32(kFlightStepY, static_cast<u32>((0x1300000 - y) / 40));
    poke32(kFlightHeight, 0);
    poke32(kFlightStepHeight, 0xa0000);
    poke32(kFlightZ, static_cast<u32>(z));
    poke32(kFlightStepZ, 0);
  }
  Result frame() {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(func_8800d064, Mode::Trampoline);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return r;
  }
  auto word(u32 field) { return peek32(fighter + field).as<s32>(); }
};

TEST_F(ModeFlightTest, WithoutAFlightItEndsInTheEmptyRoutine) {
  poke8(kFlightRunning, 0);
  poke8(kFrontRecord, 1);
  set32(R::ra, kCaller);
  const Result r = run(func_8800d064);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.continuation, &func_8800d05c);
  EXPECT_EQ(peek8(kDrawOrderList), 0u);
  EXPECT_EQ(peek8(kFlightRunning), 0u);
}

TEST_F(ModeFlightTest, TheFlightOverItsPhases) {
  poke8(kFrontRecord, 1);
  poke8(fighter + kRecState, 7);
  poke8(fighter + kRecOutFlags, 0x41);
  poke8(kShakeValue, 0);
  start(0x200000, 0x400000, 0x1234);
  const s32 step_x = static_cast<s32>(peek32(kFlightStepX));
  const s32 step_y = static_cast<s32>(peek32(kFlightStepY));

  // Counted frames 2 to 4: only the draw order.
  for (u32 n = 2; n <= 4; ++n) {
    poke8(fighter + kRecFrame, 0x77);
    frame();
    EXPECT_EQ(peek8(kFlightRunning), n);
    EXPECT_EQ(peek8(kDrawOrderList), 1u);
    EXPECT_EQ(peek8(kDrawOrderList + 1), 0u);
    EXPECT_EQ(peek8(fighter + kRecFrame), 0x77u);
    EXPECT_EQ(static_cast<s32>(reg32(R::v1)), static_cast<s32>(n) - 4);
  }
  // The hop, steps 1 to 39: the blinking frame by bit 2 of frame_counter, back on the ground at 39.
  for (s32 k = 1; k <= 39; ++k) {
    SCOPED_TRACE(k);
    poke32(kFrameCounter, static_cast<u32>(k) * 3);
    frame();
    EXPECT_EQ(peek8(fighter + kRecFrame), (k * 3 & 4) != 0 ? 4u : 1u);
    EXPECT_EQ(peek8(fighter + kRecEntryWord), 180u);
    EXPECT_EQ(peek8(fighter + kRecDrawMode), 180u);
    EXPECT_EQ(peek32(fighter + kRecScaleX), 0x0a000a00u);
    EXPECT_EQ(word(kRecAxisPosition), 0x200000 + k * step_x);
    const s32 height = k * 0xa0000 - 0x8000 * k * (k + 1) / 2;
    EXPECT_EQ(static_cast<s32>(peek32(kFlightHeight)), height);
    EXPECT_EQ(word(kRecAboveGround), height >> 8);
    EXPECT_EQ(word(kRecScreenY), 0x400000 + k * step_y - height);
    EXPECT_EQ(word(kRecDepth), 0x1234 + 4 * k * (k + 1));  // its step grows by 8 a frame
    EXPECT_EQ(reg32(R::gp), 1u);
    EXPECT_EQ(reg32(R::fp), fighter);
  }
  EXPECT_EQ(peek32(kFlightHeight), 0u);
  EXPECT_EQ(peek8(kFlightRunning), 43u);
  EXPECT_EQ(peek8(fighter + kRecOutFlags), 0x41u);

  // Step 40: the pose, the shake, the flash and the out flag once; x and y stop.
  const s32 x = word(kRecAxisPosition);
  const s32 y = static_cast<s32>(peek32(kFlightY));
  poke32(kShakeList, 0xffffffff);
  frame();
  EXPECT_EQ(peek8(fighter + kRecFrame), 11u);
  EXPECT_EQ(peek32(kShakeList), 4u);
  EXPECT_EQ(peek8(kFlashLevel), 31u);
  EXPECT_EQ(peek8(fighter + kRecOutFlags), 0x43u);
  EXPECT_EQ(static_cast<s32>(peek32(kFlightStepHeight)), -0x8000);
  EXPECT_EQ(static_cast<s32>(peek32(kFlightHeight)), -0x8000);
  EXPECT_EQ(word(kRecAxisPosition), x);
  EXPECT_EQ(word(kRecDepth), 0x1234 + 4 * 39 * 40);  // from now on fixed
  poke8(fighter + kRecOutFlags, 0);
  poke8(kFlashLevel, 0);

  // Steps 41 to 70 sink by 0x8000 a frame; from 71 the sinking speeds up.
  for (s32 k = 41; k <= 73; ++k) {
    SCOPED_TRACE(k);
    frame();
    const s32 height = k <= 70 ? -0x8000 * (k - 39) : -0x8000 * (30 + (k - 69) * (k - 68) / 2);
    EXPECT_EQ(static_cast<s32>(peek32(kFlightHeight)), height);
    EXPECT_EQ(word(kRecScreenY), y - height);
    EXPECT_EQ(word(kRecAxisPosition), x);
    EXPECT_EQ(peek8(fighter + kRecFrame), 11u);
    EXPECT_EQ(word(kRecDepth), 0x1234 + 4 * 39 * 40);
  }
  EXPECT_EQ(peek8(fighter + kRecOutFlags), 0u);  // once only
  EXPECT_EQ(peek8(kFlashLevel), 0u);
}

TEST_F(ModeFlightTest, TheCounterStopsAt250AndTheShakeLiftsTheFighter) {
  struct Case {
    u8 count_before, count_after;
    u8 shake;
    s32 lift;
  };
  const Case cases[] = {{249, 250, 0, 0}, {250, 250, 0xff, 0x10000}, {250, 250, 2, -0x20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.count_before));
    start(0, 0x100000, 0);
    poke8(kFlightRunning, c.count_before);
    poke8(kShakeValue, c.shake);
    poke32(kFlightStepX, 0x100);
    poke32(kFlightStepY, 0);
    poke32(kFlightStepHeight, 0);
    poke32(kFlightHeight, 0);
    frame();
    EXPECT_EQ(peek8(kFlightRunning), c.count_after);
    EXPECT_EQ(static_cast<s32>(reg32(R::v1)), c.count_after - 4);
    EXPECT_EQ(word(kRecAxisPosition), 0x100);  // past step 70 the steps are not cleared
    EXPECT_EQ(static_cast<s32>(peek32(kFlightHeight)), -0x8000);
    EXPECT_EQ(word(kRecScreenY), 0x100000 + 0x8000 + c.lift);
  }
}

TEST_F(ModeFlightTest, TheFrontRecordIsItsOwnByteAndTheStackFrameHoldsRaAndTheCounter) {
  u32 saved_ra = 0;
  u32 saved_count = 0;
  stub(func_88006314, [&](Context& c) {
    const u32 sp = static_cast<u32>(c.gpr[R::sp]);
    saved_ra = peek32(sp);
    saved_count = peek32(sp + 4);
  });
  start(0, 0, 0);
  poke8(kFlightRecord, 0);
  poke8(kFrontRecord, 5);
  poke8(kFlightRunning, 10);
  poke8(kObjectRecords + kRecState, 3);
  poke8(kObjectRecords + kRecDrawMode, 0x21);
  frame();
  ASSERT_EQ(calls_of(func_88006314).size(), 1u);
  EXPECT_EQ(calls_of(func_88006314)[0].reg(R::gp), 5u);
  EXPECT_EQ(calls_of(func_88006314)[0].reg(R::t8), 1u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_88006314)[0].reg(R::sp)), kStack - 8);
  EXPECT_EQ(saved_ra, kCaller);
  EXPECT_EQ(saved_count, 11u);
  EXPECT_EQ(reg32(R::fp), kObjectRecords);
  EXPECT_EQ(peek8(kObjectRecords + kRecEntryWord), 180u);
  EXPECT_EQ(peek8(kObjectRecords + kRecDrawMode), 0x21u);  // not character 7
}

}  // namespace
