// Sequence steps: the loader over synthetic step, rectangle and script tables with its streams
// read from a synthetic disk by the real stream loads and IDE driver; the cue player against a
// recorder of the sound command; the stopwatch against Count as it follows guest time.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/shell.h"

namespace shell_step_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Three groups of tests cover what happens when a sequence step is loaded and then played. The
// loader tests build a step entry, load it by number and check the words it leaves for the
// players: script, cue table, rectangle, stopwatch period and stream slots. The cue tests call the
// player again and again, with the frame counter in guest memory carrying the position from one
// call to the next. The stopwatch tests set a start and a period and look at how long the routine
// waits, with and without a timer interrupt. State that a routine must reset is given a non-zero
// value first, so a zero afterwards can come only from the run.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;

using shell_test::disk_word;
using shell_test::make_disk;

// The stubbed stream opener returns this in v0, and it has to turn up as the step's frame total.
constexpr u32 kOpenedFrames = 0x0123;

class ShellStepLoad : public GuestTest {
 protected:
  // The highest directory entry, 11, covers sectors 110 and 111, so 128 sectors hold all the runs
  // set up below.
  VorthBoard disk{make_disk(128), {}};

  void SetUp() override {
    ctx.io = &disk;
    schedule(ctx);
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(func_8802d8d0).fault);  // the driver's geometry
    // Directory entry e: two sectors from LBA 10 e.
    for (u32 e = 0; e < 12; ++e) write_words(kStreamDirectory + 16 * e, {10 * e, 2, 0, 0});
    // Ten scripts, 0x100 bytes apart, for steps 87 to 96; entry 9 is 0x88300900.
    for (u32 k = 0; k < 10; ++k) poke32(kStepScriptTable + 4 * k, 0x88300000 + 0x100 * k);
    // Rectangle 3 is stored as x0 = 10, y0 = 20, x1 = 300, y1 = 200, with the first of each pair
    // in the low halfword. The step entries below all choose this rectangle.
    write_words(kStepRectTable + 8 * 3, {20u << 16 | 10u, 200u << 16 | 300u});
    stub(func_88031170, [](Context& c) { c.gpr[R::v0] = kOpenedFrames; });
    stub(func_88029494);  // keeps a1, as the real copy does
  }

  // Step n with the given flags and first stream entry; its other words distinct.
  void step(u32 n, u16 flags, u16 first_stream) {
    // An entry is seven words: flags in the low half of the first and the first stream in its high
    // half, then stopwatch period, cue table, script, mode, rectangle number and parameter.
    write_words(kSequenceStepTable + 28 * n,
                {u32{first_stream} << 16 | flags, 833333, 0x88310000, 0x88320000, 0x44, 3, 0x88330000});
  }

  Result load(u32 n) {
    // The registers are set for each load, since the geometry run and earlier loads may have left
    // others behind.
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    set32(R::a0, n);
    return run(func_88029200);
  }
};

