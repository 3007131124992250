// Runs of unaligned doubleword loads and aligned doubleword stores through one base register, as
// the background's block code and band decoder make them. When every byte a run touches lies in
// one RAM, the run is done on the host in one go with exactly the register results its lines
// leave; any other run (one that reaches the board or faults) returns false, and its lines then
// run one by one, so each access behaves as the guest's.
#pragma once

#include "gen/guest.h"

namespace vt::gen::picture_runs {

// Bytes of the 8 by 8 block of RGB555 pixels a run covers: 8 rows of 640 bytes, 16 bytes each.
inline constexpr u32 kBlockBytes = 7 * 640 + 16;
inline constexpr u32 kRowBytes = 640;

// The doubleword k (0 to 15) of a block: row k / 2, left or right half.
constexpr u32 block_offset(u32 k) { return kRowBytes * (k / 2) + 8 * (k % 2); }
// The register that holds doubleword k: a0, a1, a2, a3, t0 .. t7, s0 .. s3 in turn.
constexpr Reg block_register(u32 k) { return static_cast<Reg>(a0 + k); }

// The ldr/ldl pair of one doubleword at `p` (any alignment): the 8 bytes from there.
VT_INLINE u64 unaligned64(const u8* p) { return read_le<u64>(p); }

// The plain load: the block's 16 doublewords from t8 into a0 .. s3.
VT_INLINE bool plain_load(kit::Cpu& cpu) {
  const u8* from = cpu.host_span(cpu.r(t8), kBlockBytes);
  if (from == nullptr) return false;
  for (u32 k = 0; k < 16; ++k) cpu.set64(block_register(k), unaligned64(from + block_offset(k)));
  return true;
}

// The mix load up to its last halving: each doubleword ((A + fp) & s6) + (B & s6) of A from t8
// and B from t9, all but s3 halved; s4 and s5 keep row 7's masked B.
VT_INLINE bool mix_load(kit::Cpu& cpu) {
  const u8* a = cpu.host_span(cpu.r(t8), kBlockBytes);
  const u8* b = a != nullptr ? cpu.host_span(cpu.r(t9), kBlockBytes) : nullptr;
  if (b == nullptr) return false;
  const u64 bias = cpu.r64(fp);
  const u64 mask = cpu.r64(s6);
  u64 masked_b = 0;
  for (u32 k = 0; k < 16; ++k) {
    masked_b = unaligned64(b + block_offset(k)) & mask;
    const u64 sum = ((unaligned64(a + block_offset(k)) + bias) & mask) + masked_b;
    cpu.set64(block_register(k), k < 15 ? sum >> 1 : sum);
    if (k == 14) cpu.set64(s4, masked_b);
  }
  cpu.set64(s5, masked_b);
  return true;
}

// The store of the block's first 15 doublewords from a0 .. s2 to k0 (the last is its own line).
VT_INLINE bool store_block(kit::Cpu& cpu) {
  u8* to = cpu.host_span(cpu.r(k0), kBlockBytes, 8);
  if (to == nullptr) return false;
  for (u32 k = 0; k < 15; ++k) write_le<u64>(to + block_offset(k), cpu.r64(block_register(k)));
  return true;
}

// The band decoder's four rows of one code: the doublewords at t1 + 640 r to t2 + 640 r, t6 left
// with the last.
VT_INLINE bool code_rows(kit::Cpu& cpu) {
  const u8* from = cpu.host_span(cpu.r(t1), 3 * kRowBytes + 8);
  u8* to = from != nullptr ? cpu.host_span(cpu.r(t2), 3 * kRowBytes + 8, 8) : nullptr;
  if (to == nullptr) return false;
  u64 row = 0;
  for (u32 r = 0; r < 4; ++r) {
    row = unaligned64(from + kRowBytes * r);
    write_le<u64>(to + kRowBytes * r, row);
  }
  cpu.set64(t6, row);
  return true;
}

}  // namespace vt::gen::picture_runs

// The first line of a run: when `run` did the whole run up to its last line, the lines skipped
// are charged (`skipped` of them after this one) and the body goes on at `last`, the label in
// front of the run's last line.
#define VT_PICTURE_RUN(run, skipped, last)   \
  if (::vt::gen::picture_runs::run(*this)) { \
    charge(skipped);                         \
    goto last;                               \
  }
