// The move start, move state and state tail of a controlled fighter: the order of its steps,
// character 7's steering, the draw order of the two fighters, walking and standing, the
// movement and its two entries, the clamp, the character effects and the timed spawner, and
// the five entries giving the same result for the same state.
#include <string>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace fighter_move_state_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kWalkRecord = 0x88500000;  // cycle of 4 x 256 phase steps, frames 10 to 13
constexpr u32 kMoveRecord = 0x88500100;  // speeds (100, 60), second pair (200, 120)
constexpr u32 kOne = 0x10000;  // a direction component of 1.0 (16 fraction bits)
// The move is speed factor x speed x direction, shifted right by 16. With a factor of 256 and this
// direction, a speed of 100 gives 256 x 100 x 256 >> 16 = 100.
constexpr u32 kSlow = 0x100;  // 1/256: x moves by the speed itself at speed factor 1.0

// Each callee is replaced by a stub that writes a short name to a log, so a test can compare the
// whole order of steps at once. The record fields, tables and input words are set in guest memory,
// fighter() puts the registers in place, and step() runs one frame from a chosen entry up to the
// post-update.
class FighterMoveState : public Motion {
 protected:
  // Names of the callees reached in the latest step, in call order; step() empties it first, so it
  // never mixes two frames.
  std::vector<std::string> log;

  FighterMoveState() {
    const auto note = [this](const char* name) {
      return [this, name](Context&) { log.push_back(name); };
    };
    stub(func_880063ec, note("start"));
    stub(func_88006670, note("script"));
    stub(func_88006314, note("front"));
    stub(func_88004188, note("push"));
    stub(func_8800ae3c, note("particle"));
    // The stub answers in a2, the register from which the tail takes the number, and the test
    // picks the value through the member below.
    stub(func_88005bdc, [this](Context& c) {
      log.push_back("random");
      c.gpr[R::a2] = random;
    });
    stub(func_8800b080, note("object29"));
    stub(func_8800af3c, note("object22"));
    stub(func_8800ab14, note("ground"));
    stub(func_8800b1fc, note("object26"));
    stub(func_88002088, note("post"));
    stub(func_88003d7c, note("next routine"));
    // Characters 0 to 11 all share one walk record and one move record, so a difference between
    // characters in a test comes from the code's own rules and not from the data.
    for (u32 c = 0; c < 12; ++c) {
      poke32(kWalkFrameTables + 4 * c, kWalkRecord);
      poke32(kMovementTables + 4 * c, kMoveRecord);
    }
    // The frames start at byte 2 and are picked by the phase shifted right by 8: phase 640 gives
    // 2, which is byte 4 and frame 12.
    write_bytes(kWalkRecord, {4, 0, 10, 11, 12, 13});
    // In each pair the low half is the forward speed and the high half the backward speed.
    write_words(kMoveRecord, {(60u << 16) | 100, (120u << 16) | 200});
    for (u32 n = 0; n < 2; ++n) {
      // In these tests kRecState holds the character number, and the character rules are chosen by
      // writing it.
      poke8(record(n) + kRecState, 1);
      poke8(record(n) + kRecFacing, 2);
      poke16(record(n) + kRecTimeScale, 256);
      // A nonzero script address lets a test tell a stopped script, which reads 0, from one left
      // alone.
      poke32(record(n) + kRecScript, 0x88600000);
    }
    poke32(kDirectionX, kSlow);
    poke32(kDirectionY, 0);
    poke8(kFrameCounter, 1);  // an odd frame: character 7 leaves no particle
  }

  // The tail of character 8 makes its object when the low four bits are 0, so the default of 1
  // makes none.
  u32 random = 1;

  // Fighter n as the controlled-fighter handler leaves it for the move state.
  void fighter(u32 n) {
    enter_record(n);
    // The move state expects k0 to point at the character's speed pairs already; the entries
    // further on are given their own registers by the tests.
    set32(R::k0, kMoveRecord);
  }
  void hold(u32 n, u32 buttons) { poke32(kPlayerInputTable + 4 * n, buttons); }

  // One run from `fn`, which must end at the post-update.
  harness::Result step(GuestFn fn = func_8800384c) {
    log.clear();
    harness::Result result = run(fn, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault) << "fault at pc " << std::hex << (result.fault ? result.fault->pc.value() : 0);
    // Calls are counted over the whole test, so the running total in post_calls must grow by
    // exactly one per step. A frame that missed the post-update, or ran it twice, fails here.
    EXPECT_EQ(calls_of(func_88002088).size(), post_calls + 1);
    post_calls = calls_of(func_88002088).size();
    return result;
  }
  size_t post_calls = 0;

  // Positions are read as signed, since a backward move from 0 leaves a negative value.
  auto x(u32 n) { return peek32(record(n) + kRecX).as<s32>(); }
  auto y(u32 n) { return peek32(record(n) + kRecY).as<s32>(); }
  auto phase(u32 n) { return peek16(record(n) + kRecWalkPhase).as<s16>(); }
};

