#include "frontend/sha1.h"

#include <openssl/evp.h>

namespace vt {

std::string sha1_hex(const void* data, std::size_t size) {
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest, &length, EVP_sha1(), nullptr) != 1 || length != 20) return {};
  return sha1_text(digest);
}

std::string sha1_text(const std::uint8_t* digest) {
  // The digest's bytes are h0..h4 big-endian, so byte-wise hex is each word as "%08x".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(40, '0');
  for (unsigned i = 0; i < 20; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  return text;
}

std::string sha1_hex(const std::vector<std::uint8_t>& bytes) {
  return sha1_hex(bytes.data(), bytes.size());
}

}  // namespace vt
