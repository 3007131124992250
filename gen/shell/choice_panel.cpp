// The choice panel of a player on the selection screen: the choice picture with the join prompt
// or the choice's name, the arming of the player's picture stream, and, once both are armed,
// the streamed picture with a fading-in name; and the stream step itself.
#include "gen/guest.h"
#include "gen/shell/choice_names.h"
#include "gen/shell/selection.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr s32 kPromptPhaseFirst = 29;  // the prompt from this phase on, the name before it
constexpr u32 kStreamEntryBase = 13;  // directory entry of choice n's stream: n + 13

// The join prompt centred on x at y 164, from phase 29 on: free play's string, or the one for
// credits short of or at the start cost.
bool prompt(kit::Cpu& cpu, u32 x, u32 back) {
  cpu.charge(3);
  if (cpu.ram_s32(kPromptPhase) < kPromptPhaseFirst) return true;
  u32 text = kFreePlayText;
  cpu.charge(3);
  if (cpu.ram32(kFreePlay) == 0) {
    const bool short_of_credits = cpu.ram_s32(kCreditCount) < cpu.ram_s32(kStartCost);
    text = short_of_credits ? kPromptInsertCoin : kPromptPressStart;
    cpu.charge(5);
  }
  cpu.set(a2, text);
  cpu.set(v1, x);
  cpu.set(a0, shell::kChoiceNameY);
  cpu.charge(3);
  return cpu.call(func_880224f4, back);
}

// The choice picture at the panel, the block kept in mode_key_bits across the call and t9
// reloaded from there.
bool choice_picture(kit::Cpu& cpu, u32 block, u32 back) {
  cpu.ram32(kModeKeyBits, block);
  cpu.charge(3);
  if (!cpu.call(func_880244d8, back)) return false;
  cpu.set(t9, cpu.ram32(kModeKeyBits));
  cpu.charge(2);
  return true;
}

}  // namespace

// Choice panel step of the block at t9: the prompt for a player not joined; the choice picture
// and prompt while choosing; the picture and name once fixed (shifted out while the panel slides
// away, with its sound once), arming the stream when choice_hold_timer is 0; and the stream with
// the fading-in name once both players are armed.
VT_ROUTINE(choice_panel_step, 0x8802419c, 0x8802439c) {
  push_frame(8, {ra});
  const u32 block = r(t9);
  const s32 joined = load_s16(block + kShellPlayerJoined, 0x880241a4);
  const u32 x = static_cast<u32>(load_s16(block + kPanelX));
  charge(5);
  if (joined == 0) {
    if (!prompt(*this, x, 0x880241c8)) return in_turn();
  } else {
    const bool fixed = load_s16(block + kChoiceFixed, 0x880241d0) != 0;
    charge(4);
    if (fixed && load_s16(block + kStreamArmed) == 0) {
      store16(block + kStreamDone, 0);
      charge(1);
    }
    charge(5);
    if (ram16(kPlayerShellBlocks + kChoiceFixed) != 0 && ram16(kPlayer2ShellBlock + kChoiceFixed) == 0) {
      ram32(kPlayer1FixedFirst, 1);
      charge(2);
    }
    charge(5);
    if ((ram16(kPlayerShellBlocks + kStreamArmed) & ram16(kPlayer2ShellBlock + kStreamArmed)) != 0) {
      // Both armed: the stream and the fading-in name.
      if (!call(func_88029e04, 0x88024220)) return in_turn();
      if (!shell::fading_name(*this, r(t9), 0x88024390)) return in_turn();
    } else if (!fixed) {
      store16(block + kStreamArmed, 0);
      charge(1);
      if (!choice_picture(*this, block, 0x88024240)) return in_turn();
      if (!prompt(*this, x, 0x88024250)) return in_turn();
    } else {
      ram8(kNameFadeStep, 0);
      ram32(kModeKeyBits, block);
      ram16(kPanelXSave, load16(block + kPanelX));
      charge(8);
      charge(2);
      if (joined == 2) {
        // Sliding out: shifted away from the middle by column_slide, with the sound once.
        const s32 px = load_s16(block + kPanelX);
        const s32 slide = ram_s16(kColumnSlide);
        store16(block + kPanelX, static_cast<u16>(px < 160 ? px - slide : px + slide));
        charge(8);
        if (ram8(kColumnSlideFlag) == 0 && ram8(kSlideSoundDone) == 0) {
          const s32 choice = load_s16(block + kPlayerChoice, 0x880242c4);
          s32 sound = load_s16(kSelectionSounds + 2 * static_cast<u32>(choice));
          if (load_s16(block + kPanelSideX) < 160) sound += 2000;
          set(a0, static_cast<u32>(sound));
          charge(12);
          if (!call(func_88003e08, 0x880242ec)) return in_turn();
          ram8(kSlideSoundDone, 1);
          charge(2);
        }
      }
      if (!choice_picture(*this, block, 0x88024300)) return in_turn();
      const u32 shown = r(t9);
      charge(3);
      if (ram_s32(kPromptPhase) < kPromptPhaseFirst) {
        const s32 xn = load_s16(shown + kPanelX, 0x88024318);
        charge(4);
        if (xn >= 60 && xn < 261 && !shell::choice_name(*this, shown, static_cast<u32>(xn), func_880224f4, 0x88024350)) {
          return in_turn();
        }
      }
      store16(shown + kPanelX, ram16(kPanelXSave), 0x88024350);
      charge(5);
      if (load_s16(shown + kStreamArmed) == 0 && ram16(kChoiceHoldTimer) == 0) {
        store16(shown + kStreamArmed, 1);
        store32(shown + kStreamState, 0);
        charge(3);
      }
    }
  }
  return pop_frame_and_return(8, {ra}, 0x88024388);
}
VT_ENTRY(8802419c, choice_panel_step)

