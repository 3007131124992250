// The IDE disk driven through the register map: whole command sequences as the game's driver
// issues them, the exact status and interrupt timing, the write record, and the edges (soft
// reset, device 1, unsupported commands, sectors beyond the image, buffer overruns).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/board/board_rig.h"

namespace vt::test {
namespace {

// The game's disk driver as the board sees it: cylinder/head/sector addressing with its own
// geometry of 40 sectors per track and 14 heads, 32-bit task-file stores, 16-bit data accesses,
// and waits that poll once every 7 guest cycles.
class Driver {
 public:
  explicit Driver(BoardRig& rig) : rig_(rig) {}

  // Every wait steps in units of 7 cycles, so an event is noticed up to 6 cycles after it falls
  // due. Tests that need the exact cycle set ctx.cycles themselves instead of going through the
  // driver.
  static constexpr u64 kPass = 7;
  // Counted in passes, not cycles: 38,141,952 passes of 7 cycles let a wait run for about 267
  // million guest cycles before it fails.
  static constexpr u64 kPollLimit = 0x2460000;

  // Busy (0x80) must be clear and ready (0x40) set. Polling the alternate status matters, because
  // a read of the main status register would also drop a standing interrupt.
  void wait_ready() { poll([&] { return (rig_.alt_status() & 0xc0) == 0x40; }); }
  // Busy clear and data request (0x08) set. Write commands use this before each sector, since the
  // disk takes data words only while it asks for them.
  void wait_data_request() { poll([&] { return (rig_.alt_status() & 0x88) == 0x08; }); }
  // Waits for the disk's interrupt line, then reads the status, which clears it.
  u32 wait_interrupt() {
    // The line must be up before the status is read: that read acknowledges the interrupt, and the
    // value returned is then the one that belongs to this completion.
    poll([&] { return rig_.disk_line(); });
    return rig_.status();
  }

  // Splits a linear sector number by the 40 x 14 geometry, so init() must have run or the disk
  // will translate it differently. Sector 1679 gives q = 41 and goes out as sector 40, cylinder 2,
  // head 13. The sector register counts from 1, cylinders and heads from 0.
  void program(u32 sector, u32 count) {
    const u32 q = sector / 40;
    // A batch of 256 goes out as 0, which the disk takes as 256 sectors.
    rig_.w32(kIdeSectorCount, count & 0xff);
    rig_.w32(kIdeSector, sector % 40 + 1);
    rig_.w32(kIdeCylinderLow, (q / 14) & 0xff);
    rig_.w32(kIdeCylinderHigh, (q / 14) >> 8);
    // q % 14 is at most 13, so bit 6 (LBA mode) and bit 4 (device 1) stay clear and the command
    // goes to device 0 in cylinder/head/sector form.
    rig_.w32(kIdeDriveHead, q % 14);
  }

  // INITIALIZE DEVICE PARAMETERS to 40 sectors per track and 14 heads; returns the final status.
  u32 init() {
    wait_ready();
    // A write to this address reaches the device control register. The value 8 leaves the soft
    // reset bit (0x04) clear, so nothing is reset here.
    rig_.w32(kIdeAltStatus, 8);
    rig_.w32(kIdeSectorCount, 40);
    // The head field holds the highest head number, not the count: 13 stands for 14 heads.
    rig_.w32(kIdeDriveHead, 13);
    rig_.w32(kIdeStatusCommand, 0x91);
    return wait_interrupt();
  }

  // Reads `count` sectors: count mod 256 first, then commands of 256 (a sector count of 0).
  std::vector<u16> read(u32 sector, u32 count, std::vector<u32>* statuses = nullptr) {
    std::vector<u16> words;
    u32 batch = count % 256;
    // A multiple of 256 has no short first command. A count of 300 becomes 44 + 256, and 256
    // becomes a single command. A count of 0 skips the loop below and returns no words.
    if (batch == 0) batch = 256;
    while (count > 0) {
      wait_ready();
      program(sector, batch);
      rig_.w32(kIdeStatusCommand, 0x20);
      for (u32 k = 0; k < batch; ++k) {
        // Each sector raises its own interrupt, so the wait sits inside the sector loop. The data
        // words may be taken only after it, as the disk is busy until the sector is in its buffer.
        const u32 status = wait_interrupt();
        if (statuses != nullptr) statuses->push_back(status);
        for (int i = 0; i < 256; ++i) words.push_back(static_cast<u16>(rig_.r16(kIdeData)));
      }
      sector += batch;
      count -= batch;
      batch = 256;
    }
    return words;
  }

