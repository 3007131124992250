// The renderer entry: the set-up and mode dispatch, and its own copies of the module's handlers,
// row loops, spans and plotter bodies, so that a draw runs inside this one function.
#include "gen/guest.h"
#include "gen/renderer/code.h"
#include "gen/vars/kernel.h"
#include "gen/vars/renderer.h"

namespace vt::gen {

VT_RENDERER_FUNCTION(RendererEntry, 880107a8, kSetup, kHandlers, kPixelOps, kPlain, kDarkening, kShaded,
                     kMagnify) {
  VT_BEGIN
#include "gen/renderer/setup.inc"
#include "gen/renderer/handlers.inc"
#include "gen/renderer/pixel_ops.inc"
#include "gen/renderer/rows_plain.inc"
#include "gen/renderer/rows_dark.inc"
#include "gen/renderer/rows_shaded.inc"
#include "gen/renderer/rows_magnify.inc"
  VT_END
}
VT_ENTRY(880107a8, RendererEntry)

}  // namespace vt::gen
