// The computer opponent's driver and machine: the run's set-up and early exits, the decay and
// credit of the reaction scores, the flags history and the rings, the reaction checks stage by
// stage, the program selection, the fetch, branch tail, continue dispatch and end of the run, and
// the object scan. The start handlers and the reaction program choice are recorders.
#include <functional>
#include <string>

#include "tests/gen/opponent/fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace opponent_driver_test {

using namespace vt;
using namespace vt::opponent_test;

// The two jumps that go through a table word. When the word names no code, the fault's pc must be
// one of these, which tells a failed fetch from a failed continue dispatch.
constexpr u32 kFetchJump = 0x8800f3b4;
constexpr u32 kContinueJump = 0x8800f3e0;

// Wraps the shared fixture so that a test with several runs can ask about the last one alone. The
// recorders keep their calls for the whole test, so each run notes the sizes first and the queries
// look only at what was added after that.
class OpponentDriver : public OpponentTest {
 protected:
  OpponentDriver() {
    stub_start_handlers();
    choose_programs();
  }
  std::size_t parks_before = 0;
  std::size_t choices_before = 0;
  // A run of the driver that remembers how many calls the recorders had before it.
  Result run_driver(GuestFn fn = func_8800ebac) {
    // Both sizes must be taken before the base call, or the run's own calls would count as old.
    // Runs through run_machine do not pass here, so tests that use it take their own count before
    // the call.
    parks_before = calls_of(func_8800fccc).size();
    choices_before = calls_of(func_8800f400).size();
    return OpponentTest::run_driver(fn);
  }
  // The park program's handler ran in the last run: it reached the machine and fetched.
  bool handed_over() { return calls_of(func_8800fccc).size() > parks_before; }
  // The reaction program choices of the last run.
  std::vector<Call> choices() {
    // Returns a copy of the calls past the noted size, so the result stays valid when a later run
    // makes the recorder's list grow.
    const auto& all = calls_of(func_8800f400);
    return {all.begin() + static_cast<std::ptrdiff_t>(choices_before), all.end()};
  }
};

// ---- The run's set-up, early exits and bookkeeping --------------------------------------------

TEST_F(OpponentDriver, SetUpClearsTheInputAndGivesTheMachineItsRegisters) {
  // The signal becomes 1 only in the case where the other fighter's count is 1 and its +84 word is
  // below 0x2000: 0x1fff gives 1 and 0x2000 gives 0.
  struct Case {
    u8 other_state;
    u16 other_word;
    u8 signal;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 0x1fff, 1}, Case{1, 0x2000, 0}}) {
    player = 1;
    poke8(own(kRecState), 3);
    poke16(own(kRecOwner), 0x100);
    // The input starts with all bits set, so the zeros checked below can only come from the
    // driver's own clearing.
    poke32(input(), 0xffffffff);
    poke16(input() + 8, 0xffff);
    // 7 is neither of the expected results, so a 0 as well as a 1 proves that the driver wrote the
    // signal.
    poke8(kComputerSignal, 7);
    poke8(other(kRecSpawnCount), c.other_state);
    poke16(other(kRecOwner), c.other_word);
    poke8(kPlayer1Drive, 1);
    const Result r = run_driver();
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(peek32(input()), 0u);
    EXPECT_EQ(peek16(input() + 8), 0u);
    EXPECT_EQ(peek8(kComputerSignal), c.signal) << int(c.other_state) << " " << c.other_word;
    ASSERT_TRUE(handed_over());
    const Call& at = calls_of(func_8800fccc).back();
    EXPECT_EQ(at.reg(R::a0), kit::sx32(0x88087284));
    EXPECT_EQ(at.reg(R::fp), kit::sx32(0x8808bd00));
    EXPECT_EQ(at.reg(R::gp), kit::sx32(0x8808bc00));
    EXPECT_EQ(at.reg(R::k1), kit::sx32(0x88089ce8));
    EXPECT_EQ(at.reg(R::k0), kit::sx32(0x88089d88));
    EXPECT_EQ(at.reg(R::v1), 1u);
    EXPECT_EQ(at.reg(R::t9), kit::sx32(kParkProgram));
    // s7 carries the fetched opcode and s6 its byte offset in a table of 4-byte words: opcode 22
    // gives 4 * 22 = 88.
    EXPECT_EQ(at.reg(R::s7), 22u);
    EXPECT_EQ(at.reg(R::s6), 88u);
    EXPECT_EQ(at.reg(R::t8), kit::sx32(0x8800fccc));
    // The handler runs on a frame of 8 bytes: the return address at the bottom and the player
    // number above it. The end of the run takes ra and v1 back from such a frame.
    EXPECT_EQ(at.reg(R::sp), kit::sx32(kStack - 8));
    EXPECT_EQ(peek32(kStack - 8), kFrameTopReturn);
    EXPECT_EQ(peek32(kStack - 4), 1u);
    EXPECT_EQ(peek8(state(kStateCurrentOpcode)), 22);
    EXPECT_EQ(peek32(state(kStateProgramPointer)), kParkProgram);
  }
}

TEST_F(OpponentDriver, EarlyExitsLeaveOnlyTheClearedInput) {
  struct Case {
    u32 address;
    u8 value;
    bool exits;
  };
  // The scene flag exits at 33 but not at 32, so that case also shows the bookkeeping of a full
  // run. The other two flags exit at 1.
  for (const Case c : {Case{kSceneFlag, 33, true}, Case{kSceneFlag, 32, false}, Case{kRoundEndState, 1, true},
                       Case{kFightFlag, 1, true}}) {
    // All three flags are reset for each case, because a value left by the previous one would
    // cause an exit of its own.
    poke8(kSceneFlag, 0);
    poke8(kRoundEndState, 0);
    poke8(kFightFlag, 0);
    poke8(c.address, c.value);
    poke32(input(), 0x12345678);
    poke16(input() + 8, 0x9abc);
    poke8(own(kRecRingIndex), 5);
    // One short of a decay pass, so a run that gets past the exits moves the counter to 64.
    poke16(kStatsDecayCounter, 63);
    poke32(state(kStateFlagsHistory), 0x01020304);
    const Result r = run_driver();
    ASSERT_FALSE(r.fault.has_value());
    if (c.exits) {
      EXPECT_EQ(r.returned_to, kFrameTopReturn);
      EXPECT_EQ(reg32(R::sp), kStack);
      EXPECT_EQ(reg(R::v1), 0u);
    }
    EXPECT_EQ(peek32(input()), 0u);
    EXPECT_EQ(peek16(input() + 8), 0u);
    EXPECT_EQ(!handed_over(), c.exits) << std::hex << c.address;
    // An exit must come before the bookkeeping: the ring index, the decay counter and the flags
    // history all keep their values, while the input is cleared on both paths.
    EXPECT_EQ(peek8(own(kRecRingIndex)), c.exits ? 5 : 6);
    EXPECT_EQ(peek16(kStatsDecayCounter), c.exits ? 63 : 64);
    // A full run shifts the history left by one byte and puts its own flags in the lowest one:
    // 0x01020304 with flags 0 becomes 0x02030400.
    EXPECT_EQ(peek32(state(kStateFlagsHistory)), c.exits ? 0x01020304u : 0x02030400u);
  }
}

