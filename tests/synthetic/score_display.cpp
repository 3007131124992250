#include "tests/synthetic/score_display.h"

#include "gen/vars/display.h"

namespace vt::synthetic {

using namespace vt::gen;

void write_score_display(ProgramImage& image) {
  for (u32 i = 0; i < kScorePlaces.size(); ++i) image.put32(kScoreDivisorTable + 4 * i, kScorePlaces[i]);
  image.put32(kScoreDivisorTable + 4 * kScorePlaces.size(), 0);
  for (u32 m = 0; m < kBonusMessages; ++m) {
    image.put16(kBonusMessageTable + 4 * m, static_cast<u16>(kBonusMessageSound + m));
    image.put8(kBonusMessageTable + 4 * m + 2, static_cast<u8>(m));
  }
  // The pop-up grows in from half size to full size over its first 16 pairs and then stays; no
  // pair names a burst image (16).
  constexpr u32 kPairs = 56;
  for (u32 p = 0; p < kPairs; ++p) {
    image.put8(kBonusAnimTable + 2 * p, static_cast<u8>(p < 16 ? 64 + 4 * p : 128));
    image.put8(kBonusAnimTable + 2 * p + 1, 16);
  }
  constexpr std::array<s8, 8> kBounce = {0, -2, -4, -5, -4, -2, 0, 1};
  for (u32 i = 0; i < kBounce.size(); ++i) image.put8(kBonusBounceTable + i, static_cast<u8>(kBounce[i]));
}

}  // namespace vt::synthetic
