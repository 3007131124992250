// The board's register map, the hand-over of sound commands, the video timing with the frame
// callback, the interrupt lines and the conversion of the displayed page to RGB.
#include "board/board.h"

#include <cstring>
#include <utility>

#include "board/registers.h"
#include "runtime/memory.h"
#include "sound/sbd.h"

namespace vt {

namespace {

using namespace board_map;

// Bit 1 of the sound control latch strobes the sound data latch into the sound board.
constexpr u32 kSoundStrobe = 0x2;
// Each word read from the boot ROM costs the guest this many cycles.
constexpr u64 kBootRomWordCycles = 128;
// update lets the DSP lag by this many DSP cycles.
constexpr u64 kDspLagLimit = 1000;

// Framebuffer pages in the 512 KiB RAM: 240 rows of 320 RGB555 pixels, 640 bytes a row.
constexpr std::size_t kPage0 = 0x30000;
constexpr std::size_t kPage1 = 0x58000;
constexpr std::size_t kPageBytes = std::size_t{kScreenWidth} * kScreenHeight * 2;
constexpr u32 kShowPage1 = 0x4;

// The bits of a register word that an access of `size` bytes covers, before its lane shift.
constexpr u32 lane_mask(int size) {
  return size >= 4 ? 0xffffffffu : size <= 0 ? 0u : (1u << (8 * size)) - 1;
}

}  // namespace

VorthBoard::VorthBoard(std::vector<u8> disk, std::vector<u8> rom)
    : ide(std::move(disk)), boot_rom(std::move(rom)) {}

u64 VorthBoard::read(Context& ctx, u32 address, int size) {
  if (size == 8) {
    const u64 low = read(ctx, address, 4);
    const u64 high = read(ctx, address + 4, 4);
    return low | (high << 32);
  }
  const u32 word = reg32_read(ctx, address & ~3u);
  return (word >> (8 * (address & 3))) & lane_mask(size);
}

void VorthBoard::write(Context& ctx, u32 address, int size, u64 value) {
  if (size == 8) {
    write(ctx, address, 4, value & 0xffffffff);
    write(ctx, address + 4, 4, value >> 32);
    return;
  }
  const u32 shift = 8 * (address & 3);
  reg32_write(ctx, address & ~3u, static_cast<u32>(value) << shift, lane_mask(size) << shift);
}

void VorthBoard::catch_up(const Context& ctx) { ide.catch_up(ctx.cycles); }

u32 VorthBoard::reg32_read(Context& ctx, u32 address) {
  catch_up(ctx);
  switch (address) {
    case kRegInput0Video:  // reg_input0_video
      return input_words[0];
    case kRegInput1SoundReset:  // reg_input1_sound_reset
      return input_words[1];
    case kRegSoundControl:  // reg_sound_control: bit 1 clear while a command waits for the DSP
      if (sound_board == nullptr) return 0xffffffff;
      sound_board->run_until(ctx.cycles / kGuestCyclesPerDspCycle);
      return (sound_board->latch_flags & Sbd::kCommandTaken) ? 0xffffffff : 0xfffffffd;
    case kRegSoundData:  // reg_sound_data: write-only
      return 0xffffffff;
    case kRegDipSwitches:  // reg_dip_switches
      return dip_switches;
    case kIdeAltStatus:  // ide_alt_status: the status without clearing the disk interrupt
      return ide.regs.status;
    default:
      break;
  }
  if (address >= kIdeRegs && address < kIdeRegsEnd) {  // ide_regs
    return ide.read(static_cast<int>((address - kIdeRegs) / kIdeRegStride), true);
  }
  if (address >= kBootRomBase && address - kBootRomBase < boot_rom.size()) {  // boot ROM
    // A word at the end of an image whose size is not a multiple of four is padded with 0xff.
    const std::size_t offset = address - kBootRomBase;
    u32 word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const u32 byte = offset + i < boot_rom.size() ? boot_rom[offset + i] : 0xff;
      word |= byte << (8 * i);
    }
    ctx.cycles += kBootRomWordCycles;
    return word;
  }
  return 0xffffffff;  // unmapped
}

