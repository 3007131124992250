// The boot ROM: the whole boot from a cold reset over synthetic boot ROM images (random programs
// through the test packer, and a small image coded by hand), the unpacker's faults, and the
// routines one by one with their guest time.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "board/board.h"
#include "board/registers.h"
#include "gen/functions.h"
#include "tests/gen/boot/golden.h"
#include "tests/synthetic/boot_packer.h"
#include "tests/gen/harness/harness.h"

namespace boot_rom_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::synthetic;
using namespace vt::boot_test;

constexpr u32 kWorkArea = 0x887fff00;

// The board with the test's boot ROM image; it counts the words read through the ROM window.
class RomBoard : public VorthBoard {
 public:
  explicit RomBoard(std::vector<u8> rom) : VorthBoard({}, std::move(rom)) {}
  u64 rom_words = 0;
  u64 read(Context& ctx, u32 address, int size) override {
    if (size < 8 && address >= board_map::kBootRomBase && address - board_map::kBootRomBase < boot_rom.size()) ++rom_words;
    return VorthBoard::read(ctx, address, size);
  }
};

// The first offset at which two byte ranges differ, for a readable failure.
::testing::AssertionResult same_bytes(const std::vector<u8>& expected, const std::vector<u8>& actual, u32 base) {
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "first difference at %08x: expected %02x, got %02x",
                    static_cast<unsigned>(base + i), expected[i], actual[i]);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

void put32(std::vector<u8>& bytes, std::size_t at, u32 value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<u8>(value >> (8 * i));
}

class BootTest : public GuestTest {
 protected:
  std::unique_ptr<RomBoard> rom_board;

  // A cold reset, then the board with `rom` attached and the first event scheduled, as the
  // front-end starts a boot.
  void power_on(std::vector<u8> rom) {
    EXPECT_EQ(cold_reset(ctx), 0xbfc00000u);
    rom_board = std::make_unique<RomBoard>(std::move(rom));
    ctx.io = rom_board.get();
    rom_board->set_cycles_to_vblank(0);
    schedule(ctx);
  }

  // Runs the reset entry; it must end with the game's entry as the continuation.
  Result boot() { return run(gen::func_bfc00000); }

  // What the boot must leave: each section's words, the work area, the progress line in frame page
  // 0, the cleared registers, and the first non-zero load address as ra and as the continuation.
  void expect_booted(const Result& result, const std::vector<Section>& sections, const Packed& packed,
                       const std::vector<u8>& stream) {
    ASSERT_FALSE(result.fault) << "fault " << static_cast<int>(result.fault->kind) << " at " << std::hex
                               << result.fault->pc << " address " << result.fault->address;
    u32 entry = 0;
    u32 steps = 0;
    std::vector<u8> dram(kDramSize, 0);
    for (const Section& s : sections) {
      if (entry == 0) entry = s.load_address;
      for (std::size_t i = 0; i < s.words.size(); ++i) {
        const u32 address = s.load_address + 4 * static_cast<u32>(i);
        if ((address & 0x1f) == 0) ++steps;
        put32(dram, kseg_spot(address).offset, s.words[i]);
      }
    }
    // The work area: the reader's start record, both lists and the tree table.
    const u32 w = kseg_spot(kWorkArea).offset;
    std::copy(stream.begin(), stream.begin() + 8, dram.begin() + w);
    put32(dram, w + 8, 0xbfc00fd7);
    dram[w + 12] = 0xc8;
    if (packed.has_trees) {
      std::copy(packed.lists.a.begin(), packed.lists.a.end(), dram.begin() + w + 0x10);
      std::copy(packed.lists.b.begin(), packed.lists.b.end(), dram.begin() + w + 0x30);
      for (int k = 0; k < kTrees; ++k) put32(dram, w + 0x50 + 4 * k, packed.tree_addresses[k]);
    }
    EXPECT_TRUE(same_bytes(dram, ctx.dram, 0x88000000));

    // The 512 KiB RAM: nothing but the progress line, four pixels per 32-byte boundary.
    std::vector<u8> sram(kSramSize, 0);
    for (u32 i = 0; i < 8 * steps; i += 2) sram[0x30000 + i + 1] = 0x7c;
    EXPECT_TRUE(same_bytes(sram, ctx.sram, 0x80000000));

    EXPECT_EQ(result.continuation, lookup_function(entry));
    EXPECT_EQ(static_cast<u32>(ctx.gpr[31]), entry);
    for (int r = 0; r < 31; ++r) EXPECT_EQ(ctx.gpr[r], 0u) << kGpr[r];
    for (int f = 0; f < 32; ++f) EXPECT_EQ(ctx.fpr[f], 0u) << "fpr" << f;
    EXPECT_EQ(ctx.fcr31, 0x01000000u);
    EXPECT_EQ(static_cast<u32>(ctx.cop0[12]), 0x34400000u);
    EXPECT_EQ(static_cast<u32>(ctx.cop0[11]), 0xffffffffu);
    EXPECT_EQ(static_cast<u32>(mfc0(ctx, 13, 0)) & 0x300, 0u);
    EXPECT_EQ(rom_board->video_control, 0u);
  }

};

