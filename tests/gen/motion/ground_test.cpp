// The ground by game mode (flat, the steps of mode 1, the bridge nodes of mode 5 with its flag,
// the platform of mode 6, the override record) through every entry, a0 left alone throughout;
// and the loading of the bridge nodes in mode 5.
#include <bit>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace motion_ground_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kFpuNearest = 0x01000000;  // fcr31 as the game sets it
constexpr u32 kNoGround = 0xff000000;
constexpr u32 kA0 = 0x12345;

u32 node(u32 i) { return kBridgeNodes + kBridgeNodeSize * i; }

class MotionGround : public Motion {
 protected:
  MotionGround() {
    ctx.fcr31 = kFpuNearest;
    enter_record(0);
  }
  void at(s32 x, s32 y = 0) {
    poke32(record(0) + kRecX, static_cast<u32>(x));
    poke32(record(0) + kRecY, static_cast<u32>(y));
  }
  // The ground of record fp through `fn`, with a0 checked unchanged.
  s32 ground(GuestFn fn) {
    set32(R::a0, kA0);
    set32(R::a2, 0x7777);
    call(fn);
    EXPECT_EQ(reg32(R::a0), kA0);
    return sreg(R::a2);
  }
  void node_field(u32 i, u32 offset, float value) { poke32(node(i) + offset, std::bit_cast<u32>(value)); }
};

TEST_F(MotionGround, FlatInOtherModes) {
  for (const u8 mode : {0, 2, 3, 4, 7}) {
    poke8(kGameMode, mode);
    for (const s32 x : {0, -40000, 40000}) {
      at(x);
      EXPECT_EQ(ground(func_880085f4), 0) << int{mode} << " " << x;
      EXPECT_EQ(ground(func_88008528), 0) << int{mode} << " " << x;
    }
  }
}

TEST_F(MotionGround, Mode1StepsUpAtTheLeftEnd) {
  poke8(kGameMode, 1);
  const std::pair<s32, s32> cases[] = {{0, 0},           {-26111, 0},       {-26112, 1024}, {-26115, 1025},
                                       {-37375, 4778},   {-37376, 5802},    {-40000, 6677}};
  for (const auto& [x, expected] : cases) {
    at(x);
    EXPECT_EQ(ground(func_880085f4), expected) << x;
    EXPECT_EQ(ground(func_88008528), expected) << x;
  }
  // The per-mode entry takes x in t0.
  set32(R::t0, static_cast<u32>(-37376));
  set32(R::a3, 4);
  EXPECT_EQ(ground(func_8800861c), 5802);
}

TEST_F(MotionGround, Mode5InterpolatesBetweenTheNodesUnderTheRecord) {
  poke8(kGameMode, 5);
  for (u32 i = 0; i < 50; ++i) node_field(i, 4, 100.0f + i);  // far from the ground: wrong nodes show
  node_field(2, 4, 3.5f);  // 32768
  node_field(3, 4, 3.0f);  // 0
  node_field(24, 4, 4.0f);  // 65536
  node_field(25, 4, 3.0f);
  node_field(47, 4, 4.0f);  // 65536
  node_field(48, 4, 5.0f);  // 131072
  struct Case {
    const char* name;
    s32 x;
    s32 expected;
  };
  const Case cases[] = {
      {"start of node 2", -145364, 32768},
      {"inside node 24", 0, 32626},
      {"below node 2: extrapolated, remainder negative", -158284 - 100, 33275},
      {"quotient below 2: between nodes 2 and 3 at the small remainder", -158284 + 3230, 32768 - 16384},
      {"quotient 48: nodes 47 and 48 at the remainder", 6460 * 48 + 3230 - 158284, 65536 + 32768},
  };
  for (const Case& c : cases) {
    at(c.x);
    EXPECT_EQ(ground(func_880085f4), c.expected) << c.name;
    EXPECT_EQ(ground(func_88008528), c.expected) << c.name;
  }
  // Registers the query leaves.
  at(0);
  ground(func_880085f4);
  EXPECT_EQ(reg32(R::t0), 158284u);
  EXPECT_EQ(reg32(R::t1), 6460u);
  EXPECT_EQ(reg32(R::v1), 3244u);
  EXPECT_EQ(reg32(R::a1), kBridgeNodes);
  EXPECT_EQ(sreg(R::a3), 32626 - 65536);
}

