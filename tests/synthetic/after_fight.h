// The screens after a fight: the winner's step of every choice the strip offers, the steps and
// step lists of the ending, the name-entry panel's grid, offsets and button table, and the
// choice codes that the record store takes; with the streams that the steps play from the disk.
#pragma once

#include <vector>

#include "runtime/context.h"
#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The choices the selection strip offers: its count plus its two extra places.
inline constexpr u32 kStripPlaces = 13;

// Steps: 0 the attract stream (written with the attract cycle), c in 1 to kStripPlaces - 1 the
// winner's step of choice c (the winner stream); kEndingSteps the ending's steps, each list
// playing both in turn.
inline constexpr u32 kWinnerStep = 1;
inline constexpr u32 kEndingSteps[2] = {kStripPlaces, kStripPlaces + 1};

// The streams of the winner's step and of the two ending steps (stream_directory entries 2, 3
// and 4): kAfterFightStreamFrames frames of the attract window's size each, kAfterFightStreamSectors
// apart from kAfterFightStreamLba on.
inline constexpr u32 kWinnerStreamEntry = 2;
inline constexpr u32 kAfterFightStreamLba = 20000;
inline constexpr u32 kAfterFightStreamSectors = 32;
inline constexpr u32 kAfterFightStreamFrames[3] = {48, 20, 20};

// The ending's last step holds its last frame kZoomHold frames, zooming a kZoomSize rectangle of
// it from kZoomFrom at 1.0 to kZoomTo at 2.0 in kZoomSteps steps.
inline constexpr u32 kZoomHold = 40, kZoomSteps = 30;
inline constexpr u16 kZoomSize[2] = {64, 48}, kZoomFrom[2] = {48, 24}, kZoomTo[2] = {96, 72};

// The name-entry grid: 7 columns by 4 rows, the letters A to Z (image font images 10 to 35) row by
// row, then the delete cell and the end cell.
inline constexpr u32 kGridColumns = 7, kGridRows = 4;
inline constexpr u32 kDeleteCell = 36, kEndCell = 37;

void write_after_fight_data(ProgramImage& image);
void write_after_fight_disk(std::vector<u8>& disk);

}  // namespace vt::synthetic
