// The data-folder step: the first folder, the information box, the drop loop with its parent
// fallback and warning, and closing the window while waiting. Drops and quits are pushed into
// SDL; the loader and the message boxes are the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "frontend/sdl/data_folder.h"
#include "frontend/sdl/small_font.h"
#include "frontend/sdl/window.h"
#include "tests/frontend/frontend_sdl_support.h"

namespace vt {
namespace {

constexpr const char* kFooter = "\n\nThe folder must contain vorth.zip (BIOS v1.5d) and vorth.chd (or a .zip with it).";

struct Box {
  Uint32 flags;
  std::string text;
};

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    ASSERT_TRUE(open_video(1, video));
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override { close_video(video); }

  // Loads the folders in `good`; every other folder fails with "no files in <folder>". The
  // folder that loaded, or nothing when the step ended otherwise (in `end`).
  std::optional<std::string> run(const std::string& first_try, bool drops_arrive = true) {
    const FolderLoader load = [this](const std::string& folder, std::string& error) {
      tried.push_back(folder);
      if (good.count(folder) != 0) return true;
      error = "no files in " + folder;
      return false;
    };
    const MessageBox show = [this](Uint32 flags, const std::string& text) {
      boxes.push_back({flags, text});
      titles_at_box.push_back(SDL_GetWindowTitle(video.window));
    };
    const FolderStep step = find_game_folder(first_try, load, show, video.window, video.renderer, drops_arrive);
    end = step.end;
    if (step.end != FolderStep::End::Loaded) return std::nullopt;
    return step.folder;
  }

  std::string title() const { return SDL_GetWindowTitle(video.window); }

  test::SdlSession sdl;
  Video video;
  std::set<std::string> good;
  std::vector<std::string> tried;
  std::vector<Box> boxes;
  std::vector<std::string> titles_at_box;
  FolderStep::End end = FolderStep::End::Loaded;
};

TEST_F(DataFolderTest, AGoodFirstFolderNeedsNoBoxAndNoDrop) {
  good = {"/games/vorth"};
  EXPECT_EQ(run("/games/vorth"), "/games/vorth");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(title(), "Vorthane (recompiled)");
}

TEST_F(DataFolderTest, ABadFirstFolderIsExplainedThenADroppedFolderLoads) {
  good = {"/media/roms"};
  test::push_drop("/media/roms");
  EXPECT_EQ(run("/old/place"), "/media/roms");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags, static_cast<Uint32>(SDL_MESSAGEBOX_INFORMATION));
  EXPECT_EQ(boxes[0].text, std::string("The game files in /old/place cannot be used:\nno files in /old/place\n\n"
                                       "Drag another folder onto this window.") +
                               kFooter);
  EXPECT_EQ(title(), "Vorthane (recompiled)");
  EXPECT_EQ(tried, (std::vector<std::string>{"/old/place", "/media/roms"}));
}

TEST_F(DataFolderTest, WithoutAFolderTheBoxAsksForOneAndTheTitleForADrop) {
  good = {"/games/vorth"};
  // Dropping the archive itself loads through its folder.
  test::push_drop("/games/vorth/vorth.zip");
  EXPECT_EQ(run(""), "/games/vorth");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags, static_cast<Uint32>(SDL_MESSAGEBOX_INFORMATION));
  EXPECT_EQ(boxes[0].text, std::string("Drag the folder with your 'vorth' ROM set onto this window.") + kFooter);
  EXPECT_EQ(tried, (std::vector<std::string>{"/games/vorth/vorth.zip", "/games/vorth"}));
  EXPECT_EQ(title(), "Vorthane (recompiled)");
}

TEST_F(DataFolderTest, AFailedDropWarnsWithTheDroppedPathsErrorAndWaitsOn) {
  good = {"/second"};
  test::push_drop("/first/game");
  test::push_drop("/second");
  EXPECT_EQ(run(""), "/second");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].flags, static_cast<Uint32>(SDL_MESSAGEBOX_WARNING));
  EXPECT_EQ(boxes[1].text, "no files in /first/game");
  EXPECT_EQ(titles_at_box[1], "Vorthane (recompiled): drop the vorth folder here");
  EXPECT_EQ(tried, (std::vector<std::string>{"/first/game", "/first", "/second"}));
}

