#include "chd/chd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "chd/chd_bits.h"
#include "chd/chd_codecs.h"
#include "chd/chd_huffman.h"

namespace vt {

using chd_detail::BitReader;
using chd_detail::Codec;
using chd_detail::HunkDecoder;
using chd_detail::load_be32;
using chd_detail::load_be48;
using chd_detail::load_be64_bytes;

namespace {

constexpr std::size_t kHeaderBytes = 124;
// The longest compressed block accepted: twice the hunk and a little more.
constexpr std::uint64_t kMaxBlockFactor = 2;
constexpr std::uint64_t kMaxBlockSlack = 1024;
constexpr std::uint8_t kTag[8] = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};

// How a hunk's data is found, after the map's pseudo-types are resolved.
enum class HunkKind : std::uint8_t {
  Compressed,  // `length` bytes at `offset`, codec slot `slot`, checked against `crc`
  Stored,      // hunk bytes at `offset`, checked against `crc`
  Raw,         // hunk bytes at `offset` of an uncompressed file, which has no CRCs
  Zero,        // all zero (uncompressed files)
  Copy,        // the data of hunk `offset`, an earlier hunk that is itself no copy
  BadCopy,     // a copy of the same or a later hunk
};

struct MapEntry {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
  std::uint16_t crc = 0;
  HunkKind kind = HunkKind::Zero;
  std::uint8_t slot = 0;
};

// The map's hunk types, before resolution.
enum : unsigned {
  kTypeCodec0 = 0,
  kTypeCodec3 = 3,
  kTypeStored = 4,
  kTypeSelf = 5,
  kTypeParent = 6,
  kTypeRleSmall = 7,
  kTypeRleLarge = 8,
  kTypeSelf0 = 9,
  kTypeSelf1 = 10,
  kTypeParentSelf = 11,
  kTypeParent0 = 12,
  kTypeParent1 = 13,
};

// Reads exactly size bytes at offset; a range outside the file is `outside`.
ChdError read_at(int fd, std::uint64_t file_size, std::uint64_t offset, void* dst,
                 std::size_t size, ChdError outside) {
  if (offset > file_size || size > file_size - offset) return outside;
  auto* out = static_cast<std::uint8_t*>(dst);
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ChdError::ReadError;
    }
    if (n == 0) return outside;  // the file became shorter
    out += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return ChdError::None;
}

// A window of the file kept in memory, so that neighbouring blocks cost one read.
class BlockCache {
 public:
  // Points *data at the file's bytes [offset, offset + length). When they are not in the
  // window, reads from offset at least `ahead` bytes (fewer at the end of the file).
  ChdError fetch(int fd, std::uint64_t file_size, std::uint64_t offset, std::uint64_t length,
                 std::size_t ahead, const std::uint8_t** data) {
    if (offset > file_size || length > file_size - offset) return ChdError::BlockOutsideFile;
    if (offset >= start_ && offset - start_ <= size_ && length <= size_ - (offset - start_)) {
      *data = buffer_.data() + (offset - start_);
      return ChdError::None;
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(length, ahead),
                                                                         file_size - offset));
    size_ = 0;
    if (buffer_.size() < wanted) buffer_.resize(wanted);
    if (ChdError e = read_at(fd, file_size, offset, buffer_.data(), wanted, ChdError::BlockOutsideFile);
        e != ChdError::None) {
      return e;
    }
    start_ = offset;
    size_ = wanted;
    *data = buffer_.data();
    return ChdError::None;
  }

 private:
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
};

// Read-ahead of chd_read, which serves one hunk after another.
constexpr std::size_t kReadAhead = 256 << 10;

}  // namespace

struct ChdFile {
  ~ChdFile() {
    if (fd >= 0) ::close(fd);
  }

  int fd = -1;
  std::uint64_t file_size = 0;
  ChdHeader header;
  Codec codecs[4] = {};
  std::vector<MapEntry> map;
  // The state of chd_read; chd_read_image makes one per thread.
  HunkDecoder decoder;
  BlockCache cache;
};

