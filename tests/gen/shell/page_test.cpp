// The shell's page flip and page reset: the page variables and the video register from each
// starting state, the flip count's wrap, and the registers both routines keep.
#include <gtest/gtest.h>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_page_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;
using shell_test::Registers;

constexpr u32 kStack = 0x88087258;
constexpr u32 kPage0 = 0x80030000;
constexpr u32 kPage1 = 0x80058000;

class Page : public GuestTest {
 protected:
  void fill_registers() {
    shell_test::fill_registers(ctx, 0x01010101);
    set32(R::sp, kStack);
    set32(R::ra, 0x8802ad80);
  }
  // The values the flip wrote to the video register.
  static std::vector<u64> video_writes(const Result& r) {
    std::vector<u64> values;
    for (const Access& a : r.accesses) {
      if (a.kind == 'w') {
        EXPECT_EQ(a.address, board_map::kRegInput0Video);
        EXPECT_EQ(a.size, 4);
        values.push_back(a.value);
      }
    }
    return values;
  }
};

TEST_F(Page, FlipSwapsTheDrawnAndShownPagesAndCountsToFifty) {
  struct Case {
    u8 flag;
    s16 count;
    bool reset_first;
    u32 draw_page;
    u32 page_bit;
    u8 flag_after;
    s16 count_after;
    u64 shown;
  };
  const Case cases[] = {
      {0, 0, false, kPage1, 1, 1, 1, 0},  {1, 0, false, kPage0, 0, 0, 1, 4},
      {1, 49, false, kPage0, 0, 0, 50, 4}, {0, 50, false, kPage1, 1, 1, 0, 0},
      {1, 50, false, kPage0, 0, 0, 0, 4},  {1, -7, false, kPage0, 0, 0, -6, 4},
      // After a reset the flip draws page 1 and shows page 0, whatever was shown before.
      {1, 20, true, kPage1, 1, 1, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flag " << int{c.flag} << " count " << c.count << " reset " << c.reset_first);
    poke8(kPageFlipFlag, c.flag);
    poke16(kPageFlipCount, static_cast<u16>(c.count));
    poke32(kDrawPage, c.flag != 0 ? kPage1 : kPage0);
    poke32(kDrawPageBit, 0xabcdef00u | c.flag);
    fill_registers();
    if (c.reset_first) {
      const Result reset = run(func_8802c8b0);
      ASSERT_FALSE(reset.fault);
      EXPECT_TRUE(reset.accesses.empty());
      EXPECT_EQ(peek32(kDrawPage), kPage1);
      EXPECT_EQ(peek32(kDrawPageBit), 0u);
      EXPECT_EQ(peek8(kPageFlipFlag), 0);
      EXPECT_EQ(peek16(kPageFlipCount), static_cast<u16>(c.count));
    }
    const Registers before(ctx);
    const Result r = run(func_8802c8ec);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, 0x8802ad80u);
    EXPECT_EQ(peek32(kDrawPage), c.draw_page);
    EXPECT_EQ(peek32(kDrawPageBit), c.page_bit);  // the whole word
    EXPECT_EQ(peek8(kPageFlipFlag), c.flag_after);
    EXPECT_EQ(static_cast<s16>(peek16(kPageFlipCount)), c.count_after);
    EXPECT_EQ(video_writes(r), std::vector<u64>{c.shown});
    // The switch word is read first and the video register written after it.
    ASSERT_FALSE(r.accesses.empty());
    EXPECT_EQ(r.accesses.front().kind, 'r');
    EXPECT_EQ(r.accesses.front().address, board_map::kRegDipSwitches);
    EXPECT_TRUE(before.kept_except(ctx, {R::at}));
  }
}

TEST_F(Page, FiftyOneFlipsBringTheCountBackAndTwoFlipsThePages) {
  poke16(kPageFlipCount, 17);
  poke8(kPageFlipFlag, 1);
  poke32(kDrawPage, kPage1);
  poke32(kDrawPageBit, 1);
  set32(R::sp, kStack);
  std::vector<u64> shown;
  for (int i = 0; i < 51; ++i) {
    const Result r = run(func_8802c8ec);
    ASSERT_FALSE(r.fault);
    for (const Access& a : r.accesses) {
      if (a.kind == 'w') shown.push_back(a.value);
    }
    // The page shown is never the page being drawn.
    EXPECT_EQ(shown.back() == 4, peek32(kDrawPage) == kPage0);
    EXPECT_EQ(peek32(kDrawPageBit), peek32(kDrawPage) == kPage1 ? 1u : 0u);
  }
  EXPECT_EQ(peek16(kPageFlipCount), 17);
  EXPECT_EQ(peek8(kPageFlipFlag), 0);  // an odd number of flips
  run(func_8802c8ec);
  EXPECT_EQ(peek8(kPageFlipFlag), 1);
  EXPECT_EQ(peek32(kDrawPage), kPage1);
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(Page, ResetKeepsEveryRegisterButAt) {
  fill_registers();
  const Registers before(ctx);
  const Result r = run(func_8802c8b0);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, 0x8802ad80u);
  EXPECT_TRUE(before.kept_except(ctx, {R::at}));
}

}  // namespace