// ---- Order of the steps --------------------------------------------------------------------

TEST_F(FighterMoveState, MoveStartAppliesTheMoveAndRunsTheStateInTheSameFrame) {
  fighter(0);
  set32(R::a2, 5);
  // Only the low 16 bits of the frame counter are kept as the start time, so 0x12345679 must be
  // stored as 0x5679.
  poke32(kFrameCounter, 0x12345679);
  step(func_88003838);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "script", "push", "post"}));
  const harness::Call& start = calls_of(func_880063ec).at(0);
  // The move number handed over in a2 must reach the move start unchanged.
  EXPECT_EQ(start.reg(R::a2), 5u);
  EXPECT_EQ(static_cast<u32>(start.reg(R::ra)), 0x88003840u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_88006670).at(0).reg(R::ra)), 0x88003854u);
  EXPECT_EQ(peek16(record(0) + kRecMoveStartTime), 0x5679);
}

// Bit 0 of the request takes precedence over bit 1: request 3 passes gp 1, just as request 1 does,
// and only request 2 passes gp 0. The call sits between the script and the push.
TEST_F(FighterMoveState, SecondFighterFrontRequestBeforeThePush) {
  const struct {
    u8 request;
    bool front;
    u64 gp;
  } cases[] = {{0, false, 0}, {1, true, 1}, {2, true, 0}, {3, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.request));
    poke8(kFrontRecordRequest, c.request);
    // A zero flag keeps the draw pair check from making a front call of its own, so a front call
    // seen here comes from the request.
    poke8(kFrameMoveFlag, 0);
    fighter(1);
    const size_t fronts = calls_of(func_88006314).size();
    step();
    if (c.front) {
      EXPECT_EQ(log, (std::vector<std::string>{"script", "front", "push", "post"}));
      const harness::Call& front = calls_of(func_88006314).at(fronts);
      EXPECT_EQ(front.reg(R::gp), c.gp);
      EXPECT_EQ(front.reg(R::t8), 1u);
    } else {
      EXPECT_EQ(log, (std::vector<std::string>{"script", "push", "post"}));
    }
    // The front call is given another gp in some cases, so the fighter's own value has to be back
    // afterwards for the steps that follow.
    EXPECT_EQ(reg(R::gp), 1u);
    EXPECT_EQ(peek8(record(1) + kRecProjectileCount), 0);
  }
  // The first fighter never looks at the request.
  poke8(kFrontRecordRequest, 1);
  fighter(0);
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"script", "push", "post"}));
}

// Holding one direction changes the speed by 32, with the sign turned round by the facing, and the
// result is held within -1024 to 1024: 1000 + 32 = 1032 is cut to 1024. Both directions together
// cancel out, and flag bit 2 stops the steering altogether.
TEST_F(FighterMoveState, CharacterSevenSteersWithinTheLimit) {
  const struct {
    s16 speed;
    s8 facing;
    u32 held;
    u16 flags;
    s16 expected;
  } cases[] = {
      {1000, 2, 0x200, 0, 1024},    {0, 2, 0x200, 0, 32},          {0, -2, 0x200, 0, -32},
      {0, 2, 0x100, 0, -32},        {0, -2, 0x100, 0, 32},         {5, 2, 0x300, 0, 5},
      {-1024, 2, 0x100, 0, -1024},  {-1010, -2, 0x200, 0, -1024},  {1024, -2, 0x100, 0, 1024},
      {1000, 2, 0x200, 4, 1000},    {1000, 2, 0, 0, 1000},
  };
  // With this direction and a speed factor of 256, x moves by exactly the speed, so the position
  // shows whether the steered value was already in use in the same frame.
  poke32(record(0) + kRecDirectionX, kSlow);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " facing " << int{c.facing} << " held " << c.held);
    poke8(record(0) + kRecState, 7);
    poke16(record(0) + kRecSpeed, static_cast<u16>(c.speed));
    poke8(record(0) + kRecFacing, static_cast<u8>(c.facing));
    poke16(record(0) + kRecFlags, c.flags | 2);  // the velocity path moves by the steered speed
    hold(0, c.held);
    fighter(0);
    // x is not reset between the cases, so the move is measured from where the last case left it.
    const s32 x0 = x(0);
    step();
    EXPECT_EQ(static_cast<s16>(peek16(record(0) + kRecSpeed)), c.flags & 4 ? c.speed : c.expected);
    if ((c.flags & 4) == 0) {
      EXPECT_EQ(x(0) - x0, c.expected);
    }
  }
}

// The same button and flags as in the steering test, but with the fixture's character 1: the speed
// must stay 1000 and the move must use it unchanged.
TEST_F(FighterMoveState, OtherCharactersDoNotSteer) {
  poke32(record(0) + kRecDirectionX, kSlow);
  poke16(record(0) + kRecSpeed, 1000);
  poke16(record(0) + kRecFlags, 2);
  hold(0, 0x200);
  fighter(0);
  step();
  EXPECT_EQ(peek16(record(0) + kRecSpeed), 1000);
  EXPECT_EQ(x(0), 1000);
}

