// The block cache: the fetch that returns the arena address of a range of store blocks (found
// among the cached ranges, or read from the disk into free arena slots), the fetch for write,
// the routines over the per-block state bytes, and the list index of a record tag.
#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

u32 entry_address(u32 n) { return kStoreBlockCache + StoreCacheEntry::kSize * n; }

// Counts one more fetch of each arena slot from `slot` on. A count stops at 255, so that an
// occupied slot never reads as free again before the next store init.
void count_slots(kit::Cpu& cpu, u32 slot, s32 count, u32 back_edge) {
  for (s32 i = 0; i < count; ++i) {
    const u32 at = kStoreSlotUse + slot + static_cast<u32>(i);
    const u32 uses = cpu.load8(at);
    if (uses < 255) cpu.store8(at, static_cast<u8>(uses + 1));
    cpu.charge(6);
    cpu.flush();
    if (i + 1 < count) cpu.check(back_edge);
  }
}

// The first used cache entry whose range holds the first or the last block of [first, end), or
// -1.
s32 find_entry(kit::Cpu& cpu, s32 first, s32 end) {
  for (u32 n = 0; n < kStoreCacheEntries; ++n) {
    const u32 entry = entry_address(n);
    const u32 slot_plus_one = cpu.load32(entry + StoreCacheEntry::kSlotPlusOne, 0x8802d080);
    cpu.charge(3);
    if (slot_plus_one != 0) {
      const s32 from = cpu.load_s32(entry + StoreCacheEntry::kFirstBlock);
      const s32 to = cpu.load_s32(entry + StoreCacheEntry::kEndBlock);
      cpu.charge(8);
      if ((from <= first && first < to) || (from < end && end <= to)) return static_cast<s32>(n);
    }
    cpu.charge(2);
    cpu.flush();
    if (n + 1 < kStoreCacheEntries) cpu.check(0x8802d0b0);
  }
  return -1;
}

// The lowest free cache entry, or -1.
s32 free_entry(kit::Cpu& cpu) {
  for (u32 n = 0; n < kStoreCacheEntries; ++n) {
    const u32 slot_plus_one = cpu.load32(entry_address(n) + StoreCacheEntry::kSlotPlusOne, 0x8802d1b0);
    cpu.charge(4);
    if (slot_plus_one == 0) return static_cast<s32>(n);
    cpu.flush();
    if (n + 1 < kStoreCacheEntries) cpu.check(0x8802d1c4);
  }
  return -1;
}

// The first slot of the lowest run of `count` free arena slots, or -1.
s32 free_run(kit::Cpu& cpu, s32 count) {
  s32 run = 0;
  for (u32 slot = 0; slot < kStoreArenaSlots; ++slot) {
    const u32 uses = cpu.load8(kStoreSlotUse + slot, 0x8802d220);
    cpu.charge(4);
    if (uses != 0) {
      run = 0;
    } else if (++run == count) {
      return static_cast<s32>(slot) - count + 1;
    }
    cpu.charge(2);
    cpu.flush();
    if (slot + 1 < kStoreArenaSlots) cpu.check(0x8802d23c);
  }
  return -1;
}

}  // namespace

// Block fetch of a2 blocks from a1 of copy a0: v0 = arena address of block a1, the range after
// it in consecutive slots, or 0 when the range lies only partly in a cached range or finds no
// free entry or run of slots. A block once cached serves every copy; the copy number chooses
// only the disk blocks a missing range is read from.
VT_ROUTINE(store_fetch, 0x8802d040, 0x8802d500) {
  push_frame(40, {ra, s3, s2, s1, s0}, 0, Slots::kDown);
  const u32 copy = r(a0);
  const s32 first = s(a1);
  const s32 count = s(a2);
  const s32 end = static_cast<s32>(static_cast<u32>(first) + static_cast<u32>(count));
  charge(4);
  const auto done = [&](u32 result) {
    set(v0, result);
    return pop_frame_and_return(40, {ra, s3, s2, s1, s0}, 0, Slots::kDown);
  };

  const s32 hit = find_entry(*this, first, end);
  if (hit >= 0) {
    // A hit serves the range only when it lies wholly inside the cached one.
    const u32 entry = entry_address(static_cast<u32>(hit));
    const s32 from = load_s32(entry + StoreCacheEntry::kFirstBlock, 0x8802d100);
    const s32 to = load_s32(entry + StoreCacheEntry::kEndBlock);
    charge(6);
    if (first < from || to < end) return done(0);
    const u32 slot = load32(entry + StoreCacheEntry::kSlotPlusOne) - 1 + static_cast<u32>(first - from);
    charge(4);
    count_slots(*this, slot, count, 0x8802d154);
    at_pc(0x8802d160);
    const u32 address = ram32(kStoreArenaBase) + kStoreBlockBytes * slot;
    charge(4);
    return done(address);
  }

  // A miss takes the lowest free entry and the lowest run of free slots.
  const s32 entry_number = free_entry(*this);
  charge(2);
  if (entry_number < 0) return done(0);
  const s32 run = free_run(*this, count);
  charge(2);
  if (run < 0) return done(0);
  const u32 slot = static_cast<u32>(run);
  set(s0, slot);
  set(s1, static_cast<u32>(entry_number));

  // The range read from the copy's disk blocks; the read's status is not looked at.
  const u32 disk_block = load32(kStoreCopyBlocks + 4 * copy, 0x8802d280) + static_cast<u32>(first);
  const u32 destination = ram32(kStoreArenaBase) + kStoreBlockBytes * slot;
  set(a0, disk_block);
  set(a1, static_cast<u32>(count));
  set(a2, destination);
  charge(9);
  if (!call(func_8802d934, 0x8802d2a8)) return in_turn();

  at_pc(0x8802d2a8);
  count_slots(*this, slot, count, 0x8802d2cc);
  const u32 entry = entry_address(static_cast<u32>(entry_number));
  store32(entry + StoreCacheEntry::kSlotPlusOne, slot + 1, 0x8802d2e0);
  store32(entry + StoreCacheEntry::kFirstBlock, static_cast<u32>(first));
  store32(entry + StoreCacheEntry::kEndBlock, static_cast<u32>(end));
  charge(8);
  return done(ram32(kStoreArenaBase) + kStoreBlockBytes * slot);
}
VT_ENTRY(8802d040, store_fetch)