  // Writes whole sectors from `words` (256 per sector) with one command; returns the final status.
  u32 write(u32 sector, const std::vector<u16>& words) {
    // One command carries 1 to 256 sectors, so `words` must hold that many. Words after the last
    // full 256 are dropped by the division.
    const u32 count = static_cast<u32>(words.size() / 256);
    wait_ready();
    program(sector, count);
    rig_.w32(kIdeStatusCommand, 0x30);
    u32 status = 0;
    for (u32 k = 0; k < count; ++k) {
      // The first sector is requested as soon as the command is written, a later one when the
      // sector before it completes. The interrupt after the 256 words reports that completion, and
      // the last one's status is returned.
      wait_data_request();
      for (int i = 0; i < 256; ++i) rig_.w16(kIdeData, words[k * 256 + i]);
      status = wait_interrupt();
    }
    return status;
  }

 private:
  // Tests the condition before moving time, so a wait that is already satisfied costs no guest
  // cycles. advance() runs the board's update when an event has come due, which is what lets the
  // condition change.
  template <typename Pred>
  void poll(Pred done) {
    for (u64 pass = 0; pass < kPollLimit; ++pass) {
      if (done()) return;
      rig_.advance(kPass);
    }
    // ADD_FAILURE does not stop the test: the driver carries on after a wait that gave up, and
    // later checks may fail as a consequence.
    ADD_FAILURE() << "the driver's wait gave up at cycle " << rig_.ctx.cycles;
  }

