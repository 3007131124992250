#include "frontend/game_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "chd/chd.h"
#include "frontend/sha1.h"
#include "tests/chd/support/chd_writer.h"
#include "tests/frontend/support/game_files_support.h"
#include "tests/frontend/support/zip_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::digest_bytes;
using test::write_zip;

// The sample disk images: one of whole hunks, one whose last hunk runs past its logical size.
const std::string kChdDir = std::string(VT_TEST_DATA_DIR) + "/chd";
const std::string kDiskChd = kChdDir + "/hd_zlib.chd";
constexpr std::string_view kDiskDigest = "76e7684cffcdfe05aaa502d767736a6022305421";
constexpr std::size_t kDiskBytes = 262144;
const std::string kOddChd = kChdDir + "/raw_odd_logical.chd";
constexpr std::string_view kOddDigest = "0e71617e231ae6710483cbe012a1ce3ef09525a0";
constexpr std::size_t kOddBytes = 153600;

constexpr const char* kWrongDigest = "da39a3ee5e6b4b0d3255bfef95601890afd80709";  // of no bytes

const char* const kSoundNames[8] = {"u10-l1", "u11-l1", "u12-l1", "u13-l1", "u33-l1", "u34-l1", "u35-l1", "u36-l1"};

std::vector<u8> file_bytes(const std::string& path) {
  auto bytes = test::read_file(path);
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

// A socket that no one listens on at `path`.
void make_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path) << path;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

ino_t inode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class GameFilesTest : public ::testing::Test {
 protected:
  GameFilesTest() {
    // Sizes the board can use (whole 32-bit words past the packed program's start; whole 4 KiB
    // banks), each ROM its own.
    boot = test::pattern_bytes(4096, 1);
    boot_digest = sha1_hex(boot);
    for (int i = 0; i < 8; ++i) {
      sound[i] = test::pattern_bytes(4096 * (1 + i % 2), 20 + i);
      sound_digest[i] = sha1_hex(sound[i]);
    }
    reset_digests();
    fs::create_directories(game);
    fs::create_directories(prefs);
  }

  // The table of this synthetic set: every digest known.
  void reset_digests() {
    digests.boot_rom = {"vt-l15d.u98", boot_digest};
    for (int i = 0; i < 8; ++i) digests.sound_roms[i] = {kSoundNames[i], sound_digest[i]};
    digests.disk_sha1 = kDiskDigest;
  }

  // The nine ROMs as (name, contents), the boot ROM first.
  std::vector<std::pair<std::string, std::vector<u8>>> roms() const {
    std::vector<std::pair<std::string, std::vector<u8>>> out = {{"vt-l15d.u98", boot}};
    for (int i = 0; i < 8; ++i) out.emplace_back(kSoundNames[i], sound[i]);
    return out;
  }
  void write_plain_roms(const std::string& folder) const {
    for (const auto& [name, bytes] : roms()) test::write_file(folder + "/" + name, bytes);
  }
  void write_rom_zip(const std::string& folder) const { write_zip(folder + "/vorth.zip", roms()); }
  void write_disk_zip(const std::string& archive, const std::string& member = "vorth.chd",
                      const std::string& chd = kDiskChd) const {
    write_zip(archive, {{member, file_bytes(chd)}});
  }

  bool load(const std::string& folder, const std::string& pref_dir) {
    error = "untouched";
    return load_game_files(folder, files, error, pref_dir, digests);
  }
  bool load() { return load(game, prefs); }

  void expect_loaded() {
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(files.boot_rom, boot);
    ASSERT_EQ(files.sound_roms.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(files.sound_roms[i], sound[i]) << kSoundNames[i];
    EXPECT_EQ(files.disk_image.size(), kDiskBytes);
    EXPECT_EQ(sha1_hex(files.disk_image), kDiskDigest);
  }

  TempDir dir;
  const std::string game = dir.str() + "/game";
  const std::string prefs = dir.str() + "/prefs/";  // as SDL gives it, with a separator at the end
  const std::string cache = prefs + "vorth.chd";
  std::vector<u8> boot;
  std::vector<u8> sound[8];
  std::string boot_digest;
  std::string sound_digest[8];
  GameDigests digests;
  GameFiles files;
  std::string error;
};

TEST_F(GameFilesTest, PlainFilesInTheFolder) {
  write_plain_roms(game);
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
  EXPECT_FALSE(test::exists(cache));
}

TEST_F(GameFilesTest, EverythingInTheVorthSubfolder) {
  write_rom_zip(game + "/vorth");
  write_disk_zip(game + "/vorth/hdd.zip");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
  EXPECT_EQ(test::read_file(cache), file_bytes(kDiskChd));
}

TEST_F(GameFilesTest, RomZipAndDiskArchiveWithMemberNameInAnyCase) {
  write_rom_zip(game);
  write_disk_zip(game + "/vorth_disk.zip", "VoRtH.cHd");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
  EXPECT_FALSE(test::exists(cache + ".part"));
}

TEST_F(GameFilesTest, FolderHidesItsVorthSubfolder) {
  write_plain_roms(game);
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  // Bad copies of everything in the subfolder are never looked at.
  for (const auto& [name, bytes] : roms()) test::write_file(game + "/vorth/" + name, {0});
  test::write_file(game + "/vorth/vorth.chd", {0});
  ASSERT_TRUE(load()) << error;
  expect_loaded();
}

TEST_F(GameFilesTest, PlainFilesInTheSubfolderComeBeforeVorthZip) {
  write_zip(game + "/vorth.zip", {{"u12-l1", {9, 9, 9}}});
  write_plain_roms(game + "/vorth");
  fs::copy_file(kDiskChd, game + "/vorth/vorth.chd");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
}

TEST_F(GameFilesTest, WrongPlainDigestFailsEvenWithAGoodCopyInVorthZip) {
  write_rom_zip(game);
  test::write_file(game + "/u33-l1", {1, 2, 3});
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "u33-l1 has SHA1 " + sha1_hex(std::vector<u8>{1, 2, 3}) + ", expected " + sound_digest[4] +
                       ". This program needs the 'vorth' ROM set, BIOS v1.5d.");
}

