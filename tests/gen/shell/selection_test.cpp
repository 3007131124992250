// The selection screen of one player block: the carousel frame by frame against an input word
// in RAM (the block's input register pointed there) and a recorder for the cosine, the selection
// step with recorders for the strip drawer, the panel picture, the random generator and the
// sound sender, the choice-fixing tail entered with a frame of the test's own, and the two name
// labels against recorders of the string routines.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_selection_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087200;
// Return address loaded into ra before each run. frame() expects control to come back exactly
// here, so a routine that loses ra is noticed.
constexpr u32 kCaller = 0x8802b680;
constexpr u32 kP1 = kPlayerShellBlocks;
constexpr u32 kP2 = kPlayer2ShellBlock;
// Both blocks get this address in SetUp, so one poke steers whichever block the test runs.
constexpr u32 kInputWord = 0x88300000;  // player 1's input register, in RAM for the tests
// The input word is active low: all ones means nothing is held, and each direction below clears a
// single bit.
constexpr u32 kIdle = 0xffffffff;
constexpr u32 kLeft = ~0x100u;
constexpr u32 kRight = ~0x200u;
constexpr u32 kUp = ~0x40u;
// Must agree with the strip count of 11 and the extra of 2 that SetUp pokes. With 46 pixels a cell
// the strip is 46 * 13 = 598 pixels round.
constexpr s32 kEntries = 13;  // 11 tiles plus strip_extra 2
constexpr s32 kWidth = 46 * kEntries;

// Copies the bit pattern, as the registers hold raw words. Comparing patterns also demands an
// exact float result, with no tolerance.
u32 bits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Replaces the routines called by the code under test with recorders, then gives both player
// blocks a joined player, a 13-entry strip and links to each other. A test pokes the fields it
// cares about, runs one or more frames with frame(), and reads the block back. Guest memory
// persists between frames of one test, so table-driven tests must restore every field that an
// earlier case may have changed.
class ShellSelection : public GuestTest {
 protected:
  float cosine = 1.0f;  // what the cosine recorder answers
  std::vector<u32> cosine_args;
  // Values handed out in order, one per call of the random recorder. Once the queue is empty the
  // recorder answers 0.
  std::vector<u64> randoms;
  int random_calls = 0;
  std::vector<u32> sounds;

