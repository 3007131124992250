// The jump routine and the move decoder in its copy of the code: landings, the return to the
// caller, the indirect jump, and the decoder's choice between a list match, a pending sequence,
// character 11, the crouch and the move state.
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace fighter_decoder_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// The landing for the decoder, reached by passing it in t2 to the routine at 0x88003774, which
// jumps to the address in t2.
constexpr u32 kDecoder = 0x8800377c;
constexpr u32 kElsewhere = 0xdead0000;  // a stand-in that ends the run returns here

class FighterDecoder : public Motion {
 protected:
  // decode() resets this before each run, so a flag from the previous case can't pass for a
  // result.
  struct Outcome {
    bool started = false;  // the move start ran, with entry `entry`
    u32 entry = 0;
    bool state = false;  // the move state ran
  } outcome;
  s32 lookup_result = -1;
  u32 lookup_operand = 0;
  s32 gate_result = -1;
  u32 gate_operand = 0;

  FighterDecoder() {
    // The move start and the move state are where the decoder ends; their first callees stop
    // the run there.
    stub(func_880063ec, [this](Context& c) {
      outcome.started = true;
      outcome.entry = static_cast<u32>(c.gpr[R::a2]);
      // Returning to an address outside the code ends the trampoline run here, before the rest of
      // the move start executes.
      c.gpr[R::ra] = kElsewhere;
    });
    stub(func_88006670, [this](Context& c) {
      outcome.state = true;
      c.gpr[R::ra] = kElsewhere;
    });
    stub(func_88005c08, [this](Context& c) {
      // The registers are wider than 32 bits, so the result is sign-extended; otherwise -1 would
      // arrive as a large positive entry.
      c.gpr[R::a2] = kit::sx32(static_cast<u32>(lookup_result));
      c.gpr[R::s4] = lookup_operand;
    });
    stub(func_88005d10, [this](Context& c) {
      c.gpr[R::a2] = kit::sx32(static_cast<u32>(gate_result));
      c.gpr[R::s4] = gate_operand;
    });
  }

  harness::Result decode(u32 gp, u32 input, u32 mask) {
    outcome = {};
    enter_record(gp);
    set32(R::v0, input);
    set32(R::t0, mask);
    set32(R::t2, kDecoder);
    // A continuation left by an earlier run must not carry into this one.
    ctx.continuation = nullptr;
    harness::Result result = run(func_88003774, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault);
    EXPECT_EQ(result.returned_to, kElsewhere);
    return result;
  }
};

