// The effect-table drawing: the two passes split by the sign of the depth against the fighters'
// reference, one position record per projected entry, the kinds with their own images, the
// colour blocks, and bit 7 cleared by the second pass.
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace fighter_effect_draw_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Address of entry n of the effect table.
constexpr u32 entry(u32 n) { return kEffectTable + kEffectEntrySize * n; }

// The image directory: D -> T (kind 1's image at T + word T+8) -> T2 (frames); the chain for
// kinds 3 and 4: a node tagged 7, then the node tagged 150 with its frames.
constexpr u32 kD = 0x88300000;
// Each link is stored as an offset from the start of the block that holds it, not as an address,
// hence the subtractions in the constructor.
constexpr u32 kT = kD + 0x100;
constexpr u32 kT2 = kT + 0x100;
constexpr u32 kGlowImage = 0x88301000;
constexpr u32 kFrames = 0x88302000;  // frame f of the general kinds at kFrames + 0x10 f
constexpr u32 kN0 = 0x88310000;
constexpr u32 kN1 = kN0 + 0x40;
constexpr u32 kChainFrames = 0x88312000;
constexpr u32 kRecords = 0x18;  // the effect entries' records start this far into the arrays
// The sum of the two fighters' depths, 0x100 and 0x200 as set by the constructor, times 256:
// 0x30000.
constexpr s32 kReference = (0x100 + 0x200) << 8;

class FighterEffectDraw : public Motion {
 protected:
  struct Drawn {
    u32 image, x, y, scale_x, scale_y, step, mode, bias, clip[4], stride;
    u8 option0, option1;
  };
  std::vector<Drawn> drawn;

  FighterEffectDraw() {
    poke32(record(0) + kRecDepth, 0x100);
    poke32(record(1) + kRecDepth, 0x200);
    poke32(kEffectImageBase, kD);
    poke32(kD + 4, kT - kD);
    poke32(kT + 8, kGlowImage - kT);
    poke32(kT + 4, kT2 - kT);
    for (u32 f = 0; f < 4; ++f) poke32(kT2 + 8 + 4 * f, kFrames + 0x10 * f - kT2);
    // The search must pass the node tagged 7 through its offset at + 4 to reach the node tagged
    // 150.
    poke32(kEffectImageChain, kN0);
    poke8(kN0, 7);
    poke32(kN0 + 4, kN1 - kN0);
    poke8(kN1, 150);
    for (u32 f = 0; f < 4; ++f) poke32(kN1 + 8 + 4 * f, kChainFrames + 0x10 * f - kN1);
    poke32(kEffectPointsStart, kWorldPoints + kRecords);
    stub(func_880107a8, [this](Context& c) {
      auto g = [&](R::Reg r) { return static_cast<u32>(c.gpr[r]); };
      // The two option bytes lie in memory and are set anew for each entry, so they are copied at
      // the time of the call.
      drawn.push_back({g(R::v1), g(R::s7), g(R::t8), g(R::t1), g(R::t3), g(R::t4), g(R::s6), g(R::a0),
                       {g(R::k0), g(R::k1), g(R::gp), g(R::fp)}, g(R::s2), peek8(kRenderParamBytes),
                       peek8(kRenderParamBytes + 1)});
      // The renderer changes nearly every register.
      c.gpr[R::fp] = 0x1111;
      c.gpr[R::k1] = 0x2222;
    });
    stub(func_88001ffc, [](Context& c) {
      // Overwrites the registers that carry the image and x, so a coloured entry comes out right
      // only if the pass sets them after this call or restores them.
      c.gpr[R::v1] = 0x3333;
      c.gpr[R::s7] = 0x4444;
      c.gpr[R::gp] = c.gpr[R::gp] << 8;
    });
  }

  // Entry n projected with its position record at slot `slot`.
  void projected(u32 n, u32 slot, u8 kind, s32 depth, u8 colour = 5, u8 age = 0, u8 byte1 = 0) {
    // Bit 7 marks the entry as projected, meaning that it owns a position record; the low bits are
    // the kind.
    poke8(entry(n) + kEffectState, static_cast<u8>(0x80 | kind));
    poke8(entry(n) + kEffectLifetime, byte1);
    poke8(entry(n) + kEffectColour, colour);
    poke8(entry(n) + kEffectAge, age);
    // Records are 12 bytes each and are used up in table order, so slots must be given out in the
    // order of the entries.
    const u32 rec = kScreenPoints + kRecords + 12 * slot;
    // x and y carry 8 fraction bits. Entry n is drawn at x = 100 + n, which lets a test recognise
    // it.
    poke32(rec, static_cast<u32>((100 + n) << 8));
    poke32(rec + 4, static_cast<u32>((50 + n) << 8));
    poke32(rec + 8, static_cast<u32>(depth));
  }

  // Pass -1 draws the entries whose depth is below the reference, pass 0 those at or above it.
  harness::Result draw(s32 pass) {
    drawn.clear();
    set32(R::t2, static_cast<u32>(pass));
    set32(R::ra, kCaller);
    harness::Result result = run(func_88002424, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault);
    EXPECT_EQ(result.returned_to, kCaller);
    EXPECT_EQ(reg32(R::fp), kEffectTableEnd);
    EXPECT_EQ(reg32(R::gp), kEffectTableEnd);
    return result;
  }
};

