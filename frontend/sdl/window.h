// The window, its renderer and streaming texture, the audio device and the window's texts.
#pragma once

#include <SDL.h>

#include <string>

namespace vt {

inline constexpr const char* kTitle = "Vorthane (recompiled)";
inline constexpr const char* kTitleDrop = "Vorthane (recompiled): drop the vorth folder here";
inline constexpr const char* kTitleSaved = "Vorthane (recompiled): state saved (F9 loads it)";
inline constexpr const char* kTitleLoaded = "Vorthane (recompiled): state loaded";

inline constexpr int kAudioRate = 31'250;
inline constexpr Uint32 kSdlSubsystems = SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER;

struct Video {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

// Opens the resizable window of 320 x scale by 240 x scale pixels, a renderer with a logical
// size of 320 by 240 (accelerated, else SDL's software renderer) and the RGB24 streaming texture.
// On failure prints the failing call and SDL's error on standard error and returns false.
bool open_video(int scale, Video& video);

// Destroys the texture, the renderer and the window (each when present), before SDL shuts down.
void close_video(Video& video);

// Opens the default playback device for queued signed 16-bit mono samples at 31,250 Hz and starts
// it; on failure prints "no audio: ..." and returns 0.
SDL_AudioDeviceID open_audio();

// A simple message box titled kTitle, attached to `window`.
void show_message_box(Uint32 flags, const std::string& text, SDL_Window* window);

}  // namespace vt
