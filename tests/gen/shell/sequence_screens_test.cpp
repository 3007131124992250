// The sequence screens: the scrolling text over a short synthetic text with a recorder of the
// string routine and of the averaging copy, the averaging copy itself over unaligned rows, the
// item-list and step-list players over a scripted page manager, the shell picture load against
// a synthetic disk through the real IDE driver, and the winner banner screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_sequence_screens_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Every test that goes through call() starts with sp at kStack and ra at kCaller, so a guest
// function that leaves its stack unbalanced or returns elsewhere shows up as a changed value.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;

// Runs one screen function with the routines around it replaced by stubs that append to `order`,
// so a test can compare the whole sequence of sounds, waits and page flips as strings. `frames`
// goes up in the func_88012614 stub and serves as the clock: scripts in the derived fixtures are
// indexed by it, and a test that makes several runs must set it back to 0 before each.
class ShellSequence : public GuestTest {
 protected:
  int frames = 0;
  std::vector<std::string> order;
  void SetUp() override {
    poke32(kDrawPage, kFramePage0);
    stub(func_88012614, [this](Context&) {
      ++frames;
      order.push_back("vblank");
    });
    named(func_8802c8ec, "flip");
    named(func_880125d4, "flush");
    stub(func_88003e08, [this](Context& c) { order.push_back("sound " + std::to_string(static_cast<s32>(c.gpr[R::a0]))); });
    stub(func_88012660, [this](Context& c) { order.push_back("wait " + std::to_string(static_cast<s32>(c.gpr[R::a0]))); });
  }
  void named(GuestFn fn, const char* name) {
    stub(fn, [this, name = std::string(name)](Context&) { order.push_back(name); });
  }
  Result call(GuestFn fn) {
    // A test may call several times on one context, so the continuation, sp and ra are set afresh;
    // otherwise a run would start from what the previous one left behind.
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return r;
  }
  // Drops the entries that recur with the frames, so that the remaining order can be compared
  // exactly. The relative order of what is kept does not change.
  std::vector<std::string> without(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& o : order) {
      if (std::find(names.begin(), names.end(), o) == names.end()) kept.push_back(o);
    }
    return kept;
  }
};

