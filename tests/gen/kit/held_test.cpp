// Routines that hold registers and the guest clock in host locals behave exactly as the same
// routine working on the Context: one body written twice, once plain and once holding the
// registers it names, run on the same set-up through every place where the Context is seen
// (the RAM fast path and the board, service points, a call, faults, the way out).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_held_test {

using vt::Context;
using vt::Fault;
using vt::GuestFn;
using vt::u32;
using vt::u64;
using vt::u8;
using namespace vt::harness;

void t_callee_plain(Context&) {}
void t_callee_held(Context&) {}

// a2 turns of: a word loaded through a0, added to v0, stored through a1; then a call that sees
// a0 = v0, and k0 (which a service point may have changed) and a3 added up with overflow.
#define WALK_BODY(callee)                                                 \
  VT_BEGIN                                                                \
  VT_L(80004000) lw(t0, 0, a0);                                           \
  VT_I(80004004) addu(v0, v0, t0);                                        \
  VT_I(80004008) sw(v0, 0, a1);                                           \
  VT_I(8000400c) addiu(a2, a2, -1);                                       \
  VT_I(80004010) addiu(a1, a1, 4);                                        \
  VT_BRANCH(80004014, bne(a2, zero), addiu(a0, a0, 4), VT_GOTO(80004000)) \
  VT_JAL(8000401c, callee, addu(a0, v0, zero))                            \
  VT_I(80004024) addu(v0, v1, k0);                                        \
  VT_I(80004028) add(t1, v0, a3);                                         \
  VT_JR_RA(8000402c, sw(t1, 0, a1))                                       \
  VT_END

VT_ROUTINE(walk_plain, 0x80004000, 0x80004034) { WALK_BODY(t_callee_plain) }
VT_ROUTINE_HOLDING(walk_held, 0x80004000, 0x80004034, v0, v1, a0, a1, a2, a3, t0, t1, k0, ra) {
  WALK_BODY(t_callee_held)
}
void t_walk_plain(Context& ctx) { vt::kit::enter<walk_plain>(ctx, 0x80004000, &t_walk_plain); }
void t_walk_held(Context& ctx) { vt::kit::enter<walk_held>(ctx, 0x80004000, &t_walk_held); }

struct HeldCase {
  const char* name;
  u32 a0, a1, a3;
  bool events = false;     // every service check fires
  bool no_dram = false;    // the 8 MiB RAM has no storage
  std::optional<Fault> fault = std::nullopt;
  u32 fault_pc = 0;
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c) { return out << c.name; }

const HeldCase kHeldCases[] = {
    {"ram_both_ways", 0x88001000, 0x80002000, 5},
    {"service_at_every_check", 0x88001000, 0x80002000, 5, true},
    {"loads_from_the_board", 0xb0000000, 0x80002000, 5},
    {"page0_and_kseg1", 0x00000100, 0xa8003000, 5, true},
    {"ram_without_storage", 0x88001000, 0x88003000, 5, false, true},
    {"misaligned_store", 0x88001000, 0x80002002, 5, false, false, Fault::AddressStore, 0x80004008},
    {"bad_address_load", 0x00400000, 0x80002000, 5, false, false, Fault::BadAddress, 0x80004000},
    {"overflow_after_the_call", 0x88001000, 0x80002000, 0x7fffffff, true, false, Fault::Overflow,
     0x80004028},
};

// Everything a run leaves that either variant could get wrong.
struct Outcome {
  Result result;
  u64 gpr[32];
  u64 cycles;
  std::vector<u8> stored;
  std::vector<Call> calls;
  std::vector<std::vector<u64>> at_service;  // the registers each service point saw
};

class KitHeld : public GuestTest, public ::testing::WithParamInterface<HeldCase> {
 protected:
  // A service point sees the Context as the guest left it, and changes k0 as a handler could.
  void service_point(Context& c, u32 pc) override {
    GuestTest::service_point(c, pc);
    at_service_.emplace_back(std::begin(c.gpr), std::end(c.gpr));
    at_service_.back().push_back(c.cycles);
    c.gpr[Reg::k0] = 0x100 + at_service_.size();
  }

  Outcome run_variant(GuestFn fn, GuestFn callee, const HeldCase& c) {
    ctx = Context{};
    ctx.io = &board;
    board.log.clear();
    board.replies.clear();
    board.next = ~u64{0};
    at_service_.clear();
    if (c.events) service_everywhere();
    for (u32 i = 0; i < 3; ++i) {
      poke32(0x88001000 + 4 * i, 0x1000u * (i + 1));
      poke32(0x00000100 + 4 * i, 0x30u + i);
    }
    for (u32 i = 0; i < 3; ++i) board.reply(0xb0000000 + 4 * i, 0x700u + i);
    if (c.no_dram) ctx.dram = std::vector<u8>();
    set32(Reg::a0, c.a0);
    set32(Reg::a1, c.a1);
    set32(Reg::a2, 3);
    set32(Reg::a3, c.a3);
    set32(Reg::v0, 0x1000);
    set32(Reg::ra, 0x80000800);
    ctx.cycles = 1000;
    stub(callee, [](Context& x) { x.gpr[Reg::v1] = vt::kit::sx32(static_cast<u32>(x.gpr[Reg::a0]) + 1); });

    Outcome out;
    out.result = run(fn);
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(out.gpr));
    out.cycles = ctx.cycles;
    const u32 stored_at = vt::kseg_physical(c.a1) < vt::kDram.base || !c.no_dram ? c.a1 & ~3u : 0x80002000;
    out.stored = read_bytes(stored_at, 24);
    out.calls = calls_of(callee);
    out.at_service = at_service_;
    return out;
  }

 private:
  std::vector<std::vector<u64>> at_service_;
};

