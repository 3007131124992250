// The generator of declarations, tables and stand-ins, run on a small entry list of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kit_entrygen_test {

namespace fs = std::filesystem;

// Runs the real generator as a separate process and judges it by its exit status, its messages and
// the text it writes. Each test gets a scratch directory holding a four-entry list; it writes
// small sources there, passes their paths to generate, then reads back the output or errors.txt.
class EntryGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name keeps the directories of different tests apart, and clearing it
    // first drops whatever an interrupted run left behind.
    dir_ = fs::temp_directory_path() /
           ("vt_entrygen_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out" / "gen");
    write("entries.txt", "# test list\n88000000\n88000100\n88000200\nbfc00000\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // generator starts.
    std::ofstream(dir_ / name) << text;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Runs the generator on the sources named; its exit status.
  int generate(const std::string& sources) {
    write("sources.txt", sources);
    // Arguments go in the order list, sources, output directory, each quoted so that a path with
    // spaces stays whole; stderr lands in errors.txt for the tests to search.
    const std::string command = std::string("\"") + VT_ENTRYGEN + "\" \"" + (dir_ / "entries.txt").string() +
                                "\" \"" + (dir_ / "sources.txt").string() + "\" \"" + (dir_ / "out").string() +
                                "\" 2>\"" + (dir_ / "errors.txt").string() + "\"";
    const int status = std::system(command.c_str());
    // The value of std::system for a failed command depends on the platform, so everything but 0
    // becomes 1.
    return status == 0 ? 0 : 1;
  }

  fs::path dir_;
};

TEST_F(EntryGenerator, WritesStandInsForExactlyTheEntriesNoSourceWrites) {
  write("sub/a.cpp", "VT_ENTRY(88000100, routine)\n// VT_ENTRY(88000200, commented_out)\n");
  ASSERT_EQ(generate((dir_ / "sub/a.cpp").string() + "\n"), 0) << read("errors.txt");
  const std::string standins = read("out/standins.cpp");
  EXPECT_NE(standins.find("void func_88000000(Context& ctx)"), std::string::npos);
  EXPECT_EQ(standins.find("void func_88000100(Context& ctx)"), std::string::npos);
  EXPECT_NE(standins.find("void func_88000200(Context& ctx)"), std::string::npos);
  EXPECT_NE(standins.find("void func_bfc00000(Context& ctx)"), std::string::npos);
  EXPECT_NE(standins.find("kWrittenGameEntries = 1;"), std::string::npos);
  const std::string tables = read("out/tables.cpp");
  EXPECT_NE(tables.find("{0x88000200, gen::func_88000200}"), std::string::npos);
  EXPECT_NE(tables.find("{0xbfc00000, gen::func_bfc00000}"), std::string::npos);
  EXPECT_NE(read("out/gen/functions.h").find("void func_88000100(Context& ctx);"), std::string::npos);
}

TEST_F(EntryGenerator, RefusesAWrittenFunctionThatTheListDoesNotHold) {
  write("sub/a.cpp", "VT_ENTRY(88000104, routine)\n");
  EXPECT_NE(generate((dir_ / "sub/a.cpp").string() + "\n"), 0);
  EXPECT_NE(read("errors.txt").find("func_88000104 is written but not in the entry list"), std::string::npos);
}

TEST_F(EntryGenerator, RefusesAFunctionWrittenTwice) {
  write("one/a.cpp", "VT_ENTRY(88000100, one)\n");
  // The space after the parenthesis and the deeper folder must not hide the duplicate.
  write("two/deeper/b.cpp", "VT_ENTRY( 88000100, other)\n");
  EXPECT_NE(generate((dir_ / "one/a.cpp").string() + "\n" + (dir_ / "two/deeper/b.cpp").string() + "\n"), 0);
  EXPECT_NE(read("errors.txt").find("is also written in"), std::string::npos);
}

// Sources are found in the subsystem folders at any depth; one beside the list or outside its
// folder fails the build.
TEST_F(EntryGenerator, TakesSourcesOnlyFromSubsystemFolders) {
  write("kernel/deep/a.cpp", "VT_ENTRY(88000100, nested)\n");
  ASSERT_EQ(generate((dir_ / "kernel/deep/a.cpp").string() + "\n"), 0) << read("errors.txt");
  EXPECT_EQ(read("out/standins.cpp").find("void func_88000100(Context& ctx)"), std::string::npos);
  // The second stray sits beside the scratch directory, where TearDown does not reach, so the loop
  // removes it itself.
  for (const fs::path& stray : {dir_ / "top.cpp", dir_.parent_path() / (dir_.filename().string() + "_outside.cpp")}) {
    std::ofstream(stray) << "VT_ENTRY(88000200, stray)\n";
    EXPECT_NE(generate(stray.string() + "\n"), 0) << stray;
    EXPECT_NE(read("errors.txt").find("translated sources belong in a subsystem folder"), std::string::npos);
    fs::remove(stray);
  }
}

TEST_F(EntryGenerator, RefusesAListWithAnAddressOutsideBothTables) {
  write("entries.txt", "88000000\n80001000\n");
  // No sources are given, so the refusal can come only from the list, whose 80001000 fits neither
  // table.
  EXPECT_NE(generate(""), 0);
  EXPECT_NE(read("errors.txt").find("lies in neither table's range"), std::string::npos);
}

}  // namespace
