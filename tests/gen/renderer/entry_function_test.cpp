// The renderer entry as one function: every record of a full set of synthetic renderer tables
// drawn through the entry and, for comparison, through the separate functions of the handlers
// and row code (pixels, registers, memory and cycles must agree); the bound check of its
// register jumps; and shaded sprites drawn through the entry against a model of their format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "gen/renderer/code.h"
#include "tests/gen/renderer/fixture.h"
#include "tests/synthetic/renderer_tables.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace renderer_entry_function_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

constexpr u32 kShadeTables = 0x88300000;  // colours for shade tables 0 to 3 and the shifts below them
constexpr u32 kShadedImage = kSpriteArea + 0x1000;
constexpr int kPageBytes = 240 * 640;

// Whether a handler's draw runs to the common exit inside the entry's function.
bool held_to_the_end(u32 handler) { return handler == 0x88010c14 || handler == 0x88010c2c || handler == 0x88010cbc; }

// What one draw left behind.
struct Outcome {
  Result result;
  std::vector<u8> page;
  std::vector<u8> save_area;
  u8 shade_shift = 0;
  u64 gpr[32] = {};
  u64 hi = 0, lo = 0;
};

class EntryFunction : public RendererTest {
 protected:
  EntryFunction() {
    tables();
    colours(palette());
    for (u32 i = 0; i < 0x300; ++i) poke16(kShadeTables + 2 * i, static_cast<u16>((i * 0x2b5u) ^ (i << 9) ^ 0x4210u));
    for (u32 n = 0; n < 4; ++n) poke32(kShadeTableList + 4 * n, kShadeTables + 0x80 + 0x100 * n);
    // The darkened silhouette stops at the image's end.
    poke32(kRenderParamWord, kSpriteArea + static_cast<u32>(plain_sprite().encode().size()));
    put_sprite(plain_sprite());
    put_sprite(shaded_sprite(), kShadedImage);
  }

  static std::vector<u16> palette() {
    std::vector<u16> p(128);
    for (u32 i = 0; i < 128; ++i) p[i] = static_cast<u16>(0x8000u * (i & 1) + i * 0x0123u % 0x7fff);
    return p;
  }

  void tables() {
    pixel_ops(0x88010d78, 0x88010d8c, 0x88010da8);
    magnify_plotters({0, 0x88011be4, 0x88011c20, 0x88011c60, 0x88011ca4, 0, 0x88011cec, 0x88011d28, 0x88011d68,
                      0x88011dac});
    for (u32 n = 0; n < 12; ++n) {
      const synthetic::DrawModeRecord& rec = synthetic::kDrawModeRecords[n];
      mode_record(16 * n, rec.handler, rec.word1, rec.word2);
      for (u32 k = 0; k < 4; ++k) row_routine(16 * n + 4 * k, rec.rows[k]);
    }
  }

  // SpriteRows of 24 columns: runs with every edge code, skips, an empty row.
  static Sprite plain_sprite() {
    static const u8 ops[8] = {0x00, 0x02, 0x10, 0x22, 0x34, 0x16, 0x3e, 0x01};
    Sprite s;
    s.x_hotspot = 12;
    s.width = 24;
    for (int i = 0; i < 14; ++i) {
      if (i == 6) {
        s.add_row({});
        continue;
      }
      auto pixels = [&](int count, int seed) {
        std::vector<u8> p;
        for (int j = 0; j < count; ++j) p.push_back(static_cast<u8>((2 * (seed + 7 * j)) & 0xfe));
        return p;
      };
      std::vector<renderer::Run> runs = {{ops[i % 8], static_cast<u8>(i % 3), pixels(3 + i % 5, i)},
                               {ops[(i + 3) % 8], static_cast<u8>(1 + i % 2), pixels(2 + i % 4, 3 * i)}};
      if (i % 2 == 0) runs.push_back({ops[(i + 5) % 8], 1, pixels(2, i + 9)});
      s.add_row(runs);
    }
    return s;
  }

