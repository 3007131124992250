// The translucent shadow family: the handler's constants, the re-anchoring, the stages' cycle
// paths and faults, and whole shadow draws over a patterned page (scaled, clipped, mirrored,
// slanted, bottom-clipped, limited) compared pixel by pixel and cycle by cycle with a reference.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/renderer/fixture.h"
#include "gen/vars/kernel.h"

namespace renderer_dark_rows_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

constexpr u32 kRow120 = 0x80030000 + 120 * 640;

// Each channel c to c - floor(c / 4), bit 15 kept; and each channel halved, bit 15 cleared.
u16 quarter(u16 p) {
  u32 out = p & 0x8000u;
  for (int k = 0; k < 3; ++k) {
    const u32 c = (p >> (5 * k)) & 31;
    out |= (c - c / 4) << (5 * k);
  }
  return static_cast<u16>(out);
}
u16 halve(u16 p) {
  u32 out = 0;
  for (int k = 0; k < 3; ++k) out |= (((p >> (5 * k)) & 31) / 2) << (5 * k);
  return static_cast<u16>(out);
}

struct ShadowDraw {
  bool mirrored = false;
  bool clipped = false;
  bool scaled_skip = false;   // 0x8801146c / 0x88011498, else 0x88011480 / 0x880114ac
  bool scaled_count = false;  // the count stages, else the clip stages or spans directly
  s32 rows = 6;
  s32 t2 = 0x17ff;
  s32 t1 = 4096;
  s32 t3 = 4096;
  s32 t5 = 1;
  s32 s5 = -1;  // rows to the reference row
  s32 s4 = 0;   // slant per row, 16.16
  u32 anchor = 100 * 4096 + 2048;  // renderer_save_area +0xc, 20.12
  u32 reference_x = 0;             // +4, 16.16
  u32 reference_y = 0;             // +8, 20.12
  u32 fraction = 2048;             // +0x10
  s32 start_x = 100;
  s32 clip_left = 0, clip_right = 320;
  u32 limit = 0x88400000;  // render_param_word
};

class ShadowRows : public RendererTest {
 protected:
  ShadowRows() {
    poke32(kSaveArea, kCallerRa);
    // Modes: +4 mirrored, +8 clipped, +16 scaled count stages.
    row_routine(0, 0x88011598);
    row_routine(4, 0x880116dc);
    row_routine(8, 0x8801153c);
    row_routine(12, 0x880114dc);
    row_routine(16, 0x88011580);
    row_routine(20, 0x880116c4);
    row_routine(24, 0x88011524);
    row_routine(28, 0x880114c4);
  }

  void pattern() {
    for (int y = 95; y < 125; ++y) {
      for (int x = 0; x < 200; ++x) set_pixel(0, x, y, static_cast<u16>((x * 0x9e37u + y * 0x7f4au) ^ (x * y * 0x1351u)));
    }
  }

  // Rows of runs of every length class, at every doubleword phase, with skips of 0 between
  // runs, and an empty row.
  void sprite() {
    Sprite s;
    s.width = 60;
    s.y_hotspot = 20;  // drawn through the entry at (100, 100): from page row 120, column 100
    auto run = [](u8 skip, int count) { return renderer::Run{0x36, skip, std::vector<u8>(static_cast<std::size_t>(count), 0x10)}; };
    s.add_row({run(0, 1), run(1, 2), run(1, 3), run(0, 4), run(2, 5), run(1, 6), run(1, 7), run(0, 8)});
    s.add_row({run(3, 9), run(1, 12), run(0, 1), run(2, 20)});
    s.add_row({});
    s.add_row({run(5, 3), run(0, 3), run(3, 2), run(4, 8), run(1, 9)});
    s.add_row({run(1, 33)});
    s.add_row({run(2, 7), run(0, 6), run(0, 5), run(7, 1), run(1, 1)});
    for (int i = 0; i < 10; ++i) s.add_row({run(static_cast<u8>(i), 4 + 3 * i), run(1, 1 + i % 4)});
    put_sprite(s);
    image_end = kSpriteArea + static_cast<u32>(s.encode().size());
  }
  u32 image_end = 0;

