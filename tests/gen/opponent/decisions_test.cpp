// The decision program's tests, jumps, held inputs and waits, run by the real driver and machine
// one frame after another: which way each test goes (at both alignments), the input word that
// the hold builder makes and the commit stores, the common exits and the continue handlers of
// the plain holds and waits, and the input entry that each frame leaves.
#include <algorithm>
#include <functional>
#include <string>

#include "tests/gen/opponent/fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace opponent_decisions_test {

using namespace vt;
using namespace vt::opponent_test;

constexpr u32 kJumped = kProgramArea + 0x100;  // a hold of 0x0040 for one frame
// A service at this address shows that the builder searched the button table beyond the entry it
// drew.
constexpr u32 kButtonWalk = 0x8800f8c8;

// A test writes program bytes, points the opponent's state at them with start_at() and then calls
// frame() once per game frame, comparing the input word left behind. The members are made public
// again because the case tables hold lambdas that work on the fixture through a plain reference,
// where protected access would not reach.
class OpponentPrograms : public OpponentTest {
 public:
  using GuestTest::peek32;
  using GuestTest::peek8;
  using GuestTest::poke16;
  using GuestTest::poke32;
  using GuestTest::poke8;
  using OpponentTest::other;
  using OpponentTest::own;
  using OpponentTest::state;

