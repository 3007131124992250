// Page services around a sequence step's frame: the page preparation by rectangle and mode, the
// shared doubleword copy, the lower clear with recorders for its two draws and a board that
// answers the switch word, and the additive badge over a synthetic badge picture.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_step_page_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Each test lays out guest memory by hand, runs one guest routine from a known stack and return
// address, and compares the page, the registers and the place it returned to with values worked
// out on the host. The fixture points the draw page at frame page 1, so that is the page the
// drawing routines are expected to change. Pages are filled with a known pattern before a run,
// which lets the same comparison tell kept, copied and cleared pixels apart. Where a routine calls
// further drawing code, stubs stand in for it and the test inspects the registers they were given.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b600;

class ShellStepPage : public GuestTest {
 protected:
  void SetUp() override {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    poke32(kDrawPage, kFramePage1);
  }
  // A pattern that differs in every halfword.
  void pattern(u32 address, u32 bytes, u16 seed) {
    // Neighbouring halfwords differ by 14, and the 16-bit cast makes the sequence repeat after
    // 0x10000 bytes. An odd seed never yields a zero halfword, so a cleared area cannot pass for
    // an untouched one.
    for (u32 i = 0; i < bytes; i += 2) poke16(address + i, static_cast<u16>(seed + i * 7));
  }
};

TEST_F(ShellStepPage, PreparationCopiesTheBackgroundOrClearsUnlessTheRectangleIsEmpty) {
  struct Case {
    s16 x0, x1;
    u8 mode;
    char expect;  // 'k' kept, 'c' copied, '0' cleared
  };
  // Empty means x0 equal to x1, also for negative values. The reversed pair 5, 1 is not empty and
  // still clears. Mode 0 copies, while 1 and 0xff both clear.
  const Case cases[] = {{10, 10, 0, 'k'}, {-3, -3, 1, 'k'}, {10, 11, 0, 'c'}, {0, 319, 1, '0'}, {5, 1, 0xff, '0'}};
  // Seed 3 differs from the page's seed 11 below, so a copied background cannot be confused with a
  // kept page.
  pattern(kStreamBackground, 0x30000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << " " << c.x1 << " mode " << int{c.mode});
    // The 16 extra bytes lie past the page and reveal a copy or clear that runs too far.
    pattern(kFramePage1, kPageBytes + 16, 11);
    const std::vector<u8> before = read_bytes(kFramePage1, kPageBytes);
    poke16(kStepRect, static_cast<u16>(c.x0));
    poke16(kStepRect + 2, static_cast<u16>(c.x1));
    poke8(kPagePrepMode, c.mode);
    const Result r = run(func_88029410);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    const std::vector<u8> after = read_bytes(kFramePage1, kPageBytes);
    if (c.expect == 'k') { EXPECT_EQ(after, before); }
    if (c.expect == 'c') { EXPECT_EQ(after, read_bytes(kStreamBackground, kPageBytes)); }
    if (c.expect == '0') { EXPECT_EQ(after, std::vector<u8>(kPageBytes, 0)); }
    EXPECT_EQ(peek16(kFramePage1 + kPageBytes), static_cast<u16>(11 + kPageBytes * 7));  // past the page
  }
}

TEST_F(ShellStepPage, DoublewordCopyRunsUntilTheDestinationReachesTheEnd) {
  // Six doublewords are laid out but the end address leaves room for four, so the loop has to stop
  // on the destination and not on the data.
  for (u32 i = 0; i < 6; ++i) poke64(0x88300000 + 8 * i, 0x1000 + i);
  // This mark sits exactly at the end address, which is exclusive: it must survive the copy.
  poke64(0x88310020, 0xeeee);
  set32(R::a2, 0x88300000);
  set32(R::a3, 0x88310000);
  set32(R::t0, 0x88310020);
  const Result r = run(func_880294b4);
  ASSERT_FALSE(r.fault);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(peek64(0x88310000 + 8 * i), 0x1000u + i);
  EXPECT_EQ(peek64(0x88310020), 0xeeeeu);
  EXPECT_EQ(reg32(R::a2), 0x88300020u);
  EXPECT_EQ(reg32(R::a3), 0x88310020u);
  // v0 is left holding the last doubleword moved, the fourth, 0x1000 + 3.
  EXPECT_EQ(reg(R::v0), 0x1003u);
  EXPECT_EQ(r.returned_to, kCaller);
  // The whole 0x30000 bytes of shell_backdrop into stream_background, as 0x88029494 runs it.
  pattern(kShellBackdrop, 0x30000, 5);
  set32(R::a2, kShellBackdrop);
  set32(R::a3, kStreamBackground);
  set32(R::t0, kStreamBackground + 0x30000);
  ASSERT_FALSE(run(func_880294b4).fault);
  EXPECT_EQ(read_bytes(kStreamBackground, 0x30000), read_bytes(kShellBackdrop, 0x30000));
}

