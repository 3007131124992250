// Random keys for both players, from a seed: every 8 frames each player's held keys are drawn
// anew, each stick direction with chance 1/4, each button 1/6, start 1/10, and a coin seldom
// enough (1/1500) that credits run out and the game comes back to the attract cycle. The test key
// is pressed only when asked for, as seldom as a coin: the game then goes into its test mode now
// and then, where the same keys find their way about its pages.
#pragma once

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "runtime/context.h"

namespace vt::whole {

class RandomKeys {
 public:
  explicit RandomKeys(u32 seed, bool test_key = false) : random_(seed), test_key_(test_key) {}

  std::vector<u32> keys(u64 frame) {
    if (frame % 8 == 0) {
      held_.clear();
      for (const auto& player : kPlayers) {
        for (u32 k = 0; k < player.size(); ++k) {
          const u32 chance = k < 6 ? 6 : k < 10 ? 4 : k == 10 ? 10 : 1500;
          if (random_() % chance == 0) held_.push_back(player[k]);
        }
      }
      if (test_key_ && random_() % 1500 == 0) held_.push_back(kTestKey);
    }
    return held_;
  }

  // Whether `key` is one of the players' six buttons, or a stick's up or down.
  static bool button(u32 key) { return among(key, 0, 6); }
  static bool up_or_down(u32 key) { return among(key, 6, 8); }

 private:
  // Six buttons, up, down, left, right, start, coin (SDL scancodes of the front-end's mapping).
  static constexpr std::array<std::array<u32, 12>, 2> kPlayers = {{{4, 22, 7, 29, 27, 6, 82, 81, 80, 79, 30, 34},
                                                                   {20, 26, 8, 23, 28, 24, 12, 14, 13, 15, 31, 35}}};
  static constexpr u32 kTestKey = 59;  // F2: the test switch
  static bool among(u32 key, u32 from, u32 to) {
    for (const auto& player : kPlayers) {
      if (std::find(player.begin() + from, player.begin() + to, key) != player.begin() + to) return true;
    }
    return false;
  }
  std::mt19937 random_;
  bool test_key_;
  std::vector<u32> held_;
};

}  // namespace vt::whole