TEST_F(OpponentDriver, DecayEvery64RunsCountsHoldOffsDownBeforeScores) {
  struct Case {
    u16 counter;
    bool decays;
  };
  // The pass happens when the incremented counter is a multiple of 64: 62 becomes 63 and does
  // nothing, 63 becomes 64 and decays, and 0xffff wraps to 0 and decays too.
  for (const Case c : {Case{62, false}, Case{63, true}, Case{0xffff, true}}) {
    poke16(kStatsDecayCounter, c.counter);
    poke8(0x88089f36, 0xfd);  // a pair before code 1: never walked
    // Each pair is a signed score byte followed by a byte with the uses in its high half and the
    // hold-off in its low half. A pass moves the score one step towards zero, from either side,
    // but only when the hold-off is already 0.
    poke8(0x88089f38, 0xff);  // score -1, uses 5, no hold-off
    poke8(0x88089f39, 0x50);
    poke8(0x88089f3a, 5);  // score 5, hold-off 3
    poke8(0x88089f3b, 0x33);
    poke8(0x88089f3c, 0);  // score 0: nothing to move
    poke8(0x88089f3d, 0x70);
    poke8(0x8808a576, 2);  // the last pair
    poke8(0x8808a577, 0x10);
    run_driver();
    EXPECT_EQ(peek16(kStatsDecayCounter), static_cast<u16>(c.counter + 1));
    EXPECT_EQ(peek8(0x88089f36), 0xfd);
    EXPECT_EQ(peek8(0x88089f38), c.decays ? 0 : 0xff) << c.counter;
    EXPECT_EQ(peek8(0x88089f39), 0x50);
    EXPECT_EQ(peek8(0x88089f3a), 5);
    // A pair with a hold-off loses one from its low half, 0x33 to 0x32, and keeps both its score
    // of 5 and its use count in that pass.
    EXPECT_EQ(peek8(0x88089f3b), c.decays ? 0x32 : 0x33);
    EXPECT_EQ(peek8(0x88089f3c), 0);
    EXPECT_EQ(peek8(0x88089f3d), 0x70);
    EXPECT_EQ(peek8(0x8808a576), c.decays ? 1 : 2);
  }
}

TEST_F(OpponentDriver, HoldOffOfThreeDelaysTheScoreByThreePasses) {
  poke8(0x88089f60, 0xfe);  // score -2, hold-off 3
  poke8(0x88089f61, 0x13);
  // The hold-off falls 3, 2, 1, 0 over the first three passes while the score stays at -2. The
  // next two passes bring it to -1 and 0, and the last shows that it rests at 0.
  const u8 expected[] = {0xfe, 0xfe, 0xfe, 0xff, 0, 0};
  for (const u8 score : expected) {
    // Set back to 63 before each run, so every run is a decay pass instead of one in 64.
    poke16(kStatsDecayCounter, 63);
    run_driver();
    EXPECT_EQ(peek8(0x88089f60), score);
  }
  // Only the low half was used up; the use count of 1 in the high half is untouched.
  EXPECT_EQ(peek8(0x88089f61), 0x10);
}

TEST_F(OpponentDriver, CreditOfTheLastChoiceByBit5OfBothFighters) {
  struct Case {
    u8 timer;
    bool other_hit;
    bool own_hit;
    bool watching;
    u8 timer_after;
    u8 score;
  };
  constexpr u32 kPair = 0x88089f60;
  // A hit on the other fighter adds 8 to the watched score, a hit on the own fighter takes 8 off,
  // and both together cancel out, 10 + 8 - 8 = 10. Any hit ends the watch. A timer already at 0
  // ends it without credit, even though the other fighter is hit in that case.
  for (const Case c : {Case{0, true, false, false, 0, 10}, Case{5, false, false, true, 4, 10},
                       Case{5, true, false, false, 4, 18}, Case{5, false, true, false, 4, 2},
                       Case{5, true, true, false, 4, 10}}) {
    poke32(kReactionWatchPointer, kPair);
    poke8(kReactionWatchTimer, c.timer);
    poke8(kPair, 10);
    poke8(other(kRecFlags), c.other_hit ? 0x20 : 0);
    poke8(own(kRecFlags), c.own_hit ? 0x20 : 0);
    run_driver();
    // The watch ends by zeroing the pointer. The timer still counts down from 5 to 4 in the run
    // that gives the credit.
    EXPECT_EQ(peek32(kReactionWatchPointer), c.watching ? kPair : 0u) << int(c.timer) << c.other_hit << c.own_hit;
    EXPECT_EQ(peek8(kReactionWatchTimer), c.timer_after);
    EXPECT_EQ(peek8(kPair), c.score);
  }
}

