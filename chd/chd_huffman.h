// Canonical Huffman decoding in the CHD format's own code order, for the map's type stream and
// the `huff` hunk codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chd/chd_bits.h"

namespace vt::chd_detail {

class HuffmanDecoder {
 public:
  // A decoder of num_codes symbols (at most 256) whose codes are at most max_bits (at most 16).
  HuffmanDecoder(unsigned num_codes, unsigned max_bits);

  // Reads the code lengths in the map's run-length form and builds the codes; false when the
  // tree is invalid.
  bool import_rle(BitReader& bits);
  // Reads the code lengths in the `huff` codec's form (a small tree, then runs); false when
  // the tree is invalid.
  bool import_huffman(BitReader& bits);
  // Builds the codes from lengths_; false when the lengths do not form a valid tree.
  bool build();

  // Decodes one symbol; a bit pattern that is no code sets `invalid` and yields 0.
  unsigned decode(BitReader& bits, bool& invalid) const {
    const std::uint32_t peeked = bits.peek(table_bits_);
    const std::uint16_t entry = table_[peeked];
    if (entry & kLong) return decode_long(bits, invalid);
    if (entry == 0) {
      invalid = true;
      return 0;
    }
    bits.skip(entry & kLengthMask);
    return entry >> kSymbolShift;
  }

  std::uint8_t lengths_[256] = {};

 private:
  static constexpr std::uint16_t kLengthMask = 0x1f;
  static constexpr std::uint16_t kLong = 0x20;
  static constexpr unsigned kSymbolShift = 6;
  static constexpr unsigned kPrimaryBits = 11;

  unsigned decode_long(BitReader& bits, bool& invalid) const;

  unsigned num_codes_;
  unsigned max_bits_;
  unsigned longest_ = 0;     // longest code length present
  unsigned table_bits_ = 1;  // bits looked up at once: min(longest_, kPrimaryBits), at least 1
  // Indexed by the next table_bits_ bits: symbol << 6 | length, kLong for a longer code, 0 for
  // no code.
  std::vector<std::uint16_t> table_;
  // Per length: the first code, the number of codes, and where its symbols start in sorted_.
  std::uint32_t first_code_[17] = {};
  std::uint32_t count_[17] = {};
  std::uint32_t sorted_start_[17] = {};
  std::uint16_t sorted_[256] = {};
};

// The `huff` codec: one tree, then one symbol per output byte.
bool huffman_decompress(const std::uint8_t* src, std::size_t src_size, std::uint8_t* dst,
                        std::size_t dst_size);

}  // namespace vt::chd_detail
