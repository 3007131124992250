// The starts: the draw order list (find, move, to the front), the animation starts, the
// alternate start, the move start with its notice step, the reaction start and the type-18
// spawn. Animation lists, scripts and the draw order are written into guest RAM; the random
// step is a recorder that hands out chosen rolls.
#include <algorithm>
#include <deque>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace motion_starts_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Eleven lists of 0x400 bytes take 0x2c00, which fits in the 0x4000 between these areas, so no
// list runs into the next kind.
constexpr u32 kLists = 0x88100000;     // per-character lists, 0x400 bytes apart
constexpr u32 kAltLists = 0x88104000;
constexpr u32 kReactionLists = 0x88108000;
constexpr u32 kScripts = 0x8810c000;

// One list entry of 8 bytes: the script's address, then the bytes at +4 to +7, named by their
// offset. Which record field a byte ends up in depends on the start routine that reads it.
struct Entry {
  u32 script;
  u8 b4, b5, b6, b7;
};

// Gives each character its own animation, alternate and reaction list and points the three pointer
// tables at them. Tests then put single entries at list + 0x400 * character + 8 * index and check
// the record after a start.
class MotionStarts : public Motion {
 protected:
  MotionStarts() {
    for (u32 c = 0; c < 11; ++c) {
      poke32(kCharacterAnimationLists + 4 * c, kLists + 0x400 * c);
      poke32(kCharacterAltAnimationLists + 4 * c, kAltLists + 0x400 * c);
      poke32(kCharacterReactionLists + 4 * c, kReactionLists + 0x400 * c);
    }
    identity();
  }
  void put(u32 address, const Entry& e) {
    poke32(address, e.script);
    write_bytes(address + 4, {e.b4, e.b5, e.b6, e.b7});
  }
  void identity() {
    // Positions count from 1, so in this order record p stands at position p + 1.
    for (u32 p = 0; p < 32; ++p) poke8(kDrawOrderList + p, static_cast<u8>(p));
  }
  std::vector<u8> order() { return read_bytes(kDrawOrderList, 32); }
  // The record filled with 0xff, its state byte set.
  void dirty(u32 n, u8 state) {
    // With 0xff everywhere, a field that a start clears reads 0 and one that it leaves alone still
    // reads 0xff.
    for (u32 i = 0; i < 256; ++i) poke8(record(n) + i, 0xff);
    poke8(record(n), state);
  }
};

// ---- Draw order -----------------------------------------------------------------------------

TEST_F(MotionStarts, FindLooksAtPositions1To30) {
  // Position 31 is also the answer when nothing was found: record 30 really stands there, but
  // record 31 and the index 99, which is no record, give the same result.
  const std::pair<u32, u32> cases[] = {{0, 1}, {13, 14}, {29, 30}, {30, 31}, {31, 31}, {99, 31}};
  for (const auto& [index, position] : cases) {
    SCOPED_TRACE(index);
    set32(R::s0, index);
    // The marker survives a hit at position 1; after a first miss the register holds the search
    // limit, 31.
    set32(R::at, 0x1234);
    call(func_880062e4);
    EXPECT_EQ(reg32(R::t8), position);
    // t0 points at the byte of the returned position, one less than the position because the
    // list's address is position 1.
    EXPECT_EQ(reg32(R::t0), kDrawOrderList + position - 1);
    // The last byte read: position 30's when the search ran out.
    EXPECT_EQ(reg32(R::a3), peek8(kDrawOrderList + std::min(position, 30u) - 1));
    EXPECT_EQ(reg32(R::at), position == 1 ? 0x1234u : 31u);
  }
}

