// The plain row loop as a stage: the guest time and service points of each path of one pass,
// its register results, its faults, and where its jump through s3 lands.
#include <gtest/gtest.h>

#include "gen/functions.h"
#include "tests/gen/renderer/fixture.h"

namespace renderer_plain_loop_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

constexpr u32 kRows = kSpriteArea + 0x100;  // the stored rows
constexpr u32 kOrigin = 0x80030000 + 100 * 640 + 80;  // a3
constexpr u32 kGp = 0x88201000;  // the current source row's first record

class PlainLoop : public RendererTest {
 protected:
  // Rows of the given lengths (length bytes; the rest of each row is record bytes).
  void rows(std::initializer_list<u8> lengths) {
    u32 at = kRows;
    for (const u8 length : lengths) {
      poke8(at, length);
      at += length;
    }
  }
  // The loop's registers at the top of a pass.
  void registers(s32 rows_left, s32 t2, s32 t3, s32 t4 = 2) {
    set32(Reg::s0, static_cast<u32>(rows_left));
    set32(Reg::t5, 1);
    set32(Reg::t2, static_cast<u32>(t2));
    set32(Reg::t3, static_cast<u32>(t3));
    set32(Reg::t4, static_cast<u32>(t4));
    set32(Reg::k0, 4095);
    set32(Reg::k1, kPitch);
    set32(Reg::v1, kRows);
    set32(Reg::a0, kRows);
    set32(Reg::gp, kGp);
    set32(Reg::a3, kOrigin);
    set32(Reg::a1, 0x80030000 + 101 * 640);
    set32(Reg::a2, 0x80030000 + 102 * 640);
    set32(Reg::s3, 0x88011094);
    set32(Reg::ra, kCallerRa);
  }
};

TEST_F(PlainLoop, OnePassPathByPath) {
  struct Case {
    const char* name;
    s32 s0, t2, t3;
    u32 a0;  // for a repeated row, the row end that gp's row had
    u8 length;  // of the first stored row
    u64 cycles;  // from the pass's top to the stage, the next pass's top or the exit
    GuestFn to;  // where the pass goes (a next pass that ends goes to the common exit)
    std::vector<u32> service;
    u32 v1, gp, a0_after;
    s32 t2_after, s0_after;
    u32 v0_rows, a3_rows, clip_rows;  // rows that v0, a3 and a1/a2 have moved up
  };
  const Case cases[] = {
      {"the loop ends", 0, 8191, 4096, kRows, 4, 3, &gen::func_88010d0c, {0x88010d24}, kRows, kGp, kRows, 8191, -1, 0, 0, 0},
      {"repeats the row, records", 1, 8192 + 100, 4096, kGp + 9, 4, 14, &gen::func_88011094, {0x88010d24, 0x88010d70},
       kGp, kGp, kGp + 9, 4196, 0, 0, 1, 1},
      {"repeats the row, no record", 1, 8192 + 100, 4096, kGp, 4, 12 + 3, &gen::func_88010d0c, {0x88010d24, 0x88010d68},
       kGp, kGp, kGp, 4196, -1, 1, 1, 1},
      {"takes a row, records", 1, 6143, 4096, kRows, 4, 19, &gen::func_88011094, {0x88010d24, 0x88010d70}, kRows + 1,
       kRows + 1, kRows + 4, 6143, 0, 0, 1, 1},
      {"takes a row, no record", 1, 6143, 4096, kRows, 1, 17 + 3, &gen::func_88010d0c, {0x88010d24, 0x88010d68},
       kRows + 1, kRows + 1, kRows + 1, 6143, -1, 1, 1, 1},
      {"takes a row and drops it", 1, 4097, 1, kRows, 4, 14, &gen::func_88010d1c, {0x88010d24}, kRows + 1, kRows + 1,
       kRows + 4, 2, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rows({c.length, 4});
    registers(c.s0, c.t2, c.t3);
    set32(Reg::a0, c.a0);
    service_everywhere();
    const Result r = run(&gen::func_88010d24);
    EXPECT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.continuation, c.to);
    EXPECT_EQ(r.service_pcs, c.service);
    EXPECT_EQ(reg32(Reg::v1), c.v1);
    EXPECT_EQ(reg32(Reg::gp), c.gp);
    EXPECT_EQ(reg32(Reg::a0), c.a0_after);
    EXPECT_EQ(reg(Reg::t2), kit::sx32(static_cast<u32>(c.t2_after)));
    EXPECT_EQ(reg(Reg::s0), kit::sx32(static_cast<u32>(c.s0_after)));
    EXPECT_EQ(reg32(Reg::v0), kOrigin - kPitch * c.v0_rows);
    EXPECT_EQ(reg32(Reg::a3), kOrigin - kPitch * c.a3_rows);
    EXPECT_EQ(reg32(Reg::a1), 0x80030000 + 101 * 640 - kPitch * c.clip_rows);
    EXPECT_EQ(reg32(Reg::a2), 0x80030000 + 102 * 640 - kPitch * c.clip_rows);
    ctx.continuation = nullptr;
  }
}