// ---- Round trips of random programs -----------------------------------------------------------

// A random word of a random form, made codable for the tables.
u32 random_word(std::mt19937& rng, const FlagTables& t) {
  static constexpr u32 kOps[] = {0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09, 0x09, 0x0a,
                                 0x0d, 0x0f, 0x10, 0x11, 0x12, 0x23, 0x23, 0x2b, 0x37, 0x3f, 0x14, 0x3b};
  // Registers from a small set, as code uses them, so that ranks repeat.
  static constexpr u32 kRegs[] = {2, 4, 5, 29, 31, 16, 8, 0};
  switch (rng() % 16) {
    case 0:
      return 0;
    case 1:
      return 0x03e00008;
    case 2:
      return canonical(t, rng());
    default:
      break;
  }
  u32 w = rng();
  w = (w & 0x03ffffff) | (kOps[rng() % std::size(kOps)] << 26);
  if (rng() % 2) w = (w & ~(0x1fu << 21)) | kRegs[rng() % 8] << 21;
  if (rng() % 2) w = (w & ~(0x1fu << 16)) | kRegs[rng() % 8] << 16;
  if (rng() % 2) w = (w & ~(0x1fu << 11)) | kRegs[rng() % 8] << 11;
  if ((w >> 26) == 0x11 && rng() % 2) w = (w & ~(0x1fu << 21)) | 0x08u << 21;  // bc1 with any condition
  if ((w >> 26) == 0x01 && rng() % 2) w = (w & ~(0x1fu << 16)) | (rng() % 2 ? 0x01u : 0x11u) << 16;
  return canonical(t, w);
}

class BootRoundTrip : public BootTest, public ::testing::WithParamInterface<u32> {};

TEST_P(BootRoundTrip, RandomProgramsLandWordForWord) {
  std::mt19937 rng(GetParam());
  const FlagTables tables = test_flag_tables();
  std::vector<Section> sections;
  // The first section starts at a translated entry; an empty one or one at 0 may come first.
  const u32 first = kFunctionTable[rng() % 64].guest_pc;
  if (rng() % 3 == 0) sections.push_back({rng() % 2 ? 0u : first, {}});
  const u32 count = 1 + rng() % 4;
  u32 next = first;
  for (u32 s = 0; s < count; ++s) {
    Section section{next, {}};
    const u32 words = s == 1 && rng() % 3 == 0 ? 0 : 1 + rng() % 160;
    for (u32 i = 0; i < words; ++i) section.words.push_back(random_word(rng, tables));
    sections.push_back(section);
    // The next one at any word after a gap, so progress steps fall at different offsets.
    next += 4 * words + 4 * (rng() % 600) + 0x10000;
  }
  const Packed packed = pack(tables, sections);
  power_on(boot_rom_image(tables, packed.stream));
  const Result result = boot();
  expect_booted(result, sections, packed, packed.stream);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BootRoundTrip, ::testing::Range(1u, 17u));