TEST_F(DataFolderTest, AFailedDropOfAFileWarnsWithItsFoldersError) {
  // The archive itself dropped: its folder's error tells why (a damaged member, say), where the
  // archive's own, as a folder, would only say that nothing is in it.
  test::TempDir games;
  const std::string archive = games.file("vorth.zip");
  std::ofstream(archive) << "PK";
  good = {"/second"};
  test::push_drop(archive);
  test::push_drop("/second");
  EXPECT_EQ(run(""), "/second");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].flags, static_cast<Uint32>(SDL_MESSAGEBOX_WARNING));
  EXPECT_EQ(boxes[1].text, "no files in " + games.path());
}

// A first folder that is a file (vorth.zip given with --data) loads through the folder it lies in,
// as a drop does; a first folder that is a missing folder is not replaced by its parent.
TEST_F(DataFolderTest, AFirstTryThatIsAFileLoadsThroughItsFolder) {
  test::TempDir games;
  const std::string archive = games.file("vorth.zip");
  std::ofstream(archive) << "PK";
  good = {games.path()};
  EXPECT_EQ(run(archive, false), games.path());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(tried, (std::vector<std::string>{archive, games.path()}));
  // When its folder does not load either, the box says why the folder cannot be used.
  good.clear();
  tried.clear();
  EXPECT_EQ(run(archive, false), std::nullopt);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("The game files in " + archive + " cannot be used:\nno files in " + games.path() + "\n", 0),
            0u)
      << boxes[0].text;
  boxes.clear();
  tried.clear();
  good = {games.path()};
  EXPECT_EQ(run(games.file("missing"), false), std::nullopt);
  EXPECT_EQ(tried, std::vector<std::string>{games.file("missing")});
}

TEST_F(DataFolderTest, ClosingTheWindowWhileWaitingEndsTheStep) {
  test::push_drop("/nothing");
  test::push_quit();
  EXPECT_EQ(run(""), std::nullopt);
  EXPECT_EQ(end, FolderStep::End::Closed);
  EXPECT_EQ(boxes.size(), 2u);  // the information box, then the warning for the drop
  EXPECT_EQ(title(), "Vorthane (recompiled): drop the vorth folder here");
}

// The box's request stays in the window while it waits: its lines of text, centred, light on
// black, within the picture.
TEST_F(DataFolderTest, TheDropWindowShowsTheRequest) {
  test::push_drop("/nothing");  // a warning box, then the request again
  test::push_quit();
  EXPECT_EQ(run(""), std::nullopt);
  std::vector<Uint8> rgb(320 * 240 * 3);
  ASSERT_EQ(SDL_RenderReadPixels(video.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), 320 * 3), 0)
      << SDL_GetError();
  int left = 320, right = -1, lines = 0, lit = 0;
  bool in_line = false;
  for (int y = 0; y < 240; ++y) {
    bool row_lit = false;
    for (int x = 0; x < 320; ++x) {
      const Uint8* p = &rgb[(y * 320 + x) * 3];
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] > 0x80) << x << "," << y;
      row_lit = true;
      ++lit;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    if (row_lit && !in_line) ++lines;
    in_line = row_lit;
  }
  // Blank rows part the lines, and the gap of the empty line parts the two sentences.
  EXPECT_GE(lines, 3);
  EXPECT_GT(lit, 500);
  EXPECT_GE(left, 8);
  EXPECT_LE(right, 320 - 8);
  EXPECT_LE(std::abs(left - (319 - right)), kFontCellWidth) << left << " " << right;
}

