// Screen flashes: the suppress flag in all three routines, the white frame, the additive tint
// with its saturation and the borrows of its 64-bit formula bit for bit, counter 0, the sound
// countdown and its sound, cycles, service points and faults.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"

namespace raster_flash_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Runs three guest screen-flash routines on a simulated CPU and checks the memory, registers,
// cycle counts and faults they leave behind. The fixture paints a known pattern into a 320 by 240
// page and points kDrawPage at it. Each test then pokes the counters and flags, runs a routine
// through call(), and compares the whole page with a per-pixel expectation. The routines share
// state: the tint lowers kScreenFlashCounter and sets kFlashSoundCountdown to 40, and
// func_88018a64 then counts that value down. Because a run changes these values, tests that call
// repeatedly poke them again first.
constexpr u32 kPage = 0x80058000;
constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88014e00;
constexpr u32 kPixels = 320 * 240;

// Gives neighbouring pixels different values, so a stray or shifted write shows up. Pixel 1, for
// example, is 0x9e37 >> 3 = 0x13c6.
u16 pattern(u32 i) { return static_cast<u16>(i * 0x9e37u >> 3); }

class Flash : public GuestTest {
 protected:
  Flash() {
    poke32(kDrawPage, kPage);
    for (u32 i = 0; i < kPixels; ++i) poke16(kPage + 2 * i, pattern(i));
    // 0x0421 has the lowest bit of each five-bit channel set, so entry n adds n to all three
    // channels; entry 3 is 0x0c63.
    for (u32 n = 0; n <= 10; ++n) poke16(kFlashColourTable + 2 * n, static_cast<u16>(0x0421 * n));
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    // The stub records calls instead of running the sound routine, which lets tests inspect its
    // arguments through calls_of.
    stub(func_88003e08);
  }
  void fill_page(u16 value) {
    for (u32 i = 0; i < kPixels; ++i) poke16(kPage + 2 * i, value);
  }
  auto pixel(u32 i) { return peek16(kPage + 2 * i); }
  // The number of pixels that differ from `want(i)`.
  u32 wrong(const std::function<u16(u32)>& want) {
    u32 count = 0;
    for (u32 i = 0; i < kPixels; ++i) count += pixel(i) != want(i) ? 1 : 0;
    return count;
  }
  // Resets sp and ra before each run, so whatever an earlier run left in them, even one that ended
  // in a fault, cannot affect the next.
  Result call(GuestFn fn) {
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(fn);
  }
};

TEST_F(Flash, SuppressFlagStopsAllThree) {
  // 0x80 is negative as a signed byte, so the check on v1 at the end can tell a sign-extended load
  // from a zero-extended one.
  poke8(kFlashSuppress, 0x80);
  // Both counters are nonzero, so a routine that ignored the flag would change something the loop
  // checks.
  poke32(kScreenFlashCounter, 10);
  poke32(kFlashSoundCountdown, 2);
  const std::pair<GuestFn, u32> routines[] = {{func_88018948, 6}, {func_88018994, 10}, {func_88018a64, 6}};
  for (const auto& [fn, cycles] : routines) {
    const Result r = call(fn);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(peek32(kScreenFlashCounter), 10u);
    EXPECT_EQ(peek32(kFlashSoundCountdown), 2u);
    EXPECT_EQ(wrong(pattern), 0u);
  }
  EXPECT_TRUE(calls_of(func_88003e08).empty());
  // v0 or v1 carries the flag byte, sign-extended.
  EXPECT_EQ(reg(R::v1), kit::sx32(0xffffff80u));
}

TEST_F(Flash, WhiteFrameFillsThePageAndCounts) {
  poke32(kScreenFlashCounter, 10);
  service_everywhere();
  const Result r = call(func_88018948);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.cycles, 76815u);
  EXPECT_EQ(wrong([](u32) { return u16{0xffff}; }), 0u);
  EXPECT_EQ(peek32(kScreenFlashCounter), 9u);
  EXPECT_EQ(reg32(R::v0), 9u);
  EXPECT_EQ(reg(R::t0), ~u64{0});
  EXPECT_EQ(reg(R::a0), 0u);
  // One stop at the entry plus 19199 at the loop branch: 76800 pixels at four per doubleword make
  // 19200 passes, and the last does not branch back.
  ASSERT_EQ(r.service_pcs.size(), 19200u);
  EXPECT_EQ(r.service_pcs.front(), 0x88018948u);
  EXPECT_EQ(std::count(r.service_pcs.begin(), r.service_pcs.end(), 0x88018970u), 19199);
  // A page address that is not a doubleword's faults at the first store.
  poke32(kDrawPage, kPage + 2);
  const Result bad = call(func_88018948);
  ASSERT_TRUE(bad.fault.has_value());
  EXPECT_EQ(bad.fault->kind, Fault::AddressStore);
  EXPECT_EQ(bad.fault->pc, 0x88018968u);
}

