// The shell's single pictures through the sprite renderer: image n of a sprite bank at a
// position with a colour source (the core), the wrappers that take bank and colours from the
// shell picture's directory (picture wrapper, centred draw, item draw, row list), the animated
// choice picture of a player block, and the strip of choice tiles. The renderer keeps only sp,
// t3 and ra, so each routine keeps on the guest stack exactly the registers it promises.
#include "gen/guest.h"
#include "gen/shell/register_frame.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kScaleOne = 4096;  // 4.12
constexpr u32 kSharedColourBlock = 74;

// Image `index` of the sprite bank at `bank`, its offset read at `pc`.
u32 bank_image(kit::Cpu& cpu, u32 bank, u32 index, u32 pc) {
  cpu.charge(5);
  return bank + cpu.load32(bank + 8 + 4 * index, pc);
}

// The renderer inputs that every draw of the family shares: pixel step t4, mode s6, stride,
// y bias and the clip (x from k0 to k1, y from 0 to 240).
void renderer_frame(kit::Cpu& cpu, u32 pixel_step, u32 mode, u32 left, u32 right) {
  cpu.set(t4, pixel_step);
  cpu.set(s2, 640);
  cpu.set(k0, left);
  cpu.set(k1, right);
  cpu.set(s6, mode);
  cpu.set(gp, 0);
  cpu.set(fp, 240);
  cpu.set(a0, 0);
  cpu.charge(8);
}

}  // namespace

// Core: image a1 of the bank at a2 with its hotspot at (v1, a0), colours from gp (a negative
// register: a colour table's address; else a colour block number), unmirrored at scale 1.0
// over the whole screen. Every register but at comes back.
VT_ROUTINE(bank_draw, 0x88025ac8, 0x88025c2c) {
  push_frame(shell::kRegisterFrameBytes, shell::kRegisterFrame);
  set(s7, r(v1) << 8);
  set(t8, r(a0) << 8);
  set(t1, kScaleOne);
  set(t3, kScaleOne);
  // The colour block loader changes s7: the anchor x waits in k0.
  move(k0, s7);
  charge(8);
  if (s64_(gp) < 0) {
    charge(2);
    if (!call(func_8801905c, 0x88025b6c)) return in_turn();
  } else {
    charge(2);
    if (!call(func_88001ffc, 0x88025b78)) return in_turn();
  }
  set(v1, bank_image(*this, r(a2), r(a1), 0x88025b78));
  move(s7, k0);
  renderer_frame(*this, 2, 0, 0, 320);
  charge(1);
  if (!call(func_880107a8, 0x88025bb0)) return in_turn();
  at_pc(0x88025bb0);
  return pop_frame_and_return(shell::kRegisterFrameBytes, shell::kRegisterFrame);
}
VT_ENTRY(88025ac8, bank_draw)

// Picture wrapper: image a0 of the shell picture's own bank at (s7, t8), unless
// shell_picture_off is set. Keeps ra, v1, a0, a1, a2, s7, t8 and t9; gp is the directory's
// colour source after a draw.
VT_ROUTINE(shell_picture_draw, 0x88025678, 0x880256f0) {
  push_frame(32, {ra, v1, a0, a1, a2, s7, t8, t9});
  const u32 off = ram32(kShellPictureOff);
  charge(3);
  if (off == 0) {
    set(gp, ram32(kPictureWrapperColours));
    set(a2, ram32(kPictureWrapperBank));
    move(a1, a0);
    move(v1, s7);
    move(a0, t8);
    charge(8);
    if (!call(func_88025ac8, 0x880256c8)) return in_turn();
  }
  at_pc(0x880256c8);
  return pop_frame_and_return(32, {ra, v1, a0, a1, a2, s7, t8, t9});
}
VT_ENTRY(88025678, shell_picture_draw)

// Centred draw: image v1 of the centred bank with its hotspot at (160, a0), scaled vertically
// by a1 (4.12). Every register but at comes back.
VT_ROUTINE(centred_draw, 0x880274c8, 0x88027628) {
  push_frame(shell::kRegisterFrameBytes, shell::kRegisterFrame);
  move(t8, a0);
  move(a0, v1);
  set(gp, ram32(kCentredColours));
  charge(5);
  if (!call(func_8801905c, 0x88027564)) return in_turn();
  set(v1, bank_image(*this, ram32(kCentredBank), r(a0), 0x88027564));
  set(s7, 160 << 8);
  set(t8, r(t8) << 8);
  set(t1, kScaleOne);
  move(t3, a1);  // the colour table loader keeps a1
  renderer_frame(*this, 2, 0, 0, 320);
  charge(6);
  if (!call(func_880107a8, 0x880275bc)) return in_turn();
  at_pc(0x880275bc);
  return pop_frame_and_return(shell::kRegisterFrameBytes, shell::kRegisterFrame);
}
VT_ENTRY(880274c8, centred_draw)

