// The 3D arena as players meet it: both players join and fight each other there, the per-fight
// set-up drawing a mode other than the last one's; random play there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/mode5_set.h"
#include "tests/synthetic/scene_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

using synthetic::kButton2Key;
using synthetic::kCoin2Key;
using synthetic::kStart2Key;

u8 byte(const WholeRun& run, u32 address) { return test::guest_read<u8>(run.ctx, address); }
u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }

// Both players pay and start, player 2 joining on the selection screen; each chooses with its
// button.
std::function<std::vector<u32>(u64)> both_players() {
  return synthetic::presses({{300, synthetic::kCoinKey},
                             {310, kCoin2Key},
                             {400, synthetic::kStartKey},
                             {520, kStart2Key},
                             {560, kButton2Key},
                             {600, synthetic::kButtonKey}});
}

// A players' fight in the 3D arena after one in `last` (the mode the fight before left in the
// option bytes): the random draw takes the other arena, never the last one, and the fight runs.
TEST(Arena, APlayersFightDrawsAnArenaOtherThanTheLastOne) {
  for (const u8 last : {synthetic::kSceneArena, synthetic::kSceneSecondArena}) {
    SCOPED_TRACE(testing::Message() << "last mode " << int{last});
    WholeRun run(synthetic::game_files(synthetic::Arena::kScene));
    run.keys = both_players();
    run.watch(synthetic::kFightFrameLoop);
    run.on_frame = [&](WholeRun& r, u64 frame) {
      if (frame == 450) test::guest_write<u8>(r.ctx, kDipFlags + 8, last);
      const auto start = r.entered(synthetic::kFightFrameLoop);
      return !start || frame < *start + 100;
    };
    const WholeRun::End end = run.run(1500);
    ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
    ASSERT_TRUE(run.entered(synthetic::kFightFrameLoop));
    EXPECT_EQ(end.frames, *run.entered(synthetic::kFightFrameLoop) + 100);
    // Both fighters are the players' own.
    EXPECT_EQ(byte(run, kPlayer1Control + 3), 0u);
    EXPECT_EQ(byte(run, kPlayer2Control + 3), 0u);
    const u8 other = last == synthetic::kSceneArena ? synthetic::kSceneSecondArena : synthetic::kSceneArena;
    EXPECT_EQ(byte(run, kArenaNumber), other);
    EXPECT_EQ(byte(run, kDipFlags + 8), other);
    EXPECT_EQ(byte(run, kGameMode), 6u);
    // On the platform of either arena, at the scene's start places.
    EXPECT_EQ(word(run, kObjectRecords + kRecX), static_cast<u32>(synthetic::kSceneFighterStartX[0]));
    EXPECT_EQ(word(run, kObjectRecords + 256 + kRecX), static_cast<u32>(synthetic::kSceneFighterStartX[1]));
    for (const u32 i : {0u, 1u}) EXPECT_EQ(word(run, kObjectRecords + 256 * i + kRecY), static_cast<u32>(synthetic::kSceneFighterStartY));
  }
}

// Random play in the 3D arena: both players' coins, starts, sticks and buttons at random, a new
// choice every eight frames, for kRandomFrames frames: no guest fault, and the game goes round:
// fights in the arena, one at least between the players, and the screens after a fight. The seeds
// were drawn once from /dev/urandom on 2026-12-18, not chosen by how their runs go.
TEST(Arena, RandomPlayGoesRoundWithoutAFault) {
  constexpr u64 kRandomFrames = 15000;
  static constexpr u32 kPlayKeys[] = {80, 79, 82, 81, 4, 22, 7, 29, 27, 6, 13, 15, 12, 14, 20, 26, 8, 23, 28, 24};
  for (const u32 seed : {2006869324u, 2675578758u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    WholeRun run(synthetic::game_files(synthetic::Arena::kScene));
    run.watch(synthetic::kNameEntryGridDraw);
    std::vector<u32> held;
    run.keys = [&](u64 frame) {
      if (frame % 8 == 0) {
        held.clear();
        for (const u32 key : kPlayKeys) {
          if (random() % 4 == 0) held.push_back(key);
        }
        if (random() % 30 == 0) held.push_back(synthetic::kCoinKey);
        if (random() % 30 == 0) held.push_back(kCoin2Key);
        if (random() % 10 == 0) held.push_back(synthetic::kStartKey);
        if (random() % 10 == 0) held.push_back(kStart2Key);
      }
      return held;
    };
    // The fights started in the arena, by arena, and how many of them the players fought.
    std::map<u8, u32> fights;
    u32 players_fights = 0;
    u32 last_timer = 0;
    run.on_frame = [&](WholeRun& r, u64) {
      const u32 timer = word(r, kRoundTimer);
      if (byte(r, kGameMode) == 6 && (timer >> 8) == 0x0909 && (last_timer >> 8) != 0x0909) {
        ++fights[byte(r, kArenaNumber)];
        if (byte(r, kPlayer1Control + 3) == 0 && byte(r, kPlayer2Control + 3) == 0) ++players_fights;
      }
      last_timer = timer;
      return true;
    };
    const WholeRun::End end = run.run(kRandomFrames);
    ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address << std::dec << " at frame "
                            << end.frames;
    EXPECT_FALSE(end.returned);
    EXPECT_EQ(end.frames, kRandomFrames);
    u32 total = 0;
    for (const auto& [arena, n] : fights) total += n;
    EXPECT_GE(total, 2u);
    EXPECT_GE(players_fights, 1u);
    EXPECT_TRUE(run.entered(synthetic::kNameEntryGridDraw));
  }
}

}  // namespace

