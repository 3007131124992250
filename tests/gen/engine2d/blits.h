// What the image blitter (0x880227b8) is asked to draw, read from its recorder's calls: the image
// in a2 at x in v1 and y in a0. The number, string and name-entry tests compare these with the
// images they expect.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "tests/gen/harness/harness.h"

namespace vt::harness {

struct Blit {
  u32 image;
  s32 x;
  s32 y;
  bool operator==(const Blit&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Blit& b) {
  return out << "{" << b.image << ", " << b.x << ", " << b.y << "}";
}

inline Blit blit_of(const Call& c) {
  return {static_cast<u32>(c.reg(Reg::a2)), static_cast<s32>(c.reg(Reg::v1)), static_cast<s32>(c.reg(Reg::a0))};
}

// The blits of `calls` from the `first` on.
inline std::vector<Blit> blits(const std::vector<Call>& calls, std::size_t first = 0) {
  std::vector<Blit> out;
  for (std::size_t i = first; i < calls.size(); ++i) out.push_back(blit_of(calls[i]));
  return out;
}

}  // namespace vt::harness
