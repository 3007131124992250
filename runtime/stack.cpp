// Host stack for the guest: translated functions nest on the main thread's stack, up to the
// depth limit of the frame guard, so the main thread needs far more than the usual 8 MiB.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include "runtime/runtime.h"

namespace vt {

namespace {

// Room for kMaxDepth frames of a few kilobytes each, sanitizer red zones included.
constexpr rlim_t kGuestStackBytes = rlim_t{1} << 30;

// Path of the running program for re-executing it.
std::string executable_path(char** argv) {
#if defined(__APPLE__)
  char path[4096];
  std::uint32_t size = sizeof path;
  if (_NSGetExecutablePath(path, &size) == 0) return path;
#elif defined(__linux__)
  return "/proc/self/exe";
#endif
  return argv != nullptr && argv[0] != nullptr ? argv[0] : "";
}

}  // namespace

void ensure_guest_stack(char** argv) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  rlim_t wanted = kGuestStackBytes;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  if (setrlimit(RLIMIT_STACK, &limit) != 0) return;
  // The main thread's stack was sized at exec; only a new exec gives it the raised limit. The
  // new image finds the limit already raised and goes on. If exec fails, run with what we have.
  std::fflush(nullptr);
  const std::string path = executable_path(argv);
  if (argv != nullptr && !path.empty()) execv(path.c_str(), argv);
}

}  // namespace vt
