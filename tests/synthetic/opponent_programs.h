// The computer opponent's part of the synthetic set: the decision machine's jump tables and the
// per-character tables it reads, and the decision programs of every reaction code.
#pragma once

#include <array>

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The programs: far off, walking towards the other fighter until the distance is below its reach
// plus kApproachRange; otherwise the survey program: every test (each going on in the same way
// whichever way it comes out), the waits and the holds of every kind, none of which sends an
// input, then the reaction of code 40, whose fixed program stands for kIdleFrames frames.
inline constexpr u8 kIdleFrames = 40;
inline constexpr u8 kApproachRange = 24;
// The reaction code at the survey program's end.
inline constexpr u8 kSurveyReaction = 40;
// The opcodes of the survey program after its tests, in the order it runs them: the waits, the
// holds, the reaction set-up and the reaction.
inline constexpr std::array<u8, 14> kSurveySteps = {25, 5, 36, 35, 26, 9, 10, 7, 1, 4, 39, 37, 38, 13};
// The approach holds the direction towards the other fighter for at most kApproachFrames frames.
inline constexpr u8 kApproachFrames = 60;

// Writes the tables and programs into the program image (the programs into placed data).
void write_opponent_programs(ProgramImage& image);

}  // namespace vt::synthetic