  void SetUp() override {
    // The argument is taken from f12 and the answer is left in f0, both as raw single-precision
    // patterns.
    stub(func_88019d50, [this](Context& c) {
      cosine_args.push_back(static_cast<u32>(c.fpr[12]));
      c.fpr[0] = bits(cosine);
    });
    stub(func_880259b0, [this](Context& c) {
      ++random_calls;
      c.gpr[R::t9] = randoms.empty() ? 0 : randoms.front();
      if (!randoms.empty()) randoms.erase(randoms.begin());
    });
    // Besides recording the sound number, this overwrites a0 and v1, so a caller that relied on
    // either surviving the call would go wrong in the tests.
    stub(func_88003e08, [this](Context& c) {
      sounds.push_back(static_cast<u32>(c.gpr[R::a0]));
      c.gpr[R::a0] = 0;
      c.gpr[R::v1] = 0;
    });
    // Destroys t9, which carries the block address. The selection step has to get the block back
    // before it goes on, and the panel test checks that the picture call sees it.
    stub(func_880248c4, [](Context& c) { c.gpr[R::t9] = 0xbad; });
    stub(func_88025678);
    stub(func_880224e0);
    stub(func_880224f4);
    poke16(kShellStripCount, 11);
    for (const u32 b : {kP1, kP2}) {
      poke8(b + kStripExtra, 2);
      poke16(b + kShellPlayerJoined, 1);
      poke32(b + kInputRegister, kInputWord);
    }
    // The blocks point at each other, which is how a frame run for player 1 can fill in player 2's
    // choice.
    poke32(kP1 + kOtherPlayerBlock, kP2);
    poke32(kP2 + kOtherPlayerBlock, kP1);
    poke32(kInputWord, kIdle);
  }
  // Runs one routine for one frame with the block in t9, and checks that it returned to the caller
  // with the stack pointer restored. A failed ASSERT here leaves only this helper, not the test
  // that called it, so the test's later checks still run.
  void frame(GuestFn fn, u32 block = kP1) {
    set32(R::t9, block);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(fn);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(r.continuation, nullptr);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  // Signed views of guest memory: offsets, speeds and panel positions go below zero, and unsigned
  // reads would not compare with values such as -2.
  auto w(u32 address) { return peek32(address).as<s32>(); }
  auto h(u32 address) { return peek16(address).as<s16>(); }
};

// ---- Carousel -----------------------------------------------------------------------------

TEST_F(ShellSelection, OnePushMovesOneCellAtFourPixelsAFrame) {
  // Scroll 92 is cell 2 (2 * 46), far enough from both ends that no wrap disturbs the move.
  poke32(kP1 + kStripScroll, 92);
  poke32(kInputWord, kRight);
  frame(func_88024a00);
  EXPECT_EQ(w(kP1 + kStripFine), 4);
  EXPECT_EQ(w(kP1 + kMoveActive), 4);
  EXPECT_EQ(w(kP1 + kMoveStep), 4);
  EXPECT_EQ(peek8(kP1 + kStickIdle), 0);
  // The stick is released after one frame, yet the move has to run on to the next cell by itself.
  poke32(kInputWord, kIdle);
  for (int f = 2; f <= 10; ++f) frame(func_88024a00);
  EXPECT_EQ(w(kP1 + kStripFine), 40);
  EXPECT_EQ(w(kP1 + kStripScroll), 92);
  frame(func_88024a00);  // the 11th frame reaches 44: the next cell
  // The cell change adds 46 to the scroll and takes 46 from the fine offset: 92 + 44 and 138 - 2
  // are both 136, so the picture does not jump.
  EXPECT_EQ(w(kP1 + kStripFine), -2);
  EXPECT_EQ(w(kP1 + kStripScroll), 138);
  EXPECT_EQ(w(kP1 + kMoveActive), 0);
  EXPECT_EQ(peek8(kP1 + kStickIdle), 0);
  frame(func_88024a00);  // idle
  // With no move active, the leftover -2 is dropped and the strip sits exactly on its cell.
  EXPECT_EQ(w(kP1 + kStripFine), 0);
  EXPECT_EQ(w(kP1 + kStripScroll), 138);
  EXPECT_EQ(peek8(kP1 + kStickIdle), 1);
  // Only a roll asks for the cosine; a push by hand runs at the fixed speed of 4.
  EXPECT_TRUE(cosine_args.empty());
}

// Checks that position is kept across a wrap. Left from scroll 46 ends the first move at 0 + 2.
// The twelfth frame takes 4 more, giving -2, and the scroll becomes 598 so that the sum is 596,
// the same place on a strip 598 round.
TEST_F(ShellSelection, AHeldStickStartsTheNextCellAtOnceAndTheStripWraps) {
  poke32(kP1 + kStripScroll, 46);
  poke32(kInputWord, kLeft);
  for (int f = 1; f <= 11; ++f) frame(func_88024a00);
  EXPECT_EQ(w(kP1 + kStripFine), 2);  // -44 wraps to 2
  EXPECT_EQ(w(kP1 + kStripScroll), 0);
  EXPECT_EQ(w(kP1 + kMoveActive), 0);
  frame(func_88024a00);  // still held: the next move starts in this frame, and the strip wraps
  EXPECT_EQ(w(kP1 + kStripFine), -2);
  EXPECT_EQ(w(kP1 + kMoveActive), -4);
  EXPECT_EQ(w(kP1 + kStripScroll), kWidth);

  // The other end: beyond the width the strip comes back by W.
  poke32(kP1 + kStripScroll, kWidth);
  // From 598 a step right would give 598 + 4 = 602, past the width, so the scroll drops to 0 and
  // the sum is 4.
  poke32(kP1 + kStripFine, 0);
  poke32(kP1 + kMoveActive, 0);
  poke32(kInputWord, kRight);
  frame(func_88024a00);
  EXPECT_EQ(w(kP1 + kStripScroll), 0);
  EXPECT_EQ(w(kP1 + kStripFine), 4);
  // Exactly at the width stays.
  poke32(kP1 + kStripScroll, kWidth - 4);
  // Starting at 594 makes the first step land on 594 + 4 = 598. The limit itself is still allowed,
  // so the scroll must not wrap.
  poke32(kP1 + kStripFine, 0);
  poke32(kP1 + kMoveActive, 0);
  frame(func_88024a00);
  EXPECT_EQ(w(kP1 + kStripScroll), kWidth - 4);
}

// The expected speeds follow 4 + (round(16 * (1 - cos)) >> 1). For cos 0.5 that is 4 + (8 >> 1) =
// 8, and for cos -1 it is 4 + (32 >> 1) = 20. A roll is therefore slowest where the cosine is 1
// and fastest where it is -1.
TEST_F(ShellSelection, TheRollEasesTheSpeedByTheCosine) {
  const float k = 3.14159265f;
  poke32(kCarouselEase, bits(k));
  struct Case {
    float cos;
    u32 rounding;  // fcr31 rounding mode
    s32 speed;
  };
  // The fractional cases pin the conversion to the current rounding mode. At 0.40625 the product
  // is 9.5: to nearest gives 10 and speed 4 + 5 = 9, towards zero gives 9 and speed 4 + 4 = 8. At
  // 0.46875 the tie 8.5 goes to the even 8. The last case needs an arithmetic shift, since a
  // negative product must stay negative.
  const Case cases[] = {
      {1.0f, 0, 4},  {-1.0f, 0, 20}, {0.5f, 0, 8},      {0.0f, 0, 12},
      {0.40625f, 0, 9},  // 9.5 rounds to 10
      {0.40625f, 1, 8},  // towards zero: 9
      {0.46875f, 0, 8},  // 8.5 rounds to 8
      {2.0f, 0, -4},     // -16 >> 1 is -8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cos " << c.cos << " rounding " << c.rounding);
    cosine = c.cos;
    cosine_args.clear();
    // Set before each run because the conversion reads the rounding mode from this register.
    ctx.fcr31 = c.rounding;
    poke8(kP1 + kRollActive, 1);
    // Length 20 with 7 left means 13 frames have passed, so the cosine argument is the ease factor
    // times 13 / 20.
    poke8(kP1 + kRollLength, 20);
    poke8(kP1 + kRollLeft, 7);
    poke32(kP1 + kStripFine, 0);
    poke32(kP1 + kStripScroll, 230);
    // The speed is worked out only when a move starts, so the move left by the case before has to
    // be cleared.
    poke32(kP1 + kMoveActive, 0);
    poke32(kInputWord, kRight);
    poke16(kTextCursorColumn, 0);
    frame(func_88024a00);
    ASSERT_EQ(cosine_args.size(), 1u);
    // Multiplies before dividing, in single precision. Another order could round differently and
    // fail the bit comparison below.
    const float expected_arg = k * static_cast<float>(13) / static_cast<float>(20);
    EXPECT_EQ(cosine_args[0], bits(expected_arg));
    EXPECT_EQ(w(kP1 + kMoveActive), c.speed);
    EXPECT_EQ(w(kP1 + kStripFine), c.speed);
    EXPECT_EQ(peek8(kTextCursorColumn), 20);
    EXPECT_EQ(peek8(kTextCursorRow), 10);
  }
  // A running move needs no speed.
  cosine_args.clear();
  frame(func_88024a00);
  EXPECT_TRUE(cosine_args.empty());
}

// Checks in one table whether the stick moves the strip and whether an absent partner is filled
// in. Stick mode 1 blocks both. Mode 2 lasts for one frame: it blocks the stick, still enters the
// partner, and turns into 1.
TEST_F(ShellSelection, StickModeAndThePartnerEnteredAsComputer) {
  poke32(kLadderPosition, 3);
  // Ladder position 3 picks the fourth byte, 9, which is the choice the partner must receive.
  write_bytes(kOpponentOrder, {6, 2, 5, 9, 1});
  struct Case {
    const char* name;
    u8 mode;
    s16 state;
    s16 partner_joined;
    u8 colours;
    u8 mode_after;
    bool moves;
    bool entered;
  };
  // Entering the partner needs three things here: the player's own choice is fixed, the partner's
  // joined value is 0, and the stick mode is not already 1. Joined values 1 and 2 both leave the
  // partner alone.
  const Case cases[] = {
      {"honoured, choosing", 0, 0, 0, 0, 0, true, false},
      {"ignored", 1, 1, 0, 0, 1, false, false},
      {"confirmed becomes ignored", 2, 1, 0, 0, 1, false, true},
      {"chosen enters the absent partner", 0, 1, 0, 0, 0, true, true},
      {"chosen, other colours", 0, 1, 0, 1, 0, true, true},
      {"a partner who plays stays", 0, 1, 1, 0, 0, true, false},
      {"a partner entered already stays", 0, 1, 2, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kP1 + kStickMode, c.mode);
    poke16(kP1 + kChoiceFixed, static_cast<u16>(c.state));
    poke8(kP1 + kColourPairIndex, c.colours);
    poke16(kP2 + kShellPlayerJoined, static_cast<u16>(c.partner_joined));
    poke16(kP2 + kChoiceFixed, 0);
    // Choice 4 and colour pair 7 are marker values that entering never produces here, so finding
    // them afterwards proves that the partner was left untouched.
    poke16(kP2 + kPlayerChoice, 4);
    poke8(kP2 + kColourPairIndex, 7);
    poke32(kP1 + kStripFine, 0);
    poke32(kP1 + kMoveActive, 0);
    poke32(kP1 + kStripScroll, 92);
    poke32(kInputWord, kRight);
    frame(func_88024a00);
    EXPECT_EQ(peek8(kP1 + kStickMode), c.mode_after);
    EXPECT_EQ(w(kP1 + kStripFine), c.moves ? 4 : 0);
    EXPECT_EQ(h(kP2 + kChoiceFixed), c.entered ? 1 : 0);
    EXPECT_EQ(h(kP2 + kPlayerChoice), c.entered ? 9 : 4);
    EXPECT_EQ(h(kP2 + kShellPlayerJoined), c.entered ? 2 : c.partner_joined);
    // The partner takes the opposite colour pair: 1 when the player has 0, and 0 when the player
    // has 1.
    EXPECT_EQ(peek8(kP2 + kColourPairIndex), c.entered ? (c.colours == 0 ? 1 : 0) : 7);
  }
}

// ---- Selection step -----------------------------------------------------------------------

TEST_F(ShellSelection, PanelsSlideInToTheirLimits) {
  // Panels move 2 pixels a frame, the left one until it is at 4 or more, the right one until it is
  // at 192 or less. An odd start oversteps by one: 3 goes to 5, and 245 passes 193 and ends at
  // 191. Positions 159 and 160 are already inside the limits and stay.
  for (const auto& [block, start, end] : {std::tuple{kP1, -46, 4}, std::tuple{kP2, 240, 192}, std::tuple{kP2, 245, 191},
                                          std::tuple{kP1, 3, 5}, std::tuple{kP1, 159, 159}, std::tuple{kP2, 160, 160}}) {
    SCOPED_TRACE(start);
    poke16(block + kPanelSideX, static_cast<u16>(start));
    // The longest slide, from 245 to 191, takes 27 frames, so 40 also shows that the panel stays
    // put afterwards.
    for (int f = 0; f < 40; ++f) frame(func_880244fc, block);
    EXPECT_EQ(h(block + kPanelSideX), end);
    EXPECT_EQ(h(kShellStripY), end);
  }
  // The draws of the last frame: strip at its position, the picture by the panel.
  poke32(kP2 + kStripScroll, 100);
  poke32(kP2 + kStripFine, -3);
  poke16(kP2 + kPanelPictureParam, 1);
  frame(func_880244fc, kP2);
  const Call& strip = calls_of(func_880248c4).back();
  // The drawer gets the scroll and the fine offset already added, 100 - 3 = 97, and the fine
  // offset alone in t8.
  EXPECT_EQ(strip.reg(R::s7), 97u);
  EXPECT_EQ(strip.reg(R::t8), kit::sx32(static_cast<u32>(-3)));
  const Call& picture = calls_of(func_88025678).back();
  // The last case left the panel at 160, and the picture goes 2 pixels to its right.
  EXPECT_EQ(picture.reg(R::t8), 162u);
  EXPECT_EQ(picture.reg(R::s7), 139u);
  EXPECT_EQ(picture.reg(R::a0), 1u);
  EXPECT_EQ(picture.reg(R::t9), kit::sx32(kP2));  // the block again after the strip drawer
}

// The choice is the cell number plus 3, taken modulo 13, with one more or less while a move runs
// right or left. Scroll 460 is cell 10, so 10 + 3 wraps to 0, and with a move to the left it is
// 12. Scroll 45 is still cell 0, as the division drops the remainder.
TEST_F(ShellSelection, TheChoiceFollowsTheStripAndAMoveThatHasBegun) {
  struct Case {
    s32 scroll;
    s32 move;
    s16 choice;
  };
  const Case cases[] = {
      {0, 0, 3},   {46, 0, 4},   {45, 0, 3},  {460, 0, 0},  {552, 0, 2},
      {0, 4, 4},   {0, -4, 2},   {460, -4, 12}, {414, 4, 0}, {-46, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scroll " << c.scroll << " move " << c.move);
    poke32(kP1 + kStripScroll, static_cast<u32>(c.scroll));
    poke32(kP1 + kMoveActive, static_cast<u32>(c.move));
    frame(func_880244fc);
    EXPECT_EQ(h(kP1 + kPlayerChoice), c.choice);
  }
}

TEST_F(ShellSelection, TheRollsTargetAndLength) {
  std::vector<u8> lengths;
  // Each length tells its own index, so the stored length reveals the distance the code computed.
  for (u32 d = 0; d < 16; ++d) lengths.push_back(static_cast<u8>(100 + d));
  write_bytes(kRollLengths, lengths);
  struct Case {
    const char* name;
    s8 avoid;
    std::vector<u64> randoms;
    s16 choice;
    int calls;
    u8 length;
  };
  // The target is the low byte of the draw modulo 13, and the distance is the current choice minus
  // the target, also modulo 13. Choice 2 with target 7 gives -5, which becomes 8 and length 108. A
  // draw equal to the avoided entry is repeated, up to ten draws in all; 0x105 counts as 5 because
  // only the low byte matters.
  const Case cases[] = {
      {"first draw", -1, {7}, 9, 1, 102},
      {"avoided twice", 5, {5, 0x105, 7}, 2, 3, 108},
      {"the tenth is used anyway", 5, std::vector<u64>(12, 5), 9, 10, 104},
      {"low byte of the value", -1, {0x1fffffe34}, 0, 1, 100},  // 0x34 = 52 = 4 x 13
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    randoms = c.randoms;
    random_calls = 0;
    poke8(kP1 + kRollAvoid, static_cast<u8>(c.avoid));
    poke8(kP1 + kRollActive, 0);
    poke16(kP1 + kStartPressed, 1);
    poke16(kP1 + kButtonPressed, 1);
    // The strip rests at scroll 0, which would give choice 3. The expected lengths hold only if
    // the roll is set up before the choice is recomputed from the strip.
    poke16(kP1 + kPlayerChoice, static_cast<u16>(c.choice));  // the choice of the last frame
    poke32(kInputWord, kUp);
    frame(func_880244fc);
    EXPECT_EQ(random_calls, c.calls);
    EXPECT_EQ(peek8(kP1 + kRollActive), 1);
    EXPECT_EQ(peek8(kP1 + kRollLeft), c.length);
    EXPECT_EQ(peek8(kP1 + kRollLength), c.length);
    // Starting a roll consumes the button press of the same frame; otherwise it would fix the
    // choice before the roll had run.
    EXPECT_EQ(h(kP1 + kButtonPressed), 0);
    EXPECT_EQ(h(kP1 + kChoiceFixed), 0);
  }
  // Start without the stick up, or up without start: no roll.
  for (const auto& [start, input] : {std::pair{1, kIdle}, std::pair{0, kUp}}) {
    poke8(kP1 + kRollActive, 0);
    poke16(kP1 + kStartPressed, static_cast<u16>(start));
    poke32(kInputWord, input);
    random_calls = 0;
    frame(func_880244fc);
    EXPECT_EQ(random_calls, 0);
    EXPECT_EQ(peek8(kP1 + kRollActive), 0);
  }
}

TEST_F(ShellSelection, ARunningRollCountsDownToAPressThatConfirms) {
  // The table holds two bytes per choice, and choice 3 is the one shown at scroll 0. The left
  // panel adds 2000 to the entry, hence 2600 below.
  poke16(kSelectionSounds + 2 * 3, 600);
  poke16(kP1 + kPanelSideX, 4);
  poke8(kP1 + kRollActive, 1);
  poke8(kP1 + kRollLeft, 2);
  // A press by the player during the roll must be discarded: the first frame clears it and
  // confirms nothing.
  poke16(kP1 + kButtonPressed, 1);
  frame(func_880244fc);
  EXPECT_EQ(peek8(kP1 + kRollLeft), 1);
  EXPECT_EQ(h(kP1 + kButtonPressed), 0);
  EXPECT_EQ(h(kP1 + kChoiceFixed), 0);
  // With 1 left the counter is not lowered again. The roll ends and supplies the press itself,
  // which is why the choice is fixed although no button was poked for this frame.
  frame(func_880244fc);
  EXPECT_EQ(peek8(kP1 + kRollLeft), 1);
  EXPECT_EQ(peek8(kP1 + kRollActive), 0);
  EXPECT_EQ(h(kP1 + kChoiceFixed), 1);  // the roll's press confirmed choice 3
  EXPECT_EQ(sounds, (std::vector<u32>{2600}));
}

TEST_F(ShellSelection, ConfirmationKeepsTheButtonCodesAndSendsTheSounds) {
  // Little-endian halfwords, one for each of the choices 0 to 3, so choice 3 reads 0x440.
  write_bytes(kSelectionSounds, {0x10, 0x01, 0x20, 0x02, 0x30, 0x03, 0x40, 0x04});  // 0x110 ... 0x440
  struct Case {
    const char* name;
    u32 block;
    s16 side;
    u8 code;
    u8 glyph1;
    u8 glyph1_after, glyph2_after;
    std::vector<u32> sounds;
    s16 leaving;
  };
  // The first free glyph slot decides the glyph sound: 5307 when slot 1 is filled, 5311 when slot
  // 2 is. Code 0 fills no slot and sends no glyph sound. The selection sound always follows, with
  // 2000 added on the left panel. The leaving position starts at 6 on the left, whatever the
  // panel's own x, and at the panel's x on the right.
  const Case cases[] = {
      {"first confirmation, left panel", kP1, 4, 3, 0, 3, 0, {5307, 0x440 + 2000}, 6},
      {"second confirmation, right panel", kP2, 192, 8, 3, 3, 8, {5311, 0x440}, 192},
      {"button 0 sends no glyph sound", kP1, 159, 0, 0, 0, 0, {0x440 + 2000}, 6},
      {"second with button 0", kP2, 160, 0, 5, 5, 0, {0x440}, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    poke8(kSelectGlyph, c.glyph1);
    poke8(kSelectGlyph + 1, 0);
    poke16(c.block + kPanelSideX, static_cast<u16>(c.side));
    poke16(c.block + kChoiceFixed, 0);
    poke8(c.block + kStickMode, 0);
    poke8(c.block + kStickButtonCode, c.code);
    poke16(c.block + kButtonPressed, 1);
    poke32(c.block + kStripScroll, 0);  // choice 3
    // These fields start with values other than the expected ones, so the checks below can pass
    // only if the confirmation stored them.
    poke32(c.block + kConfirmWord, 0);
    poke32(c.block + kStreamState, 0);
    poke32(kCentreAnimFrame, 9);
    frame(func_880244fc, c.block);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(peek8(kSelectGlyph), c.glyph1_after);
    EXPECT_EQ(peek8(kSelectGlyph + 1), c.glyph2_after);
    EXPECT_EQ(h(c.block + kChoiceFixed), 1);
    EXPECT_EQ(peek8(c.block + kStickMode), 2);
    EXPECT_EQ(w(c.block + kConfirmWord), 50);
    EXPECT_EQ(w(c.block + kStreamState), 50);
    EXPECT_EQ(h(c.block + kLeavingPanelX), c.leaving);
    EXPECT_EQ(w(kCentreAnimFrame), 0);
    EXPECT_EQ(peek8(c.block + kCollectedPresses), 0);
  }
}

TEST_F(ShellSelection, PressesWaitForTheStripAndForShellPictureOff) {
  struct Case {
    const char* name;
    u32 picture_off;
    s32 move;
    u8 mode;
    u8 collected_after;
    s16 state_after;
  };
  // The collected byte starts at 0x10 so that three outcomes can be told apart: untouched stays
  // 0x10, a new press joined to it gives 0x11, and dropped or used up gives 0.
  const Case cases[] = {
      {"picture off: no confirmation, presses not collected", 1, 0, 0, 0x10, 0},
      {"strip moving: collected", 0, 4, 0, 0x11, 0},
      {"stick ignored: the presses are dropped", 0, 0, 1, 0, 0},
      {"resting: confirmed", 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    poke32(kShellPictureOff, c.picture_off);
    poke32(kP1 + kMoveActive, static_cast<u32>(c.move));
    poke8(kP1 + kStickMode, c.mode);
    poke8(kP1 + kCollectedPresses, 0x10);
    poke16(kP1 + kButtonPressed, 1);
    poke16(kP1 + kChoiceFixed, 0);
    frame(func_880244fc);
    EXPECT_EQ(peek8(kP1 + kCollectedPresses), c.collected_after);
    EXPECT_EQ(h(kP1 + kChoiceFixed), c.state_after);
    if (c.state_after == 0) {
      EXPECT_TRUE(sounds.empty());
    }
  }
  // Collected presses confirm once the strip rests.
  poke32(kShellPictureOff, 0);
  poke8(kP1 + kStickMode, 0);
  poke32(kP1 + kMoveActive, 0);
  poke8(kP1 + kCollectedPresses, 0x10);
  poke16(kP1 + kButtonPressed, 0);
  frame(func_880244fc);
  EXPECT_EQ(h(kP1 + kChoiceFixed), 1);
}

TEST_F(ShellSelection, TheChosenPanelLeavesAndOnlyJoinedChoosersRun) {
  struct Case {
    u32 block;
    s16 side, leaving;
    s16 leaving_after, state_after;
  };
  // A leaving panel moves 2 pixels a frame, outwards. The state turns to 2 once the left panel is
  // at -46 or the right one at 240; one pixel short, at -45 or 239, it is still 1.
  const Case cases[] = {
      {kP1, 4, -40, -42, 1}, {kP1, 4, -43, -45, 1}, {kP1, 4, -44, -46, 2},
      {kP2, 191, 236, 238, 1}, {kP2, 191, 237, 239, 1}, {kP2, 191, 238, 240, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "leaving " << c.leaving);
    poke16(c.block + kChoiceFixed, 1);
    poke16(c.block + kPanelSideX, static_cast<u16>(c.side));
    poke16(c.block + kLeavingPanelX, static_cast<u16>(c.leaving));
    poke8(c.block + kRollActive, 1);
    poke8(c.block + kStickMode, 0);
    // Recorded calls pile up over the whole test, so only the difference from this count belongs
    // to the frame below.
    const std::size_t strips = calls_of(func_880248c4).size();
    frame(func_880244fc, c.block);
    EXPECT_EQ(h(c.block + kLeavingPanelX), c.leaving_after);
    EXPECT_EQ(h(kShellStripY), c.leaving_after);
    EXPECT_EQ(h(c.block + kChoiceFixed), c.state_after);
    // The roll and stick mode poked above must both be overridden: once the choice is fixed,
    // neither may move the strip any more.
    EXPECT_EQ(peek8(c.block + kStickMode), 1);
    EXPECT_EQ(peek8(c.block + kRollActive), 0);
    EXPECT_EQ(calls_of(func_880248c4).size(), strips + 1);
  }
  // Not joined as a player, or gone: nothing at all.
  for (const auto& [joined, state] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{1, 2}, std::pair{1, -1}}) {
    poke16(kP1 + kShellPlayerJoined, static_cast<u16>(joined));
    poke16(kP1 + kChoiceFixed, static_cast<u16>(state));
    poke16(kP1 + kPanelSideX, 100);
    const std::size_t strips = calls_of(func_880248c4).size();
    frame(func_880244fc);
    EXPECT_EQ(h(kP1 + kPanelSideX), 100);
    EXPECT_EQ(calls_of(func_880248c4).size(), strips);
  }
}

// ---- The choice-fixing tail ---------------------------------------------------------------

TEST_F(ShellSelection, TheTailFixesTheChoiceAndReturnsThroughTheFrame) {
  // Differs from the ra set before the run, so reaching this address proves that the tail loaded
  // it from the frame.
  constexpr u32 kFrameRa = 0x8800b700;
  poke16(kSelectionSounds + 2 * 5, 700);
  struct Case {
    const char* name;
    s16 joined;
    u32 picture_off;
    std::vector<u32> sounds;
  };
  // The glyph sound is sent in every case, as slot 1 is cleared and the code is 4. Only the
  // selection sound depends on the joined value and the picture flag. It is 700 with nothing
  // added, since x 200 is on the right.
  const Case cases[] = {
      {"a player", 1, 0, {5307, 700}},
      {"entered as computer: no selection sound", 2, 0, {5307}},
      {"shell_picture_off set: no selection sound, the stores still made", 1, 1, {5307}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    poke8(kSelectGlyph, 0);
    poke16(kP2 + kShellPlayerJoined, static_cast<u16>(c.joined));
    poke32(kShellPictureOff, c.picture_off);
    poke16(kP2 + kPlayerChoice, 5);
    poke16(kP2 + kPanelSideX, 200);
    poke8(kP2 + kStickButtonCode, 4);
    poke32(kP2 + kConfirmWord, 0);
    poke32(kP2 + kStreamState, 0);
    poke16(kP2 + kLeavingPanelX, 0);
    poke32(kCentreAnimFrame, 3);
    // The tail is entered in the middle of a routine whose 8-byte frame is already open, with the
    // return address at its bottom. It must load that address and release the 8 bytes, leaving sp
    // at kStack, so frame() cannot be used here.
    poke32(kStack - 8, kFrameRa);
    set32(R::t9, kP2);
    set32(R::sp, kStack - 8);
    set32(R::ra, 0x88023500);
    const Result r = run(func_88024750);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kFrameRa);
    EXPECT_EQ(reg32(R::ra), kFrameRa);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(peek8(kSelectGlyph), 4);
    EXPECT_EQ(h(kP2 + kChoiceFixed), 1);
    EXPECT_EQ(peek8(kP2 + kStickMode), 2);
    EXPECT_EQ(w(kP2 + kConfirmWord), 50);
    EXPECT_EQ(w(kP2 + kStreamState), 50);
    EXPECT_EQ(h(kP2 + kLeavingPanelX), 200);
    EXPECT_EQ(w(kCentreAnimFrame), 0);
  }
}

// ---- Name labels --------------------------------------------------------------------------

TEST_F(ShellSelection, NameLabelDrawsInsideTheScreenOnly) {
  // Each choice has two words, 8 bytes: the first reaches the string routine in a1, the second in
  // a2.
  write_words(kChoiceNames + 8 * 4, {0x1234, 0x88301000});
  poke16(kP1 + kPlayerChoice, 4);
  // The label is drawn for x from 60 to 260, both included; the pairs stand on each side of the
  // two limits.
  for (const auto& [x, drawn] : {std::pair{59, false}, std::pair{60, true}, std::pair{260, true}, std::pair{261, false}}) {
    SCOPED_TRACE(x);
    poke16(kP1 + kPanelX, static_cast<u16>(x));
    const std::size_t before = calls_of(func_880224f4).size();
    frame(func_8802439c);
    ASSERT_EQ(calls_of(func_880224f4).size(), before + (drawn ? 1 : 0));
    if (drawn) {
      const Call& c = calls_of(func_880224f4).back();
      EXPECT_EQ(c.reg(R::a1), 0x1234u);
      EXPECT_EQ(c.reg(R::a2), kit::sx32(0x88301000));
      EXPECT_EQ(c.reg(R::v1), static_cast<u64>(x));
      EXPECT_EQ(c.reg(R::a0), 164u);
    }
  }
}

TEST_F(ShellSelection, FadingNameDrawsAtHalfItsStepUntil126) {
  write_words(kChoiceNames + 8 * 2, {7, 0x88301100});
  poke16(kP2 + kPlayerChoice, 2);
  poke16(kP2 + kPanelX, 240);
  poke8(kNameFadeStep, 0);
  std::vector<u32> levels;
  // Replaces the plain recorder so that the level is read at the moment of the draw, the only time
  // it matters for the text.
  stub(func_880224e0, [&](Context&) { levels.push_back(peek32(kImageLevelBias)); });
  // The step goes up before each draw and stops at 126, so the last 4 of the 130 calls draw
  // nothing. The level is the step halved: 0 at the first draw, 1 at the second and third, 63 at
  // the last.
  for (int call = 0; call < 130; ++call) frame(func_880243f0, kP2);
  ASSERT_EQ(levels.size(), 126u);
  for (u32 k = 1; k <= 126; ++k) EXPECT_EQ(levels[k - 1], k >> 1);
  EXPECT_EQ(peek8(kNameFadeStep), 126);
  const Call& c = calls_of(func_880224e0).back();
  EXPECT_EQ(c.reg(R::a2), kit::sx32(0x88301100));
  EXPECT_EQ(c.reg(R::v1), 240u);
  EXPECT_EQ(c.reg(R::a0), 164u);
}

}  // namespace
