// The sound board's ROM space, memory maps, banking, boot loading, command latch and reset line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sound/sbd.h"
#include "tests/synthetic/adsp_asm.h"

namespace {

using namespace adsp_asm;
using vt::Sbd;

// A board whose program is a run of NOPs: boot page of eight NOPs, program RAM zero (NOP).
std::unique_ptr<Sbd> nop_board() { return std::make_unique<Sbd>(roms_with_boot({})); }

TEST(SbdRomSpace, SlotsHoldTheImagesAndMissingBytesReadFf) {
  std::vector<std::vector<vt::u8>> roms(3);
  roms[0] = {0x01, 0x02, 0x03};
  // roms[1] stays empty.
  roms[2].assign(0x180000, 0x00);  // 1.5 MiB: only the first 1 MiB counts
  roms[2][0] = 0x5a;
  roms[2][0xfffff] = 0xa5;
  roms[2][0x100000] = 0x77;
  Sbd sbd(roms);

  ASSERT_EQ(sbd.rom_space.size(), 0x800000u);
  EXPECT_EQ(sbd.bank_count, 2048u);
  EXPECT_EQ(sbd.rom_space[0], 0xff01);
  EXPECT_EQ(sbd.rom_space[2], 0xff03);
  EXPECT_EQ(sbd.rom_space[3], 0xffff);
  EXPECT_EQ(sbd.rom_space[0x100000], 0xffff);
  EXPECT_EQ(sbd.rom_space[0x200000], 0xff5a);
  EXPECT_EQ(sbd.rom_space[0x2fffff], 0xffa5);
  EXPECT_EQ(sbd.rom_space[0x300000], 0xffff);  // the image's 1.5 MiB did not spill into slot 3
  EXPECT_EQ(sbd.rom_space[0x7fffff], 0xffff);
}

TEST(SbdRomSpace, ImagesBeyondTheEighthAreNotUsed) {
  std::vector<std::vector<vt::u8>> roms;
  for (int k = 0; k < 9; ++k) roms.push_back({vt::u8(0x10 + k)});
  Sbd sbd(roms);
  for (vt::u32 k = 0; k < 8; ++k) EXPECT_EQ(sbd.rom_space[k * 0x100000], 0xff10 + k) << k;
  EXPECT_EQ(sbd.rom_space[7 * 0x100000 + 1], 0xffff);
}

TEST(SbdMemoryMap, ExternalRamIsSharedByBothSpacesWithItsMirrors) {
  auto sbd = nop_board();
  sbd->external_ram[0x234] = 0x123456;
  sbd->data_write(0x0234, 0xabcd);
  EXPECT_EQ(sbd->external_ram[0x234], 0xabcd56u);  // data writes keep bits 0-7
  EXPECT_EQ(sbd->data_read(0x1a34), 0xabcd);       // fourth data mirror
  EXPECT_EQ(sbd->data_read(0x4234), 0xabcd);       // only 14 address bits decoded
  EXPECT_EQ(sbd->program_read(0x0a34), 0xabcd56u);
  EXPECT_EQ(sbd->program_read(0x1a34), 0xabcd56u);  // third program mirror
  sbd->program_write(0x1234, 0xff654321);
  EXPECT_EQ(sbd->external_ram[0x234], 0x654321u);  // program writes keep 24 bits
  EXPECT_EQ(sbd->data_read(0x0234), 0x6543);
}

TEST(SbdMemoryMap, ProgramSpace) {
  auto sbd = nop_board();
  sbd->program_write(0x0123, 0xff123456);
  EXPECT_EQ(sbd->program_ram[0x123], 0x123456u);
  EXPECT_EQ(sbd->program_read(0x4123), 0x123456u);

  // Unmapped program addresses read 0 and ignore writes.
  sbd->program_ram[0x100] = 0x111111;
  sbd->external_ram[0x100] = 0x222222;
  u32 ram_before[1024];
  u32 ext_before[2048];
  std::memcpy(ram_before, sbd->program_ram, sizeof ram_before);
  std::memcpy(ext_before, sbd->external_ram, sizeof ext_before);
  for (u32 address : {0x0500u, 0x0500u + 0x0100u, 0x2100u, 0x3fffu}) {
    EXPECT_EQ(sbd->program_read(address), 0u) << std::hex << address;
    sbd->program_write(address, 0xffffff);
  }
  EXPECT_EQ(std::memcmp(ram_before, sbd->program_ram, sizeof ram_before), 0);
  EXPECT_EQ(std::memcmp(ext_before, sbd->external_ram, sizeof ext_before), 0);
}

TEST(SbdMemoryMap, DataSpace) {
  auto sbd = nop_board();
  sbd->data_write(0x3800, 0x1111);
  sbd->data_write(0x39ff, 0x2222);
  EXPECT_EQ(sbd->data_ram[0], 0x1111);
  EXPECT_EQ(sbd->data_ram[511], 0x2222);
  EXPECT_EQ(sbd->data_read(0x79ff), 0x2222);

  // Read-only and unmapped data addresses.
  const vt::u16 rom_before = sbd->data_read(0x2100);
  sbd->data_write(0x2100, 0x0000);
  EXPECT_EQ(sbd->data_read(0x2100), rom_before);
  sbd->data_write(0x3a00, 0x3333);
  sbd->data_write(0x3fdf, 0x3333);
  EXPECT_EQ(sbd->data_read(0x3a00), 0);
  EXPECT_EQ(sbd->data_read(0x3fdf), 0);
  sbd->data_write(0x3000, 0x0005);
  EXPECT_EQ(sbd->data_read(0x3000), 0);  // the bank register is write-only
  sbd->command_latch = 0x4444;
  sbd->data_write(0x3400, 0x5555);  // the latch cannot be written from the DSP side
  EXPECT_EQ(sbd->command_latch, 0x4444);

  // Control registers are storage unless they have an effect.
  sbd->data_write(0x3fe0, 0xbeef);
  EXPECT_EQ(sbd->control_regs[0], 0xbeef);
  EXPECT_EQ(sbd->data_read(0x3fe0), 0xbeef);
}

TEST(SbdMemoryMap, RomWindowFollowsTheBankRegister) {
  std::vector<std::vector<vt::u8>> roms(3, std::vector<vt::u8>(0x100000, 0x00));
  roms[2][0x34 * 4096 + 0x123] = 0x5a;  // bank 2 x 256 + 0x34 = 0x234
  roms[0][0x0fff] = 0x11;                // last entry of bank 0
  Sbd sbd(roms);

  EXPECT_EQ(sbd.data_read(0x2fff), 0xff11);
  sbd.data_write(0x33ff, 0x1234);  // anywhere in 0x3000-0x33ff; 11 bits kept
  EXPECT_EQ(sbd.rom_bank, 0x234u);
  EXPECT_EQ(sbd.data_read(0x2123), 0xff5a);
  EXPECT_EQ(sbd.data_read(0x2124), 0xff00);
  sbd.data_write(0x3000, 0x7ff);  // the last bank: slot 7, no image
  EXPECT_EQ(sbd.data_read(0x2000), 0xffff);
}

TEST(SbdMemoryMap, FlagInputsToggleUnderTheDirectionBits) {
  auto sbd = nop_board();
  vt::u16 reads[4];
  for (auto& r : reads) r = sbd->data_read(0x3fe5);
  EXPECT_EQ(reads[0], 0);
  EXPECT_EQ(reads[1], 6);
  EXPECT_EQ(reads[2], 0);
  EXPECT_EQ(reads[3], 6);

  // An output bit reads back the stored value; the rest still toggle.
  sbd->data_write(0x3fe6, 0x0002);
  sbd->data_write(0x3fe5, 0x0003);
  EXPECT_EQ(sbd->data_read(0x3fe5), 0x0002);
  EXPECT_EQ(sbd->data_read(0x3fe5), 0x0006);
}

TEST(SbdBoot, PageLoadsItsBlockCountAndKeepsTheRestOfProgramRam) {
  struct Case {
    const char* name;
    vt::u8 blocks_minus_one;
    vt::u32 words_loaded;
  };
  const Case cases[] = {{"one block", 0, 8}, {"three blocks", 2, 24}, {"whole page", 200, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<vt::u8>> roms(8, std::vector<vt::u8>(0x10000, 0xff));
    // Bank 3's page: word k = 0x010203 * (k & 0x3f) cut to 24 bits.
    vt::u8* page = roms[0].data() + 3 * 4096;
    for (int k = 0; k < 1024; ++k) {
      const vt::u32 w = (0x010203u * vt::u32(k & 0x3f)) & 0xffffff;
      page[4 * k] = vt::u8(w >> 16);
      page[4 * k + 1] = vt::u8(w >> 8);
      page[4 * k + 2] = vt::u8(w);
      page[4 * k + 3] = 0xee;
    }
    page[3] = c.blocks_minus_one;
    Sbd sbd(roms);
    for (auto& w : sbd.program_ram) w = 0x777777;
    sbd.rom_bank = 3;
    sbd.boot();
    for (vt::u32 k = 0; k < 1024; ++k) {
      // Word 0's low byte is byte 2 of the page; byte 3 is the block count only.
      const vt::u32 expect = k < c.words_loaded ? (0x010203u * (k & 0x3f)) & 0xffffff : 0x777777;
      ASSERT_EQ(sbd.program_ram[k], expect) << "word " << k;
    }
  }
}

TEST(SbdBoot, ConstructionBootsBankZeroAndRunsItFromAddressZero) {
  std::vector<u32> program;
  poke(program, 0x3820, 0x1234);
  program.push_back(jump(vt::u32(program.size())));
  Sbd sbd(roms_with_boot(program));
  EXPECT_EQ(sbd.latch_flags & Sbd::kCommandTaken, Sbd::kCommandTaken);
  sbd.run_until(100);
  EXPECT_EQ(sbd.data_ram[0x20], 0x1234);
}

TEST(SbdBoot, BootForceFromTheDspProgramRunsTheSelectedBank) {
  // Bank 0 selects bank 5 and forces a boot; bank 5's program marks a data word and spins.
  std::vector<u32> first;
  poke(first, 0x3000, 5);
  poke(first, 0x3fff, 0x0200);
  first.push_back(jump(vt::u32(first.size())));
  std::vector<u32> second;
  poke(second, 0x3821, 0x00b5);
  second.push_back(jump(vt::u32(second.size())));
  auto roms = roms_with_boot(first);
  const std::vector<vt::u8> page = boot_page(second);
  std::copy(page.begin(), page.end(), roms[0].begin() + 5 * 4096);

  Sbd sbd(roms);
  sbd.run_until(50);
  EXPECT_EQ(sbd.rom_bank, 5u);
  EXPECT_EQ(sbd.data_ram[0x21], 0x00b5);
  EXPECT_EQ(sbd.control_regs[0x1f], 0);  // the system control image is cleared
  EXPECT_EQ(sbd.program_ram[0], second[0]);
}

// IRQ2 handler at its vector: read the latch, store the word and count the reads.
std::vector<u32> latch_program() {
  std::vector<u32> p;
  place(p, 0x0000, {jump(0x0020)});
  place(p, 0x0004, {dm_read(0, rAX0, 0x3400), jump(0x0040)});
  place(p, 0x0020, {load3(rIMASK, 0x20), idle(), jump(0x0021)});
  place(p, 0x0040, {dm_write(0x3820, 0, rAX0), dm_read(0, rAY0, 0x3821), alu(Y_PLUS_1, 0, 0),
                    dm_write(0x3821, 0, rAR), rti()});
  return p;
}

TEST(SbdLatch, CommandTakenFollowsTheDspReadAsTheGuestPollsIt) {
  Sbd sbd(roms_with_boot(latch_program()));
  sbd.run_until(1000);
  ASSERT_EQ(sbd.latch_flags & Sbd::kCommandTaken, Sbd::kCommandTaken);

  sbd.data_w(0x00a5);
  EXPECT_EQ(sbd.latch_flags & Sbd::kCommandTaken, 0);
  EXPECT_TRUE(sbd.core->state.irq_state[adsp::kIrq2]);
  // The guest polls: each poll catches the DSP up first. The first slice takes the interrupt,
  // whose first instruction reads the latch.
  u64 now = sbd.dsp_cycle();
  int polls = 0;
  while ((sbd.latch_flags & Sbd::kCommandTaken) == 0 && polls < 100) {
    sbd.run_until(++now);
    ++polls;
  }
  EXPECT_EQ(polls, 1);
  EXPECT_FALSE(sbd.core->state.irq_state[adsp::kIrq2]);  // the read lowered IRQ2
  sbd.run_until(now + 100);
  EXPECT_EQ(sbd.data_ram[0x20], 0x00a5);
  EXPECT_EQ(sbd.data_ram[0x21], 1);
}

TEST(SbdLatch, ASecondWordBeforeTheReadReplacesTheFirst) {
  Sbd sbd(roms_with_boot(latch_program()));
  sbd.run_until(1000);
  sbd.data_w(0x0011);
  sbd.data_w(0x0022);
  EXPECT_EQ(sbd.latch_flags & Sbd::kCommandTaken, 0);
  sbd.run_until(2000);
  EXPECT_EQ(sbd.data_ram[0x20], 0x0022);
  EXPECT_EQ(sbd.data_ram[0x21], 1);  // one interrupt, one read
  EXPECT_EQ(sbd.latch_flags & Sbd::kCommandTaken, Sbd::kCommandTaken);
}

TEST(SbdReset, PulseHoldsThenRestartsFromTheBootPage) {
  // The program counts in data word 0x3822 forever.
  std::vector<u32> program = {dm_read(0, rAY0, 0x3822), alu(Y_PLUS_1, 0, 0),
                              dm_write(0x3822, 0, rAR), jump(0)};
  Sbd sbd(roms_with_boot(program));
  sbd.run_until(400);
  EXPECT_EQ(sbd.data_ram[0x22], 100);

  sbd.program_ram[1] = nop();  // the reset pulse must reload the boot page
  sbd.control_regs[0x10] = 0x1234;
  sbd.rom_bank = 9;
  sbd.data_w(0x0001);
  sbd.reset_w(false);
  EXPECT_EQ(sbd.program_ram[1], program[1]);
  EXPECT_EQ(sbd.control_regs[0x10], 0);
  EXPECT_EQ(sbd.rom_bank, 0u);
  EXPECT_EQ(sbd.latch_flags & Sbd::kCommandTaken, Sbd::kCommandTaken);
  EXPECT_FALSE(sbd.core->state.irq_state[adsp::kIrq2]);
  EXPECT_EQ(sbd.command_latch, 0x0001);  // the latch keeps its word
  sbd.run_until(800);  // held: time passes, nothing executes
  EXPECT_EQ(sbd.dsp_cycle(), 800u);
  EXPECT_EQ(sbd.data_ram[0x22], 100);

  sbd.reset_w(true);
  EXPECT_EQ(sbd.core->state.pc, 0u);
  sbd.run_until(802);
  const vt::u32 pc = sbd.core->state.pc;
  EXPECT_NE(pc, 0u);
  sbd.reset_w(true);  // releasing a core that is not held changes nothing
  EXPECT_EQ(sbd.core->state.pc, pc);
  sbd.run_until(1202);
  EXPECT_EQ(sbd.data_ram[0x22], 200);
}

}  // namespace
