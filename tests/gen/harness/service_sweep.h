// A check for host forms and loops that run on host locals between service points: the code
// under test is run with host forms refused and every service check firing (its lines alone, the
// reference), then with host forms as the run has them, once for each of those checks (or each
// `stride`-th, for code with thousands of them) with the first event due at that check's clock,
// and once with no event. From the first due check on, the same checks must fire at the same
// clocks with the same registers; cycles, registers, HI, LO, the entry ring and count and the
// memory the code writes must come out as the reference's in every run. Each run starts from the
// registers, HI, LO and entry ring that the first found; `call` sets up the rest.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "tests/gen/harness/harness.h"

namespace vt::harness {

// The guest memory that the code under test writes: `size` bytes from `address`.
struct GuestBytes {
  u32 address;
  u32 size;
};

template <class Base>
class ServiceSweep : public Base {
 protected:
  void service_point(Context& c, u32 pc) override {
    clocks_.push_back(c.cycles - start_);
    seen_.emplace_back();
    std::copy(std::begin(c.gpr), std::end(c.gpr), std::begin(seen_.back().gpr));
    Base::service_point(c, pc);
  }

  // `call` sets up what it needs and runs the code (through run()); `written` is the memory that
  // the code writes.
  void sweep(const std::function<Result()>& call, GuestBytes written, std::size_t stride = 1) {
    Registers gpr;
    std::copy(std::begin(this->ctx.gpr), std::end(this->ctx.gpr), std::begin(gpr.gpr));
    const u64 hi = this->ctx.hi, lo = this->ctx.lo;
    const Entries entries = Entries::of(this->ctx);
    const bool refused = this->host_forms_refused();
    auto once = [&](u64 due, bool lines) {
      std::copy(std::begin(gpr.gpr), std::end(gpr.gpr), std::begin(this->ctx.gpr));
      this->ctx.hi = hi;
      this->ctx.lo = lo;
      this->ctx.entry_count = entries.count;
      std::copy(std::begin(entries.ring), std::end(entries.ring), std::begin(this->ctx.recent_entries));
      start_ = this->ctx.cycles;
      this->board.next = due == kNever ? kNever : 0;
      this->ctx.next_event_cycle = due == kNever ? kNever : start_ + due;
      this->refuse_host_forms(lines || refused);
      clocks_.clear();
      seen_.clear();
      Outcome o;
      const Result r = call();
      this->refuse_host_forms(refused);
      EXPECT_FALSE(r.fault.has_value()) << (r.fault ? r.fault->pc.value() : 0u);
      o.cycles = r.cycles;
      o.pcs = r.service_pcs;
      o.clocks = clocks_;
      o.seen = seen_;
      std::copy(std::begin(this->ctx.gpr), std::end(this->ctx.gpr), std::begin(o.gpr.gpr));
      o.hi = this->ctx.hi;
      o.lo = this->ctx.lo;
      o.entries = Entries::of(this->ctx);
      o.bytes = this->read_bytes(written.address, written.size);
      return o;
    };
    const Outcome lines = once(0, true);
    ASSERT_GT(lines.pcs.size(), 2u);
    auto expect_same = [&](const Outcome& o) {
      EXPECT_EQ(o.cycles, lines.cycles);
      EXPECT_TRUE(same_registers(lines.gpr.gpr, o.gpr.gpr));
      EXPECT_EQ(hex(o.hi), hex(lines.hi)) << "hi";
      EXPECT_EQ(hex(o.lo), hex(lines.lo)) << "lo";
      EXPECT_TRUE(same_entries(lines.entries, o.entries));
      EXPECT_TRUE(same_bytes(written.address, lines.bytes, o.bytes));
    };
    for (std::size_t k = 0; k < lines.clocks.size(); k += stride) {
      SCOPED_TRACE(testing::Message() << "first event at the check of clock " << lines.clocks[k]);
      const Outcome o = once(lines.clocks[k], false);
      const auto first = std::lower_bound(lines.clocks.begin(), lines.clocks.end(), lines.clocks[k]) - lines.clocks.begin();
      EXPECT_EQ(o.pcs, HexList<u32>(lines.pcs.begin() + first, lines.pcs.end()));
      EXPECT_EQ(o.clocks, std::vector<u64>(lines.clocks.begin() + first, lines.clocks.end()));
      EXPECT_EQ(o.seen.size(), lines.seen.size() - static_cast<std::size_t>(first));
      for (std::size_t i = 0; i < std::min(o.seen.size(), lines.seen.size() - first); ++i) {
        EXPECT_TRUE(same_registers(lines.seen[first + i].gpr, o.seen[i].gpr)) << "at service point " << i;
      }
      expect_same(o);
    }
    SCOPED_TRACE("no event");
    const Outcome none = once(kNever, false);
    EXPECT_TRUE(none.pcs.empty());
    expect_same(none);
  }

 private:
  static constexpr u64 kNever = ~u64{0};
  struct Registers {
    u64 gpr[32] = {};
  };
  struct Outcome {
    u64 cycles = 0;
    HexList<u32> pcs;
    std::vector<u64> clocks;
    std::vector<Registers> seen;  // the registers at each service point
    Registers gpr;
    u64 hi = 0, lo = 0;
    Entries entries;
    std::vector<u8> bytes;
  };
  u64 start_ = 0;
  std::vector<u64> clocks_;
  std::vector<Registers> seen_;
};

}  // namespace vt::harness
