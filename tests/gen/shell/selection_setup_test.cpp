// The way into the selection screen: the join step over a table of credit and press cases with
// recorders for the session-counter reset and the sound sender, the new-game reset's stores and
// calls in order, the selection set-up's stores, strips, best counts and ladder (including the
// completed ladder's continuation), and the session-counter stub's frame and argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace shell_selection_setup_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087200;
constexpr u32 kCaller = 0x8802b640;
constexpr u32 kP1 = kPlayerShellBlocks;
constexpr u32 kP2 = kPlayer2ShellBlock;

// Stubs for the sound sender, counter reset, volume, capture and poll write into one list, so a
// test can check the sequence as well as the arguments.
class ShellSelectionSetup : public GuestTest {
 protected:
  std::vector<std::string> order;  // the calls, in order
  std::vector<u32> sounds;
  std::vector<u32> counter_players;

  void SetUp() override {
    stub(func_88003e08, [this](Context& c) {
      sounds.push_back(static_cast<u32>(c.gpr[R::a0]));
      order.push_back("sound " + std::to_string(static_cast<u32>(c.gpr[R::a0])));
      // Overwriting registers here makes the test fail if the code under test still relies on them
      // after the call.
      c.gpr[R::a0] = 0x5a5a;  // the sender changes a0, v1 and at
      c.gpr[R::v1] = 0x5a5a;
    });
    stub(func_880261f4, [this](Context& c) {
      counter_players.push_back(static_cast<u32>(c.gpr[R::k1]));
      order.push_back("counters " + std::to_string(static_cast<u32>(c.gpr[R::k1])));
      // The same trap over a wider set: a join loop that kept its player index or block address in
      // one of these would go wrong at the second player.
      for (const R::Reg reg : {R::t0, R::t1, R::a0, R::a1, R::a3, R::v1}) c.gpr[reg] = 0xdead;
    });
    stub(func_8802c64c, [this](Context&) { order.push_back("volume"); });
    stub(func_88020ea0, [this](Context& c) { order.push_back("capture " + std::to_string(c.gpr[R::s4])); });
    stub(func_88024c48, [this](Context&) { order.push_back("poll"); });
    stub(func_8802be1c);
  }
  // Pass returns as false when the routine is expected to leave through a continuation. The return
  // address and stack pointer are then not checked here, and the test has to do it.
  Result call(GuestFn fn, bool returns = true) {
    order.clear();
    sounds.clear();
    counter_players.clear();
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    if (returns) {
      EXPECT_EQ(r.returned_to, kCaller);
      EXPECT_EQ(r.continuation, nullptr);
      EXPECT_EQ(reg32(R::sp), kStack);
    }
    return r;
  }
  auto h(u32 address) { return peek16(address).as<s16>(); }
};

// ---- Join step ----------------------------------------------------------------------------