// The fight in the 3D arena, the floor strips around the platform in view: the textured strip
// shows its texture's two colours, the cycling strip its table's colour and, where the table
// holds 0, the backdrop halved, its pattern moving with the table's phase from one drawn page
// to the next;
// the shadow strip darkens the backdrop through the shadow mask. Behind them the backdrop's
// strip layer shows the scenery picture; over them the sprite objects fly to their key point.
TEST(Arena, TheFloorStripsAndTheBackdropsStripShowWhatTheyHold) {
  constexpr u64 kNear = 60, kClose = 110;
  WholeRun run(synthetic::game_files(synthetic::Arena::kScene));
  run.watch(synthetic::kFightFrameLoop);
  run.keys = [&](u64 frame) { return synthetic::fight_keys(frame, run.entered(synthetic::kFightFrameLoop)); };
  std::map<u64, std::vector<u16>> pages;
  std::vector<std::array<s32, 2>> objects;  // the sprite objects' places (x, depth) at kClose
  run.on_frame = [&](WholeRun& r, u64 frame) {
    const auto start = r.entered(synthetic::kFightFrameLoop);
    if (!start) return true;
    const u64 f = frame - *start;
    if (f == kNear || (f >= kClose && f <= kClose + 4)) pages[f] = r.displayed_page();
    if (f == kClose) {
      const u32 list = word(r, kSpriteListPointer);
      for (u32 i = 0; i < synthetic::kSpriteObjects && i < word(r, list); ++i) {
        const u32 object = word(r, list + 4 + 4 * i);
        objects.push_back({static_cast<s32>(word(r, object)), static_cast<s32>(word(r, object + 8))});
      }
    }
    return f < kClose + 4;
  };
  const WholeRun::End end = run.run(3000);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  ASSERT_EQ(pages.size(), 6u);
  const auto pixels_in = [](const std::vector<u16>& page, u16 c) {
    return static_cast<u32>(std::count(page.begin(), page.end(), c));
  };
  const std::vector<u16>& close = pages[kClose];
  for (const u16 texel : synthetic::kSkirtTexels) EXPECT_GT(pixels_in(close, texel), 300u) << std::hex << texel;
  EXPECT_GT(pixels_in(close, synthetic::kCycleColour), 300u);
  EXPECT_GT(pixels_in(close, synthetic::halved(synthetic::kSceneBand)), 300u);
  // The next page drawn (a frame of the scene may last more than one of the screen's).
  u64 next = kClose + 1;
  while (next < kClose + 4 && pages[next] == close) ++next;
  u32 moved = 0;
  for (std::size_t i = 0; i < close.size(); ++i) {
    moved += (close[i] == synthetic::kCycleColour) != (pages[next][i] == synthetic::kCycleColour);
  }
  EXPECT_GT(moved, 100u);
  EXPECT_GT(pixels_in(pages[kNear], synthetic::shadowed(synthetic::kSceneBand)), 40u);
  // The backdrop's strip of the scenery picture near the top of the screen, the patch among its
  // rows, the rows above it cleared to black (while the scene's models are not in front of it).
  const std::vector<u16>& near = pages[kNear];
  EXPECT_EQ(near[0], 0u);
  EXPECT_EQ(near[319], 0u);
  const u32 patch = pixels_in(near, synthetic::kPatchColours[0]) + pixels_in(near, synthetic::kPatchColours[1]);
  EXPECT_GE(patch, synthetic::kPatchSize[0] * synthetic::kPatchSize[1]);
  // The sprite objects: drawn at the marker, small while the camera is far off and larger as it
  // closes in, both closing in on the first key point, where they have nearly arrived.
  EXPECT_GT(pixels_in(near, synthetic::kSpriteObjectColour), 0u);
  EXPECT_GT(pixels_in(close, synthetic::kSpriteObjectColour), 4u * pixels_in(near, synthetic::kSpriteObjectColour));
  ASSERT_EQ(objects.size(), synthetic::kSpriteObjects);
  for (const auto& [x, z] : objects) {
    EXPECT_LT(std::abs(x - synthetic::kSpriteKeys[0][0]), 64);
    EXPECT_EQ(z, synthetic::kSpriteKeys[0][1]);
  }
}