// ---- Move flags ----------------------------------------------------------------------------

TEST_F(FighterMoveState, FlagBitsChooseHowMuchRuns) {
  // This differs from the current direction kSlow on purpose, so that a path which copies the
  // direction and one which keeps the old value give different results.
  poke32(record(0) + kRecDirectionX, 2 * kOne);  // left from the last frame
  poke16(record(0) + kRecSpeed, 3);
  hold(0, 0x200);

  // Bit 2: no movement, no direction copy, no walk frame, no mark for the second fighter.
  poke16(record(0) + kRecFlags, 4);
  fighter(0);
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"script", "push", "post"}));
  EXPECT_EQ(x(0), 0);
  EXPECT_EQ(peek32(record(0) + kRecDirectionX), 2 * kOne);
  EXPECT_EQ(peek8(kFrameMoveFlag), 0);
  EXPECT_EQ(peek32(record(0) + kRecScript), 0x88600000u);

  // Bit 1: the speed +40 along the direction stored last, no walk frame.
  poke16(record(0) + kRecFlags, 2);
  fighter(0);
  step();
  // 256 x 3 = 768 times a direction of 2.0 gives 1536. With the current direction copied first,
  // the move would have been only 3.
  EXPECT_EQ(x(0), 2 * 256 * 3);
  EXPECT_EQ(peek32(record(0) + kRecDirectionX), 2 * kOne);
  EXPECT_EQ(peek8(kFrameMoveFlag), 0);
  EXPECT_EQ(peek32(record(0) + kRecScript), 0x88600000u);

  // Bit 0: the second speed pair, the walk, no walk frame; the tail through the branch back.
  poke32(record(0) + kRecX, 0);
  poke16(record(0) + kRecFlags, 1);
  fighter(0);
  service_everywhere();
  const harness::Result result = step();
  // The second speed pair is reached by moving k0 on by 4 bytes, which turns the forward speed
  // from 100 into 200.
  EXPECT_EQ(reg32(R::k0), kMoveRecord + 4);
  EXPECT_EQ(x(0), 200);
  // The phase still steps by 320 with the doubled speed; it follows the speed factor and not the
  // pair in use.
  EXPECT_EQ(phase(0), 320);
  // Bit 7 marks that the first fighter took the walking path, and bit 0 is a copy of its flag bit
  // 0. The second fighter reads both later in the frame.
  EXPECT_EQ(peek8(kFrameMoveFlag), 0x81);
  EXPECT_EQ(peek32(record(0) + kRecScript), 0x88600000u);
  // The path with flag bit 0 reaches the tail by a backward branch, which adds a service point of
  // its own at 0x88003d74. The plain path below has only the one at the entry.
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x8800384c, 0x88003d74}));

  // None: the walk frame, the script stopped.
  poke16(record(0) + kRecFlags, 0);
  fighter(0);
  const harness::Result plain = step();
  EXPECT_EQ(peek8(record(0) + kRecFrame), 12);  // phase 640
  EXPECT_EQ(peek8(record(0) + kRecEntryParam), 1);
  // The walk frame is set up as a still picture: the entry word and parameter become 1 and the
  // script is cleared, so that the script does not replace the frame.
  EXPECT_EQ(peek32(record(0) + kRecEntryWord), 1u);
  EXPECT_EQ(peek32(record(0) + kRecScript), 0u);
  EXPECT_EQ(peek8(record(0) + kRecDrawMode), 0);
  EXPECT_EQ(plain.service_pcs, (std::vector<u32>{0x8800384c}));
}

// The mode is written together with the walk frame, so a button is held to make the fighter walk.
// Characters 5, 8 and 10 lie next to the three chosen ones and show that no range test is used.
TEST_F(FighterMoveState, WalkFrameSetsTheDrawModeOfCharactersSixSevenAndNine) {
  for (u8 character : {5, 6, 7, 8, 9, 10}) {
    SCOPED_TRACE(int{character});
    poke8(record(0) + kRecState, character);
    // Cleared for each character, since a 1 from the one before would hide a missing write.
    poke8(record(0) + kRecDrawMode, 0);
    hold(0, 0x200);
    fighter(0);
    step();
    EXPECT_EQ(peek8(record(0) + kRecDrawMode), character == 6 || character == 7 || character == 9 ? 1 : 0);
  }
}

// ---- Draw order of the two fighters ---------------------------------------------------------

