// The core image blitter: one image of the image font drawn into the page in image_colour, with
// coverage levels blended against the shadow pixel, a drop shadow 3 pixels right and 2 rows down,
// and rows clipped at image_clip_top and image_clip_bottom; with its partial-pixel step, the
// image-50 mark and its epilogue (the 2-D engine's epilogue at 0x88022acc).
//
// The blitter's drawing is written from its description, stage by stage with the guest cycles of
// each stage; the step, the mark and the epilogue instruction by instruction.
#include "gen/engine2d/frame.h"
#include "gen/guest.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kMarkReturn = 0x88022858;  // after the call of the image-50 mark
constexpr u32 kStepReturn = 0x88022a68;  // after the call of the partial-pixel step

// The pcs that faults and service points report.
constexpr u32 kFrameStores = 0x880227c0;  // the first of the frame's word stores
constexpr u32 kFpStore = 0x88022838;
constexpr u32 kYOffsetLoad = 0x880228a0;
constexpr u32 kSetLoad = 0x8802291c;
constexpr u32 kOffsetLoad = 0x88022924;
constexpr u32 kClipTopSub = 0x88022950;
constexpr u32 kWidthLoad = 0x88022958;
constexpr u32 kHeightLoad = 0x8802295c;
constexpr u32 kSkipSub = 0x8802298c;
constexpr u32 kSkipByteLoad = 0x880229f8;
constexpr u32 kSkipByteLoop = 0x88022a08;
constexpr u32 kSkipRowLoop = 0x88022a14;
constexpr u32 kCodeLoad = 0x88022a1c;
constexpr u32 kLevelLoad = 0x88022a34;
constexpr u32 kRowLoop = 0x88022a40;
constexpr u32 kFullShadowLoad = 0x88022a44;
constexpr u32 kFullPixelLoop = 0x88022a54;
constexpr u32 kPartialShadowLoad = 0x88022a5c;
constexpr u32 kPartialPixelLoop = 0x88022a6c;
constexpr u32 kCodeLoop = 0x88022a7c;

void back_edge(kit::Cpu& c, u32 pc) {
  c.flush();
  c.check(pc);
}

// The frame after sp has been lowered: at = 41 for the image-41 test, then the registers' low
// words in offset order, fp in the test's delay slot.
void save_frame(kit::Cpu& c) {
  c.set(at, 41);
  for (u32 i = 0; i < 30; ++i) {
    c.store32(c.r(sp) + 4 * i, c.r(engine2d::kFrameOrder[i]), i < 29 ? kFrameStores + 4 * i : kFpStore);
  }
  c.charge(32);
}

// The image's FontImage: the set by style (clamped to 0..3; images 36 and 37 from style 0 under
// the fixed layout; images 42 and up from the fifth set), and its big-endian offset in the set.
u32 find_image(kit::Cpu& c, s32 fixed) {
  u32 slot = kImageSetPointers;
  c.charge(5);
  bool by_style = true;
  if (fixed != 0) {
    c.charge(3);
    if (c.s(a2) == 36) {
      by_style = false;
    } else {
      c.charge(2);
      by_style = c.s(a2) != 37;
    }
  }
  if (by_style) {
    s32 style = c.ram_s32(kImageStyle);
    c.charge(4);
    if (style < 0) {
      style = 0;
      c.charge(1);
    }
    c.charge(3);
    if (style >= 4) {
      style = 3;
      c.charge(1);
    }
    c.charge(2);
    slot += 4 * static_cast<u32>(style);
  }
  c.charge(3);
  if (c.s(a2) >= 42) {
    c.set(a2, c.r(a2) - 42);
    slot = kImageSetPointers + 16;
    c.charge(3);
  }
  c.set(t3, slot);
  const u32 set = c.load32(slot, kSetLoad);
  c.set(t4, set);
  const u32 entry = set + 12 + 4 * c.r(a2);
  u32 offset = 0;
  for (u32 i = 0; i < 4; ++i) {
    offset = (offset << 8) | c.load8(entry + i, kOffsetLoad + 4 * i);
  }
  return set + offset;
}

