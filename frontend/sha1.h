// SHA-1 digests (FIPS 180-1) as text, computed by OpenSSL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

// The digest of `size` bytes as 40 lower-case hexadecimal digits: the words h0 to h4, each
// written as "%08x". An empty string only if the library cannot compute it.
std::string sha1_hex(const void* data, std::size_t size);
std::string sha1_hex(const std::vector<std::uint8_t>& bytes);

// The 20 bytes of a digest at `digest` as that text.
std::string sha1_text(const std::uint8_t* digest);

}  // namespace vt
