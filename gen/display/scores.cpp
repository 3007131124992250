// The score and bonus display: once a frame the shell's sequence step, the two fighters' bonus
// pop-ups (a message, the bonus count, bursts and the points gained, with their sounds), the
// human players' scores and the fighters' character images; and the walker that draws one
// pop-up. Every value that must outlive a renderer call is kept on the guest stack, because the
// renderer changes nearly every register.
#include <utility>

#include "gen/display/banks.h"
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

using display::bank_image;
using display::bank_of_chain;

constexpr u32 kFighter1 = kObjectRecords;
constexpr u32 kFighter2 = kObjectRecord1;
constexpr u32 kBlocksEnd = kBonusDisplayBlocks + 4;

constexpr u32 kUnit = 4096;  // scale 1.0
constexpr u32 kMessageOfIndex99 = 11;
constexpr u32 kLateMessageFrame = 17;  // the message of bonus indices of 100 and more
constexpr u32 kLateSound = 1524 + 4000;

constexpr Reg kDriverFrame[] = {ra, v1};
constexpr Reg kWalkerCallFrame[] = {ra, s4};
constexpr Reg kScoreFrame[] = {ra, a0, a1, s7, a2, a3};  // ra, record, d, x, n, pointer
constexpr Reg kWalkerFrame[] = {ra};
constexpr Reg kPopUpFrame[] = {ra, t8, t9, t5};  // ra, y, anim pair, x
constexpr Reg kCountFrame[] = {ra, t5};  // ra, x
constexpr Reg kPointsFrame[] = {ra, a1, a2, s7, a3};  // ra, g, d, x, phase

// The message sound of the table entry at `entry`, unless the special countdown runs; it holds
// back other sounds for 130 frames.
bool message_sound(kit::Cpu& cpu, u32 entry) {
  cpu.charge(3);
  if (cpu.ram8(kPulseCountdown) != 0) return true;
  cpu.ram8(kSoundBlockTimer, 130);
  cpu.set(a0, cpu.load16(entry, 0x8800b748) + 4000u);
  cpu.charge(6);
  return cpu.call(func_88003e24, 0x8800b758);
}

// One frame of the bonus block at s4: its countdown, its sound and, while the displays are
// drawn, the walker.
bool bonus_block(kit::Cpu& cpu) {
  const u32 block = cpu.r(s4);
  const u32 left = cpu.load8(block + kBonusCountdown, 0x8800b670);
  cpu.charge(3);
  if (left == 0) return true;
  const u32 index = cpu.load8(block + kBonusIndex, 0x8800b67c);
  const u32 c = left - 1;
  cpu.store8(block + kBonusCountdown, static_cast<u8>(c), 0x8800b684);
  cpu.ram8(kBonusDrawIndex, static_cast<u8>(index));
  const s32 o = static_cast<s32>(index) - 3;
  cpu.charge(8);
  if (o < 0) return true;

  // The message: bonus indices 3 to 12 their own, 99 the pulsing one, all others 9 or 10.
  u32 m = static_cast<u32>(o);
  cpu.charge(2);
  if (o >= 10) {
    cpu.charge(2);
    if (o == 96) {
      m = kMessageOfIndex99;
    } else {
      m = cpu.ram16(kFightHaltWord) != 0 ? 10 : 9;
      cpu.charge(4);
    }
  }
  const u32 entry = kBonusMessageTable + 4 * m;
  cpu.charge(3);

  if (m == kMessageOfIndex99) {
    cpu.charge(5);
    if (c >= 112 && (c & 7) == 0 && !message_sound(cpu, entry)) return false;
  } else if (index < 100) {
    cpu.charge(4);
    if (c == 136 && !message_sound(cpu, entry)) return false;
  } else {
    cpu.charge(5);
    if (c == 88) {
      cpu.set(a0, kLateSound);
      cpu.charge(2);
      if (!cpu.call(func_88003e24, 0x8800b73c)) return false;
    }
  }

  cpu.charge(3);
  if (cpu.ram8(kDisplayFlag) != 0) return true;
  const u32 walked = cpu.r(s4);
  cpu.set(v0, cpu.load8(entry + 2, 0x8800b768));
  cpu.push_frame(8, kWalkerCallFrame, 0x8800b770);
  cpu.ram16(kBonusDrawPoints, cpu.load16(walked + kBonusPoints, 0x8800b77c));
  cpu.ram16(kBonusDrawHighPoints, cpu.load16(walked + kBonusHighPoints, 0x8800b784));
  cpu.ram8(kBonusDrawCountdown, static_cast<u8>(c));
  cpu.set(t1, c - 48);
  cpu.charge(11);
  if (!cpu.call(func_8800ba10, 0x8800b7a8)) return false;
  cpu.pop_frame(8, kWalkerCallFrame, 0x8800b7a8);
  return true;
}

