// Guest memory access: the address translation and the checked loads and stores that translated
// code and the runtime share, inline, on the map of guest RAM (runtime/ram_map.h). Accesses that
// leave both RAMs go out of line to the board.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "runtime/ram_map.h"
#include "runtime/runtime.h"

namespace vt {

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

// The unaligned word halves: `mem` is the aligned word that holds `address`, `rt` the register.
// LWL and LWR give the register's new value, the merged word sign-extended.
constexpr u64 merge_lwl(u32 mem, u32 address, u64 rt) {
  const unsigned shift = 8 * (3 - (address & 3));
  const u32 kept = static_cast<u32>(rt) & static_cast<u32>((u64{1} << shift) - 1);
  return sx32((mem << shift) | kept);
}
constexpr u64 merge_lwr(u32 mem, u32 address, u64 rt) {
  const unsigned shift = 8 * (address & 3);
  return sx32((mem >> shift) | (static_cast<u32>(rt) & ~(0xffffffffu >> shift)));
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
  if (in_kseg(address)) return address & kPhysicalMask;
  if (!in_page0(address)) raise_fault(ctx, Fault::BadAddress, pc, address);
  return address | kPage0Base;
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