TEST_F(DataFolderTest, WhereNoDropCanArriveTheStepEndsAfterTheBox) {
  good = {"/games/vorth"};
  test::push_drop("/games/vorth");  // never taken: no drop waits
  EXPECT_EQ(run("/old", false), std::nullopt);
  EXPECT_EQ(end, FolderStep::End::NoDrops);
  SDL_Event event;
  int left = 0;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type != SDL_DROPFILE) continue;
    ++left;
    SDL_free(event.drop.file);
  }
  EXPECT_EQ(left, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags, static_cast<Uint32>(SDL_MESSAGEBOX_INFORMATION));
  EXPECT_EQ(tried, std::vector<std::string>{"/old"});
  EXPECT_EQ(title(), "Vorthane (recompiled)");
  // A good first folder needs no drop at all.
  EXPECT_EQ(run("/games/vorth", false), "/games/vorth");
  // SDL's dummy driver, which these tests run on, delivers no drops.
  EXPECT_FALSE(desktop_video_driver());
}

// The environment variables the preferences folder comes from, set for one case and put back.
class PrefEnvironment {
 public:
  PrefEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~PrefEnvironment() {
    for (const auto& [name, value] : saved_) set(name, value);
  }
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  static constexpr const char* kNames[] = {"VT_PREF_DIR", "HOME", "XDG_DATA_HOME"};

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The folder named in VT_PREF_DIR or given by SDL, made where it is missing; a file in its place,
// a folder that cannot be made and no folder from SDL at all are each refused with the folder and
// the cause. A file in the folder's place is left as it was.
TEST(PreferencesFolder, TheFolderOrWhyThereIsNone) {
  test::TempDir dir;
  const std::string file = dir.file("a_file");
  std::ofstream(file) << "the user's";
  std::filesystem::create_directories(dir.file("prefs"));
  std::filesystem::create_directories(dir.file("xdg/morvid"));
  std::ofstream(dir.file("xdg/morvid/DEZerorezare")) << "the user's";
  using Env = std::optional<std::string>;
  struct Case {
    Env pref_dir, home, xdg;
    std::string folder;  // empty: refused, with `error`
    std::string error;
    bool linux_only;     // SDL's folder, where it lies on Linux
  };
  const std::string named = " (VT_PREF_DIR)";
  const Case cases[] = {
      {dir.file("new/sub"), {}, {}, dir.file("new/sub/"), "", false},
      {dir.file("prefs/"), {}, {}, dir.file("prefs/"), "", false},
      {file, dir.path(), {}, "", "The preferences folder " + file + named + " is not a folder.", false},
      {file + "/sub", dir.path(), {}, "", "The preferences folder " + file + "/sub" + named + " cannot be made: Not a directory.", false},
      {"", {}, {}, "",
       "No preferences folder for the settings, the journal and the disk cache: neither XDG_DATA_HOME nor HOME "
       "environment is set. Set HOME, or name a folder in VT_PREF_DIR.",
       true},
      {{}, dir.path(), {}, dir.file(".local/share/morvid/DEZerorezare/"), "", true},
      {{}, {}, dir.file("xdg"), "", "The preferences folder " + dir.file("xdg/morvid/DEZerorezare/") + " is not a folder.",
       true},
  };
  for (const Case& c : cases) {
#if !defined(__linux__)
    if (c.linux_only) continue;
#endif
    SCOPED_TRACE(c.pref_dir.value_or("(VT_PREF_DIR unset)") + ", HOME " + c.home.value_or("unset") + ", XDG_DATA_HOME " +
                 c.xdg.value_or("unset"));
    const PrefEnvironment restore;
    PrefEnvironment::set("VT_PREF_DIR", c.pref_dir);
    PrefEnvironment::set("HOME", c.home);
    PrefEnvironment::set("XDG_DATA_HOME", c.xdg);
    std::string error;
    const std::optional<std::string> folder = preferences_folder(error);
    EXPECT_EQ(folder.value_or(""), c.folder);
    EXPECT_EQ(error, c.error);
    if (folder) {
      EXPECT_TRUE(std::filesystem::is_directory(*folder));
    }
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
}

TEST(DropParent, TextBeforeTheLastSlash) {
  EXPECT_EQ(parent_of_drop("/a/b/vorth.zip"), "/a/b");
  EXPECT_EQ(parent_of_drop("/a/b/"), "/a/b");
  EXPECT_EQ(parent_of_drop("/top"), "");
  EXPECT_EQ(parent_of_drop("vorth.zip"), "vorth.zip");
}

}  // namespace
}  // namespace vt
