// Player 1's inputs of the synthetic fight, as the whole-game tests and the benchmark play it: a
// coin, a start and a choice lead to the fight; there, counted from the fight's first frame,
// player 1 walks right up to the computer's fighter, presses the move's button three times (the
// three hits empty the other fighter's first bar), then walks back to the left, and the
// computer's fighter follows.
#pragma once

#include <optional>
#include <vector>

#include "runtime/context.h"

namespace vt::synthetic {

// The fight's frame loop: the first frame at which it is entered is the fight's start.
inline constexpr u32 kFightFrameLoop = 0x880007e8;
// The name-entry panel's grid, the first drawing of the screens after the fight.
inline constexpr u32 kNameEntryGridDraw = 0x88022154;

// The inputs, in frames from the fight's start: right held, the button pressed three times
// kFightPressEvery frames apart, left held.
inline constexpr u64 kFightWalkFrom = 69, kFightWalkTo = 84;
inline constexpr u64 kFightPress = 99, kFightPressFrames = 3, kFightPresses = 3, kFightPressEvery = 40;
inline constexpr u64 kFightBackFrom = 230, kFightBackTo = 290;

// The coin, the start and the choice that lead to the fight: the SDL scancodes held in the frame
// after vertical blank `frame`.
std::vector<u32> to_the_fight(u64 frame);

// The SDL scancodes held in the frame after vertical blank `frame`, with `fight_start` the
// fight's start once it is known.
std::vector<u32> fight_keys(u64 frame, std::optional<u64> fight_start);

}  // namespace vt::synthetic
