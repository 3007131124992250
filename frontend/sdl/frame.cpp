/*
 * Does the host's share of each emulated frame and drives the guest run around it. frame_callback
 * ends the run on a signal or a quit, then handles the journal, title, inputs, sound and picture,
 * and waits for the frame's time. The steps share one RunState, whose board, save_state and clock
 * must be set before the first frame, while a null sound_board or an audio device of 0 is allowed.
 * A load leaves drain_events as an exception that crosses the guest's frames up to run_guest,
 * which restores the snapshot and enters the guest again.
 */
#include "frontend/sdl/frame.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "frontend/sdl/signals.h"
#include "frontend/sdl/window.h"
#include "runtime/runtime.h"

namespace vt {

namespace {

// Scancodes name physical key positions, so these keys stay in place on every keyboard layout.
constexpr SDL_Scancode kQuitKey = SDL_SCANCODE_ESCAPE;
constexpr SDL_Scancode kTurboKey = SDL_SCANCODE_TAB;
constexpr SDL_Scancode kSaveKey = SDL_SCANCODE_F5;
constexpr SDL_Scancode kLoadKey = SDL_SCANCODE_F9;

void remove_controller(RunState& state, SDL_JoystickID id) {
  auto& list = state.controllers;
  for (auto it = list.begin(); it != list.end();) {
    // The removal event carries a joystick instance id, not a device index, so the id is compared
    // with that of each open handle.
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
      SDL_GameControllerClose(*it);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

// Opens the controller at a device index and lists it, unless it is listed already: opening a
// listed controller again gives the same handle, which would then play for both players.
void add_controller(RunState& state, int device_index) {
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (pad == nullptr) return;
  if (std::find(state.controllers.begin(), state.controllers.end(), pad) != state.controllers.end()) {
    // SDL counts the opens of a controller. This close takes back only the extra one, and the
    // handle in the list stays valid.
    SDL_GameControllerClose(pad);
    return;
  }
  state.controllers.push_back(pad);
}

PadState read_pad(SDL_GameController* pad) {
  const auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
  PadState s;
  s.a = button(SDL_CONTROLLER_BUTTON_A);
  s.b = button(SDL_CONTROLLER_BUTTON_B);
  s.x = button(SDL_CONTROLLER_BUTTON_X);
  s.y = button(SDL_CONTROLLER_BUTTON_Y);
  s.back = button(SDL_CONTROLLER_BUTTON_BACK);
  s.start = button(SDL_CONTROLLER_BUTTON_START);
  s.right_shoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  s.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  s.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  s.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  s.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  s.left_x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  s.left_y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  s.right_trigger = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  return s;
}

}  // namespace

void open_present_controllers(RunState& state) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) == SDL_TRUE) add_controller(state, i);
  }
}

EventOutcome drain_events(RunState& state, Context& ctx) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        return EventOutcome::Quit;
      case SDL_KEYDOWN: {
        const SDL_Scancode key = event.key.keysym.scancode;
        // Tested before the repeat check, so a held Escape quits too. Events still in the queue
        // are left there.
        if (key == kQuitKey) return EventOutcome::Quit;
        // Without this, holding Tab would flip fast-forward with each automatic key repeat.
        if (event.key.repeat != 0) break;
        if (key == kTurboKey) {
          state.turbo = !state.turbo;
        } else if (key == kSaveKey) {
          state.save_state->request(ctx);
          state.title_note = RunState::TitleNote::SaveRequested;
        } else if (key == kLoadKey) {
          // The throw abandons the rest of this frame's callback. Without a snapshot nothing is
          // thrown, and the run goes on with a note for the title.
          if (state.save_state->valid) throw LoadStateRequest{};
          state.title_note = RunState::TitleNote::NoState;
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index; in the removal event below it is an instance id.
        add_controller(state, event.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        remove_controller(state, event.cdevice.which);
        break;
      default:
        break;
    }
  }
  return EventOutcome::Continue;
}

