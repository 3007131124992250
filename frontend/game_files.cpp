#include "frontend/game_files.h"

#include <unistd.h>

#include <filesystem>

#include "chd/chd.h"
#include "frontend/safe_file.h"
#include "frontend/sha1.h"
#include "frontend/zip_archive.h"
#include "sound/sbd.h"

namespace vt {

namespace {

static_assert(kMaxDiskBytes == kChdMaxLogicalBytes, "the disk limit is the CHD reader's");

constexpr const char* kRomArchive = "vorth.zip";
constexpr const char* kDiskName = "vorth.chd";
constexpr const char* kDataDirFile = "data_dir.txt";
constexpr const char* kNeedsTheSet = "This program needs the 'vorth' ROM set, BIOS v1.5d.";

// Where a file was looked for: found (read into the image), not there (look further), or there
// but failed (the error text is set and nothing else is tried).
enum class Found { Yes, No, Failed };

// The first file on a search's path that was there but could not be used, with its reason: when
// the search then fails, it explains more than "not found".
struct Cause {
  std::string text;
  void note(const std::string& text_if_first) {
    if (text.empty()) text = text_if_first;
  }
  void note(const std::string& what, const std::string& why) { note(what + " cannot be used: " + why + "."); }
};

// The text for a file that exists but is refused; `what` names the file.
Found refuse(const std::string& what, const std::string& why, std::string& error) {
  error = what + " cannot be used: " + why + ".";
  return Found::Failed;
}

// True when `path` is a symbolic link whose target does not exist: "not found" would mislead.
bool dangling_link(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) && !std::filesystem::exists(path, ec);
}

constexpr const char* kDanglingLink = "it is a link to a file that does not exist";

// A plain file of at most `limit` bytes. One that is there but cannot be opened is passed over,
// as a missing one is, and kept as the cause.
Found read_plain(const std::string& path, u64 limit, std::vector<u8>& image, std::string& error, Cause& cause) {
  int open_errno = 0;
  const ReadStatus status = read_regular_file(path, limit, image, &open_errno);
  if (status == ReadStatus::Ok) return Found::Yes;
  if (status == ReadStatus::CannotOpen) {
    if (dangling_link(path)) cause.note(path, kDanglingLink);
    return Found::No;
  }
  if (status == ReadStatus::Unopenable) {
    cause.note(path, refusal_reason(status, limit, open_errno));
    return Found::No;
  }
  return refuse(path, refusal_reason(status, limit, open_errno), error);
}

// Opens an archive only when it is a regular file, so a FIFO of that name never blocks. An
// archive that is there but cannot be opened is kept as the cause.
bool open_archive(ZipArchive& zip, const std::string& path, Cause& cause) {
  u64 size = 0;
  int open_errno = 0;
  const ReadStatus status = check_regular_file(path, ~u64{0}, size, &open_errno);
  if (status == ReadStatus::CannotOpen) return false;
  if (status != ReadStatus::Ok) {
    cause.note(path, refusal_reason(status, ~u64{0}, open_errno));
    return false;
  }
  if (zip.open(path)) return true;
  cause.note(path, zip.error());
  return false;
}

// How messages name a member of an archive.
std::string member_name(std::string_view name, const std::string& archive) {
  return std::string(name) + " in " + archive;
}

// A ROM inside folder/vorth.zip, by its exact (case-sensitive) member name.
Found read_zipped_rom(const std::string& folder, const Expected& e, std::vector<u8>& image, std::string& error,
                      Cause& cause) {
  const std::string path = join_path(folder, kRomArchive);
  ZipArchive zip;
  if (!open_archive(zip, path, cause)) return Found::No;
  const std::int64_t index = zip.locate(e.name, true);
  u64 size = 0;
  if (index < 0 || !zip.member_size(index, size)) return Found::No;
  const std::string member = member_name(e.name, path);
  if (size > kMaxRomBytes) return refuse(member, refusal_reason(ReadStatus::TooLarge, kMaxRomBytes, 0), error);
  if (zip.extract(index, image)) return Found::Yes;
  cause.note(member, zip.error());
  return Found::No;
}

// The line for a file taken without a digest to check it against.
std::string unverified_line(std::string_view name, const std::string& digest) {
  return std::string(name) + ": SHA1 " + digest + " is not in this build's table; running it unverified.";
}

// A ROM whose digest the table knows must match it. Any other must have a size the board can use
// (no dump of the board's ROMs has another), and is then taken as it is, and noted. `what` names
// where it was found.
bool verify_rom(const Expected& e, RomSlot slot, const std::string& what, const std::vector<u8>& image,
                std::vector<std::string>& unverified, std::string& error) {
  if (e.sha1 == kUnknownDigest) {
    if (const std::string refusal = rom_size_refusal(slot, what, image.size()); !refusal.empty()) {
      error = refusal + ". " + kNeedsTheSet;
      return false;
    }
    unverified.push_back(unverified_line(e.name, sha1_hex(image)));
    return true;
  }
  const std::string digest = sha1_hex(image);
  if (digest == e.sha1) return true;
  error = std::string(e.name) + " has SHA1 " + digest + ", expected " + std::string(e.sha1) + ". " + kNeedsTheSet;
  return false;
}

// A search folder that is there but may not be searched, named itself rather than through the
// first file looked for in it; reached only when the folders before it lack the file.
bool unsearchable(const std::string& folder, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  const std::string why = folder_refusal(folder);
  if (why.empty()) return false;
  error = "The folder " + folder + " cannot be used: " + why + ".";
  return true;
}

// One ROM: the plain file in the first search folder that has it, else the member of the first
// vorth.zip that has it. The first place where it is found decides; it must pass verify_rom.
bool find_rom(const std::vector<std::string>& folders, const std::string& tried, const Expected& e, RomSlot slot,
              std::vector<u8>& image, std::vector<std::string>& unverified, std::string& error) {
  Cause cause;
  for (const std::string& folder : folders) {
    if (unsearchable(folder, error)) return false;
    const std::string path = join_path(folder, std::string(e.name));
    switch (read_plain(path, kMaxRomBytes, image, error, cause)) {
      case Found::Yes: return verify_rom(e, slot, path, image, unverified, error);
      case Found::Failed: return false;
      case Found::No: break;
    }
  }
  for (const std::string& folder : folders) {
    switch (read_zipped_rom(folder, e, image, error, cause)) {
      case Found::Yes:
        return verify_rom(e, slot, member_name(e.name, join_path(folder, kRomArchive)), image, unverified, error);
      case Found::Failed: return false;
      case Found::No: break;
    }
  }
  error = !cause.text.empty() ? cause.text
                              : std::string(e.name) + " not found in " + tried + " (as a file or inside vorth.zip).";
  return false;
}

// Where the disk image was found. `archive` is set when `path` is the cache extracted from it;
// `name` is how messages name the disk: its path, or its member in the user's archive.
struct DiskSource {
  std::string path;
  std::string archive;
  std::string name;
  bool cache_reused = false;
};

// The copy of the disk in the preferences folder is the program's own, not a file of the user's.
constexpr const char* kCacheCopyFailed =
    " cannot be copied into the preferences folder, where the program keeps its own copy of the disk: ";

// Streams the member into cache + ".part" (created exclusively) and renames it over the cache:
// a disk of any size is never held whole in memory on its way.
bool extract_to_cache(const ZipArchive& zip, std::int64_t index, const std::string& cache, const std::string& member,
                      Cause& cause) {
  std::string why;
  ReplacingFile file;
  if (!file.open(cache, ".part", why)) {
    cause.note(member + kCacheCopyFailed + why + ".");
    return false;
  }
  const bool copied = zip.extract_to(index, [&](const u8* data, std::size_t size) { return file.write(data, size, why); });
  if (!copied && why.empty()) {
    cause.note(member, zip.error());
    return false;
  }
  if (copied && file.commit(why)) return true;
  cause.note(member + kCacheCopyFailed + why + ".");
  return false;
}

// True when the file at `cache` starts with the CHD header of the member: the header states the
// digests of the data, so another dump of the same size is told apart even where the table holds
// no digest to check the data against.
bool same_header(const ZipArchive& zip, std::int64_t index, const std::string& cache) {
  constexpr std::size_t kChdHeaderBytes = 124;
  std::vector<u8> member;
  if (!zip.read_start(index, kChdHeaderBytes, member)) return false;
  std::vector<u8> start(member.size());
  const int fd = open_regular_file(cache);
  if (fd < 0) return false;
  const bool read = read_fully(fd, start.data(), start.size()) == start.size();
  ::close(fd);
  return read && start == member;
}

// The disk member of one archive, for the cache; No when the archive has no usable member (one
// that is there but unusable is kept as the cause).
Found cache_from_archive(const std::string& archive, const std::string& cache, bool reuse, DiskSource& source,
                         Cause& cause) {
  ZipArchive zip;
  if (!open_archive(zip, archive, cause)) return Found::No;
  const std::int64_t index = zip.locate(kDiskName, false);
  u64 size = 0;
  if (index < 0 || !zip.member_size(index, size)) return Found::No;
  const std::string member = member_name(kDiskName, archive);
  if (size > kMaxDiskBytes) {
    cause.note(member, refusal_reason(ReadStatus::TooLarge, kMaxDiskBytes, 0));
    return Found::No;
  }
  source = {cache, archive, member, false};
  // A cache of the member's size that starts with the member's header is taken as extracted
  // before; the digest still checks it.
  if (reuse && regular_file_size(cache) == static_cast<long long>(size) && same_header(zip, index, cache)) {
    source.cache_reused = true;
    return Found::Yes;
  }
  return extract_to_cache(zip, index, cache, member, cause) ? Found::Yes : Found::No;
}

// The disk image: folder/vorth.chd as a plain file, else a vorth.chd member (any case) of an
// archive in a search folder (vorth.zip as well as any other), extracted to the preferences folder.
bool find_disk(const std::vector<std::string>& folders, const std::string& tried, const std::string& pref_dir,
               DiskSource& source, std::string& error) {
  Cause cause;
  for (const std::string& folder : folders) {
    if (unsearchable(folder, error)) return false;
    const std::string path = join_path(folder, kDiskName);
    u64 size;
    int open_errno = 0;
    const ReadStatus status = check_regular_file(path, ~u64{0}, size, &open_errno);
    if (status == ReadStatus::Ok) {
      source = {path, "", path, false};
      return true;
    }
    if (status == ReadStatus::Unopenable) {
      cause.note(path, refusal_reason(status, ~u64{0}, open_errno));
    } else if (status == ReadStatus::CannotOpen) {
      if (dangling_link(path)) cause.note(path, kDanglingLink);
    } else {
      refuse(path, refusal_reason(status, ~u64{0}, open_errno), error);
      return false;
    }
  }
  if (!pref_dir.empty()) {
    const std::string cache = join_path(pref_dir, kDiskName);
    for (const std::string& folder : folders) {
      std::error_code ec;
      std::filesystem::directory_iterator it(folder, ec);
      for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& entry = it->path();
        if (entry.extension() != ".zip") continue;
        if (cache_from_archive(entry.string(), cache, true, source, cause) == Found::Yes) return true;
      }
    }
  }
  error = !cause.text.empty()
              ? cause.text
              : std::string(kDiskName) + " (the hard disk image) not found in " + tried + " (as a file or inside a .zip).";
  return false;
}