TEST_F(ShellSequence, TheScrollingTextRisesHalfAPixelAFrame) {
  // Lines "AB", "C" right after it, "D" after one empty line, "E" after two.
  write_bytes(kScrollText, {'A', 'B', 0, 'C', 0, 0, 'D', 0, 0, 0, 'E', 0, 0x80});
  // Maps a line's text address to its distance below y0 and its colour. Lines are 16 pixels apart
  // with the empty ones counted: D is the fourth line, so 3 * 16 = 48, and E the seventh, so 6 *
  // 16 = 96. C, directly under another line, is expected in 0x7fef, while a line at the start or
  // after an empty one gets 0x7fff.
  const std::map<u32, std::pair<s32, u32>> lines = {
      {kScrollText, {0, 0x7fff}}, {kScrollText + 3, {16, 0x7fef}}, {kScrollText + 6, {48, 0x7fff}},
      {kScrollText + 10, {96, 0x7fff}}};
  u32 averages = 0;
  std::map<u32, int> drawn;
  bool placed = true;
  // Counting replaces the copying here. The count also gives the text's position, because y0 drops
  // by one with each average: 239 before the first one, 238 after it.
  stub(func_8802a660, [&](Context&) { ++averages; });
  stub(func_880225ac, [&](Context& c) {
    const u32 text = static_cast<u32>(c.gpr[R::a2]);
    const s32 y0 = 239 - static_cast<s32>(averages);
    const auto line = lines.find(text);
    // A fatal assertion inside a lambda leaves only the lambda, so an unexpected text address
    // fails the test but the scroll runs on to its end.
    ASSERT_NE(line, lines.end());
    ++drawn[text];
    placed = placed && c.gpr[R::v1] == 160 && static_cast<s32>(c.gpr[R::a0]) == y0 + line->second.first &&
             peek32(kImageColour) == line->second.second;
  });
  u32 averages_at_cue = 0;
  // Replaces the stub from SetUp, so it has to log the sound as well as note how far the scroll
  // had come when sound 78 was asked for.
  stub(func_88003e08, [&](Context& c) {
    if (c.gpr[R::a0] == 78) averages_at_cue = averages;
    order.push_back("sound " + std::to_string(c.gpr[R::a0]));
  });
  // Two marker bytes on either side of the end of row 240, at 640 bytes a row. The first must be
  // cleared and the second kept, which pins the clear to an end of exactly 241 rows.
  poke8(kFramePage0 + 241 * 640 - 1, 0x55);
  poke8(kFramePage0 + 241 * 640, 0x66);

  const Result r = call(func_8802a4d4);
  EXPECT_EQ(averages, 2334u);
  // A frame A draws the text at y0 = 239 down to -2095, which is 239 + 2095 + 1 = 2335 frames.
  // Between two of them lies a frame B that shows the average, hence 2334. One pixel of movement
  // thus takes two frames.
  EXPECT_EQ(frames, 2335 + 2334);
  EXPECT_TRUE(placed);
  // Each line is drawn while its y lies in -16 .. 239: 256 frames.
  for (const auto& [text, line] : lines) EXPECT_EQ(drawn[text], 256) << "line at +" << text - kScrollText;
  EXPECT_EQ(averages_at_cue, 938u);  // the frames B for y0 = 238 down to -699
  EXPECT_EQ(without({"vblank", "flip", "flush"}), (std::vector<std::string>{"sound 77", "sound 78", "wait 100"}));
  EXPECT_EQ(order.back(), "wait 100");
  EXPECT_EQ(peek8(kFramePage0 + 241 * 640 - 1), 0u);
  EXPECT_EQ(peek8(kFramePage0 + 241 * 640), 0x66u);
  EXPECT_EQ(peek32(kImageClipTop), 0u);
  EXPECT_EQ(peek32(kSelectTimer), 239u);
  EXPECT_EQ(peek32(kImageStyle), 2u);
  EXPECT_EQ(peek32(kImageLevelBias), 0u);

  // The average of the page just shown, row by row one up, into the draw page.
  const Call& average = calls_of(func_8802a660).front();
  EXPECT_EQ(average.reg(R::a0), kit::sx32(kFramePage1));
  EXPECT_EQ(average.reg(R::a1), kit::sx32(kFramePage1 + 640));
  EXPECT_EQ(average.reg(R::a2), kit::sx32(kFramePage0));
  EXPECT_EQ(average.reg(R::a3), kit::sx32(kFramePage0 + kPageBytes));

  // Every y0 of a frame B goes to the board at physical 0x08900000.
  std::vector<s32> marks;
  for (const Access& a : r.accesses) {
    if (a.kind == 'w' && a.address == 0x08900000 && a.size == 4) marks.push_back(static_cast<s32>(a.value));
  }
  ASSERT_EQ(marks.size(), 2334u);
  EXPECT_EQ(marks.front(), 238);
  EXPECT_EQ(marks.back(), -2095);
}

TEST_F(ShellSequence, TheScrollingTextServicesItsEventsInTheEmptyLinesLoop) {
  // One line, 600 empty lines (five cycles each), one line: each event that falls due in the
  // empty lines' loop is taken at that loop's back-edge within one turn.
  std::vector<u8> text = {'A', 0};
  text.insert(text.end(), 600, 0);
  text.insert(text.end(), {'B', 0, 0x80});
  write_bytes(kScrollText, text);
  // The loop needs 600 * 5 = 3000 cycles per frame A. An event is taken at most 4 cycles late, so
  // two services are at most 1001 cycles apart and at least two fall inside the 3000.
  constexpr u64 kEvery = 997;
  ctx.next_event_cycle = board.next = kEvery;
  board.every = kEvery;

  const Result r = call(func_8802a4d4);
  ASSERT_EQ(r.service_pcs.size(), r.service_cycles.size());
  u64 due = kEvery;
  u32 in_loop = 0;
  for (std::size_t i = 0; i < r.service_pcs.size(); ++i) {
    if (r.service_pcs[i] == 0x8802a5a4) {
      ++in_loop;
      // The subtraction is unsigned: a service before its due cycle wraps to a huge number and
      // fails too, so this one comparison checks both ends of the range 0 to 4.
      EXPECT_LT(r.service_cycles[i] - due, 5u) << "event due at cycle " << due;
    }
    // The next event is counted from the cycle at which this one was serviced, not from when it
    // was due, so lateness does not add up over the run.
    due = r.service_cycles[i] + kEvery;
  }
  // 2,335 frames A, each 3,000 cycles in that loop: at least two events fall in each.
  EXPECT_GE(in_loop, 2u * 2335);
}

