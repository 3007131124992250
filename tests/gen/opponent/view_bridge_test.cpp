// The view set-up in the ordinary modes, game mode 6 and game mode 5, the per-frame forwarder into
// the view transform, and the rope bridge: its set-up, and simulation frames compared bit for bit
// with a single-precision model of the chain written from its description.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace opponent_view_bridge_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kCaller = 0x880007dc;
constexpr u32 kStack = 0x88087250;
// The value matters only as a pattern the set-up does not write: a word that still reads
// 0xdddddddd afterwards was left alone.
constexpr u32 kFilled = 0xdddddddd;

// Comparing bit patterns instead of floats keeps the checks exact: 0.0 and -0.0 count as
// different, and a NaN can equal itself.
u32 bits(float f) { return std::bit_cast<u32>(f); }
float flt(u32 w) { return std::bit_cast<float>(w); }

class ModeViewTest : public GuestTest {
 protected:
  // Fills the 13 words of the block so that unwritten ones show. The two view records get
  // different upper halves and the word index below, so a copied word tells both its source and
  // its position.
  ModeViewTest() {
    for (u32 a = kFrameScaleBlock; a < kFrameScaleBlock + 52; a += 4) poke32(a, kFilled);
    for (u32 i = 0; i < kViewRecordWords; ++i) {
      poke32(kViewRecord + 4 * i, 0x11110000 + i);
      poke32(kMode5ViewRecord + 4 * i, 0x55550000 + i);
    }
  }
  // Trampoline mode follows the hand-over to further guest functions until control comes back to
  // kCaller. A plain run stops at the first hand-over, as the end of the game mode 5 test uses.
  Result setup(u8 mode) {
    poke8(kGameMode, mode);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    return run(func_8800d248, Mode::Trampoline);
  }
  // frame_scale_block as the set-up leaves it outside game mode 6, with view x = x.
  std::array<u32, 13> ordinary_block(u32 x, u16 points) {
    // The last word shows a partial write: its three low bytes are set, 31 giving 0xdd00001f, and
    // the top byte keeps the 0xdd of the fill.
    return {x, 0x35400, 0, 580000, 0, 30000, 0, 0x1e0000, 0x80000, 0x80000, 0, 0,
            0xdd000000u | points};
  }
  void expect_block(const std::array<u32, 13>& expected) {
    for (u32 i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(peek32(kFrameScaleBlock + 4 * i), expected[i]) << "word +" << 4 * i;
    }
  }
};