TEST_F(GameFilesTest, WrongDigestInVorthZip) {
  auto members = roms();
  members[0].second.push_back(0);
  write_zip(game + "/vorth.zip", members);
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "vt-l15d.u98 has SHA1 " + sha1_hex(members[0].second) + ", expected " + boot_digest +
                       ". This program needs the 'vorth' ROM set, BIOS v1.5d.");
}

TEST_F(GameFilesTest, RomMemberNamesAreCaseSensitive) {
  auto members = roms();
  members[1].first = "U10-L1";
  write_zip(game + "/vorth.zip", members);
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "u10-l1 not found in " + game + " (as a file or inside vorth.zip).");
}

TEST_F(GameFilesTest, FirstMissingFileNamesTheMessage) {
  struct Case {
    std::vector<std::string> missing;
    std::string first;
  };
  const Case cases[] = {
      {{"vt-l15d.u98", "u10-l1"}, "vt-l15d.u98"},
      {{"u36-l1", "u11-l1"}, "u11-l1"},
      {{"u33-l1"}, "u33-l1"},
  };
  for (const Case& c : cases) {
    TempDir other;
    const std::string folder = other.str() + "/g";
    write_plain_roms(folder);
    for (const std::string& name : c.missing) fs::remove(folder + "/" + name);
    EXPECT_FALSE(load(folder, prefs));
    EXPECT_EQ(error, c.first + " not found in " + folder + " (as a file or inside vorth.zip).");
  }
}

TEST_F(GameFilesTest, DiskNotFound) {
  write_rom_zip(game);
  const std::string expected = "vorth.chd (the hard disk image) not found in " + game + " (as a file or inside a .zip).";
  EXPECT_FALSE(load());
  EXPECT_EQ(error, expected);
  // An archive whose extension is not exactly ".zip" is not searched.
  write_disk_zip(game + "/disk.ZIP");
  EXPECT_FALSE(load());
  EXPECT_EQ(error, expected);
  // Without a preferences folder no archive is searched.
  write_disk_zip(game + "/disk.zip");
  EXPECT_FALSE(load(game, ""));
  EXPECT_EQ(error, expected);
  EXPECT_TRUE(load()) << error;
}

// The whole set in one archive: vorth.zip holds the disk image too, under any case of its name.
TEST_F(GameFilesTest, TheDiskInsideVorthZipIsTaken) {
  for (const char* member : {"vorth.chd", "VORTH.CHD"}) {
    SCOPED_TRACE(member);
    auto members = roms();
    members.emplace_back(member, file_bytes(kDiskChd));
    write_zip(game + "/vorth.zip", members);
    fs::remove(cache);
    ASSERT_TRUE(load()) << error;
    expect_loaded();
    EXPECT_EQ(test::read_file(cache), file_bytes(kDiskChd));
  }
}

TEST_F(GameFilesTest, ArchiveNamedLikeVorthZipInAnotherCaseIsSearched) {
  write_plain_roms(game);
  write_disk_zip(game + "/Vorth.zip");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
}

TEST_F(GameFilesTest, ArchivesWithoutTheDiskAreSkipped) {
  write_plain_roms(game);
  write_zip(game + "/notes.zip", {{"readme.txt", {1}}});
  test::write_file(game + "/broken.zip", {'P', 'K', 0, 0});
  fs::create_directories(game + "/folder.zip");
  write_disk_zip(game + "/vorth/disk.zip");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
}

TEST_F(GameFilesTest, DiskDigestMismatch) {
  write_plain_roms(game);
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  digests.disk_sha1 = kWrongDigest;
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "vorth.chd contains data with SHA1 " + std::string(kDiskDigest) + ", expected " + kWrongDigest + ".");
  // A disk out of an archive says which.
  fs::remove(game + "/vorth.chd");
  write_disk_zip(game + "/disk.zip");
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "vorth.chd contains data with SHA1 " + std::string(kDiskDigest) + ", expected " + kWrongDigest +
                       ". It came from vorth.chd in " + game + "/disk.zip.");
}

