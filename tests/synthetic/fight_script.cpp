#include "tests/synthetic/fight_script.h"

#include <array>
#include <utility>

namespace vt::synthetic {

namespace {

constexpr u32 kCoinKey = 34;   // 5: player 1's coin
constexpr u32 kStartKey = 30;  // 1: player 1's start
constexpr u32 kButtonKey = 4;  // A: player 1's first button
constexpr u32 kLeftKey = 80;   // left arrow
constexpr u32 kRightKey = 79;  // right arrow

}  // namespace

std::vector<u32> fight_keys(u64 frame, std::optional<u64> fight_start) {
  std::vector<u32> held;
  // The coin, the start and the choice, each held for five frames.
  constexpr std::array<std::pair<u64, u32>, 3> kToTheFight = {{{300, kCoinKey}, {400, kStartKey}, {500, kButtonKey}}};
  for (const auto& [from, key] : kToTheFight) {
    if (frame >= from && frame < from + 5) held.push_back(key);
  }
  if (!fight_start || frame < *fight_start) return held;
  const u64 f = frame - *fight_start;
  if (f >= kFightWalkFrom && f < kFightWalkTo) held.push_back(kRightKey);
  if (f >= kFightPress && f < kFightPressTo) held.push_back(kButtonKey);
  if (f >= kFightBackFrom && f < kFightBackTo) held.push_back(kLeftKey);
  return held;
}

}  // namespace vt::synthetic
