// The record lists in store blocks 2 to 5: the address of a list from its number (through the
// program image's jump table for lists 0 to 5), the keyed list index of a tag, the read of a
// list into rows of three words, the place that a new entry takes, the insert, and the two
// accessors of store block 1, the settings record.
#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

using store::current_copy;
using store::jump_case;

// The case entries of the list address, for lists 0 to 5.
constexpr u32 kListCases[6] = {0x8802dcb8, 0x8802dcc0, 0x8802dcc8, 0x8802dcd0, 0x8802dcd8, 0x8802dce0};
constexpr u32 kListJr = 0x8802dca8;

// Offset of list 0 to 5 in the record-list area.
constexpr u32 list_offset(u32 list) { return list == 0 ? 0 : StoreLists::kList1 + StoreLists::kListBytes * (list - 1); }

// A case of the list address: v0 := a1 + the list's offset, then the return.
kit::Exit list_case(kit::Cpu& cpu, u32 list) {
  cpu.set(v0, cpu.r(a1) + list_offset(list));
  cpu.charge(2);
  return cpu.ret();
}

bool keyed(s32 list) { return list >= 6; }
u32 entry_size(s32 list) { return keyed(list) ? ListEntry::kKeyedSize : ListEntry::kSize; }

// The list area of the current copy (blocks 2 to 5): through the fetch, or the fetch for write.
bool fetch_lists(kit::Cpu& cpu, GuestFn fetch, u32 return_address) {
  store::args(cpu, current_copy(cpu), StoreLists::kFirstBlock, StoreLists::kBlocks);
  cpu.charge(1);
  return cpu.call(fetch, return_address);
}

// The list address of `list` in the area at `base`.
bool list_address(kit::Cpu& cpu, u32 list, u32 base, u32 return_address) {
  cpu.set(a0, list);
  cpu.set(a1, base);
  cpu.charge(2);
  return cpu.call(func_8802dc94, return_address);
}

}  // namespace

// The address of list a0 in the area at a1: lists 0 to 5 through the jump table, any other at
// a1 + 840 + 60 a0. The six case entries are entries of their own.
VT_ROUTINE(store_list_address, 0x8802dc94, 0x8802dd04) {
  for (u32 k = 0; k < 6; ++k) {
    if (pc() == kListCases[k]) return list_case(*this, k);
  }
  const u32 list = r(a0);
  charge(2);
  if (list < 6) {
    u32 target = 0;
    const int k = jump_case(*this, kStoreListJumpTable, list, kListCases, target, 0x8802dca0);
    if (k < 0) return jr(target, kListJr);
    VT_HELD_ENTRY_IN(*this, kListCases[k]);
    return list_case(*this, static_cast<u32>(k));
  }
  set(v0, r(a1) + StoreLists::kKeyedBase + StoreLists::kKeyedBytes * list);
  charge(5);
  return ret();
}
VT_ENTRY(8802dc94, store_list_address)
VT_ENTRY(8802dcb8, store_list_address)
VT_ENTRY(8802dcc0, store_list_address)
VT_ENTRY(8802dcc8, store_list_address)
VT_ENTRY(8802dcd0, store_list_address)
VT_ENTRY(8802dcd8, store_list_address)
VT_ENTRY(8802dce0, store_list_address)

// The keyed list index of tag a0: the list index routine's result.
VT_ROUTINE(store_keyed_index, 0x8802dc70, 0x8802dc94) {
  push_frame(24, {ra}, 0, Slots::kDown);
  if (!call(func_8802d620, 0x8802dc80)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0, Slots::kDown);
}
VT_ENTRY(8802dc70, store_keyed_index)

