// The volume senders against a recorder of the sync-word sender, the attract ramp step by step,
// and the volume screen on a board whose input words the tests queue frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_volume_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Guest volume routines run with their word sender replaced, and the recorded words are compared
// with ones worked out by hand. A word carries the level in its high byte and the complement of
// that byte in its low byte. Settings, levels and the ramp phase are poked into guest memory
// before a call; the words sent and the memory left behind are the result. The screen tests reuse
// the same recorder and add a count of button polls, which decides how many frames are drawn
// before the screen ends.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;
constexpr u32 kSetting = kSettings + 0x10;

class ShellVolume : public GuestTest {
 protected:
  std::vector<u32> sent;
  void SetUp() override {
    stub(func_88003fb8, [this](Context& c) { sent.push_back(static_cast<u32>(c.gpr[R::a0])); });
  }
  // Empties the list first, so the result holds the words of this one call. Each call also checks
  // that the routine returns to its caller with the stack pointer restored.
  std::vector<u32> call(GuestFn fn) {
    sent.clear();
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return sent;
  }
  using Sent = std::vector<u32>;
};

TEST_F(ShellVolume, TheSettingIsSentAsItIs) {
  // Only the low byte of the setting goes out: 0x1234 gives level 0x34 and complement 0xcb.
  poke32(kSetting, 0x1234);
  EXPECT_EQ(call(func_8802c64c), Sent{0x34cb});
  EXPECT_EQ(calls_of(func_88003fb8).back().reg(R::a1), 0x3400u);
}

TEST_F(ShellVolume, TheAttractLevelIsSentWhenItChanges) {
  // The level is setting times target, shifted right by 8: 255 * 255 = 65025 gives 254, and 128 *
  // 255 = 32640 gives 127, sent as 0x7f80.
  poke32(kSetting, 255);
  poke16(kVolumeTarget, 255);
  poke16(kVolumeSent, 0xffff);
  EXPECT_EQ(call(func_8802c07c), Sent{0xfe01});  // level 254
  // The unscaled target is remembered, not the scaled 254; the next call finds both equal and
  // stays silent.
  EXPECT_EQ(peek16(kVolumeSent), 255u);
  EXPECT_EQ(call(func_8802c07c), Sent{});
  poke32(kSetting, 128);
  poke16(kVolumeSent, 0xffff);
  EXPECT_EQ(call(func_8802c07c), Sent{0x7f80});
  // A last sent value of 0 blocks the sender even though the target, 3, differs from it.
  poke16(kVolumeSent, 0);
  poke16(kVolumeTarget, 3);
  EXPECT_EQ(call(func_8802c07c), Sent{});
  EXPECT_EQ(peek16(kVolumeSent), 0u);
}

TEST_F(ShellVolume, TheRampStepsEveryFourthCallUntilLevelZeroIsSent) {
  poke32(kSetting, 255);
  // The phase is advanced before it is tested, so 0xffff wraps to 0 and the first call is already
  // a step. It lowers the target to 254, and 255 * 254 >> 8 is 0xfd.
  poke16(kVolumeRampPhase, 0xffff);
  poke16(kVolumeSent, 255);
  poke16(kVolumeTarget, 255);
  poke8(kVolumeRampEnable, 1);
  EXPECT_EQ(call(func_8802bfe0), Sent{0xfd02});
  EXPECT_EQ(calls_of(func_88003fb8).back().reg(R::a1), 0xfd00u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call(func_8802bfe0), Sent{});
  EXPECT_EQ(call(func_8802bfe0), Sent{0xfc03});  // level 253
  // The level-0 step sends volume 0 and stops the ramp.
  poke16(kVolumeTarget, 1);
  poke16(kVolumeRampPhase, 3);
  EXPECT_EQ(call(func_8802bfe0), Sent{0x00ff});
  EXPECT_EQ(peek16(kVolumeSent), 0u);
  // Eight calls span two more steps; both stay silent because the last sent value is 0.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(call(func_8802bfe0), Sent{});
  // Setting 0 always sends 0; a level of -1 is scaled like any other.
  struct Case {
    u32 setting;
    u16 level;
    u32 value;
  };
  // A step lowers the level before scaling it, so 0 becomes -1. 255 * -1 is -255, whose bits 8 to
  // 15 are 0xff, hence 0xff00.
  for (const Case& c : {Case{0, 200, 0x00ff}, Case{255, 0, 0xff00}}) {
    poke32(kSetting, c.setting);
    poke16(kVolumeTarget, c.level);
    // Any non-zero value re-arms the ramp; 1 also differs from both new levels, 199 and -1.
    poke16(kVolumeSent, 1);
    poke16(kVolumeRampPhase, 3);
    EXPECT_EQ(call(func_8802bfe0), Sent{c.value});
  }
  // Disabled: nothing, and the phase stands still.
  poke8(kVolumeRampEnable, 0);
  poke16(kVolumeRampPhase, 3);
  EXPECT_EQ(call(func_8802bfe0), Sent{});
  EXPECT_EQ(peek16(kVolumeRampPhase), 3u);
}

