// The fighters' energy bars, drawn straight into the draw page: a displayed energy that eases
// towards the fighter's energy, filled three quarters colour over a quarter background, a marker
// at the end of the fill, an optional cycling grey outline, and the rest of the bar darkened.
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kFillGroupEdge = 0x8800b52c;
constexpr u32 kUnfilledEdge = 0x8800b5e8;
constexpr u32 kRowEdge = 0x8800b600;
constexpr u32 kFullEnergy = 30720;

// The cycles of the four pixels of a fill group.
constexpr u32 kFillPixelCost[4] = {10, 7, 7, 10};

// A run of a row's pixels from its first one: at guest addresses through the checked accesses, or
// on the host bytes of a run that lies wholly in one RAM, where no access can fault or reach the
// board. The loops below are written once for both, with the same cycles and checks.
struct GuestPixels {
  u32 first;
};
struct HostPixels {
  u8* first;
};

struct EnergyBar final : kit::Routine<0x8800b33c, 0x8800b63c> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  // The marker colour, or 0 for none.
  u32 marker(u32 record, u32 energy, s32 filled);
  // The fill of a row's first `filled` pixels from colour `fill`, which moves by `step` after a
  // group (after every other group in row 0); and the darkening by `mask` of `count` pixels.
  template <class Pixels>
  VT_INLINE void fill_pixels(Pixels pixels, s32 filled, u32 fill, u32 step, bool first_row);
  template <class Pixels>
  VT_INLINE void darken_pixels(Pixels pixels, s32 count, u32 mask);

  u32 pixel(GuestPixels p, s32 i) { return load16(p.first + 2 * static_cast<u32>(i)); }
  void set_pixel(GuestPixels p, s32 i, u32 value) {
    store16(p.first + 2 * static_cast<u32>(i), static_cast<u16>(value));
  }
  static u32 pixel(HostPixels p, s32 i) { return read_le<u16>(p.first + 2 * i); }
  static void set_pixel(HostPixels p, s32 i, u32 value) { write_le<u16>(p.first + 2 * i, static_cast<u16>(value)); }
};

template <class Pixels>
void EnergyBar::fill_pixels(Pixels pixels, s32 filled, u32 fill, u32 step, bool first_row) {
  // Whole groups, each of whose pixels costs what the table gives (nothing can see the clock
  // between two of them: a fault or a board access sees only what was flushed), then the pixels of
  // a last group that the fill stops in.
  constexpr u32 kGroupCost = kFillPixelCost[0] + kFillPixelCost[1] + kFillPixelCost[2] + kFillPixelCost[3];
  const s32 groups = filled / 4;
  for (s32 group = 0; group < groups; ++group) {
    const u32 t = fill - ((fill >> 2) & 0x1ce7);
    for (s32 i = 4 * group; i < 4 * group + 4; ++i) set_pixel(pixels, i, t + ((pixel(pixels, i) >> 2) & 0x1ce7));
    charge(kGroupCost);
    if (!first_row || (group & 1) == 0) fill += step;
    flush();
    if (4 * group + 4 < filled) check(kFillGroupEdge);
  }
  const u32 t = fill - ((fill >> 2) & 0x1ce7);
  for (s32 i = 4 * groups; i < filled; ++i) {
    set_pixel(pixels, i, t + ((pixel(pixels, i) >> 2) & 0x1ce7));
    charge(kFillPixelCost[i & 3]);
  }
}

template <class Pixels>
void EnergyBar::darken_pixels(Pixels pixels, s32 count, u32 mask) {
  for (s32 i = 0; i < count; ++i) {
    const s32 value = static_cast<s16>(pixel(pixels, i));
    set_pixel(pixels, i, static_cast<u32>(value >> 1) & mask);
    charge(7);
    flush();
    if (i + 1 < count) check(kUnfilledEdge);
  }
}

u32 EnergyBar::marker(u32 record, u32 energy, s32 filled) {
  charge(2);
  if (filled == 0) {
    charge(2);
    if (energy == 0) return 0;
    charge(2);
    if (energy < 128) return 0x4210;
  }
  charge(8);
  const bool steady =
      load8(record + kRecPressCount) < 20 || ram8(kMatchFlashFlag) != 0 || (ram8(kFrameCounter) & 4) == 0;
  return steady ? 0x7fff : 0;
}

