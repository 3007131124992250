// The view parameters of a fight (centred between the fighters, or the arena's own in game modes
// 5 and 6), the per-frame forwarder into the view transform, and the rope bridge of game mode 5:
// its 50 nodes set up at the end of the view set-up, and the spring chain of the 40 moving nodes
// stepped each frame, with the 40 drawing vertices sagging under the standing fighters. All node
// arithmetic is single precision, rounded to nearest, in the order written here.
#include <bit>
#include <cmath>

#include "gen/display/lone_return.h"
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kBridgeMode = 5;
constexpr u32 kSceneMode = 6;
constexpr u32 kViewShiftByte = kDipFlags + 9;  // 0 none, 2 right, any other value left
constexpr u32 kViewShift = 0xb000;
constexpr u32 kBridgeLastMoving = kBridgeFirstMoving + kBridgeMovingCount - 1;  // node 44
constexpr u32 kBridgePasses = 3;
constexpr float kFlatHeight = 3.0f;  // y of the first moving node, and of all of them when flat
constexpr float kFixedOne = 65536.0f;  // a 16.16 fighter position to bridge units

u32 node(u32 k) { return kBridgeNodes + kBridgeNodeSize * k; }

float loadf(kit::Cpu& c, u32 address) { return std::bit_cast<float>(c.load32(address)); }
void storef(kit::Cpu& c, u32 address, float value) { c.store32(address, std::bit_cast<u32>(value)); }

// The end of a loop turn: its cycles added, and the back-edge's service check when it goes on.
void back_edge(kit::Cpu& c, bool again, u32 pc) {
  c.flush();
  if (again) c.check(pc);
}

// The set-up of node k at (x, y): its height kept as the initial one, and the chain's constants.
void place_node(kit::Cpu& c, u32 k, float x, float y) {
  const u32 n = node(k);
  storef(c, n + kNodeX, x);
  storef(c, n + kNodeY, y);
  storef(c, n + kNodeInitialY, y);
  c.store32(n + kNodeRestLength, c.ram32(kBridgeRestLength));
  c.store32(n + kNodeMass, c.ram32(kBridgeMass));
  c.store32(n + kNodeStiffness, c.ram32(kBridgeStiffness));
  storef(c, n + kNodeUnit, 1.0f);
  c.charge(11);
}

// The bridge's 50 nodes: the moving ones from node 5 rightwards and downwards by running sums,
// then the ends at their fixed heights, the right one continuing the x sum and the left one
// counting down from node 5's x. Velocities, saved positions and forces are left as they are.
void bridge_setup(kit::Cpu& c) {
  c.ram16(kPointCount, 45);
  const float spacing = std::bit_cast<float>(c.ram32(kBridgeSpacing));
  const float drop = std::bit_cast<float>(c.ram32(kBridgeDropHigh)) - std::bit_cast<float>(c.ram32(kBridgeDropLow));
  float x = std::bit_cast<float>(c.ram32(kBridgeFirstX));
  float y = kFlatHeight;
  c.charge(14);
  for (u32 k = kBridgeFirstMoving; k <= kBridgeLastMoving; ++k) {
    place_node(c, k, x, y);
    x = x + spacing;
    y = y - drop;
    c.charge(4);
    back_edge(c, k != kBridgeLastMoving, 0x8800d2f0);
  }
  float left = std::bit_cast<float>(c.ram32(kBridgeFirstX));
  c.charge(3);
  for (u32 i = 0; i < 5; ++i) {
    const float e = loadf(c, kBridgeEndHeights + 4 * i);
    place_node(c, kBridgeLastMoving + 1 + i, x, e);
    x = x + spacing;
    left = left - spacing;
    place_node(c, kBridgeFirstMoving - 1 - i, left, e);
    c.charge(6);
    back_edge(c, i != 4, 0x8800d37c);
  }
  c.set_fs(f8, kFlatHeight);
  c.set_fs(f10, kFixedOne);
  c.charge(4);
}

