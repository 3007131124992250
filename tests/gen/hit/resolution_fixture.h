// One fixture for the tests of the hit resolution: the two fighters and further records, attack
// entries with corners in plane coordinates, hurt polygon sets, a running fight in which an
// attack of level 1 affects class 0 with descriptor 0 (reaction 7, damage 10), recorders for the
// reaction start, the effect allocator, the sounds, the rotation, the spark spawner, the object
// allocator (record 20) and the random draw, and a run of the pass that tells
// whether a hit was accepted (the reaction start was called, with the registers the contact
// handed on, which the acceptance keeps).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::hit_test {

using namespace vt::gen;
using vt::harness::GuestTest;
using vt::harness::Mode;
using vt::harness::Result;
using R = kit::Cpu;

constexpr u32 kCaller = 0x88000a4c;  // a return address in the frame body
constexpr u32 kAcceptPc = 0x880091e8;
constexpr u32 kHurtSets = 0x88100000;  // where the tests put character 0's hurt sets
constexpr u32 kOtherHurtSets = 0x88100100;  // and every other character's
constexpr u32 kDescriptors = 0x88100800;  // every character's HitDescriptor array
constexpr u32 kStack = 0x88180000;
constexpr u32 kFull = 30720;  // full vitality
constexpr u32 kThrownRecord = 0x8808d000;  // record 20: what the object allocator hands out

constexpr u32 record(u32 n) { return kObjectRecords + kObjectRecordSize * n; }
constexpr u32 entry(u32 n) { return kAttackTable + kAttackEntrySize * n; }
constexpr u32 edge(u32 n) { return kContactEdgeList + kEdgeSize * n; }
constexpr u32 descriptor(u32 n) { return kDescriptors + kDescriptorSize * n; }

