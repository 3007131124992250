/*
 * Swaps descriptor 2 for /dev/null and later restores it from a saved duplicate.
 */
#include "frontend/sdl/library_noise.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vt {

HeldLibraryNoise::HeldLibraryNoise() {
  std::fflush(stderr);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0 && ::dup2(nowhere, STDERR_FILENO) < 0) {
    ::close(saved_);
    saved_ = -1;
  }
  ::close(nowhere);
}

HeldLibraryNoise::~HeldLibraryNoise() {
  if (saved_ < 0) return;
  // Flushing before the restore sends text buffered during the hold to /dev/null.
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace vt
