/*
 * Computes the CRC-16 and unpacks compressed blocks into a caller's buffer. crc16_update folds
 * inputs of 64 bytes or more with carry-less multiplication where the CPU has it and otherwise
 * steps through the slicing tables; both routes give the same register. HunkDecoder::decode
 * switches on the codec to one of four library wrappers held in State, or to huffman_decompress.
 * The wrappers set up their library state on first use and start it afresh for each later block.
 */
#include "chd/chd_codecs.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "chd/chd_bits.h"
#include "chd/chd_huffman.h"

namespace vt::chd_detail {

namespace {

// Slicing-by-8 tables: kCrcTables[k][x] is the CRC register after byte value x followed by k
// zero bytes, starting from zero.
constexpr std::array<std::array<std::uint16_t, 256>, 8> make_crc_tables() {
  std::array<std::array<std::uint16_t, 256>, 8> t{};
  for (unsigned x = 0; x < 256; ++x) {
    // The byte enters at the top of the register. For x = 1 the set bit reaches 0x8000 after seven
    // shifts and the eighth yields 0x1021, so t[0][1] is 0x1021.
    std::uint16_t crc = static_cast<std::uint16_t>(x << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    t[0][x] = crc;
  }
  for (unsigned k = 1; k < 8; ++k) {
    for (unsigned x = 0; x < 256; ++x) {
      // One more zero byte is one table step on the previous register: t[1][1] = 0x2100 ^
      // t[0][0x10] = 0x2100 ^ 0x1231 = 0x3331.
      const std::uint16_t prev = t[k - 1][x];
      t[k][x] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  }
  return t;
}

constexpr auto kCrcTables = make_crc_tables();

}  // namespace

namespace {

std::uint16_t crc16_tables(std::uint16_t crc, const std::uint8_t* p, std::size_t size) {
  const auto& t = kCrcTables;
  while (size >= 8) {
    // The old register lines up with the first two bytes. p[0] has seven bytes after it, hence
    // t[7], and p[7] has none, hence t[0]; the CRC is linear, so the eight partial registers xor
    // together.
    crc = static_cast<std::uint16_t>(t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xff) ^ p[1]] ^
                                     t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                                     t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    size -= 8;
  }
  while (size-- != 0) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *p++]);
  }
  return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// crc16_update tests this macro, so other targets are left with the table route alone.
#define VT_CRC16_CLMUL 1

// x^k mod P for the CRC polynomial P = x^16 + 0x1021.
constexpr std::uint64_t x_pow_mod(unsigned k) {
  // r stays below x^16, because a doubling that sets bit 16 is reduced at once: k = 15 gives
  // 0x8000 and k = 16 gives 0x1021.
  std::uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x11021;
  }
  return r;
}

// Carry-less multiplication folds the data 64 bytes at a time into four 128-bit lanes that
// stay congruent to the message modulo P; the table routine finishes the last 16 bytes and the
// tail. Byte-swapped loads make bit i of a lane the coefficient of x^i.
#define VT_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

VT_CLMUL_TARGET inline __m128i load_swapped(const std::uint8_t* q) {
  const __m128i swap = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), swap);
}

// X * x^bits + B, with k = {x^bits mod P, x^(bits + 64) mod P}.
VT_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i b) {
  // x is high * x^64 + low: selector 0x00 multiplies the low halves, 0x11 the high ones. A 64-bit
  // half times a 16-bit constant has degree 78 at most, so the products fit a lane unreduced.
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), b);
}

// Needs size >= 64, since the four lanes are loaded without a test, and a CPU with both target
// features; crc16_update checks both. Of 100 bytes the lanes take 64, two single folds take 32,
// and the table routine gets the 16-byte remainder plus the last 4.
VT_CLMUL_TARGET std::uint16_t crc16_clmul(std::uint16_t crc, const std::uint8_t* p, std::size_t size) {
  // _mm_set_epi64x takes the high half first. 128 bits is the distance between neighbouring lanes,
  // 512 the distance from one 64-byte round to the next.
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(x_pow_mod(192)), static_cast<long long>(x_pow_mod(128)));
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(x_pow_mod(576)), static_cast<long long>(x_pow_mod(512)));
  const auto load = load_swapped;

  // The initial register value joins the message's first 16 bits.
  std::uint8_t first[16];
  std::memcpy(first, p, 16);
  first[0] ^= static_cast<std::uint8_t>(crc >> 8);
  first[1] ^= static_cast<std::uint8_t>(crc);
  __m128i x0 = load(first);
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  p += 64;
  size -= 64;
  while (size >= 64) {
    x0 = fold(x0, k512, load(p));
    x1 = fold(x1, k512, load(p + 16));
    x2 = fold(x2, k512, load(p + 32));
    x3 = fold(x3, k512, load(p + 48));
    p += 64;
    size -= 64;
  }
  // x0 holds the earliest bytes, so the lanes must be merged in this order.
  __m128i x = fold(x0, k128, x1);
  x = fold(x, k128, x2);
  x = fold(x, k128, x3);
  while (size >= 16) {
    x = fold(x, k128, load(p));
    p += 16;
    size -= 16;
  }
  // Room for the 16-byte remainder and a tail of at most 15 bytes. The swap puts the remainder
  // back into message order for the table routine.
  std::uint8_t rest[32];
  const __m128i swap = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(x, swap));
  std::memcpy(rest + 16, p, size);
  // Starts from 0 because the initial register is already folded in.
  return crc16_tables(0, rest, 16 + size);
}

