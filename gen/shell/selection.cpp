// The selection screen of one player's block (t9): the carousel of 46-pixel cells that the stick
// moves a cell at a time (eased while a random roll runs), the selection step that slides the
// panel in, derives the choice from the strip, runs the roll and the confirmation and slides the
// panel out, the choice-fixing tail that the fight-frame driver also enters, and the two entries
// that draw the name of the current choice.
#include "gen/guest.h"
#include "gen/shell/selection.h"
#include "gen/vars/display.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

using shell::kCellWidth;
using shell::send_sound;

constexpr s32 kBaseSpeed = 4;
constexpr u32 kStickUp = 0x40;
constexpr u32 kStickLeft = 0x100;
constexpr u32 kStickRight = 0x200;
constexpr s32 kScreenMiddle = 160;
constexpr s32 kNameY = 164;
constexpr u32 kFirstConfirmSound = 5307;
constexpr u32 kSecondConfirmSound = 5311;
constexpr u32 kLeftPanelSounds = 2000;  // added to the choice sound of a panel on the left
constexpr u32 kRollTries = 10;
constexpr s32 kPanelY = 139;

// Entries of the block's strip: the strip's tile count plus the block's strip_extra.
s32 entry_count(kit::Cpu& cpu, u32 block) {
  cpu.charge(5);
  return cpu.ram_s16(kShellStripCount) + cpu.load_s8(block + kStripExtra);
}

// The strip drawer with the block's strip position; the block back in t9 from the frame.
bool draw_strip(kit::Cpu& cpu, u32 block, u32 return_pc) {
  const u32 fine = cpu.load32(block + kStripFine);
  cpu.set(s7, cpu.load32(block + kStripScroll) + fine);
  cpu.set(t8, fine);
  cpu.charge(5);
  if (!cpu.call(func_880248c4, return_pc)) return false;
  cpu.set(t9, cpu.load32(cpu.r(sp) + 4, return_pc));
  cpu.charge(1);
  return true;
}

// The name of the block's current choice centred on its half of the screen at y 164, drawn by
// `draw` (a1 = the name entry's first word, a2 = its string, v1 = x, a0 = y).
bool draw_name(kit::Cpu& cpu, u32 block, GuestFn draw, u32 return_pc) {
  const u32 entry = kChoiceNames + 8 * static_cast<u32>(cpu.load_s16(block + kPlayerChoice));
  cpu.set(a1, cpu.load32(entry));
  cpu.set(a2, cpu.load32(entry + 4));
  cpu.set(v1, static_cast<u32>(cpu.load_s16(block + kPanelX)));
  cpu.set(a0, kNameY);
  cpu.charge(9);
  return cpu.call(draw, return_pc);
}

}  // namespace

// ---- Carousel motion ----------------------------------------------------------------------