  // ShadedSpriteRows of up to 24 columns: runs, gaps, colour 0 after a skip, an empty row.
  static Sprite shaded_sprite() {
    Sprite s;
    s.x_hotspot = 12;
    s.width = 24;
    s.add_raw_row({0x02, 0x21, 0x13, 0x00, 0x01, 0x0f, 0x21});
    s.add_raw_row({0x00, 0x00});
    s.add_raw_row({});
    s.add_raw_row({0x03, 0xff, 0x07, 0x00, 0x00, 0x00, 0x30});
    for (int i = 0; i < 9; ++i) {
      s.add_raw_row({static_cast<u8>(i % 4), static_cast<u8>(8 * i + 1 + i % 7), static_cast<u8>(0xf8 - 8 * i + i % 3),
                     0x00, static_cast<u8>(i % 3), static_cast<u8>(0x40 + 8 * i)});
    }
    return s;
  }

  // The same guest state before each of the two draws of a comparison.
  void prepare(const Draw& d, u8 shade_table, u8 shade_shift) {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) set_pixel(0, x, y, static_cast<u16>((x * 0x9e37u + y * 0x7f4au) ^ (x * y * 0x1351u)));
    }
    for (u32 i = 0; i < 20; i += 4) poke32(kSaveArea + i, 0x11111111u * (i + 1));
    poke8(kRenderParamBytes, shade_table);
    poke8(kRenderParamBytes + 1, shade_shift);
    for (int i = 1; i < 32; ++i) set(static_cast<Reg>(i), 0x5a5a5a5a00000000ull + 0x01010101u * i);
    ctx.hi = 0x1234;
    ctx.lo = 0x5678;
    load(d);
    before_ = read_bytes(kPage[0], kPageBytes);
  }

  Outcome outcome(const Result& r) {
    Outcome o;
    o.result = r;
    o.page = read_bytes(kPage[0], kPageBytes);
    o.save_area = read_bytes(kSaveArea, 20);
    o.shade_shift = peek8(kRenderParamBytes + 1);
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), o.gpr);
    o.hi = ctx.hi;
    o.lo = ctx.lo;
    return o;
  }

  // The draw through the entry alone, then the continuation it left (if any) with its own.
  Outcome through_entry(const Draw& d, u8 shade_table, u8 shade_shift, GuestFn* left_in) {
    prepare(d, shade_table, shade_shift);
    const int depth = ctx.depth;
    Result r = run(&gen::func_880107a8);
    *left_in = r.continuation;
    if (r.continuation != nullptr && !r.fault) {
      ctx.continuation = nullptr;
      const Result rest = run(r.continuation, Mode::Trampoline);
      r.cycles += rest.cycles;
      r.fault = rest.fault;
      r.returned_to = rest.returned_to;
    }
    EXPECT_EQ(ctx.depth, depth);
    return outcome(r);
  }

  // The same draw with the set-up stopped at the mode dispatch (a handler word equal to the
  // caller's ra returns from there), then the handler's own function with its continuations.
  Outcome through_inner_entries(const Draw& d, u8 shade_table, u8 shade_shift) {
    prepare(d, shade_table, shade_shift);
    for (u32 n = 0; n < 12; ++n) poke32(kDrawModeTable + 16 * n, kCallerRa);
    Result r = run(&gen::func_880107a8);
    tables();
    EXPECT_EQ(reg32(Reg::s3), kCallerRa) << "the draw did not reach the mode dispatch";
    const u32 handler = peek32(kDrawModeTable + (reg32(Reg::s6) & 0xff0));
    set32(Reg::s3, handler);
    const GuestFn fn = lookup_function(handler);
    EXPECT_NE(fn, nullptr);
    const Result rest = run(fn, Mode::Trampoline);
    r.cycles += rest.cycles;
    r.fault = rest.fault;
    r.returned_to = rest.returned_to;
    return outcome(r);
  }

  std::vector<u8> before_;  // the page as prepare() left it
  std::vector<u32> stop_at_;  // service points at which a draw is stopped (by a trap fault)

  void service_point(Context& c, u32 pc) override {
    RendererTest::service_point(c, pc);
    for (u32 stop : stop_at_) {
      if (pc == stop) raise_fault(c, Fault::Trap, pc, 0);
    }
  }

  static void expect_same(const Outcome& a, const Outcome& b, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.result.cycles, b.result.cycles);
    ASSERT_EQ(a.result.fault.has_value(), b.result.fault.has_value());
    if (a.result.fault) {
      EXPECT_EQ(a.result.fault->kind, b.result.fault->kind);
      EXPECT_EQ(a.result.fault->pc, b.result.fault->pc);
      EXPECT_EQ(a.result.fault->address, b.result.fault->address);
    } else {
      EXPECT_EQ(a.result.returned_to, b.result.returned_to);
    }
    for (int i = 0; i < kPageBytes; i += 2) {
      if (a.page[i] != b.page[i] || a.page[i + 1] != b.page[i + 1]) {
        ADD_FAILURE() << "first differing pixel: x " << (i % 640) / 2 << ", y " << i / 640;
        break;
      }
    }
    EXPECT_EQ(a.save_area, b.save_area);
    EXPECT_EQ(a.shade_shift, b.shade_shift);
    EXPECT_TRUE(same_registers(a.gpr, b.gpr));
    EXPECT_EQ(a.hi, b.hi);
    EXPECT_EQ(a.lo, b.lo);
  }
};

