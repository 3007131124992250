// Guest memory of a Context as tests, benchmarks and test tools set it up and read it from
// outside the guest: through the runtime's map of guest RAM, kseg0 and kseg1 alike.
#pragma once

#include <cstdio>
#include <stdexcept>

#include "runtime/memory.h"
#include "runtime/ram_map.h"

namespace vt::test {

// The host bytes of guest [address, address + size), which must lie wholly in one RAM; any other
// range throws, naming it, where a hand-made offset would read or write the wrong bytes.
inline u8* guest_bytes(Context& ctx, u32 address, u32 size) {
  if (u8* bytes = ram_span(ctx, address, size)) return bytes;
  char text[96];
  std::snprintf(text, sizeof text, "guest bytes %08x to %08x do not lie in one RAM", address, address + size - 1);
  throw std::out_of_range(text);
}
inline const u8* guest_bytes(const Context& ctx, u32 address, u32 size) {
  return guest_bytes(const_cast<Context&>(ctx), address, size);
}

// A little-endian value at a guest address in RAM.
template <typename T>
T guest_read(const Context& ctx, u32 address) {
  return read_le<T>(guest_bytes(ctx, address, sizeof(T)));
}
template <typename T>
void guest_write(Context& ctx, u32 address, T value) {
  write_le<T>(guest_bytes(ctx, address, sizeof(T)), value);
}

}  // namespace vt::test
