// A period of work on the record store: the init that empties the block cache, the opens for
// reading and for update (the areas that the other copy lags behind preloaded from the current
// copy, the update count reconciled from the current copy's four stamps, and for update raised
// and stamped into both headers), and the close.
#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

using store::args;
using store::current_copy;

}  // namespace

// Store init with the arena a0: open, not for update, every cache entry and slot free.
VT_ROUTINE(store_init, 0x8802cf60, 0x8802d01c) {
  ram8(kStoreOpenFlag, 1);
  ram8(kStoreUpdateFlag, 0);
  ram32(kStoreArenaBase, r(a0));
  charge(6);
  at_pc(0x8802cf80);
  kit::run_spans(*this, kStoreCacheEntries * StoreCacheEntry::kSize / 4, 3, 0x8802cf88,
                 [&](u32 first, u32 n) { fill<u32>(kStoreBlockCache + 4 * first, 0, n); });
  charge(2);
  at_pc(0x8802cfc0);
  kit::run_spans(*this, kStoreArenaSlots, 3, 0x8802cfc8,
                 [&](u32 first, u32 n) { fill<u8>(kStoreSlotUse + first, 0, n); });
  charge(2);
  return ret();
}
VT_ENTRY(8802cf60, store_init)

// The close step: no arena, not open.
VT_ROUTINE(store_close_step, 0x8802d01c, 0x8802d030) {
  ram32(kStoreArenaBase, 0);
  ram8(kStoreOpenFlag, 0);
  charge(5);
  return ret();
}
VT_ENTRY(8802d01c, store_close_step)

VT_ROUTINE(store_set_update_flag, 0x8802d030, 0x8802d040) {
  ram8(kStoreUpdateFlag, 1);
  charge(4);
  return ret();
}
VT_ENTRY(8802d030, store_set_update_flag)

// Open for reading with the arena a0.
VT_ROUTINE(store_open_for_reading, 0x8802ea64, 0x8802eaa0) {
  push_frame(24, {ra}, 0, Slots::kDown);
  if (!call(func_8802cf60, 0x8802ea74)) return in_turn();
  set(a0, current_copy(*this));
  charge(2);
  if (!call(func_8802ebc8, 0x8802ea84)) return in_turn();
  if (!call(func_8802e7c8, 0x8802ea8c)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x8802ea8c, Slots::kDown);
}
VT_ENTRY(8802ea64, store_open_for_reading)

// Open for update with the arena a0: as for reading, then the update count advanced.
VT_ROUTINE(store_open_for_update, 0x8802eaa0, 0x8802eb14) {
  push_frame(24, {ra}, 0, Slots::kDown);
  if (!call(func_8802cf60, 0x8802eab0)) return in_turn();
  if (!call(func_8802d030, 0x8802eab8)) return in_turn();
  set(a0, current_copy(*this));
  charge(2);
  if (!call(func_8802ebc8, 0x8802eac8)) return in_turn();
  if (!call(func_8802e7c8, 0x8802ead0)) return in_turn();
  if (!call(func_8802e9c0, 0x8802ead8)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x8802ead8, Slots::kDown);
}
VT_ENTRY(8802eaa0, store_open_for_update)

// Close: only the close step; nothing is written.
VT_ROUTINE(store_close, 0x8802eb4c, 0x8802eb6c) {
  push_frame(24, {ra}, 0, Slots::kDown);
  if (!call(func_8802d01c, 0x8802eb5c)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x8802eb5c, Slots::kDown);
}
VT_ENTRY(8802eb4c, store_close)