TEST_F(OpponentDriver, RingsTakeTheThreatAndFlagsOfTheRunAndGiveTheThreatEightRunsBack) {
  struct Case {
    u8 index;
    u8 wait;  // own +95
    u8 link;  // own +92
    u8 airborne;  // own +39
    u8 next;
    u8 threat;
    u8 delayed_from;
  };
  // The index advances first and wraps at 128, so 127 becomes 0. The delayed threat is read 8
  // entries behind the new index: 0 - 8 wraps to 120, and 3 - 8 wraps to 123. The threat entry is
  // 0 when the wait or the link is 0 or the fighter is marked airborne.
  for (const Case c : {Case{127, 1, 1, 0, 0, 0x15, 120}, Case{2, 1, 1, 0, 3, 0x15, 123}, Case{2, 1, 1, 1, 3, 0, 123},
                       Case{2, 1, 0, 0, 3, 0, 123}, Case{2, 0, 1, 0, 3, 0, 123}}) {
    for (u32 i = 0; i < 128; ++i) poke8(threat_ring() + i, 0);
    poke8(threat_ring() + c.delayed_from, 0x77);
    poke8(own(kRecRingIndex), c.index);
    poke8(own(kRecLinkCountdown), c.wait);
    poke8(own(kRecLink), c.link);
    poke8(own(kRecMarkedAirborne), c.airborne);
    poke8(own(kRecFollowUpIndex), 5);
    poke8(own(kRecFlags), 0xa4);
    poke8(other(kRecFlags), 0x3c);
    poke32(state(kStateFlagsHistory), 0x11223344);
    run_driver();
    EXPECT_EQ(peek8(own(kRecRingIndex)), c.next);
    // 0x15 has the link of 1 as its high digit and the follow-up index of 5 as its low one.
    EXPECT_EQ(peek8(threat_ring() + c.next), c.threat) << int(c.index) << int(c.wait) << int(c.link);
    EXPECT_EQ(peek8(kDelayedThreat), 0x77);
    // 0xac is the high half of the own flags 0xa4 joined with the low half of the other's 0x3c, so
    // one ring byte describes both fighters.
    EXPECT_EQ(peek8(threat_ring() + kFlagsRingOffset + c.next), 0xac);
    EXPECT_EQ(peek32(state(kStateFlagsHistory)), 0x223344a4u);
  }
}

// ---- The reaction checks -----------------------------------------------------------------------

enum class Outcome { Return, Start, HandOver };

// The table's setup lambdas work on the fixture through an OpponentChecks reference. The test body
// belongs to a derived class, which may not use protected members through a base reference, so the
// names they need are made public here.
class OpponentChecks : public OpponentDriver {
 public:
  using OpponentTest::other;
  using OpponentTest::own;
  using OpponentTest::poke16;
  using OpponentTest::poke32;
  using OpponentTest::poke8;
  using OpponentTest::state;
  using OpponentTest::threat_ring;
  void bit4() { poke8(own(kRecFlags), 0x10); }
  // A threat entry `age` runs before the run's own (the run's index is 11).
  void threat(u32 age, u8 value) {
    // The driver advances the index before it stores, so 10 here makes 11 the run's own entry. An
    // age of 31 then lands at (11 - 31) & 127 = 108. Age 0 would be overwritten by the run itself.
    poke8(own(kRecRingIndex), 10);
    poke8(threat_ring() + ((11 - age) & 127), value);
  }
};

struct Check {
  const char* name;
  std::function<void(OpponentChecks&)> setup;
  // The random values the run is given, in order. A case fails if one is left over, so the list
  // also states how many draws the run makes.
  std::vector<u32> draws;
  Outcome outcome;
  // The code and the hold-off are compared only for the Start outcome; the other two require that
  // no program choice was made.
  u32 code = 0;
  u32 hold_off = 0;
};

