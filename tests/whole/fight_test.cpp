// The fight on the synthetic game set, from power-on: a coin, a start and a choice lead to the
// fight, where player 1 (through the front-end's input mapping) walks up to the computer's
// fighter and lands the move of button 0; the round runs until its timer is up, the round is
// decided and the game goes on to the screens after the fight. A case makes one run and checks
// what it saw at chosen frames, counted from the frame at which the fight's frame loop starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/record.h"
#include "gen/vars/scene.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/scene_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

using synthetic::kFightBackTo;
using synthetic::kFightPress;
using synthetic::kFightPressEvery;
using synthetic::kFightWalkTo;
constexpr u32 kFrameLoop = synthetic::kFightFrameLoop;
using synthetic::kNameEntryGridDraw;

constexpr u32 kFullVitality = 30720;
// Frames of the fight at which the fighter that the third hit knocked out lies in its fall, and
// at which its knock-out command has given it its second bar.
constexpr u64 kKnockedDown = 215;
constexpr u64 kBackOnItsFeet = 240;
// The hit's loss of vitality: the descriptor's damage in 8.8 plus a quarter, through the factor
// 1.0 of equal vitality and the combo scale 1.0, kept in whole units of 256.
constexpr u32 kHitLoss = ((synthetic::kHitDamage * 256 * 5 / 4) * 256 >> 16) * 256;

u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }
u8 byte(const WholeRun& run, u32 address) { return test::guest_read<u8>(run.ctx, address); }
u32 fighter(const WholeRun& run, u32 index, u32 field) { return word(run, kObjectRecords + 256 * index + field); }
u16 vitality(const WholeRun& run, u32 index) { return static_cast<u16>(fighter(run, index, kRecVitality)); }
u8 frame_of(const WholeRun& run, u32 index) { return byte(run, kObjectRecords + 256 * index + kRecFrame); }

// What a frame of the fight showed and held.
struct Seen {
  std::array<u32, 2> x{};
  std::array<u16, 2> vitality{};
  std::array<u8, 2> frame{};
  std::array<u8, 2> second_bar{};
  u8 move = 0;  // player 1's animation id (+52)
  u32 timer = 0;
  u32 camera_yaw = 0;  // the camera path's turn of the 3D scene
  std::vector<u16> page;
  std::vector<u16> sound;  // the last command words the sound board took
};

class FightRun {
 public:
  // Runs until `fight_frames` frames of the fight have passed or the screens after it start.
  explicit FightRun(u64 fight_frames, GameFiles files = synthetic::game_files()) : run(std::move(files)) {
    run.watch(kFrameLoop);
    run.watch(kNameEntryGridDraw, true);
    run.keys = [this](u64 frame) { return synthetic::fight_keys(frame, run.entered(kFrameLoop)); };
    run.on_frame = [this, fight_frames](WholeRun& r, u64 frame) {
      if (const auto start = r.entered(kFrameLoop)) {
        const u64 f = frame - *start;
        if (std::find(kSeenAt.begin(), kSeenAt.end(), f) != kSeenAt.end()) seen[f] = see(r);
        if (!decided && byte(r, kRoundEndState) != 0) decided = f;
        if (!timer_up && word(r, kRoundTimer) == 0) timer_up = f;
        if (f >= fight_frames) return false;
      }
      return true;
    };
    end = run.run(~u64{0});
  }

  // The frames of the fight whose state the tests read: standing, the displays drawn, walked,
  // before the move, its wind-up, the three hits taken, the knocked-out fighter down and then
  // back on its second bar, walked back, approached, the timer later on.
  static constexpr std::array<u64, 13> kSeenAt = {10,
                                                  60,
                                                  kFightWalkTo,
                                                  kFightPress - 1,
                                                  kFightPress + 2,
                                                  kFightPress + 10,
                                                  kFightPress + kFightPressEvery + 10,
                                                  kFightPress + 2 * kFightPressEvery + 10,
                                                  kKnockedDown,
                                                  kBackOnItsFeet,
                                                  kFightBackTo,
                                                  kFightBackTo + 60,
                                                  1500};