  BoardRig& rig_;
};

// The expected contents of one sector as make_disk() lays it down, for comparing a whole sector at
// once.
std::vector<u16> sector_words(u32 sector) {
  std::vector<u16> words(256);
  for (u32 i = 0; i < 256; ++i) words[i] = disk_word(sector, i);
  return words;
}

// Image words are stored low byte first. The caller must keep byte + 1 inside the image, as there
// is no range check.
u16 image_word(const VorthBoard& board, std::size_t byte) {
  return static_cast<u16>(board.ide.image[byte] | (board.ide.image[byte + 1] << 8));
}

// ATA text: two characters a word, the first in the high byte.
std::string ata_text(const std::vector<u16>& words, int first, int count) {
  // The word 0x5354 yields "ST", the reverse of the byte order that image_word() uses.
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += static_cast<char>(words[i] >> 8);
    text += static_cast<char>(words[i] & 0xff);
  }
  return text;
}

TEST(IdeDisk, IdentifyAnswersTheDrivesDescription) {
  BoardRig rig;
  // A start other than 0 shows that the 1000-cycle delay counts from the command write. Time is
  // set directly, without an update, because the next register read brings the disk up to date.
  rig.ctx.cycles = 5000;
  rig.w32(kIdeStatusCommand, 0xec);
  // 0x90 is busy plus seek complete. At 6000 it turns into 0x58: ready, seek complete and data
  // request.
  EXPECT_EQ(rig.alt_status(), 0x90u);
  rig.ctx.cycles = 5999;
  EXPECT_EQ(rig.alt_status(), 0x90u);
  EXPECT_FALSE(rig.disk_line());
  rig.ctx.cycles = 6000;
  EXPECT_EQ(rig.alt_status(), 0x58u);
  EXPECT_TRUE(rig.disk_line()) << "the alternate status leaves the interrupt standing";
  EXPECT_EQ(rig.status(), 0x58u);
  EXPECT_FALSE(rig.disk_line()) << "the status register clears the interrupt";

  std::vector<u16> id;
  for (int i = 0; i < 256; ++i) {
    // With 255 words taken the data phase must still be open. It is the read of the last word that
    // closes it.
    if (i == 255) {
      EXPECT_EQ(rig.alt_status(), 0x58u);
    }
    id.push_back(static_cast<u16>(rig.r16(kIdeData)));
  }
  EXPECT_EQ(rig.alt_status(), 0x50u) << "the 256th word ends the data phase";
  EXPECT_EQ(rig.r16(kIdeData), 0xffffu);
  EXPECT_FALSE(rig.disk_line());

  // The geometry and capacity words agree with each other: 419 cylinders x 13 heads x 47 sectors =
  // 256,009 = 0x0003e809, held low word first in words 57-58 and again in 60-61.
  const struct {
    int word;
    u16 value;
  } kWords[] = {{0, 0x045a},  {1, 419},     {2, 0},       {3, 13},      {6, 47},      {22, 4},
                {47, 0x8010}, {49, 0x0f03}, {51, 2},      {52, 2},      {53, 3},      {54, 419},
                {55, 13},     {56, 47},     {57, 0xe809}, {58, 0x0003}, {60, 0xe809}, {61, 0x0003},
                {62, 7},      {63, 0x0407}, {64, 3},      {65, 120},    {66, 120},    {67, 333},
                {68, 120},    {69, 0},      {255, 0}};
  for (const auto& w : kWords) EXPECT_EQ(id[w.word], w.value) << "word " << w.word;
  EXPECT_EQ(ata_text(id, 10, 10), std::string(20, '0'));
  EXPECT_EQ(ata_text(id, 23, 4), "1.0     ");
  EXPECT_EQ(ata_text(id, 27, 20), "ST9150AG" + std::string(32, ' '));
  // Pins the byte order without going through ata_text(), so a swap made both there and in the
  // disk would still be caught.
  EXPECT_EQ(id[27], 0x5354);
  // The error register starts out as 1; accepting a command clears it.
  EXPECT_EQ(rig.r32(kIdeError), 0u);
}

TEST(IdeDisk, DriverInitialisesAndReadsSectorsAcrossCommands) {
  BoardRig rig(make_disk(700));
  Driver driver(rig);
  EXPECT_EQ(driver.init(), 0x50u);
  EXPECT_EQ(rig.board.ide.sectors_per_track, 40u);
  EXPECT_EQ(rig.board.ide.heads, 14u);

  // 300 sectors: a command for 44, then one for 256 (a sector count of 0).
  std::vector<u32> statuses;
  // Sectors 300-599 cross both the boundary between the two commands and the cylinder boundary at
  // 560, so the address must carry on correctly over each.
  const std::vector<u16> words = driver.read(300, 300, &statuses);
  ASSERT_EQ(words.size(), 300u * 256);
  for (u32 k = 0; k < 300; ++k) {
    ASSERT_EQ(std::vector<u16>(words.begin() + k * 256, words.begin() + (k + 1) * 256),
              sector_words(300 + k))
        << "sector " << 300 + k;
  }
  EXPECT_EQ(statuses, std::vector<u32>(300, 0x58));
  EXPECT_EQ(rig.alt_status(), 0x50u);
  EXPECT_FALSE(rig.disk_line()) << "the last word of a read raises no interrupt";
  EXPECT_EQ(rig.board.ide.transfer, IdeDisk::kNoTransfer);
  // Cylinders are counted here in the programmed geometry of 40 x 14 = 560 sectors, which puts
  // sector 599 on cylinder 1.
  EXPECT_EQ(rig.board.ide.head_cylinder, 599u / 560) << "the heads follow the sectors read";

  // Sector 560 is cylinder 1, head 0, sector 1 and the image bytes from 286,720.
  const std::vector<u16> one = driver.read(560, 1);
  // Compared with the image bytes instead of disk_word(), which ties the sector number to its
  // place: 560 * 512 = 286,720, with the last word 510 bytes further on.
  EXPECT_EQ(one.front(), image_word(rig.board, 286720));
  EXPECT_EQ(one.back(), image_word(rig.board, 287230));
}

TEST(IdeDisk, ReadStatusSequenceWithSeekAndSectorTimes) {
  BoardRig rig(make_disk(1300));
  // LBA mode, sector 611 * 2: cylinder 2 of the drive's own geometry (13 heads x 47 sectors).
  rig.w32(kIdeSectorCount, 2);
  // 1222 is 0x4c6: 0xc6 goes into the sector register and 4 into the low cylinder register. Bit 6
  // of drive/head, set below, makes the disk join them as one linear number.
  rig.w32(kIdeSector, 1222 & 0xff);
  rig.w32(kIdeCylinderLow, 1222 >> 8);
  rig.w32(kIdeCylinderHigh, 0);
  rig.w32(kIdeDriveHead, 0x40);
  const u64 t = 100'000;
  // Two cylinders from 0: 2,600,000 / 419 is 6205 in integers, plus the fixed 130,000 makes
  // 136,205 cycles.
  const u64 seek = 2 * 1'300'000 / 419 + 130'000;
  rig.ctx.cycles = t;
  rig.w32(kIdeStatusCommand, 0x20);
  EXPECT_EQ(rig.board.next_event(rig.ctx), t + seek);
  rig.ctx.cycles = t + seek - 1;
  EXPECT_EQ(rig.alt_status(), 0x90u);
  rig.ctx.cycles = t + seek;
  EXPECT_EQ(rig.alt_status(), 0x58u);
  EXPECT_TRUE(rig.disk_line());
  EXPECT_EQ(rig.status(), 0x58u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rig.r16(kIdeData), disk_word(1222, i));

  // The next sector costs 40 cycles, and the interrupt of the first is gone.
  const u64 u = rig.ctx.cycles;
  EXPECT_EQ(rig.alt_status(), 0x90u);
  EXPECT_FALSE(rig.disk_line());
  rig.ctx.cycles = u + 39;
  EXPECT_EQ(rig.alt_status(), 0x90u);
  rig.ctx.cycles = u + 40;
  EXPECT_EQ(rig.alt_status(), 0x58u);
  EXPECT_TRUE(rig.disk_line());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rig.r16(kIdeData), disk_word(1223, i));
  EXPECT_EQ(rig.alt_status(), 0x50u);
  EXPECT_EQ(rig.board.ide.pending, IdeDisk::Pending::none);
}

