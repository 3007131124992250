// The store checksum: a 33-bit shift-register generator held in a 64-bit register, each data
// byte folded into its state; one step of the generator alone; and the sealing, re-sealing and
// validation of a copy's header with it.
#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

constexpr u64 kLow32 = 0xffffffffu;

// The rotation of the 33-bit state right by one place, and the word of bits 1 to 32.
constexpr u64 rotate33(u64 state) { return ((state & 1) << 32) | ((state >> 1) & kLow32); }

// Step 2 of the generator: the rotation XOR the state shifted left by 12 within 32 bits.
constexpr u64 mix(u64 state) { return rotate33(state) ^ ((state << 12) & kLow32); }

// The generator's fold of v's bits 20 to 31 into its low bits.
constexpr u64 fold(u64 v) { return v ^ ((v & kLow32) >> 20); }

}  // namespace

// Checksum of a1 bytes from a0 (a1 at least 1): v0 the final state's low word, zero-extended;
// t0 the final state shifted left by 32, t1 and a0 the end address, v1 bits 1 to 32 of the state
// before the last byte, a3 the last byte.
VT_ROUTINE(store_checksum, 0x8802d560, 0x8802d5b0) {
  const u32 start = r(a0);
  const u32 end = start + r(a1);
  u64 state = 1;
  u64 before = state;
  u32 byte = 0;
  set(t1, end);
  charge(3);
  at_pc(0x8802d570);
  // The loop tests its end after each byte: a count of 0 runs on until the address wraps round
  // to the start (it faults on the way at the first address outside the mapped segments).
  const auto turn = [&](u32 at) {
    byte = load8(at);
    before = state;
    state = fold(mix(state)) ^ byte;
  };
  const u32 count = end - start;
  if (count != 0) {
    kit::run_turns(*this, count, 12, 0x8802d5a0, [&](u32 i) { turn(start + i); });
  } else {
    kit::run_turns(*this, 0xffffffffu, 12, 0x8802d5a0, [&](u32 i) { turn(start + i); });
    turn(start - 1);
    charge(12);
  }
  set(a0, end);
  set64(a3, byte);
  set64(v1, (before >> 1) & kLow32);
  set64(t0, state << 32);
  set64(v0, state & kLow32);
  charge(2);
  return ret();
}
VT_ENTRY(8802d560, store_checksum)

// One generator step of the state a0 without a data byte: v0 the next state, a2 the mixed
// value before the fold, v1 bits 1 to 32 of a0.
VT_ROUTINE(store_generator_step, 0x8802d5b0, 0x8802d620) {
  const u64 state = r64(a0);
  const u64 v = mix(state);
  set64(v1, (state >> 1) & kLow32);
  set64(a2, v);
  set64(v0, fold(v));
  charge(12);
  return ret();
}
VT_ENTRY(8802d5b0, store_generator_step)

// ---- Copy headers ----------------------------------------------------------------------------
namespace {


// The checksum of `bytes` bytes at `address` through the checksum routine; it returns to
// `return_address`. False when the guest went elsewhere.
bool checksum(kit::Cpu& cpu, u32 address, u32 bytes, u32 return_address) {
  cpu.set(a0, address);
  cpu.set(a1, bytes);
  cpu.charge(2);
  return cpu.call(func_8802d560, return_address);
}

}  // namespace

// Seals the header at a1 for the copy image at a0: the checksums of blocks 1 to 5 of the image
// into its block_checksum words, then the checksum of its first 504 bytes.
VT_ROUTINE(store_seal, 0x8802ecbc, 0x8802ed38) {
  push_frame(32, {ra, s2, s1, s0}, 0, Slots::kDown);
  const u32 image = r(a0);
  const u32 header = r(a1);
  set(s1, image);
  set(s2, header);
  set(s0, 1);
  charge(3);
  for (u32 i = 1; i <= 5; ++i) {
    if (!checksum(*this, image + kStoreBlockBytes * i, kStoreBlockBytes, 0x8802ecf0)) return in_turn();
    store32(header + StoreHeader::kBlockChecksum + 4 * i, r(v0), 0x8802ecf0);
    set(s0, i + 1);
    charge(5);
    flush();
    if (i < 5) check(0x8802ed00);
  }
  if (!checksum(*this, header, StoreHeader::kHeaderChecksum, 0x8802ed14)) return in_turn();
  store32(header + StoreHeader::kHeaderChecksum, r(v0), 0x8802ed14);
  charge(1);
  return pop_frame_and_return(32, {ra, s2, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802ecbc, store_seal)

// Re-seals the header at a1 of the open store's copy a0: a new checksum for each data block
// whose state byte is non-zero (fetched from the cache), then the header checksum.
VT_ROUTINE(store_reseal, 0x8802f0b8, 0x8802f160) {
  push_frame(32, {ra, s0}, 0, Slots::kDown);
  const u32 copy = r(a0);
  const u32 header = r(a1);
  store32(r(sp) + 32, copy);
  store32(r(sp) + 36, header);
  charge(2);
  for (u32 i = 1; i <= 5; ++i) {
    set(s0, i);
    set(a0, i);
    charge(2);
    if (!call(func_8802d818, 0x8802f0e0)) return in_turn();
    charge(2);
    if (r(v0) != 0) {
      set(a0, copy);
      set(a1, i);
      set(a2, 1);
      charge(3);
      if (!call(func_8802d040, 0x8802f0f8)) return in_turn();
      if (!checksum(*this, r(v0), kStoreBlockBytes, 0x8802f104)) return in_turn();
      store32(header + StoreHeader::kBlockChecksum + 4 * i, r(v0), 0x8802f104);
      charge(3);
    }
    set(s0, i + 1);
    charge(2);
    flush();
    if (i < 5) check(0x8802f11c);
  }
  if (!checksum(*this, header, StoreHeader::kHeaderChecksum, 0x8802f130)) return in_turn();
  store32(header + StoreHeader::kHeaderChecksum, r(v0), 0x8802f130);
  charge(2);
  return pop_frame_and_return(32, {ra, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802f0b8, store_reseal)

// Validates the header at a0: v0 = 0 when the checksum of its first 504 bytes equals its
// header_checksum word (both zero-extended), else 0x200.
VT_ROUTINE(store_validate, 0x8802ec24, 0x8802ec7c) {
  push_frame(24, {ra, s0}, 0, Slots::kDown);
  const u32 header = r(a0);
  set(s0, header);
  charge(1);
  if (!checksum(*this, header, StoreHeader::kHeaderChecksum, 0x8802ec44)) return in_turn();
  const u64 stored = load32(header + StoreHeader::kHeaderChecksum, 0x8802ec44);
  set64(v0, r64(v0) == stored ? 0 : 0x200);
  charge(5);
  return pop_frame_and_return(24, {ra, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802ec24, store_validate)

}  // namespace vt::gen
