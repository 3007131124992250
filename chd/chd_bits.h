// Bit-level helpers of the CHD reader: big-endian loads, the most-significant-first bit reader
// of the map and the Huffman codec, and the CRC-16 that guards map and hunks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vt::chd_detail {

inline std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

inline std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

inline std::uint64_t load_be48(const std::uint8_t* p) {
  return (std::uint64_t{load_be32(p)} << 16) | (std::uint64_t{p[4]} << 8) | std::uint64_t{p[5]};
}

inline std::uint64_t load_be64_bytes(const std::uint8_t* p) {
  return (std::uint64_t{load_be32(p)} << 32) | load_be32(p + 4);
}

// Reads bits most significant first. Past the end it yields zero bits; overflow() tells whether
// more bits were consumed than the data holds.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next n bits (0 < n <= 32) without consuming them.
  std::uint32_t peek(unsigned n) const {
    const std::uint64_t byte = pos_ >> 3;
    std::uint64_t window;
    if (byte + 8 <= size_) {
      window = load_be64(data_ + byte);
    } else {
      window = 0;
      for (unsigned i = 0; i < 8; ++i) {
        window <<= 8;
        if (byte + i < size_) window |= data_[byte + i];
      }
    }
    return static_cast<std::uint32_t>((window << (pos_ & 7)) >> (64 - n));
  }

  void skip(unsigned n) { pos_ += n; }

  // The next n bits (0 <= n <= 32), consumed.
  std::uint32_t read(unsigned n) {
    if (n == 0) return 0;
    const std::uint32_t v = peek(n);
    pos_ += n;
    return v;
  }

  bool overflow() const { return pos_ > std::uint64_t{size_} * 8; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t pos_ = 0;
};

// CRC-16 with polynomial 0x1021, initial value 0xffff, most significant bit first, no final xor.
std::uint16_t crc16(const void* data, std::size_t size);

// Continues a CRC-16 over more bytes.
std::uint16_t crc16_update(std::uint16_t crc, const void* data, std::size_t size);

}  // namespace vt::chd_detail
