// The per-frame callback under SDL's dummy video driver, software renderer and disk audio
// driver: events pushed into SDL, controllers as virtual joysticks, the audio queue, the
// presented picture, titles, the journal flush, fast-forward and pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>

#include "frontend/sdl/frame.h"
#include "frontend/sdl/window.h"
#include "runtime/runtime.h"
#include "tests/frontend/frontend_sdl_support.h"

namespace vt {
namespace {

using test::FakeClock;
using test::push_key;
using test::push_quit;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    ASSERT_TRUE(open_video(1, video)) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    save.bind(board, nullptr, {});
    state.window = video.window;
    state.renderer = video.renderer;
    state.texture = video.texture;
    state.board = &board;
    state.save_state = &save;
    state.clock = &clock;
    ctx.io = &board;
  }
  void TearDown() override {
    for (SDL_GameController* pad : state.controllers) SDL_GameControllerClose(pad);
    close_video(video);
  }

  // Fills the displayed page with one RGB555 colour.
  void fill_page(u16 colour) {
    for (std::size_t i = 0; i < 320 * 240; ++i) {
      ctx.sram[0x30000 + 2 * i] = static_cast<u8>(colour);
      ctx.sram[0x30000 + 2 * i + 1] = static_cast<u8>(colour >> 8);
    }
  }

  // The pixel at (x, y) of what was presented last, as 0xRRGGBB.
  u32 presented_pixel(int x, int y) {
    SDL_Rect rect{x, y, 1, 1};
    u8 rgb[4] = {};
    EXPECT_EQ(SDL_RenderReadPixels(video.renderer, &rect, SDL_PIXELFORMAT_RGB24, rgb, 3), 0) << SDL_GetError();
    return (u32{rgb[0]} << 16) | (u32{rgb[1]} << 8) | rgb[2];
  }

  test::SdlSession sdl;
  Video video;
  Context ctx;
  VorthBoard board{std::vector<u8>(64 * 512, 0), std::vector<u8>(16, 0)};
  SaveState save;
  FakeClock clock;
  RunState state;
};

TEST_F(FrameTest, WindowHasTheProgramsTitleAndSize) {
  EXPECT_STREQ(SDL_GetWindowTitle(video.window), "Vorthane (recompiled)");
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(video.window, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_NE(SDL_GetWindowFlags(video.window) & SDL_WINDOW_RESIZABLE, 0u);
  // Without a display there is no accelerated renderer: the software one stands in.
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(video.renderer, &info);
  EXPECT_STREQ(info.name, "software");
  Uint32 format = 0;
  int tw = 0;
  int th = 0;
  SDL_QueryTexture(video.texture, &format, nullptr, &tw, &th);
  EXPECT_EQ(format, static_cast<Uint32>(SDL_PIXELFORMAT_RGB24));
  EXPECT_EQ(tw, 320);
  EXPECT_EQ(th, 240);
}

TEST_F(FrameTest, QuitAndEscapeEndTheRunEvenAsARepeat) {
  // SDL ends a poll loop at the mark it queued when the loop began; a drain that stops early
  // leaves that mark, so each case starts from an empty queue.
  const auto fresh_queue = [] {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  };
  push_quit();
  EXPECT_EQ(drain_events(state, ctx), EventOutcome::Quit);
  fresh_queue();
  push_key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(drain_events(state, ctx), EventOutcome::Quit);
  fresh_queue();
  push_key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(drain_events(state, ctx), EventOutcome::Quit);
  fresh_queue();
  push_key(SDL_SCANCODE_F1);
  EXPECT_EQ(drain_events(state, ctx), EventOutcome::Continue);
}

TEST_F(FrameTest, TabTogglesFastForwardAndRepeatsAreIgnored) {
  push_key(SDL_SCANCODE_TAB);
  push_key(SDL_SCANCODE_TAB, true);
  push_key(SDL_SCANCODE_TAB, true);
  EXPECT_EQ(drain_events(state, ctx), EventOutcome::Continue);
  EXPECT_TRUE(state.turbo);
  push_key(SDL_SCANCODE_TAB);
  drain_events(state, ctx);
  EXPECT_FALSE(state.turbo);
}

TEST_F(FrameTest, F5ArmsTheSaveStateAndF9LoadsOnlyAValidOne) {
  push_key(SDL_SCANCODE_F9);  // nothing saved yet: ignored
  push_key(SDL_SCANCODE_F5, true);
  EXPECT_EQ(drain_events(state, ctx), EventOutcome::Continue);
  EXPECT_FALSE(save.pending);

  push_key(SDL_SCANCODE_F5);
  drain_events(state, ctx);
  EXPECT_TRUE(save.pending);
  EXPECT_EQ(ctx.watch_pc[0], kWatchFrameUpdate);
  EXPECT_EQ(ctx.watch_hook, &SaveState::on_entry);

  save.valid = true;
  push_key(SDL_SCANCODE_F9, true);  // a repeat does not load
  EXPECT_EQ(drain_events(state, ctx), EventOutcome::Continue);
  push_key(SDL_SCANCODE_F9);
  push_key(SDL_SCANCODE_TAB);
  EXPECT_THROW(drain_events(state, ctx), LoadStateRequest);
  // The events behind the load request stay queued for the next frame.
  EXPECT_FALSE(state.turbo);
  drain_events(state, ctx);
  EXPECT_TRUE(state.turbo);
}

// A virtual game controller with every button and axis of SDL's game-controller layout.
SDL_Joystick* attach_virtual_pad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  EXPECT_GE(index, 0) << SDL_GetError();
  return SDL_JoystickOpen(index);  // the test's own handle, to set its buttons and axes
}

