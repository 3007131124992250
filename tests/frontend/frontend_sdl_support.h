// SDL without a display for the front-end's tests: the dummy video driver, the software
// renderer and the disk audio driver (writing into a temporary file).
#pragma once

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/pacing.h"

extern char** environ;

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

// The path of `name` on the PATH, or empty.
inline std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// An Xvfb server on a display it picks itself, ended with the test.
class Xvfb {
 public:
  Xvfb() {
    const std::string program = on_path("Xvfb");
    if (program.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {program.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset", "-displayfd",
                          fd.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      pid_ = 0;
      ::close(fds[0]);
      return;
    }
    // Xvfb writes the display's number once it accepts clients, then a newline, which must be
    // read too: a server that cannot write it ends.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (number.size() < 16 && ::poll(&ready, 1, 20'000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    if (c == '\n' && !number.empty()) display_ = ":" + number;
    ::close(fds[0]);
  }
  ~Xvfb() { stop(); }
  // Ends the server (every client loses its connection).
  void stop() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  bool found() const { return pid_ != 0; }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace vt::test