void update_inputs(RunState& state) {
  int key_count = 0;
  // SDL refreshes this array while events are pumped, so drain_events has to run first for the
  // frame to see current keys.
  const Uint8* keys = SDL_GetKeyboardState(&key_count);
  PadState pads[2];
  std::size_t pad_count = 0;
  for (SDL_GameController* pad : state.controllers) {
    if (pad_count == 2) break;
    // A detached controller takes up no player slot: with three listed and the first detached, the
    // second and third become pads 0 and 1.
    if (SDL_GameControllerGetAttached(pad) == SDL_FALSE) continue;
    pads[pad_count++] = read_pad(pad);
  }
  const std::array<u32, 2> words =
      input_words(std::span<const u8>(keys, static_cast<std::size_t>(key_count)), std::span(pads, pad_count));
  state.board->input_words[0] = words[0];
  state.board->input_words[1] = words[1];
}

void queue_audio(RunState& state) {
  Sbd* const sbd = state.sound_board;
  if (sbd == nullptr) return;
  if (state.audio != 0) {
    const Uint32 before = SDL_GetQueuedAudioSize(state.audio);
    // The limit is tested before the whole batch is added: 12,499 waiting bytes still accept it
    // and the queue ends above the limit, while 12,500 drop it.
    if (!state.turbo && before < kAudioQueueLimitBytes && !sbd->samples.empty()) {
      SDL_QueueAudio(state.audio, sbd->samples.data(), static_cast<Uint32>(sbd->samples.size() * sizeof(s16)));
    }
    const Uint32 after = SDL_GetQueuedAudioSize(state.audio);
    switch (playback_change(state.audio_playing, before, after)) {
      case PlaybackChange::Pause:
        SDL_PauseAudioDevice(state.audio, 1);
        state.audio_playing = false;
        break;
      case PlaybackChange::Start:
        SDL_PauseAudioDevice(state.audio, 0);
        state.audio_playing = true;
        break;
      case PlaybackChange::Keep:
        break;
    }
  }
  // Emptied even when nothing was queued, so that samples don't pile up during fast-forward or
  // without a device.
  sbd->samples.clear();
}

void present_frame(RunState& state, const Context& ctx) {
  state.board->framebuffer_rgb(ctx, std::span<u8, kRgbFrameBytes>(state.rgb.data(), kRgbFrameBytes));
  // The pitch is three bytes a pixel with no padding between rows.
  SDL_UpdateTexture(state.texture, nullptr, state.rgb.data(), kScreenWidth * 3);
  SDL_RenderClear(state.renderer);
  SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
  SDL_RenderPresent(state.renderer);
}

namespace {

void show_box(RunState& state, Uint32 flags, const std::string& text) {
  if (state.show) {
    state.show(flags, text);
  } else {
    show_message_box(flags, text, state.window);
  }
}

std::string journal_failure(const RunState& state, bool at_end) {
  return "What the game wrote to its disk (its settings and audits) cannot be saved: " + state.journal.last_error +
         (at_end ? ".\n\nThose writes are lost." : ".\n\nThe game goes on, and the program tries again with its next writes.");
}

}  // namespace

bool game_code_entered(const Context& ctx) {
  if (ctx.entry_count == 0) return false;
  // The entries form a ring of 64, and the count runs on past it: after 65 entries the latest is
  // in slot 0. A count of zero has no latest entry, hence the test above.
  const u32 pc = ctx.recent_entries[(ctx.entry_count - 1) % 64];
  return pc < kBootEntry;
}

void journal_step(RunState& state, u64 frame) {
  journal_frame(state.journal, state.writer, *state.board, frame);
  // The failure count can stay above zero for many frames; the flag keeps the box from coming back
  // in each.
  if (state.journal.failures != 0 && !state.save_failure_shown) {
    state.save_failure_shown = true;
    show_box(state, SDL_MESSAGEBOX_WARNING, journal_failure(state, false));
  }
}

bool save_files(RunState& state) { return journal_final_flush(state.journal, state.writer, *state.board); }

bool final_flush(RunState& state) {
  if (save_files(state)) return true;
  // The flush's own line is on standard error already.
  if (desktop_video_driver()) show_box(state, SDL_MESSAGEBOX_ERROR, journal_failure(state, true));
  return false;
}

void shut_down(RunState& state) {
  Video video{state.window, state.renderer, state.texture};
  close_video(video);
  state.window = nullptr;
  state.renderer = nullptr;
  state.texture = nullptr;
  SDL_Quit();
}

