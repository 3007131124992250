// Writing store copies: the commit of the open store (header re-sealed and mirrored, every
// block that the other copy lags behind written to it, that copy made current), the format
// that builds the default image and writes it to a copy, and the byte fill and copy they use.
#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

using store::args;
using store::current_copy;

// The first disk block of copy `copy`, loaded at `pc`.
u32 copy_base(kit::Cpu& cpu, u32 copy, u32 pc) { return cpu.load32(kStoreCopyBlocks + 4 * copy, pc); }

// The default packed entry word is set in two steps: bits 10 to 24 (code) := 1057 keeping the
// other bits (the load at `pc`), and later bits 0 to 9 (tag) := 24 through the low halfword.
void default_code(kit::Cpu& cpu, u32 at, u32 pc) {
  const u32 word = cpu.load32(at, pc);
  cpu.store32(at, word ^ ((((word >> 10) ^ 1057) & 0x7fff) << 10));
  cpu.charge(8);
}
void default_tag(kit::Cpu& cpu, u32 at) {
  cpu.store16(at, static_cast<u16>((cpu.load16(at) & 0xfc00) | 24));
  cpu.charge(6);
}

// List offsets of the default image: block 2 starts at image offset 1,024.
constexpr u32 kImageLists = 2 * kStoreBlockBytes;
constexpr u32 kImageList1 = kImageLists + StoreLists::kList1;
constexpr u32 kImageKeyed = kImageLists + StoreLists::kKeyedBase + StoreLists::kKeyedBytes * 6;
constexpr u32 kDefaultEntries = 5 * 10;
constexpr u32 kDefaultKeyedEntries = 11 * 5;

}  // namespace

// Commit: the worker with the current copy, whose result (the other copy) becomes current.
VT_ROUTINE(store_commit, 0x8802eb14, 0x8802eb4c) {
  push_frame(24, {ra}, 0, Slots::kDown);
  set(a0, current_copy(*this));
  charge(2);
  if (!call(func_8802efc0, 0x8802eb2c)) return in_turn();
  ram8(kStoreCopy, static_cast<u8>(r(v0)));
  charge(2);
  return pop_frame_and_return(24, {ra}, 0, Slots::kDown);
}
VT_ENTRY(8802eb14, store_commit)

