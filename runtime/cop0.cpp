// Coprocessor 0: the timer and interrupt registers, a fixed processor id, the one TLB mapping
// the game writes, and no caches.
#include "runtime/runtime.h"

namespace vt {

namespace {

constexpr u32 kIndexCount = 9;
constexpr u32 kIndexCompare = 11;
constexpr u32 kIndexCause = 13;
constexpr u32 kIndexPrid = 15;

// The TLB entry that maps guest virtual page pair 0 onto physical 0x08090000 (valid, even page).
bool is_page0_mapping(const Context& ctx) {
  const u64 entry_hi = ctx.cop0[10];
  const u64 entry_lo0 = ctx.cop0[2];
  const u64 entry_lo1 = ctx.cop0[3];
  const u64 page_mask = ctx.cop0[5];
  // V and the frame number count; G, D, the cache bits and the top six bits do not.
  return entry_hi < 0x2000 && (entry_lo0 & 0x3ffffffffffffc2) == 0x202402 && (entry_lo1 & 2) == 0 &&
         page_mask == 0;
}

}  // namespace

u64 mfc0(Context& ctx, u32 reg, u32) {
  switch (reg) {
    case kIndexPrid:
      return 0x2020;
    case kIndexCause: {
      const u32 lines = ctx.io != nullptr ? ctx.io->interrupt_lines(ctx) & 0x7c00 : 0;
      return (static_cast<u32>(ctx.cop0[kIndexCause]) & ~0x7c00u) | lines;
    }
    case kIndexCount:
      return count_now(ctx);
    default:
      return ctx.cop0[reg & 31];
  }
}

void mtc0(Context& ctx, u32 reg, u64 value, u32) {
  switch (reg) {
    case kIndexCause:  // only the two software interrupt bits are writable
      ctx.cop0[kIndexCause] = (ctx.cop0[kIndexCause] & ~u64{0x300}) | (value & 0x300);
      break;
    case kIndexCompare:  // also acknowledges the timer interrupt
      ctx.cop0[kIndexCompare] = static_cast<u32>(value);
      ctx.cop0[kIndexCause] &= ~u64{0x8000};
      ctx.last_count = count_now(ctx);
      break;
    case kIndexCount:
      ctx.count_base = static_cast<u32>(static_cast<u32>(value) - ctx.cycles / 2);
      ctx.last_count = static_cast<u32>(value);
      break;
    default:
      ctx.cop0[reg & 31] = value;
      break;
  }
  schedule(ctx);
}

void cop0_op(Context& ctx, u32 instruction, u32 pc) {
  switch (instruction & 0x3f) {
    case 1:  // TLBR
    case 6:  // TLBWR
    case 8:  // TLBP: Index is not written
      return;
    case 2: {  // TLBWI
      const bool invalid = (ctx.cop0[2] & 2) == 0 && (ctx.cop0[3] & 2) == 0;
      if (!invalid && !is_page0_mapping(ctx)) {
        raise_fault(ctx, Fault::BadAddress, pc, static_cast<u32>(ctx.cop0[10]));
      }
      return;
    }
    default:
      raise_fault(ctx, Fault::Unsupported, pc, instruction);
  }
}

void cache_op(Context&, u32, u32, u32) {}

}  // namespace vt