TEST_F(FrameTest, ControllersPlayInAttachOrderAndLeaveTheListWhenRemoved) {
  SDL_Joystick* pads[3];
  for (SDL_Joystick*& pad : pads) pad = attach_virtual_pad();
  drain_events(state, ctx);
  ASSERT_EQ(state.controllers.size(), 3u);

  SDL_JoystickSetVirtualButton(pads[0], SDL_CONTROLLER_BUTTON_X, 1);
  SDL_JoystickSetVirtualAxis(pads[0], SDL_CONTROLLER_AXIS_LEFTX, 20000);
  SDL_JoystickSetVirtualButton(pads[1], SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickSetVirtualAxis(pads[1], SDL_CONTROLLER_AXIS_LEFTY, 16000);  // not beyond the threshold
  SDL_JoystickSetVirtualButton(pads[2], SDL_CONTROLLER_BUTTON_BACK, 1);
  SDL_JoystickUpdate();
  update_inputs(state);
  EXPECT_EQ(board.input_words[0], ~u32{0x201});
  EXPECT_EQ(board.input_words[1], ~u32{0x400});

  // The first controller goes: the second becomes player 1 and the third player 2.
  const SDL_JoystickID first = SDL_JoystickInstanceID(pads[0]);
  SDL_JoystickClose(pads[0]);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == first) SDL_JoystickDetachVirtual(i);
  }
  drain_events(state, ctx);
  ASSERT_EQ(state.controllers.size(), 2u);
  SDL_JoystickUpdate();
  update_inputs(state);
  EXPECT_EQ(board.input_words[0], ~u32{0x400});
  EXPECT_EQ(board.input_words[1], ~u32{0x800});
  SDL_JoystickClose(pads[1]);
  SDL_JoystickClose(pads[2]);
}

TEST_F(FrameTest, ControllersConnectedBeforeTheRunAreOpenedOnce) {
  SDL_Joystick* pad = attach_virtual_pad();
  // The data-folder step's drop loop swallowed the attach event.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  open_present_controllers(state);
  ASSERT_EQ(state.controllers.size(), 1u);
  // A late attach event for the same controller does not list it twice.
  SDL_Event added{};
  added.type = SDL_CONTROLLERDEVICEADDED;
  added.cdevice.which = 0;
  SDL_PushEvent(&added);
  drain_events(state, ctx);
  EXPECT_EQ(state.controllers.size(), 1u);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  update_inputs(state);
  EXPECT_EQ(board.input_words[0], ~u32{0x008});
  EXPECT_EQ(board.input_words[1], 0xffffffffu);
  SDL_JoystickClose(pad);
}

