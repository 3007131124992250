#include "frontend/sdl/app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "board/board.h"
#include "frontend/boot_folder.h"
#include "frontend/dev_files.h"
#include "frontend/journal.h"
#include "frontend/printable.h"
#include "frontend/safe_file.h"
#include "frontend/save_state.h"
#include "frontend/sdl/frame.h"
#include "frontend/sdl/library_noise.h"
#include "frontend/sdl/options.h"
#include "frontend/sdl/signals.h"
#include "frontend/sdl/window.h"
#include "frontend/sdl/x11_errors.h"
#include "frontend/sha1.h"
#include "runtime/runtime.h"
#include "sound/sbd.h"

namespace vt {

namespace {

constexpr const char* kFaultMessage =
    "The recompiled program stopped on an unexpected guest fault (details on the terminal).";
constexpr const char* kErrorMessage = "The recompiled program stopped on an unexpected error (details on the terminal).";

// The long-lived objects: created once in start-up order and kept until the process ends.
struct LongLived {
  Context* context = nullptr;
  VorthBoard* board = nullptr;
  Sbd* sound_board = nullptr;
  SaveState* save_state = nullptr;
  RunState* run = nullptr;
  SteadyClock clock;
};
LongLived g_program;

// The game files for normal mode, or nothing with the exit code in `code`: 0 when the window was
// closed while waiting for them, 1 when no folder can be dropped (said in one line). The folder
// they came from goes to `folder`, to be remembered once the game runs.
std::optional<GameFiles> normal_mode_files(const Options& options, const ProgramHooks& hooks, const MessageBox& show,
                                           const Video& video, const std::string& pref, JournalState& journal,
                                           std::string& folder, int& code) {
  const std::string first = options.data.empty() ? remembered_game_folder(pref) : options.data;
  GameFiles files;
  const FolderLoader load = [&](const std::string& folder, std::string& error) {
    return hooks.load_game_files ? hooks.load_game_files(folder, files, error, pref)
                                 : load_game_files(folder, files, error, pref, kGameDigests);
  };
  const FolderStep step = find_game_folder(first, load, show, video.window, video.renderer, desktop_video_driver());
  if (step.end != FolderStep::End::Loaded) {
    code = step.end == FolderStep::End::NoDrops ? 1 : 0;
    if (code == 1) {
      const char* driver = SDL_GetCurrentVideoDriver();
      std::fprintf(stderr,
                   "no game folder, and the video driver %s cannot deliver one dropped onto the window: start "
                   "the program on a desktop display, or with --data <folder>\n",
                   driver != nullptr ? driver : "(none)");
    }
    return std::nullopt;
  }
  // Said once, for the files of the folder that loaded.
  for (const std::string& line : files.unverified) print_line(line);
  folder = step.folder;
  journal.path = journal_path(pref);
  journal.disk_sha1 = !files.disk_sha1.empty() ? files.disk_sha1 : sha1_hex(files.disk_image);
  for (const std::string& line : open_journal(journal, files.disk_image)) print_line(line);
  return files;
}

// Remembers `folder` in the preferences folder `pref` through the run's file writer, once the
// game runs: a folder whose files do not get the game going (a boot ROM that faults) is not
// offered again at the next start. One that cannot be remembered is reported and makes the run
// end with code 1.
void remember_once_game_runs(RunState& run, const std::string& pref, const std::string& folder,
                             const MessageBox& show) {
  run.once_game_runs = [pref, folder, show](RunState& state) {
    state.writer.submit(
        [pref, folder] {
          std::string error;
          return remember_game_folder(pref, folder, error) ? std::string() : error;
        },
        [&state, show](const std::string& error) {
          if (error.empty()) return;
          state.settings_lost = true;
          const std::string text = "The game folder cannot be remembered for the next start: " + error +
                                   ".\n\nThe game runs; next time, give the folder with --data or drop it onto the "
                                   "window again.";
          if (state.quiet_end) {
            print_line(text);
          } else {
            show(SDL_MESSAGEBOX_WARNING, text);
          }
        });
  };
}

// Builds the long-lived objects in start-up order and returns the guest's entry address.
u32 build_objects(const Options& options, GameFiles& files, JournalState& journal, const Video& video,
                  const MessageBox& show, const std::string& pref, const std::string& folder) {
  LongLived& p = g_program;
  p.context = new Context;
  Context& ctx = *p.context;
  const bool cold_start = options.boot.empty() || options.boot == "rom";
  const u32 entry = cold_start ? cold_reset(ctx) : load_boot_state(ctx, options.boot);

  p.board = new VorthBoard(std::move(files.disk_image), std::move(files.boot_rom));
  VorthBoard& board = *p.board;
  ctx.io = &board;
  // The developer's board traces, asked for in the environment.
  if (std::getenv("VT_TRACE_IDE") != nullptr) board.trace.kinds |= BoardTrace::kDiskCommand;
  if (std::getenv("VT_TRACE_VRAM") != nullptr) board.trace.kinds |= BoardTrace::kVideoControl;
  if (cold_start) board.set_cycles_to_vblank(0);

  SDL_AudioDeviceID audio = 0;
  if (!files.sound_roms.empty()) {
    p.sound_board = new Sbd(files.sound_roms);
    board.sound_board = p.sound_board;
    if (!options.mute) audio = open_audio();
  }

  p.save_state = new SaveState;
  p.save_state->bind(board, p.sound_board, files.sound_roms);

  p.run = new RunState;
  RunState& run = *p.run;
  run.window = video.window;
  run.renderer = video.renderer;
  run.texture = video.texture;
  run.audio = audio;
  run.journal = std::move(journal);
  run.show = show;
  if (!folder.empty()) remember_once_game_runs(run, pref, folder, show);
  run.board = &board;
  run.sound_board = p.sound_board;
  run.save_state = p.save_state;
  run.clock = &p.clock;
  open_present_controllers(run);
  run.next_deadline = p.clock.now_ns();
  board.frame_callback = [&run](Context& c, u64 frame) { frame_callback(run, c, frame); };
  schedule(ctx);
  // From here the run may hold disk writes: a signal waits for the journal flush.
  set_signals_deferred(true);
  return entry;
}

// Builds the objects, runs the guest until it ends and returns the exit code. Any exception
// that is not part of the run's own control flow ends the run like a fault, with its reason.
int start_and_run(const Options& options, GameFiles& files, JournalState& journal, Video& video,
                  const MessageBox& show, const std::string& pref, const std::string& folder) {
  RunEnd end = RunEnd::Stopped;
  try {
    const u32 entry = build_objects(options, files, journal, video, show, pref, folder);
    end = run_guest(*g_program.context, entry, *g_program.run);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stopped on an error: %s\n", error.what());
    end = RunEnd::Error;
  } catch (...) {
    std::fprintf(stderr, "stopped on an unknown error\n");
    end = RunEnd::Error;
  }
  // What the game wrote must reach the journal: a run that ends without it is no normal end.
  const bool saved = g_program.run == nullptr || final_flush(*g_program.run);
  set_signals_deferred(false);
  const auto quit = [&video] {
    if (g_program.run != nullptr) {
      shut_down(*g_program.run);  // the run state holds the same window, renderer and texture
    } else {
      close_video(video);
      SDL_Quit();
    }
  };
  if (const int signal_number = deferred_signal()) {
    quit();
    end_by_signal(signal_number);
  }
  switch (end) {
    case RunEnd::Returned:
      quit();
      return saved && !g_program.run->settings_lost ? 0 : 1;
    case RunEnd::Stopped:
      show(SDL_MESSAGEBOX_ERROR, kFaultMessage);
      break;
    case RunEnd::ReturnedAfterLoad:
      // The restored run left the guest code it was resumed in, and what called that code has no
      // host frames left: the game cannot go on, and this is no normal end.
      std::fprintf(stderr, "the run resumed from the save state returned to the host\n");
      show(SDL_MESSAGEBOX_ERROR, kErrorMessage);
      break;
    case RunEnd::Error:
      show(SDL_MESSAGEBOX_ERROR, kErrorMessage);
      break;
  }
  quit();
  return 1;
}

// The display's connection is gone: the window with it. What the game wrote is flushed, and the
// program ends at once (Xlib ends it anyway when this returns).
void on_display_lost() {
  std::fprintf(stderr, "the connection to the display was lost: the program ends\n");
  if (g_program.run != nullptr) {
    g_program.run->quiet_end = true;
    save_files(*g_program.run);
  }
  remove_unfinished_temporaries();
  ::_exit(1);
}

// True when the user named a video driver for SDL to use.
bool video_driver_asked() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && asked[0] != '\0';
}

}  // namespace

