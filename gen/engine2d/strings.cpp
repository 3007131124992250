// Image-font strings: the style entries and their common set-up, the two style-2 entries, the
// centring routine that measures a string first, and the per-glyph loop that draws each
// character through the image blitter and moves the pen by its scaled advance
// A(w) = (S x w) >> 12 (tabs to the stops 28 + 32k).
//
// Each routine is its own function; the jumps between them are tail transfers (the set-up at
// 0x88022518 is reached by three style entries' jumps and by 0x88022508 running into it).
#include "gen/guest.h"
#include "gen/vars/engine2d.h"

namespace vt::gen {
namespace {
// The halves of a constant address as a LUI and a signed 16-bit offset build it.
constexpr u32 hi(u32 address) { return (address + 0x8000) >> 16; }
constexpr s32 lo(u32 address) { return static_cast<s16>(address & 0xffff); }
}  // namespace

// Style 0, 1, 2 or 3 into v1 (the caller's v1 and ra kept on the stack), then the set-up.
VT_ROUTINE(string_style0, 0x880224cc, 0x880224e0) {
  VT_BEGIN
  VT_I(880224cc) addiu(sp, sp, -8);
  VT_I(880224d0) sw(v1, 4, sp);
  VT_I(880224d4) sw(ra, 0, sp);
  VT_J(880224d8, addiu(v1, zero, 0), VT_TAIL(func_88022518))
  VT_END
}
VT_ENTRY(880224cc, string_style0)

VT_ROUTINE(string_style1, 0x880224e0, 0x880224f4) {
  VT_BEGIN
  VT_I(880224e0) addiu(sp, sp, -8);
  VT_I(880224e4) sw(v1, 4, sp);
  VT_I(880224e8) sw(ra, 0, sp);
  VT_J(880224ec, addiu(v1, zero, 1), VT_TAIL(func_88022518))
  VT_END
}
VT_ENTRY(880224e0, string_style1)

VT_ROUTINE(string_style2, 0x880224f4, 0x88022508) {
  VT_BEGIN
  VT_I(880224f4) addiu(sp, sp, -8);
  VT_I(880224f8) sw(v1, 4, sp);
  VT_I(880224fc) sw(ra, 0, sp);
  VT_J(88022500, addiu(v1, zero, 2), VT_TAIL(func_88022518))
  VT_END
}
VT_ENTRY(880224f4, string_style2)

VT_ROUTINE(string_style3, 0x88022508, 0x88022518) {
  VT_BEGIN
  VT_I(88022508) addiu(sp, sp, -8);
  VT_I(8802250c) sw(v1, 4, sp);
  VT_I(88022510) sw(ra, 0, sp);
  VT_I(88022514) addiu(v1, zero, 3);
  VT_FALL(func_88022518);
  VT_END
}
VT_ENTRY(88022508, string_style3)

// The style's set-up: style v1, white, no clip at the top, no level bias; the caller's v1 and ra
// back from the stack; then the string centred.
VT_ROUTINE(string_style_setup, 0x88022518, 0x8802254c) {
  VT_BEGIN
  VT_I(88022518) lui(at, 0x8809);
  VT_I(8802251c) sw(v1, kImageStyle);
  VT_I(88022520) addiu(v1, zero, 0x7fff);
  VT_I(88022524) sw(v1, kImageColour);
  VT_I(88022528) sw(zero, kImageClipTop);
  VT_I(8802252c) lw(v1, 4, sp);
  VT_I(88022530) lw(ra, 0, sp);
  VT_I(88022534) sw(zero, kImageLevelBias);
  VT_I(88022538) nop();
  VT_I(8802253c) nop();
  VT_I(88022540) nop();
  VT_J(88022544, addiu(sp, sp, 8), VT_TAIL(func_880225ac))
  VT_END
}
VT_ENTRY(88022518, string_style_setup)

// Style 2 with no clip at the top, the caller's colour and level bias kept: drawn from the left
// x (0x8802254c) or centred (0x8802257c).
VT_ROUTINE(string_style2_left, 0x8802254c, 0x8802257c) {
  VT_BEGIN
  VT_I(8802254c) addiu(sp, sp, -8);
  VT_I(88022550) sw(v1, 4, sp);
  VT_I(88022554) addiu(v1, zero, 2);
  VT_I(88022558) lui(at, 0x8809);
  VT_I(8802255c) sw(v1, kImageStyle);
  VT_I(88022560) sw(ra, 0, sp);
  VT_I(88022564) lw(ra, 0, sp);
  VT_I(88022568) lw(v1, 4, sp);
  VT_I(8802256c) sw(zero, kImageClipTop);
  VT_I(88022570) nop();
  VT_J(88022574, addiu(sp, sp, 8), VT_TAIL(func_880226a4))
  VT_END
}
VT_ENTRY(8802254c, string_style2_left)

VT_ROUTINE(string_style2_centred, 0x8802257c, 0x880225ac) {
  VT_BEGIN
  VT_I(8802257c) addiu(sp, sp, -8);
  VT_I(88022580) sw(v1, 4, sp);
  VT_I(88022584) addiu(v1, zero, 2);
  VT_I(88022588) lui(at, 0x8809);
  VT_I(8802258c) sw(v1, kImageStyle);
  VT_I(88022590) sw(ra, 0, sp);
  VT_I(88022594) lw(ra, 0, sp);
  VT_I(88022598) lw(v1, 4, sp);
  VT_I(8802259c) sw(zero, kImageClipTop);
  VT_I(880225a0) nop();
  VT_J(880225a4, addiu(sp, sp, 8), VT_TAIL(func_880225ac))
  VT_END
}
VT_ENTRY(8802257c, string_style2_centred)

// Centring: the string's width W in the current style measured first, then drawn from
// centre - (W >> 1).
VT_ROUTINE(string_centred, 0x880225ac, 0x880226a4) {
  VT_BEGIN
  VT_I(880225ac) addiu(sp, sp, -32);
  VT_I(880225b0) sw(ra, 0, sp);
  VT_I(880225b4) sw(v0, 4, sp);
  VT_I(880225b8) sw(v1, 8, sp);
  VT_I(880225bc) sw(a2, 12, sp);
  VT_I(880225c0) sw(t0, 16, sp);
  VT_I(880225c4) sw(t1, 20, sp);
  VT_I(880225c8) sw(t2, 24, sp);
  VT_I(880225cc) sw(t3, 28, sp);
  // The style's scale S into t2.
  VT_I(880225d0) lui(t2, hi(kImageStyle));
  VT_I(880225d4) lw(t2, kImageStyle);
  VT_I(880225d8) lui(t0, hi(kImageFontScales));
  VT_I(880225dc) addiu(t0, t0, lo(kImageFontScales));
  VT_I(880225e0) sll(t2, t2, 1);
  VT_I(880225e4) addu(t0, t0, t2);
  VT_I(880225e8) lh(t2, 0, t0);
  VT_I(880225ec) move(v0, v1);
  VT_I(880225f0) addiu(v1, zero, 0);
  VT_I(880225f4) move(t3, a2);
  VT_I(880225f8) move(t0, a2);
  // Next character; the terminator ends the measure.
  VT_L(880225fc) lb(a2, 0, t0);
  VT_I(88022600) addiu(t0, t0, 1);
  VT_BRANCH(88022604, beq(a2, zero), slti(at, a2, 92), VT_GOTO(8802266c))
  VT_BRANCH(8802260c, beq(at, zero), nop(), VT_GOTO(88022654))
  // The character's image number; none: the width of 20.
  VT_I(88022614) lui(t1, hi(kImageFontCodes));
  VT_I(88022618) addiu(t1, t1, lo(kImageFontCodes));
  VT_I(8802261c) addu(a2, a2, t1);
  VT_I(88022620) addiu(a2, a2, -32);
  VT_I(88022624) lb(a2, 0, a2);
  VT_BRANCH(88022628, bltz(a2), nop(), VT_GOTO(88022654))
  // W += A(width of the image).
  VT_I(88022630) lui(t1, hi(kImageFontWidths));
  VT_I(88022634) addiu(t1, t1, lo(kImageFontWidths));
  VT_I(88022638) addu(t1, t1, a2);
  VT_I(8802263c) lb(t1, 0, t1);
  VT_I(88022640) mult(t1, t2);
  VT_I(88022644) mflo(a2);
  VT_I(88022648) sra(a2, a2, 12);
  VT_J(8802264c, addu(v1, v1, a2), VT_GOTO(880225fc))
  // W += A(20).
  VT_L(88022654) addiu(a2, zero, 20);
  VT_I(88022658) mult(a2, t2);
  VT_I(8802265c) mflo(a2);
  VT_I(88022660) sra(a2, a2, 12);
  VT_J(88022664, addu(v1, v1, a2), VT_GOTO(880225fc))
  // Draw from the centre less half the width.
  VT_L(8802266c) sra(v1, v1, 1);
  VT_I(88022670) subu(v1, v0, v1);
  VT_JAL(88022674, func_880226a4, move(a2, t3))
  VT_I(8802267c) lw(ra, 0, sp);
  VT_I(88022680) lw(v0, 4, sp);
  VT_I(88022684) lw(v1, 8, sp);
  VT_I(88022688) lw(a2, 12, sp);
  VT_I(8802268c) lw(t0, 16, sp);
  VT_I(88022690) lw(t1, 20, sp);
  VT_I(88022694) lw(t2, 24, sp);
  VT_I(88022698) lw(t3, 28, sp);
  VT_JR_RA(8802269c, addiu(sp, sp, 32))
  VT_END
}
VT_ENTRY(880225ac, string_centred)

// The per-glyph loop: each character drawn at the pen, then the pen moved by its advance; the
// pen and y after the string left in string_end_x and string_end_y.
VT_ROUTINE(string_glyphs, 0x880226a4, 0x880227b8) {
  VT_BEGIN
  VT_I(880226a4) addiu(sp, sp, -40);
  VT_I(880226a8) sw(ra, 0, sp);
  VT_I(880226ac) sw(v1, 4, sp);
  VT_I(880226b0) sw(a0, 8, sp);
  VT_I(880226b4) sw(a1, 12, sp);
  VT_I(880226b8) sw(a2, 16, sp);
  VT_I(880226bc) sw(a3, 20, sp);
  VT_I(880226c0) sw(t0, 24, sp);
  VT_I(880226c4) sw(t1, 28, sp);
  VT_I(880226c8) sw(t2, 32, sp);
  // The style's scale S into t2.
  VT_I(880226cc) lui(t2, hi(kImageStyle));
  VT_I(880226d0) lw(t2, kImageStyle);
  VT_I(880226d4) lui(t0, hi(kImageFontScales));
  VT_I(880226d8) addiu(t0, t0, lo(kImageFontScales));
  VT_I(880226dc) sll(t2, t2, 1);
  VT_I(880226e0) addu(t0, t0, t2);
  VT_I(880226e4) lh(t2, 0, t0);
  VT_I(880226e8) move(t0, a2);
  // Next character: the terminator, a tab, one from 92 up, or one to look up.
  VT_L(880226ec) lb(a2, 0, t0);
  VT_I(880226f0) addiu(t0, t0, 1);
  VT_BRANCH(880226f4, beq(a2, zero), addiu(at, zero, 9), VT_GOTO(8802277c))
  VT_BRANCH(880226fc, beq(a2, at), slti(at, a2, 92), VT_GOTO(8802276c))
  VT_BRANCH(88022704, beq(at, zero), nop(), VT_GOTO(88022754))
  // The character's image number; none: the pen moves by A(20).
  VT_I(8802270c) lui(t1, hi(kImageFontCodes));
  VT_I(88022710) addiu(t1, t1, lo(kImageFontCodes));
  VT_I(88022714) addu(a2, a2, t1);
  VT_I(88022718) addiu(a2, a2, -32);
  VT_I(8802271c) lb(a2, 0, a2);
  VT_BRANCH(88022720, bltz(a2), nop(), VT_GOTO(88022754))
  // Draw the glyph at the pen, then move the pen by A(width of the image).
  VT_LABEL(88022728)
  VT_JAL(88022728, func_880227b8, nop())
  VT_I(88022730) lui(t1, hi(kImageFontWidths));
  VT_I(88022734) addiu(t1, t1, lo(kImageFontWidths));
  VT_I(88022738) addu(t1, t1, a2);
  VT_I(8802273c) lb(t1, 0, t1);
  VT_I(88022740) mult(t1, t2);
  VT_I(88022744) mflo(a2);
  VT_I(88022748) sra(a2, a2, 12);
  VT_J(8802274c, addu(v1, v1, a2), VT_GOTO(880226ec))
  // No glyph: the pen moves by A(20).
  VT_L(88022754) addiu(a2, zero, 20);
  VT_I(88022758) mult(a2, t2);
  VT_I(8802275c) mflo(a2);
  VT_I(88022760) sra(a2, a2, 12);
  VT_J(88022764, addu(v1, v1, a2), VT_GOTO(880226ec))
  // Tab: the pen to the first stop 28 + 32k at or right of it, within 16 bits.
  VT_L(8802276c) addi(v1, v1, 3);
  VT_I(88022770) andi(v1, v1, 0xffe0);
  VT_J(88022774, ori(v1, v1, 28), VT_GOTO(880226ec))
  // The end: pen and y kept, registers back.
  VT_L(8802277c) lui(at, 0x8809);
  VT_I(88022780) sh(v1, kStringEndX);
  VT_I(88022784) sh(a0, kStringEndY);
  VT_I(88022788) lw(ra, 0, sp);
  VT_I(8802278c) lw(a0, 8, sp);
  VT_I(88022790) lw(v1, 4, sp);
  VT_I(88022794) lw(a1, 12, sp);
  VT_I(88022798) lw(a2, 16, sp);
  VT_I(8802279c) lw(a3, 20, sp);
  VT_I(880227a0) lw(t0, 24, sp);
  VT_I(880227a4) lw(t1, 28, sp);
  VT_I(880227a8) lw(t2, 32, sp);
  VT_I(880227ac) nop();
  VT_JR_RA(880227b0, addiu(sp, sp, 40))
  VT_END
}
VT_ENTRY(880226a4, string_glyphs)

}  // namespace vt::gen
