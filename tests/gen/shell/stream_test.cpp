// Disk runs and picture streams: the loads of directory entries against the real board's disk
// through the guest IDE driver (sectors carrying their own number), the relocation of leading
// offset words and of the relocation block, the decode of a whole stream with a stand-in
// decoder, and the copy of one decoded frame to the draw page.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_stream_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// The first fixture sends real loads through the guest driver to a disk whose words tell their
// sector, so a wrong sector, order or length shows in the loaded data. The second needs no disk:
// it stubs the disk read and the decoder, or places frames and offsets in memory directly. Both
// set the stack and return address, and the tests also check the registers left behind, since a
// load hands its end address in v1 to the next one. The stubs deliberately spoil registers, so a
// routine that fails to save its own values is caught.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;

using shell_test::disk_word;
using shell_test::make_disk;

class ShellStreamDisk : public GuestTest {
 protected:
  VorthBoard disk{make_disk(64), {}};

  // The driver learns the disk's geometry from a run of its own before a test loads anything, and
  // it needs the disk board in place for that.
  void SetUp() override {
    ctx.io = &disk;
    schedule(ctx);
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(func_8802d8d0).fault);  // the driver's geometry
    set32(R::sp, kStack);
  }
  // Third word: how many leading words of the run are offsets to relocate. The last word is
  // filler.
  void entry(u32 n, u32 lba, u32 sectors, u32 offsets) {
    write_words(kStreamDirectory + 16 * n, {lba, sectors, offsets, 0xdddddddd});
  }
  // Both loads take the entry number in a0 and the destination in v1, so one helper serves them.
  Result load(GuestFn fn, u32 n, u32 destination) {
    set32(R::a0, n);
    set32(R::v1, destination);
    set32(R::ra, kCaller);
    return run(fn);
  }
};

TEST_F(ShellStreamDisk, LoadsPlaceRunsBackToBackAndReturnTheEnd) {
  entry(0, 20, 10, 1);
  entry(5, 3, 2, 1);
  constexpr u32 kDestination = 0x88300000;
  // Marks the first word after both runs, 10 + 2 sectors, to catch a read that goes on too long.
  poke32(kDestination + 12 * 512, 0xcafef00d);
  set32(R::a1, 0x77777777);
  Result r = load(func_8802ccf4, 0, kDestination);
  ASSERT_FALSE(r.fault);
  // v1 comes back as the end of the run, 10 * 512 = 5120 bytes on, and is passed on as the next
  // destination.
  EXPECT_EQ(reg32(R::v1), kDestination + 5120);
  EXPECT_EQ(reg32(R::a1), 0x77777777u);
  EXPECT_EQ(reg32(R::a2), 10u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);
  // The second run directly after the first.
  const u32 second = reg32(R::v1);
  r = load(func_8802ccf4, 5, second);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg32(R::v1), kDestination + 12 * 512);
  for (u32 s = 0; s < 12; ++s) {
    // Sectors 0 to 9 in memory are disk sectors 20 to 29, and the last two are 3 and 4.
    const u32 sector = s < 10 ? 20 + s : 3 + (s - 10);
    for (const u32 i : {0u, 1u, 127u}) {
      ASSERT_EQ(peek32(kDestination + 512 * s + 4 * i), disk_word(sector, i)) << "sector " << s;
    }
  }
  EXPECT_EQ(peek32(kDestination + 12 * 512), 0xcafef00du);
}

TEST_F(ShellStreamDisk, RelocatedLoadTurnsTheLeadingOffsetsIntoAddresses) {
  entry(0, 0, 2, 3);  // sector 0 starts with the words 0, 1, 2, 3
  entry(1, 7, 1, 1);
  constexpr u32 kDestination = 0x885a0000;
  Result r = load(func_8802cc7c, 0, kDestination);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(peek32(kDestination + 0), kDestination);
  EXPECT_EQ(peek32(kDestination + 4), kDestination + 1);
  EXPECT_EQ(peek32(kDestination + 8), kDestination + 2);
  // The count of three covers words 0 to 2, so the fourth keeps its disk value 3.
  EXPECT_EQ(peek32(kDestination + 12), 3u);
  EXPECT_EQ(peek32(kDestination + 512), disk_word(1, 0));
  // Unlike the plain load, this one returns the start of the run in v1, not its end.
  EXPECT_EQ(reg32(R::v1), kDestination);
  EXPECT_EQ(reg32(R::a0), kDestination + 12);
  EXPECT_EQ(reg32(R::a1), kDestination + 2);
  EXPECT_EQ(reg(R::a2), 0u);
  EXPECT_EQ(reg32(R::a3), kStreamDirectory);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);
  r = load(func_8802cc7c, 1, 0x88400000);
  ASSERT_FALSE(r.fault);
  // Sector 7 starts with 0x7000, which becomes 0x88407000; with a count of 1 the next word stays
  // 0x7001.
  EXPECT_EQ(peek32(0x88400000), disk_word(7, 0) + 0x88400000);
  EXPECT_EQ(peek32(0x88400004), disk_word(7, 1));
  EXPECT_EQ(reg32(R::a3), kStreamDirectory + 16);
}