TEST_F(ModeViewTest, OrdinaryModesCentreTheViewBetweenTheFightersWithTheShift) {
  struct Case {
    const char* name;
    s32 x1, x2;
    u8 shift;
    u32 view_x;
  };
  // The view x is half the sum of both x values, moved by 0xb000: 0x20000 becomes 0x15000 to the
  // left and 0x2b000 to the right. Only a shifted result is clamped at 0. In the last case the sum
  // wraps to 0xfffe0000, which is negative, and its signed half is 0xffff0000.
  const Case cases[] = {
      {"no shift", 0x10000, 0x30000, 0, 0x20000},
      {"shift left", 0x10000, 0x30000, 1, 0x15000},
      {"shift left below 0 clamps", 0, 0x10000, 1, 0},
      {"any other value shifts left", 0x10000, 0x30000, 0x80, 0x15000},
      {"shift right", 0x10000, 0x30000, 2, 0x2b000},
      {"shift right still 0 or below clamps", -0x40000, 0, 2, 0},
      {"negative midpoint without a shift is kept", -0x40000, 0x10000, 0, static_cast<u32>(-0x18000)},
      {"the sum wraps before the shift", 0x7fff0000, 0x7fff0000, 0, 0xffff0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kObjectRecords + kRecX, static_cast<u32>(c.x1));
    poke32(kObjectRecord1 + kRecX, static_cast<u32>(c.x2));
    poke8(kDipFlags + 9, c.shift);
    const Result r = setup(2);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    expect_block(ordinary_block(c.view_x, 31));
    EXPECT_EQ(reg32(R::a0), 2u);
    EXPECT_EQ(reg32(R::a2), 2u);
    EXPECT_EQ(reg32(R::at), 5u);
    EXPECT_EQ(reg(R::v1), 0u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(peek32(kViewRecord), 0x11110000u);  // the view record is the game's own
  }
}

// The fighters and the shift would give 0x2b000 in an ordinary mode, but here the view x must be
// 0. Words +12 to +24 must keep the fill, so whatever they held before the set-up stays in force.
TEST_F(ModeViewTest, GameMode6KeepsDistanceAndAnglesAndLooksFromTheSceneLevel) {
  poke32(kObjectRecords + kRecX, 0x10000);
  poke32(kObjectRecord1 + kRecX, 0x30000);
  poke8(kDipFlags + 9, 2);
  poke32(kSpriteBaseHeight, 0x30000);
  const Result r = setup(6);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  expect_block({0, 0x35400, 0, kFilled, kFilled, kFilled, kFilled, 0x1e0000, 0x80000, 0x80000, 0, 0,
                0xdd00001f});
  EXPECT_EQ(reg32(R::a0), 6u);
  // Offset 56 is the last of the 15 words that game mode 5 replaces, so its old pattern shows that
  // no copy ran here.
  EXPECT_EQ(peek32(kViewRecord + 56), 0x1111000eu);
}

TEST_F(ModeViewTest, GameMode5TakesItsViewRecordAndEndsInTheBridgeSetUp) {
  poke32(kObjectRecords + kRecX, 0x10000);
  poke32(kObjectRecord1 + kRecX, 0x30000);
  // Offset 60 is the first word past the record, a sentinel against copying one word too many.
  poke32(kViewRecord + 60, 0x12345678);
  const Result r = setup(5);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  // The view x is 0 although the midpoint of the fighters is 0x20000, and the point count is 45
  // instead of 31.
  expect_block(ordinary_block(0, 45));
  for (u32 i = 0; i < kViewRecordWords; ++i) EXPECT_EQ(peek32(kViewRecord + 4 * i), 0x55550000u + i);
  EXPECT_EQ(peek32(kViewRecord + 60), 0x12345678u);  // 15 words only
  EXPECT_EQ(flt(static_cast<u32>(ctx.fpr[R::f8])), 3.0f);
  EXPECT_EQ(flt(static_cast<u32>(ctx.fpr[R::f10])), 65536.0f);

  // The game mode is still 5 from the run above. Without the trampoline the set-up stops at its
  // hand-over, which exposes func_8800d4c4 as the way out; the frame function leaves through the
  // same one outside game mode 5.
  poke32(kViewRecord, 0);
  set32(R::ra, kCaller);
  const Result alone = run(func_8800d248);
  EXPECT_EQ(alone.continuation, &func_8800d4c4);
}

TEST_F(ModeViewTest, TheForwarderHandsTheViewToTheTransform) {
  stub(func_88019f44);
  set32(R::ra, 0x88001138);
  const Result r = run(func_8800d390, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, 0x88001138u);
  ASSERT_EQ(calls_of(func_88019f44).size(), 1u);
  const Call& call = calls_of(func_88019f44)[0];
  EXPECT_EQ(static_cast<u32>(call.reg(R::a0)), 0x88088580u);
  EXPECT_EQ(static_cast<u32>(call.reg(R::a1)), 0x88088980u);
  EXPECT_EQ(static_cast<u32>(call.reg(R::a2)), 0x880861c0u);
  // The transform sees the return address of the forwarder's own caller, so it returns straight
  // there and the forwarder needs no stack frame.
  EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x88001138u);
}

// ---- Rope bridge --------------------------------------------------------------------------

// The chain's constants, the fields of a node, and the model of a frame.
struct Constants {
  // The end heights run outwards: ends[0] belongs to nodes 4 and 45, ends[4] to nodes 0 and 49.
  // Many of these values have no exact binary form, so a change in the order of rounding can show
  // in the bit comparison.
  float ends[5] = {2.5f, 2.75f, 3.1f, 3.6f, 4.3f};
  float first_x = -31.3f, spacing = 1.61f, reach = 3.7f, rest = 1.5f, time = 0.1f, mass = 0.25f;
  float damping = 0.05f, stiffness = 12.5f, drop_high = 0.31f, drop_low = 0.3f;
};
using Node = std::array<float, 12>;  // the 12 f32 fields, +0 to +44
// The order is the memory layout: enumerator times 4 is the byte offset in a guest node, so VX is
// at +8 and Y0 at +44. SX and SY hold the positions a pass started from.
enum Field { X, Y, VX, VY, MASS, SX, SY, REST, STIFF, UNIT, FORCE, Y0 };