  u32 mode(const ShadowDraw& d) const {
    return (d.mirrored ? 4 : 0) + (d.clipped ? 8 : 0) + (d.scaled_count ? 16 : 0);
  }

  void load(const ShadowDraw& d) {
    set32(Reg::s6, mode(d));
    set32(Reg::s2, kRowRoutineTable);
    set32(Reg::s7, d.mirrored ? (d.scaled_skip ? 0x88011498 : 0x880114ac) : (d.scaled_skip ? 0x8801146c : 0x88011480));
    set32(Reg::s0, static_cast<u32>(d.rows));
    set32(Reg::t2, static_cast<u32>(d.t2));
    set32(Reg::t1, static_cast<u32>(d.t1));
    set32(Reg::t3, static_cast<u32>(d.t3));
    set32(Reg::t5, static_cast<u32>(d.t5));
    set32(Reg::s5, static_cast<u32>(d.s5));
    set32(Reg::s4, static_cast<u32>(d.s4));
    set32(Reg::t4, d.mirrored ? ~1u : 2u);
    set32(Reg::fp, 240);
    set32(Reg::k0, 4095);
    set32(Reg::k1, 640);
    set32(Reg::a3, kRow120 + 2 * static_cast<u32>(d.start_x));
    set32(Reg::a1, kRow120 + 640 + 2 * static_cast<u32>(d.clip_left));
    set32(Reg::a2, kRow120 + 640 + 2 * static_cast<u32>(d.clip_right));
    set32(Reg::v1, kSpriteArea + 8);
    set32(Reg::a0, kSpriteArea + 8);
    set32(Reg::gp, kSpriteArea + 9);
    set32(Reg::ra, kCallerRa);
    poke32(kSaveArea + 0x4, d.reference_x);
    poke32(kSaveArea + 0x8, d.reference_y);
    poke32(kSaveArea + 0xc, d.anchor);
    poke32(kSaveArea + 0x10, d.fraction);
    poke32(kRenderParamWord, d.limit);
  }

  // Cycles of a span of n >= 1 pixels from v0, from its step 2 through the pixel after the run.
  static u64 span_cycles(bool mirrored, u32 v0, u32 n) {
    const u32 at = mirrored ? v0 - 2 * n : v0 + 2 * n;
    u64 cy = 6 + 4 + 6;
    const bool same = ((v0 ^ at) & 0x38) == 0, adjacent = ((v0 ^ at) & 8) != 0;
    const bool none_left = mirrored ? (at & 6) == 6 : (at & 6) == 0;
    if (n >= 9) {
      const u32 last = mirrored ? (at + 10) & ~7u : (at - 10) & ~7u;
      const u32 k = mirrored ? ((v0 & ~7u) - last) / 8 : (last - (v0 & ~7u)) / 8;
      cy += 5 + 6 * k + 5;
    } else if (same) {
      cy += 4 + (mirrored ? 6 : 5) + (n > 1 ? 5 : 0) + (n > 2 ? (mirrored ? 2 : 3) : 0);
    } else if (adjacent) {
      cy += 4 + 4 + (mirrored ? 3 : 2) + (none_left ? 0 : 2 + 3);
    } else {
      cy += 4 + 4 + (mirrored ? 3 : 2) + (none_left ? 5 : 7 + 3);
    }
    return cy;
  }

  struct Expected {
    std::map<u32, u16> pixels;
    u64 cycles = 0;
    u32 fraction = 0;  // renderer_save_area +0x10 afterwards
  };

