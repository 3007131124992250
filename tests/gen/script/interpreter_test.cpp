// The animation-script interpreter over several game frames: the timer and the script speed, the
// restart with its default-script lists, the return-to-default command, commands that end the run
// and run again, and the dispatch's faults.
#include <algorithm>
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_interpreter_test {

using namespace vt::script_test;

using AnimInterpreter = Script;

TEST_F(AnimInterpreter, TimerOfAWholeFrameOnlyCountsDown) {
  struct Case {
    u32 timer;
    bool reads;
  };
  for (const Case c : {Case{256, false}, Case{255, true}, Case{0x300, false}}) {
    SCOPED_TRACE(c.timer);
    start({5, 3});
    poke32(kRecord + kRecTimer, c.timer);
    poke8(kRecord + kRecFrame, 1);
    frame();
    if (c.reads) {
      EXPECT_EQ(shown(), 5);
      EXPECT_EQ(peek32(kRecord + kRecScript), kScript + 2);
      EXPECT_EQ(peek32(kRecord + kRecTimer), 255u + 3 * 256 - 256);
    } else {
      EXPECT_EQ(shown(), 1);
      EXPECT_EQ(peek32(kRecord + kRecScript), kScript);
      EXPECT_EQ(peek32(kRecord + kRecTimer), c.timer - 256);
    }
    EXPECT_EQ(peek32(kAnimReturnSlot), kCaller);
  }
}

TEST_F(AnimInterpreter, PairsLastTheirDurationAtTheScriptSpeed) {
  struct Case {
    const char* name;
    u16 speed;
    std::vector<u8> pairs;
    std::vector<u8> frames;  // shown after each call
  };
  const Case cases[] = {
      {"normal speed, a pair of duration 0", 256, {5, 3, 6, 0, 7, 2, 8, 1}, {5, 5, 5, 7, 7, 8}},
      {"double speed", 512, {1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 1}, {2, 4, 6, 8}},
      {"one and a half, the fraction carried", 384,
       {1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 1, 10, 1, 11, 1, 12, 1},
       {2, 4, 5, 7, 8, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.pairs);
    poke16(kRecord + kRecScriptSpeed, c.speed);
    std::vector<u8> frames;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      frame();
      frames.push_back(shown());
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST_F(AnimInterpreter, PairWritesTheFrameAndTheScriptBehindIt) {
  start({5, 3, 6, 0, 7, 2});
  frame();
  EXPECT_EQ(peek32(kRecord + kRecScript), kScript + 2);
  EXPECT_EQ(peek32(kRecord + kRecTimer), 512u);
  frame();
  frame();
  // The fourth call reads (6, 0) and (7, 2): +32 is behind the last pair read.
  frame();
  EXPECT_EQ(shown(), 7);
  EXPECT_EQ(peek32(kRecord + kRecScript), kScript + 6);
  EXPECT_EQ(peek32(kRecord + kRecTimer), 256u);
}

TEST_F(AnimInterpreter, SpeedZeroAddsTheStaleQuotient) {
  // The division by 0 leaves HI and LO; the timer gets the LO of the last division.
  start({5, 9, 6, 1});
  poke16(kRecord + kRecScriptSpeed, 0);
  ctx.lo = 0x340;
  ctx.hi = 0x1234;
  poke32(kRecord + kRecTimer, 0x20);
  frame();
  EXPECT_EQ(shown(), 5);
  EXPECT_EQ(peek32(kRecord + kRecTimer), 0x20u + 0x340 - 256);
  EXPECT_EQ(ctx.lo, 0x340u);
  EXPECT_EQ(ctx.hi, 0x1234u);
}

TEST_F(AnimInterpreter, NegativeSpeedPassesPairsAtOnce) {
  start({5, 1, 6, 4, 0, kCmdEnd});
  poke16(kRecord + kRecScriptSpeed, static_cast<u16>(-256));
  frame();
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(peek32(kRecord + kRecScript), 0u);
}

TEST_F(AnimInterpreter, RestartResetsTheRecordAndShowsADefaultScript) {
  default_scripts(3, 4);
  poke8(kRecord + kRecState, 3);
  random(0x0000000c);  // index 3 of 4
  for (u32 offset = 36; offset < 256; ++offset) poke8(kRecord + offset, 0xee);
  poke32(kRecord + kRecScript, 0);
  poke16(kRecord + kRecScriptSpeed, 256);
  poke32(kRecord + kRecTimeScaleBase, 0x01000100);
  poke32(kRecord + kRecTimer, 0);
  frame();
  EXPECT_EQ(calls_of(func_88005bdc).size(), 1u);
  const u32 script = kDefault + 0x400 * 3 + 16 * 3;
  EXPECT_EQ(shown(), 103);
  EXPECT_EQ(peek32(kRecord + kRecScript), script + 2);
  EXPECT_EQ(peek8(kRecord + 60), 96);
  EXPECT_EQ(peek8(kRecord + 61), 0xee);
  EXPECT_EQ(peek16(kRecord + 80), 255);
  EXPECT_EQ(peek16(kRecord + 82), 255);
  EXPECT_EQ(peek32(kRecord + 64), 0x01000100u);
  for (u32 word : {136u, 96u, 176u, 52u}) EXPECT_EQ(peek32(kRecord + word), 0u) << word;
  for (u32 half : {46u, 168u, 184u, 40u}) EXPECT_EQ(peek16(kRecord + half), 0u) << half;
  for (u32 byte : {44u, 170u, 148u, 192u, 204u, 139u, 28u}) EXPECT_EQ(peek8(kRecord + byte), 0u) << byte;
  // Untouched neighbours.
  for (u32 byte : {45u, 140u, 171u, 193u, 205u, 165u}) EXPECT_EQ(peek8(kRecord + byte), 0xee) << byte;
}

TEST_F(AnimInterpreter, RestartIndexesByTheMaskOfTheCount) {
  struct Case {
    u8 count;
    u32 random;
    u32 index;
  };
  const Case cases[] = {
      {1, 0xffffffff, 0}, {2, 0xffffffff, 1}, {2, 0xfffffffb, 0}, {3, 0xffffffff, 2},
      {3, 0x00000004, 0}, {4, 0x00000008, 2}, {4, 0xfffffff7, 1},
      // A count of 0 masks with (0 - 1) * 4: the random value itself picks the word.
      {0, 0x00000014, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << int{c.count} << " random " << c.random);
    default_scripts(2, c.count, 8);
    poke8(kRecord + kRecState, 2);
    random(c.random);
    poke32(kRecord + kRecScript, 0);
    poke32(kRecord + kRecTimer, 0);
    frame();
    EXPECT_EQ(shown(), 100 + c.index);
  }
}

// A default-script list that faults: the restart's load behind the random step that reads it
// reports its own pc, after the record's fields are reset.
TEST_F(AnimInterpreter, RestartListFaultsAtItsOwnLoad) {
  struct Case {
    const char* name;
    u32 list;
    Fault kind;
    u32 address;
    u32 pc;
  };
  const Case cases[] = {
      {"count byte outside the map", 0x00002000, Fault::BadAddress, 0x00002000, 0x88006764},
      {"script word misaligned", kLists + 2, Fault::AddressLoad, kLists + 6, 0x88006778},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kRecord + kRecState, 5);
    poke32(kDefaultScriptLists + 4 * 5, c.list);
    poke8(kLists + 2, 1);
    poke8(kRecord + 60, 0);
    poke32(kRecord + kRecScript, 0);
    poke32(kRecord + kRecTimer, 0);
    const harness::Result result = frame();
    ASSERT_TRUE(result.fault.has_value());
    EXPECT_EQ(result.fault->kind, c.kind);
    EXPECT_EQ(result.fault->address, c.address);
    EXPECT_EQ(result.fault->pc, c.pc);
    EXPECT_EQ(peek8(kRecord + 60), 96);
  }
}

TEST_F(AnimInterpreter, EndedScriptGetsADefaultOneAtTheNextCall) {
  default_scripts(0, 1);
  start({5, 1, 0, kCmdEnd});
  frame();
  EXPECT_EQ(shown(), 5);
  frame();
  EXPECT_EQ(peek32(kRecord + kRecScript), 0u);
  EXPECT_EQ(shown(), 5);  // frame and timer stay
  EXPECT_TRUE(calls_of(func_88005bdc).empty());
  frame();
  EXPECT_EQ(calls_of(func_88005bdc).size(), 1u);
  EXPECT_EQ(shown(), 100);
}

TEST_F(AnimInterpreter, ReturnToDefaultHoldsOrRestarts) {
  struct Case {
    const char* name;
    u8 zero_page, countdown, focus, flags, hold;
    u32 timer;  // after the call; 0xffffffff: restarted
  };
  const Case cases[] = {
      {"focus on the record: 8 frames", 1, 1, 16, 0, 0, 2048 - 256},
      {"focus on another record", 1, 1, 17, 0, 0, 0xffffffff},
      {"no countdown", 1, 0, 16, 0, 0, 0xffffffff},
      {"held by bit 4 and the hold countdown", 0, 1, 16, 0x10, 3, 0},
      {"bit 4 without a countdown", 0, 0, 0, 0x10, 0, 0xffffffff},
      {"a countdown without bit 4", 0, 0, 0, 0x20, 3, 0xffffffff},
  };
  default_scripts(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({9, 1, 0, kCmdToDefault});
    frame();
    poke8(0x88090049, c.zero_page);  // the zero page's byte 0x49
    poke8(kMatchFlashFlag, c.countdown);
    poke8(kFightFocusRecord, c.focus);
    poke8(kRecord + kRecFlags, c.flags);
    poke8(kRecord + kRecHoldCountdown, c.hold);
    poke8(kRecord + kRecContactFlags, 0x55);
    frame();
    if (c.timer == 0xffffffff) {
      EXPECT_EQ(shown(), 100);
      EXPECT_EQ(peek8(kRecord + kRecContactFlags), 0);
    } else {
      EXPECT_EQ(shown(), 9);
      EXPECT_EQ(peek32(kRecord + kRecTimer), c.timer);
      EXPECT_EQ(peek32(kRecord + kRecScript), kScript + 2);
      EXPECT_EQ(peek8(kRecord + kRecContactFlags), 0x55);
    }
  }
}

TEST_F(AnimInterpreter, WaitRunsAgainWithTheCommandsSinceThePair) {
  start({5, 1, 0, kCmdRecorder, 0, kCmdWaitOwn, 6, 1});
  poke16(kRecord + kRecAnimTableLength, 3);
  frame();
  EXPECT_TRUE(calls_of(func_88006c6c).empty());
  frame();
  frame();
  EXPECT_EQ(calls_of(func_88006c6c).size(), 2u);
  EXPECT_EQ(shown(), 5);
  EXPECT_EQ(peek32(kRecord + kRecScript), kScript + 2);
  poke16(kRecord + kRecAnimTableLength, 0);
  frame();
  EXPECT_EQ(calls_of(func_88006c6c).size(), 3u);
  EXPECT_EQ(shown(), 6);
  // The handler saw the command's registers.
  const harness::Call& call = calls_of(func_88006c6c).front();
  EXPECT_EQ(static_cast<u32>(call.reg(R::a1)), kScript + 2);
  EXPECT_EQ(call.reg(R::a0), kCmdRecorder);
  EXPECT_EQ(call.reg(R::a2), 4u * kCmdRecorder);
  EXPECT_EQ(static_cast<u32>(call.reg(R::t8)), 0x88006c6cu);
}

TEST_F(AnimInterpreter, JumpsContinueInTheSameFrame) {
  // At a multiple of 4 the target follows at +4; the script goes on there.
  start({5, 1, 0, kCmdNothing, 0, kCmdJump, 0, 0, 0, 0, 0, 0});
  poke32(kScript + 8, kScript + 0x40);
  write_bytes(kScript + 0x40, {7, 2});
  frame();
  frame();
  EXPECT_EQ(shown(), 7);
  EXPECT_EQ(peek32(kRecord + kRecScript), kScript + 0x42);
}

TEST_F(AnimInterpreter, BackEdgesCheckOnlyInTheFunctionsThatHoldTheirTarget) {
  // Two commands: the per-frame function holds the dispatch, so the fetch's branch back to it makes
  // its check; the fetch's own function does not, and its entry check is the one in front of the
  // dispatch.
  start({0, kCmdNothing, 0, kCmdNothing, 5, 1});
  service_everywhere();
  const harness::Result result = frame();
  ASSERT_FALSE(result.fault.has_value());
  EXPECT_EQ(shown(), 5);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88006670, 0x880067b0, 0x88006798, 0x88006e6c, 0x880067a8,
                                                  0x88006788, 0x88006798, 0x88006e6c, 0x880067a8}));
}

