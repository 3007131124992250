// The computer opponent's part of the synthetic set: the decision machine's jump tables and the
// per-character tables it reads, and the decision programs of every reaction code.
#pragma once

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The programs: far off, walking towards the other fighter for kApproachFrames steps of the
// fight's logic (two a frame), or less once the distance is below its reach plus kApproachRange;
// otherwise the survey program: every test (each going on in the same way whichever way it comes
// out), the waits and the holds of every kind, none of which sends an input, then the reaction
// of code kSurveyReaction, whose fixed program stands for kIdleFrames steps.
inline constexpr u8 kApproachFrames = 60;
inline constexpr u8 kApproachRange = 24;
inline constexpr u8 kSurveyReaction = 40;
inline constexpr u8 kIdleFrames = 40;

// Writes the tables and programs into the program image (the programs into placed data).
void write_opponent_programs(ProgramImage& image);

}  // namespace vt::synthetic
