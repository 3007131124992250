// Small steps of the main program's loops: the computer opponents' order, the selection
// backdrop with its passes and flicker, and the pulsing countdown digit of an open choice.
#include "gen/guest.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kOrderedOpponents = 8;
constexpr u32 kBackdropPassFrames = 20;
constexpr u32 kDigitX = 157;
constexpr u32 kDigitY = 160;
constexpr s32 kTimerPerDigit = 1500;  // select_timer x 10 per digit

}  // namespace

// Opponent order: 0..7 each placed in the k-th still free byte, k random from the free count;
// 8, 9 and 10 after them.
VT_ROUTINE(opponent_order, 0x88025910, 0x880259b0) {
  push_frame(8, {ra});
  for (u32 i = 0; i < kOrderedOpponents; ++i) store8(kOpponentOrder + i, 0xff);
  ram8(kOpponentOrder + 8, 8);
  ram8(kOpponentOrder + 9, 9);
  ram8(kOpponentOrder + 10, 10);
  charge(16);
  for (u32 v = 0; v < kOrderedOpponents; ++v) {
    set(s4, v);
    charge(1);
    if (!call(func_880259b0, 0x8802594c)) return in_turn();
    set(a0, r(t9) & 0xffff);
    set(a1, kOrderedOpponents - v);
    divu(a0, a1);
    mfhi(a2);
    set(a2, r(a2) + 1);
    charge(7);
    // The k-th free byte (bit 7 set) from the start.
    u32 k = r(a2);
    for (u32 at_byte = kOpponentOrder;; at_byte += 1) {
      const bool free = (load8(at_byte, 0x88025968) & 0x80) != 0;
      charge(5);
      if (free && --k == 0) {
        store8(at_byte, static_cast<u8>(v));
        set(a3, at_byte);
        charge(2);
        break;
      }
      flush();
      check(0x8802597c);
    }
    flush();
    if (v + 1 < kOrderedOpponents) check(0x88025994);
  }
  return pop_frame_and_return(8, {ra}, 0x8802599c);
}
VT_ENTRY(88025910, opponent_order)

// Selection backdrop: idle frames count the wait down and start a 20-frame pass when it runs
// out; the flicker is renewed whenever the wait is a multiple of 4; picture c >> 2 of the
// counter on entry, or 2 while the flicker is below 3, drawn full screen.
VT_ROUTINE(selection_backdrop, 0x8802bee4, 0x8802bfe0) {
  push_frame(8, {ra});
  charge(3);
  if (ram8(kStreamPlaying) != 0) {
    return pop_frame_and_return(8, {ra}, 0x8802bef8);
  }
  const s32 counter = ram_s16(kBackdropFrameCounter);
  set(s4, static_cast<u32>(counter));
  s32 next = 0;
  charge(4);
  if (counter == 0) {
    const s32 wait = ram_s16(kBackdropWait);
    charge(3);
    if (wait > 0) {
      ram16(kBackdropWait, static_cast<u16>(wait - 1));
      charge(2);
    } else {
      // A pass starts.
      charge(1);
      if (!call(func_880259b0, 0x8802bf34)) return in_turn();
      ram16(kBackdropWait, static_cast<u16>(100 + (r(t9) & 0xff)));
      next = 1;
      charge(5);
    }
  } else {
    next = counter + 1 == static_cast<s32>(kBackdropPassFrames) ? 0 : counter + 1;
    charge(4);
  }
  ram16(kBackdropFrameCounter, static_cast<u16>(next));
  charge(2);
  if ((ram16(kBackdropWait) & 3) == 0) {
    charge(3);
    if (!call(func_880259b0, 0x8802bf80)) return in_turn();
    ram8(kBackdropFlicker, static_cast<u8>(r(t9) & 0x3f));
    charge(3);
  }
  const u32 entry_counter = r(s4);
  const u32 picture = ram_s8(kBackdropFlicker) < 3 ? 2 : static_cast<u32>(static_cast<s32>(entry_counter) >> 2);
  set(v1, 4 * picture);
  set(a1, kBackdropPictures);
  set(v0, kFramePage0);
  set(t7, 2);
  set(s0, 638);
  charge(12);
  if (!call(func_8800c598, 0x8802bfd0)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802bfd0);
}
VT_ENTRY(8802bee4, selection_backdrop)

// Countdown digit: select_timer x 10 over 1500 gives the digit (9 at most, 0 draws nothing);
// the level pulses with the distance of the remainder from 750.
VT_ROUTINE(countdown_digit, 0x8802c1a8, 0x8802c25c) {
  push_frame(8, {ra});
  set(t0, static_cast<u32>(ram_s16(kSelectTimer)) * 10);
  set(t1, static_cast<u32>(kTimerPerDigit));
  div(t0, t1);
  const s32 quotient = static_cast<s32>(lo_value());
  const s32 remainder = static_cast<s32>(hi_value());
  ram32(kImageClipTop, 0);
  ram32(kImageColour, 0xffff);
  ram32(kImageStyle, 1);
  ram32(kCountdownMark, 0xffff);
  charge(18);
  const s32 distance = remainder >= 750 ? remainder - 750 : 750 - remainder;
  const s32 level = distance >> 3 >= 63 ? 63 : distance >> 3;
  ram32(kImageLevelBias, static_cast<u32>(level));
  const s32 digit = quotient >= 10 ? 9 : quotient;
  charge(12);
  if (digit > 0) {
    set(a2, static_cast<u32>(digit));
    set(v1, kDigitX);
    set(a0, kDigitY);
    charge(3);
    if (!call(func_880227b8, 0x8802c248)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8802c248);
}
VT_ENTRY(8802c1a8, countdown_digit)

}  // namespace vt::gen
