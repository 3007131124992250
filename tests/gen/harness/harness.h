// Support for tests of translated functions: a fresh Context with a recording board, register
// and guest-memory set-up, one call of a translated function with or without its trampoline,
// and what it left: cycles added, continuation, fault, service points, board accesses. Callees
// can be replaced by recorders through the kit's seam, without touching the code under test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gen/kit.h"
#include "tests/common/guest_value.h"
#include "tests/common/recording_board.h"

namespace vt::harness {

using Reg = kit::Cpu::Reg;
using Fpr = kit::Cpu::Fpr;

// The board that logs every access (tests/common/recording_board.h), and guest values that print
// in hex with their register's or variable's name when an assert fails (tests/common/guest_value.h).
using test::Access;
using test::GuestValue;
using test::hex;
using test::HexList;
using test::RecordingBoard;

// The registers a recorder saw when it was called.
struct Call {
  GuestFn fn;
  u64 gpr[32];
  u64 hi;
  u64 lo;
  u64 cycles;
  GuestValue<u64> reg(Reg r) const { return {gpr[r], test::Origin::reg(r)}; }
};

// A fault that a run caught: its pc and address print in hex.
struct CaughtFault {
  Fault kind;
  GuestValue<u32> pc;
  GuestValue<u32> address;
  CaughtFault(const GuestFault& f)
      : kind(f.kind), pc(f.pc, test::Origin::named("fault pc")), address(f.address, test::Origin::named("fault address")) {}
  operator GuestFault() const { return {kind, pc, address}; }
};

// What one run left behind.
struct Result {
  u64 cycles = 0;  // added to the guest clock
  GuestFn continuation = nullptr;  // left for the trampoline (none in trampoline mode)
  std::optional<CaughtFault> fault;
  std::optional<GuestFn> stack_reset;  // the entry that asked to unwind the host stack
  HexList<u32> service_pcs;  // service points that fired, in order
  std::vector<u64> service_cycles;  // the guest clock at each of them (as the service sees it)
  std::vector<Access> accesses;  // board accesses of this run
  GuestValue<u32> returned_to{0, test::Origin::named("returned_to")};  // the Context's returned_to afterwards
};

enum class Mode { Alone, Trampoline };

// Whether every test starts with host forms (gen/kit/host.h) refused: the test program's run of
// the translated code's lines alone (its flag --lines, CTest's gen_tests_lines). Set once, by the
// test program's main.
void refuse_host_forms_everywhere(bool refused);

// The fixture. Memory helpers take guest virtual addresses in kseg0/kseg1 (or page 0) and write
// the RAM vectors directly; values are little-endian.
class GuestTest : public ::testing::Test, public kit::Seam {
 protected:
  GuestTest();
  ~GuestTest() override;

  Context ctx;
  RecordingBoard board;

  // Registers.
  void set(Reg r, u64 value) { ctx.gpr[r] = value; }
  void set32(Reg r, u32 value) { ctx.gpr[r] = kit::sx32(value); }
  GuestValue<u64> reg(Reg r) const { return {ctx.gpr[r], test::Origin::reg(r)}; }
  GuestValue<u32> reg32(Reg r) const { return {static_cast<u32>(ctx.gpr[r]), test::Origin::reg(r)}; }

  // Guest memory.
  u8* host(u32 address, u32 size);
  void poke8(u32 address, u8 value) { *host(address, 1) = value; }
  void poke16(u32 address, u16 value) { write_le<u16>(host(address, 2), value); }
  void poke32(u32 address, u32 value) { write_le<u32>(host(address, 4), value); }
  void poke64(u32 address, u64 value) { write_le<u64>(host(address, 8), value); }
  GuestValue<u8> peek8(u32 address) { return {*host(address, 1), test::Origin::memory(address)}; }
  GuestValue<u16> peek16(u32 address) { return {read_le<u16>(host(address, 2)), test::Origin::memory(address)}; }
  GuestValue<u32> peek32(u32 address) { return {read_le<u32>(host(address, 4)), test::Origin::memory(address)}; }
  GuestValue<u64> peek64(u32 address) { return {read_le<u64>(host(address, 8)), test::Origin::memory(address)}; }
  void write_words(u32 address, std::initializer_list<u32> words);
  void write_bytes(u32 address, const std::vector<u8>& bytes);
  HexList<u8> read_bytes(u32 address, u32 size);

