// The ZIP wrapper against archives made by the `zip` tool: stored and deflated members, names
// in folders, names that differ only in case, and damaged archives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/zip_archive.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes text_bytes(std::size_t n, char seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>("vorthane rom data "[(i + seed) % 18]);
  return b;
}

Bytes noise_bytes(std::size_t n, std::uint32_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b[i] = static_cast<std::uint8_t>(seed >> 24);
  }
  return b;
}

// A folder with files, packed by the zip tool into test.zip: deflated members, and one stored.
class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("vt_zip_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    files_ = {
        {"u10-l1", text_bytes(70000, 1)},
        {"U10-L1", text_bytes(5000, 2)},
        {"vorth/sub/vorth.chd", noise_bytes(3000, 3)},
        {"empty.bin", {}},
    };
    for (const auto& [name, bytes] : files_) write_file(dir_ / "in" / name, bytes);
    write_file(dir_ / "in" / "stored.bin", noise_bytes(4096, 4));
    files_.push_back({"stored.bin", noise_bytes(4096, 4)});
    const std::string in = (dir_ / "in").string();
    const std::string zip = (dir_ / "test.zip").string();
    ASSERT_EQ(std::system(("cd '" + in + "' && zip -q -9 -r '" + zip + "' u10-l1 U10-L1 vorth empty.bin && " +
                           "zip -q -0 '" + zip + "' stored.bin")
                              .c_str()),
              0);
    zip_path_ = dir_ / "test.zip";
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  fs::path zip_path_;
  std::vector<std::pair<std::string, Bytes>> files_;
};

TEST_F(ZipArchiveTest, ExtractsEveryMemberToMemoryAndToAFile) {
  ZipArchive archive;
  ASSERT_TRUE(archive.open(zip_path_));
  for (const auto& [name, bytes] : files_) {
    const std::int64_t index = archive.locate(name, true);
    ASSERT_GE(index, 0) << name;
    std::uint64_t size = 0;
    ASSERT_TRUE(archive.member_size(index, size)) << name;
    EXPECT_EQ(size, bytes.size()) << name;
    Bytes out{1, 2, 3};
    ASSERT_TRUE(archive.extract(index, out)) << name;
    EXPECT_TRUE(out == bytes) << name;
    const fs::path target = dir_ / "out.bin";
    ASSERT_TRUE(archive.extract_to_file(index, target)) << name;
    EXPECT_TRUE(read_file(target) == bytes) << name;
    // The start of a member: as much as asked for, or the whole of a shorter one.
    for (const std::size_t start : {std::size_t{124}, std::size_t{100000}}) {
      ASSERT_TRUE(archive.read_start(index, start, out)) << name;
      EXPECT_TRUE(out == Bytes(bytes.begin(), bytes.begin() + std::min(start, bytes.size()))) << name;
    }
  }
}

TEST_F(ZipArchiveTest, LocatesWholeNamesWithOrWithoutCase) {
  ZipArchive archive;
  ASSERT_TRUE(archive.open(zip_path_));
  struct Case {
    const char* name;
    bool case_sensitive;
    const char* found;  // the member found, or null
  };
  const Case cases[] = {
      {"u10-l1", true, "u10-l1"},
      {"U10-L1", true, "U10-L1"},
      {"U10-l1", true, nullptr},
      {"vorth/sub/vorth.chd", true, "vorth/sub/vorth.chd"},
      {"VORTH/SUB/VORTH.CHD", true, nullptr},
      {"VORTH/SUB/VORTH.CHD", false, "vorth/sub/vorth.chd"},
      {"vorth.chd", false, nullptr},  // a whole name, folders included
      {"sub/vorth.chd", true, nullptr},
      {"Stored.BIN", false, "stored.bin"},
      {"missing", false, nullptr},
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::int64_t index = archive.locate(c.name, c.case_sensitive);
    if (c.found == nullptr) {
      EXPECT_LT(index, 0) << c.name;
      continue;
    }
    ASSERT_GE(index, 0) << c.name;
    Bytes out;
    ASSERT_TRUE(archive.extract(index, out));
    const fs::path original = dir_ / "in" / c.found;
    EXPECT_TRUE(out == read_file(original)) << c.name;
  }
  // Without case, one of the two u10-l1 members; either is a whole-name match.
  const std::int64_t either = archive.locate("U10-l1", false);
  EXPECT_TRUE(either == archive.locate("u10-l1", true) || either == archive.locate("U10-L1", true));
  EXPECT_LT(archive.locate(std::string_view("u10-l1\0x", 8), true), 0);
}

