// The whole program as the front-end assembles it, without SDL: a Context from cold reset, the
// real board over the game files' disk image and boot ROM, the sound board on the sound ROMs, and
// a frame callback that gives the inputs of each frame through the front-end's input mapping.
// A run goes from power-on to a chosen frame (or a guest fault); what it saw is left in the run.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "board/board.h"
#include "frontend/game_files.h"
#include "runtime/runtime.h"
#include "sound/sbd.h"

namespace vt::synthetic {

// Player 1's keys that the runs press (SDL scancodes, as the front-end's input mapping takes them).
inline constexpr u32 kCoinKey = 34;   // 5: the coin
inline constexpr u32 kStartKey = 30;  // 1: start
inline constexpr u32 kButtonKey = 4;  // A: the first button
inline constexpr u32 kUpKey = 82;     // up arrow: the stick up, the record-list key
inline constexpr u32 kLeftKey = 80;   // left arrow: the stick left
inline constexpr u32 kRightKey = 79;  // right arrow: the stick right
// Player 2's.
inline constexpr u32 kCoin2Key = 35;    // 6
inline constexpr u32 kStart2Key = 31;   // 2
inline constexpr u32 kButton2Key = 20;  // Q

// The longest stretch of guest cycles that translated code runs between two service checks. A
// check comes at every entry, loop back-edge, dispatched register jump and local call, so a
// stretch is a path without loops through the tails of the routines it returns through, and the
// loops that add many turns at once stop short of the next event. The longest measured on the
// synthetic sets, their random-data runs included, is 790 cycles (in the boot ROM's unpacking;
// 656 on the regular set); this leaves five times that for paths the sets do not reach, while a
// loop that misses its back-edge checks overruns it within a few hundred turns.
inline constexpr u64 kLongestUninterruptible = 4096;
// The longest a frame may last between the service points of two vertical blanks: the blank
// that ends it is taken at most kLongestUninterruptible cycles after it is due, and the one that
// began it no earlier than due.
inline constexpr u64 kLongestFrame = kFrameCycles + kLongestUninterruptible;

// What WholeRun::run throws at the first frame longer than kLongestFrame: a service point that the
// code did not make where the guest would have. The text names the frame and its length.
class LongFrame : public std::runtime_error {
 public:
  LongFrame(u64 frame, u64 cycles);
  u64 frame;
  u64 cycles;
};

// A game that has stopped: kStuckFrames vertical blanks in a row, at each of which the guest had
// entered more than kStuckFactor times the median of the run's other frames since the blank
// before, and the game's frame counter had not moved. A game caught in a loop inside one of its
// frames still takes the interrupt, so every frame keeps its length, but it enters hundreds of
// times as many functions a frame as it does otherwise (some 127,000 against a median of a few
// hundred). The screens that do not move the counter enter at most some sixty times the median in
// a frame, and for less than a hundred frames in a row; the test mode's memory test, whose
// burn-in runs until the machine is reset, may count as stopped. The median is taken once the
// run has kMedianFrames frames.
inline constexpr u64 kStuckFrames = 600;
inline constexpr u32 kStuckFactor = 50;
inline constexpr u64 kMedianFrames = 60;

// What WholeRun::run throws at the frame that makes a run stuck: its number, the entries it made
// and the median they are held against, and the last entries of the Context's ring.
class Stuck : public std::runtime_error {
 public:
  Stuck(u64 frame, u32 entries, u32 median, std::vector<u32> recent);
  u64 frame;
  u32 entries;
  u32 median;
  std::vector<u32> recent;  // oldest first
};

// The median of a run's entries per frame, kept in constant room: a count per eighth of an
// octave, the median given as the lower edge of its bin (within an eighth below the true one).
class EntryMedian {
 public:
  void add(u32 entries);
  u32 median() const;  // 0 before the first frame
  u64 frames() const { return frames_; }

 private:
  static constexpr u32 kBins = 8 * 32 + 1;
  std::array<u64, kBins> counts_{};
  u64 frames_ = 0;
};

// Keys for WholeRun::keys: each (frame, key) of the script held for five frames from that frame.
std::function<std::vector<u32>(u64)> presses(std::vector<std::pair<u64, u32>> script);

class WholeRun {
 public:
  explicit WholeRun(GameFiles files);
  ~WholeRun();
  WholeRun(const WholeRun&) = delete;
  WholeRun& operator=(const WholeRun&) = delete;

  // How a run ended.
  struct End {
    u64 frames = 0;  // the board's frame count
    std::optional<GuestFault> fault;
    bool returned = false;  // the guest code returned to the host (it never should)
  };

  // Runs from power-on until the board has counted `frames` vertical blanks, a guest fault, or
  // `stop` asked to end; throws LongFrame at a frame that lasted too long and Stuck when the game
  // has stopped. Called once per run.
  End run(u64 frames);

  // Called at every vertical blank (frame numbers from 1, the board's count), before the inputs of the next frame
  // are taken: what a test wants to see of that frame, and whether the run ends there.
  std::function<bool(WholeRun&, u64 frame)> on_frame;
  // The SDL scancodes held during the frame after vertical blank `frame` (none when not set).
  std::function<std::vector<u32>(u64 frame)> keys;

  // The first frame at which each watched entry was entered (two at most: the frame guard's);
  // with `stop`, the run ends as the entry is entered, before it runs.
  void watch(u32 pc, bool stop = false);
  std::optional<u64> entered(u32 pc) const;

  // The current frame page contents (`page` 0 or 1), RGB555 words as the guest wrote them, and
  // those of the page that the video control's bit 2 displays.
  std::vector<u16> page(int page) const;
  std::vector<u16> displayed_page() const { return page((board->video_control >> 2) & 1); }

  // The command words that the sound board has taken up to now, oldest first (the last 256 when
  // it has taken more; none without a sound board): the DSP is caught up to the present first,
  // since it runs only as far as the guest's last access to the sound registers.
  std::vector<u16> sound_words();

  Context ctx;
  std::unique_ptr<VorthBoard> board;
  std::unique_ptr<Sbd> sound_board;
  u64 sound_samples = 0;  // samples the sound board produced, drained every frame

 private:
  static void watch_hook(Context& ctx, u32 pc);
  void check_stuck(u64 frame);
  u64 stop_frame_ = 0;
  u64 frame_start_ = 0;  // the clock at the previous vertical blank's service point
  // The stuck check: the entry count and frame counter at the previous vertical blank, the
  // frames in a row that looked stuck, and the median of the others.
  u32 entries_at_blank_ = 0;
  u32 counter_at_blank_ = 0;
  u64 stuck_frames_ = 0;
  EntryMedian entry_median_;
  u32 watched_ = 0;
  std::array<bool, 2> stops_{};
  std::array<std::optional<u64>, 2> entered_{};
};

}  // namespace vt::synthetic