  static Seen see(WholeRun& r) {
    Seen s;
    for (u32 i = 0; i < 2; ++i) {
      s.x[i] = fighter(r, i, kRecX);
      s.vitality[i] = vitality(r, i);
      s.frame[i] = frame_of(r, i);
      s.second_bar[i] = byte(r, kObjectRecords + 256 * i + kRecSecondBar);
    }
    s.move = byte(r, kObjectRecords + kRecEntryWord);
    s.timer = word(r, kRoundTimer);
    s.camera_yaw = word(r, kCameraPathYaw);
    s.page = r.displayed_page();
    s.sound = r.sound_words();
    return s;
  }

  WholeRun run;
  WholeRun::End end;
  std::map<u64, Seen> seen;
  std::optional<u64> decided, timer_up;
};

const Seen& at(const FightRun& f, u64 frame) {
  const auto it = f.seen.find(frame);
  if (it == f.seen.end()) throw std::logic_error("frame not seen");
  return it->second;
}

// The commands (two words each, high byte first) that the sound board took after `before`: `after`
// holds the last words it took, which may have dropped some of `before`'s first.
std::vector<u16> commands_between(const std::vector<u16>& before, const std::vector<u16>& after) {
  for (std::size_t drop = 0; drop <= before.size(); ++drop) {
    const std::size_t kept = before.size() - drop;
    if (kept <= after.size() && std::equal(before.begin() + drop, before.end(), after.begin())) {
      std::vector<u16> out;
      for (std::size_t i = kept; i + 1 < after.size(); i += 2)
        out.push_back(static_cast<u16>(after[i] << 8 | after[i + 1]));
      return out;
    }
  }
  return {};
}

// A run on spoilt data ended in a guest fault, or ran all `frames` frames of the fight (or reached
// the screens after it); the guest code never returned to the host.
void expect_fault_or_running(const FightRun& f, u64 frames) {
  EXPECT_FALSE(f.end.returned);
  if (!f.end.fault && f.run.entered(kFrameLoop) && !f.run.entered(kNameEntryGridDraw)) {
    EXPECT_EQ(f.end.frames, *f.run.entered(kFrameLoop) + frames);
  }
}

// The timer's two digits (tens left, units right) in the timer digits' colours.
u16 tens_pixel(const Seen& s) { return s.page[320 * 22 + 157]; }
u16 units_pixel(const Seen& s) { return s.page[320 * 22 + 167]; }

