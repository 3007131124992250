/*
 * Checks that read_file_or_die returns a file's exact bytes within a size limit, and otherwise
 * exits with code 2 and one line on standard error.
 */
#include "frontend/regular_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frontend/support/game_files_support.h"

namespace vt {
namespace {

TEST(ReadFile, WholeFileOrExitCode2) {
  test::TempDir dir;
  const std::string data = dir.sub("data.bin");
  test::write_file(data, {1, 2, 0, 255});
  // The limit is inclusive: four bytes pass at 4 and fail at 3 below.
  EXPECT_EQ(read_file_or_die(data, 4), (std::vector<u8>{1, 2, 0, 255}));
  EXPECT_TRUE(read_file_or_die(data, 4).size() == 4);
  const std::string empty = dir.sub("empty.bin");
  test::write_file(empty, {});
  EXPECT_TRUE(read_file_or_die(empty, 4).empty());
  const std::string missing = dir.sub("missing.bin");
  // The death test runs the call in a child process, so its exit leaves this test running.
  EXPECT_EXIT(read_file_or_die(missing, 4), testing::ExitedWithCode(2), testing::Eq("cannot open " + missing + "\n"));
  EXPECT_EXIT(read_file_or_die(data, 3), testing::ExitedWithCode(2),
              testing::Eq(data + " cannot be used: it is larger than 3 bytes.\n"));
}

}  // namespace
}  // namespace vt