TEST_F(OpponentChecks, EachStageReturnsStartsOrHandsOver) {
  using O = OpponentChecks;
  const std::vector<Check> cases = {
      // Stage 1: chance of code 34 in the flag-4 state.
      {"level 20 never", [](O& t) { t.bit4(); t.poke8(t.own(kRecSequenceState), 9); t.poke8(kOpponentLevel, 20); },
       {0}, Outcome::Return},
      {"level 50, char 11, focus, dip 11: 40", [](O& t) {
         // The chance here is 40. The draw 0x127 is 295, but its low byte is 39, which is below
         // 40, so the high bits of a draw do not count. The sequence state 0x8e is 14 with bit 7
         // set and still qualifies.
         t.bit4(); t.poke8(t.own(kRecSequenceState), 0x8e); t.poke8(kOpponentLevel, 50);
         t.poke8(t.own(kRecState), 11); t.poke32(kFocusFighterAddress, 0x8808bd00); t.poke8(kOpponentStrength, 11); },
       {0x127}, Outcome::Start, 34, 20},
      {"level 50, char 11, focus, dip 11: not 40", [](O& t) {
         // A draw equal to the chance fails: 40 is not below 40.
         t.bit4(); t.poke8(t.own(kRecSequenceState), 8); t.poke8(kOpponentLevel, 50);
         t.poke8(t.own(kRecState), 11); t.poke32(kFocusFighterAddress, 0x8808bd00); t.poke8(kOpponentStrength, 11); },
       {40}, Outcome::Return},
      {"level 33, focus, dip 10: 4", [](O& t) {
         t.bit4(); t.poke8(t.own(kRecSequenceState), 10); t.poke8(kOpponentLevel, 33);
         t.poke32(kFocusFighterAddress, 0x8808bd00); t.poke8(kOpponentStrength, 10); },
       {3}, Outcome::Start, 34, 20},
      {"level 32: 1", [](O& t) { t.bit4(); t.poke8(t.own(kRecSequenceState), 14); t.poke8(kOpponentLevel, 32); },
       {1}, Outcome::Return},
      // Stage 2: the program held and dropped.
      {"hold drops the program", [](O& t) {
         t.poke8(t.own(kRecFlags), 0x30); t.poke8(t.state(kStateRunningCode), 5); t.poke16(t.own(214), 0x0540);
         t.poke8(t.own(kRecButtonMask), 0); },
       {}, Outcome::Return},
      // Stage 3: a random press.
      {"press at 2 x level", [](O& t) { t.poke8(t.own(kRecSpecialFlag), 1); }, {60}, Outcome::Return},
      {"no press above", [](O& t) { t.poke8(t.own(kRecSpecialFlag), 1); }, {61}, Outcome::Return},
      // Stage 4.
      {"+84 zero", [](O& t) { t.poke16(t.own(kRecOwner), 0); }, {}, Outcome::Return},
      {"char 11 at +84 0x7800", [](O& t) {
         // The distance stays at the table's default of 0x20000, which is far, so this return
         // comes from the +84 word and not from being near.
         t.poke8(t.own(kRecState), 11); t.poke8(t.own(kRecEntryWord), 32); t.poke16(t.own(kRecOwner), 0x7800); },
       {}, Outcome::Return},
      {"char 11 near and calm", [](O& t) {
         // Distances have 8 fraction bits: 0xff00 is 255 units and returns, while 0x10000 in the
         // next case is 256 and hands over.
         t.poke8(t.own(kRecState), 11); t.poke8(t.own(kRecEntryWord), 32); t.poke32(kFighterDistance, 0xff00); },
       {}, Outcome::Return},
      {"char 11 at 256", [](O& t) {
         t.poke8(t.own(kRecState), 11); t.poke8(t.own(kRecEntryWord), 32); t.poke32(kFighterDistance, 0x10000); },
       {}, Outcome::HandOver},
      // Stage 5: the pending start.
      {"pending counts", [](O& t) { t.poke8(t.own(kRecPendingDelay), 3); }, {}, Outcome::HandOver},
      {"pending starts", [](O& t) { t.poke8(t.own(kRecPendingDelay), 1); t.poke8(t.own(kRecPendingReaction), 40); },
       {}, Outcome::Start, 40, 250},
      {"pending in the air", [](O& t) { t.poke8(t.own(kRecPendingDelay), 1); t.poke32(t.own(kRecAboveGround), 5); },
       {}, Outcome::HandOver},
      {"pending dropped", [](O& t) { t.poke8(t.own(kRecPendingDelay), 1); t.poke16(t.own(kRecBranchCondition), 0x8000); },
       {}, Outcome::HandOver},
      // Stage 6 and the threat search (level 30: 31 to 48 runs back).
      {"hold-off 2 holds", [](O& t) { t.poke8(t.own(kRecReactionHoldOff), 2); t.poke8(t.own(kRecLinkCountdown), 1); t.threat(31, 5); },
       {}, Outcome::HandOver},
      {"hold-off 1 runs out", [](O& t) { t.poke8(t.own(kRecReactionHoldOff), 1); t.poke8(t.own(kRecLinkCountdown), 1); t.threat(31, 5); },
       {}, Outcome::Start, 6, 12},
      {"other airborne", [](O& t) { t.poke32(t.other(kRecAboveGround), 1); t.poke8(t.own(kRecLinkCountdown), 1); t.threat(31, 5); },
       {}, Outcome::HandOver},
      {"oldest threat, other bit 0", [](O& t) {
         // 48 runs back is the oldest entry still found at level 30. Bit 0 of the other fighter's
         // flags turns the answer to threat 5 from code 6 into code 7.
         t.poke8(t.own(kRecLinkCountdown), 1); t.threat(48, 5); t.poke8(t.other(kRecFlags), 1); },
       {}, Outcome::Start, 7, 12},
      {"too old", [](O& t) { t.poke8(t.own(kRecLinkCountdown), 1); t.threat(49, 5); }, {}, Outcome::HandOver},
      {"too new", [](O& t) { t.poke8(t.own(kRecLinkCountdown), 1); t.threat(30, 5); }, {}, Outcome::HandOver},
      {"no wait byte", [](O& t) { t.threat(31, 5); }, {}, Outcome::HandOver},
      {"other in flag-4", [](O& t) { t.poke8(t.own(kRecLinkCountdown), 1); t.threat(40, 5); t.poke8(t.other(kRecFlags), 0x10); },
       {}, Outcome::HandOver},
      {"level 50, char 11: 3 back", [](O& t) {
         // A higher level looks at more recent entries: character 11 at level 50 finds a threat 3
         // runs back but not 2, while level 30 needs 31. The oldest ages tried with success, 48 at
         // level 30 and 77 at level 1, are both 78 less the level.
         t.poke8(kOpponentLevel, 50); t.poke8(t.own(kRecState), 11); t.poke8(t.own(kRecLinkCountdown), 1); t.threat(3, 5); },
       {}, Outcome::Start, 6, 12},
      {"level 50, char 11: 2 back", [](O& t) {
         t.poke8(kOpponentLevel, 50); t.poke8(t.own(kRecState), 11); t.poke8(t.own(kRecLinkCountdown), 1); t.threat(2, 5); },
       {}, Outcome::HandOver},
      {"level 1: 77 back", [](O& t) { t.poke8(kOpponentLevel, 1); t.poke8(t.own(kRecLinkCountdown), 1); t.threat(77, 5); },
       {}, Outcome::Start, 6, 12},
      {"threat 26, no object", [](O& t) { t.poke8(t.own(kRecLinkCountdown), 1); t.threat(31, 26); }, {}, Outcome::HandOver},
      {"threat 26, an object", [](O& t) {
         // Threat 26 needs an object that the scan counts. This one is live (state 18), belongs to
         // player 1 and stands at the fighter's own position, since all coordinates are zero;
         // without it the same threat starts nothing.
         t.poke8(t.own(kRecLinkCountdown), 1); t.threat(31, 26);
         t.poke8(0x8808be00, 18); t.poke8(0x8808be00 + kRecOwner, 1); t.poke8(0x8808be00 + kRecFacing, 2); },
       {}, Outcome::Start, 9, 12},
  };
  for (const Check& c : cases) {
    SCOPED_TRACE(c.name);
    OpponentChecks& t = *this;
    // Clears both fighters' records and the object record at 0x8808be00 that one case fills, so no
    // case depends on the order of the table.
    for (u32 a = 0x8808bc00; a < 0x8808bf00; a += 4) poke32(a, 0);
    for (u32 a = kThreatRing; a < kThreatRing + 512; a += 4) poke32(a, 0);
    poke8(kOpponentLevel, 30);
    // Beyond the 0x10f00 limit of the quiet stretch check, so code 4 cannot start in a case meant
    // for another stage.
    poke32(kFighterDistance, 0x20000);
    poke32(kFocusFighterAddress, 0);
    poke8(kOpponentStrength, 0);
    poke8(own(kRecState), 1);
    poke8(other(kRecState), 2);
    // A +84 word of 0 makes stage 4 return, so the cases for the later stages need a non-zero one.
    poke16(own(kRecOwner), 0x100);
    poke8(own(kRecButtonMask), 1);
    poke32(state(kStateProgramPointer), kParkProgram);
    poke32(state(kStateCurrentOpcode), 0);
    poke32(state(kStateReactionRange), 0x01020304);
    c.setup(t);
    draws.assign(c.draws.begin(), c.draws.end());
    const Result r = run_driver();
    ASSERT_FALSE(r.fault.has_value());
    // An empty queue proves that every listed draw was taken, including the one at level 20, where
    // even a draw of 0 does not start code 34.
    EXPECT_TRUE(draws.empty());
    const std::vector<Call> starts = choices();
    switch (c.outcome) {
      case Outcome::Return:
        EXPECT_TRUE(starts.empty());
        EXPECT_FALSE(handed_over());
        break;
      case Outcome::HandOver:
        EXPECT_TRUE(starts.empty());
        EXPECT_TRUE(handed_over());
        break;
      case Outcome::Start:
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].reg(R::t3), c.code);
        EXPECT_EQ(peek8(own(kRecReactionHoldOff)), c.hold_off);
        // A start does not end the run: the chosen program is fetched and its handler called in
        // the same run.
        EXPECT_TRUE(handed_over());
        break;
    }
  }
}