TEST_F(MotionStarts, MoveTakesTheRecordOutAndPutsItIn) {
  struct Case {
    u32 gp, position;
    std::vector<u8> front;  // the first positions afterwards
    std::vector<u8> back;   // the last ones
  };
  // The target position counts in the finished order. In the last row record 20 leaves position 21
  // and becomes the tenth entry, so 9 to 19 each move one place back while 21 and later stay where
  // they were.
  const Case cases[] = {
      {5, 1, {5, 0, 1, 2, 3, 4, 6, 7}, {30, 31}},
      {0, 4, {1, 2, 3, 0, 4, 5}, {30, 31}},
      {3, 32, {0, 1, 2, 4, 5}, {30, 31, 3}},
      {31, 1, {31, 0, 1, 2}, {28, 29, 30}},
      {20, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 20, 9, 10}, {30, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gp << " to " << c.position);
    identity();
    set32(R::gp, c.gp);
    set32(R::t8, c.position);
    set32(R::a2, 0xa2a2);
    set32(R::t3, 0x7373);
    call(func_88006314);
    const std::vector<u8> now = order();
    EXPECT_EQ(std::vector<u8>(now.begin(), now.begin() + c.front.size()), c.front);
    EXPECT_EQ(std::vector<u8>(now.end() - c.back.size(), now.end()), c.back);
    // Counting each record catches one lost or doubled in the middle, which the comparisons of
    // front and back would miss.
    std::vector<int> seen(32, 0);
    for (const u8 n : now) seen[n & 31] += 1;
    EXPECT_EQ(seen, std::vector<int>(32, 1));  // still a permutation
    // The new order is built in the scratch area and copied back word by word, so t0 ends with the
    // last word of the list.
    EXPECT_EQ(reg32(R::t0), peek32(kDrawOrderList + 28));
    EXPECT_EQ(reg32(R::t1), kDrawOrderScratch + 32);
    EXPECT_EQ(reg32(R::t2), kDrawOrderScratch);
    EXPECT_EQ(reg32(R::t4), kDrawOrderScratch);
    // The position passed in t8 does not survive: it is turned into the address of its scratch
    // slot, so a caller that needs it again must keep a copy.
    EXPECT_EQ(reg32(R::t8), kDrawOrderScratch + c.position - 1);
    EXPECT_EQ(reg32(R::a2), 0xa2a2u);
    EXPECT_EQ(reg32(R::t3), 0x7373u);
  }
}

TEST_F(MotionStarts, MoveToItsOwnPositionWritesNothing) {
  // The marker in the scratch area shows that the routine returns before it starts to build a new
  // order.
  for (u32 p = 0; p < 32; ++p) poke8(kDrawOrderScratch + p, 0xee);
  set32(R::gp, 7);
  // Position 8 is where record 7 already stands in the identity order.
  set32(R::t8, 8);
  call(func_88006314);
  std::vector<u8> expected(32);
  for (u32 p = 0; p < 32; ++p) expected[p] = static_cast<u8>(p);
  EXPECT_EQ(order(), expected);
  EXPECT_EQ(read_bytes(kDrawOrderScratch, 32), std::vector<u8>(32, 0xee));
  EXPECT_EQ(reg32(R::t0), kDrawOrderList);
  EXPECT_EQ(reg32(R::t1), kDrawOrderScratch + 32);
  EXPECT_EQ(reg32(R::t2), 7u);
  EXPECT_EQ(reg32(R::t4), kDrawOrderScratch);
  EXPECT_EQ(reg32(R::t8), kDrawOrderScratch + 8);
}

TEST_F(MotionStarts, MoveOutsideTheListDropsTheRecord) {
  // Position 0 is never met: record 5 is left out and the last slot takes the byte after the
  // list, which by then is the first byte of the new order.
  poke8(kDrawOrderList - 1, 0x77);
  set32(R::gp, 5);
  set32(R::t8, 0);
  call(func_88006314);
  std::vector<u8> expected;
  for (u8 n = 0; n < 32; ++n) {
    if (n != 5) expected.push_back(n);
  }
  // Record 0 now appears twice and record 5 not at all, so callers have to pass a position from 1
  // to 32.
  expected.push_back(0);
  EXPECT_EQ(order(), expected);
}

TEST_F(MotionStarts, ToFrontThenTheMoveStart) {
  // Byte +5 of the entry is 0, so the move start does not draw a roll here.
  put(kLists + 0x400 * 4 + 8 * 2, {kScripts, 1, 0, 0x10, 3});
  dirty(1, 4);
  enter_record(1);
  set32(R::a2, 2);
  call(func_880063ec);
  EXPECT_EQ(order()[0], 1);
  EXPECT_EQ(order()[1], 0);
  // The return address is kept in t3 across the inner calls, so nothing called on the way may
  // change t3; the move routine is checked for that above.
  EXPECT_EQ(reg32(R::t3), kCaller);
  EXPECT_EQ(peek32(record(1) + kRecScript), kScripts);
  EXPECT_EQ(peek8(record(1) + kRecLastMove), 2);
}

// ---- Animation starts ---------------------------------------------------------------------

