#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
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

// The name of this process and its argv[0], as ps and the system monitors show them, and its
// stack limit: what the test below looks at in a started copy of this program.
TEST(GuestStack, DISABLED_ShowThisProcess) {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  std::ifstream cmdline("/proc/self/cmdline");
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  std::printf("comm=%s\nargv0=%s\nstack=%llu\n", name.c_str(), argv0.c_str(),
              static_cast<unsigned long long>(limit.rlim_cur));
}

// Started with a small stack limit, the program raises it and executes itself again: the process
// keeps the name of the program's file and the argv[0] it was given (not "exe", the name of the
// link it re-executes through).
TEST(GuestStack, TheReexecutedProgramKeepsItsName) {
  constexpr rlim_t kSmall = rlim_t{8} << 20;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < vt::kGuestStackNeed) {
    GTEST_SKIP() << "the hard stack limit is below the need: the program does not run";
  }
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  const std::string path = self;
  const std::string name = path.substr(path.rfind('/') + 1).substr(0, 15);  // the kernel keeps 15
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit small{kSmall, limit.rlim_max};
    if (setrlimit(RLIMIT_STACK, &small) != 0) _exit(126);
    // The one case runs whatever share of the cases this process runs.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    dup2(out[1], 1);
    close(out[0]);
    execl(path.c_str(), "runner-name", "--gtest_filter=GuestStack.DISABLED_ShowThisProcess",
          "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 127 && text.empty()) GTEST_SKIP() << "the program cannot execute itself here";
  ASSERT_EQ(WEXITSTATUS(status), 0) << text;
  EXPECT_NE(text.find("comm=" + name + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("argv0=runner-name\n"), std::string::npos) << text;
  // The limit was raised, so the program did execute itself again.
  EXPECT_EQ(text.find("stack=" + std::to_string(kSmall) + "\n"), std::string::npos) << text;
}
#endif

}  // namespace
