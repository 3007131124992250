// Reading the files a user names (game files, boot states, the journal): only regular files of a
// bounded size, opened without blocking on a FIFO, and a short reason for every file refused.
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
  NotRegular,  // a directory, FIFO, device or socket (also one that cannot be opened)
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

// Why the files in `folder`, a folder that is there, cannot be reached (the system's text, such
// as "Permission denied" for one the user may not search), or empty when they can.
std::string folder_refusal(const std::string& folder);

// Reads up to `size` bytes, retrying short reads; returns the count read (less only at the end
// of the file or on an error).
std::size_t read_fully(int fd, void* data, std::size_t size);

// A size limit as people write it: "1 GiB", "16 MiB", "512 KiB", or bytes when it is none of them.
std::string size_text(u64 bytes);

// Why a file that is there cannot be used, to follow "... cannot be used: ": "it is not a regular
// file", "it is larger than 16 MiB" (the limit), "it cannot be read", or the system's text for
// `open_errno` when opening failed.
std::string refusal_reason(ReadStatus status, u64 max_bytes, int open_errno);

// The whole regular file at `path` of at most `max_bytes` bytes, or the end of the process with
// exit code 2 after one line on standard error: "cannot open <path>" for a file that is missing
// or cannot be opened, else "<path> cannot be used: <reason>.".
std::vector<u8> read_file_or_die(const std::string& path, u64 max_bytes);

// Ends the process as read_file_or_die does for a file that read_regular_file refused
// with `status` (not Ok).
[[noreturn]] void exit_refusing_file(const std::string& path, ReadStatus status, u64 max_bytes);

}  // namespace vt