TEST_F(OpponentChecks, StagesLeaveTheirFields) {
  // Stage 2: the program dropped unless a code 6 or 7 runs, the pending pair cleared with bit 5,
  // the delay counted down to 1 at the lowest.
  for (const u8 running : {5, 6}) {
    poke32(state(kStateProgramPointer), kParkProgram);
    poke8(own(kRecFlags), 0x30);
    poke8(state(kStateRunningCode), running);
    poke32(state(kStateCurrentOpcode), 0x0000ff0b);
    poke16(own(kRecPendingReaction), 0x0540);
    run_driver();
    EXPECT_EQ(peek32(state(kStateProgramPointer)), running == 5 ? 0u : kParkProgram);
    EXPECT_EQ(peek32(state(kStateCurrentOpcode)), running == 5 ? 0u : 0x0000ff0bu);
    EXPECT_EQ(peek16(own(kRecPendingReaction)), 0);
  }
  // The pass with code 6 kept its opcode word, so it is cleared before the runs that follow.
  poke32(state(kStateCurrentOpcode), 0);
  poke8(own(kRecFlags), 0x10);
  for (const u8 expected : {4, 3, 2, 1, 1}) {
    // The delay is planted for the first pass only; the later ones go on counting the same byte,
    // and the repeated 1 shows that it stops there while bit 4 is set.
    if (expected == 4) poke8(own(kRecPendingDelay), 5);
    run_driver();
    EXPECT_EQ(peek8(own(kRecPendingDelay)), expected);
  }
  EXPECT_EQ(peek8(own(kRecReactionHoldOff)), 0);
  // With bit 4 off again, a delay left at 1 would be a pending start in the stages below.
  poke8(own(kRecPendingDelay), 0);

  // Stage 3: the press is button bit 0 in the newly pressed half.
  poke8(own(kRecFlags), 0);
  poke8(own(kRecSpecialFlag), 1);
  // Twice the level of 30 is 60, and a draw equal to that still presses.
  draws = {60};
  run_driver();
  EXPECT_EQ(peek32(input()), 0x00010000u);
  poke8(own(kRecSpecialFlag), 0);

  // Stage 4: the reach of the other character; character 11's exit clears the script word.
  poke8(kCharacterReach + 2, 77);
  run_driver();
  EXPECT_EQ(peek8(kOpponentReachByte), 77);
  poke8(own(kRecState), 11);
  poke8(own(kRecEntryWord), 32);
  poke8(own(kRecPressCount), 1);
  poke32(own(kRecScript), 0x1234);
  run_driver();
  EXPECT_EQ(peek32(own(kRecScript)), 0u);
  // Back to character 1, or the exit tested above would end the next run before the pending start
  // is reached.
  poke8(own(kRecState), 1);

  // Stage 5: a start clears the pending pair and +96; the hold-off then suppresses stages 7 to 9
  // for 250 runs.
  poke8(own(kRecPendingDelay), 1);
  poke8(own(kRecPendingReaction), 40);
  // The highest 16-bit value that lets the pending start through; 0x8000, negative as a signed
  // word, drops it.
  poke32(own(kRecBranchCondition), 0x00007fff);
  run_driver();
  EXPECT_EQ(chosen_codes(), std::vector<u32>{40});
  EXPECT_EQ(peek16(own(kRecPendingReaction)), 0);
  EXPECT_EQ(peek32(own(kRecBranchCondition)), 0u);
  EXPECT_EQ(peek8(own(kRecReactionHoldOff)), 250);
  poke8(own(kRecLinkCountdown), 1);
  for (u32 run = 0; run < 250; ++run) {
    // Refilled before each run, because the driver writes an entry of its own each time. A threat
    // is therefore in reach throughout, and only the hold-off keeps the reaction back.
    for (u32 i = 0; i < 128; ++i) poke8(threat_ring() + i, 5);
    run_driver();
  }
  // The 250th run brings the hold-off to 0 and searches in that same run, so exactly one more code
  // is chosen. One run fewer would leave only the 40.
  EXPECT_EQ(chosen_codes(), (std::vector<u32>{40, 6}));
  EXPECT_EQ(peek32(state(kStateReactionRange)), 0u);
}

