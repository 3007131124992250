// A signal that ends the program takes the temporary of an unfinished file (the disk cache's
// copy, a journal) with it; a finished file stays.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "frontend/safe_file.h"
#include "frontend/sdl/signals.h"
#include "tests/frontend/frontend_sdl_support.h"

namespace vt {
namespace {

TEST(SignalEnd, RemovesTheTemporaryOfAnUnfinishedFileOnly) {
  GTEST_FLAG_SET(death_test_style, "fast");
  test::TempDir dir;
  const std::string done = dir.file("done.bin");
  const std::string cache = dir.file("vorth.chd");
  for (const int signal_number : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          install_signal_handlers();
          std::string error;
          ReplacingFile finished;
          const bool ok = finished.open(done, ".part", error) && finished.write("x", 1, error) && finished.commit(error);
          ReplacingFile unfinished;
          if (!ok || !unfinished.open(cache, ".part", error) || !unfinished.write("partial", 7, error)) std::_Exit(3);
          ::raise(signal_number);
          std::_Exit(4);
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_TRUE(std::filesystem::exists(done));
    EXPECT_FALSE(std::filesystem::exists(done + ".part"));
    EXPECT_FALSE(std::filesystem::exists(cache + ".part"));
    EXPECT_FALSE(std::filesystem::exists(cache));
  }
}

}  // namespace
}  // namespace vt
