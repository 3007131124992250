// Checks that each function table holds exactly the entries that gen/entries.txt lists for it
// (the list as this test's build read it), naming every listed entry a table lacks and every row
// the list does not hold; prints, as its last line, how many entries the tables hold of the
// list's.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <span>
#include <vector>

#include "listed_entries.h"
#include "runtime/runtime.h"

namespace {

using vt::u32;

// The pcs of `table` against the list: true when they are the same set, each difference printed.
bool same_entries(const char* name, std::span<const vt::FuncEntry> table, std::span<const u32> listed) {
  std::vector<u32> rows;
  for (const vt::FuncEntry& row : table) rows.push_back(row.guest_pc);
  std::vector<u32> list(listed.begin(), listed.end());
  std::sort(rows.begin(), rows.end());
  std::sort(list.begin(), list.end());
  std::vector<u32> lost, extra;
  std::set_difference(list.begin(), list.end(), rows.begin(), rows.end(), std::back_inserter(lost));
  std::set_difference(rows.begin(), rows.end(), list.begin(), list.end(), std::back_inserter(extra));
  for (const u32 pc : lost) std::printf("the %s table lacks the listed entry %08x\n", name, pc);
  for (const u32 pc : extra) std::printf("the %s table holds %08x, which the list does not\n", name, pc);
  return lost.empty() && extra.empty() && rows.size() == list.size();
}

}  // namespace

int main() {
  const bool game = same_entries("game", {vt::kFunctionTable, vt::kFunctionTableSize}, kListedGame);
  const bool boot = same_entries("boot ROM", {vt::kBootFunctionTable, vt::kBootFunctionTableSize}, kListedBoot);
  std::printf("translated entries written: %zu of %zu game, %zu of %zu boot\n", vt::kFunctionTableSize,
              std::size(kListedGame), vt::kBootFunctionTableSize, std::size(kListedBoot));
  return game && boot ? 0 : 1;
}
