// The window, its renderer and streaming texture, the audio device and the window's texts.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <string>

namespace vt {

inline constexpr const char* kTitle = "Vorthane (recompiled)";
inline constexpr const char* kTitleDrop = "Vorthane (recompiled): drop the vorth folder here";
inline constexpr const char* kTitleSaved = "Vorthane (recompiled): state saved (F9 loads it)";
inline constexpr const char* kTitleLoaded = "Vorthane (recompiled): state loaded";
inline constexpr const char* kTitleSavePending = "Vorthane (recompiled): the state will be saved when a fight runs";
inline constexpr const char* kTitleNoState = "Vorthane (recompiled): no state saved yet (F5 in a fight saves one)";
inline constexpr const char* kTitleFastForward = "Vorthane (recompiled): fast-forward (Tab ends it)";

inline constexpr int kAudioRate = 31'250;
// What the program starts SDL with; audio starts apart, only for a sound board, so that a run
// without sound still has its window.
inline constexpr Uint32 kSdlSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;

struct Video {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

// Where the window opens and how large: centred at 320 x scale by 240 x scale pixels, or, when
// that does not fit the display's usable area, the largest size of the picture's shape that does,
// centred in that area (`reduced`).
struct WindowPlace {
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  int w = 0;
  int h = 0;
  bool reduced = false;
};
WindowPlace place_window(int scale, const SDL_Rect& usable);

// Opens the resizable window as place_window puts it on the first display (saying so in one line
// on standard error when it had to be made smaller), a renderer with a logical size of 320 by 240
// (accelerated, else SDL's software renderer; the picture is letterboxed in a window of another
// shape) and the RGB24 streaming texture. On failure prints the failing call and SDL's error on
// standard error and returns false.
bool open_video(int scale, Video& video);

// Destroys the texture, the renderer and the window (each when present), before SDL shuts down.
void close_video(Video& video);

// Starts SDL's audio and opens the default playback device for queued signed 16-bit mono samples
// at 31,250 Hz, paused (queue_audio starts it); when either fails prints "no audio: ..." and
// returns 0: the run goes on silent.
SDL_AudioDeviceID open_audio();

// Box texts are wrapped at this many characters a line, fewer on a narrow screen.
inline constexpr std::size_t kBoxLineChars = 72;

// `text` with every line longer than `width` characters broken at spaces; a word longer than the
// width is cut into pieces of the width. A character is a UTF-8 sequence, or a single byte where
// the text is not valid UTF-8.
std::string wrap_box_text(const std::string& text, std::size_t width = kBoxLineChars);

// What a message box can hold on one screen: characters a line and lines.
struct BoxLimits {
  std::size_t line_chars = kBoxLineChars;
  std::size_t lines = 24;
};

// The limits of a box on a display whose usable area is `usable` (one of no size is not known:
// the defaults), from generous estimates of a box's font, margins, button and frame.
BoxLimits box_limits(const SDL_Rect& usable);

// `text` made to fit a box of `limits`: a word (a path, say) longer than two lines is shortened
// in its middle with an ellipsis, long lines are wrapped, and when more lines remain than the box
// holds, the lines in the middle give way to one line of an ellipsis.
std::string fit_box_text(const std::string& text, const BoxLimits& limits);

// The window a box is attached to: `window` while it lies wholly inside its display's usable area,
// else none, so that SDL centres the box on the display where the user sees it. On X11 none at
// all: SDL's box there is placed off its parent by the parent's own offset.
SDL_Window* box_parent(SDL_Window* window);

// Shows a message box of the given SDL kind (information, warning, error) and waits for it.
using MessageBox = std::function<void(Uint32 flags, const std::string& text)>;

// Tells the user `text`, the one way every message box of the program goes: first as lines on
// standard error, so that it stays once the box is dismissed, then in a box where one can be
// shown: `box` when given (a test's), else SDL's simple box titled kTitle, fitted to the screen it
// is shown on and attached to `window` (see box_parent). Where no box can be shown (no display,
// or video up on a driver that is not a desktop's window system), the lines are all. Both get
// the text made printable (names that are not UTF-8 keep their bytes as \x escapes).
void show_message_box(Uint32 flags, const std::string& text, SDL_Window* window, const MessageBox& box = {});

// True when the video driver is a desktop's window system, the only kind that delivers files
// dropped onto the window and shows message boxes; SDL's dummy and offscreen drivers, for one,
// are not.
bool desktop_video_driver();

}  // namespace vt
