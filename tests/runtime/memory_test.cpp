/*
 * Checks where guest loads and stores end up: in sram, in dram, at the board or in a fault. Three
 * tables drive the parameterized tests, for aligned accesses, unaligned merges in dram and
 * unaligned accesses at the board, and plain tests cover a context without a board or without dram
 * storage. A test builds a fresh Context, attaches a RecordingBoard where one is wanted, makes the
 * access and then compares the value, the bytes in memory, the board's log or the caught
 * GuestFault. The board must be attached before the access, since its log shows what reached it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "runtime/memory.h"
#include "tests/common/recording_board.h"

namespace {

using vt::test::Access;
using vt::test::RecordingBoard;
using vt::Fault;
using vt::u32;
using vt::u64;
using vt::u8;

// Handed to the accesses as the guest pc; a fault must report this same value.
constexpr u32 kPc = 0x88000abc;
// The bytes all differ and all have their top bit set, so a wrong shift, a swapped byte or a
// missing sign extension changes the result.
constexpr u8 kPattern[8] = {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8};
constexpr u64 kPatternValue = 0xf8e7d6c5b4a39281;  // kPattern as a little-endian doubleword
constexpr u64 kStoreValue = 0x0102030405060708;
constexpr u64 kBoardAnswer = 0x1122334455667788;  // what the board answers to every read

enum class Op { load, store };
enum class Target { sram, dram, board, fault };

struct MapCase {
  const char* name;
  u32 address;
  int size;
  Op op;
  Target target;
  u32 where;  // RAM offset, board physical address or fault address
  // Read just for Target::fault rows; a row that leaves it out expects BadAddress.
  Fault fault = Fault::BadAddress;
};

// For kseg0 and kseg1 the physical address is the guest address without its top three bits:
// 0xa8000000 becomes 0x08000000, which is dram offset 0. Page 0 is a window onto dram at 0x90000,
// so 0x1f0 lands at 0x901f0. An address in these two segments that hits neither RAM goes to the
// board, as 0x80080000 does right behind the sram. Misalignment is reported ahead of a bad
// segment, with a kind that tells loads from stores.
const MapCase kMapCases[] = {
    {"kseg0_sram_word", 0x80000180, 4, Op::load, Target::sram, 0x180},
    {"kseg1_sees_same_sram_word", 0xa0000180, 4, Op::load, Target::sram, 0x180},
    {"last_sram_doubleword", 0x8007fff8, 8, Op::store, Target::sram, 0x7fff8},
    {"first_byte_past_sram_is_board", 0x80080000, 4, Op::load, Target::board, 0x00080000},
    {"kseg0_dram_byte", 0x88000000, 1, Op::store, Target::dram, 0},
    {"kseg1_sees_same_dram_byte", 0xa8000000, 1, Op::load, Target::dram, 0},
    {"last_dram_word", 0x887ffffc, 4, Op::load, Target::dram, 0x7ffffc},
    {"past_dram_is_board", 0x88800000, 2, Op::load, Target::board, 0x08800000},
    {"page0_last_word", 0x00000ffc, 4, Op::load, Target::dram, 0x90ffc},
    {"page0_first_halfword", 0x00000000, 2, Op::store, Target::dram, 0x90000},
    {"page0_doubleword", 0x000001f0, 8, Op::load, Target::dram, 0x901f0},
    {"past_page0_faults", 0x00001000, 4, Op::load, Target::fault, 0x1000},
    {"user_segment_faults", 0x7ffffff0, 4, Op::store, Target::fault, 0x7ffffff0},
    {"kseg2_faults", 0xc0000000, 4, Op::load, Target::fault, 0xc0000000},
    {"kseg3_faults", 0xfffffffc, 4, Op::store, Target::fault, 0xfffffffc},
    {"top_kseg1_byte_is_board", 0xbfffffff, 1, Op::load, Target::board, 0x1fffffff},
    {"boot_rom_word_is_board", 0xbfc00000, 4, Op::load, Target::board, 0x1fc00000},
    {"board_register_store", 0xb0000080, 4, Op::store, Target::board, 0x10000080},
    {"board_doubleword_store", 0xb0000088, 8, Op::store, Target::board, 0x10000088},
    {"misaligned_word_load", 0x80000102, 4, Op::load, Target::fault, 0x80000102, Fault::AddressLoad},
    {"misaligned_doubleword_load", 0x88000004, 8, Op::load, Target::fault, 0x88000004, Fault::AddressLoad},
    {"alignment_checked_before_segment", 0xc0000001, 2, Op::store, Target::fault, 0xc0000001,
     Fault::AddressStore},
    {"misaligned_page0_halfword_store", 0x00000fff, 2, Op::store, Target::fault, 0x00000fff,
     Fault::AddressStore},
};

// The value is widened from an unsigned type, so the upper bytes are zero, which is what low_bytes
// yields for the expected value. Sizes other than 1, 2 and 4 count as 8.
u64 do_load(vt::Context& ctx, u32 address, int size) {
  switch (size) {
    case 1: return vt::load<u8>(ctx, address, kPc);
    case 2: return vt::load<vt::u16>(ctx, address, kPc);
    case 4: return vt::load<u32>(ctx, address, kPc);
    default: return vt::load<u64>(ctx, address, kPc);
  }
}

void do_store(vt::Context& ctx, u32 address, int size, u64 value) {
  switch (size) {
    case 1: vt::store<u8>(ctx, address, static_cast<u8>(value), kPc); break;
    case 2: vt::store<vt::u16>(ctx, address, static_cast<vt::u16>(value), kPc); break;
    case 4: vt::store<u32>(ctx, address, static_cast<u32>(value), kPc); break;
    default: vt::store<u64>(ctx, address, value, kPc); break;
  }
}

// Size 8 is handled apart because shifting a 64-bit value by 64 is undefined. For size 2 the mask
// is (1 << 16) - 1 = 0xffff, which leaves 0x9281 of kPatternValue.
u64 low_bytes(u64 value, int size) { return size == 8 ? value : value & ((u64{1} << (8 * size)) - 1); }

class AddressMap : public testing::TestWithParam<MapCase> {};

TEST_P(AddressMap, ReachesItsTarget) {
  const MapCase& c = GetParam();
  vt::Context ctx;
  RecordingBoard board{kBoardAnswer};
  ctx.io = &board;
  // Stays null for board and fault rows, which have no RAM bytes to prepare or compare.
  std::vector<u8>* ram = c.target == Target::sram ? &ctx.sram : c.target == Target::dram ? &ctx.dram : nullptr;
  // Stores start from untouched RAM, so the check for a zero byte behind the access can show a
  // store that was too wide.
  if (ram != nullptr && c.op == Op::load) std::memcpy(ram->data() + c.where, kPattern, c.size);

  std::optional<vt::GuestFault> fault;
  u64 loaded = 0;
  try {
    if (c.op == Op::load) {
      loaded = do_load(ctx, c.address, c.size);
    } else {
      do_store(ctx, c.address, c.size, kStoreValue);
    }
  } catch (const vt::GuestFault& f) {
    fault = f;
  }

  if (c.target == Target::fault) {
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->kind, c.fault);
    EXPECT_EQ(fault->pc, kPc);
    EXPECT_EQ(fault->address, c.where);
    // An access that faults must not have reached the board first.
    EXPECT_TRUE(board.log.empty());
    return;
  }
  ASSERT_FALSE(fault.has_value()) << "fault " << static_cast<int>(fault->kind);
  if (ram != nullptr) {
    EXPECT_TRUE(board.log.empty());
    if (c.op == Op::load) {
      EXPECT_EQ(loaded, low_bytes(kPatternValue, c.size));
    } else {
      // Little-endian order puts the lowest byte first: kStoreValue leaves 0x08 at the address
      // itself, 0x07 one above it, and so on.
      for (int i = 0; i < c.size; ++i) EXPECT_EQ((*ram)[c.where + i], static_cast<u8>(kStoreValue >> (8 * i))) << i;
      // An access that ends exactly at the end of RAM has no byte behind it: 0x7fff8 + 8 is the
      // sram size.
      if (c.where + c.size < ram->size()) {
        EXPECT_EQ((*ram)[c.where + c.size], 0) << "byte after the access";
      }
    }
    return;
  }
  // The log holds the value cut to the access size; a word read of kBoardAnswer is logged as
  // 0x55667788. The last field is 0 because the fresh context has not advanced its cycles.
  const u64 value = c.op == Op::load ? low_bytes(board.read_value, c.size) : low_bytes(kStoreValue, c.size);
  ASSERT_EQ(board.log.size(), 1u);
  EXPECT_EQ(board.log[0], (Access{c.op == Op::load ? 'r' : 'w', c.where, c.size, value, 0}));
  if (c.op == Op::load) {
    EXPECT_EQ(loaded, value);
  }
}

// GoogleTest builds the test names from these strings, so they must be unique within the table and
// use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AddressMap, testing::ValuesIn(kMapCases),
                         [](const testing::TestParamInfo<MapCase>& info) { return info.param.name; });

// The two writes at the end have no result to compare; the test passes if they return without a
// fault.
TEST(Memory, WithoutBoardReadsAllOnesAndDropsWrites) {
  vt::Context ctx;
  EXPECT_EQ(vt::load<u32>(ctx, 0xb0000080, kPc), 0xffffffffu);
  EXPECT_EQ(vt::load<u8>(ctx, 0xbfc00000, kPc), 0xff);
  EXPECT_EQ(vt::io_read(ctx, 0xb0000080, 8), ~u64{0});
  vt::store<u32>(ctx, 0xb0000080, 5, kPc);
  vt::io_write(ctx, 0xb0000080, 4, 5);
}

TEST(Memory, RamWithoutStorageGoesToBoard) {
  vt::Context ctx;
  RecordingBoard board{kBoardAnswer};
  ctx.io = &board;
  // With the vector empty, dram addresses fall through to the board. The page-0 store is still
  // relocated first: 0x08000000 + 0x90000 + 0x10 = 0x08090010.
  ctx.dram = std::vector<u8>();
  vt::store<u32>(ctx, 0x88000010, 0xabcd, kPc);
  vt::store<u32>(ctx, 0x00000010, 0x1234, kPc);
  ASSERT_EQ(board.log.size(), 2u);
  EXPECT_EQ(board.log[0], (Access{'w', 0x08000010, 4, 0xabcd, 0}));
  EXPECT_EQ(board.log[1], (Access{'w', 0x08090010, 4, 0x1234, 0}));
}

// Both segments lose their top bits on the way to the board, and the log carries ctx.cycles as it
// stood at the call.
TEST(Memory, IoCallsPassPhysicalAddressAndGuestTime) {
  vt::Context ctx;
  RecordingBoard board{kBoardAnswer};
  ctx.io = &board;
  ctx.cycles = 777;
  EXPECT_EQ(vt::io_read(ctx, 0xb0000098, 2), 0x7788u);
  vt::io_write(ctx, 0x90000090, 1, 0x55);
  ASSERT_EQ(board.log.size(), 2u);
  EXPECT_EQ(board.log[0], (Access{'r', 0x10000098, 2, 0x7788, 777}));
  EXPECT_EQ(board.log[1], (Access{'w', 0x10000090, 1, 0x55, 777}));
}

// Unaligned loads and stores, against the doubleword kPattern at dram offset 0x1000.
enum class Helper { lwl, lwr, ldl, ldr, sdl, sdr };

struct UnalignedCase {
  const char* name;
  Helper helper;
  u32 address;
  u64 expected;  // the register for loads, the doubleword in memory for stores
};

// Bit 31 is set, so a word load that keeps the old top byte still has to sign-extend into the
// upper half.
constexpr u64 kOld = 0x0102030485060708;  // old destination register, or the stored register

// The left forms move the bytes from the aligned start up to the address into the top of the
// register, the right forms those from the address up to the aligned end into the bottom. For
// lwl_1 the word 0xb4a39281 shifted left by 16 gives 0x92810000, the old low half 0x0708 fills the
// rest, and the sign is extended. For sdl_4 the register shifted right by 24 gives 0x0102030485,
// which replaces the lower five bytes while 0xf8e7d6 stays.
const UnalignedCase kUnalignedCases[] = {
    {"lwl_0", Helper::lwl, 0x88001000, 0xffffffff81060708},
    {"lwl_1", Helper::lwl, 0x88001001, 0xffffffff92810708},
    {"lwl_3", Helper::lwl, 0x88001003, 0xffffffffb4a39281},
    {"lwl_upper_word", Helper::lwl, 0x88001006, 0xffffffffe7d6c508},
    {"lwr_0", Helper::lwr, 0x88001000, 0xffffffffb4a39281},
    {"lwr_1", Helper::lwr, 0x88001001, 0xffffffff85b4a392},
    {"lwr_3_keeps_old_bits_and_sign_extends", Helper::lwr, 0x88001003, 0xffffffff850607b4},
    {"ldl_0", Helper::ldl, 0x88001000, 0x8102030485060708},
    {"ldl_3", Helper::ldl, 0x88001003, 0xb4a3928185060708},
    {"ldl_4", Helper::ldl, 0x88001004, 0xc5b4a39281060708},
    {"ldl_7", Helper::ldl, 0x88001007, kPatternValue},
    {"ldr_0", Helper::ldr, 0x88001000, kPatternValue},
    {"ldr_3", Helper::ldr, 0x88001003, 0x010203f8e7d6c5b4},
    {"ldr_4", Helper::ldr, 0x88001004, 0x01020304f8e7d6c5},
    {"ldr_7", Helper::ldr, 0x88001007, 0x01020304850607f8},
    {"sdl_0", Helper::sdl, 0x88001000, 0xf8e7d6c5b4a39201},
    {"sdl_4", Helper::sdl, 0x88001004, 0xf8e7d60102030485},
    {"sdl_7", Helper::sdl, 0x88001007, kOld},
    {"sdr_0", Helper::sdr, 0x88001000, kOld},
    {"sdr_3", Helper::sdr, 0x88001003, 0x0485060708a39281},
    {"sdr_7", Helper::sdr, 0x88001007, 0x08e7d6c5b4a39281},
};

// Stores return 0, which callers ignore; their effect is looked up in memory or in the board's
// log.
u64 run_helper(vt::Context& ctx, Helper helper, u32 address) {
  switch (helper) {
    case Helper::lwl: return vt::lwl(ctx, address, kOld, kPc);
    case Helper::lwr: return vt::lwr(ctx, address, kOld, kPc);
    case Helper::ldl: return vt::ldl(ctx, address, kOld, kPc);
    case Helper::ldr: return vt::ldr(ctx, address, kOld, kPc);
    case Helper::sdl: vt::sdl(ctx, address, kOld, kPc); return 0;
    case Helper::sdr: vt::sdr(ctx, address, kOld, kPc); return 0;
  }
  return 0;
}

bool is_store(Helper helper) { return helper == Helper::sdl || helper == Helper::sdr; }

class Unaligned : public testing::TestWithParam<UnalignedCase> {};

TEST_P(Unaligned, MergesLikeLittleEndianMips) {
  const UnalignedCase& c = GetParam();
  vt::Context ctx;
  std::memcpy(ctx.dram.data() + 0x1000, kPattern, 8);
  const u64 result = run_helper(ctx, c.helper, c.address);
  if (is_store(c.helper)) {
    // Comparing the whole doubleword also shows that the bytes outside the merge kept their
    // values.
    EXPECT_EQ(vt::read_le<u64>(ctx.dram.data() + 0x1000), c.expected);
  } else {
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(std::memcmp(ctx.dram.data() + 0x1000, kPattern, 8), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Unaligned, testing::ValuesIn(kUnalignedCases),
                         [](const testing::TestParamInfo<UnalignedCase>& info) { return info.param.name; });

// An empty fault_address means that the access must succeed.
struct UnalignedBoardCase {
  const char* name;
  Helper helper;
  u32 address;
  std::vector<Access> log;  // board accesses, physical addresses
  std::optional<u32> fault_address;
};

// A doubleword load narrows to a word when half of the doubleword is enough. ldl at offset 1 needs
// bytes 0 and 1, so it reads the lower word; ldr at offset 4 needs bytes 4 to 7, so it reads the
// upper word at 0x10000084. sdr has to read before it writes: at offset 2 it keeps 0x7788 and puts
// the register shifted left by 16 above it. Faults name the aligned address of the access, so ldr
// at 0x1003 reports 0x1000 but at 0x100c reports 0x100c.
const UnalignedBoardCase kUnalignedBoardCases[] = {
    {"lwl_reads_word", Helper::lwl, 0xb0000083, {{'r', 0x10000080, 4, 0x55667788, 0}}, {}},
    {"ldl_low_offset_reads_only_lower_word", Helper::ldl, 0xb0000081, {{'r', 0x10000080, 4, 0x55667788, 0}}, {}},
    {"ldl_high_offset_reads_doubleword", Helper::ldl, 0xb0000085, {{'r', 0x10000080, 8, 0x1122334455667788, 0}}, {}},
    {"ldr_low_offset_reads_doubleword", Helper::ldr, 0xb0000082, {{'r', 0x10000080, 8, 0x1122334455667788, 0}}, {}},
    {"ldr_high_offset_reads_only_upper_word", Helper::ldr, 0xb0000084, {{'r', 0x10000084, 4, 0x55667788, 0}}, {}},
    {"sdr_rewrites_doubleword",
     Helper::sdr,
     0xb0000082,
     {{'r', 0x10000080, 8, 0x1122334455667788, 0}, {'w', 0x10000080, 8, 0x0304850607087788, 0}},
     {}},
    {"lwl_past_page0_faults_with_word", Helper::lwl, 0x00001001, {}, 0x1000},
    {"ldr_high_offset_past_page0_faults_with_upper_word", Helper::ldr, 0x0000100c, {}, 0x100c},
    {"ldr_low_offset_past_page0_faults_with_doubleword", Helper::ldr, 0x00001003, {}, 0x1000},
    {"sdl_in_kseg2_faults_before_reading", Helper::sdl, 0xc0000005, {}, 0xc0000000},
};

class UnalignedBoard : public testing::TestWithParam<UnalignedBoardCase> {};

TEST_P(UnalignedBoard, TouchesOnlyWhatReachesTheResult) {
  const UnalignedBoardCase& c = GetParam();
  vt::Context ctx;
  RecordingBoard board{kBoardAnswer};
  ctx.io = &board;
  try {
    run_helper(ctx, c.helper, c.address);
    EXPECT_FALSE(c.fault_address.has_value()) << "no fault";
  } catch (const vt::GuestFault& f) {
    ASSERT_TRUE(c.fault_address.has_value()) << "fault at " << std::hex << f.address;
    EXPECT_EQ(f.kind, Fault::BadAddress);
    EXPECT_EQ(f.pc, kPc);
    EXPECT_EQ(f.address, *c.fault_address);
  }
  // Compared after success and fault alike, so a faulting row with an empty log proves that
  // nothing was read beforehand.
  EXPECT_EQ(board.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnalignedBoard, testing::ValuesIn(kUnalignedBoardCases),
                         [](const testing::TestParamInfo<UnalignedBoardCase>& info) { return info.param.name; });

// Offset 0x90ff8 is the last doubleword of the page-0 window. Reading past it would fault, so ldr
// at 0xffc and lwr at 0xfff must stay inside their word. The final sdl just has to return without
// a fault, as there is no board to take its write.
TEST(Unaligned, Page0LastWordsAndMissingBoard) {
  vt::Context ctx;
  std::memcpy(ctx.dram.data() + 0x90ff8, kPattern, 8);
  // ldr at offset 4 of the last page-0 doubleword reads only its upper word.
  EXPECT_EQ(vt::ldr(ctx, 0x00000ffc, kOld, kPc), 0x01020304f8e7d6c5u);
  EXPECT_EQ(vt::lwr(ctx, 0x00000fff, kOld, kPc), 0xffffffff850607f8u);
  // Without a board the word reads as all ones.
  EXPECT_EQ(vt::lwl(ctx, 0xb0000080, 0, kPc), 0xffffffffff000000u);
  vt::sdl(ctx, 0xb0000080, kOld, kPc);
}

}  // namespace
