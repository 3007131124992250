#include <gtest/gtest.h>

#include "runtime/context.h"

namespace {

TEST(Context, StartsIdleWithZeroedRams) {
  vt::Context ctx;
  EXPECT_EQ(ctx.next_event_cycle, ~vt::u64{0});
  EXPECT_EQ(ctx.sram.size(), vt::kSramSize);
  EXPECT_EQ(ctx.dram.size(), vt::kDramSize);
  EXPECT_EQ(ctx.io, nullptr);
  EXPECT_EQ(ctx.continuation, nullptr);
}

TEST(Context, CopyDuplicatesBothRams) {
  vt::Context a;
  a.sram[0x1234] = 0x56;
  a.dram[0x7fffff] = 0x9a;
  vt::Context b = a;
  a.sram[0x1234] = 0;
  a.dram[0x7fffff] = 0;
  EXPECT_EQ(b.sram[0x1234], 0x56);
  EXPECT_EQ(b.dram[0x7fffff], 0x9a);
}

}  // namespace
