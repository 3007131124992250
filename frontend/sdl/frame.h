// The per-frame callback: events, journal flush, title, input words, audio, video and pacing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "board/board.h"
#include "frontend/file_writer.h"
#include "frontend/input_map.h"
#include "frontend/journal.h"
#include "frontend/pacing.h"
#include "frontend/save_state.h"
#include "frontend/sdl/data_folder.h"
#include "runtime/context.h"
#include "sound/sbd.h"

namespace vt {

// Samples are queued only while less than this many bytes (0.2 s) wait in the device.
inline constexpr Uint32 kAudioQueueLimitBytes = 12'500;
inline constexpr u64 kSavedTitleFrames = 120;
inline constexpr u64 kTurboPresentEvery = 8;

// What start-up owns for the run and the frame callback works on.
struct RunState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_AudioDeviceID audio = 0;
  // The device plays: opened paused, it starts once the queue holds its band and pauses when the
  // queue has run dry (start-up, fast-forward, a load, a stall).
  bool audio_playing = false;
  std::vector<SDL_GameController*> controllers;  // in the order they were opened
  bool turbo = false;
  u64 title_reset_frame = 0;
  // Title messages the events and a load leave for the next frame's title step.
  enum class TitleNote { None, SaveRequested, NoState, Loaded };
  TitleNote title_note = TitleNote::None;
  bool title_turbo = false;  // the title step has shown the last change of `turbo`
  std::int64_t next_deadline = 0;
  JournalState journal;
  MessageBox show;             // a box for the user; SDL's, attached to the window, when empty
  bool settings_lost = false;  // the game folder could not be remembered: the run ends with code 1
  bool save_failure_shown = false;
  // The run ends where no box can be shown or waited for (a signal, a lost display): failures
  // that come back from the writer then are said on standard error only.
  bool quiet_end = false;
  // Called once, in the first frame in which the guest runs the game's code (the boot ROM has
  // handed over to it): start-up remembers the game folder from there.
  std::function<void(RunState&)> once_game_runs;
  VorthBoard* board = nullptr;
  Sbd* sound_board = nullptr;
  SaveState* save_state = nullptr;
  Clock* clock = nullptr;
  std::vector<u8> rgb = std::vector<u8>(kRgbFrameBytes);
  // Writes the journal and data_dir.txt off the frame. Last, so that its thread ends before the
  // fields that its results are for.
  FileWriter writer;
};

enum class EventOutcome { Continue, Quit };

// Drains SDL's events: quit or Escape ask to end; Tab toggles fast-forward; F5 arms the save
// state; F9 throws LoadStateRequest when a snapshot exists; controllers are opened and closed as
// they come and go.
EventOutcome drain_events(RunState& state, Context& ctx);

// Opens the game controllers that are connected now, in device order. Start-up calls it because
// the drop loop of the data-folder step swallows the attach events SDL sends for them.
void open_present_controllers(RunState& state);

// The input words of the keyboard state and the first two attached controllers, stored into the
// board.
void update_inputs(RunState& state);

// Queues the sound board's new samples (unless muted, fast-forwarding or the queue is full) and
// empties them; pauses the device when its queue ran dry and starts it once the queue holds its
// band (playback_change).
void queue_audio(RunState& state);

// Converts the displayed page and presents it.
void present_frame(RunState& state, const Context& ctx);

// True once the guest runs the game's code: the last function it entered lies outside the boot
// ROM.
bool game_code_entered(const Context& ctx);

// The journal's part of a frame (journal_frame): hands the game's writes to the file writer once
// the disk is quiet, never waiting for it; a failure that comes back is shown in a box the first
// time in a run.
void journal_step(RunState& state, u64 frame);

// Waits for the file writer and writes what the journal still lacks (journal_final_flush), for
// every end of the run: false when the journal could not be saved.
bool save_files(RunState& state);

// The same at an end that can show a box: a failure is said in one, and on standard error.
bool final_flush(RunState& state);

// Releases the window with its renderer and texture and shuts SDL down.
void shut_down(RunState& state);

// Flushes the journal, shuts SDL down and ends the process: with `code`, or 1 where what the game
// wrote, or the game folder, could not be saved.
[[noreturn]] void end_process(RunState& state, int code);

// The title step: "state saved" for 120 frames after a snapshot; after F5, until the snapshot,
// that the state is saved when a fight runs; after F9 without a state, that there is none, and
// after a load, "state loaded", both for 120 frames; then the title at rest again: the plain one,
// or while fast-forward runs its sign, which Tab shows at once in place of any other.
void update_title(RunState& state, u64 frame);

// The board's frame callback.
void frame_callback(RunState& state, Context& ctx, u64 frame);

enum class RunEnd {
  Returned,           // the entry function returned
  Stopped,            // a guest fault or a missing translation (reported by run_entry)
  ReturnedAfterLoad,  // a run resumed from the save state returned to the host
  Error,              // an exception outside the run's own control flow
};

// Runs the guest from `entry`; every load request restores the save state, clears the queued
// audio, restarts pacing, titles the window and re-enters the guest at the snapshot's entry.
RunEnd run_guest(Context& ctx, u32 entry, RunState& state);

}  // namespace vt