namespace {

ChdError parse_header(ChdFile& chd) {
  std::uint8_t raw[kHeaderBytes] = {};
  const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(chd.file_size, kHeaderBytes));
  if (ChdError e = read_at(chd.fd, chd.file_size, 0, raw, have, ChdError::ReadError); e != ChdError::None) {
    return e;
  }
  if (have < 8 || std::memcmp(raw, kTag, 8) != 0) return ChdError::NotChd;
  if (have < 16) return ChdError::Truncated;
  ChdHeader& h = chd.header;
  h.version = load_be32(raw + 12);
  if (h.version != 5) return ChdError::UnsupportedVersion;
  if (load_be32(raw + 8) != kHeaderBytes) return ChdError::InvalidHeader;
  if (have < kHeaderBytes) return ChdError::Truncated;

  for (int i = 0; i < 4; ++i) h.compressors[i] = load_be32(raw + 16 + 4 * i);
  h.logical_bytes = load_be64_bytes(raw + 32);
  h.map_offset = load_be64_bytes(raw + 40);
  h.meta_offset = load_be64_bytes(raw + 48);
  h.hunk_bytes = load_be32(raw + 56);
  h.unit_bytes = load_be32(raw + 60);
  std::memcpy(h.raw_sha1, raw + 64, 20);
  std::memcpy(h.sha1, raw + 84, 20);
  std::memcpy(h.parent_sha1, raw + 104, 20);

  if (h.hunk_bytes == 0 || h.unit_bytes == 0) return ChdError::InvalidHeader;
  if (h.logical_bytes > kChdMaxLogicalBytes) return ChdError::TooLarge;
  if (h.hunk_bytes > kChdMaxHunkBytes) return ChdError::HunkTooLarge;
  const std::uint64_t hunks = (h.logical_bytes + h.hunk_bytes - 1) / h.hunk_bytes;
  if (hunks > kChdMaxHunks) return ChdError::TooManyHunks;
  // A hunk holds whole units (sectors): one of 4097 bytes is no size a writer makes, and a map
  // read with it fails only later, for a reason that hides this one.
  if (h.hunk_bytes % h.unit_bytes != 0) return ChdError::InvalidHeader;
  h.total_hunks = static_cast<std::uint32_t>(hunks);
  if (std::any_of(std::begin(h.parent_sha1), std::end(h.parent_sha1), [](std::uint8_t b) { return b != 0; })) {
    return ChdError::RequiresParent;
  }
  if (h.compressors[0] != 0) {
    for (int i = 0; i < 4; ++i) {
      if (h.compressors[i] != 0 && !chd_detail::codec_from_tag(h.compressors[i], chd.codecs[i])) {
        return ChdError::UnsupportedCodec;
      }
    }
  }
  return ChdError::None;
}

// The map of an uncompressed file: one big-endian u32 per hunk, the hunk's position in units
// of hunk bytes, 0 for a hunk of zeros.
ChdError read_raw_map(ChdFile& chd) {
  const ChdHeader& h = chd.header;
  std::vector<std::uint8_t> raw(std::size_t{h.total_hunks} * 4);
  if (ChdError e = read_at(chd.fd, chd.file_size, h.map_offset, raw.data(), raw.size(), ChdError::Truncated);
      e != ChdError::None) {
    return e;
  }
  chd.map.resize(h.total_hunks);
  for (std::uint32_t i = 0; i < h.total_hunks; ++i) {
    const std::uint32_t v = load_be32(raw.data() + 4 * std::size_t{i});
    MapEntry& e = chd.map[i];
    e.kind = v == 0 ? HunkKind::Zero : HunkKind::Raw;
    e.offset = std::uint64_t{v} * h.hunk_bytes;
  }
  return ChdError::None;
}

