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
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/game_set.h"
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

u32 word(const WholeRun& run, u32 address) { return read_le<u32>(run.ctx.dram.data() + (address & 0x7fffff)); }
u8 byte(const WholeRun& run, u32 address) { return run.ctx.dram[address & 0x7fffff]; }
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
      const FightRun f(300, std::move(files));
      EXPECT_FALSE(f.end.returned);
      if (!f.end.fault && f.run.entered(kFrameLoop) && !f.run.entered(kNameEntryGridDraw)) {
        EXPECT_EQ(f.end.frames, *f.run.entered(kFrameLoop) + 300);
      }
    }
  }
}

}  // namespace