// The first 1,500 frames of the fight: both fighters stand; right held, player 1 walks up to the
// computer's fighter; the button starts the move, whose attack lands: the vitality drops by the
// hit's damage, the energy bar shows it and the sound board takes the hit's sounds; two more hits
// knock player 2 out of its first bar and it gets up on its second; player 1 walks back and the
// computer's fighter follows; the round timer counts down in its two digits.
TEST(WholeGame, AFightStandsWalksHitsAndCountsItsTime) {
  const FightRun f(1500);
  ASSERT_FALSE(f.end.fault) << std::hex << f.end.fault->pc << " " << f.end.fault->address;
  ASSERT_TRUE(f.run.entered(kFrameLoop));
  ASSERT_EQ(f.seen.size(), FightRun::kSeenAt.size());

  const Seen& standing = at(f, 10);
  // Both fighters of the set-up, player 2 driven by the computer.
  EXPECT_EQ(standing.x[0], synthetic::kFighterStartX[0]);
  EXPECT_EQ(standing.x[1], synthetic::kFighterStartX[1]);
  EXPECT_NE(byte(f.run, kPlayer2Drive), 0);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(standing.vitality[i], kFullVitality);
    EXPECT_GE(standing.frame[i], synthetic::kFrameStand);
    EXPECT_LE(standing.frame[i], synthetic::kFrameStand + 1);
  }

  // Right held: player 1 walks towards player 2 in the walk frames; player 2 stands.
  const Seen& walked = at(f, kFightWalkTo);
  EXPECT_GT(walked.x[0], standing.x[0] + (20u << 8));
  EXPECT_EQ(walked.x[1], standing.x[1]);
  EXPECT_GE(walked.frame[0], synthetic::kFrameWalk);
  EXPECT_LE(walked.frame[0], synthetic::kFrameWalk + 3);

  // The button starts the move: its animation, in its wind-up frame.
  const Seen& wind_up = at(f, kFightPress + 2);
  EXPECT_EQ(wind_up.move, synthetic::kMoveAnimation);
  EXPECT_EQ(wind_up.frame[0], synthetic::kFrameAttack);
  EXPECT_EQ(wind_up.x[0], walked.x[0]);
  EXPECT_EQ(wind_up.vitality[1], kFullVitality);

  // The blow lands: player 2 takes the hit's damage and its hit frame.
  const Seen& hit = at(f, kFightPress + 10);
  EXPECT_EQ(hit.vitality[1], kFullVitality - kHitLoss);
  EXPECT_EQ(hit.vitality[0], kFullVitality);
  EXPECT_EQ(hit.frame[1], synthetic::kFrameHit);
  // Player 2's energy bar (x 176 to 295 in row 7) lost its right part: the pixels past the
  // remaining vitality show the empty bar, the background darkened by half; player 1's bar is
  // whole.
  const u32 filled = 176 + 120 * (kFullVitality - kHitLoss) / kFullVitality;
  const u16 empty = (synthetic::background_colour(7) & 0x7bde) >> 1;
  EXPECT_NE(wind_up.page[320 * 7 + 290], empty);
  EXPECT_EQ(hit.page[320 * 7 + 290], empty);
  EXPECT_NE(hit.page[320 * 7 + filled - 4], empty);
  EXPECT_EQ(hit.page[320 * 7 + 100], wind_up.page[320 * 7 + 100]);
  // The sounds: the move's wind-up for player 1, then the hit's two, the hit fighter's group for
  // player 2 (plus 2000) and the attacker's group for player 1.
  const std::vector<u16> expected = {synthetic::kAttackSound, synthetic::kHitSound + 2000, synthetic::kStrikeSound};
  EXPECT_EQ(commands_between(at(f, kFightPress - 1).sound, hit.sound), expected);

  // Two more hits empty player 2's first bar: it falls, and its knock-out command gives it the
  // second bar, full.
  EXPECT_EQ(at(f, kFightPress + kFightPressEvery + 10).vitality[1], kFullVitality - 2 * kHitLoss);
  const Seen& third = at(f, kFightPress + 2 * kFightPressEvery + 10);
  EXPECT_EQ(third.vitality[1], 0u);
  EXPECT_EQ(third.frame[1], synthetic::kFrameHit);
  const Seen& down = at(f, kKnockedDown);
  EXPECT_EQ(down.frame[1], synthetic::kFrameFall + 1);
  EXPECT_EQ(down.vitality[1], 0u);
  EXPECT_EQ(down.second_bar[1], 0u);
  const Seen& up = at(f, kBackOnItsFeet);
  EXPECT_EQ(up.vitality[1], kFullVitality);
  EXPECT_EQ(up.second_bar[1], 1u);
  EXPECT_EQ(up.second_bar[0], 0u);
  EXPECT_EQ(up.vitality[0], kFullVitality);

  // Left held: player 1 walks back; the computer's fighter walks up to it.
  const Seen& back = at(f, kFightBackTo);
  const Seen& approached = at(f, kFightBackTo + 60);
  EXPECT_LT(back.x[0] + (100u << 8), hit.x[0]);
  EXPECT_LT(approached.x[1] + (40u << 8), back.x[1]);
  EXPECT_EQ(approached.x[0], back.x[0]);

  // The timer's bytes: frames of the unit, then the units and tens digits; both digits of 99 in
  // one colour, later the tens digit in another.
  const Seen& later = at(f, 1500);
  const Seen& drawn = at(f, 60);
  EXPECT_EQ(standing.timer >> 8, 0x0909u);
  EXPECT_LT(later.timer >> 16, 9u);
  EXPECT_GT(later.timer >> 16, 0u);
  EXPECT_EQ(tens_pixel(drawn), units_pixel(drawn));
  EXPECT_NE(tens_pixel(drawn), drawn.page[320 * 40 + 157]);
  EXPECT_NE(tens_pixel(later), tens_pixel(drawn));
  EXPECT_FALSE(f.timer_up);
  EXPECT_FALSE(f.decided);
}

