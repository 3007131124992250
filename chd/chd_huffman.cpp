/*
 * Turns transmitted code lengths into a canonical Huffman code and decodes symbols with it. Either
 * import fills lengths_ from the bit stream and hands over to build, which checks them, assigns
 * the codes and fills the lookup tables. decode indexes table_ and so needs a build that
 * succeeded; codes wider than the table go on to decode_long.
 */
#include "chd/chd_huffman.h"

#include <algorithm>

namespace vt::chd_detail {

HuffmanDecoder::HuffmanDecoder(unsigned num_codes, unsigned max_bits)
    : num_codes_(num_codes), max_bits_(max_bits) {}

bool HuffmanDecoder::import_rle(BitReader& bits) {
  // The field must be wide enough for max_bits_ itself: 16 needs five bits.
  const unsigned width = max_bits_ >= 16 ? 5 : max_bits_ >= 8 ? 4 : 3;
  unsigned code = 0;
  while (code < num_codes_) {
    const unsigned value = bits.read(width);
    if (value != 1) {
      lengths_[code++] = static_cast<std::uint8_t>(value);
      continue;
    }
    // A 1 escapes: 1 1 is a length of 1, 1 L n is L repeated n + 3 times.
    const unsigned length = bits.read(width);
    if (length == 1) {
      lengths_[code++] = 1;
      continue;
    }
    // Fields 1, 5, 2 give length 5 to five symbols. A run past the last symbol is refused here,
    // while import_huffman cuts it short.
    const unsigned repeat = bits.read(width) + 3;
    if (code + repeat > num_codes_) return false;
    for (unsigned i = 0; i < repeat; ++i) lengths_[code++] = static_cast<std::uint8_t>(length);
  }
  if (bits.overflow()) return false;
  return build();
}

bool HuffmanDecoder::import_huffman(BitReader& bits) {
  // The small tree codes the 256 lengths: symbol v > 0 is length v - 1, symbol 0 is a run.
  HuffmanDecoder small(24, 6);
  small.lengths_[0] = static_cast<std::uint8_t>(bits.read(3));
  // Symbols 1 to start - 1 are not sent and get length 0. A 7 ends the list and leaves the rest at
  // 0.
  const unsigned start = bits.read(3) + 1;
  unsigned last_read = 0;
  for (unsigned i = 1; i < 24; ++i) {
    if (i < start || last_read == 7) {
      small.lengths_[i] = 0;
    } else {
      last_read = bits.read(3);
      small.lengths_[i] = static_cast<std::uint8_t>(last_read == 7 ? 0 : last_read);
    }
  }
  if (!small.build()) return false;

  unsigned last = 0;
  unsigned code = 0;
  while (code < num_codes_) {
    bool invalid = false;
    const unsigned value = small.decode(bits, invalid);
    if (invalid || bits.overflow()) return false;
    if (value != 0) {
      last = value - 1;
      lengths_[code++] = static_cast<std::uint8_t>(last);
      continue;
    }
    // Three bits give 2 to 8 repeats, or 9 plus a further byte, up to 264.
    unsigned count = bits.read(3) + 2;
    if (count == 9) count += bits.read(8);
    for (; count != 0 && code < num_codes_; --count) lengths_[code++] = static_cast<std::uint8_t>(last);
  }
  if (bits.overflow()) return false;
  return build();
}

bool HuffmanDecoder::build() {
  unsigned histogram[33] = {};
  longest_ = 0;
  for (unsigned s = 0; s < num_codes_; ++s) {
    const unsigned length = lengths_[s];
    // Must precede the histogram access; it also keeps lengths within the 17-entry arrays.
    if (length > max_bits_) return false;
    histogram[length] += 1;
    longest_ = std::max(longest_, length);
  }
  // First codes per length, from the longest down: longer codes take the smaller values.
  std::uint32_t start = 0;
  for (unsigned length = 32; length > 0; --length) {
    // For lengths 1, 2, 2 the two-bit codes are 00 and 01; end = 2 halves to 1, so the one-bit
    // code is 1.
    const std::uint32_t end = start + histogram[length];
    if (length <= 16 && end > (std::uint32_t{1} << length)) return false;
    // An odd end leaves a code without its sibling, which is accepted only at length 1.
    if (length != 1 && (end & 1) != 0) return false;
    if (length <= 16) {
      first_code_[length] = start;
      count_[length] = histogram[length];
    }
    start = end >> 1;
  }
  std::uint32_t next = 0;
  for (unsigned length = 1; length <= 16; ++length) {
    sorted_start_[length] = next;
    next += count_[length];
  }
  std::uint32_t fill[17];
  std::copy(std::begin(sorted_start_), std::end(sorted_start_), std::begin(fill));
  for (unsigned s = 0; s < num_codes_; ++s) {
    // Symbols of equal length stay in ascending order, which is also the order of their codes.
    if (lengths_[s] != 0) sorted_[fill[lengths_[s]]++] = static_cast<std::uint16_t>(s);
  }

  // With no codes at all the table still has two zero entries, so decode reports invalid.
  table_bits_ = std::clamp(longest_, 1u, kPrimaryBits);
  table_.assign(std::size_t{1} << table_bits_, 0);
  for (unsigned length = 1; length <= longest_; ++length) {
    for (std::uint32_t i = 0; i < count_[length]; ++i) {
      const std::uint32_t code = first_code_[length] + i;
      const unsigned symbol = sorted_[sorted_start_[length] + i];
      if (length <= table_bits_) {
        // A 3-bit code in an 11-bit table fills 1 << 8 = 256 entries, one for each value of the
        // bits behind it.
        const unsigned shift = table_bits_ - length;
        const std::uint16_t entry = static_cast<std::uint16_t>((symbol << kSymbolShift) | length);
        std::fill_n(table_.begin() + (code << shift), std::size_t{1} << shift, entry);
      } else {
        table_[code >> (length - table_bits_)] = kLong;
      }
    }
  }
  return true;
}

unsigned HuffmanDecoder::decode_long(BitReader& bits, bool& invalid) const {
  // Peeks once at the longest length, then tests ever longer prefixes against each length's code
  // range. Shorter codes were already ruled out by table_.
  const std::uint32_t peeked = bits.peek(longest_);
  for (unsigned length = table_bits_ + 1; length <= longest_; ++length) {
    const std::uint32_t code = peeked >> (longest_ - length);
    if (code >= first_code_[length] && code - first_code_[length] < count_[length]) {
      bits.skip(length);
      return sorted_[sorted_start_[length] + (code - first_code_[length])];
    }
  }
  invalid = true;
  return 0;
}

bool huffman_decompress(const std::uint8_t* src, std::size_t src_size, std::uint8_t* dst,
                        std::size_t dst_size) {
  BitReader bits(src, src_size);
  HuffmanDecoder tree(256, 16);
  if (!tree.import_huffman(bits)) return false;
  bool invalid = false;
  for (std::size_t i = 0; i < dst_size; ++i) {
    // decode never clears invalid, so one test after the loop catches a bad code anywhere; dst has
    // been overwritten by then.
    dst[i] = static_cast<std::uint8_t>(tree.decode(bits, invalid));
  }
  return !invalid && !bits.overflow();
}

}  // namespace vt::chd_detail
