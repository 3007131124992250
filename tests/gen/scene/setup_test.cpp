// Polygon set-up: the fills of each kind (recorders for the rasteriser entries, registers
// captured), the level of detail, the colour tables of indexed faces, the skips, the visibility
// test; the edge passes in both modes across faces that share edges (a recorder for the
// edge-smoothing entry); the unfilled-mode entries and the outline dispatcher; cycles, service
// points and faults.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/kernel.h"
#include "gen/vars/scene.h"

namespace scene_setup_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

constexpr u32 kPage = 0x80030000;
// Edge records start here, 20 bytes apart, so record 9 is at kEdges + 180.
constexpr u32 kEdges = 0x8860c000;
constexpr u32 kReturn = 0x88001234;
constexpr u32 kTextures = 0x88480000;

// Recorders stand in for these entries, so the tests see which one a triangle went to without any
// pixels being written. Flat faces use the first three, indexed faces the next three and textured
// faces the last.
const GuestFn kFills[] = {func_8801a280, func_8801a324, func_8801a3c8, func_8801beb0,
                          func_8801bf54, func_8801bff8, func_8801b0c0};

// Builds faces, corners and edge records by hand and draws one face at a time through
// func_88014dfc. Results are read back from three places: the registers the recorders captured,
// the counters in the edge records, and the cycle count.
class Setup : public SceneFixture {
 protected:
  Setup() {
    poke32(kDrawPage, kPage);
    poke32(kReverseSideFlag, 0);
    // The shared list keeps the order of calls across different entries, which the separate call
    // list of each entry can't show.
    for (const GuestFn fn : kFills) stub(fn, [this, fn](Context&) { fills.push_back(fn); });
    stub(func_8801cd40);
    // Four visible corners, a square of side 10 at (20 + 10 i, 30 + 5 i).
    for (u32 i = 0; i < 8; ++i) corner(i, 20 + 10 * static_cast<s32>(i), 30 + 5 * static_cast<s32>(i), 0x10000);
  }
  std::vector<GuestFn> fills;

  // Screen coordinates are stored with 16 fraction bits: corner 1 at (30, 35) becomes 0x1e0000 and
  // 0x230000. The third word is the scale, and a zero there makes the corner count as not visible.
  void corner(u32 i, s32 x, s32 y, u32 scale) {
    write_words(vertex(i), {static_cast<u32>(x) << 16, static_cast<u32>(y) << 16, scale});
  }
  static u32 edge(u32 k) { return kEdges + 20 * k; }
  // A marked edge has its visits counted for each face that passes it, and filled counts the
  // front-mode visits. Smoothing happens on the visit that brings visits up to share, provided
  // filled is not zero by then.
  void edge_record(u32 k, u32 share, u32 visits = 0, u32 filled = 0) {
    write_words(edge(k), {0, 0, share, visits, filled});
  }
  auto visits(u32 k) { return peek32(edge(k) + 12); }
  auto filled(u32 k) { return peek32(edge(k) + 16); }