// A seek costs distance * 1,300,000 / 419 + 130,000 cycles in either direction, and a target on
// the current cylinder costs just 40. The product comes before the division: 418 cylinders give
// 1,296,897, where 418 times the rounded 3102 would give 1,296,636. The 2000 case lies beyond the
// drive's 419 cylinders and still follows the formula.
TEST(IdeDisk, SeekTimeGrowsWithCylinderDistance) {
  const struct {
    u32 from, to;
    u64 delay;
  } kCases[] = {
      {0, 0, 40},           {7, 7, 40},          {0, 1, 133'102},     {1, 0, 133'102},
      {0, 418, 1'426'897},  {418, 0, 1'426'897}, {10, 13, 139'307},   {0, 2000, 6'335'250},
  };
  for (const auto& c : kCases) {
    BoardRig rig(make_disk(16));
    // The starting cylinder is planted directly, which avoids a first command whose own seek would
    // have to be waited out.
    rig.board.ide.head_cylinder = c.from;
    // 13 * 47 = 611 sectors make a cylinder. For cylinder 2000 this is 1,222,005, or 0x12a575,
    // which needs the high cylinder register as well. It is also far outside the 16-sector image,
    // yet the read completes.
    const u32 lba = c.to * 13 * 47 + 5;  // any sector of the target cylinder
    rig.w32(kIdeSector, lba & 0xff);
    rig.w32(kIdeCylinderLow, (lba >> 8) & 0xff);
    rig.w32(kIdeCylinderHigh, (lba >> 16) & 0xff);
    rig.w32(kIdeDriveHead, 0x40 | (lba >> 24));
    rig.ctx.cycles = 1000;
    rig.w32(kIdeStatusCommand, 0x20);
    rig.ctx.cycles = 1000 + c.delay - 1;
    EXPECT_EQ(rig.alt_status(), 0x90u) << c.from << " -> " << c.to;
    rig.ctx.cycles = 1000 + c.delay;
    EXPECT_EQ(rig.alt_status(), 0x58u) << c.from << " -> " << c.to;
    EXPECT_EQ(rig.board.ide.head_cylinder, c.to);
  }
}

TEST(IdeDisk, CylinderHeadSectorTranslationFollowsTheProgrammedGeometry) {
  BoardRig rig;
  Driver driver(rig);
  // The expected value is (cylinder * heads + head) * sectors + sector - 1. With 14 heads and 40
  // sectors, cylinder 300, head 5, sector 7 gives 4205 * 40 + 6 = 168,206. Sector 0 at the origin
  // gives -1, which wraps to 0xffffffff.
  const struct {
    bool initialised;
    u32 cylinder, drive_head, sector;
    u32 lba;
  } kCases[] = {
      {true, 0, 0, 1, 0},           {true, 1, 0, 1, 560},           {true, 0, 1, 1, 40},
      {true, 2, 13, 40, 1679},      {true, 300, 5, 7, 168'206},     {true, 0, 0, 0, 0xffffffff},
      {false, 1, 0, 1, 611},        {false, 0, 12, 47, 610},
      // LBA mode: drive/head bits 0-3 are bits 24-27 of the sector number.
      {false, 0x1234, 0x45, 0x56, 0x05123456}, {true, 0x00ff, 0x4f, 0x00, 0x0f00ff00},
  };
  for (const auto& c : kCases) {
    if (c.initialised) {
      rig.board.ide.regs.drive_head = 0;
      driver.init();
    } else {
      // One board serves all cases, so the drive's own geometry has to be put back after an
      // earlier case has programmed 14 x 40.
      rig.board.ide.heads = 13;
      rig.board.ide.sectors_per_track = 47;
    }
    rig.w32(kIdeCylinderLow, c.cylinder & 0xff);
    rig.w32(kIdeCylinderHigh, c.cylinder >> 8);
    rig.w32(kIdeDriveHead, c.drive_head);
    rig.w32(kIdeSector, c.sector);
    // lba() works from the registers and the current geometry alone; no command is issued here.
    EXPECT_EQ(rig.board.ide.lba(), c.lba) << "cylinder " << c.cylinder << " head/drive "
                                          << c.drive_head << " sector " << c.sector;
    // Bits 7 and 5 read back as ones whatever was written: 0x45 comes back as 0xe5.
    EXPECT_EQ(rig.r32(kIdeDriveHead), c.drive_head | 0xa0u);
  }
}

TEST(IdeDisk, InitializeDeviceParametersTakesCountZeroAs256) {
  BoardRig rig;
  rig.w32(kIdeSectorCount, 0);
  rig.w32(kIdeDriveHead, 0x0f);
  rig.w32(kIdeStatusCommand, 0x91);
  // Checked before time moves: the new geometry takes effect with the command write, while the
  // completion and its status follow 1000 cycles later.
  EXPECT_EQ(rig.board.ide.sectors_per_track, 256u);
  EXPECT_EQ(rig.board.ide.heads, 16u);
  rig.ctx.cycles = 1000;
  EXPECT_EQ(rig.status(), 0x50u);
  EXPECT_EQ(rig.board.ide.identify_data[3], 13) << "the drive's description stays as built";
}

TEST(IdeDisk, DriverWritesSectorsAndRecordsThem) {
  BoardRig rig(make_disk(40));
  Driver driver(rig);
  driver.init();
  std::vector<u16> words(2 * 256);
  // A pattern unlike disk_word(), so sectors left unwritten can be told from written ones.
  for (u32 i = 0; i < words.size(); ++i) words[i] = static_cast<u16>(0xa000 + i * 7);

  // The status sequence of a two-sector write, checked at each step.
  driver.wait_ready();
  driver.program(17, 2);
  rig.w32(kIdeStatusCommand, 0x30);
  EXPECT_EQ(rig.alt_status(), 0x58u) << "a write asks for data at once";
  EXPECT_FALSE(rig.disk_line());
  for (u32 k = 0; k < 2; ++k) {
    for (int i = 0; i < 256; ++i) rig.w16(kIdeData, words[k * 256 + i]);
    // The 10,000 cycles of a sector write count from its 256th word, not from the command.
    const u64 t = rig.ctx.cycles;
    EXPECT_EQ(rig.alt_status(), 0x90u);
    rig.ctx.cycles = t + 9'999;
    EXPECT_EQ(rig.alt_status(), 0x90u);
    rig.ctx.cycles = t + 10'000;
    // After the first sector the disk asks for the next one (0x58); after the last it goes idle
    // (0x50). Both raise the interrupt.
    EXPECT_EQ(rig.alt_status(), k == 0 ? 0x58u : 0x50u) << "sector " << k;
    EXPECT_TRUE(rig.disk_line());
    EXPECT_EQ(rig.status(), k == 0 ? 0x58u : 0x50u);
  }
  EXPECT_EQ(rig.board.ide.transfer, IdeDisk::kNoTransfer);
  for (u32 i = 0; i < words.size(); ++i) {
    ASSERT_EQ(image_word(rig.board, 17 * 512 + 2 * i), words[i]) << "word " << i;
  }
  // The last word before sector 17 and the first word after sector 18 must be untouched.
  EXPECT_EQ(image_word(rig.board, 16 * 512 + 510), disk_word(16, 255));
  EXPECT_EQ(image_word(rig.board, 19 * 512), disk_word(19, 0));
  EXPECT_EQ(driver.read(17, 2), words);

  // The game writes every sector twice: each counts, each number is recorded once, ascending.
  const std::vector<u16> sector(256, 0x1234);
  driver.write(3, sector);
  driver.write(3, sector);
  driver.write(18, sector);
  EXPECT_EQ(driver.write(0, sector), 0x50u);
  EXPECT_EQ(rig.board.ide.written_lbas, (std::vector<u32>{0, 3, 17, 18}));
  // The two sectors of the first command and the four single writes make six, although 3 and 18
  // were each written twice and appear once in the list.
  EXPECT_EQ(rig.board.ide.sectors_written, 6u);
}

TEST(IdeDisk, DataRegisterOutsideItsPhase) {
  BoardRig rig(make_disk(4));
  EXPECT_EQ(rig.r16(kIdeData), 0xffffu) << "no data phase";
  rig.w16(kIdeData, 0x1111);
  EXPECT_EQ(rig.board.ide.sector_buffer[0], 0) << "a data write outside a data-out phase is ignored";
  EXPECT_EQ(rig.board.ide.buffer_index, 0);

  // During a read the data register gives nothing to write into.
  rig.w32(kIdeDriveHead, 0x40);
  rig.w32(kIdeSector, 1);
  rig.w32(kIdeStatusCommand, 0x20);
  // The target shares cylinder 0 with the heads, so the sector is ready after 40 cycles without a
  // seek.
  rig.ctx.cycles = 40;
  EXPECT_EQ(rig.status(), 0x58u);
  rig.w16(kIdeData, 0x2222);
  // Getting word 0 shows that the stray write neither changed the buffer nor moved its index.
  EXPECT_EQ(rig.r16(kIdeData), disk_word(1, 0));
}

TEST(IdeDisk, DataReadsPastTheBufferStayInsideIt) {
  BoardRig rig(make_disk(8));
  // IDENTIFY read to its end leaves the buffer index at 256; a READ does not reset it.
  rig.w32(kIdeStatusCommand, 0xec);
  rig.ctx.cycles = 1000;
  for (int i = 0; i < 256; ++i) rig.r16(kIdeData);
  rig.w32(kIdeDriveHead, 0x40);
  rig.w32(kIdeSector, 2);
  rig.w32(kIdeSectorCount, 2);
  rig.w32(kIdeStatusCommand, 0x20);
  // These two asserts establish the state under test: a read is under way while the index still
  // stands at the end of the buffer, where an unchecked access would go out of bounds.
  ASSERT_EQ(rig.board.ide.transfer, IdeDisk::kDataIn);
  ASSERT_EQ(rig.board.ide.buffer_index, 256);
  const s32 index_before = rig.board.ide.buffer_index;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.r16(kIdeData), 0xffffu) << "read " << i << " while busy";
  // Reads while busy return ones and consume nothing. The index goes back to the start when the
  // sector arrives, which is why the loop further down gets sector 2 from its first word.
  EXPECT_EQ(rig.board.ide.buffer_index, index_before);
  EXPECT_EQ(rig.board.ide.sectors_left, 2u);

  // Between the two sectors of the command, too.
  rig.ctx.cycles += 40;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rig.r16(kIdeData), disk_word(2, i));
  EXPECT_EQ(rig.alt_status(), 0x90u);
  EXPECT_EQ(rig.r16(kIdeData), 0xffffu);
  rig.ctx.cycles += 40;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rig.r16(kIdeData), disk_word(3, i));
  EXPECT_EQ(rig.alt_status(), 0x50u);
}