// The map of a compressed file: a Huffman-coded stream of hunk types, then per hunk the fields
// its type needs, then a CRC over the decoded entries.
ChdError read_compressed_map(ChdFile& chd) {
  const ChdHeader& h = chd.header;
  const std::uint32_t hunks = h.total_hunks;
  std::uint8_t head[16];
  if (ChdError e = read_at(chd.fd, chd.file_size, h.map_offset, head, sizeof head, ChdError::Truncated);
      e != ChdError::None) {
    return e;
  }
  const std::uint32_t map_bytes = load_be32(head);
  std::uint64_t running = load_be48(head + 4);
  const std::uint16_t map_crc = static_cast<std::uint16_t>((head[10] << 8) | head[11]);
  const unsigned length_bits = head[12];
  const unsigned self_bits = head[13];
  const unsigned parent_bits = head[14];
  if (h.map_offset + 16 > chd.file_size || map_bytes > chd.file_size - h.map_offset - 16) {
    return ChdError::Truncated;
  }
  if (length_bits > 32 || self_bits > 32 || parent_bits > 32) return ChdError::InvalidMap;
  // One bit of the type stream describes at most 274 hunks (a run of the longest kind): a shorter
  // stream cannot be the map of this many hunks.
  if (hunks > std::uint64_t{map_bytes} * 8 * 274 + 274) return ChdError::InvalidMap;

  // No valid map uses more than 30 bytes of tree and 7 bytes per hunk, so the rest of a longer
  // stream is never read.
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::uint64_t>(map_bytes, 64 + std::uint64_t{hunks} * 7));
  std::vector<std::uint8_t> stream(wanted);
  if (ChdError e = read_at(chd.fd, chd.file_size, h.map_offset + 16, stream.data(), wanted, ChdError::Truncated);
      e != ChdError::None) {
    return e;
  }
  BitReader bits(stream.data(), wanted);

  // Pass 1: the types, with run-length codes.
  chd_detail::HuffmanDecoder tree(16, 8);
  if (!tree.import_rle(bits)) return ChdError::InvalidMap;
  std::vector<std::uint8_t> types(hunks);
  bool invalid = false;
  unsigned last = 0;
  std::uint32_t repeat = 0;
  for (std::uint32_t i = 0; i < hunks; ++i) {
    if (repeat > 0) {
      types[i] = static_cast<std::uint8_t>(last);
      repeat -= 1;
      continue;
    }
    const unsigned v = tree.decode(bits, invalid);
    if (v == kTypeRleSmall) {
      repeat = 2 + tree.decode(bits, invalid);
      types[i] = static_cast<std::uint8_t>(last);
    } else if (v == kTypeRleLarge) {
      repeat = 2 + 16 + 16 * tree.decode(bits, invalid);
      repeat += tree.decode(bits, invalid);
      types[i] = static_cast<std::uint8_t>(last);
    } else {
      types[i] = static_cast<std::uint8_t>(v);
      last = v;
    }
    if (invalid || bits.overflow()) return ChdError::InvalidMap;
  }

  // Pass 2: the fields, and the CRC over the 12-byte entries as the writer formed them.
  chd.map.resize(hunks);
  std::uint64_t last_self = 0;
  std::uint64_t last_parent = 0;
  bool names_parent = false;
  std::uint16_t crc = 0xffff;
  for (std::uint32_t i = 0; i < hunks; ++i) {
    unsigned type = types[i];
    MapEntry& e = chd.map[i];
    std::uint32_t length = 0;
    std::uint16_t hunk_crc = 0;
    std::uint64_t offset = 0;
    switch (type) {
      case 0: case 1: case 2: case 3:
        length = bits.read(length_bits);
        hunk_crc = static_cast<std::uint16_t>(bits.read(16));
        offset = running;
        running += length;
        if (h.compressors[type] == 0) return ChdError::InvalidMap;
        // A writer stores a hunk that no codec makes smaller, so no block is much longer.
        if (length > kMaxBlockFactor * std::uint64_t{h.hunk_bytes} + kMaxBlockSlack) return ChdError::InvalidMap;
        e.kind = HunkKind::Compressed;
        e.slot = static_cast<std::uint8_t>(type);
        break;
      case kTypeStored:
        length = h.hunk_bytes;
        hunk_crc = static_cast<std::uint16_t>(bits.read(16));
        offset = running;
        running += length;
        e.kind = HunkKind::Stored;
        break;
      case kTypeSelf:
        offset = last_self = bits.read(self_bits);
        break;
      case kTypeSelf0:
        type = kTypeSelf;
        offset = last_self;
        break;
      case kTypeSelf1:
        type = kTypeSelf;
        offset = ++last_self;
        break;
      // The header names no parent (chd_open refuses one that does), so an entry that refers to
      // one can only be damage; its fields are read all the same, so that the map's CRC tells
      // a damaged map from one a writer made that way.
      case kTypeParent:
        offset = last_parent = bits.read(parent_bits);
        names_parent = true;
        break;
      case kTypeParentSelf:
        type = kTypeParent;
        offset = last_parent = std::uint64_t{i} * h.hunk_bytes / h.unit_bytes;
        names_parent = true;
        break;
      case kTypeParent0:
        type = kTypeParent;
        offset = last_parent;
        names_parent = true;
        break;
      case kTypeParent1:
        type = kTypeParent;
        offset = last_parent += h.hunk_bytes / h.unit_bytes;
        names_parent = true;
        break;
      default:
        return ChdError::InvalidMap;
    }
    if (type == kTypeParent) {
      e.kind = HunkKind::BadCopy;
    } else if (type == kTypeSelf) {
      // A copy points straight at the hunk that holds the data, so reading one never chains.
      e.kind = HunkKind::BadCopy;
      if (offset < i) {
        const MapEntry& source = chd.map[offset];
        if (source.kind == HunkKind::Copy) {
          e.kind = HunkKind::Copy;
          e.offset = source.offset;
        } else if (source.kind != HunkKind::BadCopy) {
          e.kind = HunkKind::Copy;
          e.offset = offset;
        }
      }
    } else {
      e.offset = offset;
      e.length = length;
      e.crc = hunk_crc;
    }
    const std::uint8_t entry[12] = {
        static_cast<std::uint8_t>(type),         static_cast<std::uint8_t>(length >> 16),
        static_cast<std::uint8_t>(length >> 8),  static_cast<std::uint8_t>(length),
        static_cast<std::uint8_t>(offset >> 40), static_cast<std::uint8_t>(offset >> 32),
        static_cast<std::uint8_t>(offset >> 24), static_cast<std::uint8_t>(offset >> 16),
        static_cast<std::uint8_t>(offset >> 8),  static_cast<std::uint8_t>(offset),
        static_cast<std::uint8_t>(hunk_crc >> 8), static_cast<std::uint8_t>(hunk_crc)};
    crc = chd_detail::crc16_update(crc, entry, sizeof entry);
  }
  if (bits.overflow()) return ChdError::InvalidMap;
  if (crc != map_crc) return ChdError::MapCrcMismatch;
  if (names_parent) return ChdError::InvalidMap;
  return ChdError::None;
}

