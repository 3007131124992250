// The record-list screens with the real row drawer and letter unpacking, recorders for the 2-D
// engine, the centred draw, the record store, the picture-stream frames and the page services,
// a frame counter in the vertical-blank wait and a board whose input word 2 the tests set per
// frame; and the row drawer alone over synthetic rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_record_lists_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;

// A draw of the engine's number and text routines.
struct Draw {
  GuestFn fn;
  u32 x, y, a2;
  std::string text;  // the text at a2 for the text routine
  bool operator==(const Draw&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Draw& d) {
  return out << "(x " << d.x << ", y " << static_cast<s32>(d.y) << ", a2 " << d.a2 << ", \"" << d.text << "\")";
}

// Replaces the five routines the row drawer draws with by stubs that append to draws. A test
// writes packed rows with rows(), runs draw() and compares the list or the rank positions taken
// from it. draw() empties the list first, so it holds the latest run alone.
class ShellRecordRows : public GuestTest {
 protected:
  std::vector<Draw> draws;
  void SetUp() override {
    for (const GuestFn fn : {func_880222fc, func_880226a4, func_8802220c, func_8802229c, func_8802232c}) {
      stub(fn, [this, fn](Context& c) {
        std::string text;
        // The text has to be copied during the call. The drawer unpacks the initials of each row
        // into the same place, kInitialsText, so reading it after the run would give the last
        // row's letters for the earlier rows too.
        if (fn == func_880226a4) {
          for (u32 a = static_cast<u32>(c.gpr[R::a2]); peek8(a) != 0; ++a) text += static_cast<char>(peek8(a));
        }
        draws.push_back({fn, static_cast<u32>(c.gpr[R::v1]), static_cast<u32>(c.gpr[R::a0]),
                         static_cast<u32>(c.gpr[R::a2]), text});
      });
    }
  }
  // Rows {initials, value, first part}.
  void rows(u32 at, std::initializer_list<std::array<u32, 3>> list) {
    u32 i = 0;
    for (const auto& row : list) write_words(at + 12 * i++, {row[0], row[1], row[2]});
  }
  // Puts the list's description in memory and its layout in registers. Row i lands at y = gp -
  // scroll + i * pitch: with gp 44, scroll 60 and pitch 15 the first three rows are at -16, -1 and
  // 14. The 62 in a0 turns up later in kImageLevelBias, and k1 picks the row buffer.
  Result draw(u32 count, u32 record, s32 scroll, u32 gp, u32 pitch, u32 buffer = kRecordListBuffer) {
    draws.clear();
    poke32(kListRowCount, count);
    poke32(kListRecordId, record);
    poke32(kListScroll, static_cast<u32>(scroll));
    set32(R::gp, gp);
    set32(R::t9, pitch);
    set32(R::k0, 1);
    set32(R::k1, buffer);
    set32(R::a0, 62);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    return run(func_88027390);
  }
  std::vector<u32> ranks_at() {
    std::vector<u32> ys;
    for (const Draw& d : draws) {
      if (d.fn == func_880222fc) ys.push_back(d.y);
    }
    return ys;
  }
};

// Letters as packed by the store: bits 0-4, 5-9, 10-14.
constexpr u32 initials(u32 a, u32 b, u32 c) { return a | b << 5 | c << 10; }

TEST_F(ShellRecordRows, DrawsTheRowsInsideTheScreenAndCountsTheOthers) {
  // The snapshot below is taken before draw() loads its inputs, so kept_except has to leave those
  // registers out even where the routine preserves them. That is why gp, t9, k0, k1 and sp are
  // compared with their inputs one by one.
  shell_test::fill_registers(ctx, 0x01010101);
  // No scroll: rows 0 to 11 from y 51 are drawn, row 12 at y 255 is not.
  const shell_test::Registers before(ctx);
  Result r = draw(13, 7, 0, 51, 17);
  ASSERT_FALSE(r.fault);
  std::vector<u32> expected;
  for (u32 y = 51; y <= 238; y += 17) expected.push_back(y);
  EXPECT_EQ(ranks_at(), expected);
  // a0 moves on by the pitch for hidden rows too: 51 + 13 * 17 = 272, although row 12 was not
  // drawn.
  EXPECT_EQ(reg32(R::a0), 51u + 13 * 17);
  EXPECT_TRUE(before.kept_except(ctx, {R::a0, R::a1, R::a2, R::a3, R::v0, R::v1, R::t2, R::fp, R::gp, R::t9,
                                       R::k0, R::k1, R::sp, R::ra}));
  EXPECT_EQ(reg32(R::gp), 51u);
  EXPECT_EQ(reg32(R::t9), 17u);
  EXPECT_EQ(reg32(R::k0), 1u);
  EXPECT_EQ(reg32(R::k1), kRecordListBuffer);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::v0), 0u);
  EXPECT_EQ(reg32(R::t2), 240u);
  EXPECT_EQ(reg32(R::fp), 12u);
  EXPECT_EQ(reg32(R::a1), 0u);
  EXPECT_EQ(reg32(R::a3), 25u);
  EXPECT_EQ(peek32(kImageLevelBias), 62u);
  EXPECT_EQ(peek32(kImageStyle), 1u);
  EXPECT_EQ(peek32(kImageClipTop), 51u);
  EXPECT_EQ(peek32(kImageClipBottom), 240u);

  // Scrolled: rows above 0 or below 240 are skipped, but the ranks still count them.
  ASSERT_FALSE(draw(6, 7, 60, 44, 15).fault);  // y -16, -1, 14, 29, 44, 59
  EXPECT_EQ(ranks_at(), (std::vector<u32>{14, 29, 44, 59}));
  EXPECT_EQ(draws[0].a2, 3u);
  ASSERT_FALSE(draw(3, 7, -180, 30, 15).fault);  // y 210, 225, 240
  // The lower limit is still part of the screen: y 240 is drawn, while y 241 further down is not.
  EXPECT_EQ(ranks_at(), (std::vector<u32>{210, 225, 240}));
  ASSERT_FALSE(draw(2, 7, -211, 0, 1).fault);  // y 211, 212
  EXPECT_EQ(draws.size(), 2u * 3);
  ASSERT_FALSE(draw(1, 7, -241, 0, 1).fault);  // y 241
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(reg32(R::a0), 242u);
}

