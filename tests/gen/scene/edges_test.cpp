// The edge list: pass 1's uses, the builder's merge, pass 2's links and the per-frame clear;
// the drivers over both model tables; the pass-2 walk's costs; and the passes 3, 1, builder and
// 2 together over a small scene of two models whose primitives share sides.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/scene.h"

namespace scene_edges_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

constexpr u32 kUses = 0x8860a000;
constexpr u32 kEdges = 0x8860c000;

// A use is three words: the two vertex addresses of a side in the order its primitive runs it,
// then a link that pass 1 leaves at zero and the builder sets to the address of the merged edge.
u32 use_at(u32 i) { return kUses + 12 * i; }
// An edge is five words: two vertex addresses, the number of uses merged into it at +8, and two
// counters at +12 and +16 that the per-frame clear zeroes.
u32 edge_at(u32 i) { return kEdges + 20 * i; }

class SceneEdges : public SceneFixture {
 protected:
  // Writes the use list from its first record, as pass 1 would leave it, except that the link word
  // holds a filler so a test can tell that the builder wrote it. An empty list only sets the count
  // to 0.
  void uses(std::initializer_list<std::pair<u32, u32>> pairs) {
    u32 i = 0;
    for (const auto& [a, b] : pairs) write_words(use_at(i++), {a, b, 0x77777777});
    poke32(kEdgeUseCount, i);
  }
  // Fills whole edge records with a recognisable value, so that a word the routine under test must
  // leave alone can be told from one it wrote, zero included.
  void fill_edges(u32 count) {
    for (u32 a = kEdges; a < kEdges + 20 * count; a += 4) poke32(a, 0x77777777);
  }
};

// ---- Pass 1 --------------------------------------------------------------------------------------

TEST_F(SceneEdges, FaceUsesFollowTheMarkedSides) {
  struct Case {
    const char* name;
    u32 kind;
    // Each hex digit belongs to one side, lowest digit first, and its lowest bit marks the side:
    // 0x1010 marks sides 1 and 3, while 0xeeee sets only the other bits and marks none.
    u32 flags;
    // Multiplies nothing: it is the face's primitive count itself, 1 or -1. A negative count is
    // negated before use, which gives the same uses for one more cycle (65 against 64).
    s32 count_sign;
    std::vector<u32> sides;
    u64 cycles;
  };
  const Case cases[] = {
      {"kind 0, all four", 0, 0x1111, 1, {0, 1, 2, 3}, 64},
      {"kind 0, no marked side", 0, 0xeeee, 1, {}, 32},
      {"kind 0, negated count", 0, 0x1111, -1, {0, 1, 2, 3}, 65},
      {"kind 1, two sides", 1, 0x1010, 1, {1, 3}, 6 + 24 + 16 + 4},
      {"kind 7 as kind 1", 7, 0x0100, 1, {2}, 6 + 26 + 8 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The corners are given as vertex addresses straight away, because pass 3, which turns indices
    // into addresses, does not run here.
    const u32 p = primitive(c.kind, c.flags, vertex(10), vertex(11), vertex(12), vertex(13));
    const u32 f = face(c.count_sign, {p});
    set32(R::a2, f);
    // The routine appends at v0 and counts in t9, so starting both at two earlier uses shows that
    // it continues a list instead of restarting it.
    set32(R::v0, use_at(2));
    set32(R::t9, 2);
    const Result result = run(func_88017c70);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, c.cycles);
    EXPECT_EQ(reg32(R::v0), use_at(2 + static_cast<u32>(c.sides.size())));
    EXPECT_EQ(reg32(R::t9), 2 + c.sides.size());
    EXPECT_EQ(reg32(R::sp), kStack);
    std::vector<bool> marked(4, false);
    u32 n = 2;
    for (const u32 side : c.sides) {
      marked[side] = true;
      EXPECT_EQ(peek32(use_at(n)), vertex(10 + side));
      // The mask closes the loop of corners: side 3 runs from vertex 13 back to vertex 10.
      EXPECT_EQ(peek32(use_at(n) + 4), vertex(10 + ((side + 1) & 3)));
      EXPECT_EQ(peek32(use_at(n) + 8), 0u);
      // Pass 1 leaves the address of the use in the side's slot; pass 2 later replaces it with the
      // edge found through that use.
      EXPECT_EQ(peek32(p + slot(c.kind, side)), use_at(n));
      n += 1;
    }
    for (u32 side = 0; side < 4; ++side) {
      if (!marked[side]) {
        EXPECT_EQ(peek32(p + slot(c.kind, side)), 0x5107u) << side;
      }
    }
  }
}

