// The additive run-coded family: the handler's colour table, carry mask and plotter, the row
// loop's cycle paths and service points, the blend's saturation, and whole draws of run-coded
// sprites over a patterned page (scaled, clipped, mirrored) against a reference model.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/renderer/fixture.h"
#include "gen/vars/kernel.h"

namespace renderer_shaded_rows_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

constexpr u32 kColourTables = 0x88300000;  // the tables the directory names, 64 bytes each
constexpr u32 kRowStart = 0x80030000 + 121 * 640;  // the row below the first drawn row

// The additive blend of colour s over pixel d, channel by channel: a channel's sum above 31 is
// held at 31 and carries one into the channel above (the top one's carry lands in bit 15).
u16 additive(u16 s, u16 d) {
  u32 out = 0;
  u32 carry = 0;
  for (int k = 0; k < 3; ++k) {
    const u32 sum = ((s >> (5 * k)) & 31) + ((d >> (5 * k)) & 31) + carry;
    carry = sum > 31 ? 1 : 0;
    out |= (sum > 31 ? 31u : sum) << (5 * k);
  }
  out |= (((s >> 15) + (d >> 15) + carry) & 1) << 15;
  return static_cast<u16>(out);
}

// A draw of the family from the handler on, as the entry leaves it for the handler.
struct RunDraw {
  bool mirrored = false;
  bool clipped = false;
  bool scaled_skip = true;  // 0x8801187c / 0x88011980, else the unscaled tails
  s32 rows = 4;              // s0
  s32 t2 = 0x17ff;
  s32 t1 = 4096;
  s32 t3 = 4096;
  u32 fraction = 2048;  // renderer_save_area +0x10
  s32 start_x = 100;    // a3's column in page row 120
  s32 clip_left = 0, clip_right = 320;
  bool repeat_first = false;  // v1 at the second row, gp at the first row's first byte
};

class AdditiveRows : public RendererTest {
 protected:
  AdditiveRows() {
    // Table n: entry c = a colour that differs per table; entry 31 of table 0 has bit 15 set.
    for (u32 n = 0; n < 4; ++n) {
      poke32(kShadeTableList + 4 * n, kColourTables + 64 * n);
      for (u32 c = 0; c < 32; ++c) {
        const u16 colour = static_cast<u16>(((c * 5 + n) & 31) | ((c * 3 + 7 * n) & 31) << 5 | ((31 - c) & 31) << 10);
        poke16(kColourTables + 64 * n + 2 * c, c == 31 && n == 0 ? 0x8421 : colour);
      }
    }
    poke32(kSaveArea, kCallerRa);
    poke8(kRenderParamBytes, 0);
    poke8(kRenderParamBytes + 1, 0);
    row_routine(0, 0x88011918);
    row_routine(4, 0x88011a24);
    row_routine(8, 0x880118c0);
    row_routine(12, 0x880119c4);
  }

  // A page of varied pixels, bit 15 set in some.
  void pattern() {
    for (int y = 100; y < 130; ++y) {
      for (int x = 60; x < 150; ++x) set_pixel(0, x, y, static_cast<u16>((x * 0x9e37u + y * 0x7f4au) ^ (x * y * 0x1351u)));
    }
  }

  // The run-coded test sprite: groups with skips, zero-byte escapes, empty rows, long runs.
  void sprite() {
    Sprite s;
    s.width = 40;
    s.y_hotspot = 20;  // drawn through the entry at (100, 100): from page row 120, column 100
    s.add_raw_row({2, 0x0a, 0x13, 0, 3, 0x00, 0x27});
    s.add_raw_row({});
    s.add_raw_row({0, 0xff, 0, 0, 0x08, 0, 5, 0x01, 0x19});
    s.add_raw_row({10, 0x3a, 0x0d});
    s.add_raw_row({1, 0x07, 0x07, 0x07, 0, 2, 0xf9});
    s.add_raw_row({4, 0x20});
    s.add_raw_row({0, 0x00});
    s.add_raw_row({7, 0x5e, 0, 0, 0x66});
    for (int i = 0; i < 8; ++i) s.add_raw_row({static_cast<u8>(i), static_cast<u8>(8 * i + i % 8)});
    put_sprite(s);
  }

