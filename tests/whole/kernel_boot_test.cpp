// The boot and the kernel on the synthetic set, from power-on: the boot ROM's unpacking of the
// program up to the game's entry, whose words of one opcode go through both recency lists; and
// the kernel's sound interface with a sound board that stops taking commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/boot_packer.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/sound_roms.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using synthetic::WholeRun;

constexpr u32 kListA = 0x887fff10;
constexpr u32 kListB = 0x887fff30;

std::array<u8, 32> list_at(const WholeRun& run, u32 address) {
  std::array<u8, 32> list{};
  std::copy_n(test::guest_bytes(run.ctx, address, list.size()), list.size(), list.begin());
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
    ASSERT_EQ(test::guest_read<u32>(run.ctx, at), words[i]) << std::hex << at;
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

// A sound board that never takes a command word (its DSP program leaves the latch alone): each
// send polls the board to its limit, resets the sound board (leaving 1 in the data latch) and
// holds every sound back for 30 ticks; the sync word that follows the first reset at once is
// dropped. The game goes on all the same: the attract cycle plays its stream and a coin adds a
// credit, whose sound meets the dead board again.
TEST(WholeGame, TheGameGoesOnWhenTheSoundBoardStopsTakingCommands) {
  GameFiles files = synthetic::game_files();
  files.sound_roms = synthetic::deaf_sound_roms();
  WholeRun run(std::move(files));
  constexpr u32 kSyncDropped = 0x88003f5c;
  constexpr u64 kCoinAt = 200;
  run.watch(kSyncDropped);
  run.keys = synthetic::presses({{kCoinAt, synthetic::kCoinKey}});
  std::vector<u64> resets;  // frames at which the hold-off was set
  std::vector<u64> spans;   // frames that each hold-off ran, once it ended
  u32 latch_other = 0;      // frames of a running hold-off with the data latch other than 1
  u32 coded = 0;            // frames whose attract window shows the stream
  std::optional<u64> coded_from;
  u8 last = 0;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    const u8 holdoff = test::guest_read<u8>(r.ctx, gen::kSoundResetHoldoff);
    if (holdoff > last) resets.push_back(frame);
    if (holdoff == 0 && last != 0) spans.push_back(frame - resets.back());
    if (holdoff != 0) latch_other += (r.board->sound_data & 0xff) != 1;
    last = holdoff;
    const std::vector<u16> page = r.displayed_page();
    for (u32 i = 0; i < 16; ++i) {
      if (page[320 * synthetic::kAttractWindow[1] + synthetic::kAttractWindow[0] + 16 * i] == synthetic::kStreamCodedColour) {
        coded += 1;
        if (!coded_from) coded_from = frame;
        break;
      }
    }
    return true;
  };
  constexpr u64 kFrames = 330;
  const WholeRun::End end = run.run(kFrames);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  EXPECT_EQ(end.frames, kFrames);

  // The start-up's first sync word, then the coin's sound; 30 ticks of the 60 Hz timer are about
  // 29.5 frames, of which the frames that end within them number 28 to 30.
  ASSERT_GE(resets.size(), 2u);
  EXPECT_LT(resets[0], kCoinAt);
  EXPECT_TRUE(std::any_of(resets.begin(), resets.end(), [](u64 f) { return f > kCoinAt && f < kCoinAt + 40; }));
  ASSERT_GE(spans.size(), 2u);
  for (const u64 span : spans) {
    EXPECT_GE(span, 28u);
    EXPECT_LE(span, 30u);
  }
  EXPECT_EQ(latch_other, 0u);
  EXPECT_TRUE(run.entered(kSyncDropped));
  EXPECT_EQ(run.board->sound_reset & 1, 1u);
  EXPECT_TRUE(run.sound_words().empty());

  // The stream plays from its first frame on (wherever the boot's unpacking puts it) until the
  // coin's title takes over.
  ASSERT_TRUE(coded_from);
  ASSERT_LT(*coded_from, kCoinAt);
  EXPECT_GE(coded, kCoinAt - *coded_from);
  EXPECT_EQ(test::guest_read<u32>(run.ctx, gen::kCreditCount), 1u);
}

}  // namespace