// The mean of each 5-bit field of two pixels.
u16 mean(u16 x, u16 y) {
  u16 result = 0;
  // Fields are masked out before they are added, so a sum above 31 cannot reach the next field,
  // and the halves round down: 0x7fff with 0x0000 gives 15 in each field, 0x3def. Bit 15 never
  // enters the result.
  for (const int shift : {0, 5, 10}) result |= static_cast<u16>(((((x >> shift) & 31) + ((y >> shift) & 31)) / 2) << shift);
  return result;
}

TEST_F(ShellSequence, TheAveragingCopyTakesTheMeanOfEachField) {
  // Both masks repeat one 16-bit pattern for four pixels: 0x0421 holds the lowest bit of each
  // 5-bit field, 0xfffe all bits but the lowest of a pixel.
  poke64(kScrollMeanMask, 0x0421042104210421);
  poke64(kScrollCarryMask, 0xfffefffefffefffe);
  // The pairs include sums that overflow a field, such as 0x001f with 0x0001, where 31 + 1 = 32
  // must give 16 without touching the next field, and odd sums, such as 0x0421 with 0x0000, where
  // the halves must round down to 0.
  const std::pair<u16, u16> pairs[] = {{0x7fff, 0x7fff}, {0x7fff, 0x0000}, {0x001f, 0x0001}, {0x7c00, 0x0400},
                                       {0x03e0, 0x0020}, {0x1234, 0x5678}, {0x0421, 0x0000}, {0x2aaa, 0x5555}};
  // The three addresses lie 2, 6 and 4 bytes past a multiple of 8, so neither source shares the
  // destination's alignment and none of the rows starts on an 8-byte boundary.
  constexpr u32 kFirst = 0x88300002, kSecond = 0x88310006, kDestination = 0x88320004;
  constexpr u32 kCount = 8;
  for (u32 i = 0; i < kCount; ++i) {
    poke16(kFirst + 2 * i, pairs[i].first);
    poke16(kSecond + 2 * i, pairs[i].second);
  }
  // a3 is an exclusive end: the pixel stored at that address must survive the copy.
  poke16(kDestination + 2 * kCount, 0xbeef);
  set32(R::a0, kFirst);
  set32(R::a1, kSecond);
  set32(R::a2, kDestination);
  set32(R::a3, kDestination + 2 * kCount);
  call(func_8802a660);
  for (u32 i = 0; i < kCount; ++i) {
    EXPECT_EQ(peek16(kDestination + 2 * i), mean(pairs[i].first, pairs[i].second)) << "pixel " << i;
  }
  EXPECT_EQ(peek16(kDestination + 2 * kCount), 0xbeefu);
  EXPECT_EQ(reg32(R::a2), kDestination + 16);
  EXPECT_EQ(reg32(R::a0), kFirst + 16);
  EXPECT_EQ(reg32(R::a1), kSecond + 16);
}

// The step players over a page manager that reports what `finished` says for each frame and
// sets the frame index that `frame_index` says; the step loader and the blend are recorders.
class ShellStepPlayers : public ShellSequence {
 protected:
  // Both scripts receive the current value of `frames`. The defaults report a finished step every
  // time and hold the frame index at 0, so a test overrides only what it studies.
  std::function<bool(int)> finished = [](int) { return true; };
  std::function<s16(int)> frame_index = [](int) { return 0; };
  u8 restore_off = 0;  // the player's reset clears the byte: the manager sets it each frame
  std::vector<s32> steps;
  std::vector<std::pair<int, s32>> blends;
  void SetUp() override {
    ShellSequence::SetUp();
    named(func_88024c48, "poll");
    stub(func_88028cc4, [this](Context& c) {
      poke8(kStepListWrapped, 0);
      poke16(kStepFrameIndex, static_cast<u16>(frame_index(frames)));
      poke8(kSavedRestoreOff, restore_off);
      c.gpr[R::v0] = finished(frames) ? 1 : 0;
    });
    stub(func_88029200, [this](Context& c) {
      steps.push_back(static_cast<s32>(c.gpr[R::a0]));
      order.push_back("step " + std::to_string(static_cast<s32>(c.gpr[R::a0])));
    });
    stub(func_880230fc, [this](Context& c) { blends.push_back({frames, static_cast<s32>(c.gpr[R::a0])}); });
  }
  // Writes a list in the guest's layout: a halfword with the item count, then the items as signed
  // halfwords. {30, 31, 32} becomes 3 at +0, 30 at +2, 31 at +4 and 32 at +6.
  void list(u32 at, std::initializer_list<s16> items) {
    poke16(at, static_cast<u16>(items.size()));
    u32 i = 0;
    for (const s16 item : items) poke16(at + 2 + 2 * i++, static_cast<u16>(item));
  }
};

