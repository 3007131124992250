// Guest memory access: the address translation and the RAM fast paths that translated code and
// the runtime share, inline. Accesses that leave both RAMs go out of line to the board.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "runtime/runtime.h"

namespace vt {

inline constexpr u32 kDramBase = 0x08000000;
// Physical base of the first user page (guest virtual 0x000 to 0xfff), which the game maps onto
// the 8 MiB RAM.
inline constexpr u32 kPage0Base = 0x08090000;
static_assert(kPage0Base - kDramBase + 0x1000 <= kDramSize, "the first user page lies in the 8 MiB RAM");

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "guest RAM access needs a host of plain byte order");

// Reverses the byte order of an unsigned value; used only on big-endian hosts.
template <typename T>
constexpr T byte_swap(T value) {
  T result = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    result = static_cast<T>((result << 8) | (value & 0xff));
    value = static_cast<T>(value >> 8);
  }
  return result;
}

// Little-endian value of sizeof(T) bytes at `bytes`.
template <typename T>
__attribute__((always_inline)) inline T read_le(const u8* bytes) {
  static_assert(std::is_unsigned_v<T>);
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) value = byte_swap(value);
  return value;
}

// Writes `value` as sizeof(T) little-endian bytes at `bytes`.
template <typename T>
__attribute__((always_inline)) inline void write_le(u8* bytes, T value) {
  static_assert(std::is_unsigned_v<T>);
  if constexpr (std::endian::native == std::endian::big) value = byte_swap(value);
  std::memcpy(bytes, &value, sizeof(T));
}

// The unaligned doubleword halves: `mem` is the aligned doubleword that holds `address`, `rt` the
// register. LDL and LDR give the register's new value, SDL and SDR the doubleword's.
constexpr u64 merge_ldl(u64 mem, u32 address, u64 rt) {
  const unsigned shift = 8 * (7 - (address & 7));
  return (mem << shift) | (rt & ((u64{1} << shift) - 1));
}
constexpr u64 merge_ldr(u64 mem, u32 address, u64 rt) {
  const unsigned shift = 8 * (address & 7);
  return (mem >> shift) | (rt & ~(~u64{0} >> shift));
}
constexpr u64 merge_sdl(u64 mem, u32 address, u64 rt) {
  const unsigned shift = 8 * (7 - (address & 7));
  return (mem & ~(~u64{0} >> shift)) | (rt >> shift);
}
constexpr u64 merge_sdr(u64 mem, u32 address, u64 rt) {
  const unsigned shift = 8 * (address & 7);
  return (mem & ((u64{1} << shift) - 1)) | (rt << shift);
}

// Physical address of guest virtual `address`: kseg0/kseg1 drop their top three bits, the first
// user page is the alias at kPage0Base, anything else is a bad address.
inline u32 translate(Context& ctx, u32 address, u32 pc) {
  // kseg0 and kseg1 (0x80000000 to 0xbfffffff) are the signed values up to 0xbfffffff.
  if (static_cast<s32>(address) <= static_cast<s32>(0xbfffffffu)) return address & 0x1fffffff;
  if (address > 0xfff) raise_fault(ctx, Fault::BadAddress, pc, address);
  return address | kPage0Base;
}

// Host byte backing physical address `phys`, or null when the board owns it (no RAM there, or
// the RAM vector has no storage). An aligned access never crosses the end of a RAM.
inline u8* ram_pointer(Context& ctx, u32 phys) {
  if (phys < kSramSize) {
    u8* base = ctx.sram.data();
    return base != nullptr ? base + phys : nullptr;
  }
  const u32 offset = phys - kDramBase;
  if (offset < kDramSize) {
    u8* base = ctx.dram.data();
    return base != nullptr ? base + offset : nullptr;
  }
  return nullptr;
}

template <typename T>
inline constexpr bool kGuestAccessType =
    std::is_same_v<T, u8> || std::is_same_v<T, u16> || std::is_same_v<T, u32> || std::is_same_v<T, u64>;

namespace detail {

// The whole checked path of a guest load and store (alignment, translation, RAM or board, every
// fault with `pc`), out of line: translated code reaches it only when the fast path below fails.
template <typename T>
[[gnu::cold, gnu::noinline]] T load_slow(Context& ctx, u32 address, u32 pc) {
  if constexpr (sizeof(T) > 1) {
    if ((address & (sizeof(T) - 1)) != 0) raise_fault(ctx, Fault::AddressLoad, pc, address);
  }
  const u32 phys = translate(ctx, address, pc);
  if (const u8* ram = ram_pointer(ctx, phys)) return read_le<T>(ram);
  return static_cast<T>(io_read(ctx, phys, sizeof(T)));
}

template <typename T>
[[gnu::cold, gnu::noinline]] void store_slow(Context& ctx, u32 address, T value, u32 pc) {
  if constexpr (sizeof(T) > 1) {
    if ((address & (sizeof(T) - 1)) != 0) raise_fault(ctx, Fault::AddressStore, pc, address);
  }
  const u32 phys = translate(ctx, address, pc);
  if (u8* ram = ram_pointer(ctx, phys)) {
    write_le<T>(ram, value);
    return;
  }
  io_write(ctx, phys, sizeof(T), value);
}

// Host bytes of an aligned access of N bytes at guest `address` when it lies in either RAM
// through kseg0/kseg1 or the first user page, else null (misaligned, board, bad address: the
// slow path decides). A few host instructions: rotating the kseg offset right by log2(N) moves
// any misaligned low bit to the top, so one compare checks both the segment and the alignment.
template <u32 N>
__attribute__((always_inline)) inline u8* ram_fast(Context& ctx, u32 address) {
  constexpr int kShift = std::countr_zero(N);
  u32 phys;
  if (std::rotr(address - 0x80000000u, kShift) < (0x40000000u >> kShift)) [[likely]] {
    phys = address & 0x1fffffffu;
  } else if (std::rotr(address, kShift) <= (0xfffu >> kShift)) {
    // The first user page lies wholly inside the 8 MiB RAM.
    u8* base = ctx.dram.data();
    return base != nullptr ? base + (kPage0Base - kDramBase) + address : nullptr;
  } else {
    return nullptr;
  }
  if (phys - kDramBase < kDramSize) {
    u8* base = ctx.dram.data();
    return base != nullptr ? base + (phys - kDramBase) : nullptr;
  }
  if (phys < kSramSize) {
    u8* base = ctx.sram.data();
    return base != nullptr ? base + phys : nullptr;
  }
  return nullptr;
}

}  // namespace detail

// Aligned guest load of sizeof(T) bytes, zero-extended to T (LB/LBU, LH/LHU, LW, LD, LWC1). RAM
// is read inline; everything else, faults included, goes out of line with `pc`.
template <typename T>
__attribute__((always_inline)) inline T load(Context& ctx, u32 address, u32 pc) {
  static_assert(kGuestAccessType<T>);
  if (const u8* ram = detail::ram_fast<sizeof(T)>(ctx, address)) [[likely]] return read_le<T>(ram);
  return detail::load_slow<T>(ctx, address, pc);
}

// Aligned guest store of sizeof(T) bytes (SB, SH, SW, SD, SWC1).
template <typename T>
__attribute__((always_inline)) inline void store(Context& ctx, u32 address, T value, u32 pc) {
  static_assert(kGuestAccessType<T>);
  if (u8* ram = detail::ram_fast<sizeof(T)>(ctx, address)) [[likely]] {
    write_le<T>(ram, value);
    return;
  }
  detail::store_slow<T>(ctx, address, value, pc);
}

}  // namespace vt