// The score of the fighter at `record` in six digits from x = `x`, leading zeros included;
// negative scores show 0 and scores above 999999 show 999999.
bool score_digits(kit::Cpu& cpu, u32 record, u32 x) {
  cpu.set(a0, record);
  cpu.set(s7, x);
  s32 n = cpu.load_s32(record + kRecScore, 0x8800b7e8);
  cpu.charge(5);
  if (n < 0) {
    n = 0;
    cpu.charge(1);
  }
  cpu.charge(3);
  if (n > 999999) {
    n = 999999;
    cpu.charge(1);
  }
  cpu.set(a2, static_cast<u32>(n));
  cpu.set(a3, kScoreDivisorTable);
  cpu.charge(2);
  for (;;) {
    cpu.set(a1, cpu.load32(cpu.r(a3), 0x8800b810));
    cpu.charge(3);
    if (cpu.r64(a1) == 0) return true;
    cpu.divu(a2, a1);
    cpu.mflo(v0);
    cpu.mfhi(a2);
    cpu.charge(3);
    cpu.push_frame(24, kScoreFrame, 0x8800b828);
    const u32 bank = cpu.load32(kSpriteBankWordA, 0x8800b844);
    cpu.set(v1, bank_image(cpu, bank, 12 + cpu.r(v0), 0x8800b844));
    cpu.set(t8, 0x1400);
    cpu.set(t1, kUnit);
    cpu.set(s6, 0);
    cpu.set(t4, 2);
    cpu.charge(11);
    if (!cpu.call(func_8800d010, 0x8800b894)) return false;
    cpu.pop_frame(24, kScoreFrame, 0x8800b894);
    cpu.set(s7, cpu.r(s7) + 0x800);
    cpu.set(a3, cpu.r(a3) + 4);
    cpu.charge(3);
    cpu.flush();
    cpu.check(0x8800b8b8);
  }
}

// ---- Walker -------------------------------------------------------------------------------

// Draws through the preamble `fn` with the anchor (x, y), keeping ra and the pop-up's x (t5).
bool draw_kept(kit::Cpu& cpu, GuestFn fn, u32 return_address, u32 x, u32 y) {
  cpu.push_frame(8, kCountFrame, return_address - 20);
  cpu.set(s7, x);
  cpu.set(t8, y);
  cpu.charge(4);
  if (!cpu.call(fn, return_address)) return false;
  cpu.pop_frame(8, kCountFrame, return_address);
  return true;
}

// The message, the count label and the count while the counter t is below 84 (x in t5).
bool message_and_count(kit::Cpu& cpu, u32 pair) {
  const u32 x = cpu.r(t5);
  const u32 t = cpu.r(t1);
  cpu.ram8(kBonusDrawCounter, static_cast<u8>(t));
  u32 index = cpu.ram8(kBonusDrawIndex);
  u32 q = kUnit;
  cpu.charge(6);
  if (cpu.load8(pair + 1, 0x8800bac4) == 16) {
    q = 32 * cpu.load8(pair);
    cpu.charge(3);
  }
  cpu.charge(3);
  if (index == 99 && (cpu.ram8(kFrameCounter) & 4) == 0) {
    q -= q >> 3;
    cpu.charge(3);
  }
  cpu.set(v1, bank_of_chain(cpu, kSpriteBankWordB, 2, 0x8800bae8));
  cpu.set(t1, q);
  cpu.set(t3, q);
  cpu.set(s6, 0);
  cpu.charge(9);
  if (!draw_kept(cpu, func_8800b9e8, 0x8800bb28, x, 0x3a00)) return false;

  const u32 later = cpu.ram8(kBonusDrawCounter);
  index = cpu.ram8(kBonusDrawIndex);
  cpu.charge(8);
  if (later >= 65 || index == 99) return true;
  const u32 base = cpu.r(t5);
  cpu.set(v0, 10);
  cpu.charge(2);
  if (!draw_kept(cpu, func_8800c568, 0x8800bb70, base + 0xc00, 0x4800)) return false;
  index = cpu.ram8(kBonusDrawIndex);
  cpu.charge(5);
  if (index < 10) {
    cpu.set(v0, index);
    cpu.charge(1);
    return draw_kept(cpu, func_8800c568, 0x8800bba0, cpu.r(t5) - 0x1000, 0x4800);
  }
  cpu.set(v0, index / 10);
  cpu.charge(4);
  if (!draw_kept(cpu, func_8800c568, 0x8800bbd8, cpu.r(t5) - 0x1400, 0x4800)) return false;
  u32 units = cpu.ram8(kBonusDrawIndex) - 10;
  cpu.charge(4);
  for (;;) {
    cpu.charge(2);
    if (units < 10) break;
    units -= 10;
    cpu.charge(1);
    cpu.flush();
    cpu.check(0x8800bbf8);
  }
  cpu.set(v0, units);
  cpu.charge(1);
  return draw_kept(cpu, func_8800c568, 0x8800bc20, cpu.r(t5) - 0xd00, 0x4800);
}