TEST_P(KitHeld, HoldingRegistersChangesNothingTheGuestOrTheBoardCanSee) {
  const HeldCase& c = GetParam();
  const Outcome plain = run_variant(t_walk_plain, t_callee_plain, c);
  const Outcome held = run_variant(t_walk_held, t_callee_held, c);

  ASSERT_EQ(plain.result.fault.has_value(), c.fault.has_value())
      << (plain.result.fault ? plain.result.fault->pc.value() : 0) << " " << (plain.result.fault ? static_cast<int>(plain.result.fault->kind) : -1);
  if (c.fault) {
    EXPECT_EQ(plain.result.fault->kind, *c.fault);
    EXPECT_EQ(plain.result.fault->pc, c.fault_pc);
  }
  ASSERT_EQ(held.result.fault.has_value(), plain.result.fault.has_value());
  if (held.result.fault) {
    EXPECT_EQ(held.result.fault->kind, plain.result.fault->kind);
    EXPECT_EQ(held.result.fault->pc, plain.result.fault->pc);
    EXPECT_EQ(held.result.fault->address, plain.result.fault->address);
  }
  EXPECT_TRUE(same_registers(plain.gpr, held.gpr));
  EXPECT_EQ(held.cycles, plain.cycles);
  EXPECT_EQ(held.result.cycles, plain.result.cycles);
  EXPECT_EQ(held.result.returned_to, plain.result.returned_to);
  EXPECT_EQ(held.result.service_pcs, plain.result.service_pcs);
  EXPECT_EQ(held.result.accesses, plain.result.accesses);
  EXPECT_EQ(held.stored, plain.stored);
  EXPECT_EQ(held.at_service, plain.at_service);
  ASSERT_EQ(held.calls.size(), plain.calls.size());
  for (std::size_t i = 0; i < plain.calls.size(); ++i) {
    EXPECT_TRUE(same_registers(plain.calls[i].gpr, held.calls[i].gpr)) << "call " << i;
    EXPECT_EQ(held.calls[i].cycles, plain.calls[i].cycles) << "call " << i;
  }
  // The walk really went through the places it is meant to test.
  if (c.events) {
    EXPECT_FALSE(plain.at_service.empty());
  }
  if (!c.fault) {
    EXPECT_EQ(plain.calls.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KitHeld, ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// Constant-address accesses, the clock read through Count around a board access, and a bulk
// fill: the held clock and RAMs are the Context's at each.
#define CLOCK_BODY                                                  \
  VT_BEGIN                                                          \
  VT_I(80004100) lw(t0, 0x88001000);                                \
  VT_I(80004104) addiu(t0, t0, 1);                                  \
  VT_I(80004108) sw(t0, 0x80002100);                                \
  VT_I(8000410c) mfc0(t1, vt::kit::Count);                          \
  VT_I(80004110) lw(t2, 0, a0);                                     \
  VT_I(80004114) mfc0(t3, vt::kit::Count);                          \
  VT_I(80004118) fill<u8>(r(a1), static_cast<u8>(r(t2)), 6);       \
  VT_JR_RA(8000411c, addu(v0, t1, t3))                              \
  VT_END

VT_ROUTINE(clock_plain, 0x80004100, 0x80004124) { CLOCK_BODY }
VT_ROUTINE_HOLDING(clock_held, 0x80004100, 0x80004124, v0, a0, a1, t0, t1, t2, t3) { CLOCK_BODY }
void t_clock_plain(Context& ctx) { vt::kit::enter<clock_plain>(ctx, 0x80004100, &t_clock_plain); }
void t_clock_held(Context& ctx) { vt::kit::enter<clock_held>(ctx, 0x80004100, &t_clock_held); }

class KitHeldClock : public GuestTest {};

TEST_F(KitHeldClock, ConstantAccessesCountAndBulkFillSeeTheContextAsThePlainRoutine) {
  struct Seen {
    Result result;
    u64 gpr[32];
    std::vector<u8> memory;
  };
  const u32 fill_at[] = {0x80002200, 0x8007fffe};  // in RAM, and running off the 512 KiB RAM
  for (const u32 at : fill_at) {
    auto run_one = [&](GuestFn fn) {
      ctx = Context{};
      ctx.io = &board;
      board.log.clear();
      board.replies.clear();
      poke32(0x88001000, 41);
      board.reply(0xb0000000, 0x5a);
      set32(Reg::a0, 0xb0000000);
      set32(Reg::a1, at);
      set32(Reg::ra, 0x80000800);
      ctx.cycles = 777;
      Seen seen;
      seen.result = run(fn);
      std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(seen.gpr));
      seen.memory = read_bytes(0x80002100, 4);
      const std::vector<u8> filled = read_bytes(at, 2);
      seen.memory.insert(seen.memory.end(), filled.begin(), filled.end());
      return seen;
    };
    const Seen plain = run_one(t_clock_plain);
    const Seen held = run_one(t_clock_held);
    EXPECT_FALSE(plain.result.fault) << at;
    EXPECT_EQ(plain.memory[0], 42) << at;
    EXPECT_EQ(plain.memory[4], 0x5a) << at;
    EXPECT_TRUE(same_registers(plain.gpr, held.gpr)) << at;
    EXPECT_EQ(held.result.cycles, plain.result.cycles) << at;
    EXPECT_EQ(held.result.accesses, plain.result.accesses) << at;
    EXPECT_EQ(held.memory, plain.memory) << at;
  }
}

}  // namespace
