// Game mode 5's background, painted layer over layer straight into the draw page: the layer
// sequence, the animated run-length layer with its stretches, the edge stretch, the column layer
// with its half-blended top pixels and the rows copied from the scrolled picture. Every layer
// reads its parameters from the mode's background record at fp.
#include "gen/display/run_length.h"
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

constexpr u32 kPointZeroX = kProjectedPoints + 2;  // s16, the integer part of point 0's screen x

constexpr u32 kRow = 640;
constexpr u32 kRowUnits = kRow / 8;

constexpr display::RunLength kLayerRuns = {a1, a2, a3, t1, t2, t3, t4, t5,
                                           0x8800c950, 0x8800c96c, 0x8800c958, 0x8800c940, 0x8800c92c};

// A signed halfword field of the record at fp.
s32 field(kit::Cpu& cpu, u32 offset, u32 pc) { return cpu.load_s16(cpu.r(fp) + offset, pc); }

// `units` doublewords from `src` to `dst` in ascending order, `cost` cycles each, the service
// check at `pc`; the loads and stores report the pc of the loop's first load.
void copy_units(kit::Cpu& cpu, u32 dst, u32 src, u32 units, u32 cost, u32 pc) {
  cpu.at_pc(pc - 8);
  kit::run_spans(cpu, units, cost, pc, [&](u32 first, u32 n) { cpu.copy<u64>(dst + 8 * first, src + 8 * first, n); });
}

}  // namespace

// ---- Layer sequence -----------------------------------------------------------------------

