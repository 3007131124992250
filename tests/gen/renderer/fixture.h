// Test support for the sprite renderer: synthetic sprites in both row encodings, the renderer's
// tables, colour table and page selection in guest RAM, a draw request loaded into the renderer's
// input registers, and the frame pages read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/renderer_tables.h"
#include "gen/vars/kernel.h"
#include "gen/vars/renderer.h"

namespace vt::harness::renderer {

// Guest addresses the renderer works with.
using gen::kDrawModeTable;
using gen::kDrawPageBit;
using gen::kMagnifyPlotterTable;
using gen::kPixelOpTable;
using gen::kRenderParamBytes;
using gen::kRenderParamWord;
using gen::kRowRoutineTable;
using gen::kShadeTableList;
inline constexpr u32 kSaveArea = gen::kRendererSaveArea;  // +0 ra, +4, +8 the caller's s5, +0xc start x, +0x10 fraction
inline constexpr u32 kColourTable = gen::kActiveColourTable;  // pixel byte b reads guest b
inline constexpr u32 kPage[2] = {0x80030000, 0x80058000};
inline constexpr u32 kPitch = 640;
inline constexpr u32 kSpriteArea = 0x88200000;  // where the tests put their images
inline constexpr u32 kCallerRa = 0x88001234;    // the renderer caller's return address

// Sprites in both row encodings come from the writers of synthetic game files.
using Run = synthetic::SpriteRun;
using Sprite = synthetic::SpriteImage;

// A draw request in the renderer's convention: pixels and scales as plain numbers, converted to
// the fixed-point forms when loaded.
struct Draw {
  u32 image = kSpriteArea;
  s32 x = 100;  // anchor, pixels (24.8 is x * 256 plus x_frac)
  s32 y = 100;
  s32 x_frac = 0;  // 1/256 pixels
  s32 y_frac = 0;
  s32 x_scale = 4096;
  s32 y_scale = 4096;
  s32 step = 2;  // +2 as stored, -2 mirrored
  s32 mode = 0;
  s32 shear = 0;  // s4, 16.16
  s32 reference_y = 0;  // s5, 20.12
  s32 bias = 0;  // a0
  s32 clip_left = 0, clip_right = 320, clip_top = 0, clip_bottom = 240;
  s32 stride = 640;  // s2
};

class RendererTest : public GuestTest {
 protected:
  void put_sprite(const Sprite& sprite, u32 address = kSpriteArea) { write_bytes(address, sprite.encode()); }

  // draw_mode_table record at byte offset `offset` (group + scale class).
  void mode_record(u32 offset, u32 handler, u32 word1, u32 word2, u32 word3 = 0) {
    write_words(kDrawModeTable + offset, {handler, word1, word2, word3});
  }
  void row_routine(u32 mode, u32 routine) { poke32(kRowRoutineTable + mode, routine); }
  void pixel_ops(u32 op1, u32 op2, u32 op3) { write_words(kPixelOpTable + 4, {op1, op2, op3}); }
  void magnify_plotters(std::initializer_list<u32> words) { write_words(kMagnifyPlotterTable, words); }
  void colours(const std::vector<u16>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) poke16(kColourTable + 2 * static_cast<u32>(i), table[i]);
  }
  void draw_page(u8 bit) { poke8(kDrawPageBit, bit); }

  // The module's own operators in pixel_op_table: code 1 the 50/50 blend, 2 the 25 % and 3 the
  // 75 % source blend; the plain modes of group 0 (records 0 to 2) through the plain handler and
  // its four decoders, the x-magnified and x-reduced classes through their handlers.
  void typical_tables() {
    using namespace synthetic;
    pixel_ops(kPixelOps[0], kPixelOps[1], kPixelOps[2]);
    mode_record(0, kPlainModeRecord[0], kPlainModeRecord[1], kPlainModeRecord[2]);
    for (u32 i = 0; i < 4; ++i) row_routine(4 * i, kPlainRowRoutines[i]);
    for (u32 i = 0; i < kMagnifyPlotters.size(); ++i) poke32(kMagnifyPlotterTable + 4 * i, kMagnifyPlotters[i]);
  }

  // Loads the renderer's input registers (and ra = kCallerRa) for `d`.
  void load(const Draw& d) {
    set32(Reg::v1, d.image);
    set32(Reg::s7, static_cast<u32>(d.x * 256 + d.x_frac));
    set32(Reg::t8, static_cast<u32>(d.y * 256 + d.y_frac));
    set32(Reg::t1, static_cast<u32>(d.x_scale));
    set32(Reg::t3, static_cast<u32>(d.y_scale));
    set32(Reg::t4, static_cast<u32>(d.step));
    set32(Reg::s6, static_cast<u32>(d.mode));
    set32(Reg::s4, static_cast<u32>(d.shear));
    set32(Reg::s5, static_cast<u32>(d.reference_y));
    set32(Reg::a0, static_cast<u32>(d.bias));
    set32(Reg::k0, static_cast<u32>(d.clip_left));
    set32(Reg::k1, static_cast<u32>(d.clip_right));
    set32(Reg::gp, static_cast<u32>(d.clip_top));
    set32(Reg::fp, static_cast<u32>(d.clip_bottom));
    set32(Reg::s2, static_cast<u32>(d.stride));
    set32(Reg::ra, kCallerRa);
  }

  // Runs a whole draw through the entry with its continuations.
  Result draw(const Draw& d) {
    load(d);
    return run(&vt::gen::func_880107a8, Mode::Trampoline);
  }

  u32 pixel_address(int page, int x, int y) const {
    return kPage[page] + static_cast<u32>(y) * kPitch + 2 * static_cast<u32>(x);
  }
  auto pixel(int page, int x, int y) { return peek16(pixel_address(page, x, y)); }
  void set_pixel(int page, int x, int y, u16 value) { poke16(pixel_address(page, x, y), value); }
  void fill_page(int page, u16 value) {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) set_pixel(page, x, y, value);
    }
  }
  // The rectangle [x0, x0 + w) x [y0, y0 + h) of a page, row by row from y0.
  std::vector<std::vector<u16>> window(int page, int x0, int y0, int w, int h) {
    std::vector<std::vector<u16>> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) rows[static_cast<std::size_t>(y)].push_back(pixel(page, x0 + x, y0 + y));
    }
    return rows;
  }
};

}  // namespace vt::harness::renderer