TEST_F(ShellRecordRows, TheValueFollowsTheRecordsFormat) {
  rows(kRecordListBuffer, {{initials(1, 2, 3), 1234, 56}});
  struct Case {
    u32 record;
    std::vector<Draw> value;
  };
  // The low 16 bits of the id choose the format, so 0x00010006 draws the same as 6. Id 1 sends the
  // value to func_8802220c at x 115. Ids 2, 5 and 0xffff send the first part, 56, to func_8802229c
  // and then the value to func_8802232c. Ids 0 and 6 draw the value alone, at x 139.
  const Case cases[] = {
      {0x00050001, {{func_8802220c, 115, 51, 1234, ""}}},
      {2, {{func_8802229c, 155, 51, 56, ""}, {func_8802232c, 155, 51, 1234, ""}}},
      {5, {{func_8802229c, 155, 51, 56, ""}, {func_8802232c, 155, 51, 1234, ""}}},
      {0x0000ffff, {{func_8802229c, 155, 51, 56, ""}, {func_8802232c, 155, 51, 1234, ""}}},
      {0, {{func_8802232c, 139, 51, 1234, ""}}},
      {6, {{func_8802232c, 139, 51, 1234, ""}}},
      {0x00010006, {{func_8802232c, 139, 51, 1234, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "record 0x" << std::hex << c.record);
    ASSERT_FALSE(draw(1, c.record, 0, 51, 17).fault);
    std::vector<Draw> expected = {{func_880222fc, 35, 51, 1, ""}, {func_880226a4, 75, 51, kInitialsText, "ABC"}};
    expected.insert(expected.end(), c.value.begin(), c.value.end());
    EXPECT_EQ(draws, expected);
    EXPECT_EQ(reg32(R::a0), 51u + 17);
  }
}

TEST_F(ShellRecordRows, InitialsStopAtAZeroCode) {
  // Code 1 is A, 26 is Z and 31 an underscore. A zero ends the text even when letters follow it:
  // {26, 0, 3} gives Z without the C, and {0, 2, 3} gives an empty text, which is still passed to
  // the text routine.
  rows(kRecordListBuffer2, {{initials(0, 2, 3), 0, 0}, {initials(26, 0, 3), 0, 0}, {initials(31, 1, 0), 0, 0}});
  ASSERT_FALSE(draw(3, 7, 0, 10, 20, kRecordListBuffer2).fault);
  std::vector<std::string> texts;
  for (const Draw& d : draws) {
    if (d.fn == func_880226a4) texts.push_back(d.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"", "Z", "_A"}));
}

// The handlers' world: one frame per vertical-blank wait.
class ShellRecordLists : public ShellRecordRows {
 protected:
  int frame = 0;
  std::function<void(int)> on_frame = [](int) {};  // after the wait of that frame
  std::function<bool(int)> press = [](int) { return false; };
  struct Read {
    int frame;
    u32 record;
    u32 buffer;
  };
  std::vector<Read> reads;
  std::vector<std::string> order;
  struct Title {
    int frame;
    u32 image, y, zoom, clip_bottom;
  };
  std::vector<Title> titles;

  void SetUp() override {
    ShellRecordRows::SetUp();
    board.read_value = 0xffffffff;
    // The hook runs inside the wait, after the count has gone up, so whatever a test changes for
    // frame n is in place when the handler goes on with that frame.
    stub(func_88012614, [this](Context&) {
      ++frame;
      on_frame(frame);
    });
    stub(func_88024c48, [this](Context&) {
      poke16(kPlayer2ShellBlock + kButtonPressed, press(frame) ? 1 : 0);
    });
    stub(func_8802c8ec);
    stub(func_8800c598);
    stub(func_8802dd04, [this](Context& c) {
      reads.push_back({frame, static_cast<u32>(c.gpr[R::a0]), static_cast<u32>(c.gpr[R::a1])});
    });
    stub(func_880274c8, [this](Context& c) {
      titles.push_back({frame, static_cast<u32>(c.gpr[R::v1]), static_cast<u32>(c.gpr[R::a0]),
                        static_cast<u32>(c.gpr[R::a1]), peek32(kImageClipBottom)});
    });
    const std::pair<GuestFn, const char*> recorded[] = {
        {func_8802ea64, "open"}, {func_8802eb4c, "close"}, {func_880125d4, "flush"},
        {func_8802cd58, "decode"}, {func_8802cdbc, "frame"},
    };
    for (const auto& [fn, name] : recorded) {
      stub(fn, [this, name = std::string(name)](Context&) { order.push_back(name); });
    }
    // Entries 1 to 14: record id 100 + n, title image 200 + n, 3 rows but where a test says.
    for (u32 n = 1; n <= 14; ++n) write_words(kListScreenTable + 16 * n, {100 + n, 3, 0, 200 + n});
    poke32(kListStream, 0x88123450);
  }
  void entry_rows(u32 n, u32 count) { poke32(kListScreenTable + 16 * n + 4, count); }
  Result screens(GuestFn fn) {
    ctx.continuation = nullptr;  // a restart left by an earlier run
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    return run(fn);
  }
};

TEST_F(ShellRecordLists, EachListHoldsScrollsAndHoldsThenThePairsFollow) {
  entry_rows(1, 10);
  entry_rows(2, 12);
  entry_rows(3, 14);
  entry_rows(4, 11);  // the second handler draws both lists of a pair with the first one's count
  s32 max_scroll[4] = {};
  on_frame = [&](int) {
    const u32 shown = peek32(kListIndex);
    if (shown < 4) max_scroll[shown] = std::max(max_scroll[shown], static_cast<s32>(peek32(kListScroll)));
  };
  const Result r = screens(func_88026cf8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);

  // Ten rows fit without scrolling. Each further row costs 17 frames, one pixel a frame, on top of
  // 300 frames of holding. Lists of 10, 12 and 14 rows take 300, 334 and 368 frames, so they are
  // read on frames 1, 301 and 635, and the pairs begin on frame 1003.
  const int first[3] = {1, 1 + 300, 1 + 300 + 300 + 2 * 17};
  const int pairs = first[2] + 300 + 4 * 17;
  std::vector<std::array<int, 3>> expected = {{first[0], 101, 0}, {first[1], 102, 0}, {first[2], 103, 0}};
  // Six screens of 301 frames show entries 4 to 14, the first of a pair in kRecordListBuffer and
  // the second in kRecordListBuffer2. Entry 14 has no partner, so the last screen makes one read.
  // The 11 rows of entry 4 add no frames to its screen.
  for (int k = 0; k < 6; ++k) {
    const int at = pairs + 301 * k;
    const u32 n = 4 + 2 * static_cast<u32>(k);
    expected.push_back({at, static_cast<int>(100 + n), 0});
    if (n < 14) expected.push_back({at, static_cast<int>(101 + n), 1});
  }
  ASSERT_EQ(reads.size(), expected.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].frame, expected[i][0]) << "read " << i;
    EXPECT_EQ(reads[i].record, static_cast<u32>(expected[i][1])) << "read " << i;
    EXPECT_EQ(reads[i].buffer, expected[i][2] == 0 ? kRecordListBuffer : kRecordListBuffer2) << "read " << i;
  }
  EXPECT_EQ(frame, pairs + 6 * 301 - 1);
  EXPECT_EQ(max_scroll[1], 0);
  EXPECT_EQ(max_scroll[2], 2 * 17);
  EXPECT_EQ(max_scroll[3], 4 * 17);
  EXPECT_EQ(order.front(), "open");
  EXPECT_EQ(std::count(order.begin(), order.end(), "decode"), 1);
  EXPECT_EQ(std::count(order.begin(), order.end(), "frame"), 6 * 301);
  EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()), (std::vector<std::string>{"close", "flush"}));

  // The title unfolds by 256 a frame from the load up to 4096 at y 30, then 27 and 135 in pairs;
  // the blitter clips at row 220 only until the first rows are drawn.
  ASSERT_GE(titles.size(), 17u);
  // Full size is reached on frame 16, as 256 * 16 = 4096; the seventeenth pass checks that the
  // zoom stays there.
  for (u32 i = 0; i < 17; ++i) {
    EXPECT_EQ(titles[i].zoom, std::min(256 * (i + 1), 4096u)) << "frame " << i + 1;
    EXPECT_EQ(titles[i].image, 201u);
    EXPECT_EQ(titles[i].y, 30u);
  }
  EXPECT_EQ(titles[0].clip_bottom, 220u);
  EXPECT_EQ(titles[1].clip_bottom, 240u);
  const auto titles_of = [&](int f) {
    std::vector<std::array<u32, 2>> got;
    for (const Title& t : titles) {
      if (t.frame == f) got.push_back({t.image, t.y});
    }
    return got;
  };
  EXPECT_EQ(titles_of(pairs + 4 * 301), (std::vector<std::array<u32, 2>>{{212, 27}, {213, 135}}));
  EXPECT_EQ(titles_of(pairs + 5 * 301 + 300), (std::vector<std::array<u32, 2>>{{214, 27}}));
}