// In game mode 5: the scroll from point 0's screen x, the source and destination bases, then the
// layers in order and, unless mode5_flag is set, the scene objects.
VT_ROUTINE(mode5_layers, 0x8800c674, 0x8800c744) {
  charge(5);
  if (ram8(kGameMode) != 5) {
    charge(2);
    return ret();
  }
  set(fp, ram32(kMode5Record));
  push_frame(8, {ra}, 0x8800c690);
  const s32 x = ram_s16(kPointZeroX);
  set(t0, static_cast<u32>((field(*this, kMode5Stride, 0x8800c698) >> 2) - x) * 2);
  ram32(kMode5ScrollOffset, r(t0));
  set(a1, static_cast<u32>(x));
  set(a0, ram32(kMode5Picture) + r(t0));
  set(t3, static_cast<u32>(ram_s8(kShakeValue) >> 1));
  set(at, kRow);
  mult(t3, at);
  mflo(t0);
  set(v1, r(v1) + r(t0));
  charge(23);
  struct Layer {
    GuestFn fn;
    u32 return_address;
  };
  for (const Layer& layer : {Layer{func_8800c87c, 0x8800c6f4}, {func_8800cd14, 0x8800c6fc}, {func_8800c7a8, 0x8800c704},
                             {func_8800c744, 0x8800c70c}, {func_8800cb38, 0x8800c714}, {func_8800cac0, 0x8800c71c}}) {
    charge(2);
    if (!call(layer.fn, layer.return_address)) return in_turn();
  }
  charge(4);
  if (ram8(kMode5Flag) == 0) {
    charge(2);
    if (!call(func_8800ca04, 0x8800c734)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8800c734);
}
VT_ENTRY(8800c674, mode5_layers)

// ---- Run-length layer ---------------------------------------------------------------------

// The frame of the layer's animation decoded into its rows (moved left by the delay when the
// shift switch is set); with the stretch switch the first four rows are stretched over the rows
// above and the last row repeated below.
VT_ROUTINE(run_length_layer, 0x8800c87c, 0x8800ca04) {
  s32 delay = ram_s8(kMode5AnimDelay) + ram8(kDisplayFlag) + 1;
  charge(8);
  if (!(delay < field(*this, kMode5LayerDelay, 0x8800c890))) {
    delay = 0;
    charge(1);
  }
  ram8(kMode5AnimDelay, static_cast<u8>(delay));
  set(t0, static_cast<u32>(delay));
  s32 frame = ram_s16(kMode5AnimFrame);
  charge(4);
  if (delay == 0) {
    frame += 1;
    charge(4);
    if (!(frame < field(*this, kMode5LayerFrames, 0x8800c8b4))) {
      frame = 0;
      charge(1);
    }
    ram16(kMode5AnimFrame, static_cast<u16>(frame));
  }
  set(a1, load32(kMode5LayerFrameTable + 4 * static_cast<u32>(frame), 0x8800c8d0) + 4);
  const u32 first = r(v1) + static_cast<u32>(field(*this, kMode5LayerRow, 0x8800c8dc)) * kRow;
  set(t6, first);
  set(a2, first);
  charge(10);
  if (field(*this, kMode5LayerShift, 0x8800c8f0) != 0) {
    set(a2, r(a2) - 4 * static_cast<u32>(ram_s8(kMode5AnimDelay)));
    charge(4);
  }
  set(a3, static_cast<u32>(field(*this, kMode5LayerRows, 0x8800c908)));
  set(t1, r(a2) + 638);
  move(t2, a2);
  charge(8);
  display::decode_runs(*this, kLayerRuns, 2, 638);

  charge(3);
  if (field(*this, kMode5LayerStretch, 0x8800c97c) == 0) {
    charge(2);
    return ret();
  }
  // Rows 0 to 3 of the layer, each into three rows from 8 rows above it on.
  for (u32 k = 0; k < 4; ++k) {
    for (u32 j = 0; j < 3; ++j) {
      copy_units(*this, first - 5120 + 1920 * k + kRow * j, first + kRow * k, kRowUnits, 5, 0x8800c9b0);
      charge(3);
      flush();
      if (j < 2) check(0x8800c9bc);
    }
    charge(3);
    flush();
    if (k < 3) check(0x8800c9c8);
  }
  // The 10 rows below the layer repeat its last row.
  const u32 below = first + static_cast<u32>(field(*this, kMode5LayerRows, 0x8800c9d4)) * kRow;
  charge(6);
  copy_units(*this, below, below - kRow, 6400 / 8, 4, 0x8800c9f4);
  charge(2);
  return ret();
}
VT_ENTRY(8800c87c, run_length_layer)

// ---- Edge stretch -------------------------------------------------------------------------

// The layer's rightmost 12 columns from its columns 311 down to 308, each three times.
VT_ROUTINE(edge_stretch, 0x8800cd14, 0x8800cd9c) {
  push_frame(8, {ra}, 0x8800cd18);
  charge(2);
  if (field(*this, kMode5EdgeStretch, 0x8800cd1c) != 0) {
    const u32 base = r(v1) + static_cast<u32>(field(*this, kMode5LayerRow, 0x8800cd2c)) * kRow;
    set(a2, base + 638);
    set(a3, base + 622);
    set(t0, static_cast<u32>(field(*this, kMode5LayerRows, 0x8800cd40)));
    charge(10);
    for (u32 column = 0; column < 4; ++column) {
      for (u32 copy = 0; copy < 3; ++copy) {
        u32 src = r(a3);
        u32 dst = r(a2);
        u32 n = r(t0);
        for (;;) {
          const u16 pixel = load16(src, 0x8800cd58);
          store16(dst, pixel, 0x8800cd5c);
          src += kRow;
          dst += kRow;
          n -= 1;
          charge(6);
          flush();
          if (n == 0) break;
          check(0x8800cd6c);
        }
        set(a2, r(a2) - 2);
        charge(3);
        flush();
        if (copy < 2) check(0x8800cd78);
      }
      set(a3, r(a3) - 2);
      charge(6);
      flush();
      if (column < 3) check(0x8800cd84);
    }
  }
  return pop_frame_and_return(8, {ra}, 0x8800cd8c);
}
VT_ENTRY(8800cd14, edge_stretch)

// ---- Column layer -------------------------------------------------------------------------

// Each of the 320 columns from its first opaque source pixel on: that pixel blended 50 % over the
// page, the rest copied; the columns run upward for a negative row count.
VT_ROUTINE(column_layer, 0x8800c7a8, 0x8800c87c) {
  const s32 stride = field(*this, kMode5Stride, 0x8800c7a8);
  set(a1, r(a0) + static_cast<u32>(field(*this, kMode5ColumnSourceRow, 0x8800c7b0) * stride));
  set(a2, r(v1) + static_cast<u32>(field(*this, kMode5ColumnRow, 0x8800c7c0)) * kRow);
  const s32 rows = field(*this, kMode5ColumnRows, 0x8800c7cc);
  u32 dst_step = kRow;
  u32 src_step = static_cast<u32>(stride);
  charge(17);
  if (rows < 0) {
    dst_step = 0u - dst_step;
    src_step = 0u - src_step;
    charge(2);
  }
  set(a3, r(a2) + static_cast<u32>(rows) * kRow);  // the first column's end
  for (u32 column = 0; column < 320; ++column) {
    u32 src = r(a1);
    u32 dst = r(a2);
    const u32 end = r(a3);
    charge(3);
    // The transparent top of the column.
    u32 s = 0;
    for (;;) {
      s = load16(src, 0x8800c7f4);
      charge(6);
      if (s != 0) break;
      src += src_step;
      dst += dst_step;
      flush();
      if (dst == end) break;
      check(0x8800c814);
    }
    if (s == 0) {
      check(0x8800c824);
    } else {
      const u32 d = load16(dst, 0x8800c82c);
      set(t7, d & 0x7bde);
      store16(dst, static_cast<u16>(((s & 0x7bde) + r(t7)) >> 1), 0x8800c840);
      src += src_step;
      dst += dst_step;
      charge(13 - 6);
      while (dst != end) {
        const u16 pixel = load16(src, 0x8800c84c);
        store16(dst, pixel, 0x8800c850);
        src += src_step;
        dst += dst_step;
        charge(5);
        flush();
        if (dst != end) check(0x8800c85c);
      }
    }
    set(a1, r(a1) + 2);
    set(a2, r(a2) + 2);
    set(a3, r(a3) + 2);
    charge(4);
    flush();
    if (column < 319) check(0x8800c86c);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8800c7a8, column_layer)

// ---- Row copy -----------------------------------------------------------------------------

// Whole page rows from the scrolled picture, read at any byte address, stored in aligned 8-byte
// units.
VT_ROUTINE(row_copy, 0x8800c744, 0x8800c7a8) {
  const s32 stride = field(*this, kMode5Stride, 0x8800c744);
  set(a1, r(a0) + static_cast<u32>(field(*this, kMode5CopySourceRow, 0x8800c74c) * stride));
  set(a2, r(v1) + static_cast<u32>(field(*this, kMode5CopyRow, 0x8800c75c)) * kRow);
  set(a3, static_cast<u32>(field(*this, kMode5CopyRows, 0x8800c768)));
  set(t2, static_cast<u32>(stride) - kRow);
  charge(13);
  for (;;) {
    kit::run_turns(*this, kRowUnits, 6, 0x8800c78c, [this](u32) {
      ldr(t0, 0, a1, 0x8800c778);
      ldl(t0, 7, a1, 0x8800c77c);
      sd(t0, 0, a2, 0x8800c780);
      set(a1, r(a1) + 8);
      set(a2, r(a2) + 8);
    });
    set(a1, r(a1) + r(t2));
    set(a3, r(a3) - 1);
    charge(4);
    flush();
    if (r64(a3) == 0) break;
    check(0x8800c798);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8800c744, row_copy)

}  // namespace vt::gen
