// Model drawing: the extra-model list, the split order, the repeated model, draw one model and
// the model tree walk. Model trees are built in guest RAM; the callees are recorders.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace scene_drawing_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;


// Runs single guest routines against hand-built guest memory and checks what they leave behind:
// the calls they made, registers, memory, cycles, service points and faults. A stub stands in for
// each callee under watch and keeps the registers of every call, which the helpers here turn into
// slot numbers or group addresses. Recorded calls pile up over the whole test, so a test that runs
// a routine several times must cut off the earlier ones. The repeated-model and tree-walk fixtures
// derive from this one and add their own stubs and starting registers.
class SceneDrawing : public SceneFixture {
 protected:
  // The s3 of every call of draw one model, as slot numbers of scene_model_table.
  std::vector<int> drawn_slots() {
    std::vector<int> slots;
    for (const Call& c : calls_of(func_8801498c)) {
      // The table holds one word per model and s3 is the address of such a word, so
      // kSceneModelTable + 12 gives slot 3.
      slots.push_back(static_cast<int>((static_cast<u32>(c.reg(R::s3)) - kSceneModelTable) / 4));
    }
    return slots;
  }
  // The s4 of each recorded dispatch call, oldest first. In the walk tests it is the leaf's
  // address plus 4, the word just after the leaf's first one. Calls from earlier runs in the same
  // test stay in the list.
  std::vector<u32> dispatched() {
    std::vector<u32> groups;
    for (const Call& c : calls_of(func_88014c60)) groups.push_back(static_cast<u32>(c.reg(R::s4)));
    return groups;
  }
  void set_f(Fpr f, float value) { ctx.fpr[f] = fbits(value); }
};

// ---- Model list ------------------------------------------------------------------------------

TEST_F(SceneDrawing, ExtraModelsAreDrawnInTableOrder) {
  stub(func_8801498c);
  poke32(kExtraModelCount, 0);
  service_everywhere();
  Result result = run(func_8801445c);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 10u);
  EXPECT_TRUE(calls_of(func_8801498c).empty());
  EXPECT_EQ(reg32(R::a0), 0u);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x8801445c}));

  poke32(kExtraModelCount, 3);
  result = run(func_8801445c);
  ASSERT_FALSE(result.fault);
  // Each model adds 5 cycles to a base of 12, so three take 27. The empty list above costs 10, not
  // 12, because it leaves by a shorter path.
  EXPECT_EQ(result.cycles, 12u + 5 * 3);
  std::vector<u32> slots;
  for (const Call& c : calls_of(func_8801498c)) slots.push_back(static_cast<u32>(c.reg(R::s3)));
  EXPECT_EQ(slots, (std::vector<u32>{0x8808de88, 0x8808de8c, 0x8808de90}));
  // The routine's entry, then the loop's back edge, which is taken once fewer than there are
  // models.
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x8801445c, 0x88014488, 0x88014488}));
  EXPECT_EQ(reg32(R::a0), 0u);
  EXPECT_EQ(reg32(R::a1), 0x8808de94u);
  EXPECT_EQ(reg32(R::sp), kStack);

  // A stack pointer that is not word-aligned makes a word store into the frame fault, which pins
  // the guest pc reported for that store.
  set32(R::sp, kStack + 2);
  result = run(func_8801445c);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressStore);
  EXPECT_EQ(result.fault->pc, 0x88014468u);
}

// ---- Split order -----------------------------------------------------------------------------