class ShellStream : public GuestTest {
 protected:
  void SetUp() override {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
};

TEST_F(ShellStream, TheLoadsCallTheDiskReadWithTheEntrysRun) {
  stub(func_8802d940, [](Context& c) { c.gpr[R::v1] = 0; });  // the read changes registers
  write_words(kStreamDirectory + 16 * 13, {2650, 56, 1, 0});
  set32(R::a0, 13);
  set32(R::v1, 0x88200000);
  const Result r = run(func_8802ccf4);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(calls_of(func_8802d940).size(), 1u);
  const Call& read = calls_of(func_8802d940)[0];
  EXPECT_EQ(read.reg(R::a1), 2650u);
  EXPECT_EQ(read.reg(R::a2), 56u);
  EXPECT_EQ(read.reg(R::t0), kit::sx32(0x88200000));
  EXPECT_EQ(read.reg(R::sp), kit::sx32(kStack - 24));
  // The stub cleared v1, so this end address can be right only if the load kept its destination
  // elsewhere: 0x88200000 + 0x7000.
  EXPECT_EQ(reg32(R::v1), 0x88200000u + 56 * 512);  // v1 kept across the read
}

TEST_F(ShellStream, DecodeFillsOneFrameAfterAnotherAndReadsTheSwitchesOncePerFrame) {
  std::vector<u32> targets;
  // The opener's result is the number of frames to decode, here three.
  stub(func_88031170, [](Context& c) { c.gpr[R::v0] = 3; });
  stub(func_88031250, [&](Context& c) {
    // k0 carries the address of the frame to fill. It is recorded and marked with the call's
    // number, then wiped below together with v0, so the loop has to restore both the address and
    // the frame count.
    const u32 k0 = static_cast<u32>(c.gpr[R::k0]);
    targets.push_back(k0);
    test::guest_write<u32>(c, k0, 0xf00d0000u + static_cast<u32>(targets.size()));
    c.gpr[R::v0] = 77;  // the decoder's own result, restored from the stack
    c.gpr[R::k0] = 0;
  });
  set32(R::a1, 0x88300000);
  const Result r = run(func_8802cd58);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(calls_of(func_88031170).size(), 1u);
  EXPECT_EQ(calls_of(func_88031170)[0].reg(R::a1), kit::sx32(0x88300000));
  // The frames lie one page, 0x25800 bytes, apart from 0x88100000, and k0 ends one page after the
  // third, at 0x88170800.
  EXPECT_EQ(targets, (std::vector<u32>{0x88100000, 0x88125800, 0x8814b000}));
  EXPECT_EQ(peek32(0x8814b000), 0xf00d0003u);
  EXPECT_EQ(reg32(R::k0), 0x88170800u);
  EXPECT_EQ(reg(R::v0), 0u);
  EXPECT_EQ(reg(R::at), kPageBytes);
  EXPECT_EQ(reg32(R::ra), kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  // One switch read per frame and no other board access.
  ASSERT_EQ(r.accesses.size(), 3u);
  for (const Access& a : r.accesses) EXPECT_EQ(a.address, board_map::kRegDipSwitches);
}

TEST_F(ShellStream, ShowingAFrameCopiesItToTheDrawPage) {
  for (u32 i = 0; i < kPageBytes / 8; ++i) poke64(0x8814b000 + 8 * i, 0x0102030405060708u + i);
  // A different value just before the frame exposes a copy that starts one doubleword early.
  poke64(0x8814b000 - 8, 0x1111);
  poke32(kDrawPage, kFramePage0);
  // Frame 2 starts at 0x88100000 + 2 * 0x25800 = 0x8814b000; the product is still in lo
  // afterwards.
  set32(R::a0, 2);
  const Result r = run(func_8802cdbc);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(read_bytes(kFramePage0, kPageBytes), read_bytes(0x8814b000, kPageBytes));
  EXPECT_EQ(reg32(R::v0), kFramePage0 + kPageBytes);
  EXPECT_EQ(reg32(R::v1), 0x8814b000u + kPageBytes);
  EXPECT_EQ(reg32(R::a0), 0x8814b000u + kPageBytes);
  EXPECT_EQ(reg(R::a1), 0x0102030405060708u + kPageBytes / 8 - 1);
  EXPECT_EQ(reg(R::at), kPageBytes);
  EXPECT_EQ(ctx.lo, 2u * kPageBytes);
  EXPECT_EQ(ctx.hi, 0u);
}

TEST_F(ShellStream, RelocationBlockAddsItsBaseToEachWordAndSetsTheDoneByte) {
  constexpr u32 kBase = 0x88400000;
  write_words(kBase, {0, 0x10, 0x20, 0x30});
  // This count is one less than the words relocated: with 2, the words at 0, 4 and 8 gain the base
  // and the one at 12 keeps 0x30. The directory's count, by contrast, is the exact number.
  poke32(kRelocationCount, 2);
  poke32(kRelocationBase, kBase);
  poke8(kRelocationDone, 0);
  const Result r = run(func_8802cc14);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(peek32(kBase), kBase);
  EXPECT_EQ(peek32(kBase + 8), kBase + 0x20);
  EXPECT_EQ(peek32(kBase + 12), 0x30u);
  EXPECT_EQ(peek8(kRelocationDone), 1);
  EXPECT_EQ(reg(R::a3), 0u);
  EXPECT_EQ(reg32(R::t0), kBase);
  EXPECT_EQ(reg32(R::t1), kBase + 12);
  EXPECT_EQ(reg32(R::t2), kBase + 0x20);
}

}  // namespace
