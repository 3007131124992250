#include "frontend/sdl/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vt {

namespace {

// The C library's base-10 reading: leading white space and a sign, digits up to the first
// character that is not one. Nothing when no digit comes first or the number passes 32 bits.
std::optional<int> parse_decimal(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error) {
  Options options;
  int i = 1;
  while (i < argc) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--mute") == 0) {
      options.mute = true;
      i += 1;
      continue;
    }
    if (i + 1 >= argc) break;
    const char* value = argv[i + 1];
    if (std::strcmp(arg, "--boot") == 0) {
      options.boot = value;
    } else if (std::strcmp(arg, "--disk") == 0) {
      options.disk = value;
    } else if (std::strcmp(arg, "--rom") == 0) {
      options.rom = value;
    } else if (std::strcmp(arg, "--sound-roms") == 0) {
      options.sound_roms = value;
    } else if (std::strcmp(arg, "--data") == 0) {
      options.data = value;
    } else if (std::strcmp(arg, "--scale") == 0) {
      const std::optional<int> scale = parse_decimal(value);
      if (!scale || *scale < 1 || *scale > kMaxScale) {
        error = "--scale takes a number from 1 to " + std::to_string(kMaxScale) + ", not '" + value + "'";
        return std::nullopt;
      }
      options.scale = *scale;
    }
    i += 2;
  }
  return options;
}

void print_usage(const char* program) {
  std::fprintf(stderr, "usage: %s --boot <dir|rom> --disk <img> --rom <u98> [--sound-roms <dir>]\n", program);
}

}  // namespace vt
