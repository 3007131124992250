// The sliding choice glyphs of the selection screen. The main program carries its own copy of
// this code, reached by local calls from its selection loop; both it and the separate entries
// 0x8802b3f0 and 0x8802b55c run these bodies.
#pragma once

#include "gen/guest.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen::shell {

inline constexpr u32 kGlyphRows = 30;
inline constexpr u32 kGlyphPixels = 40;
inline constexpr u32 kGlyphStepPc = 0x8802b3f0;
inline constexpr u32 kGlyphCopyPc = 0x8802b55c;

// The glyph copier: glyph a2 of the glyph bank, 40 by 30 pixels, onto the draw page at
// draw_page + 512 a3 + 2 a1, rows 640 bytes apart. The bank's tile offsets are big-endian.
inline void glyph_copy(kit::Cpu& cpu, u32 pc) {
  const u32 tile = cpu.load_s8(kGlyphIndexTable + cpu.r(a2), pc);
  const u32 bank = cpu.ram32(kGlyphBank);
  const u32 entry = bank + 12 + 4 * tile;
  u32 offset = 0;
  for (u32 i = 0; i < 4; ++i) offset = offset << 8 | cpu.load8(entry + i);
  u32 source = bank + offset + 8;
  u32 destination = cpu.ram32(kDrawPage) + cpu.r(a3) * 512 + 2 * cpu.r(a1);
  cpu.charge(22);
  for (u32 row = 0; row < kGlyphRows; ++row) {
    cpu.copy<u16>(destination, source, kGlyphPixels);
    source += 2 * kGlyphPixels;
    destination += 640;
    cpu.charge(kGlyphPixels * 5 + 4);
    cpu.flush();
    if (row + 1 < kGlyphRows) cpu.check(pc + 0x60);
  }
  cpu.set(s0, source);
  cpu.set(s1, destination);
  cpu.set(t0, 0);
  cpu.set(s4, 0);
}

// The glyph step: while neither stream plays and both players have joined, each player's glyph
// slides towards the middle (player 1 from the left by 13 a frame, player 2 from the right by 8)
// and is drawn with `copy` (true when the guest came back), player 2's with the marker picture
// under it. Return addresses are `base` onwards.
template <class Copy>
bool glyph_step(kit::Cpu& cpu, u32 base, Copy copy) {
  cpu.charge(8);
  if (cpu.ram8(kStreamPlaying) != 0 || cpu.ram_s16(kPlayerShellBlocks + kShellPlayerJoined) != 1 ||
      cpu.ram_s16(kPlayer2ShellBlock + kShellPlayerJoined) != 1) {
    return true;
  }
  const s32 glyph1 = cpu.ram_s8(kSelectGlyph);
  cpu.charge(2);
  if (glyph1 != 0) {
    const s32 was = cpu.ram_s16(kSelectGlyphX);
    const s32 x = was < 147 ? was + 13 : 160;
    cpu.ram16(kSelectGlyphX, static_cast<u16>(x));
    const s32 glyph2 = cpu.ram_s8(kSelectGlyph + 1);
    cpu.set(a2, static_cast<u32>(glyph1 == 11 && glyph2 != 11 ? 13 : glyph1));
    cpu.set(a1, static_cast<u32>(x - 20 < 0 ? 0 : x - 20));
    cpu.set(a3, 85);
    cpu.charge(16);
    if (!copy(base)) return false;
  }
  const s32 glyph2 = cpu.ram_s8(kSelectGlyph + 1);
  cpu.charge(2);
  if (glyph2 != 0) {
    const s32 was = cpu.ram_s16(kSelectGlyphX + 2);
    const s32 x = was < 169 ? 160 : was - 8;
    cpu.ram16(kSelectGlyphX + 2, static_cast<u16>(x));
    const s32 glyph1_now = cpu.ram_s8(kSelectGlyph);
    cpu.set(a2, static_cast<u32>(glyph2 == 11 && glyph1_now != 11 ? 8 : glyph2));
    cpu.set(a1, static_cast<u32>(x - 20 >= 280 ? 280 : x - 20));
    cpu.set(a3, 130);
    cpu.charge(16);
    if (!copy(base + 0x60)) return false;
    cpu.set(v1, cpu.ram_s16(kSelectGlyphX + 2));
    cpu.set(a0, 140);
    cpu.set(a1, 0);
    cpu.set(gp, cpu.ram32(kMarkerColours));
    cpu.set(a2, cpu.ram32(kMarkerBank));
    cpu.charge(9);
    if (!cpu.call(func_88025ac8, base + 0x90)) return false;
  }
  return true;
}

// The glyph step inside its 8-byte frame of ra, up to its closing JR ra (whose cycle it charges);
// false when the guest left.
template <class Copy>
bool glyph_step_framed(kit::Cpu& cpu, Copy copy) {
  cpu.push_frame(8, {ra}, kGlyphStepPc);
  if (!glyph_step(cpu, 0x8802b478, copy)) return false;
  cpu.pop_frame(8, {ra}, 0x8802b54c);
  cpu.charge(1);
  return true;
}

}  // namespace vt::gen::shell