  // Faces over corners c..c+3 and edges e..e+3.
  u32 flat_face(u32 colour, u32 flags = 0, u32 skip = 0, u32 c = 0, std::array<u32, 4> e = {0, 1, 2, 3}) {
    // Flat faces alone have a skip word, so their flags are word 3 and V0 is word 4; the other two
    // layouts have flags in word 2 and V0 in word 3. In all layouts hex digit i of the flags marks
    // edge i: 0x1, 0x10, 0x100, 0x1000.
    return place({0, colour, skip, flags, vertex(c), vertex(c + 1), vertex(c + 2), vertex(c + 3), edge(e[0]),
                  edge(e[1]), edge(e[2]), edge(e[3])});
  }
  u32 indexed_face(s32 n, u32 flags = 0, u32 c = 0, std::array<u32, 4> e = {0, 1, 2, 3}) {
    // The last four words hold one value per corner. They differ so that a test can tell which
    // corner's value reached which register.
    return place({2, static_cast<u32>(n), flags, vertex(c), vertex(c + 1), vertex(c + 2), vertex(c + 3), edge(e[0]),
                  edge(e[1]), edge(e[2]), edge(e[3]), 101, 102, 103, 104});
  }
  u32 textured_face(u32 kind, s32 n, u32 flags = 0, u32 c = 0) {
    // After the edges come four coordinate pairs, one per corner, with the corner number as the
    // tens digit: 31 and 32 belong to V2. The closing 7 is expected in fp at the fill.
    return place({kind, static_cast<u32>(n), flags, vertex(c), vertex(c + 1), vertex(c + 2), vertex(c + 3), edge(0),
                  edge(1), edge(2), edge(3), 11, 12, 21, 22, 31, 32, 41, 42, 7});
  }
  Result draw(u32 face) {
    // Cleared for each face, while the lists behind calls_of keep growing over a whole test. That
    // is why the tests index those lists from the end or from a size taken before the draw.
    fills.clear();
    set32(R::s7, face);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(func_88014dfc);
  }
  // Checks that the routine came back to its caller with the stack pointer and return address
  // restored. The ASSERT leaves only this helper, so a caller carries on after a fault with the
  // failure already recorded.
  void expect_back(const Result& r) {
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
  }
  // The pixel corners a fill was handed: (a0, a1), (a2, a3), (t0, t1).
  static std::array<s32, 6> corners(const Call& c) {
    return {static_cast<s32>(c.reg(R::a0)), static_cast<s32>(c.reg(R::a1)), static_cast<s32>(c.reg(R::a2)),
            static_cast<s32>(c.reg(R::a3)), static_cast<s32>(c.reg(R::t0)), static_cast<s32>(c.reg(R::t1))};
  }
  // Repeats the constructor's corner formula, so the two must change together. Corner 4 gives (60,
  // 50) and corner 7 gives (90, 65). Callers that need just two corners pass 0 as a filler and
  // ignore the last two values.
  static std::array<s32, 6> pixels(u32 i, u32 j, u32 k) {
    auto px = [](u32 n) { return std::pair{20 + 10 * static_cast<s32>(n), 30 + 5 * static_cast<s32>(n)}; };
    return {px(i).first, px(i).second, px(j).first, px(j).second, px(k).first, px(k).second};
  }
};

TEST_F(Setup, TexturedLevelOfDetail) {
  const u32 dir = 0x88470000;
  poke32(kTextureDirectory, dir);
  // Eight directory entries per level: texture 3 has its level 2 address at entry 2 * 8 + 3. Each
  // level gets a different address, so gp reveals the level chosen.
  for (u32 level = 0; level < 4; ++level) poke32(dir + 32 * level + 4 * 3, kTextures + 0x1000 * level);
  struct Case {
    u32 scales[4];
    u32 level, cycles;
  };
  // The first six rows sit on either side of three limits: lowering a single corner by one unit
  // moves the face to the next level. In the last row the four scales add up to 0xc0020000,
  // negative as a signed word, and the level expected is the coarsest, not level 0.
  const Case cases[] = {
      {{0x90000, 0x90000, 0x90000, 0x90000}, 0, 91},  {{0x90000, 0x90000, 0x90000, 0x8ffff}, 1, 94},
      {{0x60000, 0x60000, 0x60000, 0x60000}, 1, 94},  {{0x60000, 0x60000, 0x60000, 0x5ffff}, 2, 96},
      {{0x30000, 0x30000, 0x30000, 0x30000}, 2, 96},  {{0x30000, 0x30000, 0x30000, 0x2ffff}, 3, 96},
      {{0x60000000, 0x60000000, 0x10000, 0x10000}, 3, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scales[3]);
    for (u32 i = 0; i < 4; ++i) poke32(vertex(i) + 8, c.scales[i]);
    const Result r = draw(textured_face(1, 3));
    expect_back(r);
    EXPECT_EQ(r.cycles, c.cycles);
    ASSERT_EQ(fills, (std::vector<GuestFn>{func_8801b0c0, func_8801b0c0}));
    // Both triangles go to the same entry, so the latest two calls belong to this face and older
    // ones to earlier rows.
    const Call& first = calls_of(func_8801b0c0)[calls_of(func_8801b0c0).size() - 2];
    const Call& second = calls_of(func_8801b0c0).back();
    // The pointer handed over lies 8 bytes past the address in the directory.
    EXPECT_EQ(first.reg(R::gp), kit::sx32(kTextures + 0x1000 * c.level + 8));
    EXPECT_EQ(first.reg(R::fp), 7u);
    EXPECT_EQ(first.reg(R::v0), kit::sx32(kPage));
    EXPECT_EQ(corners(first), pixels(0, 1, 2));
    // The second triangle shares the diagonal V0 to V2 and takes V3 in place of V1, so its
    // coordinate pairs must be reordered in the same way.
    EXPECT_EQ(corners(second), pixels(0, 3, 2));
    const u64 uv_first[6] = {11, 12, 21, 22, 31, 32}, uv_second[6] = {11, 12, 41, 42, 31, 32};
    for (u32 k = 0; k < 6; ++k) {
      // Registers t2 to t7 are consecutive, which lets the six coordinates be read by adding k.
      EXPECT_EQ(first.reg(static_cast<R::Reg>(R::t2 + k)), uv_first[k]);
      EXPECT_EQ(second.reg(static_cast<R::Reg>(R::t2 + k)), uv_second[k]);
    }
  }
}