// The points gained, from the highest digit down, 60.0 down; with the flags' high nibble set
// they bounce and are stretched by the countdown. None for a computer-driven player.
bool gained_points(kit::Cpu& cpu) {
  u32 g = cpu.ram32(kBonusDrawPoints) & 0xffffff;
  cpu.charge(4);
  if (g >= 999999) {
    g = 999999;
    cpu.charge(1);
  }
  u32 d = 1;
  u32 x = 0x5100;
  cpu.charge(2);
  for (const auto& [divisor, first_x] : {std::pair<u32, u32>{100000, 0x3b00}, {10000, 0x3f00}, {1000, 0x4400},
                                         {100, 0x4800}, {10, 0x4d00}}) {
    cpu.charge(3);
    if (g >= divisor) {
      d = divisor;
      x = first_x;
      cpu.charge(2);
      break;
    }
  }
  const bool second = cpu.ram32(kBonusDrawBlock) != kBonusDisplayBlocks;
  cpu.charge(4);
  if (second) {
    x += 0xa000;
    cpu.charge(1);
  }
  cpu.charge(3);
  if ((second ? cpu.ram8(kPlayer2Drive) : cpu.ram8(kPlayer1Drive)) != 0) return true;

  cpu.set(a1, g);
  cpu.set(a2, d);
  cpu.set(s7, x);
  cpu.set(a3, cpu.ram8(kFrameCounter));
  cpu.charge(3);
  for (;;) {
    u32 y = 0x3c00;
    cpu.charge(4);
    if (cpu.r(a2) == 1) {
      cpu.move(v0, a1);
      cpu.charge(1);
    } else {
      cpu.divu(a1, a2);
      cpu.mflo(v0);
      cpu.mfhi(a1);
      cpu.charge(3);
    }
    u32 stretch = kUnit;
    cpu.charge(4);
    if ((cpu.ram8(kBonusDrawFlags) & 0xf0) != 0) {
      const s32 bounce = cpu.load_s8(kBonusBounceTable + ((cpu.r(a3) >> 1) & 7), 0x8800bd9c);
      y += static_cast<u32>(bounce) * 256;
      u32 a = cpu.ram8(kBonusDrawCountdown);
      cpu.charge(9);
      if (a >= 32) {
        a = 64 - a;
        cpu.charge(1);
      }
      stretch = 256 * a + 2048;
      cpu.charge(2);
    }
    cpu.push_frame(24, kPointsFrame, 0x8800bdc0);
    cpu.set(t8, y);
    cpu.set(t1, kUnit);
    cpu.set(t3, stretch);
    cpu.charge(3);
    if (!cpu.call(func_8800c570, 0x8800bde8)) return false;
    cpu.pop_frame(24, kPointsFrame, 0x8800bde8);
    cpu.set(a2, cpu.r(a2) / 10);
    cpu.set(s7, cpu.r(s7) + 0x900);
    cpu.set(a3, cpu.r(a3) + 2);
    cpu.charge(7);
    cpu.flush();
    if (cpu.r(a2) == 0) return true;
    cpu.check(0x8800be28);
  }
}

}  // namespace

// ---- Driver -------------------------------------------------------------------------------