TEST_F(ShellSelectionSetup, JoinStepTakesPaidStartsPlayerOneFirst) {
  struct Case {
    const char* name;
    u32 free_play, cost;
    s32 credits;
    s16 joined1, joined2, start1, start2;
    u8 colours1, colours2;
    s32 credits_after;
    s16 joined1_after, joined2_after, start1_after, start2_after;
    std::vector<u32> players;  // whose counters were reset, in order
    u8 mark_after;
    u8 colours1_after, colours2_after;
  };
  // If the joining player's colour equals the other's it moves on: with 0 and 0 player 1 becomes
  // 1, and player 2, joining next, may keep 0. The mark changes only for a join from 2 and is then
  // the player number counted from 1, whereas the counter list counts from 0.
  const Case cases[] = {
      {"credit equal to the cost, both press", 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, {0}, 7, 1, 0},
      {"twice the cost, both press", 0, 2, 4, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, {0, 1}, 7, 1, 0},
      {"free play keeps the credits", 1, 3, 5, 0, 0, 1, 0, 1, 0, 5, 1, 0, 0, 0, {0}, 7, 1, 0},
      {"free play with no credits", 1, 3, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, {1}, 7, 0, 1},
      {"credits below the cost", 0, 2, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, {}, 7, 0, 0},
      {"a joined player is skipped", 0, 1, 5, 1, 0, 1, 0, 0, 0, 5, 1, 0, 1, 0, {}, 7, 0, 0},
      {"player 2 joins from 2", 0, 1, 3, 1, 2, 0, 1, 1, 0, 2, 1, 1, 0, 0, {1}, 2, 1, 0},
      {"player 1 joins from 2", 0, 1, 3, 2, 1, 1, 0, 0, 1, 2, 1, 1, 0, 0, {0}, 1, 0, 1},
      {"no start pressed", 0, 0, 3, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, {}, 7, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kSettings, c.free_play);
    poke32(kSettings + 4, c.cost);
    poke32(kCreditCount, static_cast<u32>(c.credits));
    // 7 is neither player number, so finding it afterwards proves that the mark was not written.
    poke8(kJoinedPlayerMark, 7);
    const u32 blocks[2] = {kP1, kP2};
    const s16 joined[2] = {c.joined1, c.joined2};
    const s16 start[2] = {c.start1, c.start2};
    const u8 colours[2] = {c.colours1, c.colours2};
    for (u32 p = 0; p < 2; ++p) {
      poke16(blocks[p] + kShellPlayerJoined, static_cast<u16>(joined[p]));
      poke16(blocks[p] + kStartPressed, static_cast<u16>(start[p]));
      poke16(blocks[p] + kButtonPressed, 1);
      poke8(blocks[p] + kColourPairIndex, colours[p]);
      // The fields a join resets start with nonzero values, so both the reset and its absence can
      // be seen.
      poke16(blocks[p] + kStreamArmed, 1);
      poke32(blocks[p] + kStreamState, 9);
      poke8(blocks[p] + kStripExtra, 5);
      poke16(kSlotCountHigh + 2 * p, 33);
      poke16(kJoinMessageTimers + 2 * p, 0);
    }
    poke16(kSelectTimer, 0);
    const Result r = call(func_88023f1c);
    EXPECT_EQ(static_cast<s32>(peek32(kCreditCount)), c.credits_after);
    EXPECT_EQ(h(kP1 + kShellPlayerJoined), c.joined1_after);
    EXPECT_EQ(h(kP2 + kShellPlayerJoined), c.joined2_after);
    EXPECT_EQ(h(kP1 + kStartPressed), c.start1_after);
    EXPECT_EQ(h(kP2 + kStartPressed), c.start2_after);
    EXPECT_EQ(counter_players, c.players);
    // One join sound for each player who got in, and none when nobody did.
    EXPECT_EQ(sounds, std::vector<u32>(c.players.size(), 1417));
    EXPECT_EQ(peek8(kJoinedPlayerMark), c.mark_after);
    EXPECT_EQ(peek8(kP1 + kColourPairIndex), c.colours1_after);
    EXPECT_EQ(peek8(kP2 + kColourPairIndex), c.colours2_after);
    for (const u32 p : c.players) {
      EXPECT_EQ(h(blocks[p] + kButtonPressed), 0);
      EXPECT_EQ(h(blocks[p] + kStreamArmed), 0);
      EXPECT_EQ(peek8(blocks[p] + kStripExtra), 2);
      EXPECT_EQ(h(kSlotCountHigh + 2 * p), 0);
      // Each joining player gets a message timer of 120 in a halfword of their own.
      EXPECT_EQ(h(kJoinMessageTimers + 2 * p), 120);
    }
    // Some resets are shared. A join by either player restarts the selection timer at 1500 and
    // sets both stream states to 0, including that of a player who did not join.
    if (!c.players.empty()) {
      EXPECT_EQ(h(kSelectTimer), 1500);
      EXPECT_EQ(peek32(kP1 + kStreamState), 0u);
      EXPECT_EQ(peek32(kP2 + kStreamState), 0u);
    } else {
      EXPECT_EQ(h(kSelectTimer), 0);
      EXPECT_EQ(peek32(kP1 + kStreamState), 9u);
      EXPECT_EQ(h(kP1 + kButtonPressed), 1);
    }
  }
}