// Item draw: item t7 at (s0, a0): items below 8 are images of the item bank (remapped when
// drawn at x 161 or more), items 8 to 16 the strings of shell_item_strings drawn 8 left and 4
// up, other items nothing. Every register but at comes back.
VT_ROUTINE(item_draw, 0x88028b10, 0x88028cc4) {
  push_frame(shell::kRegisterFrameBytes, shell::kRegisterFrame);
  const s32 item = s(t7);
  charge(3);
  if (item < 8) {
    charge(3);
    if (s(s0) >= 161) {
      set(t7, load_s8(kShellItemRemap + r(t7)));
      charge(3);
    }
    set(s7, r(s0) << 8);
    set(t8, r(a0) << 8);
    set(t1, kScaleOne);
    set(t3, kScaleOne);
    set(gp, ram32(kItemColours));
    charge(8);
    if (!call(func_8801905c, 0x88028bc4)) return in_turn();
    set(v1, bank_image(*this, ram32(kItemBank), r(t7), 0x88028bc4));
    renderer_frame(*this, 2, 0, 0, 320);
    charge(1);
    if (!call(func_880107a8, 0x88028c18)) return in_turn();
  } else if (item - 8 < 9) {
    set(a2, load32(kShellItemStrings + 4 * (r(t7) - 8)));
    set(v1, r(s0) - 8);
    set(a0, r(a0) - 4);
    charge(9);
    if (!call(func_8802254c, 0x88028c50)) return in_turn();
  } else {
    charge(2);
  }
  at_pc(0x88028c50);
  return pop_frame_and_return(shell::kRegisterFrameBytes, shell::kRegisterFrame);
}
VT_ENTRY(88028b10, item_draw)

// Row list: for each entry of the list at gp (a u32 count, then 4-byte entries whose s16 is the
// row's value), the row's icon at (v1 - 35, y) and image 5 at (v1, y) of the row-list bank in
// colour block 74, rows 9 pixels apart from y = a0. Keeps ra, v1, a0 and gp.
VT_ROUTINE(row_list_draw, 0x8802c25c, 0x8802c2e0) {
  push_frame(16, {ra, v1, a0, gp});
  move(s4, gp);
  set(t0, load32(r(s4)));
  charge(3);
  if (r(t0) != 0) {
    set(s4, r(s4) + 4);
    charge(1);
    for (;;) {
      const s32 value = load_s16(r(s4), 0x8802c27c);
      set(a3, kShellRowIcons + static_cast<u32>(value));
      set(a1, load_s8(r(a3)));
      set(s4, r(s4) + 4);
      set(a2, ram32(kRowListBank));
      set(gp, kSharedColourBlock);
      set(v1, r(v1) - 35);
      charge(10);
      if (!call(func_88025ac8, 0x8802c2a8)) return in_turn();
      set(v1, r(v1) + 35);
      set(a1, 5);
      set(gp, kSharedColourBlock);
      charge(4);
      if (!call(func_88025ac8, 0x8802c2b8)) return in_turn();
      set(t0, r(t0) - 1);
      set(a0, r(a0) + 9);
      charge(3);
      flush();
      if (r(t0) == 0) break;
      check(0x8802c2bc);
    }
  }
  at_pc(0x8802c2c4);
  return pop_frame_and_return(16, {ra, v1, a0, gp});
}
VT_ENTRY(8802c25c, row_list_draw)

