#include "tests/gen/harness/harness.h"

#include <algorithm>
#include <cstdio>

namespace vt::harness {

GuestTest::GuestTest() {
  ctx.io = &board;
  kit::install_seam(this);
}

GuestTest::~GuestTest() { kit::install_seam(nullptr); }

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

void GuestTest::stub(GuestFn fn, std::function<void(Context&)> effect) { stubs_[fn].effect = std::move(effect); }

bool GuestTest::replace(Context& c, GuestFn fn) {
  auto found = stubs_.find(fn);
  if (found == stubs_.end()) return false;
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
  const std::size_t first_access = board.log.size();
  const u64 start = ctx.cycles;
  try {
    fn(ctx);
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
  result.returned_to = GuestValue<u32>(ctx.returned_to, result.returned_to.origin());
  return result;
}

Result GuestTest::expect_idle_turns_unseen(const std::function<void()>& prepare, GuestFn fn, Mode mode) {
  struct Way {
    Result result;
    Context after;
  };
  Way ways[2];
  for (int skipping = 0; skipping < 2; ++skipping) {
    prepare();
    skip_idle_turns_ = skipping != 0;
    ways[skipping].result = run(fn, mode);
    ways[skipping].after = ctx;
  }
  skip_idle_turns_ = true;
  const Way& spun = ways[0];
  const Way& skipped = ways[1];
  EXPECT_TRUE(same_registers(spun.after.gpr, skipped.after.gpr));
  EXPECT_EQ(spun.after.hi, skipped.after.hi);
  EXPECT_EQ(spun.after.lo, skipped.after.lo);
  EXPECT_EQ(spun.after.cycles, skipped.after.cycles);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(spun.after.cop0[i], skipped.after.cop0[i]) << "cop0 register " << i;
  EXPECT_EQ(spun.after.count_base, skipped.after.count_base);
  EXPECT_EQ(spun.after.last_count, skipped.after.last_count);
  EXPECT_EQ(spun.after.next_event_cycle, skipped.after.next_event_cycle);
  EXPECT_EQ(spun.after.depth, skipped.after.depth);
  EXPECT_EQ(spun.result.continuation, skipped.result.continuation);
  EXPECT_EQ(spun.result.returned_to, skipped.result.returned_to);
  EXPECT_EQ(spun.result.service_pcs, skipped.result.service_pcs);
  EXPECT_EQ(spun.result.service_cycles, skipped.result.service_cycles);
  EXPECT_EQ(spun.result.accesses, skipped.result.accesses);
  EXPECT_EQ(spun.result.fault.has_value(), skipped.result.fault.has_value());
  if (spun.result.fault && skipped.result.fault) {
    EXPECT_EQ(spun.result.fault->kind, skipped.result.fault->kind);
    EXPECT_EQ(spun.result.fault->pc, skipped.result.fault->pc);
    EXPECT_EQ(spun.result.fault->address, skipped.result.fault->address);
  }
  for (const auto ram : {&Context::sram, &Context::dram}) {
    const std::vector<u8>& a = spun.after.*ram;
    const std::vector<u8>& b = skipped.after.*ram;
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_TRUE(differ.first == a.end() && differ.second == b.end())
        << (ram == &Context::sram ? "512 KiB" : "8 MiB") << " RAM differs at offset "
        << (differ.first - a.begin());
  }
  return spun.result;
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

}  // namespace vt::harness