void VorthBoard::reg32_write(Context& ctx, u32 address, u32 value, u32 mask) {
  catch_up(ctx);
  const auto latch = [&](u32& reg) { reg = (value & mask) | (reg & ~mask); };
  switch (address) {
    case kRegInput0Video:  // video_control
      trace.line(BoardTrace::kVideoControl, "[vram] %llu %x", static_cast<unsigned long long>(ctx.cycles * 10),
                 value);
      latch(video_control);
      return;
    case kRegInput1SoundReset:  // sound_reset: bit 0 is the sound board's run line
      latch(sound_reset);
      if (sound_board != nullptr) {
        sound_board->run_until(ctx.cycles / kGuestCyclesPerDspCycle);
        sound_board->reset_w((sound_reset & 1) != 0);
      }
      return;
    case kRegSoundControl: {  // sound_control: a rising strobe sends the data latch
      const u32 before = sound_control;
      latch(sound_control);
      const bool rising = !(before & kSoundStrobe) && (sound_control & kSoundStrobe);
      if (sound_board != nullptr && rising) {
        sound_board->run_until(ctx.cycles / kGuestCyclesPerDspCycle);
        sound_board->data_w(static_cast<u16>(sound_data));
      }
      return;
    }
    case kRegSoundData:  // sound_data
      latch(sound_data);
      return;
    case kIdeAltStatus:  // device control
      ide.write_device_control(static_cast<u8>(value));
      return;
    default:
      break;
  }
  if (address >= kIdeRegs && address < kIdeRegsEnd) {  // ide_regs
    ide.write(static_cast<int>((address - kIdeRegs) / kIdeRegStride), static_cast<u16>(value), trace, frame_count);
  }
  // The switches, the boot ROM and every unmapped address ignore writes.
}

u32 VorthBoard::interrupt_lines(Context& ctx) {
  u32 lines = 0;
  if (ide.irq) lines |= kDiskLine;
  if ((ctx.cycles + vblank_offset) % kFrameCycles >= kVblankStart) lines |= kVblankLine;
  return lines;
}

// The disk line changes only in an update or an access; the vertical-blank line at the next
// start or end of a blank.
u64 VorthBoard::lines_steady_until(Context&, u64 cycle) {
  const u64 phase = (cycle + vblank_offset) % kFrameCycles;
  return cycle + (phase < kVblankStart ? kVblankStart - phase : kFrameCycles - phase);
}

u64 VorthBoard::next_event(Context&) {
  return ide.next_event(next_frame_cycle);
}

void VorthBoard::update(Context& ctx) {
  const u64 t = ctx.cycles;
  if (sound_board != nullptr) {
    const u64 target = t / kGuestCyclesPerDspCycle;
    if (target >= sound_board->dsp_cycle() + kDspLagLimit) sound_board->run_until(target);
  }
  ide.catch_up(t);
  if (t < next_frame_cycle) return;
  if (!frame_callback) {
    const u64 frames = (t - next_frame_cycle) / kFrameCycles + 1;
    frame_count += frames;
    next_frame_cycle += frames * kFrameCycles;
    return;
  }
  // The counters move before each call, so a callback that throws leaves the board consistent.
  do {
    frame_count += 1;
    next_frame_cycle += kFrameCycles;
    frame_callback(ctx, frame_count);
  } while (ctx.cycles >= next_frame_cycle);
}

void VorthBoard::set_cycles_to_vblank(u64 a) {
  const u64 b = a % kFrameCycles;
  next_frame_cycle = b == 0 ? kFrameCycles : b;
  vblank_offset = b <= kVblankStart ? kVblankStart - b : kFrameCycles + kVblankStart - b;
}

std::vector<u8> VorthBoard::framebuffer_rgb(const Context& ctx) const {
  std::vector<u8> rgb(kRgbFrameBytes);
  framebuffer_rgb(ctx, std::span<u8, kRgbFrameBytes>(rgb.data(), kRgbFrameBytes));
  return rgb;
}

void VorthBoard::framebuffer_rgb(const Context& ctx, std::span<u8, kRgbFrameBytes> out) const {
  const std::size_t page = (video_control & kShowPage1) ? kPage1 : kPage0;
  if (ctx.sram.size() < page + kPageBytes) {
    // Only a Context whose RAM was replaced by something too small gets here: show black.
    std::memset(out.data(), 0, out.size());
    return;
  }
  // In blocks of 64 pixels: first each pixel to a 24-bit value (a loop compilers vectorise),
  // then four values at a time packed into three 32-bit stores.
  constexpr std::size_t kBlock = 64;
  static_assert(std::size_t{kScreenWidth} * kScreenHeight % kBlock == 0);
  const u8* src = ctx.sram.data() + page;
  u8* dst = out.data();
  for (std::size_t i = 0; i < std::size_t{kScreenWidth} * kScreenHeight; i += kBlock) {
    u32 rgb[kBlock];
    for (std::size_t j = 0; j < kBlock; ++j) {
      const u32 p = src[2 * (i + j)] | (u32{src[2 * (i + j) + 1]} << 8);
      // Red, green and blue spread into three byte lanes, then widened together.
      const u32 v = (p & 0x001f) | ((p & 0x03e0) << 3) | ((p & 0x7c00) << 6);
      rgb[j] = (v << 3) | ((v >> 2) & 0x070707);
    }
    u8* o = dst + 3 * i;
    for (std::size_t j = 0; j < kBlock; j += 4, o += 12) {
      write_le<u32>(o, rgb[j] | (rgb[j + 1] << 24));
      write_le<u32>(o + 4, (rgb[j + 1] >> 8) | (rgb[j + 2] << 16));
      write_le<u32>(o + 8, (rgb[j + 2] >> 16) | (rgb[j + 3] << 8));
    }
  }
}

}  // namespace vt
