#include "frontend/sdl/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "frontend/printable.h"
#include "frontend/sdl/library_noise.h"

namespace vt {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

bool attach_renderer(Video& video, Uint32 flags) {
  video.renderer = SDL_CreateRenderer(video.window, -1, flags);
  if (video.renderer == nullptr) return false;
  SDL_RenderSetLogicalSize(video.renderer, kWidth, kHeight);
  video.texture =
      SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (video.texture != nullptr) return true;
  SDL_DestroyRenderer(video.renderer);
  video.renderer = nullptr;
  return false;
}

}  // namespace

WindowPlace place_window(int scale, const SDL_Rect& usable) {
  WindowPlace place;
  place.w = kWidth * scale;
  place.h = kHeight * scale;
  if (usable.w <= 0 || usable.h <= 0 || (place.w <= usable.w && place.h <= usable.h)) return place;
  place.w = std::max(1, std::min(usable.w, usable.h * kWidth / kHeight));
  place.h = std::max(1, place.w * kHeight / kWidth);
  place.x = usable.x + (usable.w - place.w) / 2;
  place.y = usable.y + (usable.h - place.h) / 2;
  place.reduced = true;
  return place;
}

bool open_video(int scale, Video& video) {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  const WindowPlace place = place_window(scale, usable);
  if (place.reduced) {
    std::fprintf(stderr, "a window of %d x %d does not fit the screen's usable area of %d x %d: it opens at %d x %d\n",
                 kWidth * scale, kHeight * scale, usable.w, usable.h, place.w, place.h);
  }
  bool attached = false;
  {
    // A graphics driver that fails says so in lines of its own; the program's line is the one.
    const HeldLibraryNoise held;
    video.window = SDL_CreateWindow(kTitle, place.x, place.y, place.w, place.h, SDL_WINDOW_RESIZABLE);
    // No accelerated renderer (or it cannot make the texture): SDL's software renderer always can.
    attached = video.window != nullptr &&
               (attach_renderer(video, SDL_RENDERER_ACCELERATED) || attach_renderer(video, SDL_RENDERER_SOFTWARE));
  }
  if (attached) return true;
  std::fprintf(stderr, "%s: %s\n", video.window == nullptr ? "SDL_CreateWindow" : "SDL_CreateRenderer", SDL_GetError());
  close_video(video);
  return false;
}

void close_video(Video& video) {
  if (video.texture != nullptr) SDL_DestroyTexture(video.texture);
  if (video.renderer != nullptr) SDL_DestroyRenderer(video.renderer);
  if (video.window != nullptr) SDL_DestroyWindow(video.window);
  video = Video{};
}

SDL_AudioDeviceID open_audio() {
  std::string error;
  SDL_AudioDeviceID device = 0;
  {
    const HeldLibraryNoise held;
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kAudioRate;
      want.format = AUDIO_S16LSB;
      want.channels = 1;
      want.samples = 1024;
      want.callback = nullptr;
      SDL_AudioSpec have{};
      device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      // Without a device the audio subsystem stops too: its driver's threads would go on
      // looking for devices, and saying so.
      if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    } else {
      error = SDL_GetError();
    }
  }
  if (device == 0) {
    std::fprintf(stderr, "no audio: %s\n", error.c_str());
    return 0;
  }
  // It stays paused: the frame callback starts it once its queue holds a cushion.
  return device;
}

namespace {

// The estimates behind box_limits, measured generously on SDL's X11 boxes (about 7 by 15 pixels a
// character, 28 a line where a larger font is in use): pixels a character and a line, and the
// width and height of what surrounds the text.
constexpr int kBoxCharPixels = 8;
constexpr int kBoxLinePixels = 30;
constexpr int kBoxMarginPixels = 40;
constexpr int kBoxChromePixels = 150;
constexpr std::size_t kBoxMinLineChars = 20;
constexpr std::size_t kBoxMinLines = 5;

// Three full stops: every font of a box has them.
constexpr std::string_view kEllipsis = "...";

// The bytes of the character at `at`: a well-formed UTF-8 sequence, else a single byte.
std::size_t char_bytes(std::string_view text, std::size_t at) {
  const std::size_t length = utf8_sequence_bytes(text, at);
  return length != 0 ? length : 1;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += char_bytes(text, at)) ++count;
  return count;
}

// The bytes of the first `chars` characters of `text` (all of it when it has fewer).
std::size_t prefix_bytes(std::string_view text, std::size_t chars) {
  std::size_t at = 0;
  for (; chars > 0 && at < text.size(); --chars) at += char_bytes(text, at);
  return at;
}

// The text split at `separator`, every piece kept (empty ones too).
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    pieces.push_back(text.substr(start, end - start));
    if (end == text.size()) return pieces;
    start = end + 1;
  }
}

std::string join(const std::vector<std::string>& pieces, char separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += separator;
    out += pieces[i];
  }
  return out;
}