TEST_F(ShellStepPlayers, TheItemListPlaysOnceFromItsStart) {
  struct Case {
    u8 flag;
    std::vector<bool> reports;  // from frame 1
    std::vector<s32> steps;
    int frames;
  };
  list(kItemListA, {40});
  list(kItemListB, {30, 31, 32});
  // A step is loaded on each frame that reports true, the first one included. The report after the
  // last item loads the first item again and ends the player, so a list of n items needs n + 1
  // true reports: in the third case they come on frames 2, 3, 5 and 6 and load 30, 31, 32 and 30.
  const Case cases[] = {
      {1, {false, true, false, false, true}, {40, 40}, 5},
      {0, {true, true, true, true}, {30, 31, 32, 30}, 4},
      {0, {false, true, true, false, true, true}, {30, 31, 32, 30}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "list " << (c.flag != 0 ? "A" : "B") << " over " << c.frames << " frames");
    frames = 0;
    steps.clear();
    poke8(kGameFlagBytes + 0x16, c.flag);
    // Stale values on purpose: the player must rewind the position to 0 and clear the overlay mode
    // itself, whatever the last run left.
    poke16(kStepListPosition, 7);
    poke8(kSequenceOverlayMode, 1);
    // Frames after the script's end report false. The script starts at frame 1, so the manager
    // must not be called before the first vblank, when f - 1 would be -1.
    finished = [&](int f) { return f <= static_cast<int>(c.reports.size()) && c.reports[f - 1]; };
    call(func_8802bb44);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(peek32(kStepListPointer), c.flag != 0 ? kItemListA : kItemListB);
    EXPECT_EQ(peek8(kSequenceOverlayMode), 0u);
    EXPECT_EQ(peek16(kStepListPosition), 0u);
  }
}

TEST_F(ShellStepPlayers, TheSavedScreenIsBlendedInOnFramesOneAndTwo) {
  list(kItemListB, {30, 31, 32});
  // True reports on frames 2, 4, 6 and 8 load 30, 31, 32 and 30 again. The frame index runs one
  // behind the frame, so index 1 falls on frame 2 and index 2 on frame 3, and the blend gets the
  // index as its argument.
  finished = [](int f) { return f % 2 == 0; };  // wraps on frame 8
  frame_index = [](int f) { return static_cast<s16>(f - 1); };
  call(func_8802bb44);
  EXPECT_EQ(blends, (std::vector<std::pair<int, s32>>{{2, 1}, {3, 2}}));
  blends.clear();
  frames = 0;
  restore_off = 1;
  call(func_8802bb44);
  EXPECT_TRUE(blends.empty());
}

