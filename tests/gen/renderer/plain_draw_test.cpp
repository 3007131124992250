// Whole draws of the plain rows: synthetic sprites drawn from the plain handler (and through the
// renderer entry) into a framebuffer page, every pixel compared with a reference model and the
// guest cycles with the sum of the paths taken.
#include <gtest/gtest.h>

#include <string>

#include "gen/functions.h"
#include "tests/gen/harness/service_sweep.h"
#include "tests/gen/renderer/fixture.h"
#include "tests/gen/renderer/plain_model.h"

namespace renderer_plain_draw_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;
using namespace vt::harness::renderer::plain;

// 128 colours with every channel value and bit 15 set in some of them.
std::vector<u16> test_colours() {
  std::vector<u16> table;
  for (int i = 0; i < 128; ++i) table.push_back(static_cast<u16>((i * 0x2e5b + 0x0421) ^ (i % 3 == 0 ? 0x8000 : 0)));
  return table;
}

// A run of `count` pixel bytes starting at colour `first` (even byte offsets).
std::vector<u8> pixels(int count, int first = 2) {
  std::vector<u8> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<u8>(((first / 2 + i * 5) % 128) * 2));
  return bytes;
}

// Edge codes in an op byte, with bits 3, 6 and 7 (which the stages do not read) set as well; bit 0
// stays clear so that a record of no pixels, which takes the next op byte as its first colour
// byte, has an even one.
constexpr u8 op(int lead, int trail) { return static_cast<u8>(0xc8 | (lead << 1) | (trail << 4)); }

class PlainDraw : public RendererTest {
 protected:
  PlainDraw() {
    typical_tables();
    colours(test_colours());
  }

  // The page's contents before a draw: a pattern that differs at every pixel, or one that is
  // symmetric about column `axis` when `axis` is not negative.
  static u16 background(int index, int axis = -1) {
    const int y = index / kRowPixels, x = index % kRowPixels;
    const int column = axis < 0 ? x : (x > axis ? x - axis : axis - x);
    return static_cast<u16>((y * 0x1357 + column * 0x0b3d) ^ (column % 5 == 0 ? 0x8000 : 0));
  }
  void fill(int axis = -1) {
    for (int i = 0; i < kModelPixels; ++i) poke16(kPage[0] + 2 * static_cast<u32>(i), background(i, axis));
  }
  std::vector<u16> page() {
    std::vector<u16> p;
    for (int i = 0; i < kModelPixels; ++i) p.push_back(peek16(kPage[0] + 2 * static_cast<u32>(i)));
    return p;
  }

  Model model(const Sprite& sprite, const Geometry& g, int axis = -1) {
    Model m;
    for (int i = 0; i < kModelPixels; ++i) m.page.push_back(background(i, axis));
    m.colours = test_colours();
    m.draw(sprite.encode(), 8, g);
    return m;
  }

  // The registers that the entry leaves for the plain handler, for geometry `g`.
  Result draw_from_handler(const Sprite& sprite, const Geometry& g, int axis = -1) {
    fill(axis);
    put_sprite(sprite);
    const int row = g.origin / kRowPixels;
    set32(Reg::s2, kRowRoutineTable);
    set32(Reg::s6, static_cast<u32>(g.mode));
    set32(Reg::s7, g.mirrored() ? 0x8801111c : 0x88010e4c);
    set32(Reg::k0, 4095);
    set32(Reg::k1, kPitch);
    set32(Reg::a3, kPage[0] + 2 * static_cast<u32>(g.origin));
    set32(Reg::a1, kPage[0] + 2 * static_cast<u32>((row + 1) * kRowPixels + g.clip_left));
    set32(Reg::a2, kPage[0] + 2 * static_cast<u32>((row + 1) * kRowPixels + g.clip_right));
    set32(Reg::v1, kSpriteArea + 8);
    set32(Reg::a0, kSpriteArea + 8);
    set32(Reg::gp, 0);
    set32(Reg::s0, static_cast<u32>(g.rows));
    set32(Reg::t2, static_cast<u32>(g.t2));
    set32(Reg::t3, static_cast<u32>(g.t3));
    set32(Reg::t4, static_cast<u32>(g.t4));
    set32(Reg::t5, 1);
    set32(Reg::t1, 4096);
    set32(Reg::ra, kCallerRa);
    poke32(kSaveArea, kCallerRa);
    return run(&gen::func_88010c14, Mode::Trampoline);
  }