// One skipped row: its codes passed over up to the end byte, the page one row on.
void skip_row(kit::Cpu& c) {
  c.set(s2, c.r(s2) - 1);
  c.charge(1);
  while (true) {
    const u8 byte = c.load8(c.r(s0), kSkipByteLoad);
    c.set(s0, c.r(s0) + 1);
    if (byte == 0xff) {
      c.charge(5);
      break;
    }
    c.charge(7);
    back_edge(c, kSkipByteLoop);
  }
  c.set(v0, c.r(v0) + 640);
  c.charge(3);
}

// n pixels of level L at v0: full ones in the colour with a shadow of (S & k0) >> 1, partial
// ones through the step. False when the guest did not come back from the step.
bool draw_pixels(kit::Cpu& c, u32 n, s32 level) {
  const u32 colour = c.r(a2);
  for (u32 i = 0; i < n; ++i) {
    const u32 p = c.r(v0);
    if (level == 8) {
      const u16 shadow = c.load16(p + 1286, kFullShadowLoad);
      c.store16(p + 1286, static_cast<u16>((shadow & c.r(k0)) >> 1));
      c.store16(p, static_cast<u16>(colour));
      c.set(v0, p + 2);
      c.set(s5, c.r(s5) - 1);
      c.charge(9);
      if (i + 1 < n) back_edge(c, kFullPixelLoop);
    } else {
      c.set(t5, c.load_s16(p + 1286, kPartialShadowLoad));
      c.set(a1, static_cast<u32>(level));
      c.charge(3);
      if (!c.call(func_88022b4c, kStepReturn)) return false;
      c.set(v0, c.r(v0) + 2);
      c.set(s5, c.r(s5) - 1);
      c.charge(3);
      if (i + 1 < n) back_edge(c, kPartialPixelLoop);
    }
  }
  if (level != 8) c.charge(2);
  return true;
}

// One row decoded at v0: pixels, runs and their levels up to the end code. False when the
// guest did not come back from the step.
bool decode_row(kit::Cpu& c) {
  while (true) {
    s32 code = c.load_s8(c.r(s0), kCodeLoad);
    c.set(s0, c.r(s0) + 1);
    u32 n = 1;
    c.charge(5);
    if (code != 0) {
      c.charge(2);
      if (code < 0) {
        c.charge(4);
        n = static_cast<u32>(-code);
        if (n == 1) {
          c.charge(3);
          return true;
        }
        c.charge(2);
        code = c.load_s8(c.r(s0), kLevelLoad);
        c.set(s0, c.r(s0) + 1);
      }
    }
    c.set(s5, n);
    const s32 level = static_cast<s32>(static_cast<u32>(code) - c.r(t9));
    c.set(s6, static_cast<u32>(level));
    c.charge(3);
    if (level > 0) {
      c.charge(2);
      if (!draw_pixels(c, n, level)) return false;
    } else {
      c.set(v0, c.r(v0) + 2 * n);
    }
    c.charge(3);
    back_edge(c, kCodeLoop);
  }
}