  // Loads the registers the entry leaves for the handler (mode record bits: +4 mirrored,
  // +8 clipped) and renderer_save_area.
  void load(const RunDraw& d) {
    const u32 mode = (d.mirrored ? 4 : 0) + (d.clipped ? 8 : 0);
    set32(Reg::s6, mode);
    set32(Reg::s2, kRowRoutineTable);
    set32(Reg::s7, d.mirrored ? (d.scaled_skip ? 0x88011980 : 0x88011994) : (d.scaled_skip ? 0x8801187c : 0x88011890));
    set32(Reg::s0, static_cast<u32>(d.rows));
    set32(Reg::t2, static_cast<u32>(d.t2));
    set32(Reg::t1, static_cast<u32>(d.t1));
    set32(Reg::t3, static_cast<u32>(d.t3));
    set32(Reg::k0, 4095);
    set32(Reg::k1, 640);
    set32(Reg::a3, 0x80030000 + 120 * 640 + 2 * static_cast<u32>(d.start_x));
    set32(Reg::a1, kRowStart + 2 * static_cast<u32>(d.clip_left));
    set32(Reg::a2, kRowStart + 2 * static_cast<u32>(d.clip_right));
    set32(Reg::v1, kSpriteArea + (d.repeat_first ? 16 : 8));
    set32(Reg::a0, kSpriteArea + (d.repeat_first ? 16 : 8));
    set32(Reg::gp, kSpriteArea + 9);
    set32(Reg::ra, kCallerRa);
    poke32(kSaveArea + 0x10, d.fraction);
  }

  // The reference: the page after the draw and the guest cycles from the handler to the return.
  struct Expected {
    std::map<u32, u16> pixels;  // every pixel written, with its final value
    u64 cycles = 0;
  };
  Expected model(const RunDraw& d) {
    Expected e;
    auto px = [&](u32 a) -> u16& {
      auto it = e.pixels.find(a);
      if (it == e.pixels.end()) it = e.pixels.emplace(a, peek16(a)).first;
      return it->second;
    };
    const u32 table = kColourTables + 64 * peek8(kRenderParamBytes);
    s32 s0 = d.rows, t2 = d.t2;
    u32 a3 = 0x80030000 + 120 * 640 + 2 * static_cast<u32>(d.start_x);
    u32 a1 = kRowStart + 2 * static_cast<u32>(d.clip_left), a2 = kRowStart + 2 * static_cast<u32>(d.clip_right);
    u32 v1 = kSpriteArea + (d.repeat_first ? 16 : 8), a0 = v1, gp = kSpriteArea + 9;
    e.cycles = 17;  // the handler
    for (;;) {
      e.cycles += 3;
      if (--s0 < 0) break;
      u32 v0 = a3;
      a3 -= 640, a1 -= 640, a2 -= 640, t2 -= 4096;
      e.cycles += 7;
      if (t2 > 4095) {
        v1 = gp;
        e.cycles += 2;
      } else {
        for (;;) {
          t2 += d.t3;
          a0 = v1 + peek8(v1);
          v1 += 1;
          e.cycles += 8;
          if (t2 > 4095) break;
          v1 = a0;
          e.cycles += 2;  // the row drop
        }
        gp = v1;
        e.cycles += 1;
      }
      e.cycles += 2;
      if (v1 == a0) continue;
      e.cycles += 5;
      u32 t0 = d.fraction;
      u32 skip = peek8(v1);
      bool row_done = false;
      while (!row_done) {
        // Skip stage and tail.
        u32 pixels = skip;
        if (d.scaled_skip) {
          t0 += skip * static_cast<u32>(d.t1);
          pixels = t0 >> 12;
          t0 &= 4095;
          e.cycles += 5;
        }
        v0 = d.mirrored ? v0 - 2 * pixels : v0 + 2 * pixels;
        u32 code = peek8(v1 + 1);
        v1 += 2;
        e.cycles += 4;
        for (;;) {
          // Run decoder and plotter.
          const u32 n = (code & 7) + 1;
          const u16 colour = peek16(table + 2 * (code >> 3));
          e.cycles += 8;
          bool abandon = false;
          u32 first = 0, count = 0;
          if (d.clipped) e.cycles += 3;
          if (d.clipped && (d.mirrored ? v0 < a1 : v0 >= a2)) {
            abandon = true;
          } else {
            t0 += n * static_cast<u32>(d.t1);
            const u32 m = t0 >> 12;
            t0 &= 4095;
            e.cycles += d.clipped ? 5 : 6;
            if (m != 0 && !d.clipped) {
              e.cycles += 1;
              first = v0, count = m;
              v0 = d.mirrored ? v0 - 2 * m : v0 + 2 * m;
            } else if (m != 0 && !d.mirrored) {
              u32 s1 = v0 + 2 * m;
              e.cycles += 4;
              if (static_cast<s32>(s1) <= static_cast<s32>(a1)) {
                v0 = s1;
                e.cycles += 2;
              } else {
                e.cycles += 6;
                if (static_cast<s32>(v0) < static_cast<s32>(a1)) v0 = a1, e.cycles += 1;
                if (static_cast<s32>(s1) > static_cast<s32>(a2)) s1 = a2, v1 = a0, e.cycles += 3;
                first = v0, count = (s1 - v0) / 2;
                v0 = s1;
              }
            } else if (m != 0) {
              u32 s1 = v0 - 2 * m;
              e.cycles += 4;
              if (static_cast<s32>(s1) >= static_cast<s32>(a2)) {
                v0 = s1;
                e.cycles += 2;
              } else {
                e.cycles += 3;
                bool empty = false;
                if (static_cast<s32>(v0) >= static_cast<s32>(a2)) {
                  v0 = a2 - 2;
                  e.cycles += 3;
                  empty = v0 == s1;
                }
                if (!empty) {
                  e.cycles += 3;
                  if (static_cast<s32>(s1) < static_cast<s32>(a1)) s1 = a1 - 2, v1 = a0, e.cycles += 3;
                  first = v0, count = (v0 - s1) / 2;
                  v0 = s1;
                }
              }
            }
          }
          if (abandon) {
            e.cycles += 1;  // 0x88011808
            row_done = true;
            break;
          }
          for (u32 i = 0; i < count; ++i) {
            u16& p = px(d.mirrored ? first - 2 * i : first + 2 * i);
            p = additive(colour, p);
            e.cycles += 11;
          }
          // Next byte.
          e.cycles += 2;
          if (v1 == a0) {
            row_done = true;
            break;
          }
          code = peek8(v1);
          v1 += 1;
          e.cycles += 2;
          if (code != 0) continue;
          skip = peek8(v1);
          e.cycles += 2;
          break;
        }
      }
    }
    e.cycles += 4;  // the common exit
    return e;
  }

