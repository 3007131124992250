#include "frontend/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// Bytes that are no part of UTF-8, and control characters, keep their value as an escape; every
// well-formed character stays as it is.
TEST(Printable, EscapesWhatIsNotUtf8AndControlCharacters) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/games/vorth", "/games/vorth"},
      {"caf\xe9_\xff\xfe", "caf\\xe9_\\xff\\xfe"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},  // é, €, a 4-byte one
      {"\xc3", "\\xc3"},                                // cut short at the end
      {"\xc3(", "\\xc3("},                              // cut short by an ASCII byte
      {"\xe2\x82", "\\xe2\\x82"},                       // a 3-byte sequence missing its last byte
      {"\xc0\xaf", "\\xc0\\xaf"},                       // an overlong "/"
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},              // another
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},              // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},     // above U+10FFFF
      {"\x80 alone", "\\x80 alone"},                    // a continuation byte without a lead
      {"line\nnext\tcolumn", "line\nnext\tcolumn"},     // a message's own layout
      {"a\x1b[2Jb\rc\x7f", "a\\x1b[2Jb\\x0dc\\x7f"},    // a terminal's controls in a name
      {std::string("nul\0byte", 8), "nul\\x00byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(Printable, ALineGoesToStandardErrorPrintable) {
  ::testing::internal::CaptureStderr();
  print_line("cannot open /roms/caf\xe9");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot open /roms/caf\\xe9\n");
}

}  // namespace
}  // namespace vt
