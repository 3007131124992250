// The board under the runtime's scheduler: service points of guest code that advances one cycle
// at a time reach the frame callback exactly at the start of each vertical blank, and the disk
// and vertical-blank lines enter the guest's interrupt handler through Cause bits 11 and 10.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "tests/board/board_rig.h"

namespace vt::test {
namespace {

constexpr u32 kHandler = 0x880266c8;
constexpr u32 kServicePc = 0x88001234;

struct HandlerEntry {
  u64 cycle;
  u32 cause_lines;
  u64 epc;
};
std::vector<HandlerEntry> g_entries;

// The interrupt handler as far as the board is concerned: it looks at Cause, takes the disk's
// status when the disk asked (which clears its request), restores sp and returns.
void func_880266c8(Context& ctx) {
  FrameGuard guard(ctx, kHandler);
  const u32 cause = static_cast<u32>(mfc0(ctx, 13, kHandler));
  g_entries.push_back({ctx.cycles, cause & 0xfc00, ctx.cop0[14]});
  if (cause & 0x800) load<u32>(ctx, kKseg1 | kIdeStatusCommand, kHandler);
  ctx.gpr[29] = load<u64>(ctx, 0x1f0, kHandler);
  eret(ctx);
}

// Guest code between two points in time, one cycle per instruction, with a service check after
// each as translated code makes it.
void run_cycles(Context& ctx, u64 end) {
  while (ctx.cycles < end) {
    ctx.cycles += 1;
    if (ctx.cycles >= ctx.next_event_cycle) service(ctx, kServicePc);
  }
}

TEST(BoardWithRuntime, ServicePointsReachEachFrameAtItsCycle) {
  for (const bool aligned : {false, true}) {
    BoardRig rig;
    if (aligned) rig.board.set_cycles_to_vblank(0);
    std::vector<u64> frames_at;
    rig.board.frame_callback = [&frames_at](Context& ctx, u64 frame) {
      EXPECT_EQ(frame, frames_at.size() + 1);
      frames_at.push_back(ctx.cycles);
    };
    schedule(rig.ctx);
    run_cycles(rig.ctx, 3 * kFrameCycles + 10);
    const std::vector<u64> expected =
        aligned ? std::vector<u64>{kFrameCycles, 2 * kFrameCycles, 3 * kFrameCycles}
                : std::vector<u64>{1'559'040, 1'559'040 + kFrameCycles, 1'559'040 + 2 * kFrameCycles};
    EXPECT_EQ(frames_at, expected);
  }
}

TEST(BoardWithRuntime, DiskAndVerticalBlankLinesEnterTheHandler) {
  g_entries.clear();
  BoardRig rig(make_disk(4));
  rig.ctx.cop0[12] = 0x0c01;  // IE, with the disk's and the vertical blank's mask bits
  rig.ctx.gpr[29] = 0xffffffff80401000;
  schedule(rig.ctx);
  rig.ctx.cycles = 10;
  store<u32>(rig.ctx, kKseg1 | kIdeStatusCommand, 0xec, kServicePc);  // IDENTIFY: done 1,000 cycles later
  schedule(rig.ctx);
  run_cycles(rig.ctx, 1'600'000);

  ASSERT_EQ(g_entries.size(), 2u);
  EXPECT_EQ(g_entries[0].cycle, 1010u);
  EXPECT_EQ(g_entries[0].cause_lines, 0x800u);
  EXPECT_EQ(g_entries[0].epc, 0xffffffff88001234u);
  EXPECT_EQ(g_entries[1].cycle, 1'559'040u);
  EXPECT_EQ(g_entries[1].cause_lines, 0x400u) << "the handler's status read cleared the disk line";
  EXPECT_EQ(rig.ctx.gpr[29], 0xffffffff80401000u);
  EXPECT_EQ(rig.ctx.cop0[12] & 0x2, 0u);
  EXPECT_EQ(rig.board.frame_count, 1u);
}

}  // namespace
}  // namespace vt::test

namespace vt {

constexpr FuncEntry kFunctionTable[] = {{0x880266c8, test::func_880266c8}};
const std::size_t kFunctionTableSize = std::size(kFunctionTable);
static_assert(is_function_table(kFunctionTable, std::size(kFunctionTable)));

// No boot ROM functions: the row only gives the array a size.
constexpr FuncEntry kBootFunctionTable[] = {{0xbfc00000, nullptr}};
const std::size_t kBootFunctionTableSize = 0;

}  // namespace vt