  OpponentPrograms() {
    choose_programs();
    program(kJumped, {11, 0x04, 1, 0});
  }
  // A live object of the other player at (dx, dy) whole units from the fighter, facing it.
  void object(u32 n, s32 dx, s32 dy, u8 kind = 0) {
    // Records lie 256 bytes apart, so n picks the slot.
    const u32 record = kObjectRecords + 256 * n;
    poke8(record + kRecState, 18);
    poke8(record + kRecOwner, 1);
    poke8(record + kRecFacing, 2);
    // Positions carry 8 fraction bits: 100 units are stored as 25600. The offset is written as an
    // absolute position, so it equals the distance from the fighter only while the fighter's own x
    // and y are 0.
    poke32(record + kRecX, static_cast<u32>(dx * 256));
    poke32(record + kRecY, static_cast<u32>(dy * 256));
    poke8(record + kRecEntryByte7, kind);
  }
  // Starts the program at `address` and runs one frame; the input word it left.
  u32 frame() {
    // The driver runs once from whatever the state holds, so repeated calls carry the same program
    // on; a new program needs start_at() first.
    const Result r = run_driver();
    EXPECT_FALSE(r.fault.has_value()) << (r.fault ? r.fault->pc.value() : 0);
    EXPECT_EQ(r.returned_to, kFrameTopReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    return peek32(input());
  }
  // Clearing the opcode along with setting the pointer drops the action in progress, so the next
  // frame begins with the instruction at the address.
  void start_at(u32 address) {
    poke32(state(kStateProgramPointer), address);
    poke32(state(kStateCurrentOpcode), 0);
  }
};

// ---- Tests and jumps ---------------------------------------------------------------------------

struct TestCase {
  const char* name;
  // Opcode first, then its parameters, 2 or 4 bytes in all. The jump address is not included; the
  // test places it after the instruction.
  std::vector<u8> instruction;
  std::function<void(OpponentPrograms&)> setup;
  // Random numbers handed out in order. The test requires the list to be used up, so a case with
  // too many fails.
  std::vector<u32> draws;
  bool jumps;
};

// Every case runs at both alignments because the jump address must lie on a multiple of 4, and the
// gap before it depends on where the instruction ends.
TEST_F(OpponentPrograms, EachTestJumpsOnlyOnItsSideOfTheThreshold) {
  using P = OpponentPrograms;
  auto none = [](P&) {};
  auto distance = [](u32 d) { return [d](P& t) { t.poke32(kFighterDistance, d); }; };
  auto other_flags = [](u8 f) { return [f](P& t) { t.poke8(t.other(kRecFlags), f); }; };
  // The history after this run's shift: the newest byte is own +44, the older three from +16.
  auto history = [](u32 older, u8 newest) {
    // The run shifts the stored word left by 8 and adds the current flags byte, so the older bytes
    // are stored one place lower: 0x00800000 goes in as 0x00008000. The lowest byte of older is
    // lost, which is why the newest one is passed separately.
    return [older, newest](P& t) {
      t.poke32(t.state(kStateFlagsHistory), older >> 8);
      t.poke8(t.own(kRecFlags), newest);
    };
  };
  // The cases come in pairs around a limit. For opcode 14 it is (200 + reach 100) * 256 = 76800,
  // still inside. A chance compares the low byte of the draw, so 0x364 counts as 100. The recent
  // tests join the four history bytes before looking at the top two bits: 0x40 in one and 0x80 in
  // another make 0xc0, which is not 0x40. Object limits are twice the parameter: 5 reaches 10
  // units, so (6, 8) is inside and (10, 1) outside.
  const std::vector<TestCase> cases = {
      {"other field equal", {2, 44, 0x0f, 5}, other_flags(0x35), {}, true},
      {"other field differs", {2, 44, 0x0f, 5}, other_flags(0x34), {}, false},
      {"own field at 200", {3, 200, 0xff, 7}, [](P& t) { t.poke8(t.own(200), 7); }, {}, true},
      {"own field at 200 differs", {3, 200, 0xff, 7}, [](P& t) { t.poke8(t.own(200), 8); }, {}, false},
      {"within 76800", {14, 200}, [](P& t) { t.poke8(kCharacterReach + 2, 100); t.poke32(kFighterDistance, 76800); }, {}, true},
      {"within 76801", {14, 200}, [](P& t) { t.poke8(kCharacterReach + 2, 100); t.poke32(kFighterDistance, 76801); }, {}, false},
      {"beyond at", {17, 5}, distance(20480), {}, true},
      {"beyond below", {17, 5}, distance(20479), {}, false},
      {"chance 255, no draw", {18, 255}, none, {}, true},
      {"chance 0, draw 0", {18, 0}, none, {0x100}, true},
      {"chance 0, draw 1", {18, 0}, none, {1}, false},
      {"chance 100, draw 100", {18, 100}, none, {0x364}, true},
      {"chance 100, draw 101", {18, 100}, none, {101}, false},
      {"recent 0x40", {19, 30}, history(0x00004000, 0), {}, true},
      {"recent 0x40, level 31", {19, 31}, history(0x00004000, 0), {}, false},
      {"recent 0xc0", {19, 0}, history(0x40000000, 0x80), {}, false},
      {"recent 0x00", {20, 0}, history(0x003f0000, 0x3f), {}, true},
      {"recent 0x00 with 0x80", {20, 0}, history(0x80000000, 0), {}, false},
      {"recent 0x80", {21, 0}, history(0x00800000, 0), {}, true},
      {"recent 0x80, paused", {21, 0}, [](P& t) { t.poke8(t.own(kRecFlags), 0x80); t.poke8(0x88088521, 1); }, {}, false},
      {"recent 0x80, other airborne", {21, 0}, [](P& t) { t.poke8(t.own(kRecFlags), 0x80); t.poke32(t.other(kRecAboveGround), 1); }, {}, false},
      {"recent 0x80 level 51", {21, 51}, history(0, 0x80), {}, false},
      {"level 30", {22, 30}, none, {}, true},
      {"level 31", {22, 31}, none, {}, false},
      {"goto", {23, 0}, none, {}, true},
      {"other flag 0x10", {24, 30}, other_flags(0x10), {}, true},
      {"other flag 0x10, level 31", {24, 31}, other_flags(0x10), {}, false},
      {"other flag 0x10 clear", {24, 0}, other_flags(0xef), {}, false},
      {"kind 12", {27, 0}, [](P& t) { t.object(2, 100, 0, 12); }, {}, true},
      {"no kind 12", {27, 0}, [](P& t) { t.object(2, 0, 0, 11); }, {}, false},
      {"second object exists", {28, 255}, [](P& t) { t.object(2, 100, 0); t.object(3, 200, 0); }, {}, true},
      {"no second object", {28, 255}, [](P& t) { t.object(2, 0, 0); }, {}, false},
      {"second within 10", {28, 5}, [](P& t) { t.object(2, 0, 1); t.object(3, 6, 8); }, {}, true},
      {"second beyond 10", {28, 5}, [](P& t) { t.object(2, 0, 1); t.object(3, 10, 1); }, {}, false},
      {"within 10", {29, 5}, [](P& t) { t.object(5, 8, 6); }, {}, true},
      {"beyond 10", {29, 5}, [](P& t) { t.object(5, 1, 10); }, {}, false},
      {"no object within 255", {29, 255}, none, {}, false},
      {"goto skipping a byte", {30, 9}, none, {}, true},
      {"chance and recent 0x80", {31, 0}, history(0x00800000, 0), {150}, true},
      {"chance lost", {31, 0}, history(0x00800000, 0), {151}, false},
      {"chance, other airborne", {31, 0}, [](P& t) { t.poke8(t.own(kRecFlags), 0x80); t.poke32(t.other(kRecAboveGround), 1); }, {}, false},
      {"other 0x40", {32, 0}, other_flags(0x7f), {}, true},
      {"other 0xc0", {32, 0}, other_flags(0xc0), {}, false},
      {"other 0x40 level 51", {32, 51}, other_flags(0x40), {}, false},
      {"other 0x00", {33, 0}, other_flags(0x3f), {}, true},
      {"other 0x80 set", {33, 0}, other_flags(0x80), {}, false},
      {"other 0x80", {34, 30}, other_flags(0x80), {}, true},
      {"other 0x80, paused", {34, 0}, [](P& t) { t.poke8(t.other(kRecFlags), 0x80); t.poke8(0x88088521, 1); }, {}, false},
  };
  for (const TestCase& c : cases) {
    for (const u32 at : {kProgramArea, kProgramArea + 2}) {
      SCOPED_TRACE(std::string(c.name) + (at == kProgramArea ? " at 4k" : " at 4k + 2"));
      // Objects placed by an earlier case would otherwise still be found by the object tests.
      for (u32 a = kObjectRecords; a < kObjectRecords + 256 * 32; a += 4) poke32(a, 0);
      poke8(own(kRecState), 1);
      poke8(other(kRecState), 2);
      poke16(own(kRecOwner), 0x100);
      poke8(own(kRecButtonMask), 1);
      poke32(kFighterDistance, 0x20000);
      poke8(0x88088521, 0);
      poke32(state(kStateFlagsHistory), 0);
      poke8(kCharacterReach + 2, 0);
      // The setup has to come after the defaults above, since it overwrites some of them.
      c.setup(*this);
      // Rounding down puts the jump address in the first aligned word after the instruction. Two
      // bytes at 4k have their address at 4k + 4 after a gap, at 4k + 2 directly behind them; four
      // bytes at 4k + 2 end at 4k + 6 and have it at 4k + 8. The program goes on right after that
      // word.
      const u32 length = c.instruction.size() == 4 ? 10 : 8;
      const u32 next = (at + length) & ~3u;
      write_bytes(kProgramArea, std::vector<u8>(16, 0));
      write_bytes(at, c.instruction);
      poke32(next - 4, kJumped);
      program(next, {11, 0x08, 1, 0});
      start_at(at);
      draws.assign(c.draws.begin(), c.draws.end());
      const u32 input_word = frame();
      EXPECT_TRUE(draws.empty());
      // The two holds send different words, so the input tells which way the test went. It arrives
      // in the same frame, so a test costs no frame of its own.
      EXPECT_EQ(input_word, c.jumps ? 0x0040u : 0x0080u);
    }
  }
}

// The hold starts 2 bytes after the opcode and is sent in the same frame, which proves the step.
// The facing update is stubbed, so what counts is that it is called once, with the fighter's own
// record in fp.
TEST_F(OpponentPrograms, FaceRunsTheFacingUpdateAndSteps2) {
  stub(func_880058a0);
  program(kProgramArea, {16, 0, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  EXPECT_EQ(frame(), 0x0080u);
  ASSERT_EQ(calls_of(func_880058a0).size(), 1u);
  EXPECT_EQ(calls_of(func_880058a0)[0].reg(R::fp), kit::sx32(own_record()));
}

// The wait lasts while the pending reaction equals the third byte, 40, and the delay is 1.
// Changing either one lets the hold behind it run in the same frame.
TEST_F(OpponentPrograms, WaitWhilePendingHoldsTheProgramWithNoInput) {
  program(kProgramArea, {25, 4, 40, 9, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  poke32(own(kRecAboveGround), 1);  // in the air: the pending delay stays 1
  poke8(own(kRecPendingDelay), 1);
  poke8(own(kRecPendingReaction), 40);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(frame(), 0u);
    // The pointer stays on the wait itself, so its condition is tested afresh every frame.
    EXPECT_EQ(peek32(state(kStateProgramPointer)), kProgramArea);
  }
  poke8(own(kRecPendingReaction), 41);
  EXPECT_EQ(frame(), 0x0080u);
  poke8(own(kRecPendingReaction), 40);
  poke8(own(kRecPendingDelay), 3);
  start_at(kProgramArea);
  EXPECT_EQ(frame(), 0x0080u);  // the delay counted to 2: not 1
}

// ---- The hold builder and the commit -------------------------------------------------------------

TEST_F(OpponentPrograms, HoldBuilderMakesTheInputWord) {
  // The low half of the word holds directions, the high half the pressed button. The second
  // instruction byte is shifted left by 4 for bits 2 and 3, so 0x0c gives 0x00c0, while bit 0
  // becomes 0x0200 or 0x0100 depending on the facing.
  struct Case {
    const char* name;
    std::vector<u8> instruction;
    // Positive faces right, negative left.
    s8 facing;
    std::vector<u32> draws;
    u32 input;
    // Whether the search had to go past the first entry it looked at.
    bool walks;
  };
  // The actions of variant 0 hold plainly here (their own continue handlers are the reaction
  // and watch checks).
  for (const u32 op : {1u, 4u, 39u}) poke32(kOpcodeContinueTable + 4 * op, 0x88010270);
  write_bytes(kButtonChoiceTable, {0x02, 0x04, 0x01, 0x08, 0x10, 0x20, 0x20, 0x0c, 0x10, 0x20, 0x02, 0x04,
                                   0x08, 0x10, 0x20, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x01, 0x02, 0x04});
  poke8(kButtonChoiceTable + 40, 0x80);  // past the table, where only the guest's walk looks
  // The low four bits of the draw choose the starting entry and the search goes up until one fits
  // the mask. Draw 0x35 starts at index 5, passes 0x20 twice and stops at index 7 with 0x0c. Draw
  // 0x0f starts at 15 and finds 0x80 only at index 40, beyond the 24 entries. A mask of 0 takes no
  // draw at all.
  const std::vector<Case> cases = {
      {"right while facing right", {11, 0x01, 1, 0}, 2, {}, 0x0200, false},
      {"left while facing left", {11, 0x01, 1, 0}, -2, {}, 0x0100, false},
      {"bit 1 swaps", {11, 0x03, 1, 0}, 2, {}, 0x0100, false},
      {"bit 1 swaps back", {11, 0x03, 1, 0}, -2, {}, 0x0200, false},
      {"bits 2 and 3", {8, 0x0c, 1, 0}, 2, {}, 0x00c0, false},
      {"255: held and pressed bit 0", {1, 0x00, 1, 255}, 2, {0x20}, 0x00010001, true},
      {"0: nothing pressed, no draw", {4, 0x01, 1, 0}, 2, {}, 0x0200, false},
      {"first entry matches", {4, 0x00, 1, 0x02}, 2, {0x10}, 0x00020000, false},
      {"mask from index 5", {39, 0x00, 1, 0x0c}, 2, {0x35}, 0x000c0000, true},
      {"mask found by walking past the table", {1, 0x00, 1, 0x80}, 2, {0x0f}, 0x00800000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(own(kRecFacing), static_cast<u8>(c.facing));
    write_bytes(kProgramArea, c.instruction);
    start_at(kProgramArea);
    draws.assign(c.draws.begin(), c.draws.end());
    // Service points are what record the addresses passed, so without this call the search below
    // would have nothing to look through.
    service_everywhere();
    const Result r = run_driver();
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(peek32(input()), c.input);
    // The builder's word is also kept in the state, from where later frames of the hold send it
    // again.
    EXPECT_EQ(peek32(state(kStateHoldInput)), c.input);
    const bool walked = std::find(r.service_pcs.begin(), r.service_pcs.end(), kButtonWalk) != r.service_pcs.end();
    EXPECT_EQ(walked, c.walks);
  }
}

// The commit moves the pointer on to the next instruction, saves opcode, word and parameter, and
// clears the near count. Nonzero values are put in beforehand where a zero is expected.
TEST_F(OpponentPrograms, CommitStoresTheActionAndItsFirstFrameIsSentAtOnce) {
  program(kProgramArea, {26, 0x04, 255, 77});
  start_at(kProgramArea);
  poke32(state(kStateNearCount), 0xffffffff);
  poke16(input() + 8, 0x1234);
  draws = {0xff};  // 255 & 0xff + 2 = 257: a count of 1
  EXPECT_EQ(frame(), 0x0040u);
  EXPECT_EQ(peek16(input() + 8), 0);
  EXPECT_EQ(peek32(state(kStateProgramPointer)), kProgramArea + 4);
  EXPECT_EQ(peek8(state(kStateCurrentOpcode)), 26);
  // The frame count is a byte, so 257 becomes 1, and that one frame has already been used by this
  // run.
  EXPECT_EQ(peek8(state(kStateContinueFrames)), 0);
  EXPECT_EQ(peek32(state(kStateHoldInput)), 0x0040u);
  EXPECT_EQ(peek8(state(kStateParameter)), 77);
  EXPECT_EQ(peek32(state(kStateNearCount)), 0u);

  // Random frames 3 & 2 + 2 = 4; hold_tagged's parameter becomes reaction_hold_off.
  program(kProgramArea, {26, 0x08, 3, 0, 15, 0x04, 1, 12});
  start_at(kProgramArea);
  draws = {2};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(frame(), 0x0080u) << f;
  EXPECT_EQ(frame(), 0x0040u);
  EXPECT_EQ(peek8(own(kRecReactionHoldOff)), 12);

  // wait_while_move keeps +20 to +23 but for its moves; the waits clear +20.
  program(kProgramArea, {35, 2, 14, 20});
  start_at(kProgramArea);
  poke32(state(kStateNearCount), 0x11111111);
  poke8(own(kRecSequenceState), 14);
  EXPECT_EQ(frame(), 0u);
  // The two moves, 14 and 20, are stored as 0x0e and 0x14 in the upper half; the lower half keeps
  // its old 0x1111.
  EXPECT_EQ(peek32(state(kStateNearCount)), 0x140e1111u);
  EXPECT_EQ(peek8(state(kStateContinueFrames)), 1);
}

// The expected word joins button 0x02 in the high half with direction 0x0200 in the low half. Both
// halves are repeated in every frame, not just in the first.
TEST_F(OpponentPrograms, HoldResendsTheWholeWordUntilItsFramesRunOut) {
  poke32(kOpcodeContinueTable + 4 * 1, 0x88010270);
  write_bytes(kButtonChoiceTable, std::vector<u8>(24, 0x02));
  program(kProgramArea, {1, 0x01, 3, 0x02, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  // One draw for three frames: the button is chosen at the start and the saved word is sent after
  // that.
  draws = {0};
  for (int f = 0; f < 3; ++f) {
    // Written again before each frame to show that resending clears this halfword too, as the
    // commit does.
    poke16(input() + 8, 0xffff);
    EXPECT_EQ(frame(), 0x00020200u) << f;
    EXPECT_EQ(peek16(input() + 8), 0);
    EXPECT_EQ(peek8(state(kStateContinueFrames)), 2 - f);
  }
  EXPECT_EQ(frame(), 0x0080u);

  // Frames 0 wraps at the first frame: 256 frames in all.
  program(kProgramArea, {11, 0x04, 0, 0, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  // The assertion stops at the first wrong frame, where an expectation could report up to 256
  // failures.
  for (int f = 0; f < 256; ++f) ASSERT_EQ(frame(), 0x0040u) << f;
  EXPECT_EQ(frame(), 0x0080u);
}

// ---- Continue handlers -------------------------------------------------------------------------

TEST_F(OpponentPrograms, WaitsSendNothingUntilTheirConditionEnds) {
  struct Case {
    const char* name;
    std::vector<u8> instruction;
    // Sets the state in which the wait goes on; it is applied once and has to hold for three
    // frames.
    std::function<void(OpponentPrograms&)> waiting;
    // Changes what should end the wait, just before the fourth frame.
    std::function<void(OpponentPrograms&)> done;
  };
  using P = OpponentPrograms;
  // A fighter is not ready while bit 0 of the button mask is clear and bit 2 of the flags is set;
  // changing either one ends the wait, as the first two cases show. The wait on a move needs both
  // the move to be over and the fighter to be ready, so the last case leaves move 20 but keeps
  // waiting.
  const std::vector<Case> cases = {
      {"ready", {5, 50}, [](P& t) { t.poke8(t.own(kRecButtonMask), 0x40); t.poke8(t.own(kRecFlags), 0x04); },
       [](P& t) { t.poke8(t.own(kRecButtonMask), 0x41); }},
      {"ready needs bit 2", {5, 50}, [](P& t) { t.poke8(t.own(kRecButtonMask), 0); t.poke8(t.own(kRecFlags), 0x04); },
       [](P& t) { t.poke8(t.own(kRecFlags), 0); }},
      {"landed", {36, 50}, [](P& t) { t.poke32(t.own(kRecAboveGround), 100); },
       [](P& t) { t.poke32(t.own(kRecAboveGround), 0); }},
      {"move A", {35, 50, 14, 20}, [](P& t) { t.poke8(t.own(kRecSequenceState), 14); },
       [](P& t) { t.poke8(t.own(kRecSequenceState), 15); }},
      {"move B", {35, 50, 14, 20}, [](P& t) { t.poke8(t.own(kRecSequenceState), 20); },
       [](P& t) { t.poke8(t.own(kRecSequenceState), 0); }},
      {"move B, then not ready", {35, 50, 14, 20}, [](P& t) { t.poke8(t.own(kRecSequenceState), 20); },
       [](P& t) { t.poke8(t.own(kRecSequenceState), 0); t.poke8(t.own(kRecButtonMask), 0); t.poke8(t.own(kRecFlags), 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These defaults mean ready, on the ground and in no move, so a case waits for the one reason
    // its lambda sets up.
    poke8(own(kRecButtonMask), 1);
    poke8(own(kRecFlags), 0);
    poke32(own(kRecAboveGround), 0);
    poke8(own(kRecSequenceState), 0);
    write_bytes(kProgramArea, c.instruction);
    // The two-byte waits are followed directly by the next instruction, without a gap up to a
    // multiple of 4.
    const u32 next = kProgramArea + (c.instruction.size() == 2 ? 2 : 4);
    program(next, {11, 0x08, 1, 0});
    start_at(kProgramArea);
    c.waiting(*this);
    for (u32 f = 0; f < 3; ++f) {
      EXPECT_EQ(frame(), 0u);
      // The first frame already counts: 50 becomes 49, then 48 and 47. The wait therefore ends by
      // its condition and not by running out.
      EXPECT_EQ(peek8(state(kStateContinueFrames)), 49 - f);
    }
    c.done(*this);
    // The expectation hangs on the wording of the case name, so renaming that case changes what is
    // tested.
    const bool finishes = std::string(c.name).find("then not ready") == std::string::npos;
    EXPECT_EQ(frame(), finishes ? 0x0080u : 0u);
  }
}

// Each part starts a hold of 9 frames and ends it early through its own condition. The hold behind
// it sends 0x0080, which marks the frame where the first one gave up.
TEST_F(OpponentPrograms, HoldsUntilNearObjectLowOrTagged) {
  // hold_until_near: the parameter plus the reach, in units of 256.
  poke8(kCharacterReach + 2, 10);  // the driver's reach byte
  program(kProgramArea, {8, 0x04, 9, 20, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  // The limit is (20 + 10) * 256 = 7680. A distance equal to it keeps the hold going, one less
  // ends it.
  poke32(kFighterDistance, 30 * 256);
  EXPECT_EQ(frame(), 0x0040u);
  poke32(kFighterDistance, 30 * 256 - 1);
  EXPECT_EQ(frame(), 0x0080u);  // finished, and the next action sent in the same frame

  // hold_until_object_near: without objects the fighters' distance, counting +20 up.
  program(kProgramArea, {9, 0x04, 9, 20, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  poke32(kFighterDistance, 30 * 256);
  EXPECT_EQ(frame(), 0x0040u);
  EXPECT_EQ(frame(), 0x0040u);
  // Two frames without an object have been counted.
  EXPECT_EQ(peek8(state(kStateNearCount)), 2);
  object(4, 30, 0);  // as far as the limit: still held
  EXPECT_EQ(frame(), 0x0040u);
  // An object now exists, so the count of frames without one starts over.
  EXPECT_EQ(peek8(state(kStateNearCount)), 0);
  object(4, 29, 0);
  EXPECT_EQ(frame(), 0x0080u);

  // hold_until_other_low: at most the parameter * 256 high and falling faster than 511.
  program(kProgramArea, {10, 0x04, 9, 4, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  // The height is one above 4 * 256 = 1024 while the speed would do, so height alone keeps the
  // hold going.
  poke32(other(kRecAboveGround), 1025);
  poke32(other(kRecVelocity), static_cast<u32>(-512));
  EXPECT_EQ(frame(), 0x0040u);
  // Now the height is just low enough, but -511 is one short of the speed needed.
  poke32(other(kRecAboveGround), 1024);
  poke32(other(kRecVelocity), static_cast<u32>(-511));
  EXPECT_EQ(frame(), 0x0040u);
  poke32(other(kRecVelocity), static_cast<u32>(-512));
  EXPECT_EQ(frame(), 0x0080u);
  // Back on the ground, so the height from this part does not carry over into the next one.
  poke32(other(kRecAboveGround), 0);

  // hold_tagged_guard: the guard while own +95 is set, the stop on the other's bit 6.
  program(kProgramArea, {15, 0x04 | 0x01, 9, 0, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  poke8(own(kRecFacing), 2);
  EXPECT_EQ(frame(), 0x0240u);
  poke8(own(kRecLinkCountdown), 1);
  // With the countdown set the programmed word 0x0240 is replaced: the fighter faces right and
  // 0x0100 points left, away from where it faces, and 0x0040 is gone.
  EXPECT_EQ(frame(), 0x0100u);
  poke8(other(kRecFlags), 0x01);
  poke8(own(kRecFacing), 0xfe);
  // Facing left, away is 0x0200. Bit 0 of the other fighter's flags adds 0x0080 to the guard.
  EXPECT_EQ(frame(), 0x0280u);
  poke8(other(kRecFlags), 0x40);
  // The countdown is still set, yet bit 6 ends the hold. The word is 0x0080 without a direction,
  // so it comes from the next hold and not from the guard.
  EXPECT_EQ(frame(), 0x0080u);
}

}  // namespace
