// Host access for the rasterisers' inner loops: a run of guest bytes checked once against one RAM,
// then read and written through a host pointer. A loop whose accesses do not all fall inside such
// a run takes its access-by-access path, which faults where the guest would.
#pragma once

#include "gen/guest.h"

namespace vt::gen::raster {

// Host bytes of [address, address + bytes) when the range lies wholly in one RAM through kseg0 or
// kseg1 and `address` is a multiple of `align` (a power of two), else null.
inline u8* ram_run(Context& ctx, u32 address, u32 bytes, u32 align) {
  if (bytes == 0 || (address & (align - 1)) != 0) return nullptr;
  const u32 last = address + (bytes - 1);
  if (last < address || address < 0x80000000u || last > 0xbfffffffu || ((address ^ last) & 0xe0000000u) != 0) {
    return nullptr;
  }
  const u32 first_phys = address & 0x1fffffffu;
  const u32 last_phys = last & 0x1fffffffu;
  if (last_phys < kSramSize) return ctx.sram.data() == nullptr ? nullptr : ctx.sram.data() + first_phys;
  if (first_phys >= kDramBase && last_phys - kDramBase < kDramSize) {
    return ctx.dram.data() == nullptr ? nullptr : ctx.dram.data() + (first_phys - kDramBase);
  }
  return nullptr;
}

// A halfword as LH leaves it in a register: sign-extended to 32 bits.
inline u32 sx16(u16 v) { return static_cast<u32>(static_cast<s32>(static_cast<s16>(v))); }

}  // namespace vt::gen::raster