TEST_F(GameFilesTest, LogicalSizeShorterThanTheHunks) {
  write_plain_roms(game);
  fs::copy_file(kOddChd, game + "/vorth.chd");
  digests.disk_sha1 = kOddDigest;
  ASSERT_TRUE(load()) << error;
  EXPECT_EQ(files.disk_image.size(), kOddBytes);
}

TEST_F(GameFilesTest, UnreadableChdReportsTheReadersError) {
  write_plain_roms(game);
  test::write_file(game + "/vorth.chd", std::vector<u8>(200, 0x5a));
  EXPECT_FALSE(load());
  EXPECT_EQ(error, game + "/vorth.chd: " + chd_error_string(ChdError::NotChd));
}

// A disk past one of the reader's limits is refused before anything is allocated, naming the
// limit it passes.
TEST_F(GameFilesTest, DiskPastALimitCannotBeUsed) {
  struct Case {
    u64 logical;  // 0: as it is
    u32 hunk_bytes;
    std::string why;
  };
  const Case cases[] = {
      {(u64{1} << 30) + 1, 0, "it is larger than 1 GiB"},
      {0, 32u << 20, "its hunks are larger than 16 MiB"},
      {u64{1} << 30, 128, "it has more than 4194304 hunks"},
  };
  write_plain_roms(game);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The header's logical size and hunk size, big-endian at offsets 32 and 56.
    std::vector<u8> chd = file_bytes(kDiskChd);
    for (int i = 0; c.logical != 0 && i < 8; ++i) chd[32 + i] = static_cast<u8>(c.logical >> (56 - 8 * i));
    for (int i = 0; c.hunk_bytes != 0 && i < 4; ++i) chd[56 + i] = static_cast<u8>(c.hunk_bytes >> (24 - 8 * i));
    test::write_file(game + "/vorth.chd", chd);
    EXPECT_FALSE(load());
    EXPECT_EQ(error, game + "/vorth.chd cannot be used: " + c.why + ".");
  }
}

TEST_F(GameFilesTest, DamagedHunkNamesTheHunk) {
  write_plain_roms(game);
  // Damage the compressed data that follows the header; the map (at the end) stays intact.
  const std::string path = game + "/vorth.chd";
  std::vector<u8> chd = file_bytes(kDiskChd);
  for (std::size_t i = 200; i < 1200; ++i) chd[i] ^= 0x5a;
  test::write_file(path, chd);

  // The first hunk that fails when read one at a time is the one the message names.
  ChdFile* raw = nullptr;
  ASSERT_EQ(chd_open(path, &raw), ChdError::None);
  const ChdHandle handle(raw);
  std::vector<u8> hunk(chd_get_header(raw)->hunk_bytes);
  u32 failing = 0;
  ChdError err = ChdError::None;
  for (; failing < chd_get_header(raw)->total_hunks; ++failing) {
    if ((err = chd_read(raw, failing, hunk.data())) != ChdError::None) break;
  }
  ASSERT_NE(err, ChdError::None);

  EXPECT_FALSE(load());
  EXPECT_EQ(error, path + ": hunk " + std::to_string(failing) + ": " + chd_error_string(err));
}

TEST_F(GameFilesTest, CacheOfTheMembersSizeIsReusedAndStillVerified) {
  write_plain_roms(game);
  write_disk_zip(game + "/disk.zip");
  ASSERT_TRUE(load()) << error;
  const ino_t first = inode_of(cache);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(load()) << error;
  EXPECT_EQ(inode_of(cache), first);  // not extracted again
  expect_loaded();
}

TEST_F(GameFilesTest, CacheOfAnotherSizeIsReplaced) {
  write_plain_roms(game);
  write_disk_zip(game + "/disk.zip");
  test::write_file(cache, {1, 2, 3});
  ASSERT_TRUE(load()) << error;
  EXPECT_EQ(test::read_file(cache), file_bytes(kDiskChd));
}

TEST_F(GameFilesTest, BadCacheOfTheRightSizeIsExtractedAgain) {
  write_plain_roms(game);
  write_disk_zip(game + "/disk.zip");
  const auto good = file_bytes(kDiskChd);
  for (const bool damaged_header : {true, false}) {
    SCOPED_TRACE(damaged_header ? "not a CHD" : "wrong data");
    std::vector<u8> bad = good;
    if (damaged_header) {
      bad[0] ^= 0xff;
    } else {
      // Another valid CHD padded to the member's size: it opens, but its data has another digest.
      bad = file_bytes(kOddChd);
      ASSERT_LE(bad.size(), good.size());
      bad.resize(good.size(), 0);
    }
    test::write_file(cache, bad);
    ASSERT_TRUE(load()) << error;
    expect_loaded();
    EXPECT_EQ(test::read_file(cache), good);
  }
}