// A test that runs the screen more than once must reset `frames` each time: the count goes on
// across runs, and once it is past press_on the press that ends the screen no longer comes.
class ShellVolumeScreen : public ShellVolume {
 protected:
  int frames = 0;
  int press_on = 1;
  std::vector<u32> sounds;

  void SetUp() override {
    ShellVolume::SetUp();
    board.read_value = 0xffffffff;  // nothing pressed
    poke32(kDrawPage, kFramePage0);
    stub(func_88003e08, [this](Context& c) { sounds.push_back(static_cast<u32>(c.gpr[R::a0])); });
    // The poll before the first frame, then one per frame: the button flag on frame press_on.
    stub(func_88024c48, [this](Context& c) {
      // Compared before it is raised: poll 0 comes ahead of the first frame, so press_on = 3 lets
      // three frames be drawn.
      const bool press = frames++ == press_on;
      test::guest_write<u16>(c, kPlayer2ShellBlock + kButtonPressed, press ? 1 : 0);
    });
    for (const GuestFn fn : {func_8802c8b0, func_88012614, func_8802c8ec, func_8802c9b8, func_880224e0, func_880224f4}) {
      stub(fn);
    }
    // Set to 1 so that the zeros checked afterwards show that the screen cleared them.
    poke32(kSoundStatusFlag, 1);
    poke32(kTestModeRequest, 1);
    poke32(kRotationEffectActive, 1);
  }
  Result screen() {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    return run(func_8802c680);
  }
  auto pixel(u32 x, u32 y) { return peek16(kFramePage0 + 640 * y + 2 * x); }
};

TEST_F(ShellVolumeScreen, DrawsTheBarOfTheSettingAndEndsOnAPress) {
  for (const u32 setting : {255u, 0u}) {
    SCOPED_TRACE(testing::Message() << "setting " << setting);
    frames = 0;
    sounds.clear();
    sent.clear();
    for (u32 i = 0; i < kPageBytes; i += 4) poke32(kFramePage0 + i, 0);
    poke32(kSetting, setting);
    const Result r = screen();
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(frames, 2);  // one drawing
    // Setting 255 gives 128 rows, y 180 up to 53, just below the line at 52. Setting 0 gives one
    // row, hidden by the base line, which is why row 180 is tested for that line first.
    const u32 rows = (setting >> 1) + 1;
    for (u32 y = 40; y <= 182; ++y) {
      for (const u32 x : {79u, 80u, 119u, 120u, 150u, 199u, 200u, 239u, 240u}) {
        u16 expected = 0;
        if (y == 180 || y == 181) {
          expected = x >= 80 && x <= 239 ? 0x7c00 : 0;
        } else if (y == 52) {
          expected = x >= 120 && x <= 199 ? 0x7fff : 0;
        } else if (y <= 180 && 180 - y < rows && x >= 120 && x <= 199) {
          // The shade rises by one every eight rows, from 10 at y 179 to 25 at y 53.
          expected = static_cast<u16>(10 + (180 - y) / 8);
        }
        ASSERT_EQ(pixel(x, y), expected) << x << ", " << y;
      }
    }
    EXPECT_EQ(sounds, (std::vector<u32>{44, 0}));
    EXPECT_EQ(sent, (std::vector<u32>{(setting & 0xff) << 8 | ((setting & 0xff) ^ 0xff)}));
    EXPECT_EQ(peek32(kSoundStatusFlag), 0u);
    EXPECT_EQ(peek32(kTestModeRequest), 0u);
    EXPECT_EQ(peek32(kRotationEffectActive), 0u);
    EXPECT_GE(r.cycles, 2u * 999'999);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(ShellVolumeScreen, UpAndDownMoveTheSettingOneStepAFrame) {
  struct Case {
    u32 setting;
    u32 word0, word1, word2;
    int press_on;
    u32 result;
  };
  // Input bits are active low, so ~0x40 presses bit 6 alone. The same words are queued for each
  // frame, so three frames of up take 100 to 103.
  const Case cases[] = {
      {255, ~0x40u, ~0u, ~0u, 3, 255},     // up at the top
      {0, ~0u, ~0x80u, ~0u, 3, 0},         // down at the bottom
      {100, ~0x40u, ~0x80u, ~0u, 3, 100},  // both: cancelled
      {100, ~0x40u, ~0u, ~0u, 3, 103},
      {100, ~0u, ~0u, 0xfffb, 2, 102},     // bit 2 of the third word: up
      {100, ~0u, ~0u, 0xfff7, 1, 99},      // bit 3: down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " ends " << c.result);
    frames = 0;
    press_on = c.press_on;
    poke32(kSetting, c.setting);
    board.replies.clear();
    for (int f = 0; f < c.press_on; ++f) {
      board.reply(kRegInput0Video, c.word0);
      board.reply(kRegInput1SoundReset, c.word1);
      board.reply(kRegSoundControl, c.word2);
    }
    ASSERT_FALSE(screen().fault);
    EXPECT_EQ(peek32(kSetting), c.result);
  }
}

}  // namespace
