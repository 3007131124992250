// The fighter's animation scripts as the whole game plays them: in one fight player 1 plays the
// feint, the rest and the finisher of fighter_moves.h, and the tests read off the game what
// their commands did: fields of both fighters, the sounds the sound board took, the shake of the
// background, the borrowed identity and its return, the default script, the placing, the
// darkening on the page, the bonus, the animation-table entries, the flight and the round's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/fighter_moves.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using namespace vt::synthetic;

// Frames of the fight at which player 1 presses the moves' buttons (for three frames each), and
// the last frame run (the round has ended by then).
constexpr u64 kFeintAt = 100, kRestAt = 170, kFinisherAt = 220, kLastFrame = 300;
constexpr u64 kPressFrames = 3;
// The stick held away from the other fighter from the frame after the finisher's press.
constexpr u64 kHoldAwayFrames = 12;
// A pixel of the sky, away from the fighters and the displays.
constexpr u32 kSkyX = 3, kSkyY = 100;

u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }
u16 half(const WholeRun& run, u32 address) { return test::guest_read<u16>(run.ctx, address); }
u8 byte(const WholeRun& run, u32 address) { return test::guest_read<u8>(run.ctx, address); }

// What one frame of the fight held: both fighters' records and the game-wide bytes the moves
// write.
struct Frame {
  std::vector<u8> records;
  u32 stand = 0;  // the fighters' default script
  u8 shake_list = 0, contact_suspend = 0, fight_mark = 0, cue_odds = 0, popup_time = 0, popup_kind = 0;
  s8 shake = 0;
  u8 round_end = 0, flight = 0, flight_record = 0;
  u16 countdown = 0;
  s32 direction_x = 0;
  u16 sky = 0;
  std::vector<u16> sound;

  u8 b(u32 index, u32 field) const { return records[256 * index + field]; }
  u32 w(u32 index, u32 field) const { return read_le<u32>(records.data() + 256 * index + field); }
  s32 sw(u32 index, u32 field) const { return static_cast<s32>(w(index, field)); }
  // Whether fighter `index` plays its default script (the item behind one of its two pairs).
  bool standing(u32 index) const { return w(index, kRecScript) == stand + 2 || w(index, kRecScript) == stand + 4; }
};

class MovesRun {
 public:
  MovesRun() : run(game_files()) {
    run.watch(kFightFrameLoop);
    run.keys = [this](u64 frame) {
      const std::optional<u64> start = run.entered(kFightFrameLoop);
      std::vector<u32> held = fight_keys(frame, std::nullopt);
      if (!start || frame < *start) return held;
      const u64 f = frame - *start;
      for (const auto& [at, key] : {std::pair{kFeintAt, kFeintKey}, {kRestAt, kRestKey}, {kFinisherAt, kFinisherKey}}) {
        if (f >= at && f < at + kPressFrames) held.push_back(key);
      }
      if (f > kFinisherAt && f <= kFinisherAt + kHoldAwayFrames) held.push_back(kLeftKey);
      return held;
    };
    run.on_frame = [this](WholeRun& r, u64 frame) {
      const std::optional<u64> start = r.entered(kFightFrameLoop);
      if (!start) return true;
      const u64 f = frame - *start;
      if (f + 1 >= kFeintAt) frames[f] = see(r);
      return f < kLastFrame;
    };
    end = run.run(~u64{0});
  }

  static Frame see(WholeRun& r) {
    Frame s;
    const u8* records = test::guest_bytes(r.ctx, kObjectRecords, 2 * kObjectRecordSize);
    s.records.assign(records, records + 2 * kObjectRecordSize);
    s.stand = word(r, word(r, kDefaultScriptLists + 4 * kFightCharacter) + 4);
    s.shake_list = byte(r, kShakeList);
    s.shake = static_cast<s8>(byte(r, kShakeValue));
    s.contact_suspend = byte(r, kContactSuspendFlag);
    s.fight_mark = byte(r, kFightMarkByte);
    s.cue_odds = byte(r, kCueOddsTable + kFeintCue);
    s.popup_time = byte(r, kComboPopups);
    s.popup_kind = byte(r, kComboPopups + 1);
    s.round_end = byte(r, kRoundEndState);
    s.flight = byte(r, kFlightRunning);
    s.flight_record = byte(r, kFlightRecord);
    s.countdown = half(r, kFightCountdown);
    s.direction_x = static_cast<s32>(word(r, kDirectionX));
    s.sky = r.displayed_page()[320 * kSkyY + kSkyX];
    s.sound = r.sound_words();
    return s;
  }