TEST_F(SceneEdges, FaceRoutineServicePointsAndTheMostNegativeCount) {
  const u32 f = face(2, {primitive(0, 0, 0, 0, 0, 0), primitive(3, 0, 0, 0, 0, 0)});
  set32(R::a2, f);
  service_everywhere();
  Result result = run(func_88017c70);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88017c70, 0x88017d7c, 0x88017cb0, 0x88017ef4}));

  // 0x80000000 has no positive counterpart in 32 bits, so negating it overflows. The face has no
  // primitives, and the fault must come at the negation, before one would be read.
  set32(R::a2, face(static_cast<s32>(0x80000000u), {}));
  result = run(func_88017c70);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x88017c84u);
}

// ---- Builder and clear --------------------------------------------------------------------------

TEST_F(SceneEdges, BuilderMergesUsesInEitherDirection) {
  const u32 a = vertex(1), b = vertex(2), c = vertex(3);
  fill_edges(3);
  // The second use is the first one reversed and must join its edge; the third shares only vertex
  // a and must open a new one.
  uses({{a, b}, {b, a}, {a, c}});
  Result result = run(func_88017efc);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(peek32(kEdgeCount), 2u);
  // The edge keeps the direction of its first use, a to b. The two counters still hold the filler
  // because the builder does not initialise them; that is left to the clear.
  const u32 expected_edges[2][5] = {{a, b, 2, 0x77777777, 0x77777777}, {a, c, 1, 0x77777777, 0x77777777}};
  for (u32 e = 0; e < 2; ++e) {
    for (u32 w = 0; w < 5; ++w) EXPECT_EQ(peek32(edge_at(e) + 4 * w), expected_edges[e][w]) << e << " " << w;
  }
  EXPECT_EQ(peek32(edge_at(2)), 0x77777777u);
  EXPECT_EQ(peek32(use_at(0) + 8), edge_at(0));
  EXPECT_EQ(peek32(use_at(1) + 8), edge_at(0));
  EXPECT_EQ(peek32(use_at(2) + 8), edge_at(1));
  // entry 10; first use 5 + 5 + 3; second 5 + (6 + 2 + 2) + 5 + 3; third 5 + 6 + 3 + 5 + 3;
  // exit 5.
  EXPECT_EQ(result.cycles, 10u + 13 + 23 + 22 + 5);
  EXPECT_EQ(reg32(R::a0), 2u);
  EXPECT_EQ(reg32(R::a1), 0u);
  EXPECT_EQ(reg32(R::a2), edge_at(1));
  EXPECT_EQ(reg32(R::v0), kEdges);
  EXPECT_EQ(reg32(R::v1), use_at(3));
  EXPECT_EQ(reg32(R::fp), 1u);
  EXPECT_EQ(reg32(R::sp), kStack);

  // The second run builds from the first edge again: the count drops from 2 to 1, and edge 0 is
  // overwritten with a use count of 3.
  uses({{b, c}, {b, c}, {c, b}});
  ASSERT_FALSE(run(func_88017efc).fault);
  EXPECT_EQ(peek32(kEdgeCount), 1u);
  EXPECT_EQ(peek32(edge_at(0) + 8), 3u);

  // A stale count must be replaced by 0 even when there are no uses, without touching the first
  // edge. The 15 cycles are the entry's 10 and the exit's 5.
  poke32(kEdgeCount, 99);
  fill_edges(1);
  uses({});
  result = run(func_88017efc);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(peek32(kEdgeCount), 0u);
  EXPECT_EQ(peek32(edge_at(0)), 0x77777777u);
  EXPECT_EQ(result.cycles, 15u);
}