TEST_F(ShellStepPlayers, TheStepListPlaysTheJoinedPlayersListThenTheEnding) {
  stub(func_8800c598, [this](Context&) { order.push_back("backdrop bit " + std::to_string(peek8(kDrawPageBit))); });
  named(func_8802a4d4, "text");
  named(func_8802c9b8, "clear");
  // Leaves the position at -1 as a halfword, from which the first step played has to be item 0 of
  // the list.
  stub(func_8802a1b0, [this](Context&) {
    poke16(kStepListPosition, 0xffff);
    order.push_back("rewind");
  });
  list(0x88300000, {5, 6, 7});
  list(0x88300100, {9});
  poke32(kStepListTable + 4 * 4, 0x88300000);
  poke32(kStepListTable + 4 * 6, 0x88300100);
  struct Case {
    s16 joined1;
    u8 page_bit;
    std::vector<s32> steps;
  };
  // Only a joined value of exactly 1 selects player 1's choice, 4, and with it the list 5, 6, 7.
  // Both 0 and 2 lead to player 2's choice, 6, although player 2's own joined field is 0
  // throughout. `finished` stays true, so one step is loaded per frame until the wrap.
  const Case cases[] = {{1, 0, {5, 6, 7, 5}}, {0, 1, {9, 9}}, {2, 1, {9, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player 1 joined " << c.joined1);
    order.clear();
    steps.clear();
    frames = 0;
    poke16(kPlayerShellBlocks + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kPlayerShellBlocks + kPlayerChoice, 4);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, 0);
    poke16(kPlayer2ShellBlock + kPlayerChoice, 6);
    poke8(kDrawPageBit, c.page_bit);
    poke32(kRotationEffectActive, 1);
    poke32(kSelectTimer, 0xffffffff);
    poke8(kInputLockoutTimer, 5);
    call(func_8802bc50);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(peek8(kDrawPageBit), c.page_bit);
    EXPECT_EQ(peek32(kRotationEffectActive), 0u);
    EXPECT_EQ(peek32(kSelectTimer), 180u);
    EXPECT_EQ(peek8(kInputLockoutTimer), 0u);
    EXPECT_EQ(peek8(kImageShadowDark), 1u);
    // The backdrop must be drawn with the page bit at 0 even when the case starts with 1, and the
    // check of kDrawPageBit above shows that the starting value is put back afterwards.
    std::vector<std::string> expected = {"rewind", "backdrop bit 0", "poll"};
    for (const s32 step : c.steps) expected.push_back("step " + std::to_string(step));
    for (const char* end : {"sound 0", "text", "wait 300", "clear"}) expected.push_back(end);
    std::vector<std::string> got = without({"vblank", "flip", "flush"});
    // The first three entries are kept because the poll before the first step is part of the
    // expected order. Later polls recur while the steps play and are removed.
    got.erase(std::remove(got.begin() + 3, got.end(), "poll"), got.end());
    EXPECT_EQ(got, expected);
  }
  const Call& backdrop = calls_of(func_8800c598).back();
  EXPECT_EQ(backdrop.reg(R::v0), kit::sx32(kShellBackdrop));
  EXPECT_EQ(backdrop.reg(R::v1), 0u);
  EXPECT_EQ(backdrop.reg(R::a1), kit::sx32(kListBackground));
  EXPECT_EQ(backdrop.reg(R::t7), 2u);
  EXPECT_EQ(backdrop.reg(R::s0), 638u);
  // The delay between sound 0 and the closing screen.
  EXPECT_GE(calls_of(func_8802a4d4).back().cycles - calls_of(func_88003e08).back().cycles, 2u * 999999);
}

// The winner banner over a step of `total` frames that ends on frame `end`.
class ShellWinnerBanner : public ShellStepPlayers {
 protected:
  // One recorded draw: the frame it fell on, the image number from a1, x from v1 and y from a0.
  struct Image {
    int frame;
    u32 image;
    s32 x, y;
  };
  std::vector<Image> images;
  int winner_press = 0, loser_press = 0;
  void SetUp() override {
    ShellStepPlayers::SetUp();
    stub(func_8802d940);
    stub(func_88025ac8, [this](Context& c) {
      EXPECT_EQ(c.gpr[R::a2], kit::sx32(kWinnerSpriteBank));
      EXPECT_EQ(c.gpr[R::gp], 74u);
      images.push_back({frames, static_cast<u32>(c.gpr[R::a1]), static_cast<s32>(c.gpr[R::v1]),
                        static_cast<s32>(c.gpr[R::a0])});
    });
    // Replaces the logging poll, so "poll" no longer appears in `order`. The result word decides
    // which block is the winner's: 1 means player 1, anything else player 2. A button counts as
    // pressed from its frame onwards, and a press frame of 0 means it is never pressed.
    stub(func_88024c48, [this](Context&) {
      const u32 winner = peek32(kMatchResultWords) == 1 ? kPlayerShellBlocks : kPlayer2ShellBlock;
      const u32 loser = winner == kPlayerShellBlocks ? kPlayer2ShellBlock : kPlayerShellBlocks;
      poke16(winner + kButtonPressed, winner_press != 0 && frames >= winner_press ? 1 : 0);
      poke16(loser + kButtonPressed, loser_press != 0 && frames >= loser_press ? 1 : 0);
    });
    frame_index = [](int f) { return static_cast<s16>(f); };
    poke16(kStepFrameTotal, 50);
    poke32(kMatchResultWords, 1);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, 1);
    poke16(kPlayerShellBlocks + kPlayerChoice, 3);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, 1);
    poke16(kPlayer2ShellBlock + kPlayerChoice, 8);
    poke8(kGameFlagBytes + 8, 1);
  }
  // Forgets the previous run's records and plays until the step reports its end on frame `end`.
  // With `end` 0 the step never finishes, since frames are counted from 1, and only a button can
  // stop the banner.
  void banner(int end) {
    images.clear();
    steps.clear();
    order.clear();
    frames = 0;
    finished = [end](int f) { return f == end; };
    call(func_88027af0);
  }
};