// ---- A golden image coded by hand ----------------------------------------------------------

TEST_F(BootTest, GoldenImageCodedByHand) {
  const FlagTables tables = test_flag_tables();
  const std::vector<u8> stream = golden_stream();
  power_on(boot_rom_image(tables, stream));
  const Result result = boot();
  const std::vector<Section> sections = {{0x88000000, {0x03e00008, 0, 0x27bdffe8}}, {0x88000100, {0xec123456}}};
  // Section 2's trees follow section 1's header (12 bytes), trees (10 + 23 * 4) and word codes
  // (10 bytes): its tree k starts at stream offset 126 + 4k. Its lists stay as reset.
  Packed work;
  work.has_trees = true;
  work.lists.reset();
  for (int k = 0; k < kTrees; ++k) work.tree_addresses[k] = 0xbfc00fd0 + 126 + 4 * k;
  expect_booted(result, sections, work, stream);

  // The test packer agrees with the hand-coded words.
  const Packed packed = pack(tables, sections);
  power_on(boot_rom_image(tables, packed.stream));
  expect_booted(boot(), sections, packed, packed.stream);
}

// ---- Faults --------------------------------------------------------------------------------

struct FaultCase {
  const char* name;
  std::size_t offset;  // into the golden stream
  std::vector<u8> bytes;
  Fault kind;
  u32 pc;
  u32 address;
};

class BootFaults : public BootTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BootFaults, StopAtTheirPc) {
  const FaultCase& c = GetParam();
  std::vector<u8> stream = golden_stream();
  std::copy(c.bytes.begin(), c.bytes.end(), stream.begin() + c.offset);
  power_on(boot_rom_image(test_flag_tables(), stream));
  const Result result = boot();
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, c.kind);
  EXPECT_EQ(result.fault->pc, c.pc) << std::hex << result.fault->pc;
  EXPECT_EQ(result.fault->address, c.address) << std::hex << result.fault->address;
  EXPECT_EQ(ctx.depth, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Stream, BootFaults,
    ::testing::Values(
        FaultCase{"BadMagic", 0, {0x63}, Fault::Syscall, 0xbfc006f0, 0},
        FaultCase{"FirstMarker", 3, {0x01}, Fault::Syscall, 0xbfc00718, 0},
        // Bit 5 of the byte after section 1's words is section 2's marker.
        FaultCase{"MarkerAfterABitField", kGoldenSection2Byte, {0x32}, Fault::Syscall, 0xbfc00718, 0},
        FaultCase{"MisalignedLoadAddress", 8, {0x02}, Fault::AddressStore, 0xbfc00c68, 0x88000002},
        FaultCase{"LoadAddressOutsideTheSegments", 8, {0x00, 0x20, 0x00, 0x00}, Fault::BadAddress, 0xbfc00c68,
                  0x2000},
        // A length that is no multiple of 4 and counts past -2^31: the trapping subtraction.
        FaultCase{"LengthOverflow", 4, {0x00, 0x00, 0x00, 0x80}, Fault::Overflow, 0xbfc00c64, 0},
        // A first load address without a translated function: the final jump.
        FaultCase{"EntryNotTranslated", 8, {0x04}, Fault::Unsupported, 0xbfc006a0, 0x88000004}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(BootTest, FaultsLeaveTheWordsBeforeThem) {
  std::vector<u8> stream = golden_stream();
  stream[kGoldenSection2Byte] = 0x32;  // section 2's marker
  power_on(boot_rom_image(test_flag_tables(), stream));
  ASSERT_TRUE(boot().fault);
  EXPECT_EQ(peek32(0x88000008), 0x27bdffe8u);
  EXPECT_EQ(peek32(0x88000100), 0u);
}

}  // namespace
