/*
 * Holds the program's initialised data as a byte vector that starts at kBase and grows as
 * addresses are written. The put functions write at fixed addresses, while the place functions
 * hand out the next free space and return its address for use in tables. Both go through at(),
 * which checks the range. boot_rom then packs the finished words, so all writes have to come
 * before it.
 */
#include "tests/synthetic/program_image.h"

#include <stdexcept>
#include <string_view>

#include "runtime/memory.h"
#include "tests/synthetic/boot_packer.h"

namespace vt::synthetic {

u8* ProgramImage::at(u32 address, u32 size) {
  // The last test catches a sum that wraps past 32 bits and would otherwise look small enough.
  if (address < kBase || address + size > kEnd || address + size < address) {
    throw std::out_of_range("program image address outside the initialised data");
  }
  const std::size_t end = address + size - kBase;
  // Rounding up to 4 lets words() cover the last bytes: a put8 at kBase + 5 grows the vector to 8.
  // Growth can move the storage, so a returned pointer is good only until the next write.
  if (bytes_.size() < end) bytes_.resize((end + 3) & ~std::size_t{3}, 0);
  return bytes_.data() + (address - kBase);
}

void ProgramImage::put8(u32 address, u8 value) { *at(address, 1) = value; }
void ProgramImage::put16(u32 address, u16 value) { write_le<u16>(at(address, 2), value); }
void ProgramImage::put32(u32 address, u32 value) { write_le<u32>(at(address, 4), value); }

void ProgramImage::put_words(u32 address, std::span<const u32> words) {
  for (std::size_t i = 0; i < words.size(); ++i) put32(address + 4 * static_cast<u32>(i), words[i]);
}

void ProgramImage::put_bytes(u32 address, std::span<const u8> bytes) {
  if (bytes.empty()) return;
  u8* out = at(address, static_cast<u32>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), out);
}

u32 ProgramImage::get32(u32 address) const {
  const std::size_t offset = address - kBase;
  // Reads as 0 beyond the written part, just as the gaps between writes do.
  if (address < kBase || offset + 4 > bytes_.size()) return 0;
  return read_le<u32>(bytes_.data() + offset);
}

u32 ProgramImage::place(std::span<const u8> bytes, u32 align) {
  // Rounds up, which needs a power of two: with an alignment of 4, an address ending in 0xa moves
  // to 0xc.
  const u32 at = (next_place_ + align - 1) & ~(align - 1);
  if (at + bytes.size() > kPlaceEnd) throw std::length_error("no room left for the set's own data");
  next_place_ = at + static_cast<u32>(bytes.size());
  put_bytes(at, bytes);
  return at;
}

u32 ProgramImage::place_words(std::span<const u32> words) {
  std::vector<u8> bytes(4 * words.size());
  for (std::size_t i = 0; i < words.size(); ++i) write_le<u32>(bytes.data() + 4 * i, words[i]);
  return place(bytes);
}

u32 ProgramImage::place_string(const char* text) {
  const std::string_view view(text);
  std::vector<u8> bytes(view.begin(), view.end());
  bytes.push_back(0);
  return place(bytes, 1);
}

std::vector<u32> ProgramImage::words() const {
  std::vector<u32> out(bytes_.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = read_le<u32>(bytes_.data() + 4 * i);
  return out;
}

std::vector<u8> boot_rom(const ProgramImage& image) {
  const FlagTables tables = data_flag_tables();
  std::vector<u32> words = image.words();
  if (words.empty()) words.push_back(0);  // the unpacker needs a non-empty section to enter
  return boot_rom_image(tables, pack(tables, {{ProgramImage::kBase, words}}).stream);
}

}  // namespace vt::synthetic
