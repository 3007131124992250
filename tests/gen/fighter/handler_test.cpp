// The controlled-fighter handler: streaming, push target, input gate, warnings and drift, the
// hold exit, the variant, companions, trail and timers; latches, stun meter and presses, the
// combo's end, the state change, no energy, vertical motion and jump start; the move choices in
// priority order and the three entries.
#include <string>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace fighter_handler_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kMovement = 0x88120000;  // the movement record of character 2
constexpr u32 kDirectory = 0x88121000;  // the block directory of character 2
constexpr u32 kBuffer = 0x88200000;  // the stream's destination

// Fixture that runs one handler frame at a time with the routines it calls replaced by stubs.
// Stubs for the places where the handler leaves write their name to exit; the helper stubs append
// to log. A test seeds guest memory, calls frame(), then checks memory, exit, log and the
// registers recorded at each call. Guest memory carries over from one frame to the next within a
// test, so a loop over cases must reset whatever an earlier case changed.
class FighterHandler : public Motion {
 protected:
  std::string exit;  // where the handler ended
  // Helper names in call order for the latest frame only, since frame() clears it.
  std::vector<std::string> log;

  FighterHandler() {
    // These four end the handler's own work. Tests use the name left in exit to tell the normal
    // end in "state" from an early departure through "next", "start" or "change".
    for (const auto& [fn, name] : std::vector<std::pair<GuestFn, std::string>>{
             {func_8800384c, "state"}, {func_88003838, "start"}, {func_880021c8, "next"}, {func_8800794c, "change"}}) {
      const std::string n = name;
      stub(fn, [this, n](Context&) { exit = n; });
    }
    // Helpers that do nothing except log their name, so the memory effects a test sees come from
    // the handler itself. Nothing is really read from the disc or played, and a test must poke any
    // data such a helper would have produced.
    for (const auto& [fn, name] : std::vector<std::pair<GuestFn, std::string>>{
             {func_8802d940, "read"},     {func_880125d4, "flush"},    {func_88003e08, "sound"},
             {func_88005044, "companion"}, {func_8800700c, "init"},    {func_88005430, "cancel"},
             {func_88002f74, "bonus"},    {func_88007284, "stun"},     {func_88006598, "reaction"},
             {func_88003134, "special"},  {func_880085f4, "ground"},   {func_88008754, "clamp"},
             {func_880040f4, "service"},  {func_880063fc, "entry"},    {func_88006670, "script"},
             {func_8800655c, "alternate"}, {func_88003774, "jump"},    {func_88005c08, "lookup"},
             {func_88005d10, "gate"}}) {
      const std::string n = name;
      stub(fn, [this, n](Context&) { log.push_back(n); });
    }
    // The marker 0x777 in a0 lets RingOutAndJumpStart prove that the result of the vertical step
    // reaches the clamp call unchanged.
    stub(func_8800842c, [this](Context& c) {
      log.push_back("vertical");
      c.gpr[R::a0] = 0x777;
    });
    // Hands out record 9, well away from the two fighters' records 0 and 1, so the trail test can
    // tell what was written into the copy.
    stub(func_880053f4, [this](Context& c) {
      log.push_back("allocate");
      c.gpr[R::a2] = kit::sx32(record(9));
    });
    // The fixed result 4 in t8 is what the partner move test expects to see raised to 5 at the
    // next call.
    stub(func_880062e4, [this](Context& c) {
      log.push_back("order");
      c.gpr[R::t8] = 4;
    });
    // Same name in the log as in the list above, but with -1 left in a2 as the result of the
    // lookup.
    stub(func_88005c08, [this](Context& c) {
      log.push_back("lookup");
      c.gpr[R::a2] = kit::sx32(static_cast<u32>(-1));
    });
    // Any value other than 0 means time is left; with 0 the input gate closes and a stun ends at
    // once.
    poke32(kRoundTimer, 0x01020300);
    poke32(kMovementTables + 4 * 2, kMovement);
    poke32(kDisplayPassTable + 4 * 2, kDirectory);
    poke8(kCharacterVariantTable, 2);  // variant 0: character 2, colour 5
    poke8(kCharacterVariantTable + 1, 5);
    // Both fighters need a valid character byte and energy. The handler reloads kRecState from the
    // variant table, so 2 here agrees with entry 0 above, and it is the index behind the "+ 2" and
    // "4 * 2" offsets in the tests' tables. Zero energy would send a frame into the fall or stun
    // path.
    for (u32 n : {0u, 1u}) {
      poke8(record(n) + kRecState, 2);
      poke16(record(n) + kRecVitality, 30720);
    }
  }

  // Runs one frame for fighter gp, from the main entry unless another is given. Only exit and log
  // are cleared: the recorded calls keep adding up over a test, which is why the loops save a
  // count before the frame and compare with it afterwards. A fault prints its program counter in
  // hex.
  harness::Result frame(u32 gp = 0, GuestFn entry = func_8800271c) {
    exit.clear();
    log.clear();
    enter_record(gp);
    ctx.continuation = nullptr;
    harness::Result result = run(entry, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault) << std::hex << (result.fault ? result.fault->pc.value() : 0);
    return result;
  }
  bool logged(const std::string& name) const {
    for (const auto& l : log) {
      if (l == name) return true;
    }
    return false;
  }
  // The most recent call in the whole test, not just in this frame. The function must have been
  // called at least once, since back() on an empty list is undefined; check the count first where
  // a call is in doubt.
  const harness::Call& last(GuestFn fn) { return calls_of(fn).back(); }
  u32 own(u32 gp = 0) const { return record(gp); }
};

// Baseline for the other tests: with nothing pending only these four helpers run, in exactly this
// order, and k0 ends up holding the movement record of character 2.
TEST_F(FighterHandler, QuietFrameEndsInTheDecoder) {
  frame();
  EXPECT_EQ(exit, "state");
  EXPECT_EQ(log, (std::vector<std::string>{"vertical", "ground", "clamp", "service"}));
  EXPECT_EQ(reg32(R::k0), kMovement);
  EXPECT_EQ(peek32(kSavedInputWord), 0u);
}