// ---- Every record of the tables, through the entry and through the inner entries --------------

TEST_F(EntryFunction, EveryDrawModeMatchesTheSameDrawThroughTheInnerEntries) {
  const s32 x_scales[] = {4096, 2048, 6144, 24576};
  const s32 y_scales[] = {4096, 2560, 6144};
  int index = 0;
  for (s32 group : {0, 48, 96, 144}) {
    for (s32 x_scale : x_scales) {
      for (bool mirrored : {false, true}) {
        for (bool clipped : {false, true}) {
          Draw d;
          d.image = group == 96 ? kShadedImage : kSpriteArea;
          d.x = 160;
          d.y = 150;
          d.x_frac = 77 * index % 256;
          d.y_frac = 131 * index % 256;
          d.x_scale = x_scale;
          d.y_scale = y_scales[index % 3];
          d.step = mirrored ? -2 : 2;
          d.mode = group;
          // The sheared group as the fighters' shadows draw it: slanted by about a pixel per row.
          d.shear = group == 48 ? -61440 : 0;
          if (clipped) {
            // The window cuts both sides of the image and its bottom rows.
            const s32 half = 12 * x_scale / 4096;
            d.clip_left = d.x - half / 2;
            d.clip_right = d.x + half / 2;
            d.clip_bottom = d.y - 2;
          }
          ++index;
          const u8 shift = static_cast<u8>(2 * (index % 5));
          GuestFn left_in = nullptr;
          const Outcome a = through_entry(d, static_cast<u8>(index % 4), shift, &left_in);
          const Outcome b = through_inner_entries(d, static_cast<u8>(index % 4), shift);
          const u32 handler = synthetic::kDrawModeRecords[(group + (x_scale > 4096 ? 16 : x_scale < 4096 ? 32 : 0)) / 16].handler;
          const std::string what = "group " + std::to_string(group) + ", x scale " + std::to_string(x_scale) +
                                   (mirrored ? ", mirrored" : "") + (clipped ? ", clipped" : "");
          EXPECT_FALSE(a.result.fault.has_value()) << what;
          EXPECT_EQ(a.result.returned_to, kCallerRa) << what;
          // The plain, darkening and shaded draws never leave the function; the others do.
          EXPECT_EQ(left_in == nullptr, held_to_the_end(handler)) << what;
          expect_same(a, b, what);
          if (!clipped) {
            EXPECT_NE(a.page, before_) << what << ": nothing drawn";
          }
        }
      }
    }
  }
}

TEST_F(EntryFunction, UpsideDownAndModeOneDrawsMatchTheInnerEntries) {
  struct Case {
    const char* name;
    s32 mode, stride, x_scale, y_scale;
    u32 image;
  };
  const Case cases[] = {
      {"plain upside down", 0, -640, 4096, 4096, kSpriteArea},
      {"darkening upside down, reduced", 1, -640, 3000, 2048, kSpriteArea},
      {"shaded upside down, magnified", 96, -640, 9000, 6144, kShadedImage},
      {"mode 1 without shear", 1, 640, 4096, 3000, kSpriteArea},
  };
  for (const Case& c : cases) {
    Draw d;
    d.image = c.image;
    d.x = 40;
    d.y = 60;
    d.mode = c.mode;
    d.stride = c.stride;
    d.x_scale = c.x_scale;
    d.y_scale = c.y_scale;
    d.reference_y = c.mode == 1 ? 0x7fffffff : 0;
    GuestFn left_in = nullptr;
    const Outcome a = through_entry(d, 1, 4, &left_in);
    const Outcome b = through_inner_entries(d, 1, 4);
    EXPECT_EQ(left_in, nullptr) << c.name;
    expect_same(a, b, c.name);
  }
}