TEST_F(FrameTest, AudioIsQueuedOnlyBelowTheLimitAndOutsideFastForward) {
  Sbd sbd({});
  state.sound_board = &sbd;
  state.audio = open_audio();
  ASSERT_NE(state.audio, 0u) << SDL_GetError();
  // Kept paused, so that what is queued stays where the test can see it, while the callback takes
  // it for playing.
  SDL_PauseAudioDevice(state.audio, 1);
  state.audio_playing = true;

  const auto produce = [&sbd](std::size_t n) { sbd.samples.assign(n, s16{0x1234}); };
  produce(6000);
  queue_audio(state);
  EXPECT_EQ(SDL_GetQueuedAudioSize(state.audio), 12000u);
  EXPECT_TRUE(sbd.samples.empty());
  produce(300);  // 12,000 bytes wait: still below the limit
  queue_audio(state);
  EXPECT_EQ(SDL_GetQueuedAudioSize(state.audio), 12600u);
  produce(300);  // 12,600 bytes wait: this frame's samples are dropped
  queue_audio(state);
  EXPECT_EQ(SDL_GetQueuedAudioSize(state.audio), 12600u);
  EXPECT_TRUE(sbd.samples.empty());

  SDL_ClearQueuedAudio(state.audio);
  state.turbo = true;
  produce(100);
  queue_audio(state);
  EXPECT_EQ(SDL_GetQueuedAudioSize(state.audio), 0u);
  EXPECT_TRUE(sbd.samples.empty());

  // Without a device (--mute) the samples are still emptied every frame.
  SDL_CloseAudioDevice(state.audio);
  state.audio = 0;
  state.turbo = false;
  produce(100);
  queue_audio(state);
  EXPECT_TRUE(sbd.samples.empty());
}

// The device opens paused and plays once its queue holds a cushion; when the queue has run dry
// (here: fast-forward drops the samples) it pauses until the cushion is back.
TEST_F(FrameTest, PlaybackStartsOnceTheQueueHoldsItsCushion) {
  Sbd sbd({});
  state.sound_board = &sbd;
  state.audio = open_audio();
  ASSERT_NE(state.audio, 0u) << SDL_GetError();
  EXPECT_EQ(SDL_GetAudioDeviceStatus(state.audio), SDL_AUDIO_PAUSED);
  const auto produce = [&sbd](std::size_t n) { sbd.samples.assign(n, s16{0x1234}); };
  produce(1'000);
  queue_audio(state);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(state.audio), SDL_AUDIO_PAUSED);
  EXPECT_FALSE(state.audio_playing);
  produce(500);  // 3,000 bytes: the cushion
  queue_audio(state);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(state.audio), SDL_AUDIO_PLAYING);
  EXPECT_TRUE(state.audio_playing);

  SDL_ClearQueuedAudio(state.audio);
  state.turbo = true;
  produce(530);
  queue_audio(state);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(state.audio), SDL_AUDIO_PAUSED);
  EXPECT_FALSE(state.audio_playing);
  // Paced frames while paused take their plain length: nothing to steer.
  state.turbo = false;
  frame_callback(state, ctx, 8);
  EXPECT_EQ(clock.sleeps.back(), kFrameNs);
  SDL_CloseAudioDevice(state.audio);
  state.audio = 0;
}

TEST_F(FrameTest, PresentsTheDisplayedPage) {
  fill_page(0x001f);
  ctx.sram[0x30000 + 640 * 10 + 2 * 20] = 0xe0;  // pixel (20, 10) green: 0x03e0
  ctx.sram[0x30000 + 640 * 10 + 2 * 20 + 1] = 0x03;
  present_frame(state, ctx);
  EXPECT_EQ(presented_pixel(0, 0), 0xff0000u);
  EXPECT_EQ(presented_pixel(319, 239), 0xff0000u);
  EXPECT_EQ(presented_pixel(20, 10), 0x00ff00u);
  // Bit 2 of video control selects page 1.
  for (std::size_t i = 0; i < 320 * 240 * 2; ++i) ctx.sram[0x58000 + i] = (i & 1) ? 0x7c : 0x00;
  board.video_control = 4;
  present_frame(state, ctx);
  EXPECT_EQ(presented_pixel(20, 10), 0x0000ffu);
}

TEST_F(FrameTest, SavedTitleShowsFor120Frames) {
  save.just_saved = true;
  frame_callback(state, ctx, 50);
  EXPECT_FALSE(save.just_saved);
  EXPECT_STREQ(SDL_GetWindowTitle(video.window), "Vorthane (recompiled): state saved (F9 loads it)");
  EXPECT_EQ(state.title_reset_frame, 170u);
  frame_callback(state, ctx, 169);
  EXPECT_STREQ(SDL_GetWindowTitle(video.window), "Vorthane (recompiled): state saved (F9 loads it)");
  frame_callback(state, ctx, 170);
  EXPECT_STREQ(SDL_GetWindowTitle(video.window), "Vorthane (recompiled)");
  EXPECT_EQ(state.title_reset_frame, 0u);
}