void end_process(RunState& state, int code) {
  // Flushed before the shutdown, because a failure box may still need the window and SDL.
  const bool saved = final_flush(state);
  // Only a code of 0 is replaced, so an end that already reports an error keeps its own code.
  if (code == 0 && (!saved || state.settings_lost)) code = 1;
  shut_down(state);
  // std::exit does not unwind the stack, so destructors of local objects up the call chain do not
  // run; what must be saved has to be saved by now.
  std::exit(code);
}

void update_title(RunState& state, u64 frame) {
  using Note = RunState::TitleNote;
  const auto show = [&](const char* title, u64 reset_frame) {
    SDL_SetWindowTitle(state.window, title);
    state.title_reset_frame = reset_frame;
  };
  const char* const at_rest = state.turbo ? kTitleFastForward : kTitle;
  // Both exchanges happen before a branch is chosen, so a toggle or note counts for this frame
  // only, even when another message wins.
  const bool turbo_toggled = std::exchange(state.title_turbo, state.turbo) != state.turbo;
  const Note note = std::exchange(state.title_note, Note::None);
  if (state.save_state->just_saved) {
    state.save_state->just_saved = false;
    // Saved at frame 1000, the message gives way at frame 1120. A reset frame of 0 means that no
    // time limit runs.
    show(kTitleSaved, frame + kSavedTitleFrames);
  } else if (note == Note::SaveRequested && state.save_state->pending) {
    // Outside a fight the request waits for one; said until the state is taken.
    show(kTitleSavePending, 0);
  } else if (note == Note::NoState) {
    show(kTitleNoState, frame + kSavedTitleFrames);
  } else if (note == Note::Loaded) {
    // run_guest has set the title already but has no frame number, so only its time limit is set
    // here.
    state.title_reset_frame = frame + kSavedTitleFrames;
  } else if (turbo_toggled || (state.title_reset_frame != 0 && frame >= state.title_reset_frame)) {
    show(at_rest, 0);
  }
}

void frame_callback(RunState& state, Context& ctx, u64 frame) {
  // A signal ends the run as quitting does (the journal flushed), then as the signal would.
  if (const int signal_number = deferred_signal()) {
    // Set before the flush, so that it already holds for failures the flush brings back.
    // save_files is used rather than final_flush because no box may hold up this end.
    state.quiet_end = true;
    save_files(state);
    shut_down(state);
    end_by_signal(signal_number);
  }
  if (drain_events(state, ctx) == EventOutcome::Quit) end_process(state, 0);

  // The member is emptied before the call, which keeps it to a single run; the function itself
  // lives on in the temporary until it returns.
  if (state.once_game_runs && game_code_entered(ctx)) std::exchange(state.once_game_runs, nullptr)(state);
  journal_step(state, frame);

  update_title(state, frame);

  update_inputs(state);
  queue_audio(state);

  // Fast-forward presents one frame in eight: frame 16 is drawn, 17 to 23 are not. None of them is
  // paced.
  if (state.turbo && frame % kTurboPresentEvery != 0) return;
  present_frame(state, ctx);
  if (state.turbo) return;

  pace_frame(*state.clock, state.next_deadline, state.audio_playing,
             state.audio_playing ? SDL_GetQueuedAudioSize(state.audio) : 0);
}

}  // namespace vt

namespace vt {

RunEnd run_guest(Context& ctx, u32 entry, RunState& state) {
  bool state_loaded = false;
  for (;;) {
    try {
      if (!run_entry(ctx, entry)) return RunEnd::Stopped;
      return state_loaded ? RunEnd::ReturnedAfterLoad : RunEnd::Returned;
    } catch (const LoadStateRequest&) {
      // The new entry is used by the next turn of the loop, inside the same try, so a restored run
      // can load again. Other exceptions pass to the caller.
      entry = state.save_state->restore(ctx);
      note_state_loaded(state.journal);
      if (state.audio != 0) {
        // Played again once the restored run has queued its band.
        SDL_PauseAudioDevice(state.audio, 1);
        state.audio_playing = false;
        SDL_ClearQueuedAudio(state.audio);
      }
      // The old deadline belongs to the run just left; pacing starts afresh from the present time.
      state.next_deadline = state.clock->now_ns();
      SDL_SetWindowTitle(state.window, kTitleLoaded);
      state.title_note = RunState::TitleNote::Loaded;  // timed from the next frame
      state_loaded = true;
    }
  }
}

}  // namespace vt
