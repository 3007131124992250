// The primitives of a leaf: the dispatch by group kind, the face routine's choice between the
// polygon set-up and the edge outline, and the scaled bitmap. Groups, faces and vertices are
// built in guest RAM; the polygon set-up, the outline dispatcher, the sprite objects, the
// fighters' pass, the colour-table loader and the sprite renderer are recorders.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/scene.h"

namespace scene_primitives_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

constexpr u32 kPage = 0x80030000;

class ScenePrimitives : public SceneFixture {
 protected:
  std::vector<u32> flags_seen;  // reverse_side_flag at each polygon set-up call

  ScenePrimitives() {
    stub(func_88014dfc, [this](Context&) { flags_seen.push_back(peek32(kReverseSideFlag)); });
    stub(func_880159cc);
    stub(func_88019150);
    stub(func_880017e4);
    stub(func_88015a2c);
    // The viewpoint (1, 2, 3) and 0.0 in f7, as draw one model leaves them.
    ctx.fpr[0] = fbits(1.0f);
    ctx.fpr[1] = fbits(2.0f);
    ctx.fpr[2] = fbits(3.0f);
    ctx.fpr[7] = 0;
    set32(R::v0, kPage);
  }
  // A face whose plane gives the test value `t` at the viewpoint: A = B = C = 0, D = t.
  u32 face_at(float t, s32 count, std::initializer_list<u32> primitives) {
    const u32 f = face(count, primitives);
    poke32(f + 12, fbits(t));
    return f;
  }
  std::vector<u32> s7_of(GuestFn fn) {
    std::vector<u32> words;
    for (const Call& c : calls_of(fn)) words.push_back(static_cast<u32>(c.reg(R::s7)));
    return words;
  }
};

// ---- Face routine ----------------------------------------------------------------------------

TEST_F(ScenePrimitives, FacesAreFilledOrOutlinedBySide) {
  struct Case {
    const char* name;
    float t;
    s32 count;
    bool filled;
    u32 flag;
    u64 cycles;
  };
  const Case cases[] = {
      // entry 5, test 15, filled head 3, 2 more per further call, tail 3 each, exit 4.
      {"one-sided, in front", -0.5f, 3, true, 0, 5 + 15 + 3 + 2 * 2 + 3 * 3 + 4},
      // outline head 4 with the count read again.
      {"one-sided, t = 0.0", 0.0f, 3, false, 0, 5 + 15 + 4 + 2 * 2 + 3 * 3 + 4},
      {"one-sided, t = -0.0", -0.0f, 3, false, 0, 5 + 15 + 4 + 2 * 2 + 3 * 3 + 4},
      {"one-sided, NaN", kNaN, 3, false, 0, 5 + 15 + 4 + 2 * 2 + 3 * 3 + 4},
      // two-sided test 14, reverse side 4.
      {"two-sided, reverse side", 1.0f, -3, true, 1, 5 + 14 + 4 + 3 + 2 * 2 + 3 * 3 + 4},
      // the front side goes through the one-sided test too.
      {"two-sided, front side", -1.0f, -3, true, 0, 5 + 14 + 15 + 3 + 2 * 2 + 3 * 3 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 p0 = place({1}), p1 = place({1}), p2 = place({1});
    const u32 f = face_at(c.t, c.count, {p0, p1, p2});
    const size_t filled_before = calls_of(func_88014dfc).size();
    const size_t outlined_before = calls_of(func_880159cc).size();
    poke32(kReverseSideFlag, 7);
    set32(R::s5, f);
    set32(R::s3, 0x3333);
    set32(R::s4, 0x4444);
    service_everywhere();
    const Result result = run(func_88014d10);
    ASSERT_FALSE(result.fault);
    std::vector<u32> filled = s7_of(func_88014dfc), outlined = s7_of(func_880159cc);
    filled.erase(filled.begin(), filled.begin() + static_cast<long>(filled_before));
    outlined.erase(outlined.begin(), outlined.begin() + static_cast<long>(outlined_before));
    const std::vector<u32> all{p0, p1, p2};
    EXPECT_EQ(filled, c.filled ? all : std::vector<u32>{});
    EXPECT_EQ(outlined, c.filled ? std::vector<u32>{} : all);
    EXPECT_EQ(peek32(kReverseSideFlag), c.flag);
    if (c.filled) {
      EXPECT_EQ(flags_seen.back(), c.flag);
    }
    EXPECT_EQ(result.cycles, c.cycles);
    const u32 back_edge = c.filled ? 0x88014db8 : 0x88014de4;
    EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88014d10, back_edge, back_edge}));
    // The callees saw the page base as the dispatch received it.
    const Call& last = c.filled ? calls_of(func_88014dfc).back() : calls_of(func_880159cc).back();
    EXPECT_EQ(static_cast<u32>(last.reg(R::v0)), kPage);
    EXPECT_EQ(static_cast<u32>(last.reg(R::s3)), 0x3333u);
    EXPECT_EQ(static_cast<u32>(last.reg(R::s4)), 0x4444u);
    EXPECT_EQ(reg32(R::s5), f + 32);
    EXPECT_EQ(reg32(R::s6), 0u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
    if (!std::isnan(c.t)) {
      EXPECT_EQ(static_cast<u32>(ctx.fpr[3]), fbits(0.0f + c.t));  // t in f3
    }
  }
}

