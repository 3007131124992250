// The data-cache flush and the two vertical-blank waits, against the board's video timing.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "gen/vars/board.h"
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

// The board's video timing, with a log of the guest's accesses and of the frame callbacks.
struct LoggedVideo : VorthBoard {
  LoggedVideo() : VorthBoard({}, {}) {}
  std::vector<Access> log;
  u64 read(Context& c, u32 address, int size) override {
    const u64 value = VorthBoard::read(c, address, size);
    log.push_back({'r', address, size, value, c.cycles});
    return value;
  }
  void write(Context& c, u32 address, int size, u64 value) override {
    log.push_back({'w', address, size, value, c.cycles});
    VorthBoard::write(c, address, size, value);
  }
};

// Both waits, spinning and adding their idle polls at once, from starts around the edges of a
// blank, with a disk completion raising the disk line and the timer interrupt taken on the way.
class WaitBothWays : public GuestTest {
 protected:
  LoggedVideo video;
  std::vector<std::pair<u64, u64>> frames;  // frame number, cycle of the callback

  void start(u64 cycles, bool timer, bool disk) {
    ctx = Context{};
    video = LoggedVideo{};
    frames.clear();
    ctx.io = &video;
    video.set_cycles_to_vblank(0);
    video.frame_callback = [this](Context& c, u64 frame) { frames.emplace_back(frame, c.cycles); };
    if (disk) {
      video.ide.pending = IdeDisk::Pending::command_done;
      video.ide.pending_cycle = cycles + 50'000;
    }
    ctx.cycles = cycles;
    if (timer) {
      ctx.cop0[kit::Status] = 0x8001;
      ctx.cop0[kit::Compare] = count_now(ctx) + 30'000;
    }
    schedule(ctx);
    set32(R::sp, kStack);
    set32(R::ra, 0x88001234);
    set32(R::a0, 2);
  }
};

TEST_F(WaitBothWays, EveryStartGivesTheSameRunEitherWay) {
  const u64 starts[] = {0,         1000,        136'410,         136'415,        136'416, 500'000,
                        kFrameCycles - 100, kFrameCycles - 6, kFrameCycles - 1, kFrameCycles, kFrameCycles + 3};
  for (const GuestFn fn : {&func_88012614, &func_88012660}) {
    for (const u64 at : starts) {
      for (const bool timer : {false, true}) {
        for (const bool disk : {false, true}) {
          SCOPED_TRACE(testing::Message() << "start " << at << " timer " << timer << " disk " << disk
                                          << (fn == &func_88012614 ? " blank wait" : " frame wait"));
          std::vector<Access> logs[2];
          std::vector<std::pair<u64, u64>> seen[2];
          int way = 0;
          const Result r = expect_idle_turns_unseen(
              [&] {
                if (way++ > 0) {
                  logs[0] = video.log;
                  seen[0] = frames;
                }
                start(at, timer, disk);
              },
              fn);
          ASSERT_FALSE(r.fault);
          EXPECT_EQ(logs[0], video.log);
          EXPECT_EQ(seen[0], frames);
          if (fn == &func_88012660) {  // two blanks: at least one frame event, the timer taken
            EXPECT_FALSE(frames.empty());
            if (timer) {
              EXPECT_FALSE(r.service_pcs.empty());
            }
          }
        }
      }
    }
  }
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
    for (const Access& a : r.accesses) EXPECT_EQ(a, (Access{'r', board_map::kRegDipSwitches, 4, 0, a.cycles}));
    EXPECT_EQ(reg32(R::a0), static_cast<u32>(frames));
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
    EXPECT_EQ(reg32(R::sp), kStack);
    if (frames > 0) {
      EXPECT_EQ(reg32(R::at), kBoardRegBase);
    }
  }
}

}  // namespace