TEST_F(SceneDrawing, SplitOrderDrawsTheViewpointsSliceLast) {
  // With k the first slot whose upper bound, bound k + 1, is greater than y, the order is 0 up to
  // k - 1, then n - 1 down to k. For y = 15, bound 1 (10) is passed and bound 2 (20) stops the
  // search, so k = 1 and the order is 0, 3, 2, 1. A comparison with NaN does not stop the search,
  // and without a stop k is n. For k = n - 1 and k = n the order comes out the same.
  struct Case {
    const char* name;
    u32 n;
    float y;
    float bound2;
    std::vector<int> order;
  };
  // Bounds 0, 10, 20, 30, 40 (bound 2 replaced by `bound2`).
  const Case cases[] = {
      {"below bound 1", 4, 5.0f, 20.0f, {3, 2, 1, 0}},
      {"inside slot 1", 4, 15.0f, 20.0f, {0, 3, 2, 1}},
      {"equal to bound 2", 4, 20.0f, 20.0f, {0, 1, 3, 2}},
      {"between bound n - 1 and n", 4, 35.0f, 20.0f, {0, 1, 2, 3}},
      {"NaN bound passed", 4, 15.0f, kNaN, {0, 1, 3, 2}},
      {"NaN viewpoint: k = n", 4, kNaN, 20.0f, {0, 1, 2, 3}},
      {"above the last bound: k = n", 4, 45.0f, 20.0f, {0, 1, 2, 3}},
      {"one slot", 1, 5.0f, 20.0f, {0}},
      {"one slot, above it", 1, 15.0f, 20.0f, {0}},
      {"no slots", 0, 15.0f, 20.0f, {}},
  };
  stub(func_8801498c);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded calls carry over from the previous cases, so their number is kept here and that
    // many slots are erased from the front after the run.
    const size_t first = calls_of(func_8801498c).size();
    poke32(kSceneModelCount, c.n);
    write_words(kSceneModelBounds, {fbits(0), fbits(10), fbits(c.bound2), fbits(30), fbits(40)});
    poke32(kViewTransform + 4, fbits(c.y));
    set32(R::sp, kStack);
    const Result result = run(func_880148c4);
    ASSERT_FALSE(result.fault);
    std::vector<int> slots = drawn_slots();
    slots.erase(slots.begin(), slots.begin() + static_cast<long>(first));
    EXPECT_EQ(slots, c.order);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
  }
}

TEST_F(SceneDrawing, SplitOrderKeepsRaInItsFrame) {
  set32(R::sp, kStack + 4 + 2);
  Result result = run(func_880148c4);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressStore);
  EXPECT_EQ(result.fault->pc, 0x880148d8u);

  // The frame's ra is what comes back.
  poke32(kSceneModelCount, 1);
  // One slot needs two bounds, since the table holds the lower bound of each slot and the upper
  // bound of the last.
  write_words(kSceneModelBounds, {fbits(0), fbits(10)});
  poke32(kViewTransform + 4, fbits(5));
  set32(R::sp, kStack);
  // The callee overwrites the word at kStack - 8, where the caller has saved ra. Returning to the
  // planted address shows that ra is reloaded from guest memory after the call and not from a copy
  // held elsewhere.
  stub(func_8801498c, [this](Context&) { poke32(kStack - 8, 0x88005678); });
  result = run(func_880148c4);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.returned_to, 0x88005678u);
}

// ---- Draw one model --------------------------------------------------------------------------