  // Every pixel of the page against the model's.
  ::testing::AssertionResult same_page(const std::vector<u16>& expected) {
    const std::vector<u16> actual = page();
    for (int i = 0; i < kModelPixels; ++i) {
      if (actual[i] != expected[i]) {
        return ::testing::AssertionFailure() << "pixel " << i % kRowPixels << "," << i / kRowPixels << ": expected "
                                             << std::hex << expected[i] << ", got " << actual[i];
      }
    }
    return ::testing::AssertionSuccess();
  }
};

struct DrawCase {
  const char* name;
  Sprite sprite;
  Geometry geometry;
};

// A sprite of rows that exercise the span: chunks of every kind, edge operations, skips,
// records without skip between them, a record of no pixels and rows without records.
Sprite mixed_sprite() {
  Sprite s;
  s.add_row({{op(1, 0), 3, pixels(5)}, {op(0, 2), 0, pixels(1, 40)}, {op(3, 3), 2, pixels(31, 8)}});
  s.add_row({});
  s.add_row({{op(2, 1), 0, pixels(32, 100)}, {op(1, 1), 1, pixels(33, 6)}});
  s.add_row({{0, 7, pixels(64, 30)}});
  s.add_row({{op(1, 3), 4, {}}, {op(2, 2), 0, pixels(2, 70)}});
  s.add_row({});
  s.add_row({{op(3, 1), 0, pixels(3, 20)}, {0, 0, pixels(4, 44)}, {op(0, 1), 5, pixels(7, 90)}});
  return s;
}

// A sprite of the longest record that a row can hold, 251 pixels in eight chunks.
Sprite wide_sprite() {
  Sprite s;
  s.add_row({{op(1, 2), 2, pixels(251, 12)}});
  s.add_row({{op(3, 0), 30, pixels(100, 50)}});
  return s;
}

// Rows of 12 to 40 pixels that the clip cuts on either side, with edges at the cuts.
Sprite clip_sprite() {
  Sprite s;
  for (int row = 0; row < 14; ++row) {
    s.add_row({{op(1, 2), static_cast<u8>(row), pixels(6 + row, 2 * row)}, {op(3, 1), 1, pixels(4, 60)},
               // A last record of no pixels takes the next row's (odd) length byte as its
               // leading colour byte: it has no leading edge here.
               row % 3 == 0 ? Run{op(0, 3), 0, {}} : Run{op(2, 3), 0, pixels(9, 80)}});
  }
  return s;
}

Geometry at(int mode, int x, int y, int rows, s32 t3 = 4096, s32 t2 = 8191) {
  Geometry g;
  g.mode = mode;
  g.origin = y * kRowPixels + x;
  g.rows = rows;
  g.t3 = t3;
  g.t2 = t2;
  g.t4 = (mode & 4) != 0 ? -2 : 2;
  return g;
}
Geometry clipped(Geometry g, int left, int right) {
  g.clip_left = left;
  g.clip_right = right;
  return g;
}