// Dropped source rows go through 0x88010d1c, 9 cycles each; the pass reaches the stage 5 cycles
// after the last row taken.
TEST_F(PlainLoop, DroppedRowsCostNineEach) {
  stub(&gen::func_88011094);
  for (int dropped = 1; dropped <= 5; ++dropped) {
    SCOPED_TRACE(dropped);
    rows({3, 4, 5, 6, 7, 8, 9});
    // t3 = 1 and t4 = dropped + 1: t2 rises by one per row from 1, rows are dropped while t2 <= t4.
    registers(3, 4097, 1, dropped + 1);
    service_everywhere();
    const Result r = run(&gen::func_88010d24, Mode::Trampoline);
    ASSERT_EQ(calls_of(&gen::func_88011094).size(), static_cast<std::size_t>(dropped));
    const Call& stage = calls_of(&gen::func_88011094).back();
    EXPECT_EQ(r.cycles, 14u + 9u * static_cast<u64>(dropped) + 5u);
    u32 row = kRows;
    for (int i = 0; i < dropped; ++i) row += peek8(row);
    EXPECT_EQ(stage.reg(Reg::v1), kit::sx32(row + 1));
    EXPECT_EQ(stage.reg(Reg::gp), kit::sx32(row + 1));
    EXPECT_EQ(stage.reg(Reg::a0), kit::sx32(row + peek8(row)));
    EXPECT_EQ(stage.reg(Reg::t2), static_cast<u64>(dropped + 2));
    // The entry, 0x88010d1c's entry, its back edge for every further row, the jump through s3.
    std::vector<u32> service{0x88010d24, 0x88010d1c};
    for (int i = 1; i < dropped; ++i) service.push_back(0x88010d5c);
    service.push_back(0x88010d70);
    EXPECT_EQ(r.service_pcs, service);
  }
}

TEST_F(PlainLoop, RowStepOtherThanOneIsAddedToTheRowStart) {
  rows({6, 4});
  registers(3, 6143, 4096);
  set32(Reg::t5, 3);
  const Result r = run(&gen::func_88010d24);
  EXPECT_EQ(r.continuation, &gen::func_88011094);
  EXPECT_EQ(reg(Reg::s0), 0u);
  EXPECT_EQ(reg32(Reg::v1), kRows + 3);
  EXPECT_EQ(reg32(Reg::gp), kRows + 3);
  EXPECT_EQ(reg32(Reg::a0), kRows + 6);  // the row end does not depend on t5
}