TEST(IdeDisk, DataWritesPastTheBufferChangeNothing) {
  BoardRig rig(make_disk(8));
  rig.w32(kIdeStatusCommand, 0x30);
  rig.board.ide.buffer_index = 256;  // as a restored state could hold it
  const VorthBoard before = rig.board;
  rig.w16(kIdeData, 0x7777);
  rig.w16(kIdeData, 0x8888);
  EXPECT_EQ(rig.board.ide.buffer_index, 256);
  // Copied into vectors because comparing the arrays directly would compare their addresses.
  EXPECT_EQ(std::vector<u16>(rig.board.ide.identify_data, rig.board.ide.identify_data + 256),
            std::vector<u16>(before.ide.identify_data, before.ide.identify_data + 256));
  // A full index alone does not complete a sector: without a word accepted, nothing is counted or
  // stored.
  EXPECT_EQ(rig.board.ide.sectors_written, 0u);
  EXPECT_EQ(rig.board.ide.image, before.ide.image);
}

TEST(IdeDisk, SectorCountZeroTransfers256Sectors) {
  BoardRig rig(make_disk(300));
  Driver driver(rig);
  driver.init();
  std::vector<u32> statuses;
  const std::vector<u16> words = driver.read(10, 256, &statuses);
  // The register keeps the 0 that was written; the disk counts the remaining sectors elsewhere, in
  // sectors_left.
  EXPECT_EQ(rig.board.ide.regs.sector_count, 0);
  EXPECT_EQ(statuses.size(), 256u);
  // The 256 sectors from 10 on end with 265.
  EXPECT_EQ(std::vector<u16>(words.end() - 256, words.end()), sector_words(265));
  EXPECT_EQ(rig.alt_status(), 0x50u);
  EXPECT_EQ(rig.r16(kIdeData), 0xffffu);
}

