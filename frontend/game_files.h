// Normal mode's game files: finding the boot ROM, the sound ROMs and the disk image in a game
// folder (as plain files, in vorth.zip, or the disk image in another archive, cached in the
// preferences folder), decompressing the disk and checking every file's SHA-1.
#pragma once

#include <string>
#include <vector>

#include "frontend/game_digests.h"
#include "gen/vars/boot.h"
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

// The board's boot ROM window: from physical 0x1fc00000 to the end of the 512 MiB that kseg0 and
// kseg1 reach, so no guest address reaches a byte of a larger image.
inline constexpr u64 kBootRomWindowBytes = u64{4} << 20;

// Where the packed game program starts in the boot ROM image: the boot code unpacks it from there,
// so an image that ends before it cannot start the game.
inline constexpr u64 kBootStreamOffset = gen::kBootStream - kBootEntry;

// Which of the board's ROMs a file is meant for, and so which sizes it can have.
enum class RomSlot { Boot, Sound };

// Why the board cannot use a boot ROM of `size` bytes (empty, larger than its 4 MiB window, or no
// whole number of the 32-bit words it is read in), or empty when it can.
std::string boot_rom_size_problem(std::size_t size);

// Why the sound board cannot use a sound ROM of `size` bytes (empty, past its 1 MiB slot, or no
// whole number of 4 KiB banks), or empty when it can.
std::string sound_rom_size_problem(std::size_t size);

// "<what> has <size> bytes, a size the board cannot use as its boot ROM (<why>)", or the same of
// the sound board for a sound ROM: the words both modes name such a file with. Empty when the
// size is one the board can use.
std::string rom_size_refusal(RomSlot slot, const std::string& what, std::size_t size);

// Finds and verifies all ten files for `folder` (searched: the folder, then folder + "/vorth")
// against `digests` (the program's are kGameDigests). Where a digest is kUnknownDigest, the disk
// must match the digest its CHD header states instead; a ROM must have a size the board can use
// (rom_size_refusal); a ROM, or a disk whose header states none, is taken after every other check
// and adds its line to `files.unverified`. On failure returns false with the reason in `error`,
// and `files` may be partly filled; on success `error` is untouched. `pref_dir` holds the disk
// image extracted from an archive (vorth.zip included); when it is empty, archives are not
// searched for the disk image. Nothing is printed.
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