TEST_F(FighterHandler, StreamsABlockAndRegistersItOnce) {
  // 75 sectors left from sector 1000 in chunks of 30 give reads of 30, 30 and 15, so the last
  // chunk is cut to what remains.
  poke32(own() + kRecAnimTableData, 1000);
  poke16(own() + kRecAnimTableLength, 75);
  poke8(own() + kRecStreamFirstChunk, 1);
  poke8(own() + kRecStreamChunkSectors, 30);
  poke32(own() + kRecStreamDestination, kBuffer);
  // The read is a stub, so the block's header has to be in the buffer beforehand: the id at byte 0
  // and an offset at +4.
  poke8(kBuffer, 7);  // the block's id
  poke32(kBuffer + 4, 0x40);
  const u32 counts[] = {30, 30, 15};
  u32 destination = kBuffer;
  u32 sector = 1000;
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    frame();
    const harness::Call& read = last(func_8802d940);
    EXPECT_EQ(static_cast<u32>(read.reg(R::t0)), destination);
    EXPECT_EQ(read.reg(R::a1), sector);
    EXPECT_EQ(read.reg(R::a2), counts[f]);
    EXPECT_EQ(static_cast<u32>(read.reg(R::ra)), 0x88002780u);
    // A sector is 512 bytes, so the first chunk moves the destination by 30 * 512 = 15360 bytes
    // while the sector number goes up by 30.
    destination += 512 * counts[f];
    sector += counts[f];
    EXPECT_EQ(peek32(own() + kRecStreamDestination), destination);
    EXPECT_EQ(peek32(own() + kRecAnimTableData), sector);
    // The count covers the whole test and stays at 2, so both flushes belong to the first chunk
    // and the later chunks add none.
    EXPECT_EQ(calls_of(func_880125d4).size(), 2u);
  }
  EXPECT_EQ(peek16(own() + kRecAnimTableLength), 0);
  // Id 7 picks slot 7 in two tables 800 bytes apart: the first gets the block's address, the
  // second that address plus the offset 0x40 from the header. The first-chunk flag is then 0, so
  // the block is registered once.
  EXPECT_EQ(peek32(kDirectory + 4 * 7), kBuffer);
  EXPECT_EQ(peek32(kDirectory + 800 + 4 * 7), kBuffer + 0x40);
  EXPECT_EQ(peek8(own() + kRecStreamFirstChunk), 0);
  // With the length at 0 a fourth frame issues no read.
  frame();
  EXPECT_EQ(calls_of(func_8802d940).size(), 3u);
}

TEST_F(FighterHandler, PushTarget) {
  // The offset is the table byte times the factor, shifted right by 12: 20 * 0x2000 gives 40. A
  // fighter at or right of the other gets other + offset as a plain number, 100 + 40 = 140. A
  // fighter to the left gets other - offset in the upper half, 200 - 10 = 190. Results are held
  // within 0 to 320: 5 - 100 becomes 0 and 310 + 100 becomes 320. A negative row writes 0 and
  // resets the row.
  const struct {
    s8 row;
    u16 own_x, other_x;
    s8 table;
    s32 factor;
    u32 expected;
  } cases[] = {
      {1, 100, 100, 10, 0x1000, 110},          {1, 100, 200, 10, 0x1000, 190u << 16},
      {2, 300, 100, 20, 0x2000, 140},          {1, 100, 300, 50, 0x1000, 250u << 16},
      {1, 10, 5, -100, 0x1000, 0},             {1, 300, 310, -100, 0x1000, 320u << 16},
      {-1, 100, 100, 10, 0x1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.row} << " " << c.own_x << " " << c.other_x);
    poke8(own() + kRecPushRow, static_cast<u8>(c.row));
    // A value that no case expects, so that an expected 0 must have been written by the handler.
    poke32(own() + kRecPushTarget, 0xdddd);
    poke16(own() + kRecScreenX, c.own_x);
    poke16(record(1) + kRecScreenX, c.other_x);
    // The factor comes from the other fighter's record, not from the fighter's own.
    poke32(record(1) + kRecDepth, static_cast<u32>(c.factor));
    if (c.row > 0) poke8(kPushRows + 12 * static_cast<u32>(c.row) + 2, static_cast<u8>(c.table));
    frame();
    EXPECT_EQ(peek32(own() + kRecPushTarget), c.expected);
    EXPECT_EQ(peek8(own() + kRecPushRow), c.row > 0 ? c.row : 0);
  }
}