// F5 outside a fight says the state waits for one until it is taken; F9 without a state and a
// load each say so for 120 frames, and then the plain title is back.
TEST_F(FrameTest, EveryTitleMessageSaysWhatHappensAndGoesAfterItsTime) {
  const auto title = [this] { return std::string(SDL_GetWindowTitle(video.window)); };
  push_key(SDL_SCANCODE_F5);
  frame_callback(state, ctx, 10);
  EXPECT_EQ(title(), "Vorthane (recompiled): the state will be saved when a fight runs");
  frame_callback(state, ctx, 500);
  EXPECT_EQ(title(), "Vorthane (recompiled): the state will be saved when a fight runs");
  save.pending = false;
  save.just_saved = true;
  frame_callback(state, ctx, 501);
  EXPECT_EQ(title(), "Vorthane (recompiled): state saved (F9 loads it)");

  save.valid = false;
  push_key(SDL_SCANCODE_F9);
  frame_callback(state, ctx, 600);
  EXPECT_EQ(title(), "Vorthane (recompiled): no state saved yet (F5 in a fight saves one)");
  frame_callback(state, ctx, 719);
  EXPECT_EQ(title(), "Vorthane (recompiled): no state saved yet (F5 in a fight saves one)");
  frame_callback(state, ctx, 720);
  EXPECT_EQ(title(), "Vorthane (recompiled)");

  // After a load (run_guest titles the window and leaves the note).
  SDL_SetWindowTitle(video.window, kTitleLoaded);
  state.title_note = RunState::TitleNote::Loaded;
  frame_callback(state, ctx, 800);
  frame_callback(state, ctx, 919);
  EXPECT_EQ(title(), "Vorthane (recompiled): state loaded");
  frame_callback(state, ctx, 920);
  EXPECT_EQ(title(), "Vorthane (recompiled)");
}

// Tab's fast-forward has its sign in the title while it runs, shown at once, and it is the
// title that a timed message gives way to.
TEST_F(FrameTest, FastForwardHasItsSignInTheTitle) {
  const auto title = [this] { return std::string(SDL_GetWindowTitle(video.window)); };
  constexpr const char* kFast = "Vorthane (recompiled): fast-forward (Tab ends it)";
  push_key(SDL_SCANCODE_TAB);
  frame_callback(state, ctx, 1);
  EXPECT_EQ(title(), kFast);
  frame_callback(state, ctx, 2);
  EXPECT_EQ(title(), kFast);
  // A save meanwhile says so for its time, then fast-forward's sign is back.
  save.just_saved = true;
  frame_callback(state, ctx, 3);
  EXPECT_EQ(title(), "Vorthane (recompiled): state saved (F9 loads it)");
  frame_callback(state, ctx, 123);
  EXPECT_EQ(title(), kFast);
  // Tab again: the plain title, at once even while a message shows.
  save.valid = false;
  push_key(SDL_SCANCODE_F9);
  frame_callback(state, ctx, 200);
  EXPECT_EQ(title(), "Vorthane (recompiled): no state saved yet (F5 in a fight saves one)");
  push_key(SDL_SCANCODE_TAB);
  frame_callback(state, ctx, 201);
  EXPECT_FALSE(state.turbo);
  EXPECT_EQ(title(), "Vorthane (recompiled)");
  frame_callback(state, ctx, 400);
  EXPECT_EQ(title(), "Vorthane (recompiled)");
}

TEST_F(FrameTest, JournalIsSavedOnceTheDiskIsQuietAfterAWrite) {
  test::TempDir dir;
  state.journal.path = dir.file("disk_writes.bin");
  frame_callback(state, ctx, 1);
  board.ide.image[3 * 512] = 0xab;
  board.ide.written_lbas = {3};
  board.ide.sectors_written = 1;
  for (u64 frame = 2; frame < 2 + kJournalQuietFrames; ++frame) frame_callback(state, ctx, frame);
  EXPECT_EQ(state.writer.outstanding(), 0u);
  frame_callback(state, ctx, 2 + kJournalQuietFrames);
  state.writer.wait();
  ASSERT_TRUE(std::filesystem::exists(state.journal.path));
  EXPECT_EQ(std::filesystem::file_size(state.journal.path), 516u);
  std::ifstream file(state.journal.path, std::ios::binary);
  char record[5] = {};
  file.read(record, 5);
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(static_cast<u8>(record[4]), 0xab);
}

