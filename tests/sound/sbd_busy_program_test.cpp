// The synthetic game files' busy sound program on the sound board: it mixes a buffer for every
// pass of the DAC, takes the command words in between without disturbing what it mixes, and runs
// the same kept decoded as fetched through the bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "sound/sbd.h"
#include "tests/synthetic/sound_roms.h"

namespace {

using vt::Sbd;
using vt::u16;
using vt::u64;
namespace synthetic = vt::synthetic;

// One DAC pass: 128 samples of 320 cycles.
constexpr u64 kPass = synthetic::kBusyDacBufferWords * 320;

struct BoardRun {
  std::unique_ptr<Sbd> sbd = std::make_unique<Sbd>(synthetic::busy_sound_roms());
  std::vector<vt::s16> samples;
  u16 next_word = 0x0101;
  // Runs to `target` in steps of `step` cycles, sending one command word before each step when
  // `commands` says so and the last one was taken.
  void to(u64 target, u64 step, bool commands) {
    for (u64 at = sbd->dsp_cycle() + step; at <= target; at += step) {
      if (commands && (sbd->latch_flags & Sbd::kCommandTaken)) sbd->data_w(next_word++);
      sbd->run_until(at);
    }
    samples.insert(samples.end(), sbd->samples.begin(), sbd->samples.end());
    sbd->samples.clear();
  }
};

TEST(BusySoundProgram, MixesABufferEveryPassAndTakesTheCommandsBetween) {
  constexpr u64 kPasses = 12;
  BoardRun quiet, commanded;
  quiet.to(kPasses * kPass, 997, false);
  commanded.to(kPasses * kPass, 997, true);
  const auto mixed = [](const Sbd& sbd) {
    return sbd.data_ram[synthetic::kBusyBuffersMixed - 0x3800];
  };
  // One buffer at the start, then one after each pass the DAC played.
  EXPECT_EQ(mixed(*quiet.sbd), kPasses);
  EXPECT_EQ(mixed(*commanded.sbd), kPasses);
  // Every word sent was taken, in order (the ring keeps the last 256), and the IRQ2 routine left
  // the mixing as it was.
  const std::vector<u16> taken = synthetic::sound_commands_taken(*commanded.sbd);
  ASSERT_EQ(taken.size(), 256u);
  for (std::size_t k = 0; k < taken.size(); ++k)
    ASSERT_EQ(taken[k], u16(commanded.next_word - 256 + k)) << k;
  EXPECT_EQ(commanded.samples, quiet.samples);
  EXPECT_EQ(commanded.sbd->core->state.regs, quiet.sbd->core->state.regs);
  // The DAC plays the mix: 31,250 samples a second, delivered half a buffer at a time, of a sound
  // that moves.
  EXPECT_NEAR(double(quiet.samples.size()), double(kPasses * kPass) / 320.0, 64.0);
  const std::set<vt::s16> levels(quiet.samples.begin() + kPass / 320, quiet.samples.end());
  EXPECT_GT(levels.size(), 500u);
}

TEST(BusySoundProgram, RunsKeptDecodedAsFetchedThroughTheBus) {
  BoardRun decoded, fetched;
  fetched.sbd->core->use_decode_cache(false);
  decoded.to(5 * kPass, 1231, true);
  fetched.to(5 * kPass, 1231, true);
  EXPECT_EQ(decoded.sbd->core->state, fetched.sbd->core->state);
  EXPECT_EQ(decoded.samples, fetched.samples);
  EXPECT_TRUE(std::equal(std::begin(decoded.sbd->data_ram), std::end(decoded.sbd->data_ram),
                         std::begin(fetched.sbd->data_ram)));
}

}  // namespace