TEST(IdeDisk, SectorsBeyondTheImage) {
  // Three whole sectors and three bytes of a fourth.
  BoardRig rig(make_disk(3, 3));
  // The single byte of the word that straddles the end of the image, kept to show later that a
  // write leaves it alone.
  const u8 last = rig.board.ide.image[3 * 512 + 2];
  rig.board.ide.image[3 * 512] = 0x34;
  rig.board.ide.image[3 * 512 + 1] = 0x12;
  const auto read_lba = [&](u32 lba) {
    rig.w32(kIdeSectorCount, 1);
    rig.w32(kIdeSector, lba & 0xff);
    rig.w32(kIdeCylinderLow, (lba >> 8) & 0xff);
    rig.w32(kIdeCylinderHigh, (lba >> 16) & 0xff);
    rig.w32(kIdeDriveHead, 0x40 | (lba >> 24));
    rig.w32(kIdeStatusCommand, 0x20);
    rig.ctx.cycles = rig.board.ide.pending_cycle;  // the seek can be long
    EXPECT_EQ(rig.status(), 0x58u);
    std::vector<u16> words;
    for (int i = 0; i < 256; ++i) words.push_back(static_cast<u16>(rig.r16(kIdeData)));
    return words;
  };
  const auto write_lba = [&](u32 lba, u16 value) {
    rig.w32(kIdeSectorCount, 1);
    rig.w32(kIdeSector, lba & 0xff);
    rig.w32(kIdeCylinderLow, (lba >> 8) & 0xff);
    rig.w32(kIdeCylinderHigh, (lba >> 16) & 0xff);
    rig.w32(kIdeDriveHead, 0x40 | (lba >> 24));
    rig.w32(kIdeStatusCommand, 0x30);
    for (int i = 0; i < 256; ++i) rig.w16(kIdeData, value);
    rig.ctx.cycles += 10'000;
    EXPECT_EQ(rig.status(), 0x50u);
  };

  std::vector<u16> partial(256, 0);
  // Word 1 has its low byte inside the image and its high byte outside, and reads as 0 as a whole.
  partial[0] = 0x1234;  // the only word wholly inside the image
  EXPECT_EQ(read_lba(3), partial);
  EXPECT_EQ(read_lba(4), std::vector<u16>(256, 0));
  // 0x00800000 * 512 is 2^32: in 32 bits it would be sector 0.
  EXPECT_EQ(read_lba(0x00800000), std::vector<u16>(256, 0));
  EXPECT_EQ(read_lba(0x0fffffff), std::vector<u16>(256, 0));

  const std::vector<u8> image = rig.board.ide.image;
  // Byte offsets cut to 32 bits would put these two writes on sectors 0 and 1, so the image is
  // compared as a whole.
  write_lba(0x00800000, 0xdead);
  write_lba(0x00800001, 0xdead);
  EXPECT_EQ(rig.board.ide.image, image) << "nothing lands on a low sector";
  write_lba(3, 0xbeef);
  EXPECT_EQ(image_word(rig.board, 3 * 512), 0xbeef);
  EXPECT_EQ(rig.board.ide.image[3 * 512 + 2], last) << "half a word is not written";
  EXPECT_EQ(rig.board.ide.image.size(), 3u * 512 + 3);
  // Writes outside the image complete normally and are recorded too. The list is sorted by sector
  // number, hence 3 comes first although it was written last.
  EXPECT_EQ(rig.board.ide.written_lbas, (std::vector<u32>{3, 0x00800000, 0x00800001}));
  EXPECT_EQ(rig.board.ide.sectors_written, 3u);

  // Sector number 0 in cylinder/head/sector form is 0xffffffff; the next sector wraps to 0.
  rig.w32(kIdeSectorCount, 2);
  rig.w32(kIdeSector, 0);
  rig.w32(kIdeCylinderLow, 0);
  rig.w32(kIdeCylinderHigh, 0);
  rig.w32(kIdeDriveHead, 0);
  rig.w32(kIdeStatusCommand, 0x20);
  rig.ctx.cycles = rig.board.ide.pending_cycle;
  EXPECT_EQ(rig.status(), 0x58u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rig.r16(kIdeData), 0u);
  rig.ctx.cycles += 40;
  EXPECT_EQ(rig.status(), 0x58u);
  // Sector 0 of the image is read after the wrap, with the usual 40 cycles between sectors and no
  // error in the status.
  EXPECT_EQ(rig.r16(kIdeData), disk_word(0, 0));
}

