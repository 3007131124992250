// The command line: options, values, the swallowing of unknown options and the --scale checks.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/sdl/options.h"

namespace vt {
namespace {

std::optional<Options> parse(std::vector<const char*> args, std::string* error = nullptr) {
  args.insert(args.begin(), "vorthane");
  std::string ignored;
  return parse_command_line(static_cast<int>(args.size()), args.data(), error != nullptr ? *error : ignored);
}

TEST(CommandLine, NoArgumentsIsNormalModeAtScaleThree) {
  const auto o = parse({});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->mute);
  EXPECT_EQ(o->scale, 3);
  EXPECT_TRUE(o->boot.empty());
  EXPECT_TRUE(o->data.empty());
}

TEST(CommandLine, EveryOptionStoresItsValue) {
  const auto o = parse({"--boot", "rom", "--disk", "d.img", "--rom", "r.u98", "--sound-roms", "snd", "--data",
                        "game", "--scale", "5", "--mute"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->boot, "rom");
  EXPECT_EQ(o->disk, "d.img");
  EXPECT_EQ(o->rom, "r.u98");
  EXPECT_EQ(o->sound_roms, "snd");
  EXPECT_EQ(o->data, "game");
  EXPECT_EQ(o->scale, 5);
  EXPECT_TRUE(o->mute);
}

TEST(CommandLine, ValuesAndFlagsInAnyOrder) {
  auto o = parse({"--disk", "a.img", "--mute"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->disk, "a.img");
  EXPECT_TRUE(o->mute);

  // An option as the last argument has no value and is ignored.
  o = parse({"--mute", "--disk"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->mute);
  EXPECT_TRUE(o->disk.empty());

  // An unknown argument swallows the one after it, "--mute" included.
  o = parse({"--fullscreen", "--mute", "--data", "x"});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->mute);
  EXPECT_EQ(o->data, "x");

  // Options are compared whole and case-sensitively; a later one replaces an earlier one.
  o = parse({"--Data", "a", "--data=b", "c", "--data", "d", "--data", "e"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->data, "e");

  // The value of an option may look like an option.
  o = parse({"--data", "--mute"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->data, "--mute");
  EXPECT_FALSE(o->mute);
}

TEST(CommandLine, ScaleIsADecimalNumberFromOneToSixteen) {
  struct Case {
    const char* value;
    int scale;  // 0: usage error
  };
  const Case cases[] = {
      {"1", 1},   {"16", 16}, {"2x", 2},  {" 4", 4},  {"+7", 7},         {"010", 10}, {"x2", 0},
      {"", 0},    {"0", 0},   {"17", 0},  {"-3", 0},  {"2147483648", 0}, {"1e1", 1},  {"99999999999999999999", 0},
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
  // A later good value does not excuse an earlier bad one, and the line names the bad one.
  std::string error;
  EXPECT_FALSE(parse({"--scale", "x", "--scale", "2"}, &error));
  EXPECT_EQ(error, "--scale takes a number from 1 to 16, not 'x'");
  // A --scale without a value is ignored like any other.
  EXPECT_TRUE(parse({"--scale"}));
}

}  // namespace
}  // namespace vt
