// Shared by the record store's tests: a model of the store checksum, copy images of seven
// blocks with sealed headers, the store's tables in guest RAM, and a small disk on the real
// board holding two copies, read and written through the guest's own IDE driver.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/store.h"
#include "tests/synthetic/record_store.h"

namespace vt::store_test {

using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

inline constexpr u32 kStack = 0x88087258;
inline constexpr u32 kCaller = 0x88001234;  // a return address that is no entry
inline constexpr u32 kArena = 0x88500000;
inline constexpr u32 kCopyBytes = 7 * 512;
inline constexpr u32 kCopy1Block = 5;
inline constexpr u32 kCopy2Block = 12;
inline constexpr u32 kDiskSectors = 64;

// The store checksum and the copy images come from the writers of synthetic game files.
inline u64 checksum_state(const u8* bytes, std::size_t count) { return synthetic::store_checksum_state({bytes, count}); }
inline u32 checksum(const u8* bytes, std::size_t count) { return synthetic::store_checksum({bytes, count}); }
using CopyImage = synthetic::StoreCopyImage;

class StoreTest : public GuestTest {
 protected:
  StoreTest() {
    set_copy_blocks(kCopy1Block, kCopy2Block);
    poke8(kStoreCopy, 1);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }

  // The list sizes of the game (10 entries in lists 1 to 5, 5 in the keyed lists) and both jump
  // tables leading to their case entries.
  void install_list_tables() {
    for (u32 list = 0; list < synthetic::kStoreLists; ++list) poke8(kListSizes + list, synthetic::store_list_size(list));
    for (u32 i = 0; i < 6; ++i) {
      poke32(kStoreListJumpTable + 4 * i, synthetic::kStoreListCases[i]);
      poke32(kStorePlaceJumpTable + 4 * i, synthetic::kStorePlaceCases[i]);
    }
  }
  void set_copy_blocks(u32 copy1, u32 copy2) {
    poke32(kStoreCopyBlocks + 4, copy1);
    poke32(kStoreCopyBlocks + 8, copy2);
  }
  void set_states(const std::array<u8, 7>& states) {
    for (u32 i = 0; i < 7; ++i) poke8(kStoreBlockState + i, states[i]);
  }
  std::array<u8, 7> states() {
    std::array<u8, 7> out{};
    for (u32 i = 0; i < 7; ++i) out[i] = peek8(kStoreBlockState + i);
    return out;
  }
  struct Entry {
    u32 slot_plus_one;
    s32 first;
    s32 end;
    bool operator==(const Entry&) const = default;
  };
  Entry entry(u32 n) {
    const u32 at = kStoreBlockCache + 12 * n;
    return {peek32(at), static_cast<s32>(peek32(at + 4)), static_cast<s32>(peek32(at + 8))};
  }
  auto slot_use(u32 slot) { return peek8(kStoreSlotUse + slot); }

  // Calls `fn` from kCaller with a0 to a2 and the game's stack.
  Result call(GuestFn fn, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0) {
    set32(R::a0, a0);
    set32(R::a1, a1);
    set32(R::a2, a2);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    return run(fn, Mode::Trampoline);
  }
  // The block fetch (a0 copy, a1 first block, a2 count); its v0.
  u32 fetch(u32 copy, u32 first, u32 count) {
    const Result r = call(func_8802d040, copy, first, count);
    EXPECT_FALSE(r.fault);
    return reg32(R::v0);
  }
};

// A list entry: {value, packed word, rank key (keyed lists)}.
struct E {
  s32 value;
  u32 word;
  u32 key = 0;
  bool operator==(const E&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const E& e) {
  return out << "{" << e.value << ", 0x" << std::hex << e.word << ", " << std::dec << e.key << "}";
}

// The record lists of an open store: blocks 2 to 5 cached at the start of the arena, and the
// list tables.
class StoreListsTest : public StoreTest {
 protected:
  static constexpr u32 kLists = kArena;

  StoreListsTest() {
    set32(R::a0, kArena);
    run(func_8802cf60);
    poke32(kStoreBlockCache + 0, 1);
    poke32(kStoreBlockCache + 4, 2);
    poke32(kStoreBlockCache + 8, 6);
    for (u32 i = 0; i < 4; ++i) poke8(kStoreSlotUse + i, 1);
    install_list_tables();
    set_states({0, 0, 0, 0, 0, 0, 0});
  }

  static u32 list_at(u32 list) { return kLists + (list < 6 ? (list == 0 ? 0 : 720 + 80 * list) : 840 + 60 * list); }
  static u32 entry_at(u32 list, u32 j) { return list_at(list) + (list < 6 ? 8 : 12) * j; }
  static u32 packed(u32 tag, u32 code, u32 high = 0) { return (high << 25) | (code << 10) | tag; }

  // Entries from index 0 of a list.
  void put_list(u32 list, const std::vector<E>& entries) {
    for (u32 j = 0; j < entries.size(); ++j) {
      poke32(entry_at(list, j), static_cast<u32>(entries[j].value));
      poke32(entry_at(list, j) + 4, entries[j].word);
      if (list >= 6) poke32(entry_at(list, j) + 8, entries[j].key);
    }
  }
  E get(u32 list, u32 j) {
    return {static_cast<s32>(peek32(entry_at(list, j))), peek32(entry_at(list, j) + 4),
            list >= 6 ? peek32(entry_at(list, j) + 8).value() : 0};
  }
  // Find place (a0 list, a1 value, a2 rank key): its v0.
  s32 place(u32 list, s32 value, u32 key = 0) {
    const Result r = call(func_8802df18, list, static_cast<u32>(value), key);
    EXPECT_FALSE(r.fault);
    return static_cast<s32>(reg32(R::v0));
  }
  // Insert (list, tag, code, value) with the rank key in the caller's argument slot at sp + 16.
  Result insert(u32 list, u32 tag, u32 code, s32 value, u32 key = 0) {
    poke32(kStack + 16, key);
    set32(R::a3, static_cast<u32>(value));
    return call(func_8802e110, list, tag, code);
  }
};

// The store over a disk of kDiskSectors sectors on the real board, with copy 1 at block 5 and
// copy 2 at block 12 (the rest of the disk holds a pattern of its own).
class StoreDiskTest : public StoreTest {
 protected:
  std::unique_ptr<VorthBoard> disk;

  void insert_disk(const CopyImage& copy1, const CopyImage& copy2) {
    std::vector<u8> image(std::size_t{kDiskSectors} * 512);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 13 + (i >> 9));
    std::copy(copy1.bytes.begin(), copy1.bytes.end(), image.begin() + kCopy1Block * 512);
    std::copy(copy2.bytes.begin(), copy2.bytes.end(), image.begin() + kCopy2Block * 512);
    disk = std::make_unique<VorthBoard>(std::move(image), std::vector<u8>{});
    ctx.io = disk.get();
    schedule(ctx);
    set32(R::ra, kCaller);
    const Result r = run(func_8802d8d0);  // the driver's initialisation: the drive's geometry
    ASSERT_FALSE(r.fault);
  }
  CopyImage copy_on_disk(u32 copy) {
    CopyImage out;
    const u32 block = copy == 1 ? kCopy1Block : kCopy2Block;
    std::copy_n(disk->ide.image.begin() + block * 512, kCopyBytes, out.bytes.begin());
    return out;
  }
};

}  // namespace vt::store_test
