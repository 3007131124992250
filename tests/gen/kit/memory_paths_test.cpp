// Guest loads and stores of translated code: one function whose accesses go through the inline RAM
// path and the out-of-line path (board, faults) in turn, with the board seeing exactly the
// accesses that leave both RAMs and each fault carrying the pc of its own instruction.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_memory_paths_test {

using vt::Context;
using vt::Fault;
using vt::u32;
using vt::u64;
using namespace vt::harness;

// Four accesses through three base registers: a word and a byte through a0, a halfword through a1,
// a doubleword through a2.
VT_ROUTINE(access_walk, 0x80001900, 0x80001918) {
  VT_BEGIN
  VT_I(80001900) lw(v0, 0, a0);
  VT_I(80001904) sh(v0, 2, a1);
  VT_I(80001908) lbu(v1, 5, a0);
  VT_I(8000190c) sd(v0, 0, a2);
  VT_JR_RA(80001910, addiu(t0, zero, 7))
  VT_END
}
void t_access_walk(Context& ctx) { vt::kit::enter<access_walk>(ctx, 0x80001900, &t_access_walk); }

struct WalkCase {
  const char* name;
  u32 a0, a1, a2;
  std::vector<Access> board;  // every access that reaches the board, in order
  std::optional<Fault> fault = std::nullopt;
  u32 fault_pc = 0;
  u32 fault_address = 0;
};

std::ostream& operator<<(std::ostream& out, const WalkCase& c) { return out << c.name; }

constexpr u32 kWord = 0x8899aabb;  // at 0x80000100 (kseg0 of the 512 KiB RAM)
constexpr u32 kByte = 0x5c;        // at 0x80000105

const WalkCase kWalkCases[] = {
    {"all_in_ram_through_kseg0_kseg1_and_page0", 0x80000100, 0xa8000200, 0x00000040, {}},
    {"the_last_doubleword_of_each_ram_and_of_page0", 0x80000100, 0x887ffffc, 0x00000ff8, {}},
    {"a_store_to_the_board_between_ram_accesses",
     0x80000100,
     0xb0000000,
     0x8007fff8,
     {{'w', 0x10000002, 2, 0xaabb, 0}}},
    {"loads_from_the_board_then_a_store_past_the_8_mib_ram",
     0x80080000,
     0x88000200,
     0x88800000,
     {{'r', 0x00080000, 4, 0, 0}, {'r', 0x00080005, 1, 0, 0}, {'w', 0x08800000, 8, 0, 0}}},
    {"misaligned_store_after_a_ram_load", 0x80000100, 0x80000101, 0x80000300, {}, Fault::AddressStore,
     0x80001904, 0x80000103},
    {"misaligned_load_first", 0x80000102, 0x80000200, 0x80000300, {}, Fault::AddressLoad, 0x80001900,
     0x80000102},
    {"store_past_page0_after_a_board_store", 0x80000100, 0xb0000000, 0x00001000,
     {{'w', 0x10000002, 2, 0xaabb, 0}}, Fault::BadAddress, 0x8000190c, 0x00001000},
    {"misaligned_doubleword_in_page0", 0x80000100, 0x80000200, 0x00000ffc, {}, Fault::AddressStore,
     0x8000190c, 0x00000ffc},
    {"kuseg_above_page0_is_a_bad_address", 0x00400000, 0x80000200, 0x80000300, {}, Fault::BadAddress,
     0x80001900, 0x00400000},
};

class KitMemoryPaths : public GuestTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(KitMemoryPaths, ReachRamBoardOrFaultExactlyAsTheGuest) {
  const WalkCase& c = GetParam();
  poke32(0x80000100, kWord);
  poke8(0x80000105, static_cast<vt::u8>(kByte));
  set32(Reg::a0, c.a0);
  set32(Reg::a1, c.a1);
  set32(Reg::a2, c.a2);
  set32(Reg::ra, 0x80000800);
  const Result result = run(t_access_walk);
  EXPECT_EQ(result.accesses, c.board);
  ASSERT_EQ(result.fault.has_value(), c.fault.has_value());
  const bool word_from_ram = c.a0 == 0x80000100;
  if (c.fault) {
    EXPECT_EQ(result.fault->kind, *c.fault);
    EXPECT_EQ(result.fault->pc, c.fault_pc);
    EXPECT_EQ(result.fault->address, c.fault_address);
    // The Context holds what the instructions before the fault did, and nothing after it.
    if (c.fault_pc > 0x80001900) {
      EXPECT_EQ(reg(Reg::v0), vt::kit::sx32(word_from_ram ? kWord : 0));
    } else {
      EXPECT_EQ(reg(Reg::v0), 0u);
    }
    if (c.fault_pc < 0x8000190c) {
      EXPECT_EQ(reg(Reg::v1), 0u);
    }
    EXPECT_EQ(reg(Reg::t0), 0u);
    return;
  }
  const u64 word = vt::kit::sx32(word_from_ram ? kWord : 0);
  EXPECT_EQ(reg(Reg::v0), word);
  EXPECT_EQ(reg(Reg::v1), word_from_ram ? kByte : 0u);
  EXPECT_EQ(reg(Reg::t0), 7u);
  EXPECT_EQ(result.returned_to, 0x80000800u);
  if (vt::kseg_spot(c.a1).area != nullptr) {
    EXPECT_EQ(peek16(c.a1 + 2), static_cast<vt::u16>(word));
  }
  if (c.a2 <= 0xfff) {
    // The first user page is the 8 MiB RAM at 0x90000, in both directions.
    EXPECT_EQ(peek64(0x88090000 + c.a2), word);
    EXPECT_EQ(peek64(c.a2), word);
  } else if (vt::kseg_spot(c.a2).area != nullptr) {
    EXPECT_EQ(peek64(c.a2), word);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KitMemoryPaths, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// A RAM vector without storage belongs to the board, through kseg0 and the first user page alike.
class KitMemoryStorage : public GuestTest {};

TEST_F(KitMemoryStorage, RamWithoutStorageGoesToTheBoard) {
  poke32(0x80000100, kWord);
  poke8(0x80000105, static_cast<vt::u8>(kByte));
  ctx.dram = std::vector<vt::u8>();
  set32(Reg::a0, 0x80000100);
  set32(Reg::a1, 0x88000200);
  set32(Reg::a2, 0x00000040);
  const Result result = run(t_access_walk);
  ASSERT_FALSE(result.fault.has_value());
  EXPECT_EQ(result.accesses, (std::vector<Access>{{'w', 0x08000202, 2, 0xaabb, 0},
                                                  {'w', 0x08090040, 8, vt::kit::sx32(kWord), 0}}));
  EXPECT_EQ(reg(Reg::v1), kByte);
}

}  // namespace
