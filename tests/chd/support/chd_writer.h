// A small writer of CHD version 5 hard-disk images for tests and benchmarks: compressed hunks
// (Zstandard, Deflate, FLAC, LZMA), stored hunks, copies and parent references, with the map written
// in full. It writes exactly what it is told, so tests can also make the malformed files a
// reader must refuse. Header-only so tests, benchmarks and the fuzz seeds share it.
#pragma once

#include <FLAC/stream_encoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace vt::test {

constexpr std::uint32_t chd_tag(const char (&s)[5]) {
  return (std::uint32_t{static_cast<std::uint8_t>(s[0])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(s[1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(s[2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(s[3])};
}

inline constexpr std::uint32_t kTagZstd = chd_tag("zstd");
inline constexpr std::uint32_t kTagZlib = chd_tag("zlib");
inline constexpr std::uint32_t kTagFlac = chd_tag("flac");
inline constexpr std::uint32_t kTagLzma = chd_tag("lzma");

enum class HunkType : std::uint8_t {
  Codec0 = 0,  // compressed with compressors[0] .. compressors[3]
  Codec1 = 1,
  Codec2 = 2,
  Codec3 = 3,
  Stored = 4,
  Copy = 5,    // the data of hunk `ref`
  Parent = 6,  // unit `ref` of a parent
};

struct HunkPlan {
  HunkType type = HunkType::Stored;
  std::vector<std::uint8_t> data;  // hunk bytes of data, for compressed and stored hunks
  std::uint64_t ref = 0;           // copies and parent references
  bool bad_crc = false;            // write a CRC that does not match the data
};

struct ChdPlan {
  std::uint32_t hunk_bytes = 4096;
  std::uint32_t unit_bytes = 512;
  std::uint64_t logical_bytes = 0;  // 0: number of hunks x hunk bytes
  std::array<std::uint32_t, 4> compressors = {kTagZstd, kTagZlib, kTagFlac, kTagLzma};
  std::vector<HunkPlan> hunks;
  std::array<std::uint8_t, 20> raw_sha1 = {};  // the header's SHA-1 of the logical bytes; zero: none stated
};

// The 20 bytes of a digest given as 40 hexadecimal digits, as a plan's raw_sha1 takes them.
inline std::array<std::uint8_t, 20> digest_bytes(const std::string& text) {
  std::array<std::uint8_t, 20> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  }
  return bytes;
}

// The file and where its parts went, for tests that damage it.
struct ChdLayout {
  std::vector<std::uint8_t> bytes;
  std::uint64_t map_offset = 0;
  std::vector<std::uint64_t> block_offset;  // per hunk; 0 for copies and parent references
  std::vector<std::uint32_t> block_length;
};

namespace writer_detail {

// CRC-16/CCITT-FALSE bit by bit, independent of the reader's table-driven one.
inline std::uint16_t crc16(const std::uint8_t* p, std::size_t n, std::uint16_t crc = 0xffff) {
  for (std::size_t i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (p[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

class BitWriter {
 public:
  void write(std::uint64_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
      count_ += 1;
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t count_ = 0;
};

inline void put_be(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

inline unsigned bit_width(std::uint64_t v) {
  unsigned n = 0;
  while (v != 0) {
    n += 1;
    v >>= 1;
  }
  return n;
}

inline std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& data) {
  z_stream s{};
  if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::vector<std::uint8_t> out(deflateBound(&s, data.size()));
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline std::vector<std::uint8_t> zstd_compress(const std::vector<std::uint8_t>& data, int level) {
  std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
  const std::size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
  if (ZSTD_isError(n)) throw std::runtime_error("ZSTD_compress");
  out.resize(n);
  return out;
}

// Raw LZMA1 (lc 3, lp 0, pb 2) of the exact size, without an end marker.
inline std::vector<std::uint8_t> lzma_compress(const std::vector<std::uint8_t>& data) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("lzma preset");
  options.dict_size = static_cast<std::uint32_t>(std::max<std::size_t>(data.size(), 4096));
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.ext_flags = 0;
  options.ext_size_low = static_cast<std::uint32_t>(data.size());
  options.ext_size_high = 0;
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) throw std::runtime_error("lzma_raw_encoder");
  std::vector<std::uint8_t> out(data.size() + data.size() / 2 + 1024);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  const lzma_ret status = lzma_code(&s, LZMA_FINISH);
  out.resize(s.total_out);
  lzma_end(&s);
  if (status != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
  return out;
}

// FLAC frames only (the stream header is dropped), preceded by the byte-order mark.
inline std::vector<std::uint8_t> flac_compress(const std::vector<std::uint8_t>& data, bool little_endian) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(little_endian ? 'L' : 'B')};
  const std::size_t samples = data.size() / 4;
  std::size_t block = samples;
  while (block > 2048) block /= 2;
  std::vector<FLAC__int32> pcm(samples * 2);
  for (std::size_t i = 0; i < samples * 2; ++i) {
    const std::uint8_t a = data[2 * i];
    const std::uint8_t b = data[2 * i + 1];
    pcm[i] = static_cast<std::int16_t>(little_endian ? (b << 8 | a) : (a << 8 | b));
  }
  FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(enc, 2);
  FLAC__stream_encoder_set_bits_per_sample(enc, 16);
  FLAC__stream_encoder_set_sample_rate(enc, 44100);
  FLAC__stream_encoder_set_blocksize(enc, static_cast<std::uint32_t>(block));
  FLAC__stream_encoder_set_compression_level(enc, 5);
  auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t samples_in,
                  uint32_t, void* client) {
    if (samples_in > 0) {
      auto* sink = static_cast<std::vector<std::uint8_t>*>(client);
      sink->insert(sink->end(), buffer, buffer + bytes);
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  };
  const bool ok =
      FLAC__stream_encoder_init_stream(enc, write, nullptr, nullptr, nullptr, &out) ==
          FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
      FLAC__stream_encoder_process_interleaved(enc, pcm.data(), static_cast<std::uint32_t>(samples)) &&
      FLAC__stream_encoder_finish(enc);
  FLAC__stream_encoder_delete(enc);
  if (!ok) throw std::runtime_error("FLAC encoder");
  return out;
}

}  // namespace writer_detail

// Compresses one hunk with the codec of `tag`; empty for a tag the writer has no encoder for.
inline std::vector<std::uint8_t> compress_hunk(std::uint32_t tag, const std::vector<std::uint8_t>& data,
                                               int zstd_level = 3) {
  if (tag == kTagZstd) return writer_detail::zstd_compress(data, zstd_level);
  if (tag == kTagZlib) return writer_detail::deflate_raw(data);
  if (tag == kTagLzma) return writer_detail::lzma_compress(data);
  if (tag == kTagFlac && data.size() % 4 == 0 && !data.empty()) {
    std::vector<std::uint8_t> le = writer_detail::flac_compress(data, true);
    std::vector<std::uint8_t> be = writer_detail::flac_compress(data, false);
    return be.size() < le.size() ? be : le;
  }
  return {};
}

// Writes the file: header, map right after it, then the blocks in hunk order.
inline ChdLayout write_chd(const ChdPlan& plan) {
  using namespace writer_detail;
  const std::size_t hunks = plan.hunks.size();
  ChdLayout layout;
  layout.block_offset.assign(hunks, 0);
  layout.block_length.assign(hunks, 0);

  // Blocks and the widths of the map's fields.
  std::vector<std::vector<std::uint8_t>> blocks(hunks);
  std::uint32_t max_length = 0;
  std::uint64_t max_self = 0;
  std::uint64_t max_parent = 0;
  for (std::size_t i = 0; i < hunks; ++i) {
    const HunkPlan& h = plan.hunks[i];
    const auto type = static_cast<unsigned>(h.type);
    if (type <= 3) {
      blocks[i] = compress_hunk(plan.compressors[type], h.data);
      max_length = std::max(max_length, static_cast<std::uint32_t>(blocks[i].size()));
    } else if (h.type == HunkType::Stored) {
      blocks[i] = h.data;
    } else if (h.type == HunkType::Copy) {
      max_self = std::max(max_self, h.ref);
    } else {
      max_parent = std::max(max_parent, h.ref);
    }
  }
  const unsigned length_bits = bit_width(max_length);
  const unsigned self_bits = bit_width(max_self);
  const unsigned parent_bits = bit_width(max_parent);

  // The type tree gives all 16 codes 4 bits, so symbol s is code s; no runs are used.
  BitWriter bits;
  for (int i = 0; i < 16; ++i) bits.write(4, 4);
  for (const HunkPlan& h : plan.hunks) bits.write(static_cast<unsigned>(h.type), 4);

  // The fields; block offsets are relative to the first block until the map's length is known.
  const std::uint64_t map_offset = 124;
  std::vector<std::uint8_t> entries;
  std::uint64_t running = 0;
  BitWriter& fields = bits;
  for (std::size_t i = 0; i < hunks; ++i) {
    const HunkPlan& h = plan.hunks[i];
    const auto type = static_cast<unsigned>(h.type);
    const std::uint16_t crc = static_cast<std::uint16_t>(
        (h.data.empty() ? 0 : crc16(h.data.data(), h.data.size())) ^ (h.bad_crc ? 0x5a5a : 0));
    std::uint32_t length = 0;
    std::uint64_t offset = 0;
    std::uint16_t entry_crc = 0;
    if (type <= 4) {
      length = static_cast<std::uint32_t>(blocks[i].size());
      if (type <= 3) fields.write(length, length_bits);
      fields.write(crc, 16);
      offset = running;
      running += length;
      entry_crc = crc;
    } else if (h.type == HunkType::Copy) {
      fields.write(h.ref, self_bits);
      offset = h.ref;
    } else {
      fields.write(h.ref, parent_bits);
      offset = h.ref;
    }
    layout.block_offset[i] = offset;
    layout.block_length[i] = type <= 4 ? length : 0;
    const std::uint8_t e[12] = {static_cast<std::uint8_t>(type),
                                static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
                                static_cast<std::uint8_t>(length), 0, 0, 0, 0, 0, 0,
                                static_cast<std::uint8_t>(entry_crc >> 8), static_cast<std::uint8_t>(entry_crc)};
    entries.insert(entries.end(), e, e + 12);
  }
  const std::vector<std::uint8_t>& stream = fields.bytes();
  const std::uint64_t first_block = map_offset + 16 + stream.size();
  for (std::size_t i = 0; i < hunks; ++i) {
    const auto type = static_cast<unsigned>(plan.hunks[i].type);
    if (type <= 4) layout.block_offset[i] += first_block;
    std::uint64_t offset = layout.block_offset[i];
    for (int b = 0; b < 6; ++b) entries[12 * i + 4 + b] = static_cast<std::uint8_t>(offset >> (40 - 8 * b));
    if (type > 4) layout.block_offset[i] = 0;
  }
  const std::uint16_t map_crc = crc16(entries.data(), entries.size());

  const std::uint64_t logical =
      plan.logical_bytes != 0 ? plan.logical_bytes : std::uint64_t{hunks} * plan.hunk_bytes;
  std::vector<std::uint8_t>& out = layout.bytes;
  out.assign(first_block, 0);
  std::memcpy(out.data(), "MComprHD", 8);
  put_be(out, 8, 124, 4);
  put_be(out, 12, 5, 4);
  for (int i = 0; i < 4; ++i) put_be(out, 16 + 4 * i, plan.compressors[i], 4);
  put_be(out, 32, logical, 8);
  put_be(out, 40, map_offset, 8);
  put_be(out, 48, 0, 8);
  put_be(out, 56, plan.hunk_bytes, 4);
  put_be(out, 60, plan.unit_bytes, 4);
  std::copy(plan.raw_sha1.begin(), plan.raw_sha1.end(), out.begin() + 64);
  put_be(out, map_offset, stream.size(), 4);
  put_be(out, map_offset + 4, first_block, 6);
  put_be(out, map_offset + 10, map_crc, 2);
  out[map_offset + 12] = static_cast<std::uint8_t>(length_bits);
  out[map_offset + 13] = static_cast<std::uint8_t>(self_bits);
  out[map_offset + 14] = static_cast<std::uint8_t>(parent_bits);
  std::copy(stream.begin(), stream.end(), out.begin() + static_cast<std::ptrdiff_t>(map_offset + 16));
  for (const std::vector<std::uint8_t>& block : blocks) out.insert(out.end(), block.begin(), block.end());
  layout.map_offset = map_offset;
  return layout;
}

// A plan of a whole image as a real writer would make it: a hunk equal to an earlier one is a
// copy; otherwise the smallest of the compressors' blocks, or the hunk stored when none is smaller.
inline ChdPlan plan_image(const std::vector<std::uint8_t>& image, std::uint32_t hunk_bytes,
                         std::array<std::uint32_t, 4> compressors = {kTagZstd, kTagZlib, kTagFlac, 0}) {
  ChdPlan plan;
  plan.hunk_bytes = hunk_bytes;
  plan.logical_bytes = image.size();
  plan.compressors = compressors;
  const std::size_t hunks = (image.size() + hunk_bytes - 1) / hunk_bytes;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> seen;
  for (std::size_t i = 0; i < hunks; ++i) {
    std::vector<std::uint8_t> data(hunk_bytes, 0);
    const std::size_t start = i * hunk_bytes;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(start), std::min<std::size_t>(hunk_bytes, image.size() - start),
                data.begin());
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t b : data) hash = (hash ^ b) * 1099511628211ull;
    HunkPlan h;
    bool copied = false;
    for (std::size_t earlier : seen[hash]) {
      if (plan.hunks[earlier].type != HunkType::Copy && plan.hunks[earlier].data == data) {
        h.type = HunkType::Copy;
        h.ref = earlier;
        copied = true;
        break;
      }
    }
    if (!copied) {
      std::size_t best = hunk_bytes;
      for (unsigned slot = 0; slot < 4; ++slot) {
        if (compressors[slot] == 0) continue;
        const std::size_t size = compress_hunk(compressors[slot], data).size();
        if (size != 0 && size < best) {
          best = size;
          h.type = static_cast<HunkType>(slot);
        }
      }
      seen[hash].push_back(i);
    }
    h.data = std::move(data);
    plan.hunks.push_back(std::move(h));
  }
  return plan;
}

// Mixed hard-disk contents: runs of zero, repeated, text-like, noise-like and 16-bit
// audio-like hunks, the same for the same seed.
inline std::vector<std::uint8_t> mixed_disk(std::size_t bytes, std::uint32_t hunk_bytes, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> image(bytes, 0);
  static const char* const kWords[] = {"the ", "fighter ", "round ", "score ", "player ", "select ", "stage ",
                                       "bonus ", "insert ", "coin ", "move ", "special ", "0x8004 ", "data\n"};
  const std::size_t hunks = (bytes + hunk_bytes - 1) / hunk_bytes;
  for (std::size_t i = 0; i < hunks; ++i) {
    std::uint8_t* p = image.data() + i * hunk_bytes;
    const std::size_t n = std::min<std::size_t>(hunk_bytes, bytes - i * hunk_bytes);
    const unsigned kind = rng() % 100;
    if (kind < 15) continue;  // zero
    if (kind < 30 && i > 0) {  // repeated
      const std::size_t from = rng() % i;
      std::memcpy(p, image.data() + from * hunk_bytes, n);
    } else if (kind < 60) {  // text-like
      for (std::size_t k = 0; k < n;) {
        const char* w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        for (; *w != 0 && k < n; ++w) p[k++] = static_cast<std::uint8_t>(*w);
      }
    } else if (kind < 75) {  // noise-like
      for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<std::uint8_t>(rng());
    } else {  // audio-like: two sines and a little noise, 16-bit little-endian stereo
      const double f1 = 0.01 + (rng() % 100) * 0.001;
      const double f2 = 0.003 + (rng() % 100) * 0.0007;
      for (std::size_t k = 0; k + 1 < n; k += 2) {
        const double t = static_cast<double>(i * hunk_bytes + k) / 4.0;
        const int v = static_cast<int>(9000.0 * std::sin(t * f1) + 5000.0 * std::sin(t * f2)) +
                      static_cast<int>(rng() % 64) - 32;
        p[k] = static_cast<std::uint8_t>(v);
        p[k + 1] = static_cast<std::uint8_t>(v >> 8);
      }
    }
  }
  return image;
}

}  // namespace vt::test
