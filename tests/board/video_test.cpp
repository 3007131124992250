// Video timing: the vertical-blank line, its alignment, the frame events that drive the frame
// callback (also one that throws), the disk's place among the board's events, and the
// conversion of the displayed page to RGB24.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/runtime.h"
#include "tests/board/board_rig.h"

namespace vt::test {
namespace {

constexpr u64 F = kFrameCycles;

bool vblank_at(BoardRig& rig, u64 cycle) {
  rig.ctx.cycles = cycle;
  return (rig.board.interrupt_lines(rig.ctx) & kVblankLine) != 0;
}

TEST(VideoTiming, VerticalBlankLineWithConstructionAlignment) {
  BoardRig rig;
  const struct {
    u64 cycle;
    bool blank;
  } kCases[] = {{0, false},         {1'559'039, false},   {1'559'040, true},
                {1'695'455, true},  {1'695'456, false},   {F + 1'559'039, false},
                {F + 1'559'040, true}, {1000 * F + 1'600'000, true}, {1000 * F, false}};
  for (const auto& c : kCases) EXPECT_EQ(vblank_at(rig, c.cycle), c.blank) << c.cycle;
  EXPECT_EQ(rig.board.ide.now_cycle, 0u) << "the line is only read";
  rig.ctx.cycles = 0;
  EXPECT_EQ(rig.board.next_event(rig.ctx), 1'559'040u);
  rig.ctx.cycles = 1'559'040;
  rig.board.update(rig.ctx);
  EXPECT_EQ(rig.board.next_event(rig.ctx), 3'254'496u);
}

// A wait loop skips the polls before the cycle that lines_steady_until gives: the next start or
// end of a blank, with the disk line up or down; the line is the same just before it and
// changes at it.
TEST(VideoTiming, LinesStaySteadyUntilTheNextEdgeOfABlank) {
  const struct {
    bool aligned;  // set_cycles_to_vblank(0), else the construction alignment
    u64 cycle;
    u64 until;
  } kCases[] = {{false, 0, 1'559'040},          {false, 1'559'039, 1'559'040}, {false, 1'559'040, F},
                {false, F - 1, F},               {false, F, F + 1'559'040},     {true, 0, 136'416},
                {true, 136'415, 136'416},        {true, 136'416, F},            {true, F - 1, F},
                {true, 7 * F + 100, 7 * F + 136'416}};
  for (const bool disk : {false, true}) {
    for (const auto& c : kCases) {
      BoardRig rig;
      if (c.aligned) rig.board.set_cycles_to_vblank(0);
      rig.board.ide.irq = disk;
      rig.ctx.cycles = 12345;
      EXPECT_EQ(rig.board.lines_steady_until(rig.ctx, c.cycle), c.until) << c.cycle << " " << c.aligned;
      const bool line = vblank_at(rig, c.cycle);
      EXPECT_EQ(vblank_at(rig, c.until - 1), line) << c.cycle;
      EXPECT_NE(vblank_at(rig, c.until), line) << c.cycle;
    }
  }
}

TEST(VideoTiming, AlignmentToAChosenCycle) {
  const struct {
    u64 a;
    u64 first_event;
    u64 blank_begins;  // a cycle at which the blank begins: clear just before, set from it
  } kCases[] = {
      {0, F, F},
      {1, 1, 1},
      {F + 1, 1, 1},
      {1'559'040, 1'559'040, 1'559'040},
      {1'600'000, 1'600'000, 1'600'000},
      {F - 1, F - 1, F - 1},
      {5 * F + 1'000, 1'000, 1'000},
  };
  for (const auto& c : kCases) {
    BoardRig rig;
    rig.board.set_cycles_to_vblank(c.a);
    rig.ctx.cycles = 0;
    EXPECT_EQ(rig.board.next_event(rig.ctx), c.first_event) << c.a;
    EXPECT_FALSE(vblank_at(rig, c.blank_begins - 1)) << c.a;
    EXPECT_TRUE(vblank_at(rig, c.blank_begins)) << c.a;
    EXPECT_TRUE(vblank_at(rig, c.blank_begins + 136'415)) << c.a;
    EXPECT_FALSE(vblank_at(rig, c.blank_begins + 136'416)) << c.a;
    EXPECT_TRUE(vblank_at(rig, c.blank_begins + F)) << c.a;
  }
  // Aligned to 0, the guest starts inside a blank that ends at cycle 136,416 without an event.
  BoardRig rig;
  rig.board.set_cycles_to_vblank(0);
  EXPECT_TRUE(vblank_at(rig, 0));
  EXPECT_TRUE(vblank_at(rig, 136'415));
  EXPECT_FALSE(vblank_at(rig, 136'416));
}

struct FrameCall {
  u64 frame;
  u64 cycle;
  u64 frame_count;
  u64 next_frame_cycle;
  bool blank;
};

bool operator==(const FrameCall& a, const FrameCall& b) {
  return a.frame == b.frame && a.cycle == b.cycle && a.frame_count == b.frame_count &&
         a.next_frame_cycle == b.next_frame_cycle && a.blank == b.blank;
}

void PrintTo(const FrameCall& c, std::ostream* os) {
  *os << "{frame " << c.frame << " at " << c.cycle << ", count " << c.frame_count << ", next "
      << c.next_frame_cycle << (c.blank ? ", blank}" : ", no blank}");
}

// Records every frame callback with what the board shows at that moment.
void record_calls(VorthBoard& board, std::vector<FrameCall>& calls) {
  board.frame_callback = [&board, &calls](Context& ctx, u64 frame) {
    calls.push_back({frame, ctx.cycles, board.frame_count, board.next_frame_cycle,
                     (board.interrupt_lines(ctx) & kVblankLine) != 0});
  };
}

TEST(VideoTiming, FrameCallbackAtTheStartOfEachBlank) {
  for (const bool aligned : {false, true}) {
    BoardRig rig;
    if (aligned) rig.board.set_cycles_to_vblank(0);
    std::vector<FrameCall> calls;
    record_calls(rig.board, calls);
    // Guest time runs in steps of one cycle through each event, as service points would see it.
    for (int k = 0; k < 4; ++k) {
      const u64 event = rig.board.next_event(rig.ctx);
      for (rig.ctx.cycles = event - 3; rig.ctx.cycles <= event + 3; ++rig.ctx.cycles) {
        if (rig.ctx.cycles >= rig.board.next_event(rig.ctx)) rig.board.update(rig.ctx);
      }
    }
    const u64 first = aligned ? F : 1'559'040;
    std::vector<FrameCall> expected;
    for (u64 k = 0; k < 4; ++k) {
      expected.push_back({k + 1, first + k * F, k + 1, first + (k + 1) * F, true});
    }
    EXPECT_EQ(calls, expected) << (aligned ? "aligned to 0" : "construction alignment");
    EXPECT_EQ(rig.board.frame_count, 4u);
  }
}

TEST(VideoTiming, OverdueFramesGetOneCallEach) {
  BoardRig rig;
  std::vector<FrameCall> calls;
  record_calls(rig.board, calls);
  rig.ctx.cycles = 4'000'000;
  rig.board.update(rig.ctx);
  // Cycle 4,000,000 lies past the blank of the second frame.
  const std::vector<FrameCall> expected = {{1, 4'000'000, 1, 3'254'496, false},
                                           {2, 4'000'000, 2, 4'949'952, false}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(rig.board.next_frame_cycle, 4'949'952u);

  // Without a callback the counters catch up all the same.
  BoardRig silent;
  silent.ctx.cycles = 4'000'000;
  silent.board.update(silent.ctx);
  EXPECT_EQ(silent.board.frame_count, 2u);
  EXPECT_EQ(silent.board.next_frame_cycle, 4'949'952u);
  silent.ctx.cycles = 4'949'952 + 100 * F;
  silent.board.update(silent.ctx);
  EXPECT_EQ(silent.board.frame_count, 103u);
  EXPECT_EQ(silent.board.next_frame_cycle, 4'949'952 + 101 * F);
}

TEST(VideoTiming, CallbackThatThrowsLeavesTheBoardConsistent) {
  BoardRig rig;
  std::vector<u64> frames;
  rig.board.frame_callback = [&frames](Context&, u64 frame) {
    frames.push_back(frame);
    if (frame == 1) throw LoadStateRequest{};
  };
  rig.ctx.cycles = 4'000'000;
  EXPECT_THROW(rig.board.update(rig.ctx), LoadStateRequest);
  EXPECT_EQ(rig.board.frame_count, 1u);
  EXPECT_EQ(rig.board.next_frame_cycle, 3'254'496u);
  EXPECT_EQ(rig.board.next_event(rig.ctx), 3'254'496u);
  // The next service finds the frame still due and carries on with frame 2.
  rig.board.update(rig.ctx);
  EXPECT_EQ(frames, (std::vector<u64>{1, 2}));
  EXPECT_EQ(rig.board.frame_count, 2u);
  EXPECT_EQ(rig.board.next_frame_cycle, 4'949'952u);
}

TEST(VideoTiming, CallbackSeesTimeItAdvances) {
  // A callback that moves guest time on (as a slow frame could) is followed by the next frame
  // in the same update once that frame is due.
  BoardRig rig;
  std::vector<u64> frames;
  rig.board.frame_callback = [&frames](Context& ctx, u64 frame) {
    frames.push_back(frame);
    if (frame == 1) ctx.cycles += F;
  };
  rig.ctx.cycles = 1'559'040;
  rig.board.update(rig.ctx);
  EXPECT_EQ(frames, (std::vector<u64>{1, 2}));
}

TEST(VideoTiming, DiskCompletionIsAnEventOfItsOwn) {
  BoardRig rig;
  rig.ctx.cycles = 100;
  rig.w32(kIdeStatusCommand, 0xec);
  EXPECT_EQ(rig.board.next_event(rig.ctx), 1100u);
  rig.ctx.cycles = 1100;
  EXPECT_FALSE(rig.disk_line()) << "the line itself runs nothing";
  rig.board.update(rig.ctx);
  EXPECT_EQ(rig.board.ide.now_cycle, 1100u);
  EXPECT_EQ(rig.board.interrupt_lines(rig.ctx), u32{kDiskLine});
  EXPECT_EQ(rig.board.next_event(rig.ctx), 1'559'040u);
  EXPECT_EQ(rig.board.frame_count, 0u);

  // Both lines at once; a completion due after the next frame leaves the frame first.
  rig.ctx.cycles = 1'559'040;
  rig.board.update(rig.ctx);
  EXPECT_EQ(rig.board.interrupt_lines(rig.ctx), u32{kDiskLine | kVblankLine});
  rig.w32(kIdeDriveHead, 0x40);
  rig.w32(kIdeCylinderHigh, 0x02);  // sector 0x20001, cylinder 214: a long seek
  rig.ctx.cycles = 3'000'000;
  rig.w32(kIdeStatusCommand, 0x20);
  EXPECT_GT(rig.board.ide.pending_cycle, 3'254'496u);
  EXPECT_EQ(rig.board.next_event(rig.ctx), 3'254'496u);
}

// A page with a pixel value at chosen places and zero elsewhere.
struct Pixel {
  int x, y;
  u16 value;
  u8 r, g, b;
};
constexpr Pixel kPixels[] = {
    {0, 0, 0x7fff, 255, 255, 255},   {1, 0, 0x001f, 255, 0, 0},     {2, 0, 0x03e0, 0, 255, 0},
    {3, 0, 0x7c00, 0, 0, 255},       {4, 0, 0x8000, 0, 0, 0},       {5, 0, 0x0421, 8, 8, 8},
    {6, 0, 0x4210, 132, 132, 132},   {319, 0, 0x0010, 132, 0, 0},   {0, 1, 0x0200, 0, 132, 0},
    {160, 120, 0x1234, 165, 140, 33}, {318, 239, 0xffff, 255, 255, 255},
    {319, 239, 0x5555, 173, 82, 173},
};

void paint(Context& ctx, std::size_t page) {
  for (const Pixel& p : kPixels) {
    const std::size_t at = page + std::size_t(p.y) * 640 + std::size_t(p.x) * 2;
    ctx.sram[at] = static_cast<u8>(p.value);
    ctx.sram[at + 1] = static_cast<u8>(p.value >> 8);
  }
}

std::vector<u8> expected_rgb() {
  std::vector<u8> rgb(320 * 240 * 3, 0);
  for (const Pixel& p : kPixels) {
    const std::size_t at = (std::size_t(p.y) * 320 + std::size_t(p.x)) * 3;
    rgb[at] = p.r;
    rgb[at + 1] = p.g;
    rgb[at + 2] = p.b;
  }
  return rgb;
}

TEST(Framebuffer, ConvertsTheDisplayedPageToRgb24) {
  const struct {
    u32 video_control;
    std::size_t painted, other;
  } kCases[] = {
      {0x0, 0x30000, 0x58000}, {0xfffffffb, 0x30000, 0x58000},
      {0x4, 0x58000, 0x30000}, {0xffffffff, 0x58000, 0x30000},
  };
  for (const auto& c : kCases) {
    BoardRig rig;
    paint(rig.ctx, c.painted);
    // The page not shown is filled with white: none of it may appear.
    for (std::size_t i = 0; i < 640 * 240; ++i) rig.ctx.sram[c.other + i] = 0xff;
    rig.board.video_control = c.video_control;
    const std::vector<u8> rgb = rig.board.framebuffer_rgb(rig.ctx);
    ASSERT_EQ(rgb.size(), 230'400u);
    const std::vector<u8> expected = expected_rgb();
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      ASSERT_EQ(rgb[i], expected[i]) << "byte " << i << " (pixel " << i / 3 % 320 << ", "
                                     << i / 960 << ") with video control " << std::hex
                                     << c.video_control;
    }
    std::vector<u8> reused(kRgbFrameBytes, 0x77);
    rig.board.framebuffer_rgb(rig.ctx, std::span<u8, kRgbFrameBytes>(reused));
    EXPECT_EQ(reused, rgb);
  }
}

TEST(Framebuffer, EveryChannelValueWidens) {
  // Five bits widen to eight by repeating their top three bits below them.
  constexpr u8 kWide[32] = {0,   8,   16,  24,  33,  41,  49,  57,  66,  74,  82,
                            90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                            181, 189, 198, 206, 214, 222, 231, 239, 247, 255};
  BoardRig rig;
  for (u32 c = 0; c < 32; ++c) {
    const u16 p = static_cast<u16>(c | ((31 - c) << 5) | (c << 10));
    rig.ctx.sram[0x30000 + 2 * c] = static_cast<u8>(p);
    rig.ctx.sram[0x30000 + 2 * c + 1] = static_cast<u8>(p >> 8);
  }
  const std::vector<u8> rgb = rig.board.framebuffer_rgb(rig.ctx);
  for (u32 c = 0; c < 32; ++c) {
    EXPECT_EQ(rgb[3 * c], kWide[c]) << c;
    EXPECT_EQ(rgb[3 * c + 1], kWide[31 - c]) << c;
    EXPECT_EQ(rgb[3 * c + 2], kWide[c]) << c;
  }
}

}  // namespace
}  // namespace vt::test