// Fetch for write: the block fetch, then blocks a1 to a1 + a2 - 1 marked modified (also when
// the fetch returned 0); v0 the fetch's.
VT_ROUTINE(store_fetch_for_write, 0x8802d500, 0x8802d560) {
  push_frame(32, {ra, s1, s0}, 0, Slots::kDown);
  const u32 first = r(a1);
  const u32 end = first + r(a2);
  set(s0, first);
  set(s1, end);
  charge(2);
  if (!call(func_8802d040, 0x8802d520)) return in_turn();
  const u32 address = r(v0);
  store32(r(sp) + 16, address);
  set(a0, first);
  set(a1, end);
  charge(3);
  if (!call(func_8802d694, 0x8802d534)) return in_turn();
  set(v0, load32(r(sp) + 16, 0x8802d534));
  charge(1);
  return pop_frame_and_return(32, {ra, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802d500, store_fetch_for_write)

// ---- Block states ----------------------------------------------------------------------------

// The list index of tag a0: (a0 - 1) / 2 truncated toward zero below 23, else 0.
VT_ROUTINE(store_list_index, 0x8802d620, 0x8802d660) {
  const s32 tag = s(a0);
  charge(3);
  if (tag >= 23) {
    set(v0, 0);
    charge(2);
    return ret();
  }
  const s32 less = static_cast<s32>(static_cast<u32>(tag) - 1);
  set(v0, static_cast<u32>(less / 2));
  charge(5);
  return ret();
}
VT_ENTRY(8802d620, store_list_index)

// Clears the state bytes of blocks 0 to 6.
VT_ROUTINE(store_clear_states, 0x8802d660, 0x8802d694) {
  charge(2);
  for (u32 i = 0; i < kStoreCopyBlockCount; ++i) {
    store8(kStoreBlockState + i, 0, 0x8802d668);
    charge(4);
    flush();
    if (i + 1 < kStoreCopyBlockCount) check(0x8802d678);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8802d660, store_clear_states)

// State 3 (both copies lag) for blocks a0 <= i < a1.
VT_ROUTINE(store_mark_modified, 0x8802d694, 0x8802d6c4) {
  const s32 end = s(a1);
  charge(3);
  for (s32 i = s(a0); i < end; ++i) {
    store8(kStoreBlockState + static_cast<u32>(i), 3, 0x8802d6a0);
    charge(4);
    flush();
    if (i + 1 < end) check(0x8802d6b0);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8802d694, store_mark_modified)

// Copy a0 written for blocks a1 <= i < a2: each state byte keeps only the other copy's bit.
VT_ROUTINE(store_copy_written, 0x8802d6c4, 0x8802d774) {
  const u32 keep = r(a0) == 1 ? 2 : 1;
  const s32 end = s(a2);
  charge(5);
  for (s32 i = s(a1); i < end; ++i) {
    const u32 at = kStoreBlockState + static_cast<u32>(i);
    store8(at, static_cast<u8>(load8(at, 0x8802d6e0) & keep));
    charge(6);
    flush();
    if (i + 1 < end) check(0x8802d700);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8802d6c4, store_copy_written)

// v0 = how many of blocks a1 <= i < a2 copy a0 lags behind: bit 0 of each state byte for copy 1,
// the byte shifted right by one for any other copy.
VT_ROUTINE(store_count_lagging, 0x8802d774, 0x8802d818) {
  const bool first_copy = r(a0) == 1;
  const s32 end = s(a2);
  u32 sum = 0;
  charge(5);
  for (s32 i = s(a1); i < end; ++i) {
    const u32 state = load8(kStoreBlockState + static_cast<u32>(i), 0x8802d790);
    sum += first_copy ? state & 1 : state >> 1;
    charge(6);
    flush();
    if (i + 1 < end) check(0x8802d7b0);
  }
  set(v0, sum);
  charge(2);
  return ret();
}
VT_ENTRY(8802d774, store_count_lagging)

// v0 = 1 when the state byte of block a0 is non-zero, else 0.
VT_ROUTINE(store_test_block, 0x8802d818, 0x8802d8d0) {
  const u32 state = load8(kStoreBlockState + r(a0), 0x8802d81c);
  set(v0, state != 0 ? 1 : 0);
  charge(5);
  return ret();
}
VT_ENTRY(8802d818, store_test_block)

}  // namespace vt::gen
