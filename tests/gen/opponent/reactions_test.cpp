// Reaction programs, marks and watches: the reaction program choice over small lists and chosen
// scores, react and set_reaction with the reaction check of hold_react, the marks of
// mark_on_move and mark_after_landing, and the watches of hold_watch_other, the airborne watches
// and hold_close_in, run by the real driver and machine one frame after another.
#include <functional>
#include <string>

#include "tests/gen/opponent/fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace opponent_reactions_test {

using namespace vt;
using namespace vt::opponent_test;

constexpr u32 kLists = 0x88210000;  // the reaction list array of character 1
constexpr u32 kNext = kProgramArea + 0x200;  // a hold of 0x0080 for one frame
constexpr u32 kSequences = 0x88211000;  // move sequence row of character 1

class OpponentReactions : public OpponentTest {
 protected:
  OpponentReactions() {
    poke32(kReactionListTable + 4 * 1, kLists);
    poke32(kMoveSequenceTable + 4 * 1, kSequences);
    program(kNext, {11, 0x08, 1, 0});
    poke8(kCharacterReach + 2, 100);
  }
  u32 pair(u32 code, u32 i) const { return kReactionStats + 32 * code + 2 * i; }
  // The list of `code`: its programs at kProgramArea + 0x400 + 0x40 * code + 8 * i.
  void list(u32 code, u32 count) {
    const u32 at = 0x88212000 + 0x100 * code;
    poke32(kLists + 4 * code, at);
    poke16(at, static_cast<u16>(count));
    for (u32 i = 0; i < 16; ++i) poke32(at + 4 + 4 * i, program_of(code, i));
  }
  static u32 program_of(u32 code, u32 i) { return kProgramArea + 0x400 + 0x80 * code + 8 * i; }
  Result choose(u32 code) {
    set32(R::t3, code);
    set32(R::fp, own_record());
    set32(R::k1, state(0));
    set32(R::sp, kStack);
    set32(R::ra, 0x8800f38c);
    set32(R::s1, 0x11);
    set32(R::s2, 0x22);
    set32(R::s3, 0x33);
    return run(func_8800f400);
  }
  u32 frame() {
    const Result r = run_driver();
    EXPECT_FALSE(r.fault.has_value()) << std::hex << (r.fault ? r.fault->pc.value() : 0) << " "
                                      << (r.fault ? r.fault->address.value() : 0);
    EXPECT_EQ(r.returned_to, kFrameTopReturn);
    return peek32(input());
  }
  void start_at(u32 address) {
    poke32(state(kStateProgramPointer), address);
    poke32(state(kStateCurrentOpcode), 0);
  }
};

// ---- The choice routine --------------------------------------------------------------------------

TEST_F(OpponentReactions, ChoiceOfTheFixedRandomAndAdaptiveCodes) {
  list(1, 3);
  list(7, 3);
  // Codes below 3: random mod N, no score kept.
  draws = {7};
  Result r = choose(1);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(reg32(R::t9), program_of(1, 1));
  EXPECT_EQ(peek32(kReactionWatchPointer), 0u);
  EXPECT_EQ(peek16(state(kStateRunningCode)), 1);
  EXPECT_EQ(peek8(state(kStateSelectedCode)), 1);
  // Code 40: the fixed program, no list, no draw.
  poke8(state(kStateMarkCount), 9);
  r = choose(40);
  EXPECT_EQ(reg32(R::t9), kFixedReactionProgram);
  EXPECT_EQ(peek8(state(kStateMarkCount)), 0);
  EXPECT_EQ(peek8(state(kStateSelectedCode)), 40);
  // The registers and the stack it keeps.
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), 0x8800f38cu);
  EXPECT_EQ(reg32(R::s1), 0x11u);
  EXPECT_EQ(reg32(R::s2), 0x22u);
  EXPECT_EQ(reg32(R::s3), 0x33u);
  EXPECT_EQ(reg32(R::s0), 40u);

  // A fresh code explores: the first N choices find N different entries.
  std::vector<u32> picked;
  draws = {4, 1, 1, 0, 0, 1, 5};
  for (int n = 0; n < 3; ++n) {
    choose(7);
    picked.push_back(reg32(R::t9));
  }
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(picked, (std::vector<u32>{program_of(7, 1), program_of(7, 0), program_of(7, 2)}));
  EXPECT_EQ(peek32(kReactionWatchPointer), pair(7, 2));
  EXPECT_EQ(peek8(kReactionWatchTimer), 170);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(peek8(pair(7, i) + 1), 0x1c) << i;
}