// The round runs until its timer is up: the fighter comparison decides it for player 1, who has
// more vitality left, the result block ends the match and the game goes on to the screens after
// the fight; the run stops as the name-entry panel is about to be drawn.
TEST(WholeGame, TheRoundEndsAtTimeUpAndTheGameGoesOnToTheScreensAfterIt) {
  const FightRun f(6000);
  ASSERT_FALSE(f.end.fault) << std::hex << f.end.fault->pc << " " << f.end.fault->address;
  ASSERT_TRUE(f.run.entered(kNameEntryGridDraw));
  ASSERT_TRUE(f.timer_up);
  ASSERT_TRUE(f.decided);
  // 99 units of 70 frames and the first unit's 192, two logic steps a frame, after the round's
  // opening.
  EXPECT_GT(*f.timer_up, (99u * 70 + 192) / 2);
  EXPECT_LT(*f.timer_up, (99u * 70 + 192) / 2 + 120);
  EXPECT_GE(*f.decided, *f.timer_up);
  EXPECT_LT(*f.decided, *f.timer_up + 10);
  // The result block's code: player 1 won.
  EXPECT_EQ(word(f.run, kMatchResultWords), 1u);
  EXPECT_GT(*f.run.entered(kNameEntryGridDraw), *f.run.entered(kFrameLoop) + *f.decided);
}

// Random bytes in the fighter's character block on the disk, in the arena's background package,
// and in the fight's tables, scripts and programs: the fight ends in a guest fault or keeps
// running, and the host is never harmed.
TEST(WholeGame, RandomFighterDataEndsInAFaultOrKeepsRunning) {
  enum class Spoilt { kCharacterBlock, kBackground, kTables };
  const synthetic::GuestRange tables = synthetic::fight_data_range();
  const auto spoil_sectors = [](std::vector<u8>& disk, u32 lba, u32 sectors, std::mt19937& random) {
    for (std::size_t i = std::size_t{lba} * 512; i < (std::size_t{lba} + sectors) * 512; ++i) {
      disk[i] = static_cast<u8>(random());
    }
  };
  for (const u32 seed : {1u, 2u}) {
    for (const Spoilt spoilt : {Spoilt::kCharacterBlock, Spoilt::kBackground, Spoilt::kTables}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " spoilt " << static_cast<int>(spoilt));
      std::mt19937 random(seed);
      GameFiles files = synthetic::game_files();
      if (spoilt == Spoilt::kCharacterBlock) {
        spoil_sectors(files.disk_image, synthetic::kCharacterBlockLba, synthetic::character_block_sectors(), random);
      } else if (spoilt == Spoilt::kBackground) {
        spoil_sectors(files.disk_image, synthetic::kBackgroundLba, synthetic::background_package_sectors(), random);
      } else {
        synthetic::ProgramImage image = synthetic::program_image();
        for (u32 a = tables.begin; a < tables.end; ++a) image.put8(a, static_cast<u8>(random()));
        files.boot_rom = synthetic::boot_rom(image);
      }
      expect_fault_or_running(FightRun(300, std::move(files)), 300);
    }
  }
}

// The pixels of a page in colour c.
u32 pixels_in(const std::vector<u16>& page, u16 c) { return static_cast<u32>(std::count(page.begin(), page.end(), c)); }

