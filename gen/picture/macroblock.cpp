// The picture decoder's 16 by 16 macroblock, as stored (channel A) and mirrored left to right
// (channel B): the coded flag; a blank macroblock painted black; a coded one decoded as four luma
// and two colour-difference blocks into picture_block_buffer and converted 2 by 2 pixels at a
// time into RGB555 in 640-byte rows at k0.
#include <cstring>

#include "gen/guest.h"
#include "gen/picture/lanes.h"
#include "gen/picture/reader.h"
#include "gen/vars/picture.h"

namespace vt::gen {
namespace {

constexpr u32 kRowBytes = 640;

// What the twins differ in: where they write, how k0 moves, their tables and the guest pcs of
// their accesses, calls and back edges. The accesses of a row or a pair are the instructions from
// their first pc on, four bytes apart, in the order of their offsets below.
struct Twin {
  bool mirrored;
  u32 luma_table;
  u32 chroma_table;
  u32 black_row_stores;  // a black row's four SDs
  u32 black_back_edge;
  u32 sample_loads;  // a pair's six LHs: Y00, Y01, Y10, Y11, Dr, Db
  u32 pixel_stores;  // its four SHs
  u32 pair_back_edge;
  u32 span_back_edge;
  u32 first_block_return;  // the luma calls return 24 bytes apart, the chroma ones 28
};

constexpr Twin kChannelA = {.mirrored = false,
                            .luma_table = kPictureQuantA,
                            .chroma_table = kPictureQuantAChroma,
                            .black_row_stores = 0x880316d0,
                            .black_back_edge = 0x880316e4,
                            .sample_loads = 0x880317b0,
                            .pixel_stores = 0x88031938,
                            .pair_back_edge = 0x88031950,
                            .span_back_edge = 0x88031960,
                            .first_block_return = 0x88031714};
constexpr Twin kChannelB = {.mirrored = true,
                            .luma_table = kPictureQuantB,
                            .chroma_table = kPictureQuantBChroma,
                            .black_row_stores = 0x880319b4,
                            .black_back_edge = 0x880319c8,
                            .sample_loads = 0x88031a98,
                            .pixel_stores = 0x88031c20,
                            .pair_back_edge = 0x88031c38,
                            .span_back_edge = 0x88031c48,
                            .first_block_return = 0x880319f8};

// A black row's doublewords from k0 in store order, as stored and mirrored; the lowest is where
// the row's 32 bytes begin.
constexpr s32 kBlackRowOffsets[2][4] = {{0, 8, 16, 24}, {-8, -16, -24, -32}};
constexpr s32 kBlackRowStart[2] = {0, -32};

// The cycles of a pixel pair: its lines that always run (the loads, sums, tests, packing, stores
// and steps), and the clamp of a sum outside 0..255 (the shift and NOR of a red or green one, the
// NOR of a blue one, whose shift sits in its test's slot). A black row's: its four SDs, the step
// and the back edge with its slot.
constexpr u32 kPairCycles = 86;
constexpr u32 kRedClamp = 2;
constexpr u32 kGreenClamp = 2;
constexpr u32 kBlueClamp = 1;
constexpr u32 kPixelClamps = kRedClamp + kGreenClamp + kBlueClamp;
constexpr u32 kBlackRowCycles = 7;

// A colour sum outside 0..255 (a bit of 8 to 15 set) becomes 0 below and 255 above, by
// NOT((x >> 16) OR -256); `cost` is the clamp's instructions, added to `cycles`.
// Chosen without a branch: the sums fall on either side at random.
VT_INLINE u32 clamp(u32 x, u32 cost, u32& cycles) {
  const bool outside = (x & 0xff00) != 0;
  cycles += outside ? cost : 0;
  const u32 clamped = ~(static_cast<u32>(static_cast<s32>(x) >> 16) | static_cast<u32>(-256));
  return outside ? clamped : x;
}

// What one 2 by 2 group computes from its four luma samples and the colour differences Dr and
// Db: the four pixels and their green and blue components, and the group's cycles.
struct Group {
  u32 pixel[4];  // into t1 to t4, in store order
  u32 green[4];  // t5, t6, t7, a2
  u32 blue[4];   // v0, v1, a0, a1
  u32 cycles;
};
constexpr Reg kPixelRegs[4] = {t1, t2, t3, t4};
constexpr Reg kGreenRegs[4] = {t5, t6, t7, a2};
constexpr Reg kBlueRegs[4] = {v0, v1, a0, a1};
// The pixels' offsets from k0, as stored and mirrored, and k0's step.
constexpr s32 kPixelOffsets[2][4] = {{0, 2, 640, 642}, {-2, -4, 638, 636}};
constexpr s32 kPairStep[2] = {4, -4};

VT_INLINE Group convert(const u32 (&y)[4], u32 dr, u32 db) {
  Group g;
  g.cycles = kPairCycles;
  const u32 red_add = 2 * dr;
  const u32 green_sub = (red_add >> 1) + db;
  const u32 blue_add = 4 * db;
  for (int i = 0; i < 4; ++i) {
    const u32 r = clamp(y[i] + red_add, kRedClamp, g.cycles);
    g.green[i] = clamp(y[i] - green_sub, kGreenClamp, g.cycles);
    g.blue[i] = clamp(y[i] + blue_add, kBlueClamp, g.cycles);
    g.pixel[i] = (r >> 3) | ((g.green[i] >> 3) << 5) | ((g.blue[i] >> 3) << 10);
  }
  return g;
}

void set_group(kit::Cpu& cpu, const Group& g) {
  for (int i = 0; i < 4; ++i) {
    cpu.set(kGreenRegs[i], g.green[i]);
    cpu.set(kBlueRegs[i], g.blue[i]);
    cpu.set(kPixelRegs[i], g.pixel[i]);
  }
}

// One 2 by 2 group: four luma samples at a3, the colour differences at s3 + 512 (Db) and
// s3 + 528 (Dr); the four pixels in store order into t1 to t4.
void convert_pair(kit::Cpu& cpu, const Twin& twin) {
  const u32 y_at = cpu.r(a3);
  const u32 c_at = cpu.r(s3);
  const u32 load = twin.sample_loads;
  const u32 y[4] = {
      static_cast<u32>(cpu.load_s16(y_at, load)),
      static_cast<u32>(cpu.load_s16(y_at + 2, load + 4)),
      static_cast<u32>(cpu.load_s16(y_at + 32, load + 8)),
      static_cast<u32>(cpu.load_s16(y_at + 34, load + 12)),
  };
  const u32 dr = static_cast<u32>(cpu.load_s16(c_at + 528, load + 16));
  const u32 db = static_cast<u32>(cpu.load_s16(c_at + 512, load + 20));
  const Group g = convert(y, dr, db);
  cpu.charge(g.cycles);
  set_group(cpu, g);
  const u32 out = cpu.r(k0);
  for (u32 i = 0; i < 4; ++i) {
    cpu.store16(out + static_cast<u32>(kPixelOffsets[twin.mirrored][i]), static_cast<u16>(g.pixel[i]),
                twin.pixel_stores + 4 * i);
  }
  if (twin.mirrored) {
    cpu.addiu(k0, k0, -4);
  } else {
    cpu.addi(k0, k0, 4);
  }
  cpu.addi(a3, a3, 4);
  cpu.addi(s3, s3, 2);
}

// Eight halfwords side by side, one a lane: half of a span's row of 16 luma samples or output
// pixels, or its eight groups' colour differences. Arithmetic in 16 bits; the shuffles stay within
// 16 bytes (GCC builds wider ones on SSE2 lane by lane).
using Lanes = SignedHalfwords;
using PixelLanes = Halfwords;
using WordLanes = u32 __attribute__((vector_size(16)));

// The lanes in reverse order: the words reversed, then the halfwords of each word swapped.
VT_INLINE void reverse_lanes(PixelLanes& v) {
  WordLanes w = reinterpret_cast<WordLanes>(v);
  w = __builtin_shufflevector(w, w, 3, 2, 1, 0);
  v = reinterpret_cast<PixelLanes>(w << 16 | w >> 16);
}

// The sums `x` clamped to 0..255.
VT_INLINE Lanes clamp_lanes(Lanes x) {
  const Lanes at_least_0 = x < 0 ? 0 : x;
  return at_least_0 > 255 ? 255 : at_least_0;
}

// A span's two output rows, each as two halves from its lowest address up, and its eight
// groups' cycles.
struct SpanPixels {
  PixelLanes rows[2][2];
  u32 cycles;
};

// The span's pixels and cycles worked out in 16-bit lanes, as convert works them out, and the
// last group as convert leaves it, when every luma sample lies in -16384..16383 and every colour
// difference in -4096..4095: each sum then fits in 16 bits with its sign, so one outside 0..255
// lies below 0 or above 255 (clamp's bit test) and clamps to 0 or 255 (its NOT of the high half),
// and the pixel keeps only the components' low 8 bits. A green sum left as it is has bit 31 set
// where Dr is negative (the guest halves 2 Dr with a logical shift). False, with nothing worked
// out, for samples outside those ranges.
VT_INLINE bool span_in_lanes(const u8* luma, const u8* colour, bool mirrored, SpanPixels& span, Group& last) {
  Lanes y[2][2];  // by row and half
  for (int row = 0; row < 2; ++row) {
    for (int half = 0; half < 2; ++half) y[row][half] = reinterpret_cast<Lanes>(load_halfwords(luma + 32 * row + 16 * half));
  }
  const Lanes db_of_group = reinterpret_cast<Lanes>(load_halfwords(colour));
  const Lanes dr_of_group = reinterpret_cast<Lanes>(load_halfwords(colour + 16));
  const PixelLanes outside_ranges =
      (((reinterpret_cast<PixelLanes>(y[0][0]) + 0x4000) | (reinterpret_cast<PixelLanes>(y[0][1]) + 0x4000) |
        (reinterpret_cast<PixelLanes>(y[1][0]) + 0x4000) | (reinterpret_cast<PixelLanes>(y[1][1]) + 0x4000)) &
       0x8000) |
      (((reinterpret_cast<PixelLanes>(db_of_group) + 0x1000) | (reinterpret_cast<PixelLanes>(dr_of_group) + 0x1000)) &
       0xe000);
  u64 words[2];
  std::memcpy(words, &outside_ranges, sizeof words);
  if ((words[0] | words[1]) != 0) return false;
  // Each group's colour differences in its two lanes, for the groups of each half.
  const Lanes db[2] = {__builtin_shufflevector(db_of_group, db_of_group, 0, 0, 1, 1, 2, 2, 3, 3),
                       __builtin_shufflevector(db_of_group, db_of_group, 4, 4, 5, 5, 6, 6, 7, 7)};
  const Lanes dr[2] = {__builtin_shufflevector(dr_of_group, dr_of_group, 0, 0, 1, 1, 2, 2, 3, 3),
                       __builtin_shufflevector(dr_of_group, dr_of_group, 4, 4, 5, 5, 6, 6, 7, 7)};
  // The clamp cycles each lane saves, of its pixels' kPixelClamps each: those of each sum left as
  // it is (a mask of -1).
  Lanes saved[2] = {};
  constexpr u32 kLastGroup = 3;  // of the second half
  for (int half = 0; half < 2; ++half) {
    const Lanes red_add = dr[half] * 2;
    const Lanes green_sub = dr[half] + db[half];
    const Lanes blue_add = db[half] * 4;
    for (int row = 0; row < 2; ++row) {
      const Lanes red = y[row][half] + red_add;
      const Lanes green = y[row][half] - green_sub;
      const Lanes blue = y[row][half] + blue_add;
      const Lanes r = clamp_lanes(red), g = clamp_lanes(green), b = clamp_lanes(blue);
      saved[half] -= (r == red) * static_cast<s16>(kRedClamp) + (g == green) * static_cast<s16>(kGreenClamp) +
                     (b == blue) * static_cast<s16>(kBlueClamp);
      PixelLanes pixels = reinterpret_cast<PixelLanes>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10);
      if (half == 1) {
        const Lanes green_bit_31 = (g == green) & (dr[half] < 0) & static_cast<s16>(0x8000);
        for (u32 j = 0; j < 2; ++j) {
          const u32 lane = 2 * kLastGroup + j;
          last.pixel[2 * row + j] = pixels[lane];
          last.green[2 * row + j] = static_cast<u32>(g[lane]) | static_cast<u32>(static_cast<u16>(green_bit_31[lane])) << 16;
          last.blue[2 * row + j] = static_cast<u32>(b[lane]);
        }
      }
      if (mirrored) reverse_lanes(pixels);
      span.rows[row][mirrored ? 1 - half : half] = pixels;
    }
  }
  // Each lane saves at most 4 kPixelClamps.
  constexpr u32 kMostPairCycles = kPairCycles + 4 * kPixelClamps;
  span.cycles = 8 * kMostPairCycles - sum_of_lanes(reinterpret_cast<PixelLanes>(saved[0] + saved[1]));
  last.cycles = kMostPairCycles - static_cast<u32>(saved[1][2 * kLastGroup] + saved[1][2 * kLastGroup + 1]);
  return true;
}

// The span's eight groups on host values, when the luma rows at a3, the colour differences at
// s3 + 512 and the two output rows at k0 each lie in one RAM (k0 then lies in kseg, so none of
// the pointer steps traps): the pixels, registers and cycles of convert_pair, the registers
// handed over at the end. True when the span is done; false, with the registers handed over,
// where the pair loop's check after a group fires (the checked loop goes on after it), or with
// nothing done when the rows do not lie so.
bool convert_span_on_host(kit::Cpu& cpu, const Twin& twin, u32 back_edge) {
  constexpr u32 kPairs = 8;
  const s32 step = kPairStep[twin.mirrored];
  const u32 k0_at = cpu.r(k0);
  const u32 a3_at = cpu.r(a3);
  const u32 s3_at = cpu.r(s3);
  if (cpu.r64(s5) != sx32(k0_at + static_cast<u32>(step) * kPairs)) return false;
  constexpr u32 kLumaBytes = 4 * kPairs + 32;
  constexpr u32 kColourBytes = 2 * kPairs + 16;
  constexpr u32 kOutBytes = 4 * kPairs + 640;
  const u8* luma = cpu.host_span(a3_at, kLumaBytes, 2);
  const u8* colour = cpu.host_span(s3_at + 512, kColourBytes, 2);
  const u32 out_first = twin.mirrored ? k0_at - 4 * kPairs : k0_at;
  u8* out = cpu.host_span(out_first, kOutBytes, 2);
  if (luma == nullptr || colour == nullptr || out == nullptr) return false;
  u8* const pixels_at = out + (k0_at - out_first);
  const auto hand_over = [&](const Group& g, u32 pairs) {
    set_group(cpu, g);
    cpu.set(k0, k0_at + static_cast<u32>(step) * pairs);
    cpu.set(a3, a3_at + 4 * pairs);
    cpu.set(s3, s3_at + 2 * pairs);
  };
  const auto group_of = [&](u32 i) {
    const u8* y_at = luma + 4 * i;
    const u32 y[4] = {
        static_cast<u32>(static_cast<s16>(read_le<u16>(y_at))),
        static_cast<u32>(static_cast<s16>(read_le<u16>(y_at + 2))),
        static_cast<u32>(static_cast<s16>(read_le<u16>(y_at + 32))),
        static_cast<u32>(static_cast<s16>(read_le<u16>(y_at + 34))),
    };
    const u32 dr = static_cast<u32>(static_cast<s16>(read_le<u16>(colour + 2 * i + 16)));
    const u32 db = static_cast<u32>(static_cast<s16>(read_le<u16>(colour + 2 * i)));
    return convert(y, dr, db);
  };
  const auto store = [&](u32 i, const Group& g) {
    u8* const group_at = pixels_at + static_cast<s32>(i) * step;
    for (int p = 0; p < 4; ++p) write_le<u16>(group_at + kPixelOffsets[twin.mirrored][p], static_cast<u16>(g.pixel[p]));
  };
  // When the pixels' rows share no byte with the samples and no check after a group would fire,
  // the eight groups are worked out first (in lanes, or one by one for samples too wide for
  // them) and their pixels stored after.
  if (!kit::share_bytes(out, kOutBytes, luma, kLumaBytes) && !kit::share_bytes(out, kOutBytes, colour, kColourBytes)) {
    SpanPixels span;
    Group last;
    if (span_in_lanes(luma, colour, twin.mirrored, span, last)) {
      if (cpu.quiet_for(span.cycles - last.cycles)) {
        for (u32 row = 0; row < 2; ++row) {
          for (u32 half = 0; half < 2; ++half) store_halfwords(out + kRowBytes * row + 16 * half, span.rows[row][half]);
        }
        cpu.charge(span.cycles);
        cpu.flush();
        hand_over(last, kPairs);
        return true;
      }
    } else {
      Group groups[kPairs];
      u32 until_last_check = 0;
      for (u32 i = 0; i < kPairs; ++i) {
        groups[i] = group_of(i);
        if (i + 1 < kPairs) until_last_check += groups[i].cycles;
      }
      if (cpu.quiet_for(until_last_check)) {
        for (u32 i = 0; i < kPairs; ++i) store(i, groups[i]);
        cpu.charge(until_last_check + groups[kPairs - 1].cycles);
        cpu.flush();
        hand_over(groups[kPairs - 1], kPairs);
        return true;
      }
    }
  }
  for (u32 i = 0;; ++i) {
    const Group g = group_of(i);
    store(i, g);
    cpu.charge(g.cycles);
    cpu.flush();
    if (i + 1 == kPairs) {
      hand_over(g, kPairs);
      return true;
    }
    if (cpu.now() >= cpu.next_event()) {
      hand_over(g, i + 1);
      cpu.check(back_edge);
      return false;
    }
  }
}

// From 16 rows below the macroblock's first pixel to the next macroblock's (32 bytes on, or back).
void back_to_next(kit::Cpu& cpu, const Twin& twin) {
  if (twin.mirrored) {
    cpu.addi(k0, k0, -10272);
  } else {
    cpu.addi(k0, k0, -10208);
  }
}

// Everything after the coded flag's take: the flag in a2, a3 at picture_block_buffer.
kit::Exit macroblock_body(kit::Cpu& cpu, const Twin& twin) {
  const bool coded = cpu.r64(a2) != 0;
  cpu.charge(2);
  if (!coded) {
    // Black: 16 rows of 32 zero bytes, four doublewords a row.
    cpu.addiu(a2, k0, 10240);
    cpu.charge(1);
    // On host bytes when the 16 rows lie in one RAM and none of the checks after the first 15
    // would fire.
    constexpr u32 kRows = 16;
    const u32 k0_at = cpu.r(k0);
    const u32 start = static_cast<u32>(kBlackRowStart[twin.mirrored]);
    u8* const rows = cpu.host_span(k0_at + start, (kRows - 1) * kRowBytes + 32, 8);
    if (rows != nullptr && cpu.quiet_for((kRows - 1) * kBlackRowCycles)) {
      for (u32 row = 0; row < kRows; ++row) std::memset(rows + kRowBytes * row, 0, 32);
      cpu.set(k0, k0_at + kRows * kRowBytes);
      cpu.charge(kRows * kBlackRowCycles);
      cpu.flush();
    } else {
      for (;;) {
        for (u32 d = 0; d < 4; ++d) {
          cpu.store64(cpu.r(k0) + static_cast<u32>(kBlackRowOffsets[twin.mirrored][d]), 0, twin.black_row_stores + 4 * d);
        }
        cpu.addiu(k0, k0, static_cast<s32>(kRowBytes));
        cpu.charge(kBlackRowCycles);
        cpu.flush();
        if (cpu.r64(k0) == cpu.r64(a2)) break;
        cpu.check(twin.black_back_edge);
      }
    }
    cpu.ld(ra, 0, sp);
    cpu.addiu(sp, sp, 8);
    back_to_next(cpu, twin);
    cpu.charge(4);
    return cpu.ret();
  }
  // The six blocks: four luma, then Db and Dr with the next tree pairs.
  const u32 block_offsets[6] = {0, 16, 256, 272, 512, 528};
  for (u32 b = 0; b < 6; ++b) {
    if (b >= 4) cpu.addi(t0, t0, 8);
    cpu.set(a2, b < 4 ? twin.luma_table : twin.chroma_table);
    cpu.set(t3, b < 4 ? 991 : 0);
    cpu.set(a3, kPictureBlockBuffer + block_offsets[b]);
    cpu.charge(b < 4 ? 6 : 7);
    const u32 return_address = twin.first_block_return + (b < 4 ? 24 * b : 100 + 28 * (b - 4));
    if (!cpu.call(&func_88031c58, return_address)) return cpu.in_turn();
  }
  // Colour conversion: 8 spans of two output rows, 8 pairs a span.
  cpu.addi(t0, t0, -16);
  cpu.set(a3, kPictureBlockBuffer);
  cpu.set(s3, kPictureBlockBuffer);
  cpu.set(s4, static_cast<u32>(-256));
  cpu.addi(s6, k0, 10240);
  cpu.charge(twin.mirrored ? 7 : 6);
  for (u32 span = 0;; ++span) {
    if (twin.mirrored) {
      cpu.addiu(s5, k0, -32);
    } else {
      cpu.addi(s5, k0, 32);
    }
    if (!twin.mirrored || span != 0) cpu.charge(1);
    if (!convert_span_on_host(cpu, twin, twin.pair_back_edge)) {
      for (;;) {
        convert_pair(cpu, twin);
        cpu.flush();
        if (cpu.r64(k0) == cpu.r64(s5)) break;
        cpu.check(twin.pair_back_edge);
      }
    }
    cpu.addi(a3, a3, 32);
    if (twin.mirrored) {
      cpu.addi(k0, k0, 1312);
    } else {
      cpu.addi(k0, k0, 1248);
    }
    cpu.addi(s3, s3, 16);
    cpu.charge(4);
    cpu.flush();
    if (cpu.r64(k0) == cpu.r64(s6)) break;
    cpu.check(twin.span_back_edge);
  }
  back_to_next(cpu, twin);
  cpu.ld(ra, 0, sp);
  cpu.addiu(sp, sp, 8);
  cpu.charge(5);
  return cpu.ret();
}

}  // namespace

