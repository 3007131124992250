// The boot ROM's unpacking of the synthetic set's program, from power-on to the game's entry: the
// set's boot ROM codes the register fields of some of the program's words through both recency
// lists, so the unpacker moves them word by word as the packer did.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "tests/synthetic/boot_packer.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/sound_roms.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using synthetic::WholeRun;

constexpr u32 kListA = 0x887fff10;
constexpr u32 kListB = 0x887fff30;

std::array<u8, 32> list_at(const WholeRun& run, u32 address) {
  std::array<u8, 32> list{};
  std::copy_n(run.ctx.dram.begin() + (address & 0x7fffff), list.size(), list.begin());
  return list;
}

// At the game's entry the RAM from 0x88000000 holds the program image word for word, and the
// unpacker's work area holds both lists in the order the packer's coding left them, far from
// their reset order.
TEST(WholeGame, TheBootUnpacksTheProgramThroughBothRecencyLists) {
  const synthetic::ProgramImage image = synthetic::program_image();
  const std::vector<u32> words = image.words();
  const synthetic::FlagTables tables = synthetic::data_flag_tables();
  const synthetic::Packed packed = synthetic::pack(tables, {{synthetic::ProgramImage::kBase, words}});
  // The set's files, with the boot ROM that synthetic::boot_rom() makes of the image from this
  // same packing.
  GameFiles files;
  files.boot_rom = synthetic::boot_rom_image(tables, packed.stream);
  files.disk_image = synthetic::disk_image();
  files.sound_roms = synthetic::sound_roms();
  WholeRun run(std::move(files));
  run.watch(kGameEntry, true);
  const WholeRun::End end = run.run(~u64{0});
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  ASSERT_TRUE(run.entered(kGameEntry));

  u32 listed_words = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const u32 at = synthetic::ProgramImage::kBase + 4 * static_cast<u32>(i);
    ASSERT_EQ(read_le<u32>(run.ctx.dram.data() + (at & 0x7fffff)), words[i]) << std::hex << at;
    listed_words += words[i] >> 26 == synthetic::kListedOp;
  }
  EXPECT_GE(listed_words, 4u);

  synthetic::Lists reset{};
  reset.reset();
  EXPECT_EQ(list_at(run, kListA), packed.lists.a);
  EXPECT_EQ(list_at(run, kListB), packed.lists.b);
  EXPECT_NE(packed.lists.a, reset.a);
  EXPECT_NE(packed.lists.b, reset.b);
}

}  // namespace
