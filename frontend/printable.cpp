/*
 * Makes arbitrary bytes fit to show: the UTF-8 sequence at each position is measured, then copied
 * whole or, if malformed or a control character, escaped one byte at a time.
 */
#include "frontend/printable.h"

#include <cstdio>

namespace vt {

std::size_t utf8_sequence_bytes(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  std::size_t length;
  unsigned low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 could only begin overlong forms, so they end in the 0 below.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // no overlong forms
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the later bytes are read: a sequence cut off by the end of the text gives 0.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
  }
  return length;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8_sequence_bytes(text, at);
    const bool control = c < 0x20 ? c != '\n' && c != '\t' : c == 0x7f;
    if (length == 0 || control) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
      // Only one byte is passed over, so the next is judged afresh: the bytes e2 82 41 become
      // \xe2\x82A.
      ++at;
      continue;
    }
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

void print_line(std::string_view text) {
  const std::string line = printable(text) + "\n";
  // Zero bytes in the text are already escaped, so the C string is not cut short.
  std::fputs(line.c_str(), stderr);
}

}  // namespace vt
