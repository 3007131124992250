// The program's command line.
#pragma once

#include <optional>
#include <string>

namespace vt {

struct Options {
  bool mute = false;
  std::string boot;        // non-empty: developer mode ("rom" or a boot-state folder)
  std::string disk;        // developer mode: raw disk image
  std::string rom;         // developer mode: boot ROM
  int scale = 3;           // window size factor, 1 to 16
  std::string sound_roms;  // developer mode: folder of the sound ROMs
  std::string data;        // normal mode: the game folder to try first
};

inline constexpr int kMaxScale = 16;

// Reads the arguments after the program name. Every argument but "--mute" takes the next one as
// its value (a last argument without one is ignored), unknown ones are skipped with their value,
// and a later option replaces an earlier one. Returns nothing for a usage error, with a line that
// names it in `error`: a --scale value that is not a decimal number, or one outside 1 to kMaxScale.
std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error);

// Writes the usage line, with the program name, to standard error.
void print_usage(const char* program);

}  // namespace vt
