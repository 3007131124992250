// The hit resolution's walk: the attack entries counted down, the targets and their skips, the
// last-frame rule with the forced contact, the rounded distance test, the hurt polygon and edge
// list building, and the edge crossing test up to the contact acceptance.
#include <cstring>
#include <vector>

#include "tests/gen/hit/resolution_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/renderer.h"
#include "gen/vars/script.h"

namespace vt::hit_test {
namespace hit_resolution_walk_test {

using HitWalk = HitResolution;

TEST_F(HitWalk, WithoutALiveEntryOnlyTheLastHitAndTheReturnAddressAreWritten) {
  poke32(kLastHitEntry, 0x12345678);
  attack(3, 0, 0, 0, far_corners());
  const std::vector<u8> before(ctx.dram.begin(), ctx.dram.end());
  const Result result = pass();
  ASSERT_TRUE(returned(result));
  EXPECT_EQ(peek32(kLastHitEntry), 0u);
  EXPECT_EQ(peek32(kRendererSaveArea), kCaller);
  for (u32 offset = 0; offset < before.size(); ++offset) {
    const u32 address = 0x88000000 + offset;
    if ((address & ~3u) == kLastHitEntry || (address & ~3u) == kRendererSaveArea) continue;
    ASSERT_EQ(ctx.dram[offset], before[offset]) << std::hex << address;
  }
}

TEST_F(HitWalk, LiveEntriesCountDownAnd240IsKept) {
  // Both fighters cannot be hit, so every entry is only counted.
  poke8(record(0) + kRecHitParameter, 1);
  poke8(record(1) + kRecHitParameter, 1);
  attack(0, 0, 0, 5, far_corners());
  attack(1, 1, 1, 240, far_corners());
  attack(2, 0, 0, 1, far_corners());
  attack(31, 1, 1, 2, far_corners());
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(peek8(entry(0) + kAttackFrames), 4);
  EXPECT_EQ(peek8(entry(1) + kAttackFrames), 240);
  EXPECT_EQ(peek8(entry(2) + kAttackFrames), 0);
  EXPECT_EQ(peek8(entry(31) + kAttackFrames), 1);
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(peek8(entry(2) + kAttackFrames), 0) << "a spent entry stays free";
  EXPECT_EQ(peek8(entry(31) + kAttackFrames), 0);
}

// Which fighter an attack is tested against: never its attacker or its owner, never one whose
// byte +164 is set. Each case ends at the acceptance with the target in a0, or without contact.
TEST_F(HitWalk, TargetsSkipTheAttackerTheOwnerAndFightersThatCannotBeHit) {
  struct Case {
    u8 attacker, owner;
    bool blocked0, blocked1;
    int target;  // -1: no contact
  };
  const Case cases[] = {
      {0, 0, false, false, 1}, {1, 1, false, false, 0}, {0, 1, false, false, -1},
      {2, 0, false, false, 1}, {2, 1, false, false, 0}, {2, 1, true, false, -1},
      {0, 0, false, true, -1}, {2, 5, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "attacker " << +c.attacker << " owner " << +c.owner << " blocked "
                                      << c.blocked0 << c.blocked1);
    square_target();
    poke8(record(2) + kRecState, 18);
    poke8(record(2) + kRecOwner, 5);  // the projectile's own owner, never a target here
    poke8(record(0) + kRecHitParameter, c.blocked0 ? 1 : 0);
    poke8(record(1) + kRecHitParameter, c.blocked1 ? 1 : 0);
    // An edge from above the square into it, through its top.
    attack(0, c.attacker, c.owner, 10, {{-5, 60}, {5, 20}, {5, 20}, {-5, 60}});
    const Result result = pass();
    if (c.target < 0) {
      EXPECT_TRUE(returned(result));
      continue;
    }
    ASSERT_TRUE(accepted(result));
    EXPECT_EQ(contact(R::a0), record(c.target));
    EXPECT_EQ(contact(R::a1), record(c.attacker));
    EXPECT_EQ(contact(R::gp), record(c.owner));
    EXPECT_EQ(contact(R::v0), entry(0));
    EXPECT_EQ(contact(R::t2), record(2));
    EXPECT_EQ(contact(R::t3), kAttackTableEnd);
    EXPECT_EQ(peek32(kRendererSaveArea), kCaller);
  }
}

// dx and dy are rounded to whole units before they are squared; 192 units still pass.
TEST_F(HitWalk, TheDistanceTestRoundsAndComparesWith0x9000) {
  struct Case {
    s32 dx, dy;  // target minus attacker, 8 fractional bits
    bool reaches;
    s16 placed;  // the rounded distance: x of the target's single point
  };
  const Case cases[] = {
      {192 * 256 + 127, 0, true, 192},   {192 * 256 + 128, 0, false, 0},
      {-(192 * 256 + 128), 0, true, 192}, {-(192 * 256 + 129), 0, false, 0},
      {0, 192 * 256, true, 192},           {136 * 256, 135 * 256, true, 192},
      {136 * 256, 136 * 256, false, 0},   {2 * 256, 2 * 256, true, 3},
      {3 * 256 - 128, 4 * 256 + 127, true, 5},
  };
  hurt_set(0, {{0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
    fill_edges(0xaa);
    poke32(record(1) + kRecX, static_cast<u32>(0x10000 + c.dx));
    poke32(record(1) + kRecY, static_cast<u32>(-0x8000 + c.dy));
    poke32(record(0) + kRecX, 0x10000);
    poke32(record(0) + kRecY, static_cast<u32>(-0x8000));
    attack(0, 0, 0, 10, {{-100, 0}, {-90, 0}, {-90, 10}, {-100, 10}});
    ASSERT_TRUE(returned(pass()));
    if (c.reaches) {
      EXPECT_EQ(edge_points(0), (std::vector<s16>{c.placed, 0, c.placed, 0}));
    } else {
      EXPECT_EQ(peek32(edge(0)), 0xaaaaaaaau) << "no polygon was built";
    }
  }
}

// The last counted frame clears the target's +92; any forced-contact flag then accepts the
// contact without geometry, with an edge list of one record.
TEST_F(HitWalk, TheLastFrameClearsByte92AndMayForceTheContact) {
  struct Case {
    u8 mark, flag;
    u16 halt;
    u8 attacker_type;
    u8 frames;
    bool blocked;
    bool forced;
    bool cleared;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 1, false, true, true},    {0, 2, 0, 0, 1, false, true, true},
      {0, 0, 1, 0, 1, false, true, true},    {0, 0, 2, 0, 1, false, false, true},
      {0, 0, 0, 0, 1, false, false, true},   {1, 0, 0, 0, 2, false, false, false},
      {1, 0, 0, 18, 1, false, false, false}, {1, 1, 1, 0, 1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << +c.mark << " " << +c.flag << " " << c.halt << " type "
                                      << +c.attacker_type << " frames " << +c.frames);
    poke8(kFightMarkByte, c.mark);
    poke8(kFightFlag, c.flag);
    poke16(kFightHaltWord, c.halt);
    poke8(record(0) + kRecState, c.attacker_type);
    poke8(record(1) + kRecHitParameter, c.blocked ? 1 : 0);
    poke8(record(1) + kRecLink, 5);
    // Far out of reach: only a forced contact reaches the acceptance.
    poke32(record(1) + kRecX, 0x100000);
    attack(0, 0, 0, c.frames, far_corners());
    set32(R::s4, 0x1111);
    const Result result = pass();
    EXPECT_EQ(peek8(record(1) + kRecLink), c.cleared ? 0 : 5);
    if (!c.forced) {
      EXPECT_TRUE(returned(result));
      continue;
    }
    ASSERT_TRUE(accepted(result));
    EXPECT_EQ(contact(R::s4), kContactEdgeList);
    EXPECT_EQ(contact(R::v1), kContactEdgeList + 16);
    EXPECT_EQ(contact(R::s5), 0u);
    EXPECT_EQ(contact(R::a0), record(1));
    EXPECT_EQ(peek8(entry(0) + kAttackFrames), 0);
    EXPECT_EQ(peek32(edge(0)), 0xaaaaaaaau) << "no polygon was built";
  }
}

// The hurt set by posture: +139 overrides, then +44 bit 0, then the height (2049 is airborne).
TEST_F(HitWalk, TheHurtSetFollowsThePosture) {
  struct Case {
    u8 override_set, flags;
    s32 above;
    s16 first_x;  // set n has its single point at x = 10 + n
  };
  const Case cases[] = {
      {0, 0, 0, 10}, {0, 0, 0x800, 10}, {0, 0, 0x801, 12}, {0, 1, 0x5000, 11},
      {0, 2, 0x801, 12}, {4, 1, 0x5000, 13}, {1, 0, 0x801, 10},
  };
  for (u32 n = 0; n < 4; ++n) hurt_set(n, {{static_cast<s32>(10 + n), 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "+139 " << +c.override_set << " +44 " << +c.flags << " +152 " << c.above);
    poke8(record(1) + kRecMoveStartByte, c.override_set);
    poke8(record(1) + kRecFlags, c.flags);
    poke32(record(1) + kRecAboveGround, static_cast<u32>(c.above));
    attack_of_fighter(far_corners());
    ASSERT_TRUE(returned(pass()));
    EXPECT_EQ(edge16(0, kEdgeX1), c.first_x);
  }
}

// Points: the y byte rule (64 below the base, 65 far above), mirroring by the target's
// orientation, the closing edge; a single point's zero-length edge keeps x2 * y1 as its slope
// and intercept; a count of 0 writes nothing.
TEST_F(HitWalk, HurtPolygonsBecomeEdgeRecords) {
  poke32(record(1) + kRecHeight, 0x1234);  // base 0x12
  poke8(kHurtSets, 3);
  write_bytes(kHurtSets + 1, {5, 64, static_cast<u8>(-7), 65, 0, 0});
  attack_of_fighter(far_corners());
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(edge_points(0), (std::vector<s16>{5, 0x12 - 64, -7, 0x12 + 191}));
  EXPECT_EQ(edge_points(1), (std::vector<s16>{-7, 0x12 + 191, 0, 0x12}));
  EXPECT_EQ(edge_points(2), (std::vector<s16>{0, 0x12, 5, 0x12 - 64}));
  EXPECT_EQ(peek32(edge(3)), 0xaaaaaaaau);
  // Slope ((y1 - y2) << 8) / (x1 - x2) and intercept (y2 x1 - x2 y1) / (x1 - x2), truncated.
  EXPECT_EQ(edge32(0, kEdgeSlope), ((-64 - 191) * 256) / 12);
  EXPECT_EQ(edge32(0, kEdgeIntercept), ((0x12 + 191) * 5 - (-7) * (0x12 - 64)) / 12);

  struct Mirror {
    u8 facing;
    u32 axis1;  // the target's +104; the attacker's is 0x100
    s16 x;
  };
  for (const Mirror& m : {Mirror{0, 0x200, 5}, Mirror{4, 0x200, -5}, Mirror{0, 0x100, -5}, Mirror{4, 0x80, 5}}) {
    SCOPED_TRACE(::testing::Message() << "facing " << +m.facing << " axis " << m.axis1);
    poke32(record(0) + kRecAxisPosition, 0x100);
    poke32(record(1) + kRecAxisPosition, m.axis1);
    poke8(record(1) + kRecFacing, m.facing);
    attack_of_fighter(far_corners());
    ASSERT_TRUE(returned(pass()));
    EXPECT_EQ(edge16(0, kEdgeX1), m.x);
  }

  poke32(record(1) + kRecAxisPosition, 0x200);
  poke8(record(1) + kRecFacing, 0);
  poke32(record(1) + kRecHeight, 0);
  fill_edges(0xaa);
  hurt_set(0, {{9, -6}});
  attack_of_fighter(far_corners());
  ASSERT_TRUE(returned(pass()));
  EXPECT_EQ(edge_points(0), (std::vector<s16>{9, -6, 9, -6}));
  EXPECT_EQ(edge32(0, kEdgeSlope), 9 * -6);
  EXPECT_EQ(edge32(0, kEdgeIntercept), 9 * -6);
  EXPECT_EQ(peek32(edge(1)), 0xaaaaaaaau);

  fill_edges(0xaa);
  hurt_set(0, {{9, -6}, {1, 1}}, 0);
  attack_of_fighter(far_corners());
  ASSERT_TRUE(returned(pass()));
  for (u32 n = 0; n < 8; ++n) EXPECT_EQ(peek32(edge(n)), 0xaaaaaaaau) << n;
}

// The target's own live attack adds its quadrilateral (bias 0x3f, mirrored like the target)
// only when it has one, the attacker is no projectile, the fighters are close, the entry is
// live and it is the target's own.
TEST_F(HitWalk, TheTargetsOwnAttackJoinsOnlyUnderAllItsConditions) {
  struct Case {
    const char* name;
    u32 own;  // word +172
    u8 attacker_type;
    u32 distance;
    u8 frames;
    u8 own_attacker;
    bool joins;
  };
  const Case cases[] = {
      {"all hold", entry(1), 0, 156 * 256 + 255, 240, 1, true},
      {"no attack", 0, 0, 0, 240, 1, false},
      {"projectile", entry(1), 18, 0, 240, 1, false},
      {"157 apart", entry(1), 0, 157 * 256, 240, 1, false},
      {"spent", entry(1), 0, 0, 0, 1, false},
      {"another's", entry(1), 0, 0, 240, 0, false},
  };
  hurt_set(0, {{-3, 4}});
  poke32(record(1) + kRecHeight, 0x500);
  poke8(record(1) + kRecFacing, 4);  // mirrored
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_edges(0xaa);
    poke32(record(1) + kRecAttackEntry, c.own);
    poke8(record(2) + kRecState, c.attacker_type);
    poke32(kFighterDistance, c.distance);
    // A projectile (record 2) or fighter 0 attacks; entry 1 is the target's and never a target
    // of its own (record 0 cannot be hit, record 1 is its owner).
    attack(0, c.attacker_type == 18 ? 2 : 0, 0, 10, far_corners());
    attack(1, c.own_attacker, 1, c.frames, {{1, 2}, {3, -4}, {5, 6}, {7, -8}});
    poke8(record(0) + kRecHitParameter, 1);
    ASSERT_TRUE(returned(pass()));
    EXPECT_EQ(edge_points(0), (std::vector<s16>{3, 9, 3, 9}));
    if (!c.joins) {
      EXPECT_EQ(peek32(edge(1)), 0xaaaaaaaau);
      continue;
    }
    EXPECT_EQ(edge_points(1), (std::vector<s16>{-1, 7, -3, 1}));
    EXPECT_EQ(edge_points(2), (std::vector<s16>{-3, 1, -5, 11}));
    EXPECT_EQ(edge_points(3), (std::vector<s16>{-5, 11, -7, -3}));
    EXPECT_EQ(edge_points(4), (std::vector<s16>{-7, -3, -1, 7}));
    EXPECT_EQ(peek32(edge(5)), 0xaaaaaaaau);
  }
}

// The crossing test against the square -20..20 x 0..40 (edges bottom, right, top, left): the
// first crossing in attack-edge order, then target-edge order, and the registers it hands on.
TEST_F(HitWalk, EdgeCrossingsFindTheFirstContact) {
  struct Case {
    const char* name;
    std::vector<Point> corners;
    int target_edge;  // -1: no contact
    u32 edges_left;  // s5
  };
  const Case cases[] = {
      {"through the top", {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}}, 2, 3},
      {"bottom before top", {{-5, 60}, {5, -20}, {5, -20}, {-5, 60}}, 0, 3},
      {"second attack edge", {{-10, 100}, {10, 100}, {-10, 20}, {-10, 100}}, 2, 2},
      {"boxes apart", far_corners(), -1, 0},
      {"only the vertical right edge", {{10, 10}, {30, 30}, {30, 30}, {30, 30}}, -1, 0},
      {"vertical attack edge", {{5, 60}, {5, 20}, {5, 20}, {5, 60}}, -1, 0},
      {"vertical attack edge at x 0", {{0, 60}, {0, 20}, {0, 20}, {0, 60}}, 2, 3},
      {"parallel, intercept inside", {{-10, 0}, {10, 0}, {10, 0}, {-10, 0}}, 0, 3},
      {"parallel, intercept outside", {{5, 0}, {15, 0}, {100, 0}, {100, 0}}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    square_target();
    attack_of_fighter(c.corners);
    const Result result = pass();
    if (c.target_edge < 0) {
      EXPECT_TRUE(returned(result));
      continue;
    }
    ASSERT_TRUE(accepted(result));
    EXPECT_EQ(contact(R::s4), edge(static_cast<u32>(c.target_edge)));
    EXPECT_EQ(contact(R::v1), edge(4));
    EXPECT_EQ(contact(R::s5), c.edges_left);
    EXPECT_EQ(contact(R::s6), entry(0) + 4 + 2 * (3 - c.edges_left));
    EXPECT_EQ(contact(R::a0), record(1));
    EXPECT_EQ(contact(R::a1), record(0));
  }
}

// The attack's corners are mirrored by the attacker's orientation: an edge left of the attacker
// meets the square 0..40 x 0..40 only when mirrored.
TEST_F(HitWalk, TheAttackIsMirroredByTheAttackersOrientation) {
  hurt_set(0, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  for (u8 facing : {0, 4}) {
    SCOPED_TRACE(+facing);
    poke8(record(0) + kRecFacing, facing);
    attack_of_fighter({{-30, 60}, {-10, 20}, {-10, 20}, {-30, 60}});
    const Result result = pass();
    if (facing == 0) {
      EXPECT_TRUE(returned(result));
    } else {
      ASSERT_TRUE(accepted(result));
      EXPECT_EQ(contact(R::s4), edge(2));
    }
  }
}

// A hurt set pointer outside RAM faults at the polygon choice's load of the point count.
TEST_F(HitWalk, ABadHurtSetPointerFaultsInThePolygonChoice) {
  poke32(kHurtPolygonSets, 0x00001000);
  hurt_set(0, {{0, 0}});
  attack_of_fighter(far_corners());
  const Result result = pass();
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::BadAddress);
  EXPECT_EQ(result.fault->address, 0x00001000u);
  EXPECT_EQ(result.fault->pc, 0x88008e50u);
}

}  // namespace
}  // namespace vt::hit_test