// A stick push starts a one-cell move (4 pixels a frame, eased by the cosine while a roll runs),
// a move in progress advances and stops at the next cell, the strip wraps at its width; a player
// who has chosen enters an absent partner as computer-controlled.
VT_ROUTINE(carousel_motion, 0x88024a00, 0x88024c48) {
  const u32 block = r(t9);
  store8(block + kStickIdle, 0, 0x88024a00);
  set(t0, static_cast<u32>(entry_count(*this, block)) * static_cast<u32>(kCellWidth));
  const s32 width = s(t0);
  charge(4);

  bool idle = false;
  if (load32(block + kMoveActive) == 0) {
    set(t2, kBaseSpeed);
    set(t1, load32(load32(block + kInputRegister)));
    charge(5);
    if (load8(block + kStickMode) != 0) {
      set(t1, 0xffffffff);
      charge(1);
    }
    charge(3);
    if (load8(block + kRollActive) != 0) {
      // The roll's speed: 4 + (int)((1 - cos(K (n - m) / n)) * 16) / 2.
      ram8(kTextCursorColumn, 20);
      ram8(kTextCursorRow, 10);
      set(s4, static_cast<u32>(load_s8(block + kRollLength)));
      set(s5, static_cast<u32>(load_s8(block + kRollLeft)));
      set(t3, r(s4) - r(s5));
      mtc1(t3, f0);
      cvt_s_w(f0, f0);
      mtc1(s4, f1);
      cvt_s_w(f1, f1);
      lwc1(f12, kCarouselEase);
      mul_s(f12, f12, f0);
      div_s(f12, f12, f1);
      push_frame(8, {ra});
      charge(16);
      if (!call(func_88019d50, 0x88024a9c)) return in_turn();
      pop_frame(8, {ra}, 0x88024a9c);
      set_fs(f1, 1.0f);
      sub_s(f0, f1, f0);
      set_fs(f1, 16.0f);
      mul_s(f0, f0, f1);
      cvt_w_s(f0, f0);
      mfc1(t3, f0);
      sra(t3, t3, 1);
      set(t2, r(t3) + kBaseSpeed);
      charge(12);
    }
    const u32 input = r(t1);
    charge(3);
    if ((input & kStickLeft) == 0) {
      set(t2, 0u - r(t2));
      charge(1);
    } else {
      charge(3);
      if ((input & kStickRight) != 0) idle = true;
    }
    if (idle) {
      store32(block + kStripFine, 0);
      store8(block + kStickIdle, 1);
      charge(3);
    } else {
      store32(block + kMoveActive, r(t2));
      store32(block + kMoveStep, r(t2));
      charge(2);
    }
  }

  if (!idle) {
    // The move: at 44 or -44 the strip has reached the next cell.
    const u32 was = load32(block + kStripFine, 0x88024b28);
    const s32 fine = static_cast<s32>(was + load32(block + kMoveStep));
    store32(block + kStripFine, static_cast<u32>(fine));
    charge(7);
    if (fine >= 44) {
      store32(block + kStripFine, static_cast<u32>(fine - kCellWidth));
      store32(block + kStripScroll, load32(block + kStripScroll) + kCellWidth);
      store32(block + kMoveActive, 0);
      charge(7);
    } else {
      charge(2);
      if (fine < -43) {
        store32(block + kStripFine, static_cast<u32>(fine + kCellWidth));
        store32(block + kStripScroll, load32(block + kStripScroll) - kCellWidth);
        store32(block + kMoveActive, 0);
        charge(7);
      }
    }
  }

  // The wrap at the strip's width.
  const u32 scroll = load32(block + kStripScroll, 0x88024b80);
  const s32 position = static_cast<s32>(scroll + load32(block + kStripFine));
  charge(5);
  if (position < 0) {
    store32(block + kStripScroll, load32(block + kStripScroll) + static_cast<u32>(width));
    charge(3);
  }
  charge(2);
  if (position > width) {
    store32(block + kStripScroll, load32(block + kStripScroll) - static_cast<u32>(width));
    charge(3);
  }

  const u32 mode = load8(block + kStickMode);
  charge(4);
  if (mode == 1) return ret();
  if (mode != 0) {
    store8(block + kStickMode, 1);
    charge(2);
  }

  // A chosen player's absent partner plays as the computer, with the ladder's opponent.
  charge(3);
  if (load_s16(block + kChoiceFixed) == 0) return ret();
  const u32 other = load32(block + kOtherPlayerBlock);
  charge(4);
  if (load_s16(other + kShellPlayerJoined) != 0) return ret();
  store16(other + kChoiceFixed, 1);
  const u32 opponent = load8(kOpponentOrder + ram32(kLadderPosition));
  store16(other + kPlayerChoice, static_cast<u16>(opponent));
  store8(other + kColourPairIndex, load8(block + kColourPairIndex) == 0 ? 1 : 0);
  store16(other + kShellPlayerJoined, 2);
  charge(16);
  return ret();
}
VT_ENTRY(88024a00, carousel_motion)

// ---- Selection step and its choice-fixing tail --------------------------------------------

namespace {

// The selection step of the block at t9, and the tail from 0x88024750 that fixes the block's
// choice and returns through the ra of the 8-byte frame at sp.
struct SelectionStep final : kit::Routine<0x880244fc, 0x880248c4> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  static constexpr u32 kTail = 0x88024750;

  bool roll(u32 block);
  bool choose_target(u32 block);
  kit::Exit chosen(u32 block);
  kit::Exit fix_choice();
  kit::Exit leave() {
    return pop_frame_and_return(8, {ra}, 0x880248b4);
  }
};

}  // namespace

