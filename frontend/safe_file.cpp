#include "frontend/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace vt {

namespace {

std::string errno_text() { return std::strerror(errno); }

// The temporaries being written, where a signal handler can read them: a slot is claimed by one
// thread (the main thread or the file writer's), its path written, and only then armed.
struct TempSlot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> armed{false};
  char path[4096];
};
TempSlot g_temp_slots[4];
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the slots");

// Arms a free slot for `path`: its index, or -1 when none is free or the path does not fit.
int arm_temp_slot(const std::string& path) {
  for (int i = 0; i < static_cast<int>(std::size(g_temp_slots)); ++i) {
    TempSlot& slot = g_temp_slots[i];
    if (path.size() >= sizeof slot.path) return -1;
    bool free = false;
    if (!slot.claimed.compare_exchange_strong(free, true)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.armed.store(true);
    return i;
  }
  return -1;
}

void disarm_temp_slot(int& index) {
  if (index >= 0) {
    g_temp_slots[index].armed.store(false);
    g_temp_slots[index].claimed.store(false);
  }
  index = -1;
}

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

long long regular_file_size(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  disarm_temp_slot(slot_);
}

bool ReplacingFile::open(const std::string& path, const std::string& suffix, std::string& error) {
  discard();
  path_ = path;
  const std::string temp = path + suffix;
  // Armed before the file exists, so that no moment leaves it behind on a signal; until then the
  // name holds at most a leftover, which is removed next in any case.
  slot_ = arm_temp_slot(temp);
  // A leftover temporary (or anything planted under its name) is removed, not written through:
  // unlink never follows a link, and O_EXCL with O_NOFOLLOW refuses whatever appears in between.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    error = "cannot remove " + temp + ": " + errno_text();
    disarm_temp_slot(slot_);
    return false;
  }
  int fd;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = "cannot create " + temp + ": " + errno_text();
    disarm_temp_slot(slot_);
    return false;
  }
  fd_ = fd;
  temp_path_ = temp;
  return true;
}

bool ReplacingFile::write(const void* data, std::size_t size, std::string& error) {
  if (fd_ < 0) {
    error = "no file open";
    return false;
  }
  const auto* p = static_cast<const u8*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + temp_path_ + ": " + (n < 0 ? errno_text() : "nothing written");
      discard();
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacingFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = "no file open";
    return false;
  }
  if (::fsync(fd_) != 0) {
    error = "cannot flush " + temp_path_ + ": " + errno_text();
    discard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    error = "cannot close " + temp_path_ + ": " + errno_text();
    discard();
    return false;
  }
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    error = "cannot rename " + temp_path_ + " to " + path_ + ": " + errno_text();
    discard();
    return false;
  }
  temp_path_.clear();
  disarm_temp_slot(slot_);
  return true;
}

FolderLock lock_folder(const std::string& folder, std::string& error) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = "cannot open " + folder + ": " + errno_text();
    return FolderLock::Failed;
  }
  int status;
  do {
    status = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status == 0) return FolderLock::Taken;  // the descriptor stays open, and the lock held
  const bool busy = errno == EWOULDBLOCK;
  error = busy ? "another copy of the program is running on " + folder : "cannot lock " + folder + ": " + errno_text();
  ::close(fd);
  return busy ? FolderLock::Busy : FolderLock::Failed;
}

void remove_unfinished_temporaries() {
  for (TempSlot& slot : g_temp_slots) {
    if (slot.armed.load()) ::unlink(slot.path);
  }
}

}  // namespace vt