ChdError open_file(const std::filesystem::path& path, ChdFile& chd) {
  int flags = O_RDONLY;
#ifdef O_CLOEXEC
  flags |= O_CLOEXEC;
#endif
  chd.fd = ::open(path.c_str(), flags);
  if (chd.fd < 0) return ChdError::FileNotFound;
  struct stat info;
  if (::fstat(chd.fd, &info) != 0) return ChdError::ReadError;
  if (!S_ISREG(info.st_mode)) return ChdError::FileNotFound;
  chd.file_size = static_cast<std::uint64_t>(info.st_size);
  if (ChdError e = parse_header(chd); e != ChdError::None) return e;
  return chd.header.compressors[0] == 0 ? read_raw_map(chd) : read_compressed_map(chd);
}

// Decodes hunk `hunk` into dest (hunk bytes), reading the file through `cache`.
ChdError decode_hunk(const ChdFile& chd, HunkDecoder& decoder, BlockCache& cache, std::size_t ahead,
                     std::uint32_t hunk, std::uint8_t* dest) {
  const std::uint32_t hunk_bytes = chd.header.hunk_bytes;
  const MapEntry* e = &chd.map[hunk];
  if (e->kind == HunkKind::BadCopy) return ChdError::BadSelfReference;
  if (e->kind == HunkKind::Copy) e = &chd.map[e->offset];

  const std::uint8_t* data = nullptr;
  switch (e->kind) {
    case HunkKind::Zero:
      std::memset(dest, 0, hunk_bytes);
      return ChdError::None;
    case HunkKind::Raw:
    case HunkKind::Stored:
      if (ChdError err = cache.fetch(chd.fd, chd.file_size, e->offset, hunk_bytes, ahead, &data);
          err != ChdError::None) {
        return err;
      }
      std::memcpy(dest, data, hunk_bytes);
      if (e->kind == HunkKind::Raw) return ChdError::None;
      break;
    case HunkKind::Compressed:
      if (ChdError err = cache.fetch(chd.fd, chd.file_size, e->offset, e->length, ahead, &data);
          err != ChdError::None) {
        return err;
      }
      if (!decoder.decode(chd.codecs[e->slot], data, e->length, dest, hunk_bytes)) {
        return ChdError::DecompressionError;
      }
      break;
    case HunkKind::Copy:
    case HunkKind::BadCopy:
      return ChdError::BadSelfReference;  // not reached: copies point at data hunks
  }
  if (chd_detail::crc16(dest, hunk_bytes) != e->crc) return ChdError::HunkCrcMismatch;
  return ChdError::None;
}

}  // namespace