TEST_F(SceneDrawing, DrawOneModelLoadsTheViewpointAndKeepsEveryRegister) {
  write_words(kViewTransform, {fbits(1.5f), fbits(-2.0f), fbits(8.0f)});
  poke32(kSceneModelTable + 8, 0x88310000);
  // Each register gets its own value, so a register saved to or restored from another's slot would
  // show up in the comparison. The stack pointer is left out because the frame is built on it.
  for (int x = 1; x < 32; ++x) {
    if (x != R::sp) set32(static_cast<R::Reg>(x), 0x88400000u + 0x111u * x);
  }
  set(R::t5, 0xffffffff80000001ull);
  set32(R::s3, kSceneModelTable + 8);
  // A non-zero start value, so that the zero expected in f7 afterwards must have been written by
  // the routine.
  ctx.fpr[7] = 0x1234;
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  // A walk that changes every register.
  stub(func_88014aac, [](Context& ctx) {
    // Since the callee spoils everything but sp and ra, the old values can come back only from the
    // frame.
    for (int x = 1; x < 32; ++x) {
      if (x != R::sp && x != R::ra) ctx.gpr[x] = 0xdead0000u + x;
    }
  });
  const Result result = run(func_8801498c);
  ASSERT_FALSE(result.fault);
  ASSERT_EQ(calls_of(func_88014aac).size(), 1u);
  const Call& walk = calls_of(func_88014aac)[0];
  EXPECT_EQ(static_cast<u32>(walk.reg(R::s3)), 0x88310000u);
  EXPECT_EQ(static_cast<u32>(walk.reg(R::sp)), kStack - 120);
  // Register at is not preserved, so its expected value is replaced by the actual one before the
  // comparison.
  before[R::at] = ctx.gpr[R::at];
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(static_cast<u32>(ctx.fpr[0]), fbits(1.5f));
  EXPECT_EQ(static_cast<u32>(ctx.fpr[1]), fbits(-2.0f));
  EXPECT_EQ(static_cast<u32>(ctx.fpr[2]), fbits(8.0f));
  EXPECT_EQ(static_cast<u32>(ctx.fpr[7]), 0u);
  // The frame: ra at +0, v0 to fp from +4, sp as lowered.
  EXPECT_EQ(peek32(kStack - 120), 0x88400000u + 0x111u * 31);
  // Registers 2 to 30 sit at 4 * (number - 1): v0 (2) at +4, sp (29) at +112 and fp (30) at +116.
  // The slot at +0, which register 1 would have by that rule, holds ra.
  EXPECT_EQ(peek32(kStack - 120 + 4), 0x88400000u + 0x111u * 2);
  EXPECT_EQ(peek32(kStack - 120 + 112), kStack - 120);
  EXPECT_EQ(peek32(kStack - 120 + 116), 0x88400000u + 0x111u * 30);
}

