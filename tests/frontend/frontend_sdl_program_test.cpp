// The program's start-up and every end of a run with its exit code and texts: the real main()
// built on the stub guest (vorthane_stub) run as a subprocess under SDL's dummy drivers, and
// normal mode run in a death-test child with the game files supplied by the test.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "frontend/sdl/app.h"
#include "frontend/sha1.h"
#include "tests/frontend/frontend_sdl_support.h"
#include "tests/frontend/support/zip_writer.h"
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
// driver, its preferences folder dir/prefs; `env` entries "NAME=value" replace or add to that,
// and a "NAME" alone takes the variable away. `during` (unless empty) runs half a second after
// `ready` (a file) exists, or `ready_when` holds, with the program's process id.
class Program {
 public:
  explicit Program(const test::TempDir& dir) : dir_(dir) {}

  Result run(const std::vector<std::string>& args, const std::string& ready = "", int signal_number = 0) {
    std::function<void(pid_t)> during;
    if (signal_number != 0) during = [signal_number](pid_t pid) { kill(pid, signal_number); };
    return run_with(args, {}, [ready] { return ready.empty() || std::filesystem::exists(ready); }, during);
  }

  Result run_with(const std::vector<std::string>& args, const std::vector<std::string>& more_env,
                  const std::function<bool()>& ready_when = {}, const std::function<void(pid_t)>& during = {}) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                                    "SDL_DISKAUDIOFILE=" + dir_.file("audio.raw"),
                                    "VT_PREF_DIR=" + dir_.file("prefs"), "HOME=" + dir_.path()};
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (const std::string& entry : more_env) {
      std::erase_if(env, [&](const std::string& e) { return name_of(e) == name_of(entry); });
      if (entry.find('=') != std::string::npos) env.push_back(entry);
    }
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
          entry.rfind("SDL_", 0) == 0 || entry.rfind("VT_PREF_DIR=", 0) == 0 || entry.rfind("HOME=", 0) == 0) {
        continue;
      }
      if (std::any_of(more_env.begin(), more_env.end(), [&](const std::string& m) { return name_of(m) == name_of(entry); })) {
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
    if (during) {
      for (int i = 0; i < 800 && ready_when && !ready_when(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      sent = std::chrono::steady_clock::now();
      during(pid);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (during) {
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

  // The usage's first line, developer mode's as it always read.
  static std::string usage_line() {
    return std::string("usage: ") + VT_STUB_PROGRAM + " --boot <dir|rom> --disk <img> --rom <u98> [--sound-roms <dir>]\n";
  }

  // Fails unless `text` is the whole usage: its first line, then one line for every option.
  static void expect_usage(const std::string& text) {
    EXPECT_EQ(text.rfind(usage_line(), 0), 0u) << text;
    for (const char* option : {"--data <folder>", "--scale <n>", "--mute", "--boot <dir|rom>", "--disk <img>",
                               "--rom <u98>", "--sound-roms <dir>", "--help"}) {
      EXPECT_NE(text.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
  }

  test::TempDir dir;
  Program program{dir};
};

TEST_F(ProgramTest, HelpPrintsTheWholeUsageAndEndsWithCodeZero) {
  const Result r = program.run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  expect_usage(r.out);
  EXPECT_EQ(r.err, "");
}

// Each mistake is named in a line before the usage, before anything else happens.
TEST_F(ProgramTest, UsageErrorsEndWithCodeTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--scale", "x2"}, "--scale takes a number from 1 to 16, not 'x2'"},
      {{"--scale", "3x"}, "--scale takes a number from 1 to 16, not '3x'"},
      {{"--scale", "17"}, "--scale takes a number from 1 to 16, not '17'"},
      {{"--sclae", "3"}, "unknown option '--sclae'"},
      {{"--data"}, "--data needs a value"},
      {{"--boot", "rom", "--disk", "d.img"}, "--boot needs both --disk and --rom"},
      {{"--disk", "d.img", "--rom", "r.u98"}, "--disk, --rom and --sound-roms belong to developer mode: they need --boot"},
      {{"--boot", "rom", "--disk", "d", "--rom", "r", "--data", "g"},
       "--data belongs to normal mode: developer mode (--boot) takes --disk and --rom instead"},
  };
  for (const auto& [args, line] : cases) {
    const Result r = program.run(args);
    EXPECT_EQ(r.exit_code, 2) << line;
    EXPECT_EQ(r.err.rfind(line + "\n", 0), 0u) << r.err;
    expect_usage(r.err.substr(std::min(r.err.size(), line.size() + 1)));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("prefs")));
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

// A boot state must start where a translation does: checked before the run, which could not
// start at all.
TEST_F(ProgramTest, ABootStateWhosePcIsNoTranslatedEntryEndsWithCodeTwo) {
  const std::string state = dir.file("state");
  std::filesystem::create_directories(state);
  write_file(state + "/entry_sram.bin", std::vector<u8>(kSramSize, 0));
  write_file(state + "/entry_dram.bin", std::vector<u8>(kDramSize, 0));
  write_file(dir.file("rom.bin"), stub::boot_rom(End::Return, 1));
  write_file(dir.file("disk.img"), std::vector<u8>(512, 0));
  for (const char* pc : {"0", "88000002", "12345678", "ffffffff88123456"}) {
    std::ofstream regs(state + "/entry_regs.txt");
    for (const char* name : kGpr) regs << name << " 0\n";
    for (int i = 0; i < 32; ++i) regs << "fpr" << i << " 0\n";
    regs << "hi 0\nlo 0\nccr31 0\nsr 0\ncause 0\nepc 0\ncompare 0\ncount 0\npc " << pc << "\n";
    regs.close();
    const Result r = program.run({"--boot", state, "--disk", dir.file("disk.img"), "--rom", dir.file("rom.bin")});
    char shown[9];
    std::snprintf(shown, sizeof shown, "%08x", static_cast<u32>(std::stoull(pc, nullptr, 16)));
    EXPECT_EQ(r.exit_code, 2) << pc;
    EXPECT_EQ(r.err, state + "/entry_regs.txt: pc " + shown + " is no translated entry\n");
    EXPECT_EQ(r.out, "");
  }
  // A file given for the folder says that a folder is needed.
  const Result r = program.run({"--boot", state + "/entry_regs.txt", "--disk", dir.file("disk.img"), "--rom",
                                dir.file("rom.bin")});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "--boot takes a boot-state folder or the word rom: " + state + "/entry_regs.txt is not a folder\n");
}

TEST_F(ProgramTest, AnyOtherExceptionEndsTheRunWithCodeOne) {
  const Result r = program.run(developer(End::BadAlloc, 2));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("stopped on an error: std::bad_alloc"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, SigintSigtermAndSighupEndARunWithinASecondAsSignalsDo) {
  // With sound ROMs the disk audio driver's file shows that SDL is up and the run has begun.
  for (const char* name : {"u10-l1", "u11-l1", "u12-l1", "u13-l1", "u33-l1", "u34-l1", "u35-l1", "u36-l1"}) {
    write_file(dir.file(name), std::vector<u8>(4096, 0));
  }
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    std::filesystem::remove(dir.file("audio.raw"));
    const Result r = program.run(developer(End::Never, 0), dir.file("audio.raw"), signal_number);
    EXPECT_EQ(r.signal, signal_number);
    EXPECT_LT(r.after_signal, std::chrono::milliseconds(1000));
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ProgramTest, WithoutADisplayTheFirstBoxGoesToStandardErrorAndTheProgramEnds) {
  const std::string pref = dir.file("prefs");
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

TEST_F(ProgramTest, WithoutADesktopDisplayTheProgramSaysSoAndLoadsNothing) {
  // No SDL_VIDEODRIVER and no display: SDL would fall back to a driver no one sees. Wayland's
  // library, which SDL tries on its way, complains of the missing XDG_RUNTIME_DIR: held back, so
  // that the program's line is the one.
  const Result r = program.run_with({"--data", dir.path()}, {"SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("no display: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("prefs")));
}

TEST_F(ProgramTest, SoundThatCannotStartLeavesTheRunSilent) {
  for (const char* name : {"u10-l1", "u11-l1", "u12-l1", "u13-l1", "u33-l1", "u34-l1", "u35-l1", "u36-l1"}) {
    write_file(dir.file(name), std::vector<u8>(4096, 0));
  }
  const Result r = program.run_with(developer(End::Return, 3), {"SDL_AUDIODRIVER=no_such_driver"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err.rfind("no audio: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out, "entry function returned (unexpected)\n");
  // ALSA without a configuration says so in lines of its own (where SDL has ALSA at all): held
  // back, so that the program's line is the one.
  write_file(dir.file("asound.conf"), {});
  const Result alsa = program.run_with(developer(End::Return, 3),
                                       {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + dir.file("asound.conf")});
  EXPECT_EQ(alsa.exit_code, 0);
  EXPECT_EQ(alsa.err.rfind("no audio: ", 0), 0u) << alsa.err;
  EXPECT_EQ(std::count(alsa.err.begin(), alsa.err.end(), '\n'), 1) << alsa.err;
}

// A name from the file system that is not UTF-8 keeps its bytes, escaped, in every line (and in
// the box, whose text is the same).
TEST_F(ProgramTest, NamesThatAreNotUtf8AreShownWithTheirBytesEscaped) {
  const std::string folder = dir.file("caf\xe9_\xff\xfe");
  const std::string shown = dir.file("caf\\xe9_\\xff\\xfe");
  std::filesystem::create_directories(folder);
  Result r = program.run({"--data", folder});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("The game files in " + shown + " cannot be used:\nvt-l15d.u98 not found in " + shown +
                            " (as a file or inside vorth.zip).\n",
                        0),
            0u)
      << r.err;
  write_file(dir.file("disk.img"), std::vector<u8>(512, 0));
  write_file(dir.file("rom.bin"), stub::boot_rom(End::Return, 1));
  r = program.run({"--boot", folder, "--disk", dir.file("disk.img"), "--rom", dir.file("rom.bin")});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "cannot open " + shown + "/entry_regs.txt\n");
}

TEST_F(ProgramTest, ASecondCopyOnThePreferencesFolderTouchesNothing) {
  std::filesystem::create_directories(dir.file("prefs"));
  write_file(dir.file("prefs/data_dir.txt"), {'/', 'x', '\n'});
  // The first copy: this process holds the folder's lock.
  const int held = ::open(dir.file("prefs").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const Result r = program.run({"--data", dir.path()});
  ::close(held);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "The program is already running: another copy of the program is running on " + dir.file("prefs") +
                       "/.\n");
  EXPECT_EQ(read_text(dir.file("prefs/data_dir.txt")), "/x\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("prefs")), {}), 1);
}

#ifdef __linux__
// On a desktop the first box's text is on standard error too, before the box; the display lost
// while that box is up (SDL shows it in a child process of its own) is said once.
TEST_F(ProgramTest, OnADesktopABoxIsSaidOnStandardErrorAndALostDisplayOnce) {
  test::Xvfb server;
  if (!server.found()) GTEST_SKIP() << "Xvfb is missing";
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const std::string reason =
      "The game files in /nonexistent/folder cannot be used:\nThe folder /nonexistent/folder does not exist.\n";
  const std::string err = dir.file("stderr.txt");
  const Result r = program.run_with(
      {"--data", "/nonexistent/folder", "--scale", "1"},
      {"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy"},
      [&err] { return read_text(err).find("does not exist.") != std::string::npos; },
      [&server](pid_t) { server.stop(); });
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err.rfind(reason, 0), 0u) << r.err;
  const std::string lost = "the connection to the display was lost: the program ends\n";
  const std::size_t first = r.err.find(lost);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(lost, first + 1), std::string::npos) << r.err;
}
#endif

// Normal mode needs a preferences folder: without one from SDL, or with a file in its place, it
// says why in one line and ends with code 1 before it writes anything; developer mode needs none.
TEST_F(ProgramTest, WithoutAPreferencesFolderNormalModeSaysWhyAndEndsWithCodeOne) {
  const std::string file = dir.file("prefs.txt");
  write_file(file, {'k', 'e', 'e', 'p'});
  const auto listing = [] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> here = listing();
  Result r = program.run_with({"--data", dir.path()}, {"VT_PREF_DIR", "HOME", "XDG_DATA_HOME"});
  EXPECT_EQ(r.exit_code, 1);
#if defined(__linux__)
  EXPECT_EQ(r.err,
            "No preferences folder for the settings, the journal and the disk cache: neither XDG_DATA_HOME nor HOME "
            "environment is set. Set HOME, or name a folder in VT_PREF_DIR.\n");
#endif
  EXPECT_EQ(listing(), here);  // nothing in the folder the program was started in

  r = program.run_with({"--data", dir.path()}, {"VT_PREF_DIR=" + file});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "The preferences folder " + file + " (VT_PREF_DIR) is not a folder.\n");
  EXPECT_EQ(read_text(file), "keep");

  r = program.run_with(developer(End::Return, 1), {"VT_PREF_DIR", "HOME", "XDG_DATA_HOME"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Normal mode on files the tests make: the stub's script as the boot ROM, eight sound ROMs in
// vorth.zip and a CHD of the test data as vorth.chd.
class RealFilesTest : public ProgramTest {
 protected:
  void write_game(const std::string& chd, End end, u32 frames) {
    std::filesystem::create_directories(game);
    std::vector<std::pair<std::string, std::vector<u8>>> roms = {{"vt-l15d.u98", stub::boot_rom(end, frames, 5)}};
    for (const char* name : {"u10-l1", "u11-l1", "u12-l1", "u13-l1", "u33-l1", "u34-l1", "u35-l1", "u36-l1"}) {
      roms.emplace_back(name, std::vector<u8>(4096, 0));
    }
    test::write_zip(game + "/vorth.zip", roms);
    std::filesystem::copy_file(std::string(VT_TEST_DATA_DIR) + "/chd/" + chd, game + "/vorth.chd",
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string game = dir.file("game");
  const std::string prefs = dir.file("prefs/");
};

TEST_F(RealFilesTest, TheJournalBelongsToItsDisk) {
  // --data takes vorth.zip itself, as a drop does; the folder it lies in is remembered.
  write_game("hd_zlib.chd", End::Return, 4);
  Result r = program.run({"--data", game + "/vorth.zip"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_text(prefs + "data_dir.txt"), game + "\n");
  const std::string journal = read_text(prefs + "disk_writes.bin");
  ASSERT_EQ(journal.size(), 516u);
  EXPECT_EQ(read_text(prefs + "disk_writes.disk"), "76e7684cffcdfe05aaa502d767736a6022305421\n");

  // Another disk in its place: the journal is set aside, not applied, and a new one begins.
  write_game("raw_odd_logical.chd", End::Return, 1);
  r = program.run({});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("disk_writes.bin was written for another disk (SHA1 76e7684cffcdfe05aaa502d767736a6022305421), "
                       "not this one: set aside as disk_writes-76e7684cffcd.bin, not applied\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_text(prefs + "disk_writes-76e7684cffcd.bin"), journal);
  EXPECT_FALSE(std::filesystem::exists(prefs + "disk_writes.bin"));

  // A folder that was moved away since it was remembered is said to be gone.
  std::filesystem::rename(game, game + ".moved");
  r = program.run({});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("The game files in " + game + " cannot be used:\nThe folder " + game + " does not exist."),
            std::string::npos)
      << r.err;
}

TEST_F(RealFilesTest, APreferencesFolderThatCannotBeWrittenEndsWithCodeOne) {
  write_game("hd_zlib.chd", End::Return, 4);
  std::filesystem::create_directories(prefs + "disk_writes.bin.tmp/x");
  std::filesystem::create_directories(prefs + "data_dir.txt.tmp/x");
  const Result r = program.run({"--data", game});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("The game folder cannot be remembered for the next start: cannot remove " + prefs +
                       "data_dir.txt.tmp: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("journal: disk writes not saved: cannot remove " + prefs + "disk_writes.bin.tmp: "),
            std::string::npos)
      << r.err;
}

// A hard kill (SIGKILL, as a crash or a power loss ends a run) within a second of the game's
// write: the journal on disk holds it all the same.
TEST_F(RealFilesTest, AHardKillWithinASecondOfAWriteFindsItInTheJournal) {
  write_game("hd_zlib.chd", End::Never, 0);
  // The board's disk trace shows the stub's write of sector 5 in its second frame; the kill comes
  // half a second after the trace is seen.
  const std::string err = dir.file("stderr.txt");
  const Result r = program.run_with(
      {"--data", game}, {"VT_TRACE_IDE=1"}, [&err] { return read_text(err).find("[ide] cmd 30 ") != std::string::npos; },
      [](pid_t pid) { kill(pid, SIGKILL); });
  EXPECT_EQ(r.signal, SIGKILL);
  const std::string journal = read_text(prefs + "disk_writes.bin");
  ASSERT_EQ(journal.size(), 516u) << r.err;
  EXPECT_EQ(journal.substr(0, 4), std::string("\x05\0\0\0", 4));
  EXPECT_EQ(journal.substr(4), std::string(512, static_cast<char>(stub::sector_fill(5))));
  EXPECT_FALSE(std::filesystem::exists(prefs + "disk_writes.bin.tmp"));
}

#ifdef __linux__
// The display goes away in the middle of a run (the server ends, as when the X connection
// breaks): what the game wrote is in the journal, and the program ends with code 1.
TEST_F(RealFilesTest, ALostDisplayFlushesTheJournalFirst) {
  test::Xvfb server;
  if (!server.found()) GTEST_SKIP() << "Xvfb is missing";
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  write_game("hd_zlib.chd", End::Never, 0);
  // The board's disk trace shows the stub's write of sector 5 in its second frame, which the run
  // saves on its own a few frames later; the display goes half a second after that, and what the
  // run wrote must be in the journal when it has ended.
  const std::string err = dir.file("stderr.txt");
  const Result r = program.run_with(
      {"--data", game, "--scale", "1"}, {"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.display(), "VT_TRACE_IDE=1"},
      [&err] { return read_text(err).find("[ide] cmd 30 ") != std::string::npos; },
      [&server](pid_t) { server.stop(); });
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("the connection to the display was lost: the program ends\n"), std::string::npos) << r.err;
  const std::string journal = read_text(prefs + "disk_writes.bin");
  ASSERT_EQ(journal.size(), 516u) << r.err;
  EXPECT_EQ(journal.substr(0, 4), std::string("\x05\0\0\0", 4));
}
#endif

// Normal mode in a death-test child: the files come from the test instead of a verified set.
class NormalModeTest : public ::testing::Test {
 protected:
  // The child is forked from this process, so it writes into this test's temporary folder.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

  // `signal_at_box` (unless 0) arrives while the first message box is up.
  // `unverified` are the lines of the files the load took without a digest.
  [[noreturn]] static void run_normal(const std::string& pref_dir, std::vector<std::string> args,
                                      std::vector<u8> rom, int signal_at_box = 0,
                                      std::vector<std::string> unverified = {}) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VT_PREF_DIR", pref_dir.c_str(), 1);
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
  const std::string pref = dir.file("prefs/");
  EXPECT_EXIT(run_normal(dir.file("prefs"), {"--data", "/games/vorth"}, stub::boot_rom(End::Return, 4, 5)),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_text(pref + "data_dir.txt"), "/games/vorth\n");
  const std::string journal = read_text(pref + "disk_writes.bin");
  ASSERT_EQ(journal.size(), 516u);
  EXPECT_EQ(journal.substr(0, 4), std::string("\x05\0\0\0", 4));
  EXPECT_EQ(journal.substr(4), std::string(512, static_cast<char>(stub::sector_fill(5))));
  // Beside it, the disk it was written for.
  EXPECT_EQ(read_text(pref + "disk_writes.disk"), sha1_hex(std::vector<u8>(64 * 512, 0)) + "\n");

  // The next start takes the remembered folder; a fault ends it with the error box and code 1,
  // and the journal from before stays as it was.
  EXPECT_EXIT(run_normal(dir.file("prefs"), {}, stub::boot_rom(End::Fault, 1)), ::testing::ExitedWithCode(1),
              "\\[box\\] The recompiled program stopped on an unexpected guest fault \\(details on the terminal\\)\\.");
  EXPECT_EQ(read_text(pref + "disk_writes.bin"), journal);
}

// A folder whose boot ROM never gets the game going (a fault inside the boot ROM, frames after
// the start) is not remembered, and the one remembered before stays; one whose game runs is.
TEST_F(NormalModeTest, TheFolderIsRememberedOnlyOnceTheGameRuns) {
  const std::string pref = dir.file("prefs/");
  std::filesystem::create_directories(pref);
  write_file(pref + "data_dir.txt", {'/', 'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'});
  EXPECT_EXIT(run_normal(dir.file("prefs"), {"--data", "/games/vorth"}, stub::boot_rom(End::BootFault, 5)),
              ::testing::ExitedWithCode(1), "guest fault");
  EXPECT_EQ(read_text(pref + "data_dir.txt"), "/earlier\n");
  EXPECT_EXIT(run_normal(dir.file("prefs"), {"--data", "/games/vorth"}, stub::boot_rom(End::Return, 1)),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_text(pref + "data_dir.txt"), "/games/vorth\n");
}

TEST_F(NormalModeTest, FilesTakenUnverifiedAreNamedOnceOnStandardError) {
  const std::vector<std::string> lines = {"u10-l1: SHA1 0123 is not in this build's table; running it unverified.",
                                          "vorth.chd: SHA1 4567 is not in this build's table; running it unverified."};
  EXPECT_EXIT(run_normal(dir.file("prefs"), {"--data", "/games/vorth"}, stub::boot_rom(End::Return, 2), 0, lines),
              ::testing::ExitedWithCode(0), ::testing::Eq(lines[0] + "\n" + lines[1] + "\n"));
  // The folder is remembered and the journal kept as for verified files.
  EXPECT_EQ(read_text(dir.file("prefs/data_dir.txt")), "/games/vorth\n");
}

TEST_F(NormalModeTest, ABadFolderIsExplainedInTheInformationBox) {
  // SDL's dummy driver delivers no drops: after the box the program ends instead of waiting.
  EXPECT_EXIT(run_normal(dir.file("prefs"), {"--data", "/elsewhere"}, {}),
      ::testing::ExitedWithCode(1),
      "\\[box\\] The game files in /elsewhere cannot be used:\nnothing in /elsewhere\n\nDrag another folder onto "
      "this window\\.\n\nThe folder must contain vorth\\.zip \\(BIOS v1\\.5d\\) and vorth\\.chd \\(or a \\.zip with "
      "it\\)\\.\nno game folder, and the video driver dummy cannot deliver one dropped onto the window");
  EXPECT_FALSE(std::filesystem::exists(dir.file("prefs/data_dir.txt")));
}

TEST_F(NormalModeTest, ASignalWhileTheFirstBoxIsUpEndsTheProgramAsTheSignalDoes) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(run_normal(dir.file("prefs"), {}, {}, signal_number), ::testing::KilledBySignal(signal_number),
                "\\[box\\] Drag the folder");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("prefs")));
}

TEST_F(NormalModeTest, ASignalDuringARunFlushesThePendingDiskWritesFirst) {
  // The stub writes sector 5 in its second frame and gets SIGTERM in its fourth; the journal's
  // own save would come kJournalQuietFrames after the write, so only the signal's can have
  // written it.
  const std::string pref = dir.file("prefs/");
  EXPECT_EXIT(run_normal(dir.file("prefs"), {"--data", "/games/vorth"}, stub::boot_rom(End::Signal, 3, 5)),
              ::testing::KilledBySignal(SIGTERM), "");
  const std::string journal = read_text(pref + "disk_writes.bin");
  ASSERT_EQ(journal.size(), 516u);
  EXPECT_EQ(journal.substr(0, 4), std::string("\x05\0\0\0", 4));
}

}  // namespace
}  // namespace vt
