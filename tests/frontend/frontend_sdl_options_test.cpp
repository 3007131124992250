// The command line: options, values, the swallowing of unknown options and the --scale checks.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/sdl/options.h"

namespace vt {
namespace {

// Each test reaches parse_command_line through this helper. An empty result stands for a usage
// error, whose text goes to *error, or is dropped when the caller passes no string.
std::optional<Options> parse(std::vector<const char*> args, std::string* error = nullptr) {
  // The program name takes the argv[0] place, as in main(). args is a copy, so the tables the
  // tests loop over stay unchanged.
  args.insert(args.begin(), "vorthane");
  std::string ignored;
  // Unlike main()'s argv, this array has no null pointer after its last entry: argc alone marks
  // the end.
  return parse_command_line(static_cast<int>(args.size()), args.data(), error != nullptr ? *error : ignored);
}

TEST(CommandLine, NoArgumentsIsNormalModeAtScaleThree) {
  const auto o = parse({});
  // ASSERT leaves the test on a failed parse, before o-> could read an empty optional.
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->mute);
  EXPECT_EQ(o->scale, 3);
  EXPECT_TRUE(o->boot.empty());
  EXPECT_TRUE(o->data.empty());
}

TEST(CommandLine, EveryOptionStoresItsValue) {
  auto o = parse({"--boot", "rom", "--disk", "d.img", "--rom", "r.u98", "--sound-roms", "snd", "--scale", "5", "--mute"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->boot, "rom");
  EXPECT_EQ(o->disk, "d.img");
  EXPECT_EQ(o->rom, "r.u98");
  EXPECT_EQ(o->sound_roms, "snd");
  EXPECT_EQ(o->scale, 5);
  EXPECT_TRUE(o->mute);
  // A second parse, since --data cannot stand beside the --boot of the first one.
  o = parse({"--data", "game", "--mute", "--data", "later"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->data, "later");  // a later option replaces an earlier one
  EXPECT_TRUE(o->mute);
  // The value of an option may look like an option.
  o = parse({"--data", "--mute"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->data, "--mute");
  // The word was used up as the folder's name, so it does not act as an option as well.
  EXPECT_FALSE(o->mute);
}

// The last two rows would be usage errors without --help: an unknown option, and --boot without
// its value.
TEST(CommandLine, HelpStandsAloneWhateverFollows) {
  for (const std::vector<const char*>& args : std::vector<std::vector<const char*>>{
           {"--help"}, {"-h"}, {"--mute", "--help", "--sclae"}, {"--help", "--boot"}}) {
    const auto o = parse(args);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->help);
  }
}

// Every mistake is named, in one line.
TEST(CommandLine, MistakesAreUsageErrorsThatNameThem) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // Errors in a single option and in the combination of options are both here. A bad value is
  // final: in "--scale x --scale 2" the good value that follows does not rescue the line.
  const Case cases[] = {
      {{"--sclae", "3"}, "unknown option '--sclae'"},
      {{"--Data", "a"}, "unknown option '--Data'"},
      {{"--data=b"}, "unknown option '--data=b'"},
      {{"games/vorth"}, "unexpected argument 'games/vorth' (a folder goes after --data)"},
      {{"--mute", "--data"}, "--data needs a value"},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "3x"}, "--scale takes a number from 1 to 16, not '3x'"},
      {{"--scale", "x", "--scale", "2"}, "--scale takes a number from 1 to 16, not 'x'"},
      {{"--disk", "d.img", "--rom", "r.u98"}, "--disk, --rom and --sound-roms belong to developer mode: they need --boot"},
      {{"--sound-roms", "snd"}, "--disk, --rom and --sound-roms belong to developer mode: they need --boot"},
      {{"--boot", "rom", "--disk", "d", "--rom", "r", "--data", "g"},
       "--data belongs to normal mode: developer mode (--boot) takes --disk and --rom instead"},
      {{"--boot", "rom", "--disk", "d"}, "--boot needs both --disk and --rom"},
      {{"--boot", "rom", "--rom", "r", "--mute"}, "--boot needs both --disk and --rom"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so text left by the one before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(parse(c.args, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLine, ScaleIsAWholeDecimalNumberFromOneToSixteen) {
  struct Case {
    const char* value;
    // 0 is free to mark an error because valid scales begin at 1.
    int scale;  // 0: usage error
  };
  // "010" is ten, not octal eight. 2147483648 is one more than a 32-bit int holds, and the twenty
  // nines exceed 64 bits too: both must be refused, not wrapped into range.
  const Case cases[] = {
      {"1", 1},  {"16", 16}, {"010", 10}, {"2x", 0},   {" 4", 0},  {"+7", 0},         {"x2", 0},
      {"", 0},   {"0", 0},   {"17", 0},   {"-3", 0},   {"1e1", 0}, {"2147483648", 0}, {"99999999999999999999", 0},
      {"0x4", 0},
  };
  for (const Case& c : cases) {
    const auto o = parse({"--scale", c.value});
    if (c.scale == 0) {
      EXPECT_FALSE(o) << '"' << c.value << '"';
    } else {
      ASSERT_TRUE(o) << '"' << c.value << '"';
      EXPECT_EQ(o->scale, c.scale) << '"' << c.value << '"';
    }
  }
}

}  // namespace
}  // namespace vt
