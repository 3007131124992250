// The record update's inline copies of the 17 handlers: record 0 run through the entry's copy
// gives what the handler's own function gives when the dispatch jumps to it (memory, registers,
// the calls made, the exit), with the entry ring and the cycles of the entry's own work the only
// differences; the same record at another index through the next-record step's indirect jump;
// targets outside the 17.
#include <cstring>
#include <functional>
#include <vector>

#include "tests/gen/motion/objects_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace fighter_inline_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kOther = 5;  // the index at which an object handler runs through the indirect jump

// What one run of a handler left.
struct Outcome {
  u64 gpr[32];
  std::vector<u8> dram;
  GuestFn continuation;
  u32 returned_to;
  u64 cycles;
  std::vector<u8> record0;
  std::vector<u32> entries;  // the entry ring of the run, oldest first
  std::vector<std::vector<u64>> calls;  // the registers of each recorded call, per callee
};

class FighterInline : public Objects {
 public:
  // For the case table's set-ups.
  using Objects::end_script;
  using Objects::object;
  using Objects::rolls;
  using GuestTest::poke16;
  using GuestTest::poke32;
  using GuestTest::poke8;

 protected:
  // Callees of the controlled-fighter handler, the projectile and the spawner, recorded.
  const std::vector<GuestFn> callees = {
      func_88006670, func_88005bdc, func_8800384c, func_88003838, func_8800794c, func_8802d940,
      func_880125d4, func_88003e08, func_88005044, func_8800700c, func_88005430, func_88002f74,
      func_88007284, func_88006598, func_88003134, func_880085f4, func_88008754, func_880040f4,
      func_880063fc, func_8800655c, func_88003774, func_88005c08, func_88005d10, func_8800842c,
      func_880053f4, func_880062e4, func_8800a96c, func_8800aaa0, func_8800ad0c, func_8800ae3c,
      func_8800a7e8, func_88004104, func_880063ac, func_8800638c, func_880045ac};

  FighterInline() {
    for (GuestFn fn : callees) {
      if (fn == func_88006670 || fn == func_88005bdc) continue;  // the fixture's own recorders
      stub(fn);
    }
    // The allocator hands out record 9.
    stub(func_880053f4, [](Context& c) { c.gpr[R::a2] = kit::sx32(record(9)); });
    poke32(kRoundTimer, 0x01020300);
    poke32(kMovementTables + 4 * 2, 0x88120000);
    poke32(kDisplayPassTable + 4 * 2, 0x88121000);
    poke8(kCharacterVariantTable, 2);
    poke8(kCharacterVariantTable + 1, 5);
    poke32(kAnimationTable + 8 * 7, kScript);
    poke32(kDirectionX, 40);
    poke32(kDirectionY, static_cast<u32>(-30));
    poke8(kDipFlags, 3);
  }

  // Record `from` moved to index `to`.
  void move_record(u32 from, u32 to) {
    write_bytes(record(to), read_bytes(record(from), kObjectRecordSize));
    write_bytes(record(from), std::vector<u8>(kObjectRecordSize, 0));
  }

  void table(u32 state, u32 address) { poke32(kFighterStateTable + 4 * state, address); }

  std::vector<std::size_t> call_counts() {
    std::vector<std::size_t> counts;
    for (GuestFn fn : callees) counts.push_back(calls_of(fn).size());
    return counts;
  }

  // Runs `fn` alone and takes what it left; calls recorded since `counts`.
  Outcome take(GuestFn fn) {
    const std::vector<std::size_t> counts = call_counts();
    const u32 first_entry = ctx.entry_count;
    ctx.continuation = nullptr;
    const harness::Result result = run(fn);
    EXPECT_FALSE(result.fault) << std::hex << (result.fault ? result.fault->pc.value() : 0);
    Outcome out;
    std::memcpy(out.gpr, ctx.gpr, sizeof out.gpr);
    out.dram = ctx.dram;
    out.record0 = read_bytes(record(0), kObjectRecordSize);
    out.continuation = result.continuation;
    out.returned_to = result.returned_to;
    out.cycles = result.cycles;
    for (u32 i = first_entry; i < ctx.entry_count; ++i) out.entries.push_back(ctx.recent_entries[i % kEntryRingSize]);
    for (std::size_t k = 0; k < callees.size(); ++k) {
      const auto& calls = calls_of(callees[k]);
      for (std::size_t i = counts[k]; i < calls.size(); ++i) {
        out.calls.emplace_back(std::begin(calls[i].gpr), std::end(calls[i].gpr));
        out.calls.back().push_back(k);
      }
    }
    return out;
  }