// x is 16.16 fixed point, so 0x30000 is 3.0 in the chain's units. An above of 0 means the fighter
// stands on the ground; only then does it weigh on the vertices.
struct Fighter {
  s32 x;
  s32 above;
};

// One frame of the chain, written from its description.
void model_frame(std::array<Node, 50>& n, const Constants& c, bool flat, const Fighter (&f)[2],
                 std::array<float, 120>& vertices) {
  int passes = 3;
  do {
    // The snapshot lets each node be pulled by its neighbours' positions from the start of the
    // pass, not by ones already moved. Nodes 4 and 45 are included because nodes 5 and 44 read
    // them as neighbours.
    for (int k = 4; k <= 45; ++k) {
      n[k][SX] = n[k][X];
      n[k][SY] = n[k][Y];
    }
    // Nodes 4 and 45 are never moved, so they act as fixed anchors for the 40 nodes between them.
    for (int k = 5; k <= 44; ++k) {
      float fx = 0.0f, fy = 0.0f;
      for (int m : {k + 1, k - 1}) {
        const float dx = n[m][SX] - n[k][SX];
        const float dy = n[m][SY] - n[k][SY];
        const float d = std::sqrt(dx * dx + dy * dy);
        // A link shorter than its rest length is slack and gives no force. With a positive rest
        // length this also keeps a distance of 0 away from the divisions below.
        if (d < n[k][REST]) continue;
        // The pull grows with the relative stretch: a distance of 1.61 with rest 1.5 and stiffness
        // 12.5 gives about 0.92.
        const float s = n[k][STIFF] * ((d - n[k][REST]) / n[k][REST]);
        fx = fx + s * (dx / d);
        fy = fy + s * (dy / d);
      }
      fy = fy - n[k][FORCE];
      // The outside force is used up by the first pass; the later passes of the same frame see 0.
      n[k][FORCE] = 0.0f;
      const float ax = fx / n[k][MASS];
      const float ay = fy / n[k][MASS] - n[k][MASS];
      const float sx = n[k][VX] + ax * c.time;
      const float sy = ay * c.time + n[k][VY];
      // Damping takes 5 percent off the new velocity before the position is moved with it, so the
      // order of these lines affects the result.
      n[k][VX] = sx - sx * c.damping;
      n[k][VY] = sy - sy * c.damping;
      n[k][X] = n[k][X] + n[k][VX] * c.time;
      // On the flat bridge the height is pinned to 3.0, while the vertical velocity is still
      // worked out and stored.
      n[k][Y] = flat ? 3.0f : n[k][Y] + c.time * n[k][VY];
    }
    // The flat bridge leaves after its first pass; otherwise the count runs 3, 2, 1, 0.
    passes = flat ? 0 : passes - 1;
  } while (passes != 0);
  for (int j = 0; j < 40; ++j) {
    const Node& v = n[5 + j];
    float y = v[Y];
    for (const Fighter& one : f) {
      if (one.above != 0) continue;
      // The sag is greatest right under the fighter and falls to nothing at the reach. With reach
      // 3.7 and no distance it is 3.7 / 8 = 0.4625, or 0.23125 when flat. Two standing fighters
      // add up, and only the vertex is lowered, not the node.
      const float g = c.reach - std::fabs(static_cast<float>(one.x) / 65536.0f - v[X]);
      if (g < 0.0f) continue;
      y = y - g / (flat ? 16.0f : 8.0f);
    }
    vertices[3 * j] = v[X];
    vertices[3 * j + 1] = y;
    vertices[3 * j + 2] = 1.0f;
  }
}

class ModeBridgeTest : public GuestTest {
 protected:
  Constants c;

