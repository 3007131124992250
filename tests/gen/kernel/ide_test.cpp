// The guest IDE driver against the real board's disk: initialisation, reads and writes of several
// sectors, the write guard, write-and-verify, the compare's stop on error, IDENTIFY data taken
// through the driver's own routines, and the waits' timeouts continuing at the address in a0.
// Loop timings are checked on a recording board whose waits succeed at once.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "gen/vars/board.h"
#include "tests/gen/harness/harness.h"

namespace kernel_ide_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kBuffer = 0x88100000;
constexpr u32 kCaller = 0x88001234;  // a return address that is no entry

u16 disk_word(u32 sector, u32 i) { return static_cast<u16>(sector * 0x9e37u + i * 0x0101u + 1); }

std::vector<u8> make_disk(u32 sectors) {
  std::vector<u8> disk(std::size_t{sectors} * 512);
  for (u32 n = 0; n < sectors; ++n) {
    for (u32 i = 0; i < 256; ++i) {
      disk[n * 512 + 2 * i] = static_cast<u8>(disk_word(n, i));
      disk[n * 512 + 2 * i + 1] = static_cast<u8>(disk_word(n, i) >> 8);
    }
  }
  return disk;
}

class IdeDriver : public GuestTest {
 protected:
  VorthBoard disk{make_disk(700), {}};

  IdeDriver() {
    ctx.io = &disk;
    schedule(ctx);
  }

  Result init() {
    set32(R::ra, kCaller);
    return run(func_8802d8d0);
  }

  // Reads `count` sectors from `first` to kBuffer through the entry with arguments in a0-a2.
  Result read(u32 first, u32 count) {
    set32(R::ra, kCaller);
    set32(R::a0, first);
    set32(R::a1, count);
    set32(R::a2, kBuffer);
    return run(func_8802d934);
  }

  Result write_verify(u32 first, u32 count) {
    set32(R::ra, kCaller);
    set32(R::sp, 0x88087258);
    set32(R::a0, first);
    set32(R::a1, count);
    set32(R::a2, kBuffer);
    return run(func_8802d990);
  }

  // The first sector of the buffer that differs from the disk's sectors first.., or -1.
  int first_bad_sector(u32 first, u32 count) {
    for (u32 n = 0; n < count; ++n) {
      for (u32 i = 0; i < 256; ++i) {
        if (peek16(kBuffer + 512 * n + 2 * i) != disk_word(first + n, i)) return static_cast<int>(n);
      }
    }
    return -1;
  }
};

TEST_F(IdeDriver, InitialisationSetsTheDriversGeometryAndReturnsToItsCaller) {
  const Result r = init();
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(disk.ide.sectors_per_track, 40u);
  EXPECT_EQ(disk.ide.heads, 14u);
  EXPECT_EQ(disk.ide.regs.device_control, 8u);
  EXPECT_EQ(reg(R::v0), 0u);  // 0x50 & 0x21
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_FALSE(disk.ide.irq);  // the status read at the interrupt cleared it
}

TEST_F(IdeDriver, ReadsSeveralSectorsByTheDriversGeometry) {
  init();
  // Sector 560 is cylinder 1, head 0, sector 1 with 40 x 14; the board reads image sector 560.
  const Result r = read(560, 3);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(first_bad_sector(560, 3), -1);
  EXPECT_EQ(disk.ide.regs.cylinder_low, 1u);
  EXPECT_EQ(disk.ide.regs.drive_head, 0u);
  EXPECT_EQ(reg(R::v0), 0u);
  EXPECT_EQ(reg32(R::a1), 563u);
  EXPECT_EQ(reg32(R::a2), 0u);
  EXPECT_EQ(reg32(R::t0), kBuffer + 3 * 512);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(IdeDriver, ReadsACountAbove256InTwoCommands) {
  init();
  const Result r = read(5, 300);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(first_bad_sector(5, 300), -1);
  EXPECT_EQ(disk.ide.regs.sector_count, 0u);  // the second command was for 256 sectors
  EXPECT_EQ(reg32(R::a1), 305u);
  EXPECT_EQ(reg32(R::a3), 256u);
}

TEST_F(IdeDriver, ACountOfZeroReadsNothing) {
  init();
  set(R::v0, 0x1ff);
  const Result r = read(5, 0);
  EXPECT_EQ(reg(R::v0), 0x21u);  // the incoming v0 & 0x21
  EXPECT_EQ(peek16(kBuffer), 0u);
  EXPECT_EQ(r.cycles, 10u);  // three moves, andi, beq, slot, bgtz, slot, jr, slot
}

TEST_F(IdeDriver, WriteAndVerifyWritesEverySectorTwiceAndReadsItBackOnce) {
  init();
  for (u32 n = 0; n < 2; ++n) {
    for (u32 i = 0; i < 256; ++i) poke16(kBuffer + 512 * n + 2 * i, disk_word(100 + n, i));
  }
  const Result r = write_verify(17, 2);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 0u);
  EXPECT_EQ(disk.ide.sectors_written, 4u);
  EXPECT_EQ(disk.ide.written_lbas, (std::vector<u32>{17, 18}));
  for (u32 i = 0; i < 512; ++i) EXPECT_EQ(disk.ide.image[17 * 512 + i], peek8(kBuffer + i)) << i;
  EXPECT_EQ(reg32(R::sp), 0x88087258u);
  EXPECT_EQ(r.returned_to, kCaller);

  const Result once = write_verify(3, 1);
  EXPECT_FALSE(once.fault);
  EXPECT_EQ(disk.ide.sectors_written, 6u);
  EXPECT_EQ(disk.ide.written_lbas, (std::vector<u32>{3, 17, 18}));
}

