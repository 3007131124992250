// The store's start-up pass at power-on: both copies read whole and judged by their disk read
// status and header checksum, the trusted copy written over the other one (or both formatted
// when neither is good), and the state left ready for the first open.
#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {


// The frame: ra and s0 to s2 in its top words; the tables of image addresses and read results,
// indexed by copy number 1 and 2, at +24 and +32.
constexpr u32 kFrame = 56;
constexpr u32 kImages = 24;
constexpr u32 kReads = 32;
constexpr u32 kReadError = 0x80000000;

}  // namespace

// The start-up pass over the buffer a0 of 7,168 bytes: copy 1's image at a0, copy 2's after it.
VT_ROUTINE(store_startup, 0x8802e4b0, 0x8802e7c8) {
  push_frame(kFrame, {ra, s2, s1, s0}, 0, Slots::kDown);
  const u32 buffer = r(a0);
  set(s2, buffer);
  charge(1);
  if (!call(func_8802d660, 0x8802e4d4)) return in_turn();
  const u32 frame = r(sp);
  const auto image = [&](u32 copy) { return load32(frame + kImages + 4 * (copy - 1)); };
  const auto read_result = [&](u32 copy, u32 pc) { return load32(frame + kReads + 4 * (copy - 1), pc); };
  store32(frame + kImages, buffer, 0x8802e4d4);
  store32(frame + kImages + 4, buffer + kStoreCopyBlockCount * kStoreBlockBytes);
  charge(4);

  // The verdict on copy c: its header's validation, bit 31 added for a read error.
  const auto judge = [&](u32 copy, u32 return_address) {
    set(a0, image(copy));
    charge(2);
    if (!call(func_8802ec24, return_address)) return false;
    u32 verdict = r(v0);
    charge(3);
    if (read_result(copy, return_address) != 0) {
      verdict |= kReadError;
      charge(2);
    }
    store32(kStoreCopyVerdicts + 4 * copy, verdict);
    charge(3);
    return true;
  };

  // Both copies read and judged, their generations kept.
  for (u32 copy = 1; copy <= 2; ++copy) {
    set(s0, copy);
    set(a0, load32(kStoreCopyBlocks + 4 * copy));
    set(a1, kStoreCopyBlockCount);
    set(a2, image(copy));
    charge(7);
    if (!call(func_8802d934, 0x8802e52c)) return in_turn();
    store32(frame + kReads + 4 * (copy - 1), r(v0), 0x8802e52c);
    charge(3);
    if (!judge(copy, 0x8802e544)) return in_turn();
    store32(kStoreCopyGenerations + 4 * copy, load32(image(copy) + StoreHeader::kGeneration));
    charge(6);
    flush();
    if (copy < 2) check(0x8802e574);
  }
  set(a0, frame + kImages);
  set(a1, kStoreCopyVerdicts);
  charge(3);
  if (!call(func_8802ec7c, 0x8802e590)) return in_turn();

  // Judged again from the images already read.
  for (u32 copy = 1; copy <= 2; ++copy) {
    set(s0, copy);
    charge(1);
    if (!judge(copy, 0x8802e5b0)) return in_turn();
    flush();
    if (copy < 2) check(0x8802e5d0);
  }

  at_pc(0x8802e5dc);
  const u32 bad1 = ram32(kStoreCopyVerdicts + 4);
  const u32 bad2 = ram32(kStoreCopyVerdicts + 8);
  charge(4);
  const auto leave = [&] { return pop_frame_and_return(kFrame, {ra, s2, s1, s0}, 0, Slots::kDown); };
  if (bad1 != 0 && bad2 != 0) {
    // Neither copy is good: both formatted; the count goes on from the damaged copy 1's.
    set(a0, buffer);
    charge(3);
    if (!call(func_8802ec88, 0x8802e604)) return in_turn();
    ram8(kStoreCopy, 1);
    ram32(kStoreGeneration, ram32(kStoreCopyGenerations + 4) + 1);
    charge(7);
    return leave();
  }
  u32 trusted;
  if (bad1 == 0 && bad2 != 0) {
    trusted = 1;
  } else if (bad1 != 0) {
    trusted = 2;
  } else {
    trusted = ram32(kStoreCopyGenerations + 8) < ram32(kStoreCopyGenerations + 4) ? 1 : 2;
    charge(4);
  }
  ram8(kStoreCopy, static_cast<u8>(trusted));
  charge(5);

  // The trusted copy's image written over the other copy, even when both were good.
  const u32 other = 3 - trusted;
  set(a0, load32(kStoreCopyBlocks + 4 * other));
  set(a1, kStoreCopyBlockCount);
  set(a2, image(trusted));
  charge(7);
  if (!call(func_8802d990, 0x8802e6a0)) return in_turn();
  ram32(kStoreGeneration, load32(kStoreCopyGenerations + 4 * trusted) + 1);
  charge(6);
  return leave();
}
VT_ENTRY(8802e4b0, store_startup)

// Keeps a0 and a1 in the caller's first two argument slots and returns.
VT_ROUTINE(store_keep_arguments, 0x8802ec7c, 0x8802ec88) {
  store32(r(sp) + 0, r(a0), 0x8802ec7c);
  store32(r(sp) + 4, r(a1));
  charge(3);
  return ret();
}
VT_ENTRY(8802ec7c, store_keep_arguments)

}  // namespace vt::gen
