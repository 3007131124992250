#include "frontend/sdl/window.h"

#include <cstdio>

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

bool open_video(int scale, Video& video) {
  video.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                                  kHeight * scale, SDL_WINDOW_RESIZABLE);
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

void show_message_box(Uint32 flags, const std::string& text, SDL_Window* window) {
  SDL_ShowSimpleMessageBox(flags, kTitle, text.c_str(), window);
}

}  // namespace vt