TEST_F(Setup, IndexedColourTables) {
  poke32(kTexturePhase, 0x26);
  for (u32 n = 0; n < 20; ++n) poke32(kIndexedColourTables + 4 * n, 0x88490000 + 0x100 * n);
  struct Case {
    const char* name;
    s32 n;
    u32 flag;
    u32 gp, fp;
    GuestFn first, second;
    u32 cycles;
  };
  // Below 20 the number picks its own table word, and fp is that word's byte offset: 19 * 4 = 76.
  // For 20 and for -1 the phase 0x26 is added to the base and also passed in fp. With -1 the two
  // triangles use different entries, and the reverse side swaps them.
  const Case cases[] = {
      {"n = 19", 19, 0, 0x88490000 + 0x100 * 19, 76, func_8801beb0, func_8801beb0, 82},
      {"n = 20: the word of n = 10 plus the phase", 20, 0, 0x88490000 + 0x100 * 10 + 0x26, 0x26, func_8801beb0,
       func_8801beb0, 87},
      {"negative, front", -1, 0, 0x88035a64 + 0x26, 0x26, func_8801bff8, func_8801bf54, 92},
      {"negative, reverse side", -1, 1, 0x88035a64 + 0x26, 0x26, func_8801bf54, func_8801bff8, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kReverseSideFlag, c.flag);
    const Result r = draw(indexed_face(c.n));
    expect_back(r);
    EXPECT_EQ(r.cycles, c.cycles);
    ASSERT_EQ(fills, (std::vector<GuestFn>{c.first, c.second}));
    // When both triangles use one entry, the first is the last but one in its list; otherwise each
    // is the latest in its own list.
    const Call& first = calls_of(c.first)[calls_of(c.first).size() - (c.first == c.second ? 2 : 1)];
    const Call& second = calls_of(c.second).back();
    EXPECT_EQ(first.reg(R::gp), kit::sx32(c.gp));
    EXPECT_EQ(first.reg(R::fp), c.fp);
    EXPECT_EQ(corners(first), pixels(0, 1, 2));
    EXPECT_EQ(corners(second), pixels(0, 3, 2));
    EXPECT_EQ((std::array<u64, 3>{first.reg(R::t2), first.reg(R::t3), first.reg(R::t4)}),
              (std::array<u64, 3>{101, 102, 103}));
    EXPECT_EQ((std::array<u64, 3>{second.reg(R::t2), second.reg(R::t3), second.reg(R::t4)}),
              (std::array<u64, 3>{101, 104, 103}));
  }
  // While the object list is drawn only colour table 5 is: others return after 34 cycles with
  // their edges uncounted.
  poke32(kReverseSideFlag, 0);
  // Stays set to the end of the test, so the textured face below is drawn under the same condition
  // as the indexed ones.
  poke8(kRepeatDrawFlag, 1);
  edge_record(0, 2);
  // Edge 0 is marked here, so a visit count of 0 proves that the early return also bypasses the
  // edge pass.
  Result r = draw(indexed_face(7, 0x1));
  expect_back(r);
  EXPECT_EQ(r.cycles, 34u);
  EXPECT_TRUE(fills.empty());
  EXPECT_EQ(visits(0), 0u);
  r = draw(indexed_face(5));
  expect_back(r);
  EXPECT_EQ(r.cycles, 84u);
  EXPECT_EQ(fills.size(), 2u);
  // Textured faces are not affected.
  poke32(kTextureDirectory, 0x88470000);
  r = draw(textured_face(3, 0));
  EXPECT_EQ(fills.size(), 2u);
}

