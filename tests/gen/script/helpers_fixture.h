// The fixture of the projectile-scan and particle tests: object records by index, a caller with
// a guest stack, a random step that hands out chosen values, and the rotation's quarter-wave
// table filled with a fixture (T[j] = 255 - 4j).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "gen/functions.h"
#include "gen/guest.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/script.h"

namespace vt::helpers_test {

using namespace vt;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kCaller = 0x88004c90;
constexpr u32 kStack = 0x88087258;
constexpr u32 record(u32 n) { return kObjectRecords + kObjectRecordSize * n; }
constexpr u32 entry(u32 n) { return kEffectTable + kEffectEntrySize * n; }

class Helpers : public harness::GuestTest {
 protected:
  Helpers() {
    set32(R::ra, kCaller);
    set32(R::sp, kStack);
    for (u32 j = 0; j < 64; ++j) poke8(kQuarterWaveTable + j, static_cast<u8>(255 - 4 * j));
    stub(func_88005bdc, [this](Context& c) {
      u32 value = 0;
      if (!rolls.empty()) {
        value = rolls.front();
        rolls.pop_front();
      }
      c.gpr[R::a2] = kit::sx32(value);
    });
    stub(func_88003e08);
  }

  // Runs `fn` with its continuations; no fault, and back at the caller.
  harness::Result call(GuestFn fn) {
    ctx.continuation = nullptr;
    harness::Result result = run(fn, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault) << "fault kind " << static_cast<int>(result.fault->kind) << " at pc "
                               << std::hex << result.fault->pc;
    EXPECT_EQ(result.returned_to, kCaller);
    return result;
  }
  void enter(u32 n) {
    set32(R::fp, record(n));
    set32(R::gp, n);
  }
  std::vector<u32> sounds() {
    std::vector<u32> out;
    for (const harness::Call& c : calls_of(func_88003e08)) out.push_back(static_cast<u32>(c.reg(R::a0)));
    return out;
  }
  auto s32_at(u32 address) { return peek32(address).as<s32>(); }
  auto s16_at(u32 address) { return peek16(address).as<s16>(); }

  std::deque<u32> rolls;
};

}  // namespace vt::helpers_test