TEST_F(FighterMoveState, DrawPairHandshake) {
  // The pair is looked up by class and not by character: characters 3 and 4 get classes 2 and 5,
  // and the byte used is 11 x 5 + 2 = 57, with the second fighter's class as the row.
  poke8(record(0) + kRecState, 3);
  poke8(record(1) + kRecState, 4);
  poke8(kDrawPairClasses + 3, 2);
  poke8(kDrawPairClasses + 4, 5);
  // The first fighter marks the frame with its flag bit 0.
  poke16(record(0) + kRecFlags, 1);
  fighter(0);
  step();
  EXPECT_EQ(peek8(kFrameMoveFlag), 0x81);
  EXPECT_TRUE(calls_of(func_88006314).empty());

  // Without bit 7 the matrix has no effect. With it, entry 0 asks for the front call with gp 1,
  // entry 1 with gp 0, and entry 2 asks for none. The case that has bit 0 set and makes the call
  // comes out with that bit cleared; without a call the flag stays as it was.
  const struct {
    u8 flag;
    u8 matrix;
    bool front;
    u64 gp;
    u8 after;
  } cases[] = {{0, 0, false, 0, 0},   {0x80, 0, true, 1, 0x80}, {0x81, 1, true, 0, 0x80},
               {0x81, 2, false, 0, 0x81}, {0x80, 2, false, 0, 0x80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << int{c.flag} << " matrix " << int{c.matrix});
    poke8(kFrameMoveFlag, c.flag);
    poke8(kDrawPairMatrix + 11 * 5 + 2, c.matrix);
    const size_t fronts = calls_of(func_88006314).size();
    // The second fighter runs alone here, with the first fighter's mark written by hand, so every
    // combination can be tried without running both.
    fighter(1);
    step();
    ASSERT_EQ(calls_of(func_88006314).size(), fronts + (c.front ? 1 : 0));
    if (c.front) {
      EXPECT_EQ(calls_of(func_88006314).back().reg(R::gp), c.gp);
      EXPECT_EQ(calls_of(func_88006314).back().reg(R::t8), 1u);
    }
    EXPECT_EQ(peek8(kFrameMoveFlag), c.after);
    EXPECT_EQ(reg(R::gp), 1u);
    // The direction copy follows on every path.
    EXPECT_EQ(peek32(record(1) + kRecDirectionX), kSlow);
  }
}

// ---- Walking and standing ------------------------------------------------------------------

TEST_F(FighterMoveState, WalkingByFacingAndButtons) {
  // Phase from 400 with a step of 320 (speed factor 1.0); x moves by the speed.
  const struct {
    s8 facing;
    u32 held;
    s16 phase;
    s32 dx;
  } cases[] = {
      {2, 0x200, 720, 100},  {2, 0x100, 80, -60},  {2, 0x300, 400, -60},
      {-2, 0x200, 80, -60},  {-2, 0x100, 720, 100}, {-2, 0x300, 400, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "facing " << int{c.facing} << " held " << c.held);
    // Speeds count along the stored direction, not along the screen: the forward button gives +100
    // for either facing and the backward one -60. With both held the phase steps cancel out, but
    // the speed of button 0x100 is the one that stays, backward for facing 2 and forward for
    // facing -2.
    poke8(record(0) + kRecFacing, static_cast<u8>(c.facing));
    poke16(record(0) + kRecWalkPhase, 400);
    // Walking clears both bytes of this halfword, while standing counts down the first and leaves
    // the second.
    poke16(record(0) + kRecPushCounter, 0x0706);
    poke32(record(0) + kRecX, 0);
    hold(0, c.held);
    fighter(0);
    step();
    EXPECT_EQ(phase(0), c.phase);
    EXPECT_EQ(x(0), c.dx);
    EXPECT_EQ(y(0), 0);
    EXPECT_EQ(peek16(record(0) + kRecPushCounter), 0);
    // The frame follows the new phase: 720 >> 8 = 2 gives frame 12, and 80 >> 8 = 0 gives frame
    // 10.
    EXPECT_EQ(peek8(record(0) + kRecFrame), 10 + (c.phase >> 8));
  }
}

// The phase must end in 0 to 1023, or the frame lookup would run past the four frames of the
// record. A step adds or takes off one cycle at most: 100 - 160 = -60 becomes 964, and 900 + 320 =
// 1220 becomes 196.
TEST_F(FighterMoveState, WalkPhaseWrapsIntoTheCycle) {
  // Cycle 1024; steps of 320 at speed factor 1.0 and 160 at 0.5.
  const struct {
    s16 before;
    u32 held;
    u16 factor;
    s16 after;
  } cases[] = {
      {320, 0x100, 256, 0},     // 0 becomes the cycle length, then 0
      {0, 0x100, 256, 704},     // below 0
      {704, 0x200, 256, 0},     // exactly the cycle length
      {703, 0x200, 256, 1023},  // one below it
      {900, 0x200, 256, 196},   // beyond it
      {100, 0x100, 128, 964},
      {-500, 0x200, 256, 844},  // a negative phase one step short of 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " held " << c.held);
    poke16(record(0) + kRecWalkPhase, static_cast<u16>(c.before));
    // The factor scales the step as well as the move, so a fighter at half speed also walks
    // through its frames at half speed.
    poke16(record(0) + kRecTimeScale, c.factor);
    hold(0, c.held);
    fighter(0);
    step();
    EXPECT_EQ(phase(0), c.after);
  }
}

