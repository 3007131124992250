// One fixture for the computer opponent's tests: the two fighter records, the state block, the
// opcode tables as the game's program has them, small decision programs written into guest RAM,
// a random step that hands out queued draws, and a run of the driver as the frame top makes it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::opponent_test {

using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

inline constexpr u32 kStack = 0x88087250;
inline constexpr u32 kFrameTopReturn = 0x88000900;
inline constexpr u32 kProgramArea = 0x88200000;  // decision programs of the tests
inline constexpr u32 kNoObject = 0x10000000;
inline constexpr u32 kParkProgram = 0x88200f00;  // one if_level instruction, whose handler records

// Start and continue handler of each opcode 1 to 39, as the game's tables hold them.
struct OpcodeHandlers {
  u32 start;
  u32 resume;
};
inline constexpr OpcodeHandlers kHandlers[40] = {
    {0, 0},
    {0x8800f7c0, 0x8800fff8}, {0x8800fb14, 0x8800fff8}, {0x8800fb1c, 0x8800fff8},
    {0x8800f7c0, 0x8801028c}, {0x8800f7a0, 0x88010360}, {0x8800f3c4, 0x8800f92c},
    {0x8800faf0, 0x8800faf0}, {0x8800f7b0, 0x8800ffc8}, {0x8800f7b0, 0x8800fe0c},
    {0x8800f7b0, 0x8800ff98}, {0x8800f7b8, 0x88010270}, {0x8800f3c4, 0x8800f948},
    {0x8800ff7c, 0x8800f3ec}, {0x8800fb50, 0x8800f3ec}, {0x8800f7b8, 0x88010394},
    {0x8800fae0, 0x8800f3ec}, {0x8800fb88, 0x8800f3ec}, {0x8800fb9c, 0x8800f3ec},
    {0x8800fbcc, 0x8800f3ec}, {0x8800fbe4, 0x8800f3ec}, {0x8800fc58, 0x8800f3ec},
    {0x8800fccc, 0x8800f3ec}, {0x8800fd14, 0x8800f3ec}, {0x8800fcdc, 0x8800f3ec},
    {0x8800fd28, 0x8800f3ec}, {0x8800f778, 0x88010270}, {0x8800fd70, 0x8800f3ec},
    {0x8800fd90, 0x8800f3ec}, {0x8800fdd0, 0x8800f3ec}, {0x8800fde0, 0x8800f3ec},
    {0x8800fbf0, 0x8800f3ec}, {0x8800fbc0, 0x8800f3ec}, {0x8800fbd8, 0x8800f3ec},
    {0x8800fc38, 0x8800f3ec}, {0x8800f780, 0x8801033c}, {0x8800f7a0, 0x88010328},
    {0x8800f770, 0x880103e8}, {0x8800f770, 0x880103b8}, {0x8800f7c0, 0x8801047c},
};

inline GuestFn function_at(u32 pc) {
  for (std::size_t i = 0; i < kFunctionTableSize; ++i) {
    if (kFunctionTable[i].guest_pc == pc) return kFunctionTable[i].fn;
  }
  return nullptr;
}

class OpponentTest : public GuestTest {
 protected:
  std::deque<u32> draws;  // values the random step hands out, in a2
  std::map<u32, u32> programs;  // reaction code -> program the choice routine returns

  OpponentTest() {
    // The opcode tables: start handlers at 0x8800f634, continue handlers at 0x8800f6d0, so that
    // the start entry of opcode 39 is continue entry 0.
    for (u32 op = 1; op < 39; ++op) poke32(kOpcodeStartTable + 4 * op, kHandlers[op].start);
    for (u32 op = 1; op < 40; ++op) poke32(kOpcodeContinueTable + 4 * op, kHandlers[op].resume);
    poke32(kOpcodeContinueTable, kHandlers[39].start);
    stub(func_88005bdc, [this](Context& c) {
      if (draws.empty()) {
        ADD_FAILURE() << "a random draw more than the test queued";
        c.gpr[R::a2] = 0;
        return;
      }
      c.gpr[R::a2] = kit::sx32(draws.front());
      draws.pop_front();
    });
    poke8(kOpponentLevel, 30);
    poke32(kFighterDistance, 0x20000);
    poke8(own(kRecState), 1);
    poke8(other(kRecState), 2);
    poke16(own(kRecOwner), 0x100);  // a fighter that takes input
    write_bytes(kParkProgram, {22, 0, 0, 0, 0, 0, 0, 0});
    for (u32 p = 0; p < 2; ++p) poke32(kOpponentStateBlocks + kOpponentStateSize * p, kParkProgram);
  }

  u32 player = 0;
  u32 own_record() const { return kObjectRecords + 256 * player; }
  u32 other_record() const { return kObjectRecord1 - 256 * player; }
  u32 own(u32 field) const { return own_record() + field; }
  u32 other(u32 field) const { return other_record() + field; }
  u32 state(u32 field) const { return kOpponentStateBlocks + kOpponentStateSize * player + field; }
  u32 input() const { return kPlayerInputTable + 4 * player; }
  u32 threat_ring() const { return kThreatRing + 128 * player; }

  // The reaction program choice as a recorder: t9 = the program of the code in t3.
  void choose_programs() {
    stub(func_8800f400, [this](Context& c) {
      const u32 code = static_cast<u32>(c.gpr[R::t3]);
      const auto found = programs.find(code);
      c.gpr[R::t9] = kit::sx32(found != programs.end() ? found->second : kParkProgram);
    });
  }
  std::vector<u32> chosen_codes() {
    std::vector<u32> codes;
    for (const Call& call : calls_of(func_8800f400)) codes.push_back(static_cast<u32>(call.reg(R::t3)));
    return codes;
  }

  // Every start handler that is an entry of its own, as a recorder.
  void stub_start_handlers() {
    for (u32 op = 1; op < 40; ++op) {
      const u32 pc = kHandlers[op].start;
      if (pc == 0x8800f3c4 || pc == 0x8800faf0) continue;
      stub(function_at(pc));
    }
  }

  // The bytes of a program at `address`.
  void program(u32 address, const std::vector<u8>& bytes) { write_bytes(address, bytes); }

  // One run of the driver for `player`, as the frame top calls it.
  Result run_driver(GuestFn fn = func_8800ebac) {
    set32(R::v1, player);
    set32(R::ra, kFrameTopReturn);
    set32(R::sp, kStack);
    return run(fn, Mode::Trampoline);
  }
  // A run of the fetch or the continue dispatch inside a run: the driver's frame and registers.
  Result run_machine(GuestFn fn, u32 t9) {
    set32(R::sp, kStack - 8);
    poke32(kStack - 8, kFrameTopReturn);
    poke32(kStack - 4, player);
    set32(R::ra, 0x8800f3b8);
    set32(R::v1, 0x77);
    set32(R::a0, input());
    set32(R::fp, own_record());
    set32(R::gp, other_record());
    set32(R::k1, state(0));
    set32(R::t9, t9);
    return run(fn, Mode::Trampoline);
  }
};

}  // namespace vt::opponent_test