// The fight in game mode 5 and in game mode 20 (played as 5 with the mode-5 flag set), the
// opponent's mode pairs giving either: the layers paint the page from the mode's package (the
// run-length layer's frames in turn, the column layer, the row copy); the sprite entry moves
// left; the scene objects fly to their key point, drawn in mode 5 only.
TEST(Arena, AFightInGameMode5PaintsItsLayersAndSprites) {
  for (const u32 mode : {5u, 20u}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    synthetic::ProgramImage image = synthetic::program_image(synthetic::Arena::kPicture);
    for (u32 id = 0; id < 11; ++id) image.put32(kOpponentModePairs + 4 * id, mode | 1u << 8 | mode << 16 | 1u << 24);
    GameFiles files = synthetic::game_files(synthetic::Arena::kPicture);
    files.boot_rom = synthetic::boot_rom(image);
    WholeRun run(std::move(files));
    run.watch(synthetic::kFightFrameLoop);
    run.keys = [&](u64 frame) { return synthetic::fight_keys(frame, run.entered(synthetic::kFightFrameLoop)); };
    constexpr u64 kSeen = 100, kFrames = 120;
    std::vector<u16> page;
    std::set<u16> layer_colours;
    run.on_frame = [&](WholeRun& r, u64 frame) {
      const auto start = r.entered(synthetic::kFightFrameLoop);
      if (!start) return true;
      const u64 f = frame - *start;
      if (f >= kSeen) layer_colours.insert(r.displayed_page()[320 * synthetic::kMode5LayerAt + 10]);
      if (f == kSeen) page = r.displayed_page();
      return f < kFrames;
    };
    const WholeRun::End end = run.run(3000);
    ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
    ASSERT_TRUE(run.entered(synthetic::kFightFrameLoop));
    EXPECT_EQ(end.frames, *run.entered(synthetic::kFightFrameLoop) + kFrames);
    EXPECT_EQ(byte(run, kGameMode), 5u);
    EXPECT_EQ(byte(run, kMode5Flag), mode == 20 ? 1u : 0u);
    const auto pixels_in = [&page](u16 c) { return static_cast<u32>(std::count(page.begin(), page.end(), c)); };
    // The run-length layer's rows in one of its frames' colours (but where sprites lie over
    // them), both frames shown in turn.
    EXPECT_GT(pixels_in(synthetic::kMode5LayerColours[0]) + pixels_in(synthetic::kMode5LayerColours[1]),
              320 * synthetic::kMode5LayerRowCount * 9 / 10);
    EXPECT_EQ(layer_colours, (std::set<u16>{synthetic::kMode5LayerColours[0], synthetic::kMode5LayerColours[1]}));
    // The row copy's rows and the column layer's opaque rows, but where the fighters stand.
    EXPECT_GT(pixels_in(synthetic::kMode5RowColour), 320 * synthetic::kMode5CopiedRows * 9 / 10);
    EXPECT_EQ(page[320 * synthetic::kMode5CopyAt], synthetic::kMode5RowColour);
    const u32 opaque = synthetic::kMode5ColumnRowCount - synthetic::kMode5ColumnOpaque - 1;
    EXPECT_GT(pixels_in(synthetic::kMode5ColumnColour), 320 * opaque * 8 / 10);
    EXPECT_EQ(page[320 * (synthetic::kMode5ColumnAt + synthetic::kMode5ColumnRowCount - 1)], synthetic::kMode5ColumnColour);
    EXPECT_NE(page[320 * (synthetic::kMode5ColumnAt + synthetic::kMode5ColumnOpaque)], synthetic::kMode5ColumnColour);
    // The sprite entry has moved left from its start.
    const u32 entry = word(run, kMode5SpriteList + 4);
    EXPECT_NE(static_cast<u16>(word(run, entry)), 4 * synthetic::kMode5EntryAt[0]);
    // The scene objects, set up in the key-point mode, have closed in on the first key point and
    // are drawn; in mode 20 their layer does not run, and they stay at their start, unseen.
    const u32 list = word(run, kSpriteListPointer);
    EXPECT_EQ(list, kSpriteObjectListKeys);
    for (u32 i = 0; i < synthetic::kSpriteObjects; ++i) {
      const s32 x = static_cast<s32>(word(run, word(run, list + 4 + 4 * i)));
      const s32 start = synthetic::kSpriteObjectStart[i][0], key = synthetic::kSpriteKeys[0][0];
      if (mode == 5) {
        EXPECT_LT(std::abs(x - key), std::abs(start - key) / 8);
      } else {
        EXPECT_EQ(x, start);
      }
    }
    if (mode == 5) {
      EXPECT_GT(pixels_in(synthetic::kSpriteObjectColour), 0u);
    } else {
      EXPECT_EQ(pixels_in(synthetic::kSpriteObjectColour), 0u);
    }
  }
}