  // Draws `d` from the handler and compares every pixel of the page rows around the sprite and
  // the cycles with the model.
  // With `entry` set, the draw runs through the renderer entry with that request instead, and
  // only the pixels are compared.
  void check(const RunDraw& d, const Draw* entry = nullptr) {
    pattern();
    const Expected e = model(d);
    std::vector<u16> before;
    for (u32 a = 0x80030000 + 80 * 640; a < 0x80030000 + 130 * 640; a += 2) before.push_back(peek16(a));
    load(d);
    const Result r = entry != nullptr ? draw(*entry) : run(&gen::func_88010cbc, Mode::Trampoline);
    ASSERT_FALSE(r.fault.has_value()) << std::hex << r.fault->pc;
    EXPECT_EQ(r.returned_to, kCallerRa);
    if (entry == nullptr) { EXPECT_EQ(r.cycles, e.cycles); }
    int wrong = 0;
    for (u32 a = 0x80030000 + 80 * 640, i = 0; a < 0x80030000 + 130 * 640; a += 2, ++i) {
      const auto it = e.pixels.find(a);
      const u16 want = it != e.pixels.end() ? it->second : before[i];
      if (peek16(a) != want && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << (a - 0x80030000) % 640 / 2 << ", " << (a - 0x80030000) / 640 << ") is "
                      << std::hex << peek16(a) << ", expected " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(e.pixels.empty());  // the case draws something
  }
};

// ---- Handler ------------------------------------------------------------------------------

TEST_F(AdditiveRows, HandlerPicksTheColourTableClearsTheOffsetAndEndsWithNoRowIn24Cycles) {
  struct Case {
    u8 table, offset_byte;
    u32 offset;
  };
  for (const Case c : {Case{0, 0x41, 0}, Case{2, 0xff, 0x3e}, Case{3, 0x0c, 0x0c}}) {
    SCOPED_TRACE(static_cast<int>(c.offset_byte));
    RunDraw d;
    d.rows = 0;
    load(d);
    poke8(kRenderParamBytes, c.table);
    poke8(kRenderParamBytes + 1, c.offset_byte);
    service_everywhere();
    const Result r = run(&gen::func_88010cbc);
    EXPECT_EQ(r.cycles, 24u);
    EXPECT_EQ(r.continuation, nullptr);
    EXPECT_EQ(r.returned_to, kCallerRa);
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88010cbc, 0x88011810}));
    EXPECT_EQ(reg(Reg::t6), kit::sx32(kColourTables + 64 * c.table - c.offset));
    EXPECT_EQ(reg(Reg::s4), 0x8420u);
    EXPECT_EQ(reg(Reg::s3), kit::sx32(0x88011918));
    EXPECT_EQ(reg(Reg::t9), c.offset);
    EXPECT_EQ(reg(Reg::at), kit::sx32(0x88080000));
    EXPECT_EQ(reg(Reg::s0), ~u64{0});
    EXPECT_EQ(reg(Reg::v0), reg(Reg::a3));
    EXPECT_EQ(peek8(kRenderParamBytes + 1), 0);
    EXPECT_EQ(peek8(kRenderParamBytes), c.table);
  }
}