ChdError chd_open(const std::filesystem::path& path, ChdFile** out) {
  if (out == nullptr) return ChdError::InvalidParameter;
  *out = nullptr;
  try {
    auto chd = std::make_unique<ChdFile>();
    if (ChdError e = open_file(path, *chd); e != ChdError::None) return e;
    *out = chd.release();
    return ChdError::None;
  } catch (const std::bad_alloc&) {
    return ChdError::OutOfMemory;
  } catch (const std::length_error&) {
    return ChdError::OutOfMemory;
  }
}

const ChdHeader* chd_get_header(const ChdFile* chd) { return chd == nullptr ? nullptr : &chd->header; }

ChdError chd_read(ChdFile* chd, std::uint32_t hunk, void* dest) {
  if (chd == nullptr || dest == nullptr) return ChdError::InvalidParameter;
  if (hunk >= chd->header.total_hunks) return ChdError::HunkOutOfRange;
  try {
    return decode_hunk(*chd, chd->decoder, chd->cache, kReadAhead, hunk, static_cast<std::uint8_t*>(dest));
  } catch (const std::bad_alloc&) {
    return ChdError::OutOfMemory;
  }
}

void chd_close(ChdFile* chd) { delete chd; }

// The texts of the limit errors name the limits.
static_assert(kChdMaxLogicalBytes == std::uint64_t{1} << 30 && kChdMaxHunkBytes == 16u << 20 &&
              kChdMaxHunks == 4194304);

const char* chd_error_string(ChdError err) {
  switch (err) {
    case ChdError::None: return "no error";
    case ChdError::InvalidParameter: return "invalid parameter";
    case ChdError::OutOfMemory: return "out of memory";
    case ChdError::FileNotFound: return "file not found";
    case ChdError::ReadError: return "read error";
    case ChdError::NotChd: return "not a CHD file";
    case ChdError::UnsupportedVersion: return "unsupported CHD version";
    case ChdError::InvalidHeader: return "invalid header";
    case ChdError::TooLarge: return "image larger than 1 GiB";
    case ChdError::HunkTooLarge: return "hunks larger than 16 MiB";
    case ChdError::TooManyHunks: return "more than 4194304 hunks";
    case ChdError::Truncated: return "file truncated";
    case ChdError::RequiresParent: return "parent CHD required";
    case ChdError::UnsupportedCodec: return "unsupported compression";
    case ChdError::InvalidMap: return "hunk map damaged";
    case ChdError::MapCrcMismatch: return "hunk map CRC mismatch";
    case ChdError::HunkOutOfRange: return "hunk out of range";
    case ChdError::BadSelfReference: return "hunk copies the same or a later hunk";
    case ChdError::BlockOutsideFile: return "hunk data past the end of the file";
    case ChdError::DecompressionError: return "decompression error";
    case ChdError::HunkCrcMismatch: return "hunk CRC mismatch";
  }
  return "unknown error";
}

namespace {

// Work on the whole image, shared by the threads of chd_read_image.
class ImageJob {
 public:
  ImageJob(const ChdFile& chd, std::uint8_t* image) : chd_(chd), image_(image) {
    const ChdHeader& h = chd.header;
    full_hunks_ = static_cast<std::uint32_t>(h.logical_bytes / h.hunk_bytes);
  }

