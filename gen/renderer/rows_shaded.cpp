// The additive run-coded family as translated functions: the additive handler, which holds the
// stretch up to the run decoder, and the entries of the row loop, skip stages, run decoders and
// plotters, each holding the code from its entry to the next run decoder or the family's end.
#include "gen/guest.h"
#include "gen/renderer/code.h"
#include "gen/vars/kernel.h"
#include "gen/vars/renderer.h"

namespace vt::gen {

VT_RENDERER_FUNCTION(AdditiveHandler, 88010cbc, kShaded, kHandlers, kPixelOps, kDarkening, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
#include "gen/renderer/handlers.inc"
#include "gen/renderer/pixel_ops.inc"
#include "gen/renderer/rows_dark.inc"
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88010cbc, AdditiveHandler)

VT_RENDERER_FUNCTION(RunRowDrop, 88011800, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(88011800, RunRowDrop)

VT_RENDERER_FUNCTION(RunRowGiveUp, 88011808, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(88011808, RunRowGiveUp)

VT_RENDERER_FUNCTION(RunRowLoop, 8801180c, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(8801180c, RunRowLoop)

VT_RENDERER_FUNCTION(RunSkipScaled, 8801187c, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(8801187c, RunSkipScaled)

VT_RENDERER_FUNCTION(RunSkip, 88011890, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(88011890, RunSkip)

VT_RENDERER_FUNCTION(RunDecoder, 880118a0, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(880118a0, RunDecoder)

VT_RENDERER_FUNCTION(RunClippedPlotter, 880118c0, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(880118c0, RunClippedPlotter)

VT_RENDERER_FUNCTION(RunPlotter, 88011918, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(88011918, RunPlotter)

VT_RENDERER_FUNCTION(RunSkipMirroredScaled, 88011980, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(88011980, RunSkipMirroredScaled)

VT_RENDERER_FUNCTION(RunSkipMirrored, 88011994, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(88011994, RunSkipMirrored)

VT_RENDERER_FUNCTION(RunDecoderMirrored, 880119a4, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(880119a4, RunDecoderMirrored)

VT_RENDERER_FUNCTION(RunClippedPlotterMirrored, 880119c4, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(880119c4, RunClippedPlotterMirrored)

VT_RENDERER_FUNCTION(RunPlotterMirrored, 88011a24, kShaded) {
  VT_BEGIN
#include "gen/renderer/rows_shaded.inc"
  VT_END
}
VT_ENTRY(88011a24, RunPlotterMirrored)

}  // namespace vt::gen
