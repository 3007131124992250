// A ZIP archive opened for reading, over libzip: find a member by its whole name, its size,
// and its bytes in memory or in a file. Closed when the object goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace vt {

class ZipArchive {
 public:
  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&& other) noexcept;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens an archive file for reading (closing any archive held before); false on failure.
  bool open(const std::filesystem::path& path);
  bool is_open() const { return archive_ != nullptr; }
  void close();

  // The index of the member whose whole name (folders included) equals `name`, compared
  // byte for byte or, when case_sensitive is false, without regard to ASCII case; -1 when none.
  std::int64_t locate(std::string_view name, bool case_sensitive) const;

  // The member's uncompressed size; false when the index is invalid.
  bool member_size(std::int64_t index, std::uint64_t& size) const;

  // The member's bytes, checked against its stored size and CRC; false on any failure.
  bool extract(std::int64_t index, std::vector<std::uint8_t>& out) const;

  // The first `size` bytes of the member (all of it when it is shorter); false on any failure.
  bool read_start(std::int64_t index, std::size_t size, std::vector<std::uint8_t>& out) const;

  // Hands the member's bytes to `sink` a piece at a time, checked as extract checks them; false
  // on any failure, or as soon as `sink` returns false. Never holds more than one piece.
  using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
  bool extract_to(std::int64_t index, const Sink& sink) const;

  // Writes the member's bytes to `path` (created or truncated); false on any failure.
  bool extract_to_file(std::int64_t index, const std::filesystem::path& path) const;

  // Why the last open or extraction failed: the system's text when the file cannot be opened,
  // else libzip's ("Not a zip archive", "CRC error", ...), with damage to the archive's entries
  // said as damage ("Zip archive damaged: ..."), never as a missing file.
  const std::string& error() const { return error_; }

 private:
  ::zip* archive_ = nullptr;
  mutable std::string error_;
};

}  // namespace vt
