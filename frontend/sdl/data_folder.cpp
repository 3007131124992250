#include "frontend/sdl/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "frontend/sdl/small_font.h"
#include "frontend/sdl/window.h"

namespace vt {

std::optional<std::string> preferences_folder(std::string& error) {
  // A folder of the caller's choice (the tests' own, on every system) in place of SDL's.
  const char* chosen = std::getenv(kPrefDirVariable);
  const bool named = chosen != nullptr && chosen[0] != '\0';
  std::string folder;
  std::error_code made;
  if (named) {
    folder = chosen;
    std::filesystem::create_directories(folder, made);
  } else {
    char* path = SDL_GetPrefPath("morvid", "DEZerorezare");
    if (path == nullptr) {
      error = std::string("No preferences folder for the settings, the journal and the disk cache: ") + SDL_GetError() +
              ". Set HOME, or name a folder in " + kPrefDirVariable + ".";
      return std::nullopt;
    }
    folder = path;
    SDL_free(path);
  }
  // SDL takes a file that stands in the folder's place for the folder, and so would the lock and
  // every file in it. The separator at the end is left out of the test: with it, a file there
  // looks missing.
  std::string bare = folder;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(bare, ec);
  if (std::filesystem::is_directory(status)) return bare == "/" ? bare : bare + "/";
  const std::string name = "The preferences folder " + folder + (named ? std::string(" (") + kPrefDirVariable + ")" : "");
  if (std::filesystem::exists(status)) {
    error = name + " is not a folder.";
  } else if (status.type() == std::filesystem::file_type::not_found) {
    error = name + " cannot be made: " + (made ? made.message() : "it is not there") + ".";
  } else {
    error = name + " cannot be used: " + ec.message() + ".";
  }
  return std::nullopt;
}

std::string parent_of_drop(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

namespace {

// True when `path` is there and is no folder (an archive, a ROM file).
bool is_file(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Loads from `path`; else, for a dropped path (`any_parent`) or one that is a file, from the folder
// it lies in. The folder that loaded, or nothing with the reason in `error`: for a file, the
// reason its folder cannot be used.
std::optional<std::string> load_path(const std::string& path, bool any_parent, const FolderLoader& load,
                                     std::string& error) {
  if (load(path, error)) return path;
  const bool file = is_file(path);
  if (!any_parent && !file) return std::nullopt;
  const std::string parent = parent_of_drop(path);
  std::string parent_error;
  if (load(parent, parent_error)) return parent;
  if (file) error = parent_error;
  return std::nullopt;
}

constexpr const char* kAskForFolder = "Drag the folder with your 'vorth' ROM set onto this window.";
constexpr const char* kFolderContents =
    "The folder must contain vorth.zip (BIOS v1.5d) and vorth.chd (or a .zip with it).";

// The drop window's picture: the information box's request, which is gone once the box is, on
// black, in lines that fit the picture's width with a margin.
void draw_drop_request(SDL_Renderer* renderer) {
  constexpr std::size_t kLineChars = 48;
  constexpr SDL_Color kTextColour{0xd0, 0xd0, 0xd0, 0xff};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0xff);
  SDL_RenderClear(renderer);
  const std::string request = std::string(kAskForFolder) + "\n\n" + kFolderContents;
  draw_centred_text(renderer, wrap_box_text(request, kLineChars), kTextColour);
  SDL_RenderPresent(renderer);
}

// Waits for dropped files until one loads (its folder is returned) or the window is closed.
FolderStep drop_loop(const FolderLoader& load, const MessageBox& show, SDL_Window* window, SDL_Renderer* renderer) {
  for (;;) {
    draw_drop_request(renderer);
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) continue;
    if (event.type == SDL_QUIT) return {FolderStep::End::Closed, ""};
    if (event.type != SDL_DROPFILE) continue;
    const std::string path = event.drop.file != nullptr ? event.drop.file : "";
    SDL_free(event.drop.file);
    // A dropped file inside the game folder (the archive itself, say) loads through its parent.
    std::string error;
    if (const std::optional<std::string> folder = load_path(path, true, load, error)) {
      SDL_SetWindowTitle(window, kTitle);
      return {FolderStep::End::Loaded, *folder};
    }
    show(SDL_MESSAGEBOX_WARNING, error);
  }
}

}  // namespace

FolderStep find_game_folder(const std::string& first_try, const FolderLoader& load, const MessageBox& show,
                            SDL_Window* window, SDL_Renderer* renderer, bool drops_arrive) {
  std::string error;
  if (!first_try.empty()) {
    // The archive itself names its folder, as when it is dropped.
    if (const std::optional<std::string> folder = load_path(first_try, false, load, error)) {
      return {FolderStep::End::Loaded, *folder};
    }
  }
  std::string message;
  if (!first_try.empty()) {
    message = "The game files in " + first_try + " cannot be used:\n" + error + "\n\nDrag another folder onto this window.";
  } else {
    message = kAskForFolder;
  }
  message += std::string("\n\n") + kFolderContents;
  show(SDL_MESSAGEBOX_INFORMATION, message);
  // Waiting would never end where no drop can arrive.
  if (!drops_arrive) return {FolderStep::End::NoDrops, ""};
  SDL_SetWindowTitle(window, kTitleDrop);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  return drop_loop(load, show, window, renderer);
}

}  // namespace vt
