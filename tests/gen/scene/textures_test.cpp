// Texture detail levels: the three filtered levels of the eight textures, their places and
// directory words, the filter's edges and weights, the unmasked quotients and the cycles.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "gen/functions.h"
#include "gen/guest.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/scene.h"

namespace scene_textures_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88200000;
constexpr u32 kDirectory = 0x88330000;
constexpr u32 kLayers = 0x88338000;
constexpr u32 kKernels = 0x88340000;
constexpr u32 kLevel0 = 0x88400000;
constexpr u32 kBlock = 8200;

constexpr u32 texel_at(u32 block, u32 y, u32 x) { return block + 8 + 128 * y + 2 * x; }
constexpr u32 level_block(u32 level, u32 n) { return kLevel0 + 65600 + kBlock * (8 * (level - 1) + n); }

class TextureLevels : public GuestTest {
 protected:
  TextureLevels() {
    set32(R::sp, kStack);
    set32(R::ra, 0x88001234);
    poke32(kSceneOptionPtr, kLayers);
    poke32(kLayers, 1);
    poke32(kTextureDirectory, kDirectory);
    for (u32 w = 0; w < 32; ++w) poke32(kDirectory + 4 * w, w < 8 ? kLevel0 + kBlock * w : 0xdeadbeef);
    std::mt19937 random(7);
    for (u32 t = 0; t < 8; ++t) {
      for (u32 y = 0; y < 64; ++y) {
        for (u32 x = 0; x < 64; ++x) poke16(texel_at(kLevel0 + kBlock * t, y, x), static_cast<u16>(random()));
      }
    }
    for (u32 a = level_block(1, 0); a < level_block(3, 8); a += 4) poke32(a, 0xa5a5a5a5);
  }

  // Kernel k (making level k + 1) of size n with the given exponents.
  void kernel(u32 k, s32 n, std::vector<u16> exponents) {
    const u32 at = kKernels + 0x100 * k;
    poke32(kTextureFilterKernels + 4 * k, at);
    poke32(at, static_cast<u32>(n));
    for (u32 i = 0; i < exponents.size(); ++i) poke16(at + 4 + 2 * i, exponents[i]);
  }
  void identity_kernels() {
    for (u32 k = 0; k < 3; ++k) kernel(k, 1, {0x20});  // exponent 32 is taken as 0
  }
};

TEST_F(TextureLevels, NothingWithoutBackdropLayers) {
  poke32(kLayers, 0);
  identity_kernels();
  const Result result = run(func_88015ee8);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 12u);
  for (u32 w = 8; w < 32; ++w) EXPECT_EQ(peek32(kDirectory + 4 * w), 0xdeadbeefu);
  EXPECT_EQ(peek32(level_block(1, 0)), 0xa5a5a5a5u);
}

TEST_F(TextureLevels, SizeOneKernelsCopyEveryTexture) {
  identity_kernels();
  const Result result = run(func_88015ee8);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(reg32(R::sp), kStack);
  // Per texel 9 + 2 + (5 + 25) + 22, row 1 + 4, texture 18 + 10, level 3 + 3, set-up 10,
  // entry 5 and the last 2.
  EXPECT_EQ(result.cycles, 5u + 10 + 3 * (6 + 8 * (28 + 64 * (5 + 64 * 63))) + 2);
  for (u32 level = 1; level <= 3; ++level) {
    for (u32 t = 0; t < 8; ++t) {
      const u32 block = level_block(level, t);
      ASSERT_EQ(peek32(kDirectory + 4 * (8 * level + t)), block);
      EXPECT_EQ(peek32(block), 0xa5a5a5a5u);  // the header bytes are not written
      EXPECT_EQ(peek32(block + 4), 0xa5a5a5a5u);
      for (u32 y = 0; y < 64; ++y) {
        for (u32 x = 0; x < 64; ++x) {
          ASSERT_EQ(peek16(texel_at(block, y, x)), peek16(texel_at(kLevel0 + kBlock * t, y, x)) & 0x7fff)
              << level << " " << t << " " << y << " " << x;
        }
      }
    }
  }
  EXPECT_EQ(peek32(kDirectory + 4 * 31), kLevel0 + 65600 + kBlock * 23);
}

