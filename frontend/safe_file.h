// Host file access for the game files, the disk cache and the journal: reading only regular
// files of a bounded size (frontend/regular_file.h), and replacing a file through a temporary
// that is created exclusively.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/regular_file.h"
#include "runtime/context.h"

namespace vt {

// `folder` + "/" + `name`, without doubling a separator that ends the folder.
std::string join_path(const std::string& folder, const std::string& name);

// Size of the regular file at `path`, or -1 when there is none.
long long regular_file_size(const std::string& path);

// Writes a new file in place of `path`: the data goes to `path` + suffix, created exclusively
// (an older temporary of that name, or a link planted there, is removed first and never
// followed), and only a completely written and synced temporary is renamed over `path`. An
// unfinished temporary is removed when the object is destroyed, and by
// remove_unfinished_temporaries when the program ends on a signal. An object is used by one
// thread at a time; objects on different threads (the file writer's) do not meet.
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
  int slot_ = -1;  // where remove_unfinished_temporaries finds the temporary
  std::string temp_path_;
  int fd_ = -1;
};

// Takes the lock of `folder` for the rest of the process (an advisory lock on the folder itself,
// so no file is made for it; it goes with the process). Busy when another process holds it.
enum class FolderLock { Taken, Busy, Failed };
FolderLock lock_folder(const std::string& folder, std::string& error);

// Removes the temporary of every ReplacingFile that is neither committed nor discarded. It makes
// only calls that are safe in a signal handler, for a program that a signal ends.
void remove_unfinished_temporaries();

}  // namespace vt