// A gtest name for a case described in words.
inline std::string case_name(const char* words) {
  std::string name;
  for (const char* p = words; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// A point of a polygon in the plane of the test: x from the record, y from its base height.
struct Point {
  s32 x;
  s32 y;
};

class HitResolution : public GuestTest {
 protected:
  HitResolution() {
    for (u32 c = 0; c < 16; ++c) poke32(kHurtPolygonSets + 4 * c, c == 0 ? kHurtSets : kOtherHurtSets);
    // Records 0 and 1 are fighters of character 0 at the same place, record 1 ahead on the
    // common axis, so that neither polygon is mirrored.
    for (u32 n : {0u, 1u}) {
      poke32(record(n) + kRecAxisPosition, n * 0x100);
    }
    fill_edges(0xaa);
    set32(R::sp, kStack);
    poke32(kRoundTimer, 0x000909c0);
    for (u32 c = 0; c < 16; ++c) poke32(kHitDescriptorTables + 4 * c, kDescriptors);
    poke8(kStunDescriptorNumbers, 5);
    for (u32 n = 0; n <= 80; ++n) {
      poke16(kComboScaleTable + 2 * n, 256);
      poke16(kPlayerComboScaleTable + 2 * n, 256);
    }
    for (u32 n : {0u, 1u, 2u}) poke8(record(n) + 138, 1);  // attack level 1
    poke8(kContactTable + 20, 1);  // level 1 against class 0
    for (u32 n : {0u, 1u}) poke16(record(n) + 84, kFull);
    poke8(descriptor(0) + kDescReaction, 7);
    poke8(descriptor(0) + kDescDamage, 10);
    stub(func_88006598);
    stub(func_88007878);
    stub(func_88003dc0);
    stub(func_8800a398);
    stub(func_880053f4, [](Context& c) { c.gpr[R::a2] = kit::sx32(kThrownRecord); });
    stub(func_88005bdc);
    stub(func_88003d7c);
    stub(func_8800c470);
  }

  // The stored y byte of a hurt point at plane height y above the base.
  static u8 hurt_y(s32 y) { return static_cast<u8>(-y); }
  // The stored corner bytes of an attack point: the command's y byte plus 0x3f.
  static u16 corner(Point p) {
    return static_cast<u16>((static_cast<u8>(p.x)) | (static_cast<u8>(hurt_y(p.y) + 0x3f) << 8));
  }

  void fill_edges(u8 value) {
    for (u32 i = 0; i < 8 * kEdgeSize; ++i) poke8(kContactEdgeList + i, value);
  }

  // Hurt set `n` of the sets at `sets`: N points (N written as `count` when given).
  void hurt_set(u32 n, std::vector<Point> points, std::optional<u8> count = {}, u32 sets = kHurtSets) {
    const u32 at = sets + 9 * n;
    poke8(at, count ? *count : static_cast<u8>(points.size()));
    for (u32 i = 0; i < points.size(); ++i) {
      poke8(at + 1 + 2 * i, static_cast<u8>(points[i].x));
      poke8(at + 2 + 2 * i, hurt_y(points[i].y));
    }
  }

  // Attack entry n: its bytes +0 to +3 and its four corners.
  void attack(u32 n, u8 attacker, u8 owner, u8 frames, std::vector<Point> corners, u8 descriptor = 0) {
    const u32 at = entry(n);
    poke8(at + kAttackAttacker, attacker);
    poke8(at + kAttackOwner, owner);
    poke8(at + kAttackFrames, frames);
    poke8(at + kAttackDescriptor, descriptor);
    for (u32 i = 0; i < 4; ++i) poke16(at + kAttackCorners + 2 * i, corner(corners[i]));
  }

  // The same quadrilateral for the attack of record 0 against record 1, live for 10 frames.
  void attack_of_fighter(std::vector<Point> corners) { attack(0, 0, 0, 10, std::move(corners)); }

  // Corners far from every hurt polygon of the tests.
  static std::vector<Point> far_corners() { return {{100, 10}, {120, 10}, {120, 30}, {100, 30}}; }

  // The rectangle -20..20 x 0..40 as the target's hurt set 0 (edges: bottom, right, top, left).
  void square_target() { hurt_set(0, {{-20, 0}, {20, 0}, {20, 40}, {-20, 40}}); }

  // The attack's last frame with the contact forced (level and class tests skipped).
  void forced_attack(u8 descriptor_number = 0, u8 attacker = 0) {
    poke8(kFightMarkByte, 1);
    poke32(record(1) + kRecX, 0x100000);
    attack(0, attacker, attacker == 0 ? 0 : 5, 1, far_corners(), descriptor_number);
  }

  // Record 2, a projectile of fighter 0 (class 5, using the lists of `character`), placed to cross
  // record 1's square polygon with projectile_attack(); record 0 is no target.
  void projectile(u8 character = 0) {
    const u32 shot = record(2);
    poke8(shot + kRecState, 18);
    poke8(shot + 138, 1);
    poke8(shot + kRecOwner, 0);
    poke8(shot + kRecCharacter, character);
    poke8(shot + kRecClass, 5);
    poke32(shot + kRecAxisPosition, static_cast<u32>(-0x100));
    poke8(record(0) + kRecHitParameter, 1);
    square_target();
    hurt_set(0, {{-20, 0}, {20, 0}, {20, 40}, {-20, 40}}, {}, kOtherHurtSets);
  }
  void projectile_attack(u8 descriptor = 0) {
    attack(0, 2, 0, 10, {{-10, 60}, {10, 20}, {10, 20}, {-10, 60}}, descriptor);
  }

  // The run faulted at the access to `address`, of kind `kind`, with a pc in [first, end).
  static void expect_fault(const Result& result, Fault kind, u32 address, u32 first, u32 end) {
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->kind, kind);
    EXPECT_EQ(result.fault->address, address);
    EXPECT_GE(result.fault->pc, first);
    EXPECT_LT(result.fault->pc, end);
  }

  Result pass() {
    reactions_before_ = calls_of(func_88006598).size();
    set32(R::ra, kCaller);
    return run(func_88008cbc);
  }

  // Whether the last pass accepted a hit that started a reaction, and the registers then.
  bool accepted(const Result&) { return calls_of(func_88006598).size() > reactions_before_; }
  u32 contact(R::Reg r) { return static_cast<u32>(calls_of(func_88006598).at(reactions_before_).reg(r)); }
  static bool returned(const Result& result) { return !result.fault && result.returned_to == kCaller; }

  auto edge16(u32 n, u32 field) { return peek16(edge(n) + field).as<s16>(); }
  auto edge32(u32 n, u32 field) { return peek32(edge(n) + field).as<s32>(); }
  std::vector<s16> edge_points(u32 n) {
    return {edge16(n, kEdgeX1), edge16(n, kEdgeY1), edge16(n, kEdgeX2), edge16(n, kEdgeY2)};
  }

 private:
  std::size_t reactions_before_ = 0;
};

}  // namespace vt::hit_test