// A counter above 5 makes the standing fighter step back through the walk by 192: 300 - 192 = 108,
// and 100 - 192 = -92 wraps to 932. At 5 or below the phase goes to 0 and the frame and script are
// left alone. Flag bit 0 does the same even at 6. The counter falls by one in every case and stops
// at 0.
TEST_F(FighterMoveState, StandingAndTheBackwardWalkFrame) {
  const struct {
    u8 contact;
    u16 flags;
    s16 phase;
    u8 contact_after;
    s16 phase_after;
    bool frame;
  } cases[] = {
      {0, 0, 300, 0, 0, false},   {5, 0, 300, 4, 0, false},  {6, 0, 300, 5, 108, true},
      {6, 0, 100, 5, 932, true},  {6, 0, 192, 5, 0, true},   {200, 0, 500, 199, 308, true},
      {6, 1, 300, 5, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "contact " << int{c.contact} << " phase " << c.phase);
    poke8(record(0) + kRecPushCounter, c.contact);
    // A marker for the second byte: only the first is the counter here, so a halfword decrement or
    // a clear would show.
    poke8(record(0) + kRecPushCounter + 1, 9);
    poke16(record(0) + kRecFlags, c.flags);
    poke16(record(0) + kRecWalkPhase, static_cast<u16>(c.phase));
    poke32(record(0) + kRecScript, 0x88600000);
    poke8(record(0) + kRecFrame, 0);
    poke32(record(0) + kRecX, 0);
    // A button that is neither 0x100 nor 0x200 counts as standing.
    hold(0, 0x40);
    fighter(0);
    step();
    EXPECT_EQ(peek8(record(0) + kRecPushCounter), c.contact_after);
    EXPECT_EQ(peek8(record(0) + kRecPushCounter + 1), 9);
    EXPECT_EQ(phase(0), c.phase_after);
    // The backward walk frames are shown without any move.
    EXPECT_EQ(x(0), 0);
    if (c.frame) {
      EXPECT_EQ(peek8(record(0) + kRecFrame), 10 + (c.phase_after >> 8));
      EXPECT_EQ(peek32(record(0) + kRecScript), 0u);
    } else {
      EXPECT_EQ(peek8(record(0) + kRecFrame), 0);
      EXPECT_EQ(peek32(record(0) + kRecScript), 0x88600000u);
    }
  }
}

// ---- Movement and its entries --------------------------------------------------------------

TEST_F(FighterMoveState, MovementProductAndDirectionSigns) {
  // Each component is speed factor x speed x direction, cut to 32 bits and shifted right by 16
  // with its sign. The second fighter uses the stored direction negated: 512 x 3 = 1536 times
  // -0x8000 gives -768.
  const struct {
    u32 n;
    u16 factor;
    s32 speed;
    u32 dir_x;
    u32 dir_y;
    s32 dx;
    s32 dy;
  } cases[] = {
      {0, 256, 10, kOne, kOne / 2, 2560, 1280},
      {1, 256, 10, kOne, kOne / 2, -2560, -1280},
      {0, 128, -10, kOne, 0xffff0000, -1280, 1280},
      {1, 512, 3, 0x8000, 0, -768, 0},
      // The product wraps to 32 bits before the shift: 0x400000 x 0x10000 is 0.
      {0, 256, 0x4000, kOne, 3 * kOne, 0, 0},
      // 0x400000 x 0x4001 = 0x100_0040_0000 wraps to 0x40_0000.
      {0, 256, 0x4000, 0x4001, 0, 0x40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.n << " speed " << c.speed);
    poke32(record(c.n) + kRecX, 0);
    poke32(record(c.n) + kRecY, 0);
    poke16(record(c.n) + kRecTimeScale, c.factor);
    poke32(record(c.n) + kRecDirectionX, c.dir_x);
    poke32(record(c.n) + kRecDirectionY, c.dir_y);
    // Flag bit 1 keeps the walk frame out, which at this entry would otherwise be built from
    // whatever a2 and t1 hold.
    poke16(record(c.n) + kRecFlags, 2);
    fighter(c.n);
    set32(R::s6, static_cast<u32>(c.speed));
    step(func_88003ae4);
    EXPECT_EQ(x(c.n), c.dx);
    EXPECT_EQ(y(c.n), c.dy);
    // s6 comes in as the plain speed and goes out multiplied by the factor, for example 10 x 256 =
    // 2560.
    EXPECT_EQ(reg32(R::s6), static_cast<u32>(c.factor * c.speed));
    // The script and the push come before this entry, so neither may appear when the run starts
    // here.
    EXPECT_EQ(log, (std::vector<std::string>{"post"}));
  }
}