// One line of a box text, broken at spaces into lines of at most `width` characters.
std::string wrap_line(std::string_view line, std::size_t width) {
  std::string out;
  std::string current;
  std::size_t current_chars = 0;
  bool open = false;  // `current` holds the start of a line (perhaps an empty word)
  for (std::string_view word : split(line, ' ')) {
    std::size_t word_chars = char_count(word);
    if (open && current_chars + 1 + word_chars <= width) {
      current += ' ';
      current += word;
      current_chars += 1 + word_chars;
      continue;
    }
    if (open) out += current + '\n';
    // A word longer than a line is cut into pieces of the width, at character boundaries.
    while (word_chars > width) {
      const std::size_t cut = prefix_bytes(word, width);
      out += std::string(word.substr(0, cut)) + '\n';
      word.remove_prefix(cut);
      word_chars -= width;
    }
    current = std::string(word);
    current_chars = word_chars;
    open = true;
  }
  return out + current;
}

// `word` shortened in its middle to `max_chars` characters with an ellipsis, when it is longer.
std::string shorten_word(std::string_view word, std::size_t max_chars) {
  const std::size_t chars = char_count(word);
  if (chars <= max_chars) return std::string(word);
  const std::size_t tail = (max_chars - kEllipsis.size()) / 2;
  const std::size_t head = max_chars - kEllipsis.size() - tail;
  return std::string(word.substr(0, prefix_bytes(word, head))) + std::string(kEllipsis) +
         std::string(word.substr(prefix_bytes(word, chars - tail)));
}

}  // namespace

std::string wrap_box_text(const std::string& text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  std::vector<std::string> lines;
  for (std::string_view line : split(text, '\n')) lines.push_back(wrap_line(line, width));
  return join(lines, '\n');
}

BoxLimits box_limits(const SDL_Rect& usable) {
  BoxLimits limits;
  if (usable.w <= 0 || usable.h <= 0) return limits;
  const auto fit = [](int pixels, int per_item, std::size_t least) {
    return std::max<std::size_t>(least, static_cast<std::size_t>(std::max(0, pixels) / per_item));
  };
  limits.line_chars = std::min(kBoxLineChars, fit(usable.w - kBoxMarginPixels, kBoxCharPixels, kBoxMinLineChars));
  limits.lines = fit(usable.h - kBoxChromePixels, kBoxLinePixels, kBoxMinLines);
  return limits;
}

std::string fit_box_text(const std::string& text, const BoxLimits& limits) {
  const std::size_t width = std::max<std::size_t>(limits.line_chars, kBoxMinLineChars);
  std::vector<std::string> lines;
  for (std::string_view line : split(text, '\n')) {
    std::vector<std::string> words;
    for (std::string_view word : split(line, ' ')) words.push_back(shorten_word(word, 2 * width));
    const std::string wrapped = wrap_line(join(words, ' '), width);
    for (std::string_view piece : split(wrapped, '\n')) lines.emplace_back(piece);
  }
  const std::size_t most = std::max<std::size_t>(limits.lines, 3);
  if (lines.size() > most) {
    // The start says what went wrong and the end what to do: the middle gives way.
    const std::size_t tail = (most - 1) / 2;
    const std::size_t head = most - 1 - tail;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(head), lines.end() - static_cast<std::ptrdiff_t>(tail));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(head), std::string(kEllipsis));
  }
  return join(lines, '\n');
}

SDL_Window* box_parent(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  // SDL's X11 box counts a parent's position twice (at twice the window's offset, so a small
  // window's box runs off the screen): there, boxes go unattached, centred on the screen.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) return nullptr;
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect usable;
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return window;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  const bool inside = x >= usable.x && y >= usable.y && x + w <= usable.x + usable.w && y + h <= usable.y + usable.h;
  return inside ? window : nullptr;
}

void show_message_box(Uint32 flags, const std::string& text, SDL_Window* window, const MessageBox& box) {
  // The line comes first: it stays when the box is dismissed, and is there while the box is up.
  print_line(text);
  const std::string shown = printable(text);
  if (box) {
    box(flags, shown);
    return;
  }
  // SDL's boxes belong to a desktop window system: with video up on another driver (dummy,
  // offscreen) its fallback box reads that driver's state as its own and crashes.
  const bool video_up = SDL_GetCurrentVideoDriver() != nullptr;
  if (video_up && !desktop_video_driver()) return;
  SDL_Window* parent = box_parent(window);
  const int display = parent != nullptr ? SDL_GetWindowDisplayIndex(parent) : 0;
  SDL_Rect usable{0, 0, 0, 0};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  const std::string fitted = fit_box_text(shown, box_limits(usable));
  // A box that cannot be shown leaves the line, which is there already.
  SDL_ShowSimpleMessageBox(flags, kTitle, fitted.c_str(), parent);
}

bool desktop_video_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  for (const char* name : {"x11", "wayland", "windows", "cocoa"}) {
    if (std::strcmp(driver, name) == 0) return true;
  }
  return false;
}

}  // namespace vt