  // Makes every service check fire (the board reports an event due at once).
  void service_everywhere();

  // Replaces `fn` by a recorder for the rest of the test: each call records the registers and
  // then runs `effect` (which sets the registers it returns), and returns to ra. The recorder's
  // calls are in calls_of(fn).
  void stub(GuestFn fn, std::function<void(Context&)> effect = {});
  const std::vector<Call>& calls_of(GuestFn fn) { return stubs_[fn].calls; }

  // Calls `fn` once at the current depth; in Trampoline mode its continuations run after it
  // (through the seam, so stubbed continuations are recorded too). Faults are caught into the
  // result.
  Result run(GuestFn fn, Mode mode = Mode::Alone);

  // Runs `fn` twice from the start that `prepare` sets up (from the Context as it stands, and
  // whatever board it uses), once spinning through the idle turns of polling loops and once
  // adding them at once, and expects the same of both: registers, clock, coprocessor 0, timer
  // state, the entry ring and count, continuation, service points, board accesses, fault and both
  // RAMs. Returns the spinning run's result.
  Result expect_idle_turns_unseen(const std::function<void()>& prepare, GuestFn fn, Mode mode = Mode::Alone);

  // Whether host forms (gen/kit/host.h) decline, so that the lines they stand for run: from the
  // start as the test program's run says (all refused in its lines-only run) until a test says.
  void refuse_host_forms(bool refused) { refuse_host_forms_ = refused; }
  bool host_forms_refused() const { return refuse_host_forms_; }

  // Runs `fn` twice from the start that `prepare` sets up, once with host forms refused (its
  // lines alone) and once with them allowed, and expects the same of both, as
  // expect_idle_turns_unseen does. Returns the lines' result.
  Result expect_host_forms_unseen(const std::function<void()>& prepare, GuestFn fn, Mode mode = Mode::Alone);

  // kit::Seam
  bool replace(Context& ctx, GuestFn fn) override;
  bool replaces(GuestFn fn) override { return stubs_.count(fn) != 0; }
  void service_point(Context& ctx, u32 pc) override;
  bool skips_idle_turns() override { return skip_idle_turns_; }
  bool refuses_host_forms() override { return refuse_host_forms_; }

 private:
  struct Stub {
    std::function<void(Context&)> effect;
    std::vector<Call> calls;
  };
  // Runs `fn` from `prepare` two ways, `way(0)` and `way(1)` choosing each, and expects the
  // same of both; the first way's result.
  Result expect_same_ways(const std::function<void()>& prepare, GuestFn fn, Mode mode,
                          const std::function<void(int)>& way);

  std::map<GuestFn, Stub> stubs_;
  std::vector<u32> service_pcs_;
  std::vector<u64> service_cycles_;
  bool skip_idle_turns_ = true;
  bool refuse_host_forms_;
};

// Names the first differing register, in hex, for comparisons of whole register files.
::testing::AssertionResult same_registers(const u64 (&expected)[32], const u64 (&actual)[32]);
// Gives the first differing byte of two copies of guest memory from `address` on: its address and
// both values in hex (and a difference in length).
::testing::AssertionResult same_bytes(u32 address, const std::vector<u8>& expected, const std::vector<u8>& actual);
// The entry ring and count of a Context as a run left them.
struct Entries {
  u32 count = 0;
  u32 ring[kEntryRingSize] = {};
  static Entries of(const Context& c);
};
// Names the entry count, or the first differing slot of the ring, in hex.
::testing::AssertionResult same_entries(const Entries& expected, const Entries& actual);

}  // namespace vt::harness