// The turn needs mode 6 and all three low button bits; further bits such as those in 0x3f do no
// harm, while 3 and 6 each lack one bit.
TEST_F(FighterMoveState, QuarterTurnInGameModeSix) {
  const struct {
    u8 mode;
    u8 buttons;
    bool turned;
  } cases[] = {{6, 7, true}, {6, 0x3f, true}, {6, 3, false}, {6, 6, false}, {5, 7, false}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " buttons " << int{c.buttons});
    poke8(kGameMode, c.mode);
    poke32(record(0) + kRecX, 0);
    poke32(record(0) + kRecY, 0);
    poke16(record(0) + kRecFlags, 2);
    hold(0, c.buttons);
    fighter(0);
    // This entry comes after the first multiplication: LO holds factor x speed, and s7 and a3 hold
    // the two direction components. Straight on, the move is (256, 512); the turn swaps the
    // components and negates the new y, giving (512, -256).
    ctx.lo = 256;
    set32(R::s7, kOne);
    set32(R::a3, 2 * kOne);
    step(func_88003b10);
    EXPECT_EQ(x(0), c.turned ? 512 : 256);
    EXPECT_EQ(y(0), c.turned ? -256 : 512);
  }
}

TEST_F(FighterMoveState, VelocityEntryWalkFrameUsesTheCallersPhaseAndRecord) {
  // With flag bits 0 and 1 clear the frame comes from a2 and t1 as the caller left them.
  write_bytes(0x88500200, {0, 0, 30, 31, 32});
  poke16(record(0) + kRecFlags, 0);
  fighter(0);
  set32(R::s6, 0);
  // The low byte of the phase is ignored: 0x2ff >> 8 = 2 picks byte 4 of the record, which is 32.
  set32(R::a2, 0x2ff);
  set32(R::t1, 0x88500200);
  step(func_88003ae4);
  EXPECT_EQ(peek8(record(0) + kRecFrame), 32);
  EXPECT_EQ(peek32(record(0) + kRecScript), 0u);
}

// ---- The tail ------------------------------------------------------------------------------

TEST_F(FighterMoveState, ClampEntryKeepsXInsideTheView) {
  poke32(kViewLeftEdge, static_cast<u32>(-10));
  // Positions have 8 fraction bits and the allowed range starts 32 units inside the left edge and
  // ends 288 units from it. With the edge at -10 that is 22 to 278 units, or 5632 to 71168, with
  // both ends allowed.
  const s32 lo = (-10 + 32) << 8;
  const s32 hi = (-10 + 288) << 8;
  // The two extreme values check that the comparison is signed and that nothing overflows on the
  // way to it.
  const std::pair<s32, s32> cases[] = {{lo, lo},         {lo - 1, lo},     {lo + 1, lo + 1}, {hi, hi},
                                       {hi - 1, hi - 1}, {hi + 1, hi},     {-0x7fffffff, lo}, {0x7fffffff, hi}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    fighter(0);
    // At this entry the position to be clamped is taken from s7, not from the record.
    set32(R::s7, static_cast<u32>(in));
    step(func_88003bec);
    EXPECT_EQ(x(0), out);
  }
  // The main path stores x unchanged.
  poke32(record(0) + kRecX, static_cast<u32>(hi + 5000));
  poke16(record(0) + kRecFlags, 4);
  fighter(0);
  step();
  EXPECT_EQ(x(0), hi + 5000);
}

TEST_F(FighterMoveState, CharacterSevenParticleOnEvenFramesOnly) {
  poke8(record(1) + kRecState, 7);
  poke16(record(1) + kRecFlags, 4);
  // Only the low half of the direction is used, as a signed number: 0xfff0 is -16, and the 0x0001
  // above it has to be dropped.
  poke32(record(1) + kRecDirectionX, 0x0001fff0);
  poke32(record(1) + kRecDirectionY, 0x00000020);
  poke8(record(1) + kRecSpawnCountdown, 3);
  for (u32 frame : {4u, 5u}) {
    SCOPED_TRACE(frame);
    poke32(kFrameCounter, frame);
    fighter(1);
    step();
    if (frame % 2 == 0) {
      EXPECT_EQ(log, (std::vector<std::string>{"script", "push", "particle", "post"}));
      const harness::Call& p = calls_of(func_8800ae3c).at(0);
      EXPECT_EQ(p.reg(R::s6), 63u);
      EXPECT_EQ(p.reg(R::t9), 32u);
      EXPECT_EQ(p.reg(R::s7), 31u);
      EXPECT_EQ(p.reg(R::t8), 96u);
      EXPECT_EQ(p.reg(R::s2), 19u);
      EXPECT_EQ(static_cast<s32>(p.reg(R::t6)), 16);  // -(s16)0xfff0, for the second fighter
      EXPECT_EQ(static_cast<s32>(p.reg(R::t7)), -32);
      EXPECT_EQ(peek8(record(1) + kRecSpawnCountdown), 3);  // the spawner does not run
    } else {
      // On an odd frame character 7 goes on to the timed spawner like the others, and the
      // countdown of 3 falls to 2. On an even frame the particle takes its place.
      EXPECT_EQ(log, (std::vector<std::string>{"script", "push", "object26", "post"}));
      EXPECT_EQ(peek8(record(1) + kRecSpawnCountdown), 2);
    }
  }
  // The first fighter's direction is passed as it is.
  poke8(record(0) + kRecState, 7);
  poke16(record(0) + kRecFlags, 4);
  poke32(record(0) + kRecDirectionX, 0x0001fff0);
  poke32(kFrameCounter, 2);
  fighter(0);
  step();
  EXPECT_EQ(static_cast<s32>(calls_of(func_8800ae3c).back().reg(R::t6)), -16);
}

