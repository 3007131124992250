// The sound board: memory map, ROM banking, boot loader, command latch, control registers,
// timer, DAC output and the slicing of DSP time.
#include "sound/sbd.h"

#include <algorithm>
#include <cstring>

namespace vt {

namespace {

// Control registers by their index in control_regs (data address - 0x3fe0).
constexpr int kFlagData = 0x05;       // 0x3fe5
constexpr int kFlagDirection = 0x06;  // 0x3fe6
constexpr int kAutobuffer1 = 0x0f;    // 0x3fef: SPORT1 autobuffer control
constexpr int kSclkdiv1 = 0x11;       // 0x3ff1: SPORT1 serial clock divider
constexpr int kSportControl1 = 0x12;  // 0x3ff2: SPORT1 control
constexpr int kTscale = 0x1b;         // 0x3ffb
constexpr int kTcount = 0x1c;         // 0x3ffc
constexpr int kTperiod = 0x1d;        // 0x3ffd
constexpr int kSystemControl = 0x1f;  // 0x3fff

constexpr u16 kTransmitAutobuffer = 0x0002;  // autobuffer control bit 1
constexpr u16 kInternalSclk = 0x4000;        // SPORT1 control bit 14
constexpr u16 kBootForce = 0x0200;           // system control bit 9
constexpr u16 kSport1Enable = 0x0800;        // system control bit 11

// With the external serial clock one sample takes 320 DSP cycles: 31,250 Hz at 10 MHz.
constexpr u64 kExternalCyclesPerSample = 320;
constexpr u64 kMaxSlice = 0x10000;

// The DSP program's timer routine that only rereads and rewrites one data word:
// ENA SEC_REG; SI = DM(0x0482); DM(0x0482) = SI; DIS SEC_REG; RTI.
constexpr u32 kTrivialTimerRoutine[5] = {0x0c0030, 0x804828, 0x904828, 0x0c0020, 0x0a001f};
constexpr u32 kTimerVector = 0x0018;

}  // namespace

Sbd::Sbd(const std::vector<std::vector<u8>>& roms)
    : core(std::make_unique<adsp::Adsp2105>(*this)), rom_space(kRomSpaceSize, 0xffff) {
  // Every other field starts at zero through its initialiser; the core exists before any use.
  latch_flags = kCommandTaken;
  timer_scale = 1;
  const std::size_t images = std::min<std::size_t>(kRomSlots, roms.size());
  for (std::size_t k = 0; k < images; ++k) {
    const std::size_t size = std::min<std::size_t>(roms[k].size(), kRomSlotSize);
    u16* slot = rom_space.data() + k * kRomSlotSize;
    for (std::size_t b = 0; b < size; ++b) slot[b] = u16(0xff00 | roms[k][b]);
  }
  bank_count = u32(rom_space.size() / kBankSize);  // kBankCount
  // The core may keep the program decoded: every change of program memory is reported to it.
  reports_program_changes = true;
  internal_program = program_ram;
  internal_data = data_ram;
  // Data addresses 0x0000-0x1fff: the external RAM's bits 8-23, four mirrors.
  shared_data = external_ram;
  shared_data_end = 0x2000;
  shared_data_mask = 0x7ff;
  board_reset();
  core->reset();
}

Sbd::~Sbd() = default;

u64 Sbd::dsp_cycle() const { return core->dsp_cycle(); }

// ---------------------------------------------------------------------------------------------
// Reset, boot and the command latch

void Sbd::board_reset() {
  dac_step = 0;
  dac_ireg = 0;
  dac_size = 0;
  rom_bank = 0;
  std::memset(control_regs, 0, sizeof control_regs);
  core->set_input(adsp::kIrq0, false);
  core->set_input(adsp::kIrq1, false);
  core->set_input(adsp::kIrq2, false);
  latch_flags |= kCommandTaken;
  boot();
  timer_enabled = false;
  timer_ignored = false;
  timer_armed = false;
  timer_scale = 1;
  stop_dac();
}

void Sbd::boot() {
  // A boot page is 4096 ROM bytes; byte 3 says how many eight-word blocks it carries.
  u8 page[kBankSize];
  const std::size_t start = (std::size_t(rom_bank) * kBankSize) % rom_space.size();
  for (u32 k = 0; k < kBankSize; ++k) page[k] = u8(rom_space[start + k]);
  u32 words[1024] = {};
  const int count = std::clamp(adsp::Adsp2105::load_boot_data(page, words), 0, 1024);
  std::copy(words, words + count, program_ram);
  for (int k = 0; k < count; ++k) program_changed(u32(k));
}

void Sbd::reset_w(bool run) {
  if (!run) {
    board_reset();
    core->set_reset(true);
  } else {
    core->set_reset(false);
  }
}

void Sbd::data_w(u16 value) {
  core->set_input(adsp::kIrq2, true);
  latch_flags &= u16(~kCommandTaken);
  command_latch = value;
}

void Sbd::copy_state_from(const Sbd& other) {
  static_cast<SbdState&>(*this) = other;
  // The other board's output belongs to the moment it was produced; this board starts afresh.
  samples.clear();
  // The core's copy also drops every decoded word, so the copied RAMs need no reports.
  core->copy_state_from(*other.core);
}

// ---------------------------------------------------------------------------------------------
// Memory map

u16 Sbd::data_read(u32 address) {
  const u32 a = address & 0x3fff;
  if (a < 0x2000) return u16(external_ram[a & 0x7ff] >> 8);           // external RAM, 4 mirrors
  // ROM window; the ROM space always holds kBankCount banks, so the modulo is a mask.
  if (a < 0x3000) return rom_space[((rom_bank % kBankCount) << 12) | (a & 0xfff)];
  if (a < 0x3400) return 0;                                            // bank register
  if (a < 0x3800) {                                                    // command latch
    latch_flags |= kCommandTaken;
    core->set_input(adsp::kIrq2, false);
    return command_latch;
  }
  if (a < 0x3a00) return data_ram[a - 0x3800];
  if (a < 0x3fe0) return 0;
  return control_r(int(a - 0x3fe0));
}

void Sbd::data_write(u32 address, u16 value) {
  const u32 a = address & 0x3fff;
  if (a < 0x2000) {  // bits 8-23 of the external RAM word; bits 0-7 stay
    u32& word = external_ram[a & 0x7ff];
    word = (word & 0xff) | (u32(value) << 8);
    external_changed(a & 0x7ff);
  } else if (a < 0x3000) {  // ROM window: read only
  } else if (a < 0x3400) {
    rom_bank = value & 0x7ff;
  } else if (a < 0x3800) {  // command latch: read only
  } else if (a < 0x3a00) {
    data_ram[a - 0x3800] = value;
  } else if (a < 0x3fe0) {  // unmapped
  } else {
    control_w(int(a - 0x3fe0), value);
  }
}

u32 Sbd::program_read(u32 address) {
  const u32 a = address & 0x3fff;
  if (a < 0x0400) return program_ram[a];
  if (a < 0x0800) return 0;
  if (a < 0x2000) return external_ram[a & 0x7ff];  // external RAM, 3 mirrors
  return 0;
}

void Sbd::program_write(u32 address, u32 value) {
  const u32 a = address & 0x3fff;
  if (a < 0x0400) {
    program_ram[a] = value & 0xffffff;
    program_changed(a);
  } else if (a >= 0x0800 && a < 0x2000) {
    external_ram[a & 0x7ff] = value & 0xffffff;
    external_changed(a & 0x7ff);
  }
}

void Sbd::external_changed(u32 word) {
  program_changed(0x0800 | word);
  program_changed(0x1000 | word);
  program_changed(0x1800 | word);
}

// ---------------------------------------------------------------------------------------------
// Control registers

u16 Sbd::control_r(int index) {
  switch (index) {
    case kFlagData: {  // direction bits select the stored value, the others the toggling input
      const u16 value = u16((control_regs[kFlagDirection] & control_regs[kFlagData]) |
                            (~control_regs[kFlagDirection] & flag_toggle));
      flag_toggle ^= 6;
      return value;
    }
    case kTcount:
      if (timer_enabled) control_regs[kTcount] = u16(timer_live_count());
      return control_regs[kTcount];
    default:
      return control_regs[index];
  }
}

void Sbd::control_w(int index, u16 value) {
  control_regs[index] = value;
  switch (index) {
    case kAutobuffer1:
      if (!(value & kTransmitAutobuffer)) stop_dac();
      break;
    case kTscale: {
      const u32 scale = (value & 0xffu) + 1;
      if (scale == timer_scale) break;
      timer_update_count();
      timer_scale = scale;
      timer_reset();
      break;
    }
    case kTcount:
      timer_count = value;
      timer_reset();
      break;
    case kTperiod:
      if (value == timer_period) break;
      timer_update_count();
      timer_period = value;
      timer_reset();
      break;
    case kSystemControl:
      if (value & kBootForce) {
        // Reboot inside the DSP's own write: execution goes on at address 0 of the new program.
        core->set_reset(true);
        core->set_reset(false);
        boot();
        control_regs[kSystemControl] = 0;
      }
      if (!(value & kSport1Enable)) stop_dac();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// DAC: serial port 1's transmit autobuffer

void Sbd::sport_tx(int port, u32 value) {
  (void)value;  // the DAC takes its samples from memory, not from the written word
  if (port != 1) return;
  const u16 autobuffer = control_regs[kAutobuffer1];
  if (!(control_regs[kSystemControl] & kSport1Enable) || !(autobuffer & kTransmitAutobuffer)) {
    stop_dac();
    return;
  }
  adsp::State& s = core->state;
  dac_ireg = (autobuffer >> 9) & 7;
  const u32 mreg = ((autobuffer >> 7) & 3) + (dac_ireg >= 4 ? 4 : 0);
  dac_step = u32(s.m[mreg]);
  dac_size = s.l[dac_ireg];
  core->set_ireg(int(dac_ireg), s.i[dac_ireg] & ~0xfu);
  dac_base = s.i[dac_ireg];
  const u64 cycles_per_sample = (control_regs[kSportControl1] & kInternalSclk)
                                    ? 32 * (u64(control_regs[kSclkdiv1]) + 1)
                                    : kExternalCyclesPerSample;
  // A zero step keeps the running state and the schedule as they are.
  if (dac_step == 0) return;
  if (!dac_running) pad_silence(cycles_per_sample);
  const u64 product = cycles_per_sample * dac_size;
  const u32 twice_step = 2 * dac_step;  // 32-bit, as the hardware's counter
  transfer_period = product < twice_step ? 1 : product / twice_step;
  next_transfer = dsp_cycle() + transfer_period;
  dac_running = true;
  core->end_slice();
}

void Sbd::stop_dac() {
  if (dac_running) last_output = dsp_cycle();
  dac_running = false;
}

void Sbd::pad_silence(u64 cycles_per_sample) {
  const u64 now = dsp_cycle();
  if (now > last_output) samples.insert(samples.end(), (now - last_output) / cycles_per_sample, 0);
  last_output = now;
}

u32 Sbd::dac_transfer_words() const {
  const u32 twice_step = dac_step ? 2 * dac_step : 2;
  return dac_size / twice_step;
}

void Sbd::transfer_half_buffer() {
  adsp::State& s = core->state;
  u32 a = s.i[dac_ireg];
  const u32 words = dac_transfer_words();
  // Words that all lie in data RAM (the buffer as programs place it) are read from there at once;
  // any others through the data map, word by word.
  const u64 last = u64(a) + u64(dac_step) * (words - 1);
  if (words > 0 && a >= 0x3800 && last < 0x3a00) {
    const std::size_t at = samples.size();
    samples.resize(at + words);
    for (u32 k = 0; k < words; ++k) samples[at + k] = s16(data_ram[a - 0x3800 + k * dac_step]);
    a += words * dac_step;
  } else {
    for (u32 n = words; n > 0; --n) {
      samples.push_back(s16(data_read(a)));
      a += dac_step;
    }
  }
  dac_base = s.buffer_base[dac_ireg];
  if (a < dac_base + dac_size) {
    core->set_ireg(int(dac_ireg), a);
  } else {  // the buffer has been played to its end
    core->set_input(adsp::kIrq1, true);
    irq1_release_pending = true;
    core->set_ireg(int(dac_ireg), dac_base);
  }
}

// ---------------------------------------------------------------------------------------------
// Timer

u32 Sbd::timer_live_count() const {
  const u64 elapsed = (dsp_cycle() - timer_start) / timer_scale;
  if (elapsed <= timer_count) return u32(timer_count - elapsed);
  return u32(timer_period - (elapsed - timer_count - 1) % (u64(timer_period) + 1));
}

void Sbd::timer_update_count() {
  if (!timer_enabled) return;
  timer_count = timer_live_count();
  control_regs[kTcount] = u16(timer_count);
}

void Sbd::timer_reset() {
  if (!timer_enabled) return;
  timer_start = dsp_cycle();
  timers_fired = 0;
  if (!timer_ignored) {
    bool trivial = true;
    for (u32 k = 0; k < 5; ++k) trivial &= program_read(kTimerVector + k) == kTrivialTimerRoutine[k];
    timer_ignored = trivial;
  }
  timer_armed = !timer_ignored;
  if (timer_armed) next_timer_fire = timer_start + u64(timer_scale) * (u64(timer_count) + 1);
  core->end_slice();
}

void Sbd::timer_fired(bool enabled) {
  if (enabled) {
    timer_enabled = true;
    timer_reset();
  } else {
    timer_update_count();
    timer_enabled = false;
    timer_armed = false;
  }
}

void Sbd::timer_fire() {
  timers_fired += 1;
  if (timer_ignored || (timer_period <= 10 && timer_scale == 1)) {
    timer_armed = false;  // fires once and is not scheduled again
  } else {
    next_timer_fire = timer_start + u64(timer_scale) * (u64(timer_count) + 1 +
                                                         timers_fired * (u64(timer_period) + 1));
  }
  core->set_input(adsp::kTimer, true);
  core->set_input(adsp::kTimer, false);
}

// ---------------------------------------------------------------------------------------------
// Time keeping

void Sbd::run_until(u64 target) {
  while (dsp_cycle() < target) {
    u64 now = dsp_cycle();
    // Transfers that move no samples (a zero-length buffer, a step beyond the buffer) fall due
    // every cycle; they neither cut slices nor run in the one-cycle slice that releases IRQ1, so
    // the board still advances in whole slices instead of one cycle per pass.
    const bool dac_cuts = dac_running && dac_transfer_words() > 0;
    const bool releasing = irq1_release_pending;
    u64 event = target;
    if (dac_cuts) event = std::min(event, next_transfer);
    if (timer_armed) event = std::min(event, next_timer_fire);
    u64 slice = (releasing || event <= now + 1) ? 1 : event - now;
    slice = std::min(slice, kMaxSlice);

    core->run(int(slice));

    if (irq1_release_pending) {
      irq1_release_pending = false;
      core->set_input(adsp::kIrq1, false);
    }
    now = dsp_cycle();
    if (dac_running && now >= next_transfer) {
      if (dac_transfer_words() > 0) {
        next_transfer += transfer_period;
        transfer_half_buffer();
      } else if (!releasing) {  // all transfers due by now at once: each would move nothing
        next_transfer += ((now - next_transfer) / transfer_period + 1) * transfer_period;
        transfer_half_buffer();
      }
    }
    if (timer_armed && now >= next_timer_fire) timer_fire();
  }
}

}  // namespace vt
