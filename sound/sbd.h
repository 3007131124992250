// The sound board: an ADSP-2105 with its RAMs, the banked sound ROMs, the command latch from the
// guest processor, the boot loader, the processor timer and the DAC fed by serial port 1.
#pragma once

#include <memory>
#include <vector>

#include "runtime/integers.h"
#include "sound/adsp2105.h"

namespace vt {

// Every changing field of the sound board besides the core: RAMs, registers, latches, DAC and
// timer state, in one plain value that the save state copies whole, so that no field can be left
// out of a copy. Not the ROM space, and not the output samples, which belong to the moment they
// were produced.
struct SbdState {
  u32 program_ram[1024] = {};
  u32 external_ram[2048] = {};
  u16 data_ram[512] = {};
  u16 control_regs[32] = {};
  u32 rom_bank = 0;
  u16 latch_flags = 0;
  u16 command_latch = 0;
  u16 flag_toggle = 0;

  bool dac_running = false;
  u32 dac_ireg = 0;
  u32 dac_size = 0;
  u32 dac_base = 0;
  u32 dac_step = 0;
  u64 transfer_period = 0;
  u64 next_transfer = 0;
  u64 last_output = 0;
  bool irq1_release_pending = false;

  bool timer_enabled = false;
  bool timer_ignored = false;
  bool timer_armed = false;
  u32 timer_scale = 1;
  u32 timer_period = 0;
  u32 timer_count = 0;
  u64 timer_start = 0;
  u64 timers_fired = 0;
  u64 next_timer_fire = 0;

  bool operator==(const SbdState&) const = default;
};

// The board is the core's bus: every memory access, serial transmit and timer-enable change of
// the DSP program arrives here, except that the core reads internal program RAM, reads and
// writes internal data RAM and reads external RAM as data directly. Serial receive keeps the
// bus's default (reads 0). The core keeps the program decoded: code that changes program_ram or
// external_ram other than through the bus operations, boot() or copy_state_from() reports the
// words through program_changed() (external_changed() for external RAM).
class Sbd final : public adsp::Bus, public SbdState {
 public:
  // Image k of `roms` fills ROM slot k (at most eight slots of 1 MiB each).
  explicit Sbd(const std::vector<std::vector<u8>>& roms);
  ~Sbd() override;
  Sbd(const Sbd&) = delete;
  Sbd& operator=(const Sbd&) = delete;

  // Advances the DSP until dsp_cycle() >= target (DSP cycles: a tenth of the guest clock).
  void run_until(u64 target);
  // The reset line from the guest side: false holds the DSP in reset, true releases it.
  void reset_w(bool run);
  // One command word from the guest side: latched, and raises the DSP's IRQ2.
  void data_w(u16 value);
  // Copies the changing state (SbdState) and the core's state from `other`; not the ROM space.
  // Empties this board's samples.
  void copy_state_from(const Sbd& other);
  // The DSP's clock: cycles completed, plus those used so far in a running slice.
  u64 dsp_cycle() const;

  void board_reset();
  // Loads the boot page of bank `rom_bank` into program RAM.
  void boot();

  // Bus operations of the core.
  u16 data_read(u32 address) override;
  void data_write(u32 address, u16 value) override;
  u32 program_read(u32 address) override;
  void program_write(u32 address, u32 value) override;
  // External RAM word `word` (0-0x7ff) changed: reports its three program addresses.
  void external_changed(u32 word);
  void sport_tx(int port, u32 value) override;
  void timer_fired(bool enabled) override;

  u16 control_r(int index);
  void control_w(int index, u16 value);

  // Samples that one half-buffer transfer appends.
  u32 dac_transfer_words() const;
  void transfer_half_buffer();
  void timer_fire();
  void timer_reset();
  void timer_update_count();
  u32 timer_live_count() const;
  void stop_dac();
  void pad_silence(u64 cycles_per_sample);

  static constexpr u32 kRomSlots = 8;
  static constexpr u32 kRomSlotSize = 0x100000;
  static constexpr u32 kRomSpaceSize = kRomSlots * kRomSlotSize;
  static constexpr u32 kBankSize = 4096;
  static constexpr u32 kBankCount = kRomSpaceSize / kBankSize;
  // Bit of latch_flags: the DSP has read the last command word.
  static constexpr u16 kCommandTaken = 0x800;

  // Besides the state (a field that changes belongs in SbdState): the core, which copies its own
  // state, the ROM space and its bank count, which the ROMs fix, and the output.
  std::unique_ptr<adsp::Adsp2105> core;
  std::vector<u16> rom_space;
  u32 bank_count = 0;

  // Output samples, mono, 31,250 a second on the external serial clock; the front-end empties it.
  std::vector<s16> samples;
};

}  // namespace vt
