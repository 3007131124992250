// The text typer over synthetic scripts, with a recorder of the string routine that keeps the
// text each draw saw: what every call shows, where and in which colour, and that the script's
// bytes are put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/shell.h"

namespace shell_typer_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// A script is written into guest memory, started once, and then the typer is called repeatedly;
// its progress lives in guest memory between calls. Each call draws the finished lines again and
// the part of the current line revealed so far, and the stub in place of the string routine notes
// what it was given. The typer cuts a line short by putting a zero byte into the script itself, so
// the helper for a call also compares the script before and after. Expected texts are listed call
// by call, which fixes the timing as well as the content.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;
constexpr u32 kScript = 0x88300000;

struct Draw {
  std::string text;
  u32 x, y, colour;
};

class ShellTyper : public GuestTest {
 protected:
  std::vector<Draw> draws;

  void SetUp() override {
    // Four 16-bit colours in two words: 0x1111, 0x2222, 0x8333 and 0.
    write_words(kTyperColourTable, {0x22221111, 0x00008333});
    stub(func_8802254c, [this](Context& c) {
      std::string text;
      // Reading to the zero byte during the call is what captures the cut text; once the typer
      // returns, the script is whole again.
      for (u32 a = static_cast<u32>(c.gpr[R::a2]); test::guest_read<u8>(c, a) != 0; ++a) text += static_cast<char>(test::guest_read<u8>(c, a));
      draws.push_back({text, static_cast<u32>(c.gpr[R::v1]), static_cast<u32>(c.gpr[R::a0]),
                       test::guest_read<u32>(c, kImageColour)});
      // Spoils registers the typer must not expect to survive a draw.
      for (const R::Reg reg : {R::t3, R::t4, R::t5, R::t6, R::t7, R::at}) c.gpr[reg] = 0xbad;
    });
  }
  // A script at (100, 50) of lines {x offset, colour, pause, text}.
  void script(std::initializer_list<std::tuple<s8, s8, s8, std::string>> lines) {
    // Header: x in the low half and y in the high half of the first word, then the number of
    // lines. The line pointers follow from byte 8.
    write_words(kScript, {50u << 16 | 100u, static_cast<u32>(lines.size())});
    u32 i = 0;
    for (const auto& [dx, colour, pause, text] : lines) {
      // Lines start at 0x100 and are 0x100 apart, so the 0x400 bytes compared in call() hold the
      // header and up to three lines.
      const u32 line = kScript + 0x100 * (i + 1);
      poke32(kScript + 8 + 4 * i, line);
      poke8(line, static_cast<u8>(dx));
      poke8(line + 1, static_cast<u8>(colour));
      poke8(line + 2, static_cast<u8>(pause));
      // The loop runs one step beyond the text to write its closing zero.
      for (u32 k = 0; k <= text.size(); ++k) poke8(line + 3 + k, k < text.size() ? static_cast<u8>(text[k]) : 0);
      ++i;
    }
    start(kScript);
  }
  void start(u32 address) {
    set32(R::a0, address);
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(func_88029fb0).fault);
  }
  // One call; the texts it drew.
  std::vector<std::string> call() {
    draws.clear();
    const std::vector<u8> before = read_bytes(kScript, 0x400);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(func_88029fdc);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(read_bytes(kScript, 0x400), before);  // the cut byte is back
    std::vector<std::string> texts;
    for (const Draw& d : draws) texts.push_back(d.text);
    return texts;
  }
  using Texts = std::vector<std::string>;
};

TEST_F(ShellTyper, RevealsACharacterEverySecondCallAndPausesAfterEachLine) {
  script({{5, 0, 3, "ABC"}, {-3, 2, 1, "DE"}});
  // Call 1 draws nothing, calls 2 and 3 an empty text, 4 and 5 "A", 6 and 7 "AB", and call 8 the
  // full line. It then stands alone through the pause up to call 12, and call 13 begins the second
  // line with an empty text.
  const Texts expected[] = {
      {},           {""},          {""},          {"A"},       {"A"},       {"AB"},      {"AB"},
      {"ABC"},      {"ABC"},       {"ABC"},       {"ABC"},     {"ABC"},     {"ABC", ""}, {"ABC", ""},
      {"ABC", "D"}, {"ABC", "D"},  {"ABC", "DE"}, {"ABC", "DE"}, {"ABC", "DE"},
  };
  int n = 0;
  for (const Texts& texts : expected) {
    ++n;
    ASSERT_EQ(call(), texts) << "call " << n;
  }
  EXPECT_EQ(peek16(kTyperLinesDone), 2u);
  ASSERT_EQ(draws.size(), 2u);
  // The line's signed offset is added to the script's x: 100 + 5 here, and 100 - 3 = 97 for the
  // second line.
  EXPECT_EQ(draws[0].x, 105u);
  EXPECT_EQ(draws[0].y, 50u);
  EXPECT_EQ(draws[0].colour, 0x1111u);
  EXPECT_EQ(draws[1].x, 97u);
  // Lines are 17 rows apart: 50 + 17.
  EXPECT_EQ(draws[1].y, 67u);
  EXPECT_EQ(draws[1].colour, 0xffff8333u);  // colour 2, read signed
  EXPECT_EQ(peek32(kImageClipTop), 0u);
  EXPECT_EQ(peek32(kImageClipBottom), 239u);
  EXPECT_EQ(peek32(kImageLevelBias), 0u);
}

TEST_F(ShellTyper, APauseOfZeroOrOneMovesOnInTheCallThatFindsTheLineComplete) {
  struct Case {
    s8 pause;
    std::vector<Texts> calls;
  };
  const Case cases[] = {
      {1, {{}, {""}, {""}, {"X"}, {"X"}, {"XY"}, {"XY"}, {"XY"}}},
      {0, {{}, {"XY"}, {"XY"}}},  // at a reveal count of 0 the pause byte itself ends the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pause " << int{c.pause});
    script({{0, 1, c.pause, "XY"}});
    int n = 0;
    for (const Texts& texts : c.calls) {
      ++n;
      ASSERT_EQ(call(), texts) << "call " << n;
    }
    EXPECT_EQ(peek16(kTyperLinesDone), 1u);
  }
}

TEST_F(ShellTyper, TheLineBeingTypedLeavesItsPositionForTheStringRoutine) {
  script({{-7, 0, 2, "Q"}});
  // The first call draws no text yet already sets the position, 100 - 7 = 93, and the colour.
  EXPECT_EQ(call(), Texts{});
  EXPECT_EQ(peek16(kStringEndX), 93u);
  EXPECT_EQ(peek16(kStringEndY), 50u);
  EXPECT_EQ(peek32(kImageColour), 0x1111u);
}

TEST_F(ShellTyper, NoScriptDrawsNothing) {
  start(0);
  // A call that draws sets this to 239, so the odd value surviving shows that a null script makes
  // the typer leave before touching the image settings.
  poke32(kImageClipBottom, 0x1234);
  EXPECT_EQ(call(), Texts{});
  EXPECT_EQ(peek32(kImageClipBottom), 0x1234u);
}

}  // namespace