// Loads the four areas of copy a0: header, settings, record lists, second header.
VT_ROUTINE(store_load_areas, 0x8802ebc8, 0x8802ec24) {
  push_frame(24, {ra, s0}, 0, Slots::kDown);
  const u32 copy = r(a0);
  set(s0, copy);
  charge(1);
  struct Area {
    u32 first, count, return_address;
  };
  static constexpr Area kAreas[] = {{0, 1, 0x8802ebe8}, {1, 1, 0x8802ebf8}, {2, 4, 0x8802ec08}, {6, 1, 0x8802ec18}};
  for (const Area& area : kAreas) {
    args(*this, copy, area.first, area.count);
    if (!call(func_8802eb6c, area.return_address)) return in_turn();
  }
  at_pc(0x8802ec18);
  return pop_frame_and_return(24, {ra, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802ebc8, store_load_areas)

// Loads the range (a0, a1, a2) when at least one of its blocks lags behind in the other copy.
VT_ROUTINE(store_load_area, 0x8802eb6c, 0x8802ebc8) {
  push_frame(32, {ra, s2, s1, s0}, 0, Slots::kDown);
  const u32 copy = r(a0);
  const u32 first = r(a1);
  const u32 count = r(a2);
  set(s0, copy);
  set(s1, first);
  set(s2, count);
  args(*this, 3 - copy, first, first + count);
  charge(2);
  if (!call(func_8802d774, 0x8802eb9c)) return in_turn();
  charge(1);
  if (r64(v0) != 0) {
    args(*this, copy, first, count);
    if (!call(func_8802d040, 0x8802ebac)) return in_turn();
  }
  at_pc(0x8802ebac);
  return pop_frame_and_return(32, {ra, s2, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802eb6c, store_load_area)

// Reconciles the update count from the four stamps of the current copy: the smallest and the
// largest of them, and which of the two the others lie within 4 of; the chosen one is written
// into block 0's stamps (in the cache only) and store_generation takes the smallest.
VT_ROUTINE(store_reconcile, 0x8802e7c8, 0x8802e9c0) {
  push_frame(32, {ra, s1, s0}, 0, Slots::kDown);
  args(*this, current_copy(*this), 0, 1);
  if (!call(func_8802d040, 0x8802e7ec)) return in_turn();
  const u32 p0 = r(v0);
  set(s0, p0);
  charge(1);
  args(*this, current_copy(*this), 6, 1);
  charge(2);
  if (!call(func_8802d040, 0x8802e804)) return in_turn();
  const u32 p6 = r(v0);
  set(s1, p6);
  const u32 stamps[4] = {load32(p0 + StoreHeader::kGeneration, 0x8802e808),
                         load32(p0 + StoreHeader::kGenerationTail), load32(p6 + StoreHeader::kGeneration),
                         load32(p6 + StoreHeader::kGenerationTail)};
  charge(5);
  u32 low = stamps[0];
  u32 high = stamps[0];
  for (const u32 stamp : stamps) {
    low = std::min(low, stamp);
    high = std::max(high, stamp);
  }
  charge(16);
  // Each sum x + 4 is a 32-bit result, sign-extended, compared unsigned with the other value.
  u32 near_low = 0;
  u32 near_high = 0;
  for (const u32 stamp : stamps) {
    if (u64{stamp} < kit::sx32(low + 4)) near_low += 1;
    if (u64{high} < kit::sx32(stamp + 4)) near_high += 1;
    charge(10);
  }
  const u32 chosen = near_high < near_low ? low : high;
  charge(3);
  store32(p0 + StoreHeader::kGenerationTail, chosen);
  store32(p0 + StoreHeader::kGeneration, chosen);
  ram32(kStoreGeneration, low);
  charge(4);
  return pop_frame_and_return(32, {ra, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802e7c8, store_reconcile)

// Advances the update count and stamps it into both headers of the current copy, which the
// fetches for write mark modified.
VT_ROUTINE(store_advance, 0x8802e9c0, 0x8802ea64) {
  push_frame(32, {ra, s1, s0}, 0, Slots::kDown);
  const u32 generation = ram32(kStoreGeneration) + 1;
  ram32(kStoreGeneration, generation);
  set(s1, generation);
  charge(4);
  args(*this, current_copy(*this), 0, 1);
  charge(2);
  if (!call(func_8802d500, 0x8802e9f0)) return in_turn();
  const u32 p0 = r(v0);
  set(s0, p0);
  charge(1);
  args(*this, current_copy(*this), 6, 1);
  charge(2);
  if (!call(func_8802d500, 0x8802ea08)) return in_turn();
  const u32 p6 = r(v0);
  store32(p0 + StoreHeader::kGeneration, generation, 0x8802ea08);
  store32(p0 + StoreHeader::kGenerationTail, generation);
  store32(p6 + StoreHeader::kGeneration, generation);
  store32(p6 + StoreHeader::kGenerationTail, generation);
  charge(4);
  return pop_frame_and_return(32, {ra, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802e9c0, store_advance)

}  // namespace vt::gen
