#include <gtest/gtest.h>

#include "runtime/memory.h"
#include "tests/runtime/guest.h"
#include "tests/common/recording_board.h"

namespace {

using guest::a0;
using guest::sp;
using vt::u32;
using vt::u64;

constexpr u64 kNever = ~u64{0};

class Timer : public testing::Test {
 protected:
  void SetUp() override { guest::reset(); }
  u64 cause() const { return ctx.cop0[13]; }
  vt::Context ctx;
};

TEST_F(Timer, ScheduleFindsTimerAndBoardEvents) {
  struct Case {
    const char* name;
    u64 cycles;
    u64 count_base;
    u32 compare;
    u64 board_next;  // kNever: no board
    u64 expected;
  };
  const Case cases[] = {
      {"compare_ahead", 0, 0, 500, kNever, 1000},
      {"odd_cycle_counts_from_its_half", 1001, 0, 600, kNever, 1001 + 2 * (600 - 500)},
      {"compare_equal_to_count_is_a_wrap_away", 2000, 0, 1000, kNever, 2000 + (u64{1} << 33)},
      {"compare_behind_wraps", 2000, 0, 999, kNever, 2000 + 2 * u64{0xffffffff}},
      {"count_base_shifts_count", 0, 0xfffffff0, 0x10, kNever, 2 * 0x20},
      {"board_first", 0, 0, 500, 700, 700},
      {"timer_first", 0, 0, 500, 1200, 1000},
  };
  for (const Case& c : cases) {
    vt::Context fresh;
    vt::test::RecordingBoard board;
    board.next = c.board_next;
    if (c.board_next != kNever) fresh.io = &board;
    fresh.cycles = c.cycles;
    fresh.count_base = c.count_base;
    fresh.cop0[11] = c.compare;
    vt::schedule(fresh);
    EXPECT_EQ(fresh.next_event_cycle, c.expected) << c.name;
  }
}

TEST_F(Timer, PendingEnabledTimerIsDueAtOnce) {
  struct Case {
    u64 status;
    bool due_now;
  };
  const Case cases[] = {{0x8001, true}, {0xff01, true}, {0x8003, false}, {0x8005, false},
                        {0x8000, false}, {0x0401, false}, {0xffffffff00008001, true}};
  for (const Case& c : cases) {
    vt::Context fresh;
    fresh.cycles = 50;
    fresh.cop0[11] = 1000;
    fresh.cop0[13] = 0x8000;
    fresh.cop0[12] = c.status;
    vt::schedule(fresh);
    EXPECT_EQ(fresh.next_event_cycle == 50, c.due_now) << std::hex << c.status;
  }
}

TEST_F(Timer, ServiceSetsPendingBitOnceCountPassesCompare) {
  // Compare = Count + 500,000: pending from the first service 1,000,000 cycles later.
  vt::mtc0(ctx, 11, 500000, 0);
  EXPECT_EQ(ctx.next_event_cycle, 1000000u);
  ctx.cycles = 999999;
  vt::service(ctx, 0x88001008);
  EXPECT_EQ(cause() & 0x8000, 0u);
  ctx.cycles = 1000000;
  vt::service(ctx, 0x88001008);
  EXPECT_EQ(cause() & 0x8000, 0x8000u);
  EXPECT_EQ(guest::record.handler_runs, 0);  // interrupts disabled
  // Count jumping far past Compare between two checks still sets the bit.
  vt::mtc0(ctx, 11, vt::count_now(ctx) + 10, 0);
  EXPECT_EQ(cause() & 0x8000, 0u);
  ctx.cycles += 100000;
  vt::service(ctx, 0x88001008);
  EXPECT_EQ(cause() & 0x8000, 0x8000u);
}

TEST_F(Timer, CountWrapPastCompareIsDetected) {
  vt::mtc0(ctx, 9, 0xfffffffe, 0);
  vt::mtc0(ctx, 11, 2, 0);
  EXPECT_EQ(ctx.next_event_cycle, 8u);
  ctx.cycles = 6;  // Count = 1
  vt::service(ctx, 0);
  EXPECT_EQ(cause() & 0x8000, 0u);
  ctx.cycles = 10;  // Count = 3
  vt::service(ctx, 0);
  EXPECT_EQ(cause() & 0x8000, 0x8000u);
}

TEST_F(Timer, BoardUpdatesOnlyWhenDue) {
  vt::test::RecordingBoard board;
  ctx.io = &board;
  board.next = 100;
  ctx.cycles = 99;
  vt::service(ctx, 0);
  EXPECT_EQ(board.updates, 0);
  ctx.cycles = 100;
  vt::service(ctx, 0);
  EXPECT_EQ(board.updates, 1);
  EXPECT_EQ(ctx.next_event_cycle, 100u);  // the board still reports 100
}

// The guest loop at 0x88001000 spins a0 times, three cycles a turn, checking for service at its
// back-edge 0x88001008. The timer is due at cycle 1000, which the loop reaches after 333 turns.
TEST_F(Timer, TimerInterruptRunsHandlerAtServicePoint) {
  ctx.cop0[12] = 0x8001;
  ctx.cop0[13] = 0x24;  // a stale exception code
  ctx.cop0[11] = 500;
  ctx.gpr[sp] = 0xffffffff80123450;
  ctx.gpr[a0] = 400;
  vt::schedule(ctx);
  EXPECT_EQ(ctx.next_event_cycle, 1000u);
  guest::func_88001000(ctx);

  ASSERT_EQ(guest::record.handler_runs, 1);
  const guest::HandlerVisit& v = guest::record.visit;
  EXPECT_EQ(v.cycles, 1000u);
  EXPECT_EQ(v.epc, 0xffffffff88001008u);
  EXPECT_EQ(v.status, 0x8003u);          // EXL set
  EXPECT_EQ(v.cause, 0x8000u);           // timer pending, exception code 0
  EXPECT_EQ(v.sp, 0xffffffff880266c8u);  // the handler's stack
  EXPECT_EQ(v.saved_sp, 0xffffffff80123450u);
  EXPECT_EQ(vt::read_le<u64>(ctx.dram.data() + 0x901f0), 0xffffffff80123450u);
  EXPECT_EQ(v.continuation, nullptr);
  EXPECT_EQ(v.depth, 2u);  // nested inside the loop's frame

  // The loop went on after the handler with the registers as the handler left them.
  EXPECT_EQ(ctx.gpr[a0], 0u);
  EXPECT_EQ(ctx.gpr[guest::k0], 0x6b30u);
  EXPECT_EQ(ctx.gpr[sp], 0xffffffff80123450u);
  EXPECT_EQ(ctx.cop0[12], 0x8001u);  // ERET cleared EXL
  EXPECT_EQ(ctx.cop0[13], 0u);       // acknowledged through Compare
  EXPECT_EQ(ctx.cycles, 1u + 3 * 400 + 6 + 2);  // the handler's own cycles count too
  EXPECT_EQ(ctx.depth, 0u);
  // Entries: the loop, the handler at its service point, the handler's exit.
  EXPECT_EQ(ctx.entry_count, 3u);
  EXPECT_EQ(ctx.recent_entries[1], 0x880266c8u);
  EXPECT_EQ(ctx.recent_entries[2], 0x880266f0u);
}

TEST_F(Timer, PendingContinuationSurvivesHandler) {
  ctx.cop0[12] = 0x8001;
  ctx.cop0[13] = 0x8000;
  ctx.continuation = guest::func_88000600;
  vt::service(ctx, 0x88000100);
  EXPECT_EQ(guest::record.handler_runs, 1);
  EXPECT_EQ(guest::record.visit.continuation, nullptr);
  EXPECT_EQ(ctx.continuation, guest::func_88000600);
  EXPECT_EQ(guest::record.resumed_caller, 0);
}

TEST_F(Timer, ExlHoldsInterruptUntilEret) {
  ctx.cop0[12] = 0x8003;
  ctx.cop0[13] = 0x8000;
  vt::service(ctx, 0x88000100);
  EXPECT_EQ(guest::record.handler_runs, 0);
  EXPECT_NE(ctx.next_event_cycle, ctx.cycles);
  vt::eret(ctx);
  EXPECT_EQ(ctx.cop0[12], 0x8001u);
  EXPECT_EQ(ctx.next_event_cycle, ctx.cycles);
  vt::service(ctx, 0x88000100);
  EXPECT_EQ(guest::record.handler_runs, 1);
}

TEST_F(Timer, BoardLineTakenWhenMasked) {
  vt::test::RecordingBoard board;
  ctx.io = &board;
  board.lines = 0x400;
  ctx.cop0[12] = 0x8001;  // vertical blank masked off
  vt::service(ctx, 0x88000100);
  EXPECT_EQ(guest::record.handler_runs, 0);
  ctx.cop0[12] = 0x0401;
  vt::service(ctx, 0x88000104);
  EXPECT_EQ(guest::record.handler_runs, 1);
  EXPECT_EQ(guest::record.visit.cause, 0x400u);
  EXPECT_EQ(guest::record.visit.epc, 0xffffffff88000104u);
  // Stored board bits in Cause are ignored; only the board's lines count.
  ctx.cop0[13] = 0x7c00;
  board.lines = 0;
  vt::service(ctx, 0x88000108);
  EXPECT_EQ(guest::record.handler_runs, 1);
}

TEST_F(Timer, SavedStackPointerGoesToBoardWithoutDram) {
  vt::test::RecordingBoard board;
  ctx.io = &board;
  ctx.dram = std::vector<vt::u8>();
  ctx.cop0[12] = 0x8001;
  ctx.cop0[13] = 0x8000;
  ctx.gpr[sp] = 0xffffffff80123450;
  // The handler reads the saved value back through the board, which answers its fixed value.
  vt::service(ctx, 0x88000100);
  ASSERT_GE(board.log.size(), 1u);
  EXPECT_EQ(board.log[0], (vt::test::Access{'w', 0x080901f0, 8, 0xffffffff80123450, 0}));
}

}  // namespace