// A save that takes as long as the test holds it (half a second at most) holds up no frame, and
// the end of the run waits for it.
TEST_F(FrameTest, NoFrameWaitsForTheJournalsWrite) {
  test::TempDir dir;
  state.journal.path = dir.file("disk_writes.bin");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> held{true};
  state.journal.write_files = [&](const JournalSnapshot& snapshot) {
    if (released.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready) held = false;
    return write_journal_files(snapshot);
  };
  board.ide.written_lbas = {3};
  board.ide.sectors_written = 1;
  for (u64 frame = 1; frame <= 60; ++frame) frame_callback(state, ctx, frame);
  EXPECT_EQ(state.writer.outstanding(), 1u);
  EXPECT_EQ(clock.sleeps.size(), 60u);  // every frame paced on
  release.set_value();
  EXPECT_TRUE(save_files(state));
  EXPECT_TRUE(held) << "a frame waited for the writer";
  EXPECT_EQ(std::filesystem::file_size(state.journal.path), 516u);
}

// Writes that cannot be saved are shown once in a run, and a quit then ends with code 1; once a
// flush works again the quit is a normal one.
TEST_F(FrameTest, AFailedFlushIsShownOnceAndTheQuitEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir dir;
  state.journal.path = dir.file("gone/disk_writes.bin");
  std::vector<std::string> boxes;
  state.show = [&boxes](Uint32, const std::string& text) { boxes.push_back(text); };
  ::testing::internal::CaptureStderr();
  const auto frames = [this](u64 from, u64 to) {
    for (u64 frame = from; frame <= to; ++frame) {
      frame_callback(state, ctx, frame);
      state.writer.wait();
    }
  };
  board.ide.written_lbas = {3};
  board.ide.sectors_written = 1;
  frames(1, 10);
  board.ide.sectors_written = 2;
  frames(11, 30);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("What the game wrote to its disk (its settings and audits) cannot be saved: cannot create ",
                           0),
            0u)
      << boxes[0];
  EXPECT_EXIT(
      {
        push_quit();
        frame_callback(state, ctx, 31);
      },
      ::testing::ExitedWithCode(1), "journal: disk writes not saved");
  std::filesystem::create_directories(dir.file("gone"));
  EXPECT_EXIT(
      {
        push_quit();
        frame_callback(state, ctx, 31);
      },
      ::testing::ExitedWithCode(0), "");
}

// What start-up leaves to be done once the game runs waits while the boot ROM still runs, and is
// done once.
TEST_F(FrameTest, TheGameFolderIsRememberedOnceTheGameRuns) {
  int calls = 0;
  state.once_game_runs = [&calls](RunState&) { calls += 1; };
  record_entry(ctx, kBootEntry);
  record_entry(ctx, 0xbfc006f0);
  frame_callback(state, ctx, 1);
  frame_callback(state, ctx, 2);
  EXPECT_EQ(calls, 0);
  record_entry(ctx, 0x88000000);  // the boot ROM hands over to the game
  frame_callback(state, ctx, 3);
  record_entry(ctx, 0x880007e8);
  frame_callback(state, ctx, 4);
  EXPECT_EQ(calls, 1);
}

TEST_F(FrameTest, FastForwardPresentsEveryEighthFrameAndDoesNotPace) {
  fill_page(0x001f);
  frame_callback(state, ctx, 1);  // paced: one sleep of a frame
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], kFrameNs);
  EXPECT_EQ(presented_pixel(5, 5), 0xff0000u);

  state.turbo = true;
  fill_page(0x03e0);
  frame_callback(state, ctx, 9);  // not a multiple of 8: not presented
  EXPECT_EQ(presented_pixel(5, 5), 0xff0000u);
  frame_callback(state, ctx, 16);
  EXPECT_EQ(presented_pixel(5, 5), 0x00ff00u);
  EXPECT_EQ(clock.sleeps.size(), 1u);

  // The first paced frame after a long fast-forward restarts from the present.
  state.turbo = false;
  clock.now += 10'000'000'000;
  frame_callback(state, ctx, 17);
  EXPECT_EQ(state.next_deadline, clock.now);
  EXPECT_EQ(clock.sleeps.size(), 1u);
}

TEST_F(FrameTest, InputWordsComeFromTheKeyboardStateEachFrame) {
  // Pushed key events do not change SDL's keyboard state: nothing is held.
  board.input_words[0] = 0;
  board.input_words[1] = 0;
  push_key(SDL_SCANCODE_A);
  frame_callback(state, ctx, 1);
  EXPECT_EQ(board.input_words[0], 0xffffffffu);
  EXPECT_EQ(board.input_words[1], 0xffffffffu);
}

}  // namespace
}  // namespace vt