  // The reference: rows, slant and re-anchoring, records, clipping and both darkenings, with
  // the guest cycles of each path.
  Expected model(const ShadowDraw& d) {
    Expected e;
    auto px = [&](u32 a) -> u16& {
      auto it = e.pixels.find(a);
      if (it == e.pixels.end()) it = e.pixels.emplace(a, peek16(a)).first;
      return it->second;
    };
    auto lt = [](u32 x, u32 y) { return static_cast<s32>(x) < static_cast<s32>(y); };
    u64& cy = e.cycles;
    u32 frac = d.fraction;
    s32 s0 = d.rows, t2 = d.t2, t5 = d.t5, s5 = d.s5;
    u32 t8 = d.anchor << 4, s6 = static_cast<u32>(d.t3) >> 1;
    u32 a3 = kRow120 + 2 * static_cast<u32>(d.start_x);
    u32 a1 = kRow120 + 640 + 2 * static_cast<u32>(d.clip_left), a2 = kRow120 + 640 + 2 * static_cast<u32>(d.clip_right);
    u32 v1 = kSpriteArea + 8, a0 = v1, gp = kSpriteArea + 9;
    const u32 t1 = static_cast<u32>(d.t1);
    cy = 16;
    for (;;) {
      // Row head.
      cy += 3;
      if (--s0 < 0) break;
      u32 v0 = a3;
      a3 -= 640, a1 -= 640, a2 -= 640, t2 -= 4096;
      cy += 7;
      if (t2 > 4095) {
        v1 = gp;
        cy += 2;
      } else {
        for (;;) {
          t2 += static_cast<s32>(s6);
          a0 = v1 + peek8(v1);
          v1 += 1;
          cy += 8;
          if (t2 > 4095) break;
          v1 = a0;
          cy += 2;
        }
        gp = v1;
        cy += 1;
      }
      cy += 3;
      if (static_cast<s32>(v1 - d.limit) >= 0) break;
      cy += 2;
      if (t5 <= 0) {
        t5 += 1, a1 += 640, a2 += 640, a3 += 640, v1 = a0;
        cy += 5;
      } else if (cy += 2, v1 != a0) {
        cy += 5;
        u32 t0 = frac;
        bool abandon = false;
        while (!abandon && v1 != a0) {
          // Skip stage.
          u32 skip = peek8(v1 + 1);
          if (d.scaled_skip) {
            t0 += skip * t1;
            skip = t0 >> 12;
            t0 &= 4095;
            cy += 5;
          }
          v0 = d.mirrored ? v0 - 2 * skip : v0 + 2 * skip;
          u32 n = peek8(v1 + 2);
          v1 += n + 3;
          cy += 6;
          // Count stage.
          bool zero = false;
          if (d.scaled_count) {
            t0 += n * t1;
            n = t0 >> 12;
            t0 &= 4095;
            cy += d.clipped ? 6 : 7;
            zero = n == 0;
          } else if (!d.clipped) {
            cy += 1;
          }
          bool skipped = false;  // the run lies wholly outside the window
          if (!zero && d.clipped && !d.mirrored) {
            cy += 3;
            if (!lt(v0, a2)) {
              abandon = true;
              cy += 1;
              break;
            }
            const u32 end = v0 + 2 * n;
            cy += 3;
            if (lt(v0, a1)) {
              cy += 3;
              if (!lt(a1, end)) {
                skipped = true, v0 = end;
              } else {
                n = (end - a1) >> 1, v0 = a1, cy += 2;
              }
            }
            if (!skipped) {
              cy += 3;
              if (lt(a2, end)) n = (a2 - v0) >> 1, cy += 3;
            }
          } else if (!zero && d.clipped) {
            cy += 3;
            if (lt(v0, a1)) {
              abandon = true;
              cy += 1;
              break;
            }
            const u32 end = v0 - 2 * n;
            cy += 3;
            if (!lt(v0, a2)) {
              cy += 3;
              v0 = a2 - 2;
              if (!lt(end, a2)) {
                skipped = true, v0 = end;
              } else {
                n = (a2 - end) >> 1, cy += 2;
              }
            }
            if (!skipped) {
              cy += 3;
              if (lt(end, a1)) n = (v0 - a1 + 2) >> 1, cy += 4;
            }
          }
          if (skipped) {
            cy += 2;
          } else {
            if (!zero) {
              // The span: border, run, border.
              const s32 dir = d.mirrored ? -2 : 2;
              px(v0 - static_cast<u32>(dir)) = quarter(px(v0 - static_cast<u32>(dir)));
              for (u32 i = 0; i < n; ++i) px(v0 + static_cast<u32>(dir) * i) = halve(px(v0 + static_cast<u32>(dir) * i));
              const u32 at = v0 + static_cast<u32>(dir) * n;
              cy += span_cycles(d.mirrored, v0, n);
              v0 = at;
            }
            px(v0) = quarter(px(v0));
            cy += (zero ? 6 : 0) + 2;
          }
          if (v1 != a0) cy += 2;
        }
      }
      // Row step.
      cy += 3;
      --s5;
      s6 = static_cast<u32>(d.t3);
      if (s5 < 0) continue;
      cy += 2;
      s6 = static_cast<u32>(d.t3) >> 1;
      if (s5 == 0) {
        const u32 fy = d.reference_y & 0xfff;
        s6 = static_cast<u32>(static_cast<s32>(static_cast<u32>(static_cast<s64>(4096 + fy) * d.t3)) >> 13);
        frac = (d.reference_x >> 4) & 0xfff;
        a3 = ((a1 >> 10) << 10) + 2 * static_cast<u32>(static_cast<s32>(d.reference_x) >> 16) - 640;
        cy += 20;
        continue;
      }
      const u32 old = t8;
      t8 += static_cast<u32>(d.s4);
      a3 += 2 * static_cast<u32>((static_cast<s32>(t8) >> 16) - (static_cast<s32>(old) >> 16));
      cy += 7;
    }
    cy += 4;
    e.fraction = frac;
    return e;
  }

