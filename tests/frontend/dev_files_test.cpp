/*
 * Checks how developer mode finds and loads its plain files: a disk image, a boot ROM and a set of
 * sound ROMs. The fixture gives each test a temporary folder and paths inside it but creates none
 * of the files, so a test first writes what the loader should find. Successful loads are compared
 * byte for byte; fatal ones run in a child process and are judged by exit code 2 and the text on
 * stderr. A missing sound folder or a missing u10-l1 gives an empty set and a silent run, while
 * any other missing sound ROM is fatal.
 */
#include "frontend/dev_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/frontend/support/game_files_support.h"

namespace vt {
namespace {

using test::TempDir;

// An empty `sound_roms` means that none was named, and the expected `folder` then comes from
// `rom_path`.
struct FolderCase {
  const char* sound_roms;
  const char* rom_path;
  const char* folder;
};

TEST(DevFiles, SoundRomFolder) {
  const FolderCase cases[] = {
      {"", "roms/vt-l15d.u98", "roms"},
      {"", "a/b/vt-l15d.u98", "a/b"},
      {"", "vt-l15d.u98", "."},
      {"", "/vt-l15d.u98", ""},  // the root folder: "" + "/u10-l1"
      {"snd", "roms/vt-l15d.u98", "snd"},
  };
  for (const FolderCase& c : cases) {
    // All rows share this line, so the two paths in the output tell which row failed.
    EXPECT_EQ(sound_rom_folder(c.sound_roms, c.rom_path), c.folder) << c.sound_roms << " " << c.rom_path;
  }
}

// GoogleTest builds a new fixture for each test, so no files carry over. The sound ROM sizes
// alternate between 4096 and 8192 bytes and the pattern argument is 10 + i, so that ROMs in the
// wrong order can be noticed.
class DevFilesLoad : public ::testing::Test {
 protected:
  // Sound ROMs of whole 4 KiB banks, each of its own contents.
  static std::vector<u8> sound_rom(std::size_t i) { return test::pattern_bytes(4096 * (1 + i % 2), 10 + i); }
  // Writes the first `count` names of kSoundRoms, so a count of 7 leaves the last of the eight
  // missing.
  void write_sound_roms(const std::string& folder, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      test::write_file(folder + "/" + std::string(kSoundRoms[i].name), sound_rom(i));
    }
  }

  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order of their declaration.
  TempDir dir;
  const std::string disk = dir.sub("disk.img");
  const std::string rom = dir.sub("roms/vt-l15d.u98");
  const std::string roms_folder = dir.str() + "/roms";
};

TEST_F(DevFilesLoad, ReadsFilesOfAnySizeAndSoundRomsBesideTheBootRom) {
  test::write_file(disk, test::pattern_bytes(1001, 1));  // not whole sectors: taken as it is
  test::write_file(rom, test::pattern_bytes(77, 2));
  write_sound_roms(roms_folder, 8);
  // The empty last argument names no sound folder, so the ROMs are looked for in roms, where `rom`
  // lies.
  const GameFiles files = load_developer_files(disk, rom, "");
  EXPECT_EQ(files.disk_image, test::pattern_bytes(1001, 1));
  EXPECT_EQ(files.boot_rom, test::pattern_bytes(77, 2));
  ASSERT_EQ(files.sound_roms.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(files.sound_roms[i], sound_rom(i)) << i;
}

TEST_F(DevFilesLoad, ExplicitSoundRomFolderWins) {
  test::write_file(disk, {});
  test::write_file(rom, {1});
  write_sound_roms(roms_folder, 8);
  const std::string other = dir.str() + "/other";
  write_sound_roms(other, 8);
  // Both folders would otherwise hold the same u10-l1. Replacing this one with bytes of 0x42 shows
  // which folder was read.
  test::write_file(other + "/u10-l1", std::vector<u8>(4096, 0x42));
  EXPECT_EQ(load_developer_files(disk, rom, other).sound_roms[0], std::vector<u8>(4096, 0x42));
}

// Sizes the sound board cannot use are named, one line each, and taken all the same.
TEST_F(DevFilesLoad, SoundRomsOfUnusableSizesAreNamed) {
  test::write_file(disk, {1});
  test::write_file(rom, {2});
  write_sound_roms(roms_folder, 8);
  // Each of the three files breaks a different rule: 0 bytes is empty, 1000 is no multiple of
  // 4096, and 1052672 is 257 whole banks but past 1 MiB.
  test::write_file(roms_folder + "/u11-l1", {});
  test::write_file(roms_folder + "/u13-l1", std::vector<u8>(1000, 1));
  test::write_file(roms_folder + "/u35-l1", std::vector<u8>((1 << 20) + 4096, 1));
  ::testing::internal::CaptureStderr();
  const GameFiles files = load_developer_files(disk, rom, "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            roms_folder + "/u11-l1 has 0 bytes, a size the sound board cannot use (it is empty): taken as it is\n" +
                roms_folder + "/u13-l1 has 1000 bytes, a size the sound board cannot use (it is no whole number of " +
                "the sound board's 4 KiB banks): taken as it is\n" + roms_folder +
                "/u35-l1 has 1052672 bytes, a size the sound board cannot use (it is larger than the sound board's 1 " +
                "MiB a ROM): taken as it is\n");
  EXPECT_EQ(files.sound_roms.size(), 8u);
  // Both ends of the usable range give an empty reason: exactly 1 MiB, and a single bank.
  EXPECT_EQ(sound_rom_size_problem(1 << 20), "");
  EXPECT_EQ(sound_rom_size_problem(4096), "");
}

// A sound ROM folder named on the command line that is not there, or no folder, is said in a line;
// the run is silent.
TEST_F(DevFilesLoad, AMissingSoundRomFolderIsNamed) {
  test::write_file(disk, {1});
  test::write_file(rom, {2});
  // A complete set lies beside the boot ROM, so the empty results below also show that a bad
  // explicit folder does not fall back to it.
  write_sound_roms(roms_folder, 8);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(load_developer_files(disk, rom, dir.str() + "/none").sound_roms.empty());
  // The boot ROM's own path serves as a name that exists but is a file.
  EXPECT_TRUE(load_developer_files(disk, rom, rom).sound_roms.empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "the sound ROM folder " + dir.str() + "/none does not exist: no sound\nthe sound ROM folder " + rom +
                " is not a folder: no sound\n");
}

// The absence of u10-l1 alone decides for silence, although the other seven ROMs are still there.
TEST_F(DevFilesLoad, WithoutU10TheRunIsSilent) {
  test::write_file(disk, {1});
  test::write_file(rom, {2});
  write_sound_roms(roms_folder, 8);
  std::filesystem::remove(roms_folder + "/u10-l1");
  EXPECT_TRUE(load_developer_files(disk, rom, "").sound_roms.empty());
  // An explicit folder is tested the same way.
  std::filesystem::create_directories(dir.str() + "/empty");
  EXPECT_TRUE(load_developer_files(disk, rom, dir.str() + "/empty").sound_roms.empty());
}

TEST_F(DevFilesLoad, BootRomWithoutFolderLooksInTheWorkingFolder) {
  test::write_file(disk, {1});
  test::write_file(rom, {2});
  write_sound_roms(roms_folder, 8);
  const auto old = std::filesystem::current_path();
  // A bare file name leads to the folder ".", so the test has to move into roms. The working
  // folder belongs to the whole process; it is set back right after the load, before the temporary
  // folder goes away.
  std::filesystem::current_path(roms_folder);
  const GameFiles files = load_developer_files(disk, "vt-l15d.u98", "");
  std::filesystem::current_path(old);
  EXPECT_EQ(files.boot_rom, std::vector<u8>{2});
  EXPECT_EQ(files.sound_roms.size(), 8u);
}

using DevFilesDeathTest = DevFilesLoad;

// Neither file exists, so the one line naming the disk fixes the order of the checks. The anchors
// in the pattern leave no room for a second line about the ROM.
TEST_F(DevFilesDeathTest, MissingDiskIsReportedBeforeMissingRom) {
  EXPECT_EXIT(load_developer_files(disk, rom, ""), ::testing::ExitedWithCode(2), "^cannot open " + disk + "\n$");
}

TEST_F(DevFilesDeathTest, MissingBootRom) {
  // With the disk in place the loader gets as far as the ROM.
  test::write_file(disk, {1});
  EXPECT_EXIT(load_developer_files(disk, rom + "x", ""), ::testing::ExitedWithCode(2),
              "^cannot open " + rom + "x\n$");
}

TEST_F(DevFilesDeathTest, U10PresentButAnotherSoundRomMissing) {
  test::write_file(disk, {1});
  test::write_file(rom, {2});
  write_sound_roms(roms_folder, 7);  // all but u36-l1
  EXPECT_EXIT(load_developer_files(disk, rom, ""), ::testing::ExitedWithCode(2),
              "^cannot open " + roms_folder + "/u36-l1\n$");
  // Called directly, the reader has no silent outcome: a missing folder ends the run at u10-l1,
  // the file whose absence load_developer_files accepts.
  EXPECT_EXIT(read_sound_roms_or_die(dir.str() + "/nothing"), ::testing::ExitedWithCode(2),
              "^cannot open " + dir.str() + "/nothing/u10-l1\n$");
  // A folder given with a separator at its end does not double it.
  EXPECT_EXIT(load_developer_files(disk, rom, roms_folder + "/"), ::testing::ExitedWithCode(2),
              "^cannot open " + roms_folder + "/u36-l1\n$");
}

// A CHD or a ZIP is no raw file: developer mode says what it is and what it takes.
TEST_F(DevFilesDeathTest, ContainersAreRefusedWithWhatDeveloperModeTakes) {
  const std::string chd = dir.sub("vorth.chd");
  const std::string zip = dir.sub("vorth.zip");
  // A CHD file opens with the eight letters MComprHD. A ZIP entry starts with PK 3 4, and an
  // archive without entries with PK 5 6, which `disk` gets below, so both ZIP forms are covered.
  test::write_file(chd, {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D', 0, 0, 0, 124});
  test::write_file(zip, {'P', 'K', 3, 4, 20, 0});
  test::write_file(disk, {'P', 'K', 5, 6});
  test::write_file(rom, {'M', 'C', 'o', 'm', 'p'});  // too short for the signature: raw data
  const std::string normal = " as a plain file (normal mode reads vorth.zip and vorth.chd: --data <folder>)\n";
  // Eq takes the text literally; as a pattern, the brackets and dots in these messages would have
  // a meaning of their own.
  EXPECT_EXIT(load_developer_files(chd, rom, ""), ::testing::ExitedWithCode(2),
              ::testing::Eq(chd + " is a CHD image: developer mode takes the disk image (--disk)" + normal));
  EXPECT_EXIT(load_developer_files(disk, rom, ""), ::testing::ExitedWithCode(2),
              ::testing::Eq(disk + " is a ZIP archive: developer mode takes the disk image (--disk)" + normal));
  // The disk becomes plain data again, since the loader would otherwise stop at it and never look
  // at the ROM.
  test::write_file(disk, {1});
  EXPECT_EXIT(load_developer_files(disk, zip, ""), ::testing::ExitedWithCode(2),
              ::testing::Eq(zip + " is a ZIP archive: developer mode takes the boot ROM (--rom)" + normal));
  EXPECT_EQ(load_developer_files(disk, rom, "").boot_rom.size(), 5u);
}

TEST_F(DevFilesDeathTest, UnreadableDiskEndsWithCode2) {
  // A folder in place of the disk image opens but cannot be read.
  std::filesystem::create_directories(disk + ".d");
  test::write_file(rom, {2});
  // The pattern has no anchors: only the exit code and the path in the output are fixed, not the
  // wording of the read error.
  EXPECT_EXIT(load_developer_files(disk + ".d", rom, ""), ::testing::ExitedWithCode(2), disk + ".d");
}

// The same checks and limits as normal mode: a FIFO never blocks, a device or an oversized file
// is refused before anything is read, each with the one line naming it and the reason.
TEST_F(DevFilesDeathTest, FilesThatAreNoRegularFilesOrTooLargeEndWithCode2AndTheReason) {
  struct Case {
    const char* what;
    std::string disk, rom, sound;  // the sound ROM folder holds a bad u11-l1 when `sound` names it
    std::string line;
  };
  test::write_file(disk, {1});
  test::write_file(rom, {2});
  const std::string fifo = dir.str() + "/fifo";
  // An assertion, because without the FIFO the cases below would meet a missing file and fail with
  // a misleading message.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big_rom = dir.str() + "/big.u98";
  test::write_file(big_rom, {});
  // One byte past the limit of 16 MiB; the disk below is likewise one byte past 1 GiB.
  std::filesystem::resize_file(big_rom, (16 << 20) + 1);  // sparse
  const std::string big_disk = dir.str() + "/big.img";
  test::write_file(big_disk, {});
  std::filesystem::resize_file(big_disk, (u64{1} << 30) + 1);
  const std::string snd = dir.str() + "/snd";
  write_sound_roms(snd, 8);
  // The name must be free for mkfifo. u10-l1 stays a good file, so the set counts as present and
  // the loader goes on to u11-l1.
  std::filesystem::remove(snd + "/u11-l1");
  ASSERT_EQ(::mkfifo((snd + "/u11-l1").c_str(), 0600), 0);
  // This folder holds nothing but a FIFO named u10-l1. It counts as present, so the run is refused
  // rather than silent.
  const std::string fifo_u10 = dir.str() + "/snd_fifo";
  std::filesystem::create_directories(fifo_u10);
  ASSERT_EQ(::mkfifo((fifo_u10 + "/u10-l1").c_str(), 0600), 0);
  const std::string not_regular = " cannot be used: it is not a regular file.";
  const Case cases[] = {
      {"disk is a FIFO", fifo, rom, "", fifo + not_regular},
      {"disk is a device", "/dev/zero", rom, "", "/dev/zero" + not_regular},
      {"disk over 1 GiB", big_disk, rom, "", big_disk + " cannot be used: it is larger than 1 GiB."},
      {"boot ROM is a FIFO", disk, fifo, "", fifo + not_regular},
      {"boot ROM over 16 MiB", disk, big_rom, "", big_rom + " cannot be used: it is larger than 16 MiB."},
      {"a sound ROM is a FIFO", disk, rom, snd, snd + "/u11-l1" + not_regular},
      {"u10-l1 is a FIFO", disk, rom, fifo_u10, fifo_u10 + "/u10-l1" + not_regular},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(load_developer_files(c.disk, c.rom, c.sound), ::testing::ExitedWithCode(2),
                ::testing::Eq(c.line + "\n"))
        << c.what;
  }
}

}  // namespace
}  // namespace vt