TEST(IdeDisk, SoftResetReturnsToIdleOncePerRisingBit) {
  BoardRig rig(make_disk(4));
  rig.w32(kIdeDriveHead, 0x40);
  rig.w32(kIdeSector, 2);
  rig.w32(kIdeSectorCount, 3);
  rig.w32(kIdeCylinderLow, 1);
  rig.w32(kIdeStatusCommand, 0x20);
  rig.ctx.cycles = 200'000;
  EXPECT_EQ(rig.alt_status(), 0x58u);
  // One word is taken so that the reset hits in the middle of a transfer. The interrupt is still
  // standing, as the alternate status read does not clear it.
  rig.r16(kIdeData);
  ASSERT_TRUE(rig.disk_line());

  // 0x0c raises the reset bit (0x04) together with bit 3. The registers return to their starting
  // values, while drive/head keeps its 0x40 and reads as 0xe0 with the two fixed bits.
  rig.w32(kIdeAltStatus, 0x0c);
  EXPECT_EQ(rig.alt_status(), 0x50u);
  EXPECT_EQ(rig.r32(kIdeError), 1u);
  EXPECT_EQ(rig.r32(kIdeSectorCount), 1u);
  EXPECT_EQ(rig.r32(kIdeSector), 1u);
  EXPECT_EQ(rig.r32(kIdeCylinderLow), 0u);
  EXPECT_EQ(rig.r32(kIdeCylinderHigh), 0u);
  EXPECT_EQ(rig.r32(kIdeDriveHead), 0xe0u) << "drive/head is kept";
  EXPECT_FALSE(rig.disk_line());
  EXPECT_EQ(rig.r16(kIdeData), 0xffffu);
  EXPECT_EQ(rig.board.ide.regs.device_control, 0x0c);

  // The bit still set: no second reset.
  rig.w32(kIdeSector, 9);
  // A reset needs the bit to go from 0 to 1. The sector register works as the marker: 9 survives
  // where no reset happened, and 1 shows that one did.
  rig.w32(kIdeAltStatus, 0x04);
  EXPECT_EQ(rig.r32(kIdeSector), 9u);
  // Cleared and set again: a reset.
  rig.w32(kIdeAltStatus, 0x00);
  EXPECT_EQ(rig.r32(kIdeSector), 9u);
  rig.w32(kIdeAltStatus, 0x04);
  EXPECT_EQ(rig.r32(kIdeSector), 1u);
}

