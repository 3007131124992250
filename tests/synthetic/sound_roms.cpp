// The synthetic sound ROMs' DSP program and the reader of the command words it keeps.
#include "tests/synthetic/sound_roms.h"

#include <algorithm>

#include "tests/synthetic/adsp_asm.h"

namespace vt::synthetic {

namespace {

using namespace adsp_asm;

constexpr u32 kStart = 0x0020;
constexpr u32 kTakeCommand = 0x0040;

std::vector<u32> program() {
  std::vector<u32> p;
  place(p, 0x0000, {jump(kStart)});
  place(p, 0x0004, {jump(kTakeCommand)});  // IRQ2: a command word waits in the latch

  // The ring pointer I1 follows the count, which survives a reset: I1 = 0x3900 + count mod 256.
  std::vector<u32> start = {
      dm_read(0, rAY0, kTakenCount),
      load0(rAX0, kTakenRingWords - 1),
      alu(AND, 0 /*AX0*/, 0 /*AY0*/),
      load0(rAY1, kTakenRing),
      alu(X_PLUS_Y, 2 /*AR*/, 1 /*AY1*/),
      load1(rL1, kTakenRingWords),
      load1(rM1, 1),
      move(1, rI1, 0, rAR),
  };
  // The DAC's buffer, filled with the level it plays: I0 walks it, wrapping after 16 words.
  const u32 fill_end = kStart + u32(start.size()) + 5;
  for (u32 w : {load1(rI0, kDacBuffer), load1(rL0, kDacBufferWords), load1(rM0, 1),
                load3(rCNTR, kDacBufferWords), do_until(fill_end, NOT_CE),
                dm_write_imm(0, 0, u32(u16(kSoundLevel)))})
    start.push_back(w);
  poke(start, 0x3fff, 0x0800);  // SPORT1 on, external serial clock: 31,250 samples a second
  poke(start, 0x3fef, 0x0002);  // its transmit autobuffer walks I0 with M0
  start.push_back(load3(rICNTL, 0));     // IRQ2 follows the line, which the latch read lowers
  start.push_back(load3(rIMASK, 0x20));  // IRQ2 only
  start.push_back(load3(rTX1, 0));       // the DAC starts
  const u32 wait = kStart + u32(start.size());
  start.push_back(idle());
  start.push_back(jump(wait));
  place(p, kStart, start);

  // Reading the latch takes the word (the guest sees it taken) and lowers IRQ2.
  place(p, kTakeCommand,
        {dm_read(0, rAX0, 0x3400), dm_write_dag(1, 1, rAX0), dm_read(0, rAY0, kTakenCount),
         alu(Y_PLUS_1, 0, 0 /*AY0*/), dm_write(kTakenCount, 0, rAR), rti()});
  return p;
}

}  // namespace

std::vector<std::vector<u8>> sound_roms() { return roms_with_boot(program(), Sbd::kRomSlotSize); }

std::vector<u16> sound_commands_taken(const Sbd& sbd) {
  const auto word = [&sbd](u32 address) { return sbd.data_ram[(address - 0x3800) & 0x1ff]; };
  const u32 count = word(kTakenCount);
  const u32 kept = std::min(count, kTakenRingWords);
  std::vector<u16> taken;
  for (u32 n = count - kept; n < count; ++n)
    taken.push_back(word(kTakenRing + n % kTakenRingWords));
  return taken;
}

}  // namespace vt::synthetic
