// A check for loops that run on host locals between service points: the code under test is run
// with every service check firing, then once for each of those checks (or each `stride`-th, for
// code with thousands of them) with the first event due at that check's clock, and once with no
// event. From the first due check on, the same checks must
// fire at the same clocks; cycles, registers, HI, LO and the memory the code writes must come out
// the same in every run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "tests/gen/harness/harness.h"

namespace vt::harness {

template <class Base>
class ServiceSweep : public Base {
 protected:
  void service_point(Context& c, u32 pc) override {
    clocks_.push_back(c.cycles - start_);
    Base::service_point(c, pc);
  }

  // `call` sets up what it needs and runs the code (through run()); `written` reads the memory
  // that the code writes.
  void sweep(const std::function<Result()>& call, const std::function<std::vector<u8>()>& written,
             std::size_t stride = 1) {
    std::vector<u64> gpr(std::begin(this->ctx.gpr), std::end(this->ctx.gpr));
    const u64 hi = this->ctx.hi, lo = this->ctx.lo;
    auto once = [&](u64 due) {
      std::copy(gpr.begin(), gpr.end(), std::begin(this->ctx.gpr));
      this->ctx.hi = hi;
      this->ctx.lo = lo;
      start_ = this->ctx.cycles;
      this->board.next = due == kNever ? kNever : 0;
      this->ctx.next_event_cycle = due == kNever ? kNever : start_ + due;
      clocks_.clear();
      Outcome o;
      const Result r = call();
      EXPECT_FALSE(r.fault.has_value()) << (r.fault ? r.fault->pc.value() : 0u);
      o.cycles = r.cycles;
      o.pcs = r.service_pcs;
      o.clocks = clocks_;
      o.gpr.assign(std::begin(this->ctx.gpr), std::end(this->ctx.gpr));
      o.hi = this->ctx.hi;
      o.lo = this->ctx.lo;
      o.bytes = written();
      return o;
    };
    const Outcome all = once(0);
    ASSERT_GT(all.pcs.size(), 2u);
    auto expect_same = [&](const Outcome& o) {
      EXPECT_EQ(o.cycles, all.cycles);
      EXPECT_EQ(o.gpr, all.gpr);
      EXPECT_EQ(o.hi, all.hi);
      EXPECT_EQ(o.lo, all.lo);
      EXPECT_TRUE(o.bytes == all.bytes);
    };
    for (std::size_t k = 0; k < all.clocks.size(); k += stride) {
      SCOPED_TRACE(k);
      const Outcome o = once(all.clocks[k]);
      const auto first = std::lower_bound(all.clocks.begin(), all.clocks.end(), all.clocks[k]) - all.clocks.begin();
      EXPECT_EQ(o.pcs, std::vector<u32>(all.pcs.begin() + first, all.pcs.end()));
      EXPECT_EQ(o.clocks, std::vector<u64>(all.clocks.begin() + first, all.clocks.end()));
      expect_same(o);
    }
    const Outcome none = once(kNever);
    EXPECT_TRUE(none.pcs.empty());
    expect_same(none);
  }

 private:
  static constexpr u64 kNever = ~u64{0};
  struct Outcome {
    u64 cycles = 0;
    std::vector<u32> pcs;
    std::vector<u64> clocks;
    std::vector<u64> gpr;
    u64 hi = 0, lo = 0;
    std::vector<u8> bytes;
  };
  u64 start_ = 0;
  std::vector<u64> clocks_;
};

}  // namespace vt::harness
