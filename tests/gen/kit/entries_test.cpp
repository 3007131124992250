// The generated tables against the entry list.
#include <gtest/gtest.h>

#include <set>

#include "gen/functions.h"
#include "runtime/runtime.h"

namespace kit_entries_test {

using vt::u32;

// Holds the generated game and boot tables against the entry list. Equal sizes, strictly rising
// addresses and membership in the list together rule out repeated or invented rows. Game rows are
// also looked up by address, and the addresses around them must find nothing.
TEST(Entries, TablesHoldEveryListedEntrySortedWithItsOwnFunction) {
  ASSERT_EQ(vt::kFunctionTableSize, vt::gen::kListedGameEntries);
  ASSERT_EQ(vt::kBootFunctionTableSize, vt::gen::kListedBootEntries);
  EXPECT_EQ(vt::kBootFunctionTableSize, 20u);
  std::set<u32> listed(std::begin(vt::gen::kListedEntries), std::end(vt::gen::kListedEntries));
  for (std::size_t i = 0; i < vt::kFunctionTableSize; ++i) {
    const vt::FuncEntry& row = vt::kFunctionTable[i];
    EXPECT_GE(row.guest_pc, 0x88000000u);
    EXPECT_LE(row.guest_pc, 0x88032330u);
    if (i > 0) {
      EXPECT_LT(vt::kFunctionTable[i - 1].guest_pc, row.guest_pc);
    }
    EXPECT_EQ(vt::lookup_function(row.guest_pc), row.fn);
    EXPECT_EQ(listed.count(row.guest_pc), 1u);
  }
  // Every other word of the table's range, and the bytes between, find no function.
  const u32 first = vt::kFunctionTable[0].guest_pc;
  const u32 last = vt::kFunctionTable[vt::kFunctionTableSize - 1].guest_pc;
  // Steps by single bytes, from one word before the first row to one word past the last, so
  // misaligned addresses are tried too: beside a row at 0x88000000, 0x88000001 must give null.
  for (u32 pc = first - 4; pc <= last + 4; ++pc) {
    if (pc % 4 == 0 && listed.count(pc) != 0) continue;
    ASSERT_EQ(vt::lookup_function(pc), nullptr) << std::hex << pc;
  }
  for (std::size_t i = 0; i < vt::kBootFunctionTableSize; ++i) {
    const vt::FuncEntry& row = vt::kBootFunctionTable[i];
    // Dropping the low 12 bits confines boot rows to 0xbfc00000 through 0xbfc00fff.
    EXPECT_EQ(row.guest_pc >> 12, 0xbfc00u);
    if (i > 0) {
      EXPECT_LT(vt::kBootFunctionTable[i - 1].guest_pc, row.guest_pc);
    }
    EXPECT_EQ(listed.count(row.guest_pc), 1u);
  }
  EXPECT_EQ(vt::kBootFunctionTable[0].fn, &vt::gen::func_bfc00000);
  EXPECT_EQ(vt::kFunctionTable[0].fn, &vt::gen::func_88000000);
}

}  // namespace
