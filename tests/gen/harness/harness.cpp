/*
 * Runs translated guest functions on a Context that the fixture owns and gathers what each run
 * left behind. The fixture registers itself as the kit's seam, so while a function runs, calls
 * come back through replace and service points through service_point, and run collects them into a
 * Result. The two-way checks build on run: they start twice from a copy of the same Context,
 * change one switch between the turns and compare registers, clocks, accesses and both RAMs. The
 * free functions at the end make those comparisons and name the first difference found.
 */
#include "tests/gen/harness/harness.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace vt::harness {

namespace {
bool refused_everywhere = false;
}  // namespace

// Read only when a fixture is constructed, so a change here does not reach a fixture that already
// exists.
void refuse_host_forms_everywhere(bool refused) { refused_everywhere = refused; }

GuestTest::GuestTest() : refuse_host_forms_(refused_everywhere) {
  ctx.io = &board;
  kit::install_seam(this);
}

// Takes the seam out again, so that the kit keeps no pointer to a destroyed fixture.
GuestTest::~GuestTest() { kit::install_seam(nullptr); }

// Turns a guest address into a pointer into the Context's RAM. A bad address fails the test but
// still yields a scratch buffer, so the caller's read or write has somewhere to go; its 8 bytes
// fit the widest access, a poke64 or peek64.
u8* GuestTest::host(u32 address, u32 size) {
  u32 phys;
  if (in_kseg(address)) {
    phys = address & kPhysicalMask;
  } else if (in_page0(address)) {
    phys = address | kPage0Base;
  } else {
    ADD_FAILURE() << "test memory address outside kseg0, kseg1 and page 0: " << std::hex << address;
    static u8 scratch[8];
    return scratch;
  }
  for (const RamArea* ram : {&kSram, &kDram}) {
    // The last byte must lie in the same RAM as the first, so a 4-byte access that starts 2 bytes
    // before the end is refused.
    if (ram->holds(phys, phys + size - 1)) return ram->host(ctx, phys);
  }
  ADD_FAILURE() << "test memory address outside both RAMs: " << std::hex << address;
  static u8 scratch[8];
  return scratch;
}

void GuestTest::write_words(u32 address, std::initializer_list<u32> words) {
  for (const u32 word : words) {
    poke32(address, word);
    address += 4;
  }
}

void GuestTest::write_bytes(u32 address, const std::vector<u8>& bytes) {
  for (const u8 byte : bytes) poke8(address++, byte);
}

HexList<u8> GuestTest::read_bytes(u32 address, u32 size) {
  HexList<u8> bytes;
  for (u32 i = 0; i < size; ++i) bytes.push_back(peek8(address + i));
  return bytes;
}

void GuestTest::service_everywhere() {
  board.next = 0;
  ctx.next_event_cycle = 0;
}

// Stubbing a function again changes its effect but keeps the calls recorded so far.
void GuestTest::stub(GuestFn fn, std::function<void(Context&)> effect) { stubs_[fn].effect = std::move(effect); }

// Returning false leaves the call to the real function.
bool GuestTest::replace(Context& c, GuestFn fn) {
  auto found = stubs_.find(fn);
  if (found == stubs_.end()) return false;
  // The registers are copied before the effect runs, so a test sees the arguments as passed, not
  // what the effect made of them.
  Call call{fn, {}, c.hi, c.lo, c.cycles};
  std::copy(std::begin(c.gpr), std::end(c.gpr), std::begin(call.gpr));
  found->second.calls.push_back(call);
  if (found->second.effect) found->second.effect(c);
  // A recorder returns to its caller like any translated function.
  c.returned_to = static_cast<u32>(c.gpr[31]);
  return true;
}

void GuestTest::service_point(Context& c, u32 pc) {
  service_pcs_.push_back(pc);
  service_cycles_.push_back(c.cycles);
}

Result GuestTest::run(GuestFn fn, Mode mode) {
  Result result;
  service_pcs_.clear();
  service_cycles_.clear();
  // The board's log goes on growing over the fixture's life, so this run's accesses are those from
  // here on.
  const std::size_t first_access = board.log.size();
  const u64 start = ctx.cycles;
  try {
    fn(ctx);
    // Inside the try, so a fault or stack reset in a continuation is caught like one in the
    // function itself.
    if (mode == Mode::Trampoline) kit::trampoline(ctx);
  } catch (const GuestFault& fault) {
    result.fault = fault;
  } catch (const StackReset& reset) {
    result.stack_reset = reset.entry;
  }
  result.cycles = ctx.cycles - start;
  result.continuation = ctx.continuation;
  result.service_pcs = HexList<u32>(service_pcs_);
  result.service_cycles = service_cycles_;
  result.accesses.assign(board.log.begin() + static_cast<std::ptrdiff_t>(first_access), board.log.end());
  // Built anew around the old origin, so that a failing assert still prints the name returned_to.
  result.returned_to = GuestValue<u32>(ctx.returned_to, result.returned_to.origin());
  return result;
}

Result GuestTest::expect_idle_turns_unseen(const std::function<void()>& prepare, GuestFn fn, Mode mode) {
  // Way 0 spins through the idle turns and way 1 skips them.
  const Result spun = expect_same_ways(prepare, fn, mode, [&](int way) { skip_idle_turns_ = way != 0; });
  skip_idle_turns_ = true;
  return spun;
}

