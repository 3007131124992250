// The sound volume: the setting sent as it is, the attract level and the attract ramp sent as
// the setting scaled by a level, and the operator's volume screen.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

constexpr u32 kVolumeScreenSound = 44;
constexpr u32 kBarX = 120;
constexpr u32 kBarWidth = 80;
constexpr u32 kBarBottom = 180;
constexpr u32 kExitDelay = 999'999;

// The control value of level v in a0 (its complement in the low byte), v << 8 in a1; then sent
// through the sync-word sender with the return address `back`.
bool send_level(kit::Cpu& cpu, u32 level, u32 back) {
  cpu.set(a1, (level & 0xff) << 8);
  cpu.set(a0, cpu.r(a1) | ((level & 0xff) ^ 0xff));
  cpu.charge(4);
  return cpu.call(func_88003fb8, back);
}

// The level v = ((level x setting) >> 8) AND 0xff, by a signed 32-bit product moved from LO
// into a0.
u32 scaled_level(kit::Cpu& cpu, u32 level) {
  cpu.set(a2, static_cast<u32>(cpu.ram_s16(kVolumeSetting)));
  cpu.set(a0, level);
  cpu.mult(a0, a2);
  cpu.mflo(a0);
  cpu.charge(5);
  return (cpu.r(a0) >> 8) & 0xff;
}

}  // namespace

// The volume setting sent as it is.
VT_ROUTINE(volume_send_setting, 0x8802c64c, 0x8802c680) {
  push_frame(8, {ra});
  const u32 level = ram8(kVolumeSetting);
  charge(2);
  if (!send_level(*this, level, 0x8802c670)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802c670);
}
VT_ENTRY(8802c64c, volume_send_setting)

// The attract level: when volume_target differs from the level last sent (and sending is on),
// the setting scaled by it.
VT_ROUTINE(volume_send_target, 0x8802c07c, 0x8802c0e4) {
  push_frame(8, {ra});
  const s32 sent = ram_s16(kVolumeSent);
  const s32 target = ram_s16(kVolumeTarget);
  charge(6);
  if (sent != 0 && target != sent) {
    ram16(kVolumeSent, static_cast<u16>(target));
    charge(2);
    const u32 level = scaled_level(*this, static_cast<u32>(target));
    if (!send_level(*this, level, 0x8802c0d4)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8802c0d4);
}
VT_ENTRY(8802c07c, volume_send_target)

// The attract ramp: every fourth enabled call the level goes down by one and the setting scaled
// by it is sent, until a level of 0 has been sent.
VT_ROUTINE(volume_ramp_step, 0x8802bfe0, 0x8802c07c) {
  push_frame(8, {ra});
  charge(3);
  if (ram8(kVolumeRampEnable) != 0) {
    const u16 phase = static_cast<u16>((ram16(kVolumeRampPhase) + 1) & 3);
    ram16(kVolumeRampPhase, phase);
    charge(5);
    if (phase == 0 && ram16(kVolumeSent) != 0) {
      const u32 level = static_cast<u32>(ram_s16(kVolumeTarget) - 1);
      ram16(kVolumeTarget, static_cast<u16>(level));
      ram16(kVolumeSent, static_cast<u16>(level));
      charge(6);
      if (!send_level(*this, scaled_level(*this, level), 0x8802c06c)) return in_turn();
    }
  }
  return pop_frame_and_return(8, {ra}, 0x8802c06c);
}
VT_ENTRY(8802bfe0, volume_ramp_step)

// The volume screen: each frame the bar of the setting, then up and down move the setting one
// step; a press ends it, clearing the requests, with sound 0 and a fixed delay.
VT_ROUTINE(volume_screen, 0x8802c680, 0x8802c8b0) {
  push_frame(8, {ra});
  set(a0, kVolumeScreenSound);
  charge(1);
  if (!call(func_88003e08, 0x8802c694)) return in_turn();
  if (!call(func_88024c48, 0x8802c69c)) return in_turn();
  if (!call(func_8802c8b0, 0x8802c6a4)) return in_turn();
  for (;;) {
    (void)io_load(kRegDipSwitches, 4);
    charge(2);
    if (!call(func_88012614, 0x8802c6b0)) return in_turn();
    if (!call(func_8802c8ec, 0x8802c6b8)) return in_turn();
    if (!call(func_8802c9b8, 0x8802c6c0)) return in_turn();
    if (!call(func_88024c48, 0x8802c6c8)) return in_turn();
    set(a2, kVolumeTitleText);
    set(v1, 160);
    set(a0, 20);
    charge(4);
    if (!call(func_880224e0, 0x8802c6dc)) return in_turn();
    set(a2, kVolumeHintText);
    set(v1, 160);
    set(a0, 35);
    charge(4);
    if (!call(func_880224f4, 0x8802c6f0)) return in_turn();

    // The bar, (setting >> 1) + 1 rows up from row 180, a colour value higher every 8 rows.
    const u32 page = ram32(kDrawPage);
    const u32 rows = (ram32(kVolumeSetting) >> 1) + 1;
    charge(8);
    at_pc(0x8802c710);
    for (u32 i = 0; i < rows; ++i) {
      fill<u16>(page + (kBarBottom - i) * 640 + 2 * kBarX, static_cast<u16>(10 + i / 8), kBarWidth);
      charge(3 * kBarWidth + 8);
      flush();
      if (i + 1 < rows) check(0x8802c740);
    }
    // The red band over the bar's foot and the white line above a full bar.
    at_pc(0x8802c750);
    for (const u32 row : {180u, 181u}) {
      fill<u16>(page + row * 640 + 2 * 80, 0x7c00, 160);
      charge(3 * 160 + 4);
      flush();
      check(0x8802c768);
    }
    at_pc(0x8802c778);
    fill<u16>(page + 52 * 640 + 2 * kBarX, 0x7fff, kBarWidth);
    charge(3 * kBarWidth + 4);
    flush();
    if (!call(func_8802c64c, 0x8802c7a0)) return in_turn();

    // Up and down from the sticks and the third input word.
    const u32 word0 = static_cast<u32>(io_load(kRegInput0Video, 4));
    const u32 word1 = static_cast<u32>(io_load(kRegInput1SoundReset, 4));
    const u32 word2 = static_cast<u32>(io_load(kRegSoundControl, 4));
    const u32 u = ((~word0 | ~word1) & 0xc0) | (word2 ^ 0xffff);
    set(v1, u);
    u32 setting = ram32(kVolumeSetting);
    charge(14);
    if ((u & 0x44) != 0 && setting != 255) setting += 1;
    if ((u & 0x88) != 0 && setting != 0) setting -= 1;
    ram32(kVolumeSetting, setting);
    charge(10);
    const bool pressed = ram16(kPlayerShellBlocks + kButtonPressed) != 0 ||
                         ram16(kPlayer2ShellBlock + kButtonPressed) != 0;
    charge(6);
    flush();
    if (pressed) break;
    check(0x8802c828);
  }

  // Leaving: the requests cleared, sound 0, the delay.
  ram32(kSoundStatusFlag, 0);
  ram32(kTestModeRequest, 0);
  ram32(kRotationEffectActive, 0);
  set(a0, 0);
  charge(7);
  if (!call(func_88003e08, 0x8802c854)) return in_turn();
  set(a0, kExitDelay);
  charge(2);
  kit::run_spans(*this, kExitDelay, 2, 0x8802c85c, [&](u32 first, u32 n) { set(a0, kExitDelay - first - n); });
  return pop_frame_and_return(8, {ra}, 0x8802c864);
}
VT_ENTRY(8802c680, volume_screen)

}  // namespace vt::gen