// The fight in the 3D arena (game mode 6, arena 6): the scene's backdrop band fills the screen,
// its camera path turns the view and closes in, so that more and more of the platform and its
// wall (its colour running through its colour table's shades) come into it, and the fighters are drawn at the scene's marker in their
// colours; player 1 walks up and its blow lands as in the picture arena.
TEST(WholeGame, AFightInTheSceneDrawsItsArenaAndMovesItsCamera) {
  const FightRun f(200, synthetic::game_files(synthetic::Arena::kScene));
  ASSERT_FALSE(f.end.fault) << std::hex << f.end.fault->pc << " " << f.end.fault->address;
  ASSERT_TRUE(f.run.entered(kFrameLoop));
  EXPECT_EQ(byte(f.run, kGameMode), 6u);
  EXPECT_EQ(byte(f.run, kArenaNumber), synthetic::kSceneArena);
  EXPECT_EQ(word(f.run, kSceneSpritesFlag), 1u);  // the last frame reached the marker

  const Seen& standing = at(f, 10);
  const Seen& drawn = at(f, 60);
  const Seen& turned = at(f, kFightPress + 10);
  EXPECT_EQ(standing.x[0], static_cast<u32>(synthetic::kSceneFighterStartX[0]));
  EXPECT_EQ(standing.x[1], static_cast<u32>(synthetic::kSceneFighterStartX[1]));
  EXPECT_GT(static_cast<s32>(turned.x[0]), synthetic::kSceneFighterStartX[0] + (20 << 8));
  EXPECT_EQ(turned.vitality[1], kFullVitality - kHitLoss);

  // The camera path turns the view by its steps from its delay on, then comes to rest past them.
  constexpr u32 kStep = synthetic::kScenePathStep;
  EXPECT_EQ(standing.camera_yaw, (10 - synthetic::kScenePathDelay - 1) * kStep);
  EXPECT_EQ(drawn.camera_yaw, (60 - synthetic::kScenePathDelay - 1) * kStep);
  EXPECT_GE(turned.camera_yaw, synthetic::kScenePathSteps * kStep);
  EXPECT_EQ(f.seen.rbegin()->second.camera_yaw, turned.camera_yaw);
  // The backdrop's band behind everything; the scene's faces cover more of it as the view turns.
  EXPECT_GT(pixels_in(standing.page, synthetic::kSceneBand), 320u * 200);
  // The wall's shades: its colour table's entries, from one edge to the other.
  const auto wall_pixels = [](const Seen& s) {
    u32 n = 0;
    for (u32 k = 0; k < synthetic::kWallShades; ++k) n += pixels_in(s.page, synthetic::wall_shade(k));
    return n;
  };
  u32 shades_seen = 0;
  for (u32 k = 0; k < synthetic::kWallShades; ++k) shades_seen += pixels_in(at(f, kFightPress + 10).page, synthetic::wall_shade(k)) > 0;
  EXPECT_GE(shades_seen, 10u);  // the part of the wall in view
  const auto scene_pixels = [&wall_pixels](const Seen& s) {
    return pixels_in(s.page, synthetic::kPlatformColour) + wall_pixels(s);
  };
  EXPECT_GT(wall_pixels(standing), 50u);
  EXPECT_GT(pixels_in(standing.page, synthetic::kPlatformColour), 50u);
  EXPECT_LT(scene_pixels(standing), 320u * 10);
  EXPECT_GT(scene_pixels(turned), 320u * 60);
  EXPECT_LT(pixels_in(turned.page, synthetic::kSceneBand), pixels_in(standing.page, synthetic::kSceneBand));
  // The scaled bitmap in front of the wall: reduced below its size while the camera is far off,
  // magnified several times when it has closed in.
  constexpr u32 kBitmapPixels = synthetic::kSceneBitmapSize * synthetic::kSceneBitmapSize;
  EXPECT_GT(pixels_in(standing.page, synthetic::kSceneBitmapColour), 0u);
  EXPECT_LT(pixels_in(standing.page, synthetic::kSceneBitmapColour), kBitmapPixels);
  EXPECT_GT(pixels_in(turned.page, synthetic::kSceneBitmapColour), 8 * kBitmapPixels);
  // The panorama's sprite over the backdrop's band, whole while the view has not turned far.
  constexpr u32 kPanoramaPixels = synthetic::kPanoramaSize * synthetic::kPanoramaSize;
  EXPECT_EQ(pixels_in(standing.page, synthetic::kScenePanoramaColour), kPanoramaPixels);
  // Its strip added onto the band (what the scene's models leave of it).
  constexpr u32 kStripPixels = synthetic::kStripSize[0] * synthetic::kStripSize[1];
  const u32 strip_seen = pixels_in(standing.page, synthetic::kSceneBand + synthetic::kStripAdd);
  EXPECT_GT(strip_seen, kStripPixels / 2);
  EXPECT_LE(strip_seen, kStripPixels);
  // The flashing sprite has shown once: its latch is set and the flash it fired has run out.
  EXPECT_EQ(word(f.run, kPanoramaFlashLatch), 10u);
  EXPECT_EQ(word(f.run, kScreenFlashCounter), 0u);
  // The scenery updates: the patch shows one of its frames over its whole rectangle, the inset
  // its 58 by 39 blends of the page (black only where the page is: the backdrop covers it, but
  // the cycling floor strip's triangles both halve the pixels of their shared edge).
  const auto scenery = [&f](u32 x, u32 y) {
    return static_cast<u16>(word(f.run, synthetic::kSceneryPicture + y * synthetic::kSceneryRow + 2 * (x & ~1u)) >> (16 * (x & 1)));
  };
  const u16 patch = scenery(synthetic::kPatchAt[0], synthetic::kPatchAt[1]);
  EXPECT_TRUE(patch == synthetic::kPatchColours[0] || patch == synthetic::kPatchColours[1]) << std::hex << patch;
  for (u32 y = 0; y < synthetic::kPatchSize[1]; ++y) {
    for (u32 x = 0; x < synthetic::kPatchSize[0]; ++x) EXPECT_EQ(scenery(synthetic::kPatchAt[0] + x, synthetic::kPatchAt[1] + y), patch);
  }
  EXPECT_EQ(scenery(synthetic::kPatchAt[0] + synthetic::kPatchSize[0], synthetic::kPatchAt[1]), 0u);
  u32 inset_written = 0, beside = 0;
  for (u32 y = 0; y < 40; ++y) {
    for (u32 x = 0; x < 59; ++x) {
      const bool written = scenery(synthetic::kInsetAt[0] + x, synthetic::kInsetAt[1] + y) != 0;
      (x == 58 || y == 39 ? beside : inset_written) += written;
    }
  }
  EXPECT_GE(inset_written, 58u * 39 * 97 / 100);  // the blends of the drawn page
  EXPECT_EQ(beside, 0u);
  // Both fighters in their colours, far off in the view at first and larger as the camera closes
  // in: player 1 in colour block kFighterColourBlock (column 0), player 2, in the column that the
  // computer's choice gave it (column 0 too), in its hit colour after the blow.
  const auto pixels_of_player2 = [](const Seen& s, u8 index) {
    u32 n = 0;
    for (u32 column = 0; column < 11; ++column) {
      n += pixels_in(s.page, synthetic::block_colour(synthetic::kFighterColourBlock + column, index));
    }
    return n;
  };
  const u16 player1 = synthetic::block_colour(synthetic::kFighterColourBlock, synthetic::kFighterColour);
  EXPECT_GT(pixels_in(drawn.page, player1), 40u);
  EXPECT_GT(pixels_of_player2(drawn, synthetic::kFighterColour), 40u);
  EXPECT_GT(pixels_in(turned.page, player1), 1000u);
  EXPECT_GT(pixels_of_player2(turned, synthetic::kHitColour), 200u);
}

// Random bytes in the scene's data (description, points, models, layers, camera path): the fight
// ends in a guest fault or keeps running.
TEST(WholeGame, RandomSceneDataEndsInAFaultOrKeepsRunning) {
  const synthetic::GuestRange scene = synthetic::scene_data_range();
  for (const u32 seed : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    GameFiles files = synthetic::game_files(synthetic::Arena::kScene);
    synthetic::ProgramImage image = synthetic::program_image(synthetic::Arena::kScene);
    for (u32 a = scene.begin; a < scene.end; ++a) image.put8(a, static_cast<u8>(random()));
    files.boot_rom = synthetic::boot_rom(image);
    expect_fault_or_running(FightRun(300, std::move(files)), 300);
  }
}

}  // namespace
