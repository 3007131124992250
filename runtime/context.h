// The guest processor state that every translated function and runtime helper works on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

// Sign extension of a 32-bit value to the 64-bit register, as every 32-bit result is stored.
constexpr u64 sx32(u32 value) { return static_cast<u64>(static_cast<s64>(static_cast<s32>(value))); }

struct Context;
class IoHandler;

// A translated guest function: one per guest entry point.
using GuestFn = void (*)(Context&);
// The save state's hook, called by the frame guard at a watched entry.
using WatchHook = void (*)(Context&, u32 pc);

inline constexpr std::size_t kSramSize = 0x80000;
inline constexpr std::size_t kDramSize = 0x800000;
// The ring of the last function entries that the frame guards record and the fault dump prints.
inline constexpr u32 kEntryRingSize = 64;

// Conventional names of the 32 general registers, in register order.
inline constexpr std::array<const char*, 32> kGpr = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

struct Context {
  u64 gpr[32] = {};
  u64 hi = 0;
  u64 lo = 0;
  u64 fpr[32] = {};
  u32 fcr31 = 0;
  u64 cop0[32] = {};
  u64 cycles = 0;
  u64 count_base = 0;
  u32 last_count = 0;
  u64 next_event_cycle = ~u64{0};
  u32 depth = 0;
  GuestFn continuation = nullptr;
  u32 recent_entries[kEntryRingSize] = {};
  u32 entry_count = 0;
  u32 watch_pc[2] = {0, 0};
  WatchHook watch_hook = nullptr;
  std::vector<u8> sram = std::vector<u8>(kSramSize, 0);
  std::vector<u8> dram = std::vector<u8>(kDramSize, 0);
  IoHandler* io = nullptr;
  // The guest address that the last translated return went to; a caller that finds another
  // address than its own return address does not resume (the guest never comes back there).
  u32 returned_to = 0;
  // The nesting depth at which vt::run_entry runs guest code; an entry that resets the guest
  // stack and finds more frames below it unwinds them back to this depth (vt::StackReset).
  u32 root_depth = 0;
};

// The board as the runtime reaches it; the board implements it.
class IoHandler {
 public:
  virtual ~IoHandler() = default;
  // Reads `size` bytes (1, 2, 4 or 8) at physical address `address`, zero-extended.
  virtual u64 read(Context& ctx, u32 address, int size) = 0;
  // Writes the low `size` bytes of `value` at physical address `address`.
  virtual void write(Context& ctx, u32 address, int size, u64 value) = 0;
  // The board's interrupt requests, already at their Cause bits (10 to 14).
  virtual u32 interrupt_lines(Context& ctx) = 0;
  // Absolute guest cycle at which `update` must run next.
  virtual u64 next_event(Context& ctx) = 0;
  // Advances the board's devices to the Context's cycle counter.
  virtual void update(Context& ctx) = 0;
  // The first cycle after `cycle` at which interrupt_lines could answer otherwise than at
  // `cycle` while the board is left alone (no update, no access); a wait loop that polls the
  // lines skips the polls before it. A board that cannot tell answers `cycle` + 1.
  virtual u64 lines_steady_until(Context&, u64 cycle) { return cycle + 1; }
};

}  // namespace vt
