// A record with a script in guest RAM, the command table, a default-script list per type and a
// random step that answers a chosen value: the set-up shared by the interpreter's and the
// commands' tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "gen/guest.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::script_test {

using namespace vt;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kRecord = 0x8808bc00;  // record 0, the first fighter
constexpr u32 kRecordB = 0x8808bd00;  // record 1
constexpr u32 kCaller = 0x88002100;  // the state handler's return address
constexpr u32 kScript = 0x88100000;  // scripts are written from here
constexpr u32 kLists = 0x88101000;  // default-script lists
constexpr u32 kDefault = 0x88102000;  // default scripts, 16 bytes apart
constexpr u32 kDescriptor = 0x88103003;  // a frame-cycle descriptor

// Command numbers of the fixture's anim_command_table.
enum Command : u8 {
  kCmdEnd = 1,
  kCmdToDefault,
  kCmdWaitOwn,
  kCmdRecorder,  // a recorder that passes on behind its two bytes
  kCmdFrameCycle,
  kCmdJump,
  kCmdNothing,
};

class Script : public harness::GuestTest {
 protected:
  Script() {
    set32(R::fp, kRecord);
    set32(R::gp, 0);
    set32(R::k1, kPlayerInputTable);
    poke16(kRecord + kRecScriptSpeed, 256);
    poke32(kRecord + kRecTimeScaleBase, 0x01000100);  // a default script runs at normal speed
    command(kCmdEnd, 0x88006d88);
    command(kCmdToDefault, 0x8800669c);
    command(kCmdWaitOwn, 0x88007c88);
    command(kCmdRecorder, 0x88006c6c);
    command(kCmdFrameCycle, 0x88006830);
    command(kCmdJump, 0x88006a10);
    command(kCmdNothing, 0x88006e6c);
    // The recorder behaves as a two-byte command.
    stub(func_88006c6c, [](Context& c) {
      c.gpr[R::a1] = kit::sx32(static_cast<u32>(c.gpr[R::a1]) + 2);
      c.continuation = func_880067a8;
    });
    random(0);
  }

  // Fighter `index` (0 or 1) runs the commands.
  void as_fighter(u32 index) {
    set32(R::fp, index == 0 ? kRecord : kRecordB);
    set32(R::gp, index);
  }

  void command(u8 number, u32 handler) { poke32(kAnimCommandTable + 4 * number, handler); }

  // The random step answers `value` in a2.
  void random(u32 value) {
    stub(func_88005bdc, [value](Context& c) { c.gpr[R::a2] = kit::sx32(value); });
  }

  // Type `type` gets a list of `count` default scripts; script i starts with the pair
  // (100 + i, 1).
  void default_scripts(u8 type, u8 count, u32 slots = 0) {
    const u32 list = kLists + 0x100 * type;
    poke32(kDefaultScriptLists + 4 * type, list);
    poke8(list, count);
    const u32 n = slots != 0 ? slots : count;
    for (u32 i = 0; i < n; ++i) {
      const u32 script = kDefault + 0x400 * type + 16 * i;
      poke32(list + 4 + 4 * i, script);
      poke8(script, static_cast<u8>(100 + i));
      poke8(script + 1, 1);
      poke8(script + 2, 0);
      poke8(script + 3, kCmdEnd);
    }
  }

  // Starts the record on `bytes` at `at`, timer 0.
  void start(const std::vector<u8>& bytes, u32 at = kScript) {
    write_bytes(at, bytes);
    poke32(kRecord + kRecScript, at);
    poke32(kRecord + kRecTimer, 0);
  }

  // One game frame: the per-frame entry called by the state handler, with its continuations.
  harness::Result frame() {
    set32(R::ra, kCaller);
    harness::Result result = run(func_88006670, harness::Mode::Trampoline);
    if (!result.fault) {
      EXPECT_EQ(result.returned_to, kCaller);
      EXPECT_EQ(reg32(R::fp), kRecord);
    }
    return result;
  }

  // `fn` becomes a recorder that command_at reports as the place a command handed back to.
  void record_hand_back(GuestFn fn) {
    stub(fn, [this, fn](Context&) { handed_to_ = fn; });
  }

  // A command called on its own at `at` (a1), with its shared tails: the interpreter's entry (or
  // another recorder of record_hand_back) that it hands back to is the result's continuation.
  harness::Result command_at(GuestFn handler, u32 at) {
    handed_to_ = nullptr;
    for (GuestFn entry : {func_880066f8, func_880067a4, func_880067a8, func_880067e0, func_880067ec}) {
      record_hand_back(entry);
    }
    set32(R::a1, at);
    harness::Result result = run(handler, harness::Mode::Trampoline);
    result.continuation = handed_to_;
    return result;
  }

  auto shown() { return peek8(kRecord + kRecFrame); }

 private:
  GuestFn handed_to_ = nullptr;
};

}  // namespace vt::script_test