TEST_F(OpponentChecks, QuietStretchOfFiftyNineMinusLevelRunsStartsCode4) {
  // Level 30: 29 quiet entries from this run's back are needed.
  for (const u32 quiet : {29u, 28u}) {
    for (u32 i = 0; i < 128; ++i) poke8(threat_ring() + kFlagsRingOffset + i, 0);
    poke8(own(kRecRingIndex), 9);
    poke8(own(kRecFlags), 0);
    poke8(other(kRecFlags), 1);  // this run's own entry is quiet too
    // The run advances the index from 9 to 10 and adds its own quiet entry, so only quiet - 1
    // older ones are written: 28 of them for 29, and 27 for 28, which is one short.
    for (u32 age = 1; age < quiet; ++age) poke8(threat_ring() + kFlagsRingOffset + ((10 - age) & 127), 1);
    poke32(kFighterDistance, 0x10eff);
    poke32(own(kRecBranchCondition), 0x1234);
    // Without this the hold-off of 12 set by the successful start would block the second pass,
    // which would then prove nothing about the length. It also leaves 0 for the loop below.
    poke8(own(kRecReactionHoldOff), 0);
    run_driver();
    const std::vector<Call> starts = choices();
    if (quiet == 29) {
      ASSERT_EQ(starts.size(), 1u);
      EXPECT_EQ(starts[0].reg(R::t3), 4u);
      EXPECT_EQ(peek8(own(kRecReactionHoldOff)), 12);
      EXPECT_EQ(peek32(own(kRecBranchCondition)), 0u);
    } else {
      EXPECT_TRUE(starts.empty());
    }
  }
  // Not again while code 4 was the last one selected, nor at 0x10f.
  for (const u32 distance : {0x10effu, 0x10f00u}) {
    // The whole ring is quiet here, so the length cannot be what stops the start. The first pass
    // is near enough but has code 4 as the last selection; the second has another selection but
    // stands at the limit of 0x10f00.
    for (u32 i = 0; i < 128; ++i) poke8(threat_ring() + kFlagsRingOffset + i, 1);
    poke8(state(kStateSelectedCode), distance == 0x10effu ? 4 : 0);
    poke32(kFighterDistance, distance);
    run_driver();
    EXPECT_TRUE(choices().empty());
  }
}

// ---- The program selection -----------------------------------------------------------------------

TEST_F(OpponentDriver, SelectionCodesByDistanceAndState) {
  struct Case {
    const char* name;
    u32 distance;
    // The lowest bit is not part of the chance: with 0x41 a draw of 0x3f gives code 2 but 0x40
    // does not. In the ground exception that bit is set while the other fighter is on the ground,
    // and code 2 is passed over despite flag 0x10.
    u8 chance_byte;  // kCloseCodeChance of the own character
    u8 other_flags;
    u32 other_height;
    u8 after_zero;  // the byte after the 0 opcode (the zero page's byte 1)
    u32 own_height;
    // Planted one higher than the value the selection sees: 25 becomes 24 and gives code 1, while
    // 26 becomes 25 and lets the choice go on.
    u8 delay;
    // A draw up to and including this chance closes in. Near the other fighter it is raised by
    // half, 100 to 150, so at 0x47ff a draw of 150 is kept and 151 is lost; at 0x4801 it is still
    // 100 and a draw of 101 is lost.
    u8 close_in;
    u8 buttons;
    std::vector<u32> draws;
    // A kept close-in gives 17, 18 or 19 by distance: 0x47ff is near, 0x8fff still middle and
    // 0x9000 already far. A lost one gives 1, and so does an empty button mask, even with a draw
    // of 0.
    u32 code;
  };
  const std::vector<Case> cases = {
      {"other flag-4 close", 0x130ff, 0, 0x10, 0, 0, 0, 0, 0, 1, {}, 2},
      {"draw below the chance", 0x130ff, 0x41, 0, 1, 1, 0, 0, 255, 1, {0x3f}, 2},
      {"draw at the chance", 0x130ff, 0x41, 0, 1, 1, 0, 0, 255, 1, {0x40, 0}, 19},
      {"no draw without the byte", 0x130ff, 0x40, 0, 0, 0, 0, 0, 255, 1, {0}, 19},
      {"ground exception", 0x130ff, 0x01, 0x10, 0, 1, 0, 0, 255, 1, {0}, 19},
      {"not at 0x13100", 0x13100, 0, 0x10, 0, 0, 0, 0, 255, 1, {0}, 19},
      {"own airborne", 0x20000, 0, 0, 0, 0, 1, 0, 255, 1, {}, 1},
      // The pending delay is counted down once before the selection.
      {"pending 24", 0x20000, 0, 0, 0, 0, 0, 25, 255, 1, {}, 1},
      {"pending 25", 0x20000, 0, 0, 0, 0, 0, 26, 255, 1, {0}, 19},
      {"close-in lost", 0x47ff, 0, 0, 0, 0, 0, 0, 100, 1, {151}, 1},
      {"close-in kept, 1.5 x near", 0x47ff, 0, 0, 0, 0, 0, 0, 100, 1, {150}, 17},
      {"close-in not raised at 0x4801", 0x4801, 0, 0, 0, 0, 0, 0, 100, 1, {101}, 1},
      {"no buttons", 0x8fff, 0, 0, 0, 0, 0, 0, 100, 0, {0}, 1},
      {"middle", 0x8fff, 0, 0, 0, 0, 0, 0, 100, 1, {0}, 18},
      {"far", 0x9000, 0, 0, 0, 0, 0, 0, 100, 1, {0}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null program pointer makes the fetch read the zero page at 0x88090000. Its 0 opcode leads
    // to the selection, and byte 1 of that page plays the part of the program's own byte.
    poke32(state(kStateProgramPointer), 0);
    // Neither 0 nor any code expected in the table, so the 0 checked afterwards must have been
    // written by the selection.
    poke8(state(kStateSelectedCode), 9);
    poke8(own(kRecReactionHoldOff), 0);
    poke32(kFighterDistance, c.distance);
    poke8(kCloseCodeChance + 1, c.chance_byte);
    poke8(other(kRecFlags), c.other_flags);
    poke32(other(kRecAboveGround), c.other_height);
    poke8(0x88090001, c.after_zero);
    poke32(own(kRecAboveGround), c.own_height);
    poke8(own(kRecPendingDelay), c.delay);
    poke8(kCloseInChance + 1, c.close_in);
    poke8(own(kRecButtonMask), c.buttons);
    draws.assign(c.draws.begin(), c.draws.end());
    const Result r = run_driver();
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_TRUE(draws.empty());
    ASSERT_EQ(choices().size(), 1u);
    EXPECT_EQ(choices()[0].reg(R::t3), c.code);
    EXPECT_EQ(peek8(state(kStateSelectedCode)), 0);
    EXPECT_EQ(peek32(state(kStateProgramPointer)), kParkProgram);
  }
}

// ---- The machine ---------------------------------------------------------------------------------

TEST_F(OpponentDriver, OpcodeZeroSelectsAndStartsAnotherProgramInTheSameRun) {
  // The byte after the 0 opcode is the program's own: 1 allows the draw of code 2.
  program(kProgramArea, {0, 1});
  poke32(state(kStateProgramPointer), kProgramArea);
  poke32(kFighterDistance, 0x100);
  // The draw of 0x10 is below this chance, so code 2 is chosen.
  poke8(kCloseCodeChance + 1, 0x80);
  draws = {0x10};
  // Tells the choice recorder which program to hand back for code 2. Its first opcode, 18, is then
  // fetched without returning to the driver's caller.
  programs[2] = kProgramArea + 0x20;
  program(kProgramArea + 0x20, {18, 7});
  const Result r = run_driver();
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(chosen_codes(), std::vector<u32>{2});
  ASSERT_EQ(calls_of(func_8800fb9c).size(), 1u);
  EXPECT_EQ(calls_of(func_8800fb9c)[0].reg(R::t9), kit::sx32(kProgramArea + 0x20));
  EXPECT_EQ(peek32(state(kStateProgramPointer)), kProgramArea + 0x20);
  EXPECT_EQ(peek8(state(kStateCurrentOpcode)), 18);
}

TEST_F(OpponentDriver, OpcodeThirtyNineTakesTheSharedWordAndHighOpcodesReadPastTheTables) {
  // The handler table starts at 0x8800f634, so opcode 39 reads the word at 0x8800f634 + 4 * 39 =
  // 0x8800f6d0, which is also the start of the second data table.
  program(kProgramArea, {39, 0, 0, 0});
  poke32(state(kStateProgramPointer), kProgramArea);
  run_driver();
  ASSERT_EQ(calls_of(func_8800f7c0).size(), 1u);
  EXPECT_EQ(calls_of(func_8800f7c0)[0].reg(R::t8), kit::sx32(0x8800f7c0));
  EXPECT_EQ(calls_of(func_8800f7c0)[0].reg(R::s7), 39u);

  // Opcode 0x80 takes the word at 0x8800f834: an entry there is run, anything else faults.
  program(kProgramArea, {0x80, 0});
  // The fetch does not limit the opcode: 0x8800f634 + 4 * 0x80 = 0x8800f834. The word planted
  // there is the handler that opcode 23 uses, so the jump succeeds.
  poke32(0x8800f834, 0x8800fd14);
  run_driver();
  EXPECT_EQ(calls_of(func_8800fd14).size(), 1u);
  for (const u32 word : {0u, 0x8800ff00u}) {
    poke32(0x8800f834, word);
    const Result r = run_driver();
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, Fault::Unsupported);
    EXPECT_EQ(r.fault->pc, kFetchJump);
    // The fault reports the word itself as its address, so the bad table entry can be read from
    // it.
    EXPECT_EQ(r.fault->address, word);
  }
}