kit::Exit SelectionStep::run() {
  if (pc() == kTail) return fix_choice();
  const u32 block = r(t9);
  charge(4);
  if (load_s16(block + kShellPlayerJoined, 0x880244fc) != 1) return ret();
  const s32 state = load_s16(block + kChoiceFixed);
  charge(4);
  if (state != 0 && state != 1) return ret();
  at_pc(0x88024514);
  push_frame(8, {ra, t9});
  if (state == 1) return chosen(block);

  if (!roll(block)) return in_turn();

  // The panel slides in to 4, or on the right down to 192 or 191.
  s32 x = load_s16(block + kPanelSideX, 0x880245f0);
  charge(4);
  if (x >= kScreenMiddle) {
    charge(2);
    if (x >= 193) {
      x -= 2;
      charge(1);
    }
  } else {
    charge(2);
    if (x < 4) {
      x += 2;
      charge(1);
    }
  }
  store16(block + kPanelSideX, static_cast<u16>(x));
  ram16(kShellStripY, static_cast<u16>(x));
  charge(3);

  if (!draw_strip(*this, block, 0x8802463c)) return in_turn();
  set(t8, static_cast<u32>(load_s16(block + kPanelSideX) + 2));
  set(s7, kPanelY);
  set(a0, static_cast<u32>(load_s16(block + kPanelPictureParam)));
  charge(6);
  if (!call(func_88025678, 0x88024658)) return in_turn();
  set(t9, load32(r(sp) + 4, 0x88024658));
  charge(1);

  // The choice under the centre: three cells on from the strip's coarse offset, one further in
  // the direction of a move that has begun.
  const s32 entries = entry_count(*this, block);
  set(t0, load32(block + kStripScroll));
  set(t1, kCellWidth);
  div(t0, t1);
  mflo(t2);
  s32 choice = s(t2) + 3;
  charge(6);
  if (choice >= entries) {
    choice -= entries;
    charge(1);
  }
  const s32 move = load_s32(block + kMoveActive);
  charge(4);
  if (move < 0) {
    choice -= 1;
    charge(2);
    if (choice < 0) {
      choice = entries - 1;
      charge(1);
    }
  } else if (move > 0) {
    choice += 1;
    charge(3);
    if (choice == entries) {
      choice = 0;
      charge(1);
    }
  }
  store16(block + kPlayerChoice, static_cast<u16>(choice));
  charge(1);

  // The presses collected until the strip rests, then the confirmation.
  const u32 suppressed = ram32(kShellPictureOff);
  charge(3);
  if (suppressed != 0) return leave();
  const u8 presses = static_cast<u8>(load8(block + kCollectedPresses) | load16(block + kButtonPressed));
  store8(block + kCollectedPresses, presses);
  charge(6);
  if (move != 0 || presses == 0) return leave();
  store8(block + kCollectedPresses, 0);
  charge(3);
  if (load8(block + kStickMode) != 0) return leave();
  return fix_choice();
}

// A running roll counts down and ends in a press; otherwise start with the stick held up
// starts one towards a random target. False when the guest did not come back from a call.
bool SelectionStep::roll(u32 block) {
  charge(3);
  if (load8(block + kRollActive, 0x8802451c) != 0) {
    store16(block + kButtonPressed, 0);
    const s32 left = load_s8(block + kRollLeft);
    s32 next = left - 1;
    charge(6);
    if (left <= 1) {
      next = 1;
      store16(block + kButtonPressed, 1);
      store8(block + kRollActive, 0);
      charge(4);
    }
    store8(block + kRollLeft, static_cast<u8>(next));
    charge(1);
    return true;
  }
  charge(3);
  if (load_s16(block + kStartPressed) == 0) return true;
  const u32 input = load32(load32(block + kInputRegister));
  charge(4);
  if ((input & kStickUp) != 0) return true;
  store16(block + kButtonPressed, 0);
  store8(block + kRollActive, 1);
  charge(3);
  return choose_target(block);
}

// The roll's target: up to ten random draws for one other than the entry to avoid (the tenth is
// taken anyway); its distance back from the current choice gives the roll's length.
bool SelectionStep::choose_target(u32 block) {
  const s32 avoid = load_s8(block + kRollAvoid);
  charge(2);
  for (u32 tries = 1;; ++tries) {
    charge(1);
    if (!call(func_880259b0, 0x88024574)) return false;
    set(a0, r(t9) & 0xff);
    set(t9, load32(r(sp) + 4, 0x88024574));
    set(a1, static_cast<u32>(entry_count(*this, block)));
    div(a0, a1);
    mfhi(a2);
    charge(5);
    flush();
    if (s(a2) != avoid || tries == kRollTries) break;
    check(0x88024598);
  }
  const s32 target = s(a2);
  const s32 choice = load_s16(block + kPlayerChoice);
  s32 distance = choice - target;
  charge(4);
  if (choice < target) {
    distance += entry_count(*this, block);
    charge(1);
  }
  const u8 length = load8(kRollLengths + static_cast<u32>(distance));
  store8(block + kRollLeft, length);
  store8(block + kRollLength, length);
  charge(5);
  return true;
}