// Each of the 29 targets of the mode dispatch as a record's handler lands on the function's own
// copy, which behaves as the target's own function: the same pixels, registers, cycles or fault.
// A skip step as handler jumps to s3, which holds the skip step itself, and so walks through
// memory without end: those draws are stopped at that jump, both ways alike.
TEST_F(EntryFunction, EveryModeDispatchTargetBehavesAsItsOwnFunction) {
  stop_at_ = {0x88011490, 0x880114bc, 0x880118b8, 0x880119bc};
  for (u32 target : gen::renderer::kModeTargets) {
    Draw d;
    d.x = 100 + static_cast<s32>(target % 64);
    tables();
    poke32(kDrawModeTable, target);
    GuestFn left_in = nullptr;
    service_everywhere();
    const Outcome a = through_entry(d, 0, 0, &left_in);
    // The reference: the set-up stopped at the dispatch, then the target's own function.
    prepare(d, 0, 0);
    poke32(kDrawModeTable, kCallerRa);
    Result r = run(&gen::func_880107a8);
    poke32(kDrawModeTable, target);
    set32(Reg::s3, target);
    const Result rest = run(lookup_function(target), Mode::Trampoline);
    r.cycles += rest.cycles;
    r.fault = rest.fault;
    r.returned_to = rest.returned_to;
    expect_same(a, outcome(r), "target " + std::to_string(target));
  }
}

// ---- The bound check of the register jumps ---------------------------------------------------

TEST_F(EntryFunction, RegisterJumpsLandOnlyOnMembersAndLeaveThroughTheIndirectJumpOtherwise) {
  // The register jumps and the table word each takes its target from.
  struct Site {
    const char* name;
    u32 jr_pc;
    u32 word;   // the table word that the jump's register comes from
    s32 mode;   // the caller's group
    u32 image;
  };
  const Site sites[] = {
      {"mode dispatch", 0x88010c0c, kDrawModeTable, 0, kSpriteArea},
      {"plain row loop, s3", 0x88010d70, kRowRoutineTable, 0, kSpriteArea},
      {"darkening row loop, s7", 0x88011464, kDrawModeTable + 48 + 4, 48, kSpriteArea},
      {"darkening skip step, s3", 0x88011490, kRowRoutineTable + 48, 48, kSpriteArea},
      {"shaded row loop, s7", 0x88011874, kDrawModeTable + 96 + 4, 96, kShadedImage},
      {"shaded run set-up, s3", 0x880118b8, kRowRoutineTable + 96, 96, kShadedImage},
  };
  enum class Ends { Continuation, Fault, Return };
  struct Target {
    u32 address;
    Ends ends;
    GuestFn continuation;
  };
  const Target targets[] = {
      {0x88011de8, Ends::Continuation, &gen::func_88011de8},  // one word past the range
      {0x88011b30, Ends::Continuation, &gen::func_88011b30},  // a non-member inside it
      {0x88010798, Ends::Continuation, &gen::func_88010798},  // below it
      {0x880107a6, Ends::Fault, nullptr},                     // misaligned
      {0x88011b34, Ends::Fault, nullptr},                     // a non-member without a function
      {kCallerRa, Ends::Return, nullptr},                     // the entry's return address
  };
  for (const Site& site : sites) {
    for (const Target& t : targets) {
      const std::string what = std::string(site.name) + ", target " + std::to_string(t.address);
      tables();
      Draw d;
      d.image = site.image;
      d.mode = site.mode;
      prepare(d, 0, 0);
      poke32(site.word, t.address);
      service_everywhere();
      const Result r = run(&gen::func_880107a8);
      ctx.continuation = nullptr;
      ASSERT_FALSE(r.service_pcs.empty()) << what;
      EXPECT_EQ(r.service_pcs.back(), site.jr_pc) << what;
      switch (t.ends) {
        case Ends::Continuation:
          EXPECT_FALSE(r.fault.has_value()) << what;
          EXPECT_EQ(r.continuation, t.continuation) << what;
          break;
        case Ends::Fault:
          ASSERT_TRUE(r.fault.has_value()) << what;
          EXPECT_EQ(r.fault->kind, Fault::Unsupported) << what;
          EXPECT_EQ(r.fault->pc, site.jr_pc) << what;
          EXPECT_EQ(r.fault->address, t.address) << what;
          break;
        case Ends::Return:
          EXPECT_FALSE(r.fault.has_value()) << what;
          EXPECT_EQ(r.continuation, nullptr) << what;
          EXPECT_EQ(r.returned_to, kCallerRa) << what;
          break;
      }
      board.next = ~u64{0};
    }
  }
}