TEST_F(SceneEdges, ClearZeroesTheCountersOfEveryEdge) {
  // One edge more than the count is filled, so the last one shows that the clear stops at the
  // count.
  fill_edges(4);
  poke32(kEdgeCount, 3);
  service_everywhere();
  Result result = run(func_88017fbc);
  ASSERT_FALSE(result.fault);
  for (u32 e = 0; e < 4; ++e) {
    const bool cleared = e < 3;
    EXPECT_EQ(peek32(edge_at(e) + 8), 0x77777777u);
    EXPECT_EQ(peek32(edge_at(e) + 12), cleared ? 0u : 0x77777777u);
    EXPECT_EQ(peek32(edge_at(e) + 16), cleared ? 0u : 0x77777777u);
  }
  EXPECT_EQ(result.cycles, 4u + 3 * 5 + 2);
  // One check comes at the entry and one at each jump back, so three edges give two loop checks.
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88017fbc, 0x88017fd8, 0x88017fd8}));

  fill_edges(1);
  poke32(kEdgeCount, 0);
  result = run(func_88017fbc);
  EXPECT_EQ(peek32(edge_at(0) + 12), 0x77777777u);
  EXPECT_EQ(result.cycles, 6u);
}

// ---- Pass 2 walk and drivers --------------------------------------------------------------------

TEST_F(SceneEdges, LinkWalkCostsByNode) {
  // With the per-part routine stubbed, the part addresses need no contents, and the test sees only
  // the walk and the arguments it passes.
  stub(func_88018184);
  const u32 parts2 = leaf(0, 0, {0x88350000, 0x88350100});
  struct Case {
    const char* name;
    u32 node;
    u64 cycles;
    u32 parts;
  };
  const Case cases[] = {
      {"pair of subtype-1 leaves", group(leaf(1, 0, {}), leaf(1, 0, {}), 0, 0, 0, 3), 19 + 16 + 16, 0},
      {"list of three", leaf_list({leaf(1, 0, {}), leaf(2, 0, {}), parts2}), 16 + 13 * 3 + 13 + 15 + 17 + 12, 2},
      {"subtype 1", leaf(1, 0, {0x88350000}), 16, 0},
      {"subtype 2", leaf(2, 0, {0x88350000}), 18, 0},
      {"two parts", parts2, 20 + 12, 2},
  };
  // Recorded calls add up across the cases, so each case compares the growth since the one before.
  std::size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set32(R::a0, c.node);
    const Result result = run(func_8801808c);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, c.cycles);
    EXPECT_EQ(calls_of(func_88018184).size() - before, c.parts);
    before = calls_of(func_88018184).size();
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  // The last call is for the second part of the last case: a2 is the part and a3 points 16 bytes
  // into it, where a face keeps its primitive count.
  const Call& last = calls_of(func_88018184).back();
  EXPECT_EQ(static_cast<u32>(last.reg(R::a2)), 0x88350100u);
  EXPECT_EQ(static_cast<u32>(last.reg(R::a3)), 0x88350110u);

  service_everywhere();
  set32(R::a0, group(leaf_list({parts2}), parts2));
  const Result result = run(func_8801808c);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x8801808c, 0x880180b4, 0x880180ec, 0x88018168, 0x880180bc,
                                                  0x88018168}));
}

TEST_F(SceneEdges, DriversWalkBothTablesInOrder) {
  write_words(kSceneModelTable, {0x88351000, 0x88352000});
  poke32(kSceneModelCount, 2);
  write_words(kExtraModelTable, {0x88353000});
  struct Driver {
    GuestFn fn, step;
    u64 cycles_both, cycles_scene;
  };
  // Entries, 5 per model, the extra count's test (plus its set-up), exits; the edge pass with
  // the builder's and the pass-2 driver's calls.
  const Driver drivers[] = {
      {func_88018320, func_88018388, 6 + 15 + 6 + 4, 6 + 10 + 4 + 4},
      {func_88017fe8, func_88018060, 8 + 15 + 8 + 4, 8 + 10 + 4 + 4},
      {func_88017abc, func_88017b4c, 9 + 15 + 8 + 5 + 4, 9 + 10 + 4 + 5 + 4},
  };
  // Copies the use count at the moment the builder is called, which shows that pass 1 has stored
  // it by then.
  stub(func_88017efc, [this](Context&) { poke32(0x88360000, peek32(kEdgeUseCount)); });
  for (const Driver& d : drivers) {
    std::vector<std::pair<u32, u32>> seen;  // v1, v0 at each step
    // Stands in for one model that adds one use: v0 moves on by a 12-byte record and t9 by one. v1
    // is the address of the table entry, not the model.
    stub(d.step, [&](Context& c) {
      seen.emplace_back(static_cast<u32>(c.gpr[R::v1]), static_cast<u32>(c.gpr[R::v0]));
      c.gpr[R::v0] += 12;
      c.gpr[R::t9] += 1;
    });
    // The edge pass calls this driver, which is itself tested in the row before. The rows must
    // keep that order, since stubbing it sooner would replace the routine under test.
    if (d.fn == func_88017abc) stub(func_88017fe8);
    // The extra table stays filled in both rounds, so only its count decides whether it is walked.
    for (const u32 extra : {1u, 0u}) {
      poke32(kExtraModelCount, extra);
      seen.clear();
      const Result result = run(d.fn);
      ASSERT_FALSE(result.fault);
      EXPECT_EQ(result.cycles, extra != 0 ? d.cycles_both : d.cycles_scene);
      std::vector<u32> tables;
      for (const auto& s : seen) tables.push_back(s.first);
      EXPECT_EQ(tables, extra != 0 ? (std::vector<u32>{kSceneModelTable, kSceneModelTable + 4, kExtraModelTable})
                                   : (std::vector<u32>{kSceneModelTable, kSceneModelTable + 4}));
      EXPECT_EQ(reg32(R::sp), kStack);
      if (d.fn == func_88017abc && extra != 0) {
        // The further models' uses start again at the first use while t9 goes on.
        EXPECT_EQ(seen[2].second, kUses);
        EXPECT_EQ(peek32(0x88360000), 3u);
      }
    }
  }
}