// The way out through the 120-byte frame reloads sp from its slot +112 as the guest does; fp
// comes from the frame that the reloaded sp addresses when it is loaded after sp (draw one
// model's order), from the frame left when it is loaded before (the model set-up's order).
TEST_F(SceneDrawing, TheRegisterFrameIsLeftThroughTheSpItHolds) {
  constexpr u32 kFrame = kStack - 120;
  constexpr u32 kOther = 0x88250000;  // the frame that the callee names in the sp slot
  struct Case {
    const char* name;
    GuestFn fn, callee;
    bool fp_from_other;
  };
  const Case cases[] = {
      {"draw one model", func_8801498c, func_88014aac, true},
      {"model set-up", func_880185c4, func_880187b8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set32(R::sp, kStack);
    set32(R::fp, 0x8840f00d);
    set32(R::s3, kSceneModelTable + 8);
    write_words(kSceneModelTable, {0x88310000, 0x88310000, 0x88310000});
    poke32(kSceneModelCount, 1);
    poke32(kModelSetupFlagPtr, 0x88320000);
    poke32(0x88320000, 0);
    poke32(kOther + 116, 0x5555aaaa);
    // The callee redirects the saved sp while the caller's frame is still in use. Both routines
    // must then leave with sp at kOther + 120, but fp is 0x5555aaaa if it is read after the new sp
    // is loaded and 0x8840f00d if it is read before.
    stub(c.callee, [this](Context&) { poke32(kFrame + 112, kOther); });
    const Result result = run(c.fn);
    ASSERT_FALSE(result.fault);
    ASSERT_EQ(calls_of(c.callee).size(), 1u);
    EXPECT_EQ(reg32(R::sp), kOther + 120);
    EXPECT_EQ(reg32(R::fp), c.fp_from_other ? 0x5555aaaau : 0x8840f00du);
    EXPECT_EQ(result.returned_to, 0x88001234u);
  }
}

// ---- Repeated model --------------------------------------------------------------------------

class RepeatedModel : public SceneDrawing {
 protected:
  // What one view-transform call saw. The position and the flag are copied during the call,
  // because the routine has put the position back and cleared the flag by the time it returns.
  struct Seen {
    u32 position;
    u8 flag;
    u32 a0, a1, a2;
  };
  std::vector<Seen> transforms;

  void SetUp() override {
    poke32(kVertexSourcePointer, 0x88500000);
    poke32(kFrameScaleBlock + 4, 1000);
    // The step is stored as a two's-complement word and added modulo 2^32, so from 1000 the copies
    // are seen from 700, 400 and 100.
    poke32(kRepeatStep, static_cast<u32>(-300));
    stub(func_88019f44, [this](Context& ctx) {
      transforms.push_back({peek32(kFrameScaleBlock + 4), peek8(kRepeatDrawFlag),
                            static_cast<u32>(ctx.gpr[R::a0]), static_cast<u32>(ctx.gpr[R::a1]),
                            static_cast<u32>(ctx.gpr[R::a2])});
      // The view transform keeps only ra, sp and f20..f30.
      for (int x = 1; x < 29; ++x) ctx.gpr[x] = 0xbad00000u + x;
    });
    stub(func_8801498c);
  }
};

TEST_F(RepeatedModel, NoCopiesStillMovesThePositionAndPutsItBack) {
  poke32(kRepeatCount, 0);
  // A start value other than 0 and 1 shows that the flag is cleared even when no copy is drawn.
  poke8(kRepeatDrawFlag, 7);
  const Result result = run(func_880144a0);
  ASSERT_FALSE(result.fault);
  EXPECT_TRUE(transforms.empty());
  EXPECT_TRUE(calls_of(func_8801498c).empty());
  EXPECT_EQ(peek32(kRepeatSavedPosition), 1000u);
  EXPECT_EQ(peek32(kFrameScaleBlock + 4), 1000u);
  EXPECT_EQ(peek8(kRepeatDrawFlag), 0u);
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(RepeatedModel, CopiesAreSeenFromOneMoreStepEachTime) {
  poke32(kRepeatCount, 3);
  std::vector<u32> drawn_from;
  // Takes the place of the plain recorder from SetUp and notes the position at draw time, which
  // must match the one the preceding view transform saw.
  stub(func_8801498c, [&](Context& ctx) {
    drawn_from.push_back(peek32(kFrameScaleBlock + 4));
    EXPECT_EQ(static_cast<u32>(ctx.gpr[R::s3]), kSceneModelTable + 4);
  });
  const Result result = run(func_880144a0);
  ASSERT_FALSE(result.fault);
  ASSERT_EQ(transforms.size(), 3u);
  const u32 p = 1000, s = static_cast<u32>(-300);
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(transforms[i].position, p + (i + 1) * s);
    EXPECT_EQ(transforms[i].flag, 1u);
    EXPECT_EQ(transforms[i].a0, 0x88500000u);
    EXPECT_EQ(transforms[i].a1, kVertices);
    EXPECT_EQ(transforms[i].a2, kFrameScaleBlock);
  }
  EXPECT_EQ(drawn_from, (std::vector<u32>{p + s, p + 2 * s, p + 3 * s}));
  EXPECT_EQ(peek32(kFrameScaleBlock + 4), p);
  EXPECT_EQ(peek8(kRepeatDrawFlag), 0u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), 0x88001234u);
  EXPECT_EQ(reg32(R::t2), 0u);  // the count came back from the frame each time

  set32(R::sp, kStack + 2);
  const Result fault = run(func_880144a0);
  ASSERT_TRUE(fault.fault);
  EXPECT_EQ(fault.fault->pc, 0x880144b0u);
}

// ---- Model tree walk -------------------------------------------------------------------------

class TreeWalk : public SceneDrawing {
 protected:
  // The walk is entered directly here, so the test supplies the float registers that draw one
  // model would have loaded: two viewpoint coordinates in f0 and f2, and zero in f7.
  void SetUp() override {
    stub(func_88014c60);
    stub(func_880125d4);
    set_f(R::f0, 2.0f);
    set_f(R::f2, 3.0f);
    set_f(R::f7, 0.0f);
  }
  // A leaf whose primitive group is `group_kind` with its anchor vertex at `anchor`.
  u32 keyed_leaf(u32 group_kind, u32 anchor) { return place({1, group_kind, anchor, 0}); }
  // A vertex of projection scale `scale`.
  u32 scaled_vertex(s32 scale) { return place({0, 0, static_cast<u32>(scale)}); }
};