  // The registers and memory with which the dispatch of record 0 jumps to its handler: the entry
  // run up to the jump, the jump sent to a recorder.
  void enter_as_dispatched(u32 state, u32 pc) {
    table(state, 0x880045ac);
    set32(R::ra, kCaller);
    set32(R::sp, kStack);
    ctx.continuation = nullptr;
    run(func_88002038, harness::Mode::Trampoline);
    std::memcpy(ctx.gpr, calls_of(func_880045ac).back().gpr, sizeof ctx.gpr);
    set32(R::a2, pc);
    table(state, pc);
  }
};

struct Case {
  const char* name;
  u32 pc;
  GuestFn fn;
  std::function<void(FighterInline&, u32 n)> set_up;  // the record at index n and its fixtures
  bool elsewhere;  // also compared at index kOther through the next-record step
};

void plain_object(FighterInline& t, u32 n, u8 type) {
  t.object(n, type);
  t.poke32(record(n) + kRecParent, record(1));
  t.poke8(record(n) + kRecOwner, 1);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"controlled fighter", 0x8800271c, func_8800271c,
       [](FighterInline& t, u32 n) {
         for (u32 f : {0u, 1u}) {
           t.poke8(record(f), 2);
           t.poke16(record(f) + kRecVitality, 30720);
         }
         t.poke32(record(n) + kRecX, 0x4000);
       },
       false},
      {"burst spawner", 0x8800420c, func_8800420c,
       [](FighterInline& t, u32 n) {
         t.object(n, 16);
         t.poke32(record(n) + kRecVelocity, 0x600);
         t.poke8(record(n) + kRecScript, 7);
         t.poke8(record(n) + kRecParent, 2);
         t.poke8(record(n) + kRecSpeedSpread, 16);
         t.poke16(record(n) + kRecPushX, 200);
         t.rolls = {3, 9, 27, 5, 11, 1};
       },
       false},
      {"type-21 set-up", 0x88004408, func_88004408,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke32(record(n) + kRecScript, 7);
       },
       true},
      {"shrinking object", 0x88004434, func_88004434,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 17);
         t.poke32(record(n) + kRecScaleX, 0x10001000);
       },
       true},
      {"script body, ending", 0x88004574, func_88004574,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 21);
         t.end_script = true;
       },
       true},
      {"projectile set-up", 0x880045bc, func_880045bc,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke8(record(n) + kRecClass, 22);
       },
       true},
      {"projectile", 0x8800464c, func_8800464c,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 18);
         t.poke8(record(n) + kRecClass, 22);
         t.poke16(record(n) + kRecScreenX, 100);
         t.poke32(record(n) + kRecHeight, 0x2000);
       },
       false},  // its flight reads fighter 0's record, which it is itself at index 0
      {"sliding object", 0x88004d90, func_88004d90,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke32(record(n) + kRecAboveGround, 1);
         t.poke16(record(n) + kRecPushScale, static_cast<u16>(-300));
         t.poke16(record(n) + kRecPushX, 100);
       },
       true},
      {"held object", 0x88004e10, func_88004e10,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke32(record(n) + kRecHeight, static_cast<u32>(-40));
       },
       true},
      {"rising object", 0x88004e54, func_88004e54,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke32(record(n) + kRecVelocity, 512);
       },
       true},
      {"display object +86", 0x88004e8c, func_88004e8c,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke8(record(n) + kRecDisplayByte, 7);
         t.poke8(record(n) + kRecOwner, 4);
       },
       true},
      {"display object by column", 0x88004e94, func_88004e94,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke16(record(n) + kRecScreenX, 200);
       },
       true},
      {"display object 2", 0x88004ef4, func_88004ef4, [](FighterInline& t, u32 n) { plain_object(t, n, 40); },
       true},
      {"follower", 0x88004f14, func_88004f14,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke8(record(1), 7);
         t.poke32(record(1) + kRecFrame, 0x44332211);
       },
       true},
      {"sweeping object", 0x88004fd8, func_88004fd8, [](FighterInline& t, u32 n) { plain_object(t, n, 40); },
       true},
      {"mover", 0x88004ffc, func_88004ffc,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 40);
         t.poke32(record(n) + kRecVelocity, 256);
         t.poke16(record(n) + kRecPushX, 512);
       },
       true},
      {"orbiting object", 0x880050c4, func_880050c4,
       [](FighterInline& t, u32 n) {
         plain_object(t, n, 18);
         t.poke8(record(n) + kRecClass, 20);
         t.poke32(record(n) + kRecScaleX, 0x08000800);
       },
       true},
  };
  return all;
}

