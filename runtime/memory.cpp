// Guest memory slow paths: board accesses and the unaligned load and store helpers. An unaligned
// access translates the aligned location it touches (a bad address faults with that location).
#include "runtime/memory.h"

namespace vt {

u64 io_read(Context& ctx, u32 address, int size) {
  if (ctx.io == nullptr) return ~u64{0};
  return ctx.io->read(ctx, address & kPhysicalMask, size);
}

void io_write(Context& ctx, u32 address, int size, u64 value) {
  if (ctx.io == nullptr) return;
  ctx.io->write(ctx, address & kPhysicalMask, size, value);
}

namespace {

// Reads `size` (4 or 8) bytes at physical `phys` from RAM or, directly, from the board.
u64 read_physical(Context& ctx, u32 phys, int size) {
  if (const u8* ram = ram_pointer(ctx, phys)) return size == 8 ? read_le<u64>(ram) : read_le<u32>(ram);
  if (ctx.io == nullptr) return size == 8 ? ~u64{0} : u64{0xffffffff};
  return ctx.io->read(ctx, phys, size);
}

void write_physical(Context& ctx, u32 phys, u64 value) {
  if (u8* ram = ram_pointer(ctx, phys)) {
    write_le<u64>(ram, value);
  } else if (ctx.io != nullptr) {
    ctx.io->write(ctx, phys, 8, value);
  }
}

}  // namespace

u64 lwl(Context& ctx, u32 address, u64 rt, u32 pc) {
  const u32 word = static_cast<u32>(read_physical(ctx, translate(ctx, address & ~3u, pc), 4));
  return merge_lwl(word, address, rt);
}

u64 lwr(Context& ctx, u32 address, u64 rt, u32 pc) {
  const u32 word = static_cast<u32>(read_physical(ctx, translate(ctx, address & ~3u, pc), 4));
  return merge_lwr(word, address, rt);
}

u64 ldl(Context& ctx, u32 address, u64 rt, u32 pc) {
  const u32 k = address & 7;
  const u32 double_address = address & ~7u;
  const u32 phys = translate(ctx, double_address, pc);
  // Below offset 4 the shift pushes the upper word out of the result, so only the lower is read.
  const u64 mem = read_physical(ctx, phys, k >= 4 ? 8 : 4);
  return merge_ldl(mem, address, rt);
}

u64 ldr(Context& ctx, u32 address, u64 rt, u32 pc) {
  const u32 k = address & 7;
  const u32 double_address = address & ~7u;
  u64 mem;
  if (k < 4) {
    mem = read_physical(ctx, translate(ctx, double_address, pc), 8);
  } else {
    // From offset 4 on only the upper word reaches the result.
    mem = read_physical(ctx, translate(ctx, double_address + 4, pc), 4) << 32;
  }
  return merge_ldr(mem, address, rt);
}

void sdl(Context& ctx, u32 address, u64 rt, u32 pc) {
  const u32 phys = translate(ctx, address & ~7u, pc);
  write_physical(ctx, phys, merge_sdl(read_physical(ctx, phys, 8), address, rt));
}

void sdr(Context& ctx, u32 address, u64 rt, u32 pc) {
  const u32 phys = translate(ctx, address & ~7u, pc);
  write_physical(ctx, phys, merge_sdr(read_physical(ctx, phys, 8), address, rt));
}

}  // namespace vt