TEST_F(IdeDriver, TheWriteGuardStopsTheGameBeforeAnyCommand) {
  init();
  struct Case {
    s32 first;
    u32 count;
  };
  for (const Case c : {Case{18, 2}, Case{-1, 1}, Case{19, 1}}) {
    const u8 status = disk.ide.regs.status;
    const Result r = write_verify(static_cast<u32>(c.first), c.count);
    ASSERT_TRUE(r.fault) << c.first;
    EXPECT_EQ(r.fault->kind, Fault::Syscall);
    EXPECT_EQ(r.fault->pc, 0x8802d9dcu);
    EXPECT_EQ(disk.ide.transfer, IdeDisk::kNoTransfer) << "no WRITE SECTORS was sent";
    EXPECT_EQ(disk.ide.regs.status, status);
    EXPECT_EQ(disk.ide.sectors_written, 0u);
    EXPECT_EQ(ctx.depth, 0u);
  }
}

TEST_F(IdeDriver, ADifferenceOnReadBackPrintsTheMessageAndStops) {
  init();
  stub(func_88012cc4);
  // A READ SECTORS of sector 9 by hand; the buffer holds other words.
  disk.write(ctx, 0x10000110, 4, 1);
  disk.write(ctx, 0x10000118, 4, 10);
  disk.write(ctx, 0x10000120, 4, 0);
  disk.write(ctx, 0x10000128, 4, 0);
  disk.write(ctx, 0x10000130, 4, 0);
  disk.write(ctx, 0x10000138, 4, 0x20);
  for (u32 i = 0; i < 256; ++i) poke16(kBuffer + 2 * i, disk_word(9, i));
  poke16(kBuffer + 2 * 77, 0x5555);
  set32(R::v1, kBoardRegBase);
  set32(R::a0, kCaller);
  run(func_8802dbc0);
  set32(R::t0, kBuffer);
  const Result r = run(func_8802db10);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::Syscall);
  EXPECT_EQ(r.fault->pc, 0x8802db3cu);
  ASSERT_EQ(calls_of(func_88012cc4).size(), 1u);
  EXPECT_EQ(calls_of(func_88012cc4)[0].reg(R::a0), 0xffffffff88040e70u);
  EXPECT_EQ(reg32(R::t0), kBuffer + 2 * 77);
}

TEST_F(IdeDriver, IdentifyDataThroughTheDriversWaitAndSectorRoutines) {
  disk.write(ctx, 0x10000138, 4, 0xec);
  set32(R::v1, kBoardRegBase);
  set32(R::a0, kCaller);
  const Result wait = run(func_8802dbc0);
  EXPECT_FALSE(wait.fault);
  EXPECT_EQ(reg32(R::v0), 0x58u);
  set32(R::t0, kBuffer);
  const Result take = run(func_8802dc40);
  EXPECT_EQ(take.cycles, 1284u);
  EXPECT_EQ(peek16(kBuffer + 2 * 1), 419u);
  EXPECT_EQ(peek16(kBuffer + 2 * 27), 0x5354u);
  EXPECT_EQ(reg32(R::t0), kBuffer + 512);
  EXPECT_EQ(reg32(R::v1), kBoardRegBase);
  EXPECT_EQ(disk.ide.regs.status, 0x50u);
}

TEST_F(IdeDriver, AWaitThatTimesOutContinuesAtA0WithV0x100) {
  // The idle drive never requests data: 983,040 passes, then the pass that gives up.
  set32(R::v1, kBoardRegBase);
  set32(R::ra, kCaller);
  set32(R::a0, 0x88000354);
  const Result r = run(func_8802dc10);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 0x100u);
  EXPECT_EQ(r.continuation, &func_88000354);
  // lui; 983,040 passes of 7; the last pass up to its branch and slot; jr a0 and its slot.
  EXPECT_EQ(r.cycles, 1 + 983'040u * 7 + 5 + 2);
}

