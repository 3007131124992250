// Sequence screens of the shell: the scrolling text with its averaging copy, the item-list and
// step-list players over the video page manager, the one-time shell picture load, and the
// winner banner screen.
#include "gen/guest.h"
#include "gen/shell/screen.h"
#include "gen/shell/sequence.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kOtherPageXor = kFramePage0 ^ kFramePage1;  // 0x68000
constexpr u32 kRowBytes = 640;
constexpr u32 kClearRows = 241;  // one row past the page, still inside the 512 KiB RAM
constexpr s32 kScrollStartY = 239;
constexpr s32 kScrollEndY = -2096;
constexpr s32 kScrollCueY = -700;
constexpr u32 kScrollLineStep = 16;
constexpr u32 kLineColour = 0x7fef;
constexpr u32 kFirstLineColour = 0x7fff;
constexpr u8 kTextEnd = 0x80;

constexpr u32 kBannerColourBlock = 74;
constexpr u32 kBannerY = 105;

// After a finished step: the next position of the list at kStepListPointer (wrapping to 0 with
// step_list_wrapped set) and its entry started with the step loader.
bool next_step(kit::Cpu& cpu, u32 back) {
  const u32 list = cpu.ram32(kStepListPointer);
  s32 position = cpu.ram_s16(kStepListPosition) + 1;
  const s32 count = cpu.load_s16(list, back - 0x28);
  cpu.charge(8);
  if (position >= count) {
    position = 0;
    cpu.ram8(kStepListWrapped, 1);
    cpu.charge(3);
  }
  cpu.ram16(kStepListPosition, static_cast<u16>(position));
  cpu.set(a0, static_cast<u32>(cpu.load_s16(list + 2 + 2 * static_cast<u32>(position))));
  cpu.charge(6);
  return cpu.call(func_88029200, back);
}

// The saved screen blended in on frames 1 and 2 of a step, in the frame index's mode.
bool blend_saved_screen(kit::Cpu& cpu, u32 back) {
  const s32 frame = cpu.ram_s16(kStepFrameIndex);
  cpu.charge(6);
  if (cpu.ram_s8(kSavedRestoreOff) != 0 || frame == 0 || frame >= 3) return true;
  cpu.set(a0, static_cast<u32>(frame));
  cpu.charge(1);
  return cpu.call(func_880230fc, back);
}

// One frame of a step player: wait, flip, poll and the video page manager.
bool play_frame(kit::Cpu& cpu, u32 back) {
  if (!shell::wait_and_flip(cpu, back)) return false;
  cpu.charge(1);
  if (!cpu.call(func_88024c48, back + 0x10)) return false;
  cpu.charge(1);
  return cpu.call(func_88028cc4, back + 0x18);
}

// A step player's frames until its list wraps.
bool play_list(kit::Cpu& cpu, u32 back) {
  while (true) {
    if (!play_frame(cpu, back)) return false;
    cpu.charge(1);
    if (cpu.r64(v0) != 0 && !next_step(cpu, back + 0x50)) return false;
    if (!blend_saved_screen(cpu, back + 0x80)) return false;
    cpu.charge(1);
    if (!cpu.call(func_880125d4, back + 0x88)) return false;
    cpu.charge(3);
    if (cpu.ram_s8(kStepListWrapped) != 0) return true;
    cpu.flush();
    cpu.check(back + 0x94);
  }
}

// The text's lines from y = s7, in the page cleared before.
bool draw_scroll_text(kit::Cpu& cpu) {
  s32 y = cpu.s(s7);
  u32 text = kScrollText;
  u32 colour = kFirstLineColour;
  cpu.charge(4);
  while (true) {
    cpu.ram32(kImageColour, colour);
    cpu.charge(3);
    if (y >= -16 && y < 240) {
      cpu.set(a2, text);
      cpu.set(v1, 160);
      cpu.set(a0, static_cast<u32>(y));
      cpu.charge(3);
      if (!cpu.call(func_880225ac, 0x8802a574)) return false;
    }
    y += kScrollLineStep;
    text = shell::past_string(cpu, text, 0x8802a580);
    colour = kLineColour;
    cpu.charge(2);
    // Each further zero byte is an empty line.
    while (cpu.load8(text, 0x8802a594) == 0) {
      colour = kFirstLineColour;
      y += kScrollLineStep;
      text += 1;
      cpu.charge(5);
      cpu.check(0x8802a5a4);
    }
    cpu.ram32(kImageColour, colour);
    const u8 next = cpu.load8(text, 0x8802a5b0);
    cpu.charge(6);
    if (next == kTextEnd) return true;
    cpu.flush();
    cpu.check(0x8802a5c0);
  }
}