// ---- The passes together ------------------------------------------------------------------------

TEST_F(SceneEdges, PassesBuildTheSceneEdges) {
  // Model 0: two kind-1 primitives sharing the side 1-2 (run the other way in the second);
  // model 1: a kind-0 primitive sharing the side 2-3 with the first, under a group node.
  const u32 p1 = primitive(1, 0x1111, 0, 1, 2, 3);
  // Flags 0x1001 mark sides 0 and 3, that is 1-4 and 2-1; the latter is the first primitive's 1-2
  // reversed.
  const u32 p2 = primitive(1, 0x1001, 1, 4, 5, 2);
  const u32 p3 = primitive(0, 0x0001, 3, 2, 6, 7);
  const u32 model0 = leaf(0, 0, {face(-2, {p1, p2})});
  const u32 model1 = group(leaf(0, 0, {face(1, {p3})}), leaf(2, 0, {}));
  write_words(kSceneModelTable, {model0, model1});
  poke32(kSceneModelCount, 2);
  // With no extra models the uses of both scene models stay in one unbroken list.
  poke32(kExtraModelCount, 0);
  fill_edges(6);
  // Pass 3 has to run first: the corners are still indices, and the edges are expected to hold
  // vertex addresses.
  ASSERT_FALSE(run(func_88018320).fault);
  ASSERT_FALSE(run(func_88017abc).fault);
  // Four marked sides in p1, two in p2 and one in p3 make 7 uses; two of them merge into earlier
  // edges, leaving 5.
  EXPECT_EQ(peek32(kEdgeUseCount), 7u);
  EXPECT_EQ(peek32(kEdgeCount), 5u);
  // Start vertex, end vertex and use count, in order of first use; the use counts add up to the 7
  // uses.
  const u32 expected[5][3] = {{0, 1, 1}, {1, 2, 2}, {2, 3, 2}, {3, 0, 1}, {1, 4, 1}};
  for (u32 e = 0; e < 5; ++e) {
    EXPECT_EQ(peek32(edge_at(e)), vertex(expected[e][0])) << e;
    EXPECT_EQ(peek32(edge_at(e) + 4), vertex(expected[e][1])) << e;
    EXPECT_EQ(peek32(edge_at(e) + 8), expected[e][2]) << e;
  }
  struct Slot {
    u32 prim, kind, side, value;
  };
  // Shared sides end up with the same edge, such as side 1 of p1 and side 3 of p2, while unmarked
  // sides keep the filler 0x5107.
  for (const Slot s : {Slot{p1, 1, 0, edge_at(0)}, Slot{p1, 1, 1, edge_at(1)}, Slot{p1, 1, 2, edge_at(2)},
                       Slot{p1, 1, 3, edge_at(3)}, Slot{p2, 1, 0, edge_at(4)}, Slot{p2, 1, 1, 0x5107},
                       Slot{p2, 1, 2, 0x5107}, Slot{p2, 1, 3, edge_at(1)}, Slot{p3, 0, 0, edge_at(2)},
                       Slot{p3, 0, 1, 0x5107}}) {
    EXPECT_EQ(peek32(s.prim + slot(s.kind, s.side)), s.value) << std::hex << s.prim << " " << s.side;
  }
}

}  // namespace