TEST_F(FighterMoveState, CharacterEightCountsDownAndDrawsARandomNumberEveryFrame) {
  const struct {
    u8 countdown;
    u32 random;
    u8 after;
    bool object;
  } cases[] = {{3, 0x10, 2, true}, {0, 0x10, 0, true}, {1, 0x13, 0, false}, {0, 0xff0, 0, true}, {9, 8, 8, false}};
  // The object depends only on the low four bits of the random number being 0, so 8 and 0x13 fail
  // and 0xff0 passes. The countdown goes its own way and stops at 0. The number is drawn in every
  // case, so later draws do not shift with the countdown.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.countdown} << " random " << c.random);
    poke8(record(0) + kRecState, 8);
    poke16(record(0) + kRecFlags, 4);
    poke8(record(0) + kRecCharacterCountdown, c.countdown);
    random = c.random;
    fighter(0);
    step();
    EXPECT_EQ(peek8(record(0) + kRecCharacterCountdown), c.after);
    EXPECT_EQ(log, c.object ? (std::vector<std::string>{"script", "push", "random", "object29", "post"})
                            : (std::vector<std::string>{"script", "push", "random", "post"}));
  }
}

TEST_F(FighterMoveState, CharacterFiveEverySixteenthFrame) {
  poke8(record(0) + kRecState, 5);
  poke16(record(0) + kRecFlags, 4);
  // 0x118 is a multiple of 8 but not of 16, which shows that all four low bits of the frame
  // counter must be 0.
  for (u32 frame : {0x100u, 0x110u, 0x101u, 0x118u}) {
    SCOPED_TRACE(frame);
    poke32(kFrameCounter, frame);
    fighter(0);
    step();
    const bool spawn = (frame & 15) == 0;
    EXPECT_EQ(log, spawn ? (std::vector<std::string>{"script", "push", "object22", "post"})
                         : (std::vector<std::string>{"script", "push", "post"}));
  }
}

TEST_F(FighterMoveState, RisingGroundOfRecordEleven) {
  const struct {
    u8 character;
    u16 level;
    u8 owner;
    u32 n;
    bool rises;
  } cases[] = {{11, 5, 1, 1, true},   {11, 0xffff, 0, 0, true}, {11, 0, 1, 1, false},
               {10, 5, 1, 1, false}, {11, 5, 0, 1, false},     {11, 5, 1, 0, false}};
  // The level rises by one per frame only for character 11, with a nonzero level, and when the
  // override byte names this very record. From 0xffff it wraps to 0 and the call is still made.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << int{c.character} << " level " << c.level);
    poke8(record(c.n) + kRecState, c.character);
    poke16(record(c.n) + kRecFlags, 4);
    poke16(kGroundLevel, c.level);
    poke8(kGroundOverrideRecord, c.owner);
    u16 level_seen = 0;
    // Installed anew for each case, because it writes to the level_seen of that one pass through
    // the loop.
    stub(func_8800ab14, [&](Context&) {
      log.push_back("ground");
      level_seen = peek16(kGroundLevel);
    });
    fighter(c.n);
    step();
    const u16 risen = static_cast<u16>(c.level + 1);
    EXPECT_EQ(peek16(kGroundLevel), c.rises ? risen : c.level);
    EXPECT_EQ(log.size(), c.rises ? 4u : 3u);
    if (c.rises) {
      EXPECT_EQ(level_seen, risen);  // stored before the call
    }
  }
}

