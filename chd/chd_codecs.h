// The hunk codecs of CHD hard-disk images: Deflate, LZMA, Huffman, FLAC and Zstandard. One
// HunkDecoder per thread holds the libraries' decoder states, reused from hunk to hunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vt::chd_detail {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return (std::uint32_t{static_cast<std::uint8_t>(s[0])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(s[1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(s[2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(s[3])};
}

inline constexpr std::uint32_t kCodecZlib = fourcc("zlib");
inline constexpr std::uint32_t kCodecLzma = fourcc("lzma");
inline constexpr std::uint32_t kCodecHuffman = fourcc("huff");
inline constexpr std::uint32_t kCodecFlac = fourcc("flac");
inline constexpr std::uint32_t kCodecZstd = fourcc("zstd");

enum class Codec : std::uint8_t { Zlib, Lzma, Huffman, Flac, Zstd };

// The codec of a FourCC tag; false for tags this reader does not decode.
bool codec_from_tag(std::uint32_t tag, Codec& codec);

class HunkDecoder {
 public:
  HunkDecoder();
  ~HunkDecoder();
  HunkDecoder(const HunkDecoder&) = delete;
  HunkDecoder& operator=(const HunkDecoder&) = delete;

  // Decompresses one block into exactly dst_size bytes; false when the block is malformed,
  // decodes to another size, or a library state cannot be created.
  bool decode(Codec codec, const std::uint8_t* src, std::size_t src_size, std::uint8_t* dst,
              std::size_t dst_size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vt::chd_detail