  // The model reads c and the guest reads its own copy in RAM, so a test that changes c must call
  // write_constants again before it runs anything.
  ModeBridgeTest() { write_constants(); }
  void write_constants() {
    for (u32 i = 0; i < 5; ++i) poke32(kBridgeEndHeights + 4 * i, bits(c.ends[i]));
    poke32(kBridgeFirstX, bits(c.first_x));
    poke32(kBridgeSpacing, bits(c.spacing));
    poke32(kBridgeSagReach, bits(c.reach));
    poke32(kBridgeRestLength, bits(c.rest));
    poke32(kBridgeTimeStep, bits(c.time));
    poke32(kBridgeMass, bits(c.mass));
    poke32(kBridgeDamping, bits(c.damping));
    poke32(kBridgeStiffness, bits(c.stiffness));
    poke32(kBridgeDropHigh, bits(c.drop_high));
    poke32(kBridgeDropLow, bits(c.drop_low));
  }
  u32 field(u32 k, u32 f) { return kBridgeNodes + kBridgeNodeSize * k + 4 * f; }
  std::array<Node, 50> nodes() {
    std::array<Node, 50> n{};
    for (u32 k = 0; k < 50; ++k) {
      for (u32 f = 0; f < 12; ++f) n[k][f] = flt(peek32(field(k, f)));
    }
    return n;
  }
  void set_nodes(const std::array<Node, 50>& n) {
    for (u32 k = 0; k < 50; ++k) {
      for (u32 f = 0; f < 12; ++f) poke32(field(k, f), bits(n[k][f]));
    }
  }
  void set_fighters(const Fighter (&f)[2]) {
    for (u32 i = 0; i < 2; ++i) {
      poke32(kObjectRecords + 256 * i + kRecX, static_cast<u32>(f[i].x));
      poke32(kObjectRecords + 256 * i + kRecAboveGround, static_cast<u32>(f[i].above));
    }
  }
  Result call(GuestFn fn) {
    set32(R::ra, kCaller);
    return run(fn, Mode::Trampoline);
  }
  // Every field of every node and every vertex word, bit for bit.
  void expect_state(const std::array<Node, 50>& n, const std::array<float, 120>& vertices) {
    // ASSERT stops at the first differing word, which avoids a flood of messages, but it leaves
    // only this helper: the calling test goes on.
    for (u32 k = 0; k < 50; ++k) {
      for (u32 f = 0; f < 12; ++f) {
        ASSERT_EQ(peek32(field(k, f)), bits(n[k][f])) << "node " << k << " +" << 4 * f;
      }
    }
    for (u32 i = 0; i < 120; ++i) ASSERT_EQ(peek32(kBridgeVertices + 4 * i), bits(vertices[i])) << "vertex word " << i;
  }
};