// Reads list a0 into rows of three words at a1: code, entry_value, and rank_key (0 for lists 1
// to 5); v0 the number of entries. List 0 gives 1 and writes nothing.
VT_ROUTINE(store_read_list, 0x8802dd04, 0x8802df18) {
  push_frame(32, {ra, s2, s1, s0}, 0, Slots::kDown);
  const u32 list = r(a0);
  const u32 out = r(a1);
  set(s0, list);
  set(s1, out);
  charge(2);
  if (!fetch_lists(*this, func_8802d040, 0x8802dd3c)) return in_turn();
  const u32 count = load8(kListSizes + list, 0x8802dd3c);
  set(s2, count);
  charge(3);
  if (!list_address(*this, list, r(v0), 0x8802dd54)) return in_turn();
  const u32 entries = r(v0);
  charge(2);
  const auto leave = [&](u32 result) {
    set(v0, result);
    return pop_frame_and_return(32, {ra, s2, s1, s0}, 0, Slots::kDown);
  };
  if (list == 0) return leave(1);
  const u32 size = entry_size(static_cast<s32>(list));
  const bool with_key = keyed(static_cast<s32>(list));
  at_pc(0x8802dd70);
  for (u32 j = 0; j < count; ++j) {
    const u32 e = entries + size * j;
    const u32 row = out + 12 * j;
    store32(row, (load32(e + ListEntry::kPacked) >> 10) & 0x7fff);
    store32(row + 4, load32(e + ListEntry::kEntryValue));
    store32(row + 8, with_key ? load32(e + ListEntry::kRankKey) : 0);
    charge(with_key ? 14 : 12);
    flush();
    if (j + 1 < count) check(0x8802ddd0);
  }
  return leave(count);
}
VT_ENTRY(8802dd04, store_read_list)