// Channel A: the macroblock as stored, k0 its top-left pixel, then 32 bytes on.
VT_ROUTINE(macroblock_a, 0x88031690, 0x88031974) {
  VT_BEGIN
  VT_I(88031690) addiu(sp, sp, -8);
  VT_I(88031694) sd(ra, 0, sp);
  VT_I(88031698) andi(a2, s0, 1);
  VT_I(8803169c) lui(a3, 0x8804);
  VT_I(880316a0) ori(a3, a3, 0x0f70);
  VT_PICTURE_TAKE_BIT(0x880316a4, flag_taken)
  return macroblock_body(*this, kChannelA);
  VT_END
}
VT_ENTRY(88031690, macroblock_a)

// Channel B: the macroblock mirrored, k0 just right of its top-right pixel, then 32 bytes back.
VT_ROUTINE(macroblock_b, 0x88031974, 0x88031c58) {
  VT_BEGIN
  VT_I(88031974) addiu(sp, sp, -8);
  VT_I(88031978) sd(ra, 0, sp);
  VT_I(8803197c) andi(a2, s0, 1);
  VT_I(88031980) lui(a3, 0x8804);
  VT_I(88031984) ori(a3, a3, 0x0f70);
  VT_PICTURE_TAKE_BIT(0x88031988, flag_taken)
  return macroblock_body(*this, kChannelB);
  VT_END
}
VT_ENTRY(88031974, macroblock_b)

}  // namespace vt::gen
