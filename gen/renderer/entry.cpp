// The sprite renderer's stubs, draw-mode handlers of the plain, x-magnified and row-family
// modes, common exit and pixel operations, each as its own translated function. Their guest code
// is in the fragments handlers.inc and pixel_ops.inc, which the renderer's
// larger functions hold as well (see code.md).
#include "gen/guest.h"
#include "gen/renderer/code.h"
#include "gen/vars/renderer.h"

namespace vt::gen {

// The empty start-up routine and the early exit of the renderer entry: jr ra with an empty slot.
VT_ROUTINE(RendererStartupStub, 0x88010798, 0x880107a0) {
  VT_BEGIN
  VT_JR_RA(88010798, nop())
  VT_END
}
VT_ENTRY(88010798, RendererStartupStub)

VT_ROUTINE(RendererEarlyExit, 0x880107a0, 0x880107a8) {
  VT_BEGIN
  VT_JR_RA(880107a0, nop())
  VT_END
}
VT_ENTRY(880107a0, RendererEarlyExit)

VT_RENDERER_FUNCTION(PlainHandler, 88010c14, kHandlers) {
  VT_BEGIN
#include "gen/renderer/handlers.inc"
  VT_END
}
VT_ENTRY(88010c14, PlainHandler)

VT_RENDERER_FUNCTION(MagnifyHandler, 88010c6c, kHandlers) {
  VT_BEGIN
#include "gen/renderer/handlers.inc"
  VT_END
}
VT_ENTRY(88010c6c, MagnifyHandler)

VT_RENDERER_FUNCTION(Family2Handler, 88010ca8, kHandlers) {
  VT_BEGIN
#include "gen/renderer/handlers.inc"
  VT_END
}
VT_ENTRY(88010ca8, Family2Handler)

VT_RENDERER_FUNCTION(Family3Handler, 88010d00, kHandlers) {
  VT_BEGIN
#include "gen/renderer/handlers.inc"
  VT_END
}
VT_ENTRY(88010d00, Family3Handler)

VT_RENDERER_FUNCTION(CommonExit, 88010d0c, kHandlers) {
  VT_BEGIN
#include "gen/renderer/handlers.inc"
  VT_END
}
VT_ENTRY(88010d0c, CommonExit)

VT_RENDERER_FUNCTION(HalfBlend, 88010d78, kPixelOps) {
  VT_BEGIN
#include "gen/renderer/pixel_ops.inc"
  VT_END
}
VT_ENTRY(88010d78, HalfBlend)

VT_RENDERER_FUNCTION(QuarterSourceBlend, 88010d8c, kPixelOps) {
  VT_BEGIN
#include "gen/renderer/pixel_ops.inc"
  VT_END
}
VT_ENTRY(88010d8c, QuarterSourceBlend)

VT_RENDERER_FUNCTION(ThreeQuarterSourceBlend, 88010da8, kPixelOps) {
  VT_BEGIN
#include "gen/renderer/pixel_ops.inc"
  VT_END
}
VT_ENTRY(88010da8, ThreeQuarterSourceBlend)

}  // namespace vt::gen