// The choice picture of the block at t9 at (panel_x, 176).
VT_ROUTINE(choice_panel_picture, 0x880244d8, 0x880244fc) {
  push_frame(8, {ra});
  set(s7, static_cast<u32>(load_s16(r(t9) + kPanelX, 0x880244e0)));
  set(t8, 176);
  charge(3);
  if (!call(func_880256f0, 0x880244ec)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x880244ec);
}
VT_ENTRY(880244d8, choice_panel_picture)

// Stream step of the block at t9: the first call loads directory entry player_choice + 13 into
// the block's stream buffer and opens it on channel A (page offset 0) or B; later calls decode
// a frame into draw_page + the offset while choice_hold_timer is 0, until the last one.
VT_ROUTINE(stream_step, 0x88029e04, 0x88029f0c) {
  push_frame(8, {ra, t9});
  const u32 block = r(t9);
  const u32 state = load32(block + kStreamState, 0x88029e10);
  charge(2);
  if (state == 0) {
    store32(block + kStreamState, 1);
    set(a0, static_cast<u32>(load_s16(block + kPlayerChoice)) + kStreamEntryBase);
    set(v1, load32(block + kStreamBuffer));
    charge(6);
    push_frame(8, {ra, t9});
    if (!call(func_8802ccf4, 0x88029e40)) return in_turn();
    at_pc(0x88029e40);
    pop_frame(8, {ra, t9});
    set(a1, load32(r(t9) + kStreamBuffer));
    const bool channel_a = load_s16(r(t9) + kStreamPageOffset) == 0;
    charge(4);
    if (!call(channel_a ? func_88031170 : func_8803131c, 0x88029e68)) return in_turn();
  } else {
    charge(6);
    if (load_s16(block + kStreamDone) == 0 && ram16(kChoiceHoldTimer) == 0) {
      const s32 offset = load_s16(block + kStreamPageOffset);
      set(k0, ram32(kDrawPage) + static_cast<u32>(offset));
      charge(5);
      if (!call(offset == 0 ? func_88031250 : func_880313fc, 0x88029ec4)) return in_turn();
      const u32 done_at = load32(r(sp) + 4, 0x88029ec4) + kStreamDone;
      charge(3);
      if (s(v0) < 1) {
        store16(done_at, 1);
        charge(2);
      }
      ram8(kStreamPlaying, 1);
      charge(2);
    }
  }
  at_pc(0x88029efc);
  return pop_frame_and_return(8, {ra, t9});
}
VT_ENTRY(88029e04, stream_step)

}  // namespace vt::gen