TEST_F(MotionGround, Mode5ConvertsToNearestEvenAndReadsTheFieldAsked) {
  poke8(kGameMode, 5);
  at(-145364);  // node 2, remainder 0
  // (f - 3) * 65536 of 0.5 and 1.5 round to the even neighbours 0 and 2.
  node_field(2, 4, 3.0f + 0.5f / 65536);
  EXPECT_EQ(ground(func_880085f4), 0);
  node_field(2, 4, 3.0f + 1.5f / 65536);
  EXPECT_EQ(ground(func_880085f4), 2);
  node_field(2, 4, 3.0f);
  EXPECT_EQ(ground(func_880085f4), 0);
  // The arena check asks for another field through the per-mode entry.
  node_field(2, 44, 5.0f);
  set32(R::t0, static_cast<u32>(-145364));
  set32(R::a3, 44);
  EXPECT_EQ(ground(func_8800861c), 131072);
}

TEST_F(MotionGround, Mode5FlagReplacesTheNodes) {
  poke8(kGameMode, 5);
  poke8(kMode5Flag, 1);
  node_field(24, 4, 4.0f);
  at(0);
  EXPECT_EQ(ground(func_880085f4), 1);
  EXPECT_EQ(ground(func_88008528), 1);
}

TEST_F(MotionGround, Mode6PlatformIsAStrictSquare) {
  poke8(kGameMode, 6);
  poke8(kArenaNumber, 7);
  poke16(kPlatformHalfWidths + 2 * 7, 20);
  poke16(kPlatformHalfWidths + 2 * 6, 99);  // other arenas' entries are not read
  poke16(kPlatformHalfWidths + 2 * 8, 99);
  struct Case {
    s32 x, y;
    bool on;
  };
  const Case cases[] = {{19 << 8, 0, true},          {20 << 8, 0, false},     {-(19 << 8), 0, true},
                        {-(20 << 8), 0, false},      {0, 19 << 8, true},      {0, 20 << 8, false},
                        {0, -(20 << 8), false},      {(19 << 8) + 255, 0, true}, {0, -(19 << 8) - 1, false},
                        {-(19 << 8) - 1, 0, false},    {-(19 << 8), -(19 << 8), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    at(c.x, c.y);
    // The per-frame query reaches the platform test through the per-mode ground, which has
    // loaded the game mode into a1; the query without override comes straight.
    for (const auto& [fn, a1] : {std::pair<GuestFn, u32>{func_880085f4, 6u}, std::pair<GuestFn, u32>{func_88008528, 0xa1a1u}}) {
      set32(R::a1, 0xa1a1);
      EXPECT_EQ(static_cast<u32>(ground(fn)), c.on ? 0 : kNoGround);
      EXPECT_EQ(reg32(R::sp), kStack);
      EXPECT_EQ(reg32(R::ra), kCaller);
      EXPECT_EQ(reg32(R::a1), a1);
      // The 8 bytes below the stack pointer held ra and a1.
      EXPECT_EQ(peek32(kStack - 8), kCaller);
      EXPECT_EQ(peek32(kStack - 4), a1);
    }
  }
}

TEST_F(MotionGround, OverrideLiftsItsRecordAndTakesTheGroundAwayElsewhere) {
  poke8(kGameMode, 3);
  poke8(kGroundOverrideFlag, 1);
  poke8(kGroundOverrideRecord, 1);
  poke16(kGroundLevel, 3);
  at(0);
  // Record 1 is the override record: 3 * 1024 below its height.
  enter_record(1);
  EXPECT_EQ(ground(func_880085f4), static_cast<s32>(kA0) - 3072);
  EXPECT_EQ(ground(func_88008528), static_cast<s32>(kNoGround));
  enter_record(0);
  EXPECT_EQ(ground(func_880085f4), 0);
  EXPECT_EQ(ground(func_88008528), static_cast<s32>(kNoGround));
  // The override with ground_level 0 puts the ground at the height itself: the clamp lands it.
  enter_record(1);
  poke16(kGroundLevel, 0);
  EXPECT_EQ(ground(func_880085f4), static_cast<s32>(kA0));
  // The second half of the override entry takes the halfword in a2.
  set32(R::a0, 10000);
  set32(R::a2, 2);
  call(func_880085e0);
  EXPECT_EQ(sreg(R::a2), 10000 - 2048);
}

class MotionBridgeLoad : public MotionGround {
 protected:
  MotionBridgeLoad() {
    for (u32 i = 0; i < 50; ++i) {
      for (u32 k = 0; k < 48; k += 4) poke32(node(i) + k, 0xee000000u + 256 * i + k);
    }
    poke32(kChainCentreLoad, std::bit_cast<u32>(2.5f));
    poke32(kChainNeighbourLoad, std::bit_cast<u32>(1.25f));
  }
  // The words of the table that differ from the fill, as (node, offset).
  std::vector<std::pair<u32, u32>> changed() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 i = 0; i < 50; ++i) {
      for (u32 k = 0; k < 48; k += 4) {
        if (peek32(node(i) + k) != 0xee000000u + 256 * i + k) out.push_back({i, k});
      }
    }
    return out;
  }
};