  // Decodes every hunk that holds data (copies wait for the second phase). A thread that
  // cannot get its decoder state takes no hunks.
  void decode_phase() {
    std::unique_ptr<HunkDecoder> decoder;
    try {
      decoder = std::make_unique<HunkDecoder>();
    } catch (const std::bad_alloc&) {
      return;
    }
    BlockCache cache;
    std::vector<std::uint8_t> tail;
    const auto prefetch = [&](std::uint32_t start, std::uint32_t end) {
      // The blocks of a chunk usually lie together: one read brings them all. A failure here
      // is left to the hunk that meets it.
      std::uint64_t low = ~std::uint64_t{0};
      std::uint64_t high = 0;
      for (std::uint32_t i = start; i < end; ++i) {
        const MapEntry& e = chd_.map[i];
        if (e.kind != HunkKind::Compressed && e.kind != HunkKind::Stored && e.kind != HunkKind::Raw) continue;
        const std::uint64_t length = e.kind == HunkKind::Compressed ? e.length : chd_.header.hunk_bytes;
        low = std::min(low, e.offset);
        high = std::max(high, e.offset + length);
      }
      const std::uint8_t* data = nullptr;
      try {
        if (high > low && high - low <= kMaxPrefetch) cache.fetch(chd_.fd, chd_.file_size, low, high - low, 0, &data);
      } catch (const std::bad_alloc&) {
      }
    };
    run(next_decode_, prefetch, [&](std::uint32_t i) {
      if (chd_.map[i].kind == HunkKind::Copy) return ChdError::None;
      const std::uint32_t hunk_bytes = chd_.header.hunk_bytes;
      try {
        if (i < full_hunks_) {
          return decode_hunk(chd_, *decoder, cache, 0, i, image_ + std::size_t{i} * hunk_bytes);
        }
        // The last hunk runs past the logical size: decode it aside and keep what fits.
        tail.resize(hunk_bytes);
        const ChdError e = decode_hunk(chd_, *decoder, cache, 0, i, tail.data());
        if (e == ChdError::None) {
          const std::size_t start = std::size_t{i} * hunk_bytes;
          std::memcpy(image_ + start, tail.data(), chd_.header.logical_bytes - start);
        }
        return e;
      } catch (const std::bad_alloc&) {
        return ChdError::OutOfMemory;
      }
    });
  }

  // After the first phase without a failure: the first hunk that no thread took (every thread
  // lacked memory for its state), or kChdNoHunk.
  std::uint32_t first_untaken() const {
    const std::uint32_t next = next_decode_.load();
    return next < chd_.header.total_hunks ? next : kChdNoHunk;
  }

  // Fills every copy from its source, which the first phase decoded.
  void copy_phase() {
    const std::uint32_t hunk_bytes = chd_.header.hunk_bytes;
    const std::size_t logical = chd_.header.logical_bytes;
    run(next_copy_, [](std::uint32_t, std::uint32_t) {}, [&](std::uint32_t i) {
      const MapEntry& e = chd_.map[i];
      if (e.kind == HunkKind::Copy) {
        const std::size_t start = std::size_t{i} * hunk_bytes;
        std::memcpy(image_ + start, image_ + e.offset * hunk_bytes, std::min<std::size_t>(hunk_bytes, logical - start));
      }
      return ChdError::None;
    });
  }

  std::uint32_t first_error_hunk() const { return first_error_.load(); }
  ChdError first_error() const { return error_; }

  // Hunks handed out at once to one of several threads, and to a thread working alone (whose
  // chunks are one read of the file each).
  static constexpr std::uint32_t kChunk = 16;
  static constexpr std::uint32_t kChunkAlone = 256;

  void set_chunk(std::uint32_t hunks) { chunk_ = hunks; }

 private:
  // The largest span of a chunk's blocks read at once.
  static constexpr std::uint64_t kMaxPrefetch = 4 << 20;

  // Hands out hunks in increasing order in chunks; stops at the first failing hunk, but only
  // after every lower hunk has been tried, so the lowest failure is the one that stays.
  template <typename ChunkFn, typename HunkFn>
  void run(std::atomic<std::uint32_t>& next, ChunkFn&& chunk, HunkFn&& fn) {
    const std::uint32_t hunks = chd_.header.total_hunks;
    for (;;) {
      const std::uint32_t start = next.fetch_add(chunk_);
      if (start >= hunks) return;
      const std::uint32_t end = start + std::min(hunks - start, chunk_);
      chunk(start, end);
      for (std::uint32_t i = start; i < end; ++i) {
        if (i >= first_error_.load(std::memory_order_relaxed)) return;
        if (ChdError e = fn(i); e != ChdError::None) {
          fail(i, e);
          return;
        }
      }
    }
  }