TEST_F(ScenePrimitives, FaceRoutineCountsAndFaults) {
  // A count of 0 is an empty list, on both loops.
  for (const float t : {-1.0f, 1.0f}) {
    set32(R::s5, face_at(t, 0, {}));
    const Result result = run(func_88014d10);
    ASSERT_FALSE(result.fault);
    EXPECT_TRUE(calls_of(func_88014dfc).empty());
    EXPECT_TRUE(calls_of(func_880159cc).empty());
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  // The most negative count: the negation traps.
  set32(R::s5, face_at(1.0f, static_cast<s32>(0x80000000u), {}));
  Result result = run(func_88014d10);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x88014d38u);

  // The face's count, and a primitive pointer outside the guest's memory on either loop.
  set32(R::s5, 0x3);
  result = run(func_88014d10);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x88014d18u);
  struct Bad {
    float t;
    u32 pc;
  };
  for (const Bad b : {Bad{-1.0f, 0x88014db0}, Bad{1.0f, 0x88014ddc}}) {
    const u32 f = 0xfec;  // in the zero page, but not its + 20
    write_words(f, {0, 0, 0, fbits(b.t), 1});
    set32(R::s5, f);
    set32(R::sp, kStack);
    result = run(func_88014d10);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->kind, Fault::BadAddress);
    EXPECT_EQ(result.fault->pc, b.pc);
  }
}

// ---- Primitive dispatch ----------------------------------------------------------------------

TEST_F(ScenePrimitives, DispatchByGroupKind) {
  // A face list of two faces (each one-sided, in front, one primitive).
  const u32 p0 = place({1}), p1 = place({1});
  const u32 l = leaf(0, 0, {face_at(-1.0f, 1, {p0}), face_at(-1.0f, 1, {p1})});
  set32(R::s4, l + 4);
  set32(R::s2, 0x2222);
  set32(R::s3, 0x3333);
  service_everywhere();
  Result result = run(func_88014c60);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(s7_of(func_88014dfc), (std::vector<u32>{p0, p1}));
  const u64 face_cycles = 5 + 15 + 3 + 3 + 4;
  EXPECT_EQ(result.cycles, 7u + 2 + 2 * (5 + face_cycles) + 5);
  EXPECT_EQ(result.service_pcs,
            (std::vector<u32>{0x88014c60, 0x88014d10, 0x88014c90, 0x88014d10}));
  EXPECT_EQ(reg32(R::s4), l + 4 + 12 + 8);  // past the last face pointer
  EXPECT_EQ(reg32(R::s2), 0x2222u);
  EXPECT_EQ(reg32(R::s3), 0x3333u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), 0x88001234u);

  // Kinds 5 and -1 are scaled bitmaps, with s4 = the group.
  for (const u32 kind : {5u, 0xffffffffu}) {
    const u32 g = place({kind, 0});
    set32(R::s4, g);
    result = run(func_88014c60);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(static_cast<u32>(calls_of(func_88015a2c).back().reg(R::s4)), g);
    EXPECT_EQ(result.cycles, 7u + 3 + 2 + 5);
    EXPECT_EQ(reg32(R::s3), 0x3333u);
  }
  EXPECT_EQ(calls_of(func_88015a2c).size(), 2u);

  // An empty face list.
  set32(R::s4, leaf(0, 0, {}) + 4);
  result = run(func_88014c60);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 7u + 2 + 5);
  EXPECT_EQ(calls_of(func_88014dfc).size(), 2u);
}