  const Frame& at(u64 f) const { return frames.at(f); }
  // The first frame from `from` on whose state satisfies `test`.
  std::optional<u64> first(u64 from, const std::function<bool(const Frame&)>& test) const {
    for (auto it = frames.lower_bound(from); it != frames.end(); ++it) {
      if (test(it->second)) return it->first;
    }
    return std::nullopt;
  }

  WholeRun run;
  WholeRun::End end;
  std::map<u64, Frame> frames;
};

// The sound board's command words of `ids`, each sent high byte first.
std::vector<u16> command_words(std::initializer_list<u16> ids) {
  std::vector<u16> out;
  for (const u16 id : ids) out.insert(out.end(), {static_cast<u16>(id >> 8), static_cast<u16>(id & 0xff)});
  return out;
}
bool holds(const std::vector<u16>& words, const std::vector<u16>& run) {
  return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

// The frame at which the feint's first run wrote its fields (its draw mode 96 is on).
std::optional<u64> feint_run(const MovesRun& m) {
  return m.first(kFeintAt, [](const Frame& s) { return s.b(0, kRecDrawMode) == 96; });
}

// The feint's first run writes its own fields and the other fighter's, marks and cues the other
// fighter and leaves a jump pending; its hold puts the contact pass back.
void feint_fields(const MovesRun& m, u64 f) {
  EXPECT_LE(f, kFeintAt + 4);
  const Frame& s = m.at(f);
  // The branch script and the pending jump both name the hold's frame pair, the one shown.
  EXPECT_NE(s.w(0, kRecBranchScript), 0u);
  EXPECT_EQ(s.w(0, kRecBranchScript), s.w(0, kRecScript) - 2);
  EXPECT_EQ(s.w(0, kRecPendingScript), s.w(0, kRecBranchScript));
  // The hit parameters, counted down by the fighters' handler from the values written.
  EXPECT_GT(s.b(0, kRecHitParameter), 0);
  EXPECT_LE(s.b(0, kRecHitParameter), kFeintHitParameter);
  EXPECT_GT(s.b(1, kRecHitParameter), 0);
  EXPECT_LE(s.b(1, kRecHitParameter), kOtherHitParameter);
  EXPECT_LT(m.at(f + 4).b(0, kRecHitParameter), s.b(0, kRecHitParameter));
  // Its own buttons kept to the six attack buttons, the other fighter's none.
  EXPECT_EQ(s.w(0, kRecButtonMask) & 0xffff, 63u);
  EXPECT_EQ(s.w(1, kRecButtonMask) & 0xffff, 0u);
  EXPECT_EQ(s.contact_suspend, 1);
  EXPECT_EQ(s.fight_mark, 1);
  // The mark: the other fighter linked to record 0 (index + 1), the operand's low nibble as its
  // follow-up and its high nibble as the link's countdown, 2 x 8 + 10, counting down.
  EXPECT_EQ(s.b(1, kRecLink), 1);
  EXPECT_EQ(s.b(1, kRecLink2), 1);
  EXPECT_EQ(s.b(1, kRecFollowUpIndex), kMarkOperand & 15);
  EXPECT_GT(s.b(1, kRecLinkCountdown), 0);
  EXPECT_LE(s.b(1, kRecLinkCountdown), (kMarkOperand >> 4) * 8 + 10);
  // The cue's odds rise by an eighth of what is left, plus 4.
  const u32 odds = m.at(kFeintAt - 1).cue_odds;
  EXPECT_EQ(s.cue_odds, std::min(255u, odds + ((256 - odds) >> 3) + 4));
  // The hold's run: draw mode and contact pass back to 0.
  const auto hold = m.first(f, [](const Frame& t) { return t.b(0, kRecDrawMode) == 0; });
  ASSERT_TRUE(hold);
  EXPECT_EQ(m.at(*hold).contact_suspend, 0);
}

// The feint's sound commands reach the sound board in the order of the script: the plain one, the
// held-off one, the block-start pair (its blockable variant while no block runs), the strike
// group for player 1 and for player 2, and the other fighter's hit group for player 2.
void feint_sounds(const MovesRun& m, u64 f) {
  const std::vector<u16> sent =
      command_words({kFeintSound, kHeldOffSound, static_cast<u16>(kBlockSound + 4000), kBlockSound, kStrikeSound,
                     static_cast<u16>(kStrikeSound + 2000), static_cast<u16>(kHitSound + 2000)});
  EXPECT_FALSE(holds(m.at(kFeintAt - 1).sound, sent));
  EXPECT_TRUE(holds(m.at(f + 2).sound, sent));
}

// The feint's shake moves the background's start line up and down by its lines, then ends.
void feint_shake(const MovesRun& m, u64 f) {
  bool up = false, down = false;
  for (u64 n = f; n < f + 12; ++n) {
    up |= m.at(n).shake == kShakeLines;
    down |= m.at(n).shake == -kShakeLines;
  }
  EXPECT_TRUE(up);
  EXPECT_TRUE(down);
  EXPECT_EQ(m.at(f + 20).shake_list, 0);
  EXPECT_EQ(m.at(f + 20).shake, 0);
}

// The borrowed identity takes the other fighter's colour byte with bit 7 and queues the rest;
// the rest gives the fighter's own identity back and starts itself again, and then hands the
// fighter to its default script with all its buttons.
void borrowed_identity(const MovesRun& m, u64 f) {
  const auto taken = m.first(f, [](const Frame& s) { return s.b(0, kRecCharacterChange) != 0; });
  ASSERT_TRUE(taken);
  const Frame& t = m.at(*taken);
  EXPECT_EQ(t.b(0, kRecCharacterChange), kFightCharacter);
  EXPECT_EQ(t.b(0, kRecColourTable), t.b(1, kRecColourTable) | 0x80);
  EXPECT_EQ(t.b(0, kRecSavedColourTable), m.at(kFeintAt - 1).b(0, kRecColourTable));
  EXPECT_EQ(t.b(0, kRecQueuedMove), kRestMove);
  // The next frame plays the queued rest.
  EXPECT_EQ(m.at(*taken + 1).b(0, kRecLastMove), kRestMove);
  EXPECT_EQ(m.at(*taken + 1).b(0, kRecQueuedMove), 0);
  const auto back = m.first(*taken, [](const Frame& s) { return s.b(0, kRecCharacterChange) == 0; });
  ASSERT_TRUE(back);
  EXPECT_EQ(m.at(*back).b(0, kRecColourTable), m.at(kFeintAt - 1).b(0, kRecColourTable));
  EXPECT_EQ(m.at(*back).b(0, kRecLastMove), kRestMove);
  const auto standing = m.first(*back, [](const Frame& s) { return s.standing(0); });
  ASSERT_TRUE(standing);
  EXPECT_LE(*standing, *back + 8);
  EXPECT_EQ(m.at(*standing).w(0, kRecButtonMask) & 0xffff, 0xffu);
  EXPECT_EQ(m.at(*standing).b(0, kRecState), kFightCharacter);
}

// The rest pressed alone: a few frames of its own script, then the default script.
void rest(const MovesRun& m) {
  const auto resting = m.first(kRestAt, [](const Frame& s) { return s.b(0, kRecLastMove) == kRestMove && !s.standing(0); });
  ASSERT_TRUE(resting);
  EXPECT_LE(*resting, kRestAt + 3);
  const auto standing = m.first(*resting, [](const Frame& s) { return s.standing(0); });
  ASSERT_TRUE(standing);
  EXPECT_LE(*standing, *resting + 8);
  EXPECT_EQ(m.at(*standing).b(0, kRecCharacterChange), 0);
  EXPECT_EQ(m.at(*standing).w(0, kRecButtonMask) & 0xffff, 0xffu);
}

// The finisher's opening lasts while the stick points away from the other fighter; its first
// run places the fighter by the other fighter on its own side, adds the bonus with its pop-up,
// starts both animation-table entries and darkens the sky; its hold ends the darkening, flies
// the other fighter and ends the round.
void finisher(const MovesRun& m) {
  const s32 score = m.at(kFinisherAt - 1).sw(0, kRecScore);
  const auto f = m.first(kFinisherAt, [score](const Frame& s) { return s.sw(0, kRecScore) == score + 50000; });
  ASSERT_TRUE(f);
  EXPECT_GE(*f, kFinisherAt + kHoldAwayFrames);
  EXPECT_LE(*f, kFinisherAt + kHoldAwayFrames + 4);
  EXPECT_EQ(m.at(*f - 2).b(0, kRecLastMove), kFinisherMove);
  const Frame& s = m.at(*f);
  // Placed the operand plus the contact width from the other fighter along the direction to it.
  const s32 distance = kFinisherDistance + kContactWidth;
  EXPECT_EQ(s.sw(0, kRecX), s.sw(1, kRecX) - distance * s.direction_x);
  EXPECT_GT(s.popup_time, 0);
  EXPECT_EQ(s.popup_kind, 99);
  EXPECT_EQ(s.w(0, kRecAnimTableData), kOwnTableData);
  EXPECT_EQ(s.w(1, kRecAnimTableData), kOtherTableData);
  // The darkening takes (the level word >> 2) & 63 off each channel of the sky, once before the
  // records and once over the whole picture.
  const u16 sky = background_colour(kSkyY);
  EXPECT_EQ(m.at(kFinisherAt - 1).sky, sky);
  constexpr u32 kTaken = 2 * (((kFinisherFade << 8 | kFinisherFade) >> 2) & 63);
  u16 dark = 0;
  for (const u32 shift : {0u, 5u, 10u}) dark |= static_cast<u16>(std::max<s32>(0, ((sky >> shift) & 31) - kTaken) << shift);
  EXPECT_EQ(m.at(*f + 2).sky, dark);

  const auto ended = m.first(*f, [](const Frame& t) { return t.round_end != 0; });
  ASSERT_TRUE(ended);
  const Frame& e = m.at(*ended);
  EXPECT_EQ(e.round_end, 9);  // the raising record 0, XOR 9
  EXPECT_EQ(e.countdown, 250);
  EXPECT_EQ(e.flight_record, 1);
  EXPECT_GT(e.flight, 0);
  EXPECT_EQ(m.at(*ended + 2).sky, sky);
  // The flight lifts the other fighter off the ground in the animation it gives it.
  const auto flying = m.first(*ended, [](const Frame& t) { return t.sw(1, kRecAboveGround) > 0; });
  ASSERT_TRUE(flying);
  EXPECT_LE(*flying, *ended + 5);
  EXPECT_EQ(m.at(*flying).b(1, kRecEntryWord), kFlightAnimation);
}

// One fight for all of them: a whole run is dear in the sanitizer build.
TEST(WholeGame, TheFightersMovesDoWhatTheirScriptsSay) {
  const MovesRun m;
  ASSERT_FALSE(m.end.fault) << std::hex << m.end.fault->pc << " " << m.end.fault->address;
  ASSERT_TRUE(m.frames.count(kLastFrame)) << "the fight did not run its frames";
  const std::optional<u64> feint = feint_run(m);
  ASSERT_TRUE(feint) << "the feint did not run";
  feint_fields(m, *feint);
  feint_sounds(m, *feint);
  feint_shake(m, *feint);
  borrowed_identity(m, *feint);
  rest(m);
  finisher(m);
}

}  // namespace
