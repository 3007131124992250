// The translucent shadow family as translated functions: the darkening handler, which holds the
// whole stretch up to the x-magnified record start, and the entries of the shadow row loop, its
// stages and spans, each holding the family's code from its entry to 0x880117ff.
#include "gen/guest.h"
#include "gen/renderer/code.h"
#include "gen/vars/kernel.h"
#include "gen/vars/renderer.h"

namespace vt::gen {

// Every function here takes its body from rows_dark.inc, so an edit there reaches them all, and
// RendererEntry and AdditiveHandler as well. This handler enters ahead of the row code, and its
// stretch crosses other families' addresses, which is why it pulls in five more bodies. The later
// functions enter the same shadow code at rising addresses, so each holds a shorter tail of it
// than the one before.
VT_RENDERER_FUNCTION(DarkeningHandler, 88010c2c, kDarkening, kShaded, kHandlers, kPixelOps, kPlain, kMagnify) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
#include "gen/renderer/rows_shaded.inc"
#include "gen/renderer/handlers.inc"
#include "gen/renderer/pixel_ops.inc"
#include "gen/renderer/rows_plain.inc"
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
// The address and name repeat those of the definition above, so the two have to change together.
VT_ENTRY(88010c2c, DarkeningHandler)

VT_RENDERER_FUNCTION(ShadowReanchor, 8801134c, kDarkening) {
  // The longest of the row tails: 0x8801134c to 0x880117ff is 0x4b4 bytes, or 301 four-byte guest
  // instructions.
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(8801134c, ShadowReanchor)

VT_RENDERER_FUNCTION(ShadowRowPass, 8801139c, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(8801139c, ShadowRowPass)

VT_RENDERER_FUNCTION(ShadowRowBelowClip, 880113a4, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880113a4, ShadowRowBelowClip)

VT_RENDERER_FUNCTION(ShadowRowGiveUp, 880113b4, kDarkening) {
  // Starts one instruction ahead of ShadowRowStep, 0x880113b4 against 0x880113b8, so this body
  // holds that whole entry too.
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880113b4, ShadowRowGiveUp)

VT_RENDERER_FUNCTION(ShadowRowStep, 880113b8, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880113b8, ShadowRowStep)

VT_RENDERER_FUNCTION(ShadowSkipScaled, 8801146c, kDarkening) {
  // The scaled entry lies 0x14 bytes, five instructions, before the plain skip at 0x88011480; the
  // mirrored pair is spaced the same.
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(8801146c, ShadowSkipScaled)

VT_RENDERER_FUNCTION(ShadowSkip, 88011480, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(88011480, ShadowSkip)

VT_RENDERER_FUNCTION(ShadowSkipMirroredScaled, 88011498, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(88011498, ShadowSkipMirroredScaled)

VT_RENDERER_FUNCTION(ShadowSkipMirrored, 880114ac, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880114ac, ShadowSkipMirrored)

VT_RENDERER_FUNCTION(ShadowClippedCountMirrored, 880114c4, kDarkening) {
  // In the clipped stages the mirrored code comes first in address order, so this tail also holds
  // the left-to-right ones.
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880114c4, ShadowClippedCountMirrored)

VT_RENDERER_FUNCTION(ShadowClipMirrored, 880114dc, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880114dc, ShadowClipMirrored)

VT_RENDERER_FUNCTION(ShadowClippedCount, 88011524, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(88011524, ShadowClippedCount)

VT_RENDERER_FUNCTION(ShadowClip, 8801153c, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(8801153c, ShadowClip)

VT_RENDERER_FUNCTION(ShadowCount, 88011580, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(88011580, ShadowCount)

VT_RENDERER_FUNCTION(ShadowSpan, 88011598, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(88011598, ShadowSpan)

VT_RENDERER_FUNCTION(ShadowCountMirrored, 880116c4, kDarkening) {
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880116c4, ShadowCountMirrored)

VT_RENDERER_FUNCTION(ShadowSpanMirrored, 880116dc, kDarkening) {
  // The shortest tail, 73 instructions; it holds none of the earlier entries' starts.
  VT_BEGIN
#include "gen/renderer/rows_dark.inc"
  VT_END
}
VT_ENTRY(880116dc, ShadowSpanMirrored)

}  // namespace vt::gen