TEST_F(MotionStarts, AnimationStartsCopyTheEntry) {
  const Entry e{0x88123450, 7, 9, 0x40, 0x99};
  // The same entry stands in both places, so one set of checks serves both routines: the common
  // table is indexed by s0, the character's list by a2.
  put(kAnimationTable + 8 * 3, e);
  put(kLists + 0x400 * 4 + 8 * 2, e);
  for (const bool by_character : {false, true}) {
    SCOPED_TRACE(by_character ? "by character" : "by number");
    dirty(6, 9);  // byte +0 is not the character: +85 is
    poke8(record(6) + kRecCharacter, 4);
    enter_record(6);
    set32(R::t2, record(6));
    set32(R::s0, 3);
    set32(R::a2, 2);
    // Only the start by character uses t0, for the entry's offset 2 * 8 = 16; the other must leave
    // the marker.
    set32(R::t0, 0x7070);
    call(by_character ? func_8800638c : func_880063ac);
    const u32 rec = record(6);
    EXPECT_EQ(peek32(rec + kRecFrame), 0u);
    EXPECT_EQ(peek32(rec + kRecTimer), 0u);
    EXPECT_EQ(peek8(rec + kRecEntryParam), 7);
    // Byte +5 of the entry, here 9, is not copied: this field keeps its filler, and the word below
    // is filled from byte +4.
    EXPECT_EQ(peek8(rec + kRecEntryParam2), 0xff);
    EXPECT_EQ(peek32(rec + kRecScript), e.script);
    EXPECT_EQ(peek16(rec + kRecFlags), 0x0040);
    EXPECT_EQ(peek32(rec + kRecEntryWord), 7u);
    EXPECT_EQ(peek16(rec + kRecEntryByte7), 0x0099);
    EXPECT_EQ(peek8(rec + kRecAltParam), 0xff);
    // s0 comes in as the entry's number and goes out as its flag byte.
    EXPECT_EQ(reg32(R::s0), 0x40u);
    EXPECT_EQ(reg32(R::t7), by_character ? kLists + 0x400 * 4 + 16 : kAnimationTable + 24);
    EXPECT_EQ(reg32(R::t0), by_character ? 16u : 0x7070u);
    EXPECT_EQ(reg32(R::a2), 2u);
  }
}

TEST_F(MotionStarts, AlternateStartKeepsBytes22And23) {
  put(kAltLists + 0x400 * 3 + 8 * 1, {kScripts + 8, 1, 5, 0x41, 0x66});
  dirty(0, 3);
  enter_record(0);
  set32(R::a2, 1);
  call(func_8800655c);
  const u32 rec = record(0);
  EXPECT_EQ(peek16(rec + kRecFrame), 0);
  // Only the lower halfword of the frame word is cleared, unlike the two animation starts, which
  // zero the whole word.
  EXPECT_EQ(peek16(rec + kRecFrame + 2), 0xffff);
  EXPECT_EQ(peek32(rec + kRecTimer), 0u);
  EXPECT_EQ(read_bytes(rec + kRecEntryParam, 3), (std::vector<u8>{1, 0, 0}));
  EXPECT_EQ(peek32(rec + kRecScript), kScripts + 8);
  EXPECT_EQ(peek16(rec + kRecFlags), 0x0041);
  EXPECT_EQ(peek32(rec + kRecEntryWord), 1u);
  // Byte +7 goes to this field here, and kRecEntryByte7, where the animation starts put it, is
  // cleared instead.
  EXPECT_EQ(peek8(rec + kRecAltParam), 0x66);
  EXPECT_EQ(peek16(rec + kRecEntryByte7), 0);
  EXPECT_EQ(peek8(rec + kRecFollowUp), 0xff);  // the alternate index is the caller's
  for (const u32 word : {kRecParent, kRecButtonMask, kRecBranchCondition, kRecPendingScript}) {
    EXPECT_EQ(peek32(rec + word), 0u) << word;
  }
  EXPECT_EQ(peek16(rec + kRecSequenceState), 0);
  for (const u32 byte : {kRecDrawMode, 170u, 185u, 192u, 204u}) EXPECT_EQ(peek8(rec + byte), 0) << byte;
  // The character's offset in the pointer table, 4 * 3; the entry's offset does not pass through
  // t0.
  EXPECT_EQ(reg32(R::t0), 12u);
  EXPECT_EQ(reg32(R::a1), kAltLists + 0x400 * 3 + 8);
  EXPECT_EQ(reg32(R::a2), 0x41u);
}