TEST_F(AdditiveRows, HandlerTableLoadsFaultAtTheirPcs) {
  RunDraw d;
  load(d);
  poke32(kShadeTableList, 0x88300001);
  poke8(kRenderParamBytes + 1, 2);
  set32(Reg::s6, 2);  // a mode that is no multiple of 4
  Result r = run(&gen::func_88010cbc);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(r.fault->pc, 0x88010ce4u);
  EXPECT_EQ(r.fault->address, kRowRoutineTable + 2);
  // An odd table address faults at the colour load of the first run.
  set32(Reg::s6, 0);
  set32(Reg::s0, 1);
  sprite();
  r = run(&gen::func_88010cbc, Mode::Trampoline);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(r.fault->pc, 0x880118bcu);
  EXPECT_EQ(r.fault->address, 0x88300001u - 2 + 2 * (0x0a >> 3));
  EXPECT_EQ(peek8(kRenderParamBytes + 1), 0);  // cleared before the row was drawn
}

TEST_F(AdditiveRows, AColourOffsetReadsEntriesBeforeTheTable) {
  // Byte 1 = 2k: index c reads entry c - k; the first run's index 1 with k = 3 reads two
  // entries before table 1, which are entries 30 and 31 of table 0.
  sprite();
  RunDraw d;
  d.rows = 1;
  pattern();
  const u16 under = pixel(0, 102, 120);
  load(d);
  poke8(kRenderParamBytes, 1);
  poke8(kRenderParamBytes + 1, 6);
  const Result r = run(&gen::func_88010cbc, Mode::Trampoline);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(pixel(0, 102, 120), additive(peek16(kColourTables + 64 - 4), under));
}

// ---- Blend ----------------------------------------------------------------------------------

TEST_F(AdditiveRows, BlendSaturatesEachChannelAndKeepsItsCarry) {
  struct Case {
    u16 dest, colour, result;
  };
  const Case cases[] = {
      {0x001f, 0x0001, 0x003f}, {0x4000, 0x4000, 0xfc00}, {0x0108, 0x0108, 0x0210},
      {0x0210, 0x0210, 0x07ff}, {0x7c00, 0x0400, 0xfc00}, {0x7fff, 0x7fff, 0xffff},
      {0x0000, 0x8421, 0x8421}, {0x8000, 0x8000, 0x0000}, {0x3def, 0x4210, 0x7fff},
  };
  Sprite s;
  s.add_raw_row({0, 0xf8});  // one pixel of colour index 31
  put_sprite(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest);
    EXPECT_EQ(additive(c.colour, c.dest), c.result);
    poke16(kColourTables + 62, c.colour);
    set_pixel(0, 100, 120, c.dest);
    RunDraw d;
    d.rows = 1;
    d.scaled_skip = false;
    load(d);
    ASSERT_FALSE(run(&gen::func_88010cbc, Mode::Trampoline).fault.has_value());
    EXPECT_EQ(pixel(0, 100, 120), c.result);
  }
}

