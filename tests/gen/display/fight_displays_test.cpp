// Fight displays: the renderer call preambles entered at each of their entries, the special
// countdown and the lone returns, the energy bars against a pixel model of the bar, the bar
// flash, the scene banner and the fighter comparison. The renderer, the sound command and the
// routines the comparison calls are recorders.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/fight_fixture.h"
#include "gen/vars/kernel.h"

namespace display_fight_displays_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::display_test;
using R = kit::Cpu;

// ---- Preambles ----------------------------------------------------------------------------

TEST_F(FightDisplays, EveryPreambleEntryFinishesTheRenderersRegisters) {
  struct Case {
    GuestFn entry;
    // The six values the caller puts in registers before the call. The row after it lists what the
    // renderer must then receive, so a value repeated there was passed through and a different one
    // was set by the preamble.
    u64 v0, v1, t1, t3, t4, s6;
    u64 image, x_scale, y_scale, step, mode, fp;
  };
  const u64 n = ~u64{0};  // left as the caller set it
  // Entries further down a preamble set fewer registers. 8800b9e0 forces mode 0 and step 2,
  // 8800b9e8 keeps the caller's s6, and 8800b9ec keeps t4 as well. In the same way 8800c568 sets
  // both scales to 4096 where 8800c570 keeps them, and 8800d010 copies the x scale over the y
  // scale where 8800d014 does not. Images step by 0x10, so v0 = 3 in bank A gives +0x130 and v0 =
  // 1 in bank B gives +0x210.
  const Case cases[] = {
      {func_8800b9e0, 3, kBankA1, 0x800, 0x900, 7, 7, kBankA1 + 0x130, 0x800, 0x900, 2, 0, 240},
      {func_8800b9e8, 3, kBankA1, 0x800, 0x900, 7, 48, kBankA1 + 0x130, 0x800, 0x900, 2, 48, 240},
      {func_8800b9ec, 1, kBankB1, 0x800, 0x900, kit::sx32(static_cast<u32>(-2)), 48, kBankB1 + 0x210, 0x800, 0x900,
       kit::sx32(static_cast<u32>(-2)), 48, 240},
      {func_8800c568, 5, 0, 0x800, 0x900, 7, 48, kBankA1 + 0x150, 4096, 4096, 2, 0, 240},
      {func_8800c570, 5, 0, 0x800, 0x900, 7, 48, kBankA1 + 0x150, 0x800, 0x900, 2, 0, 240},
      {func_8800d010, 9, 0x88412345, 0x800, 0x900, 7, 144, 0x88412345, 0x800, 0x800, 7, 144, 240},
      {func_8800d014, 9, 0x88412345, 0x800, 0x900, 7, 144, 0x88412345, 0x800, 0x900, 7, 144, 240},
      {func_8800d020, 9, 0x88412345, 0x800, 0x900, 7, 144, 0x88412345, 0x800, 0x900, 7, 144, n},
  };
  for (const Case& c : cases) {
    renders.clear();
    distinct_registers(ctx);
    set32(R::ra, kReturn);
    // Taken after the registers are filled and before the run, because the preamble puts its own
    // values in fp and k1 and parks the caller's low words in memory.
    const u64 fp = reg(R::fp);
    const u64 k1 = reg(R::k1);
    for (const auto& [reg_, value] : {std::pair<Reg, u64>{R::v0, c.v0}, {R::v1, kit::sx32(static_cast<u32>(c.v1))},
                                      {R::t1, c.t1}, {R::t3, c.t3}, {R::t4, c.t4}, {R::s6, c.s6}}) {
      set(reg_, value);
    }
    const Result r = run(c.entry, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(renders.size(), 1u);
    const Render& d = renders[0];
    EXPECT_EQ(d.v1, kit::sx32(static_cast<u32>(c.image)));
    EXPECT_EQ(d.t1, c.x_scale);
    EXPECT_EQ(d.t3, c.y_scale);
    EXPECT_EQ(d.t4, c.step);
    EXPECT_EQ(d.s6, c.mode);
    EXPECT_EQ(d.a0, 0u);
    EXPECT_EQ(d.k0, 0u);
    EXPECT_EQ(d.k1, 320u);
    EXPECT_EQ(d.gp, 0u);
    EXPECT_EQ(d.s2, 640u);
    EXPECT_EQ(d.fp, c.fp == n ? fp : c.fp);
    EXPECT_EQ(peek32(kSavedK1), static_cast<u32>(k1));
    // The last entry comes in below the change of fp, so its saved word is not checked; the
    // renderer must see the caller's fp instead.
    if (c.fp != n) {
      EXPECT_EQ(peek32(kSavedFp), static_cast<u32>(fp));
    }
    EXPECT_EQ(r.returned_to, kReturn);
  }
}

TEST_F(FightDisplays, CountdownAndLoneReturns) {
  // Zero stays zero instead of wrapping to 255, and the new count is also left in a0.
  for (const auto& [before, after] : {std::pair<u8, u8>{0, 0}, {5, 4}, {1, 0}}) {
    poke8(kCountdown, before);
    const Result r = run(func_8800d040, Mode::Trampoline);
    EXPECT_EQ(peek8(kCountdown), after);
    EXPECT_EQ(reg(R::a0), after);
    EXPECT_EQ(r.returned_to, kReturn);
  }
  for (const GuestFn fn : {func_8800b910, func_8800c334, func_8800d05c}) {
    const Result r = run(fn);
    EXPECT_EQ(r.cycles, 2u);
    EXPECT_EQ(r.returned_to, kReturn);
  }
}

// ---- Energy bars --------------------------------------------------------------------------

constexpr u32 kPage = 0x80030000;
// Twelve fraction bits: 4096 is the fully opened bar, and smaller values shrink its width and its
// row count together.
constexpr u32 kScaleWord = 0x880872e0;
// Bit 2 drives the blinking of the bar and its marker; the low five bits give the outline's grey
// level.
constexpr u32 kFrameCounter = 0x8808726c;
// Any non-zero value keeps the marker lit in the bar tests. The timer display test writes the same
// byte, where 0x10 holds back the timeout image.
constexpr u32 kRoundEnd = 0x88088523;

// The bar drawn into a model of the page's first 16 rows.
struct BarModel {
  // Row by row, 320 to a row, and holding the page's contents from before the bar: the fill blends
  // with what is there and the unfilled part darkens it, so page and model must start out equal.
  std::vector<u16> pixels;
  // The centre has 20 fraction bits, so 0x05480000 is x = 84. At scale 4096 the width is 30720 *
  // 4096 = 120 << 20, which puts the left edge at 84 - 60 = 24. The rows from top - 1 to top +
  // rows must lie inside the model, since the outline writes one row above and one below the bar.
  void draw(u32 centre, u32 top, u32 scale, u32 energy, u32 shown, bool second_colours, bool steady,
            bool outline, u8 frame) {
    // Three channels of five bits. The first set starts at 31 in the low channel and 30 in the
    // middle one and loses 1 from the low channel per group of four pixels; the second starts at
    // 31 and 1 and gains 1 in the middle channel.
    u32 c = second_colours ? 0x003f : 0x03df;
    u32 u = second_colours ? 32 : static_cast<u32>(-1);
    // With the ramp and its step both zero the fill adds no colour, and a quarter of the
    // background is all that remains: the dark phase of the blink at 8192 or less.
    if (energy < 8193 && (frame & 4) != 0) c = u = 0;
    const u32 w = 30720 * scale;
    const u32 l = centre - (w >> 1);
    const s32 xl = static_cast<s32>(l) >> 20;
    // Both widths are differences of whole-pixel edges, not rounded lengths. At scale 640 with
    // 15000 shown, the left edge 74.625 becomes 74 and the fill's end 83.78 becomes 83, so 9
    // pixels are filled.
    const s32 nf = (static_cast<s32>(l + scale * shown) >> 20) - xl;
    const s32 nw = (static_cast<s32>(l + w) >> 20) - xl;
    // Seven rows at 4096, one at 640 (4480 >> 12), none at 512 (3584 >> 12); with no rows the
    // marker and the outline are missing too.
    const u32 rows = (7 * scale) >> 12;
    // 0x0421 is one step in each of the three channels, so the multiple is a pure grey: frame 3
    // gives 0x0c63.
    const u16 grey = static_cast<u16>((frame & 0x1f) * 0x0421);
    for (u32 row = 0; row < rows; ++row) {
      auto at = [&](s32 x, s32 dy = 0) -> u16& { return pixels[(top + row + dy) * 320 + static_cast<u32>(xl + x)]; };
      // The top row runs at half brightness. The mask drops the bit that each channel's shift
      // pushes into its lower neighbour: 0x03df becomes 0x01ef, 15 in both channels.
      u32 f = row == 0 ? (c >> 1) & 0x3def : c;
      u32 t = 0;
      for (s32 i = 0; i < nf; ++i) {
        // Three quarters of the ramp colour, worked out once per group of four pixels and used for
        // all of them.
        if (i % 4 == 0) t = f - ((f >> 2) & 0x1ce7);
        // A quarter of the background goes on top. A channel is at most 31 - 7 = 24 from the
        // colour and 7 from the background, so the sum of 31 cannot carry into the next channel.
        at(i) = static_cast<u16>(t + ((at(i) >> 2) & 0x1ce7));
        // The half-bright top row takes its step after every second group, which keeps its slope
        // at half that of the rows below.
        if (i % 4 == 3 && (row != 0 || (i / 4) % 2 == 0)) f += u;
      }
      // An empty fill shows a marker just when some energy is left and it is either below 128 or
      // steady; a fill of one pixel or more goes by steadiness alone.
      const bool marker = nf == 0 ? energy != 0 && (energy < 128 || steady) : steady;
      // The marker covers the last filled pixel. With nothing filled, index -1 is the pixel left
      // of the bar: energy 80 covers 0.31 pixel, so the grey marker lands on x = 23.
      if (marker) at(nf - 1) = nf == 0 && energy < 128 ? 0x4210 : 0x7fff;
      if (outline) {
        // Grey on both sides of the marker's column in every row, with the two writes below
        // closing the ring above the first row and under the last. On a full bar the right side
        // falls one pixel beyond the bar.
        at(nf - 2) = at(nf) = grey;
        if (row == 0) at(nf - 1, -1) = grey;
        if (row + 1 == rows) at(nf - 1, 1) = grey;
      }
      // The outline's right side has already taken pixel nf, so darkening starts one later or it
      // would overwrite the grey. The top row turns black, the others halve each channel; the mask
      // also discards the sign bit that the signed shift copies down.
      for (s32 i = nf + (outline ? 1 : 0); i < nw; ++i) {
        at(i) = static_cast<u16>((static_cast<s16>(at(i)) >> 1) & (row == 0 ? 0 : 0x3def));
      }
    }
  }
};

class EnergyBars : public FightDisplays {
 protected:
  BarModel model;
  // Must run before each drawn case, because the bar changes the page and the next result depends
  // on what it finds there. The values rise by 7 per pixel, so a read from a neighbouring pixel
  // shows up as a wrong blend.
  void paint() {
    model.pixels.resize(320 * 16);
    for (u32 i = 0; i < model.pixels.size(); ++i) {
      model.pixels[i] = static_cast<u16>(0x1000 + 7 * i);
      poke16(kPage + 2 * i, model.pixels[i]);
    }
  }
  // Passing the same value for energy and shown keeps the easing from moving the fill while a case
  // is measured.
  void fighter(u32 energy, u32 shown, u8 colours = 0, u8 steadiness = 0) {
    poke16(kFighter1 + 84, static_cast<u16>(energy));
    poke16(kFighter1 + 86, static_cast<u16>(shown));
    poke8(kFighter1 + 143, colours);
    poke8(kFighter1 + 228, steadiness);
  }
  // The defaults put the bar's left edge at x = 24 on row 4, which leaves room inside the 16
  // compared rows for seven bar rows and the outline.
  Result bar(GuestFn entry, bool outline, u32 centre = 0x05480000, u32 top = 4) {
    set32(R::fp, kFighter1);
    set32(R::a1, centre);
    set32(R::a2, top);
    set32(R::gp, outline ? 1 : 0);
    return run(entry);
  }
  ::testing::AssertionResult same_page() {
    // Compares the whole 16-row area and not just the bar, so a stray write beside it fails as
    // well; the first difference is reported by position.
    for (u32 i = 0; i < model.pixels.size(); ++i) {
      if (peek16(kPage + 2 * i) != model.pixels[i]) {
        return ::testing::AssertionFailure() << "pixel x " << i % 320 << " y " << i / 320 << ": expected " << std::hex
                                             << model.pixels[i] << ", got " << peek16(kPage + 2 * i);
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(EnergyBars, BarsMatchTheModelPixelByPixel) {
  struct Case {
    const char* name;
    u32 scale, energy;
    u8 colours, steadiness, frame, round_end;
    bool outline;
  };
  const Case cases[] = {
      {"full", 4096, 30720, 0, 0, 0, 0, false},
      {"full with outline", 4096, 30720, 0, 0, 3, 0, true},
      {"empty", 4096, 0, 0, 0, 0, 0, false},
      {"80: the grey marker left of the bar", 4096, 80, 0, 0, 0, 0, false},
      {"second colours, marker off", 4096, 20000, 1, 30, 4, 0, true},
      {"low energy blinks dark", 4096, 5000, 0, 0, 4, 1, false},
      {"opening: one row", 640, 15000, 0, 0, 0, 0, true},
      {"opening: 30 pixels", 1024, 30720, 0, 0, 0, 0, false},
      {"opening: no row yet", 512, 30720, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    paint();
    poke32(kScaleWord, c.scale);
    poke8(kFrameCounter, c.frame);
    poke8(kRoundEnd, c.round_end);
    fighter(c.energy, c.energy, c.colours, c.steadiness);
    const Result r = bar(func_8800b35c, c.outline);
    ASSERT_FALSE(r.fault) << c.name;
    // The marker blinks off only with steadiness 20 or more, the round-end byte at zero and bit 2
    // of the frame counter set. The second-colours case meets all three; the low-energy case keeps
    // its marker through steadiness 0.
    const bool steady = c.steadiness < 20 || c.round_end != 0 || (c.frame & 4) == 0;
    model.draw(0x05480000, 4, c.scale, c.energy, c.energy, c.colours != 0, steady, c.outline, c.frame);
    EXPECT_TRUE(same_page()) << c.name;
    EXPECT_EQ(reg(R::fp), kit::sx32(kFighter1));
    EXPECT_EQ(reg(R::a2), 4u);
  }
}

TEST_F(EnergyBars, TheDisplayedEnergyEasesAndTheScaleOpens) {
  poke8(kDisplayFlag, 1);  // no drawing; the easing goes on
  fighter(0, 30720);
  std::vector<u32> shown;
  for (int i = 0; i < 3; ++i) {
    bar(func_8800b35c, false);
    shown.push_back(peek16(kFighter1 + 86));
  }
  // Each call takes off an eighth of the gap: 30720 - 3840 = 26880, then 3360 less, then 2940
  // less.
  EXPECT_EQ(shown, (std::vector<u32>{26880, 23520, 20580}));
  fighter(100, 105);  // 1 to 7 above stays
  bar(func_8800b35c, false);
  EXPECT_EQ(peek16(kFighter1 + 86), 105);
  // The gap of -5 moves the value by 1 where +5 above moved it by 0, as a signed shift by 3 does:
  // -5 >> 3 is -1, 5 >> 3 is 0.
  fighter(100, 95);  // below rises
  bar(func_8800b35c, false);
  EXPECT_EQ(peek16(kFighter1 + 86), 96);

  // 128 short of full. The entry at 8800b33c opens the scale and stops at 4096; the entry at
  // 8800b35c, used by the drawing tests, takes the scale as it finds it.
  poke32(kScaleWord, 3968);
  bar(func_8800b33c, false);
  EXPECT_EQ(peek32(kScaleWord), 4096u);
  bar(func_8800b33c, false);
  EXPECT_EQ(peek32(kScaleWord), 4096u);
  bar(func_8800b35c, false);
  EXPECT_EQ(peek32(kScaleWord), 4096u);
}

TEST_F(EnergyBars, PixelLoopsCostAndCheckAsGiven) {
  poke32(kScaleWord, 4096);
  poke8(kFrameCounter, 0);
  // Fill widths 4, 5, 6 and 8 of the 120 pixels (displayed energy 256 a pixel).
  std::vector<u64> cycles;
  for (const u32 filled : {4u, 5u, 6u, 8u}) {
    fighter(256 * filled, 256 * filled);
    cycles.push_back(bar(func_8800b35c, false).cycles);
  }
  // Per row: a group's first pixel 10 and its last 10 against 7 for an unfilled pixel.
  EXPECT_EQ(cycles[1] - cycles[0], 7u * (10 - 7));
  // The sixth pixel is the second of its group and costs the same 7 cycles as the unfilled pixel
  // it replaces.
  EXPECT_EQ(cycles[2] - cycles[1], 7u * (7 - 7));
  // One more whole group costs 10 + 7 + 7 + 10 = 34 against 28 for four unfilled pixels, which is
  // 42 cycles over seven rows.
  EXPECT_EQ(cycles[3] - cycles[0], 7u * (34 - 4 * 7));

  fighter(30720, 30720);
  service_everywhere();
  const Result full = bar(func_8800b35c, false);
  // 120 filled pixels are 30 groups, so each of the seven rows takes the group loop's back-edge 29
  // times, and the row loop takes its own 6 times. The empty bar below loops by single pixels
  // instead, 119 times a row.
  EXPECT_EQ(std::count(full.service_pcs.begin(), full.service_pcs.end(), 0x8800b52cu), 7 * 29);
  EXPECT_EQ(std::count(full.service_pcs.begin(), full.service_pcs.end(), 0x8800b600u), 6);
  fighter(0, 0);
  const Result empty = bar(func_8800b35c, false);
  EXPECT_EQ(std::count(empty.service_pcs.begin(), empty.service_pcs.end(), 0x8800b5e8u), 7 * 119);
  EXPECT_EQ(std::count(empty.service_pcs.begin(), empty.service_pcs.end(), 0x8800b52cu), 0);
}

// A bar whose rows run past the end of the 512 KiB RAM, drawn as the same bar inside the page:
// the pixels inside the RAM the same, every pixel past it read and then written through the
// board in the bar's order, and the same cycles and service points. The board reads 0, as the
// page does where the bar is drawn inside it. Centred on x = 280 from row 511, row 0's first
// 100 pixels lie in the RAM; with 60 pixels filled the darkened ones run past its end instead.
TEST_F(EnergyBars, RowsPastTheRamEndReachTheBoardPixelByPixel) {
  // The page starts 512 rows of 640 bytes before the RAM's end, so row 511 is the last one inside.
  // From x = 220 the bar crosses the page's right edge, and its last 20 pixels lie at the start of
  // the next line, clear of the next bar row, which begins at 220 again.
  constexpr u32 kCentre = 280u << 20, kLeft = 220, kRamEnd = 0x80080000;
  const auto pixel_at = [](u32 top, u32 row, u32 x) { return kPage + 640 * (top + row) + 2 * (kLeft + x); };
  // Blending reads the background, so both places must hold the 0 that the board returns;
  // otherwise the two bars would differ in colour and the comparison would mean nothing.
  const auto clear = [&](u32 top) {
    for (u32 row = 0; row < 7; ++row) {
      for (u32 x = 0; x < 120 && pixel_at(top, row, x) < kRamEnd; ++x) poke16(pixel_at(top, row, x), 0);
    }
  };
  using Seen = std::tuple<char, u32, int, u64>;
  poke32(kScaleWord, 4096);
  poke8(kFrameCounter, 4);  // no marker (the fighter is not steady), and no outline
  service_everywhere();
  // Both energies, 30720 and 15360, are above the 8192 at which the blink would blank the ramp on
  // this frame.
  for (const u32 filled : {120u, 60u}) {
    SCOPED_TRACE(filled);
    fighter(256 * filled, 256 * filled, 0, 30);
    clear(4);
    const Result inside = bar(func_8800b35c, false, kCentre, 4);
    fighter(256 * filled, 256 * filled, 0, 30);
    clear(511);
    const Result past = bar(func_8800b35c, false, kCentre, 511);
    ASSERT_FALSE(past.fault);
    EXPECT_EQ(past.cycles, inside.cycles);
    EXPECT_EQ(past.service_pcs, inside.service_pcs);
    std::vector<Seen> expected;
    for (u32 row = 0; row < 7; ++row) {
      for (u32 x = 0; x < 120; ++x) {
        // The recorder sees physical addresses: the mask strips the segment bits, so 0x80080000 is
        // expected as 0x00080000.
        const u32 at = pixel_at(511, row, x);
        // The expected colour comes from the bar drawn inside the page, so this test relies on the
        // model test above for the colours themselves.
        const u16 drawn = peek16(pixel_at(4, row, x));
        if (at < kRamEnd) {
          EXPECT_EQ(peek16(at), drawn) << "row " << row << " x " << x;
        } else {
          expected.emplace_back('r', at & 0x1fffffff, 2, 0);
          expected.emplace_back('w', at & 0x1fffffff, 2, drawn);
        }
      }
    }
    std::vector<Seen> seen;
    for (const Access& a : past.accesses) seen.emplace_back(a.kind, a.address, a.size, a.value);
    EXPECT_EQ(seen, expected);
  }
}

// ---- Bar flash and banner -----------------------------------------------------------------

TEST_F(FightDisplays, BarFlashGrowsShrinksAndIsDrawnStretched) {
  constexpr u32 kRecord = 0x88089f1e;
  struct Case {
    u8 value, count;
    u8 next_value, next_count;
    bool drawn;
  };
  // While the count is below 8 the value grows by 16, from 8 on it falls by 4: 20 at count 7 gives
  // 36, 36 at count 8 gives 32. A result of zero or less clears both bytes and draws nothing, and
  // a value of 0 is idle and leaves its count alone.
  const Case cases[] = {{0, 5, 0, 5, false}, {20, 7, 36, 8, true}, {36, 8, 32, 9, true}, {4, 9, 0, 0, false},
                        {3, 12, 0, 0, false}};
  for (const Case& c : cases) {
    renders.clear();
    poke8(kRecord, c.value);
    poke8(kRecord + 1, c.count);
    set32(R::v1, kRecord);
    set32(R::s7, 0xb100);
    const Result r = run(func_8800b918, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek8(kRecord), c.next_value);
    EXPECT_EQ(peek8(kRecord + 1), c.next_count);
    ASSERT_EQ(renders.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(r.returned_to, kReturn);
    if (!c.drawn) continue;
    const Render& d = renders[0];
    EXPECT_EQ(d.v1, kit::sx32(kBankB1 + 0x200));
    EXPECT_EQ(d.t1, c.next_value);
    // The stretch: the y scale is 16 times the x scale, 576 for a value of 36.
    EXPECT_EQ(d.t3, 16u * c.next_value);
    EXPECT_EQ(d.s6, 96u);
    EXPECT_EQ(d.t8, 1792u);
    EXPECT_EQ(d.s7, 0xb100u);
    EXPECT_EQ(d.fp, 240u);
    EXPECT_EQ(peek16(kRenderBytes), 13);
  }
  // With the display flag set the value still steps from 20 to 36, but no renderer call is made.
  poke8(kDisplayFlag, 1);
  renders.clear();
  poke8(kRecord, 20);
  poke8(kRecord + 1, 0);
  set32(R::v1, kRecord);
  run(func_8800b918, Mode::Trampoline);
  EXPECT_EQ(peek8(kRecord), 36u);
  EXPECT_TRUE(renders.empty());
}

TEST_F(FightDisplays, BannerGrowsPlaysItsSoundAndShrinksAway) {
  constexpr u32 kSceneFlag = 0x88086228;
  stub(func_88003e08);
  struct Case {
    u8 flag;
    u32 frame;
    u64 scale;
    u64 y;
  };
  // From 16 down, scale and height follow the flag left after the call: 15 gives 15 * 256 = 3840
  // and 15 * 1344. With 16 left the same products are 4096 and 0x5400, so the shrinking starts
  // without a jump.
  const Case cases[] = {{111, 20, 160, 0x5400}, {86, 20, 4096, 0x5400}, {18, 17, 4096, 0x5400},
                        {17, 17, 4096, 0x5400}, {16, 17, 3840, 15 * 1344}, {1, 17, 0, 0}};
  for (const Case& c : cases) {
    renders.clear();
    poke8(kSceneFlag, c.flag);
    distinct_registers(ctx);
    // Filling the registers also overwrote the stack pointer and the return address, so both are
    // set again before the run.
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    const Result r = run(func_8800c33c, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek8(kSceneFlag), c.flag - 1);
    ASSERT_EQ(renders.size(), 1u);
    // Bank 3 of chain B lies past bank 2, which lies before bank 1.
    EXPECT_EQ(renders[0].v1, kit::sx32(kBankB1 + 0x8000 + 0x200 + 0x10 * c.frame)) << int{c.flag};
    EXPECT_EQ(renders[0].t1, c.scale) << int{c.flag};
    EXPECT_EQ(renders[0].t3, c.scale);
    EXPECT_EQ(renders[0].t8, c.y) << int{c.flag};
    EXPECT_EQ(renders[0].s7, 0xa000u);
    for (const Reg kept : {R::ra, R::v0, R::v1, R::s7, R::t8, R::t1}) EXPECT_EQ(reg(kept), before[kept]);
  }
  EXPECT_TRUE(calls_of(func_88003e08).empty());
  struct Sound {
    u8 arena, hold;
    u64 sound;
  };
  // The sound goes out on the call that finds the flag at 81, a value none of the cases above
  // uses. Its number depends on the arena byte and, for arena 6, on the hold byte.
  for (const Sound& s : {Sound{9, 1, 1360}, Sound{6, 1, 1386}, Sound{6, 0, 1388}}) {
    poke8(0x8808623a, s.arena);
    poke8(0x88086229, s.hold);
    poke8(kSceneFlag, 81);
    run(func_8800c33c, Mode::Trampoline);
    EXPECT_EQ(calls_of(func_88003e08).back().reg(R::a0), s.sound);
  }
  poke8(kDisplayFlag, 1);
  renders.clear();
  poke8(kSceneFlag, 50);
  const Result r = run(func_8800c33c, Mode::Trampoline);
  EXPECT_TRUE(renders.empty());
  EXPECT_EQ(r.returned_to, kReturn);
}

// ---- Fighter comparison -------------------------------------------------------------------

TEST_F(FightDisplays, ComparisonSelectsTheFighterWithLessEnergy) {
  struct Case {
    const char* name;
    u16 energy1, energy2;
    u8 bar1, bar2, computer1, computer2;
    s32 score1, score2;
    u32 selected;
    u8 kind;
  };
  // The bar byte outranks the energy: fighter 1 is selected with 1000 against 500. On equal energy
  // a set computer flag selects the other fighter, player 1's flag being looked at first; then the
  // lower score is selected, and equal scores select fighter 2. Kind 2 needs that last tie at the
  // full 30720; at 700 it stays 1.
  const Case cases[] = {
      {"second bar counts less", 1000, 500, 1, 0, 0, 0, 0, 0, 0, 1},
      {"less energy", 9000, 9001, 0, 0, 0, 0, 0, 0, 0, 1},
      {"more energy", 9001, 9000, 0, 0, 0, 0, 0, 0, 1, 1},
      {"tie, player 1 computer", 500, 500, 0, 0, 1, 1, 0, 0, 1, 1},
      {"tie, player 2 computer", 500, 500, 0, 0, 0, 1, 0, 0, 0, 1},
      {"tie, lower score", 500, 500, 0, 0, 0, 0, 10, 20, 0, 1},
      {"tie, higher score", 500, 500, 0, 0, 0, 0, 30, 20, 1, 1},
      {"draw", 30720, 30720, 1, 1, 0, 0, 5, 5, 1, 2},
      {"equal scores below full", 700, 700, 0, 0, 0, 0, 5, 5, 1, 1},
  };
  // One list shared by the three stubs, because their separate call records would not show the
  // order between them.
  std::vector<char> order;
  stub(func_8800d8f0, [&order](Context&) { order.push_back('a'); });
  stub(func_8802d90c, [&order](Context&) { order.push_back('d'); });
  stub(func_88006f5c, [&order](Context&) { order.push_back('e'); });
  for (const Case& c : cases) {
    order.clear();
    poke16(kFighter1 + 84, c.energy1);
    poke16(kFighter2 + 84, c.energy2);
    poke8(kFighter1 + 143, c.bar1);
    poke8(kFighter2 + 143, c.bar2);
    poke8(0x8808f5f3, c.computer1);
    poke8(0x8808f5f7, c.computer2);
    poke32(kFighter1 + 180, static_cast<u32>(c.score1));
    poke32(kFighter2 + 180, static_cast<u32>(c.score2));
    distinct_registers(ctx);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    const u64 a0 = reg(R::a0);
    const u64 a2 = reg(R::a2);
    const Result r = run(func_8800bf04);
    ASSERT_FALSE(r.fault) << c.name;
    const u32 record = c.selected == 0 ? kFighter1 : kFighter2;
    EXPECT_EQ(peek8(0x88089f20), c.kind) << c.name;
    EXPECT_EQ(order, (std::vector<char>{'a', 'd', 'e'})) << c.name;
    const Call& start = calls_of(func_8800d8f0).back();
    EXPECT_EQ(start.reg(R::s4), kit::sx32(record)) << c.name;
    EXPECT_EQ(start.reg(R::a2), kit::sx32(0x8800da88));
    const Call& event = calls_of(func_88006f5c).back();
    EXPECT_EQ(event.reg(R::a0), 1389u);
    EXPECT_EQ(event.reg(R::gp), c.selected) << c.name;
    EXPECT_EQ(event.reg(R::fp), kit::sx32(record)) << c.name;
    EXPECT_EQ(event.reg(R::a2), a2);  // back from its 16-byte frame
    EXPECT_EQ(reg(R::a0), a0);
    EXPECT_EQ(r.returned_to, kReturn);
  }
}

}  // namespace

// ---- Round timer and character images -----------------------------------------------------

namespace display_fight_displays_test {

// One byte per place: frames in the lowest, then units, tens and hundreds as decimal digits.
// 0x0102032d is 123 with 45 frames left.
constexpr u32 kTimer = 0x880884f8;
constexpr u32 kSlide = 0x880884fc;
constexpr u32 kTick = 0x88086224;
constexpr u32 kFade = 0x88088528;

class RoundTimer : public FightDisplays {
 protected:
  RoundTimer() {
    stub(func_88003e08);
    // The word at +4 of a bank is the distance to the next bank, and the image offsets start at
    // +8, counted from their own bank.
    stub(func_88001ffc);
    // Chain A's second bank 0x2000 on, its digit images at +0x200 + 0x10 n.
    poke32(kBankA1 + 4, 0x2000);
    for (u32 n = 0; n < 24; ++n) poke32(kBankA1 + 0x2000 + 8 + 4 * n, 0x200 + 0x10 * n);
  }
};

TEST_F(RoundTimer, StepCountsDownWithBorrowsBeepsAndSlides) {
  struct Case {
    u32 timer, next;
    bool beep;
  };
  // A borrow reloads the frame byte with 70 (0x46) and passed digits with 9, so 0x01000000 becomes
  // 0x00090946. In the last unit the beep comes at 50, 30 and 10 frames but not at 20.
  const Case cases[] = {{0x00000100, 0x00000046, false}, {0x00010000, 0x00000946, false}, {50, 49, true},
                        {30, 29, true},                  {10, 9, true},                   {20, 19, false},
                        {0x01000000, 0x00090946, false}};
  // A running total, since the recorded calls add up over the cases; a beep where none is due
  // breaks the count at once.
  u32 beeps = 0;
  for (const Case& c : cases) {
    poke32(kTimer, c.timer);
    poke16(kSlide, 0x0400);
    poke32(kTick, 7);
    const Result r = run(func_8800c020);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(kTimer), c.next) << std::hex << c.timer;
    if (c.beep) ++beeps;
    ASSERT_EQ(calls_of(func_88003e08).size(), beeps) << std::hex << c.timer;
    if (c.beep) {
      EXPECT_EQ(calls_of(func_88003e08).back().reg(R::a0), 430u);
    }
    EXPECT_EQ(peek16(kSlide), 0x0500);
    EXPECT_EQ(peek32(kTick), 8u);
    EXPECT_EQ(r.returned_to, kReturn);
  }
  // The slide reaches 0x2200 in 30 steps and stays; held or stopped timers neither count nor slide.
  poke32(kTimer, 0x00090900);
  // 0x0400 plus 30 steps of 0x0100 is 0x2200; the 31st call shows that it stops there. The timer
  // is set high enough to keep running throughout.
  poke16(kSlide, 0x0400);
  for (int i = 0; i < 31; ++i) run(func_8800c020);
  EXPECT_EQ(peek16(kSlide), 0x2200);
  // Each of the three bytes is set alone, so each must stop the timer and the slide by itself.
  for (const u32 hold : {0x88088521u, 0x88089f10u, 0x88089f12u}) {
    poke32(kTimer, 0x00000105);
    poke16(kSlide, 0x0400);
    poke8(hold, 1);
    run(func_8800c020);
    poke8(hold, 0);
    EXPECT_EQ(peek32(kTimer), 0x00000105u);
    EXPECT_EQ(peek16(kSlide), 0x0400);
  }
  poke32(kTimer, 0);
  run(func_8800c020);
  EXPECT_EQ(peek32(kTimer), 0u);
}

TEST_F(RoundTimer, StepEasesTheFadeAndCountsTheEffectDown) {
  poke32(kTimer, 0);
  struct Case {
    u8 current, target;
    std::vector<u8> levels;
  };
  // The levels after each call. Towards 5 or 6 the level moves by one and stays on arrival;
  // towards 80 from 78 it first falls to 76 and then reaches 80 in a single step.
  const Case cases[] = {{78, 80, {77, 76, 80, 80}}, {10, 5, {9, 8, 7, 6, 5}}, {3, 6, {4, 5, 6, 6}}};
  for (const Case& c : cases) {
    poke8(kFade, c.current);
    poke8(kFade + 1, c.target);
    std::vector<u8> levels;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      run(func_8800c020);
      levels.push_back(peek8(kFade));
    }
    EXPECT_EQ(levels, c.levels) << int{c.current};
  }
  // Two calls bring the count to zero and the third shows that it does not wrap.
  poke8(0x88088554, 2);
  run(func_8800c020);
  run(func_8800c020);
  run(func_8800c020);
  EXPECT_EQ(peek8(0x88088554), 0u);
}

TEST_F(RoundTimer, DisplayDrawsTheDigitsOnceAndTheTimeoutImage) {
  struct Case {
    u32 timer;
    u8 round_end;
    std::vector<u32> digits;  // images, highest first
    u64 first_x;
    u64 mode;
    bool timeout;
  };
  // A zero hundreds digit is left out while a zero tens digit is drawn. Both layouts are centred
  // on 0xa000 with a pitch of 0xa00: three digits start at 0x9600, two at 0x9b00. The timeout
  // image needs a timer of zero and is held back by round-end 0x10.
  const Case cases[] = {
      {0x0102032d, 0, {1, 2, 3}, 0x9600, 144, false},  // 45 frames of unit 3 in the hundreds
      {0x0000072d, 0, {0, 7}, 0x9b00, 0, false},        // unit 7, frame 45
      {0x00000737, 0, {0, 7}, 0x9b00, 144, false},      // unit 7, frame 55
      {0, 0, {0, 0}, 0x9b00, 0, true},
      {0, 0x10, {0, 0}, 0x9b00, 0, false},
  };
  for (const Case& c : cases) {
    renders.clear();
    poke32(kTimer, c.timer);
    poke8(0x88088523, c.round_end);
    poke16(kSlide, 0x2200);
    poke8(0x88088521, 1);  // the step holds: the digits show the timer as set
    distinct_registers(ctx);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    const Result r = run(func_8800c16c, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(renders.size(), c.digits.size() + (c.timeout ? 1 : 0)) << std::hex << c.timer;
    for (u32 i = 0; i < c.digits.size(); ++i) {
      const Render& d = renders[i];
      EXPECT_EQ(d.v1, kit::sx32(kBankA1 + 0x2000 + 0x200 + 0x10 * c.digits[i]));
      EXPECT_EQ(d.s7, c.first_x + 0xa00 * i);
      EXPECT_EQ(d.t8, 0x1200u);
      EXPECT_EQ(d.s6, c.mode) << std::hex << c.timer;
      EXPECT_EQ(d.fp, 100u);
    }
    if (c.timeout) {
      EXPECT_EQ(renders.back().v1, kit::sx32(kBankB1 - 0x8000 + 0x200 + 0x10 * 16));
      EXPECT_EQ(renders.back().s7, 0xa000u);
      EXPECT_EQ(renders.back().t8, 0x4000u);
      EXPECT_EQ(renders.back().fp, 240u);
    }
    EXPECT_EQ(peek32(kRenderBytes), 11u);
    EXPECT_EQ(calls_of(func_88001ffc).back().reg(R::gp), 74u);
    EXPECT_EQ(r.returned_to, kReturn);
  }
  poke8(0x88088521, 0);
}

TEST_F(RoundTimer, TheStepsCopyOfTheDisplayRunsOnlyForAReturnThereFromElsewhere) {
  // A sound command that leaves s7 at the display's return point: the step's return through s7
  // lands in its copy of the display's code, which draws the digits once and returns to t9.
  stub(func_88003e08, [](Context& c) { c.gpr[R::s7] = kit::sx32(0x8800c1c8); });
  // 50 is one of the counts that beep; without the beep the stub would not run and s7 would keep
  // its proper return point.
  poke32(kTimer, 50);
  set32(R::t9, 0x88001240);
  set32(R::ra, kReturn);
  const Result r = run(func_8800c020, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(renders.size(), 2u);
  // The return goes to t9 and not to the address in ra, which shows that the display's code ran
  // and not the step's own ending.
  EXPECT_EQ(r.returned_to, 0x88001240u);
}

TEST_F(FightDisplays, CharacterImagesComeFromChainAsThirdBank) {
  // Two links of 0x1000, each counted from its own bank, lead to the third bank at 0x2000.
  poke32(kBankA1 + 4, 0x1000);
  write_words(kBankA1 + 0x1000 + 4, {0x1000});
  for (u32 n = 0; n < 24; ++n) poke32(kBankA1 + 0x2000 + 8 + 4 * n, 0x300 + 0x10 * n);
  // The byte table at 0x8800e15f turns the character in v0 into an image number: entry 4 holds 11,
  // so the image is at 0x300 + 0xb0 in the third bank.
  poke8(0x8800e15f + 4, 11);
  set32(R::v0, 4);
  set32(R::s7, 0x7400);
  const Result r = run(func_8800b99c, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_EQ(renders[0].v1, kit::sx32(kBankA1 + 0x2000 + 0x300 + 0x10 * 11));
  EXPECT_EQ(renders[0].s7, 0x7400u);
  EXPECT_EQ(renders[0].t8, 4608u);
  EXPECT_EQ(renders[0].t1, 4096u);
  EXPECT_EQ(renders[0].s6, 0u);
  EXPECT_EQ(r.returned_to, kReturn);
}

}  // namespace