TEST_F(MotionBridgeLoad, LoadsTheNodeUnderTheRecordAndItsNeighbours) {
  poke8(kGameMode, 5);
  const std::pair<s32, u32> cases[] = {{-161356, 2},          {-161356 - 100000, 2}, {-141977, 2}, {0, 24},
                                       {6460 * 47 - 161356, 47}, {6460 * 48 - 161356, 47}, {0x7fffffff - 161356, 47}, {-141976, 3}};
  for (const auto& [x, n] : cases) {
    SCOPED_TRACE(x);
    for (u32 i = 0; i < 50; ++i) poke32(node(i) + 40, 0xee000000u + 256 * i + 40);
    at(x);
    call(func_880040f4);
    const std::vector<std::pair<u32, u32>> expected = {{n - 1, 40}, {n, 40}, {n + 1, 40}};
    EXPECT_EQ(changed(), expected);
    EXPECT_EQ(peek32(node(n) + 40), std::bit_cast<u32>(2.5f));
    EXPECT_EQ(peek32(node(n - 1) + 40), std::bit_cast<u32>(1.25f));
    EXPECT_EQ(peek32(node(n + 1) + 40), std::bit_cast<u32>(1.25f));
    EXPECT_EQ(reg32(R::v1), node(n));
    EXPECT_EQ(reg32(R::a2), n << 5);
  }
  // The projectile's form takes its own loads in f2 and f3.
  for (u32 i = 0; i < 50; ++i) poke32(node(i) + 40, 0xee000000u + 256 * i + 40);
  at(0);
  ctx.fpr[R::f2] = std::bit_cast<u32>(7.0f);
  ctx.fpr[R::f3] = std::bit_cast<u32>(-1.0f);
  call(func_88004104);
  EXPECT_EQ(peek32(node(24) + 40), std::bit_cast<u32>(7.0f));
  EXPECT_EQ(peek32(node(23) + 40), std::bit_cast<u32>(-1.0f));
  EXPECT_EQ(peek32(node(25) + 40), std::bit_cast<u32>(-1.0f));
}

TEST_F(MotionBridgeLoad, WritesNothingOutsideMode5) {
  for (const u8 mode : {0, 1, 4, 6}) {
    poke8(kGameMode, mode);
    at(0);
    ctx.fpr[R::f2] = 0;
    ctx.fpr[R::f3] = 0;
    call(func_880040f4);
    EXPECT_TRUE(changed().empty()) << int{mode};
    EXPECT_EQ(reg32(R::t0), mode);
    // The fighters' form has loaded its constants all the same.
    EXPECT_EQ(static_cast<u32>(ctx.fpr[R::f2]), std::bit_cast<u32>(2.5f));
    EXPECT_EQ(static_cast<u32>(ctx.fpr[R::f3]), std::bit_cast<u32>(1.25f));
    call(func_88004104);
    EXPECT_TRUE(changed().empty()) << int{mode};
  }
}

}  // namespace
