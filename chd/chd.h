// Reader of CHD version 5 hard-disk images ("compressed hunks of data"): open read-only without
// a parent, the header's sizes, one whole hunk at a time, and the whole image at once on several
// threads. The file comes from the user, so every field is checked before use and every problem
// comes back as a ChdError with its text; nothing here aborts or lets an exception escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace vt {

enum class ChdError : int {
  None = 0,            // success
  InvalidParameter,    // a null handle or buffer
  OutOfMemory,         // an allocation failed
  FileNotFound,        // the file cannot be opened
  ReadError,           // the operating system reported a read error
  NotChd,              // the file does not start with the CHD tag
  UnsupportedVersion,  // a CHD version other than 5
  InvalidHeader,       // a header field is out of range
  TooLarge,            // a logical size above kChdMaxLogicalBytes
  HunkTooLarge,        // a hunk size above kChdMaxHunkBytes
  TooManyHunks,        // a hunk count above kChdMaxHunks
  Truncated,           // the header or the map lies past the end of the file
  RequiresParent,      // the image needs a parent CHD, which this reader never opens
  UnsupportedCodec,    // a compressor this reader does not decode (CD codecs, unknown tags)
  InvalidMap,          // the compressed map cannot be decoded
  MapCrcMismatch,      // the decoded map does not match its CRC
  HunkOutOfRange,      // a hunk number at or past the hunk count
  BadSelfReference,    // a copy-of-hunk entry names the same or a later hunk
  BlockOutsideFile,    // a hunk's data lies past the end of the file
  DecompressionError,  // a codec rejected a block or produced the wrong amount of data
  HunkCrcMismatch,     // a decompressed hunk does not match its CRC
};

// The reader's caps on what a file may ask for.
inline constexpr std::uint64_t kChdMaxLogicalBytes = std::uint64_t{1} << 30;  // 1 GiB
inline constexpr std::uint32_t kChdMaxHunkBytes = std::uint32_t{1} << 24;     // 16 MiB
inline constexpr std::uint32_t kChdMaxHunks = std::uint32_t{1} << 22;

// chd_read_image's failing hunk for an error that belongs to no hunk (a null handle, no memory
// for the image).
inline constexpr std::uint32_t kChdNoHunk = 0xffffffff;

struct ChdHeader {
  std::uint32_t version = 0;
  std::uint32_t compressors[4] = {};  // FourCC codes; compressors[0] = 0: uncompressed file
  std::uint64_t logical_bytes = 0;    // the disk's size
  std::uint64_t map_offset = 0;
  std::uint64_t meta_offset = 0;
  std::uint32_t hunk_bytes = 0;       // size of one decompressed hunk
  std::uint32_t unit_bytes = 0;
  std::uint32_t total_hunks = 0;      // ceil(logical_bytes / hunk_bytes)
  std::uint8_t raw_sha1[20] = {};     // SHA-1 of the logical bytes as the file states it
  std::uint8_t sha1[20] = {};         // SHA-1 of the data and metadata
  std::uint8_t parent_sha1[20] = {};  // all zero: no parent
};

// An open CHD file; only the functions below see inside it.
struct ChdFile;

// Opens a CHD file read-only without a parent and decodes its map. On success *out holds the
// handle (release it with chd_close); on failure *out is null.
ChdError chd_open(const std::filesystem::path& path, ChdFile** out);

// The header of an open file; null for a null handle. Valid until chd_close.
const ChdHeader* chd_get_header(const ChdFile* chd);

// Decodes hunk `hunk` into dest, which must hold header.hunk_bytes bytes. A handle serves one
// thread at a time; chd_read_image decodes on several threads.
ChdError chd_read(ChdFile* chd, std::uint32_t hunk, void* dest);

// Closes the file and frees the handle; a null handle is ignored.
void chd_close(ChdFile* chd);

// The message text of an error code.
const char* chd_error_string(ChdError err);

// Decodes the whole image into `image`, which ends up exactly logical_bytes long, using up to
// `threads` threads (0: one per hardware thread, fewer for a small image). The result and the
// first failing hunk are those of reading every hunk in order with chd_read: on failure
// *failed_hunk (when not null) holds the lowest hunk number that fails and the error is that
// hunk's error (kChdNoHunk for an error of no hunk). On failure the image's contents are
// unspecified.
ChdError chd_read_image(ChdFile* chd, std::vector<std::uint8_t>& image, unsigned threads,
                        std::uint32_t* failed_hunk);

struct ChdCloser {
  void operator()(ChdFile* chd) const { chd_close(chd); }
};
// Owns an open CHD file.
using ChdHandle = std::unique_ptr<ChdFile, ChdCloser>;

}  // namespace vt
