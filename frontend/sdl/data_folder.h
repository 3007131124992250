// Normal mode's data-folder step: the folder from the command line or the one remembered from
// an earlier run, else one dropped onto the window, until the game files in it load.
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>
#include <string>

#include "frontend/sdl/window.h"

namespace vt {

// Tries the game files in a folder: true when they loaded, else the reason in `error`.
using FolderLoader = std::function<bool(const std::string& folder, std::string& error)>;

// The environment variable that names a preferences folder in place of SDL's.
inline constexpr const char* kPrefDirVariable = "VT_PREF_DIR";

// The per-user preferences folder (ending in a separator): the folder VT_PREF_DIR names (made
// when missing) when it is set and not empty, else SDL's. Nothing, with a sentence that names the
// folder and the cause in `error`, when it is no folder or cannot be made, and when SDL gives
// none (neither HOME nor XDG_DATA_HOME set): the settings, the journal and the disk cache are
// then kept nowhere, rather than in whatever folder the program was started in, where the cache
// could take the place of a file of the user's.
std::optional<std::string> preferences_folder(std::string& error);

// The text before the last "/" of a dropped path, or the whole path when it has none.
std::string parent_of_drop(const std::string& path);

// How the data-folder step ended: a folder loaded, the window was closed while waiting, or no
// folder loaded and none can be dropped.
struct FolderStep {
  enum class End { Loaded, Closed, NoDrops };
  End end = End::Closed;
  std::string folder;  // the folder that loaded
};

// Loads from `first_try` when it is non-empty and works; otherwise explains in an information
// box and, when `drops_arrive` (the video driver delivers drops), titles the window for a drop
// and waits for dropped folders (a failing drop shows a warning with the reason the dropped
// folder, or the folder of a dropped file, cannot be used, and waits on).
FolderStep find_game_folder(const std::string& first_try, const FolderLoader& load, const MessageBox& show,
                            SDL_Window* window, SDL_Renderer* renderer, bool drops_arrive);

}  // namespace vt