TEST_F(OpponentDriver, BranchTailJumpsWhenS5IsAtLeastS6) {
  struct Case {
    u32 at;  // the test instruction
    s32 s5;
    s32 s6;
    u32 next;
  };
  constexpr u32 P = kProgramArea;
  // The comparison is signed. 0x7fffffff against -1 jumps and -5 against 3 does not; unsigned,
  // both would go the other way. A test at P and one at P + 2 share the target word at P + 4,
  // since that word is aligned, and both fall through to P + 8.
  for (const Case c : {Case{P, 5, 5, P + 0x40}, Case{P, -1, 0, P + 8}, Case{P + 2, 0x7fffffff, -1, P + 0x40},
                       Case{P + 2, -5, 3, P + 8}}) {
    program(P, {22, 0, 22, 0});
    poke32(P + 4, P + 0x40);
    program(P + 8, {22, 0});
    program(P + 0x40, {22, 0});
    set32(R::s5, static_cast<u32>(c.s5));
    set32(R::s6, static_cast<u32>(c.s6));
    // run_machine does not update the fixture's noted sizes, so the count is taken here.
    const std::size_t before = calls_of(func_8800fccc).size();
    const Result r = run_machine(func_8800fb6c, c.at);
    ASSERT_FALSE(r.fault.has_value());
    ASSERT_EQ(calls_of(func_8800fccc).size(), before + 1);
    EXPECT_EQ(calls_of(func_8800fccc).back().reg(R::t9), kit::sx32(c.next)) << std::hex << c.at << " " << c.s5;
    EXPECT_EQ(peek32(state(kStateProgramPointer)), c.next);
  }
}

TEST_F(OpponentDriver, ContinueDispatchRunsTheCurrentOpcodesHandler) {
  // continue_frames non-zero: no fetch; opcode 13's continue handler is the end of the run.
  poke8(state(kStateContinueFrames), 3);
  poke8(state(kStateCurrentOpcode), 13);
  // The driver's set-up clears the input on this path too, although nothing is fetched.
  poke32(input(), 0x55555555);
  Result r = run_driver();
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_FALSE(handed_over());
  EXPECT_EQ(r.returned_to, kFrameTopReturn);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(peek32(input()), 0u);
  // The dispatch leaves the frame count alone, so counting it down is not the driver's work.
  EXPECT_EQ(peek8(state(kStateContinueFrames)), 3);

  // A continue word naming an entry of its own leaves for it with t9 = program_pointer; one that
  // names no code is the missing-translation fault at the dispatch's jump.
  poke8(state(kStateCurrentOpcode), 30);
  // The continue table holds one 4-byte word per opcode, so opcode 30 has its word 120 bytes in.
  poke32(kOpcodeContinueTable + 4 * 30, 0x8800fccc);
  run_driver();
  ASSERT_TRUE(handed_over());
  EXPECT_EQ(calls_of(func_8800fccc).back().reg(R::t9), kit::sx32(kParkProgram));
  EXPECT_EQ(calls_of(func_8800fccc).back().reg(R::t8), kit::sx32(0x8800fccc));
  poke32(kOpcodeContinueTable + 4 * 30, 0x8800ff04);
  r = run_driver();
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, kContinueJump);
  EXPECT_EQ(r.fault->address, 0x8800ff04u);

  // The entry 0x8800f3c4 stores t9 as the program pointer first.
  poke32(kOpcodeContinueTable + 4 * 30, 0x8800fccc);
  const std::size_t before = calls_of(func_8800fccc).size();
  // The start value of t9 differs from the stored program pointer, so the check below can only
  // pass if the entry stores it.
  r = run_machine(func_8800f3c4, kProgramArea + 6);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(peek32(state(kStateProgramPointer)), kProgramArea + 6);
  ASSERT_EQ(calls_of(func_8800fccc).size(), before + 1);
  EXPECT_EQ(calls_of(func_8800fccc).back().reg(R::t9), kit::sx32(kProgramArea + 6));
}