TEST_F(Setup, FlatFacesColourSkipAndVisibility) {
  // Colour 6342 is not used as a colour but replaced by this halfword. Bit 15 is clear in 0x2345,
  // so the value stays positive and goes to the plain entries.
  poke16(kShadeRamps + 0x40, 0x2345);
  struct Case {
    const char* name;
    u32 colour, skip;
    std::vector<GuestFn> fills;
    u32 v1, cycles;
  };
  const Case cases[] = {
      {"plain colour", 0x1234, 0, {func_8801a280, func_8801a280}, 0x1234, 72},
      {"6342 from the shade ramp", 6342, 0, {func_8801a280, func_8801a280}, 0x2345, 75},
      {"negative: the shadow entries", 0xffff8000, 0, {func_8801a3c8, func_8801a324}, 0xffff8000, 68},
      {"skip word", 0x1234, 1, {}, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edge_record(0, 1);
    const Result r = draw(flat_face(c.colour, c.skip != 0 ? 0x1 : 0, c.skip));
    expect_back(r);
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(fills, c.fills);
    if (!c.fills.empty()) {
      // In the plain rows both triangles use one entry, so this is the second triangle's call;
      // colour and page are expected to be the same for both.
      const Call& first = calls_of(c.fills[0]).back();
      EXPECT_EQ(first.reg(R::v1), kit::sx32(c.v1));
      EXPECT_EQ(first.reg(R::v0), kit::sx32(kPage));
      // Flat faces pass the second triangle as V0, V2, V3, unlike the V0, V3, V2 of textured and
      // indexed faces.
      EXPECT_EQ(corners(calls_of(c.fills[1]).back()), pixels(0, 2, 3));
    } else {
      // A skipped face leaves even its marked edge uncounted, whereas a face with a hidden corner
      // still counts it.
      EXPECT_EQ(visits(0), 0u);
    }
  }
  // An entry of the ramp with bit 15 set is negative once sign-extended: the shadow entries.
  poke16(kShadeRamps + 0x40, 0x8421);
  draw(flat_face(6342));
  EXPECT_EQ(fills, (std::vector<GuestFn>{func_8801a3c8, func_8801a324}));
  EXPECT_EQ(calls_of(func_8801a3c8).back().reg(R::v1), kit::sx32(0xffff8421));

  // A corner not visible: no fill, only the unfilled-mode pass; the test stops at the first.
  for (u32 hidden = 0; hidden < 4; ++hidden) {
    SCOPED_TRACE(hidden);
    poke32(vertex(hidden) + 8, 0);
    edge_record(0, 1, 0, 0);
    const Result r = draw(flat_face(0x1234, 0x1));
    expect_back(r);
    EXPECT_TRUE(fills.empty());
    EXPECT_EQ(visits(0), 1u);
    EXPECT_EQ(filled(0), 0u);
    // Three cycles per corner tested, up to and including the hidden one. The final 17 + 9 is the
    // unfilled pass with one marked edge that has never been filled, so the total runs from 44 for
    // V0 to 53 for V3.
    EXPECT_EQ(r.cycles, 5 + 4 + 6 + 3 * (hidden + 1) + 17 + 9);
    poke32(vertex(hidden) + 8, 0x10000);
  }
}

TEST_F(Setup, SharedEdgesAreSmoothedOnceByTheLastFace) {
  // Two kind-0 faces share edge record 9: face A's edge 1 (V1 -> V2), face B's edge 3 (V3 -> V0),
  // corners 0..3 and 4..7.
  struct Visit {
    bool filled;  // else a corner of the face is hidden
    u32 reverse;  // face_back_flag
  };
  struct Case {
    const char* name;
    Visit a, b;
    u32 visits, filled;
    int smoothed_by;  // 0 none, 1 A, 2 B
    bool front;  // the mode of the face that smoothed it
  };
  // Reverse-side faces are filled but take the unfilled-mode edge pass, so they add to visits and
  // not to filled. In "front / reverse side" A leaves 1 and 1, then B makes visits 2 with filled
  // still 1, and so B smooths the edge in unfilled mode.
  const Case cases[] = {
      {"front / front", {true, 0}, {true, 0}, 2, 2, 2, true},
      {"front / unfilled", {true, 0}, {false, 0}, 2, 1, 2, false},
      {"unfilled / front", {false, 0}, {true, 0}, 2, 1, 2, true},
      {"unfilled / unfilled", {false, 0}, {false, 0}, 2, 0, 0, false},
      {"reverse side / unfilled", {true, 1}, {false, 0}, 2, 0, 0, false},
      {"front / reverse side", {true, 0}, {true, 1}, 2, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edge_record(9, 2);
    const size_t before = calls_of(func_8801cd40).size();
    const u32 a = flat_face(0x1234, 0x10, 0, 0, {0, 9, 0, 0});
    const u32 b = flat_face(0x1234, 0x1000, 0, 4, {0, 0, 0, 9});
    for (const auto& [face, visit, first_corner] : {std::tuple{a, c.a, 0u}, std::tuple{b, c.b, 4u}}) {
      // Hiding V2 makes the whole face unfilled. Just the scale word is cleared, so the screen
      // position stays, and the scale is put back before the other face is drawn.
      if (!visit.filled) poke32(vertex(first_corner + 2) + 8, 0);
      poke32(kReverseSideFlag, visit.reverse);
      expect_back(draw(face));
      poke32(vertex(first_corner + 2) + 8, 0x10000);
    }
    EXPECT_EQ(visits(9), c.visits);
    EXPECT_EQ(filled(9), c.filled);
    ASSERT_EQ(calls_of(func_8801cd40).size() - before, c.smoothed_by == 0 ? 0u : 1u);
    if (c.smoothed_by == 2) {
      // B's edge 3 joins V3 (corner 7) and V0 (corner 4): front mode from V0 to V3.
      const Call& s = calls_of(func_8801cd40).back();
      // The coordinates also identify the face: corners 4 and 7 belong to B alone. Front mode runs
      // from (60, 50) to (90, 65), unfilled mode the opposite way.
      const std::array<s32, 4> from_to = {static_cast<s32>(s.reg(R::a0)), static_cast<s32>(s.reg(R::a1)),
                                          static_cast<s32>(s.reg(R::a2)), static_cast<s32>(s.reg(R::a3))};
      const auto p4 = pixels(4, 7, 0), p7 = pixels(7, 4, 0);
      EXPECT_EQ(from_to, c.front ? (std::array<s32, 4>{p4[0], p4[1], p4[2], p4[3]})
                                 : (std::array<s32, 4>{p7[0], p7[1], p7[2], p7[3]}));
      EXPECT_EQ(s.reg(R::v0), kit::sx32(kPage));
    }
  }
  // A third visit of an edge shared by two draws nothing; an edge of one face is smoothed at once.
  poke32(kReverseSideFlag, 0);
  // Visits go from 2 to 3 and no longer equal the share, so the edge isn't drawn twice although
  // filled is not zero.
  edge_record(9, 2, 2, 2);
  const size_t before = calls_of(func_8801cd40).size();
  draw(flat_face(0x1234, 0x10, 0, 0, {0, 9, 0, 0}));
  EXPECT_EQ(visits(9), 3u);
  EXPECT_EQ(calls_of(func_8801cd40).size(), before);
  edge_record(9, 1);
  draw(flat_face(0x1234, 0x10, 0, 0, {0, 9, 0, 0}));
  EXPECT_EQ(calls_of(func_8801cd40).size(), before + 1);
}

TEST_F(Setup, EveryPassSmoothsItsEdgesInItsOrder) {
  // All four edges marked, each the face's own (share 1); in the unfilled modes an earlier face
  // has filled them. Front mode smooths from V(i+1) to Vi, unfilled mode from Vi to V(i+1).
  poke32(kTextureDirectory, 0x88470000);
  // Hides the harness's own Mode inside this test.
  struct Mode {
    const char* name;
    bool hidden;
    u32 reverse, prefilled;
    bool front;
  };
  // The two unfilled-mode rows need a filled count of 1 beforehand, because their pass never
  // raises it and would otherwise smooth nothing.
  const Mode modes[] = {{"front", false, 0, 0, true}, {"reverse side", false, 1, 1, false}, {"unfilled", true, 0, 1, false}};
  for (u32 kind : {0u, 1u, 2u}) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(m.name) + " kind " + std::to_string(kind));
      for (u32 k = 0; k < 4; ++k) edge_record(k, 1, 0, m.prefilled);
      if (m.hidden) poke32(vertex(3) + 8, 0);
      poke32(kReverseSideFlag, m.reverse);
      const u32 face = kind == 0 ? flat_face(0x1234, 0x1111) : kind == 1 ? textured_face(1, 0, 0x1111) : indexed_face(0, 0x1111);
      const size_t before = calls_of(func_8801cd40).size();
      expect_back(draw(face));
      poke32(vertex(3) + 8, 0x10000);
      ASSERT_EQ(calls_of(func_8801cd40).size() - before, 4u);
      for (u32 i = 0; i < 4; ++i) {
        const Call& s = calls_of(func_8801cd40)[before + i];
        // Edge 3 wraps round: front mode goes from V0 to V3, unfilled mode from V3 to V0.
        const u32 from = m.front ? (i + 1) % 4 : i, to = m.front ? i : (i + 1) % 4;
        const auto p = pixels(from, to, 0);
        EXPECT_EQ((std::array<s32, 4>{static_cast<s32>(s.reg(R::a0)), static_cast<s32>(s.reg(R::a1)),
                                      static_cast<s32>(s.reg(R::a2)), static_cast<s32>(s.reg(R::a3))}),
                  (std::array<s32, 4>{p[0], p[1], p[2], p[3]}))
            << "edge " << i;
        EXPECT_EQ(visits(i), 1u);
        EXPECT_EQ(filled(i), m.front ? 1u : m.prefilled);
      }
    }
  }
}