  void fail(std::uint32_t hunk, ChdError e) {
    std::lock_guard lock(mutex_);
    if (hunk < first_error_.load()) {
      first_error_.store(hunk);
      error_ = e;
    }
  }

  const ChdFile& chd_;
  std::uint8_t* image_;
  std::uint32_t full_hunks_ = 0;
  std::uint32_t chunk_ = kChunk;
  std::atomic<std::uint32_t> next_decode_{0};
  std::atomic<std::uint32_t> next_copy_{0};
  std::atomic<std::uint32_t> first_error_{kChdNoHunk};
  std::mutex mutex_;
  ChdError error_ = ChdError::None;
};

// Asks for large pages for a fresh, untouched allocation: the image is written once from end to
// end, and the page faults of small pages would cost more than the decoding of many disks.
void advise_huge_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~static_cast<std::uintptr_t>(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~static_cast<std::uintptr_t>(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

// Holds every thread of the image decode until all have finished the first phase. The number
// of threads is known only once they have been started.
class PhaseGate {
 public:
  void set_count(unsigned count) {
    std::lock_guard lock(mutex_);
    count_ = count;
    check_open();
  }

  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    arrived_ += 1;
    check_open();
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  void check_open() {
    if (count_ != 0 && arrived_ == count_) {
      open_ = true;
      opened_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable opened_;
  unsigned count_ = 0;
  unsigned arrived_ = 0;
  bool open_ = false;
};

// Runs fn on the calling thread and up to extra more threads, fewer when threads cannot start;
// fn gets the gate that all of them pass together.
template <typename Fn>
void run_threads(unsigned extra, Fn fn) {
  PhaseGate gate;
  std::vector<std::thread> workers;
  try {
    workers.reserve(extra);
    for (unsigned t = 0; t < extra; ++t) workers.emplace_back(fn, std::ref(gate));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  gate.set_count(static_cast<unsigned>(workers.size()) + 1);
  fn(gate);
  for (std::thread& w : workers) w.join();
}

// Below this much data per thread, starting a thread costs more than it brings.
constexpr std::uint64_t kBytesPerThread = 4 << 20;

}  // namespace

ChdError chd_read_image(ChdFile* chd, std::vector<std::uint8_t>& image, unsigned threads,
                        std::uint32_t* failed_hunk) {
  std::uint32_t ignored;
  std::uint32_t& failed = failed_hunk != nullptr ? *failed_hunk : ignored;
  failed = kChdNoHunk;
  if (chd == nullptr) return ChdError::InvalidParameter;
  const ChdHeader& h = chd->header;
  try {
    const auto logical = static_cast<std::size_t>(h.logical_bytes);
    if (image.capacity() < logical) {
      std::vector<std::uint8_t>().swap(image);
      image.reserve(logical);
      advise_huge_pages(image.data(), logical);
    }
    image.resize(logical);
  } catch (const std::bad_alloc&) {
    return ChdError::OutOfMemory;
  } catch (const std::length_error&) {
    return ChdError::OutOfMemory;
  }
  if (threads == 0) {
    threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, h.logical_bytes / kBytesPerThread));
  }
  // No more threads than chunks of work.
  threads = static_cast<unsigned>(
      std::min<std::uint64_t>(threads, (std::uint64_t{h.total_hunks} + ImageJob::kChunk - 1) / ImageJob::kChunk));
  threads = std::max(threads, 1u);

  ImageJob job(*chd, image.data());
  if (threads == 1) job.set_chunk(ImageJob::kChunkAlone);
  run_threads(threads - 1, [&job](PhaseGate& gate) {
    job.decode_phase();
    gate.arrive_and_wait();
    if (job.first_error_hunk() == kChdNoHunk && job.first_untaken() == kChdNoHunk) job.copy_phase();
  });
  if (job.first_error_hunk() != kChdNoHunk) {
    failed = job.first_error_hunk();
    return job.first_error();
  }
  if (job.first_untaken() != kChdNoHunk) {
    failed = job.first_untaken();
    return ChdError::OutOfMemory;
  }
  return ChdError::None;
}

}  // namespace vt
