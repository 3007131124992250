// The test menu's sound functions with the sound command replaced by a recorder: the volume
// pair, the cycle of test sounds after the page action restarts it, the page action's two forms,
// the reset pulse's two writes around exactly ten million switch reads, and the parameter-page
// action's links.
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace testmode_sound_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

class Sound : public MenuTest {
 protected:
  Sound() {
    stub(func_88003e08, [this](Context& c) { sounds.push_back(static_cast<u32>(c.gpr[R::a0])); });
    write_bytes(kSoundTestCommands, {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0xff, 0xff});  // 16, 32, 48, -1
    for (u32 i = 0; i < 5; ++i) {
      text(kRecords + 16 * i, "sound" + std::to_string(i));
      poke32(kSoundTestNames - 4 + 4 * i, kRecords + 16 * i);  // the word before the table too
    }
  }
  std::vector<u32> sounds;
};

TEST_F(Sound, TheVolumeCommandSendsTheLeadAndTheVolumeWithItsComplement) {
  for (const auto& [volume, word] : {std::pair{170u, 0xaa55u}, std::pair{0u, 0x00ffu}, std::pair{0x1ffu, 0xff00u}}) {
    sounds.clear();
    poke32(kSettings + 16, volume);
    const Result r = run(func_8801ec84);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(sounds, (std::vector<u32>{0x55aa, word})) << volume;
    EXPECT_EQ(reg32(R::a1), (volume & 0xff) << 8);
  }
}

TEST_F(Sound, ThePageActionRestartsTheCycleOrShowsTheCurrentSound) {
  poke32(kSettings + 16, 170);
  poke32(kMenuValue, 0);
  poke8(kSoundTestIndex, 2);
  Result r = run(func_8801ebd8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(sounds, (std::vector<u32>{0, 0x55aa, 0xaa55}));
  EXPECT_EQ(peek8(kSoundTestIndex), 0xff);
  EXPECT_TRUE(console.empty());

  // Four next sounds: entries 0 to 3, the last one's halfword read signed.
  sounds.clear();
  for (int i = 0; i < 4; ++i) {
    r = run(func_8801eb90);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(reg32(R::v1), kSoundTestCommands + 2 * static_cast<u32>(i));
  }
  EXPECT_EQ(sounds, (std::vector<u32>{16, 32, 48, 0xffffffff}));
  EXPECT_EQ(peek8(kSoundTestIndex), 3);

  // menu_value 1: the current name (index 0xff reads the word before the table) and the volume.
  poke32(kMenuValue, 1);
  for (const auto& [index, name] : {std::pair<u8, const char*>{3, "sound4"}, std::pair<u8, const char*>{0xff, "sound0"}}) {
    sounds.clear();
    console.clear();
    poke8(kSoundTestIndex, index);
    r = run(func_8801ebd8);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(sounds, (std::vector<u32>{0x55aa, 0xaa55}));
    EXPECT_EQ(console, (Lines{"colours 7fff 0", "cursor 13 18", std::string("print \"") + name + "\""}));
    EXPECT_EQ(peek8(kSoundTestIndex), index);
  }
}

TEST_F(Sound, TheResetPulseHoldsTheResetForTenMillionSwitchReads) {
  QuietBoard quiet;
  ctx.io = &quiet;
  schedule(ctx);
  const Result r = run(func_8801eb48);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  const u32 reset = board_map::kRegInput1SoundReset;
  EXPECT_EQ(quiet.writes, (std::vector<QuietBoard::Write>{{reset, 1, 0, 0}, {reset, 1, 1, 10'000'000}}));
  EXPECT_EQ(quiet.switch_reads, 10'000'000u);
  // The two waits: four instructions a read, three a countdown turn.
  EXPECT_GE(r.cycles, 40'000'000u + 74'999'997u);
  EXPECT_LT(r.cycles, 40'000'000u + 74'999'997u + 20);
  EXPECT_EQ(reg(R::a0), 0u);
  EXPECT_EQ(reg32(R::v1), kRegInput1SoundReset);
  EXPECT_EQ(reg32(R::at), kBoardRegBase);
}

TEST_F(Sound, TheParameterPageActionLinksThePageToItsRecord) {
  constexpr u32 kRecord = kRecords + 0x200;
  constexpr u32 kCommand = kRecords + 0x300;
  write_words(kRecord, {3, 0, 0x8801ecc0, 0x1111, 0x2222, kCommand});
  write_words(kCommand, {1, 0x9999, 0});
  const std::vector<u8> page_before = read_bytes(kParameterPage, 24);
  poke8(kMenuKeepValue, 0);
  set32(R::a1, kRecord);
  const Result r = run(func_8801ecc0);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(peek32(kParameterPage + 12), 0x1111u);
  EXPECT_EQ(peek32(kParameterPage + 16), kCommand);
  EXPECT_EQ(peek32(kCommand + 4), 0x2222u);
  EXPECT_EQ(peek8(kMenuKeepValue), 1);
  std::vector<u8> page_after = read_bytes(kParameterPage, 24);
  std::copy(page_before.begin() + 12, page_before.begin() + 20, page_after.begin() + 12);
  EXPECT_EQ(page_after, page_before);  // nothing else of the page
  EXPECT_EQ(reg32(R::t0), 1u);
  EXPECT_EQ(reg32(R::t1), kParameterPage);
  EXPECT_EQ(reg32(R::t2), kCommand);
  EXPECT_EQ(reg32(R::a3), 0x1111u);
}

}  // namespace
