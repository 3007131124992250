// Texts the program shows that carry names from the file system: a name is any bytes, and what
// is not UTF-8 would be dropped by a box or garble a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// The length of the well-formed UTF-8 sequence at `at` (1 to 4 bytes; no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 where the bytes there are none.
std::size_t utf8_sequence_bytes(std::string_view text, std::size_t at);

// `text` as it can be shown: every byte that is no part of a UTF-8 sequence, and every control
// character but the line break and the tab, written as \x and two hexadecimal digits ("caf\xe9").
std::string printable(std::string_view text);

// Writes `text` made printable and a line break to standard error.
void print_line(std::string_view text);

}  // namespace vt
