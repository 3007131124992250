// The runtime's free functions: faults, the frame guard, dispatch, guest time, memory and
// coprocessor helpers, cold reset, the run of an entry and the host stack's check (the boot state
// is in runtime/boot_state.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/context.h"

namespace vt {

// Kinds of guest fault.
enum class Fault : u32 {
  AddressLoad = 0,
  AddressStore = 1,
  Overflow = 2,
  BadAddress = 3,
  Unsupported = 4,
  Syscall = 5,
  Break = 6,
  Trap = 7,
};

// The exception that carries a guest fault out of translated code to run_entry.
struct GuestFault {
  Fault kind;
  u32 pc;
  u32 address;
};

// Thrown by the front-end to abandon the running guest code for a save-state restore.
struct LoadStateRequest {};

// Thrown by a translated entry that resets the guest stack (it never returns) when host frames
// of abandoned guest calls lie below it: vt::run_guest catches it and calls `entry` afresh, so
// the host stack stays bounded however often the guest restarts.
struct StackReset {
  GuestFn entry;
};

// Throws a GuestFault; the Context is not changed.
[[noreturn]] void raise_fault(Context& ctx, Fault kind, u32 pc, u32 address);

inline constexpr u32 kMaxDepth = 20000;
inline constexpr u32 kDepthFaultAddress = 0xdeeedeee;

// The record of an entry into `pc` in the ring of the last kEntryRingSize entries.
inline void record_entry(Context& ctx, u32 pc) {
  ctx.recent_entries[ctx.entry_count % kEntryRingSize] = pc;
  ctx.entry_count += 1;
}
// Whether the save-state watch is on `pc`.
inline bool watched(const Context& ctx, u32 pc) { return pc == ctx.watch_pc[0] || pc == ctx.watch_pc[1]; }

// Constructed first by every translated function: records the entry, fires the save-state
// watch and counts the nesting depth.
class FrameGuard {
 public:
  FrameGuard(Context& ctx, u32 pc) : ctx_(ctx) {
    record_entry(ctx, pc);
    if (watched(ctx, pc) && ctx.watch_hook != nullptr) {
      ctx.watch_hook(ctx, pc);
    }
    ctx.depth += 1;
    if (ctx.depth > kMaxDepth) raise_fault(ctx, Fault::Unsupported, pc, kDepthFaultAddress);
  }
  ~FrameGuard() { ctx_.depth -= 1; }

  // The guards of `calls` entries into `pc` one after the other, each function left before the
  // next is entered, for calls that a caller runs as host code (gen/kit/host.h): where none of
  // them would do more than record its entry (the save-state watch is not on `pc` and the depth
  // has room), their records in the ring, and true; else nothing, and false (the caller then
  // makes the calls, each through its own guard).
  __attribute__((always_inline)) static bool record_quiet_entries(Context& ctx, u32 pc, u32 calls) {
    if (watched(ctx, pc) || ctx.depth >= kMaxDepth) return false;
    const u32 first = ctx.entry_count % kEntryRingSize;
    if (first + calls <= kEntryRingSize) {  // the records fill a run of the ring's slots
      for (u32 k = 0; k < calls; ++k) ctx.recent_entries[first + k] = pc;
      ctx.entry_count += calls;
    } else {
      for (u32 k = 0; k < calls; ++k) record_entry(ctx, pc);
    }
    return true;
  }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;

 private:
  Context& ctx_;
};

// Function tables. The game table is defined by the generated tables (or a test's own table).
struct FuncEntry {
  u32 guest_pc;
  GuestFn fn;
};
extern const FuncEntry kFunctionTable[];
extern const std::size_t kFunctionTableSize;
extern const FuncEntry kBootFunctionTable[];
extern const std::size_t kBootFunctionTableSize;

// True when the pcs of a table ascend strictly (unsigned) and no row lacks its function; the
// tables check themselves with it at compile time.
constexpr bool is_function_table(const FuncEntry* table, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (table[i].fn == nullptr) return false;
    if (i > 0 && table[i - 1].guest_pc >= table[i].guest_pc) return false;
  }
  return true;
}

void set_boot_function_table(const FuncEntry* table, std::size_t count);
GuestFn lookup_function(u32 pc);
void call_indirect(Context& ctx, u32 target, u32 pc);
void tail_indirect(Context& ctx, u32 target, u32 pc);

// The trampoline: runs continuations until none is left, each by run(ctx, fn). The runtime's
// calls them directly (run_trampoline); the kit's runs each through its test seam.
template <class Run>
__attribute__((always_inline)) inline void run_continuations(Context& ctx, Run run) {
  while (GuestFn next = ctx.continuation) {
    ctx.continuation = nullptr;
    run(ctx, next);
  }
}
inline void run_trampoline(Context& ctx) {
  run_continuations(ctx, [](Context& c, GuestFn fn) { fn(c); });
}

// Runs `entry` and its continuations at the root of a run (root_depth is the current depth), and
// again from each stack-resetting entry that unwinds to here. Tests pass a trampoline of their
// own to see the continuations run at the root.
void run_guest(Context& ctx, GuestFn entry, void (*trampoline)(Context&) = nullptr);

// Guest time and interrupts.
inline constexpr u32 kInterruptHandler = 0x880266c8;

// Coprocessor 0 Count: half the guest clock plus the base, 32 bits.
inline u32 count_now(const Context& ctx) { return static_cast<u32>(ctx.count_base + ctx.cycles / 2); }

void schedule(Context& ctx);
void service(Context& ctx, u32 pc);
void eret(Context& ctx);

// Memory.
u64 io_read(Context& ctx, u32 address, int size);
void io_write(Context& ctx, u32 address, int size, u64 value);
template <typename T>
T load(Context& ctx, u32 address, u32 pc);
template <typename T>
void store(Context& ctx, u32 address, T value, u32 pc);
u64 lwl(Context& ctx, u32 address, u64 rt, u32 pc);
u64 lwr(Context& ctx, u32 address, u64 rt, u32 pc);
u64 ldl(Context& ctx, u32 address, u64 rt, u32 pc);
u64 ldr(Context& ctx, u32 address, u64 rt, u32 pc);
void sdl(Context& ctx, u32 address, u64 rt, u32 pc);
void sdr(Context& ctx, u32 address, u64 rt, u32 pc);

// Coprocessor 0, floating point and 64-bit helpers.
u64 mfc0(Context& ctx, u32 reg, u32 pc);
void mtc0(Context& ctx, u32 reg, u64 value, u32 pc);
void cop0_op(Context& ctx, u32 instruction, u32 pc);
void cache_op(Context& ctx, u32 op, u32 address, u32 pc);
s32 cvt_w_s(const Context& ctx, float value);
u32 fcompare(u32 cond, float a, float b);
void ctc1(Context& ctx, u32 reg, u64 value);
void dmult(Context& ctx, u64 a, u64 b);

// Boot.
inline constexpr u32 kBootEntry = 0xbfc00000;
inline constexpr u32 kGameEntry = 0x88000000;

u32 cold_reset(Context& ctx);
bool run_entry(Context& ctx, u32 pc);

// Gives the main thread enough host stack for the deepest guest nesting. Call it first in main():
// when the stack limit is too small it raises it and re-executes the program with `argv`, since
// the main thread's stack is sized when the program starts. What it cannot mend it reports: the
// line of guest_stack_shortfall (runtime/stack.h) when the stack is still too small, which the
// program prints on standard error before it ends with exit code 1; empty when it is enough.
[[nodiscard]] std::string ensure_guest_stack(char** argv);

}  // namespace vt

#include "runtime/memory.h"