TEST_F(EntryFunction, APixelOperationReachedByARowRoutineJumpReturnsFromTheWholeFunction) {
  // The registers at the row loop's jump: a row routine equal to the caller's ra returns there.
  row_routine(0, kCallerRa);
  Draw d;
  prepare(d, 0, 0);
  const Result at_jump = run(&gen::func_880107a8);
  ASSERT_EQ(at_jump.returned_to, kCallerRa);
  const u32 s = reg32(Reg::t9) & 0xffff, p = reg32(Reg::fp) & 0xffff;

  row_routine(0, 0x88010da8);
  prepare(d, 0, 0);
  const Result r = run(&gen::func_880107a8);
  EXPECT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.continuation, nullptr);
  EXPECT_EQ(r.returned_to, kCallerRa);
  EXPECT_EQ(reg32(Reg::fp), s - ((s & 0x739c) >> 2) + ((p & 0x739c) >> 2));
  EXPECT_EQ(r.cycles, at_jump.cycles + 7);
}

// ---- Shaded rows through the entry, against a model of the format -----------------------------

// The sum of shade colour c into pixel p as the guest's span stage forms it: each channel held
// at 31 when it carries out, the carry going on into the channel above (and into bit 15).
u16 shade_add(u16 p, u16 c) {
  u32 out = 0, carry = 0;
  for (int k = 0; k < 3; ++k) {
    const u32 sum = ((p >> (5 * k)) & 31) + ((c >> (5 * k)) & 31) + carry;
    carry = sum > 31;
    out |= (sum > 31 ? 31u : sum) << (5 * k);
  }
  return static_cast<u16>(out | ((((p >> 15) + (c >> 15) + carry) & 1) << 15));
}

class ShadedThroughEntry : public EntryFunction {
 protected:
  // The page after drawing `rows` (raw ShadedSpriteRows, bottom first) from the start column
  // `column` with fraction `fraction`, row `row` upward, as the format defines the drawing.
  void model(std::vector<std::vector<u16>>& page, const std::vector<std::vector<u8>>& rows, int column, u32 fraction,
             int row, s32 sx, bool mirrored, u32 table) {
    const int dir = mirrored ? -1 : 1;
    for (std::size_t y = 0; y < rows.size(); ++y) {
      const std::vector<u8>& b = rows[y];
      if (b.empty()) continue;
      int p = column;
      u32 f = fraction;
      auto advance = [&](u32 amount) {
        const u32 t = amount * static_cast<u32>(sx) + f;
        f = t & 0xfff;
        return static_cast<int>(t >> 12);
      };
      std::size_t i = 0;
      p += dir * advance(b[i++]);
      u8 run = b[i++];
      for (;;) {
        const int w = advance((run & 7u) + 1);
        const u16 colour = peek16(table + 2 * (run >> 3));
        for (int k = 0; k < w; ++k, p += dir) {
          u16& px = page[static_cast<std::size_t>(row) - y][static_cast<std::size_t>(p)];
          px = shade_add(px, colour);
        }
        if (i == b.size()) break;
        run = b[i++];
        if (run == 0) {
          p += dir * advance(b[i++]);
          run = b[i++];
        }
      }
    }
  }

  std::vector<std::vector<u16>> whole_page() { return window(0, 0, 0, 320, 240); }
};