TEST_F(Setup, UnfilledEntriesCountAndPass) {
  // Entered with the corners in t8..k1 and the frame pushed; v0 as received.
  struct Case {
    const char* name;
    u32 visits, filled, share;
    bool smooths;
    u32 cycles;
  };
  // The costs build up by stage: 17 with nothing marked, 9 more to count a visit, 2 more once
  // filled is not zero, and 5 more to smooth the edge.
  const Case cases[] = {
      {"no marked edge", 0, 0, 1, false, 17},
      {"filled count 0", 0, 0, 1, false, 26},
      {"filled, not the last", 0, 1, 3, false, 28},
      {"filled, the last", 0, 1, 1, true, 33},
  };
  const std::pair<GuestFn, u32> entries[] = {{func_88015048, 0}, {func_88015410, 1}, {func_88015888, 2}};
  for (const auto& [entry, kind] : entries) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
      edge_record(2, c.share, c.visits, c.filled);
      // The 17-cycle row is the one without a marked edge; the others mark edge 2.
      const u32 flags = c.cycles == 17 ? 0 : 0x100;
      const u32 face = kind == 0 ? flat_face(0x1234, flags) : kind == 1 ? textured_face(1, 0, flags) : indexed_face(0, flags);
      set32(R::s7, face);
      set32(R::t8, vertex(0));
      set32(R::t9, vertex(1));
      set32(R::k0, vertex(2));
      set32(R::k1, vertex(3));
      // Differs from the page in kDrawPage, so the check at the smoothing call shows that the pass
      // keeps the v0 it was given.
      set32(R::v0, 0x80058000);
      // Imitates the frame the caller would have pushed. Since ra holds another address, coming
      // back to kReturn proves that the pass reloads it from the stack and releases the 8 bytes.
      set32(R::sp, kStack - 8);
      poke32(kStack - 8, kReturn);
      set32(R::ra, 0x88014c9c);
      service_everywhere();
      const size_t before = calls_of(func_8801cd40).size();
      const Result r = run(entry);
      expect_back(r);
      EXPECT_EQ(r.cycles, c.cycles);
      EXPECT_EQ(r.service_pcs, (std::vector<u32>{kind == 0 ? 0x88015048u : kind == 1 ? 0x88015410u : 0x88015888u}));
      if (c.cycles != 17) {
        EXPECT_EQ(visits(2), 1u);
        EXPECT_EQ(filled(2), c.filled);
      }
      ASSERT_EQ(calls_of(func_8801cd40).size() - before, c.smooths ? 1u : 0u);
      if (c.smooths) {
        // Edge 2 in unfilled mode: from V2 to V3, on the page v0 held.
        const Call& s = calls_of(func_8801cd40).back();
        const auto p = pixels(2, 3, 0);
        EXPECT_EQ(static_cast<s32>(s.reg(R::a0)), p[0]);
        EXPECT_EQ(static_cast<s32>(s.reg(R::a1)), p[1]);
        EXPECT_EQ(static_cast<s32>(s.reg(R::a2)), p[2]);
        EXPECT_EQ(static_cast<s32>(s.reg(R::a3)), p[3]);
        EXPECT_EQ(s.reg(R::v0), kit::sx32(0x80058000));
        const u32 x = kind == 0 ? 0x88015048 : kind == 1 ? 0x88015410 : 0x88015888;
        // The call leaves from the same place in all three passes, with a return address 0xa8 + 64
        // = 0xe8 bytes past the entry.
        EXPECT_EQ(s.reg(R::ra), kit::sx32(x + 0xa8 + 64));
      }
    }
  }
}

