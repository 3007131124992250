// The board's register map: access sizes and byte lanes, latches, unmapped addresses, the boot
// ROM window with its tail, the catch-up that every access performs, the video trace and the
// board's copy semantics.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/board/board_rig.h"

namespace vt::test {
namespace {

TEST(RegisterMap, ReadsBySizeAndLane) {
  BoardRig rig;
  rig.board.input_words[0] = 0x44332211;
  rig.board.input_words[1] = 0x88776655;
  // Lanes are little-endian: the byte at 0x10000081 is bits 8-15 of the word, 0x22. Unmapped
  // addresses read as ones at the width asked for. An 8-byte read joins two words, and the half
  // that is unmapped is filled with ones.
  const struct {
    u32 address;
    int size;
    u64 expected;
  } kCases[] = {
      {0x10000080, 4, 0x44332211},         {0x10000080, 1, 0x11},
      {0x10000081, 1, 0x22},               {0x10000083, 1, 0x44},
      {0x10000080, 2, 0x2211},             {0x10000082, 2, 0x4433},
      {0x10000080, 8, 0xffffffff44332211}, {0x10000088, 4, 0x88776655},
      {0x1000008a, 2, 0x8877},             {0x10000084, 4, 0xffffffff},
      {0x10000098, 4, 0xffffffff},         {0x100000a0, 4, 0xffffffff},
      {0x100000b0, 4, 0xffffffff},         {0x10000000, 4, 0xffffffff},
      {0x10000000, 1, 0xff},               {0x10000000, 8, 0xffffffffffffffff},
      {0x10000090, 4, 0xffffffff},  // no sound board
      {0x00080000, 2, 0xffff},             {0x1fbffffc, 4, 0xffffffff},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(rig.board.read(rig.ctx, c.address, c.size), c.expected)
        << std::hex << c.address << " size " << c.size;
  }
  // Set after the table, whose 0x100000a0 entry relies on the switches still being all ones.
  rig.board.dip_switches = 0x12345678;
  EXPECT_EQ(rig.r32(kRegDipSwitches), 0x12345678u);
  EXPECT_EQ(rig.board.read(rig.ctx, 0x10000088, 8), 0xffffffff88776655u) << "0x1000008c is unmapped";
}

TEST(RegisterMap, LatchWritesReplaceOnlyTheirLanes) {
  const struct {
    u32 address;
    int size;
    u64 value;
    // A pointer to member lets each row name the latch it expects to change.
    u32 VorthBoard::*latch;
    u32 expected;
  } kCases[] = {
      {0x10000080, 4, 0xcafef00d, &VorthBoard::video_control, 0xcafef00d},
      {0x10000082, 2, 0xabcd, &VorthBoard::video_control, 0xabcd3344},
      {0x10000080, 2, 0xabcd, &VorthBoard::video_control, 0x1122abcd},
      {0x10000081, 1, 0x5a, &VorthBoard::video_control, 0x11225a44},
      {0x10000083, 1, 0x15a, &VorthBoard::video_control, 0x5a223344},  // only the low byte counts
      {0x10000080, 8, 0x123456789abcdef0, &VorthBoard::video_control, 0x9abcdef0},
      {0x10000088, 1, 0x01, &VorthBoard::sound_reset, 0x11223301},
      {0x10000090, 2, 0xffff, &VorthBoard::sound_control, 0x1122ffff},
      {0x1000009b, 1, 0x00, &VorthBoard::sound_data, 0x00223344},
      {0x10000098, 8, 0xffffffff00000007, &VorthBoard::sound_data, 0x00000007},
  };
  for (const auto& c : kCases) {
    BoardRig rig;
    // Four different bytes show which lanes were replaced: 0xabcd written at 0x10000082 lands in
    // the upper half and leaves 0x3344.
    rig.board.*c.latch = 0x11223344;
    rig.board.write(rig.ctx, c.address, c.size, c.value);
    EXPECT_EQ(rig.board.*c.latch, c.expected) << std::hex << c.address << " size " << c.size;
  }
}

TEST(RegisterMap, ReadOnlyAndUnmappedAddressesIgnoreWrites) {
  BoardRig rig(make_disk(1), {1, 2, 3, 4});
  const VorthBoard before = rig.board;
  // Zero is written because the switches, the ROM bytes and the disk's status and sector registers
  // all start as something else, so a write that got through would show.
  for (const u32 address : {0x100000a0u, 0x100000b0u, 0x10000000u, 0x10000084u, 0x1fc00000u,
                            0x00080000u, 0x10000140u, 0x10000168u}) {
    rig.w32(address, 0);
  }
  EXPECT_EQ(rig.board.dip_switches, 0xffffffffu);
  EXPECT_EQ(rig.board.boot_rom, before.boot_rom);
  EXPECT_EQ(rig.board.video_control, 0u);
  EXPECT_EQ(rig.board.ide.regs.status, before.ide.regs.status);
  EXPECT_EQ(rig.board.ide.regs.sector, before.ide.regs.sector);
  EXPECT_EQ(rig.board.ide.regs.device_control, before.ide.regs.device_control);
}

TEST(RegisterMap, IdeRegistersTakeTheLaneShiftedValueCutTo16Bits) {
  BoardRig rig;
  // The value is first cut to 0x5678, and the byte-wide register then keeps 0x78.
  rig.w32(kIdeSector, 0x12345678);
  EXPECT_EQ(rig.board.ide.regs.sector, 0x78);
  // Both words of an 8-byte slot address the same register.
  rig.board.write(rig.ctx, kIdeSector + 4, 4, 0x21);
  EXPECT_EQ(rig.board.ide.regs.sector, 0x21);
  EXPECT_EQ(rig.r32(kIdeSector + 4), 0x21u);
  // A byte at lane 1 arrives shifted into bits 8-15: the byte register keeps bits 0-7, zero.
  rig.board.write(rig.ctx, kIdeSectorCount + 1, 1, 0x07);
  EXPECT_EQ(rig.board.ide.regs.sector_count, 0);
  rig.board.write(rig.ctx, kIdeCylinderLow, 2, 0xbeef);
  EXPECT_EQ(rig.board.ide.regs.cylinder_low, 0xef);
  EXPECT_EQ(rig.board.read(rig.ctx, kIdeCylinderLow + 1, 1), 0u);
}

TEST(RegisterMap, StatusReadsAndInterruptClearing) {
  BoardRig rig;
  // This command completes at once, which makes it a quick way to raise the interrupt without
  // moving time.
  rig.w32(kIdeStatusCommand, 0xf9);
  ASSERT_TRUE(rig.disk_line());
  EXPECT_EQ(rig.r32(kIdeAltStatus), 0x50u);
  EXPECT_EQ(rig.board.read(rig.ctx, kIdeAltStatus, 1), 0x50u);
  EXPECT_TRUE(rig.disk_line()) << "0x10000170 leaves the interrupt";
  EXPECT_EQ(rig.board.read(rig.ctx, kIdeStatusCommand + 4, 4), 0x50u);
  EXPECT_FALSE(rig.disk_line()) << "0x1000013c is the status register too";

  rig.w32(kIdeStatusCommand, 0xf9);
  // Lane 1 of the status 0x50 holds 0, yet the access counts as a status read and acknowledges the
  // interrupt.
  EXPECT_EQ(rig.board.read(rig.ctx, kIdeStatusCommand + 1, 1), 0u);
  EXPECT_FALSE(rig.disk_line()) << "any read of the status register clears the interrupt";
}

TEST(RegisterMap, EveryAccessCatchesUpTheDisk) {
  for (const u32 address : {0x10000000u, 0x100000a0u, 0x10000080u, 0x1fc00000u, 0x20000000u}) {
    for (const bool is_write : {false, true}) {
      // Four ROM bytes are supplied so that 0x1fc00000 is a mapped address in this test.
      BoardRig rig({}, {0, 0, 0, 0});
      rig.w32(kIdeStatusCommand, 0xec);
      rig.ctx.cycles = 999;
      if (is_write) rig.w32(address, 0); else rig.r32(address);
      // The disk is inspected through its fields, because a register read would itself catch it
      // up. For the ROM address, 999 also shows that the catch-up comes before the read's own 128
      // cycles are charged.
      EXPECT_EQ(rig.board.ide.now_cycle, 999u);
      EXPECT_EQ(rig.board.ide.regs.status, 0x90) << std::hex << address;
      // Assigned, not added: a ROM read has already moved the clock to 1127, and the completion
      // must be tested at exactly 1000.
      rig.ctx.cycles = 1000;
      if (is_write) rig.w32(address, 0); else rig.r32(address);
      EXPECT_EQ(rig.board.ide.now_cycle, 1000u);
      EXPECT_EQ(rig.board.ide.regs.status, 0x58) << std::hex << address;
      EXPECT_TRUE(rig.disk_line()) << std::hex << address;
    }
  }
}

TEST(RegisterMap, BootRomWordsCostCyclesAndEndAtTheImage) {
  BoardRig rig({}, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  rig.ctx.cycles = 1000;
  EXPECT_EQ(rig.r32(kBootRomBase), 0x44332211u);
  EXPECT_EQ(rig.ctx.cycles, 1128u);
  // Eight bytes are two ROM words and cost 2 * 128 cycles. The 2-byte and 1-byte reads below cost
  // a full 128 each, which takes the clock from 1384 to 1640.
  EXPECT_EQ(rig.board.read(rig.ctx, kBootRomBase, 8), 0x8877665544332211u);
  EXPECT_EQ(rig.ctx.cycles, 1384u);
  EXPECT_EQ(rig.board.read(rig.ctx, kBootRomBase + 6, 2), 0x8877u);
  EXPECT_EQ(rig.board.read(rig.ctx, kBootRomBase + 5, 1), 0x66u);
  EXPECT_EQ(rig.ctx.cycles, 1640u);
  EXPECT_EQ(rig.r32(kBootRomBase + 8), 0xffffffffu);
  EXPECT_EQ(rig.ctx.cycles, 1640u) << "beyond the image is unmapped and free";
}

TEST(RegisterMap, BootRomTailIsPaddedWithOnes) {
  const std::vector<u8> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  // Byte n holds n + 1, so a word shows directly which bytes came from the image and which are
  // padding.
  const struct {
    std::size_t size;
    u32 address;
    u32 expected;
    u64 cycles;
  } kCases[] = {
      {5, kBootRomBase + 4, 0xffffff05, 128}, {6, kBootRomBase + 4, 0xffff0605, 128},
      {7, kBootRomBase + 4, 0xff070605, 128}, {8, kBootRomBase + 4, 0x08070605, 128},
      {7, kBootRomBase + 7, 0xff070605, 128},  // a byte read of the missing last byte
      {1, kBootRomBase, 0xffffff01, 128},     {4, kBootRomBase + 4, 0xffffffff, 0},
      {0, kBootRomBase, 0xffffffff, 0},
  };
  for (const auto& c : kCases) {
    // An exactly sized heap block: reading past it is caught by the address sanitizer.
    BoardRig rig({}, std::vector<u8>(bytes.begin(), bytes.begin() + c.size));
    // The word read uses the aligned address; the unaligned one is kept for the byte read at the
    // end of the loop.
    const u32 word = rig.r32(c.address & ~3u);
    EXPECT_EQ(word, c.expected) << "size " << c.size;
    // Must come before the byte read, which charges cycles of its own when the word is mapped.
    EXPECT_EQ(rig.ctx.cycles, c.cycles) << "size " << c.size;
    // The expected byte is cut from the padded word: for 7 bytes at offset 7 it is 0xff070605 >>
    // 24 = 0xff.
    EXPECT_EQ(rig.board.read(rig.ctx, c.address, 1), (c.expected >> (8 * (c.address & 3))) & 0xff);
  }
}

TEST(RegisterMap, VideoTraceLine) {
  BoardRig traced;
  traced.board.trace.kinds |= BoardTrace::kVideoControl;
  BoardRig quiet;
  traced.ctx.cycles = 123;
  quiet.ctx.cycles = 123;
  testing::internal::CaptureStderr();
  // 4 written to the upper half is traced at its place in the word, 0x40000. The time appears as
  // 1230 for cycle 123.
  traced.w16(kRegInput0Video + 2, 0x4);
  traced.w32(kRegInput0Video, 0xdeadbeef);
  // Neither this write to another latch nor the one on the quiet board may add a line to the exact
  // output expected below.
  traced.w32(kRegInput1SoundReset, 1);
  quiet.w32(kRegInput0Video, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[vram] 1230 40000\n[vram] 1230 deadbeef\n");
}

TEST(BoardCopy, IsIndependentExceptForTheSoundBoard) {
  BoardRig rig(make_disk(4), {9, 8, 7, 6});
  auto* shared = reinterpret_cast<Sbd*>(std::uintptr_t{0x1000});  // only compared, never used
  rig.board.sound_board = shared;
  int live_calls = 0;
  // The counter lives inside the callable, so a copy of the board gets its own, while live_calls
  // is a reference shared by all copies.
  rig.board.frame_callback = [counter = 0, &live_calls](Context&, u64) mutable {
    live_calls = ++counter;
  };
  rig.w32(kIdeDriveHead, 0x40);
  rig.w32(kIdeSector, 1);
  rig.w32(kIdeStatusCommand, 0x20);

  std::unique_ptr<VorthBoard> copy;
  {
    // A copy that outlives its original holds nothing of it.
    VorthBoard original = rig.board;
    // Copied twice, with the middle board destroyed at the end of the block, so a pointer back
    // into it would be left dangling.
    copy = std::make_unique<VorthBoard>(original);
  }
  EXPECT_EQ(copy->sound_board, shared);

  // Complete the read and write sector 2 on the copy only.
  Context other;
  // A separate context gives the copy its own clock. At 40 its read is ready, while the live
  // board's clock stays at 0.
  other.cycles = 40;
  EXPECT_EQ(copy->read(other, kIdeStatusCommand, 4), 0x58u);
  EXPECT_EQ(copy->read(other, kIdeData, 2), disk_word(1, 0));
  // The copied drive/head value 0x40 keeps LBA mode on, so this alone addresses sector 3.
  copy->write(other, kIdeSector, 4, 3);
  copy->write(other, kIdeStatusCommand, 4, 0x30);
  for (int i = 0; i < 256; ++i) copy->write(other, kIdeData, 2, 0xaaaa);
  copy->input_words[0] = 0;
  copy->boot_rom[0] = 0;
  // The sector is stored and recorded with its 256th word; the 10,000 cycles until the interrupt
  // need not pass.
  EXPECT_EQ(copy->ide.written_lbas, std::vector<u32>{3});
  EXPECT_EQ(copy->ide.image[3 * 512], 0xaa);

  EXPECT_EQ(rig.board.ide.image[3 * 512], static_cast<u8>(disk_word(3, 0)));
  EXPECT_TRUE(rig.board.ide.written_lbas.empty());
  EXPECT_EQ(rig.board.ide.sectors_written, 0u);
  EXPECT_EQ(rig.board.input_words[0], 0xffffffffu);
  EXPECT_EQ(rig.board.boot_rom[0], 9);
  EXPECT_EQ(rig.board.ide.regs.status, 0x90) << "the live board's read is still seeking";
  EXPECT_EQ(rig.board.ide.pending, IdeDisk::Pending::read_ready);

  // Each board holds its own callable.
  copy->frame_callback(other, 1);
  copy->frame_callback(other, 2);
  rig.board.frame_callback(rig.ctx, 1);
  // The copy's counter has reached 2, but the live board's starts from 0 and writes 1 last. A
  // shared counter would have given 3.
  EXPECT_EQ(live_calls, 1);

  // Assigning the copy back rolls the disk and its record back with it.
  const std::vector<u8> saved_disk = rig.board.ide.image;
  VorthBoard saved = rig.board;
  // The live board first takes over the copy's written disk, then gets its saved state back. That
  // the record empties again shows assignment replaces it and does not merge.
  rig.board = *copy;
  EXPECT_EQ(rig.board.ide.written_lbas, std::vector<u32>{3});
  rig.board = saved;
  EXPECT_EQ(rig.board.ide.image, saved_disk);
  EXPECT_TRUE(rig.board.ide.written_lbas.empty());
  EXPECT_EQ(rig.board.sound_board, shared);
}

TEST(BoardConstruction, InitialValues) {
  std::vector<u8> disk = make_disk(2);
  // The address is taken before the move; finding it again in the board proves that the buffer
  // itself changed hands.
  const u8* disk_bytes = disk.data();
  VorthBoard board(std::move(disk), {1, 2});
  EXPECT_EQ(board.ide.image.data(), disk_bytes) << "the image is moved in, not copied";
  EXPECT_FALSE(board.frame_callback);
  EXPECT_EQ(board.sound_board, nullptr);
  EXPECT_EQ(board.input_words[0], 0xffffffffu);
  EXPECT_EQ(board.input_words[1], 0xffffffffu);
  EXPECT_EQ(board.dip_switches, 0xffffffffu);
  EXPECT_EQ(board.next_frame_cycle, 1'559'040u);
  EXPECT_EQ(board.vblank_offset, 0u);
  // The registers start with the same values that a soft reset gives them, and with the idle
  // status 0x50.
  EXPECT_EQ(board.ide.regs.error, 1);
  EXPECT_EQ(board.ide.regs.sector_count, 1);
  EXPECT_EQ(board.ide.regs.sector, 1);
  EXPECT_EQ(board.ide.regs.status, 0x50);
  EXPECT_EQ(board.ide.heads, 13u);
  EXPECT_EQ(board.ide.sectors_per_track, 47u);
  EXPECT_EQ(board.ide.pending, IdeDisk::Pending::none);
  EXPECT_EQ(board.ide.transfer, IdeDisk::kNoTransfer);
  EXPECT_EQ(board.trace.kinds, BoardTrace::kUnsupported) << "only unknown disk commands are said";
  EXPECT_EQ(board.ide.identify_data[0], 0x045a);
}

}  // namespace
}  // namespace vt::test