// The commit's work for the current copy a0: the headers fetched for write, block 0 re-sealed
// and copied over block 6, each block that the other copy lags behind written to it a sector at
// a time, the other copy's lag bits cleared; v0 the other copy.
VT_ROUTINE(store_commit_worker, 0x8802efc0, 0x8802f0b8) {
  push_frame(32, {ra, s1, s0}, 0, Slots::kDown);
  const u32 copy = r(a0);
  set(s1, copy);
  charge(1);
  args(*this, copy, 0, 1);
  if (!call(func_8802d500, 0x8802efe0)) return in_turn();
  const u32 p0 = r(v0);
  store32(r(sp) + 16, p0);
  args(*this, copy, 6, 1);
  charge(1);
  if (!call(func_8802d500, 0x8802eff4)) return in_turn();
  const u32 p6 = r(v0);
  set(a0, copy);
  set(a1, p0);
  charge(3);
  if (!call(func_8802f0b8, 0x8802f004)) return in_turn();
  args(*this, p6, p0, kStoreBlockBytes);
  if (!call(func_880300dc, 0x8802f014)) return in_turn();

  const u32 other = 3 - copy;
  charge(2);
  at_pc(0x8802f01c);
  for (u32 block = 0; block < kStoreCopyBlockCount; ++block) {
    args(*this, other, block, block + 1);
    if (!call(func_8802d774, 0x8802f030)) return in_turn();
    charge(2);
    if (r64(v0) != 0) {
      args(*this, other, block, 1);
      if (!call(func_8802d040, 0x8802f044)) return in_turn();
      set(s0, r(v0));
      args(*this, copy_base(*this, other, 0x8802f048) + block, 1, r(s0));
      charge(4);
      if (!call(func_8802d990, 0x8802f064)) return in_turn();
    }
    charge(2);
    flush();
    if (block + 1 < kStoreCopyBlockCount) check(0x8802f06c);
  }
  args(*this, other, 0, kStoreCopyBlockCount);
  if (!call(func_8802d6c4, 0x8802f084)) return in_turn();
  set(v0, other);
  charge(1);
  return pop_frame_and_return(32, {ra, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802efc0, store_commit_worker)

// Formats copy 1 and then copy 2 from the buffer a0 (the default image built each time).
VT_ROUTINE(store_format_both, 0x8802ec88, 0x8802ecbc) {
  push_frame(24, {ra, s0}, 0, Slots::kDown);
  const u32 buffer = r(a0);
  set(s0, buffer);
  set(a0, 1);
  set(a1, buffer);
  charge(3);
  if (!call(func_8802ed38, 0x8802eca4)) return in_turn();
  set(a0, 2);
  set(a1, buffer);
  charge(2);
  if (!call(func_8802ed38, 0x8802ecb0)) return in_turn();
  return pop_frame_and_return(24, {ra, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802ec88, store_format_both)

// Formats copy a0 from the buffer a1: the default image (zeros, the default entries of lists 1
// to 16, list 5's values, two sealed headers with generation 0) written as seven sectors.
VT_ROUTINE(store_format_copy, 0x8802ed38, 0x8802efc0) {
  push_frame(32, {ra, s1, s0}, 0, Slots::kDown);
  const u32 copy = r(a0);
  const u32 image = r(a1);
  set(s0, copy);
  set(s1, image);
  charge(2);
  args(*this, image, 0, kStoreCopyBlockCount * kStoreBlockBytes);
  if (!call(func_88030088, 0x8802ed60)) return in_turn();

  // The ListEntry slots of lists 1 to 5.
  for (u32 n = 0; n < kDefaultEntries; ++n) {
    const u32 at = image + kImageList1 + ListEntry::kSize * n + ListEntry::kPacked;
    default_code(*this, at, 0x8802ed64);
    default_tag(*this, at);
    flush();
    if (n + 1 < kDefaultEntries) check(0x8802eda4);
  }

  // List 5's values from its last slot up: 1,000 to 4,000 in steps of 1,000, then 5,000 and
  // 10,000 to 40,000, then 50,000.
  const u32 list5 = image + kImageList1 + 4 * StoreLists::kListBytes;
  s32 sum = 0;
  s32 step = 1000;
  charge(3);
  for (s32 j = 9; j >= 0; --j) {
    sum += step;
    store32(list5 + ListEntry::kSize * static_cast<u32>(j), static_cast<u32>(sum), 0x8802edb0);
    charge(7);
    if (sum >= 5 * step) {
      sum -= 5 * step;
      step *= 10;
      charge(5);
    }
    flush();
    if (j > 0) check(0x8802ede8);
  }

  // Value 1 in the slots of lists 2, 3 and 4.
  for (u32 list = 2; list <= 4; ++list) {
    const u32 at = image + kImageList1 + StoreLists::kListBytes * (list - 1);
    for (u32 k = 0; k < 10; ++k) {
      store32(at + ListEntry::kSize * k + ListEntry::kEntryValue, 1, 0x8802edf4);
      charge(4);
      flush();
      if (k + 1 < 10) check(0x8802ee00 + 0x20 * (list - 2));
    }
  }

  // The KeyedListEntry slots of lists 6 to 16: rank key 3.
  for (u32 k = 0; k < kDefaultKeyedEntries; ++k) {
    const u32 entry = image + kImageKeyed + ListEntry::kKeyedSize * k;
    default_code(*this, entry + ListEntry::kPacked, 0x8802ee60);
    store32(entry + ListEntry::kRankKey, 3);
    charge(2);
    default_tag(*this, entry + ListEntry::kPacked);
    flush();
    if (k + 1 < kDefaultKeyedEntries) check(0x8802eec0);
  }

  // Both headers sealed over the image, then the seven sectors written.
  set(a0, image);
  set(a1, image);
  charge(2);
  if (!call(func_8802ecbc, 0x8802eedc)) return in_turn();
  set(a0, image);
  set(a1, image + 6 * kStoreBlockBytes);
  charge(2);
  if (!call(func_8802ecbc, 0x8802eeec)) return in_turn();
  args(*this, copy_base(*this, copy, 0x8802eeec), kStoreCopyBlockCount, image);
  charge(3);
  if (!call(func_8802d990, 0x8802ef04)) return in_turn();
  return pop_frame_and_return(32, {ra, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802ed38, store_format_copy)

// Byte fill: a2 bytes (unsigned) from a0 set to the low byte of a1.
VT_ROUTINE(store_fill_bytes, 0x88030088, 0x880300dc) {
  const u32 destination = r(a0);
  const u8 value = static_cast<u8>(r(a1));
  const u32 count = r(a2);
  charge(2);
  at_pc(0x880300a0);
  kit::run_spans(*this, count, 4, 0x880300ac,
                 [&](u32 first, u32 n) { fill<u8>(destination + first, value, n); });
  charge(2);
  return ret();
}
VT_ENTRY(88030088, store_fill_bytes)

// Byte copy: a2 bytes (unsigned) from a1 to a0, each read just before it is written, in
// ascending order, so that an overlap behaves as the forward byte loop.
VT_ROUTINE(store_copy_bytes, 0x880300dc, 0x88030140) {
  const u32 destination = r(a0);
  const u32 source = r(a1);
  const u32 count = r(a2);
  charge(2);
  at_pc(0x880300f0);
  kit::run_spans(*this, count, 6, 0x88030104,
                 [&](u32 first, u32 n) { copy<u8>(destination + first, source + first, n); });
  charge(2);
  return ret();
}
VT_ENTRY(880300dc, store_copy_bytes)

}  // namespace vt::gen