TEST_F(OpponentReactions, ExploitAveragesFallbackAndTheFifteenthUse) {
  list(9, 3);
  // Averages 4, 0 and 5: entries within 3 of the best are 0 and 2.
  poke8(pair(9, 0), 8);
  poke8(pair(9, 0) + 1, 0x20);
  poke8(pair(9, 1), 0);
  poke8(pair(9, 1) + 1, 0x10);
  poke8(pair(9, 2), 15);
  poke8(pair(9, 2) + 1, 0x30);
  draws = {1, 4, 3};
  choose(9);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(reg32(R::t9), program_of(9, 0));
  EXPECT_EQ(peek8(pair(9, 0) + 1), 0x3c);
  // An entry 4 below the best only by the fallback draw after 100 misses.
  draws.assign(100, 1);
  draws.push_back(1);
  choose(9);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(reg32(R::t9), program_of(9, 1));
  // Exploring that misses 100 times takes the 101st draw.
  list(10, 2);
  poke8(pair(10, 1) + 1, 0x10);
  draws.assign(100, 1);
  draws.push_back(3);
  choose(10);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(reg32(R::t9), program_of(10, 1));
  EXPECT_EQ(peek8(pair(10, 1) + 1), 0x2c);
  // Uses 15: the score halved (arithmetic) and the uses set to 8.
  list(11, 1);
  poke8(pair(11, 0), static_cast<u8>(-7));
  poke8(pair(11, 0) + 1, 0xf5);
  draws = {0};
  choose(11);
  EXPECT_EQ(static_cast<s8>(peek8(pair(11, 0))), -4);
  EXPECT_EQ(peek8(pair(11, 0) + 1), 0x8c);
}

TEST_F(OpponentReactions, EmptyListTakesTheRemainderOfTheLastDivision) {
  list(2, 0);
  ctx.hi = 2;
  draws = {77};
  const Result r = choose(2);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(reg32(R::t9), program_of(2, 2));
}

TEST_F(OpponentReactions, ChoiceDataEntryIsTheMissingTranslationFault) {
  const Result r = run(func_88010054);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x88010054u);
  EXPECT_EQ(r.fault->address, 0x88010054u);
}

// ---- react, set_reaction and the reaction check --------------------------------------------------

TEST_F(OpponentReactions, TwoReactsInOneRunBothJump) {
  list(5, 1);
  list(6, 1);
  program(kProgramArea, {13, 5});
  program(program_of(5, 0), {13, 6});
  program(program_of(6, 0), {11, 0x04, 1, 0});
  start_at(kProgramArea);
  draws = {0, 0};
  EXPECT_EQ(frame(), 0x0040u);
  EXPECT_EQ(peek8(kReactionTakenFlag), 1);
  EXPECT_EQ(peek8(state(kStateSelectedCode)), 6);
}

