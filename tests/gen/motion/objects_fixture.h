// The fixture of the object-handler tests: records entered as the record update enters them, a
// recorder for the animation interpreter that can end the script, recorders for the record
// update's continuation points, a random step that hands out chosen values, and the rotation's
// quarter-wave table filled with a fixture.
#pragma once

#include <deque>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::motion_test {

// The fixture's quarter-wave table: T[j] = 255 - 4j.
constexpr s32 wave(u32 j) { return 255 - 4 * static_cast<s32>(j); }

// The rotation of (x, y) by `angle` with the fixture table, as the rotation routine computes it.
inline std::pair<s32, s32> rotated(s32 x, s32 y, u32 angle) {
  const u32 j = angle & 63;
  s32 c, s;
  if (angle >= 192) {
    c = wave(63 - j), s = -wave(j);
  } else if (angle >= 128) {
    c = -wave(j), s = -wave(63 - j);
  } else if (angle >= 64) {
    c = -wave(63 - j), s = wave(j);
  } else {
    c = wave(j), s = wave(63 - j);
  }
  return {(x * c + y * s) >> 8, (y * c - x * s) >> 8};
}

class Objects : public Motion {
 protected:
  Objects() {
    for (u32 j = 0; j < 64; ++j) poke8(gen::kQuarterWaveTable + j, static_cast<u8>(wave(j)));
    for (u32 p = 0; p < 32; ++p) poke8(gen::kDrawOrderList + p, static_cast<u8>(p));
    stub(gen::func_88006670, [this](Context& c) {
      if (end_script) poke32(static_cast<u32>(c.gpr[R::fp]) + gen::kRecScript, 0);
    });
    stub(gen::func_88002088);
    stub(gen::func_880021c8);
    stub(gen::func_88005bdc, [this](Context& c) {
      u32 value = 0;
      if (!rolls.empty()) {
        value = rolls.front();
        rolls.pop_front();
      }
      c.gpr[R::a2] = kit::sx32(value);
    });
  }

  // One frame of handler `fn` for record n; the frame must end at one continuation point.
  harness::Result frame(GuestFn fn, u32 n) {
    enter_record(n);
    const std::size_t exits = exit_count();
    ctx.continuation = nullptr;
    harness::Result result = run(fn, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault) << "fault kind " << static_cast<int>(result.fault->kind) << " at pc "
                               << std::hex << result.fault->pc;
    EXPECT_EQ(exit_count(), exits + 1);
    return result;
  }
  std::size_t exit_count() { return calls_of(gen::func_88002088).size() + calls_of(gen::func_880021c8).size(); }

  // A live object record: type, time scales 256, a script, high in the air.
  void object(u32 n, u8 type) {
    write_bytes(record(n), std::vector<u8>(256, 0));
    poke8(record(n), type);
    poke32(record(n) + gen::kRecTimeScale, 0x01000100);
    poke32(record(n) + gen::kRecScript, kScript);
    poke32(record(n) + gen::kRecHeight, 0x10000);
    poke32(record(n) + gen::kRecAboveGround, 0x10000);
  }
  bool is_free(u32 n) {
    for (u8 b : read_bytes(record(n), 256)) {
      if (b != 0) return false;
    }
    return true;
  }
  u32 position_of(u32 n) {
    for (u32 p = 0; p < 32; ++p) {
      if (peek8(gen::kDrawOrderList + p) == n) return p + 1;
    }
    return 0;
  }
  auto s32_at(u32 address) { return peek32(address).as<s32>(); }
  auto s16_at(u32 address) { return peek16(address).as<s16>(); }

  static constexpr u32 kScript = 0x88110000;
  bool end_script = false;
  std::deque<u32> rolls;
};

}  // namespace vt::motion_test