TEST_F(OpponentDriver, EndOfTheRunRestoresRaV1AndSp) {
  for (const GuestFn fn : {func_8800f3ec, func_8800f3c4}) {
    // Player 1 makes the v1 taken back from the frame non-zero, so a register merely left at 0
    // would not pass.
    player = 1;
    poke8(state(kStateCurrentOpcode), 14);  // continue handler: the end of the run
    const Result r = run_machine(fn, kParkProgram);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.returned_to, kFrameTopReturn);
    EXPECT_EQ(reg32(R::ra), kFrameTopReturn);
    EXPECT_EQ(reg(R::v1), 1u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(OpponentDriver, FetchEntryAndTheDataTables) {
  program(kProgramArea, {23, 0});
  Result r = run_machine(func_8800f394, kProgramArea);
  ASSERT_FALSE(r.fault.has_value());
  ASSERT_EQ(calls_of(func_8800fd14).size(), 1u);
  EXPECT_EQ(calls_of(func_8800fd14)[0].reg(R::s6), 92u);
  EXPECT_EQ(peek32(state(kStateProgramPointer)), kProgramArea);
  // These two addresses hold tables of words and not code. Entering one must fault at once, with
  // the address itself as both pc and fault address.
  for (const GuestFn fn : {func_8800f634, func_8800f6d0}) {
    r = run(fn);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, Fault::Unsupported);
    EXPECT_EQ(r.fault->pc, fn == func_8800f634 ? 0x8800f634u : 0x8800f6d0u);
    EXPECT_EQ(r.fault->address, r.fault->pc);
  }
}

// ---- The object scan ----------------------------------------------------------------------------

class OpponentScan : public OpponentTest {
 public:
  using GuestTest::poke32;
  using GuestTest::poke8;
  // Object records are 256 bytes each and are numbered from the start of the area; the tests place
  // objects from 2 to 31.
  u32 object(u32 n) { return kObjectRecords + 256 * n; }
  // A live object of player 1 at (dx, dy) whole units from the fighter, facing it.
  void place(u32 n, s32 dx, s32 dy, u8 kind = 0) {
    poke8(object(n) + kRecState, 18);
    poke8(object(n) + kRecOwner, 1);
    poke8(object(n) + kRecFacing, 0xfe);  // the fighter stands at a lower +104
    poke32(object(n) + kRecAxisPosition, 0x5000);
    // Positions have 8 fraction bits, so one whole unit is 256. Negative offsets are added as
    // signed values before the cast.
    poke32(object(n) + kRecX, static_cast<u32>(0x10000 + dx * 256));
    poke32(object(n) + kRecY, static_cast<u32>(0x20000 + dy * 256));
    poke8(object(n) + kRecEntryByte7, kind);
  }
  Result scan() {
    poke32(own(kRecAxisPosition), 0x1000);
    poke32(own(kRecX), 0x10000);
    poke32(own(kRecY), 0x20000);
    // The scan is entered directly, so the registers that the driver would have set are loaded
    // here: the own record, the player number and the opponent state.
    set32(R::fp, own_record());
    set32(R::v1, 0);
    set32(R::k1, state(0));
    set32(R::ra, 0x8800f1d0);
    return run(func_8800fe68);
  }
};

TEST_F(OpponentScan, TwoSmallestOfTheCountedObjects) {
  struct Case {
    const char* name;
    std::function<void(OpponentScan&)> setup;
    // t3 and t4 are the smallest and second smallest squared distances, or kNoObject where there
    // is none, and t5 is the kind of the nearest object. Distances of 5, 3 and 4 give 25, 9 and
    // 16, so t3 is 9, t4 is 16 and t5 is 12.
    u32 t3;
    u32 t4;
    u32 t5;
  };
  const std::vector<Case> cases = {
      {"none", [](OpponentScan&) {}, kNoObject, kNoObject, 0},
      {"one on the fighter", [](OpponentScan& t) { t.place(2, 0, 0); }, 0, kNoObject, 0},
      {"three", [](OpponentScan& t) { t.place(5, 5, 0); t.place(9, 0, 3, 12); t.place(31, 4, 0); }, 9, 16, 12},
      {"equal", [](OpponentScan& t) { t.place(3, 3, 4); t.place(4, -4, 3); }, 25, 25, 0},
      {"ignored", [](OpponentScan& t) {
         // The five objects that must not count stand one unit away with kind 12. If any were
         // counted, t3 would be 1 and t5 would be 12, instead of the 6 * 6 + 8 * 8 = 100 and kind
         // 0 of the valid one.
         t.place(2, 1, 0, 12); t.poke8(t.object(2) + kRecFacing, 2);  // faces away
         t.place(3, 1, 0, 12); t.poke8(t.object(3) + kRecClass, 20);
         t.place(4, 1, 0, 12); t.poke8(t.object(4) + kRecClass, 21);
         t.place(5, 1, 0, 12); t.poke8(t.object(5) + kRecOwner, 0);  // the fighter's own
         t.place(6, 1, 0, 12); t.poke8(t.object(6) + kRecState, 17);
         t.place(7, 6, 8); },
       100, kNoObject, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 a = object(2); a < object(32); a += 4) poke32(a, 0);
    c.setup(*this);
    poke8(state(kStateParameter), 200);
    poke8(kOpponentReachByte, 100);
    const Result r = scan();
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(reg32(R::t3), c.t3);
    EXPECT_EQ(reg32(R::t4), c.t4);
    EXPECT_EQ(reg32(R::t5), c.t5);
    EXPECT_EQ(reg32(R::s5), c.t3);
    // s4 is the squared range to compare with: the parameter of 200 plus the reach of 100 is 300,
    // and 300 * 300 = 90000.
    EXPECT_EQ(reg32(R::s4), 90000u);
  }
}

}  // namespace
