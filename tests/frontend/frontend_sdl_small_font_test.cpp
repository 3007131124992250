// The program's own small font, drawn by SDL's software renderer under the dummy video driver
// and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/sdl/small_font.h"
#include "frontend/sdl/window.h"
#include "tests/frontend/frontend_sdl_support.h"

namespace vt {
namespace {

class SmallFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    ASSERT_TRUE(open_video(1, video));  // 320 by 240: one pixel of the picture is one of the window
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 0xff);
    SDL_RenderClear(video.renderer);
  }
  void TearDown() override { close_video(video); }

  // The picture as rows of '#' (lit) and '.' (black) inside the smallest box around what is lit,
  // whose corner goes to `x` and `y`.
  std::vector<std::string> lit_box(int& x, int& y) {
    std::vector<Uint8> rgb(320 * 240 * 3);
    EXPECT_EQ(SDL_RenderReadPixels(video.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), 320 * 3), 0);
    const auto lit = [&](int px, int py) { return rgb[(py * 320 + px) * 3] != 0; };
    int left = 320, top = 240, right = -1, bottom = -1;
    for (int py = 0; py < 240; ++py) {
      for (int px = 0; px < 320; ++px) {
        if (!lit(px, py)) continue;
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
      }
    }
    x = left;
    y = top;
    std::vector<std::string> rows;
    for (int py = top; py <= bottom; ++py) {
      std::string row;
      for (int px = left; px <= right; ++px) row += lit(px, py) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  test::SdlSession sdl;
  Video video;
};

TEST_F(SmallFontTest, ALineIsDrawnCentredGlyphByGlyph) {
  SDL_SetRenderDrawColor(video.renderer, 1, 2, 3, 4);
  draw_centred_text(video.renderer, "Hi,", SDL_Color{0xff, 0xff, 0xff, 0xff});
  // The renderer's colour stays as it was: the next clear (a frame's letterbox) is not the text's.
  Uint8 r = 0, g = 0, b = 0, a = 0;
  SDL_GetRenderDrawColor(video.renderer, &r, &g, &b, &a);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{1, 2, 3, 4}));
  int x = 0, y = 0;
  const std::vector<std::string> expected = {
      "#...#...#......",
      "#...#..........",
      "#...#..##......",
      "#####...#......",
      "#...#...#......",
      "#...#...#.....#",
      "#...#..###....#",
      ".............#.",  // the comma's tail, below the line
  };
  EXPECT_EQ(lit_box(x, y), expected);
  // Three cells of 6 pixels but the last one's gap; the cell 11 high.
  EXPECT_LE(std::abs(x - (320 - (x + 17))), 1) << x;
  EXPECT_LE(std::abs(y - (240 - (y + kFontCellHeight))), 1) << y;
}

TEST_F(SmallFontTest, LinesAreCentredEachAndWhatIsNotAsciiIsAQuestionMark) {
  draw_centred_text(video.renderer, "I\n\nI\xc3\xa9", SDL_Color{0xff, 0xff, 0xff, 0xff});
  int x = 0, y = 0;
  std::vector<std::string> expected = {
      "...###....",  // I, centred over the wider line below
      "....#.....", "....#.....", "....#.....", "....#.....", "....#.....", "...###....",
  };
  expected.insert(expected.end(), 2 + kFontCellHeight + 2, "..........");  // the I's descender rows, the empty line, the gap
  const std::vector<std::string> last = {
      "###...###.",  // I, and the question mark that stands for the one character é
      ".#...#...#", ".#.......#", ".#......#.", ".#.....#..", ".#........", "###....#..",
  };
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(lit_box(x, y), expected);
}

}  // namespace
}  // namespace vt
