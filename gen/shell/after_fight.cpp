// A player's after-fight screen, one frame a call with k1 = the player: the result stage (the
// result caption over the player's rows, the letter entry for a new row, else a timer), then the
// continue countdown; the caption, the packing of three letter codes into a slot word, and the
// countdown with its digit, credit prompt and continue.
#include "gen/guest.h"
#include "gen/shell/selection.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {
using shell::block_of;

constexpr u32 kOpeningSound = 1394;
constexpr u32 kTickSound = 1322;
constexpr s32 kTicksPerDigit = 90;
constexpr u32 kButtons = 0x3f;
constexpr u32 kCaptionOffset = 80;  // from the half's x base to its centre
constexpr u32 kScreenCentre = 160;

// The number of the player in k1 as the match result gives it: 1 for player 1, 2 for player 2.
u32 own_result(kit::Cpu& cpu) { return cpu.r(k1) == 0 ? 1 : 2; }
s32 match_result(kit::Cpu& cpu) { return cpu.ram_s32(kMatchResultWords); }

// Draws the string `text` centred on v1 at y `y` with `draw`.
bool draw_string(kit::Cpu& cpu, GuestFn draw, u32 text, u32 y, u32 return_pc) {
  cpu.set(a2, text);
  cpu.set(a0, y);
  cpu.charge(4);
  return cpu.call(draw, return_pc);
}

// The end of a player's result: the session values written, and the counters written and reset
// unless the player won a fight of the short opening.
bool write_session(kit::Cpu& cpu, u32 values_return, u32 counters_return, u32 reset_return) {
  cpu.charge(1);
  if (!cpu.call(func_88026358, values_return)) return false;
  const bool kept = cpu.ram_s8(kPanelOpeningFlag) == 0 && match_result(cpu) == static_cast<s32>(own_result(cpu));
  cpu.charge(8);
  if (kept) return true;
  cpu.charge(1);
  if (!cpu.call(func_88026380, counters_return)) return false;
  cpu.charge(1);
  return cpu.call(func_880261f4, reset_return);
}

}  // namespace

// ---- Screen builder -----------------------------------------------------------------------

VT_ROUTINE(after_fight_screen, 0x880282d8, 0x88028584) {
  ram32(kNameEntryGridY, 100);
  const s32 stage = ram_s8(kAfterFightStage);
  push_frame(8, {ra});
  charge(5);

  if (stage != 0) {
    set(v1, ram32(kAfterFightX));
    charge(3);
    if (!call(func_88028584, 0x88028300)) return in_turn();
  } else {
    set(v1, ram32(kAfterFightX));
    charge(3);
    if (!call(func_880288c8, 0x88028314)) return in_turn();
    const u32 rows = load32(r(gp), 0x88028314);
    charge(4);
    if (rows != 0 && ram_s32(kEntrySlotValue) < 0) {
      // The letter entry, a frame of the name-entry panel while its record is not complete.
      ram16(kNameEntryTimer, static_cast<u16>(ram16(kNameEntryTimer) - 1));
      set(v1, ram32(kEntryRecordPointer));
      charge(8);
      if (load32(r(v1) + kNameEntryDelay, 0x88028344) != 1) {
        charge(1);
        if (!call(func_88021ab0, 0x88028354)) return in_turn();
        charge(1);
        if (!call(func_880220d4, 0x8802835c)) return in_turn();
        const u32 record = ram32(kEntryRecordPointer);
        charge(5);
        if (load32(record + kNameEntryDelay, 0x8802835c) == 1) {
          // Just completed: the letters packed into the player's slot and recorded.
          set(a0, record + kNameEntryName);
          set(a1, ram32(kEntrySlotPointer));
          charge(4);
          if (!call(func_880260d4, 0x8802837c)) return in_turn();
          charge(1);
          if (!call(func_880261c0, 0x88028384)) return in_turn();
          ram8(kAfterFightStage, 1);
          ram32(kEntrySlotValue, load32(ram32(kEntrySlotPointer), 0x88028384));
          charge(7);
          if (!write_session(*this, 0x880283a4, 0x880283c4, 0x880283cc)) return in_turn();
        }
      }
    } else {
      // The result's timer, unless a button has ended the stage.
      bool ends = true;
      charge(3);
      if (ram_s16(kResultButtonCopy) == 0) {
        const u16 left = static_cast<u16>(ram16(kNameEntryTimer) - 1);
        ram16(kNameEntryTimer, left);
        ends = static_cast<s16>(left) <= 0;
        charge(5);
      }
      if (ends) {
        ram8(kAfterFightStage, 1);
        charge(4);
        if (rows == 0) {
          const s32 result = match_result(*this);
          charge(6);
          if (result != static_cast<s32>(own_result(*this)) && result != 0) {
            if (!call(func_880261f4, 0x88028440)) return in_turn();
          }
        } else {
          charge(1);
          if (!call(func_880261c0, 0x88028458)) return in_turn();
          if (!write_session(*this, 0x88028460, 0x88028488, 0x88028490)) return in_turn();
        }
      }
    }
  }
  return pop_frame_and_return(8, {ra}, 0x88028574);
}
VT_ENTRY(880282d8, after_fight_screen)

