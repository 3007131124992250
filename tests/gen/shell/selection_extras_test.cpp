// The opponent order and the selection backdrop against a scripted stand-in for the shell's
// random generator, and the countdown digit against a recorder of the glyph draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/shell.h"

namespace shell_selection_extras_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;

// The stubs stand in for the random generator and two draw routines, so a test can see which
// random values were consumed and which registers reached a draw.
class ShellSelectionExtras : public GuestTest {
 protected:
  std::vector<u32> randoms;
  int random_calls = 0;
  void SetUp() override {
    // Each call moves the front of randoms into t9, sign-extended to 64 bits; an exhausted script
    // yields 0, so a test may leave it empty.
    stub(func_880259b0, [this](Context& c) {
      ++random_calls;
      c.gpr[R::t9] = kit::sx32(randoms.empty() ? 0 : randoms.front());
      if (!randoms.empty()) randoms.erase(randoms.begin());
    });
    stub(func_8800c598);
    stub(func_880227b8);
  }
  Result call(GuestFn fn) {
    random_calls = 0;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return r;
  }
  std::vector<int> order() {
    std::vector<int> bytes;
    for (u32 i = 0; i < 11; ++i) bytes.push_back(static_cast<s8>(peek8(kOpponentOrder + i)));
    return bytes;
  }
};

// With zeros drawn, each value takes the first free byte. Bytes 8 to 10 hold 8, 9 and 10 without a
// draw, hence eight random calls for eleven bytes.
TEST_F(ShellSelectionExtras, OpponentOrderPlacesEachValueInTheKthFreeByte) {
  call(func_88025910);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(random_calls, 8);
  // k = (r mod f) + 1 over the low 16 bits: 8, 1, 4, 1, 2, 3, 2, 1.
  randoms = {0xffff0007, 0, 3, 100, 1, 2, 9, 0};
  // 0xffff0007 counts as 7, and 7 mod 8 + 1 = 8 puts value 0 in byte 7. Then 0 mod 7 + 1 = 1 puts
  // value 1 in byte 0, and 3 mod 6 + 1 = 4 puts value 2 in byte 4, the fourth still free.
  call(func_88025910);
  EXPECT_EQ(order(), (std::vector<int>{1, 3, 7, 4, 2, 6, 5, 0, 8, 9, 10}));
  std::vector<int> sorted = order();
  std::sort(sorted.begin(), sorted.begin() + 8);
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(ShellSelectionExtras, BackdropPassesFlickerAndPictures) {
  struct Case {
    const char* name;
    s16 counter, wait;
    s8 flicker;
    std::vector<u32> randoms;
    s16 new_counter, new_wait;
    s8 new_flicker;
    int random_calls;
    u32 picture;
  };
  // The wait counts down only between passes. A new flicker is drawn when the resulting wait is a
  // multiple of 4, keeping the low six bits (0x45 gives 5); the wait stands still during a pass,
  // so 120 redraws every frame and 121 never does. A flicker of 1 or 2 forces picture 2; otherwise
  // the old counter divided by 4 fits the rows: 5 gives 1, 13 gives 3, 19 gives 4.
  const Case cases[] = {
      {"idle, wait to a multiple of 4", 0, 5, 40, {0x45}, 0, 4, 5, 1, 0},
      {"idle", 0, 6, 40, {}, 0, 5, 40, 0, 0},
      {"a pass starts", 0, 0, 40, {0x1fc, 0x41}, 1, 352, 1, 2, 2},
      {"in a pass", 13, 121, 40, {}, 14, 121, 40, 0, 3},
      {"the pass ends", 19, 121, 40, {}, 0, 121, 40, 0, 4},
      {"flicker", 13, 121, 2, {}, 14, 121, 2, 0, 2},
      {"renewed every frame of a pass", 5, 120, 2, {0x3f}, 6, 120, 63, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kStreamPlaying, 0);
    poke16(kBackdropFrameCounter, static_cast<u16>(c.counter));
    poke16(kBackdropWait, static_cast<u16>(c.wait));
    poke8(kBackdropFlicker, static_cast<u8>(c.flicker));
    randoms = c.randoms;
    // The call list grows across the cases, so the size before the step is the base for counting
    // its single draw.
    const std::size_t draws = calls_of(func_8800c598).size();
    call(func_8802bee4);
    EXPECT_EQ(static_cast<s16>(peek16(kBackdropFrameCounter)), c.new_counter);
    EXPECT_EQ(static_cast<s16>(peek16(kBackdropWait)), c.new_wait);
    EXPECT_EQ(static_cast<s8>(peek8(kBackdropFlicker)), c.new_flicker);
    EXPECT_EQ(random_calls, c.random_calls);
    ASSERT_EQ(calls_of(func_8800c598).size(), draws + 1);
    const Call& draw = calls_of(func_8800c598).back();
    // The picture's address reaches the draw split over v1 and a1, so only their sum is checked,
    // against a table of 4-byte entries.
    EXPECT_EQ(static_cast<u32>(draw.reg(R::v1) + draw.reg(R::a1)), kBackdropPictures + 4 * c.picture);
    EXPECT_EQ(draw.reg(R::v0), kit::sx32(kFramePage0));
    EXPECT_EQ(draw.reg(R::t7), 2u);
    EXPECT_EQ(draw.reg(R::s0), 638u);
  }
  poke8(kStreamPlaying, 1);
  poke16(kBackdropWait, 5);
  const std::size_t draws = calls_of(func_8800c598).size();
  call(func_8802bee4);
  EXPECT_EQ(calls_of(func_8800c598).size(), draws);
  EXPECT_EQ(peek16(kBackdropWait), 5u);
}

TEST_F(ShellSelectionExtras, CountdownDigitPulsesAndStopsBelow150) {
  struct Case {
    s16 timer;
    u32 level;
    int digit;  // 0: nothing drawn
  };
  // The digit is timer / 150, capped at 9: 1500 would give 10, and 149 gives 0, which draws
  // nothing. The level is 0 halfway through a digit (825 mod 150 = 75) and 63 at both ends.
  const Case cases[] = {{1500, 63, 9}, {1499, 63, 9}, {1350, 63, 9}, {1349, 63, 8}, {825, 0, 5},
                        {150, 63, 1},  {149, 63, 0},  {75, 0, 0},    {-1, 63, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "timer " << c.timer);
    poke16(kSelectTimer, static_cast<u16>(c.timer));
    // A value no case expects shows that the step stores all five words, even when it draws no
    // digit.
    for (const u32 word : {kImageClipTop, kImageColour, kImageStyle, kCountdownMark, kImageLevelBias}) poke32(word, 0x5555);
    const std::size_t draws = calls_of(func_880227b8).size();
    call(func_8802c1a8);
    EXPECT_EQ(peek32(kImageLevelBias), c.level);
    EXPECT_EQ(peek32(kImageClipTop), 0u);
    EXPECT_EQ(peek32(kImageColour), 0xffffu);
    EXPECT_EQ(peek32(kImageStyle), 1u);
    EXPECT_EQ(peek32(kCountdownMark), 0xffffu);
    ASSERT_EQ(calls_of(func_880227b8).size(), draws + (c.digit > 0 ? 1 : 0));
    if (c.digit > 0) {
      const Call& draw = calls_of(func_880227b8).back();
      EXPECT_EQ(draw.reg(R::a2), static_cast<u32>(c.digit));
      EXPECT_EQ(draw.reg(R::v1), 157u);
      EXPECT_EQ(draw.reg(R::a0), 160u);
    }
  }
}

}  // namespace
