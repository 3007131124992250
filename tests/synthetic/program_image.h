// The game program as the boot ROM carries it: the initialised data of the program image from
// 0x88000000, written table by table at the addresses the translated code reads, and its packing
// into a boot ROM. The code bytes are never read (every routine is translated), so the image holds
// only data and zeros.
#pragma once

#include <span>
#include <vector>

#include "runtime/context.h"

namespace vt::synthetic {

class ProgramImage {
 public:
  static constexpr u32 kBase = 0x88000000;
  // The zero-initialised data area begins here: the program's start-up clears it, so nothing
  // is written from it on.
  static constexpr u32 kEnd = 0x88084c00;

  void put8(u32 address, u8 value);
  void put16(u32 address, u16 value);
  void put32(u32 address, u32 value);
  void put_words(u32 address, std::span<const u32> words);
  void put_bytes(u32 address, std::span<const u8> bytes);
  u32 get32(u32 address) const;

  // Places data of the set's own (strings, byte tables, small pictures) in a stretch of the
  // program's code, whose bytes no routine reads, and returns its guest address.
  u32 place(std::span<const u8> bytes, u32 align = 4);
  u32 place_words(std::span<const u32> words);
  u32 place_string(const char* text);
  // The address that the next placed data would take.
  u32 next_place() const { return next_place_; }
  static constexpr u32 kPlaceBegin = 0x8801d000;
  static constexpr u32 kPlaceEnd = 0x88023000;

  // The image as words from kBase, up to the last word written.
  std::vector<u32> words() const;
  std::vector<u8>& bytes() { return bytes_; }

 private:
  u8* at(u32 address, u32 size);
  std::vector<u8> bytes_;
  u32 next_place_ = kPlaceBegin;
};

// A boot ROM image that unpacks `image` to 0x88000000 (one section) and enters it there.
std::vector<u8> boot_rom(const ProgramImage& image);

}  // namespace vt::synthetic
