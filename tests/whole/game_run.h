// A run of the whole game on the synthetic set with what a player would see of it frame by
// frame: the rounds decided, the ladder, the steps loaded, the continue countdown, the attract
// cycle's returns and the fights that start. The match and random-play tests share it.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/after_fight.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/whole_run.h"

namespace vt::whole {

// Under AddressSanitizer the whole game runs some ten times slower: tests with many long runs
// make a part of them there (the sanitizer's concern is the host, which every run exercises alike).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

using namespace vt::gen;
using synthetic::WholeRun;

// Player 2's keys: coin, start and button are the whole run's; its left (SDL scancode through
// the front-end's input mapping) only these tests use.
using synthetic::kButton2Key;
using synthetic::kCoin2Key;
using synthetic::kStart2Key;
inline constexpr u32 kLeft2Key = 13;  // J

inline u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }
inline u16 half(const WholeRun& run, u32 address) { return test::guest_read<u16>(run.ctx, address); }
inline u8 byte(const WholeRun& run, u32 address) { return test::guest_read<u8>(run.ctx, address); }
inline u32 shell_block(u32 player, u32 field) { return kPlayerShellBlocks + kPlayerShellBlockSize * player + field; }
inline s16 shell_half(const WholeRun& run, u32 player, u32 field) { return static_cast<s16>(half(run, shell_block(player, field))); }
inline u16 vitality(const WholeRun& run, u32 player) { return half(run, kObjectRecords + 256 * player + kRecVitality); }

// A round as it was decided.
struct Decided {
  u64 frame;
  u32 timer;  // the round timer's digits (0 at time-up)
  u16 vitality[2];
  u8 second_bar[2];
  u8 drive[2];  // non-zero: the computer drives the fighter
  u8 mode;      // the fight's game mode
};

// The pixels of `colour` in the attract window of a page.
inline u32 window_pixels(const std::vector<u16>& page, u16 colour) {
  u32 n = 0;
  for (s32 y = synthetic::kAttractWindow[1]; y < synthetic::kAttractWindow[3]; ++y) {
    for (s32 x = synthetic::kAttractWindow[0]; x < synthetic::kAttractWindow[2]; ++x) n += page[320 * y + x] == colour;
  }
  return n;
}

// One run of the whole game, with what it saw: the rounds decided, every ladder position and
// loaded step in the order they came, the continue countdown's digits and choices, the
// after-fight screens' result stages ended, the attract cycle's returns and the fights started.
class GameRun {
 public:
  // `keys` gives the keys of a frame, seeing the run so far; `also`, when set, sees the run after
  // each frame too.
  GameRun(u64 frames, std::function<std::vector<u32>(const GameRun&, u64)> keys, GameFiles files = synthetic::game_files(),
          std::function<void(const GameRun&, u64)> also = {})
      : run(std::move(files)) {
    run.watch(synthetic::kNameEntryGridDraw);
    run.watch(synthetic::kFightFrameLoop);
    run.keys = [this, keys = std::move(keys)](u64 frame) { return keys(*this, frame); };
    run.on_frame = [this, also = std::move(also)](WholeRun& r, u64 frame) {
      see(r, frame);
      if (also) also(*this, frame);
      return true;
    };
    end = run.run(frames);
  }

  // Player 1 fights: from `from` on, every 40 frames the button for three frames and the stick
  // towards the other fighter for four, which walks it up to the computer's fighter and knocks it
  // out again and again; nothing while the name-entry panel or the ending plays.
  static void fight_on(const GameRun& g, u64 frame, u64 from, std::vector<u32>& held) {
    if (frame < from || g.in_ending()) return;
    if (frame % 40 < 3) held.push_back(synthetic::kButtonKey);
    if (frame % 40 >= 10 && frame % 40 < 14) held.push_back(synthetic::kRightKey);
  }

  // Whether the ending's step list has been entered and the attract step not yet loaded after it.
  bool in_ending() const { return ending_from && !attract_again; }

