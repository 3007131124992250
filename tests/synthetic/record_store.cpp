/*
 * Builds store copies as little-endian words in a fixed, zeroed array and lays finished bytes onto
 * a disk image. A copy takes its list entries, settings and stamps first and is sealed last,
 * because the seal sums whatever the blocks hold at that moment. A later write to blocks 1 to 5
 * makes both headers stale until they are sealed again.
 */
#include "tests/synthetic/record_store.h"

#include <algorithm>
#include <stdexcept>

namespace vt::synthetic {

namespace {

// Record-list offsets of the default image (the list area begins with block 2).
constexpr u32 kListsOffset = 2 * kStoreBlockBytes;
constexpr u32 kList1Slots = kListsOffset + 800;  // lists 1 to 5: ten 8-byte slots each
constexpr u32 kKeyedSlots = kListsOffset + 1200;  // lists 6 to 16: five 12-byte slots each
constexpr u32 kDefaultPacked = 0x00108418;  // tag 24, code 1057

}  // namespace

u64 store_checksum_state(std::span<const u8> bytes) {
  u64 s = 1;
  for (const u8 b : bytes) {
    const u64 r = ((s & 1) << 32) | (s >> 1);
    // The mask keeps the shift out of bit 32, which therefore comes only from the rotated low bit.
    // From state 1, a zero byte gives 0x100001000, so the 32-bit checksum is 0x1000.
    const u64 v = r ^ ((s << 12) & 0xffffffffu);
    s = v ^ ((v >> 20) & 0xfff) ^ b;
  }
  return s;
}

void StoreCopyImage::stamps(u32 g0, u32 t0, u32 g6, u32 t6) {
  set32(0, g0);
  set32(508, t0);
  set32(6 * kStoreBlockBytes, g6);
  set32(6 * kStoreBlockBytes + 508, t6);
}

void StoreCopyImage::seal(u32 header) {
  for (u32 i = 1; i <= 5; ++i) {
    set32(header + 4 * i, store_checksum(std::span(bytes).subspan(kStoreBlockBytes * i, kStoreBlockBytes)));
  }
  // Must follow the block sums, which it covers. The generation at +0 is covered too, but the tail
  // stamp at +508 is not.
  set32(header + 504, store_checksum(std::span(bytes).subspan(header, 504)));
}

void StoreCopyImage::pattern(u8 tag) {
  // 7 * 512 is a multiple of 256, so without the 31 per block all seven blocks would be alike.
  for (u32 i = 0; i < kStoreCopyBytes; ++i) bytes[i] = static_cast<u8>(i * 7 + tag + (i >> 9) * 31);
}

void StoreCopyImage::set_settings(std::span<const u32, kSettingsWords> words) {
  for (u32 i = 0; i < kSettingsWords; ++i) set32(kStoreBlockBytes + 4 * i, words[i]);
}

StoreCopyImage default_store_copy() {
  StoreCopyImage copy;
  for (u32 list = 0; list < 5; ++list) {
    for (u32 j = 0; j < 10; ++j) {
      const u32 slot = kList1Slots + 80 * list + 8 * j;
      static constexpr u32 kList5Values[10] = {50000, 40000, 30000, 20000, 10000, 5000, 4000, 3000, 2000, 1000};
      copy.set32(slot, list == 0 ? 0 : list == 4 ? kList5Values[j] : 1);
      copy.set32(slot + 4, kDefaultPacked);
    }
  }
  // Eleven lists of five slots; the word at +0 of each stays zero.
  for (u32 k = 0; k < 55; ++k) {
    copy.set32(kKeyedSlots + 12 * k + 4, kDefaultPacked);
    copy.set32(kKeyedSlots + 12 * k + 8, 3);
  }
  copy.seal();
  return copy;
}

StoreCopyImage store_copy_with(std::span<const u32, kSettingsWords> settings, u32 generation) {
  StoreCopyImage copy = default_store_copy();
  copy.set_settings(settings);
  copy.stamps(generation, generation, generation, generation);
  // Replaces the sums made before the settings and generation went in.
  copy.seal();
  return copy;
}

std::vector<u8> audits_sectors(std::span<const u32, kAuditWords> audits, std::span<const u32> table) {
  if (table.size() > kAuditTableWords) throw std::invalid_argument("audit table too long");
  std::vector<u8> out(kAuditsBytes, 0);
  for (u32 i = 0; i < kAuditWords; ++i) write_le<u32>(out.data() + 4 * i, audits[i]);
  for (std::size_t i = 0; i < table.size(); ++i) write_le<u32>(out.data() + kAuditTableOffset + 4 * i, table[i]);
  return out;
}

void put_sectors(std::vector<u8>& disk, u32 lba, std::span<const u8> bytes) {
  const std::size_t at = std::size_t{lba} * kStoreBlockBytes;
  // Testing the start first keeps the unsigned subtraction from wrapping.
  if (at > disk.size() || bytes.size() > disk.size() - at) throw std::out_of_range("sectors beyond the disk");
  std::copy(bytes.begin(), bytes.end(), disk.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace vt::synthetic