  // With `entry` set, the draw runs through the renderer entry with that request instead, and
  // only the pixels are compared.
  void check(const ShadowDraw& d, const Draw* entry = nullptr) {
    pattern();
    const Expected e = model(d);
    std::vector<u16> before;
    for (u32 a = kRow120 - 40 * 640; a < kRow120 + 10 * 640; a += 2) before.push_back(peek16(a));
    load(d);
    const Result r = entry != nullptr ? draw(*entry) : run(&gen::func_88010c2c, Mode::Trampoline);
    ASSERT_FALSE(r.fault.has_value()) << std::hex << r.fault->pc;
    EXPECT_EQ(r.returned_to, kCallerRa);
    if (entry == nullptr) { EXPECT_EQ(r.cycles, e.cycles); }
    EXPECT_EQ(peek32(kSaveArea + 0x10), e.fraction);
    int wrong = 0;
    u32 i = 0;
    for (u32 a = kRow120 - 40 * 640; a < kRow120 + 10 * 640; a += 2, ++i) {
      const auto it = e.pixels.find(a);
      const u16 want = it != e.pixels.end() ? it->second : before[i];
      if (peek16(a) != want && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << (a - 0x80030000) % 640 / 2 << ", " << (a - 0x80030000) / 640 << ") is "
                      << std::hex << peek16(a) << ", expected " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(e.pixels.empty());
  }
};

// ---- Pixel operations, handler, re-anchoring ------------------------------------------------

TEST_F(ShadowRows, DarkeningOperationsOnRgb555Cases) {
  // The reference functions against the values a shadow is known to give.
  EXPECT_EQ(halve(0xffff), 0x3def);
  EXPECT_EQ(halve(0x0c63), 0x0421);
  EXPECT_EQ(halve(0x0421), 0x0000);
  EXPECT_EQ(quarter(0x7fff), 0x6318);
  EXPECT_EQ(quarter(0xffff), 0xe318);
  EXPECT_EQ(quarter(0x0c63), 0x0c63);
  // And through the span: one run pixel between two border pixels.
  Sprite s;
  s.add_row({renderer::Run{0, 1, {0}}});
  put_sprite(s);
  for (u16 p : {u16{0xffff}, u16{0x0c63}, u16{0x7fff}, u16{0x8001}}) {
    SCOPED_TRACE(p);
    for (int x = 100; x < 104; ++x) set_pixel(0, x, 120, p);
    ShadowDraw d;
    d.rows = 1;
    d.t2 = 0x1fff;  // the half step still takes the first row
    load(d);
    ASSERT_FALSE(run(&gen::func_88010c2c, Mode::Trampoline).fault.has_value());
    EXPECT_EQ(pixel(0, 100, 120), quarter(p));
    EXPECT_EQ(pixel(0, 101, 120), halve(p));
    EXPECT_EQ(pixel(0, 102, 120), quarter(p));
    EXPECT_EQ(pixel(0, 103, 120), p);
  }
}

TEST_F(ShadowRows, HandlerLoadsTheDarkeningConstantsAndEndsWithNoRowIn23Cycles) {
  ShadowDraw d;
  d.rows = 0;
  d.anchor = 0x00123456;
  d.t3 = 4097;
  load(d);
  service_everywhere();
  const Result r = run(&gen::func_88010c2c);
  EXPECT_EQ(r.cycles, 16u + 3 + 4);
  EXPECT_EQ(r.returned_to, kCallerRa);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88010c2c, 0x880113ec}));
  EXPECT_EQ(reg(Reg::t7), 0x7bde7bde7bde7bdeull);
  EXPECT_EQ(reg(Reg::s2), 0x7bde7bde00000000ull);
  EXPECT_EQ(reg(Reg::t4), 1u);
  EXPECT_EQ(reg(Reg::s1), 0x739cu);
  EXPECT_EQ(reg(Reg::fp), ~u64{7});
  EXPECT_EQ(reg(Reg::t6), kit::sx32(d.limit));
  EXPECT_EQ(reg(Reg::t8), 0x01234560u);
  EXPECT_EQ(reg(Reg::s6), 2048u);
  EXPECT_EQ(reg(Reg::s3), kit::sx32(0x88011598));
  EXPECT_EQ(reg(Reg::v0), reg(Reg::a3));
  // An anchor beyond 32767 pixels loses its top bits in the shift; t8 is sign-extended.
  d.anchor = 0x0f000000;
  load(d);
  run(&gen::func_88010c2c);
  EXPECT_EQ(reg(Reg::t8), kit::sx32(0xf0000000));
  // A mode that is no multiple of four faults at the table load.
  load(d);
  set32(Reg::s6, 6);
  const Result f = run(&gen::func_88010c2c);
  ASSERT_TRUE(f.fault.has_value());
  EXPECT_EQ(f.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(f.fault->pc, 0x88010c40u);
  EXPECT_EQ(f.fault->address, kRowRoutineTable + 6);
}