// ---- Row loop, skip stages, decoder ---------------------------------------------------------

TEST_F(AdditiveRows, RowLoopPathsCostTheirCyclesUpToTheJumpThroughS7) {
  // s7 names a function outside the module, so the jump leaves the row loop's function there.
  Sprite s;
  s.add_raw_row({3, 0x08});
  s.add_raw_row({});
  s.add_raw_row({});
  s.add_raw_row({5, 0x10});
  put_sprite(s);
  struct Case {
    const char* name;
    s32 t2, t3;
    u32 v1;  // the first skip byte's address
    u32 skip;
    u64 cycles;
  };
  const Case cases[] = {
      {"repeated row", 8192 + 100, 4096, kSpriteArea + 9, 3, 19},
      {"row taken", 0x17ff, 4096, kSpriteArea + 9, 3, 26},
      {"three rows dropped", 8188, 1, kSpriteArea + 14, 5, 26 + 3 * 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDraw d;
    d.t2 = c.t2;
    d.t3 = c.t3;
    load(d);
    set32(Reg::s7, 0x88010798);
    stub(&gen::func_88010798);
    const std::size_t before = calls_of(&gen::func_88010798).size();
    const Result r = run(&gen::func_8801180c, Mode::Trampoline);
    EXPECT_EQ(calls_of(&gen::func_88010798).size(), before + 1);
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(reg32(Reg::v1), c.v1);
    EXPECT_EQ(reg(Reg::t9), c.skip);
    EXPECT_EQ(reg32(Reg::t0), 2048u);
    EXPECT_EQ(reg32(Reg::v0), 0x80030000u + 120 * 640 + 200);
    EXPECT_EQ(reg32(Reg::a3), 0x80030000u + 119 * 640 + 200);
  }
  // An empty row goes back to the loop's start; then s0 runs out: 21 + 3 cycles, or 14 + 3.
  for (s32 t2 : {0x17ff, 8192 + 4096}) {
    RunDraw d;
    d.rows = 1;
    load(d);
    set32(Reg::t2, static_cast<u32>(t2));
    set32(Reg::v1, kSpriteArea + 11);  // the first empty row
    set32(Reg::gp, kSpriteArea + 12);
    set32(Reg::a0, kSpriteArea + 12);
    service_everywhere();
    const Result r = run(&gen::func_8801180c);
    EXPECT_EQ(r.cycles, t2 == 0x17ff ? 24u : 17u);
    EXPECT_EQ(r.continuation, &gen::func_88010d0c);
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801180c, 0x88011860}));
  }
}

TEST_F(AdditiveRows, SkipStagesAndDecodersScaleWithTheFraction) {
  struct Case {
    const char* name;
    GuestFn fn;
    s32 t1;
    u32 t0, skip;
    s32 moved;  // pixels v0 moves
    u32 t0_after;
    u64 cycles;
  };
  const Case cases[] = {
      {"scaled 1.0", &gen::func_8801187c, 4096, 0, 7, 7, 0, 17},
      {"half scale", &gen::func_8801187c, 2048, 0, 3, 1, 2048, 17},
      {"one and a half", &gen::func_8801187c, 6144, 0, 1, 1, 2048, 17},
      {"skip 0", &gen::func_8801187c, 6144, 1000, 0, 0, 1000, 17},
      {"unscaled", &gen::func_88011890, 2048, 5, 3, 3, 5, 12},
      {"mirrored scaled", &gen::func_88011980, 6144, 3000, 2, -3, 3000, 17},
      {"mirrored unscaled", &gen::func_88011994, 6144, 3000, 2, -2, 3000, 12},
  };
  // The skip byte, then run byte 0xff (index 31, eight pixels).
  write_bytes(kSpriteArea, {0, 0xff});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDraw d;
    load(d);
    set32(Reg::t6, kColourTables);
    set32(Reg::t1, static_cast<u32>(c.t1));
    set32(Reg::t0, c.t0);
    set32(Reg::t9, c.skip);
    set32(Reg::v1, kSpriteArea);
    set32(Reg::v0, 0x80030000 + 1000);
    set32(Reg::s3, 0x88010798);  // the plotter: leaves the functions
    const Result r = run(c.fn, Mode::Trampoline);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(reg32(Reg::v0), 0x80030000u + 1000 + 2 * static_cast<u32>(c.moved));
    EXPECT_EQ(reg32(Reg::t0), c.t0_after);
    EXPECT_EQ(reg32(Reg::v1), kSpriteArea + 2);
    EXPECT_EQ(reg(Reg::s5), 8u);
    EXPECT_EQ(ctx.lo, kit::sx32(8 * static_cast<u32>(c.t1)));
    EXPECT_EQ(reg(Reg::t9), kit::sx32(0xffff8421));  // entry 31, sign-extended
    EXPECT_EQ(r.cycles, c.cycles + 2);  // with the startup stub's jr ra
  }
}