TEST_F(ScenePrimitives, TheSpritesAreInsertedOncePerFrame) {
  std::vector<char> order;
  stub(func_88019150, [&](Context&) {
    order.push_back('o');
    EXPECT_EQ(peek32(kSceneSpritesFlag), 1u);
  });
  stub(func_880017e4, [&](Context&) { order.push_back('f'); });
  poke32(kSceneSpritesFlag, 0);
  const u32 marker = place({2, 0});
  for (const u64 cycles : {7u + 3 + 4 + 4 + 2 + 5, 7u + 3 + 4 + 5}) {
    set32(R::s4, marker);
    set32(R::s3, 0x3333);
    const Result result = run(func_88014c60);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, cycles);
    EXPECT_EQ(reg32(R::s3), 0x3333u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  EXPECT_EQ(order, (std::vector<char>{'o', 'f'}));
  EXPECT_EQ(peek32(kSceneSpritesFlag), 1u);

  set32(R::s4, marker);
  set32(R::sp, kStack + 2);
  const Result result = run(func_88014c60);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressStore);
  EXPECT_EQ(result.fault->pc, 0x88014c64u);
}

// ---- Scaled bitmap ---------------------------------------------------------------------------

class ScaledBitmap : public SceneFixture {
 protected:
  static constexpr u32 kDirectory = 0x88320000;
  static constexpr u32 kBank = 0x88321000;
  static constexpr u32 kImage = kBank + 0x400;

  // Image 3, frame 2 of bank kBank; colour table 9; the anchor vertex 4.
  u32 group(u32 size, s32 scale, u32 x = 0x00a08000, u32 y = 0x00780000) {
    poke32(kImageDirectory, kDirectory);
    poke32(kDirectory + 12, kBank);
    poke32(kBank + 8 + 8, 0x400);
    write_words(vertex(4), {x, y, static_cast<u32>(scale)});
    return place({5, vertex(4), 3, size, 9, 2});
  }
};

TEST_F(ScaledBitmap, ScaleIsBits25To47OfTheProduct) {
  struct Case {
    u32 size;
    s32 projection;
    s32 scale;
  };
  const Case cases[] = {
      {0x400000, 0x80, 16},                       // 2^29
      {0x1000, 0x2000000, 4096},                  // 2^37
      {0xffffffff, 1, -1},                        // -1
      {0x10000, static_cast<s32>(0x80000000u), -4194304},  // -2^47: only bits 25..47 kept
      {0x1ffffff, 1, 0},                          // below 2^25
      {0xffffffff, 0x2000000, -1},                // -2^25
  };
  stub(func_880190d0);
  stub(func_880107a8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    set32(R::s4, group(c.size, c.projection));
    const Result result = run(func_88015a2c);
    ASSERT_FALSE(result.fault);
    const Call& draw = calls_of(func_880107a8).back();
    EXPECT_EQ(draw.reg(R::t1), kit::sx32(static_cast<u32>(c.scale)));
    EXPECT_EQ(draw.reg(R::t3), kit::sx32(static_cast<u32>(c.scale)));
  }
}

