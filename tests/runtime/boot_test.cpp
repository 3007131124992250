/*
 * Checks the two ways to give a Context its starting state: a cold reset, which wipes whatever an
 * earlier run left, and a boot state made of a register text and two RAM images. For the second
 * way, register_pairs and text_of build the text, parse_boot_registers turns it into registers or
 * a problem, and apply_boot_state checks the image sizes before it touches the Context. The boot
 * function table is shared by the whole process, so the cold reset test clears it both before and
 * after its work.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/boot_state.h"
#include "runtime/runtime.h"
#include "tests/runtime/guest.h"
#include "tests/common/recording_board.h"

namespace {

using vt::u32;
using vt::u64;
using vt::u8;

TEST(ColdReset, GivesPowerOnState) {
  vt::set_boot_function_table(nullptr, 0);
  vt::Context ctx;
  vt::test::RecordingBoard board;
  // A Context that has run before.
  ctx.gpr[29] = 0x1234;
  ctx.fpr[3] = 5;
  ctx.hi = ctx.lo = 6;
  ctx.fcr31 = 3;
  ctx.cop0[13] = 0x8000;
  ctx.cycles = 99999;
  ctx.count_base = 7;
  ctx.last_count = 8;
  // Zero would make an event due at once; the reset must put back the idle value, all ones.
  ctx.next_event_cycle = 0;
  ctx.continuation = guest::func_88000600;
  ctx.entry_count = 3;
  ctx.recent_entries[2] = 0x88000000;
  ctx.watch_pc[1] = 0x88000100;
  ctx.watch_hook = [](vt::Context&, u32) {};
  ctx.sram[0x100] = 1;
  ctx.dram[vt::kDramSize - 1] = 2;
  ctx.io = &board;

  // The MIPS reset vector, in the uncached view of the boot ROM.
  EXPECT_EQ(vt::cold_reset(ctx), 0xbfc00000u);
  vt::Context expected;
  // Status is the one cop0 register that differs from a fresh Context: a MIPS reset sets BEV (bit
  // 22) and ERL (bit 2), 0x00400000 + 0x4.
  expected.cop0[12] = 0x00400004;
  EXPECT_EQ(std::memcmp(ctx.gpr, expected.gpr, sizeof ctx.gpr), 0);
  EXPECT_EQ(std::memcmp(ctx.fpr, expected.fpr, sizeof ctx.fpr), 0);
  EXPECT_EQ(std::memcmp(ctx.cop0, expected.cop0, sizeof ctx.cop0), 0);
  EXPECT_EQ(std::memcmp(ctx.recent_entries, expected.recent_entries, sizeof ctx.recent_entries), 0);
  EXPECT_EQ(ctx.hi, 0u);
  EXPECT_EQ(ctx.lo, 0u);
  EXPECT_EQ(ctx.fcr31, 0u);
  EXPECT_EQ(ctx.cycles, 0u);
  EXPECT_EQ(ctx.count_base, 0u);
  EXPECT_EQ(ctx.last_count, 0u);
  EXPECT_EQ(ctx.next_event_cycle, ~u64{0});
  EXPECT_EQ(ctx.depth, 0u);
  EXPECT_EQ(ctx.continuation, nullptr);
  EXPECT_EQ(ctx.entry_count, 0u);
  EXPECT_EQ(ctx.watch_pc[1], 0u);
  EXPECT_EQ(ctx.watch_hook, nullptr);
  EXPECT_EQ(ctx.io, nullptr);
  EXPECT_EQ(ctx.sram, expected.sram);
  EXPECT_EQ(ctx.dram, expected.dram);
  EXPECT_EQ(vt::mfc0(ctx, 12, 0), 0x00400004u);
  // The table was cleared at the top, so finding the function in both views shows that cold_reset
  // registered the boot table itself.
  EXPECT_EQ(vt::lookup_function(0xbfc00000), guest::func_bfc00000);
  EXPECT_EQ(vt::lookup_function(0x9fc00000), guest::func_bfc00000);
  vt::set_boot_function_table(nullptr, 0);
}

// The pairs of a complete register set, each value derived from the name's position.
std::map<std::string, std::string> register_pairs() {
  std::map<std::string, std::string> pairs;
  // The digits are written in decimal but parsed as hexadecimal: register 29 gets the text "1029"
  // and must read back as 0x1029. Register 0 has to be 0 or the set is refused.
  for (int i = 0; i < 32; ++i) pairs[vt::kGpr[i]] = i == 0 ? "0" : std::to_string(1000 + i);
  for (int i = 0; i < 32; ++i) pairs["fpr" + std::to_string(i)] = "f" + std::to_string(i);
  for (const char* name : {"hi", "lo", "ccr31", "sr", "cause", "epc", "compare", "count"}) pairs[name] = "7";
  // A sign-extended 64-bit address; the run starts at its low 32 bits, 0x88000600.
  pairs["pc"] = "0xffffffff88000600";
  return pairs;
}

// std::map walks its keys in sorted order, so the text is alphabetical and differs from the order
// of the register set, which the problem test relies on.
std::string text_of(const std::map<std::string, std::string>& pairs) {
  std::string text;
  for (const auto& [name, value] : pairs) text += name + " " + value + "\n";
  return text;
}

// A malformed register text is a result, not the end of the process: the first problem in the
// order of the register set, the names in the order the text gives them notwithstanding.
TEST(BootState, RegisterProblemIsTheFirstInTheSetsOrder) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the pointer's type
    // also settles their auto parameter.
    void (*spoil)(std::map<std::string, std::string>&);
    const char* reason;  // empty: no problem
  };
  // Missing names and bad values are judged in one pass over the set. In the last case the bad
  // zero stands at the end of the text, yet it is reported ahead of the missing hi.
  const Case cases[] = {
      {"complete", [](auto&) {}, ""},
      {"missing", [](auto& p) { p.erase("count"); }, "count is missing"},
      {"not_hex", [](auto& p) { p["sp"] = "12g4"; }, "sp is not a 64-bit hexadecimal number"},
      {"nonzero_zero", [](auto& p) { p["zero"] = "1"; }, "zero is not 0"},
      // "cause" sorts before "hi" in the text, yet hi comes first in the set.
      {"first_of_two", [](auto& p) { p.erase("hi"); p["cause"] = "x"; }, "hi is missing"},
      {"zero_before_hi", [](auto& p) { p.erase("hi"); p["zero"] = "2"; }, "zero is not 0"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> pairs = register_pairs();
    c.spoil(pairs);
    const vt::ParsedBootRegisters parsed = vt::parse_boot_registers(text_of(pairs));
    if (c.reason[0] == '\0') {
      EXPECT_FALSE(parsed.problem) << c.name;
      EXPECT_EQ(parsed.regs.gpr[29], 0x1029u) << c.name;
      EXPECT_EQ(parsed.regs.fpr[15], 0xf15u) << c.name;
      EXPECT_EQ(parsed.regs.pc, 0xffffffff88000600u) << c.name;
      continue;
    }
    // ASSERT and not EXPECT, because the next lines read through the problem.
    ASSERT_TRUE(parsed.problem) << c.name;
    EXPECT_EQ(parsed.problem->part, vt::BootPart::Registers) << c.name;
    EXPECT_EQ(parsed.problem->reason, c.reason) << c.name;
  }
}

// A RAM image of the wrong size is refused with its part and size, and the Context keeps every
// byte; the right sizes start the run at pc.
TEST(BootState, WrongSizedImageLeavesTheContextAsItWas) {
  const vt::ParsedBootRegisters parsed = vt::parse_boot_registers(text_of(register_pairs()));
  ASSERT_FALSE(parsed.problem);
  vt::Context ctx;
  ctx.gpr[29] = 5;
  ctx.count_base = 9;
  ctx.sram[0x100] = 1;
  ctx.dram[vt::kDramSize - 1] = 2;
  const std::vector<u8> sram(vt::kSramSize, 0x5a), dram(vt::kDramSize, 0xa5);
  // One byte too few and one too many, so neither a minimum nor a maximum check alone would pass.
  const std::vector<u8> short_sram(vt::kSramSize - 1), long_dram(vt::kDramSize + 1);

  const vt::BootStart bad_sram = vt::apply_boot_state(ctx, parsed.regs, short_sram, dram);
  ASSERT_TRUE(bad_sram.problem);
  EXPECT_EQ(bad_sram.problem->part, vt::BootPart::Sram);
  EXPECT_EQ(bad_sram.problem->reason, "524287 bytes, expected 524288");
  // The SRAM image is right here, so a version that copied it before checking the DRAM size would
  // leave 0x5a at sram[0x100] instead of 1.
  const vt::BootStart bad_dram = vt::apply_boot_state(ctx, parsed.regs, sram, long_dram);
  ASSERT_TRUE(bad_dram.problem);
  EXPECT_EQ(bad_dram.problem->part, vt::BootPart::Dram);
  EXPECT_EQ(bad_dram.problem->reason, "8388609 bytes, expected 8388608");
  EXPECT_EQ(ctx.gpr[29], 5u);
  EXPECT_EQ(ctx.count_base, 9u);
  EXPECT_EQ(ctx.sram[0x100], 1);
  EXPECT_EQ(ctx.dram[vt::kDramSize - 1], 2);

  const vt::BootStart good = vt::apply_boot_state(ctx, parsed.regs, sram, dram);
  EXPECT_FALSE(good.problem);
  EXPECT_EQ(good.entry, 0x88000600u);
  EXPECT_EQ(ctx.gpr[29], 0x1029u);
  // Count comes from the text's "count 7" and replaces the 9 set above.
  EXPECT_EQ(ctx.count_base, 7u);
  EXPECT_EQ(ctx.sram, sram);
  EXPECT_EQ(ctx.dram, dram);
}

}  // namespace