TEST_F(Flash, AdditiveTintSaturatesByTheWholeWordFormula) {
  // Counter 0: nothing drawn, nothing counted.
  poke32(kFlashSoundCountdown, 7);
  // Nothing has written kScreenFlashCounter yet, so this call relies on guest memory starting at
  // zero.
  Result r = call(func_88018994);
  EXPECT_EQ(r.cycles, 14u);
  EXPECT_EQ(wrong(pattern), 0u);
  EXPECT_EQ(peek32(kFlashSoundCountdown), 7u);
  EXPECT_EQ(reg32(R::sp), kStack);

  // Four equal pixels of every doubleword plus the colour of entry n (lowest address first).
  struct Case {
    const char* name;
    u16 page, colour;
    u16 result[4];
  };
  const Case cases[] = {
      {"black page", 0x0000, 0x1234, {0x1234, 0x1234, 0x1234, 0x1234}},
      {"blue saturates alone", 0x001f, 0x0001, {0x001f, 0x001f, 0x001f, 0x001f}},
      {"borrow into bit 15 and the next pixel", 0x7fff, 0x0020, {0xffff, 0xfffe, 0xfffe, 0xfffe}},
      {"borrow through every channel", 0x03e1, 0x001f, {0xffff, 0xffff, 0xffff, 0xffff}},
      {"halves", 0x3def, 0x3def, {0x7bde, 0x7bde, 0x7bde, 0x7bde}},
      {"red full", 0x7fff, 0x0400, {0x7fff, 0x7fff, 0x7fff, 0x7fff}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_page(c.page);
    // The counter value picks the table entry, so the colour goes into entry 3 to match the
    // counter of 3 poked below.
    poke16(kFlashColourTable + 2 * 3, c.colour);
    poke32(kScreenFlashCounter, 3);
    // Starting from 0 shows that the 40 checked below was set by this call.
    poke32(kFlashSoundCountdown, 0);
    r = call(func_88018994);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, 249639u);
    EXPECT_EQ(wrong([&](u32 i) { return c.result[i % 4]; }), 0u);
    EXPECT_EQ(peek32(kScreenFlashCounter), 2u);
    EXPECT_EQ(peek32(kFlashSoundCountdown), 40u);
    EXPECT_EQ(reg32(R::v1), 40u);
    EXPECT_EQ(reg32(R::v0), kPage + 153600);
    EXPECT_EQ(reg32(R::a3), 0u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
  }

  // Pixels of different doublewords never affect each other; a misaligned page faults at the
  // first load.
  fill_page(0);
  // Offset 6 is pixel 3, the last of the first doubleword. Its lower neighbours are black and send
  // no borrow, so it becomes 0xffff, not the 0xfffe seen on a uniform page. Pixel 4 starts the
  // next doubleword and simply gets the colour.
  poke16(kPage + 6, 0x7fff);
  poke16(kFlashColourTable + 2 * 3, 0x0020);
  poke32(kScreenFlashCounter, 3);
  call(func_88018994);
  EXPECT_EQ(pixel(3), 0xffff);
  EXPECT_EQ(pixel(4), 0x0020);
  poke32(kDrawPage, kPage + 4);
  poke32(kScreenFlashCounter, 3);
  const Result bad = call(func_88018994);
  ASSERT_TRUE(bad.fault.has_value());
  EXPECT_EQ(bad.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(bad.fault->pc, 0x88018a00u);
}

TEST_F(Flash, StepCountsDownToTheFollowUpSound) {
  struct Case {
    s32 countdown;
    u8 scene_flag;
    s32 after;
    bool sound;
    u32 cycles;
  };
  // The sound goes with the step from 2 to 1, not with reaching 0, and only when the scene flag is
  // clear. Zero and negative countdowns stay as they are, so the value is treated as signed.
  const Case cases[] = {
      {2, 0, 1, true, 26}, {2, 1, 1, false, 20}, {1, 0, 0, false, 16}, {40, 0, 39, false, 16},
      {0, 0, 0, false, 10}, {-3, 0, -3, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countdown * 10 + c.scene_flag);
    poke32(kFlashSoundCountdown, static_cast<u32>(c.countdown));
    poke8(kSceneFlag, c.scene_flag);
    // Recorded calls pile up over the cases, so each case compares the growth rather than the
    // total.
    const size_t before = calls_of(func_88003e08).size();
    const Result r = call(func_88018a64);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(static_cast<s32>(peek32(kFlashSoundCountdown)), c.after);
    ASSERT_EQ(calls_of(func_88003e08).size() - before, c.sound ? 1u : 0u);
    if (c.sound) {
      // back() needs a recorded call, which the ASSERT above guarantees.
      const Call& sound = calls_of(func_88003e08).back();
      EXPECT_EQ(sound.reg(R::a0), 5482u);
      EXPECT_EQ(sound.reg(R::ra), kit::sx32(0x88018abc));
      // The routine lowers sp by 8 for its frame before the call; the checks below confirm that sp
      // and ra are restored.
      EXPECT_EQ(sound.reg(R::sp), kit::sx32(kStack - 8));
      EXPECT_EQ(reg32(R::sp), kStack);
      EXPECT_EQ(reg32(R::ra), kReturn);
    }
  }
}

}  // namespace
