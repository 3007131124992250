// The sprite renderer's hottest loops on host values, where every byte they touch lies in one RAM:
// the plain rows' unrolled 32-pixel chunks and the x-magnified plotter of scale class 1. Each
// leaves exactly the registers, cycles and pixels of its lines, or does nothing and says so, and
// the lines then run as they stand (faulting where the guest would). The colours are looked up
// in the first user page by the pixel byte, which the guest's 16-bit load needs even.
#pragma once

#include <algorithm>
#include <cstring>

#include "gen/guest.h"

namespace vt::gen::renderer {

using kit::share_bytes;

// The colour tables that a pixel byte indexes: the first 256 bytes of the first user page.
inline constexpr u32 kColourBytes = 256;

// Whether every pixel byte of [bytes, bytes + count) is even (its look-up aligned), eight at a time.
inline bool even_bytes(const u8* bytes, u32 count) {
  u64 odd = 0;
  u32 i = 0;
  for (; i + 8 <= count; i += 8) odd |= read_le<u64>(bytes + i);
  for (; i < count; ++i) odd |= bytes[i];
  return (odd & 0x0101010101010101ull) == 0;
}

// ---- The plain rows' chunks -----------------------------------------------------------------
// A chunk is 32 groups of three lines, each a pixel byte loaded into X, the store of the colour
// in Y (looked up by the group before) and the look-up of X, X and Y being t9 and s6 in turn:
// group g loads the byte at v1 + 34 - g and stores at v0 + 64 - 2g (mirrored v0 - 64 + 2g). Its
// closing branch, the line after the last group, stores the last colour.
inline constexpr kit::Groups kChunks[2] = {
    {0x88010e4c, 12, 32},  // left to right
    {0x8801111c, 12, 32},  // mirrored
};

// The chunk from group `group` up to its closing branch on host values, `stepped` cycles of it
// charged already; false, with nothing done, where its bytes do not lie so.
template <bool kMirrored>
VT_INLINE bool chunk_on_host(kit::Cpu& cpu, u32 group, u32 stepped) {
  constexpr kit::Groups kChunk = kChunks[kMirrored];
  const u32 count = kChunk.count - group;
  const u32 source = cpu.r(v1) + 3;
  const u32 lowest_store = kMirrored ? cpu.r(v0) - 64 + 2 * group : cpu.r(v0) + 2;
  const u8* from = cpu.host_span(source, count);
  u8* to = cpu.host_span(lowest_store, 2 * count, 2);
  const u8* colours = cpu.host_page0();
  if (from == nullptr || to == nullptr || colours == nullptr || share_bytes(to, 2 * count, from, count) ||
      share_bytes(to, 2 * count, colours, kColourBytes) || !even_bytes(from, count)) {
    return false;
  }
  // Group g stores the colour that group g - 1 looked up (the first one the register's), so the
  // byte at from[k] (k > 0, loaded by group 32 - k) lands one pixel on from where the group
  // stores: at to + 2(k - 1) left to right, to + 2(count - k) mirrored.
  const u64 first = group % 2 == 0 ? cpu.r64(s6) : cpu.r64(t9);
  write_le<u16>(to + (kMirrored ? 0 : 2 * (count - 1)), static_cast<u16>(first));
  for (u32 k = 1; k < count; ++k) {
    std::memcpy(to + (kMirrored ? 2 * (count - k) : 2 * (k - 1)), colours + from[k], 2);
  }
  // The last group loads s6 from from[0], the one before it t9 from from[1].
  cpu.set64(s6, sx32(sx16(read_le<u16>(colours + from[0]))));
  if (count >= 2) cpu.set64(t9, sx32(sx16(read_le<u16>(colours + from[1]))));
  cpu.charge(kChunk.cycles(count) - stepped);
  cpu.at_pc(kChunk.pc(kChunk.count - 1, kChunk.lines() - 1));  // the last line's pc, as it left it
  return true;
}

// ---- The x-magnified plotter of scale class 1 ------------------------------------------------
// From its fetch line (stepped) to its closing branch, per source pixel: the byte at v1 (v1 +=
// t5), its colour into t9, t0 += t1, the pixel at v0 (v0 += t4), and another one (v0 += t4 again)
// when t0 - 8192 in s6 is not negative; s2 -= t5, t0 &= k0, and again while s2 is not 0, with the
// service check there. A source pixel runs every line of `run` but those of `second`, the second
// pixel's. At most kMostPixels source pixels run on host values.
struct Plotter {
  kit::Lines run;     // from the fetch to the line after the closing branch's delay slot
  kit::Lines second;  // the second pixel's store and step
};
inline constexpr Plotter kPlotters[2] = {
    {{0x88011bd8, 0x88011c0c}, {0x88011bf8, 0x88011c00}},  // left to right
    {{0x88011ce0, 0x88011d14}, {0x88011d00, 0x88011d08}},  // mirrored
};
inline constexpr u32 kPixelCycles = kPlotters[0].run.cycles() - kPlotters[0].second.cycles();
inline constexpr u32 kSecondPixelCycles = kPlotters[0].second.cycles();
static_assert(kPlotters[1].run.cycles() == kPlotters[0].run.cycles() &&
                  kPlotters[1].second.cycles() == kPlotters[0].second.cycles(),
              "both directions' plotters cost the same");
inline constexpr u32 kMostPixels = 640;

// The plotter's source pixels up to its closing branch's delay slot on host values; false, with
// nothing done, where a step would trap, a service check would fire, the run is longer than
// kMostPixels, or its bytes do not lie in one RAM apart from the ones it stores.
VT_INLINE bool plot_class1_on_host(kit::Cpu& cpu) {
  const u32 step = cpu.r(t5);
  const u32 scale = cpu.r(t1);
  const u32 pixel_step = cpu.r(t4);
  const u64 mask = cpu.r64(k0);
  // The run's source pixels: s2 counts down by t5 without a trap to 0, so their number n is s2 / t5
  // where that divides exactly (1 where both are 0); any other run traps, or is longer than
  // kMostPixels. The sources v1 + i t5 step without a trap up to v1 + n t5 (after the last one).
  const s64 left = static_cast<s32>(cpu.r(s2));
  const s64 signed_step = static_cast<s32>(step);
  s64 pixels = 0;
  if (signed_step == 0) {
    pixels = left == 0 ? 1 : 0;
  } else if (left % signed_step == 0) {
    pixels = left / signed_step;
  }
  if (pixels < 1 || pixels > kMostPixels) return false;
  const s64 after_last = static_cast<s64>(static_cast<s32>(cpu.r(v1))) + signed_step * pixels;
  if (after_last < -0x80000000ll || after_last > 0x7fffffffll) return false;
  const u32 count = static_cast<u32>(pixels);
  const u32 first_source = cpu.r(v1);
  const u32 last_source = first_source + step * (count - 1);
  const u32 low_source = std::min(first_source, last_source), high_source = std::max(first_source, last_source);
  const u32 source_bytes = high_source - low_source + 1;
  const u8* from = cpu.host_span(low_source, source_bytes);
  if (from == nullptr) return false;
  // One pass over the sources: whether a byte is odd (the lines then take the run) and how many
  // source pixels store a second pixel.
  u8 odd = 0;
  u32 twice = 0;
  u64 fraction = cpu.r64(t0);
  u32 source = first_source;
  for (u32 i = 0; i < count; ++i) {
    odd |= from[source - low_source];
    source += step;
    const u32 sum = static_cast<u32>(fraction) + scale;
    twice += static_cast<s32>(sum - 8192) >= 0 ? 1 : 0;
    fraction = sx32(sum) & mask;
  }
  if ((odd & 1) != 0) return false;
  const u32 dest_pixels = count + twice;
  const u64 cycles = kPixelCycles * static_cast<u64>(count) + kSecondPixelCycles * static_cast<u64>(twice);
  // The pixels step by t4, so the lowest and highest are the first and the last; pixels that wrap
  // past the end of the address space do not lie in one RAM.
  u32 dest = cpu.r(v0);
  const s64 last_dest = static_cast<s64>(dest) + static_cast<s64>(static_cast<s32>(pixel_step)) * (dest_pixels - 1);
  if (last_dest < 0 || last_dest > 0xffffffffll) return false;
  const u32 low_dest = std::min(dest, static_cast<u32>(last_dest));
  const u32 high_dest = std::max(dest, static_cast<u32>(last_dest));
  if (!cpu.quiet_for(cycles)) return false;
  const u32 dest_bytes = high_dest - low_dest + 2;
  u8* to = cpu.host_span(low_dest, dest_bytes, 2);
  const u8* colours = cpu.host_page0();
  if (to == nullptr || colours == nullptr || (pixel_step & 1) != 0 || share_bytes(to, dest_bytes, from, source_bytes) ||
      share_bytes(to, dest_bytes, colours, kColourBytes)) {
    return false;
  }
  source = cpu.r(v1);
  dest = cpu.r(v0);
  fraction = cpu.r64(t0);
  u32 colour = 0;
  u32 below = 0;
  for (u32 i = 0; i < count; ++i) {
    colour = sx16(read_le<u16>(colours + from[source - low_source]));
    source += step;
    const u32 sum = static_cast<u32>(fraction) + scale;
    below = sum - 8192;
    write_le<u16>(to + (dest - low_dest), static_cast<u16>(colour));
    dest += pixel_step;
    if (static_cast<s32>(below) >= 0) {
      write_le<u16>(to + (dest - low_dest), static_cast<u16>(colour));
      dest += pixel_step;
    }
    fraction = sx32(sum) & mask;
  }
  cpu.set(t9, colour);
  cpu.set(v1, source);
  cpu.set(s6, below);
  cpu.set(v0, dest);
  cpu.set(s2, 0);
  cpu.set64(t0, fraction);
  cpu.charge(static_cast<u32>(cycles) - 1);  // the fetch line is stepped
  return true;
}

}  // namespace vt::gen::renderer