TEST_F(ZipArchiveTest, FailsCleanlyOnBadArchivesAndIndexes) {
  ZipArchive archive;
  EXPECT_FALSE(archive.open(dir_ / "missing.zip"));
  EXPECT_FALSE(archive.is_open());
  EXPECT_LT(archive.locate("u10-l1", true), 0);
  std::uint64_t size = 0;
  Bytes out;
  EXPECT_FALSE(archive.member_size(0, size));
  EXPECT_FALSE(archive.extract(0, out));

  write_file(dir_ / "not.zip", text_bytes(1000, 0));
  EXPECT_FALSE(archive.open(dir_ / "not.zip"));
  EXPECT_EQ(archive.error(), "Not a zip archive");
  EXPECT_FALSE(archive.open(dir_));

  ASSERT_TRUE(archive.open(zip_path_));
  for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{99}}) {
    EXPECT_FALSE(archive.member_size(bad, size));
    EXPECT_FALSE(archive.extract(bad, out));
    EXPECT_FALSE(archive.extract_to_file(bad, dir_ / "x.bin"));
    EXPECT_FALSE(archive.read_start(bad, 10, out));
  }
  EXPECT_FALSE(archive.extract_to_file(archive.locate("u10-l1", true), dir_ / "no" / "such" / "dir" / "x"));
}

TEST_F(ZipArchiveTest, DamagedMemberDataFailsTheExtraction) {
  // The stored member's bytes appear as they are in the archive: change one of them.
  Bytes zip = read_file(zip_path_);
  const Bytes stored = noise_bytes(4096, 4);
  const auto at = std::search(zip.begin(), zip.end(), stored.begin(), stored.end());
  ASSERT_NE(at, zip.end());
  at[100] ^= 0xff;
  write_file(dir_ / "damaged.zip", zip);

  ZipArchive archive;
  ASSERT_TRUE(archive.open(dir_ / "damaged.zip"));
  const std::int64_t index = archive.locate("stored.bin", true);
  ASSERT_GE(index, 0);
  Bytes out;
  EXPECT_FALSE(archive.extract(index, out));
  EXPECT_EQ(archive.error(), "CRC error");
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(archive.extract_to_file(index, dir_ / "damaged.out"));
  EXPECT_EQ(archive.error(), "CRC error");
  // The other members are still readable.
  EXPECT_TRUE(archive.extract(archive.locate("u10-l1", true), out));
}

// An archive of one stored member "a" holding "hello", written field by field, with the sizes and
// the local header's offset its central directory states.
Bytes hand_made_zip(std::uint32_t stated_size, std::uint32_t offset) {
  Bytes z;
  const auto u16 = [&z](unsigned v) {
    z.push_back(static_cast<std::uint8_t>(v));
    z.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&z](std::uint32_t v) {
    for (int i = 0; i < 32; i += 8) z.push_back(static_cast<std::uint8_t>(v >> i));
  };
  constexpr std::uint32_t kCrc = 0x3610a686;  // of "hello"
  // Local header: version, flags, method (stored), time, date, CRC, both sizes, name and extra lengths.
  u32(0x04034b50);
  for (unsigned v : {20u, 0u, 0u, 0u, 0u}) u16(v);
  for (std::uint32_t v : {kCrc, 5u, 5u}) u32(v);
  u16(1);
  u16(0);
  for (char c : std::string("ahello")) z.push_back(static_cast<std::uint8_t>(c));
  const auto directory = static_cast<std::uint32_t>(z.size());
  // Central directory entry: versions, flags, method, time, date, CRC, sizes, lengths, disk,
  // attributes, the local header's offset, the name.
  u32(0x02014b50);
  for (unsigned v : {20u, 20u, 0u, 0u, 0u, 0u}) u16(v);
  for (std::uint32_t v : {kCrc, stated_size, stated_size}) u32(v);
  for (unsigned v : {1u, 0u, 0u, 0u, 0u}) u16(v);
  u32(0);
  u32(offset);
  z.push_back('a');
  const auto directory_size = static_cast<std::uint32_t>(z.size()) - directory;
  // End of central directory: disks, entries, its size and offset, no comment.
  u32(0x06054b50);
  for (unsigned v : {0u, 0u, 1u, 1u}) u16(v);
  u32(directory_size);
  u32(directory);
  u16(0);
  return z;
}