TEST_F(ShellWinnerBanner, TheWinnersStepPlaysWithItsSoundAndBanner) {
  struct Case {
    u32 result;
    s16 joined1, joined2;
    u8 flag;
    std::vector<s32> steps;
    std::string sound;
    u32 image;
  };
  // The step is the winner's choice, 3 or 8, and it plays only if the winner has joined and the
  // flag byte is nonzero; 2 and 7 do as well as 1. The loser's joined field does not matter, as
  // the third case shows.
  const Case cases[] = {
      {1, 1, 1, 1, {3}, "sound 5418", 3},  {2, 1, 1, 2, {8}, "sound 5420", 4},
      {2, 0, 1, 7, {8}, "sound 5420", 4},  {2, 1, 0, 1, {}, "", 0},
      {1, 0, 1, 1, {}, "", 0},             {1, 1, 1, 0, {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "result " << c.result << " flag " << int{c.flag});
    poke32(kMatchResultWords, c.result);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, static_cast<u16>(c.joined2));
    poke8(kGameFlagBytes + 8, c.flag);
    banner(40);
    EXPECT_EQ(steps, c.steps);
    if (c.steps.empty()) {
      // An empty log means that the function returned without a sound, a vblank or a flip.
      EXPECT_TRUE(order.empty());
      continue;
    }
    EXPECT_EQ(std::count(order.begin(), order.end(), c.sound), 1);
    // Two images are drawn per frame, so index 1 is the second draw of the first frame, the one
    // that depends on the winner.
    EXPECT_EQ(images[1].image, c.image);
    EXPECT_EQ(peek16(kBannerImage), c.image);
    const Call& read = calls_of(func_8802d940).back();
    EXPECT_EQ(read.reg(R::t0), kit::sx32(kWinnerSpriteBank));
    EXPECT_EQ(read.reg(R::a1), 2650u);
    EXPECT_EQ(read.reg(R::a2), 56u);
  }
}