// placeholder
TEST_F(FighterMoveState, TimedSpawnerPacing) {
  // Per frame: +196 and +197 before, whether an object is spawned.
  const struct {
    // The countdown is the number of frames the spawner still runs. The pacing byte holds the
    // wanted spacing in its low four bits and the frames counted so far in its high four; when the
    // count reaches the spacing an object is made and the count returns to 0. From 0xf7 the count
    // becomes 16 and spawns, and the next frame leaves 0x17.
    u8 countdown;
    u8 pacing;
    std::vector<bool> spawns;
    u8 pacing_after;
  } cases[] = {
      {5, 0x13, {false, true, false, false, true}, 0x03},  // counts 2, 3 (spawn), 1, 2, 3 (spawn)
      {3, 0x00, {true, true, true}, 0x00},
      {3, 0x01, {true, true, true}, 0x01},
      {2, 0xf7, {true, false}, 0x17},  // a count of 16 always spawns
      {1, 0x2f, {false}, 0x3f},
      {0, 0x13, {false}, 0x13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.countdown} << " " << int{c.pacing});
    poke16(record(0) + kRecFlags, 4);
    poke8(record(0) + kRecSpawnCountdown, c.countdown);
    poke8(record(0) + kRecSpawnPacing, c.pacing);
    // One frame more than the list is run, with the countdown already at 0, to show that nothing
    // is spawned and the pacing byte no longer moves.
    for (size_t frame = 0; frame < c.spawns.size() + 1; ++frame) {
      SCOPED_TRACE(frame);
      fighter(0);
      step();
      // The index test must come first, since the extra frame has no entry in the list.
      const bool spawn = frame < c.spawns.size() && c.spawns[frame];
      EXPECT_EQ(log.size(), spawn ? 4u : 3u);
    }
    EXPECT_EQ(peek8(record(0) + kRecSpawnCountdown), 0);
    EXPECT_EQ(peek8(record(0) + kRecSpawnPacing), c.pacing_after);
  }
}

// ---- The entries agree ---------------------------------------------------------------------

TEST_F(FighterMoveState, EveryEntryRunsTheSameTail) {
  // The tail through each entry: character 8 with its countdown, a random object and the timed
  // spawner; s7 as each path leaves it.
  struct Way {
    GuestFn fn;
    u16 flags;
  };
  // The flags keep x still or skip the walk frame where a path would otherwise change the result:
  // bit 2 for the main entry and bit 1 for the two movement entries. The clamp entry comes after
  // those choices.
  const Way ways[] = {{func_8800384c, 4}, {func_88003ae4, 2}, {func_88003b10, 2}, {func_88003bec, 0}};
  for (const Way& way : ways) {
    poke8(record(0) + kRecState, 8);
    poke16(record(0) + kRecFlags, way.flags);
    poke32(record(0) + kRecX, 0x4000);
    poke8(record(0) + kRecCharacterCountdown, 2);
    poke8(record(0) + kRecSpawnCountdown, 1);
    poke8(record(0) + kRecSpawnPacing, 0x01);
    // With the edge at 0 the range is 32 to 288 units, and 0x4000 is 64 units, so the clamp entry
    // leaves x as it is.
    poke32(kViewLeftEdge, 0);
    random = 0x20;
    fighter(0);
    // Zero in s6 and LO makes the product zero, so the movement entries run their whole path
    // without changing x. s7 can then serve as the position for the clamp entry.
    set32(R::s6, 0);
    ctx.lo = 0;
    set32(R::s7, 0x4000);
    set32(R::a3, 0);
    step(way.fn);
    const std::vector<std::string> tail{"random", "object29", "object26", "post"};
    // Only the last four names are compared, because the main entry also logs the script and the
    // push before them.
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()), tail);
    EXPECT_EQ(x(0), 0x4000);
    EXPECT_EQ(peek8(record(0) + kRecCharacterCountdown), 1);
    EXPECT_EQ(peek8(record(0) + kRecSpawnCountdown), 0);
    EXPECT_EQ(peek8(record(0) + kRecSpawnPacing), 0x01);
  }
}

TEST_F(FighterMoveState, MovementEntriesAgreeWithTheMainPath) {
  // The velocity path of the main entry, the movement entry with s6 = +40 and the quarter-turn
  // entry with LO, s7 and a3 as the movement forms them: the same move.
  poke16(record(1) + kRecFlags, 2);
  poke16(record(1) + kRecTimeScale, 384);
  poke32(record(1) + kRecDirectionX, 0x8000);
  poke32(record(1) + kRecDirectionY, 0x3000);
  poke16(record(1) + kRecSpeed, static_cast<u16>(-7));
  poke32(kDirectionX, 0x12345);  // not copied on the velocity path
  std::vector<std::pair<s32, s32>> moved;
  for (int way = 0; way < 3; ++way) {
    poke32(record(1) + kRecX, 0);
    poke32(record(1) + kRecY, 0);
    fighter(1);
    set32(R::s6, static_cast<u32>(-7));
    // The registers stand where the movement itself would have brought them: the product 384 x -7
    // = -2688 in LO, and both direction components already negated for the second fighter. The
    // main entry works from the record instead.
    ctx.lo = kit::sx32(static_cast<u32>(384 * -7));
    set32(R::s7, static_cast<u32>(-0x8000));
    set32(R::a3, static_cast<u32>(-0x3000));
    step(way == 0 ? func_8800384c : way == 1 ? func_88003ae4 : func_88003b10);
    moved.push_back({x(1), y(1)});
  }
  // The negative speed and the negated direction give a positive move: 2688 x 0x8000 >> 16 = 1344
  // for x and 2688 x 0x3000 >> 16 = 504 for y.
  const std::pair<s32, s32> expected{(384 * 7 * 0x8000) >> 16, (384 * 7 * 0x3000) >> 16};
  for (const auto& m : moved) EXPECT_EQ(m, expected);
}

}  // namespace