// Everything after the first instruction (sp lowered) up to the epilogue. False when the guest
// did not come back from a call (the image-50 mark leaves through the epilogue to the caller).
bool draw_image(kit::Cpu& c) {
  save_frame(c);
  if (c.s(a2) == 41) {
    // Image 41 is image 36 drawn 11 rows higher.
    c.set(a2, 36);
    c.set(a0, c.r(a0) - 11);
    c.charge(2);
  }
  c.charge(3);
  if (c.s(a2) == 50) {
    c.charge(2);
    if (!c.call(func_88022bd8, kMarkReturn)) return false;
  }

  // Shadow masks and shift.
  const s32 dark = c.ram_s8(kImageShadowDark);
  c.set(at, static_cast<u32>(dark));
  c.charge(4);
  if (dark == 0) {
    c.set(k0, 0x7bde);
    c.set(k1, 0x739c);
    c.set(gp, 2);
    c.charge(3);
  } else {
    c.set(k0, 0);
    c.set(k1, 0x7bde);
    c.set(gp, 1);
    c.charge(4);
  }

  // Layout flag, level bias, the image's y offset.
  const s32 fixed = c.ram_s8(kImageFixedLayout);
  c.set(s4, static_cast<u32>(fixed));
  c.set(t9, static_cast<u32>(c.ram_s32(kImageLevelBias) >> 2));
  c.charge(6);
  if (fixed == 0) {
    const s32 offset = c.load_s8(kImageYOffsets + c.r(a2), kYOffsetLoad);
    c.set(a0, c.r(a0) + static_cast<u32>(offset));
    c.charge(5);
  }
  c.set(t1, c.r(v1));
  c.set(t2, c.r(a0));

  // Header and the clips at the top and bottom.
  const u32 image = find_image(c, fixed);
  c.set(t6, image);
  c.set(t0, c.ram32(kImageClipTop));
  c.at_pc(kClipTopSub);
  c.sub(s2, t2, t0);
  const s32 width = c.load_s16(image, kWidthLoad);
  const s32 height = c.load_s16(image + 2, kHeightLoad);
  c.set(s3, static_cast<u32>(width));
  c.set(t8, static_cast<u32>(height));
  c.set(t7, 640 - 2 * static_cast<u32>(width));
  c.set(s0, image + 4);
  c.charge(28);
  if (c.s(s2) < 0) {
    c.charge(4);
    c.at_pc(kSkipSub);
    c.sub(s2, zero, s2);
    if (c.s(s2) >= height) return true;
    c.charge(1);
  } else {
    c.set(s2, 0);
  }
  const s32 room = static_cast<s32>(c.ram32(kImageClipBottom) - c.r(t2));
  c.charge(5);
  if (room < 1) return true;
  c.charge(3);
  s32 rows = height;
  if (room < height) {
    rows = room;
    c.charge(1);
  }
  c.set(s1, static_cast<u32>(rows));
  c.set(v0, c.ram32(kDrawPage) + 640 * c.r(t2) + 2 * c.r(t1));
  c.set(a2, c.ram32(kImageColour));
  c.charge(10);

  // The rows: skipped ones above the clip, then decoded ones.
  for (s32 row = 0; row < rows; ++row) {
    c.charge(2);
    if (c.s(s2) > 0) {
      skip_row(c);
      if (row + 1 < rows) back_edge(c, kSkipRowLoop);
      continue;
    }
    if (!decode_row(c)) return false;
    c.set(v0, c.r(v0) + c.r(t7));
    c.set(s1, c.r(s1) - 1);
    if (row + 1 < rows) back_edge(c, kRowLoop);
  }
  return true;
}

}  // namespace

VT_ROUTINE(image_blit, 0x880227b8, 0x88022b4c) {
  VT_BEGIN
  VT_I(880227b8) addiu(sp, sp, -120);
  if (!draw_image(*this)) return in_turn();
  VT_E2D_EPILOGUE(88022acc)
  VT_END
}
VT_ENTRY(880227b8, image_blit)
VT_ENTRY(88022acc, image_blit)

