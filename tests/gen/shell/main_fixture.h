// A fixture for the shell's main program: named recorders for its callees that log the order of
// the calls, and a way to end the never-ending routine from a recorder (it sends the guest back
// somewhere else, so the main program follows the guest out).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"

namespace vt::main_test {

using Order = std::vector<std::string>;

inline constexpr u32 kStackTop = 0x88087258;
// Where a stopping recorder sends the guest: no code of the main program.
inline constexpr u32 kStopped = 0x80000ff0;

class MainProgramTest : public harness::GuestTest {
 protected:
  Order order;
  // Asked after every recorded call (with its name): true ends the run there.
  std::function<bool(Context&, const std::string&)> stop_when;

  // Replaces `fn` by a recorder that logs `name` and then runs `effect`.
  void record(GuestFn fn, std::string name, std::function<void(Context&)> effect = {}) {
    stub(fn, [this, name, effect](Context& c) {
      order.push_back(name);
      if (effect) effect(c);
      if (stop_when && stop_when(c, name)) c.gpr[kit::Cpu::ra] = kit::sx32(kStopped);
    });
  }

  // The calls logged since the last time, and a fresh log.
  Order take() {
    Order taken;
    taken.swap(order);
    return taken;
  }

  // Runs entry `fn` on a fresh guest stack until the guest leaves it.
  harness::Result enter(GuestFn fn) {
    ctx.continuation = nullptr;
    set32(kit::Cpu::sp, kStackTop);
    const harness::Result r = run(fn);
    EXPECT_FALSE(r.fault) << std::hex << (r.fault ? r.fault->pc.value() : 0);
    return r;
  }
};

}  // namespace vt::main_test
