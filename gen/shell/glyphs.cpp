// The separate entries of the sliding choice glyphs: the step and its glyph copier.
#include "gen/guest.h"
#include "gen/shell/glyphs.h"

namespace vt::gen {

// The glyph step, calling the copier's entry for each glyph.
VT_ROUTINE(glyph_step_entry, 0x8802b3f0, 0x8802b55c) {
  const bool back = shell::glyph_step_framed(*this, [this](u32 return_address) {
    charge(1);
    return call(func_8802b55c, return_address);
  });
  if (!back) return in_turn();
  return ret();
}
VT_ENTRY(8802b3f0, glyph_step_entry)

// Glyph a2 at left edge a1 and row base a3.
VT_ROUTINE(glyph_copy_entry, 0x8802b55c, 0x8802ba30) {
  shell::glyph_copy(*this, shell::kGlyphCopyPc);
  charge(2);
  return ret();
}
VT_ENTRY(8802b55c, glyph_copy_entry)

}  // namespace vt::gen
