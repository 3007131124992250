/*
 * Works out the keys held in a frame: the lead-in's by absolute frame, plus the fight's, counted
 * from its start.
 */
#include "tests/synthetic/fight_script.h"

#include "tests/synthetic/whole_run.h"

namespace vt::synthetic {

std::vector<u32> to_the_fight(u64 frame) {
  static const auto keys = presses({{300, kCoinKey}, {400, kStartKey}, {500, kButtonKey}});
  return keys(frame);
}

std::vector<u32> fight_keys(u64 frame, std::optional<u64> fight_start) {
  std::vector<u32> held = to_the_fight(frame);
  // Returning here also keeps the unsigned subtraction below from wrapping.
  if (!fight_start || frame < *fight_start) return held;
  const u64 f = frame - *fight_start;
  if (f >= kFightWalkFrom && f < kFightWalkTo) held.push_back(kRightKey);
  for (u64 n = 0; n < kFightPresses; ++n) {
    // The button is down in frames 99-101, 139-141 and 179-181.
    const u64 press = kFightPress + n * kFightPressEvery;
    if (f >= press && f < press + kFightPressFrames) held.push_back(kButtonKey);
  }
  if (f >= kFightBackFrom && f < kFightBackTo) held.push_back(kLeftKey);
  return held;
}

}  // namespace vt::synthetic
