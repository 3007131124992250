// Row family 2 of the sprite renderer (sprites shrunk in x), each entry as its own translated
// function: the row loop and its two side entries and the three record routines. Their guest code
// is in rows_reduced.inc; each function holds the code from its entry to 0x880123c7.
#include "gen/guest.h"
#include "gen/renderer/code.h"
#include "gen/vars/renderer.h"

namespace vt::gen {

// Skips the source row just taken, then takes the next one.
VT_RENDERER_FUNCTION(Family2RowSkip, 88012038, kReduced) {
  VT_BEGIN
#include "gen/renderer/rows_reduced.inc"
  VT_END
}
VT_ENTRY(88012038, Family2RowSkip)

// Gives up the rest of the source row, then the row loop.
VT_RENDERER_FUNCTION(Family2RowGiveUp, 88012040, kReduced) {
  VT_BEGIN
#include "gen/renderer/rows_reduced.inc"
  VT_END
}
VT_ENTRY(88012040, Family2RowGiveUp)

// One destination row per pass: y scaling, then the record routine through s3.
VT_RENDERER_FUNCTION(Family2RowLoop, 88012044, kReduced) {
  VT_BEGIN
#include "gen/renderer/rows_reduced.inc"
  VT_END
}
VT_ENTRY(88012044, Family2RowLoop)

// Unclipped record routine, in the direction of t4.
VT_RENDERER_FUNCTION(Family2Record, 880120a4, kReduced) {
  VT_BEGIN
#include "gen/renderer/rows_reduced.inc"
  VT_END
}
VT_ENTRY(880120a4, Family2Record)

// Clipped record routine, left to right.
VT_RENDERER_FUNCTION(Family2ClippedRecord, 88012198, kReduced) {
  VT_BEGIN
#include "gen/renderer/rows_reduced.inc"
  VT_END
}
VT_ENTRY(88012198, Family2ClippedRecord)

// Clipped record routine, mirrored.
VT_RENDERER_FUNCTION(Family2ClippedRecordMirrored, 880122b0, kReduced) {
  VT_BEGIN
#include "gen/renderer/rows_reduced.inc"
  VT_END
}
VT_ENTRY(880122b0, Family2ClippedRecordMirrored)

}  // namespace vt::gen