TEST_F(OpponentReactions, HoldReactHoldsUntilTheOtherComesIntoRange) {
  list(9, 1);
  program(program_of(9, 0), {11, 0x08, 1, 0});
  // Range 200 + reach 100 stores 44; the check compares with (44 + 100) * 256.
  program(kProgramArea, {7, 200, 9, 0, 1, 0x04, 10, 0});
  start_at(kProgramArea);
  poke32(kFighterDistance, 144 * 256);
  draws = {0};  // level 30: one check in four (random & 3 = 0)
  EXPECT_EQ(frame(), 0x0040u);
  EXPECT_EQ(peek8(state(kStateReactionRange)), 44);
  EXPECT_EQ(peek8(state(kStateReactionCode)), 9);
  draws = {4, 0};  // the gate, then the choice's draw
  poke32(kFighterDistance, 144 * 256 - 1);
  EXPECT_EQ(frame(), 0x0080u);  // the reaction's program in the same frame
  EXPECT_EQ(peek8(kReactionTakenFlag), 1);
  EXPECT_EQ(peek8(state(kStateSelectedCode)), 9);
  EXPECT_EQ(peek8(state(kStateContinueFrames)), 0);

  // Held: a gate draw that fails, and from level 31 no draw at all.
  program(kProgramArea, {7, 200, 9, 0, 1, 0x04, 10, 0});
  start_at(kProgramArea);
  draws = {1};
  EXPECT_EQ(frame(), 0x0040u);
  poke8(kOpponentLevel, 31);
  draws = {0};  // the choice's only draw
  EXPECT_EQ(frame(), 0x0080u);
  EXPECT_TRUE(draws.empty());
}

TEST_F(OpponentReactions, AutomaticReactionByTheOthersFlight) {
  struct Case {
    const char* name;
    s16 speed;  // other +40
    s8 facing;  // other +36; the other stands at a higher +104
    s32 motion;  // other +16
    u32 height;  // other +152
    u32 distance;
    u32 code;
  };
  const std::vector<Case> cases = {
      {"coming back", -1, 2, 0, 5000, 0x100, 27},
      {"facing away", 5, 2, 0, 5000, 0x100, 12},
      {"still, rising fast", 0, -2, 1281, 5000, 0x100, 26},
      {"still, rising slowly", 0, -2, 1280, 5000, 0x100, 21},
      {"low and near, rising", 5, -2, 0, 14336, 88 * 256, 26},
      {"falling, high", 5, -2, -1, 0x9000, 80 * 256, 12},
      {"falling, low", 5, -2, -1, 0x9000, 81 * 256, 21},
      {"far and rising", 5, -2, 0, 20000, 68 * 256, 21},
      {"near and rising", 5, -2, 0, 20000, 67 * 256, 12},
  };
  write_bytes(kAutoReactionRanges + 4, {10, 20, 30, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const u32 code : {12u, 21u, 26u, 27u}) list(code, 1);
    poke16(other(kRecSpeed), static_cast<u16>(c.speed));
    poke8(other(kRecFacing), static_cast<u8>(c.facing));
    poke32(other(kRecAxisPosition), 0x10000);
    poke32(other(kRecVelocity), static_cast<u32>(c.motion));
    poke32(other(kRecAboveGround), c.height);
    poke32(kFighterDistance, c.distance);
    poke8(kOpponentLevel, 40);
    poke8(kReactionTakenFlag, 0);
    program(kProgramArea, {7, 0xff, 5, 0, 1, 0x04, 10, 0});
    for (const u32 code : {12u, 21u, 26u, 27u}) program(program_of(code, 0), {11, 0x08, 1, 0});
    start_at(kProgramArea);
    draws = {0, 0, 0, 0};
    frame();
    EXPECT_EQ(peek8(state(kStateSelectedCode)), c.code);
  }
  // The range by the other's +40: a positive speed takes byte 0, so (10 + reach 100) * 256.
  poke16(other(kRecSpeed), 5);
  poke8(other(kRecFacing), 2);
  poke32(other(kRecAboveGround), 5000);
  poke8(state(kStateSelectedCode), 0);
  program(kProgramArea, {7, 0, 5, 0, 1, 0x04, 10, 0});
  start_at(kProgramArea);
  poke32(kFighterDistance, 110 * 256);
  EXPECT_EQ(frame(), 0x0040u);
  poke32(kFighterDistance, 110 * 256 - 1);
  draws = {0};
  EXPECT_EQ(frame(), 0x0080u);
  EXPECT_EQ(peek8(state(kStateSelectedCode)), 12);
}

// ---- Marks -----------------------------------------------------------------------------------------

