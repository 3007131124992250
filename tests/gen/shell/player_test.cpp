// The picture-stream player step with a stand-in decoder (the open returns each block's frame
// count, the decode writes its frame number at k0) and recorders for its calls: the state
// machine over whole items, the order of the calls within one call, the zoom hold, the hold's
// copy of the draw page when page 1 reaches past the RAM, and an item loaded by the real loader
// from a synthetic disk and played to its end with the real frame services.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_player_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;
// Distance between the stream blocks of an item: block n is opened at kPictureStreamBuffer + n *
// kSlot, and block 0 counts as already open when the item starts.
constexpr u32 kSlot = 0x80000;

// Tests put an item into guest memory with item(), drive it with step() or play() and read the
// state variables back. The stubs log into opened, decoded_at and order: the first two grow from
// call to call until a test clears them, while order covers the latest step() alone.
class ShellPlayer : public GuestTest {
 protected:
  std::map<u32, u32> block_frames;  // frame count per stream block
  std::vector<u32> opened;
  std::vector<u32> decoded_at;
  std::vector<std::string> order;
  // SetUp reads this, so a derived fixture has to set it in its constructor; in a test body it
  // would come after the stubs are in place.
  bool real_copy_loop = false;

  void SetUp() override {
    poke32(kDrawPage, kFramePage0);
    stub(func_88031170, [this](Context& c) {
      const u32 a1 = static_cast<u32>(c.gpr[R::a1]);
      opened.push_back(a1);
      // An address missing from block_frames yields 0 frames, so a test that runs into a further
      // block must list its count first.
      c.gpr[R::v0] = block_frames[a1];
      c.gpr[R::a1] = 0;
    });
    stub(func_88031250, [this](Context& c) {
      const u32 k0 = static_cast<u32>(c.gpr[R::k0]);
      // Logged before the store, so the first decode writes 1 and the second 2, and the word left
      // on a page tells which decode drew it.
      decoded_at.push_back(k0);
      order.push_back("decode");
      vt::store<u32>(c, k0, static_cast<u32>(decoded_at.size()), 0);
    });
    const std::pair<GuestFn, const char*> recorded[] = {
        {func_88029f70, "start"}, {func_88029410, "prepare"}, {func_880294d0, "box"},
        {func_8802a43c, "post"},  {func_88029f84, "wait"},    {func_88029f0c, "cues"},
        {func_88023b48, "overlay"}, {func_88029fdc, "typer"}, {func_8802a2e8, "zoom set-up"},
        {func_8802a334, "zoom"},  {func_880294b4, "copy"},
    };
    for (const auto& [fn, name] : recorded) {
      if (real_copy_loop && fn == func_880294b4) continue;
      stub(fn, [this, name = std::string(name)](Context&) { order.push_back(name); });
    }
  }

  // An item as the loader leaves it: its first block open with N frames.
  void item(u32 frames, s32 end_count, u8 more_count = 0, u32 zoom_record = 0) {
    poke16(kStepFrameIndex, 0);
    poke16(kStepFrameTotal, static_cast<u16>(frames));
    poke8(kStreamStateFlag, 0);
    poke8(kStreamMoreFlag, more_count != 0 ? 1 : 0);
    poke8(kStreamMoreCount, more_count);
    poke32(kStreamAddress, kPictureStreamBuffer);
    // The end count is signed: 0 ends the item on its last frame, n above 0 captures that frame
    // and holds it for n + 1 further calls, and -1 plays the block a second time before a hold.
    poke32(kStepModeWord, static_cast<u32>(end_count));
    poke32(kStepParamWord, zoom_record);
    poke8(kSavedRestoreOff, 0);
  }
  s32 step() {
    order.clear();
    // Set to 1 beforehand so that the check for 0 after the run shows the player clearing it, on
    // drawing and held calls alike.
    poke8(kStepListWrapped, 1);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(func_88028cc4);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(peek8(kStepListWrapped), 0u);
    return static_cast<s32>(reg32(R::v0));
  }
  // Results of calls until one returns -1 (at most `limit`).
  std::vector<s32> play(int limit = 40) {
    std::vector<s32> results;
    // The limit stops the loop if -1 never comes, and the caller's check of the last result then
    // fails.
    do results.push_back(step());
    while (results.back() != -1 && static_cast<int>(results.size()) < limit);
    return results;
  }
  bool called(const char* name) const { return std::find(order.begin(), order.end(), name) != order.end(); }
};