std::vector<DrawCase> draw_cases() {
  return {
      {"plain", mixed_sprite(), at(0, 40, 100, 7)},
      {"plain, mirrored", mixed_sprite(), at(4, 200, 100, 7)},
      {"longest record", wide_sprite(), at(0, 10, 60, 2)},
      {"longest record, mirrored", wide_sprite(), at(4, 300, 60, 2)},
      {"rows with no records", [] { Sprite s; s.add_row({}); s.add_row({}); s.add_row({{0, 1, pixels(2)}}); s.add_row({}); return s; }(), at(0, 5, 10, 4)},
      {"twice the height", mixed_sprite(), at(0, 40, 150, 14, 8192, 4096)},
      {"twice the height, mirrored", mixed_sprite(), at(4, 250, 150, 14, 8192, 4096)},
      {"1.5 times the height", mixed_sprite(), at(0, 40, 150, 10, 6144, 5000)},
      {"half the height", mixed_sprite(), at(0, 40, 50, 4, 2048, 8191)},
      {"half the height, mirrored", mixed_sprite(), at(4, 90, 50, 4, 2048, 8191)},
      {"a third of the height", mixed_sprite(), at(0, 40, 50, 3, 1365, 4097)},
      {"clipped at the left", clip_sprite(), clipped(at(8, 20, 200, 14), 30, 320)},
      {"clipped at the right", clip_sprite(), clipped(at(8, 280, 200, 14), 0, 300)},
      {"clipped on both sides", clip_sprite(), clipped(at(8, 20, 200, 14), 28, 36)},
      {"clipped inside the window", clip_sprite(), clipped(at(8, 100, 200, 14), 20, 300)},
      {"mirrored, clipped at the right", clip_sprite(), clipped(at(12, 310, 200, 14), 0, 300)},
      {"mirrored, clipped at the left", clip_sprite(), clipped(at(12, 50, 200, 14), 30, 320)},
      {"mirrored, clipped on both sides", clip_sprite(), clipped(at(12, 60, 200, 14), 38, 46)},
      {"mirrored, clipped at the page's right edge", clip_sprite(), clipped(at(12, 330, 200, 14), 0, 320)},
      {"clipped and shrunk", clip_sprite(), clipped(at(8, 20, 200, 7, 2048), 30, 300)},
  };
}

TEST_F(PlainDraw, EveryPixelAndCycleAsTheModel) {
  for (const DrawCase& c : draw_cases()) {
    SCOPED_TRACE(c.name);
    const Result r = draw_from_handler(c.sprite, c.geometry);
    ASSERT_FALSE(r.fault.has_value()) << std::hex << r.fault->pc << " " << r.fault->address;
    const Model m = model(c.sprite, c.geometry);
    EXPECT_EQ(r.returned_to, kCallerRa);
    EXPECT_EQ(r.continuation, nullptr);
    EXPECT_TRUE(same_page(m.page));
    EXPECT_EQ(r.cycles, m.cycles);
  }
}

// The unrolled chunks run on host values from the pixel they are entered at: with service events
// at the rows' checks (every later check firing) and with none, the same checks at the same
// clocks, registers, cycles and page as their lines alone with every check firing.
class PlainDrawOnHost : public ServiceSweep<PlainDraw> {};

TEST_F(PlainDrawOnHost, ServiceEventsBetweenChunks) {
  for (const DrawCase& c : draw_cases()) {
    const std::string name = c.name;
    if (name.rfind("plain", 0) != 0 && name.rfind("longest", 0) != 0) continue;
    SCOPED_TRACE(c.name);
    sweep([&] { return draw_from_handler(c.sprite, c.geometry); },
          GuestBytes{kPage[0], 240 * kPitch}, 3);
  }
}

