// Developer mode's loose files: a raw disk image, the boot ROM and, when present, the eight sound
// ROMs, read as they are without any digest. A file that cannot be opened ends the process with
// exit code 2 after "cannot open <path>" on standard error; one that is no regular file or is
// larger than normal mode allows (16 MiB a ROM, 1 GiB the disk) ends it the same way after
// "<path> cannot be used: <reason>.".
#pragma once

#include <string>
#include <vector>

#include "frontend/game_files.h"

namespace vt {

// The eight sound ROMs folder + "/" + name (no separator doubled), in the order of kSoundRoms.
std::vector<std::vector<u8>> read_sound_roms_or_die(const std::string& folder);

// The folder of the sound ROMs: `sound_roms` when given, else the folder part of the boot ROM's
// path (the text before its last "/"), or "." when that path has no "/".
std::string sound_rom_folder(const std::string& sound_roms, const std::string& rom_path);

// Reads the disk image, then the boot ROM, then the sound ROMs when the folder holds u10-l1 (none
// otherwise: the run is silent). A disk image or boot ROM that starts with the signature of a CHD
// or a ZIP ends the process with exit code 2 and a line that says what it is; an explicit sound
// ROM folder that is missing or no folder, and each sound ROM of a size the sound board cannot
// use (rom_size_refusal, game_files.h), get one line on standard error.
GameFiles load_developer_files(const std::string& disk_path, const std::string& rom_path,
                               const std::string& sound_roms);

}  // namespace vt
