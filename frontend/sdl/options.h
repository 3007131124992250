// The program's command line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace vt {

struct Options {
  bool mute = false;
  bool help = false;       // --help: the usage, and nothing else
  std::string boot;        // non-empty: developer mode ("rom" or a boot-state folder)
  std::string disk;        // developer mode: raw disk image
  std::string rom;         // developer mode: boot ROM
  int scale = 3;           // window size factor, 1 to 16
  std::string sound_roms;  // developer mode: folder of the sound ROMs
  std::string data;        // normal mode: the game folder (or its vorth.zip) to try first
};

inline constexpr int kMaxScale = 16;

// Reads the arguments after the program name. "--mute" and "--help" stand alone; every other
// option takes the next argument as its value, and a later option replaces an earlier one.
// Returns nothing for a usage error, with a line that names it in `error`: an argument that is no
// option, an option without its value, a --scale value that is not a whole decimal number from 1
// to kMaxScale, a developer-mode option without --boot, --data with it, or --boot without both
// --disk and --rom. After --help the rest is not examined.
std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error);

// Writes the usage, with the program name, to `out`: the developer-mode line first, then normal
// mode's, then every option with one line each.
void print_usage(std::FILE* out, const char* program);

}  // namespace vt