// One partial pixel at v0 of level a1 in the colour a2 over the shadow pixel S (t5): the shadow
// takes (S & k1) >> gp off; the pixel is S less an eighth, a quarter and a half of S and plus
// the same of the colour, by bits 0, 1 and 2 of the level.
VT_ROUTINE(partial_pixel, 0x88022b4c, 0x88022bd8) {
  VT_BEGIN
  VT_I(88022b4c) and_(t0, t5, k1);
  VT_I(88022b50) srlv(t0, t0, gp);
  VT_I(88022b54) subu(t0, t5, t0);
  VT_I(88022b58) sh(t0, 1286, v0);
  VT_I(88022b5c) move(t3, t5);
  // An eighth.
  VT_I(88022b60) andi(t4, a1, 1);
  VT_BRANCH(88022b64, beq(t4, zero), nop(), VT_GOTO(88022b84))
  VT_I(88022b6c) srl(t0, t5, 3);
  VT_I(88022b70) andi(t0, t0, 0x0c63);
  VT_I(88022b74) subu(t3, t3, t0);
  VT_I(88022b78) srl(t2, a2, 3);
  VT_I(88022b7c) andi(t2, t2, 0x0c63);
  VT_I(88022b80) addu(t3, t3, t2);
  // A quarter.
  VT_L(88022b84) andi(t4, a1, 2);
  VT_BRANCH(88022b88, beq(t4, zero), nop(), VT_GOTO(88022ba8))
  VT_I(88022b90) srl(t0, t5, 2);
  VT_I(88022b94) andi(t0, t0, 0x1ce7);
  VT_I(88022b98) subu(t3, t3, t0);
  VT_I(88022b9c) srl(t2, a2, 2);
  VT_I(88022ba0) andi(t2, t2, 0x1ce7);
  VT_I(88022ba4) addu(t3, t3, t2);
  // A half.
  VT_L(88022ba8) andi(t4, a1, 4);
  VT_BRANCH(88022bac, beq(t4, zero), nop(), VT_GOTO(88022bcc))
  VT_I(88022bb4) srl(t0, t5, 1);
  VT_I(88022bb8) andi(t0, t0, 0x3def);
  VT_I(88022bbc) subu(t3, t3, t0);
  VT_I(88022bc0) srl(t2, a2, 1);
  VT_I(88022bc4) andi(t2, t2, 0x3def);
  VT_I(88022bc8) addu(t3, t3, t2);
  VT_L(88022bcc) sh(t3, 0, v0);
  VT_JR_RA(88022bd0, nop())
  VT_END
}
VT_ENTRY(88022b4c, partial_pixel)

// Image 50: the 5 x 5 mark of image_mark_mask in image_colour at (x + 1, y + 3), no shadow;
// then the blitter's epilogue, which returns to the blitter's caller.
VT_ROUTINE(image_mark, 0x88022bd8, 0x88022c48) {
  VT_BEGIN
  VT_I(88022bd8) sll(at, a0, 9);
  VT_I(88022bdc) sll(a0, a0, 7);
  VT_I(88022be0) addu(a0, a0, at);
  VT_I(88022be4) sll(at, v1, 1);
  VT_I(88022be8) addu(a0, a0, at);
  VT_I(88022bec) addiu(a0, a0, 1922);
  VT_I(88022bf0) lui(v1, 0x8804);
  VT_I(88022bf4) lw(v1, kDrawPage);
  VT_I(88022bf8) addu(v1, v1, a0);
  VT_I(88022bfc) lui(a1, 0x8809);
  VT_I(88022c00) lw(a1, kImageColour);
  VT_I(88022c04) lui(t2, 0x8804);
  VT_I(88022c08) addiu(t2, t2, static_cast<s16>(kImageMarkMask & 0xffff));
  VT_I(88022c0c) addiu(a2, zero, 5);
  VT_I(88022c10) nop();
  // A row of five.
  VT_L(88022c14) addiu(a3, v1, 10);
  VT_L(88022c18) lb(at, 0, t2);
  VT_BRANCH(88022c1c, beq(at, zero), nop(), VT_GOTO(88022c28))
  VT_I(88022c24) sh(a1, 0, v1);
  VT_L(88022c28) addiu(v1, v1, 2);
  VT_BRANCH(88022c2c, bne(v1, a3), addiu(t2, t2, 1), VT_GOTO(88022c18))
  VT_I(88022c34) addiu(a2, a2, -1);
  VT_BRANCH(88022c38, bne(a2, zero), addiu(v1, v1, 630), VT_GOTO(88022c14))
  VT_J(88022c40, nop(), VT_TAIL(func_88022acc))
  VT_END
}
VT_ENTRY(88022bd8, image_mark)

}  // namespace vt::gen