TEST_F(TextureLevels, WindowsCountOnlyTexelsInside) {
  kernel(0, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  kernel(1, 1, {0});
  kernel(2, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0});  // the centre weighs 2
  ASSERT_FALSE(run(func_88015ee8).fault);
  const u32 source = kLevel0 + kBlock * 3;
  const auto filtered = [&](u32 y, u32 x, u32 centre) {
    std::array<u32, 3> sum{};
    u32 weight = 0;
    for (s32 dy = -1; dy <= 1; ++dy) {
      for (s32 dx = -1; dx <= 1; ++dx) {
        const s32 row = static_cast<s32>(y) + dy, column = static_cast<s32>(x) + dx;
        if (row < 0 || row > 63 || column < 0 || column > 63) continue;
        const u16 p = peek16(texel_at(source, static_cast<u32>(row), static_cast<u32>(column)));
        const u32 w = dx == 0 && dy == 0 ? centre : 1;
        for (u32 c = 0; c < 3; ++c) sum[c] += w * ((p >> (5 * c)) & 31);
        weight += w;
      }
    }
    return static_cast<u16>(sum[0] / weight | (sum[1] / weight) << 5 | (sum[2] / weight) << 10);
  };
  struct Case {
    u32 level, y, x;
  };
  for (const Case c : {Case{1, 0, 0}, Case{1, 63, 63}, Case{1, 0, 40}, Case{1, 20, 30}, Case{3, 0, 0},
                       Case{3, 33, 63}, Case{3, 10, 11}}) {
    EXPECT_EQ(peek16(texel_at(level_block(c.level, 3), c.y, c.x)), filtered(c.y, c.x, c.level == 3 ? 2 : 1))
        << c.level << " " << c.y << " " << c.x;
  }
  // The corner: the four texels (0, 0), (0, 1), (1, 0), (1, 1), each component truncated.
  u32 blue = 0;
  for (const u32 a : {texel_at(source, 0, 0), texel_at(source, 0, 1), texel_at(source, 1, 0), texel_at(source, 1, 1)})
    blue += peek16(a) & 31;
  EXPECT_EQ(peek16(texel_at(level_block(1, 3), 0, 0)) & 31u, blue / 4);
}

TEST_F(TextureLevels, QuotientsAboveThirtyOneSpill) {
  // Weights 2^30 + 2^30 + 2^31 + 2^24 wrap to 2^24; the blue sum is 1 x 2^30: a quotient of 64,
  // which lands in the green bits. Windows whose weights wrap to 0 divide by zero as the guest.
  kernel(0, 2, {30, 30, 31, 24});
  kernel(1, 1, {0});
  kernel(2, 1, {0});
  const u32 source = kLevel0;
  poke16(texel_at(source, 0, 0), 1);
  poke16(texel_at(source, 0, 1), 0);
  poke16(texel_at(source, 1, 0), 0);
  poke16(texel_at(source, 1, 1), 0);
  ASSERT_FALSE(run(func_88015ee8).fault);
  EXPECT_EQ(peek16(texel_at(level_block(1, 0), 0, 0)), 0x0040);
}

TEST_F(TextureLevels, CyclesFollowTheEntryTable) {
  kernel(0, 2, {0, 0, 0, 0});
  kernel(1, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  kernel(2, 1, {0});
  // One output texel: 9, per kernel row 2 + its entries, 4 between rows, 22 for the last end;
  // an entry 5 plus 25 inside, 3 for a column past 63, 5 before 0, 7 for a row past 63, 9 before 0.
  const auto texel = [](s32 n, s32 y, s32 x) {
    const s32 r = (n - 1) >> 1;
    u64 cycles = 9 + 4 * static_cast<u64>(n - 1) + 22;
    for (s32 i = 0; i < n; ++i) {
      cycles += 2;
      for (s32 j = 0; j < n; ++j) {
        const s32 row = y - r + i, column = x - r + j;
        cycles += 5 + (column > 63 ? 3 : column < 0 ? 5 : row > 63 ? 7 : row < 0 ? 9 : 25);
      }
    }
    return cycles;
  };
  u64 expected = 5 + 10 + 2;
  for (const s32 n : {2, 3, 1}) {
    u64 one = 18 + 10;
    for (s32 y = 0; y < 64; ++y) {
      one += 1 + 4;
      for (s32 x = 0; x < 64; ++x) one += texel(n, y, x);
    }
    expected += 3 + 8 * one + 3;
  }
  const Result result = run(func_88015ee8);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, expected);
}

}  // namespace
