// The synthetic sound ROMs' DSP programs and the reader of the command words they keep.
#include "tests/synthetic/sound_roms.h"

#include <algorithm>

#include "tests/synthetic/adsp_asm.h"

namespace vt::synthetic {

namespace {

using namespace adsp_asm;

constexpr u32 kStart = 0x0020;
constexpr u32 kTakeCommand = 0x0040;

// The ring pointer I1 follows the count, which survives a reset: I1 = 0x3900 + count mod 256.
std::vector<u32> ring_pointer() {
  return {
      dm_read(0, rAY0, kTakenCount),
      load0(rAX0, kTakenRingWords - 1),
      alu(AND, 0 /*AX0*/, 0 /*AY0*/),
      load0(rAY1, kTakenRing),
      alu(X_PLUS_Y, 2 /*AR*/, 1 /*AY1*/),
      load1(rL1, kTakenRingWords),
      load1(rM1, 1),
      move(1, rI1, 0, rAR),
  };
}

// The IRQ2 routine: reading the latch takes the word (the guest sees it taken) and lowers IRQ2.
std::vector<u32> take_command() {
  return {dm_read(0, rAX0, 0x3400), dm_write_dag(1, 1, rAX0), dm_read(0, rAY0, kTakenCount),
          alu(Y_PLUS_1, 0, 0 /*AY0*/),   dm_write(kTakenCount, 0, rAR), rti()};
}

// The quiet program; with `takes_commands` false it never unmasks IRQ2, so the latch is never read
// and the guest never sees a word taken.
std::vector<u32> program(bool takes_commands = true) {
  std::vector<u32> p;
  place(p, 0x0000, {jump(kStart)});
  place(p, 0x0004, {jump(kTakeCommand)});  // IRQ2: a command word waits in the latch

  std::vector<u32> start = ring_pointer();
  // The DAC's buffer, filled with the level it plays: I0 walks it, wrapping after 16 words.
  const u32 fill_end = kStart + u32(start.size()) + 5;
  for (u32 w : {load1(rI0, kDacBuffer), load1(rL0, kDacBufferWords), load1(rM0, 1),
                load3(rCNTR, kDacBufferWords), do_until(fill_end, NOT_CE),
                dm_write_imm(0, 0, u32(u16(kSoundLevel)))})
    start.push_back(w);
  poke(start, 0x3fff, 0x0800);  // SPORT1 on, external serial clock: 31,250 samples a second
  poke(start, 0x3fef, 0x0002);  // its transmit autobuffer walks I0 with M0
  start.push_back(load3(rICNTL, 0));     // IRQ2 follows the line, which the latch read lowers
  start.push_back(load3(rIMASK, takes_commands ? 0x20 : 0));  // IRQ2 only, or nothing
  start.push_back(load3(rTX1, 0));       // the DAC starts
  const u32 wait = kStart + u32(start.size());
  start.push_back(idle());
  start.push_back(jump(wait));
  place(p, kStart, start);

  place(p, kTakeCommand, take_command());
  return p;
}

// The busy program's data memory besides the command words: the low-pass filter's last output,
// the word that IRQ1 sets for the main loop, the FIR's delay line and the voices (phase,
// increment, wave table address, volume each).
constexpr u32 kLowPassLast = 0x3801;
constexpr u32 kBufferPlayed = 0x3802;
constexpr u32 kDelayLine = 0x3820;
constexpr u32 kVoices = 0x3840;
// Program memory: the busy IRQ2 routine, and the FIR's coefficients in bits 8-23.
constexpr u32 kBusyTakeCommand = 0x01c0;
constexpr u32 kCoefficients = 0x0300;
// External RAM, data words 0x0000-0x07ff: two wave tables of 1024 words.
constexpr u32 kWaveWords = 0x800;

std::vector<u32> busy_program() {
  std::vector<u32> p;
  place(p, 0x0000, {jump(kStart)});
  place(p, 0x0004, {jump(kBusyTakeCommand)});  // IRQ2
  // IRQ1: the DAC has played its buffer to the end; the main loop mixes the next one.
  place(p, 0x0010, {ena_sec_reg(), load0(rAX0, 1), dm_write(kBufferPlayed, 0, rAX0), rti()});

  std::vector<u32> c = ring_pointer();
  const auto here = [&c] { return kStart + u32(c.size()); };
  // The wave tables: one rising ramp over both, written through I4 (no buffer).
  for (u32 w : {load2(rI0, 0), load2(rL0, 0), load2(rM0, 1), load0(rAR, 0), load0(rAY0, 0x0123),
                load3(rCNTR, kWaveWords)})
    c.push_back(w);
  c.push_back(do_until(here() + 1, NOT_CE));
  c.push_back(compute_dm(alu_fields(X_PLUS_Y, 2 /*AR*/, 0 /*AY0*/), true, rAR, 4, 4));
  // The voices, through I2 before it becomes a buffer.
  c.push_back(load1(rI2, kVoices));
  c.push_back(load1(rL2, 0));
  c.push_back(load1(rM2, 1));
  for (u32 v = 0; v < kBusyVoices; ++v)
    for (u32 word : {0x100 * v, 40 + 23 * v, (v & 1) ? 0x400u : 0u, 0x0600 + 0x40 * v})
      c.push_back(dm_write_imm(2, 2, word));
  // I2 reads the voices and I3 writes their phases back; I0 walks the delay line, I5 the
  // coefficients, I6 writes the DAC's buffer and I7 is the DAC's own pointer (M7 = 1).
  for (u32 w : {load1(rL2, 4 * kBusyVoices), load1(rI2, kVoices), load1(rI3, kVoices),
                load1(rM3, 4), load1(rL3, 4 * kBusyVoices), load1(rI0, kDelayLine), load1(rM0, 1),
                load1(rL0, kBusyTaps), load2(rI1, kCoefficients), load2(rM1, 1),
                load2(rL1, kBusyTaps), load2(rI2, kBusyDacBuffer), load2(rM2, 1),
                load2(rL2, kBusyDacBufferWords), load2(rI3, kBusyDacBuffer), load2(rM3, 1),
                load2(rL3, kBusyDacBufferWords), load0(rSE, 0xfffa)})
    c.push_back(w);
  poke(c, 0x3fff, 0x0800);                      // SPORT1 on, external serial clock
  poke(c, 0x3fef, 7u << 9 | 3u << 7 | 0x0002);  // its transmit autobuffer walks I7 with M7
  c.push_back(load3(rICNTL, 0x02));             // IRQ1 edge-sensitive, IRQ2 follows the line
  c.push_back(load3(rIMASK, 0x24));             // IRQ2 and IRQ1
  c.push_back(load3(rTX1, 0));                  // the DAC starts

  // One buffer: 128 samples, each the voices' sum, filtered.
  const u32 mix = here();
  c.push_back(load3(rCNTR, kBusyDacBufferWords));
  const std::size_t sample_loop = c.size();
  c.push_back(nop());  // the DO, once its last word is known
  c.push_back(mac(4 /*X * Y (SS)*/, 0, 3 /*0*/));  // MR = 0
  c.push_back(load3(rCNTR, kBusyVoices));
  const u32 voice_end = here() + 1 + 11;
  c.push_back(do_until(voice_end, NOT_CE));
  const u32 none = mac_fields(0, 0, 0);
  // AX0 = the phase, AY0 = the increment; AR = the new phase, AY1 = the table's address; the
  // phase stored back while SR1 = its word and SR0 the fraction; AR = the word's address,
  // MX1 = the volume; I4 = AR; AX1 = this word, AY1 = the next; AR = AY1 - AX1, MY1 = SR0;
  // MF = AR * MY1 (SU), MY0 = AX1; MR += MX1 * MY0 and MX1 * MF (SS).
  for (u32 w : {compute_dm(none, false, rAX0, 2, 2), compute_dm(none, false, rAY0, 2, 2),
                compute_dm(alu_fields(X_PLUS_Y, 0, 0), false, rAY1, 2, 2),
                shift_mem(0x12, LSH_HI, 2 /*AR*/, true, rAR, 3, 3),
                compute_dm(alu_fields(X_PLUS_Y, 7 /*SR1*/, 1 /*AY1*/), false, rMX1, 2, 2),
                move(2, rI0, 0, rAR), compute_dm(none, false, rAX1, 4, 4),
                compute_dm(none, false, rAY1, 4, 4),
                compute_move(alu_fields(Y_MINUS_X, 1, 1), rMY1, rSR0),
                compute_move(mac_fields(5, 2 /*AR*/, 1 /*MY1*/, true), rMY0, rAX1),
                mac(8, 1 /*MX1*/, 0 /*MY0*/), mac(8, 1 /*MX1*/, 2 /*MF*/)})
    c.push_back(w);
  for (u32 w : {
           sat_mr(),
           shift_imm(ASH_HI, 4 /*MR1*/, -2),  // SR1 = MR1 / 4
           dm_write_dag(0, 0, rSR1),          // into the delay line
           dual_read(mac_fields(4, 0, 3), 2, 0, 0, 2, 5, 5),  // MR = 0, MX0 = DM, MY0 = PM
           load3(rCNTR, kBusyTaps - 1),
       })
    c.push_back(w);
  c.push_back(do_until(here() + 1, NOT_CE));
  c.push_back(dual_read(mac_fields(8, 0, 0), 2, 0, 0, 2, 5, 5));  // MR += MX0 * MY0, both reads
  for (u32 w : {
           mac(2 /*MR + X * Y (RND)*/, 0, 0),
           sat_mr(),
           dm_read(0, rAY0, kLowPassLast),
           alu(X_MINUS_Y, 4 /*MR1*/, 0 /*AY0*/),
           shift_imm(ASH_LO, 2 /*AR*/, -3),
           alu(X_PLUS_Y, 6 /*SR0*/, 0 /*AY0*/),  // AR = the last output + (MR1 - it) / 8
           dm_write(kLowPassLast, 0, rAR),
           compute_dm(none, true, rAR, 6, 6),  // DM(I6, M6) = AR
       })
    c.push_back(w);
  c[sample_loop] = do_until(here() - 1, NOT_CE);
  for (u32 w : {dm_read(0, rAY0, kBusyBuffersMixed), alu(Y_PLUS_1, 0, 0),
                dm_write(kBusyBuffersMixed, 0, rAR)})
    c.push_back(w);
  // Until IRQ1 says the buffer has been played.
  const u32 wait = here();
  for (u32 w : {idle(), dm_read(0, rAX0, kBufferPlayed), alu(X_PLUS_Y, 0, 3 /*0*/, TRUE, true),
                jump(wait, EQ), load0(rAX0, 0), dm_write(kBufferPlayed, 0, rAX0), jump(mix)})
    c.push_back(w);
  place(p, kStart, c);

  // The IRQ2 routine works in the secondary registers, which its RTI leaves.
  std::vector<u32> take = take_command();
  take.insert(take.begin(), ena_sec_reg());
  place(p, kBusyTakeCommand, take);

  std::vector<u32> coefficients;
  for (u32 k = 0; k < kBusyTaps; ++k)
    coefficients.push_back((0x0300 + 0x20 * std::min(k, kBusyTaps - 1 - k)) << 8);
  place(p, kCoefficients, coefficients);
  return p;
}

}  // namespace

std::vector<std::vector<u8>> sound_roms() { return roms_with_boot(program(), Sbd::kRomSlotSize); }
std::vector<std::vector<u8>> deaf_sound_roms() { return roms_with_boot(program(false), Sbd::kRomSlotSize); }

std::vector<std::vector<u8>> busy_sound_roms() {
  return roms_with_boot(busy_program(), Sbd::kRomSlotSize);
}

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
