// Host file access for the game files, the disk cache and the journal: reading only regular
// files of a bounded size, and replacing a file through a temporary that is created exclusively.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/context.h"

namespace vt {

enum class ReadStatus {
  Ok,
  CannotOpen,  // missing
  Unopenable,  // there, but opening it failed (no permission, a loop of links, ...)
  NotRegular,  // a directory, FIFO, device or socket
  TooLarge,    // larger than the caller's limit
  ReadError,
};

// Reads the whole of `path` into `out` when it is a regular file of at most `max_bytes` bytes.
// Opening never blocks (a FIFO is refused before anything is read) and nothing is allocated
// before the size was checked. `out` is left empty unless the result is Ok. When opening fails,
// `open_errno` (if given) receives the system's error number.
ReadStatus read_regular_file(const std::string& path, u64 max_bytes, std::vector<u8>& out,
                             int* open_errno = nullptr);

// What read_regular_file would find at `path` before reading: Ok with the size in `size`,
// CannotOpen, Unopenable, NotRegular or TooLarge. Nothing is read.
ReadStatus check_regular_file(const std::string& path, u64 max_bytes, u64& size, int* open_errno = nullptr);

// Opens `path` for reading when it is a regular file, without blocking on a FIFO: the
// descriptor, or -1. The caller closes it.
int open_regular_file(const std::string& path);

// Reads up to `size` bytes, retrying short reads; returns the count read (less only at the end
// of the file or on an error).
std::size_t read_fully(int fd, void* data, std::size_t size);

// `folder` + "/" + `name`, without doubling a separator that ends the folder.
std::string join_path(const std::string& folder, const std::string& name);

// Size of the regular file at `path`, or -1 when there is none.
long long regular_file_size(const std::string& path);

// Writes a new file in place of `path`: the data goes to `path` + suffix, created exclusively
// (an older temporary of that name, or a link planted there, is removed first and never
// followed), and only a completely written and synced temporary is renamed over `path`. An
// unfinished temporary is removed when the object is destroyed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Each step returns false and sets `error` (a short reason) on failure.
  bool open(const std::string& path, const std::string& suffix, std::string& error);
  bool write(const void* data, std::size_t size, std::string& error);
  bool commit(std::string& error);

  const std::string& temp_path() const { return temp_path_; }

 private:
  void discard();

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
};

}  // namespace vt
