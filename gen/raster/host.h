// Host access for the rasterisers' inner loops: a run of guest bytes checked once against one RAM,
// then read and written through a host pointer. A loop whose accesses do not all fall inside such
// a run takes its access-by-access path, which faults where the guest would.
#pragma once

#include "gen/guest.h"

namespace vt::gen::raster {

// Host bytes of [address, address + bytes) when the range lies wholly in one RAM through kseg0 or
// kseg1 and `address` is a multiple of `align` (a power of two), else null.
inline u8* ram_run(Context& ctx, u32 address, u32 bytes, u32 align) {
  return (address & (align - 1)) != 0 ? nullptr : kit::Cpu::ram_range(ctx, address, bytes);
}

// The guest clock of a loop run on host locals: every cycle so far, and the clock as the kit's
// own loop would have flushed it (at its back-edges), which is what a fault or service sees.
class LocalClock {
 public:
  explicit LocalClock(kit::Cpu& cpu) : cpu_(cpu), flushed_(cpu.ctx.cycles) {
    cpu.flush();
    cycles_ = cpu.ctx.cycles;
  }
  void charge(u32 cycles) { cycles_ += cycles; }
  // The flush before a back-edge's service check: true when the check would fire.
  bool flush_due() {
    flushed_ = cycles_;
    return cycles_ >= cpu_.ctx.next_event_cycle;
  }
  // The clock back to the kit: flushed as the loop left it, the rest pending.
  void hand_back() {
    cpu_.ctx.cycles = flushed_;
    cpu_.charge(static_cast<u32>(cycles_ - flushed_));
  }

 private:
  kit::Cpu& cpu_;
  u64 flushed_;
  u64 cycles_;
};

// SDR and SDL of `value` at `address` into the doubleword at `bytes`, which holds it.
inline void store_right(u8* bytes, u32 address, u64 value) {
  const unsigned shift = 8 * (address & 7);
  write_le<u64>(bytes, (read_le<u64>(bytes) & ((u64{1} << shift) - 1)) | (value << shift));
}
inline void store_left(u8* bytes, u32 address, u64 value) {
  const unsigned shift = 8 * (7 - (address & 7));
  write_le<u64>(bytes, (read_le<u64>(bytes) & ~(~u64{0} >> shift)) | (value >> shift));
}

}  // namespace vt::gen::raster