Result GuestTest::expect_host_forms_unseen(const std::function<void()>& prepare, GuestFn fn, Mode mode) {
  // Saved rather than assumed, since the starting value depends on the test program's run.
  const bool refused = refuse_host_forms_;
  const Result lines = expect_same_ways(prepare, fn, mode, [&](int way) { refuse_host_forms_ = way == 0; });
  refuse_host_forms_ = refused;
  return lines;
}

Result GuestTest::expect_same_ways(const std::function<void()>& prepare, GuestFn fn, Mode mode,
                                   const std::function<void(int)>& way) {
  struct Way {
    Result result;
    Context after;
  };
  Way ways[2];
  const Context start = ctx;
  for (int k = 0; k < 2; ++k) {
    // Assigning the Context brings back registers, clocks and RAM, but not the board or the
    // recorders: prepare has to set up the board, and calls_of holds the calls of both turns.
    ctx = start;
    prepare();
    // Chosen after prepare, so that nothing prepare does can override the switch.
    way(k);
    ways[k].result = run(fn, mode);
    ways[k].after = ctx;
  }
  const Way& one = ways[0];
  const Way& other = ways[1];
  EXPECT_TRUE(same_registers(one.after.gpr, other.after.gpr));
  EXPECT_EQ(hex(one.after.hi), hex(other.after.hi)) << "hi";
  EXPECT_EQ(hex(one.after.lo), hex(other.after.lo)) << "lo";
  EXPECT_EQ(one.after.cycles, other.after.cycles);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(hex(one.after.cop0[i]), hex(other.after.cop0[i])) << "cop0 register " << i;
  EXPECT_EQ(one.after.count_base, other.after.count_base);
  EXPECT_EQ(one.after.last_count, other.after.last_count);
  EXPECT_EQ(one.after.next_event_cycle, other.after.next_event_cycle);
  EXPECT_EQ(one.after.depth, other.after.depth);
  EXPECT_TRUE(same_entries(Entries::of(one.after), Entries::of(other.after)));
  EXPECT_EQ(one.result.continuation, other.result.continuation);
  EXPECT_EQ(one.result.returned_to, other.result.returned_to);
  EXPECT_EQ(one.result.service_pcs, other.result.service_pcs);
  EXPECT_EQ(one.result.service_cycles, other.result.service_cycles);
  EXPECT_EQ(one.result.accesses, other.result.accesses);
  EXPECT_EQ(one.result.fault.has_value(), other.result.fault.has_value());
  // The details are compared only when both ways faulted; a fault in just one has already failed
  // the check above.
  if (one.result.fault && other.result.fault) {
    EXPECT_EQ(one.result.fault->kind, other.result.fault->kind);
    EXPECT_EQ(one.result.fault->pc, other.result.fault->pc);
    EXPECT_EQ(one.result.fault->address, other.result.fault->address);
  }
  // The base is moved into kseg0 so that a reported byte has an address that peek8 accepts.
  EXPECT_TRUE(same_bytes(kSram.base | kKseg0, one.after.sram, other.after.sram)) << "512 KiB RAM";
  EXPECT_TRUE(same_bytes(kDram.base | kKseg0, one.after.dram, other.after.dram)) << "8 MiB RAM";
  return one.result;
}

::testing::AssertionResult same_registers(const u64 (&expected)[32], const u64 (&actual)[32]) {
  for (int i = 0; i < 32; ++i) {
    if (expected[i] != actual[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "%s: expected %016llx, got %016llx", kGpr[i],
                    static_cast<unsigned long long>(expected[i]), static_cast<unsigned long long>(actual[i]));
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_bytes(u32 address, const std::vector<u8>& expected, const std::vector<u8>& actual) {
  // Stops at the end of the shorter copy, so a difference in length shows up as one iterator at
  // its end and the other not.
  const auto differ = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  if (differ.first == expected.end() && differ.second == actual.end()) return ::testing::AssertionSuccess();
  const auto at = differ.first - expected.begin();
  char text[120];
  if (differ.first == expected.end() || differ.second == actual.end()) {
    std::snprintf(text, sizeof text, "%zu bytes from %08x expected, %zu got", expected.size(), address, actual.size());
  } else {
    std::snprintf(text, sizeof text, "byte at %08x: expected %02x, got %02x", address + static_cast<u32>(at),
                  *differ.first, *differ.second);
  }
  return ::testing::AssertionFailure() << text;
}

Entries Entries::of(const Context& c) {
  Entries e;
  e.count = c.entry_count;
  std::copy(std::begin(c.recent_entries), std::end(c.recent_entries), std::begin(e.ring));
  return e;
}

::testing::AssertionResult same_entries(const Entries& expected, const Entries& actual) {
  char text[96];
  if (expected.count != actual.count) {
    std::snprintf(text, sizeof text, "entry count: expected %u, got %u", expected.count, actual.count);
    return ::testing::AssertionFailure() << text;
  }
  for (u32 i = 0; i < kEntryRingSize; ++i) {
    if (expected.ring[i] != actual.ring[i]) {
      std::snprintf(text, sizeof text, "entry ring slot %u: expected %08x, got %08x", i, expected.ring[i],
                    actual.ring[i]);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vt::harness
