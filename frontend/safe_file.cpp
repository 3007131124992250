#include "frontend/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vt {

namespace {

std::string errno_text() { return std::strerror(errno); }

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
