// SDL without a display for the front-end's tests: the dummy video driver, the software
// renderer and the disk audio driver (writing into a temporary file).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/pacing.h"

namespace vt::test {

// A fresh temporary folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt_frontend_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets the drivers and initialises SDL's video, audio and game controllers for one test.
class SdlSession {
 public:
  SdlSession() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio_dir_.file("audio.raw").c_str(), 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The dummy driver's window never has the input focus, without which SDL drops joystick input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ok_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) == 0;
  }
  ~SdlSession() { SDL_Quit(); }
  bool ok() const { return ok_; }

 private:
  TempDir audio_dir_;
  bool ok_ = false;
};

// A clock that never sleeps: time moves only by the sleeps it is asked for.
class FakeClock final : public Clock {
 public:
  std::int64_t now = 0;
  std::vector<std::int64_t> sleeps;
  std::int64_t now_ns() override { return now; }
  void sleep_ns(std::int64_t ns) override {
    sleeps.push_back(ns);
    now += ns;
  }
};

inline void push_key(SDL_Scancode key, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = key;
  SDL_PushEvent(&event);
}

inline void push_quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

inline void push_drop(const std::string& path) {
  SDL_Event event{};
  event.type = SDL_DROPFILE;
  event.drop.file = SDL_strdup(path.c_str());
  SDL_PushEvent(&event);
}

}  // namespace vt::test