TEST_F(ShadowRows, ReanchoringSetsTheStepTheRowStartAndTheFraction) {
  struct Case {
    const char* name;
    u32 t3, ref_y, ref_x, a1;
    s32 k1;
    u32 s6, a3, fraction;
  };
  const u32 page = 0x80030000;
  const Case cases[] = {
      {"whole row", 4096, 0x5000, 164 << 16 | 0x8000, page + 8 * 640, 640, 2048, page + 7 * 640 + 328, 0x800},
      {"half row", 4096, 0x5800, 10 << 16, page + 8 * 640, 640, 3072, page + 7 * 640 + 20, 0},
      {"fraction 0xfff", 4096, 0x5fff, 10 << 16, page + 8 * 640, 640, 4095, page + 7 * 640 + 20, 0},
      {"t3 4097", 4097, 0, 10 << 16, page + 8 * 640, 640, 2048, page + 7 * 640 + 20, 0},
      {"negative x", 4096, 0, 0xfffe8000, page + 8 * 640, 640, 2048, page + 7 * 640 - 4, 0x800},
      {"page row 1", 4096, 0, 10 << 16, page + 640, 640, 2048, page - 640 + 20, 0},
      {"mirrored rows", 4096, 0, 10 << 16, page + 8 * 640 + 40, -640, 2048, page + 8 * 640 + 640 + 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kSaveArea + 4, c.ref_x);
    poke32(kSaveArea + 8, c.ref_y);
    set32(Reg::t3, c.t3);
    set32(Reg::a1, c.a1);
    set32(Reg::k1, static_cast<u32>(c.k1));
    set32(Reg::s0, 0);  // the row head then ends the draw
    service_everywhere();
    const Result r = run(&gen::func_8801134c);
    EXPECT_EQ(r.cycles, 20u + 3);
    EXPECT_EQ(r.continuation, &gen::func_88010d0c);
    EXPECT_EQ(r.service_pcs, std::vector<u32>{0x8801134c});
    EXPECT_EQ(reg32(Reg::s6), c.s6);
    EXPECT_EQ(reg32(Reg::v0), c.a3);  // the row head took the new row start
    EXPECT_EQ(peek32(kSaveArea + 0x10), c.fraction);
    EXPECT_EQ(reg32(Reg::a1), c.a1);
  }
}