  WholeRun run;
  WholeRun::End end;
  std::vector<Decided> decided;
  std::vector<u32> ladder;  // ladder positions, each change
  std::vector<u32> steps;   // the steps loaded, in order (the attract step at power-on not counted)
  std::vector<s32> countdown;  // the continue countdown's digits, each change
  std::vector<u32> choices;    // after_fight_choice values, each change
  u32 result_stages = 0;       // after-fight screens whose result stage ended
  std::optional<u64> ending_from, attract_again;  // the ending's first step; the attract step after it
  u32 attract_window_coded = 0;  // frames after the ending in which the attract window showed the stream
  std::optional<u64> second_game_fight;  // a fight that starts after the attract cycle came back
  std::vector<u64> attract_loads;        // the frames at which the attract cycle loaded its step
  std::vector<u64> clock_starts;         // the frames at which the round's clock started to run

 private:
  template <class T>
  static void note(std::vector<T>& list, T value) {
    if (list.empty() || list.back() != value) list.push_back(value);
  }

  void see(WholeRun& r, u64 frame) {
    const u8 end_state = byte(r, kRoundEndState);
    if (end_state != 0 && last_end_state_ == 0) {
      decided.push_back({frame, word(r, kRoundTimer) >> 8, {vitality(r, 0), vitality(r, 1)},
                         {byte(r, kObjectRecords + kRecSecondBar), byte(r, kObjectRecords + 256 + kRecSecondBar)},
                         {byte(r, kPlayer1Drive), byte(r, kPlayer2Drive)}, byte(r, kGameMode)});
    }
    last_end_state_ = end_state;
    note(ladder, static_cast<u32>(byte(r, kLadderPosition)));
    const u32 step = half(r, kStepIndex);
    // A load: another step, or the same one from its first frame again.
    const s16 frame_index = static_cast<s16>(half(r, kStepFrameIndex));
    if (step != last_step_ || frame_index < last_frame_index_) {
      steps.push_back(step);
      // Step 0 is also the winner's step of choice 0: the attract cycle's has no player joined.
      if (step == 0 && shell_half(r, 0, kShellPlayerJoined) != 1 && shell_half(r, 1, kShellPlayerJoined) != 1) {
        attract_loads.push_back(frame);
      }
    }
    last_step_ = step;
    last_frame_index_ = frame_index;
    if (step == synthetic::kEndingSteps[0] && !ending_from) ending_from = frame;
    if (ending_from && !attract_again && !attract_loads.empty() && attract_loads.back() > *ending_from) {
      attract_again = attract_loads.back();
    }
    if (attract_again && window_pixels(r.displayed_page(), synthetic::kStreamCodedColour) > 0) attract_window_coded += 1;
    // A fight of the second game: the round's clock running once the attract cycle came back.
    const u32 timer = word(r, kRoundTimer);
    if (attract_again && timer != last_timer_ && byte(r, kLadderPosition) == 0 && shell_half(r, 0, kShellPlayerJoined) == 1) running_ += 1;
    if (running_ == 30 && !second_game_fight) second_game_fight = frame;
    if (timer != last_timer_ && !clock_ran_) clock_starts.push_back(frame);
    clock_ran_ = timer != last_timer_;
    last_timer_ = timer;
    const s8 stage = static_cast<s8>(byte(r, kAfterFightStage));
    if (stage != 0 && last_stage_ == 0) result_stages += 1;
    last_stage_ = stage;
    note(countdown, static_cast<s32>(word(r, kCountdownValue)));
    note(choices, word(r, kAfterFightChoice));
  }

  u8 last_end_state_ = 0;
  s8 last_stage_ = 0;
  u32 last_step_ = 0;
  s16 last_frame_index_ = 0;
  u32 last_timer_ = 0;
  bool clock_ran_ = false;
  u32 running_ = 0;  // frames after the attract cycle came back in which the round's clock moved
};

}  // namespace vt::whole
