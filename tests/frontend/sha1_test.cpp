// SHA-1 against the FIPS 180 test vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/sha1.h"

namespace vt {
namespace {

TEST(Sha1, FipsVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // The lengths exercise the padding: 56 bytes plus the 0x80 byte and the 8-byte length make 65,
  // one too many for a 64-byte block, so a second is needed; 1000000 is exactly 15625 blocks, so
  // the padding gets its own.
  const Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  for (const Case& c : cases) {
    // The label is cut to 20 characters because one message is a million long.
    EXPECT_EQ(sha1_hex(c.message.data(), c.message.size()), c.digest) << c.message.substr(0, 20);
    const std::vector<std::uint8_t> bytes(c.message.begin(), c.message.end());
    EXPECT_EQ(sha1_hex(bytes), c.digest);
  }
}

TEST(Sha1, DigestOfAllByteValuesKeepsLeadingZeroDigits) {
  // Words with leading zero nibbles must still take eight digits each.
  std::vector<std::uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const std::string digest = sha1_hex(bytes);
  // The third word is 03698cab: printed without its zero, the digest would have 39 digits.
  EXPECT_EQ(digest, "4916d6bdb7f78e6803698cab32d1586ea457dfc8");
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace vt