// ---- Stages ---------------------------------------------------------------------------------

TEST_F(ShadowRows, ClipStagesCostTheirCyclesPathByPath) {
  // One record of count n at v0 through a clip stage, up to the jump through s7 to the next
  // record's skip stage (which leaves the function), or to the row drop.
  struct Case {
    const char* name;
    GuestFn fn;
    s32 v0, n;        // pixel column of v0, count byte
    s32 left, right;  // window
    s32 span_v0, span_n;  // the span drawn (n 0: none)
    s32 v0_after;         // column after the record (0: the row was dropped)
    u64 cycles;           // of the clip stage, then 4 for the record's end
  };
  const Case cases[] = {
      {"mirrored, row dropped", &gen::func_880114dc, 109, 3, 110, 130, 0, 0, 0, 3},
      {"mirrored, inside", &gen::func_880114dc, 120, 1, 110, 130, 120, 1, 119, 9},
      {"mirrored, left cut", &gen::func_880114dc, 110, 5, 110, 130, 110, 1, 109, 13},
      {"mirrored, right of the window", &gen::func_880114dc, 140, 5, 110, 130, 0, 0, 135, 9},
      {"mirrored, right cut", &gen::func_880114dc, 132, 5, 110, 130, 129, 3, 126, 14},
      {"mirrored, both cuts", &gen::func_880114dc, 140, 40, 110, 130, 129, 20, 109, 18},
      {"left to right, row dropped", &gen::func_8801153c, 130, 3, 110, 130, 0, 0, 0, 3},
      {"left to right, inside", &gen::func_8801153c, 120, 1, 110, 130, 120, 1, 121, 9},
      {"left to right, right cut", &gen::func_8801153c, 129, 5, 110, 130, 129, 1, 130, 12},
      {"left to right, wholly left", &gen::func_8801153c, 100, 5, 110, 130, 0, 0, 105, 9},
      {"left to right, left cut", &gen::func_8801153c, 108, 3, 110, 130, 110, 1, 111, 14},
      {"left to right, both cuts", &gen::func_8801153c, 100, 40, 110, 130, 110, 20, 130, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShadowDraw d;
    load(d);
    set(Reg::t7, 0x7bde7bde7bde7bdeull);
    set32(Reg::t4, 1);
    set32(Reg::s1, 0x739c);
    set(Reg::fp, ~u64{7});
    set32(Reg::v0, kRow120 + 2 * static_cast<u32>(c.v0));
    set32(Reg::a1, kRow120 + 2 * static_cast<u32>(c.left));
    set32(Reg::a2, kRow120 + 2 * static_cast<u32>(c.right));
    set32(Reg::s2, static_cast<u32>(c.n));
    set32(Reg::v1, kSpriteArea);
    set32(Reg::a0, kSpriteArea + 100);
    set32(Reg::s7, 0x88010798);
    const bool mirrored = c.fn == &gen::func_880114dc;
    const Result r = run(c.fn);
    if (c.v0_after == 0) {
      EXPECT_EQ(r.continuation, &gen::func_880113b4);
      EXPECT_EQ(r.cycles, c.cycles);
      continue;
    }
    EXPECT_EQ(r.continuation, &gen::func_88010798);
    EXPECT_EQ(reg32(Reg::v0), kRow120 + 2 * static_cast<u32>(c.v0_after));
    const u64 span = c.span_n != 0 ? span_cycles(mirrored, kRow120 + 2 * static_cast<u32>(c.span_v0),
                                                 static_cast<u32>(c.span_n))
                                   : 0;
    EXPECT_EQ(r.cycles, c.cycles + span + 4);
  }
}

TEST_F(ShadowRows, TheLeftCutsTrappingSubtractionsFaultOnOverflow) {
  // Mirrored: v0 in the zero page (its halfword load maps), a1 just above -2^31.
  ShadowDraw d;
  load(d);
  set32(Reg::v0, 0x100);
  set32(Reg::a1, 0x80000004);
  set32(Reg::a2, 0x200);
  set32(Reg::s2, 0x40000080);
  Result r = run(&gen::func_880114dc);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x88011514u);
  EXPECT_EQ(r.fault->address, 0u);
  EXPECT_EQ(reg32(Reg::s2), 0x40000080u);  // not written
  // Left to right: the run's end in kseg0, a1 a large positive address.
  load(d);
  set32(Reg::v0, 0x80030100);
  set32(Reg::a1, 0x7fff0000);
  set32(Reg::a2, 0x7fff1000);
  set32(Reg::s2, 1);
  r = run(&gen::func_8801153c);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x8801155cu);
  EXPECT_EQ(reg32(Reg::v0), 0x80030100u);
  EXPECT_EQ(reg32(Reg::s6), 0x80030102u);
}