// Why a CHD past one of the reader's limits cannot be used, naming the limit.
std::string limit_reason(ChdError err) {
  switch (err) {
    case ChdError::HunkTooLarge: return "its hunks are larger than " + size_text(kChdMaxHunkBytes);
    case ChdError::TooManyHunks: return "it has more than " + std::to_string(kChdMaxHunks) + " hunks";
    default: return "it is larger than " + size_text(kMaxDiskBytes);
  }
}

// Decompresses the CHD at `source.path` and checks the digest of its logical bytes: against
// `expected` when the table knows it, else against the digest the CHD's header states, else not
// at all (and noted).
bool read_disk(const DiskSource& source, const std::string_view expected, std::vector<u8>& image,
               std::string& digest, std::vector<std::string>& unverified, std::string& error) {
  ChdFile* raw = nullptr;
  ChdError err = chd_open(source.path, &raw);
  if (err == ChdError::TooLarge || err == ChdError::HunkTooLarge || err == ChdError::TooManyHunks) {
    // The reader refuses these before it allocates anything.
    refuse(source.name, limit_reason(err), error);
    return false;
  }
  if (err != ChdError::None) {
    error = source.name + ": " + chd_error_string(err);
    return false;
  }
  const ChdHandle chd(raw);
  std::uint32_t failed_hunk = 0;
  err = chd_read_image(chd.get(), image, 0, &failed_hunk);
  if (err != ChdError::None) {
    // A failure that belongs to no hunk (the image could not be allocated) names none.
    error = failed_hunk == kChdNoHunk
                ? source.name + ": " + chd_error_string(err)
                : source.name + ": hunk " + std::to_string(failed_hunk) + ": " + chd_error_string(err);
    return false;
  }
  digest = sha1_hex(image);
  // Where it came from, for a disk that came out of an archive.
  const std::string from = source.archive.empty() ? "" : " It came from " + source.name + ".";
  if (expected != kUnknownDigest) {
    if (digest == expected) return true;
    error = std::string(kDiskName) + " contains data with SHA1 " + digest + ", expected " + std::string(expected) +
            "." + from;
    return false;
  }
  const std::string stated = sha1_text(chd_get_header(chd.get())->raw_sha1);
  if (stated == kUnknownDigest) {
    unverified.push_back(std::string(kDiskName) + ": SHA1 " + digest +
                         "; its CHD header states none and this build's table has none; running it unverified.");
    return true;
  }
  if (digest != stated) {
    error = std::string(kDiskName) + " contains data with SHA1 " + digest + ", but its CHD header states " + stated +
            ": the file is damaged." + from;
    return false;
  }
  return true;
}

}  // namespace