TEST_F(ShellPlayer, ItemsPlayTheirFramesAndEndByTheirEndCount) {
  // One frame, end count 0: drawn and finished in the first call.
  item(1, 0);
  EXPECT_EQ(play(), (std::vector<s32>{-1}));
  EXPECT_EQ(decoded_at.size(), 1u);
  EXPECT_EQ(opened.size(), 0u);

  // Repeat count 3: four blocks, N growing by each block's count.
  decoded_at.clear();
  block_frames = {{kPictureStreamBuffer + kSlot, 3}, {kPictureStreamBuffer + 2 * kSlot, 1},
                  {kPictureStreamBuffer + 3 * kSlot, 2}};
  // The first 2 frames and the further blocks of 3, 1 and 2 make 8 calls. The total grows as
  // blocks open while the index runs on across them; it stops at 7 because the last call returns
  // -1 without advancing it.
  item(2, 0, 3);
  std::vector<s32> results = play();
  EXPECT_EQ(results.size(), 8u);
  EXPECT_EQ(results.back(), -1);
  EXPECT_EQ(decoded_at.size(), 8u);
  EXPECT_EQ(opened, (std::vector<u32>{0x88180000, 0x88200000, 0x88280000}));
  EXPECT_EQ(peek16(kStepFrameTotal), 8u);
  EXPECT_EQ(peek16(kStepFrameIndex), 7u);
  EXPECT_EQ(peek8(kStreamMoreFlag), 0u);
  EXPECT_EQ(peek8(kStreamMoreCount), 0u);
  EXPECT_EQ(peek32(kStreamAddress), 0x88280000u);
}

TEST_F(ShellPlayer, AnEndCountOfMinusOneReplaysOnceThenHolds) {
  block_frames = {{kPictureStreamBuffer, 2}};
  // The second call draws the last frame, reopens the same block, resets the index and turns the
  // end count from -1 into 1. Calls three and four draw the replay, and the fourth captures the
  // screen. An end count of 1 then gives two held calls, returning 0 and -1, so six calls need
  // four decodes.
  item(2, -1);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(step(), 0);  // the replay
  EXPECT_EQ(opened, (std::vector<u32>{kPictureStreamBuffer}));
  EXPECT_EQ(peek8(kSavedRestoreOff), 1u);
  EXPECT_EQ(peek16(kStepFrameIndex), 0u);
  EXPECT_EQ(static_cast<s32>(peek32(kStepModeWord)), 1);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(step(), 0);  // the capture
  EXPECT_EQ(peek8(kStreamStateFlag), 1u);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(step(), -1);
  EXPECT_EQ(decoded_at.size(), 4u);
}

TEST_F(ShellPlayer, AHoldShowsTheCapturedFrameOnEndCountPlusOneCalls) {
  // Byte offset of pixel (10, 20): rows are 640 bytes apart and a pixel takes 2 bytes, so 12800 +
  // 20 = 12820.
  constexpr u32 kOffset = 640 * 20 + 2 * 10;
  poke32(kStepRectOffset, kOffset);
  for (u32 i = 0; i < kPageBytes; i += 4) poke32(kSavedScreen + i, 0x5a5a5a5a);
  item(1, 2);
  EXPECT_EQ(step(), 0);  // draws the frame and captures it
  EXPECT_EQ(peek32(kSavedScreen + kOffset), 1u);
  EXPECT_EQ(read_bytes(kSavedScreen, kPageBytes), read_bytes(kFramePage0, kPageBytes));
  for (const s32 expected : {0, 0, -1}) {
    // The pixel is spoiled before each held call. As no decode runs, reading 1 afterwards means
    // the saved screen was copied in again.
    poke32(kFramePage0 + kOffset, 0xdddddddd);
    EXPECT_EQ(step(), expected);
    EXPECT_FALSE(called("decode"));
    EXPECT_EQ(peek32(kFramePage0 + kOffset), 1u);  // the saved screen, copied in
  }
  EXPECT_EQ(decoded_at, (std::vector<u32>{kFramePage0 + kOffset}));
}