// Where the table holds no digest for the disk, a cache of the member's size that is another dump
// (one that checks against its own header) is still told apart, by its header, and replaced.
TEST_F(GameFilesTest, CacheOfAnotherDumpOfTheSameSizeIsReplaced) {
  digests.disk_sha1 = kUnknownDigest;
  const auto dump = [](u32 seed) {
    const std::vector<u8> disk = test::pattern_bytes(8 * 4096, seed);  // noise: every hunk stored
    test::ChdPlan plan = test::plan_image(disk, 4096, {test::kTagZstd, 0, 0, 0});
    plan.raw_sha1 = digest_bytes(sha1_hex(disk));
    return std::make_pair(disk, test::write_chd(plan).bytes);
  };
  const auto [old_disk, old_chd] = dump(1);
  const auto [new_disk, new_chd] = dump(2);
  ASSERT_EQ(old_chd.size(), new_chd.size());
  write_plain_roms(game);
  write_zip(game + "/disk.zip", {{"vorth.chd", new_chd}});
  test::write_file(cache, old_chd);
  ASSERT_TRUE(load()) << error;
  EXPECT_EQ(files.disk_image, new_disk);
  EXPECT_EQ(test::read_file(cache), new_chd);
  EXPECT_TRUE(files.unverified.empty());
}

TEST_F(GameFilesTest, BadArchiveMemberIsExtractedOnceThenFails) {
  write_plain_roms(game);
  write_disk_zip(game + "/disk.zip", "vorth.chd", kOddChd);  // the wrong disk in the archive
  const auto member = file_bytes(kOddChd);
  test::write_file(cache, std::vector<u8>(member.size(), 0));
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "vorth.chd contains data with SHA1 " + std::string(kOddDigest) + ", expected " +
                       std::string(kDiskDigest) + ". It came from vorth.chd in " + game + "/disk.zip.");
  // The extraction that did not verify is not kept.
  EXPECT_FALSE(test::exists(cache));
  EXPECT_FALSE(test::exists(cache + ".part"));
}

TEST_F(GameFilesTest, PlantedLinkAtThePartFileIsNotWrittenThrough) {
  write_plain_roms(game);
  write_disk_zip(game + "/disk.zip");
  const std::string victim = dir.str() + "/victim";
  test::write_text(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), (cache + ".part").c_str()), 0);
  ASSERT_TRUE(load()) << error;
  EXPECT_EQ(test::read_text(victim), "keep me");
  EXPECT_FALSE(test::exists(cache + ".part"));
  EXPECT_EQ(test::read_file(cache), file_bytes(kDiskChd));
}

TEST_F(GameFilesTest, AStalePartFileIsIgnored) {
  write_plain_roms(game);
  write_disk_zip(game + "/disk.zip");
  // What an ended extraction left: part of the member, or a damaged copy of the whole.
  const std::vector<u8> whole = file_bytes(kDiskChd);
  test::write_file(cache + ".part", std::vector<u8>(whole.begin(), whole.begin() + 1000));
  ASSERT_TRUE(load()) << error;
  expect_loaded();
  EXPECT_FALSE(test::exists(cache + ".part"));
  std::vector<u8> damaged = whole;
  damaged[500] ^= 0xff;
  test::write_file(cache + ".part", damaged);
  ASSERT_TRUE(load()) << error;  // the cache from before is reused
  expect_loaded();
}

TEST_F(GameFilesTest, FilesThatAreNotRegularOrTooLargeCannotBeUsed) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* why;
  };
  const Case cases[] = {
      {"vt-l15d.u98", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is not a regular file"},
      {"u13-l1", [](const std::string& p) { fs::create_directories(p); }, "it is not a regular file"},
      {"u35-l1",
       [](const std::string& p) {
         test::write_file(p, {});
         fs::resize_file(p, (16 << 20) + 1);  // sparse: nothing is read before the size check
       },
       "it is larger than 16 MiB"},
      {"vorth.chd", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is not a regular file"},
      // A socket cannot even be opened.
      {"vorth.chd", make_socket, "it is not a regular file"},
      {"u34-l1", make_socket, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir other;
    const std::string folder = other.str() + "/g";
    write_plain_roms(folder);
    fs::remove(folder + "/" + c.name);
    c.make(folder + "/" + c.name);
    EXPECT_FALSE(load(folder, prefs));
    EXPECT_EQ(error, folder + "/" + c.name + " cannot be used: " + c.why + ".");
  }
}

TEST_F(GameFilesTest, ArchivesThatAreFifosAreSkipped) {
  write_plain_roms(game);
  fs::remove(game + "/u10-l1");
  ASSERT_EQ(::mkfifo((game + "/vorth.zip").c_str(), 0600), 0);
  write_zip(game + "/vorth/vorth.zip", roms());
  ASSERT_EQ(::mkfifo((game + "/pipe.zip").c_str(), 0600), 0);
  write_disk_zip(game + "/vorth/disk.zip");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
}

TEST_F(GameFilesTest, OversizedRomMemberCannotBeUsed) {
  auto members = roms();
  members[0].second.assign((16 << 20) + 1, 0);
  write_zip(game + "/vorth.zip", members);
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "vt-l15d.u98 in " + game + "/vorth.zip cannot be used: it is larger than 16 MiB.");
}

TEST_F(GameFilesTest, OversizedDiskMemberCannotBeUsed) {
  write_plain_roms(game);
  const std::string archive = game + "/disk.zip";
  write_disk_zip(archive);
  // The central directory claims an uncompressed size of 1 GiB and one byte for the member.
  std::vector<u8> zip = test::read_file(archive);
  const u32 claimed = (u32{1} << 30) + 1;
  bool patched = false;
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2) {
      for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<u8>(claimed >> (8 * i));
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  test::write_file(archive, zip);
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "vorth.chd in " + archive + " cannot be used: it is larger than 1 GiB.");
  EXPECT_FALSE(test::exists(cache));
}

