// The fixture of the motion tests: object records by index, a caller's return address and a
// guest stack, and a call that follows the routine's tail jumps and checks that it returned.
#pragma once

#include <gtest/gtest.h>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"

namespace vt::motion_test {

using R = kit::Cpu;

constexpr u32 kCaller = 0x88002100;  // a return address in the record update
constexpr u32 kStack = 0x88087258;

constexpr u32 record(u32 n) { return gen::kObjectRecords + gen::kObjectRecordSize * n; }

class Motion : public harness::GuestTest {
 protected:
  Motion() {
    set32(R::ra, kCaller);
    set32(R::sp, kStack);
  }

  // Runs `fn` with its continuations; a fault fails the test, and the routine must have
  // returned to the caller.
  harness::Result call(GuestFn fn) {
    ctx.continuation = nullptr;
    harness::Result result = run(fn, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault) << "fault kind " << static_cast<int>(result.fault->kind) << " at pc "
                               << std::hex << result.fault->pc;
    EXPECT_EQ(result.returned_to, kCaller);
    return result;
  }

  // Record fp (index gp, player_input_table entry k1), as the record update enters a handler.
  void enter_record(u32 n) {
    set32(R::fp, record(n));
    set32(R::gp, n);
    set32(R::k1, gen::kPlayerInputTable + 4 * n);
  }

  auto sreg(R::Reg r) const { return reg32(r).as<s32>(); }
};

}  // namespace vt::motion_test