TEST_F(FighterEffectDraw, TwoPassesByDepthWithOneRecordPerProjectedEntry) {
  projected(2, 0, 2, kReference - 1);
  // If the pass used up a record for this entry, entries 7, 9 and 11 would all read the wrong one.
  poke8(entry(3) + kEffectState, 0x02);  // not projected: no record
  projected(7, 1, 2, kReference);
  projected(9, 2, 2, kReference + 0x1000);
  projected(11, 3, 2, -0x1000);
  draw(-1);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].x, 102u);
  EXPECT_EQ(drawn[1].x, 111u);
  EXPECT_EQ(peek32(kEffectReferenceDepth), static_cast<u32>(kReference));
  // The first pass leaves bit 7 set, because the second still needs it to match entries with
  // records.
  for (u32 n : {2u, 7u, 9u, 11u}) EXPECT_EQ(peek8(entry(n)) & 0x80, 0x80) << n;
  draw(0);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].x, 107u);
  EXPECT_EQ(drawn[0].y, 57u);
  EXPECT_EQ(drawn[1].x, 109u);
  // The second pass clears bit 7 on entries 2 and 11 too, which it did not draw itself.
  for (u32 n : {2u, 7u, 9u, 11u}) EXPECT_EQ(peek8(entry(n)), 2) << n;
  EXPECT_EQ(peek8(entry(3)), 2);
}

// Bit 7 of the colour byte selects the colour block: 0x85 calls for block 5, draws in mode 0 and
// skips the halving of the scale, while 0x05 goes to the renderer as an option in mode 96.
TEST_F(FighterEffectDraw, RendererInputsAndRegistersKeptAcrossIt) {
  projected(4, 0, 2, 0x40000, 0x05, 9);
  projected(5, 1, 2, 0x40000, 0x85, 4);
  // A leftover value that the pass has to replace with 0.
  poke8(kRenderParamBytes + 1, 9);
  draw(0);
  ASSERT_EQ(drawn.size(), 2u);
  const Drawn& plain = drawn[0];
  // Each frame lasts four steps of age: 9 gives frame 2 and 4 gives frame 1.
  EXPECT_EQ(plain.image, kFrames + 0x20);  // age 9: frame 2
  // 0x40000 >> 9 is 0x200, halved to 0x100.
  EXPECT_EQ(plain.scale_x, (0x40000u >> 9) >> 1);
  EXPECT_EQ(plain.scale_y, plain.scale_x);
  EXPECT_EQ(plain.mode, 96u);
  EXPECT_EQ(plain.option0, 5);
  EXPECT_EQ(plain.option1, 0);
  EXPECT_EQ(plain.step, 2u);
  EXPECT_EQ(plain.bias, 0u);
  EXPECT_EQ(plain.clip[0], 0u);
  EXPECT_EQ(plain.clip[1], 320u);
  EXPECT_EQ(plain.clip[2], 0u);
  EXPECT_EQ(plain.clip[3], 240u);
  EXPECT_EQ(plain.stride, 640u);
  const Drawn& coloured = drawn[1];
  ASSERT_EQ(calls_of(func_88001ffc).size(), 1u);
  EXPECT_EQ(calls_of(func_88001ffc)[0].reg(R::gp), 5u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_88001ffc)[0].reg(R::ra)), 0x880025d4u);
  EXPECT_EQ(coloured.image, kFrames + 0x10);
  EXPECT_EQ(coloured.x, 105u);
  EXPECT_EQ(coloured.scale_x, 0x40000u >> 9);
  EXPECT_EQ(coloured.mode, 0u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_880107a8)[0].reg(R::ra)), 0x88002620u);
}

// For kind 1 the option is 30 less twice the intensity, not below 0: 4 gives 22, 16 gives 0. The
// scale grows with the intensity up to 8, so 4 gives half of 0x200, and ground level 1 makes that
// four times as large.
TEST_F(FighterEffectDraw, GlowIntensityAndChainKinds) {
  const struct {
    u8 intensity;
    u16 level;
    u8 option1;
    u32 scale;  // before the common halving
  } cases[] = {{15, 0, 0, 0x200}, {0, 0, 30, 0}, {16, 0, 0, 0x200}, {4, 0, 22, 0x100},
               {8, 0, 14, 0x200}, {4, 1, 22, 0x400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "intensity " << int{c.intensity} << " level " << c.level);
    poke16(kGroundLevel, c.level);
    projected(0, 0, 1, 0x40000, 5, 12, c.intensity);
    draw(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].image, kGlowImage);
    EXPECT_EQ(drawn[0].option1, c.option1);
    EXPECT_EQ(drawn[0].scale_x, c.scale >> 1);
  }
  // Back to level 0, so the last case does not carry over into the chain kinds.
  poke16(kGroundLevel, 0);
  // Age 13 picks frame 3 and age 2 picks frame 0, both from the node tagged 150.
  projected(0, 0, 3, 0x40000, 5, 13);
  projected(1, 1, 4, 0x40000, 5, 2);
  draw(0);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].image, kChainFrames + 0x30);
  EXPECT_EQ(drawn[1].image, kChainFrames);
}

TEST_F(FighterEffectDraw, ServicePoints) {
  service_everywhere();
  projected(0, 0, 3, 0x40000);
  const harness::Result result = draw(0);
  std::vector<u32> expected{0x88002424, 0x88002558};
  // One service point for each step from an entry to the next: 200 entries have 199 such steps.
  expected.insert(expected.end(), 199, 0x88002644);
  EXPECT_EQ(result.service_pcs, expected);
}

}  // namespace