// The upper half of the input holds presses and is tested against the mask: 0x00010000 gives bit
// 0, which 0x3f allows and 0x3e does not. Bit 0x80 is down held. The list is 3 in the air or when
// rising faster than 384, else 2 with down held, else 0.
TEST_F(FighterDecoder, Choices) {
  const struct {
    const char* what;
    u32 input;
    u32 mask;
    u16 released;
    u8 pending;
    u8 character;
    s32 above;
    s32 rising;
    s32 gate;    // the gate's a2
    s32 lookup;  // the lookup's a2
    s32 list;    // the list passed to the lookup, -1 none
    s32 entry;   // the move started, -1 the move state
  } cases[] = {
      {"allowed press", 0x00010000, 0x3f, 0, 0, 2, 0, 0, -1, 5, 0, 5},
      {"press not allowed", 0x00010000, 0x3e, 0, 0, 2, 0, 0, -1, 5, -1, -1},
      {"release", 0, 0, 0x0104, 0, 2, 0, 0, -1, 6, 0, 6},
      {"release of a direction only", 0, 0x3f, 0x0100, 0, 2, 0, 0, -1, 6, -1, -1},
      {"press, down held without mask bit", 0x00020080, 0x3f, 0, 0, 2, 0, 0, -1, 4, 2, 4},
      {"in the air", 0x00010000, 0x3f, 0, 0, 2, 1, 0, -1, 4, 3, 4},
      {"rising at 385", 0x00010000, 0x3f, 0, 0, 2, 0, 385, -1, 4, 3, 4},
      {"rising at 384, down held", 0x00010080, 0x3f, 0, 0, 2, 0, 384, -1, 4, 2, 4},
      {"nothing matched", 0x00010000, 0x3f, 0, 0, 2, 0, 0, -1, -1, 0, -1},
      {"pending sequence", 0, 0x3f, 0, 4, 2, 0, 0, 3, 5, -1, 3},
      {"pending sequence ended, crouch", 0x80, 0xbf, 0, 4, 2, 0, 0, -1, 5, -1, 11},
      {"character 11, no input", 0, 0, 0, 0, 11, 0, 0, -1, 8, 0, 8},
      {"crouch", 0x80, 0x80, 0, 0, 2, 0, 0, -1, 5, -1, 11},
      {"down not allowed", 0x80, 0x3f, 0, 0, 2, 0, 0, -1, 5, -1, -1},
  };
  for (const u32 gp : {0u, 1u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "fighter " << gp << ": " << c.what);
      const u32 own = record(gp);
      const u32 other = record(1 - gp);
      // The released buttons come from the fighter's own 4-byte slot in the input table. 0x0104
      // counts as a release through its low byte; 0x0100 alone is only a direction.
      poke16(kPlayerInputTable + 8 + 4 * gp, c.released);
      poke8(own + kRecStoredMove, c.pending);
      poke8(own + kRecStoredMove2, 9);
      poke8(own + kRecState, c.character);
      poke32(own + kRecAboveGround, static_cast<u32>(c.above));
      poke32(own + kRecVelocity, static_cast<u32>(c.rising));
      // Marks: the crouch sets the landing byte to 0 and a matched move writes the other fighter's
      // countdown, so a surviving 0x55 or 0x77 shows that path was not taken.
      poke8(own + kRecLanding, 0x55);
      poke8(other + kRecHoldCountdown, 0x77);
      gate_result = c.gate;
      // The two operands differ, so the countdown tells which search supplied the move: 2 after
      // the gate, 0 after the lookup.
      gate_operand = 2;
      lookup_result = c.lookup;
      lookup_operand = 0;
      // The recorded calls pile up over the cases, so each case compares with the count before its
      // own run.
      const std::size_t lookups = calls_of(func_88005c08).size();
      const std::size_t gates = calls_of(func_88005d10).size();
      decode(gp, c.input, c.mask);
      ASSERT_EQ(calls_of(func_88005c08).size(), lookups + (c.list >= 0 ? 1 : 0));
      if (c.list >= 0) {
        EXPECT_EQ(calls_of(func_88005c08).back().reg(R::a0), static_cast<u32>(c.list));
        // The return address lies inside this copy of the decoder, which shows that the call was
        // made from here.
        EXPECT_EQ(static_cast<u32>(calls_of(func_88005c08).back().reg(R::ra)), 0x8800381cu);
      }
      ASSERT_EQ(calls_of(func_88005d10).size(), gates + (c.pending != 0 && c.list < 0 ? 1 : 0));
      if (c.pending != 0 && c.list < 0) {
        // The gate receives the two stored bytes, the first in a2 and the second, 9, in s4.
        EXPECT_EQ(calls_of(func_88005d10).back().reg(R::a2), c.pending);
        EXPECT_EQ(calls_of(func_88005d10).back().reg(R::s4), 9u);
      }
      EXPECT_EQ(outcome.started, c.entry >= 0);
      EXPECT_EQ(outcome.state, c.entry < 0);
      if (c.entry >= 0) {
        EXPECT_EQ(outcome.entry, static_cast<u32>(c.entry));
      }
      // Entry 11 stands for the crouch in these rows; the row for character 11 expects entry 8, so
      // the two do not mix.
      const bool crouched = c.entry == 11;
      const bool matched = c.entry >= 0 && !crouched;
      EXPECT_EQ(peek8(own + kRecLanding), crouched ? 0 : 0x55);
      EXPECT_EQ(peek8(other + kRecHoldCountdown), matched ? (c.gate >= 0 ? 2 : 0) : 0x77);
    }
  }
}

TEST_F(FighterDecoder, JumpRoutine) {
  service_everywhere();
  // With t2 equal to the return address the jump is a plain return and leaves no continuation.
  set32(R::ra, kCaller);
  set32(R::t2, kCaller);
  harness::Result result = run(func_88003774);
  EXPECT_EQ(result.cycles, 2u);
  EXPECT_EQ(result.returned_to, kCaller);
  EXPECT_EQ(result.continuation, nullptr);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88003774, 0x88003774}));

  // A target that is the entry of another function is handed back as the continuation; the default
  // run mode does not follow it.
  set32(R::t2, 0x880063ec);
  result = run(func_88003774);
  EXPECT_EQ(result.continuation, func_880063ec);
  ctx.continuation = nullptr;

  // Targets that are neither a landing nor a function entry: one byte past the decoder, one
  // instruction past it, and one further on. Each faults at the jump itself and reports the target
  // as the address.
  for (const u32 target : {0x8800377du, 0x88003780u, 0x88003d70u}) {
    SCOPED_TRACE(testing::Message() << std::hex << target);
    set32(R::t2, target);
    result = run(func_88003774);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->pc, 0x88003774u);
    EXPECT_EQ(result.fault->address, target);
  }

  // A landing on the move start runs the copy of it.
  outcome = {};
  enter_record(0);
  set32(R::a2, 6);
  set32(R::t2, 0x88003838);
  result = run(func_88003774, harness::Mode::Trampoline);
  EXPECT_FALSE(result.fault);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.entry, 6u);
}

}  // namespace