TEST_F(ScaledBitmap, RendererRegistersAndEverythingKept) {
  stub(func_880190d0, [](Context& ctx) {
    ctx.gpr[R::gp] = 0x88777777;
    ctx.gpr[R::at] = kit::sx32(0x88030000);
  });
  stub(func_880107a8, [](Context& ctx) {
    for (int x = 1; x < 31; ++x) {
      if (x != R::sp) ctx.gpr[x] = 0xdead0000u + x;
    }
  });
  for (int x = 1; x < 32; ++x) {
    if (x != R::sp) set32(static_cast<R::Reg>(x), 0x88400000u + 0x111u * x);
  }
  const u32 g = group(0x1000, 0x2000000);
  set32(R::s4, g);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  service_everywhere();
  Result result = run(func_88015a2c);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 98u);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88015a2c}));
  ASSERT_EQ(calls_of(func_880190d0).size(), 1u);
  EXPECT_EQ(calls_of(func_880190d0)[0].reg(R::gp), 9u);
  ASSERT_EQ(calls_of(func_880107a8).size(), 1u);
  const Call& d = calls_of(func_880107a8)[0];
  EXPECT_EQ(static_cast<u32>(d.reg(R::v1)), kImage);
  EXPECT_EQ(d.reg(R::s7), 0xa080u);  // 160.5 and 120 in 24.8
  EXPECT_EQ(d.reg(R::t8), 0x7800u);
  EXPECT_EQ(d.reg(R::t4), 2u);
  EXPECT_EQ(d.reg(R::s6), 0u);
  EXPECT_EQ(d.reg(R::a0), 0u);
  EXPECT_EQ(d.reg(R::k0), 0u);
  EXPECT_EQ(d.reg(R::k1), 320u);
  EXPECT_EQ(d.reg(R::gp), 0u);
  EXPECT_EQ(d.reg(R::fp), 240u);
  EXPECT_EQ(d.reg(R::s2), 640u);
  EXPECT_EQ(static_cast<u32>(d.reg(R::s5)), vertex(4));
  before[R::at] = ctx.gpr[R::at];
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(peek32(kStack - 120 + 112), kStack - 120);

  // A projection scale of 0: the colour table is loaded, nothing is drawn.
  set32(R::s4, group(0x1000, 0));
  result = run(func_88015a2c);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 81u);
  EXPECT_EQ(calls_of(func_880190d0).size(), 2u);
  EXPECT_EQ(calls_of(func_880107a8).size(), 1u);
  before[R::s4] = ctx.gpr[R::s4];
  before[R::at] = ctx.gpr[R::at];
  EXPECT_TRUE(same_registers(before, ctx.gpr));
}

TEST_F(ScaledBitmap, FaultPcsOfTheRecordReads) {
  stub(func_880190d0);
  stub(func_880107a8);
  struct Case {
    const char* name;
    u32 offset;  // of the group word replaced
    u32 word;
    u32 pc;
  };
  const Case cases[] = {
      {"anchor", 4, vertex(4) + 2, 0x88015ad0},  // the vertex's projection scale is read first
      {"frame", 20, (0x2000u - (kBank + 8)) / 4, 0x88015adc},  // its offset at guest 0x2000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 g = group(0x1000, 0x2000000);
    poke32(g + c.offset, c.word);
    set32(R::s4, g);
    const Result result = run(func_88015a2c);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->pc, c.pc);
  }
  set32(R::s4, 0x88300002);
  const Result result = run(func_88015a2c);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x88015aacu);
  set32(R::sp, kStack + 2);
  const Result stack = run(func_88015a2c);
  ASSERT_TRUE(stack.fault);
  EXPECT_EQ(stack.fault->pc, 0x88015a30u);
}

}  // namespace
