// The function tables: lookup of a guest address, and the indirect calls and jumps.
#include <algorithm>
#include <vector>

#include "runtime/runtime.h"

namespace vt {

namespace {

// The game table's rows by word address: an address inside the table's range finds its row with
// one load, built at the first lookup. A table whose range is too wide for it, whose pcs are not
// word-aligned or do not ascend, has none and is searched.
class WordIndex {
 public:
  WordIndex(const FuncEntry* table, std::size_t size) {
    if (size == 0 || size >= 0xffff) return;
    const u32 first = table[0].guest_pc;
    const u32 span = table[size - 1].guest_pc - first;
    if (span / 4 >= kMaxWords) return;
    for (std::size_t i = 0; i < size; ++i) {
      if ((table[i].guest_pc - first) % 4 != 0) return;
      if (i > 0 && table[i - 1].guest_pc >= table[i].guest_pc) return;
    }
    rows_.assign(span / 4 + 1, 0);
    for (std::size_t i = 0; i < size; ++i) {
      rows_[(table[i].guest_pc - first) / 4] = static_cast<u16>(i + 1);
    }
    first_ = first;
    bytes_ = span + 4;
  }
  bool built() const { return !rows_.empty(); }
  // The table's row of `pc` (1 and up), or 0 when no entry begins there.
  u32 row(u32 pc) const {
    const u32 offset = pc - first_;
    if (offset >= bytes_ || offset % 4 != 0) return 0;
    return rows_[offset / 4];
  }

 private:
  static constexpr u32 kMaxWords = 1u << 18;
  u32 first_ = 0;
  u32 bytes_ = 0;
  std::vector<u16> rows_;
};

// The boot ROM's table, once a cold reset has registered it; kept for the whole process.
const FuncEntry* boot_table = nullptr;
std::size_t boot_table_size = 0;

// Exact-match binary search of a sorted table.
GuestFn find(const FuncEntry* table, std::size_t size, u32 pc) {
  const FuncEntry* end = table + size;
  const FuncEntry* row =
      std::lower_bound(table, end, pc, [](const FuncEntry& e, u32 key) { return e.guest_pc < key; });
  if (row != end && row->guest_pc == pc) return row->fn;
  return nullptr;
}

}  // namespace

void set_boot_function_table(const FuncEntry* table, std::size_t count) {
  boot_table = table;
  boot_table_size = count;
}

GuestFn lookup_function(u32 pc) {
  static const WordIndex game_index(kFunctionTable, kFunctionTableSize);
  if (game_index.built()) {
    if (const u32 row = game_index.row(pc)) return kFunctionTable[row - 1].fn;
  } else if (const GuestFn fn = find(kFunctionTable, kFunctionTableSize, pc)) {
    return fn;
  }
  if (boot_table == nullptr) return nullptr;
  // The kseg0 view of the boot ROM (0x9fc00000 to 0x9fcfffff) finds its kseg1 row.
  const u32 key = (pc >> 20) == 0x9fc ? pc | 0x20000000 : pc;
  return find(boot_table, boot_table_size, key);
}

void call_indirect(Context& ctx, u32 target, u32 pc) {
  const GuestFn fn = lookup_function(target);
  if (fn == nullptr) raise_fault(ctx, Fault::Unsupported, pc, target);
  fn(ctx);
  run_trampoline(ctx);
}

void tail_indirect(Context& ctx, u32 target, u32 pc) {
  const GuestFn fn = lookup_function(target);
  if (fn == nullptr) raise_fault(ctx, Fault::Unsupported, pc, target);
  ctx.continuation = fn;
}

}  // namespace vt