// Chosen: the panel slides out by 2 a frame until it has left the screen (state 2).
kit::Exit SelectionStep::chosen(u32 block) {
  store8(block + kStickMode, 1, 0x88024800);
  store8(block + kRollActive, 0);
  const s32 x = load_s16(block + kPanelSideX);
  const s32 old = load_s16(block + kLeavingPanelX);
  charge(8);
  s32 out;
  if (x >= kScreenMiddle) {
    out = old + 2;
    charge(3);
    if (old >= 238) {
      store16(block + kChoiceFixed, 2);
      charge(2);
    }
  } else {
    out = old - 2;
    charge(3);
    if (old < -43) {
      store16(block + kChoiceFixed, 2);
      charge(2);
    }
  }
  store16(block + kLeavingPanelX, static_cast<u16>(out));
  ram16(kShellStripY, static_cast<u16>(out));
  charge(3);
  if (!draw_strip(*this, block, 0x880248ac)) return in_turn();
  return leave();
}

// The choice of the block at t9 fixed: the stick-button code kept for the first or second
// confirmation (with its sound), the choice's sound for a player (not for one entered as
// computer-controlled) unless shell_picture_off is set, the panel's leaving x from its side.
kit::Exit SelectionStep::fix_choice() {
  const u32 block = r(t9);
  store16(block + kChoiceFixed, 1, kTail);
  store8(block + kStickMode, 2);
  const u32 code = load8(block + kStickButtonCode);
  charge(6);
  const bool first = ram8(kSelectGlyph) == 0;
  store8(first ? kSelectGlyph : kSelectGlyph + 1, static_cast<u8>(code));
  charge(5);
  if (code != 0) {
    const u32 return_pc = first ? 0x88024784 : 0x880247a0;
    if (!send_sound(*this, first ? kFirstConfirmSound : kSecondConfirmSound, return_pc)) return in_turn();
  }
  const u32 blocked = ram32(kShellPictureOff);
  const s32 side = load_s16(block + kPanelSideX, 0x880247a0);
  charge(6);
  if (blocked == 0 && load_s16(block + kShellPlayerJoined) != 2) {
    const u32 choice = static_cast<u32>(load_s16(block + kPlayerChoice));
    u32 sound = static_cast<u32>(load_s16(kSelectionSounds + 2 * choice));
    charge(6);
    if (side < kScreenMiddle) {
      sound += kLeftPanelSounds;
      charge(1);
    }
    if (!send_sound(*this, sound, 0x880247d4)) return in_turn();
  }
  store32(block + kConfirmWord, 50, 0x880247d4);
  store32(block + kStreamState, 50);
  store16(block + kLeavingPanelX, static_cast<u16>(side < kScreenMiddle ? 6 : side));
  ram32(kCentreAnimFrame, 0);
  charge(8);
  return leave();
}

VT_ENTRY(880244fc, SelectionStep)
VT_ENTRY(88024750, SelectionStep)

// ---- Name labels --------------------------------------------------------------------------

// The current choice's name in style 2 while the block's half centre lies in 60..260.
VT_ROUTINE(name_label, 0x8802439c, 0x880243f0) {
  const u32 block = r(t9);
  push_frame(8, {ra}, 0x8802439c);
  const s32 x = load_s16(block + kPanelX);
  charge(5);
  if (x >= 60 && x < 261) {
    if (!draw_name(*this, block, func_880224f4, 0x880243e0)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x880243e0);
}
VT_ENTRY(8802439c, name_label)

// The name fading in: a step further each call, drawn in style 1 at level step / 2 until the
// step would reach 127.
VT_ROUTINE(name_label_fading, 0x880243f0, 0x880244d8) {
  const u32 block = r(t9);
  push_frame(8, {ra}, 0x880243f0);
  const u32 step = ram8(kNameFadeStep) + 1u;
  charge(5);
  if (step < 127) {
    ram8(kNameFadeStep, static_cast<u8>(step));
    ram32(kImageLevelBias, step >> 1);
    charge(4);
    if (!draw_name(*this, block, func_880224e0, 0x880244c8)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x880244c8);
}
VT_ENTRY(880243f0, name_label_fading)

}  // namespace vt::gen