TEST_F(PlainDraw, ScaledRowsShowTheSourceRowsInTurn) {
  // Each source row filled with one colour of its own, so that a destination row shows which
  // source row it took.
  Sprite s;
  for (int row = 0; row < 12; ++row) s.add_row({{0, 0, std::vector<u8>(3, static_cast<u8>(2 * row + 2))}});
  struct Case {
    const char* name;
    Geometry g;
    std::vector<int> rows;  // the source row of each destination row
  };
  const Case cases[] = {
      {"unscaled", at(0, 10, 30, 5, 4096, 6143), {0, 1, 2, 3, 4}},
      {"double", at(0, 10, 30, 6, 8192, 8191), {0, 0, 1, 1, 2, 2}},
      {"half", at(0, 10, 30, 6, 2048, 8191), {0, 1, 2, 4, 6, 8}},
      {"half, mirrored", at(4, 10, 30, 6, 2048, 8191), {0, 1, 2, 3, 5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Model m = model(s, c.g);
    EXPECT_EQ(m.shown, c.rows);
    draw_from_handler(s, c.g);
    for (std::size_t pass = 0; pass < c.rows.size(); ++pass) {
      const int y = c.g.origin / kRowPixels - static_cast<int>(pass);
      const int x = c.g.origin % kRowPixels;
      EXPECT_EQ(pixel(0, x, y), test_colours()[static_cast<std::size_t>(c.rows[pass] + 1)]) << "pass " << pass;
    }
  }
}

// The two directions drawing the same sprite from the same column give pages that mirror each
// other about that column, over a background symmetric about it, and take the same time.
TEST_F(PlainDraw, MirroredTwinsDrawMirroredPagesAtEqualCost) {
  const int axis = 160;
  struct Case {
    const char* name;
    Sprite sprite;
    int mode;  // of the left-to-right draw
    int rows;
    s32 t3;
    int left, right;  // the left-to-right window; the mirrored one is its mirror image
  };
  const Case cases[] = {
      {"unclipped", mixed_sprite(), 0, 7, 4096, 0, 320},
      {"unclipped, scaled", mixed_sprite(), 0, 11, 6144, 0, 320},
      {"clipped at the far end", clip_sprite(), 8, 14, 4096, 0, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g = clipped(at(c.mode, axis, 120, c.rows, c.t3), c.left, c.right);
    const Result ltr = draw_from_handler(c.sprite, g, axis);
    const std::vector<u16> ltr_page = page();
    const Geometry mirror = clipped(at(c.mode | 4, axis, 120, c.rows, c.t3), 2 * axis - c.right, 2 * axis - c.left);
    const Result rtl = draw_from_handler(c.sprite, mirror, axis);
    const std::vector<u16> rtl_page = page();
    EXPECT_EQ(rtl.cycles, ltr.cycles);
    int differences = 0;
    for (int y = 0; y < 240; ++y) {
      for (int d = 1 - axis; d < axis; ++d) {
        const std::size_t left_of = static_cast<std::size_t>(y * kRowPixels + axis + d);
        const std::size_t right_of = static_cast<std::size_t>(y * kRowPixels + axis - d);
        if (ltr_page[left_of] != rtl_page[right_of] && differences++ < 5) {
          ADD_FAILURE() << "row " << y << " offset " << d << ": " << std::hex << ltr_page[left_of] << " against "
                        << rtl_page[right_of];
        }
      }
    }
    EXPECT_EQ(differences, 0);
    // The pages are not trivially equal: the draw changed them.
    EXPECT_NE(ltr_page, model(c.sprite, Geometry{}, axis).page);
  }
}

// Through the renderer entry with the module's tables: the entry places the sprite, the plain
// handler and rows draw it.
TEST_F(PlainDraw, DrawsThroughTheEntry) {
  Sprite s = clip_sprite();
  s.x_hotspot = 5;
  s.y_hotspot = 13;
  s.width = 48;
  struct Case {
    const char* name;
    Draw d;
    Geometry g;
  };
  auto with = [](auto change) {
    Draw d;
    change(d);
    return d;
  };
  const Case cases[] = {
      {"inside the clip", with([](Draw& d) { d.x = 105; d.y = 100; }), at(0, 100, 113, 14)},
      {"mirrored", with([](Draw& d) { d.x = 105; d.y = 100; d.step = -2; }), at(4, 110, 113, 14)},
      {"crossing the left clip", with([](Draw& d) { d.x = 25; d.y = 100; d.clip_left = 30; }),
       clipped(at(8, 20, 113, 14), 30, 320)},
      {"mirrored, crossing the right clip", with([](Draw& d) { d.x = 300; d.y = 100; d.step = -2; d.clip_right = 290; }),
       clipped(at(12, 305, 113, 14), 0, 290)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill();
    put_sprite(s);
    const Result r = draw(c.d);
    ASSERT_FALSE(r.fault.has_value()) << std::hex << r.fault->pc;
    EXPECT_EQ(r.returned_to, kCallerRa);
    EXPECT_TRUE(same_page(model(s, c.g).page));
  }
}

}  // namespace