// Animated choice picture of the player block at t9, anchored at (s7, t8): the colours of its
// colour pair, one animation step (with the hold at step 10 while both joined players' choice is
// fixed, or while a lone player waits for the column slide), then the step's frame of the main
// layer in mode 0 and, when the animation has one, of the second layer in mode 96. Keeps ra,
// v1, a0, a1, a2, s7, t8 and t9.
VT_ROUTINE(choice_picture_draw, 0x880256f0, 0x88025910) {
  push_frame(32, {ra, v1, a0, a1, a2, s7, t8, t9});
  const u32 block = r(t9);

  // Colours.
  const u32 animation = load_s16(block + kPlayerChoice);
  const u32 pairs = load32(kShellAnimColourPairs + 4 * animation);
  const u32 pair = pairs + 2 * static_cast<u32>(load_s8(block + kColourPairIndex));
  ram8(kRenderParamBytes, load8(pair + 1));
  set(gp, load_s8(pair));
  charge(14);
  push_frame(8, {ra, s7});
  if (!call(func_88001ffc, 0x88025748)) return in_turn();
  at_pc(0x88025748);
  pop_frame(8, {ra, s7});

  // Step.
  const s32 frames = load_s8(kShellAnimFrameCounts + animation);
  const s32 limit = 4 * frames;
  s32 step = load_s16(block + kAnimStep);
  const s32 joined = ram_s16(kPlayerShellBlocks + kShellPlayerJoined) +
                     ram_s16(kPlayer2ShellBlock + kShellPlayerJoined);
  charge(12);
  bool hold = false;
  if (step == 10) {
    hold = joined == 2 ? load_s16(block + kChoiceFixed) != 0 : ram16(kColumnSlideFlag) == 0;
    charge(5);
  }
  if (!hold) {
    step += 1;
    charge(3);
    if (step >= limit) {
      step = 0;
      charge(1);
    }
  }
  store16(block + kAnimStep, static_cast<u16>(step));
  charge(1);

  // The frame of each layer, mirrored as the block's pixel step says.
  const u32 frame = static_cast<u32>(step) & ~3u;
  const u32 pixel_step = load_s16(block + kPixelStep);
  const u32 left = ram_s16(kShellAnimClip);
  const u32 right = ram_s16(kShellAnimClip + 2);
  const auto draw = [&](u32 bank, u32 mode) {
    set(v1, bank + load32(bank + 8 + frame));
    set(t1, kScaleOne);
    set(t3, kScaleOne);
    renderer_frame(*this, pixel_step, mode, left, right);
    charge(8);
  };
  set(s7, r(s7) << 8);
  set(t8, r(t8) << 8);
  draw(load32(kChoiceBanks + 8 * animation), 0);
  at_pc(0x880257f8);
  push_frame(16, {ra, s7, t8, t9});
  if (!call(func_880107a8, 0x88025820)) return in_turn();
  at_pc(0x88025820);
  pop_frame(16, {ra, s7, t8, t9});

  const u32 second = load32(kChoiceBanks + 4 + 8 * animation);
  charge(5);
  if (load16(second + 2) != 0) {
    ram8(kRenderParamBytes + 1, 0);
    draw(second, 96);
    if (!call(func_880107a8, 0x880258e4)) return in_turn();
  }
  at_pc(0x880258e4);
  return pop_frame_and_return(32, {ra, v1, a0, a1, a2, s7, t8, t9});
}
VT_ENTRY(880256f0, choice_picture_draw)

// Choice tile strip of the player block at t9 scrolled by s7: two passes over the strip's N
// tiles, 46 pixels apart from x = -s7, the tile whose left edge lies in 119..157 copied opaque,
// the others blended. Nothing while the column slides or shell_picture_off is set. The tile
// copier keeps a2 (x), t2 (y), t3 (entry) and s4 (count).
VT_ROUTINE(choice_strip_draw, 0x880248c4, 0x88024a00) {
  const s32 sliding = ram_s8(kColumnSlideFlag);
  charge(3);
  if (sliding > 0) return ret();
  const u32 off = ram32(kShellPictureOff);
  charge(3);
  if (off != 0) return ret();
  push_frame(8, {ra}, 0x880248dc);
  set(a2, 0u - r(s7));
  set(t2, ram_s16(kShellStripY));
  charge(4);
  static constexpr u32 kReturns[2] = {0x88024944, 0x880249b4};
  for (u32 pass = 0; pass < 2; ++pass) {
    const s32 count = ram_s16(kShellStripCount) + load_s8(r(t9) + kStripExtra);
    set(s5, static_cast<u32>(count));
    set(s4, static_cast<u32>(count));
    set(t3, kShellStripTiles);
    charge(7);
    for (;;) {
      set(a0, load_s16(r(t3) + 2, kReturns[pass] - 0x20));
      const s32 x = s(a2);
      set(a1, x >= 119 && x < 158 ? 1 : 0);
      move(a3, t2);
      charge(8);
      if (!call(func_880250f4, kReturns[pass])) return in_turn();
      set(a2, r(a2) + 46);
      set(t3, r(t3) + 4);
      set(s4, r(s4) - 1);
      charge(4);
      flush();
      if (r(s4) == 0) break;
      check(kReturns[pass] + 0x10);
    }
  }
  return pop_frame_and_return(8, {ra}, 0x880249f0);
}
VT_ENTRY(880248c4, choice_strip_draw)

}  // namespace vt::gen