// The pull of neighbour m on a node at (x0, y0) with rest length r and stiffness s, added to
// (fx, fy). A spring shorter than its rest length does not push; a NaN length does pull.
void spring(kit::Cpu& c, u32 m, float x0, float y0, float r, float s, float& fx, float& fy) {
  const float dx = loadf(c, node(m) + kNodeSavedX) - x0;
  const float dy = loadf(c, node(m) + kNodeSavedY) - y0;
  const float d = std::sqrt(dx * dx + dy * dy);
  c.charge(10);
  if (vt::fcompare(4, d, r) != 0) return;
  const float f = s * ((d - r) / r);
  fx = fx + f * (dx / d);
  fy = fy + f * (dy / d);
  c.charge(8);
}

// One step of moving node k from the positions saved at the pass's start; true when the bridge
// is flat (its y is then held at the flat height).
bool step_node(kit::Cpu& c, u32 k, bool flat) {
  const u32 n = node(k);
  const float x0 = loadf(c, n + kNodeSavedX);
  const float y0 = loadf(c, n + kNodeSavedY);
  const float r = loadf(c, n + kNodeRestLength);
  const float s = loadf(c, n + kNodeStiffness);
  float fx = 0.0f;
  float fy = 0.0f;
  c.charge(7);
  spring(c, k + 1, x0, y0, r, s, fx, fy);
  spring(c, k - 1, x0, y0, r, s, fx, fy);
  // The fighters' force, used once.
  const float e = loadf(c, n + kNodeForce);
  c.store32(n + kNodeForce, 0);
  fy = fy - e;
  const float m = loadf(c, n + kNodeMass);
  const float ax = fx / m;
  const float ay = fy / m - m;
  c.charge(8);
  // Damped velocity, then the position.
  const float t = std::bit_cast<float>(c.ram32(kBridgeTimeStep));
  const float q = std::bit_cast<float>(c.ram32(kBridgeDamping));
  const float sx = loadf(c, n + kNodeVx) + ax * t;
  const float sy = (ay * t) + loadf(c, n + kNodeVy);
  const float vx = sx - sx * q;
  const float vy = sy - sy * q;
  storef(c, n + kNodeVx, vx);
  storef(c, n + kNodeVy, vy);
  c.charge(16);
  const float x = loadf(c, n + kNodeX) + vx * t;
  float y = loadf(c, n + kNodeY) + t * vy;
  storef(c, n + kNodeX, x);
  c.charge(7);
  if (flat) {
    y = kFlatHeight;
    c.charge(3);
  }
  storef(c, n + kNodeY, y);
  c.charge(1);
  return flat;
}

// Drawing vertex j of moving node 5 + j: its position, lowered under each standing fighter
// within reach by the remaining reach over 8 (over 16 when the bridge is flat).
void bridge_vertex(kit::Cpu& c, u32 j, bool flat) {
  const u32 n = node(kBridgeFirstMoving + j);
  const float x = loadf(c, n + kNodeX);
  float y = loadf(c, n + kNodeY);
  const float reach = std::bit_cast<float>(c.ram32(kBridgeSagReach));
  c.charge(5);
  for (const u32 fighter : {kObjectRecords, kObjectRecord1}) {
    c.charge(3);
    if (c.load32(fighter + kRecAboveGround) != 0) continue;
    const float at = static_cast<float>(c.load_s32(fighter + kRecX)) / kFixedOne;
    const float g = reach - std::fabs(at - x);
    c.charge(8);
    if (vt::fcompare(4, g, 0.0f) != 0) continue;
    y = y - g / (flat ? 16.0f : 8.0f);
    c.charge(3);
  }
  const u32 v = kBridgeVertices + kBridgeVertexSize * j;
  storef(c, v + 0, x);
  storef(c, v + 4, y);
  storef(c, v + 8, 1.0f);
  c.charge(5);
}

}  // namespace

// ---- View set-up --------------------------------------------------------------------------

