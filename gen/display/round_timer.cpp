// The round timer: its step (the timer's borrow countdown, its beeps, the slide of the digits and
// a few fight counters) and its display (the digits, blinking in mode 144 in the last seconds,
// and the timeout image), and the fighters' character images.
#include "gen/display/banks.h"
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

using display::bank_image;
using display::bank_of_chain;

constexpr u32 kTimerReturn = 0x8800c1c8;  // where the display's call of the step returns

// The draw mode of the timer digits: 144 (blinking) in the last 10 units except at the unit's
// changes, 0 otherwise.
u32 digit_mode(u32 timer) {
  if (timer == 0) return 0;
  const s32 units = static_cast<s32>(timer) >> 8;
  const u32 frames = timer & 0xff;
  if (units >= 11) return 144;
  if (units < 5) return frames >= 60 ? 0 : 144;
  if (frames < 40) return 144;
  if (frames < 50) return 0;
  return frames < 60 ? 144 : 0;
}

// The display from the step's return on: ra back from t9, the digits from the first non-zero of
// hundreds and tens down to the units, clipped to rows 0..99, then the timeout image when the
// time is up.
kit::Exit timer_digits(kit::Cpu& cpu) {
  cpu.move(ra, t9);
  cpu.set(s6, 11);
  cpu.ram32(kRenderParamBytes, 11);
  u32 digit = kRoundTimer + 3;
  u32 x = 0x9600;
  cpu.charge(10);
  if (cpu.ram8(kRoundTimer + 3) == 0) {
    digit = kRoundTimer + 2;
    x = 0x9b00;
    cpu.charge(2);
  }
  for (;;) {
    const u32 timer = cpu.ram32(kRoundTimer);
    cpu.set(a3, digit);
    cpu.set(s7, x);
    cpu.set(t8, static_cast<u32>(cpu.ram_s16(kTimerSlideHalf) - 4096));
    cpu.set(t1, 4096);
    cpu.set(t3, 4096);
    cpu.set(s6, digit_mode(timer));
    cpu.charge(24);
    cpu.set(sp, cpu.r(sp) - 16);
    cpu.store32(cpu.r(sp) + 0, cpu.r(ra), 0x8800c270);
    cpu.store32(cpu.r(sp) + 4, cpu.r(a3));
    cpu.store32(cpu.r(sp) + 8, x);
    cpu.set(v0, cpu.load8(digit));
    const u32 bank = bank_of_chain(cpu, kSpriteBankWordA, 2, 0x8800c270);
    cpu.set(v1, bank_image(cpu, bank, cpu.r(v0), 0x8800c270));
    cpu.set(t4, 2);
    cpu.ram32(kSavedFpSlot, cpu.r(fp));
    cpu.set(fp, 100);
    cpu.charge(19);
    if (!cpu.call(func_8800d020, 0x8800c2bc)) return cpu.in_turn();
    cpu.set(ra, cpu.load32(cpu.r(sp) + 0, 0x8800c2bc));
    digit = cpu.load32(cpu.r(sp) + 4) - 1;
    x = cpu.load32(cpu.r(sp) + 8) + 0xa00;
    cpu.set(sp, cpu.r(sp) + 16);
    cpu.charge(9);
    cpu.flush();
    if (digit == kRoundTimer) break;
    cpu.check(0x8800c2e0);
  }
  cpu.charge(6);
  if (cpu.ram32(kRoundTimer) == 0 && (cpu.ram8(kMatchFlashFlag) & 0x10) == 0) {
    cpu.push_frame(8, {ra}, 0x8800c2fc);
    cpu.set(v1, bank_of_chain(cpu, kSpriteBankWordB, 2, 0x8800c2fc));
    cpu.set(v0, 16);
    cpu.set(s7, 0xa000);
    cpu.set(t8, 0x4000);
    cpu.set(t1, 4096);
    cpu.set(t3, 4096);
    cpu.charge(14);
    if (!cpu.call(func_8800b9e0, 0x8800c328)) return cpu.in_turn();
    cpu.pop_frame(8, {ra}, 0x8800c328);
  }
  return cpu.tail(func_8800c334);
}