TEST_F(ShellSelectionSetup, JoinStepClearsTheSharedSelectionBytes) {
  poke32(kSettings, 0);
  poke32(kSettings + 4, 1);
  poke32(kCreditCount, 1);
  poke16(kP1 + kStartPressed, 1);
  // One halfword covers both players' glyph bytes. The byte after them already belongs to the
  // glyph positions, so a word-sized clear would be caught below.
  poke16(kSelectGlyph, 0x0505);
  poke8(kColumnSlideFlag, 0xff);
  poke8(kStreamPlaying, 1);
  poke8(kSelectGlyph + 2, 0x77);  // the glyph x beyond the two bytes stays
  call(func_88023f1c);
  EXPECT_EQ(peek16(kSelectGlyph), 0);
  EXPECT_EQ(peek8(kSelectGlyph + 2), 0x77);
  EXPECT_EQ(peek8(kColumnSlideFlag), 0);
  EXPECT_EQ(peek8(kStreamPlaying), 0);
  // The counters are reset before the sound is sent, and the single credit allows only one such
  // pair.
  EXPECT_EQ(order, (std::vector<std::string>{"counters 0", "sound 1417"}));
}

// ---- New-game reset -----------------------------------------------------------------------

TEST_F(ShellSelectionSetup, NewGameResetStoresAndCallsInOrder) {
  poke32(kPreviousLadderPosition, 4);
  poke16(kP1 + kPlayerChoice, 6);
  poke16(kP2 + kPlayerChoice, 6);
  poke32(kShellPictureOff, 1);
  write_words(kPlayerJoinWords, {3, 3});
  // Four different values show that only the two middle words are cleared and that the neighbours
  // on both sides survive.
  write_words(kMatchResultWords, {5, 6, 7, 8});
  write_words(kJoinMessageTimers, {0x00090009});
  poke8(kJoinedPlayerMark, 2);
  poke8(kP1 + kStripExtra, 0);
  poke8(kP2 + kStripExtra, 0);
  // The counts begin halfway through a word, so the write starts 2 bytes earlier. In little-endian
  // order this puts 5 into both count halfwords and 0 into the halfwords around them.
  write_words(kSlotCountHigh - 2, {0x00050000, 0x00000005});
  call(func_88022c48);
  EXPECT_EQ(order, (std::vector<std::string>{"volume", "capture 3", "sound 3135", "counters 0", "counters 1"}));
  EXPECT_EQ(static_cast<s32>(peek32(kPreviousLadderPosition)), -1);
  EXPECT_EQ(h(kP1 + kPlayerChoice), 0);
  EXPECT_EQ(h(kP2 + kPlayerChoice), 9);
  EXPECT_EQ(peek32(kShellPictureOff), 0u);
  EXPECT_EQ(peek32(kPlayerJoinWords), 0xffffffffu);
  EXPECT_EQ(peek32(kPlayerJoinWords + 4), 0xffffffffu);
  EXPECT_EQ(peek32(kMatchResultWords), 5u);
  EXPECT_EQ(peek32(kMatchResultWords + 4), 0u);
  EXPECT_EQ(peek32(kMatchResultWords + 8), 0u);
  EXPECT_EQ(peek32(kMatchResultWords + 12), 8u);
  EXPECT_EQ(peek32(kJoinMessageTimers), 0u);
  EXPECT_EQ(peek8(kJoinedPlayerMark), 0);
  EXPECT_EQ(peek8(kP1 + kStripExtra), 2);
  EXPECT_EQ(peek8(kP2 + kStripExtra), 2);
  EXPECT_EQ(peek16(kSlotCountHigh), 0);
  EXPECT_EQ(peek16(kSlotCountHigh + 2), 0);
  EXPECT_EQ(peek16(kSlotCountHigh - 2), 0);  // the halfword before the counts is not touched
}

