// The game files that normal mode accepts, each identified by the SHA-1 of the exact dump: the
// boot ROM, the eight sound ROMs in the sound board's slot order, and the decompressed disk.
//
// This is the one place these digests live. An entry of 40 zeros stands for a dump whose digest
// is not known yet: normal mode takes such a file after every other check and says so on standard
// error (the disk is still checked against the digest its CHD header states, where it states
// one). A known digest is written here in place of the zeros.
#pragma once

#include <array>
#include <string_view>

namespace vt {

// One game file to find: its file name and its SHA-1 as 40 lower-case hexadecimal digits.
struct Expected {
  std::string_view name;
  std::string_view sha1;
};

inline constexpr std::string_view kUnknownDigest = "0000000000000000000000000000000000000000";

struct GameDigests {
  Expected boot_rom;
  std::array<Expected, 8> sound_roms;
  std::string_view disk_sha1;  // of the disk's logical bytes
};

inline constexpr Expected kBootRom = {"vt-l15d.u98", kUnknownDigest};

inline constexpr std::array<Expected, 8> kSoundRoms = {{
    {"u10-l1", kUnknownDigest},
    {"u11-l1", kUnknownDigest},
    {"u12-l1", kUnknownDigest},
    {"u13-l1", kUnknownDigest},
    {"u33-l1", kUnknownDigest},
    {"u34-l1", kUnknownDigest},
    {"u35-l1", kUnknownDigest},
    {"u36-l1", kUnknownDigest},
}};

inline constexpr std::string_view kDiskSha1 = kUnknownDigest;

inline constexpr GameDigests kGameDigests = {kBootRom, kSoundRoms, kDiskSha1};

// A digest as the comparison needs it: exactly 40 lower-case hexadecimal digits.
constexpr bool is_digest_text(std::string_view text) {
  if (text.size() != 40) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

constexpr bool all_digests_are_text(const GameDigests& d) {
  if (!is_digest_text(d.boot_rom.sha1) || !is_digest_text(d.disk_sha1)) return false;
  for (const Expected& e : d.sound_roms) {
    if (!is_digest_text(e.sha1)) return false;
  }
  return true;
}
static_assert(all_digests_are_text(kGameDigests), "a game digest is not 40 lower-case hexadecimal digits");

}  // namespace vt