// The place of a new entry (value a1, rank key a2) in list a0: the index of the entry before
// which it goes, or -1 when it takes no place.
VT_ROUTINE(store_find_place, 0x8802df18, 0x8802e0dc) {
  push_frame(40, {ra, s3, s2, s1, s0}, 0, Slots::kDown);
  const u32 list = r(a0);
  const s32 value = s(a1);
  const u32 key = r(a2);
  set(s0, list);
  set(s1, static_cast<u32>(value));
  set(s2, key);
  charge(3);
  if (!fetch_lists(*this, func_8802d040, 0x8802df58)) return in_turn();
  const u32 count = load8(kListSizes + list, 0x8802df58);
  set(s3, count);
  charge(3);
  if (!list_address(*this, list, r(v0), 0x8802df70)) return in_turn();
  const u32 entries = r(v0);
  const u32 size = entry_size(static_cast<s32>(list));
  const bool with_key = keyed(static_cast<s32>(list));
  charge(2);
  s32 place = -1;
  at_pc(0x8802df80);
  for (u32 j = 0; j < count && place < 0; ++j) {
    const u32 e = entries + size * j;
    const s32 entry_value = load_s32(e + ListEntry::kEntryValue);
    const u32 tag = load32(e + ListEntry::kPacked) & 0x3ff;
    charge(8);
    if (list == 1) {
      // Ascending by value; an empty entry has value 0.
      if (entry_value == 0 || entry_value >= value) place = static_cast<s32>(j);
    } else if (!with_key) {
      // Descending by value; an empty entry has tag 0.
      if (tag == 0 || value >= entry_value) place = static_cast<s32>(j);
    } else {
      // Descending by rank key (unsigned), then by value.
      const u32 rank = load32(e + ListEntry::kRankKey);
      charge(4);
      if (tag == 0 || rank < key || (rank == key && value >= entry_value)) place = static_cast<s32>(j);
    }
    charge(4);
    flush();
    if (place < 0 && j + 1 < count) check(0x8802e0a0);
  }
  set(v0, static_cast<u32>(place));
  return pop_frame_and_return(40, {ra, s3, s2, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802df18, store_find_place)

// Inserts an entry into list a0 (tag a1, code a2, value a3, rank key at the caller's sp + 16):
// keyed lists are remapped by the tag's list index; the entries from its place on move down one
// slot, the last falling out. v0 its index, or -1. Blocks 2 to 5 are marked modified whatever
// the outcome, except for list 0.
VT_ROUTINE(store_insert, 0x8802e110, 0x8802e3f4) {
  const u32 key = load32(r(sp) + 16, 0x8802e110);
  push_frame(48, {ra, s5, s4, s3, s2, s1, s0}, 0, Slots::kDown);
  s32 list = s(a0);
  const u32 tag = r(a1);
  const u32 code = r(a2);
  const u32 value = r(a3);
  set(s1, tag);
  set(s2, code);
  set(s3, value);
  set(s4, key);
  charge(6);
  const auto leave = [&](u32 result) {
    set(v0, result);
    return pop_frame_and_return(48, {ra, s5, s4, s3, s2, s1, s0}, 0, Slots::kDown);
  };
  if (list >= 6 && list < 17) {
    set(a0, tag);
    charge(3);
    if (!call(func_8802d620, 0x8802e160)) return in_turn();
    list = 6 + s(v0);
    charge(1);
  }
  set(s0, static_cast<u32>(list));
  charge(2);
  if (list == 0) return leave(static_cast<u32>(-1));

  if (!fetch_lists(*this, func_8802d500, 0x8802e184)) return in_turn();
  const u32 count = load8(kListSizes + static_cast<u32>(list), 0x8802e184);
  set(s5, count);
  charge(3);
  if (!list_address(*this, static_cast<u32>(list), r(v0), 0x8802e19c)) return in_turn();
  const u32 entries = r(v0);
  store32(r(sp) + 16, entries);
  set(a0, static_cast<u32>(list));
  set(a1, value);
  set(a2, key);
  charge(4);
  if (!call(func_8802df18, 0x8802e1b4)) return in_turn();
  const s32 place = s(v0);
  charge(2);
  if (place < 0) return leave(static_cast<u32>(place));

  // Room at the place: entries s - 1 moved over s from the end down.
  const u32 size = entry_size(list);
  at_pc(0x8802e1d0);
  for (s32 slot = static_cast<s32>(count) - 1; slot > place; --slot) {
    const u32 to = entries + size * static_cast<u32>(slot);
    copy<u32>(to, to - size, size / 4);
    charge(size == ListEntry::kSize ? 8 : 10);
    flush();
    if (slot - 1 > place) check(0x8802e220);
  }

  // The new entry: tag and code into bits 0 to 24 of the packed word, bits 25 to 31 kept.
  const u32 e = entries + size * static_cast<u32>(place);
  const u32 packed = e + ListEntry::kPacked;
  store16(packed, static_cast<u16>((load16(packed, 0x8802e240) & 0xfc00) | (tag & 0x3ff)));
  const u32 word = load32(packed);
  store32(packed, word ^ ((((word >> 10) ^ code) & 0x7fff) << 10));
  store32(e + ListEntry::kEntryValue, value);
  charge(16);
  if (keyed(list)) {
    store32(e + ListEntry::kRankKey, key);
    charge(2);
  }
  return leave(static_cast<u32>(place));
}
VT_ENTRY(8802e110, store_insert)

namespace {

// Store block 1 of the current copy through `fetch`; v0 its address.
kit::Exit settings_record(kit::Cpu& cpu, GuestFn fetch, u32 return_address) {
  cpu.push_frame(24, {ra}, 0, kit::Cpu::Slots::kDown);
  store::args(cpu, current_copy(cpu), 1, 1);
  cpu.charge(1);
  if (!cpu.call(fetch, return_address)) return cpu.in_turn();
  return cpu.pop_frame_and_return(24, {ra}, 0, kit::Cpu::Slots::kDown);
}

}  // namespace

// The settings record (store block 1 of the current copy), for reading.
VT_ROUTINE(store_settings_for_reading, 0x8802e0dc, 0x8802e110) {
  return settings_record(*this, func_8802d040, 0x8802e0fc);
}
VT_ENTRY(8802e0dc, store_settings_for_reading)

// The settings record for writing: the same through the fetch for write, so block 1 is marked.
VT_ROUTINE(store_settings_for_writing, 0x8802e3f4, 0x8802e4b0) {
  return settings_record(*this, func_8802d500, 0x8802e414);
}
VT_ENTRY(8802e3f4, store_settings_for_writing)

}  // namespace vt::gen