// ---- Move start -----------------------------------------------------------------------------

class MotionMoveStart : public MotionStarts {
 protected:
  // Rolls are handed out in order, one per call; with none queued the step gives 0, the lowest
  // roll.
  std::deque<u32> rolls;
  MotionMoveStart() {
    stub(func_88005bdc, [this](Context& c) {
      c.gpr[R::a2] = kit::sx32(rolls.empty() ? 0 : rolls.front());
      // The stub also overwrites a3 and t0, so code that expects these registers to live through
      // the random step fails here.
      c.gpr[R::a3] = 0x3333;
      c.gpr[R::t0] = 0x4444;
      if (!rolls.empty()) rolls.pop_front();
    });
    for (u32 k = 0; k < 64; ++k) {
      // The table holds 64 chances followed by 64 values, so the value for an index lies 64 bytes
      // after its chance.
      poke8(kChanceTable + k, 100);
      poke8(kChanceTable + 64 + k, 50);
    }
  }
  // Move a2 of fighter 0 (character 3) whose entry has move-usage index k.
  void start(u32 a2, u8 k, u32 gp = 0) {
    put(kLists + 0x400 * 3 + 8 * a2, {kScripts + 16, 1, k, 0x08, 0x5a});
    // For a fighter the state byte is also the character number that selects the list.
    poke8(record(0) + kRecState, 3);
    enter_record(0);
    // gp is set apart from the current record because it decides which fighter gets the notice.
    set32(R::gp, gp);
    set32(R::a2, a2);
    // t1 and v0 are markers that must come back unchanged, also when the random step is called in
    // between.
    set32(R::t1, 0x1111);
    set32(R::v0, 0x2222);
    call(func_880063fc);
    EXPECT_EQ(reg32(R::t1), 0x1111u);
    EXPECT_EQ(reg32(R::v0), 0x2222u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
};

TEST_F(MotionMoveStart, FieldsOfTheMove) {
  dirty(0, 3);
  poke8(record(0) + kRecLanding, 0xff);
  start(2, 0);
  const u32 rec = record(0);
  EXPECT_EQ(peek8(rec + kRecLastMove), 2);
  EXPECT_EQ(peek32(rec + kRecFollowUp), 0u);
  EXPECT_EQ(peek8(rec + kRecMoveParam), 0x5a);
  EXPECT_EQ(peek8(rec + kRecMoveParam + 1), 0);
  // 0xff becomes 0xfd: the start clears bit 1 and keeps the other landing bits.
  EXPECT_EQ(peek8(rec + kRecLanding), 0xfd);
  EXPECT_EQ(peek32(rec + kRecScript), kScripts + 16);
  EXPECT_EQ(peek16(rec + kRecFlags), 0x0008);
  EXPECT_EQ(peek16(rec + kRecFrame), 0);
  EXPECT_EQ(peek16(rec + kRecFrame + 2), 0xffff);
  EXPECT_EQ(reg32(R::a1), kLists + 0x400 * 3 + 16);
  EXPECT_EQ(reg32(R::a2), 0x08u);
  EXPECT_EQ(reg32(R::t0), 12u);  // no roll drawn
  // Index 11 is started like any other but not recorded.
  start(11, 0);
  EXPECT_EQ(peek8(rec + kRecLastMove), 2);
  EXPECT_EQ(peek32(rec + kRecScript), kScripts + 16);
  EXPECT_TRUE(calls_of(func_88005bdc).empty());
}

TEST_F(MotionMoveStart, NoRollWithoutAnIndexOrForTheFirstCharacters) {
  struct Case {
    const char* name;
    u8 k, character, round_end;
  };
  // Each row breaks one condition and keeps the others valid. Index 40 is the first one past the
  // upper limit, and character 2 is the last one excluded, since character 3 does draw a roll in
  // the tests below.
  const Case cases[] = {{"index 0", 0, 3, 0},          {"index 40", 40, 3, 0},  {"index 255", 255, 3, 0},
                        {"character 2", 5, 2, 0},       {"character 0", 5, 0, 0}, {"round over", 5, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(kLists + 0x400 * c.character + 8, {kScripts, 1, c.k, 0, 0});
    poke8(record(0) + kRecState, c.character);
    poke8(kRoundEndState, c.round_end);
    enter_record(0);
    set32(R::a2, 1);
    set32(R::ra, kCaller);
    call(func_880063fc);
    EXPECT_TRUE(calls_of(func_88005bdc).empty());
    // Without a roll the chance must not grow either. The mask keeps the address for index 255
    // inside the 64 chances, at 63.
    EXPECT_EQ(peek8(kChanceTable + (c.k & 63)), 100);
    EXPECT_EQ(peek8(record(1) + kRecNoticeIndex), 0);
  }
}

TEST_F(MotionMoveStart, NoticeRollsAgainstTheChance) {
  struct Case {
    u8 chance, value;
    u32 roll;
    bool noticed;
    u8 chance_after, value_after;
  };
  // The low byte of the roll is noticed when it is not above the chance: 100 against 100 is, 101
  // is not, and 0x100 counts as 0. The chance then grows by (256 - chance) / 8 + 4 up to 255, so
  // 100 becomes 100 + 19 + 4 = 123, noticed or not. A noticed value loses an eighth, 50 - 6 = 44,
  // and below 8 it loses nothing.
  const Case cases[] = {
      {100, 50, 100, true, 123, 44},    {100, 50, 101, false, 123, 50}, {255, 255, 0xffff, true, 255, 224},
      {0, 8, 0x100, true, 36, 7},       {0, 8, 1, false, 36, 8},        {200, 7, 7, true, 211, 7},
      {251, 60, 0, true, 255, 53},      {252, 60, 253, false, 255, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.chance} << " rolled " << c.roll);
    poke8(kChanceTable + 9, c.chance);
    poke8(kChanceTable + 64 + 9, c.value);
    // Cleared for each case, so a notice left by the previous one cannot pass for a new one.
    poke8(record(1) + kRecNoticeIndex, 0);
    poke8(record(1) + kRecNoticeValue, 0);
    rolls.push_back(c.roll);
    start(4, 9);
    EXPECT_EQ(peek8(kChanceTable + 9), c.chance_after);
    EXPECT_EQ(peek8(kChanceTable + 64 + 9), c.value_after);
    EXPECT_EQ(peek8(record(1) + kRecNoticeIndex), c.noticed ? 9 : 0);
    // The fighter gets the value as it was before the reduction.
    EXPECT_EQ(peek8(record(1) + kRecNoticeValue), c.noticed ? c.value : 0);
    // t0 holds the growth before the cap, so for a chance of 252 it is 4 although the chance rises
    // by only 3.
    EXPECT_EQ(reg32(R::t0), ((256u - c.chance) >> 3) + 4);
  }
  EXPECT_EQ(calls_of(func_88005bdc).size(), std::size(cases));
  // The stack held ra and t1 around the roll.
  EXPECT_EQ(peek32(kStack - 8), kCaller);
  EXPECT_EQ(peek32(kStack - 4), 0x1111u);
}

TEST_F(MotionMoveStart, TheOtherFighterIsChosenByGp) {
  rolls.push_back(0);
  start(4, 9, 1);  // fp is record 0, gp says 1
  // The notice goes to the fighter that gp does not name. With gp at 1 that is record 0, even
  // though it is also the record whose move starts.
  EXPECT_EQ(peek8(record(0) + kRecNoticeIndex), 9);
  EXPECT_EQ(peek8(record(1) + kRecNoticeIndex), 0);
}

// ---- Reaction start -----------------------------------------------------------------------

class MotionReaction : public MotionStarts {
 protected:
  // Reaction 2 of fighter n (character 5) with entry bytes +4..+7 and the script's bytes.
  void react(u32 n, const Entry& e, const std::vector<u8>& script) {
    write_bytes(e.script, script);
    // 16 = 8 * 2, the entry of reaction 2.
    put(kReactionLists + 0x400 * 5 + 16, e);
    poke8(record(n) + kRecState, 5);
    enter_record(n);
    set32(R::a2, 2);
    // These four registers are markers: the reaction start has to hand them back as it got them.
    set32(R::v0, 0x2222);
    set32(R::t4, 0x4444);
    set32(R::t5, 0x5555);
    set32(R::a3, 0x3333);
    call(func_88006598);
    EXPECT_EQ(reg32(R::v0), 0x2222u);
    EXPECT_EQ(reg32(R::t4), 0x4444u);
    EXPECT_EQ(reg32(R::t5), 0x5555u);
    EXPECT_EQ(reg32(R::a3), 0x3333u);
    EXPECT_EQ(reg32(R::fp), record(n));
    EXPECT_EQ(reg32(R::a1), kReactionLists + 0x400 * 5 + 16);
    EXPECT_EQ(reg32(R::t0), 16u);
  }
};

TEST_F(MotionReaction, FrameFromTheFirstNonZeroByteOfTheScript) {
  // The search looks at one byte in eight, not at each byte. In the second row byte 0 is 0, the 1,
  // 2 and 3 after it are skipped, and byte 8 gives 9; in the third, bytes 0 and 8 are 0 and byte
  // 16 gives 0x80, taken as unsigned. A script with 0 at each of these places would keep the
  // search going.
  const std::pair<std::vector<u8>, u8> cases[] = {
      {{7, 2, 0, 0}, 7},
      {{0, 1, 2, 3, 0, 0xff, 0xff, 0xff, 9, 3}, 9},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 0x80},
  };
  for (const auto& [script, frame] : cases) {
    dirty(0, 5);
    react(0, {kScripts + 0x100, 1, 2, 3, 0}, script);
    EXPECT_EQ(peek8(record(0) + kRecFrame), frame);
    EXPECT_EQ(peek8(record(0) + kRecFrame + 1), 0);
    EXPECT_EQ(reg32(R::t6), frame);
    EXPECT_EQ(peek32(record(0) + kRecScript), kScripts + 0x100);
  }
}

TEST_F(MotionReaction, FieldsOfTheReaction) {
  dirty(0, 5);
  poke8(record(0) + kRecDrift, 0x12);
  // Bit 6 is clear in 0x05, so the sequence state and the move-matching fields are cleared; the
  // second half of the test sets it with 0x45.
  poke8(record(0) + kRecSequenceState, 0x05);
  react(0, {kScripts, 0x21, 0x43, 0x65, 0}, {1});
  const u32 rec = record(0);
  EXPECT_EQ(peek16(rec + kRecEntryParam), 0x21);
  // Here the word comes from byte +5 of the entry, while the animation and alternate starts fill
  // it from byte +4.
  EXPECT_EQ(peek32(rec + kRecEntryWord), 0x43u);
  EXPECT_EQ(peek16(rec + kRecFlags), 0x65);
  // Bits 6 and 7 are set and the others kept: 0x12 | 0xc0 = 0xd2.
  EXPECT_EQ(peek8(rec + kRecDrift), 0xd2);
  EXPECT_EQ(reg32(R::a2), 0xd2u);
  EXPECT_EQ(peek16(rec + kRecSequenceState), 0);
  EXPECT_EQ(peek32(rec + kRecButtonMask), 0u);
  EXPECT_EQ(peek16(rec + kRecFollowUp), 0);
  EXPECT_EQ(peek16(rec + kRecEntryByte7), 0xffff);
  for (const u32 word : {kRecTimer, kRecBranchCondition, kRecPendingScript}) EXPECT_EQ(peek32(rec + word), 0u) << word;
  for (const u32 half : {kRecDrawMode, kRecLanding, kRecMoveParam}) EXPECT_EQ(peek16(rec + half), 0) << half;
  for (const u32 byte : {150u, 186u, 192u, 204u}) EXPECT_EQ(peek8(rec + byte), 0) << byte;
  EXPECT_EQ(peek8(rec + 187), 0xff);
  EXPECT_EQ(peek8(rec + kRecLastMove), 0xff);
  // Bit 6 of +168 keeps the move-matching fields; +151 already 0xc0 stays.
  dirty(0, 5);
  poke8(record(0) + kRecSequenceState, 0x45);
  poke8(record(0) + kRecDrift, 0xc0);
  react(0, {kScripts, 0, 0, 0, 0}, {1});
  // The low byte is the 0x45 written above and the high byte is the 0xff of the filler, so the
  // whole halfword was left alone.
  EXPECT_EQ(peek16(rec + kRecSequenceState), 0xff45);
  EXPECT_EQ(peek32(rec + kRecButtonMask), 0xffffffffu);
  EXPECT_EQ(peek8(rec + kRecDrift), 0xc0);
}

TEST_F(MotionReaction, EntryByte7ClearsTheOtherFightersMoveBytes) {
  // The other fighter is record 1 for record 0 and record 0 for anything else, so record 5, which
  // is not a fighter, also acts on record 0.
  const std::pair<u32, u32> cases[] = {{0, 1}, {1, 0}, {5, 0}};
  for (const auto& [n, other] : cases) {
    for (const u8 b7 : {0, 1}) {
      SCOPED_TRACE(testing::Message() << n << " with " << int{b7});
      for (const u32 m : {0u, 1u, 5u}) dirty(m, 5);
      react(n, {kScripts, 0, 0, 0, b7}, {1});
      for (const u32 m : {0u, 1u}) {
        // The reacting record is skipped, since its own fields are rewritten by the start.
        if (m == n) continue;
        const bool cleared = b7 != 0 && m == other;
        EXPECT_EQ(peek8(record(m) + kRecEntryParam2), cleared ? 0 : 0xff) << m;
        EXPECT_EQ(peek8(record(m) + kRecLastMove), cleared ? 0 : 0xff) << m;
        // The neighbouring parameter keeps its filler, so the clear must be a byte store and not a
        // halfword.
        EXPECT_EQ(peek8(record(m) + kRecEntryParam), 0xff) << m;
      }
    }
  }
}

// ---- Type-18 spawn ------------------------------------------------------------------------

TEST_F(MotionStarts, Type18SpawnFillsANewRecord) {
  for (u32 n = 1; n <= 3; ++n) {
    // Each row is 8 bytes with values that depend on n, so a wrong row shows. Row 3 holds the
    // halfwords 0x0300, 0xfefd, 0x8003 and 0xabcd, lowest address first; the first three reach the
    // record and 0xabcd must not.
    write_words(kSpawnParameterTable + 8 * n, {(0x100u * n) | ((0xff00u - n) << 16), 0xabcd0000u | (0x8000u + n)});
  }
  for (u32 n = 2; n < 32; ++n) poke8(record(n), n < 5 ? 18 : 0);
  struct Case {
    u32 gp, count;
    bool all_busy;
    u32 expected;
  };
  // The cases build on each other: records 2 to 4 are busy, so the first spawn takes 5 and the
  // second 6. With none free the spawn takes record 31 over, although it is in use.
  const Case cases[] = {{1, 3, false, 5}, {0, 1, false, 6}, {0, 2, true, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    if (c.all_busy) {
      for (u32 n = 2; n < 32; ++n) poke8(record(n), 17);
    }
    set32(R::gp, c.gp);
    set32(R::t1, c.count);
    set32(R::v1, 0x1e1e);
    call(func_88005044);
    const u32 rec = record(c.expected);
    EXPECT_EQ(reg32(R::a2), rec);
    // The whole record is compared, so the old contents of a record taken over must be gone and
    // any byte not listed here has to be 0.
    std::vector<u8> expected(256, 0);
    expected[kRecState] = 18;
    expected[kRecFacing] = 2;
    expected[kRecTimeScale + 1] = 1;
    expected[kRecScriptSpeed + 1] = 1;
    expected[kRecOwner] = static_cast<u8>(c.gp);
    expected[kRecCharacter] = 8;
    expected[kRecClass] = 20;
    expected[kRecSpawnCount] = static_cast<u8>(c.count);
    expected[kRecSpawnParam] = 0;
    expected[kRecSpawnParam + 1] = static_cast<u8>(c.count);
    expected[kRecWallCountdown] = static_cast<u8>(0xff00 - c.count);
    expected[kRecWallCountdown + 1] = static_cast<u8>((0xff00 - c.count) >> 8);
    expected[kRecScore] = static_cast<u8>(c.count);
    expected[kRecScore + 1] = 0x80;
    EXPECT_EQ(read_bytes(rec, 256), expected);
    EXPECT_EQ(reg32(R::t0), 20u);
    EXPECT_EQ(reg32(R::t1), kSpawnParameterTable + 8 * c.count);
    // The score halfword is loaded with its sign: 0x8003 arrives in the register as 0xffff8003,
    // while the record keeps just the two low bytes.
    EXPECT_EQ(reg(R::t2), kit::sx32(0xffff8000u + c.count));
    EXPECT_EQ(reg32(R::v1), 0x1e1eu);
    EXPECT_EQ(reg32(R::sp), kStack);
    // v1 is saved on the stack and restored, which is why its marker is found just below the stack
    // pointer.
    EXPECT_EQ(peek32(kStack - 4), 0x1e1eu);
  }
}

}  // namespace
