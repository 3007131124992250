// A small packed program coded by hand, bit by bit, so that the test packer and the unpacker
// cannot share one misunderstanding of the format.
#pragma once

#include <vector>

#include "tests/synthetic/boot_packer.h"

namespace vt::boot_test {

// Two sections:
//   section 1 at 0x88000000: 0x03e00008, 0, 0x27bdffe8 (addiu sp, sp, -24);
//   section 2 at 0x88000100, starting at bit 5 of a byte: 0xec123456 (26 raw bits).
// Tree 0 of section 1 is {1: op 0x09, 01: op 0x3d (jr ra), 00: op 0x3e (zero)}. For addiu, rt is
// list A rank 2 (register 29, which then moves to the end), rs list A rank 31 (29 again), and the
// class-1 immediate bytes 0xff, 0xe8; all those trees are single leaves (no stream bits).
inline std::vector<u8> golden_stream() {
  auto leaf_tree = [](std::vector<u8>& out, u8 symbol) { out.insert(out.end(), {0x02, 0x00, 0x00, symbol}); };
  std::vector<u8> s = {0x62, 0x72, 0x02,               // magic, two sections
                       0x00, 0x0c, 0x00, 0x00, 0x00,   // marker, length 12
                       0x00, 0x00, 0x00, 0x88};        // load address 0x88000000
  s.insert(s.end(), {0x08, 0x00, 0x02, 0x00, 0x09, 0x02, 0x00, 0x3d, 0x00, 0x3e});
  for (int k = 1; k < synthetic::kTrees; ++k) leaf_tree(s, k == 3 ? 31 : k == 4 ? 2 : k == 15 ? 0xff : k == 16 ? 0xe8 : 0);
  // Word codes 0 1 | 0 0 | 1 in bits 0-4; then section 2: marker (bits 5-12), length 4 (bits
  // 13-44, so bit 15), load address 0x88000100 (bits 45-76: bits 53, 72 and 76), padding.
  s.insert(s.end(), {0x12, 0x80, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x11});
  leaf_tree(s, 0x3b);  // op 0x3b: 26 raw bits
  for (int k = 1; k < synthetic::kTrees; ++k) leaf_tree(s, 0);
  s.insert(s.end(), {0x56, 0x34, 0x12, 0x00});
  return s;
}

// Stream offset of the byte that holds section 1's word codes and section 2's marker bits.
inline constexpr std::size_t kGoldenSection2Byte = 114;

}  // namespace vt::boot_test