TEST_F(ShellStepLoad, TableStepsTakeTheirScriptFromTheTableWhileItIsOn) {
  struct Case {
    u32 step;
    u8 table_off;
    u32 script, mode, param;
  };
  // The script comes from table entry step - 87. Such a step also gets mode 10 and parameter 0 in
  // place of its own words. Steps 86 and 97 lie just outside the range and keep 0x44 and
  // 0x88330000, as does step 87 when the table is off.
  const Case cases[] = {
      {87, 0, 0x88300000, 10, 0},        // table entry 0
      {96, 0, 0x88300900, 10, 0},        // table entry 9
      {87, 1, 0x88320000, 0x44, 0x88330000},  // the table switched off
      {86, 0, 0x88320000, 0x44, 0x88330000},
      {97, 0, 0x88320000, 0x44, 0x88330000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " off " << int{c.table_off});
    step(c.step, 0, 0);
    poke8(kScriptTableOff, c.table_off);
    // The typer's progress is made non-zero so that the zeros checked below prove the load
    // restarted it.
    poke32(kTyperRevealCount, 0xffffffff);
    poke16(kTyperLinesDone + 2, 0xffff);
    const Result r = load(c.step);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(kTyperState), c.script);
    EXPECT_EQ(peek32(kTyperRevealCount), 0u);
    EXPECT_EQ(peek16(kTyperLinesDone + 2), 0u);
    EXPECT_EQ(peek32(kStepModeWord), c.mode);
    EXPECT_EQ(peek32(kStepParamWord), c.param);
    EXPECT_EQ(peek16(kStepIndex), c.step);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(ShellStepLoad, LoadsEachStreamIntoItsSlotAndOpensTheFirst) {
  struct Case {
    u16 flags;
    u32 streams;
    u8 more_flag, more_count, prep_mode;
  };
  // The low three bits of the flags count the further streams and the bits above give the page
  // mode. 0x000b is 1 << 3 | 3: mode 1 and three more streams, four in all. 0x07f8 >> 3 gives mode
  // 0xff with one stream.
  const Case cases[] = {
      {0x000b, 4, 1, 3, 1},
      {0x0010, 1, 0, 0, 2},
      {0x07f8, 1, 0, 0, 0xff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    // All five slots are marked, one more than the largest case fills, so a load into a slot too
    // many shows.
    for (u32 k = 0; k < 5; ++k) poke32(kPictureStreamBuffer + k * 0x80000, 0xdeadbeef);
    step(40, c.flags, 5);
    poke8(kStreamMoreFlag, 7);
    poke8(kStreamStateFlag, 7);
    poke8(kSavedRestoreOff, 7);
    poke16(kStepFrameIndex, 9);
    poke16(kCueFrame, 9);
    // The opener's calls add up over the cases, so the one call expected here is measured against
    // the count before the load.
    const std::size_t opens = calls_of(func_88031170).size();
    const Result r = load(40);
    ASSERT_FALSE(r.fault);
    for (u32 k = 0; k < 5; ++k) {
      const u32 slot = kPictureStreamBuffer + k * 0x80000;
      if (k < c.streams) {
        // Slot k takes directory entry 5 + k, which begins at sector 10 * (5 + k). Slot 1 thus
        // starts with word 0 of sector 60, 0x3c000.
        EXPECT_EQ(peek32(slot), disk_word(10 * (5 + k), 0)) << "slot " << k;
        // Byte 1020 is the last word of the second sector, 512 + 4 * 127, so the whole run must
        // have arrived.
        EXPECT_EQ(peek32(slot + 1020), disk_word(10 * (5 + k) + 1, 127)) << "slot " << k;
      } else {
        EXPECT_EQ(peek32(slot), 0xdeadbeefu) << "slot " << k;
      }
    }
    EXPECT_EQ(peek8(kStreamMoreFlag), c.more_flag);
    EXPECT_EQ(peek8(kStreamMoreCount), c.more_count);
    EXPECT_EQ(peek8(kPagePrepMode), c.prep_mode);
    EXPECT_EQ(peek32(kStreamAddress), kPictureStreamBuffer);
    ASSERT_EQ(calls_of(func_88031170).size(), opens + 1);
    // However many streams are loaded, only the first slot is opened.
    EXPECT_EQ(calls_of(func_88031170).back().reg(R::a1), kit::sx32(kPictureStreamBuffer));
    EXPECT_EQ(peek16(kStepFrameTotal), kOpenedFrames);
    EXPECT_EQ(peek16(kStepFrameIndex), 0u);
    EXPECT_EQ(peek16(kCueFrame), 0u);
    EXPECT_EQ(peek8(kStreamStateFlag), 0u);
    EXPECT_EQ(peek8(kSavedRestoreOff), 0u);
    EXPECT_EQ(reg(R::v0), 0u);
  }
}

TEST_F(ShellStepLoad, CopiesTheEntrysWordsAndTheRectangle) {
  step(40, 0, 0);
  const Result r = load(40);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(peek32(kCueTablePointer), 0x88310000u);
  EXPECT_EQ(peek32(kStopwatchPeriod), 833333u);
  // The loader reorders the corners: the table holds x0, y0, x1, y1, while the step keeps both x
  // values first and then both y values.
  EXPECT_EQ(peek16(kStepRect + 0), 10u);   // x0
  EXPECT_EQ(peek16(kStepRect + 2), 300u);  // x1
  EXPECT_EQ(peek16(kStepRect + 4), 20u);   // y0
  EXPECT_EQ(peek16(kStepRect + 6), 200u);  // y1
  // Byte offset of the top left corner in a page of 640-byte rows with two bytes a pixel: 20 * 640
  // + 10 * 2 = 12820.
  EXPECT_EQ(peek32(kStepRectOffset), 12820u);
  // The background refresh comes after the typer start, with the entry's address in a1.
  ASSERT_EQ(calls_of(func_88029494).size(), 1u);
  EXPECT_EQ(calls_of(func_88029494)[0].reg(R::a1), kit::sx32(kSequenceStepTable + 28 * 40));
}

class ShellStepCues : public GuestTest {
 protected:
  static constexpr u32 kTable = 0x88300000;
  std::vector<u32> sent;

  void SetUp() override {
    set32(R::sp, kStack);
    // The sound command keeps a1 but changes at, v1 and a0.
    stub(func_88003e08, [this](Context& c) {
      sent.push_back(static_cast<u32>(c.gpr[R::a0]));
      // Overwriting v1 and at exposes a player that relies on either surviving the sound command,
      // which would go wrong after the first cue sent.
      c.gpr[R::v1] = 0x5555;
      c.gpr[R::at] = 0x6666;
    });
  }
  // Writes four bytes per cue, frame first and then sound. The caller supplies the end mark, a
  // negative frame. The frame counter is not touched, so a test that reuses the fixture sets it
  // itself.
  void table(std::initializer_list<std::pair<s16, s16>> cues) {
    u32 at = kTable;
    for (const auto& [frame, sound] : cues) {
      poke16(at, static_cast<u16>(frame));
      poke16(at + 2, static_cast<u16>(sound));
      at += 4;
    }
    poke32(kCueTablePointer, kTable);
  }
  std::vector<u32> play() {
    sent.clear();
    set32(R::ra, kCaller);
    const Result r = run(func_88029f0c);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(r.returned_to, kCaller);
    return sent;
  }
};

TEST_F(ShellStepCues, EachCallSendsTheCuesOfItsFrameFromTheWholeTable) {
  table({{0, 5}, {0, 7}, {3, 9}, {-1, 0}});
  // Two cues on the same frame are both sent, in table order.
  EXPECT_EQ(play(), (std::vector<u32>{5, 7}));
  // The scan goes on past the matching cues to the end mark, and a1 stops behind it: four entries
  // of four bytes.
  EXPECT_EQ(reg32(R::a1), kTable + 16);
  EXPECT_EQ(reg32(R::a2), 0xffffffffu);
  EXPECT_EQ(reg32(R::a0), 7u);
  EXPECT_EQ(reg32(R::v1), 1u);
  EXPECT_EQ(play(), (std::vector<u32>{}));
  EXPECT_EQ(play(), (std::vector<u32>{}));
  // Fourth call, so the counter stood at 3.
  EXPECT_EQ(play(), (std::vector<u32>{9}));
  EXPECT_EQ(peek16(kCueFrame), 4u);
  // Unsorted: a frame-2 cue after a frame-5 one fires at the third call.
  table({{5, 50}, {2, 20}, {-7, 0}});
  poke16(kCueFrame, 0);
  EXPECT_EQ(play(), (std::vector<u32>{}));
  EXPECT_EQ(play(), (std::vector<u32>{}));
  EXPECT_EQ(play(), (std::vector<u32>{20}));
}

TEST_F(ShellStepCues, WithoutATableNothingIsSentAndTheCounterStillCountsAndWraps) {
  // A null table pointer means no cues, but the frame still counts from 41 to 42.
  poke32(kCueTablePointer, 0);
  poke16(kCueFrame, 41);
  EXPECT_EQ(play(), (std::vector<u32>{}));
  EXPECT_EQ(peek16(kCueFrame), 42u);
  // -32768 is negative and ends the table at once, so the cue for 32767 behind it stays silent
  // although the counter matches.
  table({{-32768, 3}, {32767, 4}, {-1, 0}});
  poke16(kCueFrame, 32767);
  EXPECT_EQ(play(), (std::vector<u32>{}));  // the first entry ends the table
  EXPECT_EQ(peek16(kCueFrame), 0x8000u);
  table({{32767, 4}, {-1, 0}});
  poke16(kCueFrame, 32767);
  // The cue is compared with the counter before the increment: it fires at 32767, and the counter
  // then wraps to 0x8000.
  EXPECT_EQ(play(), (std::vector<u32>{4}));
  EXPECT_EQ(peek16(kCueFrame), 0x8000u);
}

class ShellStopwatch : public GuestTest {
 protected:
  void SetUp() override {
    ctx.cycles = 1'000'000;
    ctx.count_base = 0x7000;
    set32(R::ra, kCaller);
  }
  // The stopwatch started now, with the given period.
  void start(u32 period) {
    poke32(kStopwatchStart, count_now(ctx));
    poke32(kStopwatchPeriod, period);
  }
};

TEST_F(ShellStopwatch, APeriodOfZeroOrLessReturnsAfterOneRead) {
  // The period is compared as a signed number, so the last two values are negative and count as
  // already over.
  for (const u32 period : {0u, 0x80000000u, 0xfffffff0u}) {
    start(period);
    ctx.cycles += 100;
    const Result r = run(func_88029f84);
    ASSERT_FALSE(r.fault);
    EXPECT_LT(r.cycles, 20u);
    EXPECT_EQ(reg(R::at), 0u);
    EXPECT_EQ(reg32(R::k1), peek32(kStopwatchStart));
    EXPECT_EQ(reg32(R::v1), period);
    EXPECT_EQ(r.returned_to, kCaller);
  }
}

TEST_F(ShellStopwatch, WaitsUntilCountHasAdvancedByThePeriod) {
  start(833'333);
  const Result r = run(func_88029f84);
  ASSERT_FALSE(r.fault);
  EXPECT_GE(reg32(R::k0), 833'333u);
  EXPECT_LT(reg32(R::k0), 833'333u + 8);  // the first pass that reaches it returns
  EXPECT_EQ(reg32(R::k1), peek32(kStopwatchStart));
  EXPECT_EQ(reg(R::at), 0u);
  // Count advances once every two cycles, so 833,333 counts take at least 1,666,666 cycles; the
  // margin of 30 covers entry, the last pass and the return.
  EXPECT_GE(r.cycles, 2u * 833'333);
  EXPECT_LT(r.cycles, 2u * 833'333 + 30);
}

TEST_F(ShellStopwatch, ATimerInterruptDueDuringTheWaitIsTakenInsideIt) {
  ctx.cop0[kit::Status] = 0x8001;
  // Compare is reached after 1,000 counts, far inside the 833,333 of the wait. The Status value
  // enables interrupts and unmasks the timer, and schedule follows so that the new settings are
  // taken into account.
  ctx.cop0[kit::Compare] = count_now(ctx) + 1000;
  schedule(ctx);
  start(833'333);
  const Result r = run(func_88029f84);
  ASSERT_FALSE(r.fault);
  ASSERT_FALSE(r.service_pcs.empty());
  EXPECT_EQ(r.service_pcs[0], 0x88029fa0u);
  EXPECT_EQ(static_cast<u32>(ctx.cop0[kit::EPC]), 0x88029fa0u);
  EXPECT_EQ(ctx.cop0[kit::Cause] & 0x8000, 0u);  // the handler took it
  // The interrupt does not shorten the wait: the full period must still have passed on return.
  EXPECT_GE(reg32(R::k0), 833'333u);
  EXPECT_EQ(reg32(R::k1), peek32(kStopwatchStart));
}

TEST_F(ShellStopwatch, GivesTheSameRunSpinningOrSkipping) {
  struct Case {
    u32 period;
    u64 cycles;  // at the call; the stopwatch started 100 cycles earlier
    u32 count_base;
    bool timer;
  };
  // A start 100 cycles earlier means 50 counts have passed at the call. Periods 1 and 2 are
  // already over, and 51 to 53 end almost at once. Odd cycle numbers begin in the middle of a
  // count. The base 0xfff80000 makes Count wrap past 32 bits during the wait, which the elapsed
  // difference must survive.
  const Case cases[] = {
      {0, 1'000'000, 0x7000, false},          {1, 1'000'000, 0x7000, false},
      {2, 1'000'001, 0x7000, false},          {51, 1'000'000, 0x7000, false},
      {52, 1'000'001, 0x7000, false},         {53, 1'000'001, 0x7000, true},
      {833'333, 1'000'000, 0x7000, true},     {833'333, 1'000'001, 0xfff80000, true},
      {0x7ffff, 1'000'000, 0xffffffff, false}, {700'000, 1'000'001, 0x7000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << " " << c.cycles << " " << c.timer);
    const Result r = expect_idle_turns_unseen(
        [&] {
          // The setup rebuilds context, board log, event times and stopwatch words from nothing,
          // so runs that are compared begin in the same state.
          ctx = Context{};
          ctx.io = &board;
          board.log.clear();
          board.every = 300'000;  // a board event every 300,000 cycles
          board.next = c.cycles + 300'000;
          // The clock is set back for the start and forward again afterwards; start reads Count,
          // so this order gives the 100 cycles of lead.
          ctx.cycles = c.cycles - 100;
          ctx.count_base = c.count_base;
          start(c.period);
          ctx.cycles = c.cycles;
          if (c.timer) {
            ctx.cop0[kit::Status] = 0x8001;
            // Compare is taken from Count after the clock has moved to the call, which puts the
            // interrupt 5,000 counts after it.
            ctx.cop0[kit::Compare] = count_now(ctx) + 5000;
          }
          schedule(ctx);
          set32(R::ra, kCaller);
        },
        func_88029f84);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(reg(R::at), 0u);
  }
}

}  // namespace
