// The data-cache flush and the two vertical-blank waits, against the board's video timing.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"

namespace kernel_wait_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;

class CacheAndFrames : public GuestTest {};

TEST_F(CacheAndFrames, DataCacheFlushKeepsEveryRegisterAndCostsItsLoop) {
  service_everywhere();
  for (int i = 1; i < 32; ++i) set32(static_cast<Reg>(i), 0x81111111u * static_cast<u32>(i));
  set32(R::sp, kStack);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  write_words(kStack - 16, {0xdddddddd, 0xdddddddd, 0xdddddddd, 0xdddddddd, 0xeeeeeeee});
  const Result r = run(func_880125d4);
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  // 6 before the loop, 256 passes of 5, 5 after.
  EXPECT_EQ(r.cycles, 6u + 1280 + 5);
  EXPECT_EQ(r.service_pcs.size(), 1u + 255);
  EXPECT_EQ(r.service_pcs.back(), 0x880125f8u);
  EXPECT_EQ(peek32(kStack - 16), 0xddddddddu);  // only the 12 bytes below sp were written
  EXPECT_EQ(peek32(kStack - 12), static_cast<u32>(before[R::ra]));
  EXPECT_EQ(peek32(kStack), 0xeeeeeeeeu);
}

class VblankWait : public GuestTest {
 protected:
  VorthBoard video{{}, {}};
  VblankWait() {
    ctx.io = &video;
    video.set_cycles_to_vblank(0);  // blanks at 0..136,415, then every frame
    schedule(ctx);
    set32(R::sp, kStack);
  }
};

TEST_F(VblankWait, CalledInsideABlankItReturnsAtTheStartOfTheNext) {
  ctx.cycles = 1000;
  const Result r = run(func_88012614);
  EXPECT_FALSE(r.fault);
  // Polls 6 cycles apart from 1,004: the first outside the blank at 136,418, then the
  // first inside the next at 1,695,458; its pass and the 5 of the return.
  EXPECT_EQ(ctx.cycles, 1'695'458u + 6 + 5);
  EXPECT_EQ(video.frame_count, 1u);
}

TEST_F(VblankWait, CalledJustBeforeABlankItReturnsAsSoonAsItBegins) {
  ctx.cycles = kFrameCycles - 100;
  set(R::v0, 0x77);
  set(R::v1, 0x88);
  const Result r = run(func_88012614);
  EXPECT_FALSE(r.fault);
  EXPECT_GE(ctx.cycles, kFrameCycles);
  EXPECT_LT(ctx.cycles, kFrameCycles + 6 + 6 + 5);
  EXPECT_EQ(reg(R::v0), 0x77u);
  EXPECT_EQ(reg(R::v1), 0x88u);
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(CacheAndFrames, FrameWaitCallsTheBlankWaitOncePerFrameAndReadsTheSwitchWord) {
  for (const s32 frames : {3, 0, -2}) {
    board.log.clear();
    stub(func_88012614);
    set32(R::sp, kStack);
    set32(R::a0, static_cast<u32>(frames));
    set32(R::ra, 0x88001234);
    const std::size_t before = calls_of(func_88012614).size();
    const Result r = run(func_88012660);
    const std::size_t calls = calls_of(func_88012614).size() - before;
    const std::size_t expected = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    EXPECT_EQ(calls, expected) << frames;
    ASSERT_EQ(r.accesses.size(), expected);
    for (const Access& a : r.accesses) EXPECT_EQ(a, (Access{'r', 0x100000a0, 4, 0, a.cycles}));
    EXPECT_EQ(reg32(R::a0), static_cast<u32>(frames));
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
    EXPECT_EQ(reg32(R::sp), kStack);
    if (frames > 0) {
      EXPECT_EQ(reg32(R::at), 0xb0000000u);
    }
  }
}

}  // namespace