// Once a frame: the shell's sequence step and colour block 74 (while the displays are drawn), the
// two bonus blocks, then the human players' scores and both character images.
VT_ROUTINE(score_display, 0x8800b63c, 0x8800b910) {
  set(gp, ram8(kDisplayFlag));
  charge(2);
  push_frame(8, kDriverFrame, 0x8800b644);
  charge(2);
  if (r64(gp) == 0) {
    if (!call(func_88023420, 0x8800b65c)) return in_turn();
    set(gp, 74);
    charge(2);
    if (!call(func_88001ffc, 0x8800b664)) return in_turn();
  }
  set(s4, kBonusDisplayBlocks);
  charge(2);
  for (;;) {
    if (!bonus_block(*this)) return in_turn();
    set(s4, r(s4) + 2);
    charge(3);
    flush();
    if (r(s4) == kBlocksEnd) break;
    check(0x8800b7c0);
  }

  charge(3);
  if (ram8(kDisplayFlag) == 0) {
    charge(3);
    if (ram8(kPlayer1Drive) == 0 && !score_digits(*this, kFighter1, 0x2400)) return in_turn();
    charge(2);
    flush();
    check(0x8800b8dc);
    charge(3);
    if (ram8(kPlayer2Drive) == 0 && !score_digits(*this, kFighter2, 0xf500)) return in_turn();
    charge(2);

    set(v0, ram8(kFighter1));
    set(s7, 0x7400);
    charge(4);
    if (!call(func_8800b99c, 0x8800b8f0)) return in_turn();
    set(v0, ram8(kFighter2));
    set(s7, 0xd000);
    charge(4);
    if (!call(func_8800b99c, 0x8800b904)) return in_turn();
  }
  pop_frame(8, kDriverFrame, 0x8800b904);
  return tail(func_8800b910);
}
VT_ENTRY(8800b63c, score_display)

// One bonus pop-up (block s4, counter t = t1, message frame v0): it falls in from the top; the
// burst of this frame, the message and the count while t is above 0, the points gained at the end.
VT_ROUTINE(bonus_walker, 0x8800ba10, 0x8800be40) {
  const u32 block = r(s4);
  ram32(kBonusDrawBlock, block);
  charge(2);
  push_frame(8, kWalkerFrame, 0x8800ba18);
  const s32 t = s(t1);
  charge(2);
  bool points = true;
  if (t >= 1) {
    u32 index = ram8(kBonusDrawIndex);
    charge(4);
    if (index >= 100) {
      index -= 100;
      ram8(kBonusDrawIndex, static_cast<u8>(index));
      set(v0, kLateMessageFrame);
      charge(4);
    }
    // The fall: the speed loses 56 a frame; both stop once it is below -256.
    const s32 speed = load_s16(block + kBonusSpeed, 0x8800ba40);
    charge(4);
    if (speed >= -256) {
      const s32 height = load_s16(block + kBonusHeight, 0x8800ba50);
      store16(block + kBonusHeight, static_cast<u16>(height + speed), 0x8800ba58);
      store16(block + kBonusSpeed, static_cast<u16>(speed - 56), 0x8800ba60);
      charge(6);
    }
    set(t8, static_cast<u32>(load_s16(block + kBonusHeight, 0x8800ba6c) - 2048));
    set(t5, block == kBonusDisplayBlocks ? 0x5000 : 0xf000);
    const u32 pair = kBonusAnimTable + ((111 - static_cast<u32>(t)) & 0xfe);
    set(t9, pair);
    charge(12);
    push_frame(16, kPopUpFrame, 0x8800baa0);
    charge(2);
    if (t < 84 && !message_and_count(*this, pair)) return in_turn();

    // The burst of this frame, in mode 96 over the pop-up.
    pop_frame(16, kPopUpFrame, 0x8800bc28);
    const u32 burst = load8(r(t9) + 1, 0x8800bc3c);
    const u32 scale = 32 * load8(r(t9));
    charge(6);
    if (burst < 16) {
      ram8(kRenderParamBytes, 0);
      set(v1, bank_of_chain(*this, kSpriteBankWordB, 1, 0x8800bc50));
      set(v0, burst);
      move(s7, t5);
      set(t1, scale);
      set(t3, scale);
      set(s6, 96);
      set(t4, 2);
      set(s4, ram32(kBonusDrawBlock));
      charge(14);
      if (!call(func_8800b9ec, 0x8800bc88)) return in_turn();
    }
    s32 n = ram8(kBonusDrawCountdown);
    charge(4);
    if (ram8(kBonusDrawFlags) != 0) {
      n -= 12;
      charge(1);
    }
    charge(2);
    points = n < 52;
  }
  if (points && !gained_points(*this)) return in_turn();
  pop_frame(8, kWalkerFrame, 0x8800be30);
  charge(1);
  return ret();
}
VT_ENTRY(8800ba10, bonus_walker)

}  // namespace vt::gen
