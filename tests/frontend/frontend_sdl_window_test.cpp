// The window and its boxes on the screen: the window kept inside the display's usable area, box
// texts wrapped at a readable width, boxes attached only to a window the user can see, and a box
// that cannot be shown written to standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "frontend/sdl/window.h"
#include "tests/frontend/frontend_sdl_support.h"

namespace vt {
namespace {

TEST(WindowPlace, AWindowLargerThanTheUsableAreaShrinksToTheLargestPictureThatFits) {
  struct Case {
    int scale;
    SDL_Rect usable;
    WindowPlace place;
  };
  constexpr int kCentred = SDL_WINDOWPOS_CENTERED;
  const Case cases[] = {
      {3, {0, 0, 1280, 1024}, {kCentred, kCentred, 960, 720, false}},
      {4, {0, 0, 1280, 960}, {kCentred, kCentred, 1280, 960, false}},  // exactly fits
      {16, {0, 0, 1280, 1024}, {0, 32, 1280, 960, true}},
      {5, {0, 0, 1280, 1024}, {0, 32, 1280, 960, true}},                  // too wide only
      {4, {1920, 30, 1920, 900}, {2280, 30, 1200, 900, true}},            // too high only, second display
      {3, {0, 0, 0, 0}, {kCentred, kCentred, 960, 720, false}},           // no usable area known
  };
  for (const Case& c : cases) {
    const WindowPlace p = place_window(c.scale, c.usable);
    EXPECT_EQ(p.x, c.place.x) << c.scale;
    EXPECT_EQ(p.y, c.place.y) << c.scale;
    EXPECT_EQ(p.w, c.place.w) << c.scale;
    EXPECT_EQ(p.h, c.place.h) << c.scale;
    EXPECT_EQ(p.reduced, c.place.reduced) << c.scale;
  }
}

TEST(BoxText, LongLinesAreWrappedAtSpaces) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"short line\n\nkept", 20, "short line\n\nkept"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly nine", 12, "exactly nine"},
      {"a b\nlonger line here", 6, "a b\nlonger\nline\nhere"},
      {"cut /a/very/long/path/name here", 8, "cut\n/a/very/\nlong/pat\nh/name\nhere"},
      {"  indented text", 40, "  indented text"},
      // Widths count characters, and a cut never falls inside one.
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9\n\xc3\xa9"},
      {"\xe2\x82\xac\xf0\x9f\x98\x80" "ab c", 4, "\xe2\x82\xac\xf0\x9f\x98\x80" "ab\nc"},
      // Bytes that are no UTF-8 (lone continuation bytes, a cut sequence, an overlong form, a
      // surrogate) are a character each.
      {std::string(7, '\x80'), 3, "\x80\x80\x80\n\x80\x80\x80\n\x80"},
      {"a\xe2\x82 b", 3, "a\xe2\x82\nb"},
      {"\xc0\xaf\xed\xa0\x80", 3, "\xc0\xaf\xed\n\xa0\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_box_text(c.text, c.width), c.wrapped) << c.text;

  // The digest message of a ROM: no line of the box is wider than the readable width.
  const std::string digest(40, 'a');
  const std::string message = "vt-l15d.u98 has SHA1 " + digest + ", expected " + digest +
                              ". This program needs the 'vorth' ROM set, BIOS v1.5d.";
  const std::string wrapped = wrap_box_text(message);
  std::size_t start = 0;
  while (start <= wrapped.size()) {
    const std::size_t end = std::min(wrapped.find('\n', start), wrapped.size());
    EXPECT_LE(end - start, kBoxLineChars);
    start = end + 1;
  }
  std::string joined = wrapped;
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  EXPECT_EQ(joined, message);
}

// Every line of `text` is at most `chars` bytes long (the texts here are ASCII) and there are at
// most `lines` of them.
void expect_within(const std::string& text, std::size_t chars, std::size_t lines) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    EXPECT_LE(end - start, chars) << text.substr(start, end - start);
    ++count;
    start = end + 1;
  }
  EXPECT_LE(count, lines);
}

