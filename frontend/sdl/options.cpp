/*
 * Turns the argument list into an Options value in one left-to-right pass, then checks the
 * combination of options once the pass is over. Options that take text go through a lookup that
 * yields the field to fill, while --scale is parsed as a number. The first problem found ends the
 * parse with its message in error.
 */
#include "frontend/sdl/options.h"

#include <cstring>

namespace vt {

namespace {

// A whole decimal number of at most a few digits: nothing for anything else ("3x", " 3", "+3").
std::optional<int> parse_decimal(const char* text) {
  const std::size_t length = std::strlen(text);
  // Six digits at most keep the value at 999999 or below, so the sum in the loop cannot overflow
  // an int; leading zeros count towards the six.
  if (length == 0 || length > 6) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // For "12" the value goes from 0 to 1 to 12.
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The option's field in `options` for a value-taking option, or null for none of them.
std::string* text_option(Options& options, const char* arg) {
  if (std::strcmp(arg, "--boot") == 0) return &options.boot;
  if (std::strcmp(arg, "--disk") == 0) return &options.disk;
  if (std::strcmp(arg, "--rom") == 0) return &options.rom;
  if (std::strcmp(arg, "--sound-roms") == 0) return &options.sound_roms;
  if (std::strcmp(arg, "--data") == 0) return &options.data;
  return nullptr;
}

}  // namespace

std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--mute") == 0) {
      options.mute = true;
      continue;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options.help = true;
      // Returning here skips the combination checks below, so "--disk x --help" succeeds without
      // --boot; a mistake before --help is still reported.
      return options;
    }
    std::string* text = text_option(options, arg);
    const bool scale = std::strcmp(arg, "--scale") == 0;
    if (text == nullptr && !scale) {
      error = arg[0] == '-' ? std::string("unknown option '") + arg + "'"
                            : std::string("unexpected argument '") + arg + "' (a folder goes after --data)";
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = std::string(arg) + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken whatever it looks like: "--boot --mute" sets boot to "--mute" and
    // leaves mute false.
    const char* value = argv[++i];
    if (text != nullptr) {
      *text = value;
      continue;
    }
    const std::optional<int> number = parse_decimal(value);
    if (!number || *number < 1 || *number > kMaxScale) {
      error = "--scale takes a number from 1 to " + std::to_string(kMaxScale) + ", not '" + value + "'";
      return std::nullopt;
    }
    options.scale = *number;
  }
  // The combination checks wait for the end of the loop so that the order of options does not
  // matter: --disk may precede --boot.
  if (options.boot.empty() && (!options.disk.empty() || !options.rom.empty() || !options.sound_roms.empty())) {
    error = "--disk, --rom and --sound-roms belong to developer mode: they need --boot";
    return std::nullopt;
  }
  if (!options.boot.empty() && !options.data.empty()) {
    error = "--data belongs to normal mode: developer mode (--boot) takes --disk and --rom instead";
    return std::nullopt;
  }
  if (!options.boot.empty() && (options.disk.empty() || options.rom.empty())) {
    error = "--boot needs both --disk and --rom";
    return std::nullopt;
  }
  return options;
}

// The range 1 to 16 and the default 3 are typed out in the text, so a change to kMaxScale or
// Options::scale has to be repeated here.
void print_usage(std::FILE* out, const char* program) {
  std::fprintf(out, "usage: %s --boot <dir|rom> --disk <img> --rom <u98> [--sound-roms <dir>]\n", program);
  std::fprintf(out, "   or: %s [--data <folder>] [--scale <n>] [--mute]\n", program);
  std::fputs(
      "Runs Vorthane from its 'vorth' ROM set: vorth.zip (BIOS v1.5d) and vorth.chd (or a .zip with it).\n"
      "  --data <folder>     the folder of the ROM set, or its vorth.zip (default: the last that worked)\n"
      "  --scale <n>         window size: 320 x n by 240 x n pixels, n from 1 to 16 (default 3)\n"
      "  --mute              no sound\n"
      "  --boot <dir|rom>    developer mode: boot from the boot ROM (rom) or from a boot-state folder\n"
      "  --disk <img>        developer mode: the raw disk image (no CHD)\n"
      "  --rom <u98>         developer mode: the boot ROM as a plain file (no ZIP)\n"
      "  --sound-roms <dir>  developer mode: the folder of the eight sound ROMs (default: the boot ROM's)\n"
      "  --help              this text\n",
      out);
}

}  // namespace vt
