// The sound registers with and without a sound board: the rising strobe that hands over the
// data latch, the command-taken status, the reset line, and the DSP brought to the guest's time
// before each of them and by update once it lags. The sound board is the real one, built from a
// tiny ROM whose boot page holds only NOPs.
#include <gtest/gtest.h>

#include <vector>

#include "sound/adsp2105.h"
#include "sound/sbd.h"
#include "tests/board/board_rig.h"

namespace vt::test {
namespace {

struct SoundRig : BoardRig {
  Sbd sbd{std::vector<std::vector<u8>>{std::vector<u8>(4096, 0)}};
  SoundRig() { board.sound_board = &sbd; }
};

TEST(SoundRegisters, WithoutASoundBoardOnlyTheLatchesChange) {
  BoardRig rig;
  rig.w32(kRegSoundData, 0x1234);
  rig.w32(kRegSoundControl, 1);
  rig.w32(kRegSoundControl, 3);
  rig.w32(kRegInput1SoundReset, 1);
  EXPECT_EQ(rig.r32(kRegSoundControl), 0xffffffffu);
  EXPECT_EQ(rig.board.sound_data, 0x1234u);
  EXPECT_EQ(rig.board.sound_control, 3u);
  EXPECT_EQ(rig.board.sound_reset, 1u);
  rig.ctx.cycles = 10'000'000;
  rig.board.update(rig.ctx);
}

TEST(SoundRegisters, OnlyARisingStrobeSendsTheDataLatch) {
  const struct {
    u32 address;
    int size;
    u64 value;
    bool sends;
  } kSteps[] = {
      {kRegSoundControl, 4, 1, false},     {kRegSoundControl, 4, 3, true},
      {kRegSoundControl, 4, 3, false},     {kRegSoundControl, 4, 2, false},
      {kRegSoundControl, 4, 0, false},     {kRegSoundControl, 1, 2, true},
      {kRegSoundControl + 1, 1, 0, false},  // another lane: bit 1 stays set
      {kRegSoundControl + 2, 2, 0, false},  {kRegSoundControl, 1, 0, false},
      {kRegSoundControl + 2, 2, 0xffff, false}, {kRegSoundControl, 4, 0x00010002, true},
      {kRegSoundControl, 8, 0, false},      {kRegSoundControl, 8, 0xffffffff00000002, true},
  };
  SoundRig rig;
  u16 latched = rig.sbd.command_latch;
  u64 cycles = 1000;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    const auto& s = kSteps[i];
    const u16 data = static_cast<u16>(0x5a00 + i);
    cycles += 12'345;
    rig.ctx.cycles = cycles;
    rig.w32(kRegSoundData, 0xabcd0000u | data);  // only the low 16 bits are sent
    rig.sbd.latch_flags |= Sbd::kCommandTaken;
    rig.board.write(rig.ctx, s.address, s.size, s.value);
    if (s.sends) {
      latched = data;
      EXPECT_GE(rig.sbd.dsp_cycle(), cycles / 10) << "step " << i << ": the DSP reached the present";
      EXPECT_EQ(rig.r32(kRegSoundControl), 0xfffffffdu) << "step " << i << ": command pending";
    } else {
      EXPECT_EQ(rig.r32(kRegSoundControl), 0xffffffffu) << "step " << i;
    }
    EXPECT_EQ(rig.sbd.command_latch, latched) << "step " << i;
  }
}

TEST(SoundRegisters, StatusReadBringsTheDspToTheGuestsTime) {
  SoundRig rig;
  rig.w32(kRegSoundData, 0x55aa);
  rig.w32(kRegSoundControl, 1);
  rig.w32(kRegSoundControl, 3);
  EXPECT_EQ(rig.r32(kRegSoundControl), 0xfffffffdu);
  rig.ctx.cycles = 555'555;
  EXPECT_EQ(rig.r32(kRegSoundControl), 0xfffffffdu) << "the NOP program never reads the latch";
  EXPECT_GE(rig.sbd.dsp_cycle(), 55'555u);
  EXPECT_LE(rig.sbd.dsp_cycle(), 55'556u);
  rig.sbd.latch_flags |= Sbd::kCommandTaken;
  EXPECT_EQ(rig.r32(kRegSoundControl), 0xffffffffu);
  EXPECT_EQ(rig.board.read(rig.ctx, kRegSoundControl, 1), 0xffu);
}

TEST(SoundRegisters, EveryResetWriteDrivesTheRunLine) {
  SoundRig rig;
  rig.ctx.cycles = 40'000;
  rig.w32(kRegInput1SoundReset, 0);
  EXPECT_TRUE(rig.sbd.core->state.in_reset);
  EXPECT_GE(rig.sbd.dsp_cycle(), 4'000u);

  // A command clears the taken bit; a second write of 0 resets the sound board again.
  rig.w32(kRegSoundControl, 2);
  EXPECT_FALSE(rig.sbd.latch_flags & Sbd::kCommandTaken);
  rig.w32(kRegInput1SoundReset, 0);
  EXPECT_TRUE(rig.sbd.latch_flags & Sbd::kCommandTaken);

  rig.w32(kRegInput1SoundReset, 1);
  EXPECT_FALSE(rig.sbd.core->state.in_reset);
  // Another lane keeps bit 0, so the line stays released.
  rig.board.write(rig.ctx, kRegInput1SoundReset + 1, 1, 0);
  EXPECT_FALSE(rig.sbd.core->state.in_reset);
  EXPECT_EQ(rig.board.sound_reset, 1u);
  rig.ctx.cycles = 80'000;
  rig.board.write(rig.ctx, kRegInput1SoundReset, 1, 0xfe);
  EXPECT_TRUE(rig.sbd.core->state.in_reset);
  EXPECT_GE(rig.sbd.dsp_cycle(), 8'000u);
}

TEST(SoundRegisters, UpdateRunsTheDspOnlyOnceItLags) {
  SoundRig rig;
  rig.ctx.cycles = 50'000;
  rig.r32(kRegSoundControl);
  const u64 d = rig.sbd.dsp_cycle();
  rig.ctx.cycles = (d + 999) * 10 + 9;
  rig.board.update(rig.ctx);
  EXPECT_EQ(rig.sbd.dsp_cycle(), d) << "a lag under 1,000 DSP cycles waits";
  rig.ctx.cycles = (d + 1000) * 10;
  rig.board.update(rig.ctx);
  EXPECT_GE(rig.sbd.dsp_cycle(), d + 1000);
  EXPECT_LE(rig.sbd.dsp_cycle(), d + 1001);
}

TEST(SoundRegisters, ACopiedBoardDrivesTheSameSoundBoard) {
  SoundRig rig;
  VorthBoard copy = rig.board;
  ASSERT_EQ(copy.sound_board, &rig.sbd);
  copy.write(rig.ctx, kRegSoundData, 4, 0x0777);
  copy.write(rig.ctx, kRegSoundControl, 4, 2);
  EXPECT_EQ(rig.sbd.command_latch, 0x0777);
  EXPECT_EQ(rig.board.sound_data, 0u) << "the latches themselves are the copy's own";
  EXPECT_EQ(rig.r32(kRegSoundControl), 0xfffffffdu);
}

}  // namespace
}  // namespace vt::test