TEST_F(ShellStepPage, LowerClearBlanksRowsEightyOnOncePerRequestAndDrawsTheLowerScreen) {
  std::vector<u16> counters;
  // The counter is sampled at the moment of the call. Expecting 1 after a start of 0 shows that it
  // is raised before this draw, not after it.
  stub(func_8802331c, [&](Context& c) { counters.push_back(test::guest_read<u16>(c, kStatusLineCounter)); });
  stub(func_88025ac8);
  // The two words differ in bit 4 alone. With the bit set the lower screen is drawn; with it clear
  // the rows are still blanked but that draw is left out.
  for (const u32 switches : {0xffffffffu, 0xffffffefu}) {
    SCOPED_TRACE(::testing::Message() << std::hex << switches);
    pattern(kFramePage1, kPageBytes, 9);
    // A row is 640 bytes, so the first 80 rows are 51,200 bytes that must stay as they are; the
    // other 160 rows are cleared.
    const std::vector<u8> top = read_bytes(kFramePage1, 80 * 640);
    // 0x80 is negative when read as a signed byte and must still count as a request.
    poke8(kLowerClearRequest, 0x80);
    poke16(kStatusLineCounter, 0);
    counters.clear();
    // Calls recorded in the first pass are still listed in the second, so the draws are counted as
    // a difference.
    const std::size_t draws = calls_of(func_88025ac8).size();
    board.reply(kRegDipSwitches, switches);
    const Result r = run(func_8802a43c);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(read_bytes(kFramePage1, 80 * 640), top);
    EXPECT_EQ(read_bytes(kFramePage1 + 80 * 640, 160 * 640), std::vector<u8>(160 * 640, 0));
    EXPECT_EQ(peek8(kLowerClearRequest), 0);
    ASSERT_EQ(counters, std::vector<u16>{1});
    EXPECT_EQ(calls_of(func_8802331c).back().reg(R::a0), 0u);
    const bool drawn = (switches & 0x10) != 0;
    ASSERT_EQ(calls_of(func_88025ac8).size() - draws, drawn ? 1u : 0u);
    if (drawn) {
      const Call& draw = calls_of(func_88025ac8).back();
      EXPECT_EQ(draw.reg(R::a1), 0u);
      EXPECT_EQ(draw.reg(R::a2), kit::sx32(kLowerScreenBank));
      EXPECT_EQ(draw.reg(R::v1), 160u);
      EXPECT_EQ(draw.reg(R::a0), 115u);
      EXPECT_EQ(draw.reg(R::gp), 74u);
    }
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::ra), kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    // A second call finds no request.
    pattern(kFramePage1 + 100 * 640, 640, 1);
    const Result again = run(func_8802a43c);
    EXPECT_TRUE(again.accesses.empty());
    EXPECT_EQ(counters.size(), 1u);
    EXPECT_NE(peek16(kFramePage1 + 100 * 640 + 2), 0);
  }
}

TEST_F(ShellStepPage, BadgeAddsItsPixelsWithSaturationFromRow188AtX20) {
  constexpr u32 kBadge = 0x885b0000;
  poke32(kShellPictureBuffer + 0x30, kBadge);
  // Badge pixel and page pixel per column; the badge's rows all alike.
  struct Pixel {
    u16 badge, page, result;
  };
  // Each 5-bit component is added by itself and held at 31: 0x0421 + 0x0c63 gives 1 + 3 = 4 in all
  // three, 0x1084, while 0x0010 + 0x0010 would be 32 and stays at 0x001f.
  const Pixel columns[] = {{0x001f, 0x0001, 0x001f}, {0x0421, 0x0c63, 0x1084}, {0, 0x1234, 0x1234},
                           {0x7fff, 0x7fff, 0x7fff}, {0x0010, 0x0010, 0x001f}, {0x0200, 0x0200, 0x03e0},
                           // A carry into a full component also reaches bit 15, as the arithmetic does.
                           {0x0200, 0x7e00, 0xffe0}};
  for (u32 row = 0; row < 32; ++row) {
    // The pixels start 8 bytes into the picture and its rows of 25 follow each other without
    // padding.
    for (u32 x = 0; x < 25; ++x) poke16(kBadge + 8 + 2 * (25 * row + x), columns[x % 7].badge);
  }
  for (const u8 mode : {0, 1}) {
    pattern(kFramePage1, kPageBytes, 0);
    for (u32 row = 188; row < 220; ++row) {
      // Counting from x - 20 lines each page pixel up with its badge pixel, so both use the same
      // entry of the column table.
      for (u32 x = 20; x < 45; ++x) poke16(kFramePage1 + 640 * row + 2 * x, columns[(x - 20) % 7].page);
    }
    const std::vector<u8> before = read_bytes(kFramePage1, kPageBytes);
    poke8(kSequenceOverlayMode, mode);
    const Result r = run(func_88023b48);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    std::vector<u8> expected = before;
    // Mode 0 must leave the page as it was, so the expected page is changed for the other mode
    // only.
    if (mode != 0) {
      for (u32 row = 188; row < 220; ++row) {
        for (u32 x = 20; x < 45; ++x) write_le<u16>(expected.data() + 640 * row + 2 * x, columns[(x - 20) % 7].result);
      }
    }
    const std::vector<u8> after = read_bytes(kFramePage1, kPageBytes);
    for (u32 i = 0; i < kPageBytes; i += 2) {
      ASSERT_EQ(read_le<u16>(after.data() + i), read_le<u16>(expected.data() + i))
          << "mode " << int{mode} << " row " << i / 640 << " x " << (i % 640) / 2;
    }
  }
}

}  // namespace
