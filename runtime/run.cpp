// Running the guest from an entry address, and the fault dump that ends a faulted run.
#include <cstdio>

#include "runtime/runtime.h"

namespace vt {

namespace {

// Called from the catch in run_entry, so the registers shown are those the guest had reached when
// the fault unwound, not those at entry.
void print_fault_dump(const Context& ctx, const GuestFault& fault) {
  std::printf("guest fault %d at pc=%08x addr=%08x after %llu cycles, depth %u\n",
              static_cast<int>(fault.kind), fault.pc, fault.address,
              static_cast<unsigned long long>(ctx.cycles), ctx.depth);
  std::printf("  recent function entries (oldest first):");
  for (u32 i = 0; i < kEntryRingSize; ++i) {
    if (i % 8 == 0) std::printf("\n   ");
    // The slot that the next entry would overwrite holds the oldest record, so the walk starts
    // there and ends at the newest.
    std::printf(" %08x", ctx.recent_entries[(ctx.entry_count + i) % kEntryRingSize]);
  }
  std::printf("\n");
  for (int r = 0; r < 32; r += 4) {
    std::printf("  %-4s %016llx  %-4s %016llx  %-4s %016llx  %-4s %016llx\n",
                kGpr[r], static_cast<unsigned long long>(ctx.gpr[r]),
                kGpr[r + 1], static_cast<unsigned long long>(ctx.gpr[r + 1]),
                kGpr[r + 2], static_cast<unsigned long long>(ctx.gpr[r + 2]),
                kGpr[r + 3], static_cast<unsigned long long>(ctx.gpr[r + 3]));
  }
  std::fflush(stdout);
}

}  // namespace

// Runs can nest: the outer run's root_depth is put back on both ways out, normal return and
// exception.
void run_guest(Context& ctx, GuestFn entry, void (*trampoline)(Context&)) {
  const u32 outer_root = ctx.root_depth;
  ctx.root_depth = ctx.depth;
  GuestFn next = entry;
  for (;;) {
    try {
      next(ctx);
      if (trampoline != nullptr) {
        trampoline(ctx);
      } else {
        run_trampoline(ctx);
      }
      break;
    } catch (const StackReset& reset) {
      // A continuation left by the abandoned calls must not survive, or the trampoline would run
      // it after the fresh entry. The unwound frame guards have already taken their counts off
      // depth.
      ctx.continuation = nullptr;
      next = reset.entry;
    } catch (...) {
      ctx.root_depth = outer_root;
      throw;
    }
  }
  ctx.root_depth = outer_root;
}

bool run_entry(Context& ctx, u32 pc) {
  const GuestFn entry = lookup_function(pc);
  if (entry == nullptr) {
    std::fprintf(stderr, "entry %08x not recompiled\n", pc);
    return false;
  }
  // A run that starts inside a routine (from a boot state) goes on in its caller afterwards.
  const u32 caller = static_cast<u32>(ctx.gpr[31]);
  // The return address was read before this point because the run may overwrite gpr[31]. A guest
  // fault in either run ends in the dump and false; other exceptions pass through to the caller.
  try {
    run_guest(ctx, entry);
    if (pc != kGameEntry) {
      if (const GuestFn resume = lookup_function(caller)) run_guest(ctx, resume);
    }
  } catch (const GuestFault& fault) {
    print_fault_dump(ctx, fault);
    return false;
  }
  std::printf("entry function returned (unexpected)\n");
  std::fflush(stdout);
  return true;
}

}  // namespace vt