// ---- Selection set-up ---------------------------------------------------------------------

class ShellSelectionSetupRun : public ShellSelectionSetup {
 protected:
  // The base set-up must run as well, since it installs the stubs. The defaults describe an
  // ordinary entry: no ladder step, no latched sound, and a strip of 11 tiles.
  void SetUp() override {
    ShellSelectionSetup::SetUp();
    poke16(kShellStripCount, 11);
    poke16(kP1 + kPlayerChoice, 1);
    poke16(kP2 + kPlayerChoice, 3);
    poke32(kLadderPosition, 4);
    poke32(kShellPictureOff, 0);
    poke8(kShellSoundLatch, 0);
  }
};

TEST_F(ShellSelectionSetupRun, ClearsTheSelectionStateAndPollsOnce) {
  // Every word of the store table starts as garbage.
  for (const u32 a : {kSelectionDrawOff, kStreamPlaying, kSelectTimeUp, kJoinedPlayerMark}) poke8(a, 0x11);
  for (const u32 b : {kP1, kP2}) {
    for (const u32 f : {kChoiceFixed, kStreamArmed, kStreamDone}) poke16(b + f, 0x11);
    poke32(b + kMoveActive, 0x11);
    poke32(b + kStreamState, 0x11);
    for (const u32 f : {kStickMode, kRollActive, kRollLeft}) poke8(b + f, 0x11);
  }
  write_words(kCentreAnimFrame, {0x11, 0x11});
  poke16(kSelectRequest, 1);
  poke32(kSecondsCounter, 99);
  poke32(kImageClipTop, 99);
  poke16(kSelectGlyph, 0x1111);
  poke8(kInputLockoutTimer, 0);
  poke32(kSelectionMarkWord, 0);
  call(func_88022d10);
  // The sound goes out before the single poll, and no counter reset belongs to this path.
  EXPECT_EQ(order, (std::vector<std::string>{"sound 9", "poll"}));
  for (const u32 a : {kSelectionDrawOff, kStreamPlaying, kSelectTimeUp, kJoinedPlayerMark}) EXPECT_EQ(peek8(a), 0);
  for (const u32 b : {kP1, kP2}) {
    for (const u32 f : {kChoiceFixed, kStreamArmed, kStreamDone}) EXPECT_EQ(peek16(b + f), 0);
    EXPECT_EQ(peek32(b + kMoveActive), 0u);
    EXPECT_EQ(peek32(b + kStreamState), 0u);
    for (const u32 f : {kStickMode, kRollActive, kRollLeft}) EXPECT_EQ(peek8(b + f), 0);
  }
  EXPECT_EQ(peek32(kCentreAnimFrame), 0u);
  EXPECT_EQ(peek32(kPlayer1FixedFirst), 0u);
  EXPECT_EQ(peek16(kSelectRequest), 0);
  EXPECT_EQ(peek8(kInputLockoutTimer), 30);
  EXPECT_EQ(h(kSelectTimer), 1500);
  EXPECT_EQ(h(kCentreAnimDelay), 10);
  EXPECT_EQ(peek32(kSecondsCounter), 0u);
  EXPECT_EQ(peek32(kImageClipTop), 0u);
  // Each player's panel and its leaving copy start from the same position, -46 for player 1 and
  // 245 for player 2.
  EXPECT_EQ(h(kP1 + kPanelSideX), -46);
  EXPECT_EQ(h(kP1 + kLeavingPanelX), -46);
  EXPECT_EQ(h(kP2 + kPanelSideX), 245);
  EXPECT_EQ(h(kP2 + kLeavingPanelX), 245);
  EXPECT_EQ(peek16(kSelectGlyph), 0);
  // The glyphs start at -20 and 300, from where their step moves them towards the middle.
  EXPECT_EQ(h(kSelectGlyphX), -20);
  EXPECT_EQ(h(kSelectGlyphX + 2), 300);
  EXPECT_EQ(peek32(kSelectionParamWord), 35u);
  EXPECT_EQ(peek32(kSelectionMarkWord), 0xffffffffu);
  // The column-slide preparation ran first.
  EXPECT_EQ(peek32(kPreviousLadderPosition), 4u);
  // The slide is 56 for every position short of 11, so ladder position 4 leaves seven of them,
  // 392.
  EXPECT_EQ(h(kColumnSlide), 56 * 7);
  EXPECT_EQ(peek8(kColumnSlideFlag), 0xff);
  // The strips: choice 1 with 11 tiles is cell 11 (506), choice 3 cell 0.
  EXPECT_EQ(peek32(kP1 + kStripScroll), 506u);
  EXPECT_EQ(peek32(kP2 + kStripScroll), 0u);
  EXPECT_EQ(peek32(kLadderPosition), 4u);
}