// The result caption over the player's rows: own win, draw or loss, at (x + 80, 35) in style 1
// or at (160, 25) in style 0 by caption_layout_flag; then the rows from y 55.
VT_ROUTINE(result_caption, 0x880288c8, 0x88028984) {
  push_frame(8, {ra, v1});
  const s32 result = match_result(*this);
  set(t2, own_result(*this));
  charge(6);
  u32 text = kLossCaption;
  if (result == s(t2)) {
    text = kOwnWinCaption;
  } else if (result == 0) {
    text = kDrawCaption;
    charge(2);
  }
  const bool centred = ram_s8(kCaptionLayoutFlag) != 0;
  charge(5);
  if (!centred) {
    set(v1, r(v1) + kCaptionOffset);
    charge(1);
    if (!draw_string(*this, func_880224e0, text, 35, 0x88028934)) return in_turn();
  } else {
    set(v1, kScreenCentre);
    charge(1);
    if (!draw_string(*this, func_880224cc, text, 25, 0x88028950)) return in_turn();
  }
  set(a0, 55);
  charge(2);
  if (!call(func_8802c25c, 0x88028974)) return in_turn();
  at_pc(0x88028974);
  return pop_frame_and_return(8, {ra, v1});
}
VT_ENTRY(880288c8, result_caption)

// The three letter codes at a0 packed into the slot word at a1: each non-zero code less 9, five
// bits each, the first in the low bits. Leaves a2 = the word.
VT_ROUTINE(letter_packing, 0x880260d4, 0x88026128) {
  u32 word = 0;
  for (u32 i = 0; i < 3; ++i) {
    set(a3, load8(r(a0) + i));
    charge(3);
    if (r(a3) != 0) {
      set(a3, r(a3) - 9);
      charge(1);
    }
    set(t0, (r(a3) & 31) << (5 * i));
    word |= r(t0);
    charge(3);
  }
  set(a2, word);
  store32(r(a1), word);
  charge(2);
  return ret();
}
VT_ENTRY(880260d4, letter_packing)

// ---- Continue countdown -------------------------------------------------------------------

namespace {

// A sound command with ra and v1 kept on `frame` more bytes of stack (a0 too in a frame of 16).
bool framed_sound(kit::Cpu& cpu, u32 command, u32 frame, u32 return_pc) {
  if (frame == 16) {
    cpu.push_frame(16, {ra, v1, a0});
  } else {
    cpu.push_frame(8, {ra, v1});
  }
  if (!shell::send_sound(cpu, command, return_pc)) return false;
  cpu.at_pc(return_pc);
  if (frame == 16) {
    cpu.pop_frame(16, {ra, v1, a0});
  } else {
    cpu.pop_frame(8, {ra, v1});
  }
  return true;
}

}  // namespace