TEST_F(FighterInline, CopiesEqualTheHandlersEntered) {
  ASSERT_EQ(cases().size(), 17u);
  constexpr u32 kState = 40;
  const u32 v1 = 0x0badc0de;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    write_bytes(kObjectRecords, std::vector<u8>(32 * kObjectRecordSize, 0));
    rolls.clear();
    end_script = false;
    poke8(record(1), 1);
    poke32(record(1) + kRecX, 0x6000);
    c.set_up(*this, 0);
    poke8(record(0), kState);
    set32(R::v1, v1);
    const std::deque<u32> rolls_before = rolls;
    const Context before = ctx;

    table(kState, c.pc);
    set32(R::ra, kCaller);
    set32(R::sp, kStack);
    const Outcome copy = take(func_88002038);

    ctx = before;
    rolls = rolls_before;
    enter_as_dispatched(kState, c.pc);
    const Outcome own = take(c.fn);

    EXPECT_TRUE(harness::same_registers(own.gpr, copy.gpr));
    EXPECT_TRUE(own.dram == copy.dram);
    EXPECT_EQ(own.continuation, copy.continuation);
    EXPECT_EQ(own.returned_to, copy.returned_to);
    EXPECT_EQ(own.calls, copy.calls);
    EXPECT_NE(copy.continuation, nullptr);
    // The copy's cycles hold the entry (10), record 0's test (3) and the dispatch (7) besides.
    EXPECT_EQ(copy.cycles, own.cycles + 20);
    // The copy has no entry of its own: the ring holds the update's entry where the handler's
    // own function holds its, and the callees' entries after it alike.
    ASSERT_FALSE(copy.entries.empty());
    ASSERT_FALSE(own.entries.empty());
    EXPECT_EQ(copy.entries.front(), 0x88002038u);
    EXPECT_EQ(own.entries.front(), c.pc);
    EXPECT_EQ(std::vector<u32>(own.entries.begin() + 1, own.entries.end()),
              std::vector<u32>(copy.entries.begin() + 1, copy.entries.end()));

    if (!c.elsewhere) continue;
    // The same record at index 5, reached by the next-record step's indirect jump.
    ctx = before;
    rolls = rolls_before;
    move_record(0, kOther);
    table(kState, c.pc);
    set32(R::ra, kCaller);
    enter_record(kOther - 1);
    const std::vector<std::size_t> exits = {calls_of(func_88002088).size(), calls_of(func_880021c8).size(),
                                            calls_of(func_880045ac).size()};
    ctx.continuation = nullptr;
    const harness::Result there = run(func_880021c8, harness::Mode::Trampoline);
    ASSERT_FALSE(there.fault);
    EXPECT_EQ(read_bytes(record(kOther), kObjectRecordSize), copy.record0);
    const GuestFn exit_fns[] = {func_88002088, func_880021c8, func_880045ac};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(calls_of(exit_fns[k]).size(), exits[k] + (copy.continuation == exit_fns[k] ? 1 : 0));
    }
  }
}

// Targets other than the 17 leave through the indirect jump at 0x88002080; the caller's own
// address returns, even when it is one of the 17.
TEST_F(FighterInline, OtherTargetsLeaveThroughTheIndirectJump) {
  struct Target {
    u32 target;
    u32 caller;
    GuestFn continuation;
    bool fault;
  };
  const Target targets[] = {
      {0x88001234, kCaller, nullptr, true},  // no entry: the missing translation
      {0x88008bb0, kCaller, func_88008bb0, false},  // a listed entry outside the 17
      {0x880021c8, kCaller, func_880021c8, false},
      {kCaller, kCaller, nullptr, false},
      {0x88004574, 0x88004574, nullptr, false},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(std::hex);
    SCOPED_TRACE(t.target);
    poke8(record(0), 9);
    table(9, t.target);
    set32(R::ra, t.caller);
    set32(R::sp, kStack);
    ctx.continuation = nullptr;
    ctx.returned_to = 0;
    const std::size_t scripts = calls_of(func_88006670).size();
    const u32 first_entry = ctx.entry_count;
    const harness::Result result = run(func_88002038);
    EXPECT_EQ(calls_of(func_88006670).size(), scripts);
    EXPECT_EQ(ctx.entry_count, first_entry + 1);
    if (t.fault) {
      ASSERT_TRUE(result.fault);
      EXPECT_EQ(result.fault->kind, Fault::Unsupported);
      EXPECT_EQ(result.fault->pc, 0x88002080u);
      EXPECT_EQ(result.fault->address, t.target);
      continue;
    }
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.continuation, t.continuation);
    if (t.continuation == nullptr) {
      EXPECT_EQ(result.returned_to, t.caller);
    }
    EXPECT_EQ(reg32(R::a2), t.target);
    EXPECT_EQ(result.cycles, 20u);
  }
}

}  // namespace
