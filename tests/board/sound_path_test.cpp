// A sound command from the guest's registers to the samples that come out: the guest pulses the
// sound reset, then sends a 16-bit command high byte first through reg_sound_data and the rising
// strobe of reg_sound_control, polling the command-taken bit as the game does. A tiny DSP program
// in synthetic sound ROMs copies each word it receives into the buffer the DAC plays; the sound
// ROMs of the synthetic game files keep every word they take.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/sbd.h"
#include "tests/board/board_rig.h"
#include "tests/synthetic/adsp_asm.h"
#include "tests/synthetic/sound_roms.h"

namespace vt::test {
namespace {

std::vector<adsp_asm::u32> echo_program() {
  using namespace adsp_asm;
  std::vector<u32> p;
  place(p, 0x0000, {jump(0x0020)});
  place(p, 0x0004, {dm_read(0, rAX0, 0x3400), jump(0x0040)});  // IRQ2: take the word
  std::vector<u32> main = {load1(rI0, 0x3800), load1(rL0, 8), load1(rM0, 1)};
  poke(main, 0x3fff, 0x0800);  // SPORT1 on, external clock
  poke(main, 0x3fef, 0x0002);  // transmit autobuffer on I0/M0
  main.push_back(load3(rIMASK, 0x20));
  main.push_back(load3(rTX1, 0));
  const u32 loop = 0x0020 + u32(main.size());
  main.push_back(idle());
  main.push_back(jump(loop));
  place(p, 0x0020, main);
  std::vector<u32> handler;
  for (u32 k = 0; k < 8; ++k) handler.push_back(dm_write(0x3800 + k, 0, rAX0));
  handler.push_back(rti());
  place(p, 0x0040, handler);
  return p;
}

struct SoundPathRig : BoardRig {
  Sbd sbd;
  explicit SoundPathRig(const std::vector<std::vector<u8>>& roms =
                            adsp_asm::roms_with_boot(echo_program()))
      : sbd(roms) {
    board.sound_board = &sbd;
  }

  u32 r8(u32 address) { return static_cast<u32>(board.read(ctx, address, 1)); }
  void w8(u32 address, u32 value) { board.write(ctx, address, 1, value); }

  // The guest's delay loops: three instructions a pass.
  void delay(u64 passes) { advance(3 * passes); }