// The fight's view parameters in frame_scale_block; game mode 5 also takes its view record and
// builds the bridge, game mode 6 keeps its distance and angles and looks from the scene's level.
VT_ROUTINE(view_setup, 0x8800d248, 0x8800d390) {
  const u32 mode = ram8(kGameMode);
  set(a0, mode);
  set(at, kBridgeMode);
  charge(4);
  if (mode == kBridgeMode) {
    run_spans(*this, kViewRecordWords, 4, 0x8800d260, [&](u32 first, u32 count) {
      copy<u32>(kViewRecord + 4 * first, kMode5ViewRecord + 4 * first, count);
    });
  }
  // View x: the fighters' midpoint, shifted and then kept at 0 or more.
  u32 x = 0;
  charge(3);
  if (mode != kBridgeMode && mode != kSceneMode) {
    x = static_cast<u32>(static_cast<s32>(ram32(kObjectRecords + kRecX) + ram32(kObjectRecord1 + kRecX)) >> 1);
    const u32 shift = ram8(kViewShiftByte);
    charge(7);
    if (shift != 0) {
      x = shift == 2 ? x + kViewShift : x - kViewShift;
      if (static_cast<s32>(x) <= 0) x = 0;
      charge(5);
    }
  }
  ram32(kCameraX, x);
  ram32(kCameraDepth, 0);
  charge(3);
  if (mode == kSceneMode) {
    ram32(kCameraHeight, ram32(kSpriteBaseHeight) + 0x5400);
    charge(5);
  } else {
    ram32(kCameraHeight, 0x35400);
    ram32(kViewDistance, 580000);
    ram32(kFrameScaleBlock + 16, 0);
    ram32(kFrameScaleBlock + 24, 0);
    ram32(kViewAngle, 30000);
    charge(11);
  }
  ram32(kFrameScaleBlock + 28, 0x1e0000);
  ram32(kFrameScaleBlock + 32, 0x80000);
  ram32(kFrameScaleBlock + 36, 0x80000);
  ram32(kFrameScaleBlock + 40, 0);
  ram32(kFrameScaleBlock + 44, 0);
  ram16(kPointCount, 31);
  ram8(kPointCount + 2, 0);
  set(a2, mode);
  set(v1, 0);
  charge(14);
  if (mode != kBridgeMode) return ret();
  bridge_setup(*this);
  return tail(func_8800d4c4);
}
VT_ENTRY(8800d248, view_setup)

// The frame body's view call: the view record, the projected points and frame_scale_block to the
// view transform, which returns to the frame body.
VT_ROUTINE(view_forwarder, 0x8800d390, 0x8800d3a8) {
  set(a0, kViewRecord);
  set(a1, kProjectedPoints);
  set(a2, kFrameScaleBlock);
  charge(7);
  return tail(func_88019f44);
}
VT_ENTRY(8800d390, view_forwarder)

// The end of the bridge's set-up and of its simulation.
VT_ENTRY(8800d4c4, LoneReturn<0x8800d4c4>)

// ---- Bridge simulation --------------------------------------------------------------------

// Game mode 5, per frame: three passes of the spring chain (one when the bridge is flat), each
// from the positions saved at its start, then the drawing vertices.
VT_ROUTINE(bridge_step, 0x8800d4cc, 0x8800d764) {
  set(v1, ram8(kGameMode));
  charge(4);
  if (r(v1) != kBridgeMode) return tail(func_8800d4c4);
  const bool flat = ram8(kMode5Flag) != 0;
  u32 passes = kBridgePasses;
  charge(3);
  for (;;) {
    for (u32 k = kBridgeFirstMoving - 1; k <= kBridgeLastMoving + 1; ++k) {
      store32(node(k) + kNodeSavedX, load32(node(k) + kNodeX));
      store32(node(k) + kNodeSavedY, load32(node(k) + kNodeY));
      charge(6);
      back_edge(*this, k != kBridgeLastMoving + 1, 0x8800d4fc);
    }
    for (u32 k = kBridgeFirstMoving; k <= kBridgeLastMoving; ++k) {
      if (step_node(*this, k, flat)) passes = 1;
      charge(2);
      back_edge(*this, k != kBridgeLastMoving, 0x8800d664);
    }
    passes -= 1;
    charge(2);
    flush();
    if (passes == 0) break;
    check(0x8800d670);
  }
  for (u32 j = 0; j < kBridgeMovingCount; ++j) {
    bridge_vertex(*this, j, flat);
    charge(2);
    back_edge(*this, j + 1 != kBridgeMovingCount, 0x8800d75c);
  }
  return tail(func_8800d4c4);
}
VT_ENTRY(8800d4cc, bridge_step)

}  // namespace vt::gen