// The round timer step; its function also holds the display's code from the step's return on,
// which a return through s7 to that point (not the entry's ra) lands in.
struct TimerStep final : kit::Routine<0x8800c020, 0x8800c334> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  kit::Exit leave() {
    const u32 target = r(s7);
    charge(2);
    return jr_landing(target, 0x8800c160, kTimerReturn, [&] { return timer_digits(*this); });
  }
};

kit::Exit TimerStep::run() {
  move(s7, ra);
  const u32 countdown = ram8(kFlashLevel);
  charge(5);
  if (countdown != 0) {
    ram8(kFlashLevel, static_cast<u8>(countdown - 1));
    charge(2);
  }
  // The fade level eases to its target: up by 1 (4 from a target of 80), down by 1.
  charge(4);
  if (ram16(kFadeWord) != 0) {
    const u32 current = ram8(kFadeWord);
    const u32 target = ram8(kFadeWord + 1);
    charge(4);
    if (current != target) {
      u32 next = current + (target >= 80 ? 4 : 1);
      if (next > target) next = current - 1;
      ram8(kFadeWord, static_cast<u8>(next));
      charge(8);
    }
  }
  const u32 timer = ram32(kRoundTimer);
  charge(12);
  if (ram8(kTimerHoldByte) != 0 || ram8(kFightFlag) != 0 || ram16(kFightHaltWord) != 0 || timer == 0) {
    return leave();
  }
  charge(6);
  if (timer == 50 || timer == 30 || timer == 10) {
    set(a0, 430);
    charge(2);
    if (!call(func_88003e08, 0x8800c0c4)) return in_turn();
    move(ra, s7);
    charge(1);
  }
  ram32(kFightTickWord, ram32(kFightTickWord) + 1);
  charge(6);
  if (ram16(kTimerSlideHalf) != 0x2200) {
    ram16(kTimerSlideHalf, static_cast<u16>(ram16(kTimerSlideHalf) + 256));
    charge(3);
  }
  // The borrow: a byte that was 0 is reloaded (70 frames, then 9) and the next one counts.
  u32 reload = 70;
  charge(2);
  for (u32 i = 0; i < 4; ++i) {
    const u32 b = load8(kRoundTimer + i);
    store8(kRoundTimer + i, static_cast<u8>(b - 1));
    charge(5);
    if (b != 0) break;
    store8(kRoundTimer + i, static_cast<u8>(reload));
    reload = 9;
    charge(3);
    flush();
    check(0x8800c148);
  }
  return leave();
}

}  // namespace

VT_ENTRY(8800c020, TimerStep)

// The round timer display: colour block 74, the step, then the digits and the timeout image.
VT_ROUTINE(timer_display, 0x8800c16c, 0x8800c334) {
  move(t9, ra);
  set(gp, 74);
  charge(3);
  if (!call(func_88001ffc, 0x8800c180)) return in_turn();
  charge(2);
  if (!call(func_8800c020, kTimerReturn)) return in_turn();
  return timer_digits(*this);
}
VT_ENTRY(8800c16c, timer_display)

// A fighter's character image: id v0 at x = s7, 18.0 down, from chain A's third bank.
VT_ROUTINE(character_image, 0x8800b99c, 0x8800b9e0) {
  set(v0, load8(kCharacterFrameTable + r(v0), 0x8800b9a0));
  set(t8, 4608);
  set(t1, 4096);
  set(t3, 4096);
  set(v1, bank_of_chain(*this, kSpriteBankWordA, 3, 0x8800b9a0));
  charge(13);
  return tail(func_8800b9e0);
}
VT_ENTRY(8800b99c, character_image)

}  // namespace vt::gen