// picture_off 1 advances the ladder and fixes both choices, 2 fixes them without an advance, and 0
// does neither. At position 10 there is nothing to advance to, so the set-up hands over to the
// ladder's end and the poll is not reached.
TEST_F(ShellSelectionSetupRun, SoundLatchLadderAndFixedChoices) {
  struct Case {
    const char* name;
    u32 picture_off;
    u32 ladder;
    u8 latch;
    bool completes;
    u32 ladder_after;
    s16 fixed_after;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"ordinary", 0, 4, 0, false, 4, 0, {"sound 9", "poll"}},
      {"the title loop sent the sound", 0, 4, 2, false, 4, 0, {"poll"}},
      {"ladder advances", 1, 4, 0, false, 5, 1, {"sound 9", "poll"}},
      {"ladder 9 to 10", 1, 9, 2, false, 10, 1, {"poll"}},
      {"ladder complete", 1, 10, 0, true, 10, 0, {"sound 9"}},
      {"fixed choices without a ladder step", 2, 4, 0, false, 4, 1, {"sound 9", "poll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kShellPictureOff, c.picture_off);
    poke32(kLadderPosition, c.ladder);
    // A latch of 2 means that the sound was already sent, so it is not sent again. The latch is
    // cleared in every row, the completed ladder included.
    poke8(kShellSoundLatch, c.latch);
    const Result r = call(func_88022d10, !c.completes);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(peek8(kShellSoundLatch), 0);
    EXPECT_EQ(peek32(kLadderPosition), c.ladder_after);
    // The row before the completed ladder leaves both flags at 1, so the 0 expected there shows
    // that the clearing comes before the hand-over.
    EXPECT_EQ(h(kP1 + kChoiceFixed), c.fixed_after);
    EXPECT_EQ(h(kP2 + kChoiceFixed), c.fixed_after);
    if (c.completes) {
      // The ladder's end follows with the set-up's frame still on the stack.
      EXPECT_EQ(r.continuation, &func_8802be1c);
      // The stack pointer is still 8 below the entry value and the return address lies at its top;
      // whatever follows has to release this frame.
      EXPECT_EQ(reg32(R::sp), kStack - 8);
      EXPECT_EQ(peek32(kStack - 8), kCaller);
    }
  }
}

TEST_F(ShellSelectionSetupRun, StripsAndBestCounts) {
  struct Case {
    s16 choice;
    s16 count;
    u32 scroll;
  };
  // A cell is 46 wide. Choices 0 to 2 fit cell choice + count - 1, so 1 with 11 tiles gives 11 *
  // 46 = 506, and choices 3 and 10 fit choice - 3, so 10 gives 7 * 46 = 322. With a count of -2,
  // choice 2 gives cell -1 and the scroll must come out as -46.
  for (const Case& c : {Case{1, 11, 506}, Case{3, 11, 0}, Case{0, 11, 460}, Case{2, 11, 552}, Case{10, 11, 322},
                        Case{2, -2, static_cast<u32>(-46)}}) {
    SCOPED_TRACE(::testing::Message() << "choice " << c.choice << " count " << c.count);
    poke16(kShellStripCount, static_cast<u16>(c.count));
    poke16(kP2 + kPlayerChoice, static_cast<u16>(c.choice));
    call(func_88022d10);
    EXPECT_EQ(peek32(kP2 + kStripScroll), c.scroll);
  }
  // Best counts: raised to the counter's low half, never lowered; the comparison is signed.
  struct Count {
    s16 high;
    u32 counter;
    u16 high_after;
  };
  // 70000 is 65536 + 4464, so only 4464 counts. 0xfffffff0 has the low half -16, which must not
  // beat 5, and a best count of -5 is raised to 0; an unsigned comparison would fail both rows.
  for (const Count& c : {Count{0, 70000, 4464}, Count{4464, 70000, 4464}, Count{50, 20, 50}, Count{-5, 0, 0},
                         Count{5, 0xfffffff0, 5}}) {
    SCOPED_TRACE(::testing::Message() << "high " << c.high << " counter " << c.counter);
    poke16(kSlotCountHigh, static_cast<u16>(c.high));
    poke32(kStoreSlots, c.counter);
    poke16(kSlotCountHigh + 2, static_cast<u16>(c.high));
    poke32(kStoreSlots + 4, c.counter);
    poke8(kP1 + kStripExtra, 0);
    poke8(kP2 + kStripExtra, 0);
    call(func_88022d10);
    EXPECT_EQ(peek16(kSlotCountHigh), c.high_after);
    EXPECT_EQ(peek16(kSlotCountHigh + 2), c.high_after);
    EXPECT_EQ(peek8(kP1 + kStripExtra), 2);
    EXPECT_EQ(peek8(kP2 + kStripExtra), 2);
  }
}

// The slide is 56 * (11 - ladder): 616 for 0, 392 for 4 and 0 for 11. Position 12 gives -56, so
// the value is not limited at 0.
TEST_F(ShellSelectionSetup, ColumnSlidePreparation) {
  for (const u32 ladder : {0u, 4u, 11u, 12u}) {
    SCOPED_TRACE(ladder);
    poke32(kLadderPosition, ladder);
    poke8(kSlideSoundDone, 1);
    call(func_8802a7f4);
    EXPECT_EQ(h(kColumnSlide), static_cast<s16>(56 * (11 - static_cast<s32>(ladder))));
    EXPECT_EQ(peek32(kPreviousLadderPosition), ladder);
    EXPECT_EQ(peek8(kSlideSoundDone), 0);
    EXPECT_EQ(peek8(kColumnSlideFlag), 0xff);
  }
}

// ---- The session-counter stub -------------------------------------------------------------

class ShellSessionCounterStub : public GuestTest {};

TEST_F(ShellSessionCounterStub, PassesThePlayerAndKeepsEveryOtherRegister) {
  // Each register gets a different value, so a swap or a lost save shows up. Register 0 is left
  // out because it reads as zero on MIPS.
  for (u32 i = 1; i < 32; ++i) ctx.gpr[i] = kit::sx32(0x01010101u * i);
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  set32(R::k1, 1);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  // The callee changes v0 to show that its result passes through unaltered.
  stub(func_880301bc, [](Context& c) { c.gpr[R::v0] = 0x77; });
  const Result r = run(func_880261f4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  ASSERT_EQ(calls_of(func_880301bc).size(), 1u);
  const Call& seen = calls_of(func_880301bc)[0];
  EXPECT_EQ(seen.reg(R::a0), 1u);
  // The frame is 24 bytes and the return address is stored 16 bytes into it, which is 8 below the
  // caller's stack pointer.
  EXPECT_EQ(seen.reg(R::sp), kit::sx32(kStack - 24));
  EXPECT_EQ(peek32(kStack - 8), kCaller);
  u64 expected[32];
  std::copy(std::begin(before), std::end(before), std::begin(expected));
  // Only a0 and v0 may differ afterwards. The stack pointer and return address belong to the
  // comparison as well, so the frame must have been released.
  expected[R::a0] = 1;
  expected[R::v0] = 0x77;
  EXPECT_TRUE(same_registers(expected, ctx.gpr));
}

}  // namespace
