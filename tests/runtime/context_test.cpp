#include <gtest/gtest.h>

#include <cstdint>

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
  a.dram[vt::kDramSize - 1] = 0x9a;
  vt::Context b = a;
  a.sram[0x1234] = 0;
  a.dram[vt::kDramSize - 1] = 0;
  EXPECT_EQ(b.sram[0x1234], 0x56);
  EXPECT_EQ(b.dram[vt::kDramSize - 1], 0x9a);
}

// The test programs' allocator hands a freed guest RAM to the next Context, which keeps a fresh
// Context per test cheap under AddressSanitizer; a compiler that frees through the unsized delete
// (clang without sized deallocation) would map every RAM anew.
TEST(Context, ANewContextTakesTheRamsTheLastOneFreed) {
  std::uintptr_t sram = 0;
  std::uintptr_t dram = 0;
  {
    vt::Context first;
    sram = reinterpret_cast<std::uintptr_t>(first.sram.data());
    dram = reinterpret_cast<std::uintptr_t>(first.dram.data());
  }
  vt::Context second;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.sram.data()), sram);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.dram.data()), dram);
}

}  // namespace