TEST_F(ShadedThroughEntry, RowsAddTheirShadeColoursAsTheFormatDefines) {
  struct Case {
    const char* name;
    s32 x_scale;
    bool mirrored;
    u8 table, shift;
  };
  const Case cases[] = {
      {"as stored", 4096, false, 0, 0},
      {"mirrored, table 2", 4096, true, 2, 0},
      {"shift 6 reads three entries lower", 4096, false, 1, 6},
      {"odd shift bits are dropped", 4096, true, 3, 0xc7},
      {"half width: one-pixel runs cover 0 or 1 pixels", 2048, false, 0, 2},
      {"half width, mirrored", 2048, true, 1, 0},
      {"x scale 1.75", 7168, false, 2, 4},
      {"x scale 2.5, mirrored", 10240, true, 3, 8},
  };
  Sprite s = shaded_sprite();
  s.x_hotspot = 0;
  put_sprite(s, kShadedImage);
  for (const Case& c : cases) {
    Draw d;
    d.image = kShadedImage;
    d.x = 150;
    d.y = 100;
    d.mode = 96;
    d.x_scale = c.x_scale;
    d.step = c.mirrored ? -2 : 2;
    prepare(d, c.table, c.shift);
    std::vector<std::vector<u16>> expected = whole_page();
    // Start column 150 with the half pixel of the rounding as fraction (0xfff less it mirrored).
    const u32 table = peek32(kShadeTableList + 4 * c.table) - (c.shift & 0x3eu);
    model(expected, s.rows, 150, c.mirrored ? 2047 : 2048, 100, c.x_scale, c.mirrored, table);
    const Result r = run(&gen::func_880107a8);
    EXPECT_FALSE(r.fault.has_value()) << c.name;
    EXPECT_EQ(r.continuation, nullptr) << c.name;
    EXPECT_EQ(r.returned_to, kCallerRa) << c.name;
    EXPECT_EQ(whole_page(), expected) << c.name;
    EXPECT_EQ(peek8(kRenderParamBytes), c.table) << c.name;
    EXPECT_EQ(peek8(kRenderParamBytes + 1), 0) << c.name;
  }
}

TEST_F(ShadedThroughEntry, TheWorkedExampleRowAndAnEmptyRow) {
  Sprite s;
  s.add_raw_row({0x02, 0x21, 0x13, 0x00, 0x01, 0x0f, 0x21});
  s.add_raw_row({});
  s.width = 19;
  put_sprite(s, kShadedImage);
  Draw d;
  d.image = kShadedImage;
  d.x = 40;
  d.y = 30;
  d.mode = 96;
  prepare(d, 0, 0);
  fill_page(0, 0x0421);
  const u32 table = peek32(kShadeTableList);
  const u16 c4 = peek16(table + 8), c2 = peek16(table + 4), c1 = peek16(table + 2);
  const Result r = run(&gen::func_880107a8);
  EXPECT_FALSE(r.fault.has_value());
  const u16 base = 0x0421;
  const std::vector<u16> expected = {base, base, shade_add(base, c4), shade_add(base, c4), shade_add(base, c2),
                                     shade_add(base, c2), shade_add(base, c2), shade_add(base, c2), base,
                                     shade_add(base, c1), shade_add(base, c1), shade_add(base, c1), shade_add(base, c1),
                                     shade_add(base, c1), shade_add(base, c1), shade_add(base, c1), shade_add(base, c1),
                                     shade_add(base, c4), shade_add(base, c4), base};
  EXPECT_EQ(window(0, 40, 30, 20, 1)[0], expected);
  // The row above (the empty one) and the rows around are untouched.
  for (int y : {28, 29, 31}) EXPECT_EQ(window(0, 38, y, 24, 1)[0], std::vector<u16>(24, base)) << y;
}

TEST_F(ShadedThroughEntry, ASecondDrawWithoutANewShiftUsesShiftZero) {
  Sprite s;
  s.add_raw_row({0x00, 0x1f});  // 8 pixels of colour 3
  s.width = 8;
  put_sprite(s, kShadedImage);
  Draw d;
  d.image = kShadedImage;
  d.mode = 96;
  prepare(d, 1, 4);
  fill_page(0, 0);
  const u32 table = peek32(kShadeTableList + 4);
  ASSERT_FALSE(run(&gen::func_880107a8).fault.has_value());
  EXPECT_EQ(pixel(0, 100, 100), peek16(table - 4 + 6));
  EXPECT_EQ(peek8(kRenderParamBytes + 1), 0);
  d.y = 90;
  load(d);
  ASSERT_FALSE(run(&gen::func_880107a8).fault.has_value());
  EXPECT_EQ(pixel(0, 100, 90), peek16(table + 6));
  EXPECT_EQ(peek8(kRenderParamBytes), 1);
}

}  // namespace