TEST_F(TreeWalk, LeafListIsBubbleSortedInPlaceAndDispatchedInOrder) {
  const u32 a = keyed_leaf(0, scaled_vertex(5));
  const u32 b = keyed_leaf(0, scaled_vertex(3));
  const u32 c = keyed_leaf(0, scaled_vertex(1));
  // The entries start at list + 8. With keys 5, 3, 1 the first pass gives 3, 1, 5, the second
  // gives 1, 3, 5, and the third swaps nothing and ends the sort. Smaller keys are therefore
  // dispatched first.
  const u32 list = leaf_list({a, b, c});
  set32(R::s3, list);
  set32(R::s4, 0x4444);
  service_everywhere();
  const Result result = run(func_88014aac);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(peek32(list + 8), c);
  EXPECT_EQ(peek32(list + 12), b);
  EXPECT_EQ(peek32(list + 16), a);
  EXPECT_EQ(dispatched(), (std::vector<u32>{c + 4, b + 4, a + 4}));
  EXPECT_TRUE(calls_of(func_880125d4).empty());
  // Three passes of two pairs; the dispatch loop's back edge twice.
  EXPECT_EQ(result.service_pcs,
            (std::vector<u32>{0x88014aac, 0x88014bfc, 0x88014c14, 0x88014bfc, 0x88014c14,
                              0x88014bfc, 0x88014c2c, 0x88014c2c}));
  EXPECT_EQ(reg32(R::s4), 0x4444u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::t7), 0u);

  // The next frame starts from the stored order: one pass, no swap, nothing stored.
  const std::vector<u8> sorted = read_bytes(list, 20);
  set32(R::s3, list);
  ASSERT_FALSE(run(func_88014aac).fault);
  EXPECT_EQ(read_bytes(list, 20), sorted);
}