// ---- Whole draws ----------------------------------------------------------------------------

TEST_F(ShadowRows, ServicePointsAndCyclesOfALongRun) {
  // One row of one record, twenty pixels from an aligned v0: three whole doublewords.
  Sprite s;
  s.add_row({renderer::Run{0, 0, std::vector<u8>(20, 0)}});
  put_sprite(s);
  ShadowDraw d;
  d.rows = 1;
  d.t2 = 0x1fff;
  load(d);
  service_everywhere();
  const Result r = run(&gen::func_88010c2c, Mode::Trampoline);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88010c2c, 0x88011464, 0x88011490, 0x880115e8, 0x880115e8, 0x8801161c,
                                             0x880113ec}));
  // Handler and row head 47, skip 6, span 1 + 6 + 4 + 5 + 3 * 6 + 5 + 6 + 2, row step 3, exit 7.
  EXPECT_EQ(r.cycles, 47u + 6 + 47 + 3 + 7);
  EXPECT_EQ(r.returned_to, kCallerRa);
}

TEST_F(ShadowRows, AJumpToTheAdditiveHandlersDelaySlotRunsItAloneAndFallsIntoTheNextHandler) {
  // The handler's function holds 0x88010cfc: a skip stage named there lands on the slot.
  Sprite s;
  s.add_row({renderer::Run{0, 3, {0}}});
  put_sprite(s);
  ShadowDraw d;
  d.rows = 1;
  d.t2 = 0x1fff;
  load(d);
  set32(Reg::s7, 0x88010cfc);
  stub(&gen::func_880123d4);
  const Result r = run(&gen::func_88010c2c, Mode::Trampoline);
  ASSERT_FALSE(r.fault.has_value());
  ASSERT_EQ(calls_of(&gen::func_880123d4).size(), 1u);
  EXPECT_EQ(calls_of(&gen::func_880123d4)[0].reg(Reg::t6), kit::sx32(d.limit - 3));  // less the skip in t9
  EXPECT_EQ(r.cycles, 16u + 31 + 1 + 3);
}

