// The score and bonus display's tables in the synthetic set: the places of the six score digits,
// the bonus pop-up's messages (a sound and a frame each), its animation pairs and the bounce of
// its points. The digits and messages are the fight displays' images (fight_set.h).
#pragma once

#include <array>

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The place values of the score's six digits, most significant first.
inline constexpr std::array<u32, 6> kScorePlaces = {100000, 10000, 1000, 100, 10, 1};
// Where the score of fighter 1 and fighter 2 begins on the screen, the column step of its
// digits, and the screen row of the digits' anchor (their top row).
inline constexpr std::array<u32, 2> kScoreX = {36, 245};
inline constexpr u32 kScoreDigitStep = 8;
inline constexpr u32 kScoreY = 20;

// Bonus message m sounds kBonusMessageSound + m (and the display adds 4000) and shows message
// frame m.
inline constexpr u16 kBonusMessageSound = 600;
inline constexpr u32 kBonusMessages = 12;

void write_score_display(ProgramImage& image);

}  // namespace vt::synthetic
