// The program's start-up and every end of a run with its exit code and texts: the real main()
// built on the stub guest (vorthane_stub) run as a subprocess under SDL's dummy drivers, and
// normal mode run in a death-test child with the game files supplied by the test.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "frontend/sdl/app.h"
#include "tests/frontend/frontend_sdl_support.h"
#include "tests/frontend/stub_guest/stub_guest.h"

extern char** environ;

namespace vt {
namespace {

using stub::End;

void write_file(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Result {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;      // the signal that ended it
  std::string out;
  std::string err;
  std::chrono::milliseconds after_signal{0};  // from sending the signal to the end
};

// Runs vorthane_stub with `args` in the folder `dir`, without a display and with the disk audio
// driver; sends `signal_number` (unless 0) half a second after `ready` exists.
class Program {
 public:
  explicit Program(const test::TempDir& dir) : dir_(dir) {}

  Result run(const std::vector<std::string>& args, const std::string& ready = "", int signal_number = 0) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                                    "SDL_DISKAUDIOFILE=" + dir_.file("audio.raw"),
                                    "XDG_DATA_HOME=" + dir_.file("data"), "HOME=" + dir_.path()};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
          entry.rfind("SDL_", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("HOME=", 0) == 0) {
        continue;
      }
      env.push_back(entry);
    }
    std::vector<std::string> argv = {VT_STUB_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = dir_.file("stdout.txt");
    const std::string err = dir_.file("stderr.txt");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    Result result;
    if (spawned != 0) return result;
    std::chrono::steady_clock::time_point sent;
    if (signal_number != 0) {
      for (int i = 0; i < 200 && !ready.empty() && !std::filesystem::exists(ready); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      sent = std::chrono::steady_clock::now();
      kill(pid, signal_number);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (signal_number != 0) {
      result.after_signal =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
  }

 private:
  const test::TempDir& dir_;
};

class ProgramTest : public ::testing::Test {
 protected:
  // A developer-mode command line on the stub with the given script.
  std::vector<std::string> developer(End end, u32 frames, std::vector<std::string> more = {}) {
    write_file(dir.file("rom.bin"), stub::boot_rom(end, frames));
    write_file(dir.file("disk.img"), std::vector<u8>(64 * 512, 0));
    std::vector<std::string> args = {"--boot", "rom", "--disk", dir.file("disk.img"), "--rom", dir.file("rom.bin")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::string usage() const {
    return std::string("usage: ") + VT_STUB_PROGRAM + " --boot <dir|rom> --disk <img> --rom <u98> [--sound-roms <dir>]\n";
  }

  test::TempDir dir;
  Program program{dir};
};

TEST_F(ProgramTest, UsageErrorsEndWithCodeTwo) {
  for (const std::string scale : {"x2", "0", "17", "-1", "4294967296"}) {
    const Result r = program.run({"--scale", scale});
    EXPECT_EQ(r.exit_code, 2) << scale;
    EXPECT_EQ(r.err, "--scale takes a number from 1 to 16, not '" + scale + "'\n" + usage()) << scale;
  }
  // Developer mode needs both --disk and --rom.
  Result r = program.run({"--boot", "rom", "--disk", "d.img"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, usage());
  r = program.run({"--boot", "rom", "--rom", "r.u98", "--mute"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, usage());
}

TEST_F(ProgramTest, DeveloperFilesThatCannotBeReadEndWithCodeTwo) {
  Result r = program.run({"--boot", "rom", "--disk", dir.file("none.img"), "--rom", dir.file("none.u98")});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "cannot open " + dir.file("none.img") + "\n");

  r = program.run({"--boot", dir.file("no_state"), "--disk", dir.file("rom.bin"), "--rom", dir.file("rom.bin")});
  write_file(dir.file("rom.bin"), stub::boot_rom(End::Return, 1));
  r = program.run({"--boot", dir.file("no_state"), "--disk", dir.file("rom.bin"), "--rom", dir.file("rom.bin")});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "cannot open " + dir.file("no_state") + "/entry_regs.txt\n");

  // u10-l1 beside the boot ROM makes the other seven required.
  write_file(dir.file("u10-l1"), std::vector<u8>(4096, 0));
  r = program.run(developer(End::Return, 1));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "cannot open " + dir.path() + "/u11-l1\n");
}

TEST_F(ProgramTest, AReturningEntryEndsWithCodeZero) {
  const Result r = program.run(developer(End::Return, 3, {"--scale", "2"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "entry function returned (unexpected)\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ProgramTest, WithSoundRomsTheSoundBoardRunsAndAudioPlays) {
  for (const char* name : {"u10-l1", "u11-l1", "u12-l1", "u13-l1", "u33-l1", "u34-l1", "u35-l1", "u36-l1"}) {
    std::filesystem::create_directories(dir.file("snd"));
    write_file(dir.file(std::string("snd/") + name), std::vector<u8>(4096, 0));
  }
  // The disk audio driver writes what the device plays into a file: the device was opened.
  Result r = program.run(developer(End::Return, 3, {"--sound-roms", dir.file("snd")}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err.find("no audio"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("audio.raw")));
  std::filesystem::remove(dir.file("audio.raw"));
  r = program.run(developer(End::Return, 3, {"--sound-roms", dir.file("snd"), "--mute"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("audio.raw")));
}

TEST_F(ProgramTest, GuestFaultsEndWithTheDumpAndCodeOne) {
  Result r = program.run(developer(End::Fault, 2));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.rfind("guest fault 6 at pc=880007e8 addr=00000000 after ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  ra   "), std::string::npos);

  r = program.run(developer(End::MissingTarget, 1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.rfind("guest fault 4 at pc=880007e8 addr=88001234 ", 0), 0u) << r.out;
}

TEST_F(ProgramTest, AnEntryWithoutTranslationEndsWithCodeOne) {
  const std::string state = dir.file("state");
  std::filesystem::create_directories(state);
  std::ofstream regs(state + "/entry_regs.txt");
  for (const char* name : kGpr) regs << name << " 0\n";
  for (int i = 0; i < 32; ++i) regs << "fpr" << i << " 0\n";
  regs << "hi 0\nlo 0\nccr31 0\nsr 0\ncause 0\nepc 0\ncompare 0\ncount 0\npc 88123456\n";
  regs.close();
  write_file(state + "/entry_sram.bin", std::vector<u8>(kSramSize, 0));
  write_file(state + "/entry_dram.bin", std::vector<u8>(kDramSize, 0));
  write_file(dir.file("rom.bin"), stub::boot_rom(End::Return, 1));
  write_file(dir.file("disk.img"), std::vector<u8>(512, 0));
  const Result r = program.run({"--boot", state, "--disk", dir.file("disk.img"), "--rom", dir.file("rom.bin")});
  EXPECT_EQ(r.exit_code, 1);
  // Without a display the error box's text follows on standard error.
  EXPECT_EQ(r.err,
            "entry 88123456 not recompiled\n"
            "The recompiled program stopped on an unexpected guest fault (details on the terminal).\n");
}

TEST_F(ProgramTest, AnyOtherExceptionEndsTheRunWithCodeOne) {
  const Result r = program.run(developer(End::BadAlloc, 2));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("stopped on an error: std::bad_alloc"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, SigintAndSigtermEndARunWithinASecondAsSignalsDo) {
  // With sound ROMs the disk audio driver's file shows that SDL is up and the run has begun.
  for (const char* name : {"u10-l1", "u11-l1", "u12-l1", "u13-l1", "u33-l1", "u34-l1", "u35-l1", "u36-l1"}) {
    write_file(dir.file(name), std::vector<u8>(4096, 0));
  }
  for (const int signal_number : {SIGINT, SIGTERM}) {
    std::filesystem::remove(dir.file("audio.raw"));
    const Result r = program.run(developer(End::Never, 0), dir.file("audio.raw"), signal_number);
    EXPECT_EQ(r.signal, signal_number);
    EXPECT_LT(r.after_signal, std::chrono::milliseconds(1000));
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ProgramTest, WithoutADisplayTheFirstBoxGoesToStandardErrorAndTheProgramEnds) {
  const std::string pref = dir.file("data/morvid/DEZerorezare");
  const Result r = program.run({});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Drag the folder with your 'vorth' ROM set onto this window.\n\nThe folder must contain vorth.zip "
            "(BIOS v1.5d) and vorth.chd (or a .zip with it).\n"
            "no game folder, and the video driver dummy cannot deliver one dropped onto the window: start the "
            "program on a desktop display, or with --data <folder>\n");
  EXPECT_TRUE(std::filesystem::is_directory(pref));
  EXPECT_TRUE(std::filesystem::is_empty(pref));
}

TEST_F(ProgramTest, AWindowAskedLargerThanTheDisplayIsMadeSmallerInOneLine) {
  const Result r = program.run(developer(End::Return, 2, {"--scale", "16"}));
  EXPECT_EQ(r.exit_code, 0);
  // SDL's dummy display is 1024 x 768.
  EXPECT_EQ(r.err, "a window of 5120 x 3840 does not fit the screen's usable area of 1024 x 768: it opens at 1024 x 768\n");
}

// Normal mode in a death-test child: the files come from the test instead of a verified set.
class NormalModeTest : public ::testing::Test {
 protected:
  // The child is forked from this process, so it writes into this test's temporary folder.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

  // `signal_at_box` (unless 0) arrives while the first message box is up.
  // `unverified` are the lines of the files the load took without a digest.
  [[noreturn]] static void run_normal(const std::string& data_home, std::vector<std::string> args,
                                      std::vector<u8> rom, int signal_at_box = 0,
                                      std::vector<std::string> unverified = {}) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    ProgramHooks hooks;
    hooks.load_game_files = [rom, unverified](const std::string& folder, GameFiles& files, std::string& error,
                                              const std::string&) {
      if (folder != "/games/vorth") {
        error = "nothing in " + folder;
        return false;
      }
      files.boot_rom = rom;
      files.sound_roms.clear();
      files.disk_image.assign(64 * 512, 0);
      files.unverified = unverified;
      return true;
    };
    hooks.show_message = [signal_at_box](Uint32, const std::string& text) {
      std::fprintf(stderr, "[box] %s\n", text.c_str());
      if (signal_at_box != 0) raise(signal_at_box);
    };
    args.insert(args.begin(), "vorthane");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::exit(run_program(static_cast<int>(argv.size()), argv.data(), hooks));
  }

  test::TempDir dir;
};

TEST_F(NormalModeTest, RemembersTheFolderAndJournalsTheWrittenSectors) {
  const std::string pref = dir.file("data/morvid/DEZerorezare/");
  EXPECT_EXIT(run_normal(dir.file("data"), {"--data", "/games/vorth"}, stub::boot_rom(End::Return, 4, 5)),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_text(pref + "data_dir.txt"), "/games/vorth\n");
  const std::string journal = read_text(pref + "disk_writes.bin");
  ASSERT_EQ(journal.size(), 516u);
  EXPECT_EQ(journal.substr(0, 4), std::string("\x05\0\0\0", 4));
  EXPECT_EQ(journal.substr(4), std::string(512, static_cast<char>(stub::sector_fill(5))));

  // The next start takes the remembered folder; a fault ends it with the error box and code 1,
  // and the journal from before stays as it was.
  EXPECT_EXIT(run_normal(dir.file("data"), {}, stub::boot_rom(End::Fault, 1)), ::testing::ExitedWithCode(1),
              "\\[box\\] The recompiled program stopped on an unexpected guest fault \\(details on the terminal\\)\\.");
  EXPECT_EQ(read_text(pref + "disk_writes.bin"), journal);
}

TEST_F(NormalModeTest, FilesTakenUnverifiedAreNamedOnceOnStandardError) {
  const std::vector<std::string> lines = {"u10-l1: SHA1 0123 is not in this build's table; running it unverified.",
                                          "vorth.chd: SHA1 4567 is not in this build's table; running it unverified."};
  EXPECT_EXIT(run_normal(dir.file("data"), {"--data", "/games/vorth"}, stub::boot_rom(End::Return, 2), 0, lines),
              ::testing::ExitedWithCode(0), ::testing::Eq(lines[0] + "\n" + lines[1] + "\n"));
  // The folder is remembered and the journal kept as for verified files.
  EXPECT_EQ(read_text(dir.file("data/morvid/DEZerorezare/data_dir.txt")), "/games/vorth\n");
}

TEST_F(NormalModeTest, ABadFolderIsExplainedInTheInformationBox) {
  // SDL's dummy driver delivers no drops: after the box the program ends instead of waiting.
  EXPECT_EXIT(run_normal(dir.file("data"), {"--data", "/elsewhere"}, {}),
      ::testing::ExitedWithCode(1),
      "\\[box\\] The game files in /elsewhere cannot be used:\nnothing in /elsewhere\n\nDrag another folder onto "
      "this window\\.\n\nThe folder must contain vorth\\.zip \\(BIOS v1\\.5d\\) and vorth\\.chd \\(or a \\.zip with "
      "it\\)\\.\nno game folder, and the video driver dummy cannot deliver one dropped onto the window");
  EXPECT_FALSE(std::filesystem::exists(dir.file("data/morvid/DEZerorezare/data_dir.txt")));
}

TEST_F(NormalModeTest, ASignalWhileTheFirstBoxIsUpEndsTheProgramAsTheSignalDoes) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(run_normal(dir.file("data"), {}, {}, signal_number), ::testing::KilledBySignal(signal_number),
                "\\[box\\] Drag the folder");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("data/morvid/DEZerorezare")));
}

TEST_F(NormalModeTest, ASignalDuringARunFlushesThePendingDiskWritesFirst) {
  // The stub writes sector 5 in its second frame and gets SIGTERM in its fourth; the journal's
  // own flushes come at frames 0 and 600, so only the signal's flush can have written it.
  const std::string pref = dir.file("data/morvid/DEZerorezare/");
  EXPECT_EXIT(run_normal(dir.file("data"), {"--data", "/games/vorth"}, stub::boot_rom(End::Signal, 3, 5)),
              ::testing::KilledBySignal(SIGTERM), "");
  const std::string journal = read_text(pref + "disk_writes.bin");
  ASSERT_EQ(journal.size(), 516u);
  EXPECT_EQ(journal.substr(0, 4), std::string("\x05\0\0\0", 4));
}

}  // namespace
}  // namespace vt
