// The arcade board around the guest processor: input and control registers, the sound latch,
// the IDE disk, the video timing with its interrupt lines and the framebuffer conversion.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "board/ide.h"
#include "board/trace.h"
#include "runtime/context.h"

namespace vt {

class Sbd;

// One video frame in guest cycles, and the phase inside a frame at which the vertical blank begins.
inline constexpr u64 kFrameCycles = 1'695'456;
inline constexpr u64 kVblankStart = 1'559'040;
// The sound board's DSP runs at a tenth of the guest clock.
inline constexpr u64 kGuestCyclesPerDspCycle = 10;

// The displayed page as 24-bit RGB: 240 rows of 320 pixels, three bytes each.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 240;
inline constexpr std::size_t kRgbFrameBytes = std::size_t{kScreenWidth} * kScreenHeight * 3;

// The board's interrupt requests at their Cause bits.
enum InterruptLine : u32 {
  kVblankLine = 0x400,
  kDiskLine = 0x800,
};

// A plain value: copying it copies everything (the whole disk image included) except the sound
// board, which a copy shares with its original. Nothing inside points into the board itself.
class VorthBoard : public IoHandler {
 public:
  std::function<void(Context&, u64)> frame_callback;
  Sbd* sound_board = nullptr;  // not owned; shared by copies
  u32 input_words[2] = {0xffffffff, 0xffffffff};
  u32 dip_switches = 0xffffffff;
  IdeDisk ide;
  std::vector<u8> boot_rom;
  u64 frame_count = 0;
  u64 next_frame_cycle = kVblankStart;
  u64 vblank_offset = 0;
  BoardTrace trace;
  u32 video_control = 0;
  u32 sound_control = 0;
  u32 sound_data = 0;
  u32 sound_reset = 0;

  VorthBoard(std::vector<u8> disk, std::vector<u8> rom);
  VorthBoard(const VorthBoard&) = default;
  VorthBoard& operator=(const VorthBoard&) = default;
  ~VorthBoard() override = default;

  // IoHandler.
  u64 read(Context& ctx, u32 address, int size) override;
  void write(Context& ctx, u32 address, int size, u64 value) override;
  u32 interrupt_lines(Context& ctx) override;
  u64 next_event(Context& ctx) override;
  void update(Context& ctx) override;
  u64 lines_steady_until(Context& ctx, u64 cycle) override;

  // Register map: one aligned 32-bit register; writes replace the bits under `mask`.
  u32 reg32_read(Context& ctx, u32 address);
  void reg32_write(Context& ctx, u32 address, u32 value, u32 mask);

  // Video timing: the vertical blank begins at every cycle congruent to `a` modulo a frame.
  void set_cycles_to_vblank(u64 a);
  // The displayed page as RGB24 in a new vector of kRgbFrameBytes bytes.
  std::vector<u8> framebuffer_rgb(const Context& ctx) const;
  // The same conversion into a caller's buffer, for callers that reuse one buffer every frame.
  void framebuffer_rgb(const Context& ctx, std::span<u8, kRgbFrameBytes> out) const;

 private:
  // Sets the board's present and runs a disk completion that has fallen due.
  void catch_up(const Context& ctx);
};

}  // namespace vt