// The text with its line breaks made spaces again.
std::string flat(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

TEST(BoxText, LimitsFollowTheUsableArea) {
  struct Case {
    SDL_Rect usable;
    std::size_t line_chars, lines;
  };
  const Case cases[] = {
      {{0, 0, 1280, 1024}, 72, 29},
      {{0, 0, 640, 480}, 72, 11},
      {{0, 0, 400, 300}, 45, 5},
      {{0, 0, 100, 100}, 20, 5},  // never less than a readable box
      {{0, 0, 0, 0}, 72, 24},     // not known
  };
  for (const Case& c : cases) {
    const BoxLimits limits = box_limits(c.usable);
    EXPECT_EQ(limits.line_chars, c.line_chars) << c.usable.w << " x " << c.usable.h;
    EXPECT_EQ(limits.lines, c.lines) << c.usable.w << " x " << c.usable.h;
  }
}

TEST(BoxText, EveryTextFitsItsBox) {
  const BoxLimits limits{72, 29};
  const std::string footer = "\n\nThe folder must contain vorth.zip (BIOS v1.5d) and vorth.chd (or a .zip with it).";
  // A remembered folder of a short path and 900 bytes that are no UTF-8: 7 lines, not 900.
  const std::string odd = "/home/" + std::string(900, '\x80');
  const std::string fitted_odd = fit_box_text("The game files in " + odd + " cannot be used:" + footer, limits);
  EXPECT_EQ(std::count(fitted_odd.begin(), fitted_odd.end(), '\n'), 6) << fitted_odd;

  // A path of 4,043 characters is shortened in its middle to two lines.
  std::string path;
  while (path.size() < 4043) path += "/folder" + std::to_string(path.size());
  path.resize(4043);
  const std::string message = "The game files in " + path + " cannot be used:\n" + path +
                              "/vt-l15d.u98 cannot be used: it is not a regular file.\n\nDrag another folder onto "
                              "this window." + footer;
  const std::string fitted = fit_box_text(message, limits);
  expect_within(fitted, 72, 29);
  EXPECT_NE(fitted.find(path.substr(0, 40)), std::string::npos);
  EXPECT_NE(fitted.find(path.substr(path.size() - 30)), std::string::npos) << fitted;  // and its end
  EXPECT_NE(fitted.find("/vt-l15d.u98\ncannot be used"), std::string::npos) << fitted;
  EXPECT_TRUE(flat(fitted).ends_with("(or a .zip with it).")) << fitted;

  // Many short words: the start and the end stay, the middle gives way to one line.
  std::string words;
  for (int i = 0; i < 2000; ++i) words += "word" + std::to_string(i) + " ";
  const std::string fitted_words = fit_box_text("Start " + words + footer, BoxLimits{40, 9});
  expect_within(fitted_words, 40, 9);
  EXPECT_EQ(fitted_words.substr(0, 11), "Start word0");
  EXPECT_NE(fitted_words.find("\n...\n"), std::string::npos);
  EXPECT_TRUE(flat(fitted_words).ends_with("(or a .zip with it).")) << fitted_words;

  // A text that fits is only wrapped.
  const std::string small = "vorth.chd contains data with SHA1 " + std::string(40, 'a') + ", expected " +
                            std::string(40, 'b') + ".";
  EXPECT_EQ(fit_box_text(small, limits), wrap_box_text(small));
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sdl.ok()) << SDL_GetError(); }
  void TearDown() override { close_video(video); }

  test::SdlSession sdl;
  Video video;
};

TEST_F(WindowTest, AWindowAskedLargerThanTheDisplayOpensInsideIt) {
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(open_video(16, video));
  const std::string err = ::testing::internal::GetCapturedStderr();
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(video.window, &x, &y);
  SDL_GetWindowSize(video.window, &w, &h);
  EXPECT_GE(x, usable.x);
  EXPECT_GE(y, usable.y);
  EXPECT_LE(x + w, usable.x + usable.w);
  EXPECT_LE(y + h, usable.y + usable.h);
  EXPECT_EQ(w * 3, h * 4);
  EXPECT_EQ(err, "a window of 5120 x 3840 does not fit the screen's usable area of " + std::to_string(usable.w) +
                     " x " + std::to_string(usable.h) + ": it opens at " + std::to_string(w) + " x " +
                     std::to_string(h) + "\n");
  EXPECT_EQ(box_parent(video.window), video.window);
}

TEST_F(WindowTest, BoxesAreAttachedOnlyToAWindowTheUserCanSee) {
  ASSERT_TRUE(open_video(1, video));
  EXPECT_EQ(box_parent(video.window), video.window);
  SDL_SetWindowPosition(video.window, -1920, -1408);
  EXPECT_EQ(box_parent(video.window), nullptr);
  EXPECT_EQ(box_parent(nullptr), nullptr);
}

TEST_F(WindowTest, ABoxThatCannotBeShownGoesToStandardErrorUnwrapped) {
  ASSERT_TRUE(open_video(1, video));
  const std::string text = "first line\n" + std::string(100, 'x') + " and more words after it";
  ::testing::internal::CaptureStderr();
  show_message_box(SDL_MESSAGEBOX_WARNING, text, video.window);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), text + "\n");
}

// Every box is also said on standard error, first, and both show a name that is not UTF-8 with
// its bytes escaped.
TEST_F(WindowTest, ABoxIsSaidOnStandardErrorTooWithItsNamesPrintable) {
  ASSERT_TRUE(open_video(1, video));
  std::vector<std::pair<Uint32, std::string>> boxes;
  const MessageBox box = [&](Uint32 flags, const std::string& text) {
    boxes.emplace_back(flags, text);
    std::fputs("[box]\n", stderr);
  };
  ::testing::internal::CaptureStderr();
  show_message_box(SDL_MESSAGEBOX_INFORMATION, "The game files in /m/caf\xe9_\xff\xfe cannot be used:\nmissing", nullptr,
                   box);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string shown = "The game files in /m/caf\\xe9_\\xff\\xfe cannot be used:\nmissing";
  EXPECT_EQ(err, shown + "\n[box]\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, static_cast<Uint32>(SDL_MESSAGEBOX_INFORMATION));
  EXPECT_EQ(boxes[0].second, shown);
}

}  // namespace
}  // namespace vt