TEST_F(ShellRecordLists, HoldingPlayerTwosSixthButtonFreezesTheCountdown) {
  entry_rows(1, 12);
  // A held button reads as 0, here bit 5 for the first 50 frames. The end of the list moves back
  // by exactly those frames: 1 + 300 + 34 + 50 = 385.
  on_frame = [&](int f) { board.read_value = f <= 50 ? ~0x20u : 0xffffffff; };
  // Pressing from the second read onwards ends the run before a third list can be loaded.
  press = [&](int) { return reads.size() >= 2; };
  ASSERT_FALSE(screens(func_88026cf8).fault);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1].frame, 1 + 300 + 2 * 17 + 50);
  // The title unfolds on as before.
  EXPECT_EQ(titles[15].zoom, 4096u);
}

TEST_F(ShellRecordLists, PressesCountAfterTheGuardInTheFirstHandlerAndAtOnceInTheSecond) {
  // The button is down from frame 1, yet the first handler stays until frame 61, so presses in its
  // first 60 frames are ignored. It is released after frame 61, so a guard one frame longer would
  // miss the press and the run would go on.
  press = [](int f) { return f <= 61; };
  ASSERT_FALSE(screens(func_88026cf8).fault);
  EXPECT_EQ(frame, 61);
  EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()), (std::vector<std::string>{"close", "flush"}));

  frame = 0;
  order.clear();
  titles.clear();
  // Wipes the 240 left by the first run, so the limit seen at the titles must have been set by the
  // second handler before its first title.
  poke32(kImageClipBottom, 0);
  press = [](int f) { return f == 5; };
  ASSERT_FALSE(screens(func_88027038).fault);
  EXPECT_EQ(frame, 5);
  // Entered by itself, the second handler returns on a press with the store still open. Closing
  // and flushing belong to the first handler, which does both once the pairs are over.
  EXPECT_EQ(std::count(order.begin(), order.end(), "close"), 0);
  for (const Title& t : titles) EXPECT_EQ(t.clip_bottom, 240u);
}