TEST_F(ShellPlayer, CallsWithinOneCallComeInTheirOrder) {
  struct Case {
    u8 style;
    bool held;
    std::vector<std::string> order;
  };
  // Style 2 adds a second box between the cues and the overlay, held or not. A held call drops the
  // decode and the post step but keeps the wait and the cues.
  const Case cases[] = {
      {0, false, {"start", "prepare", "box", "decode", "post", "wait", "cues", "overlay", "typer"}},
      {2, false, {"start", "prepare", "box", "decode", "post", "wait", "cues", "box", "overlay", "typer"}},
      {2, true, {"start", "prepare", "box", "wait", "cues", "box", "overlay", "typer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int{c.style} << (c.held ? " held" : ""));
    // With three frames the first call does not reach the last one, so no capture mixes into the
    // order. The held flag has to be set after item(), which clears it.
    item(3, 5);
    poke8(kStreamStateFlag, c.held ? 1 : 0);
    poke8(kSequenceOverlayMode, c.style);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(ShellPlayer, ShadowBoxesGetTheWindowsAndTheFixedBoxsArguments) {
  // Each word packs two coordinates, low half first: x from 40 to 280, then y from 30 to 200. The
  // draw offset belongs to the same corner, 640 * 30 + 2 * 40.
  write_words(kStepRect, {280u << 16 | 40u, 200u << 16 | 30u});
  poke32(kStepRectOffset, 640 * 30 + 80);
  poke8(kSequenceOverlayMode, 2);
  poke32(kDrawPage, kFramePage1);
  item(3, 0);
  ASSERT_EQ(step(), 0);
  const auto& boxes = calls_of(func_880294d0);
  ASSERT_EQ(boxes.size(), 2u);
  struct Args {
    s32 a0, a1, a2, a3, s0, s1, s2, s3, t0;
  };
  // The window's edges move by 12, 16, 8 and 14, so 40 becomes 52, 280 becomes 296, 30 becomes 38
  // and 200 becomes 214. s0 is the box's width less 24, 244 - 24 = 220, and s1 its height less 16,
  // 176 - 16 = 160. The second row is the box that style 2 adds; its numbers do not follow from
  // the window.
  const Args expected[] = {{52, 296, 38, 214, 220, 160, 6, 6, -6}, {17, 46, 185, 222, 0, 0, 8, 8, -8}};
  for (u32 i = 0; i < 2; ++i) {
    const Call& box = boxes[i];
    const Args& e = expected[i];
    int k = 0;
    for (const auto& [reg, value] : {std::pair{R::a0, e.a0}, {R::a1, e.a1}, {R::a2, e.a2}, {R::a3, e.a3},
                                     {R::s0, e.s0}, {R::s1, e.s1}, {R::s2, e.s2}, {R::s3, e.s3}, {R::t0, e.t0}}) {
      EXPECT_EQ(static_cast<s64>(box.reg(reg)), value) << "box " << i << " argument " << k++;
    }
    EXPECT_EQ(box.reg(R::t1), kit::sx32(kFramePage1));
    EXPECT_EQ(box.reg(R::t9), kit::sx32(kShadeMapTables));
  }
  EXPECT_EQ(decoded_at, (std::vector<u32>{kFramePage1 + 640 * 30 + 80}));
}

class ShellPlayerZoom : public ShellPlayer {
 protected:
  static constexpr u32 kRecord = 0x88300000;
  void SetUp() override {
    ShellPlayer::SetUp();
    // Width 40, rows 30, from (20, 10) at 1.0 to (100, 60) at 2.0 in 5 steps.
    write_words(kRecord, {30u << 16 | 40u, 10u << 16 | 20u, 0x10000, 60u << 16 | 100u, 0x20000, 5});
  }
  // The descriptor as the zoom leaves it: (X, Y) and scale S, frame size T.
  void descriptor(s32 x, s32 y, s32 scale, s32 size) {
    poke16(kZoomDescriptor + 0, 40);
    poke16(kZoomDescriptor + 2, 30);
    poke32(kZoomDescriptor + 12, static_cast<u32>(x));
    poke32(kZoomDescriptor + 16, static_cast<u32>(y));
    poke32(kZoomDescriptor + 20, static_cast<u32>(scale));
    poke32(kZoomDescriptor + 36, static_cast<u32>(size));
  }
};

TEST_F(ShellPlayerZoom, TheCaptureSetsTheZoomUpFromItsRecordAndCopiesThePages) {
  // One frame with an end count above 0 makes the first call the capture as well. The s2 expected
  // below is the address of the start position (20, 10) within the background copy.
  item(1, 3, 0, kRecord);
  ASSERT_EQ(step(), 0);
  ASSERT_EQ(calls_of(func_8802a2e8).size(), 1u);
  const Call& setup = calls_of(func_8802a2e8)[0];
  const std::pair<Reg, u32> args[] = {
      {R::a1, 40},     {R::a2, 30},     {R::s2, kStreamBackground + 2 * 20 + 640 * 10},
      {R::s3, 20},     {R::s4, 10},     {R::s5, 0x10000},
      {R::s6, 100},    {R::s7, 60},     {R::t8, 0x20000},
      {R::t9, 5},
  };
  for (const auto& [reg, value] : args) EXPECT_EQ(setup.reg(reg), kit::sx32(value)) << kGpr[reg];
  const auto& copies = calls_of(func_880294b4);
  ASSERT_EQ(copies.size(), 2u);
  // The copy takes its source in a2, its destination in a3 and the destination's end in t0. With a
  // zoom the saved screen receives the backdrop, not the drawn page, which goes to the background
  // buffer instead.
  EXPECT_EQ(copies[0].reg(R::a2), kit::sx32(kShellBackdrop));
  EXPECT_EQ(copies[0].reg(R::a3), kit::sx32(kSavedScreen));
  EXPECT_EQ(copies[0].reg(R::t0), kit::sx32(kSavedScreen + 0x30000));
  EXPECT_EQ(copies[1].reg(R::a2), kit::sx32(kFramePage0));
  EXPECT_EQ(copies[1].reg(R::a3), kit::sx32(kStreamBackground));
  EXPECT_EQ(copies[1].reg(R::t0), kit::sx32(kStreamBackground + 0x30000));
  EXPECT_EQ(order, (std::vector<std::string>{"start", "prepare", "box", "decode", "post", "wait", "cues",
                                             "zoom set-up", "copy", "copy", "overlay", "typer"}));
}

TEST_F(ShellPlayerZoom, HeldCallsDrawTheZoomsShadowWithMarginsBySize) {
  struct Case {
    s32 size;
    s32 m9, m13, m5, m11, m3;
  };
  // Each margin is 3 plus its number times T / 17: for T 34, m9 is 3 + 2 * 9 = 21 and m3 is 3 + 2
  // * 3 = 9. T 17 gives the same margins as the unzoomed window, and T 0 leaves 3 everywhere.
  const Case cases[] = {{17, 12, 16, 8, 14, 6}, {34, 21, 29, 13, 25, 9}, {0, 3, 3, 3, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.size);
    item(1, 3, 0, kRecord);
    poke8(kStreamStateFlag, 1);
    poke32(kDrawPage, kFramePage1);
    descriptor(20 << 16, 10 << 16, 0x18000, c.size);  // the picture 60 x 45 at (20, 10)
    const std::size_t boxes = calls_of(func_880294d0).size();
    ASSERT_EQ(step(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "prepare", "box", "wait", "cues", "box", "zoom",
                                               "overlay", "typer"}));
    ASSERT_EQ(calls_of(func_880294d0).size(), boxes + 2);
    const Call& box = calls_of(func_880294d0).back();
    // For T 17 the box runs from 32 to 96 across, so s0 is 64 - 24 = 40, and from 18 to 69 down,
    // so s1 is 51 - 16 = 35.
    const s32 x0 = 20 + c.m9, x1 = 80 + c.m13, y0 = 10 + c.m5, y1 = 55 + c.m11;
    EXPECT_EQ(static_cast<s64>(box.reg(R::a0)), x0);
    EXPECT_EQ(static_cast<s64>(box.reg(R::a1)), x1);
    EXPECT_EQ(static_cast<s64>(box.reg(R::a2)), y0);
    EXPECT_EQ(static_cast<s64>(box.reg(R::a3)), y1);
    EXPECT_EQ(static_cast<s64>(box.reg(R::s0)), x1 - x0 - 24);
    EXPECT_EQ(static_cast<s64>(box.reg(R::s1)), y1 - y0 - 16);
    EXPECT_EQ(static_cast<s64>(box.reg(R::t0)), -c.m3);
    EXPECT_EQ(box.reg(R::s2), 6u);
    EXPECT_EQ(calls_of(func_8802a334).back().reg(R::s1), kit::sx32(kFramePage1));
    EXPECT_EQ(peek32(kStepModeWord), 2u);
  }
}

TEST_F(ShellPlayerZoom, NegativePositionsShiftArithmetically) {
  item(1, 3, 0, kRecord);
  poke8(kStreamStateFlag, 1);
  // The shift rounds down, so -3.5 becomes -4 and -0.5 becomes -1. Rounding towards zero would
  // give -3 and 0 and put the box one pixel off.
  descriptor(-(3 << 16) - 0x8000, -0x8000, 0x10000, 17);  // x -3.5, y -0.5
  ASSERT_EQ(step(), 0);
  const Call& box = calls_of(func_880294d0).back();
  EXPECT_EQ(static_cast<s64>(box.reg(R::a0)), -4 + 12);
  EXPECT_EQ(static_cast<s64>(box.reg(R::a1)), 36 + 16);  // (-3.5 + 40) >> 16 = 36
  EXPECT_EQ(static_cast<s64>(box.reg(R::a2)), -1 + 8);
  EXPECT_EQ(static_cast<s64>(box.reg(R::a3)), 29 + 14);
}

// The real copy loop: page 1 plus 0x30000 runs 0x8000 bytes past the 512 KiB RAM.
class ShellPlayerBeyondRam : public ShellPlayerZoom {
 protected:
  ShellPlayerBeyondRam() { real_copy_loop = true; }
};

TEST_F(ShellPlayerBeyondRam, TheHoldsCopyOfPage1ReadsTheBoardBeyondTheRam) {
  board.read_value = 0x0123456789abcdefu;
  for (u32 i = 0; i < kSramSize - kseg_spot(kFramePage1).offset; i += 8) poke64(kFramePage1 + i, 0x1111000000000000u + i);
  item(1, 3, 0, kRecord);
  poke32(kDrawPage, kFramePage1);
  ASSERT_EQ(step(), 0);
  // Page 1 starts at 0x58000, so 0x28000 bytes of the 0x30000 come from RAM and the remaining
  // 0x8000 from the board, as 0x8000 / 8 = 0x1000 reads in rising address order from 0x80000.
  constexpr u32 kInRam = 0x80000 - 0x58000;
  EXPECT_EQ(peek64(kStreamBackground + 8), 0x1111000000000008u);  // past the decoded word
  EXPECT_EQ(peek64(kStreamBackground + kInRam - 8), 0x1111000000000000u + kInRam - 8);
  for (u32 i = kInRam; i < 0x30000; i += 8) ASSERT_EQ(peek64(kStreamBackground + i), board.read_value) << i;
  std::vector<u32> reads;
  for (const Access& a : board.log) {
    if (a.kind == 'r' && a.size == 8) reads.push_back(a.address);
  }
  ASSERT_EQ(reads.size(), 0x1000u);
  for (u32 i = 0; i < reads.size(); ++i) ASSERT_EQ(reads[i], 0x80000u + 8 * i);
}

// An item loaded by the real loader from a synthetic disk and played with the real page
// preparation, cue player and stopwatch.
class ShellPlayerEndToEnd : public GuestTest {
 protected:
  VorthBoard disk{std::vector<u8>(64 * 512, 0x42), {}};
  std::vector<u32> sounds;
  std::vector<u32> decodes;

  void SetUp() override {
    ctx.io = &disk;
    schedule(ctx);
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(func_8802d8d0).fault);
    poke32(kDrawPage, kFramePage0);
    write_words(kStreamDirectory + 16 * 3, {8, 4, 0, 0});
    write_words(kStreamDirectory + 16 * 4, {16, 4, 0, 0});
    // This table holds corners, x in the low half and y in the high half, unlike the x pair and y
    // pair of kStepRect: (10, 20) to (110, 120). The picture therefore starts at 640 * 20 + 2 * 10
    // within the page.
    write_words(kStepRectTable + 8, {20u << 16 | 10u, 120u << 16 | 110u});
    write_words(0x88300000, {33u << 16 | 1u, 0xffff});  // sound 33 at frame 1
    // Step 50: two streams from entry 3, background copied in, a frame time of 10,000 ticks.
    write_words(kSequenceStepTable + 28 * 50, {3u << 16 | 0x0001, 10'000, 0x88300000, 0, 0, 1, 0});
    poke8(kScriptTableOff, 1);
    for (u32 i = 0; i < 0x30000; i += 4) poke32(kShellBackdrop + i, 0x7c007c00);
    stub(func_88031170, [](Context& c) { c.gpr[R::v0] = 2; });
    stub(func_88031250, [this](Context& c) {
      decodes.push_back(static_cast<u32>(c.gpr[R::k0]));
      vt::store<u32>(c, static_cast<u32>(c.gpr[R::k0]), static_cast<u32>(decodes.size()), 0);
    });
    stub(func_88003e08, [this](Context& c) { sounds.push_back(static_cast<u32>(c.gpr[R::a0])); });
  }
};

TEST_F(ShellPlayerEndToEnd, ALoadedStepPlaysItsStreamsToTheEnd) {
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  set32(R::a0, 50);
  ASSERT_FALSE(run(func_88029200, Mode::Trampoline).fault);
  // The disk is filled with 0x42 bytes, so this word shows that the loader brought disk data into
  // the stream buffer before any frame is played.
  EXPECT_EQ(peek32(kPictureStreamBuffer), 0x42424242u);
  std::vector<s32> results;
  std::vector<u64> cycles;
  for (int i = 0; i < 10; ++i) {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(func_88028cc4, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    results.push_back(static_cast<s32>(reg32(R::v0)));
    cycles.push_back(r.cycles);
    if (results.back() == -1) break;
  }
  EXPECT_EQ(results, (std::vector<s32>{0, 0, 0, -1}));
  EXPECT_EQ(decodes, std::vector<u32>(4, kFramePage0 + 640 * 20 + 20));
  EXPECT_EQ(sounds, (std::vector<u32>{33}));
  for (const u64 c : cycles) EXPECT_GE(c, 2u * 10'000);  // paced by the stopwatch
  EXPECT_EQ(peek16(kStepFrameTotal), 4u);
  EXPECT_EQ(peek32(kStreamAddress), kPictureStreamBuffer + kSlot);
  // The background under the last frame, the frame at the picture's offset.
  EXPECT_EQ(peek32(kFramePage0), 0x7c007c00u);
  EXPECT_EQ(peek32(kFramePage0 + 640 * 20 + 20), 4u);
}

}  // namespace
