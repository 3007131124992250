#include "frontend/sdl/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
  video.window = SDL_CreateWindow(kTitle, place.x, place.y, place.w, place.h, SDL_WINDOW_RESIZABLE);
  if (video.window == nullptr) {
    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    return false;
  }
  if (attach_renderer(video, SDL_RENDERER_ACCELERATED)) return true;
  // No accelerated renderer (or it cannot make the texture): SDL's software renderer always can.
  if (attach_renderer(video, SDL_RENDERER_SOFTWARE)) return true;
  std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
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
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16LSB;
  want.channels = 1;
  want.samples = 1024;
  want.callback = nullptr;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

namespace {

// One line of a box text, broken at spaces into lines of at most `width` characters.
std::string wrap_line(const std::string& line, std::size_t width) {
  std::string out;
  std::string current;
  bool open = false;  // `current` holds the start of a line (perhaps an empty word)
  std::size_t at = 0;
  while (at <= line.size()) {
    const std::size_t space = std::min(line.find(' ', at), line.size());
    std::string word = line.substr(at, space - at);
    at = space + 1;
    if (open && current.size() + 1 + word.size() <= width) {
      current += ' ' + word;
      continue;
    }
    if (open) out += current + '\n';
    // A word longer than a line is cut, never inside a UTF-8 sequence.
    while (word.size() > width) {
      std::size_t cut = width;
      while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) --cut;
      out += word.substr(0, cut) + '\n';
      word.erase(0, cut);
    }
    current = word;
    open = true;
  }
  return out + current;
}

}  // namespace

std::string wrap_box_text(const std::string& text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += wrap_line(text.substr(start, end - start), width);
    if (end == text.size()) return out;
    out += '\n';
    start = end + 1;
  }
}

SDL_Window* box_parent(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect usable;
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return window;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  const bool inside = x >= usable.x && y >= usable.y && x + w <= usable.x + usable.w && y + h <= usable.y + usable.h;
  return inside ? window : nullptr;
}

void show_message_box(Uint32 flags, const std::string& text, SDL_Window* window) {
  // SDL's boxes belong to a desktop window system: with video up on another driver (dummy,
  // offscreen) its fallback box reads that driver's state as its own and crashes.
  const bool video_up = SDL_GetCurrentVideoDriver() != nullptr;
  if (video_up && !desktop_video_driver()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  if (SDL_ShowSimpleMessageBox(flags, kTitle, wrap_box_text(text).c_str(), box_parent(window)) != 0) {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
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
