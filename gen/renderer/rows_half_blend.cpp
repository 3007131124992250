// Row family 3 of the sprite renderer (sprites blended 50/50 with the page), each entry as its own
// translated function: the row loop, its row skip and the record routines of both directions.
// Their guest code is in rows_half_blend.inc; each function holds the code from its entry
// to the end of the family.
#include "gen/guest.h"
#include "gen/renderer/code.h"

namespace vt::gen {

// Skips the source row just taken, then takes the next one.
VT_RENDERER_FUNCTION(Family3RowSkip, 880123c8, kHalfBlend) {
  VT_BEGIN
#include "gen/renderer/rows_half_blend.inc"
  VT_END
}
VT_ENTRY(880123c8, Family3RowSkip)

// One destination row per pass: y scaling, then the record routine through s3.
VT_RENDERER_FUNCTION(Family3RowLoop, 880123d4, kHalfBlend) {
  VT_BEGIN
#include "gen/renderer/rows_half_blend.inc"
  VT_END
}
VT_ENTRY(880123d4, Family3RowLoop)

// Record routine, mirrored.
VT_RENDERER_FUNCTION(Family3RecordMirrored, 8801242c, kHalfBlend) {
  VT_BEGIN
#include "gen/renderer/rows_half_blend.inc"
  VT_END
}
VT_ENTRY(8801242c, Family3RecordMirrored)

// Record routine, left to right.
VT_RENDERER_FUNCTION(Family3Record, 88012440, kHalfBlend) {
  VT_BEGIN
#include "gen/renderer/rows_half_blend.inc"
  VT_END
}
VT_ENTRY(88012440, Family3Record)

}  // namespace vt::gen