TEST_F(ShellWinnerBanner, TheBannersSlideInUntilThirtyFiveFramesBeforeTheEnd) {
  banner(50);
  EXPECT_EQ(frames, 50);  // a finished step returns at once
  ASSERT_EQ(images.size(), 2u * 15);  // countdown 49 down to 35
  // The banners move 35 pixels a frame and stop at their targets: -160 + 7 * 35 = 85, and the next
  // step would give 120 but is held at 95. The right one mirrors it, each pair of x values adding
  // up to 320, so 480 goes down to 235 and then stays at 225.
  const s32 left[] = {-160, -125, -90, -55, -20, 15, 50, 85, 95, 95};
  const s32 right[] = {480, 445, 410, 375, 340, 305, 270, 235, 225, 225};
  for (int f = 0; f < 15; ++f) {
    EXPECT_EQ(images[2 * f].frame, f + 1);
    EXPECT_EQ(images[2 * f].image, 5u);
    EXPECT_EQ(images[2 * f].x, right[std::min(f, 9)]) << "frame " << f + 1;
    EXPECT_EQ(images[2 * f].y, 105);
    EXPECT_EQ(images[2 * f + 1].image, 3u);
    EXPECT_EQ(images[2 * f + 1].x, left[std::min(f, 9)]) << "frame " << f + 1;
    EXPECT_EQ(images[2 * f + 1].y, 105);
  }
  // The countdown is the total less the frame index. Frame 49 leaves 50 - 49 = 1, and frame 50
  // returns before it is updated again.
  EXPECT_EQ(static_cast<s16>(peek16(kBannerCountdown)), 1);

  // With both flags the flashes show on frames whose index has bit 3 clear.
  poke8(kGameFlagBytes + 9, 1);
  poke8(kGameFlagBytes + 10, 1);
  poke16(kStepFrameTotal, 60);
  banner(60);
  std::vector<int> image6, image0;
  for (const Image& i : images) {
    if (i.image == 6) {
      image6.push_back(i.frame);
      EXPECT_EQ(i.x, 160);
      EXPECT_EQ(i.y, 215);
    }
    if (i.image == 0) {
      image0.push_back(i.frame);
      EXPECT_EQ(i.x, 160);
      EXPECT_EQ(i.y, 25);
    }
  }
  // With 60 frames the countdown reaches 35 on frame 25, so nothing is drawn later. Of frames 1 to
  // 25, bit 3 is set in 8 to 15 and in 24 and 25, which leaves these.
  const std::vector<int> flashes = {1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
  EXPECT_EQ(image6, flashes);
  EXPECT_EQ(image0, flashes);
}

TEST_F(ShellWinnerBanner, OnlyTheWinnersButtonEndsItAfterOneMoreFrame) {
  for (const u32 result : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "winner " << result);
    poke32(kMatchResultWords, result);
    // The loser presses first, on frame 3, and must be ignored. The winner's press on frame 5 lets
    // frame 6 run and be flipped, so six flips are expected.
    loser_press = 3;
    winner_press = 5;
    banner(0);
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(std::count(order.begin(), order.end(), "flip"), 6);
    EXPECT_EQ(order.back(), "flip");
  }
}

// The shell picture load against the real board's disk and the guest IDE driver.
using shell_test::disk_word;

class ShellPictureLoad : public GuestTest {
 protected:
  // 2656 sectors are enough for the highest sector checked below, 2649.
  VorthBoard disk{shell_test::make_disk(2656), {}};
  void SetUp() override {
    ctx.io = &disk;
    schedule(ctx);
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(func_8802d8d0).fault);  // the driver's geometry
  }
};

TEST_F(ShellPictureLoad, LoadsOnceUntilItsFlagIsCleared) {
  // The picture starts at sector 7 and is 3 sectors long, so its last word is word 127 of sector
  // 9. The third entry, 2, is the number of leading words that are offsets: the first two get the
  // buffer's address added, and the word at +8 stays as it is on the disk.
  write_words(kStreamDirectory, {7, 3, 2, 0});
  poke16(kBackdropFrameCounter, 9);
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  Result r = run(func_8802be8c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(peek8(kShellPictureLoaded), 1u);
  EXPECT_EQ(peek16(kBackdropFrameCounter), 0u);
  EXPECT_EQ(peek32(kShellPictureBuffer), disk_word(7, 0) + kShellPictureBuffer);
  EXPECT_EQ(peek32(kShellPictureBuffer + 4), disk_word(7, 1) + kShellPictureBuffer);
  EXPECT_EQ(peek32(kShellPictureBuffer + 8), disk_word(7, 2));
  EXPECT_EQ(peek32(kShellPictureBuffer + 3 * 512 - 4), disk_word(9, 127));
  EXPECT_EQ(peek32(kLowerScreenBank), disk_word(2640, 0));
  EXPECT_EQ(peek32(kLowerScreenBank + 10 * 512 - 4), disk_word(2649, 127));

  // Overwrites what the first load left, so a second load would be visible. With the loaded flag
  // still set, the call must not touch the board, refill the bank or reset the counter.
  poke32(kLowerScreenBank, 0);
  poke16(kBackdropFrameCounter, 9);
  set32(R::ra, kCaller);
  r = run(func_8802be8c);
  ASSERT_FALSE(r.fault);
  EXPECT_TRUE(r.accesses.empty());
  EXPECT_EQ(peek32(kLowerScreenBank), 0u);
  EXPECT_EQ(peek16(kBackdropFrameCounter), 9u);
}

}  // namespace
