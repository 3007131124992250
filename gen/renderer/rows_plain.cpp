// The plain rows of the sprite renderer, each entry as its own translated function: the row loop
// and its two side entries, the record decoders, span stages, chunk steps and unrolled bodies of
// both directions. Their guest code is in rows_plain.inc; each function holds the code
// from its entry to the end of its range (code.md) and continues in the function of the
// entry where it leaves that range.
#include "gen/guest.h"
#include "gen/renderer/code.h"

namespace vt::gen {
// Drops the source row just taken and takes the next one, then the row loop.
VT_RENDERER_FUNCTION(PlainRowDrop, 88010d1c, kPlain, kPixelOps) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
#include "gen/renderer/pixel_ops.inc"
  VT_END
}
VT_ENTRY(88010d1c, PlainRowDrop)

// Passes over the rest of the source row, then the row loop.
VT_RENDERER_FUNCTION(PlainRowGiveUp, 88010d20, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88010d20, PlainRowGiveUp)

// One destination row per pass: y scaling by repeating or dropping source rows, the records through s3.
VT_RENDERER_FUNCTION(PlainRowLoop, 88010d24, kPlain, kPixelOps) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
#include "gen/renderer/pixel_ops.inc"
  VT_END
}
VT_ENTRY(88010d24, PlainRowLoop)

// Record decoder, left to right.
VT_RENDERER_FUNCTION(PlainDecode, 88010dc4, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88010dc4, PlainDecode)

// Span stage, left to right: edges, first chunk and the rest of the record.
VT_RENDERER_FUNCTION(PlainSpan, 88010dec, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88010dec, PlainSpan)

// The next chunk of a left-to-right span.
VT_RENDERER_FUNCTION(PlainChunkStep, 88010e34, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88010e34, PlainChunkStep)

// A whole left-to-right chunk of 32 pixels and the record end.
VT_RENDERER_FUNCTION(PlainChunk, 88010e4c, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88010e4c, PlainChunk)

// Clipped record decoder, left to right.
VT_RENDERER_FUNCTION(PlainClippedDecode, 88011004, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88011004, PlainClippedDecode)

// Passes over a record that the clipped decoders leave out.
VT_RENDERER_FUNCTION(PlainNextRecord, 88011080, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88011080, PlainNextRecord)

// Record decoder, mirrored.
VT_RENDERER_FUNCTION(MirroredDecode, 88011094, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88011094, MirroredDecode)

// Span stage, mirrored: edges, first chunk and the rest of the record.
VT_RENDERER_FUNCTION(MirroredSpan, 880110bc, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(880110bc, MirroredSpan)

// The next chunk of a mirrored span.
VT_RENDERER_FUNCTION(MirroredChunkStep, 88011104, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(88011104, MirroredChunkStep)

// A whole mirrored chunk of 32 pixels and the record end.
VT_RENDERER_FUNCTION(MirroredChunk, 8801111c, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(8801111c, MirroredChunk)

// Clipped record decoder, mirrored.
VT_RENDERER_FUNCTION(MirroredClippedDecode, 880112d4, kPlain) {
  VT_BEGIN
#include "gen/renderer/rows_plain.inc"
  VT_END
}
VT_ENTRY(880112d4, MirroredClippedDecode)

}  // namespace vt::gen