// ---- Whole draws ----------------------------------------------------------------------------

TEST_F(AdditiveRows, DrawsMatchTheReferencePixelByPixelAndCycleByCycle) {
  sprite();
  auto with = [](auto change) {
    RunDraw d;
    change(d);
    return d;
  };
  struct Case {
    const char* name;
    RunDraw draw;
  };
  const Case cases[] = {
      {"unscaled", with([](RunDraw&) {})},
      {"unscaled skip stage", with([](RunDraw& d) { d.scaled_skip = false; d.t1 = 6144; })},
      {"x 1.5, y 2.0", with([](RunDraw& d) { d.t1 = 6144; d.t3 = 8192; d.rows = 9; })},
      {"x 0.6, y 0.5", with([](RunDraw& d) { d.t1 = 2458; d.t3 = 2048; d.rows = 6; d.fraction = 4000; })},
      {"y 0.3, rows dropped", with([](RunDraw& d) { d.t3 = 1229; d.rows = 4; d.t2 = 0x1000; })},
      {"repeated first row", with([](RunDraw& d) { d.t2 = 8192 + 2000; d.rows = 5; d.repeat_first = true; })},
      {"mirrored", with([](RunDraw& d) { d.mirrored = true; d.start_x = 140; })},
      {"mirrored, x 0.75", with([](RunDraw& d) { d.mirrored = true; d.start_x = 140; d.t1 = 3072; d.rows = 8; })},
      {"clipped both sides", with([](RunDraw& d) { d.clipped = true; d.clip_left = 104; d.clip_right = 118; d.rows = 8; })},
      {"clipped, x 1.25", with([](RunDraw& d) {
         d.clipped = true; d.t1 = 5120; d.clip_left = 103; d.clip_right = 131; d.rows = 8; d.fraction = 100; })},
      {"clipped, most runs left of the window", with([](RunDraw& d) { d.clipped = true; d.clip_left = 125; d.clip_right = 140; d.rows = 8; })},
      {"mirrored clipped both sides", with([](RunDraw& d) {
         d.mirrored = true; d.clipped = true; d.start_x = 140; d.clip_left = 115; d.clip_right = 131; d.rows = 8; })},
      {"mirrored clipped, start past the right", with([](RunDraw& d) {
         d.mirrored = true; d.clipped = true; d.start_x = 140; d.clip_left = 100; d.clip_right = 133; d.rows = 8;
         d.t1 = 5000; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c.draw);
  }
}

TEST_F(AdditiveRows, DrawsThroughTheEntryReachTheHandlerThroughTheModeTable) {
  sprite();
  mode_record(0, 0x88010cbc, 0x8801187c, 0x88011980);
  RunDraw d;
  d.rows = 16;
  Draw request;
  check(d, &request);
  // Mirrored: the start column is the anchor's, the fraction 2047.
  d.mirrored = true;
  d.fraction = 2047;
  request.step = -2;
  check(d, &request);
}

TEST_F(AdditiveRows, ServicePointsOfAOneRunRow) {
  Sprite s;
  s.add_raw_row({1, 0x02});  // three pixels
  put_sprite(s);
  RunDraw d;
  d.rows = 1;
  load(d);
  service_everywhere();
  const Result r = run(&gen::func_88010cbc, Mode::Trampoline);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88010cbc, 0x88011874, 0x880118a0, 0x880118b8, 0x88011958,
                                             0x88011958, 0x8801180c, 0x88010d0c}));
  // 17 + 26 + 9 (skip) + 8 (decoder) + 7 + 33 (plotter) + 2 (row end) + 3 + 4 (exit)
  EXPECT_EQ(r.cycles, 109u);
}

}  // namespace
