// Texture detail levels: levels 1 to 3 of the scene's eight textures, each a copy of the level-0
// texture filtered by its own kernel of power-of-two weights, written after the level-0 textures
// and entered into the texture directory.
#include "gen/guest.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {


constexpr u32 kTextureSide = 64;
constexpr u32 kRowBytes = 128;
constexpr u32 kBlockBytes = 8200;
constexpr u32 kFirstLevelOffset = 65600;

// One output texel (y, x) of the texture at `source` filtered by the kernel at `kernel` (size n,
// window offset r): the weighted sums of the texels inside the texture, then each component sum
// divided by the weight sum as the guest divides.
u16 filter_texel(kit::Cpu& cpu, u32 source, u32 kernel, u32 n, u32 r, u32 y, u32 x) {
  u32 weight = 0, blue = 0, green = 0, red = 0;
  u32 entry = kernel + 4;
  cpu.charge(9);
  u32 i = 0;
  do {
    cpu.charge(2);
    u32 j = 0;
    do {
      const u32 exponent = cpu.load16(entry, 0x88015fc8) & 31;
      entry += 2;
      const s32 row = static_cast<s32>(y - r + i);
      const s32 column = static_cast<s32>(x - r + j);
      cpu.charge(5);
      if (column >= static_cast<s32>(kTextureSide)) {
        cpu.charge(3);
      } else if (column < 0) {
        cpu.charge(5);
      } else if (row >= static_cast<s32>(kTextureSide)) {
        cpu.charge(7);
      } else if (row < 0) {
        cpu.charge(9);
      } else {
        const u32 texel = cpu.load16(source + 8 + kRowBytes * static_cast<u32>(row) + 2 * static_cast<u32>(column), 0x88015ff8);
        weight += 1u << exponent;
        blue += (texel & 31) << exponent;
        green += ((texel >> 5) & 31) << exponent;
        red += ((texel >> 10) & 31) << exponent;
        cpu.charge(25);
      }
      j += 1;
      cpu.flush();
      if (j == n) break;
      cpu.check(0x88016034);
    } while (true);
    i += 1;
    if (i == n) break;
    cpu.charge(4);
    cpu.flush();
    cpu.check(0x88016044);
  } while (true);

  // The three quotients, by the guest's division; bits above a component are kept.
  cpu.set(t5, weight);
  cpu.set(t6, blue);
  cpu.div(t6, t5);
  cpu.mflo(t6);
  cpu.set(t7, green);
  cpu.div(t7, t5);
  cpu.mflo(t7);
  cpu.set(t8, red);
  cpu.div(t8, t5);
  cpu.mflo(t8);
  cpu.charge(22);
  return static_cast<u16>(cpu.r(t6) | (cpu.r(t7) << 5) | (cpu.r(t8) << 10));
}

}  // namespace

// Texture detail levels: nothing when the backdrop layer list is empty; otherwise, for each of
// the three kernels and each of the eight level-0 textures, one filtered block and its address
// in the next word of the texture directory.
VT_ROUTINE(texture_levels, 0x88015ee8, 0x880160cc) {
  set(v0, ram32(kSceneOptionPtr));
  set(v0, load32(r(v0), 0x88015ef0));
  charge(5);
  if (r(v0) == 0) {
    charge(7);
    return ret();
  }
  const u32 directory = ram32(kTextureDirectory);
  u32 d = load32(directory, 0x88015f1c) + kFirstLevelOffset;
  u32 e = directory + 32;
  charge(10);
  for (u32 level = 0; level < 3; ++level) {
    const u32 kernel = load32(kTextureFilterKernels + 4 * level, 0x88015f40);
    charge(3);
    for (u32 texture = 0; texture < 8; ++texture) {
      set(k1, kTextureFilterKernels + 4 * level);
      push_frame(8, {ra, k1}, 0x88015f4c);
      const u32 source = load32(directory + 4 * texture, 0x88015f54);
      const u32 n = load32(kernel, 0x88015f58);
      const u32 r = static_cast<u32>(static_cast<s32>(n - 1) >> 1);
      charge(15);
      for (u32 y = 0; y < kTextureSide; ++y) {
        charge(1);
        for (u32 x = 0; x < kTextureSide; ++x) {
          const u16 value = filter_texel(*this, source, kernel, n, r, y, x);
          store16(d + 8 + kRowBytes * y + 2 * x, value, 0x88016084);
          flush();
          if (x + 1 < kTextureSide) check(0x88016094);
        }
        charge(4);
        flush();
        if (y + 1 < kTextureSide) check(0x880160a4);
      }
      store32(e, d, 0x880160ac);
      d += kBlockBytes;
      e += 4;
      pop_frame(8, {ra, k1}, 0x880160b0);
      charge(7);
      flush();
      if (texture + 1 < 8) check(0x880160bc);
    }
    charge(3);
    flush();
    if (level + 1 < 3) check(0x880160c4);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88015ee8, texture_levels)

}  // namespace vt::gen