int run_program(int argc, char** argv, const ProgramHooks& hooks) {
  const char* program = argc > 0 ? argv[0] : "vorthane";
  std::string usage_error;
  const std::optional<Options> parsed = parse_command_line(argc, argv, usage_error);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", usage_error.c_str());
    print_usage(stderr, program);
    return 2;
  }
  const Options& options = *parsed;
  if (options.help) {
    print_usage(stdout, program);
    return 0;
  }

  install_signal_handlers();
  // Sound is optional: its own start comes later, when a sound board needs it. The drivers SDL
  // tries on its way keep their noise: the program's line about the outcome comes first.
  int started;
  {
    const HeldLibraryNoise held;
    started = SDL_Init(kSdlSubsystems);
  }
  if (started != 0) {
    if (!video_driver_asked()) {
      std::fprintf(stderr, "no display: SDL cannot start its video (%s)\n", SDL_GetError());
    } else {
      std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    }
    return 1;
  }
  // Without a desktop, SDL falls back to a driver that shows nothing: a run no one would see.
  if (!video_driver_asked() && !desktop_video_driver()) {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::fprintf(stderr,
                 "no display: no desktop display can be reached (SDL fell back to its %s video driver); start the "
                 "program on a desktop, or name a video driver in SDL_VIDEODRIVER\n",
                 driver != nullptr ? driver : "(none)");
    SDL_Quit();
    return 1;
  }
  install_x11_error_handler(on_display_lost);
  const MessageBox show_unattached = [&hooks](Uint32 flags, const std::string& text) {
    show_message_box(flags, text, nullptr, hooks.show_message);
  };

  // One copy of the program at a time on a preferences folder: a second one touches nothing.
  std::string pref;
  if (options.boot.empty()) {
    std::string pref_error;
    const std::optional<std::string> found_pref = preferences_folder(pref_error);
    if (!found_pref) {
      show_unattached(SDL_MESSAGEBOX_ERROR, pref_error);
      SDL_Quit();
      return 1;
    }
    pref = *found_pref;
    std::string lock_error;
    const FolderLock lock = lock_folder(pref, lock_error);
    if (lock == FolderLock::Busy) {
      show_unattached(SDL_MESSAGEBOX_ERROR, "The program is already running: " + lock_error + ".");
      SDL_Quit();
      return 1;
    }
    if (lock == FolderLock::Failed) print_line(lock_error + ": going on without the lock");
  }

  Video video;
  if (!open_video(options.scale, video)) {
    SDL_Quit();
    return 1;
  }
  const MessageBox show = [&video, &hooks](Uint32 flags, const std::string& text) {
    show_message_box(flags, text, video.window, hooks.show_message);
  };

  GameFiles files;
  JournalState journal;
  std::string folder;
  std::optional<GameFiles> found;
  int code = 0;
  try {
    // Reading the files can fail on the host too (memory for a large disk image, say).
    found = options.boot.empty()
                ? normal_mode_files(options, hooks, show, video, pref, journal, folder, code)
                : load_developer_files(options.disk, options.rom, options.sound_roms);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stopped on an error: %s\n", error.what());
    show(SDL_MESSAGEBOX_ERROR, kErrorMessage);
    close_video(video);
    SDL_Quit();
    return 1;
  }
  if (!found) {
    close_video(video);
    SDL_Quit();
    return code;
  }
  files = std::move(*found);
  return start_and_run(options, files, journal, video, show, pref, folder);
}

}  // namespace vt
