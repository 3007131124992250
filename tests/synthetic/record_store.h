// The game's record store as it lies on the disk: the store checksum, a copy of seven blocks
// with its two sealed headers, the default image that the store's format builds, and the audits
// sectors.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "gen/vars/store.h"
#include "gen/vars/testmode.h"
#include "runtime/memory.h"

namespace vt::synthetic {

using gen::kAuditFirstBlock;
using gen::kAuditSectors;
using gen::kAuditTableOffset;
using gen::kAuditTableWords;
using gen::kAuditWords;
using gen::kSettingsWords;
using gen::kStoreBlockBytes;
inline constexpr u32 kStoreCopyBytes = gen::kStoreCopyBlockCount * kStoreBlockBytes;
inline constexpr u32 kAuditsBytes = kAuditSectors * kStoreBlockBytes;

// The program image's tables of the store: the list address's and the player counters' case
// entries for lists 0 to 5 (jump tables of code addresses), and the entries each list holds.
inline constexpr std::array<u32, 6> kStoreListCases = {0x8802dcb8, 0x8802dcc0, 0x8802dcc8,
                                                       0x8802dcd0, 0x8802dcd8, 0x8802dce0};
inline constexpr std::array<u32, 6> kStorePlaceCases = {0x88030578, 0x88030580, 0x880305b8,
                                                        0x880305f0, 0x88030628, 0x88030660};
inline constexpr u32 kStoreLists = 20;
inline constexpr u8 store_list_size(u32 list) { return list == 0 ? 0 : list < 6 ? 10 : 5; }

// The 33-bit state of the store checksum after `bytes`, written straight from its definition,
// and the checksum itself.
u64 store_checksum_state(std::span<const u8> bytes);
inline u32 store_checksum(std::span<const u8> bytes) { return static_cast<u32>(store_checksum_state(bytes)); }

// Seven blocks of one copy.
struct StoreCopyImage {
  std::array<u8, kStoreCopyBytes> bytes{};

  u32 get32(u32 offset) const { return read_le<u32>(bytes.data() + offset); }
  void set32(u32 offset, u32 value) { write_le<u32>(bytes.data() + offset, value); }
  // The four stamps: generation and generation_tail of blocks 0 and 6.
  void stamps(u32 g0, u32 t0, u32 g6, u32 t6);
  // Block checksums and header checksum in the header at `header` (0 or 3072).
  void seal(u32 header);
  void seal() {
    seal(0);
    seal(6 * kStoreBlockBytes);
  }
  // A recognisable byte pattern in every block, stamp `tag` apart.
  void pattern(u8 tag);
  // The settings record: the first words of block 1.
  void set_settings(std::span<const u32, kSettingsWords> words);
};

// The image the store's format writes to both copies: zero but for the default list entries and
// the sealed headers of generation 0.
StoreCopyImage default_store_copy();

// The settings record in a sealed copy of generation `generation` on the default lists.
StoreCopyImage store_copy_with(std::span<const u32, kSettingsWords> settings, u32 generation);

// The three audits sectors: the counters at +0, the table at +0x60, zero elsewhere.
std::vector<u8> audits_sectors(std::span<const u32, kAuditWords> audits, std::span<const u32> table);

// Copies `bytes` onto the disk image from sector `lba`; the range must lie on the disk.
void put_sectors(std::vector<u8>& disk, u32 lba, std::span<const u8> bytes);

}  // namespace vt::synthetic