// An archive whose own entries are damaged says so, whether libzip finds it when it opens the
// archive or when it reads the member; only a file that is not there is said to be missing.
TEST_F(ZipArchiveTest, DamagedEntriesAreReportedAsDamage) {
  constexpr const char* k64 = "Zip archive damaged: an entry lacks the 64-bit sizes or offset it announces";
  constexpr const char* kNowhere = "Zip archive damaged: a member's entry does not lead to its data";
  struct Case {
    const char* what;
    std::uint32_t stated_size, offset;
    const char* open_error;     // null: the archive opens
    const char* extract_error;  // when it opens: null, the member extracts
  };
  const Case cases[] = {
      {"as written", 5, 0, nullptr, nullptr},
      {"sizes of 0xffffffff without their 64-bit field", 0xffffffff, 0, k64, nullptr},
      {"an offset of 0xffffffff without its 64-bit field", 5, 0xffffffff, k64, nullptr},
      {"a local header past the end of the file", 5, 4000, nullptr, kNowhere},
      {"a local header inside the member's data", 5, 3, nullptr, kNowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "hand.zip", hand_made_zip(c.stated_size, c.offset));
    ZipArchive archive;
    ASSERT_EQ(archive.open(dir_ / "hand.zip"), c.open_error == nullptr);
    if (c.open_error != nullptr) {
      EXPECT_EQ(archive.error(), c.open_error);
      continue;
    }
    Bytes out;
    EXPECT_EQ(archive.extract(archive.locate("a", true), out), c.extract_error == nullptr);
    if (c.extract_error == nullptr) {
      EXPECT_TRUE(out == Bytes({'h', 'e', 'l', 'l', 'o'}));
    } else {
      EXPECT_EQ(archive.error(), c.extract_error);
      EXPECT_FALSE(archive.extract_to(archive.locate("a", true), [](const std::uint8_t*, std::size_t) { return true; }));
      EXPECT_EQ(archive.error(), c.extract_error);
    }
  }
  ZipArchive archive;
  EXPECT_FALSE(archive.open(dir_ / "missing.zip"));
  EXPECT_EQ(archive.error(), "No such file or directory");
}

// A member handed over a piece at a time: never more than one piece of 64 KiB held, the pieces
// together the member; a sink that fails ends the extraction.
TEST_F(ZipArchiveTest, ExtractsAMemberPieceByPiece) {
  ZipArchive archive;
  ASSERT_TRUE(archive.open(zip_path_));
  for (const auto& [name, bytes] : files_) {
    const std::int64_t index = archive.locate(name, true);
    Bytes joined;
    std::size_t largest = 0;
    ASSERT_TRUE(archive.extract_to(index, [&](const std::uint8_t* data, std::size_t size) {
      largest = std::max(largest, size);
      joined.insert(joined.end(), data, data + size);
      return true;
    })) << name;
    EXPECT_TRUE(joined == bytes) << name;
    EXPECT_LE(largest, std::size_t{1} << 16) << name;
  }
  const std::int64_t index = archive.locate("stored.bin", true);
  int pieces = 0;
  EXPECT_FALSE(archive.extract_to(index, [&pieces](const std::uint8_t*, std::size_t) { return ++pieces < 1; }));
  EXPECT_EQ(pieces, 1);
}

TEST_F(ZipArchiveTest, MovesAndClosesTheArchive) {
  ZipArchive first;
  ASSERT_TRUE(first.open(zip_path_));
  ZipArchive second(std::move(first));
  EXPECT_FALSE(first.is_open());
  EXPECT_GE(second.locate("u10-l1", true), 0);
  ZipArchive third;
  third = std::move(second);
  EXPECT_GE(third.locate("stored.bin", true), 0);
  third.close();
  EXPECT_FALSE(third.is_open());
  EXPECT_LT(third.locate("stored.bin", true), 0);
}

}  // namespace
}  // namespace vt
