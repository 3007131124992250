/*
 * Tests run_entry by what it returns, what it prints and what it leaves in the Context, and
 * FrameGuard by its watch hook and depth count. The fixture clears the shared guest record before
 * a test, then the test sets registers, enters one of the hand-written guest functions by address
 * and compares the captured output. The cases cover a fault dump, an unknown entry, a normal
 * return that goes on at ra, a load-state request that passes through, and nesting up to and
 * beyond the depth limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime.h"
#include "tests/runtime/guest.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using vt::u64;

struct Output {
  bool result;
  std::string out;
  std::string err;
};

// Both streams are captured around the call. An exception leaving run_entry would skip the two Get
// calls and leave the captures open, so the load-state test, which expects a throw, does its own
// capturing.
Output run(vt::Context& ctx, vt::u32 pc) {
  CaptureStdout();
  CaptureStderr();
  const bool result = vt::run_entry(ctx, pc);
  std::string out = GetCapturedStdout();
  return {result, out, GetCapturedStderr()};
}

class RunEntry : public testing::Test {
 protected:
  void SetUp() override { guest::reset(); }
  vt::Context ctx;
};

// Register i holds the byte i eight times, so a value printed under the wrong name stands out.
// Register 0 is left out because it must read as zero. The function itself changes v0, t0 and ra,
// and adds 6 cycles: 12345 becomes 12351.
TEST_F(RunEntry, FaultDumpIsExact) {
  for (int i = 1; i < 32; ++i) ctx.gpr[i] = 0x0101010101010101 * static_cast<u64>(i);
  ctx.gpr[guest::ra] = 0xffffffff88000600;
  ctx.cycles = 12345;
  const Output o = run(ctx, 0x88000400);
  EXPECT_FALSE(o.result);
  EXPECT_EQ(o.err, "");
  // 0x88000400 called 0x88000200 (v0 += 0x10), set t0 = 0x1000 and faulted storing there.
  const std::string expected =
      "guest fault 3 at pc=88000414 addr=00001000 after 12351 cycles, depth 0\n"
      "  recent function entries (oldest first):\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
      "    00000000 00000000 00000000 00000000 00000000 00000000 88000400 88000200\n"
      "  zero 0000000000000000  at   0101010101010101  v0   0202020202020212  v1   0303030303030303\n"
      "  a0   0404040404040404  a1   0505050505050505  a2   0606060606060606  a3   0707070707070707\n"
      "  t0   0000000000001000  t1   0909090909090909  t2   0a0a0a0a0a0a0a0a  t3   0b0b0b0b0b0b0b0b\n"
      "  t4   0c0c0c0c0c0c0c0c  t5   0d0d0d0d0d0d0d0d  t6   0e0e0e0e0e0e0e0e  t7   0f0f0f0f0f0f0f0f\n"
      "  s0   1010101010101010  s1   1111111111111111  s2   1212121212121212  s3   1313131313131313\n"
      "  s4   1414141414141414  s5   1515151515151515  s6   1616161616161616  s7   1717171717171717\n"
      "  t8   1818181818181818  t9   1919191919191919  k0   1a1a1a1a1a1a1a1a  k1   1b1b1b1b1b1b1b1b\n"
      "  gp   1c1c1c1c1c1c1c1c  sp   1d1d1d1d1d1d1d1d  fp   1e1e1e1e1e1e1e1e  ra   ffffffff8800040c\n";
  EXPECT_EQ(o.out, expected);
  EXPECT_EQ(guest::record.resumed_caller, 0);
}

TEST_F(RunEntry, RingPrintsOldestFirstAfterWrapping) {
  // 70 entries recorded before the faulting one: the ring holds the last 64, oldest first.
  for (vt::u32 i = 0; i < 70; ++i) vt::FrameGuard(ctx, 0x88100000 + 4 * i);
  ctx.depth = 0;
  const Output o = run(ctx, 0x88000400);
  // The run adds two entries to the 70, and the ring keeps 64 of these 72, so the first 8 are
  // gone: the oldest is 0x88100000 + 4 * 8 = 0x88100020. The last one from the loop, 0x88100000 +
  // 4 * 69 = 0x88100114, stands right before the two of the run.
  const std::string ring =
      "  recent function entries (oldest first):\n"
      "    88100020 88100024 88100028 8810002c 88100030 88100034 88100038 8810003c\n";
  EXPECT_NE(o.out.find(ring), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(" 88100110 88100114 88000400 88000200\n  zero "), std::string::npos) << o.out;
}

TEST_F(RunEntry, MissingEntryReportedOnStderr) {
  const Output o = run(ctx, 0x88000004);
  EXPECT_FALSE(o.result);
  EXPECT_EQ(o.err, "entry 88000004 not recompiled\n");
  EXPECT_EQ(o.out, "");
  // The lookup fails before any function is entered, so the ring stays empty.
  EXPECT_EQ(ctx.entry_count, 0u);
}

TEST_F(RunEntry, ReturnGoesOnInCallerExceptAtGameEntry) {
  ctx.gpr[guest::ra] = 0xffffffff88000600;
  Output o = run(ctx, 0x88000100);
  EXPECT_TRUE(o.result);
  EXPECT_EQ(o.out, "entry function returned (unexpected)\n");
  EXPECT_EQ(guest::record.helper_runs, 1);   // the entry's tail jump ran
  EXPECT_EQ(guest::record.resumed_caller, 1);  // then the code at ra

  // ra again names a translated function, yet its run count stays at 1: a return from 0x88000000
  // ends the run without looking at ra.
  ctx.gpr[guest::ra] = 0xffffffff88000600;
  o = run(ctx, 0x88000000);
  EXPECT_TRUE(o.result);
  EXPECT_EQ(o.out, "entry function returned (unexpected)\n");
  EXPECT_EQ(guest::record.resumed_caller, 1);

  // A return address without translation is simply not followed.
  ctx.gpr[guest::ra] = 0x12345678;
  o = run(ctx, 0x88000200);
  EXPECT_TRUE(o.result);
  EXPECT_EQ(o.out, "entry function returned (unexpected)\n");
}

TEST_F(RunEntry, LoadStateRequestPassesThroughSilently) {
  CaptureStdout();
  CaptureStderr();
  EXPECT_THROW(vt::run_entry(ctx, 0x88000700), vt::LoadStateRequest);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
  // The request unwinds through the guest frames, and their guards bring the depth back to 0.
  EXPECT_EQ(ctx.depth, 0u);
}

// Frames of 2 KiB each: this nesting needs far more than the usual 8 MiB stack.
TEST_F(RunEntry, NestsTwentyThousandDeep) {
  // The first call and its a0 nested ones make exactly kMaxDepth frames, the deepest nesting that
  // is still allowed.
  ctx.gpr[guest::a0] = vt::kMaxDepth - 1;
  const Output o = run(ctx, 0x88000500);
  EXPECT_TRUE(o.result);
  EXPECT_EQ(ctx.gpr[guest::v0], vt::kMaxDepth);
  EXPECT_EQ(ctx.depth, 0u);
}

// One call more than the limit. The refused entry is still recorded, hence kMaxDepth + 1 entries,
// and its depth count is not taken back, while the frames around it undo theirs; that leaves depth
// 1.
TEST_F(RunEntry, EntryBeyondDepthLimitFaults) {
  ctx.gpr[guest::a0] = vt::kMaxDepth;
  const Output o = run(ctx, 0x88000500);
  EXPECT_FALSE(o.result);
  EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1),
            "guest fault 4 at pc=88000500 addr=deeedeee after 0 cycles, depth 1\n");
  EXPECT_EQ(ctx.depth, 1u);
  EXPECT_EQ(ctx.entry_count, vt::kMaxDepth + 1);
}

TEST(FrameGuard, WatchHookFiresBeforeDepthCount) {
  // The hook captures nothing and passes its findings out through statics. These outlive the test,
  // so calls is set to 0 again for repeated runs in one process.
  static vt::u32 seen_pc;
  static vt::u32 seen_depth;
  static int calls;
  calls = 0;
  vt::Context ctx;
  ctx.watch_pc[0] = 0x88000200;
  ctx.watch_pc[1] = 0x88000600;
  ctx.watch_hook = [](vt::Context& c, vt::u32 pc) {
    seen_pc = pc;
    seen_depth = c.depth;
    calls += 1;
  };
  { vt::FrameGuard guard(ctx, 0x88000100); }
  EXPECT_EQ(calls, 0);
  {
    vt::FrameGuard outer(ctx, 0x88000100);
    vt::FrameGuard inner(ctx, 0x88000600);
    EXPECT_EQ(ctx.depth, 2u);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen_pc, 0x88000600u);
  // The outer guard has counted itself and the inner one has not yet, so the hook sees 1 where the
  // code after both guards sees 2.
  EXPECT_EQ(seen_depth, 1u);
  EXPECT_EQ(ctx.depth, 0u);
  // With no hook set, entering an address that is still in watch_pc must do nothing.
  ctx.watch_hook = nullptr;
  { vt::FrameGuard guard(ctx, 0x88000200); }
  EXPECT_EQ(calls, 1);
}

}  // namespace
