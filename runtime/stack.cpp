// Host stack for the guest: translated functions nest on the main thread's stack, up to the
// depth limit of the frame guard, so the main thread needs far more than the usual 8 MiB. The
// guest stays on the main thread (the window and its events must run there on macOS), so the
// stack is what the system gives the main thread: on macOS the size the linker wrote into the
// program (CMakeLists.txt), elsewhere the stack limit, raised here before the program re-executes.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__APPLE__)
#include <pthread.h>
#endif

#include "runtime/runtime.h"
#include "runtime/stack.h"

namespace vt {

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_STACK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VT_STACK_ASAN 1
#endif

// What one nested translated function may take of the host stack, with room to spare (the test of
// the deepest nesting uses 2 KiB frames); AddressSanitizer's red zones widen every frame.
#if defined(VT_STACK_ASAN)
constexpr u64 kFrameBytes = u64{16} << 10;
#else
constexpr u64 kFrameBytes = u64{4} << 10;
#endif

#if !defined(__APPLE__)
// The limit asked for: well above the need, for frames larger than the allowance.
constexpr rlim_t kWantedBytes = rlim_t{1} << 30;

// The path of the running program's file, for its re-execution: the kernel names a process after
// the last part of the path it was executed by, so executing /proc/self/exe itself would call
// the program "exe" in ps, top and every system monitor. Empty when the link cannot be read or
// no longer leads to the file that runs (the file was replaced or removed since).
std::string own_program_path() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  const std::string text(path, static_cast<std::size_t>(length));
  struct stat running {};
  struct stat named {};
  if (stat("/proc/self/exe", &running) != 0 || stat(text.c_str(), &named) != 0) return {};
  if (running.st_dev != named.st_dev || running.st_ino != named.st_ino) return {};
  return text;
}
#endif

// The host stack of the main thread, in bytes; UINT64_MAX when it is unlimited.
u64 main_thread_stack() {
#if defined(__APPLE__)
  return pthread_get_stacksize_np(pthread_self());
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
#endif
}

}  // namespace

const u64 kGuestStackNeed = kMaxDepth * kFrameBytes;

std::string guest_stack_shortfall(u64 available) {
  if (available >= kGuestStackNeed) return {};
  char text[256];
  std::snprintf(text, sizeof text,
                "host stack of %llu KiB is smaller than the %llu KiB that %u nested guest calls "
                "need: %s\n",
                static_cast<unsigned long long>(available >> 10),
                static_cast<unsigned long long>(kGuestStackNeed >> 10), kMaxDepth,
#if defined(__APPLE__)
                "link the program with a larger -stack_size");
#else
                "raise the stack limit (ulimit -s unlimited) and start again");
#endif
  return text;
}

std::string ensure_guest_stack(char** argv) {
#if !defined(__APPLE__)
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    rlim_t wanted = kWantedBytes;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
    if (limit.rlim_cur < wanted) {
      limit.rlim_cur = wanted;
      // The main thread's stack was sized at exec; only a new exec gives it the raised limit. The
      // new image finds the limit already raised and goes on. If exec fails, the check below
      // judges the raised limit.
      if (setrlimit(RLIMIT_STACK, &limit) == 0 && argv != nullptr) {
        std::fflush(nullptr);
        if (const std::string path = own_program_path(); !path.empty()) execv(path.c_str(), argv);
        execv("/proc/self/exe", argv);
        if (argv[0] != nullptr) execv(argv[0], argv);
      }
    }
  }
#else
  static_cast<void>(argv);
#endif
  return guest_stack_shortfall(main_thread_stack());
}

}  // namespace vt