// Entry 0x8800b33c opens the bars' common scale by 128 a frame first; then the bar of the
// fighter at fp, centred on a1 (12.20), from row a2, with an outline when gp is non-zero.
kit::Exit EnergyBar::run() {
  if (pc() == 0x8800b33c) {
    const s32 scale = ram_s32(kEnergyBarScale);
    charge(5);
    if (scale != 4096) {
      ram32(kEnergyBarScale, static_cast<u32>(scale + 128));
      charge(2);
    }
    charge(1);
  }

  // Easing by an eighth of the difference.
  const u32 record = r(fp);
  const u32 shown = load16(record + kRecShownVitality, 0x8800b35c);
  const u32 energy = load16(record + kRecVitality);
  const u32 eased = shown - static_cast<u32>(static_cast<s32>(shown - energy) >> 3);
  store16(record + kRecShownVitality, static_cast<u16>(eased));
  charge(9);
  if (ram8(kDisplayFlag) != 0) {
    charge(2);
    return ret();
  }

  // Colours: the blink makes them dark at 8192 and below.
  u32 colour = 0x03df;
  u32 step = static_cast<u32>(-1);
  charge(6);
  if (load8(record + kRecSecondBar) != 0) {
    colour = 0x003f;
    step = 32;
    charge(2);
  }
  charge(6);
  if (energy < 8193 && (ram8(kFrameCounter) & 4) != 0) {
    colour = 0;
    step = 0;
    charge(2);
  }

  // Geometry at the common scale S, in 12.20 fixed point.
  const u32 scale = ram32(kEnergyBarScale);
  const u32 width = kFullEnergy * scale;
  const u32 left = r(a1) - (width >> 1);
  // Each position is a pixel in -2048..2047, so the widths below lie within -4095..4095.
  const s32 xl = static_cast<s32>(left) >> 20;
  const s32 filled = (static_cast<s32>(left + scale * eased) >> 20) - xl;
  const s32 bar = (static_cast<s32>(left + width) >> 20) - xl;
  const u32 rows = (7 * scale) >> 12;
  const u32 page = (ram8(kDrawPageBit) & 1) != 0 ? kFramePage1 : kFramePage0;
  u32 row_start = page + 2 * static_cast<u32>(xl) + 640 * r(a2);
  charge(26);
  if (rows == 0) {
    charge(2);
    return ret();
  }
  const bool outline = r64(gp) != 0;
  const u32 grey = (ram8(kFrameCounter) & 0x1f) * 0x0421;
  charge(4);

  for (u32 row = 0; row < rows; ++row) {
    u32 fill = row == 0 ? (colour >> 1) & 0x3def : colour;
    const u32 mask = row == 0 ? 0 : 0x3def;
    charge(6);

    // The fill, four pixels a group.
    at_pc(0x8800b4f0);
    charge(2);
    if (filled > 0) {
      if (u8* bytes = host_span(row_start, 2 * static_cast<u32>(filled), 2)) {
        fill_pixels(HostPixels{bytes}, filled, fill, step, row == 0);
      } else {
        fill_pixels(GuestPixels{row_start}, filled, fill, step, row == 0);
      }
    }

    // The marker at the last filled pixel and the outline around it.
    const u32 end = row_start + 2 * static_cast<u32>(filled);
    const u32 mark = marker(record, energy, filled);
    if (mark != 0) {
      store16(end - 2, static_cast<u16>(mark), 0x8800b560);
      charge(1);
    }
    charge(2);
    if (outline) {
      store16(end - 4, static_cast<u16>(grey), 0x8800b560);
      store16(end, static_cast<u16>(grey));
      charge(5);
      if (row == 0) {
        store16(end - 642, static_cast<u16>(grey));
        charge(1);
      }
      charge(3);
      if (row + 1 == rows) {
        store16(end + 638, static_cast<u16>(grey));
        charge(1);
      }
    }

    // The rest of the bar: black in row 0, half brightness below.
    charge(3);
    if (const s32 from = filled + (outline ? 1 : 0); filled < bar && from < bar) {
      const u32 first = row_start + 2 * static_cast<u32>(from);
      const s32 count = bar - from;
      at_pc(0x8800b5d0);
      if (u8* bytes = host_span(first, 2 * static_cast<u32>(count), 2)) {
        darken_pixels(HostPixels{bytes}, count, mask);
      } else {
        darken_pixels(GuestPixels{first}, count, mask);
      }
    }
    row_start += 640;
    charge(6);
    flush();
    if (row + 1 < rows) check(kRowEdge);
  }
  charge(2);
  return ret();
}

}  // namespace

VT_ENTRY(8800b33c, EnergyBar)
VT_ENTRY(8800b35c, EnergyBar)

}  // namespace vt::gen