  // The reset pulse of the game's recovery path: the DSP reboots bank 0 and runs its program.
  void reset_pulse() {
    w8(kRegInput1SoundReset, 0);
    delay(9999);
    w8(kRegInput1SoundReset, 1);
    delay(20'000);
  }

  // One byte as the game's send routine hands it over; returns the polls it needed.
  int send_byte(u32 byte, bool low) {
    int polls = 0;
    while ((r8(kRegSoundControl) & 2) == 0) {
      ++polls;
      advance(7);
      if (polls > 1'500'000) return -1;
    }
    if (low) delay(199);
    w8(kRegSoundData, byte);
    w8(kRegSoundControl, 1);
    delay(1399);
    w8(kRegSoundControl, 3);
    delay(199);
    return polls;
  }
  // A 16-bit command, high byte first; false when a byte was never taken.
  bool send(u32 command) {
    return send_byte((command >> 8) & 0xff, false) >= 0 && send_byte(command & 0xff, true) >= 0;
  }
};

TEST(SoundPath, CommandThroughTheRegistersComesOutAsSamples) {
  SoundPathRig rig;
  rig.reset_pulse();
  EXPECT_EQ(rig.r8(kRegSoundControl) & 2, 2u);  // nothing pending after the reset
  ASSERT_TRUE(rig.sbd.dac_running);          // the status read brought the DSP to the present

  // The command 0x1234, high byte first; each byte has been taken by the next poll.
  EXPECT_EQ(rig.send_byte(0x12, false), 0);
  rig.sbd.samples.clear();
  rig.delay(10'000);
  rig.r8(kRegSoundControl);
  const std::size_t after_high = rig.sbd.samples.size();
  EXPECT_EQ(rig.send_byte(0x34, true), 0);
  rig.delay(10'000);  // longer than one pass through the buffer

  // A third word: right after its strobe the DSP has not seen it yet, and bit 1 reads clear.
  rig.w8(kRegSoundControl, 1);
  rig.w8(kRegSoundData, 0x99);
  rig.w8(kRegSoundControl, 3);
  EXPECT_EQ(rig.r8(kRegSoundControl) & 2, 0u);
  EXPECT_EQ(rig.sbd.command_latch, 0x0099);
  rig.advance(30);  // a few DSP cycles later the DSP has taken it
  EXPECT_EQ(rig.r8(kRegSoundControl) & 2, 2u);

  // Let guest time run past a frame event, whose update catches the DSP up, and read the status.
  for (int k = 0; k < 200; ++k) rig.advance(10'000);
  rig.r8(kRegSoundControl);
  // IDLE ends a slice one cycle beyond its length, so the DSP may be one cycle ahead.
  EXPECT_GE(rig.sbd.dsp_cycle(), rig.ctx.cycles / 10);
  EXPECT_LE(rig.sbd.dsp_cycle(), rig.ctx.cycles / 10 + 1);

  const std::vector<s16>& out = rig.sbd.samples;
  ASSERT_GT(after_high, 0u);
  for (std::size_t k = 0; k < after_high; ++k) ASSERT_TRUE(out[k] == 0 || out[k] == 0x12) << k;
  EXPECT_EQ(out[after_high - 1], 0x12);
  // The words appear in the order sent, each for a while, and the last one stays.
  std::vector<s16> runs;
  for (s16 s : out) {
    if (runs.empty() || runs.back() != s) runs.push_back(s);
  }
  while (!runs.empty() && runs.front() == 0) runs.erase(runs.begin());
  EXPECT_EQ(runs, (std::vector<s16>{0x12, 0x34, 0x99}));
  EXPECT_EQ(out.back(), 0x99);
}

TEST(SoundPath, SamplesKeepPaceWithATenthOfTheGuestClock) {
  SoundPathRig rig;
  rig.w8(kRegInput1SoundReset, 0);
  rig.w8(kRegInput1SoundReset, 1);
  // One video frame's worth of guest time, as the frame callback sees it.
  for (int k = 0; k < 1000; ++k) rig.advance(kFrameCycles / 1000);
  rig.r8(kRegSoundControl);  // a status read brings the DSP to the present
  const u64 dsp = rig.ctx.cycles / 10;
  EXPECT_GE(rig.sbd.dsp_cycle(), dsp);
  EXPECT_LE(rig.sbd.dsp_cycle(), dsp + 1);
  // 31,250 samples a second: 320 DSP cycles each, delivered four at a time.
  const double expected = double(dsp) / 320.0;
  EXPECT_NEAR(double(rig.sbd.samples.size()), expected, 8.0);
}

TEST(SoundPath, TheSyntheticSoundRomsTakeEveryWordAndKeepTheDacPlaying) {
  SoundPathRig rig(synthetic::sound_roms());
  rig.delay(20'000);  // the board's power-on: the DSP boots without a reset pulse
  ASSERT_TRUE(rig.send(0x55aa));
  rig.reset_pulse();  // the words taken so far stay
  ASSERT_TRUE(rig.send(0x0fa1));
  rig.delay(1000);
  rig.r8(kRegSoundControl);  // the status read brings the DSP to the present: it took the last word
  EXPECT_EQ(synthetic::sound_commands_taken(rig.sbd), (std::vector<u16>{0x55, 0xaa, 0x0f, 0xa1}));

  // More words than the ring keeps: the last 256, oldest first.
  for (u32 k = 0; k < 300; k += 2) ASSERT_TRUE(rig.send(((k & 0xff) << 8) | ((k + 1) & 0xff))) << k;
  rig.delay(1000);
  rig.r8(kRegSoundControl);
  std::vector<u16> last;
  for (u32 k = 300 - 256; k < 300; ++k) last.push_back(u16(k & 0xff));
  EXPECT_EQ(synthetic::sound_commands_taken(rig.sbd), last);

  // The DAC played the constant level from the boot on, 31,250 samples a second, with silence
  // only for the few samples of the reset pulse.
  const std::vector<s16>& out = rig.sbd.samples;
  ASSERT_GT(out.size(), 500u);
  EXPECT_EQ(out.front(), synthetic::kSoundLevel);
  EXPECT_EQ(out.back(), synthetic::kSoundLevel);
  const std::ptrdiff_t silent = std::count(out.begin(), out.end(), s16{0});
  EXPECT_LT(silent, 32);
  EXPECT_EQ(std::count(out.begin(), out.end(), synthetic::kSoundLevel) + silent,
            std::ptrdiff_t(out.size()));
  EXPECT_NEAR(double(out.size()), double(rig.sbd.dsp_cycle()) / 320.0, 16.0);
}

}  // namespace
}  // namespace vt::test
