// The window and its boxes on the screen: the window kept inside the display's usable area, box
// texts wrapped at a readable width, boxes attached only to a window the user can see, and a box
// that cannot be shown written to standard error.
#include <gtest/gtest.h>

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
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\n\xc3\xa9\n\xc3\xa9"},  // never inside a character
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

}  // namespace
}  // namespace vt