TEST_F(TreeWalk, EqualKeysKeepTheirOrderAndOneEntryReadsNoKey) {
  const u32 a = keyed_leaf(0, scaled_vertex(4));
  const u32 b = keyed_leaf(0, scaled_vertex(4));
  // Equal keys must not count as out of order: a swap on equality would reverse the pair and make
  // the sort run again on every pass.
  const u32 list = leaf_list({a, b});
  set32(R::s3, list);
  ASSERT_FALSE(run(func_88014aac).fault);
  EXPECT_EQ(dispatched(), (std::vector<u32>{a + 4, b + 4}));

  // One entry: its anchor is not a vertex (a key read would fault), and no flush.
  const u32 marker = keyed_leaf(2, 0x3);
  set32(R::s3, leaf_list({marker}));
  ASSERT_FALSE(run(func_88014aac).fault);
  EXPECT_EQ(dispatched().back(), marker + 4);
  EXPECT_TRUE(calls_of(func_880125d4).empty());

  // No entries: nothing.
  const size_t calls = dispatched().size();
  set32(R::s3, leaf_list({}));
  ASSERT_FALSE(run(func_88014aac).fault);
  EXPECT_EQ(dispatched().size(), calls);
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(TreeWalk, TheMarkerSortsByTheFightersDepthAfterAFlush) {
  // The marker takes its key from this word instead of from a vertex. With keys 9, 6, 2 the first
  // pass moves near past both others, leaving marker, far, near; the second swaps marker and far;
  // the third finds nothing to do.
  poke32(kTrackedWMid, 6);
  const u32 near = keyed_leaf(0, scaled_vertex(9));
  const u32 marker = keyed_leaf(2, 0x3);  // no vertex behind it
  const u32 far = keyed_leaf(0, scaled_vertex(2));
  const u32 list = leaf_list({near, marker, far});
  set32(R::s3, list);
  ASSERT_FALSE(run(func_88014aac).fault);
  EXPECT_EQ(dispatched(), (std::vector<u32>{far + 4, marker + 4, near + 4}));
  // The flush precedes the marker's key only where it is the first of a pair: (marker, far)
  // and (marker, near) in pass 2, (marker, near) in pass 3.
  EXPECT_EQ(calls_of(func_880125d4).size(), 3u);
}

TEST_F(TreeWalk, GroupNodesWalkTheFarSideFirst) {
  struct Case {
    const char* name;
    // The viewpoint is (2, 3), so a = b = 1 and c = 0 give t = 5, while a = -1, b = 0 and c = 1
    // give t = -1. Only a t strictly below zero puts the second child first; both zeros and NaN
    // keep the first child in front.
    float a, b, c;  // t = a * 2 + b * 3 + c
    bool first_child_first;
  };
  const Case cases[] = {
      {"t > 0", 1.0f, 1.0f, 0.0f, true},
      {"t < 0", -1.0f, 0.0f, 1.0f, false},
      {"t = 0.0", 1.0f, 0.0f, -2.0f, true},
      {"t = -0.0", -0.0f, -0.0f, -0.0f, true},
      {"t NaN", kNaN, 0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 first = leaf(0, 0, {});
    const u32 second = leaf(0, 0, {});
    const u32 node = group(first, second, fbits(c.a), fbits(c.b), fbits(c.c), 7);
    const size_t before = dispatched().size();
    set32(R::s3, node);
    set32(R::s4, 0x4444);
    service_everywhere();
    const Result result = run(func_88014aac);
    ASSERT_FALSE(result.fault);
    std::vector<u32> order = dispatched();
    order.erase(order.begin(), order.begin() + static_cast<long>(before));
    EXPECT_EQ(order, c.first_child_first ? (std::vector<u32>{first + 4, second + 4})
                                         : (std::vector<u32>{second + 4, first + 4}));
    EXPECT_EQ(result.service_pcs, c.first_child_first
                                      ? (std::vector<u32>{0x88014aac, 0x88014afc, 0x88014b04})
                                      : (std::vector<u32>{0x88014aac, 0x88014b20, 0x88014b28}));
    EXPECT_EQ(reg32(R::s4), 0x4444u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
  }
}

TEST_F(TreeWalk, NestedGroupsUseTheGuestStackAndItsFaultPcs) {
  // Three levels: each group's second child is the next group, the last one's children leaves.
  const u32 l1 = leaf(0, 0, {}), l2 = leaf(0, 0, {}), l3 = leaf(0, 0, {}), l4 = leaf(0, 0, {});
  // With a = 1 and the rest zero t is 2 in each group, so first children come first and the leaves
  // appear in the order l1 to l4. Each group on the path takes 8 bytes of guest stack, which puts
  // the innermost group's frame at kStack - 24, with its caller's s4, the middle node, at +4.
  const u32 inner = group(l3, l4, fbits(1), 0, 0);
  const u32 middle = group(l2, inner, fbits(1), 0, 0);
  const u32 root = group(l1, middle, fbits(1), 0, 0);
  set32(R::s3, root);
  ASSERT_FALSE(run(func_88014aac).fault);
  EXPECT_EQ(dispatched(), (std::vector<u32>{l1 + 4, l2 + 4, l3 + 4, l4 + 4}));
  EXPECT_EQ(reg32(R::sp), kStack);
  // The deepest frame held the innermost group's s4.
  EXPECT_EQ(peek32(kStack - 24 + 4), middle);

  struct Fault_ {
    u32 sp;
    u32 node;
    u32 pc;
  };
  // The misaligned stack fails on a frame store although its node is good. Both misaligned nodes
  // fail at one later pc, where the node is first read.
  for (const Fault_ f : {Fault_{kStack + 2, root, 0x88014ab0}, Fault_{kStack, 0x3, 0x88014ab8},
                         Fault_{kStack, group(l1, l2, 0, 0, 0) + 2, 0x88014ab8}}) {
    set32(R::sp, f.sp);
    set32(R::s3, f.node);
    const Result result = run(func_88014aac);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->pc, f.pc);
  }
}

}  // namespace