// Data-cache write-back, page flip and vertical-blank wait.
bool show_frame(kit::Cpu& cpu, u32 back) {
  cpu.charge(1);
  if (!cpu.call(func_880125d4, back)) return false;
  cpu.charge(1);
  if (!cpu.call(func_8802c8ec, back + 8)) return false;
  cpu.charge(1);
  return cpu.call(func_88012614, back + 0x10);
}

// Image a1 of the winner's bank at (x, y) in colour block 74.
bool banner_draw(kit::Cpu& cpu, u32 image, u32 x, u32 y, u32 back) {
  cpu.set(a2, kWinnerSpriteBank);
  cpu.set(gp, kBannerColourBlock);
  cpu.set(a1, image);
  cpu.set(v1, x);
  cpu.set(a0, y);
  cpu.charge(7);
  return cpu.call(func_88025ac8, back);
}

}  // namespace

// Scrolling text: the text rises half a pixel a frame from y 239 until its first line would be at
// -2096, drawn afresh on every other frame and averaged a row up in between, with sound 77 at
// the start and 78 at y -700; then 100 frames of wait.
VT_ROUTINE(scrolling_text, 0x8802a4d4, 0x8802a660) {
  push_frame(8, {ra});
  set(a0, 77);
  charge(1);
  if (!call(func_88003e08, 0x8802a4e8)) return in_turn();
  ram32(kImageClipTop, 0);
  ram32(kSelectTimer, 239);  // select_timer written as a word
  ram32(kImageStyle, 2);
  ram32(kImageLevelBias, 0);
  set(s7, static_cast<u32>(kScrollStartY));
  set(t8, static_cast<u32>(kScrollEndY));
  charge(12);

  while (true) {
    // Frame A: the page cleared and the text drawn.
    shell::clear_doublewords(*this, ram32(kDrawPage), kClearRows * kRowBytes / 8, 3, pc(), 0x8802a528);
    if (!draw_scroll_text(*this)) return in_turn();
    if (!show_frame(*this, 0x8802a5d0)) return in_turn();
    set(s7, r(s7) - 1);
    charge(3);
    if (r64(s7) == r64(t8)) break;
    store32(kScrollTextMark, r(s7), 0x8802a5ec);
    charge(4);
    if (s(s7) == kScrollCueY) {
      set(a0, 78);
      charge(1);
      if (!call(func_88003e08, 0x8802a608)) return in_turn();
    }
    // Frame B: the page just shown averaged a row up into the draw page.
    const u32 page = ram32(kDrawPage);
    set(a0, page ^ kOtherPageXor);
    set(a1, r(a0) + kRowBytes);
    set(a2, page);
    set(a3, page + kPageBytes);
    charge(8);
    if (!call(func_8802a660, 0x8802a630)) return in_turn();
    if (!show_frame(*this, 0x8802a638)) return in_turn();
    flush();
    check(0x8802a650);
  }
  set(a0, 100);
  charge(1);
  if (!call(func_88012660, 0x8802a5e8)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802a650);
}
VT_ENTRY(8802a4d4, scrolling_text)

