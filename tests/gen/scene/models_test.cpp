// Scene model preparation: pass 3 (vertex references to addresses, over trees of group nodes,
// leaf lists and leaves), the scene model set-up (bounds and group-node planes to floats) and
// the group-node conversion. Models are small trees built in guest RAM.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/scene.h"

namespace scene_models_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;


class SceneModels : public SceneFixture {
 protected:
  u32 resolved(u32 index) const { return vertex(index); }
};

// ---- Pass 3 ------------------------------------------------------------------------------------

TEST_F(SceneModels, ReferencesBecomeAddressesOnceAndNegativeOnesStay) {
  const u32 p = place({1, 0, 0, static_cast<u32>(-1), 0, 5, 2});
  const u32 l = leaf(0, 5, {face(1, {p})});
  set32(R::a0, l);
  const Result first = run(func_88018424);
  ASSERT_FALSE(first.fault);
  EXPECT_EQ(peek32(l + 8), resolved(5));
  EXPECT_EQ(peek32(p + 12), 0xffffffffu);
  EXPECT_EQ(peek32(p + 16), kVertices);
  EXPECT_EQ(peek32(p + 20), kVertices + 60);
  EXPECT_EQ(peek32(p + 24), kVertices + 24);
  EXPECT_EQ(reg32(R::t1), 12u);
  EXPECT_EQ(reg32(R::t2), kVertices);
  EXPECT_EQ(reg32(R::sp), kStack);
  // leaf 4 + tests 4 + 2 + anchor 6 + 4 + 1; face 5 + 1; primitive 5 + 1, 3 + 4 * 3 resolved
  // + 3 unresolved, tail 3; face tail 3; exit 5.
  EXPECT_EQ(first.cycles, 21u + 6 + (6 + 3 * 7 + 3 + 3) + 3 + 5);

  const std::vector<u8> before = read_bytes(0x88300000, 0x200);
  set32(R::a0, l);
  ASSERT_FALSE(run(func_88018424).fault);
  EXPECT_EQ(read_bytes(0x88300000, 0x200), before);
}

TEST_F(SceneModels, GroupKindsAndPrimitiveKindsChooseWhatIsResolved) {
  const u32 p0 = primitive(0), p1 = primitive(1), p2 = primitive(2), p3 = primitive(3);
  const u32 one_sided = face(2, {p0, p1});
  const u32 two_sided = face(-2, {p2, p3});
  const u32 faces = leaf(0, 7, {one_sided, two_sided});
  const u32 marker = leaf(2, 7, {face(1, {primitive(1)})});
  const u32 bitmap_prim = primitive(1);
  const u32 bitmap = leaf(1, 7, {face(1, {bitmap_prim})});
  const u32 root = group(faces, group(marker, bitmap));
  poke32(0x88310000, root);
  set32(R::v1, 0x88310000);
  set32(R::a1, 0x55);
  const Result result = run(func_88018388);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::v1), 0x88310000u);
  EXPECT_EQ(reg32(R::a1), 0x55u);

  EXPECT_EQ(peek32(faces + 8), resolved(7));
  EXPECT_EQ(peek32(marker + 8), 7u);  // group_kind 2: nothing
  EXPECT_EQ(peek32(bitmap + 8), resolved(7));  // group_kind 1: the anchor only
  EXPECT_EQ(peek32(bitmap_prim + 12), 103u);
  struct Case {
    u32 prim;
    u32 first;  // offset of V0
  };
  for (const Case c : {Case{p0, 16}, Case{p1, 12}, Case{p2, 12}, Case{p3, 16}}) {
    SCOPED_TRACE(peek32(c.prim));
    for (u32 off = 4; off <= 28; off += 4) {
      const u32 index = 100 + off / 4;
      const bool is_ref = off >= c.first && off < c.first + 16;
      EXPECT_EQ(peek32(c.prim + off), is_ref ? resolved(index) : index) << off;
    }
  }
}

TEST_F(SceneModels, WalkOrderCyclesAndServicePoints) {
  // A group whose children are a marker leaf and a leaf list of two marker leaves.
  const u32 m0 = leaf(2, 0, {}), m1 = leaf(2, 0, {}), m2 = leaf(2, 0, {});
  const u32 root = group(m0, leaf_list({m1, m2}));
  poke32(0x88310000, root);
  set32(R::v1, 0x88310000);
  service_everywhere();
  const Result result = run(func_88018388);
  ASSERT_FALSE(result.fault);
  // step 6 + 5; group 7 + 2 + 3 + 2 + 5; leaf via the walk 7 + 4 + 2 + 5; list 7 + 2 + 2,
  // per entry 5 + handler (4 + 4 + 2 + 5) + 2 + 6, end 5.
  EXPECT_EQ(result.cycles, 11u + 19 + 18 + (11 + 2 * 28 + 5));
  // The step's entry and its call of the walk's entry; inside the walk's routine the calls of
  // itself and of the leaf handler check at their jumps, and the list loop at its back edge.
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88018388, 0x880183b4, 0x880183dc, 0x880183e4,
                                                  0x88018414, 0x88018444, 0x88018414}));
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), 0x88001234u);
}