TEST_F(FighterHandler, InputGate) {
  // A closed gate writes 0. Over raised ground the word is replaced by a walk instead: below
  // 0x9000 gives 0x100, 0x9000 gives nothing and 0xa000 gives 0x200. A scene flag of 31 leaves the
  // input alone and 32 takes it over; the scene walk then needs the hold, the other fighter as the
  // knocked-out one and a distance of at most 0xc000. The flag 90 row sets several closing
  // conditions at once to show that 90 overrides them.
  const struct {
    const char* what;
    u8 flag;
    u32 timer;
    u16 energy;
    u8 presses;
    u16 level;
    s32 distance;
    u8 hold, countdown, scene, scene_hold, knocked;
    s8 facing;
    u32 word;  // the input word afterwards (-1: unchanged)
  } cases[] = {
      {"normal play", 0, 1, 1, 0, 0, 0, 0, 0, 31, 0, 0, 2, 0xffffffff},
      {"flag 90 never", 90, 0, 0, 0, 1, 0, 1, 1, 40, 0, 0, 2, 0xffffffff},
      {"fight flag", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
      {"time up", 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
      {"no energy", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
      {"no energy, get-up presses", 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 0xffffffff},
      {"raised ground, near", 0, 1, 1, 0, 1, 0x8fff, 0, 0, 0, 0, 0, 2, 0x100},
      {"raised ground, middle", 0, 1, 1, 0, 1, 0x9000, 0, 0, 0, 0, 0, 2, 0},
      {"raised ground, far", 0, 1, 1, 0, 1, 0xa000, 0, 0, 0, 0, 0, 2, 0x200},
      {"hold flag", 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0},
      {"round end", 0, 1, 1, 0, 0, 0, 0, 5, 0, 0, 0, 2, 0},
      {"scene, no hold", 0, 1, 1, 0, 0, 0, 0, 0, 32, 0, 0, 2, 0},
      {"scene, knocked out", 0, 1, 1, 0, 0, 0, 0, 0, 32, 1, 0, 2, 0},
      {"scene, far", 0, 1, 1, 0, 0, 0xc001, 0, 0, 32, 1, 1, 2, 0},
      {"scene walk", 0, 1, 1, 0, 0, 0xc000, 0, 0, 32, 1, 1, -2, 0x200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke8(kFightFlag, c.flag);
    poke32(kRoundTimer, c.timer);
    poke16(own() + kRecVitality, c.energy);
    poke8(own() + kRecPressCount, c.presses);
    poke16(kGroundLevel, c.level);
    poke32(kFighterDistance, static_cast<u32>(c.distance));
    poke8(kFightHoldFlag, c.hold);
    poke8(kRoundEndCountdown, c.countdown);
    poke8(kSceneFlag, c.scene);
    poke8(kSceneFlagHold, c.scene_hold);
    poke8(kKnockedOutIndex, c.knocked);
    poke8(own() + kRecFacing, static_cast<u8>(c.facing));
    poke32(kPlayerInputTable, 0x00420042);
    poke32(kPlayerInputTable + 8, 0x33);
    frame();
    // The saved word is the input as it was before the gate, even where the gate then clears or
    // replaces it.
    EXPECT_EQ(peek32(kSavedInputWord), 0x00420042u);
    const u32 word = c.word == 0xffffffff ? 0x00420042u : c.word;
    EXPECT_EQ(peek32(kPlayerInputTable), word);
    // The word at +8 is cleared together with the input, but a walk put in by the handler leaves
    // it alone.
    EXPECT_EQ(peek32(kPlayerInputTable + 8), word == 0 ? 0u : 0x33u);
  }
}

TEST_F(FighterHandler, WarningsAndQueuedSound) {
  // The warning comes once, at 0x2000 or less on the first bar (5326) and at 0x100 on the second
  // (5323). The queued sound 9 follows only the second-bar warning and is then cleared; after the
  // first-bar warning, or with no warning at all, it stays queued.
  const struct {
    s16 energy;
    u8 warned, second_bar, queued;
    std::vector<u32> sounds;
  } cases[] = {
      {0x2001, 0, 0, 0, {}},          {0x2000, 0, 0, 9, {5326}},
      {0x2000, 1, 1, 9, {}},          {0x100, 0, 1, 9, {5323, 9}},
      {0x100, 0, 1, 0, {5323}},
  };
  for (const auto& c : cases) {
    poke16(own() + kRecVitality, static_cast<u16>(c.energy));
    poke8(own() + kRecWarningCount, c.warned);
    poke8(own() + kRecSecondBar, c.second_bar);
    poke8(kQueuedSound, c.queued);
    // Recorded calls add up over the cases, so only those from this index on belong to the current
    // frame.
    const std::size_t before = calls_of(func_88003e08).size();
    frame();
    std::vector<u32> sent;
    for (std::size_t i = before; i < calls_of(func_88003e08).size(); ++i) {
      sent.push_back(static_cast<u32>(calls_of(func_88003e08)[i].reg(R::a0)));
    }
    EXPECT_EQ(sent, c.sounds);
    EXPECT_EQ(peek8(own() + kRecWarningCount), c.sounds.empty() ? c.warned : 1);
    EXPECT_EQ(peek8(kQueuedSound), c.sounds.size() == 2 ? 0 : c.queued);
  }
}

TEST_F(FighterHandler, DriftByteAndTheHoldExit) {
  // 0x7e, 0x7f and 0x80 form a loop of three, advanced on even frame counts only; the frame with
  // counter 1 below leaves the byte as it is.
  poke8(own() + kRecDrift, 0x7e);
  std::vector<u8> seen;
  for (u32 f = 0; f < 6; ++f) {
    poke32(kFrameCounter, 2 * f);
    frame();
    seen.push_back(peek8(own() + kRecDrift));
  }
  EXPECT_EQ(seen, (std::vector<u8>{0x7f, 0x80, 0x7e, 0x7f, 0x80, 0x7e}));
  poke32(kFrameCounter, 1);
  frame();
  EXPECT_EQ(peek8(own() + kRecDrift), 0x7e);
  // Values outside the moving ranges must stay put. 0xc0 is among them, while 0xc4 further down
  // drops to 0xc3: that range counts down and comes to rest at 0xc0.
  for (u8 still : {0x00, 0x5f, 0xc0, 0xff, 0x21}) {
    poke32(kFrameCounter, 0);
    poke8(own() + kRecDrift, still);
    frame();
    EXPECT_EQ(peek8(own() + kRecDrift), still);
  }
  poke8(own() + kRecDrift, 0xc4);
  frame();
  EXPECT_EQ(peek8(own() + kRecDrift), 0xc3);
  // The hold exit: nothing after it runs.
  poke8(kFreezeCounter, 1);
  // Variant 0 would load character 2, so the state byte staying at 3 proves that the handler left
  // before the variant was applied.
  poke8(own() + kRecVariant, 0);
  poke8(own() + kRecState, 3);
  frame();
  EXPECT_EQ(exit, "next");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(peek8(own() + kRecState), 3);
}

TEST_F(FighterHandler, VariantAndItsEntry) {
  // The variant's low nibble selects a row of 16 bytes and its high nibble a pair in that row. For
  // 0x35 this is 16 * 5 + 2 * 3 = 86: the character byte, then the colour byte.
  poke8(kCharacterVariantTable + 16 * 5 + 2 * 3, 4);
  poke8(kCharacterVariantTable + 16 * 5 + 2 * 3 + 1, 0x44);
  poke8(own() + kRecVariant, 0x35);
  frame();
  EXPECT_EQ(peek8(own() + kRecState), 4);
  EXPECT_EQ(peek8(own() + kRecColourTable), 0x44);
  // Held 0x2a steps the low nibble and clears the high one: 0x35 becomes 0x06, and 0x3a wraps to
  // 0x00. Held 0x15 steps the high nibble and keeps the low one: 0x75 wraps to 0x05. The match is
  // exact, so 0x2b does nothing, and neither does 0x2a on frame 3, which is no multiple of 32.
  const struct {
    u32 frame;
    u16 held;
    u8 variant;
    u8 after;
  } cases[] = {{32, 0x2a, 0x3a, 0x00}, {64, 0x2a, 0x35, 0x06}, {0, 0x15, 0x75, 0x05},
               {3, 0x2a, 0x35, 0x35},  {0, 0x2b, 0x35, 0x35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.variant} << " " << c.held);
    poke32(kFrameCounter, c.frame);
    poke16(kPlayerInputTable, c.held);
    poke32(own() + kRecScript, 0x88100000);
    poke8(own() + kRecCharacterChange, 1);  // no effect on this entry
    // This entry takes the variant from v1 and stores it: the fourth case ends with 0x35 although
    // the third left 0x05 in the record.
    set32(R::v1, c.variant);
    frame(0, func_88002aa0);
    EXPECT_EQ(peek8(own() + kRecVariant), c.after);
    // Only the 0x2a step clears the script; the 0x15 step keeps it running.
    EXPECT_EQ(peek32(own() + kRecScript), c.held == 0x2a && c.frame % 32 == 0 ? 0u : 0x88100000u);
    poke8(own() + kRecCharacterChange, 0);
  }
}

TEST_F(FighterHandler, CompanionsTrailAndTimers) {
  // Character 8 for this test, with the colour byte 5 from the setup still next to it.
  poke8(kCharacterVariantTable, 8);
  poke8(own() + kRecCompanionCount, 2);
  poke8(own() + kRecTrailCountdown, 3);
  poke32(own() + kRecColourTable, 0x11223344);
  poke32(own() + kRecFrame, 0x55);
  // Most counters start just above their end, so that a single frame shows both the step and what
  // happens when it runs out.
  poke16(own() + kRecAirCounter, 2);
  poke8(own() + kRecDriveFrames, 1);
  poke16(own() + kRecSpeed, 100);
  poke16(own() + kRecSpeedStep, static_cast<u16>(-40));
  poke8(own() + kRecHitParameter, 1);
  poke8(own() + kRecContactFlags, 1);
  poke8(own() + kRecSpecialFlag, 1);
  poke8(own() + kRecExhaustionHold, 5);
  poke8(own() + kRecWallCountdown, 5);
  poke8(own() + kRecJumpCooldown, 5);
  poke8(own() + kRecSpecialPhase, 0);
  poke8(own() + kRecBonusCountdown, 2);
  poke32(own() + kRecScore, 1000);
  frame();
  ASSERT_EQ(calls_of(func_88005044).size(), 1u);
  EXPECT_EQ(last(func_88005044).reg(R::t1), 3u);
  EXPECT_EQ(peek8(own() + kRecCompanionCount), 3);
  EXPECT_EQ(peek8(own() + kRecTrailCountdown), 2);
  ASSERT_EQ(calls_of(func_8800700c).size(), 1u);
  EXPECT_EQ(static_cast<u32>(last(func_8800700c).reg(R::s5)), own());
  EXPECT_EQ(last(func_8800700c).reg(R::a3), 31u);
  EXPECT_EQ(peek8(record(9) + kRecCharacter), 8);
  // The low byte 0x44 was first replaced by the variant's colour 5; the copy then carries 5 with
  // bit 7 set, 0x85, and the upper three bytes unchanged.
  EXPECT_EQ(peek32(record(9) + kRecColourTable), 0x11223385u);  // colour byte 5 from the variant
  EXPECT_EQ(peek32(record(9) + kRecFrame), 0x55u);
  EXPECT_EQ(peek8(record(9) + kRecParent), 20);
  EXPECT_EQ(peek16(own() + kRecAirCounter), 20);  // 1 after the count, then 20 on the ground
  EXPECT_EQ(peek8(own() + kRecDriveFrames), 0);
  EXPECT_EQ(peek16(own() + kRecSpeed), 0);  // 60 at the drift's end: stopped
  EXPECT_EQ(peek8(own() + kRecHitParameter), 0);
  EXPECT_EQ(peek8(own() + kRecContactFlags), 0);
  EXPECT_EQ(peek8(own() + kRecExhaustionHold), 5);  // held while stunned
  EXPECT_EQ(peek8(own() + kRecWallCountdown), 4);
  EXPECT_EQ(peek8(own() + kRecJumpCooldown), 4);
  EXPECT_EQ(peek8(own() + kRecBonusCountdown), 1);
  // A running bonus countdown adds 500 to the score in this frame.
  EXPECT_EQ(peek32(own() + kRecScore), 1500u);
  frame();  // no companion past 3; the trail's odd frame makes no copy
  EXPECT_EQ(calls_of(func_88005044).size(), 1u);
  EXPECT_EQ(calls_of(func_8800700c).size(), 1u);
}

TEST_F(FighterHandler, StunMeterAndPresses) {
  // An unstunned meter drops by 1 a frame. While stunned each press takes 3 more: 0x0023 has three
  // bits set, so 100 - 1 - 9 = 90. A stun ends when the meter reaches 70, so 71 goes straight to
  // 0, and time up ends it at any value. During a get-up the frame costs 2 instead of 1. Only bits
  // 0 to 9 count as presses.
  const struct {
    const char* what;
    u8 stunned;
    u32 timer;
    u8 get_up;
    u16 presses;
    u16 meter;
    u16 meter_after;
    bool ends;
  } cases[] = {
      {"not stunned", 0, 1, 0, 0, 5, 4, false},
      {"not stunned, to 0", 0, 1, 0, 0, 1, 0, true},
      {"three presses", 1, 1, 0, 0x0023, 100, 90, false},
      {"stun ends at 70", 1, 1, 0, 0, 71, 0, true},
      {"time up", 1, 0, 0, 0x3ff, 100, 0, true},
      {"get-up, no press", 1, 1, 5, 0, 100, 98, false},
      {"get-up, bit 10 is no press", 1, 1, 5, 0x400, 100, 98, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke8(own() + kRecSpecialFlag, c.stunned);
    poke32(kRoundTimer, c.timer);
    poke8(own() + kRecPressCount, c.get_up);
    poke16(kPlayerInputTable + 2, c.presses);
    poke16(own() + kRecSpecialCountdown, c.meter);
    poke32(own() + kRecTimer, 0x10000);
    poke32(own() + kRecScript, 0x88100000);
    // Both flag bytes are cleared so that no latch appears to have ended, which would alter the
    // meter by another path.
    poke8(own() + kRecFlags, 0);
    poke8(own() + kRecPrevFlags, 0);
    frame();
    EXPECT_EQ(peek16(own() + kRecSpecialCountdown), c.meter_after);
    EXPECT_EQ(peek8(own() + kRecSpecialFlag), c.ends ? 0 : c.stunned);
    // Only the end of a real stun loads a new script; a plain meter running down to 0 leaves the
    // script alone.
    const bool stun_script = c.ends && c.stunned;
    EXPECT_EQ(peek32(own() + kRecScript), stun_script ? 0u : 0x88100000u);  // stun-end scripts read 0
  }
  // Three presses: three frames each off the timer.
  poke8(own() + kRecSpecialFlag, 1);
  poke32(kRoundTimer, 1);
  poke8(own() + kRecPressCount, 0);
  poke16(kPlayerInputTable + 2, 0x0007);
  poke16(own() + kRecSpecialCountdown, 100);
  poke32(own() + kRecTimer, 0x10000);
  frame();
  // Three presses of three frames each, at 256 units a frame: 3 * 3 * 256 = 2304.
  EXPECT_EQ(peek32(own() + kRecTimer), 0x10000u - 2304);
}

// Pins the timing of the press loop: 4 cycles for each set bit among the ten that count, so 0x3ff
// costs 40. The meter starts at 200 because ten presses leave 200 - 1 - 30 = 169, well above 70;
// the stun goes on and both runs take the same path otherwise.
TEST_F(FighterHandler, PressLoopCyclesPerBit) {
  auto cycles = [&](u16 presses) {
    poke8(own() + kRecSpecialFlag, 1);
    poke8(own() + kRecPressCount, 0);
    poke16(own() + kRecSpecialCountdown, 200);
    poke16(kPlayerInputTable + 2, presses);
    return frame().cycles;
  };
  const u64 none = cycles(0);
  EXPECT_EQ(cycles(0x001) - none, 4u);
  EXPECT_EQ(cycles(0x3ff) - none, 40u);
  EXPECT_EQ(cycles(0x400) - none, 0u);
}

TEST_F(FighterHandler, GetUpAndFailedGetUp) {
  for (const u32 gp : {0u, 1u}) {
    SCOPED_TRACE(gp);
    const u32 r = own(gp);
    poke8(r + kRecSpecialFlag, 1);
    // 85 presses plus the one in this frame are enough to get up. Energy returns as 256 and the
    // frame still goes on to the normal end.
    poke8(r + kRecPressCount, 85);
    poke16(r + kRecVitality, 0);
    poke16(r + kRecSpecialCountdown, 300);
    // Inputs lie 4 bytes apart per fighter with the presses at +2, whereas the two bar tables
    // below use 2 bytes per fighter. Running both fighters catches a wrong stride.
    poke16(kPlayerInputTable + 4 * gp + 2, 0x0001);
    poke32(r + kRecScript, 0x88100000);
    poke16(kBarFlashRecords + 2 * gp, 0);
    poke16(kSpecialCountdownByte + 2 * gp, 0);
    frame(gp);
    EXPECT_EQ(peek16(r + kRecVitality), 256);
    EXPECT_EQ(peek32(r + kRecStunCounter), 0u);
    EXPECT_EQ(peek32(r + kRecScript), 0u);
    EXPECT_EQ(peek16(kBarFlashRecords + 2 * gp), 127);
    EXPECT_EQ(peek16(kSpecialCountdownByte + 2 * gp), 0);
    const auto& sounds = calls_of(func_88003e08);
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[sounds.size() - 2].reg(R::a0), 3156u);
    EXPECT_EQ(sounds.back().reg(R::a0), 1156u);
    EXPECT_EQ(exit, "state");
    EXPECT_TRUE(logged("vertical"));
  }
  // The meter runs out first: the press count marks 0x88088520 and the fighter falls.
  poke8(own() + kRecSpecialFlag, 1);
  poke8(own() + kRecPressCount, 30);
  poke16(own() + kRecVitality, 0);
  poke8(own() + kRecSecondBar, 1);
  // 72 - 2 = 70 is the end of the stun with only 30 presses made. That count is copied to both
  // hold bytes, and the fall uses the reaction stored for character 2.
  poke16(own() + kRecSpecialCountdown, 72);
  poke16(kPlayerInputTable + 2, 0);
  poke8(kFallingReactions + 2, 61);
  frame();
  EXPECT_EQ(peek8(kFightHoldFlag), 30);
  EXPECT_EQ(peek8(kTimerHoldByte), 30);
  EXPECT_EQ(last(func_88006598).reg(R::a2), 61u);
  EXPECT_EQ(peek8(own() + kRecContactFlags), 224);
  EXPECT_EQ(peek8(kFrontRecordRequest), 0x80);
}

TEST_F(FighterHandler, EndOfTheLatchPhase) {
  // The other fighter's combo fields are cleared in each case, but the bonus needs a count of 3.
  // It also tames the meter: 500 - 1 = 499, halved to 249 and capped at 150, so that case does not
  // turn dizzy. Without the bonus, 341 becomes 340 and brings on the stun with reaction 46.
  const struct {
    const char* what;
    u8 count;
    u16 meter;
    u8 change;
    bool bonus;
    bool dizzy;
  } cases[] = {
      {"combo of 3", 3, 500, 0, true, false},
      {"combo of 2", 2, 200, 0, false, false},
      {"meter high", 2, 341, 0, false, true},
      {"state change", 0, 0, 6, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The phase ends on the frame where bit 4 is in the previous flags but no longer in the
    // current ones.
    poke8(own() + kRecPrevFlags, 0x10);  // bit 4 was set last frame
    poke8(own() + kRecFlags, 0);
    poke8(record(1) + kRecCount, c.count);
    poke8(record(1) + kRecEntryParam2, 9);
    poke16(record(1) + kRecComboMark, 9);
    poke16(own() + kRecSpecialCountdown, c.meter);
    poke8(own() + kRecSpecialFlag, 0);
    poke8(own() + kRecCharacterChange, c.change);
    poke8(own() + kRecSavedColourTable, 0x21);
    const std::size_t bonuses = calls_of(func_88002f74).size();
    const std::size_t stuns = calls_of(func_88007284).size();
    frame();
    EXPECT_EQ(peek8(own() + kRecPrevFlags), 0);
    EXPECT_EQ(peek8(record(1) + kRecCount), 0);
    EXPECT_EQ(peek8(record(1) + kRecEntryParam2), 0);
    EXPECT_EQ(peek16(record(1) + kRecComboMark), 0);
    ASSERT_EQ(calls_of(func_88002f74).size(), bonuses + (c.bonus ? 1 : 0));
    if (c.bonus) {
      EXPECT_EQ(static_cast<u32>(last(func_88002f74).reg(R::t2)), record(1));
      EXPECT_EQ(last(func_88002f74).reg(R::gp), 0u);
      EXPECT_EQ(last(func_88002f74).reg(R::a3), 3u);
      EXPECT_EQ(peek16(own() + kRecSpecialCountdown), 150);  // 499 halved, capped
    }
    EXPECT_EQ(calls_of(func_88007284).size(), stuns + (c.dizzy ? 1 : 0));
    if (c.dizzy) {
      EXPECT_EQ(last(func_88006598).reg(R::a2), 46u);
    }
    if (c.change != 0) {
      // The state change does not come back: nothing after it runs.
      EXPECT_EQ(exit, "change");
      EXPECT_EQ(last(func_8800794c).reg(R::a3), 6u);
      EXPECT_EQ(last(func_8800794c).reg(R::a2), 74u);
      EXPECT_EQ(static_cast<u32>(last(func_8800794c).reg(R::ra)), 0x88003100u);
      EXPECT_FALSE(logged("vertical"));
    } else {
      EXPECT_EQ(exit, "state");
    }
  }
}

TEST_F(FighterHandler, NoEnergy) {
  // The timed stun with reaction 46 needs all three: the second bar, a halt word of 0 and no
  // presses counted. If one is missing the fighter falls with the reaction from the table, 60
  // here.
  const struct {
    const char* what;
    u8 second_bar;
    u16 halt;
    u8 presses;
    bool special;
  } cases[] = {{"first bar: falls", 0, 0, 0, false},
               {"second bar: the timed special state", 1, 0, 0, true},
               {"special mode: falls", 1, 1, 0, false},
               {"press count: falls", 1, 0, 7, false}};
  poke8(kFallingReactions + 2, 60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke16(own() + kRecVitality, 0);
    poke8(own() + kRecSecondBar, c.second_bar);
    poke16(kFightHaltWord, c.halt);
    poke8(own() + kRecPressCount, c.presses);
    poke8(own() + kRecSpecialFlag, 0);
    poke16(own() + kRecSpecialCountdown, 0);
    poke8(kTimerHoldByte, 0);
    frame();
    EXPECT_EQ(logged("special"), c.special);
    EXPECT_EQ(logged("stun"), c.special);
    EXPECT_EQ(last(func_88006598).reg(R::a2), c.special ? 46u : 60u);
    // The press count is copied to the timer hold byte, so 7 in the last case and 0 in the others.
    EXPECT_EQ(peek8(kTimerHoldByte), c.presses);
    EXPECT_TRUE(logged("vertical"));
  }
}

TEST_F(FighterHandler, RingOutAndJumpStart) {
  // With index 0 this fighter is the one outside: the ground step is skipped, the clamp gets the
  // limit 0xff000000 and bit 1 of the out flags is set.
  poke8(kArenaOutFlag, 1);
  poke8(kArenaOutIndex, 0);
  frame();
  EXPECT_FALSE(logged("ground"));
  EXPECT_EQ(static_cast<u32>(last(func_88008754).reg(R::a2)), 0xff000000u);
  EXPECT_EQ(last(func_88008754).reg(R::a0), 0x777u);
  EXPECT_EQ(peek8(own() + kRecOutFlags) & 2, 2);
  poke8(kArenaOutFlag, 0);

  // Jump entries at +8 (straight), +16 (towards the other fighter), +24 (away).
  for (u32 e = 1; e <= 3; ++e) {
    poke16(kMovement + 8 * e, static_cast<u16>(0x100 * e));
    poke16(kMovement + 8 * e + 2, static_cast<u16>(-5 * static_cast<s32>(e)));
    poke16(kMovement + 8 * e + 4, static_cast<u16>(7 * e));
    poke8(kMovement + 8 * e + 6, static_cast<u8>(30 + e));
  }
  // 0x40 starts the jump; 0x200 and 0x100 give it a side. Whether that is towards or away depends
  // on where the other fighter is: 0x140 picks entry 3 with the other at +0x1000 but entry 2 with
  // it at -0x1000. 0x80 alone starts nothing.
  const struct {
    u16 held;
    s32 other_x;
    u32 entry;
  } cases[] = {{0x40, 0, 1}, {0x240, 0x1000, 2}, {0x140, 0x1000, 3}, {0x140, -0x1000, 2}, {0x80, 0, 0}};
  poke32(kDirectionX, 0x11);
  poke32(kDirectionY, 0x22);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.held << " " << c.other_x);
    poke16(kPlayerInputTable, c.held);
    // Filled with ones so that the 63 written at the jump start can be told from an untouched
    // mask.
    poke16(own() + kRecButtonMask, 0xffff);
    poke32(record(1) + kRecAxisPosition, static_cast<u32>(c.other_x));
    const std::size_t entries = calls_of(func_880063fc).size();
    frame();
    ASSERT_EQ(calls_of(func_880063fc).size(), entries + (c.entry != 0 ? 1 : 0));
    if (c.entry == 0) continue;
    EXPECT_EQ(last(func_880063fc).reg(R::a2), 30 + c.entry);
    EXPECT_EQ(static_cast<s32>(peek32(own() + kRecVelocity)), -5 * static_cast<s32>(c.entry));
    EXPECT_EQ(peek32(own() + kRecGravity), 7 * c.entry);
    EXPECT_EQ(peek16(own() + kRecSpeed), 0x100 * c.entry);
    EXPECT_EQ(peek16(own() + kRecButtonMask), 63);
    EXPECT_EQ(peek16(own() + kRecButtonMask + 2), 63);
    EXPECT_EQ(peek32(own() + kRecDirectionY), 0x22u);
  }
}

TEST_F(FighterHandler, MoveChoicesInPriorityOrder) {
  // The stored button move, over the queued script; then the queued script; then a queued
  // entry, which leaves for the move start.
  poke16(own() + kRecBranchCondition, 0x0010);
  poke16(own() + kRecPressed, 0x0010);
  poke32(own() + kRecBranchScript, 0x88100100);
  poke32(own() + kRecPendingScript, 0x88100200);
  poke8(own() + kRecFlags, 0x40);
  poke8(own() + kRecQueuedMove, 9);
  // Holding down only postpones the stored move. Its condition and script survive this frame and
  // are used in the next one without being poked again.
  poke16(kPlayerInputTable, 0x0080);  // down held: the stored move waits
  frame();
  EXPECT_EQ(peek32(own() + kRecScript), 0x88100200u);
  EXPECT_EQ(exit, "state");
  poke16(kPlayerInputTable, 0);
  // The queued script is put back, since the frame above used it up. Now that both are ready the
  // stored move wins, and starting it also drops the queued script.
  poke32(own() + kRecPendingScript, 0x88100200);
  frame();
  EXPECT_EQ(peek32(own() + kRecScript), 0x88100100u);
  EXPECT_EQ(peek32(own() + kRecBranchCondition), 0u);
  EXPECT_EQ(peek32(own() + kRecPendingScript), 0u);
  // With both scripts gone the queued entry 9, untouched by the two frames before, gets its turn:
  // it is passed in a2, cleared, and the handler leaves through "start".
  frame();
  EXPECT_EQ(exit, "start");
  EXPECT_EQ(reg32(R::a2), 9u);
  EXPECT_EQ(peek8(own() + kRecQueuedMove), 0);
}

TEST_F(FighterHandler, StoredDistanceMove) {
  poke8(kContactWidths + 2, 16);
  // The limit is the contact width 16 plus the 0x40 in the condition word, 80 in units of 256: 79
  // starts the move and 80 does not. With the other fighter on the side the fighter is not facing,
  // the move starts at 80 as well.
  const struct {
    s32 distance;
    s32 other_x;
    bool starts;
  } cases[] = {{79 << 8, 0x1000, true}, {80 << 8, 0x1000, false}, {80 << 8, -0x1000, true}};
  for (const auto& c : cases) {
    // Set again for each case because a started move uses up the stored condition.
    poke16(own() + kRecBranchCondition, 0x8040);
    poke32(own() + kRecBranchScript, 0x88100100);
    poke32(own() + kRecScript, 0);
    poke8(own() + kRecFacing, 2);
    poke32(kFighterDistance, static_cast<u32>(c.distance));
    poke32(record(1) + kRecAxisPosition, static_cast<u32>(c.other_x));
    frame();
    EXPECT_EQ(peek32(own() + kRecScript), c.starts ? 0x88100100u : 0u) << c.distance;
  }
}

TEST_F(FighterHandler, AerialLandingAndPartnerMove) {
  poke32(kAerialLandingScripts + 8, 0x88100300);
  // Landing stage 1 moves on to 2 and takes the script in slot 2 of the table, at +8, for
  // character 2.
  poke16(own() + kRecLanding, 1);
  poke32(own() + kRecAboveGround, 2048);
  frame();
  EXPECT_EQ(peek16(own() + kRecLanding), 2);
  EXPECT_EQ(peek32(own() + kRecScript), 0x88100300u);
  EXPECT_TRUE(logged("cancel"));
  EXPECT_TRUE(logged("script"));

  // The partner move: left held with the facing +2, pair 1 of character 2's table; the same
  // move is not started twice in a row.
  poke32(own() + kRecAboveGround, 0);
  poke32(kPartnerMoveTables + 8, 0x88122000);
  poke8(0x88122002, 17);
  poke8(0x88122003, 18);
  // 0x100 takes the first byte of pair 1, and adding down (0x80) takes the second. The repeated
  // 0x180 starts nothing because 18 is still recorded as the last follow-up, and 0x200 is the
  // wrong direction for this facing.
  const struct {
    u16 held;
    s32 started;  // -1 none
  } cases[] = {{0x100, 17}, {0x180, 18}, {0x180, -1}, {0x200, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    poke8(own() + kRecLink, 5);
    poke8(own() + kRecLinkCountdown, 2);
    poke8(own() + kRecFollowUpIndex, 1);
    poke8(own() + kRecFacing, 2);
    poke16(own() + kRecButtonMask, 0);
    poke16(kPlayerInputTable, c.held);
    const std::size_t starts = calls_of(func_8800655c).size();
    frame();
    EXPECT_EQ(peek8(own() + kRecLinkCountdown), 1);
    EXPECT_EQ(exit, "state");
    ASSERT_EQ(calls_of(func_8800655c).size(), starts + (c.started >= 0 ? 1 : 0));
    if (c.started < 0) continue;
    EXPECT_EQ(last(func_880062e4).reg(R::s0), 1u);
    EXPECT_EQ(last(func_8800655c).reg(R::t8), 5u);  // the lookup's 4, plus 1
    EXPECT_EQ(last(func_8800655c).reg(R::a2), static_cast<u32>(c.started));
    EXPECT_EQ(peek8(own() + kRecFollowUp), c.started);
    // The mask left behind depends on down being held: 127 with it, 255 without.
    EXPECT_EQ(peek16(own() + kRecButtonMask), c.held & 0x80 ? 127 : 255);
  }
  // The countdown runs out: the partner reference is cleared.
  poke8(own() + kRecLinkCountdown, 1);
  frame();
  EXPECT_EQ(peek32(own() + kRecLink), 0u);
}

TEST_F(FighterHandler, RoundEndPose) {
  poke8(kPosesDecided + 2, 40);
  poke8(kPosesOther + 2, 41);
  // End state 8 gives fighter 1 the decided pose, 40. Fighter 0 gets the other pose, 41, only once
  // a result kind is set, and state 9 gives 41 to fighter 1 as well. Without the table flag, or
  // over raised ground, no pose starts and the decoder runs as usual.
  const struct {
    const char* what;
    u32 gp;
    u8 end_state, result_kind, table_flag, fight_flag;
    u16 level;
    s32 pose;  // -1 the decoder
    u32 target;
  } cases[] = {
      {"the decided fighter", 1, 8, 0, 1, 0, 0, 40, 0x880063ec},
      {"the other, nothing to show", 0, 8, 0, 1, 90, 0, -1, 0},
      {"the other after a loser was chosen", 0, 8, 1, 1, 1, 0, 41, 0x880063fc},
      {"a draw", 1, 9, 2, 1, 0, 0, 41, 0x880063ec},
      {"no table", 1, 8, 0, 0, 90, 0, -1, 0},
      {"raised ground", 1, 8, 0, 1, 90, 1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke8(kRoundEndCountdown, 190);
    poke8(kRoundEndState, c.end_state);
    poke8(kFightResultKind, c.result_kind);
    poke8(kFightTableFlag, c.table_flag);
    poke8(kFightFlag, c.fight_flag);
    poke16(kGroundLevel, c.level);
    // A press of button bit 3, which t0 = gp + 8 allows (flag 90 keeps the input as it is).
    poke8(kPlayerInputTable + 4 * c.gp + 2, 0x08);
    // Both counts are taken before the frame, because exit is "state" either way and only a new
    // call tells the pose from the decoder.
    const std::size_t jumps = calls_of(func_88003774).size();
    const std::size_t lookups = calls_of(func_88005c08).size();
    frame(c.gp);
    if (c.pose >= 0) {
      ASSERT_EQ(calls_of(func_88003774).size(), jumps + 1);
      EXPECT_EQ(last(func_88003774).reg(R::a2), static_cast<u32>(c.pose));
      EXPECT_EQ(static_cast<u32>(last(func_88003774).reg(R::t2)), c.target);
      EXPECT_EQ(static_cast<u32>(last(func_88003774).reg(R::ra)), 0x8800376cu);
    } else {
      // The decoder gets t0 = gp + 8 in this frame, also over a raised ground.
      ASSERT_EQ(calls_of(func_88005c08).size(), lookups + 1);
      EXPECT_EQ(last(func_88005c08).reg(R::t0), c.gp + 8);
    }
    EXPECT_EQ(exit, "state");
    // Cleared so that the press does not carry into a later case for the same fighter.
    poke8(kPlayerInputTable + 4 * c.gp + 2, 0);
  }
}

TEST_F(FighterHandler, TheEntriesJoinTheMainPath) {
  // 0x88002a00: a press of button bit 10 toggles byte +2 with sound 313.
  poke16(kPlayerInputTable + 2, 0x400);
  frame(0, func_88002a00);
  EXPECT_EQ(peek8(own() + kRecToggleByte), 1);
  EXPECT_EQ(last(func_88003e08).reg(R::a0), 313u);
  EXPECT_EQ(exit, "state");
  poke16(kPlayerInputTable + 2, 0);
  // The same stun case through the three entries.
  for (GuestFn entry : {func_8800271c, func_88002a00, func_88002aa0}) {
    poke8(own() + kRecSpecialFlag, 1);
    poke8(own() + kRecPressCount, 0);
    poke16(own() + kRecSpecialCountdown, 100);
    poke16(kPlayerInputTable + 2, 0x0003);
    // The last entry reads the variant from v1; 0 selects character 2 again, which is what the
    // state byte check relies on.
    set32(R::v1, 0);
    frame(0, entry);
    EXPECT_EQ(peek16(own() + kRecSpecialCountdown), 93);
    EXPECT_EQ(peek8(own() + kRecState), 2);
    EXPECT_EQ(exit, "state");
  }
}

}  // namespace
