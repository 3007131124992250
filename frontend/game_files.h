// Normal mode's game files: finding the boot ROM, the sound ROMs and the disk image in a game
// folder (as plain files, in vorth.zip, or the disk image in another archive, cached in the
// preferences folder), decompressing the disk and checking every file's SHA-1.
#pragma once

#include <string>
#include <vector>

#include "frontend/game_digests.h"
#include "runtime/context.h"

namespace vt {

struct GameFiles {
  std::vector<u8> boot_rom;
  std::vector<std::vector<u8>> sound_roms;  // in the order of kSoundRoms
  std::vector<u8> disk_image;               // exactly the disk's logical size
  std::string disk_sha1;                    // the digest of disk_image as read (empty: not computed)
  // A line for each file taken without a digest to check it against, for standard error.
  std::vector<std::string> unverified;
};

// Files are read only up to these sizes; anything larger "cannot be used".
inline constexpr u64 kMaxRomBytes = u64{16} << 20;
inline constexpr u64 kMaxDiskBytes = u64{1} << 30;

// Finds and verifies all ten files for `folder` (searched: the folder, then folder + "/vorth")
// against `digests` (the program's are kGameDigests). Where a digest is kUnknownDigest, the disk
// must match the digest its CHD header states instead; a ROM, or a disk whose header states none,
// is taken after every other check and adds its line to `files.unverified`. On failure returns false with the reason in `error`, and `files` may be
// partly filled; on success `error` is untouched. `pref_dir` holds the disk image extracted from
// an archive; when it is empty, archives are not searched for the disk image. Nothing is printed.
bool load_game_files(const std::string& folder, GameFiles& files, std::string& error, const std::string& pref_dir,
                     const GameDigests& digests);

// The first line of data_dir.txt in the preferences folder (the last game folder that worked);
// empty when there is none.
std::string remembered_game_folder(const std::string& pref_dir);

// Rewrites data_dir.txt in the preferences folder with `folder` made absolute and lexically
// normalised (as given when it cannot be made absolute), through a temporary so that a failed
// write leaves the old file. False with the reason in `error` when it cannot be written.
bool remember_game_folder(const std::string& pref_dir, const std::string& folder, std::string& error);

}  // namespace vt
