// Runs of unaligned doubleword loads and aligned doubleword stores through one base register, as
// the background's block code and band decoder make them. When every byte a run touches lies in
// one RAM, the run is done on the host in one go with exactly the register results its lines
// leave; any other run (one that reaches the board or faults) returns false, and its lines then
// run one by one, so each access behaves as the guest's.
#pragma once

#include <cstdint>
#include <cstring>

#include "gen/guest.h"
#include "gen/kit/host.h"

namespace vt::gen::picture_runs {

using kit::add_without_trap;

// Bytes of the 8 by 8 block of RGB555 pixels a run covers: 8 rows of 640 bytes, 16 bytes each.
inline constexpr u32 kBlockBytes = 7 * 640 + 16;
inline constexpr u32 kRowBytes = 640;

// The doubleword k (0 to 15) of a block: row k / 2, left or right half.
constexpr u32 block_offset(u32 k) { return kRowBytes * (k / 2) + 8 * (k % 2); }
// The register that holds doubleword k: a0, a1, a2, a3, t0 .. t7, s0 .. s3 in turn.
constexpr Reg block_register(u32 k) { return static_cast<Reg>(a0 + k); }

// The ldr/ldl pair of one doubleword at `p` (any alignment): the 8 bytes from there.
VT_INLINE u64 unaligned64(const u8* p) { return read_le<u64>(p); }

// The plain load: the block's 16 doublewords from t8 into a0 .. s3, from `from`, its host bytes;
// into `d` for a caller that sets the registers later.
VT_INLINE void plain_load_into(u64* d, const u8* from) {
  for (u32 k = 0; k < 16; ++k) d[k] = unaligned64(from + block_offset(k));
}
VT_INLINE bool plain_load(kit::Cpu& cpu) {
  const u8* from = cpu.host_span(cpu.r(t8), kBlockBytes);
  if (from == nullptr) return false;
  u64 d[16];
  plain_load_into(d, from);
  for (u32 k = 0; k < 16; ++k) cpu.set64(block_register(k), d[k]);
  return true;
}

// The mix load up to its last halving: each doubleword ((A + fp) & s6) + (B & s6) of A from t8
// and B from t9 (host bytes `a` and `b`, fp and s6 as `bias` and `mask`), all but s3 halved, into
// `d`; s4 and s5 keep row 7's masked B.
VT_INLINE void mix_load_into(u64* d, u64& s4_value, u64& s5_value, const u8* a, const u8* b, u64 bias,
                             u64 mask) {
  for (u32 k = 0; k < 16; ++k) {
    const u64 masked_b = unaligned64(b + block_offset(k)) & mask;
    const u64 sum = ((unaligned64(a + block_offset(k)) + bias) & mask) + masked_b;
    d[k] = k < 15 ? sum >> 1 : sum;
  }
  s4_value = unaligned64(b + block_offset(14)) & mask;
  s5_value = unaligned64(b + block_offset(15)) & mask;
}
VT_INLINE bool mix_load(kit::Cpu& cpu) {
  const u8* a = cpu.host_span(cpu.r(t8), kBlockBytes);
  const u8* b = a != nullptr ? cpu.host_span(cpu.r(t9), kBlockBytes) : nullptr;
  if (b == nullptr) return false;
  u64 d[16], s4_value = 0, s5_value = 0;
  mix_load_into(d, s4_value, s5_value, a, b, cpu.r64(fp), cpu.r64(s6));
  for (u32 k = 0; k < 16; ++k) cpu.set64(block_register(k), d[k]);
  cpu.set64(s4, s4_value);
  cpu.set64(s5, s5_value);
  return true;
}

// The store of the block's first `count` doublewords `d` to k0 (host bytes `to`).
VT_INLINE void store_block_to(u8* to, const u64* d, u32 count) {
  for (u32 k = 0; k < count; ++k) write_le<u64>(to + block_offset(k), d[k]);
}
// The store of the first 15 from a0 .. (the last is its own line).
VT_INLINE bool store_block(kit::Cpu& cpu) {
  u8* to = cpu.host_span(cpu.r(k0), kBlockBytes, 8);
  if (to == nullptr) return false;
  u64 d[15];
  for (u32 k = 0; k < 15; ++k) d[k] = cpu.r64(block_register(k));
  store_block_to(to, d, 15);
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

// The block code's lines (gen/picture/block_*.inc) by the pc at which each run of them begins,
// each run's cycles its lines: a block is its head, n additions, the shift with the plain load's
// call, the mix load's call, the store's call and the block's steps, with the plain or the mix
// load and the store. Each call returns to the line behind it.
inline constexpr u32 kBlockHead = 0x88030c3c;  // the rate, the jump to k1 and its slot
inline constexpr u32 kAdditions = 0x88030c48;  // the rate added, eight times
inline constexpr u32 kShiftLine = 0x88030c68;  // the shift, the plain load's call
inline constexpr u32 kMixCall = 0x88030c84;
inline constexpr u32 kStoreCall = 0x88030c8c;
inline constexpr u32 kBlockStep = 0x88030c94;  // the next block's addresses, the back edge
inline constexpr u32 kBandStep = 0x88030ca8;   // the next band's, the routine's return
inline constexpr u32 kStore = 0x88030ccc;
inline constexpr u32 kPlainLoad = 0x88030d10;
inline constexpr u32 kMixLoad = 0x88030d94;
inline constexpr u32 kBlocksEnd = 0x88030fd8;  // the routine's end

// The computed jump lands n additions before kShiftLine (n 0 to 8).
inline constexpr u32 kMostAdditions = kit::Lines(kAdditions, kShiftLine).cycles();
// The cycles of a block with n additions, its plain load or (`mixed`) its mix load.
constexpr u32 block_cycles(u32 additions, bool mixed) {
  return kit::Lines(kBlockHead, kAdditions).cycles() + additions + kit::Lines(kShiftLine, kBandStep).cycles() +
         (mixed ? kit::Lines(kMixLoad, kBlocksEnd).cycles() : kit::Lines(kPlainLoad, kMixLoad).cycles()) +
         kit::Lines(kStore, kPlainLoad).cycles();
}

// The additions that the jump to k1 runs, when it lands on one of them (and does not return to
// the entry's ra, `entry_ra`); false when it does not.
VT_INLINE bool lands_on_additions(u32 jump, u32 entry_ra, u32& additions) {
  const u32 back = kShiftLine - jump;
  if (jump == entry_ra || back % 4 != 0 || back / 4 > kMostAdditions) return false;
  additions = back / 4;
  return true;
}

// The copy of one block on host bytes, all its loads before its stores as the lines make them:
// plain, the 8 rows of 16 bytes from `a`; mixed, each doubleword ((A + bias) & mask) +
// (B & mask) of A from `a` and B from `b`, halved, and row 7's masked B into `s4_value` and
// `s5_value`. The block's registers are then the doublewords it stored.
VT_INLINE void copy_block(u8* to, const u8* a, const u8* b, bool mixed, u64 bias, u64 mask, u64& s4_value,
                          u64& s5_value) {
  if (mixed) {
    u64 d[16];
    mix_load_into(d, s4_value, s5_value, a, b, bias, mask);
    d[15] >>= 1;
    store_block_to(to, d, 16);
    return;
  }
  u8 rows[8][16];
  for (u32 r = 0; r < 8; ++r) std::memcpy(rows[r], a + kRowBytes * r, 16);
  for (u32 r = 0; r < 8; ++r) std::memcpy(to + kRowBytes * r, rows[r], 16);
}

// The host bytes of a guest range, taken once for a run of accesses: a part of it needs no
// translation of its own (the same host bytes as host_span finds), any other part takes
// host_span. Empty when the range does not lie in one RAM.
struct HostWindow {
  VT_INLINE void take(kit::Cpu& cpu, u32 address, u32 length, u32 align) {
    host = cpu.host_span(address, length, align);
    base = address;
    bytes = host != nullptr ? length : 0;
  }
  VT_INLINE u8* find(kit::Cpu& cpu, u32 address, u32 length, u32 align) const {
    const u32 offset = address - base;
    if (length <= bytes && offset <= bytes - length && (address & (align - 1)) == 0) return host + offset;
    return cpu.host_span(address, length, align);
  }

  u8* host = nullptr;
  u32 base = 0, bytes = 0;
};

// The registers that whole blocks on host values change, held in host values over a run of
// blocks and set once after its last block (set_registers), and the registers a block reads
// that no block changes.
struct BlockRun {
  VT_INLINE explicit BlockRun(kit::Cpu& cpu)
      : k0(cpu.r(kit::CpuBase::k0)),
        gp(cpu.r(kit::CpuBase::gp)),
        s7(cpu.r(kit::CpuBase::s7)),
        k1(cpu.r(kit::CpuBase::k1)),
        fp(cpu.r64(kit::CpuBase::fp)),
        s6(cpu.r64(kit::CpuBase::s6)),
        v0(cpu.s64_(kit::CpuBase::v0)) {
    // The blocks left in the band: those at k0 + 16 i below v0. A shift is at most 128 bytes
    // either way, and the neighbour 2 bytes on.
    const s64 left = v0 - static_cast<s64>(sx32(k0));
    if (left <= 0 || left > 640) return;
    blocks = static_cast<u32>(left + 15) / 16;
    rates.take(cpu, s7, blocks, 1);
    sources.take(cpu, gp - 128, 16 * (blocks - 1) + 256 + 2 + kBlockBytes, 1);
    destination.take(cpu, k0, 16 * (blocks - 1) + kBlockBytes, 8);
  }

  // s4 and s5 as the shift of a block leaves them: a plain block's shift and its bit 0 in s5's
  // sign (the lines' SRA and DSLL32); a mixed one's are those of its mix, kept by copy_block.
  VT_INLINE void shifted(u32 shift) {
    if ((shift & 1) != 0) return;
    s4 = sx32(shift);
    s5 = static_cast<u64>(shift) << 63;
  }

  // The registers the last block left: a0 .. s3 (the doublewords it stored), t8, t9, s4, s5, ra,
  // k0, at, gp and s7.
  VT_INLINE void set_registers(kit::Cpu& cpu) const {
    for (u32 k = 0; k < 16; ++k) cpu.set64(block_register(k), unaligned64(stored + block_offset(k)));
    cpu.set(kit::CpuBase::t8, t8);
    cpu.set(kit::CpuBase::t9, t9);
    cpu.set64(kit::CpuBase::s4, s4);
    cpu.set64(kit::CpuBase::s5, s5);
    cpu.link(kit::CpuBase::ra, kBlockStep);
    cpu.set(kit::CpuBase::k0, k0);
    cpu.set64(kit::CpuBase::at, at);
    cpu.set(kit::CpuBase::gp, gp);
    cpu.set(kit::CpuBase::s7, s7);
  }

  const u8* stored = nullptr;  // the last block's host bytes
  u32 t8 = 0, t9 = 0;
  u64 s4 = 0, s5 = 0;
  u32 k0, gp, s7;
  u64 at = 1;
  const u32 k1;
  const u64 fp, s6;
  const s64 v0;
  u32 blocks = 0;
  // The host bytes of the rates, sources and destination of the band's blocks left, where they
  // lie in one RAM.
  HostWindow rates, sources, destination;
};

// One whole block of the block loop on host values, from its head (whose first line has taken its
// step) through the back edge's delay slot: the rate at s7 added n times, the shift, the plain or
// the mix load, the store and the block and band steps, with the cycles and flushes of the lines
// and their registers left in `run`; true when done. False, with nothing done, when a line would
// do anything else: a service check inside the block would fire, the jump to k1 would not land on
// an addition (or return), an addition would trap, or a load or the store reaches outside one
// RAM; the lines then run the block.
VT_INLINE bool block_on_host(kit::Cpu& cpu, u32 entry_ra, BlockRun& run) {
  u32 additions = 0;
  if (!lands_on_additions(run.k1, entry_ra, additions)) return false;
  const u8* rate_at = run.rates.find(cpu, run.s7, 1, 1);
  if (rate_at == nullptr) return false;
  // The rate's n additions cannot trap: n times a byte stays far inside 32 bits.
  const s32 rate = static_cast<s8>(*rate_at);
  const u32 shift = static_cast<u32>(rate * static_cast<s32>(additions) >> 3);
  const u32 even = static_cast<u32>(static_cast<s32>(shift) >> 1) << 1;
  u32 source = 0, neighbour = 0, next_k0 = 0, next_gp = 0, next_s7 = 0;
  if (!add_without_trap(run.gp, even, source) || !add_without_trap(source, 2, neighbour) ||
      !add_without_trap(run.k0, 16, next_k0) || !add_without_trap(run.gp, 16, next_gp) ||
      !add_without_trap(run.s7, 1, next_s7)) {
    return false;
  }
  const bool mixed = (shift & 1) != 0;
  // The lines' cycles, the first already charged.
  const u32 cycles = block_cycles(additions, mixed);
  if (!cpu.quiet_for(cycles - 1)) return false;
  const u8* a = run.sources.find(cpu, source, kBlockBytes, 1);
  const u8* b = mixed ? run.sources.find(cpu, neighbour, kBlockBytes, 1) : a;
  u8* to = run.destination.find(cpu, run.k0, kBlockBytes, 8);
  if (a == nullptr || b == nullptr || to == nullptr) return false;
  VT_HELD_ENTRY_IN(cpu, kShiftLine);
  run.t8 = source;
  run.t9 = neighbour;
  VT_HELD_ENTRY_IN(cpu, kStore);
  copy_block(to, a, b, mixed, run.fp, run.s6, run.s4, run.s5);
  run.shifted(shift);
  run.stored = to;
  run.k0 = next_k0;
  run.at = static_cast<s64>(sx32(next_k0)) < run.v0 ? 1 : 0;
  run.gp = next_gp;
  run.s7 = next_s7;
  cpu.charge(cycles - 1);
  cpu.flush();
  return true;
}

// The rest of the band from the block loop's head (its first line stepped) as one run of whole
// blocks on host values, when the rates, sources and destination of every block left lie in one
// RAM each and none of the run's additions can trap (checked once from the run's ends: each
// address steps by a constant, the shift stays within 128 bytes of gp). The blocks go on while no
// service check inside them would fire, with the cycles and registers of their lines:
// each block's cycles follow from its rate, the look-ahead is made once for the run's most
// cycles and block by block only when that one fails, the cycles go on the clock and the
// registers are set once after the last block (those of a block are the doublewords it stored).
// The number of blocks done, or -1, with nothing done, when the run cannot take this path.
VT_INLINE int whole_blocks(kit::Cpu& cpu, u32 entry_ra, BlockRun& run) {
  u32 landed = 0;  // the additions each block runs
  if (!lands_on_additions(run.k1, entry_ra, landed)) return -1;
  if (run.rates.host == nullptr || run.sources.host == nullptr || run.destination.host == nullptr) return -1;
  const u32 blocks = run.blocks;
  const auto low = [](u32 value) { return s64{static_cast<s32>(value)}; };
  const s64 last_step = 16 * s64{blocks};
  constexpr s64 kLeast = INT32_MIN, kMost = INT32_MAX;
  if (low(run.gp) - 128 < kLeast || low(run.gp) + last_step + 130 > kMost || low(run.k0) + last_step > kMost ||
      low(run.s7) + s64{blocks} > kMost) {
    return -1;
  }
  const s32 additions = static_cast<s32>(landed);
  // The lines' cycles of a block, its first line included.
  const u32 even_cycles = block_cycles(landed, false);
  const u32 odd_cycles = block_cycles(landed, true);
  const u8* rates = run.rates.host;
  const u8* sources = run.sources.host + (run.gp - run.sources.base);  // gp's host byte
  u8* to = run.destination.host;
  const auto shift_of = [&](u32 block) { return static_cast<u32>(static_cast<s8>(rates[block]) * additions >> 3); };
  const auto copy = [&](u32 block, u32 shift) {
    VT_HELD_ENTRY_IN(cpu, kShiftLine);
    const u8* a = sources + 16 * block + static_cast<s32>(shift & ~1u);
    VT_HELD_ENTRY_IN(cpu, kStore);
    copy_block(to + 16 * block, a, a + 2, (shift & 1) != 0, run.fp, run.s6, run.s4, run.s5);
  };
  u32 done = 0, mixes = 0, shift = 0;
  if (cpu.quiet_for(u64{blocks} * odd_cycles - 1)) {
    for (; done < blocks; ++done) {
      shift = shift_of(done);
      mixes += shift & 1;
      copy(done, shift);
    }
  } else {
    for (u64 cycles = 0; done < blocks; ++done) {
      const u32 block_shift = shift_of(done);
      cycles += (block_shift & 1) != 0 ? odd_cycles : even_cycles;
      if (!cpu.quiet_for(cycles - 1)) break;
      shift = block_shift;
      mixes += shift & 1;
      copy(done, shift);
    }
  }
  if (done == 0) return 0;
  const u32 last = done - 1;
  run.stored = to + 16 * last;
  run.t8 = run.gp + 16 * last + (static_cast<u32>(static_cast<s32>(shift) >> 1) << 1);
  run.t9 = run.t8 + 2;
  run.shifted(shift);
  run.k0 += 16 * done;
  run.at = static_cast<s64>(sx32(run.k0)) < run.v0 ? 1 : 0;
  run.gp += 16 * done;
  run.s7 += done;
  run.set_registers(cpu);
  cpu.charge(done * even_cycles + mixes * (odd_cycles - even_cycles) - 1);
  cpu.flush();
  if (run.at != 0) cpu.step(kBlockHead);
  return static_cast<int>(done);
}

// The block loop's head (its first line stepped): every block that can run on host values does,
// as one run of whole blocks (whole_blocks) or else each going on to the next block's head (its
// first line stepped); the registers of the run are set once, after its last block. True when the run ended the band (at is 0), false when the next block takes its lines
// (or none ran).
VT_INLINE bool blocks_on_host(kit::Cpu& cpu, u32 entry_ra) {
  BlockRun run(cpu);
  const int whole = whole_blocks(cpu, entry_ra, run);
  if (whole >= 0) return whole > 0 && run.at == 0;
  if (!block_on_host(cpu, entry_ra, run)) return false;
  while (run.at != 0) {
    cpu.step(kBlockHead);
    if (!block_on_host(cpu, entry_ra, run)) break;
  }
  run.set_registers(cpu);
  return run.at == 0;
}

}  // namespace vt::gen::picture_runs

// The block loop's head (its first line stepped): every block that can run on host values does
// (blocks_on_host), the run going on to the head of the next block that takes its lines or, at
// the band's end, to `band_end`, the label in front of the band step's first line.
#define VT_PICTURE_BLOCKS(band_end) \
  if (::vt::gen::picture_runs::blocks_on_host(*this, entry_ra())) goto band_end;

// The first line of a subroutine's run of accesses (its lines from `first` up to `end`, the
// last two its return and the slot), at `first`: when `run` did every access up to the return,
// the lines skipped after this one are charged and the body goes on at `last`, the label in front
// of the return.
#define VT_PICTURE_RUN(run, first, end, last)                                                     \
  VT_I_AT(::vt::gen::picture_runs::first)                                                         \
  if (::vt::gen::picture_runs::run(*this)) {                                                      \
    charge(::vt::kit::Lines(::vt::gen::picture_runs::first, ::vt::gen::picture_runs::end).cycles() - \
           1 - ::vt::kit::kTransferLines);                                                        \
    goto last;                                                                                    \
  }

// A subroutine's return, at the line `hex` with the slot `slot`: behind the local call it came
// from (the plain load's, the mix load's or the store's), else from the function.
#define VT_PICTURE_RETURN(hex, slot)                                                            \
  VT_JR_RA_LOCAL(hex, slot, ::vt::gen::picture_runs::kMixCall, ::vt::gen::picture_runs::kStoreCall, \
                 ::vt::gen::picture_runs::kBlockStep)