TEST_F(OpponentReactions, MarkOnMoveWaitsThenMarksAndMovesOn) {
  stub(func_880058a0);
  program(kSequences + 0x100, {3, 7, 0});
  poke32(kSequences + 4 * 5, kSequences + 0x100);
  struct Case {
    u8 move;
    u8 x;
    bool marks;
  };
  for (const Case c : {Case{5, 7, true}, Case{5, 9, false}, Case{0x85, 7, false}, Case{0x85, 9, true},
                       Case{0, 9, true}, Case{5, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.move) + " " + std::to_string(c.x));
    program(kProgramArea, {12, c.x, 11, 0x08, 1, 0});
    start_at(kProgramArea);
    poke8(state(kStateMarkCount), 0);
    poke8(own(kRecQueuedMove), 0);
    poke8(own(kRecButtonMask), 1);
    poke8(own(kRecSequenceState), c.move);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(peek8(own(kRecQueuedMove)), c.marks ? c.x : 0);
    EXPECT_EQ(peek32(state(kStateProgramPointer)), c.marks ? kProgramArea + 2 : kProgramArea);
    EXPECT_EQ(peek8(state(kStateMarkCount)), c.marks ? 0 : 1);
    if (c.marks) { EXPECT_EQ(frame(), 0x0080u); }
  }
  EXPECT_EQ(calls_of(func_880058a0).size(), 3u);

  // Not ready, or any pause value: no waiting count either.
  for (const u32 pause : {0x88088521u, 0x88088523u, 0x88089f12u, 0x88089f13u, 0x88089f11u, 0u}) {
    program(kProgramArea, {12, 7, 11, 0x08, 1, 0});
    start_at(kProgramArea);
    poke8(state(kStateMarkCount), 0);
    poke8(own(kRecButtonMask), pause == 0 ? 0x40 : 1);
    if (pause != 0) poke8(pause, 1);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(peek8(state(kStateMarkCount)), 0) << std::hex << pause;
    EXPECT_EQ(peek32(state(kStateProgramPointer)), kProgramArea);
    if (pause != 0) poke8(pause, 0);
  }

  // A move that never holds x waits 170 frames and marks on the 171st.
  poke8(own(kRecButtonMask), 1);
  poke8(own(kRecSequenceState), 5);
  program(kProgramArea, {12, 9, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  poke8(state(kStateMarkCount), 0);
  for (int f = 0; f < 170; ++f) ASSERT_EQ(frame(), 0u) << f;
  EXPECT_EQ(peek8(own(kRecQueuedMove)), 0);
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(peek8(own(kRecQueuedMove)), 9);
  EXPECT_EQ(peek8(state(kStateMarkCount)), 0);
}

TEST_F(OpponentReactions, MarkOfTheOtherFighterInItsFlagFourState) {
  stub(func_880058a0);
  poke8(kMarkMoveByte + 1, 66);
  struct Case {
    u8 count;  // own +141
    u8 other_flags;
    u8 presses;  // other +228
    u8 character;
    std::vector<u32> draws;
    u8 queued;
    u8 other_mark;
  };
  for (const Case& c : {Case{3, 0x10, 0, 1, {8}, 66, 40}, Case{3, 0x10, 0, 1, {7}, 9, 12},
                       Case{3, 0x10, 0, 11, {16}, 9, 12},
                       Case{3, 0x10, 1, 1, {}, 9, 12}, Case{2, 0x10, 0, 1, {}, 9, 0},
                       Case{3, 0x00, 0, 1, {}, 9, 0}}) {
    poke8(own(kRecState), c.character);
    poke32(kMoveSequenceTable + 4 * c.character, kSequences);
    poke8(own(kRecCount), c.count);
    poke8(other(kRecFlags), c.other_flags);
    poke8(other(kRecPressCount), c.presses);
    poke8(other(kRecSpawnCount), 1);
    poke16(other(kRecOwner), 8191);
    poke8(other(kRecHoldCountdown), 0);
    poke8(own(kRecButtonMask), 1);
    poke8(own(kRecSequenceState), 0);
    program(kProgramArea, {12, 9, 11, 0x08, 1, 0});
    start_at(kProgramArea);
    draws.assign(c.draws.begin(), c.draws.end());
    EXPECT_EQ(frame(), 0u);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(peek8(own(kRecQueuedMove)), c.queued);
    EXPECT_EQ(peek8(other(kRecHoldCountdown)), c.other_mark);
  }
}

TEST_F(OpponentReactions, MarkAfterLandingWaitsForTheGroundAndNoRise) {
  stub(func_880058a0);
  poke8(own(kRecButtonMask), 1);
  program(kProgramArea, {6, 9, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  poke32(own(kRecAboveGround), 10);
  EXPECT_EQ(frame(), 0u);
  poke32(own(kRecAboveGround), 0);
  poke32(own(kRecVelocity), 257);
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(peek8(own(kRecQueuedMove)), 0);
  poke32(own(kRecVelocity), 256);
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(peek8(own(kRecQueuedMove)), 9);
  EXPECT_EQ(frame(), 0x0080u);
}

// ---- Watches --------------------------------------------------------------------------------------

TEST_F(OpponentReactions, HoldWatchOtherCountsWhileItPresses) {
  write_bytes(kButtonChoiceTable, std::vector<u8>(24, 0x02));
  poke16(other(kRecOwner), 1);
  // Pressing: 35 frames held, the 36th stops without input.
  program(kProgramArea, {4, 0x01, 60, 0x02, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  draws = {0};
  for (int f = 0; f < 35; ++f) ASSERT_EQ(frame(), 0x00020200u) << f;
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(peek8(state(kStateWatchCount)), 36);
  EXPECT_EQ(frame(), 0x0080u);
  // Own bits 6 or 7 start the count again.
  start_at(kProgramArea);
  draws = {0};
  poke8(own(kRecFlags), 0x40);
  for (int f = 0; f < 40; ++f) ASSERT_EQ(frame(), 0x00020200u) << f;
  poke8(own(kRecFlags), 0);
  // Not pressing: the full 10 frames.
  program(kProgramArea, {4, 0x01, 10, 0, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  for (int f = 0; f < 10; ++f) ASSERT_EQ(frame(), 0x0200u) << f;
  EXPECT_EQ(frame(), 0x0080u);
  // The other's +84 and +228 both 0: stop, unless own +96 is negative.
  poke16(other(kRecOwner), 0);
  start_at(kProgramArea);
  poke16(own(kRecBranchCondition), 0x8000);
  EXPECT_EQ(frame(), 0x0200u);
  poke32(own(kRecBranchCondition), 0x00001234);
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(peek32(own(kRecBranchCondition)), 0u);
  EXPECT_EQ(peek8(state(kStateContinueFrames)), 0);
}

TEST_F(OpponentReactions, AirWatchesFinishDropOrCut) {
  struct Case {
    u8 opcode;
    u8 other_flags;
    u32 height;
    s32 motion;
    u32 own_height;
    u8 guard;
    u32 input;
    const char* after;  // "finish", "drop", "hold"
  };
  for (const Case c : {Case{38, 0x00, 1024, -512, 0, 0, 0, "drop"}, Case{37, 0x00, 1024, -512, 0, 0, 0x0080, "finish"},
                       Case{38, 0x40, 1024, -512, 0, 0, 0x0080, "finish"}, Case{38, 0x00, 1024, -512, 5, 0, 0x0200, "hold"},
                       Case{38, 0x00, 1025, -512, 0, 0, 0x0200, "hold"}, Case{38, 0x00, 1024, -511, 0, 0, 0x0200, "hold"},
                       Case{37, 0x00, 0, 0, 0, 0, 0x0080, "finish"}, Case{38, 0x00, 1024, -512, 0, 1, 0x0100, "hold"}}) {
    SCOPED_TRACE(std::to_string(c.opcode) + " " + c.after);
    program(kProgramArea, {c.opcode, 0x01, 20, 4, 11, 0x08, 1, 0});
    start_at(kProgramArea);
    poke8(other(kRecFlags), c.other_flags);
    poke32(other(kRecAboveGround), c.height);
    poke32(other(kRecVelocity), static_cast<u32>(c.motion));
    poke32(own(kRecAboveGround), c.own_height);
    poke8(own(kRecLinkCountdown), c.guard);
    EXPECT_EQ(frame(), c.input);
    const std::string after = c.after;
    EXPECT_EQ(peek32(state(kStateProgramPointer)), after == "drop" ? 0u : after == "finish" ? kProgramArea + 8 : kProgramArea + 4);
    EXPECT_EQ(peek8(state(kStateContinueFrames)), after == "hold" ? 19 : 0);
    EXPECT_EQ(peek8(state(kStateCurrentOpcode)), after == "drop" ? 0 : after == "finish" ? 11 : c.opcode);
  }
  // The cut to 3 frames against a 0x40 other, but not of counts of 128 and more.
  for (const u8 frames : {20, 200}) {
    program(kProgramArea, {38, 0x01, frames, 4, 11, 0x08, 1, 0});
    start_at(kProgramArea);
    poke8(other(kRecFlags), 0x40);
    poke32(other(kRecAboveGround), 5000);
    poke8(own(kRecLinkCountdown), 0);
    EXPECT_EQ(frame(), 0x0200u);
    EXPECT_EQ(peek8(state(kStateContinueFrames)), frames == 20 ? 2 : 199);
  }
}

TEST_F(OpponentReactions, HoldCloseInWalksMarksOrBacksOff) {
  write_bytes(kCloseRangePairs + 2, {33, 100});
  poke8(kCloseInBias + 2, 4);
  struct Case {
    u32 distance;  // in units of 256
    u8 wall;  // own +222
    u32 input;
    u8 queued;
    u32 pointer;
  };
  // g = distance - 100 + 4.
  for (const Case c : {Case{96, 0, 0x0200, 0, kProgramArea + 4}, Case{95, 0, 0, 33, kProgramArea + 4},
                       Case{88, 0, 0, 33, kProgramArea + 4}, Case{87, 0, 0x0100, 0, kProgramArea + 4},
                       Case{87, 1, 0x0080, 0, kProgramArea + 8}}) {
    SCOPED_TRACE(c.distance);
    program(kProgramArea, {39, 0x01, 20, 0, 11, 0x08, 1, 0});
    start_at(kProgramArea);
    poke8(other(kRecSpecialFlag), 1);
    poke8(other(kRecPressCount), 1);
    poke16(other(kRecSpecialCountdown), 80);
    poke8(own(kRecButtonMask), 1);
    poke8(own(kRecQueuedMove), 0);
    poke8(own(kRecHoldCountdown), 0);
    poke8(own(kRecWallCountdown), c.wall);
    poke32(kFighterDistance, c.distance * 256);
    EXPECT_EQ(frame(), c.input);
    EXPECT_EQ(peek8(own(kRecQueuedMove)), c.queued);
    EXPECT_EQ(peek8(own(kRecHoldCountdown)), c.queued != 0 ? 150 : 0);
    EXPECT_EQ(peek32(state(kStateProgramPointer)), c.pointer);
  }
  // Within 8 but not ready (no buttons): no mark, the run still ends without input.
  program(kProgramArea, {39, 0x01, 20, 0, 11, 0x08, 1, 0});
  start_at(kProgramArea);
  poke8(own(kRecButtonMask), 0x40);
  poke8(own(kRecQueuedMove), 0);
  poke32(kFighterDistance, 95 * 256);
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(peek8(own(kRecQueuedMove)), 0);
  EXPECT_EQ(peek8(state(kStateContinueFrames)), 20);
  // The other fighter not in its special state: finished at once.
  poke16(other(kRecSpecialCountdown), 79);
  EXPECT_EQ(frame(), 0x0080u);
}

}  // namespace