TEST_F(ModeBridgeTest, SetUpPlacesTheChainAndKeepsItsMotion) {
  // The fill is a NaN with a recognisable payload. A field that the set-up used without writing it
  // first would spoil the results, and a field it leaves alone can be recognised exactly.
  for (u32 a = kBridgeNodes; a < kBridgeNodes + 50 * 48; a += 4) poke32(a, 0x7fc01234);
  poke8(kGameMode, 5);
  set32(R::ra, kCaller);
  const Result r = run(func_8800d248, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(peek16(kPointCount), 45u);

  // The expected positions as running sums.
  float x[50];
  float y[50];
  // Repeated addition is deliberate: first_x + i * spacing would round differently and could miss
  // the guest's bits.
  float run_x = c.first_x;
  float run_y = 3.0f;
  // The subtraction is done in single precision, giving about 0.01, so the deck falls from 3.0 at
  // node 5 to about 2.61 at node 44.
  const float drop = c.drop_high - c.drop_low;
  for (int k = 5; k <= 44; ++k) {
    x[k] = run_x;
    y[k] = run_y;
    run_x = run_x + c.spacing;
    run_y = run_y - drop;
  }
  // run_x has already stepped past node 44, so it is stored before it advances. left still stands
  // at node 5, so it steps first: node 4 lands at -31.3 - 1.61 = -32.91.
  float left = c.first_x;
  for (int i = 0; i < 5; ++i) {
    x[45 + i] = run_x;
    run_x = run_x + c.spacing;
    left = left - c.spacing;
    x[4 - i] = left;
    y[45 + i] = y[4 - i] = c.ends[i];
  }
  const std::array<Node, 50> n = nodes();
  for (int k = 0; k < 50; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(bits(n[k][X]), bits(x[k]));
    EXPECT_EQ(bits(n[k][Y]), bits(y[k]));
    EXPECT_EQ(bits(n[k][Y0]), bits(y[k]));
    EXPECT_EQ(bits(n[k][REST]), bits(c.rest));
    EXPECT_EQ(bits(n[k][MASS]), bits(c.mass));
    EXPECT_EQ(bits(n[k][STIFF]), bits(c.stiffness));
    EXPECT_EQ(bits(n[k][UNIT]), bits(1.0f));
    // Velocities, snapshot and outside force survive the set-up, so a test that needs known motion
    // has to write them itself.
    for (Field kept : {VX, VY, SX, SY, FORCE}) EXPECT_EQ(bits(n[k][kept]), 0x7fc01234u) << kept;
  }
}

TEST_F(ModeBridgeTest, AFrameMovesTheChainAsTheModelDoes) {
  struct Case {
    const char* name;
    bool flat;
    bool forces;
    Fighter fighters[2];
    float rest;
  };
  // The second case stands a fighter at -23.25, over node 10, which is five spacings from -31.3.
  // The third uses 0x7fffffff to put a fighter far out of reach. The rest length of 2.0 exceeds
  // the spacing of 1.61, so no link is stretched.
  const Case cases[] = {
      {"hanging, no forces, fighters in the air", false, false, {{0, 1}, {0, 0x100}}, 1.5f},
      {"fighters' forces and sag", false, true, {{static_cast<s32>(-23.25f * 65536), 0}, {0x30000, 0}}, 1.5f},
      {"flat bridge: one pass, y held, half the sag", true, true, {{static_cast<s32>(-20.0f * 65536), 0}, {0x7fffffff, 0}}, 1.5f},
      {"compressed springs do not push", false, false, {{0, 1}, {0, 1}}, 2.0f},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    c.rest = cs.rest;
    // The set-up copies the rest length into each node, so the constant must be in guest RAM
    // before the set-up runs.
    write_constants();
    poke8(kGameMode, 5);
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(func_8800d248, Mode::Trampoline).fault);
    // Motion from earlier frames, and the fighters' forces of this one.
    std::array<Node, 50> n = nodes();
    for (int k = 0; k < 50; ++k) {
      n[k][VX] = cs.forces ? 0.01f * static_cast<float>(k % 7) - 0.03f : 0.0f;
      n[k][VY] = cs.forces ? -0.02f * static_cast<float>(k % 5) : 0.0f;
      n[k][FORCE] = cs.forces && k >= 10 && k <= 12 ? 2.5f + static_cast<float>(k) : 0.0f;
      // A stale snapshot value: nodes 4 to 45 must have it overwritten, and the outer nodes must
      // still hold 99 after the frame.
      n[k][SX] = n[k][SY] = 99.0f;
    }
    set_nodes(n);
    set_fighters(cs.fighters);
    poke8(kMode5Flag, cs.flat ? 1 : 0);
    // model_frame changes n in place, so the starting positions are kept here for the checks after
    // the run.
    const std::array<Node, 50> before = n;

    std::array<float, 120> vertices{};
    model_frame(n, c, cs.flat, cs.fighters, vertices);
    const Result r = call(func_8800d4cc);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    expect_state(n, vertices);
    // These nodes must stay put even in the cases that give them a velocity.
    for (int k : {0, 1, 2, 3, 4, 45, 46, 47, 48, 49}) {
      EXPECT_EQ(peek32(field(k, X)), bits(before[k][X])) << k;
      EXPECT_EQ(peek32(field(k, Y)), bits(before[k][Y])) << k;
    }
    for (int k = 5; k <= 44; ++k) {
      EXPECT_EQ(peek32(field(k, FORCE)), 0u) << k;
      if (cs.flat) { EXPECT_EQ(peek32(field(k, Y)), bits(3.0f)) << k; }
      // With all links slack and no starting velocity nothing acts sideways, so x must not change
      // by a single bit.
      if (cs.rest == 2.0f) { EXPECT_EQ(peek32(field(k, X)), bits(before[k][X])) << k; }
    }
    // In the cases without forces both fighters are in the air, so each vertex height is exactly
    // its node's height.
    if (!cs.forces) {
      for (u32 j = 0; j < 40; ++j) EXPECT_EQ(peek32(kBridgeVertices + 12 * j + 4), peek32(field(5 + j, Y))) << j;
    }
  }
}

