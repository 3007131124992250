// The effect-table allocator and the circling-effect command: the entry a record gets, the
// registers the allocator leaves, a full table, and the command's count below and at five.
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_effects_test {

using namespace vt::script_test;

// An effect-table allocator and the script command that uses it are run for record 2. The command
// raises the record's effect count, unless it is already five, and then has the allocator look for
// a free entry. The allocator copies that count into the entry as its slot, so the raise has to
// come first. The tests compare whole entries and tables byte by byte, which also catches stray
// writes.
constexpr u32 kAt = kScript + 0x100;
constexpr u32 kRecord2 = 0x8808be00;

class ScriptEffects : public Script {
 protected:
  ScriptEffects() {
    set32(R::fp, kRecord2);
    set32(R::gp, 2);
    // The expected height in circling() is built from this value.
    poke32(kRecord2 + kRecHeight, 0x1234);
  }

  // The first `busy` entries in use (state 1, some bytes set), the others free.
  void table(u32 busy) {
    for (u32 i = 0; i < kEffectCount; ++i) {
      const u32 entry = kEffectTable + i * kEffectEntrySize;
      for (u32 b = 0; b < kEffectEntrySize; ++b) poke8(entry + b, 0);
      // A nonzero state marks an entry as in use; zero makes it free.
      if (i < busy) {
        poke8(entry + kEffectState, 1);
        poke8(entry + kEffectLifetime, 9);
      }
    }
  }

  u32 entry(u32 i) { return kEffectTable + i * kEffectEntrySize; }

  // The 28 bytes of a circling effect of record 2 with slot `slot`.
  std::vector<u8> circling(u8 slot) {
    std::vector<u8> bytes(kEffectEntrySize, 0);
    bytes[kEffectState] = 3;
    bytes[kEffectLifetime] = 2;
    bytes[kEffectSlot] = slot;
    bytes[kEffectSpeedX] = 96;
    bytes[kEffectRadius] = 252;
    // The entry starts 127 units above the record: 0x1234 + 0x7f00 = 0x9134, stored low byte
    // first.
    const u32 height = 0x1234 + 0x7f00;
    for (u32 b = 0; b < 4; ++b) bytes[kEffectHeight + b] = static_cast<u8>(height >> (8 * b));
    return bytes;
  }
};

TEST_F(ScriptEffects, AllocatorTakesTheFirstFreeEntry) {
  table(7);
  poke8(entry(9) + kEffectState, 2);  // a later entry in use does not matter
  poke8(kRecord2 + kRecEffectCount, 3);
  set32(R::ra, kCaller);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  const harness::Result result = run(func_88007878);
  ASSERT_FALSE(result.fault.has_value());
  EXPECT_EQ(result.returned_to, kCaller);
  // The slot is 3 because the allocator reads the count and does not raise it.
  EXPECT_EQ(read_bytes(entry(7), kEffectEntrySize), circling(3));
  EXPECT_EQ(peek8(entry(8) + kEffectState), 0);
  EXPECT_EQ(reg32(R::a2), entry(7));
  EXPECT_EQ(reg32(R::t6), kEffectTableEnd);
  // Only a2, t5 and t6 change.
  before[R::a2] = reg(R::a2);
  before[R::t5] = reg(R::t5);
  before[R::t6] = reg(R::t6);
  EXPECT_TRUE(harness::same_registers(before, ctx.gpr));
}

TEST_F(ScriptEffects, AllocatorWithAFullTableWritesNothing) {
  table(kEffectCount);
  set32(R::ra, kCaller);
  const std::vector<u8> before = read_bytes(kEffectTable, kEffectCount * kEffectEntrySize);
  const harness::Result result = run(func_88007878);
  EXPECT_EQ(result.returned_to, kCaller);
  // With no free entry a2 stops at the table's end, equal to t6; after a success it points at the
  // entry.
  EXPECT_EQ(reg32(R::a2), kEffectTableEnd);
  EXPECT_EQ(reg32(R::t6), kEffectTableEnd);
  EXPECT_EQ(read_bytes(kEffectTable, kEffectCount * kEffectEntrySize), before);
}

TEST_F(ScriptEffects, CirclingCommandRaisesTheCountUpToFive) {
  struct Case {
    const char* name;
    u8 count;
    u32 busy;
    u8 new_count;
    bool allocates;
  };
  // In the second case the count goes from 4 to 5 and entry 3 gets slot 5: the slot follows the
  // record's count, not the place in the table. In the last case the count rises to 3 although no
  // entry is written.
  const Case cases[] = {
      {"the first effect", 0, 0, 1, true},
      {"the fifth effect", 4, 3, 5, true},
      {"a sixth is refused", 5, 3, 5, false},
      {"a full table still raises the count", 2, kEffectCount, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table(c.busy);
    poke8(kRecord2 + kRecEffectCount, c.count);
    // Taken after table() and before the command, so a refused effect must leave the table exactly
    // as it was set up.
    const std::vector<u8> before = read_bytes(kEffectTable, kEffectCount * kEffectEntrySize);
    write_bytes(kAt, {0, 0, 0, 0});
    const harness::Result result = command_at(func_88007854, kAt);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(reg32(R::fp), kRecord2);
    EXPECT_EQ(peek8(kRecord2 + kRecEffectCount), c.new_count);
    if (c.allocates) {
      EXPECT_EQ(read_bytes(entry(c.busy), kEffectEntrySize), circling(c.new_count));
    } else {
      EXPECT_EQ(read_bytes(kEffectTable, kEffectCount * kEffectEntrySize), before);
    }
  }
}

}  // namespace
