#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "runtime/runtime.h"
#include "runtime/stack.h"

namespace {

using vt::u64;

TEST(GuestStack, ShortfallOnlyBelowTheNeed) {
  EXPECT_EQ(vt::guest_stack_shortfall(vt::kGuestStackNeed), "");
  EXPECT_EQ(vt::guest_stack_shortfall(UINT64_MAX), "");
  const std::string text = vt::guest_stack_shortfall(vt::kGuestStackNeed - 1024);
  const std::string start = "host stack of " + std::to_string((vt::kGuestStackNeed >> 10) - 1) +
                            " KiB is smaller than the " + std::to_string(vt::kGuestStackNeed >> 10) +
                            " KiB that 20000 nested guest calls need: ";
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_EQ(text.back(), '\n');
}

#if defined(__linux__)
// This test program started with a hard stack limit of 16 MiB cannot raise it: it ends before
// its first test with the reason and exit code 1, instead of crashing in the deepest nesting.
TEST(GuestStack, ProgramEndsAtStartWhenTheLimitCannotBeRaised) {
  constexpr rlim_t kLimit = rlim_t{16} << 20;
  ASSERT_LT(kLimit, vt::kGuestStackNeed);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{kLimit, kLimit};
    const int null = open("/dev/null", O_WRONLY);
    if (setrlimit(RLIMIT_STACK, &limit) != 0 || null < 0) _exit(127);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    execl("/proc/self/exe", "runtime_tests", "--gtest_list_tests", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Under qemu-user the program cannot execute itself (the kernel does not run arm64 code).
  if (WEXITSTATUS(status) == 127 && text.empty()) {
    GTEST_SKIP() << "the program cannot execute itself here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(text, vt::guest_stack_shortfall(kLimit));
}
#endif

}  // namespace
