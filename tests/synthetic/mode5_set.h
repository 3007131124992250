// The synthetic set's game mode 5 background: the Mode5Background record, and the mode's package
// on the disk that the per-fight set-up loads to the background buffer area: the source
// picture, the run-length layer's frames, the point sprites' banks and colours, and the bank and
// colours of the scene objects (the 3D arena's sprite objects, in kSpriteObjectColour) and of a
// sprite entry. The panoramas are switched off.
#pragma once

#include <array>
#include <vector>

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The source picture (kMode5PictureRows rows of kMode5PictureWidth pixels): rows
// kMode5CopiedRows in kMode5RowColour, which the row copy puts on the page from row
// kMode5CopyAt; then the column layer's rows, zero down to kMode5ColumnOpaque, then
// kMode5ColumnColour, on the page from row kMode5ColumnAt (each column's first opaque pixel blended
// with the page).
inline constexpr u32 kMode5PictureWidth = 640;
inline constexpr u32 kMode5CopiedRows = 8;
inline constexpr u32 kMode5ColumnRowCount = 8;
inline constexpr u32 kMode5ColumnOpaque = 4;
inline constexpr u32 kMode5PictureRows = kMode5CopiedRows + kMode5ColumnRowCount;
inline constexpr u16 kMode5RowColour = 0x2d6b;
inline constexpr u16 kMode5ColumnColour = 0x1b0c;
inline constexpr u32 kMode5CopyAt = 200;
inline constexpr u32 kMode5ColumnAt = 170;
// The run-length layer: kMode5LayerRowCount rows from page row kMode5LayerAt, its frames each one
// colour of kMode5LayerColours, the next one every kMode5LayerSteps steps.
inline constexpr u32 kMode5LayerAt = 100;
inline constexpr u32 kMode5LayerRowCount = 4;
inline constexpr std::array<u16, 2> kMode5LayerColours = {0x7d00, 0x03f0};
inline constexpr u32 kMode5LayerSteps = 4;
// The point sprites: squares of kMode5PointSize pixels in kMode5PointColour.
inline constexpr s16 kMode5PointSize = 4;
inline constexpr u16 kMode5PointColour = 0x7ee0;
// The sprite entry: a square of kMode5EntrySize pixels in kMode5EntryColour (its image and its
// overlay alike) from kMode5EntryAt (pixels), moving left a pixel a frame.
inline constexpr s16 kMode5EntrySize = 12;
inline constexpr u16 kMode5EntryColour = 0x03ff;
inline constexpr std::array<u32, 2> kMode5EntryAt = {200, 40};
inline constexpr u16 kMode5EntryPause = 10;
// The package's place on the disk.
inline constexpr u32 kMode5Lba = 8100;

// Writes the record, its table and the mode's set-up entry into the program image.
void write_mode5_data(ProgramImage& image);
void write_mode5_disk(std::vector<u8>& disk);

}  // namespace vt::synthetic
