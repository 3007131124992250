// A writer of picture-stream bits for tests and benchmarks: values least significant bit first,
// as the decoder's reader takes them, and the header of a frame with its coded flags.
#pragma once

#include <vector>

#include "runtime/context.h"

namespace vt::picture_test {

class StreamBits {
 public:
  void put(u32 value, u32 n) {
    for (u32 i = 0; i < n; ++i, ++bit_) {
      if (bit_ / 8 >= bytes.size()) bytes.push_back(0);
      if ((value >> i) & 1) bytes[bit_ / 8] = static_cast<u8>(bytes[bit_ / 8] | (1u << (bit_ % 8)));
    }
  }
  // The magic and size of a frame of width by height pixels.
  void frame_header(u32 width, u32 height) {
    put(0x56494d31, 32);
    put(width, 12);
    put(height, 12);
  }
  // A whole frame for code trees of one leaf, whose symbols take no bits: the header and each
  // macroblock's coded flag, macroblock i coded when coded(i).
  template <class Coded>
  void frame(u32 width, u32 height, Coded coded) {
    frame_header(width, height);
    const u32 count = ((width + 15) / 16) * ((height + 15) / 16);
    for (u32 i = 0; i < count; ++i) put(coded(i) ? 1 : 0, 1);
  }
  u32 bit() const { return bit_; }
  std::vector<u8> bytes;

 private:
  u32 bit_ = 0;
};

}  // namespace vt::picture_test