bool have_clmul() {
  static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return have;
}
#endif

}  // namespace

// The result is the whole register, so a message may be split between calls at any point.
std::uint16_t crc16_update(std::uint16_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
#ifdef VT_CRC16_CLMUL
  if (size >= 64 && have_clmul()) return crc16_clmul(crc, p, size);
#endif
  return crc16_tables(crc, p, size);
}

// Empty input returns 0xffff; the ASCII digits 123456789 give 0x29b1.
std::uint16_t crc16(const void* data, std::size_t size) { return crc16_update(0xffff, data, size); }

// An unknown tag leaves codec unchanged, so test the result before using it.
bool codec_from_tag(std::uint32_t tag, Codec& codec) {
  switch (tag) {
    case kCodecZlib: codec = Codec::Zlib; return true;
    case kCodecLzma: codec = Codec::Lzma; return true;
    case kCodecHuffman: codec = Codec::Huffman; return true;
    case kCodecFlac: codec = Codec::Flac; return true;
    case kCodecZstd: codec = Codec::Zstd; return true;
    default: return false;
  }
}

namespace {

// Raw Deflate, no zlib header or checksum.
class ZlibDecoder {
 public:
  ~ZlibDecoder() {
    // stream_ is uninitialised until the first decode, so it may be released only after
    // inflateInit2 has succeeded.
    if (ready_) inflateEnd(&stream_);
  }

  bool decode(const std::uint8_t* src, std::size_t src_size, std::uint8_t* dst, std::size_t dst_size) {
    // zlib counts in uInt; the casts below would cut larger sizes.
    if (src_size > UINT_MAX || dst_size > UINT_MAX) return false;
    if (!ready_) {
      std::memset(&stream_, 0, sizeof stream_);
      // Negative window bits select raw Deflate, here with the full 32 KiB window.
      if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return false;
      ready_ = true;
    } else if (inflateReset(&stream_) != Z_OK) {
      return false;
    }
    stream_.next_in = const_cast<Bytef*>(src);
    stream_.avail_in = static_cast<uInt>(src_size);
    stream_.next_out = dst;
    stream_.avail_out = static_cast<uInt>(dst_size);
    const int status = inflate(&stream_, Z_FINISH);
    if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR) return false;
    // The status alone does not decide: input that runs out early leaves avail_out above zero and
    // fails here.
    return stream_.avail_out == 0;
  }

 private:
  z_stream stream_;
  bool ready_ = false;
};

// Raw LZMA1 (lc 3, lp 0, pb 2) of a known size with no end marker.
class LzmaDecoder {
 public:
  // LZMA_STREAM_INIT makes this call valid even if decode never ran.
  ~LzmaDecoder() { lzma_end(&stream_); }

  bool decode(const std::uint8_t* src, std::size_t src_size, std::uint8_t* dst, std::size_t dst_size) {
    lzma_options_lzma options{};
    // A match cannot reach back beyond the start of the output, so dst_size is dictionary enough;
    // 4096 is liblzma's minimum.
    options.dict_size = static_cast<std::uint32_t>(std::max<std::size_t>(dst_size, 4096));
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.ext_flags = 0;
    // With no end marker in the data, this size, split into 32-bit halves, tells liblzma where the
    // stream stops.
    options.ext_size_low = static_cast<std::uint32_t>(dst_size);
    options.ext_size_high = static_cast<std::uint32_t>(std::uint64_t{dst_size} >> 32);
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options},
                                    {LZMA_VLI_UNKNOWN, nullptr}};
    // Initialises the same lzma_stream again for each block, which liblzma allows without lzma_end
    // in between.
    if (lzma_raw_decoder(&stream_, filters) != LZMA_OK) return false;
    stream_.next_in = src;
    stream_.avail_in = src_size;
    stream_.next_out = dst;
    stream_.avail_out = dst_size;
    const lzma_ret status = lzma_code(&stream_, LZMA_FINISH);
    return status == LZMA_STREAM_END && stream_.avail_out == 0;
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