TEST_F(AnimInterpreter, DispatchLandsOnTheBlocksItsFunctionHoldsAndLeavesForTheOthers) {
  // The return-to-default command lies inside the interpreter, in front of the dispatch. The
  // per-frame function holds it: the dispatch lands on it in place, without an entry check. The
  // fetch's function, reached behind another command, does not: it continues in func_8800669c,
  // whose entry check is made.
  struct Case {
    const char* name;
    std::vector<u8> script;
    bool leaves;
  };
  const Case cases[] = {
      {"held by the per-frame function", {0, kCmdToDefault}, false},
      {"behind a command, in the fetch's function", {0, kCmdNothing, 0, kCmdToDefault}, true},
  };
  default_scripts(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.script);
    service_everywhere();
    const harness::Result result = frame();
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(shown(), 100);  // the default script, as the command restarts without a hold
    const bool checked = std::find(result.service_pcs.begin(), result.service_pcs.end(), 0x8800669cu) !=
                         result.service_pcs.end();
    EXPECT_EQ(checked, c.leaves);
  }
}

TEST_F(AnimInterpreter, TableWordWithoutAFunctionFaultsAtTheDispatch) {
  start({0, 9});
  command(9, 0x88123450);
  const harness::Result result = frame();
  ASSERT_TRUE(result.fault.has_value());
  EXPECT_EQ(result.fault->kind, Fault::Unsupported);
  EXPECT_EQ(result.fault->address, 0x88123450u);
}

TEST_F(AnimInterpreter, BadScriptPointerFaultsAtTheFetch) {
  poke32(kRecord + kRecScript, 0x00400000);
  poke32(kRecord + kRecTimer, 0);
  const harness::Result result = frame();
  ASSERT_TRUE(result.fault.has_value());
  EXPECT_EQ(result.fault->kind, Fault::BadAddress);
  EXPECT_EQ(result.fault->address, 0x00400000u);
  EXPECT_EQ(result.fault->pc, 0x880067a8u);
}

}  // namespace