TEST_F(IdeDriver, AReadWhoseReadyWaitTimesOutIsAbandonedAtItsCaller) {
  init();
  disk.ide.regs.status = 0xd0;  // busy for good, nothing pending
  stub(func_88000354, [](Context& c) { c.gpr[R::ra] = 0xffffffff88004444u; });
  set32(R::ra, 0x88000354);
  set32(R::a1, 10);
  set32(R::a2, 300);
  set32(R::t0, kBuffer);
  const Result r = run(func_8802d940);
  EXPECT_FALSE(r.fault);
  ASSERT_EQ(calls_of(func_88000354).size(), 1u);
  EXPECT_EQ(calls_of(func_88000354)[0].reg(R::v0), 0x100u);
  EXPECT_EQ(reg32(R::a2), 256u);  // reduced by the first command's 44 before the wait
  EXPECT_EQ(r.returned_to, 0x88004444u);
  EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(IdeDriver, TheInitialisationGoesOnAfterAReadyTimeout) {
  disk.ide.regs.status = 0xd0;
  const Result r = init();
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(disk.ide.sectors_per_track, 40u);  // the command was still sent
  EXPECT_EQ(disk.ide.heads, 14u);
  EXPECT_EQ(r.returned_to, kCaller);
}

// ---- Loop timings on a recording board ---------------------------------------------------

class IdeTiming : public GuestTest {
 protected:
  IdeTiming() {
    board.lines = 0x800;  // the disk interrupt stands
    board.read_value = 0x58;  // ready, data requested
  }
};

TEST_F(IdeTiming, TaskFileDelaysAreTwoThousandAndTwoCyclesWithAServicePointAPass) {
  service_everywhere();
  set32(R::v1, kBoardRegBase);
  set32(R::a1, 560 + 41);
  set32(R::a3, 300);
  const Result r = run(func_8802db58);
  EXPECT_EQ(r.service_pcs.size(), 1u + 1000 + 1000);
  EXPECT_EQ(r.service_pcs[1], 0x8802db64u);
  EXPECT_EQ(r.service_pcs[1001], 0x8802db84u);
  // Sector count, sector, cylinder low and high, head; each a 32-bit store.
  ASSERT_EQ(r.accesses.size(), 5u);
  EXPECT_EQ(r.accesses[0], (Access{'w', 0x10000110, 4, 300 & 0xff, 0}));
  EXPECT_EQ(r.accesses[1].value, 601u % 40 + 1);
  EXPECT_EQ(r.accesses[2].value, 1u);
  EXPECT_EQ(r.accesses[3].value, 0u);
  EXPECT_EQ(r.accesses[4].value, 1u);  // (601 / 40) mod 14
  // The second store comes after the first delay: 3 instructions and 1,001 passes of 2.
  EXPECT_EQ(r.accesses[1].cycles, 3u + 2002);
  EXPECT_EQ(reg32(R::v0), 1u);
}

TEST_F(IdeTiming, AWriteOfOneSectorMovesAWordEveryFourCyclesThenDelaysThreeMillion) {
  set32(R::ra, kCaller);
  set32(R::a1, 0);
  set32(R::a2, 1);
  set32(R::t0, kBuffer);
  for (u32 i = 0; i < 256; ++i) poke16(kBuffer + 2 * i, static_cast<u16>(0x8000 + i));
  const Result r = run(func_8802d9a0);
  EXPECT_FALSE(r.fault);
  std::vector<Access> words;
  for (const Access& a : r.accesses) {
    if (a.kind == 'w' && a.address == board_map::kIdeRegs) words.push_back(a);
  }
  ASSERT_EQ(words.size(), 256u);
  for (u32 i = 1; i < 256; ++i) EXPECT_EQ(words[i].cycles - words[i - 1].cycles, 4u) << i;
  EXPECT_EQ(words[5].value, 0x8005u);
  EXPECT_EQ(words[5].size, 2);
  // andi, beq, slot; the ready wait (2 + one pass of 7 + 2) with its call; the task file
  // (4,026); the guard (8); the command (2); the data-request wait (1 + 7 + 2) with its call;
  // the end address and 256 words; the interrupt wait with its call; bgtz, slot, the delay's
  // lui/ori and 1,000,000 passes of 3; bgtz, slot, jr, slot.
  EXPECT_EQ(r.cycles, 3u + 2 + 11 + 2 + 4026 + 8 + 2 + 2 + 10 + 1 + 1024 + 2 + 10 + 2 + 2 + 3'000'000 + 2 + 2);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(IdeTiming, ComparingASectorCostsEightCyclesAWord) {
  board.read_value = 0x1234;
  for (u32 i = 0; i < 256; ++i) poke16(kBuffer + 2 * i, 0x1234);
  set32(R::v1, kBoardRegBase);
  set32(R::t0, kBuffer);
  const Result r = run(func_8802db10);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.cycles, 2052u);
  EXPECT_EQ(reg32(R::t0), kBuffer + 512);
}

TEST_F(IdeTiming, WaitPassesCostSevenCyclesWithAServicePointAtEachBackEdge) {
  service_everywhere();
  // Busy twice, then ready: three passes, the first two looping back.
  board.reply(board_map::kIdeAltStatus, 0x80);
  board.reply(board_map::kIdeAltStatus, 0x80);
  board.reply(board_map::kIdeAltStatus, 0x50);
  board.reply(board_map::kIdeAltStatus, 0x51);
  const Result r = run(func_8802dbe4);
  EXPECT_EQ(r.cycles, 2u + 3 * 7 + 2);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8802dbe4, 0x8802dc00, 0x8802dc00}));
  EXPECT_EQ(reg32(R::v0), 0x51u);  // the alternate status read again on the way out
  EXPECT_EQ(reg32(R::v1), kBoardRegBase);
}

}  // namespace
