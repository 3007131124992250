#include "frontend/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vt {

namespace {

// Opens for reading without blocking on a FIFO; the descriptor is closed by the caller.
int open_for_reading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string errno_text() { return std::strerror(errno); }

// Opens `path` and checks that it is a regular file of at most `max_bytes`; on Ok the open
// descriptor is left in `fd` and the size in `size`, otherwise nothing stays open.
ReadStatus open_checked(const std::string& path, u64 max_bytes, int& fd, u64& size, int* open_errno) {
  size = 0;
  fd = open_for_reading(path);
  if (fd < 0) {
    const int error = errno;
    if (open_errno != nullptr) *open_errno = error;
    return error == ENOENT || error == ENOTDIR ? ReadStatus::CannotOpen : ReadStatus::Unopenable;
  }
  struct stat st;
  ReadStatus status = ReadStatus::Ok;
  if (::fstat(fd, &st) != 0) {
    status = ReadStatus::ReadError;
  } else if (!S_ISREG(st.st_mode)) {
    status = ReadStatus::NotRegular;
  } else if (st.st_size < 0 || static_cast<u64>(st.st_size) > max_bytes) {
    status = ReadStatus::TooLarge;
  } else {
    size = static_cast<u64>(st.st_size);
  }
  if (status != ReadStatus::Ok) {
    ::close(fd);
    fd = -1;
  }
  return status;
}

}  // namespace

ReadStatus read_regular_file(const std::string& path, u64 max_bytes, std::vector<u8>& out, int* open_errno) {
  out.clear();
  int fd;
  u64 size;
  ReadStatus status = open_checked(path, max_bytes, fd, size, open_errno);
  if (status != ReadStatus::Ok) return status;
  out.resize(static_cast<std::size_t>(size));
  // A file that shrank while it was read is an error; one that grew is read to its old size.
  if (read_fully(fd, out.data(), out.size()) != out.size()) {
    status = ReadStatus::ReadError;
    out.clear();
    out.shrink_to_fit();
  }
  ::close(fd);
  return status;
}

ReadStatus check_regular_file(const std::string& path, u64 max_bytes, u64& size, int* open_errno) {
  int fd;
  const ReadStatus status = open_checked(path, max_bytes, fd, size, open_errno);
  if (fd >= 0) ::close(fd);
  return status;
}

int open_regular_file(const std::string& path) {
  int fd;
  u64 size;
  open_checked(path, ~u64{0}, fd, size, nullptr);
  return fd;
}

std::size_t read_fully(int fd, void* data, std::size_t size) {
  auto* p = static_cast<u8*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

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
}

bool ReplacingFile::open(const std::string& path, const std::string& suffix, std::string& error) {
  discard();
  path_ = path;
  const std::string temp = path + suffix;
  // A leftover temporary (or anything planted under its name) is removed, not written through:
  // unlink never follows a link, and O_EXCL with O_NOFOLLOW refuses whatever appears in between.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    error = "cannot remove " + temp + ": " + errno_text();
    return false;
  }
  int fd;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = "cannot create " + temp + ": " + errno_text();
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
  return true;
}

}  // namespace vt
