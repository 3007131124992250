// A writer of bit streams whose fields are stored least significant bit first, from bit 0 of the
// first byte up: the order of the boot ROM's packed program and of the picture streams.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/context.h"

namespace vt::synthetic {

// Bits appended from bit 0 of the first byte up; a field's least significant bit first.
class BitWriter {
 public:
  void put(u64 value, int bits) {
    for (int i = 0; i < bits; ++i) bit(((value >> i) & 1) != 0);
  }
  void bit(bool one) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (one) bytes_.back() = static_cast<u8>(bytes_.back() | (1u << (count_ % 8)));
    ++count_;
  }
  void align() { count_ = (count_ + 7) & ~std::size_t{7}; }
  void bytes(const std::vector<u8>& data) {
    align();
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    count_ += 8 * data.size();
  }
  std::size_t byte_size() const { return bytes_.size(); }
  std::size_t bit_count() const { return count_; }
  const std::vector<u8>& data() const { return bytes_; }

 private:
  std::vector<u8> bytes_;
  std::size_t count_ = 0;
};

}  // namespace vt::synthetic