// FLAC frames of 16-bit stereo at 44,100 Hz behind a synthesised stream header; the first byte
// of the block gives the byte order of the output samples.
class FlacDecoder {
 public:
  ~FlacDecoder() {
    if (decoder_ != nullptr) FLAC__stream_decoder_delete(decoder_);
  }

  bool decode(const std::uint8_t* src, std::size_t src_size, std::uint8_t* dst, std::size_t dst_size) {
    // One stereo sample takes 4 output bytes, and src must hold at least its byte-order mark.
    if (src_size < 1 || dst_size % 4 != 0 || dst_size == 0) return false;
    if (src[0] != 'L' && src[0] != 'B') return false;
    if (decoder_ == nullptr && !create()) return false;

    // The block size is halved until it is at most 2048: 32768 bytes are 8192 samples, then 4096,
    // then 2048.
    std::size_t block_size = dst_size / 4;
    while (block_size > 2048) block_size /= 2;
    make_header(static_cast<std::uint32_t>(block_size));
    // The callbacks' state must be set before libFLAC runs, as the metadata call below already
    // pulls data through read_cb.
    little_endian_ = src[0] == 'L';
    input_ = src + 1;
    input_size_ = src_size - 1;
    header_pos_ = 0;
    input_pos_ = 0;
    output_ = dst;
    samples_wanted_ = dst_size / 4;
    samples_done_ = 0;
    failed_ = false;

    if (!FLAC__stream_decoder_reset(decoder_)) return false;
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_)) return false;
    while (samples_done_ < samples_wanted_ && !failed_) {
      if (!FLAC__stream_decoder_process_single(decoder_)) return false;
      // At the end of the stream process_single still reports success, so without this test a
      // block with too few samples would loop forever.
      const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
      if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED) break;
    }
    return !failed_ && samples_done_ == samples_wanted_;
  }

 private:
  // libFLAC keeps `this` as the callbacks' client pointer, so the object must not move while
  // decoder_ lives; State keeps it at a fixed place on the heap.
  bool create() {
    decoder_ = FLAC__stream_decoder_new();
    if (decoder_ == nullptr) return false;
    FLAC__stream_decoder_set_md5_checking(decoder_, false);
    if (FLAC__stream_decoder_init_stream(decoder_, &FlacDecoder::read_cb, nullptr, nullptr, nullptr,
                                         nullptr, &FlacDecoder::write_cb, nullptr,
                                         &FlacDecoder::error_cb,
                                         this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
      FLAC__stream_decoder_delete(decoder_);
      // Null lets the next decode try again and keeps the destructor from deleting twice.
      decoder_ = nullptr;
      return false;
    }
    return true;
  }

  // "fLaC", then a last-block STREAMINFO: block sizes, unknown frame sizes, 44,100 Hz,
  // 2 channels, 16 bits, unknown total samples, no MD5.
  void make_header(std::uint32_t block_size) {
    std::memset(header_, 0, sizeof header_);
    std::memcpy(header_, "fLaC", 4);
    // 0x80 is the last-block flag with type 0, STREAMINFO; bytes 5 to 7 hold the big-endian
    // length, 34.
    header_[4] = 0x80;
    header_[7] = 34;
    std::uint8_t* info = header_ + 8;
    info[0] = info[2] = static_cast<std::uint8_t>(block_size >> 8);
    info[1] = info[3] = static_cast<std::uint8_t>(block_size);
    // From the top: 20 bits of rate, 3 of channels less one, 5 of sample bits less one, and 36
    // zero bits of total samples. The first four bytes become 0a c4 42 f0.
    const std::uint64_t packed = (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) |
                                 (std::uint64_t{15} << 36);
    for (int i = 0; i < 8; ++i) info[10 + i] = static_cast<std::uint8_t>(packed >> (56 - 8 * i));
  }

  // Presents header_ and then input_ as one stream; a single call may cross from one to the other.
  static FLAC__StreamDecoderReadStatus read_cb(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                               size_t* bytes, void* client) {
    auto* self = static_cast<FlacDecoder*>(client);
    std::size_t room = *bytes;
    std::size_t written = 0;
    if (self->header_pos_ < sizeof self->header_ && room > 0) {
      const std::size_t n = std::min(room, sizeof self->header_ - self->header_pos_);
      std::memcpy(buffer, self->header_ + self->header_pos_, n);
      self->header_pos_ += n;
      written += n;
      room -= n;
    }
    if (room > 0 && self->input_pos_ < self->input_size_) {
      const std::size_t n = std::min(room, self->input_size_ - self->input_pos_);
      std::memcpy(buffer + written, self->input_ + self->input_pos_, n);
      self->input_pos_ += n;
      written += n;
    }
    *bytes = written;
    // A short count is normal; only a call that supplies nothing signals the end.
    return written == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                        : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }

  static FLAC__StreamDecoderWriteStatus write_cb(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client) {
    auto* self = static_cast<FlacDecoder*>(client);
    const std::uint32_t count = frame->header.blocksize;
    // Tested before any write, as a longer frame would run past dst. samples_done_ never exceeds
    // samples_wanted_, so the subtraction cannot wrap.
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
        count > self->samples_wanted_ - self->samples_done_) {
      self->failed_ = true;
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    std::uint8_t* out = self->output_ + self->samples_done_ * 4;
    const FLAC__int32* left = buffer[0];
    const FLAC__int32* right = buffer[1];
    // Two plain loops, one per byte order, so that the compiler can vectorise them.
    if (self->little_endian_) {
      // A sample of 0x1234 is stored as 34 12 here and as 12 34 in the other loop.
      for (std::uint32_t i = 0; i < count; ++i) {
        out[4 * i + 0] = static_cast<std::uint8_t>(left[i]);
        out[4 * i + 1] = static_cast<std::uint8_t>(left[i] >> 8);
        out[4 * i + 2] = static_cast<std::uint8_t>(right[i]);
        out[4 * i + 3] = static_cast<std::uint8_t>(right[i] >> 8);
      }
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        out[4 * i + 0] = static_cast<std::uint8_t>(left[i] >> 8);
        out[4 * i + 1] = static_cast<std::uint8_t>(left[i]);
        out[4 * i + 2] = static_cast<std::uint8_t>(right[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(right[i]);
      }
    }
    self->samples_done_ += count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  // libFLAC may resynchronise and carry on after an error, so the flag is needed to reject the
  // block.
  static void error_cb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<FlacDecoder*>(client)->failed_ = true;
  }

  FLAC__StreamDecoder* decoder_ = nullptr;
  std::uint8_t header_[42] = {};
  std::size_t header_pos_ = 0;
  // Borrowed from the caller for the length of one decode call, like output_.
  const std::uint8_t* input_ = nullptr;
  std::size_t input_size_ = 0;
  std::size_t input_pos_ = 0;
  std::uint8_t* output_ = nullptr;
  std::size_t samples_wanted_ = 0;
  std::size_t samples_done_ = 0;
  bool little_endian_ = true;
  bool failed_ = false;
};

// One Zstandard frame of exactly the hunk's size.
class ZstdDecoder {
 public:
  // ZSTD_freeDCtx accepts null, so an unused decoder needs no test.
  ~ZstdDecoder() { ZSTD_freeDCtx(context_); }

  bool decode(const std::uint8_t* src, std::size_t src_size, std::uint8_t* dst, std::size_t dst_size) {
    if (context_ == nullptr && (context_ = ZSTD_createDCtx()) == nullptr) return false;
    const std::size_t n = ZSTD_decompressDCtx(context_, dst, dst_size, src, src_size);
    // n is either a size or an error code in the same type.
    return !ZSTD_isError(n) && n == dst_size;
  }

 private:
  ZSTD_DCtx* context_ = nullptr;
};

}  // namespace

// Defined here to keep the library headers out of the class's header. Huffman has no member
// because its tree is rebuilt for each block.
struct HunkDecoder::State {
  ZlibDecoder zlib;
  LzmaDecoder lzma;
  FlacDecoder flac;
  ZstdDecoder zstd;
};

HunkDecoder::HunkDecoder() : state_(std::make_unique<State>()) {}
// Must stand where State is complete, since unique_ptr deletes it here.
HunkDecoder::~HunkDecoder() = default;

bool HunkDecoder::decode(Codec codec, const std::uint8_t* src, std::size_t src_size,
                         std::uint8_t* dst, std::size_t dst_size) {
  switch (codec) {
    case Codec::Zlib: return state_->zlib.decode(src, src_size, dst, dst_size);
    case Codec::Lzma: return state_->lzma.decode(src, src_size, dst, dst_size);
    case Codec::Huffman: return huffman_decompress(src, src_size, dst, dst_size);
    case Codec::Flac: return state_->flac.decode(src, src_size, dst, dst_size);
    case Codec::Zstd: return state_->zstd.decode(src, src_size, dst, dst_size);
  }
  return false;
}

}  // namespace vt::chd_detail
