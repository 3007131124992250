// The function tables: lookup of a guest address, and the indirect calls and jumps.
#include <algorithm>

#include "runtime/runtime.h"

namespace vt {

namespace {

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
  if (const GuestFn fn = find(kFunctionTable, kFunctionTableSize, pc)) return fn;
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
