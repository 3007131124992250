// The x-magnified rows of the sprite renderer, each entry as its own translated function: the row
// step and its side entries, the record head, the pixel decode, the nine plotters, the trailing-edge
// dispatch, the source steps and the clipped runs. Their guest code is in rows_magnify.inc;
// each function holds the code from its entry to the end of its range (code.md) and
// continues in the function of the entry where it leaves that range.
#include "gen/guest.h"
#include "gen/renderer/code.h"
#include "gen/vars/renderer.h"

namespace vt::gen {

// Drops the source row just read, then takes the next one and goes on as the row step.
VT_RENDERER_FUNCTION(MagnifyRowDrop, 88011a8c, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011a8c, MagnifyRowDrop)

// Gives up the rest of the source row, then the row step.
VT_RENDERER_FUNCTION(MagnifyRowGiveUp, 88011a94, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011a94, MagnifyRowGiveUp)

// One destination row per pass: y scaling by repeating or dropping source rows.
VT_RENDERER_FUNCTION(MagnifyRowStep, 88011a98, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011a98, MagnifyRowStep)

// A record's op byte and scaled skip, then its record routine through s3.
VT_RENDERER_FUNCTION(MagnifyRecordHead, 88011af0, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011af0, MagnifyRecordHead)

// Record routine of the unclipped modes: the count byte, then the pixel decode.
VT_RENDERER_FUNCTION(MagnifyCount, 88011b2c, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011b2c, MagnifyCount)

// The run's first colour and leading-edge operation, then the plotter in s7.
VT_RENDERER_FUNCTION(MagnifyPixelDecode, 88011b30, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011b30, MagnifyPixelDecode)

// Looping plotter, from the next source pixel's colour.
VT_RENDERER_FUNCTION(LoopingPlotterNext, 88011b74, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011b74, LoopingPlotterNext)

// Looping plotter, from the colour in t9: any scale above 1.0, either direction.
VT_RENDERER_FUNCTION(LoopingPlotter, 88011b80, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011b80, LoopingPlotter)

// The run's trailing-edge operation, then the next record or the next row.
VT_RENDERER_FUNCTION(MagnifyTrailingEdge, 88011ba4, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011ba4, MagnifyTrailingEdge)

// Plotter of scale class 1, left to right, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter1Next, 88011bd8, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011bd8, Plotter1Next)

// Plotter of scale class 1, left to right, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter1, 88011be4, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011be4, Plotter1)

// Plotter of scale class 2, left to right, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter2Next, 88011c14, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011c14, Plotter2Next)

// Plotter of scale class 2, left to right, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter2, 88011c20, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011c20, Plotter2)

// Plotter of scale class 3, left to right, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter3Next, 88011c54, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011c54, Plotter3Next)

// Plotter of scale class 3, left to right, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter3, 88011c60, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011c60, Plotter3)

// Plotter of scale class 4, left to right, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter4Next, 88011c98, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011c98, Plotter4Next)

// Plotter of scale class 4, left to right, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter4, 88011ca4, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011ca4, Plotter4)

// Plotter of scale class 1, mirrored, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter1MirroredNext, 88011ce0, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011ce0, Plotter1MirroredNext)

// Plotter of scale class 1, mirrored, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter1Mirrored, 88011cec, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011cec, Plotter1Mirrored)

// Plotter of scale class 2, mirrored, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter2MirroredNext, 88011d1c, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011d1c, Plotter2MirroredNext)

// Plotter of scale class 2, mirrored, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter2Mirrored, 88011d28, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011d28, Plotter2Mirrored)

// Plotter of scale class 3, mirrored, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter3MirroredNext, 88011d5c, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011d5c, Plotter3MirroredNext)

// Plotter of scale class 3, mirrored, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter3Mirrored, 88011d68, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011d68, Plotter3Mirrored)

// Plotter of scale class 4, mirrored, from the next source pixel's colour.
VT_RENDERER_FUNCTION(Plotter4MirroredNext, 88011da0, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011da0, Plotter4MirroredNext)

// Plotter of scale class 4, mirrored, from the colour in t9.
VT_RENDERER_FUNCTION(Plotter4Mirrored, 88011dac, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011dac, Plotter4Mirrored)

// Passes over a run wholly left of the clip.
VT_RENDERER_FUNCTION(MagnifySourceStep, 88011de8, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011de8, MagnifySourceStep)

// A run against the clip limits, left to right.
VT_RENDERER_FUNCTION(ClippedMagnifiedRun, 88011e04, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011e04, ClippedMagnifiedRun)

// Passes over a run wholly right of the clip, mirrored.
VT_RENDERER_FUNCTION(MirroredSourceStep, 88011f10, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011f10, MirroredSourceStep)

// A run against the clip limits, mirrored.
VT_RENDERER_FUNCTION(ClippedMagnifiedRunMirrored, 88011f2c, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(88011f2c, ClippedMagnifiedRunMirrored)

}  // namespace vt::gen
