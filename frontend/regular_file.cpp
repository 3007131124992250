#include "frontend/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/printable.h"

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

// Opens `path` and checks that it is a regular file of at most `max_bytes`; on Ok the open
// descriptor is left in `fd` and the size in `size`, otherwise nothing stays open.
ReadStatus open_checked(const std::string& path, u64 max_bytes, int& fd, u64& size, int* open_errno) {
  size = 0;
  fd = open_for_reading(path);
  if (fd < 0) {
    const int error = errno;
    if (open_errno != nullptr) *open_errno = error;
    if (error == ENOENT || error == ENOTDIR) return ReadStatus::CannotOpen;
    // A socket, or a device without its driver, cannot be opened at all: what it is says more
    // than the error of opening it ("No such device or address").
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return ReadStatus::NotRegular;
    return ReadStatus::Unopenable;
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

std::string folder_refusal(const std::string& folder) {
  // Its "." is reached only through the folder itself.
  struct stat st;
  if (::stat((folder + "/.").c_str(), &st) == 0) return "";
  return std::strerror(errno);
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

std::string size_text(u64 bytes) {
  if (bytes != 0 && bytes % (u64{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes != 0 && bytes % (u64{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes != 0 && bytes % (u64{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string refusal_reason(ReadStatus status, u64 max_bytes, int open_errno) {
  switch (status) {
    case ReadStatus::NotRegular: return "it is not a regular file";
    case ReadStatus::TooLarge: return "it is larger than " + size_text(max_bytes);
    case ReadStatus::CannotOpen:
    case ReadStatus::Unopenable: return std::strerror(open_errno);
    case ReadStatus::Ok:
    case ReadStatus::ReadError: break;
  }
  return "it cannot be read";
}

std::vector<u8> read_file_or_die(const std::string& path, u64 max_bytes) {
  std::vector<u8> bytes;
  const ReadStatus status = read_regular_file(path, max_bytes, bytes);
  if (status != ReadStatus::Ok) exit_refusing_file(path, status, max_bytes);
  return bytes;
}

void exit_refusing_file(const std::string& path, ReadStatus status, u64 max_bytes) {
  if (status == ReadStatus::CannotOpen || status == ReadStatus::Unopenable) {
    print_line("cannot open " + path);
  } else {
    print_line(path + " cannot be used: " + refusal_reason(status, max_bytes, 0) + ".");
  }
  std::exit(2);
}

}  // namespace vt