// Averaging copy: each doubleword from a2 up to a3 becomes the field-wise mean of the ones at a0
// and a1, ((x + y - ((x ^ y) & m1)) & m2) >> 1, all three at any alignment.
VT_ROUTINE(averaging_copy, 0x8802a660, 0x8802a6b8) {
  ld(t3, kScrollMeanMask);
  ld(t4, kScrollCarryMask);
  charge(4);
  at_pc(0x8802a670);
  while (bne(a2, a3)) {
    ldr(t0, 0, a0);
    ldl(t0, 7, a0);
    ldr(t1, 0, a1);
    ldl(t1, 7, a1);
    xor_(t2, t0, t1);
    and_(t2, t2, t3);
    daddu(t0, t0, t1);
    dsubu(t0, t0, t2);
    and_(t0, t0, t4);
    dsrl(t0, t0, 1);
    sdr(t0, 0, a2);
    sdl(t0, 7, a2);
    addiu(a0, a0, 8);
    addiu(a1, a1, 8);
    addiu(a2, a2, 8);
    charge(16);
    flush();
    check(0x8802a6ac);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8802a660, averaging_copy)

// Item list player: list A (item_list_select set) or B played item by item from its start
// until it wraps.
VT_ROUTINE(item_list_player, 0x8802bb44, 0x8802bc50) {
  push_frame(8, {ra});
  ram8(kSequenceOverlayMode, 0);
  charge(3);
  if (!call(func_8802a1b0, 0x8802bb5c)) return in_turn();
  ram32(kStepListPointer, ram8(kItemListSelect) != 0 ? kItemListA : kItemListB);
  charge(7);
  if (!play_list(*this, 0x8802bb80)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802bc40);
}
VT_ENTRY(8802bb44, item_list_player)

// Shell picture load, once until its flag is cleared: directory entry 0 into the shell picture
// buffer and ten sectors from LBA 2640 into the lower-screen bank.
VT_ROUTINE(shell_picture_load, 0x8802be8c, 0x8802bee4) {
  push_frame(8, {ra});
  charge(3);
  if (ram8(kShellPictureLoaded) == 0) {
    ram8(kShellPictureLoaded, 1);
    ram16(kBackdropFrameCounter, 0);
    set(a0, 0);
    set(v1, kShellPictureBuffer);
    charge(6);
    if (!call(func_8802cc7c, 0x8802bebc)) return in_turn();
    set(t0, kLowerScreenBank);
    set(a1, kLowerScreenBankLba);
    set(a2, kLowerScreenBankSectors);
    charge(5);
    if (!call(func_8802d940, 0x8802bed4)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8802bed4);
}
VT_ENTRY(8802be8c, shell_picture_load)

// Step-list player: the backdrop drawn into page_master_copy, then the step list of the joined
// player's choice played until it wraps; the ending: sound 0, a delay, the scrolling text, 300
// frames and a cleared page.
VT_ROUTINE(step_list_player, 0x8802bc50, 0x8802be1c) {
  push_frame(8, {ra});
  ram8(kImageShadowDark, 1);
  ram8(kSequenceOverlayMode, 0);
  charge(5);
  if (!call(func_8802a1b0, 0x8802bc6c)) return in_turn();

  if (!shell::draw_backdrop(*this, 0x8802bcac)) return in_turn();

  const bool first = ram_s16(kPlayerShellBlocks + kShellPlayerJoined) == 1;
  const u32 choice = static_cast<u32>(first ? ram_s16(kPlayerShellBlocks + kPlayerChoice)
                                            : ram_s16(kPlayer2ShellBlock + kPlayerChoice));
  ram32(kStepListPointer, load32(kStepListTable + 4 * choice, 0x8802bcdc));
  ram32(kRotationEffectActive, 0);
  ram32(kSelectTimer, 180);  // as a word: the halfword after it becomes 0
  ram8(kInputLockoutTimer, 0);
  charge(16);
  if (!call(func_88024c48, 0x8802bd08)) return in_turn();
  if (!play_list(*this, 0x8802bd10)) return in_turn();

  // The ending.
  set(a0, 0);
  charge(1);
  if (!call(func_88003e08, 0x8802bdc4)) return in_turn();
  set(v1, 999999);
  charge(2);
  kit::run_spans(*this, 999999, 2, 0x8802bdcc, [](u32, u32) {});
  set(v1, 0);
  charge(1);
  if (!call(func_8802a4d4, 0x8802bde0)) return in_turn();
  set(a0, 300);
  charge(1);
  if (!call(func_88012660, 0x8802bdec)) return in_turn();
  charge(1);
  if (!call(func_8802c9b8, 0x8802bdf4)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802bdf4);
}
VT_ENTRY(8802bc50, step_list_player)

// Winner banner: with winner_banner_flag set, the winner's step when the winner has joined.
VT_ROUTINE(winner_banner, 0x88027af0, 0x88027b80) {
  push_frame(8, {ra});
  charge(4);
  if (ram8(kWinnerBannerFlag) != 0) {
    const s32 winner = ram_s32(kMatchResultWords);
    charge(4);
    u32 block = 0;
    if (winner == 2 && ram_s16(kPlayer2ShellBlock + kShellPlayerJoined) == 1) {
      block = kPlayer2ShellBlock;
    } else if (winner == 1 && ram_s16(kPlayerShellBlocks + kShellPlayerJoined) == 1) {
      block = kPlayerShellBlocks;
    }
    charge(6);
    if (block != 0) {
      set(a0, static_cast<u32>(load_s16(block + kPlayerChoice, 0x88027b50)));
      charge(2);
      if (!call(func_88023c1c, 0x88027b5c)) return in_turn();
    }
  }
  return pop_frame_and_return(8, {ra}, 0x88027b70);
}
VT_ENTRY(88027af0, winner_banner)

// The winner's step a0 with its sound, two banner images sliding in from the sides until 35
// frames before the step's end and the flashes the game flags ask for; a finished step ends it
// at once, the winner's button after one more wait and flip.
VT_ROUTINE(winner_step, 0x88023c1c, 0x88023e50) {
  push_frame(8, {ra});
  ram8(kSequenceOverlayMode, 0);
  charge(3);
  if (!call(func_88029200, 0x88023c34)) return in_turn();
  ram16(kBannerCountdown, ram16(kStepFrameTotal));
  s32 level = ram_s8(kWinnerBannerFlag);
  charge(6);
  if (level >= 3) {
    level = 2;
    charge(1);
  }
  ram16(kBannerImage, static_cast<u16>(level + 2));
  set(a0, static_cast<u32>(5416 + 2 * level));
  charge(5);
  if (!call(func_88003e08, 0x88023c74)) return in_turn();
  ram16(kBannerLeftX, static_cast<u16>(-160));
  ram16(kBannerRightX, 480);
  set(t0, kWinnerSpriteBank);
  set(a1, kWinnerBankLba);
  set(a2, kWinnerBankSectors);
  charge(9);
  if (!call(func_8802d940, 0x88023c9c)) return in_turn();
  charge(1);
  if (!call(func_88024c48, 0x88023ca4)) return in_turn();

  while (true) {
    if (!play_frame(*this, 0x88023cac)) return in_turn();
    charge(2);
    if (r64(v0) != 0) {
      return pop_frame_and_return(8, {ra}, 0x88023cd4);
    }
    const s32 left_frames = ram_s16(kBannerCountdown) - 1;
    ram16(kBannerCountdown, static_cast<u16>(left_frames));
    charge(5);
    if (left_frames >= 35) {
      const s32 left = ram_s16(kBannerLeftX);
      const s32 right = ram_s16(kBannerRightX);
      if (!banner_draw(*this, 5, static_cast<u32>(right), kBannerY, 0x88023d14)) return in_turn();
      if (!banner_draw(*this, static_cast<u32>(ram_s16(kBannerImage)), static_cast<u32>(left), kBannerY,
                       0x88023d38)) {
        return in_turn();
      }
      const bool flash_on = (ram16(kStepFrameIndex) & 15) < 8;
      charge(6);
      if (ram8(kBannerBottomFlash) != 0 && flash_on && !banner_draw(*this, 6, 160, 215, 0x88023d70)) {
        return in_turn();
      }
      charge(3);
      if (ram8(kBannerTopFlash) != 0 && flash_on && !banner_draw(*this, 0, 160, 25, 0x88023da8)) {
        return in_turn();
      }
      charge(1);
      if (!call(func_880125d4, 0x88023db0)) return in_turn();
      ram16(kBannerLeftX, static_cast<u16>(left < 61 ? left + 35 : 95));
      ram16(kBannerRightX, static_cast<u16>(right < 260 ? 225 : right - 35));
      charge(12);
    }
    const u32 winner_button = ram32(kMatchResultWords) == 1 ? kPlayerShellBlocks + kButtonPressed
                                                             : kPlayer2ShellBlock + kButtonPressed;
    charge(7);
    if (load16(winner_button, 0x88023e0c) != 0) break;
    flush();
    check(0x88023e24);
  }
  if (!shell::wait_and_flip(*this, 0x88023e34)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88023e3c);
}
VT_ENTRY(88023c1c, winner_step)

}  // namespace vt::gen
