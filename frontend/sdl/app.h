// The program: command line, start-up in its fixed order, the run of the guest with save-state
// loads, and every end of the run with its exit code.
#pragma once

#include <functional>
#include <string>

#include "frontend/game_files.h"
#include "frontend/sdl/data_folder.h"

namespace vt {

// What tests replace: where the game files come from and how a message box is shown.
struct ProgramHooks {
  // In place of vt::load_game_files (folder, files, error, preferences folder).
  std::function<bool(const std::string&, GameFiles&, std::string&, const std::string&)> load_game_files;
  // In place of SDL's simple message box attached to the window (its text goes to standard error
  // all the same).
  MessageBox show_message;
};

// Runs the program and returns its exit code: 0 normal end, 1 SDL failure, no game folder where
// none can be dropped, or a guest run that ended on a fault, a missing translation or another
// error, 2 usage error. Some ends leave the process from inside the run (quit, Escape,
// developer-mode file errors); SIGINT and SIGTERM end it as signals do.
int run_program(int argc, char** argv, const ProgramHooks& hooks = {});

}  // namespace vt