TEST_F(PlainLoop, SkipRowEntryPassesOverTheRestOfTheRow) {
  registers(0, 8191, 4096);
  set32(Reg::v1, kRows + 2);
  set32(Reg::a0, kRows + 9);
  service_everywhere();
  Result r = run(&gen::func_88010d20);
  EXPECT_EQ(r.cycles, 1u);
  EXPECT_EQ(r.continuation, &gen::func_88010d24);
  EXPECT_EQ(r.service_pcs, std::vector<u32>{0x88010d20});
  EXPECT_EQ(reg32(Reg::v1), kRows + 9);

  // 0x88010d1c holds the loop: its drop branch, then the rest of the pass inside.
  ctx.continuation = nullptr;
  rows({4, 4});
  registers(0, 8191, 4096);
  set32(Reg::v1, kRows + 2);
  set32(Reg::a0, kRows);
  set32(Reg::t2, 2);
  r = run(&gen::func_88010d1c);
  EXPECT_EQ(r.cycles, 2u + 7u + 5u);
  EXPECT_EQ(r.continuation, &gen::func_88011094);
  EXPECT_EQ(reg32(Reg::v1), kRows + 1);
  EXPECT_EQ(reg32(Reg::a0), kRows + 4);
}

TEST_F(PlainLoop, FaultsAtTheirPcs) {
  registers(0, 8191, 4096);
  set32(Reg::s0, 0x80000000);
  Result r = run(&gen::func_88010d24);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x88010d24u);
  EXPECT_EQ(r.fault->address, 0u);
  EXPECT_EQ(reg(Reg::s0), kit::sx32(0x80000000));

  // A row address outside the memory map, at the length byte's load.
  registers(1, 6143, 4096);
  set32(Reg::v1, 0x00002000);
  r = run(&gen::func_88010d24);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->pc, 0x88010d4cu);
  EXPECT_EQ(r.fault->address, 0x2000u);
  EXPECT_EQ(reg(Reg::t2), 2047u + 4096u);  // the instruction before it has run
}

// The jump through s3 at 0x88010d70 lands inside the function for targets up to the decoder's
// last word, returns for the entry's ra, and leaves for anything else.
TEST_F(PlainLoop, JumpThroughS3) {
  poke8(kRows, 9);
  write_bytes(kRows + 1, {0x02, 3, 5, 2, 4, 6, 8});
  struct Case {
    const char* name;
    GuestFn fn;
    u32 s3;
    u64 cycles;
    GuestFn continuation;
    u32 returned_to;
  };
  const Case cases[] = {
      {"the decoder, held", &gen::func_88010d24, 0x88010dc4, 19 + 10, &gen::func_88010dec, 0},
      {"the decoder in the function of 0x88010d1c", &gen::func_88010d1c, 0x88010dc4, 2 + 7 + 5 + 10,
       &gen::func_88010dec, 0},
      {"the decoder's last word", &gen::func_88010d24, 0x88010de8, 19 + 1, &gen::func_88010dec, 0},
      {"the entry's ra", &gen::func_88010d24, kCallerRa, 19, nullptr, kCallerRa},
      {"a decoder outside", &gen::func_88010d24, 0x88011004, 19, &gen::func_88011004, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registers(1, c.fn == &gen::func_88010d1c ? 2 : 6143, 4096);
    set32(Reg::s3, c.s3);
    set32(Reg::t1, 12);
    set32(Reg::v0, kOrigin);  // the drop path does not set it
    const Result r = run(c.fn);
    EXPECT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.continuation, c.continuation);
    if (c.returned_to != 0) {
      EXPECT_EQ(r.returned_to, c.returned_to);
    }
    if (c.s3 == 0x88010dc4) {
      EXPECT_EQ(reg32(Reg::v0), kOrigin + 6);
      EXPECT_EQ(reg32(Reg::s4), kOrigin + 16);
      EXPECT_EQ(reg32(Reg::s5), kRows + 9);
      EXPECT_EQ(ctx.lo, 60u);
    }
    ctx.continuation = nullptr;
  }

  // A target without a function faults at the jump.
  registers(1, 6143, 4096);
  set32(Reg::s3, 0x88010d26);
  const Result r = run(&gen::func_88010d24);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x88010d70u);
  EXPECT_EQ(r.fault->address, 0x88010d26u);
}

}  // namespace