TEST_F(ModeBridgeTest, AStandingFighterSagsTheVertexUnderIt) {
  poke8(kGameMode, 5);
  set32(R::ra, kCaller);
  ASSERT_FALSE(run(func_8800d248, Mode::Trampoline).fault);
  poke8(kMode5Flag, 0);
  // Both fighters far away: the vertices are the nodes.
  set_fighters({{0x7fff0000, 0}, {0x7fff0000, 0}});
  ASSERT_FALSE(call(func_8800d4cc).fault);
  // Vertex j belongs to node 5 + j, so vertex 15 is node 20; a vertex takes 12 bytes, with its
  // height at +4.
  EXPECT_EQ(peek32(kBridgeVertices + 12 * 15 + 4), peek32(field(20, Y)));
  EXPECT_EQ(peek32(kBridgeVertices + 12 * 15 + 8), bits(1.0f));

  // One standing over node 20, the other in the air at the same place: only the first sags it,
  // by about the reach over 8 (the node moves a little in the frame).
  const float x20 = flt(peek32(field(20, X)));
  const s32 over = static_cast<s32>(std::lround(x20 * 65536.0f));
  const Fighter f[2] = {{over, 0}, {over, 1}};
  // Read after the first frame, so the model starts from the same positions and velocities as the
  // guest's second frame.
  std::array<Node, 50> n = nodes();
  std::array<float, 120> vertices{};
  model_frame(n, c, false, f, vertices);
  set_fighters(f);
  ASSERT_FALSE(call(func_8800d4cc).fault);
  expect_state(n, vertices);
  const float sagged = flt(peek32(kBridgeVertices + 12 * 15 + 4));
  const float node_y = flt(peek32(field(20, Y)));
  EXPECT_NEAR(node_y - sagged, c.reach / 8.0f, 0.01f);
  // Neighbours further than the reach are not lowered.
  EXPECT_EQ(peek32(kBridgeVertices + 12 * 0 + 4), peek32(field(5, Y)));
}

TEST_F(ModeBridgeTest, OutsideGameMode5NothingIsTouched) {
  std::vector<u8> pattern(50 * 48 + 40 * 12);
  // 37 is odd, so the bytes run through all 256 values before repeating, and a stray write or a
  // shifted block is likely to show.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<u8>(i * 37 + 1);
  write_bytes(kBridgeNodes, std::vector<u8>(pattern.begin(), pattern.begin() + 50 * 48));
  write_bytes(kBridgeVertices, std::vector<u8>(pattern.begin() + 50 * 48, pattern.end()));
  // 4 and 6 are the direct neighbours of 5, which catches a range test used in place of an exact
  // comparison.
  for (u8 mode : {0, 2, 4, 6, 20}) {
    SCOPED_TRACE(static_cast<int>(mode));
    poke8(kGameMode, mode);
    set32(R::ra, kCaller);
    const Result alone = run(func_8800d4cc);
    ASSERT_FALSE(alone.fault);
    EXPECT_EQ(alone.continuation, &func_8800d4c4);
    // Cleared so that the next mode's check does not see the hand-over left by this one.
    ctx.continuation = nullptr;
    EXPECT_EQ(read_bytes(kBridgeNodes, 50 * 48), std::vector<u8>(pattern.begin(), pattern.begin() + 50 * 48));
    EXPECT_EQ(read_bytes(kBridgeVertices, 40 * 12), std::vector<u8>(pattern.begin() + 50 * 48, pattern.end()));
  }
}

}  // namespace