TEST_F(SceneModels, CountsOfZeroAreEmptyAndChargeNothing) {
  const u32 l = leaf(0, static_cast<u32>(-3), {});
  set32(R::a0, l);
  Result result = run(func_88018424);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 4u + 4 + 2 + 6 + 1 + 5);

  const u32 empty_face = leaf(0, static_cast<u32>(-3), {face(0, {})});
  set32(R::a0, empty_face);
  result = run(func_88018424);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 4u + 4 + 2 + 6 + 1 + (5 + 1 + 3) + 5);

  const u32 list = leaf_list({});
  set32(R::a0, list);
  result = run(func_880183b4);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 7u + 2 + 2 + 5);
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(SceneModels, NegatingTheMostNegativeCountFaults) {
  const u32 l = leaf(0, 0, {face(static_cast<s32>(0x80000000u), {})});
  set32(R::a0, l);
  const Result result = run(func_88018424);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x880184b8u);
}

// ---- Model set-up and group-node conversion ----------------------------------------------------

TEST_F(SceneModels, BoundsBecomeWorldUnitsAndNodesAreConvertedOnce) {
  write_words(kSceneModelBounds, {250, static_cast<u32>(-125), 0, 1});
  const u32 inner = group(leaf(2, 0, {}), leaf(2, 0, {}), 16777217, 3, 500);
  const u32 marker = leaf(2, 0, {});
  const u32 root = group(inner, marker, 100, static_cast<u32>(-250), 500);
  const u32 other = group(marker, marker, 1, 2, 250);
  write_words(kSceneModelTable, {root, other, marker});
  poke32(kSceneModelCount, 3);
  const u32 flag = 0x88320000;
  poke32(kModelSetupFlagPtr, flag);
  poke32(flag, 0);
  const Result result = run(func_880185c4);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(peek32(kSceneModelBounds), 0x3f800000u);
  EXPECT_EQ(peek32(kSceneModelBounds + 4), 0xbf000000u);
  EXPECT_EQ(peek32(kSceneModelBounds + 8), 0u);
  EXPECT_EQ(peek32(kSceneModelBounds + 12), 0x3b83126fu);
  EXPECT_EQ(peek32(flag), 1u);
  EXPECT_EQ(peek32(root + 4), fbits(100.0f));
  EXPECT_EQ(peek32(root + 8), fbits(-250.0f));
  EXPECT_EQ(peek32(root + 12), fbits(2.0f));
  EXPECT_EQ(peek32(inner + 4), fbits(16777216.0f));
  EXPECT_EQ(peek32(inner + 12), fbits(2.0f));
  EXPECT_EQ(peek32(other + 12), fbits(1.0f));
  EXPECT_EQ(peek32(marker + 4), 2u);  // not a group node: left alone
  // entry 38, 4 bounds of 7, flag 5 + 8, 3 models of 2 + 3, exit 32; the conversions: root,
  // inner and other 29 each, six leaves (inner's two, marker under root, other's two, the
  // third entry) 14 each.
  EXPECT_EQ(result.cycles, 38u + 28 + 13 + 15 + 32 + 3 * 29 + 6 * 14);

  // Again: the bounds (reloaded) are converted, the nodes are not.
  write_words(kSceneModelBounds, {500, 0, 0, 0});
  ASSERT_FALSE(run(func_880185c4).fault);
  EXPECT_EQ(peek32(kSceneModelBounds), 0x40000000u);
  EXPECT_EQ(peek32(root + 4), fbits(100.0f));
  EXPECT_EQ(peek32(inner + 4), fbits(16777216.0f));
}

TEST_F(SceneModels, SetUpRestoresEveryRegister) {
  for (int x = 1; x < 32; ++x) {
    if (x != R::sp) set32(static_cast<R::Reg>(x), 0x88400000u + 0x111u * x);
  }
  set(R::s0, 0xffffffff80000001ull);
  poke32(kSceneModelCount, 0);
  poke32(kSceneModelBounds, 250);
  poke32(kModelSetupFlagPtr, 0x88320000);
  poke32(0x88320000, 1);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  const Result result = run(func_880185c4);
  ASSERT_FALSE(result.fault);
  before[R::at] = kit::sx32(0x437a0000);
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(static_cast<u32>(ctx.fpr[2]), 0x437a0000u);
  EXPECT_EQ(peek32(kStack - 120 + 112), kStack - 120);  // sp's own slot: the lowered sp
  EXPECT_EQ(result.cycles, 38u + 7 + 5 + 32);
}

TEST_F(SceneModels, ConversionIsPreOrderAndDividesByF2) {
  const u32 marker = leaf(2, 0, {});
  const u32 second = group(marker, marker, 0, 0, 0);
  const u32 root = group(marker, second, 7, 8, 9);
  service_everywhere();
  set32(R::a2, root);
  ctx.fpr[2] = fbits(0.0f);
  const Result result = run(func_880187b8);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(peek32(root + 12), fbits(std::numeric_limits<float>::infinity()));
  EXPECT_TRUE(std::isnan(std::bit_cast<float>(peek32(second + 12).value())));
  EXPECT_EQ(peek32(root + 4), fbits(7.0f));
  EXPECT_EQ(reg32(R::a2), root);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(result.cycles, 29u + 14 + 29 + 14 + 14);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x880187b8, 0x88018804, 0x8801880c, 0x88018804,
                                                  0x8801880c}));
}

}  // namespace