TEST_F(ShellRecordLists, ARestartRequestClosesTheStoreAndRestarts) {
  for (const GuestFn fn : {func_88026cf8, func_88027038}) {
    for (const u32 request : {kSoundStatusFlag, kTestModeRequest}) {
      frame = 0;
      order.clear();
      // Both words are cleared on each pass, since one left set by the pass before would end the
      // run ahead of frame 4.
      poke32(kSoundStatusFlag, 0);
      poke32(kTestModeRequest, 0);
      on_frame = [&](int f) {
        if (f == 4) poke32(request, 1);
      };
      SCOPED_TRACE(testing::Message() << (fn == func_88026cf8 ? "first" : "second") << " request 0x" << std::hex << request);
      const Result r = screens(fn);
      ASSERT_FALSE(r.fault);
      EXPECT_EQ(r.continuation, &func_88000294);
      EXPECT_EQ(frame, 4);
      ASSERT_GE(order.size(), 2u);
      // Here the second handler closes and flushes too, because a restart does not return to a
      // caller that could do it.
      EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()), (std::vector<std::string>{"close", "flush"}));
    }
  }
}

TEST_F(ShellRecordLists, TheBreakByteEndsTheScreens) {
  on_frame = [&](int f) {
    // The handler that sees the byte sets it back to 0 and returns in the same frame. The hook
    // sets it again in the second run because frame starts from 0 there.
    if (f == 3) poke8(kCoinEventByte, 1);
  };
  Result r = screens(func_88026cf8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(frame, 3);
  EXPECT_EQ(peek8(kCoinEventByte), 0u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()), (std::vector<std::string>{"close", "flush"}));

  frame = 0;
  order.clear();
  r = screens(func_88027038);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(frame, 3);
  EXPECT_EQ(peek8(kCoinEventByte), 0u);
  EXPECT_EQ(std::count(order.begin(), order.end(), "close"), 0);
}

}  // namespace
