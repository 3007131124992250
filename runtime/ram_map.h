// The map of guest RAM: where the board's two RAMs lie in the physical address space and how
// guest addresses reach them (kseg0 and kseg1, and the first user page). Every test of which RAM
// an address is in derives from here: the runtime's translation and fast path, the host spans of
// bulk loops, and the kit's proven constant addresses and held fast path.
#pragma once

#include <bit>

#include "runtime/context.h"

namespace vt {

// One RAM: its physical base, its size (a power of two, the base a multiple of it) and its
// storage in the Context.
struct RamArea {
  u32 base;
  u32 size;
  std::vector<u8> Context::*storage;

  __attribute__((always_inline)) constexpr bool holds(u32 phys) const { return phys - base < size; }
  // Whether the physical range [first, last] lies wholly in this RAM (first <= last).
  __attribute__((always_inline)) constexpr bool holds(u32 first, u32 last) const {
    return first >= base && last - base < size;
  }
  // The host byte of physical `phys` (which the RAM holds), or null when the RAM has no storage.
  __attribute__((always_inline)) u8* host(Context& ctx, u32 phys) const {
    u8* bytes = (ctx.*storage).data();
    return bytes != nullptr ? bytes + (phys - base) : nullptr;
  }
};

inline constexpr RamArea kSram{0x00000000, kSramSize, &Context::sram};  // 512 KiB: the frame pages
inline constexpr RamArea kDram{0x08000000, kDramSize, &Context::dram};  // 8 MiB: code and data

// kseg0 (cached) and kseg1 (uncached) both map the first 512 MiB of the physical address space,
// without the TLB; they differ in bit 29 only.
inline constexpr u32 kKseg0 = 0x80000000;
inline constexpr u32 kKseg1 = 0xa0000000;
inline constexpr u32 kKsegSize = 0x20000000;
inline constexpr u32 kPhysicalMask = kKsegSize - 1;
inline constexpr u32 kKseg1Bit = kKseg0 ^ kKseg1;

// The first user page (guest virtual 0x000 to 0xfff), which the game maps onto the 8 MiB RAM at
// kPage0Base; every other mapped address is a bad address.
inline constexpr u32 kPage0Size = 0x1000;
inline constexpr u32 kPage0Base = 0x08090000;

static_assert(std::has_single_bit(kSram.size) && kSram.base % kSram.size == 0, "a RAM is matched by one mask");
static_assert(std::has_single_bit(kDram.size) && kDram.base % kDram.size == 0, "a RAM is matched by one mask");
static_assert(kSram.base + kSram.size <= kDram.base, "the RAMs lie apart");
static_assert(kDram.base + kDram.size <= kKsegSize, "both RAMs lie below 512 MiB");
static_assert(kDram.holds(kPage0Base) && kDram.holds(kPage0Base + kPage0Size - 1),
              "the first user page lies in the 8 MiB RAM");

// kseg0 and kseg1 together, [0x80000000, 0xc0000000): the signed values below 0xc0000000.
__attribute__((always_inline)) constexpr bool in_kseg(u32 address) {
  return static_cast<s32>(address) < static_cast<s32>(kKseg1 + kKsegSize);
}
__attribute__((always_inline)) constexpr bool in_page0(u32 address) { return address < kPage0Size; }

// The test that an aligned access of 2^k bytes at `address` lies in `area` through kseg0 or
// kseg1, as one mask and compare: (address & (kseg_mask(area) | (2^k - 1))) == kseg_match(area).
// Bit 29 is left out of the mask, so kseg1 folds onto kseg0, and the low bits catch a
// misaligned access. Its offset into the RAM is then address & (area.size - 1).
constexpr u32 kseg_mask(const RamArea& area) { return ~(area.size - 1) & ~kKseg1Bit; }
constexpr u32 kseg_match(const RamArea& area) { return kKseg0 | area.base; }
// The same for the first user page, whose offset into the 8 MiB RAM is kPage0Base - its base.
inline constexpr u32 kPage0Mask = ~(kPage0Size - 1);

// Where a guest address lies when it reaches a RAM through kseg0 or kseg1: the RAM (null for any
// other address) and the offset into it.
struct RamSpot {
  const RamArea* area;
  u32 offset;
};
constexpr RamSpot kseg_spot(u32 address) {
  if (!in_kseg(address)) return {nullptr, 0};
  const u32 phys = address & kPhysicalMask;
  if (kDram.holds(phys)) return {&kDram, phys - kDram.base};
  if (kSram.holds(phys)) return {&kSram, phys - kSram.base};
  return {nullptr, 0};
}

static_assert(kseg_spot(0x88000000).area == &kDram && kseg_spot(0xa87ffffc).offset == kDram.size - 4 &&
                  kseg_spot(0x80000000).area == &kSram && kseg_spot(0xa007fffc).offset == kSram.size - 4 &&
                  kseg_spot(0x88800000).area == nullptr && kseg_spot(0x80080000).area == nullptr &&
                  kseg_spot(0x00000100).area == nullptr && kseg_spot(0xc8000000).area == nullptr,
              "the RAMs' first and last words through kseg0 and kseg1, and nothing past them");

// Host byte backing physical address `phys`, or null when the board owns it (no RAM there, or
// the RAM vector has no storage). An aligned access never crosses the end of a RAM. Always
// inline: the slow paths that call it are compiled for size, and the board's data-port reads
// (one a halfword of a disk transfer) would otherwise pay a call for it.
inline __attribute__((always_inline)) u8* ram_pointer(Context& ctx, u32 phys) {
  if (kSram.holds(phys)) return kSram.host(ctx, phys);
  if (kDram.holds(phys)) return kDram.host(ctx, phys);
  return nullptr;
}

// Host bytes of [address, address + bytes) when the range lies wholly in one RAM through kseg0
// or kseg1 (one segment: it does not cross 0xa0000000), else null: the one check behind every
// loop that runs on a host pointer.
__attribute__((always_inline)) inline u8* ram_span(Context& ctx, u32 address, u32 bytes) {
  if (bytes == 0) return nullptr;
  const u32 last = address + (bytes - 1);
  if (last < address) return nullptr;  // wraps around the address space
  // The last byte in the first one's segment: in kseg0 or kseg1 with it.
  if (!in_kseg(address) || ((address ^ last) & ~kPhysicalMask) != 0) return nullptr;
  const u32 first_phys = address & kPhysicalMask;
  const u32 last_phys = last & kPhysicalMask;
  if (kSram.holds(first_phys, last_phys)) return kSram.host(ctx, first_phys);
  if (kDram.holds(first_phys, last_phys)) return kDram.host(ctx, first_phys);
  return nullptr;
}

namespace detail {

// Host bytes of an aligned access of N bytes at guest `address` when it lies in either RAM
// through kseg0/kseg1 or the first user page, else null (misaligned, board, bad address: the
// slow path decides). A few host instructions: rotating the kseg offset right by log2(N) moves
// any misaligned low bit to the top, so one compare checks both the segment and the alignment.
template <u32 N>
__attribute__((always_inline)) inline u8* ram_fast(Context& ctx, u32 address) {
  constexpr int kShift = std::countr_zero(N);
  u32 phys;
  if (std::rotr(address - kKseg0, kShift) < ((2 * kKsegSize) >> kShift)) [[likely]] {
    phys = address & kPhysicalMask;
  } else if (std::rotr(address, kShift) <= ((kPage0Size - 1) >> kShift)) {
    u8* base = ctx.dram.data();
    return base != nullptr ? base + (kPage0Base - kDram.base) + address : nullptr;
  } else {
    return nullptr;
  }
  if (phys - kDram.base < kDram.size) {
    u8* base = ctx.dram.data();
    return base != nullptr ? base + (phys - kDram.base) : nullptr;
  }
  if (phys - kSram.base < kSram.size) {
    u8* base = ctx.sram.data();
    return base != nullptr ? base + (phys - kSram.base) : nullptr;
  }
  return nullptr;
}
static_assert(kDram.storage == &Context::dram && kSram.storage == &Context::sram);

}  // namespace detail

}  // namespace vt
