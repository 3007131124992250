// Texts drawn over the shell's screens each frame: the settings panel after a request, the
// players' store counters, the half-screen messages, and the title overlay with its picture call.
#include "gen/guest.h"
#include "gen/shell/sequence.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

constexpr u32 kPanelFrames = 300;

constexpr u32 kPanelTextColour = 0x7fef;
constexpr u32 kPanelLabelColour = 0x3fff;

// The text at a2 from (x, y) with the string routine `fn`, returning to `back`.
bool draw_at(kit::Cpu& cpu, GuestFn fn, u32 text, u32 x, u32 y, u32 back) {
  cpu.set(a2, text);
  cpu.set(v1, x);
  cpu.set(a0, y);
  cpu.charge(6);
  return cpu.call(fn, back);
}

}  // namespace

// Settings panel: a request (coin_event_byte) restarts the timer at 300 frames; while it is
// positive the timer loses a0 and the panel draws the option's three table strings (when the
// option is set) and the two labels with the start and continue costs.
VT_ROUTINE(settings_panel, 0x8802331c, 0x88023420) {
  push_frame(8, {ra});
  s32 timer = ram_s16(kStatusLineCounter);
  charge(4);
  if (ram8(kCoinEventByte) != 0) {
    ram8(kCoinEventByte, 0);
    timer = kPanelFrames;
    charge(3);
  }
  charge(2);
  if (timer > 0) {
    ram16(kStatusLineCounter, static_cast<u16>(timer - s(a0)));
    charge(3);
    const u32 option = ram32(kNoticeSetting);
    charge(3);
    if (option != 0) {
      ram32(kImageColour, kPanelTextColour);
      u32 text = load32(kSettingsWord7Table + 4 * option, 0x8802336c);
      charge(7);
      // Each string starts after the zero byte of the one before.
      constexpr u32 kRows[3][2] = {{167, 0x88023388}, {178, 0x880233a4}, {189, 0x880233c0}};
      for (u32 i = 0; i < 3; ++i) {
        if (i != 0) text = shell::past_string(*this, text, kRows[i - 1][1]);
        if (!draw_at(*this, func_8802257c, text, 160, kRows[i][0], kRows[i][1])) return in_turn();
      }
    }
    ram32(kImageColour, kPanelLabelColour);
    charge(3);
    if (!draw_at(*this, func_8802257c, kPanelLabelFirst, 170, 145, 0x880233d0)) return in_turn();
    if (!draw_at(*this, func_880222fc, ram32(kStartCost), 70, 145, 0x880233e4)) return in_turn();
    if (!draw_at(*this, func_8802257c, kPanelLabelSecond, 170, 156, 0x880233f8)) return in_turn();
    if (!draw_at(*this, func_880222fc, ram32(kContinueCost), 55, 156, 0x8802340c)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8802340c);
}
VT_ENTRY(8802331c, settings_panel)

// Per-player counters: for each player taking part whose store counter is non-zero, the label
// centred on x (72 or 232) at y 178 and the counter, at most 99, at (x + 22, 179).
VT_ROUTINE(player_counters, 0x88025a18, 0x88025ac8) {
  push_frame(8, {ra});
  charge(1);
  for (u32 player = 0; player < 2; ++player) {
    const u32 block = player == 0 ? kPlayerShellBlocks : kPlayer2ShellBlock;
    const u32 x = player == 0 ? 72 : 232;
    const u32 back = 0x88025a50 + 0x3c * player;
    const s32 joined = load_s16(block + kShellPlayerJoined, back - 0x10);
    const u32 value = load32(kStoreSlots + 4 * player);
    charge(7);
    if (joined != 1 || value == 0) continue;
    if (!draw_at(*this, func_880224f4, kPlayerCounterLabel, x, 178, back)) return in_turn();
    if (!draw_at(*this, func_880222cc, value >= 100 ? 99 : value, x + 22, 179, back + 0x1c)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x88025ab8);
}
VT_ENTRY(88025a18, player_counters)

// Half-screen messages: unless stream_playing is set, each running timer (left half, then
// right) is handed to the message drawer with its half's centre x and counted down.
VT_ROUTINE(half_screen_messages, 0x8802c0e4, 0x8802c154) {
  push_frame(8, {ra});
  charge(4);
  if (ram8(kStreamPlaying) == 0) {
    for (u32 half = 0; half < 2; ++half) {
      const u32 timer = kJoinMessageTimers + 2 * half;
      const s32 n = load_s16(timer, 0x8802c0fc + 0x20 * half);
      charge(3);
      if (n == 0) continue;
      set(a1, static_cast<u32>(n));
      set(v1, half == 0 ? 80 : 240);
      charge(2);
      if (!call(func_8802c154, 0x8802c10c + 0x20 * half)) return in_turn();
      store16(timer, static_cast<u16>(n - 1));
      charge(3);
    }
  }
  return pop_frame_and_return(8, {ra}, 0x8802c144);
}
VT_ENTRY(8802c0e4, half_screen_messages)

// Title overlay: the title picture, the prompt blinking 13 frames on and 19 off (by credits
// against the start cost), and under it the credit display or, in free play, its string.
VT_ROUTINE(title_overlay, 0x88023e50, 0x88023f1c) {
  push_frame(8, {ra});
  set(v1, 0);
  set(a1, kTitlePicture);
  charge(3);
  if (!call(func_8802c624, 0x88023e68)) return in_turn();
  const u32 phase = (ram16(kTitleBlinkPhase) + 1u) & 31;
  ram16(kTitleBlinkPhase, static_cast<u16>(phase));
  charge(6);
  if (phase < 13) {
    const bool short_of_credits = ram_s32(kCreditCount) < ram_s32(kStartCost);
    charge(5);
    const u32 prompt = short_of_credits ? kPromptInsertCoin : kPromptPressStart;
    if (!draw_at(*this, func_880224f4, prompt, 160, 209, 0x88023ecc)) return in_turn();
  }
  charge(3);
  if (ram32(kFreePlay) == 0) {
    set(v1, 160);
    set(a0, 220);
    charge(2);
    if (!call(func_88023208, 0x88023ef4)) return in_turn();
  } else {
    if (!draw_at(*this, func_880224f4, kFreePlayText, 160, 220, 0x88023f0c)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x88023f0c);
}
VT_ENTRY(88023e50, title_overlay)

// Full-screen run-length picture: the picture whose address is the word at v1 + a1 drawn into
// the page being drawn (frame_page_0, moved to frame_page_1 by draw_page_bit).
VT_ROUTINE(page_picture, 0x8802c624, 0x8802c64c) {
  push_frame(8, {ra});
  set(v0, kFramePage0);
  set(t7, 2);
  set(s0, 638);
  charge(4);
  if (!call(func_8800c598, 0x8802c640)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802c640);
}
VT_ENTRY(8802c624, page_picture)

}  // namespace vt::gen