TEST_F(ShadowRows, ADrawThroughTheEntryReachesTheHandlerThroughTheModeTable) {
  // Group 0: rows to the reference row = the start row (reference y 0), so every row is drawn
  // at the half step, without slant (shear 0).
  sprite();
  mode_record(0, 0x88010c2c, 0x88011480, 0x880114ac);
  ShadowDraw d;
  d.rows = 16;
  d.s5 = 120;
  d.limit = image_end;  // at the half step the image ends before the rows do
  Draw request;
  check(d, &request);
}

TEST_F(ShadowRows, DrawsMatchTheReferencePixelByPixelAndCycleByCycle) {
  sprite();
  auto with = [](auto change) {
    ShadowDraw d;
    change(d);
    return d;
  };
  struct Case {
    const char* name;
    ShadowDraw draw;
  };
  const Case cases[] = {
      {"unscaled", with([](ShadowDraw&) {})},
      {"unscaled, odd start", with([](ShadowDraw& d) { d.start_x = 101; d.rows = 10; })},
      {"start at a doubleword's last pixel", with([](ShadowDraw& d) { d.start_x = 103; d.rows = 10; })},
      {"scaled skips and counts", with([](ShadowDraw& d) { d.scaled_skip = d.scaled_count = true; d.t1 = 6144; })},
      {"shrunk, zero widths", with([](ShadowDraw& d) {
         d.scaled_skip = d.scaled_count = true; d.t1 = 2000; d.fraction = 3000; d.rows = 10; })},
      {"y 2.0", with([](ShadowDraw& d) { d.t3 = 8192; d.rows = 12; d.start_x = 102; })},
      {"y 0.5", with([](ShadowDraw& d) { d.t3 = 2048; d.rows = 4; })},
      {"clipped", with([](ShadowDraw& d) { d.clipped = true; d.clip_left = 104; d.clip_right = 131; d.rows = 12; })},
      {"clipped, scaled", with([](ShadowDraw& d) {
         d.clipped = d.scaled_skip = d.scaled_count = true; d.t1 = 5000; d.clip_left = 107; d.clip_right = 140;
         d.rows = 12; })},
      {"mirrored", with([](ShadowDraw& d) { d.mirrored = true; d.start_x = 160; d.rows = 10; })},
      {"mirrored, odd start", with([](ShadowDraw& d) { d.mirrored = true; d.start_x = 157; d.rows = 10; })},
      {"mirrored, scaled", with([](ShadowDraw& d) {
         d.mirrored = d.scaled_skip = d.scaled_count = true; d.start_x = 160; d.t1 = 3000; d.rows = 10; })},
      {"mirrored, clipped", with([](ShadowDraw& d) {
         d.mirrored = d.clipped = true; d.start_x = 166; d.clip_left = 128; d.clip_right = 161; d.rows = 12; })},
      {"mirrored, clipped, scaled", with([](ShadowDraw& d) {
         d.mirrored = d.clipped = d.scaled_skip = d.scaled_count = true; d.start_x = 166; d.t1 = 5500;
         d.clip_left = 111; d.clip_right = 153; d.rows = 12; })},
      {"slanted to a reference row", with([](ShadowDraw& d) {
         d.s5 = 4; d.s4 = 0x8000; d.rows = 12; d.reference_x = 96 << 16 | 0x4000; d.reference_y = 0x5c00; })},
      {"slanted left, mirrored", with([](ShadowDraw& d) {
         d.mirrored = true; d.start_x = 160; d.s5 = 3; d.s4 = -0x18000; d.rows = 10; d.anchor = 160 * 4096 + 100;
         d.reference_x = 150 << 16; })},
      {"below the bottom clip", with([](ShadowDraw& d) { d.t5 = -2; d.rows = 9; d.s5 = 2; d.s4 = 0x10000; })},
      {"source limit", with([](ShadowDraw& d) { d.limit = kSpriteArea + 100; d.rows = 20; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c.draw);
  }
}

}  // namespace
