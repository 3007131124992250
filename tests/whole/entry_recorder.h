// The record of the translated entries that runs of the whole game entered, kept by a kit seam
// that only watches: every call still runs as it does without one. The seam sees each call and
// continuation that the kit makes, with its host function; entries reached otherwise (the run's
// root, the interrupt handler) are taken from the Context's ring of recent entries, read at every
// call and service point; and entries whose code runs as a copy held by another entry's function
// are reported as arrivals, by sources built with VT_ENTRY_ARRIVALS only (the entry coverage
// tool's build of them). The program's own build reports none, so a tool built on it counts the
// entries entered as functions and through the ring.
#pragma once

#include <set>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "gen/functions.h"
#include "gen/kit.h"
#include "runtime/runtime.h"

namespace vt::whole {

class EntryRecorder final : public kit::Seam {
 public:
  EntryRecorder() {
    for (std::size_t i = 0; i < kFunctionTableSize; ++i) pcs_[kFunctionTable[i].fn] = kFunctionTable[i].guest_pc;
    for (std::size_t i = 0; i < kBootFunctionTableSize; ++i) {
      pcs_[kBootFunctionTable[i].fn] = kBootFunctionTable[i].guest_pc;
    }
  }

  bool replace(Context& ctx, GuestFn fn) override {
    if (const auto it = pcs_.find(fn); it != pcs_.end()) entered_.insert(it->second);
    take_ring(ctx);
    return false;
  }
  void service_point(Context& ctx, u32) override { take_ring(ctx); }
  // Reported at every line of a listed entry and every block, so kept in a flag per word.
  void arrived(Context&, u32 pc) override {
    if (pc - kGameBase < kArrivalSpan && pc % 4 == 0) arrivals_[(pc - kGameBase) / 4] = true;
    if (pc - kBootBase < kArrivalSpan && pc % 4 == 0) boot_arrivals_[(pc - kBootBase) / 4] = true;
  }

  // Every entry reached, by the seam's calls, the ring and the arrivals.
  std::set<u32> entered() const {
    std::set<u32> all = entered_;
    for (u32 i = 0; i < kArrivalSpan / 4; ++i) {
      if (arrivals_[i]) all.insert(kGameBase + 4 * i);
      if (boot_arrivals_[i]) all.insert(kBootBase + 4 * i);
    }
    return all;
  }

  // Times the ring had turned over more than once between two reads (entries possibly missed).
  u64 overruns() const { return overruns_; }

 private:
  void take_ring(const Context& ctx) {
    constexpr u32 kRing = std::extent_v<decltype(Context::recent_entries)>;
    // A new Context (or one reset): what its ring holds is new.
    if (&ctx != last_ctx_ || ctx.entry_count < last_count_) {
      last_ctx_ = &ctx;
      last_count_ = ctx.entry_count > kRing ? ctx.entry_count - kRing : 0;
    }
    u32 from = last_count_;
    if (ctx.entry_count - from > kRing) {
      overruns_ += 1;
      from = ctx.entry_count - kRing;
    }
    for (u32 n = from; n != ctx.entry_count; ++n) entered_.insert(ctx.recent_entries[n % kRing]);
    last_count_ = ctx.entry_count;
  }

  // The game's code and the boot ROM each lie within 256 KiB of their first entry.
  static constexpr u32 kGameBase = 0x88000000;
  static constexpr u32 kBootBase = 0xbfc00000;
  static constexpr u32 kArrivalSpan = 0x40000;

  std::unordered_map<GuestFn, u32> pcs_;
  std::set<u32> entered_;
  std::vector<bool> arrivals_ = std::vector<bool>(kArrivalSpan / 4);
  std::vector<bool> boot_arrivals_ = std::vector<bool>(kArrivalSpan / 4);
  const Context* last_ctx_ = nullptr;
  u32 last_count_ = 0;
  u64 overruns_ = 0;
};

// How many of the game's listed entries `entered` holds.
inline u32 game_entries_in(const std::set<u32>& entered) {
  u32 n = 0;
  for (std::size_t i = 0; i < gen::kListedGameEntries; ++i) n += entered.count(gen::kListedEntries[i]);
  return n;
}

}  // namespace vt::whole
