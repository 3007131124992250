#include "frontend/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace vt {

namespace {

constexpr std::size_t kChunkBytes = 1 << 16;
constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 30;

// The text for one of libzip's errors. libzip words two kinds of damage to the archive itself as
// if something were missing or misused: an entry whose sizes or offset announce a 64-bit field
// that it does not hold ("No such file"), and a member's entry that leads nowhere into the file
// ("Invalid argument"). Both say here what they are. The archive's file is opened before libzip
// sees it, so "No such file" never means a missing archive.
std::string text_of(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOENT: return "Zip archive damaged: an entry lacks the 64-bit sizes or offset it announces";
    case ZIP_ER_INVAL: return "Zip archive damaged: a member's entry does not lead to its data";
    default: return zip_error_strerror(error);
  }
}

std::string code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = text_of(&error);
  zip_error_fini(&error);
  return text;
}

// A member stream, closed when it goes away.
class MemberStream {
 public:
  MemberStream() = default;
  ~MemberStream() {
    if (file_ != nullptr) zip_fclose(file_);
  }
  MemberStream(const MemberStream&) = delete;
  MemberStream& operator=(const MemberStream&) = delete;

  // Opens member `index` of `archive`; false with libzip's text in `why` when it cannot.
  bool open(::zip* archive, std::int64_t index, std::string& why) {
    file_ = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file_ == nullptr) why = text_of(zip_get_error(archive));
    return file_ != nullptr;
  }

  // libzip's text for the stream's last error.
  std::string error_text() const { return text_of(zip_file_get_error(file_)); }

  // Reads up to size bytes; 0 at the end of the member, -1 on an error (a CRC mismatch at the
  // end included).
  zip_int64_t read(void* dst, std::size_t size) { return zip_fread(file_, dst, size); }

  // Closes the stream; false (with libzip's text in `why`) when libzip reports an error.
  bool close(std::string& why) {
    const int status = zip_fclose(file_);
    file_ = nullptr;
    if (status != 0) why = code_text(status);
    return status == 0;
  }

 private:
  zip_file_t* file_ = nullptr;
};

}  // namespace

ZipArchive::~ZipArchive() { close(); }

ZipArchive::ZipArchive(ZipArchive&& other) noexcept : archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    close();
    archive_ = std::exchange(other.archive_, nullptr);
  }
  return *this;
}

bool ZipArchive::open(const std::filesystem::path& path) {
  close();
  // Opened here, so that the system says why a file cannot be opened and libzip's codes speak
  // only of the archive's contents.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  int error = 0;
  archive_ = zip_fdopen(fd, ZIP_RDONLY, &error);
  if (archive_ == nullptr) {
    ::close(fd);  // libzip takes the descriptor only when it opens the archive
    error_ = code_text(error);
    return false;
  }
  error_.clear();
  return true;
}

void ZipArchive::close() {
  if (archive_ != nullptr) zip_discard(archive_);
  archive_ = nullptr;
}

std::int64_t ZipArchive::locate(std::string_view name, bool case_sensitive) const {
  if (archive_ == nullptr || name.find('\0') != std::string_view::npos) return -1;
  const std::string text(name);
  const zip_flags_t flags = ZIP_FL_ENC_RAW | (case_sensitive ? 0 : ZIP_FL_NOCASE);
  const zip_int64_t index = zip_name_locate(archive_, text.c_str(), flags);
  return index < 0 ? -1 : index;
}

bool ZipArchive::member_size(std::int64_t index, std::uint64_t& size) const {
  error_ = "no such member";
  if (archive_ == nullptr || index < 0) return false;
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &info) != 0) return false;
  if ((info.valid & ZIP_STAT_SIZE) == 0) return false;
  size = info.size;
  error_.clear();
  return true;
}

bool ZipArchive::extract(std::int64_t index, std::vector<std::uint8_t>& out) const {
  std::uint64_t size = 0;
  MemberStream stream;
  if (!member_size(index, size) || !stream.open(archive_, index, error_)) return false;
  try {
    // Room for the claimed size is reserved up to 1 GiB (reserving touches no memory), but the
    // buffer is filled only with the data that arrives.
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxReserve)));
    for (;;) {
      const std::size_t have = data.size();
      if (have == size) {
        // The member must end here; reading its end also checks its CRC.
        std::uint8_t extra;
        const zip_int64_t n = stream.read(&extra, 1);
        if (n == 0) break;
        error_ = n < 0 ? stream.error_text() : "the member is longer than its stated size";
        return false;
      }
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size - have));
      data.resize(have + want);
      const zip_int64_t n = stream.read(data.data() + have, want);
      if (n <= 0) {
        error_ = n < 0 ? stream.error_text() : "the member is shorter than its stated size";
        return false;
      }
      data.resize(have + static_cast<std::size_t>(n));
    }
    if (!stream.close(error_)) return false;
    out = std::move(data);
    return true;
  } catch (const std::bad_alloc&) {
    error_ = "out of memory";
    return false;
  } catch (const std::length_error&) {
    error_ = "out of memory";
    return false;
  }
}

bool ZipArchive::read_start(std::int64_t index, std::size_t size, std::vector<std::uint8_t>& out) const {
  std::uint64_t member = 0;
  MemberStream stream;
  if (!member_size(index, member) || !stream.open(archive_, index, error_)) return false;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(std::min<std::uint64_t>(size, member)));
  for (std::size_t have = 0; have < data.size();) {
    const zip_int64_t n = stream.read(data.data() + have, data.size() - have);
    if (n <= 0) {
      error_ = n < 0 ? stream.error_text() : "the member is shorter than its stated size";
      return false;
    }
    have += static_cast<std::size_t>(n);
  }
  out = std::move(data);
  return true;
}

bool ZipArchive::extract_to(std::int64_t index, const Sink& sink) const {
  std::uint64_t size = 0;
  MemberStream stream;
  if (!member_size(index, size) || !stream.open(archive_, index, error_)) return false;
  std::vector<std::uint8_t> chunk(kChunkBytes);
  std::uint64_t have = 0;
  for (;;) {
    // One byte past the stated size is asked for at the end: the member must end there, and
    // reading its end also checks its CRC.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size - have + 1));
    const zip_int64_t n = stream.read(chunk.data(), want);
    if (n < 0) {
      error_ = stream.error_text();
      return false;
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > size - have) {
      error_ = "the member is longer than its stated size";
      return false;
    }
    if (!sink(chunk.data(), static_cast<std::size_t>(n))) {
      error_ = "the copy could not be written";
      return false;
    }
    have += static_cast<std::uint64_t>(n);
  }
  if (have != size) {
    error_ = "the member is shorter than its stated size";
    return false;
  }
  return stream.close(error_);
}

bool ZipArchive::extract_to_file(std::int64_t index, const std::filesystem::path& path) const {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error_ = "cannot create " + path.string();
    return false;
  }
  const bool ok = extract_to(index, [file](const std::uint8_t* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
  });
  return std::fclose(file) == 0 && ok;
}

}  // namespace vt