// A loser's countdown from 9, a digit every 90 frames (18 with a button held), restarted by a
// credit; a start press the credits cover is a continue (after_fight_choice 1), the end of the
// digits drops the player (2). A winner sees only the result caption.
VT_ROUTINE(continue_countdown, 0x88028584, 0x880288c8) {
  push_frame(8, {ra});
  charge(5);
  auto leave = [&] {
    return pop_frame_and_return(8, {ra}, 0x880288b8);
  };
  if (match_result(*this) == static_cast<s32>(own_result(*this))) {
    if (!call(func_880288c8, 0x880285a8)) return in_turn();
    return leave();
  }
  set(a1, r(v1) + kCaptionOffset);
  charge(2);
  if (!call(func_88028a14, 0x880285b8)) return in_turn();

  const bool layout = ram_s8(kCaptionLayoutFlag) != 0;
  charge(6);
  if (ram_s8(kShellSoundLatch) == 0 && layout) {
    if (!framed_sound(*this, kOpeningSound, 8, 0x880285e0)) return in_turn();
    ram8(kShellSoundLatch, 1);
    charge(2);
  }

  const u32 choice = ram32(kAfterFightChoice);
  charge(5);
  if (choice == 2) return leave();
  if (choice != 0) {
    set(v1, r(v1) + kCaptionOffset);
    charge(1);
    if (!draw_string(*this, func_880224e0, kCountdownCaption, 35, 0x88028624)) return in_turn();
    if (!draw_string(*this, func_880224e0, kContinueTakenLine, 55, 0x88028634)) return in_turn();
    return leave();
  }

  // A change of the credits puts the digit back to 9.
  const u32 credits_now = ram32(kCreditCount);
  const u32 seen = ram32(kCountdownCreditSeen);
  ram32(kCountdownCreditSeen, credits_now);
  charge(6);
  if (seen != credits_now) {
    ram32(kCountdownValue, 9);
    charge(2);
  }

  charge(1);
  if (!layout) {
    set(v1, r(v1) + kCaptionOffset);
    charge(1);
    if (!draw_string(*this, func_880224e0, kCountdownCaption, 35, 0x88028684)) return in_turn();
  } else {
    set(v1, kScreenCentre);
    charge(1);
    if (!draw_string(*this, func_880224cc, kCountdownCaption, 25, 0x880286a0)) return in_turn();
    ram32(kImageStyle, 1);
    charge(2);
  }

  const s32 digit = ram_s32(kCountdownValue);
  charge(4);
  if (digit >= 0 && digit < 10) {
    set(a2, static_cast<u32>(digit));
    set(v1, r(v1) - 4);
    set(a0, 70);
    charge(3);
    if (!call(func_880227b8, 0x880286d4)) return in_turn();
    set(v1, r(v1) + 4);
    charge(1);
  }

  // The ticks: 1 a frame, 5 with a button held.
  const u32 input = load32(ram32(kAfterFightInput), 0x880286d8);
  const s32 add = (input & kButtons) != kButtons ? 5 : 1;
  s32 ticks = static_cast<s32>(ram32(kCountdownTicks) + static_cast<u32>(add));
  charge(9);
  if (ticks >= kTicksPerDigit) {
    ticks = 0;
    charge(1);
  }
  ram32(kCountdownTicks, static_cast<u32>(ticks));
  charge(3);
  if (ticks == 0) {
    const s32 next = static_cast<s32>(ram32(kCountdownValue) - 1);
    charge(3);
    if (next > 0) {
      if (!framed_sound(*this, kTickSound, 16, 0x88028748)) return in_turn();
    }
    ram32(kCountdownValue, static_cast<u32>(next));
    charge(3);
    if (next < 0) {
      // Expired: the player leaves.
      store16(block_of(r(k1) == 0 ? 0 : 1) + kShellPlayerJoined, 0);
      store32(ram32(kEntrySlotPointer), 0xffffffff);
      ram32(kAfterFightChoice, 2);
      charge(10);
      return leave();
    }
  }

  // The blinking credit prompt, then a continue the credits cover.
  ram32(kImageStyle, 1);
  const bool free_play = ram32(kFreePlay) != 0;
  const s32 credits = free_play ? 1000 : ram_s32(kCreditCount);
  const s32 cost = ram_s32(kContinueCost);
  const bool enough = credits >= cost;
  charge(12);
  if ((ram32(kCountdownTicks) & 31) >= 13) {
    if (!draw_string(*this, func_880224f4, enough ? kPromptPressStart : kPromptInsertCoin, 115, 0x880287d8)) {
      return in_turn();
    }
  }
  charge(3);
  if (enough && load_s16(block_of(r(k1) == 0 ? 0 : 1) + kStartPressed, 0x880287d8) != 0) {
    ram32(kAfterFightChoice, 1);
    charge(3);
    if (!free_play) {
      ram32(kCreditCount, static_cast<u32>(credits) - static_cast<u32>(cost));
      charge(3);
    }
  }
  set(a0, 95);
  charge(1);
  if (!call(func_88023208, 0x88028830)) return in_turn();
  return leave();
}
VT_ENTRY(88028584, continue_countdown)

}  // namespace vt::gen