TEST(IdeDisk, SoftResetKeepsAScheduledCompletion) {
  BoardRig rig(make_disk(4));
  rig.w32(kIdeStatusCommand, 0xec);
  rig.ctx.cycles = 500;
  // The reset falls halfway through the 1000-cycle delay. It makes the status idle at once but
  // leaves the event at cycle 1000, which still raises the interrupt.
  rig.w32(kIdeAltStatus, 0x04);
  EXPECT_EQ(rig.alt_status(), 0x50u);
  EXPECT_EQ(rig.board.next_event(rig.ctx), 1000u);
  rig.ctx.cycles = 1000;
  EXPECT_EQ(rig.alt_status(), 0x50u) << "the completion comes, without its data phase";
  EXPECT_TRUE(rig.disk_line());
}

TEST(IdeDisk, NoDataCommandsAndImmediateCommand) {
  // These commands transfer no data: they finish with 0x50, without data request, exactly 1000
  // cycles after the write, here 77 + 1000 = 1077.
  for (const u32 command : {0x10u, 0x70u, 0xc6u, 0xe0u, 0xe1u, 0xe5u, 0xefu}) {
    BoardRig rig;
    rig.w32(kIdeSectorCount, 9);
    rig.ctx.cycles = 77;
    rig.w32(kIdeStatusCommand, command);
    EXPECT_EQ(rig.alt_status(), 0x90u) << std::hex << command;
    rig.ctx.cycles = 1076;
    EXPECT_EQ(rig.alt_status(), 0x90u) << std::hex << command;
    rig.ctx.cycles = 1077;
    EXPECT_EQ(rig.alt_status(), 0x50u) << std::hex << command;
    EXPECT_TRUE(rig.disk_line()) << std::hex << command;
    EXPECT_EQ(rig.r32(kIdeSectorCount), 9u);
    EXPECT_EQ(rig.board.ide.head_cylinder, 0u);
  }
  BoardRig rig;
  rig.w32(kIdeSectorCount, 50);
  // This command completes within the register write itself, so the interrupt stands with no time
  // having passed.
  rig.w32(kIdeStatusCommand, 0xf9);
  EXPECT_TRUE(rig.disk_line());
  EXPECT_EQ(rig.status(), 0x50u);
  EXPECT_FALSE(rig.disk_line());
}

TEST(IdeDisk, DeviceOneIsAbsent) {
  BoardRig rig(make_disk(4));
  // Bit 4 of drive/head selects device 1. Its status and error read as 0, and the command
  // schedules nothing, as the jump to cycle 10,000,000 confirms.
  rig.w32(kIdeDriveHead, 0x10);
  rig.w32(kIdeStatusCommand, 0xec);
  EXPECT_EQ(rig.alt_status(), 0u);
  EXPECT_EQ(rig.r32(kIdeError), 0u);
  rig.ctx.cycles = 10'000'000;
  EXPECT_EQ(rig.alt_status(), 0u);
  EXPECT_FALSE(rig.disk_line());
  EXPECT_EQ(rig.board.ide.transfer, IdeDisk::kNoTransfer);
}

TEST(IdeDisk, UnsupportedCommandAbortsAndStaysUsable) {
  for (const u32 command : {0x00u, 0x08u, 0xa1u, 0xffu}) {
    BoardRig rig;
    // Capturing has to start before the command write, since the message is printed during it.
    testing::internal::CaptureStderr();
    rig.w32(kIdeStatusCommand, command);
    char expected[64];
    std::snprintf(expected, sizeof expected, "[ide] unsupported command %02x\n", command);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    EXPECT_EQ(rig.r32(kIdeError), 4u);
    EXPECT_TRUE(rig.disk_line());
    // 0x51 is the idle status with the error bit (0x01) set; the 4 in the error register is the
    // abort bit. Both come at once, without a delay.
    EXPECT_EQ(rig.status(), 0x51u);

    // The same board takes a valid command next, which clears the error and runs as usual.
    rig.w32(kIdeStatusCommand, 0xec);
    rig.ctx.cycles = 1000;
    EXPECT_EQ(rig.status(), 0x58u);
    EXPECT_EQ(rig.r32(kIdeError), 0u);
    EXPECT_EQ(rig.r16(kIdeData), 0x045au);
  }
}

TEST(IdeDisk, CommandTraceLine) {
  BoardRig rig;
  rig.board.trace.kinds |= BoardTrace::kDiskCommand;
  rig.board.frame_count = 12;
  rig.w32(kIdeSectorCount, 3);
  rig.w32(kIdeSector, 5);
  rig.w32(kIdeCylinderLow, 2);
  rig.w32(kIdeCylinderHigh, 1);
  rig.w32(kIdeDriveHead, 0x42);
  rig.ctx.cycles = 98765;
  testing::internal::CaptureStderr();
  rig.w32(kIdeStatusCommand, 0x20);
  // Cylinder is (1 << 8) | 2 = 258. Bit 6 of 0x42 selects LBA mode, so the number is 0x02010205 =
  // 33,620,485. The match is exact, so a change to the line's format, spacing included, has to be
  // made here too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ide] cmd 20 sel 42 nsect 3 sector 5 cyl 258 -> lba 33620485  frame 12  cycle 98765\n");
}

}  // namespace
}  // namespace vt::test