// Bad game folders and files, each with the message it gives: the file that was there but could
// not be used is named with its reason, even when the search goes on past it and then fails; no
// cache of a failed extraction stays; paths never double a separator.
TEST_F(GameFilesTest, BadFoldersAndFilesNameTheRealCause) {
  struct Case {
    const char* what;
    // Makes the folder `g` (its ROMs and disk start as plain files) bad; returns the message.
    std::function<std::string(const std::string& g, std::string& prefs)> make;
  };
  // Damages one byte of `member` where its bytes appear as they are in `archive`.
  const auto damage = [](const std::string& archive, const std::vector<u8>& member) {
    std::vector<u8> zip = test::read_file(archive);
    const auto at = std::search(zip.begin(), zip.end(), member.begin(), member.end());
    EXPECT_NE(at, zip.end()) << archive;
    if (at != zip.end()) at[member.size() / 2] ^= 0xff;
    test::write_file(archive, zip);
  };
  const auto roms_only_in_zip = [this](const std::string& g) {
    for (const auto& [name, bytes] : roms()) fs::remove(g + "/" + name);
    write_zip(g + "/vorth.zip", roms(), true);
  };
  const auto disk_only_in_zip = [](const std::string& g) {
    fs::remove(g + "/vorth.chd");
    write_zip(g + "/disk.zip", {{"vorth.chd", file_bytes(kDiskChd)}}, true);
  };
  const Case cases[] = {
      {"vorth.zip that is not a ZIP",
       [&](const std::string& g, std::string&) {
         roms_only_in_zip(g);
         test::write_file(g + "/vorth.zip", std::vector<u8>(3000, 'x'));
         return g + "/vorth.zip cannot be used: Not a zip archive.";
       }},
      {"truncated vorth.zip",
       [&](const std::string& g, std::string&) {
         roms_only_in_zip(g);
         std::vector<u8> zip = test::read_file(g + "/vorth.zip");
         zip.resize(zip.size() / 2);
         test::write_file(g + "/vorth.zip", zip);
         return g + "/vorth.zip cannot be used: Not a zip archive.";
       }},
      {"a directory named vorth.zip in the subfolder",
       [&](const std::string& g, std::string&) {
         fs::remove(g + "/u12-l1");
         fs::create_directories(g + "/vorth/vorth.zip");
         return g + "/vorth/vorth.zip cannot be used: it is not a regular file.";
       }},
      {"vorth.zip whose member states sizes of 0xffffffff without their 64-bit field",
       [&](const std::string& g, std::string&) {
         roms_only_in_zip(g);
         // The sizes in the central directory's first entry (offsets 20 and 24 of the entry).
         std::vector<u8> zip = test::read_file(g + "/vorth.zip");
         const u8 entry[] = {'P', 'K', 1, 2};
         const auto at = std::search(zip.begin(), zip.end(), std::begin(entry), std::end(entry));
         EXPECT_NE(at, zip.end());
         if (at != zip.end()) std::fill(at + 20, at + 28, u8{0xff});
         test::write_file(g + "/vorth.zip", zip);
         return g + "/vorth.zip cannot be used: Zip archive damaged: an entry lacks the 64-bit sizes or offset it "
                    "announces.";
       }},
      {"ROM member whose CRC fails",
       [&](const std::string& g, std::string&) {
         roms_only_in_zip(g);
         damage(g + "/vorth.zip", sound[3]);
         return "u13-l1 in " + g + "/vorth.zip cannot be used: CRC error.";
       }},
      {"the first cause counts: a loop of links, then a bad vorth.zip",
       [&](const std::string& g, std::string&) {
         fs::remove(g + "/u10-l1");
         fs::create_symlink("u10-l1", g + "/u10-l1");
         test::write_file(g + "/vorth.zip", {1, 2, 3});
         return g + "/u10-l1 cannot be used: Too many levels of symbolic links.";
       }},
      {"vorth.chd behind a loop of links",
       [&](const std::string& g, std::string&) {
         fs::remove(g + "/vorth.chd");
         fs::create_symlink("vorth.chd", g + "/vorth.chd");
         return g + "/vorth.chd cannot be used: Too many levels of symbolic links.";
       }},
      {"disk member whose CRC fails",
       [&](const std::string& g, std::string&) {
         disk_only_in_zip(g);
         damage(g + "/disk.zip", file_bytes(kDiskChd));
         return "vorth.chd in " + g + "/disk.zip cannot be used: CRC error.";
       }},
      {"disk archive holding no CHD",
       [&](const std::string& g, std::string&) {
         fs::remove(g + "/vorth.chd");
         write_zip(g + "/disk.zip", {{"VORTH.CHD", std::vector<u8>(5000, 7)}});
         return "vorth.chd in " + g + "/disk.zip: " + chd_error_string(ChdError::NotChd);
       }},
      {"disk archive that is not a ZIP",
       [&](const std::string& g, std::string&) {
         fs::remove(g + "/vorth.chd");
         test::write_file(g + "/vorth/disk.zip", std::vector<u8>(100, 0));
         return g + "/vorth/disk.zip cannot be used: Not a zip archive.";
       }},
      {"preferences folder that cannot be written",
       [&](const std::string& g, std::string& pref_dir) {
         disk_only_in_zip(g);
         test::write_file(dir.str() + "/a_file", {0});
         pref_dir = dir.str() + "/a_file/";
         return "vorth.chd in " + g +
                "/disk.zip cannot be copied into the preferences folder, where the program keeps its own copy of "
                "the disk: cannot remove " +
                pref_dir + "vorth.chd.part: Not a directory.";
       }},
      {"a folder given with a separator at its end",
       [&](const std::string& g, std::string&) {
         test::write_file(g + "/vorth.chd", std::vector<u8>(100, 0));
         return g + "/vorth.chd: " + chd_error_string(ChdError::NotChd);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir other;
    const std::string folder = other.str() + "/g";
    write_plain_roms(folder);
    fs::copy_file(kDiskChd, folder + "/vorth.chd");
    std::string pref_dir = prefs;
    const std::string expected = c.make(folder, pref_dir);
    const bool trailing = std::string(c.what).find("separator") != std::string::npos;
    EXPECT_FALSE(load(trailing ? folder + "/" : folder, pref_dir));
    EXPECT_EQ(error, expected);
    EXPECT_FALSE(test::exists(cache));
    EXPECT_FALSE(test::exists(cache + ".part"));
  }
}

TEST_F(GameFilesTest, AFileThatCannotBeOpenedIsNamedWithItsReason) {
  write_plain_roms(game);
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  fs::permissions(game + "/vorth.chd", fs::perms::none);
  const std::string expected = game + "/vorth.chd cannot be used: Permission denied.";
  // The superuser opens files whatever their permissions: the load runs in a child without them.
  for (const std::string& folder : {dir.str(), game}) fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
  for (const auto& [name, bytes] : roms()) fs::permissions(game + "/" + name, fs::perms::owner_read | fs::perms::others_read);
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) std::_Exit(3);
        const bool failed = !load(game, "");
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(failed && error == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A game folder (or its vorth subfolder) the user may not search is named itself, not the first
// file looked for in it; one that may be searched but not listed holds its plain files all the
// same.
TEST_F(GameFilesTest, AFolderWithoutPermissionIsNamedAsTheFolder) {
  write_plain_roms(game);
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  const std::string sub = game + "/vorth";
  fs::create_directories(sub);
  fs::permissions(dir.str(), fs::perms::owner_all | fs::perms::others_exec);
  for (const auto& [name, bytes] : roms()) fs::permissions(game + "/" + name, fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(game + "/vorth.chd", fs::perms::owner_read | fs::perms::others_read);
  constexpr fs::perms kSearchable = fs::perms::owner_all | fs::perms::others_exec;
  const struct {
    fs::perms game_mode;
    fs::perms sub_mode;
    std::string expected;  // empty: the files load
  } cases[] = {
      {fs::perms::none, kSearchable, "The folder " + game + " cannot be used: Permission denied."},
      {fs::perms::owner_read | fs::perms::others_read, kSearchable,
       "The folder " + game + " cannot be used: Permission denied."},
      {kSearchable, fs::perms::none, ""},  // the files are found before the subfolder is searched
      {kSearchable, kSearchable, ""},
  };
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const auto& c : cases) {
    fs::permissions(sub, c.sub_mode);
    fs::permissions(game, c.game_mode);
    // The superuser searches every folder: the load runs in a child without those rights.
    EXPECT_EXIT(
        {
          if (::geteuid() == 0 && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) std::_Exit(3);
          const bool loaded = load(game, "");
          std::fprintf(stderr, "%s\n", error.c_str());
          std::_Exit(c.expected.empty() ? (loaded ? 0 : 1) : (!loaded && error == c.expected ? 0 : 1));
        },
        ::testing::ExitedWithCode(0), "")
        << c.expected;
    fs::permissions(game, fs::perms::owner_all);
  }
  // With the boot ROM only in the subfolder, the subfolder is searched and named.
  fs::rename(game + "/vt-l15d.u98", sub + "/vt-l15d.u98");
  fs::permissions(game, kSearchable);
  fs::permissions(sub, fs::perms::none);
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) std::_Exit(3);
        const bool loaded = load(game, "");
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(!loaded && error == "The folder " + sub + " cannot be used: Permission denied." ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  fs::permissions(sub, fs::perms::owner_all);
  fs::permissions(game, fs::perms::owner_all);
}

// Which digest decides: the table's where it knows the file; for the disk the one its CHD header
// states where the table does not; none where neither does, and then the file is taken and named
// in its own line.
TEST_F(GameFilesTest, TheDigestThatDecides) {
  const std::vector<u8> disk = test::pattern_bytes(5 * 4096 + 100, 7);
  const std::string disk_digest = sha1_hex(disk);
  const std::string other = sha1_hex(std::vector<u8>{1});
  const auto unverified = [](const std::string& name, const std::string& digest) {
    return name + ": SHA1 " + digest + " is not in this build's table; running it unverified.";
  };
  struct Case {
    const char* what;
    std::string table_disk;                          // the table's disk digest
    std::string header;                              // the digest the CHD's header states; empty: none
    std::function<void(GameDigests&)> set_roms;      // changes the table's ROM digests
    std::string error;                               // empty: the files load
    std::vector<std::string> lines;                  // the files taken unverified
  };
  const auto none = [](GameDigests&) {};
  const std::vector<Case> cases = {
      {"all known and matching", disk_digest, other, none, "", {}},
      {"a ROM known and different", disk_digest, "", [&](GameDigests& d) { d.sound_roms[5].sha1 = other; },
       "u34-l1 has SHA1 " + sound_digest[5] + ", expected " + other +
           ". This program needs the 'vorth' ROM set, BIOS v1.5d.",
       {}},
      {"ROMs unknown", disk_digest, "",
       [&](GameDigests& d) {
         d.boot_rom.sha1 = kUnknownDigest;
         d.sound_roms[6].sha1 = kUnknownDigest;
       },
       "", {unverified("vt-l15d.u98", boot_digest), unverified("u35-l1", sound_digest[6])}},
      {"disk known and different", other, disk_digest, none,
       "vorth.chd contains data with SHA1 " + disk_digest + ", expected " + other + ".", {}},
      {"disk unknown, its header's digest matching", std::string(kUnknownDigest), disk_digest, none, "", {}},
      {"disk unknown, its header's digest different", std::string(kUnknownDigest), other, none,
       "vorth.chd contains data with SHA1 " + disk_digest + ", but its CHD header states " + other +
           ": the file is damaged.",
       {}},
      {"disk unknown, its header without a digest", std::string(kUnknownDigest), "", none, "",
       {"vorth.chd: SHA1 " + disk_digest +
        "; its CHD header states none and this build's table has none; running it unverified."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir other_dir;
    const std::string folder = other_dir.str() + "/g";
    write_plain_roms(folder);
    test::ChdPlan plan = test::plan_image(disk, 4096, {test::kTagZstd, 0, 0, 0});
    if (!c.header.empty()) plan.raw_sha1 = digest_bytes(c.header);
    test::write_file(folder + "/vorth.chd", test::write_chd(plan).bytes);
    digests.disk_sha1 = c.table_disk;
    c.set_roms(digests);
    const bool loaded = load(folder, prefs);
    EXPECT_EQ(loaded, c.error.empty());
    EXPECT_EQ(error, c.error.empty() ? "untouched" : c.error);
    if (loaded) {
      EXPECT_EQ(files.disk_image, disk);
      EXPECT_EQ(files.disk_sha1, disk_digest);
      EXPECT_EQ(files.unverified, c.lines);
    }
    reset_digests();
  }
}

// Where no digest decides, a ROM of a size the board cannot have is refused with its place and
// size, before anything runs; sizes at the limits are taken. A digest that decides needs no size.
TEST_F(GameFilesTest, RomsOfSizesTheBoardCannotUseAreRefusedWhereNoDigestDecides) {
  const std::string board = "a size the board cannot use as its boot ROM";
  const std::string sound_board = "a size the sound board cannot use";
  struct Case {
    int rom;  // -1 the boot ROM, else the sound ROM of that slot
    std::size_t size;
    bool zipped;
    bool known;        // the table holds the file's digest
    std::string why;   // empty: the set loads
  };
  const Case cases[] = {
      {-1, 0, false, false, board + " (it is empty)"},
      {-1, 1001, true, false, board + " (it is no whole number of the 32-bit words the board reads it in)"},
      {-1, (4 << 20) + 4, false, false, board + " (it is larger than the board's 4 MiB boot ROM window)"},
      {-1, 4 << 20, true, false, ""},
      {-1, 1000, true, false, board + " (it ends before byte 4048, where the packed game program starts)"},
      {-1, 4048, false, false, board + " (it ends before byte 4048, where the packed game program starts)"},
      {-1, 4052, false, false, ""},
      {-1, 1001, false, true, ""},
      {2, 0, true, false, sound_board + " (it is empty)"},
      {4, 1000, true, false, sound_board + " (it is no whole number of the sound board's 4 KiB banks)"},
      {7, (1 << 20) + 4096, false, false, sound_board + " (it is larger than the sound board's 1 MiB a ROM)"},
      {7, 1 << 20, false, false, ""},
      {4, 1000, false, true, ""},
  };
  for (const Case& c : cases) {
    const std::string name = c.rom < 0 ? "vt-l15d.u98" : kSoundNames[c.rom];
    SCOPED_TRACE(name + " of " + std::to_string(c.size) + (c.zipped ? " bytes in vorth.zip" : " bytes"));
    TempDir other;
    const std::string folder = other.str() + "/g";
    auto members = roms();
    members[c.rom + 1].second = test::pattern_bytes(c.size, 99);
    for (const auto& [member, bytes] : members) {
      if (!c.zipped || member != name) test::write_file(folder + "/" + member, bytes);
    }
    if (c.zipped) write_zip(folder + "/vorth.zip", {members[c.rom + 1]});
    fs::copy_file(kDiskChd, folder + "/vorth.chd");
    Expected& entry = c.rom < 0 ? digests.boot_rom : digests.sound_roms[c.rom];
    entry.sha1 = kUnknownDigest;
    const std::string digest = sha1_hex(members[c.rom + 1].second);
    if (c.known) entry.sha1 = digest;
    const bool loaded = load(folder, prefs);
    reset_digests();
    if (c.why.empty()) {
      EXPECT_TRUE(loaded) << error;
      EXPECT_EQ(files.unverified.size(), c.known ? 0u : 1u);
      continue;
    }
    EXPECT_FALSE(loaded);
    const std::string what = c.zipped ? name + " in " + folder + "/vorth.zip" : folder + "/" + name;
    EXPECT_EQ(error, what + " has " + std::to_string(c.size) + " bytes, " + c.why +
                         ". This program needs the 'vorth' ROM set, BIOS v1.5d.");
  }
}

TEST_F(GameFilesTest, LaterCallReplacesWhatAFailedOneLeft) {
  write_plain_roms(game);
  EXPECT_FALSE(load());  // no disk image
  EXPECT_EQ(files.sound_roms.size(), 8u);
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  ASSERT_TRUE(load()) << error;
  expect_loaded();
}

TEST(GameDigestTable, HoldsTheTenFilesInSlotOrder) {
  EXPECT_EQ(kGameDigests.boot_rom.name, "vt-l15d.u98");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kGameDigests.sound_roms[i].name, kSoundNames[i]);
  EXPECT_TRUE(is_digest_text(kGameDigests.disk_sha1));
  EXPECT_FALSE(is_digest_text("0123"));
  EXPECT_FALSE(is_digest_text("76E7684CFFCDFE05AAA502D767736A6022305421"));
}

TEST(RememberedFolder, StoredAbsoluteAndNormalised) {
  TempDir dir;
  const std::string prefs = dir.sub("prefs/");
  EXPECT_EQ(remembered_game_folder(prefs), "");
  const auto old = fs::current_path();
  fs::current_path(dir.path());
  std::string error;
  EXPECT_TRUE(remember_game_folder(prefs, "a/./b/../c", error)) << error;
  fs::current_path(old);
  const std::string expected = (fs::canonical(dir.path()) / "a/c").string();
  EXPECT_EQ(test::read_text(prefs + "data_dir.txt"), expected + "\n");
  EXPECT_EQ(remembered_game_folder(prefs), expected);

  EXPECT_TRUE(remember_game_folder(prefs, "/x/y/../z", error)) << error;
  EXPECT_EQ(test::read_text(prefs + "data_dir.txt"), "/x/z\n");
  test::write_text(prefs + "data_dir.txt", "/first/line\n/second\n");
  EXPECT_EQ(remembered_game_folder(prefs), "/first/line");

  // A folder that cannot be written says why, and the file from before stays as it was.
  fs::create_directories(prefs + "data_dir.txt.tmp/x");
  EXPECT_FALSE(remember_game_folder(prefs, "/y", error));
  EXPECT_NE(error.find("data_dir.txt.tmp"), std::string::npos) << error;
  EXPECT_EQ(remembered_game_folder(prefs), "/first/line");
  EXPECT_FALSE(remember_game_folder(dir.str() + "/no/such/", "/y", error));
}

// A folder that is not there, or is no folder, says so instead of naming the first file missing.
TEST_F(GameFilesTest, AMissingFolderOrAFileIsSaidToBeSo) {
  EXPECT_FALSE(load(dir.str() + "/moved", prefs));
  EXPECT_EQ(error, "The folder " + dir.str() + "/moved does not exist.");
  fs::create_symlink(dir.str() + "/moved", dir.str() + "/link");
  EXPECT_FALSE(load(dir.str() + "/link", prefs));
  EXPECT_EQ(error, "The folder " + dir.str() + "/link does not exist.");
  test::write_file(dir.str() + "/a_file", {1});
  EXPECT_FALSE(load(dir.str() + "/a_file", prefs));
  EXPECT_EQ(error, dir.str() + "/a_file is not a folder.");
}

// A game file that is a link to nothing is no missing file: the link is named.
TEST_F(GameFilesTest, ALinkToNothingIsNamed) {
  write_plain_roms(game);
  fs::copy_file(kDiskChd, game + "/vorth.chd");
  fs::remove(game + "/u33-l1");
  fs::create_symlink(dir.str() + "/gone", game + "/u33-l1");
  EXPECT_FALSE(load());
  EXPECT_EQ(error, game + "/u33-l1 cannot be used: it is a link to a file that does not exist.");
  fs::remove(game + "/u33-l1");
  test::write_file(game + "/u33-l1", sound[4]);
  fs::remove(game + "/vorth.chd");
  fs::create_symlink(dir.str() + "/gone", game + "/vorth.chd");
  EXPECT_FALSE(load());
  EXPECT_EQ(error, game + "/vorth.chd cannot be used: it is a link to a file that does not exist.");
}

}  // namespace
}  // namespace vt