TEST_F(Setup, OutlineDispatcherJumpsToThePassOfItsKind) {
  struct Case {
    u32 kind;
    GuestFn pass;
    u32 cycles;
  };
  // Kind 5 ends in the pass used for indexed faces, so that pass also serves kinds other than 0
  // and 1. Each further comparison costs 2 cycles.
  const Case cases[] = {{0, func_88015048, 10}, {1, func_88015410, 12}, {5, func_88015888, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const u32 face = c.kind == 0 ? flat_face(0x1234) : textured_face(c.kind, 0);
    // A different value in each register makes any unintended change visible in the comparison
    // below.
    for (u32 i = 0; i < 32; ++i) ctx.gpr[i] = kit::sx32(0x11110000 + i);
    set(R::zero, 0);
    set32(R::s7, face);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    // Without the trampoline the run stops at the jump, so the pass is seen as a continuation with
    // the frame still pushed and the corners loaded.
    const Result alone = run(func_880159cc);
    ASSERT_FALSE(alone.fault.has_value());
    EXPECT_EQ(alone.continuation, c.pass);
    EXPECT_EQ(alone.cycles, c.cycles);
    EXPECT_EQ(reg32(R::sp), kStack - 8);
    EXPECT_EQ(peek32(kStack - 8), kReturn);
    EXPECT_EQ(reg32(R::t8), vertex(0));
    EXPECT_EQ(reg32(R::k1), vertex(3));
    // The pending jump must be dropped before the same registers are run again from the start.
    ctx.continuation = nullptr;
    // Through the pass and back: frame popped, ra restored, only the listed registers changed.
    std::copy(std::begin(before), std::end(before), std::begin(ctx.gpr));
    const Result r = run(func_880159cc, Mode::Trampoline);
    expect_back(r);
    // No edge is marked, so the pass adds its minimum of 17 cycles.
    EXPECT_EQ(r.cycles, c.cycles + 17);
    u64 want[32];
    std::copy(std::begin(before), std::end(before), want);
    // Registers that may change take their final value, so the comparison covers just the rest,
    // including sp and ra.
    for (const R::Reg changed : {R::a0, R::at, R::t2, R::t8, R::t9, R::k0, R::k1}) want[changed] = ctx.gpr[changed];
    EXPECT_TRUE(same_registers(want, ctx.gpr));
    EXPECT_EQ(reg32(R::a0), c.kind);
  }
}

TEST_F(Setup, FaultsAtTheFaceReadAndTheFrameStore) {
  // With an aligned stack the frame store succeeds, and the fault comes from the first read of the
  // misaligned face.
  set32(R::s7, 0x88300002);
  set32(R::sp, kStack);
  Result r = run(func_88014dfc);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(r.fault->pc, 0x88014e04u);
  set32(R::s7, flat_face(0x1234));
  // Now the face is valid and the stack is not. The fault comes one instruction earlier, at the
  // store, which shows that the frame is pushed before the face is read.
  set32(R::sp, kStack + 2);
  r = run(func_88014dfc);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressStore);
  EXPECT_EQ(r.fault->pc, 0x88014e00u);
}

}  // namespace