std::string boot_rom_size_problem(std::size_t size) {
  if (size == 0) return "it is empty";
  if (size > kBootRomWindowBytes) return "it is larger than the board's 4 MiB boot ROM window";
  if (size % 4 != 0) return "it is no whole number of the 32-bit words the board reads it in";
  if (size <= kBootStreamOffset) {
    return "it ends before byte " + std::to_string(kBootStreamOffset) + ", where the packed game program starts";
  }
  return "";
}

std::string sound_rom_size_problem(std::size_t size) {
  if (size == 0) return "it is empty";
  if (size > Sbd::kRomSlotSize) return "it is larger than the sound board's 1 MiB a ROM";
  if (size % Sbd::kBankSize != 0) return "it is no whole number of the sound board's 4 KiB banks";
  return "";
}

std::string rom_size_refusal(RomSlot slot, const std::string& what, std::size_t size) {
  const bool boot = slot == RomSlot::Boot;
  const std::string problem = boot ? boot_rom_size_problem(size) : sound_rom_size_problem(size);
  if (problem.empty()) return "";
  return what + " has " + std::to_string(size) + " bytes, a size the " +
         (boot ? "board cannot use as its boot ROM" : "sound board cannot use") + " (" + problem + ")";
}

bool load_game_files(const std::string& folder, GameFiles& files, std::string& error, const std::string& pref_dir,
                     const GameDigests& digests) {
  // A folder that is not there says so, before any file is looked for in it.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(folder, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    error = "The folder " + folder + " does not exist.";
    return false;
  }
  if (ec) {
    error = "The folder " + folder + " cannot be used: " + ec.message() + ".";
    return false;
  }
  if (!std::filesystem::is_directory(status)) {
    error = folder + " is not a folder.";
    return false;
  }
  if (const std::string why = folder_refusal(folder); !why.empty()) {
    error = "The folder " + folder + " cannot be used: " + why + ".";
    return false;
  }
  const std::vector<std::string> folders = {folder, join_path(folder, "vorth")};
  files.unverified.clear();
  if (!find_rom(folders, folder, digests.boot_rom, RomSlot::Boot, files.boot_rom, files.unverified, error)) return false;
  files.sound_roms.clear();
  for (const Expected& e : digests.sound_roms) {
    files.sound_roms.emplace_back();
    if (!find_rom(folders, folder, e, RomSlot::Sound, files.sound_roms.back(), files.unverified, error)) return false;
  }

  DiskSource source;
  if (!find_disk(folders, folder, pref_dir, source, error)) return false;
  std::string disk_error;
  if (read_disk(source, digests.disk_sha1, files.disk_image, files.disk_sha1, files.unverified, disk_error)) return true;
  if (!source.archive.empty()) {
    // A cache that does not open or verify is not kept. One reused by its size alone may be
    // stale or damaged: it is extracted once more from its archive before the failure stands.
    ::unlink(source.path.c_str());
    DiskSource fresh;
    Cause cause;
    if (source.cache_reused) {
      if (cache_from_archive(source.archive, source.path, false, fresh, cause) == Found::Yes) {
        if (read_disk(fresh, digests.disk_sha1, files.disk_image, files.disk_sha1, files.unverified, disk_error)) return true;
        ::unlink(fresh.path.c_str());
      } else if (!cause.text.empty()) {
        disk_error = cause.text;
      }
    }
  }
  error = disk_error;
  return false;
}

std::string remembered_game_folder(const std::string& pref_dir) {
  std::vector<u8> bytes;
  // A path is short; a larger file is not one this program wrote.
  if (read_regular_file(pref_dir + kDataDirFile, 1 << 20, bytes) != ReadStatus::Ok) return "";
  std::string text(bytes.begin(), bytes.end());
  const std::size_t newline = text.find('\n');
  if (newline != std::string::npos) text.resize(newline);
  return text;
}

bool remember_game_folder(const std::string& pref_dir, const std::string& folder, std::string& error) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  const std::string text = (ec ? folder : absolute.lexically_normal().string()) + "\n";
  ReplacingFile file;
  return file.open(pref_dir + kDataDirFile, ".tmp", error) && file.write(text.data(), text.size(), error) &&
         file.commit(error);
}

}  // namespace vt
