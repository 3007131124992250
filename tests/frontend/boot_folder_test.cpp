// The boot-state folder as developer mode reads it: the files, their checks and the one line with
// exit code 2 for every folder that cannot be used.
#include "frontend/boot_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/runtime.h"
#include "tests/common/recording_board.h"

namespace vt {

// This test program's function table: the one translated entry its boot states start at.
namespace {
// The body stays empty because the tests here only load state and compare it; none of them runs
// the guest.
void boot_state_entry(Context&) {}
}  // namespace
// The address is the low 32 bits of the default pc, ffffffff88000600. A pc case fails by missing
// it, even by two bytes as 88000602 does.
const FuncEntry kFunctionTable[] = {{0x88000600, boot_state_entry}};
const std::size_t kFunctionTableSize = std::size(kFunctionTable);

}  // namespace vt

namespace {

namespace fs = std::filesystem;
using vt::u32;
using vt::u64;
using vt::u8;

// A boot-state folder in a fresh temporary directory.
class BootFolder {
 public:
  // Prepares a valid state in memory only: on disk there is just the empty directory until write()
  // runs. A test can therefore change `pairs`, `tail` or the images first.
  BootFolder() {
    // mkdtemp overwrites the XXXXXX in place, so it needs the writable buffer of a named string.
    std::string pattern = (fs::temp_directory_path() / "vt-boot-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    // Every required name, values derived from the name's position.
    for (int i = 0; i < 32; ++i) set(vt::kGpr[i], i == 0 ? "0" : "0x" + hex(0x1000 + i));
    set("hi", "11");
    set("lo", "22");
    // These values go without the 0x prefix that the general registers carry, so one folder covers
    // both spellings. fpr31 is written as f01f.
    for (int i = 0; i < 32; ++i) set("fpr" + std::to_string(i), hex(0xf000 + i));
    set("ccr31", "0xffffffff01000001");
    set("sr", "ffffffff00008001");
    set("cause", "0xffffffffffffff7c");
    set("epc", "ffffffff88001234");
    set("compare", "0x12345678");
    set("count", "0x100000010");
    set("pc", "ffffffff88000600");
    // The fill bytes differ and are not zero, so an image left unread or taken from the wrong file
    // shows in the comparison.
    sram = std::vector<u8>(vt::kSramSize, 0x5a);
    dram = std::vector<u8>(vt::kDramSize, 0xa5);
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the case that links to
  // /dev/zero leaves the device alone.
  ~BootFolder() { fs::remove_all(dir); }

  static std::string hex(u64 value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
  }
  // Appends even when the name is already there. The file then holds both lines, and the case
  // relies on the later one being used: setting sp to 12g4 leaves the valid default sp above it.
  void set(const std::string& name, const std::string& value) { pairs.emplace_back(name, value); }
  // Drops every pair of that name, so no earlier default is left to satisfy the lookup.
  void remove(const std::string& name) {
    std::erase_if(pairs, [&](const auto& p) { return p.first == name; });
  }
  void write() const {
    write_regs();
    write_file("entry_sram.bin", sram);
    write_file("entry_dram.bin", dram);
  }
  // Kept apart from write() so that a case can rewrite the registers without bringing back an
  // image it removed, as pc_zero does. `tail` goes out without a newline, which lets a case decide
  // how the file ends.
  void write_regs() const {
    std::ofstream regs(dir + "/entry_regs.txt");
    for (const auto& [name, value] : pairs) regs << name << ' ' << value << '\n';
    regs << tail;
  }
  // Opening truncates an existing file, so the short image case really leaves 524287 bytes and no
  // rest of the first image.
  void write_file(const std::string& name, const std::vector<u8>& bytes) const {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::string dir;
  std::string given;  // the path given for the folder, when it is not `dir`
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string tail;  // text after the pairs
  std::vector<u8> sram, dram;
};

TEST(BootState, FillsContextFromFolder) {
  BootFolder folder;
  folder.set("ra", "0x88000abc");  // a name given again: the later value holds
  folder.set("bogus", "zz");       // names not looked up are ignored
  folder.tail = "\t\r\n  v1  0X2b\nt5";  // upper-case prefix; a final name without value is dropped
  folder.write();
  vt::Context ctx;
  vt::test::RecordingBoard board;
  ctx.io = &board;
  // These three fields get values before the load so that the last checks can tell an untouched
  // field from one that was reset.
  ctx.cop0[10] = 0x77;
  ctx.next_event_cycle = 1234;
  ctx.entry_count = 5;

  EXPECT_EQ(vt::load_boot_state(ctx, folder.dir), 0x88000600u);
  EXPECT_EQ(ctx.gpr[0], 0u);
  EXPECT_EQ(ctx.gpr[1], 0x1001u);
  // Register 3 is v1. Its default was 0x1003, and the line in `tail` comes later in the file, so
  // 0x2b holds.
  EXPECT_EQ(ctx.gpr[3], 0x2bu);
  EXPECT_EQ(ctx.gpr[13], 0x100du);
  EXPECT_EQ(ctx.gpr[30], 0x101eu);
  EXPECT_EQ(ctx.gpr[31], 0x88000abcu);
  // The file says 11 without a prefix, and it is still read as hexadecimal.
  EXPECT_EQ(ctx.hi, 0x11u);
  EXPECT_EQ(ctx.lo, 0x22u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(ctx.fpr[i], 0xf000u + i) << i;
  // Only the low 32 bits of the given 0xffffffff01000001 are kept.
  EXPECT_EQ(ctx.fcr31, 0x01000001u);
  // The indices are the MIPS coprocessor 0 numbers: 11 Compare, 12 Status, 13 Cause, 14 EPC; 9 is
  // Count, read through mfc0 below.
  EXPECT_EQ(ctx.cop0[12], 0xffffffff00008001u);
  EXPECT_EQ(ctx.cop0[13], 0xffffffffffff007cu);  // pending bits 8 to 15 cleared
  EXPECT_EQ(ctx.cop0[14], 0xffffffff88001234u);
  EXPECT_EQ(ctx.cop0[11], 0x12345678u);
  // Count is 32 bits wide: the given 0x100000010 loses its bit 32 and leaves 0x10.
  EXPECT_EQ(ctx.count_base, 0x10u);
  EXPECT_EQ(ctx.last_count, 0x10u);
  EXPECT_EQ(vt::mfc0(ctx, 9, 0), 0x10u);
  // Count moves once every two cycles, so two more cycles take it from 0x10 to 0x11.
  ctx.cycles += 2;
  EXPECT_EQ(vt::mfc0(ctx, 9, 0), 0x11u);
  EXPECT_EQ(ctx.sram, folder.sram);
  EXPECT_EQ(ctx.dram, folder.dram);
  // Everything else stays.
  EXPECT_EQ(ctx.cop0[10], 0x77u);
  EXPECT_EQ(ctx.next_event_cycle, 1234u);
  EXPECT_EQ(ctx.entry_count, 5u);
  EXPECT_EQ(ctx.io, &board);
}

// `spoil` receives a folder already written in full. A case that removes or replaces one file can
// stop there; a case that changes `pairs` or `tail` has to write again, or the change never
// reaches the disk.
struct BadFolderCase {
  const char* name;
  std::function<void(BootFolder&)> spoil;
  std::string message;  // DIR stands for the folder
};

const BadFolderCase kBadFolders[] = {
    {"no_register_file", [](BootFolder& f) { fs::remove(f.dir + "/entry_regs.txt"); },
     "cannot open DIR/entry_regs.txt\n"},
    {"register_file_is_folder",
     [](BootFolder& f) {
       // The file has to go first, since a directory cannot be created under a name that a file
       // still holds.
       fs::remove(f.dir + "/entry_regs.txt");
       fs::create_directory(f.dir + "/entry_regs.txt");
     },
     "DIR/entry_regs.txt cannot be used: it is not a regular file.\n"},
    // Opening a FIFO never blocks, and a device is never read.
    {"register_file_is_fifo",
     [](BootFolder& f) {
       // mkfifo fails with EEXIST while the name is taken, so the regular file is removed before
       // it.
       fs::remove(f.dir + "/entry_regs.txt");
       ASSERT_EQ(::mkfifo((f.dir + "/entry_regs.txt").c_str(), 0600), 0);
     },
     "DIR/entry_regs.txt cannot be used: it is not a regular file.\n"},
    {"register_file_too_large",
     [](BootFolder& f) {
       // The spaces alone are one byte over 1 MiB, whatever the pairs add. Being blanks, they
       // leave the content valid, so only the size can be the reason for refusal.
       f.tail = std::string((1 << 20) + 1, ' ');
       f.write();
     },
     "DIR/entry_regs.txt cannot be used: it is larger than 1 MiB.\n"},
    {"missing_register", [](BootFolder& f) { f.remove("s4"); f.write(); }, "DIR/entry_regs.txt: s4 is missing\n"},
    {"missing_fpr", [](BootFolder& f) { f.remove("fpr31"); f.write(); }, "DIR/entry_regs.txt: fpr31 is missing\n"},
    {"missing_pc", [](BootFolder& f) { f.remove("pc"); f.write(); }, "DIR/entry_regs.txt: pc is missing\n"},
    {"pc_without_value",
     [](BootFolder& f) {
       // Without this the default pc would still be found. The file now ends in the bare name,
       // with nothing after it to read as a value.
       f.remove("pc");
       f.tail = "pc";
       f.write();
     },
     "DIR/entry_regs.txt: pc is missing\n"},
    {"bad_digit", [](BootFolder& f) { f.set("sp", "12g4"); f.write(); },
     "DIR/entry_regs.txt: sp is not a 64-bit hexadecimal number\n"},
    {"prefix_only", [](BootFolder& f) { f.set("count", "0x"); f.write(); },
     "DIR/entry_regs.txt: count is not a 64-bit hexadecimal number\n"},
    {"negative", [](BootFolder& f) { f.set("epc", "-1"); f.write(); },
     "DIR/entry_regs.txt: epc is not a 64-bit hexadecimal number\n"},
    {"seventeen_digits", [](BootFolder& f) { f.set("hi", "0x10000000000000000"); f.write(); },
     "DIR/entry_regs.txt: hi is not a 64-bit hexadecimal number\n"},
    {"nonzero_zero", [](BootFolder& f) { f.set("zero", "1"); f.write(); }, "DIR/entry_regs.txt: zero is not 0\n"},
    // The run could not start: checked before anything else is read.
    {"pc_zero", [](BootFolder& f) { f.set("pc", "0"); fs::remove(f.dir + "/entry_sram.bin"); f.write_regs(); },
     "DIR/entry_regs.txt: pc 00000000 is no translated entry\n"},
    {"pc_inside_a_function", [](BootFolder& f) { f.set("pc", "ffffffff88000602"); f.write(); },
     "DIR/entry_regs.txt: pc 88000602 is no translated entry\n"},
    {"pc_outside_the_game", [](BootFolder& f) { f.set("pc", "12345678"); f.write(); },
     "DIR/entry_regs.txt: pc 12345678 is no translated entry\n"},
    // The folder given as one of its files.
    {"folder_is_a_file", [](BootFolder& f) { f.given = f.dir + "/entry_regs.txt"; },
     "--boot takes a boot-state folder or the word rom: DIR/entry_regs.txt is not a folder\n"},
    {"no_sram_image", [](BootFolder& f) { fs::remove(f.dir + "/entry_sram.bin"); },
     "cannot open DIR/entry_sram.bin\n"},
    {"sram_image_is_folder",
     [](BootFolder& f) {
       fs::remove(f.dir + "/entry_sram.bin");
       fs::create_directory(f.dir + "/entry_sram.bin");
     },
     "DIR/entry_sram.bin cannot be used: it is not a regular file.\n"},
    {"dram_image_is_a_device",
     [](BootFolder& f) {
       fs::remove(f.dir + "/entry_dram.bin");
       // The link reaches a character device without creating a device node, which needs
       // privileges. The refusal thus depends on what the link points to, not on the link.
       fs::create_symlink("/dev/zero", f.dir + "/entry_dram.bin");
     },
     "DIR/entry_dram.bin cannot be used: it is not a regular file.\n"},
    {"sram_image_is_fifo",
     [](BootFolder& f) {
       fs::remove(f.dir + "/entry_sram.bin");
       ASSERT_EQ(::mkfifo((f.dir + "/entry_sram.bin").c_str(), 0600), 0);
     },
     "DIR/entry_sram.bin cannot be used: it is not a regular file.\n"},
    {"no_dram_image", [](BootFolder& f) { fs::remove(f.dir + "/entry_dram.bin"); },
     "cannot open DIR/entry_dram.bin\n"},
    {"short_sram_image", [](BootFolder& f) { f.write_file("entry_sram.bin", std::vector<u8>(vt::kSramSize - 1)); },
     "DIR/entry_sram.bin: 524287 bytes, expected 524288\n"},
    {"long_dram_image", [](BootFolder& f) { f.write_file("entry_dram.bin", std::vector<u8>(vt::kDramSize + 1)); },
     "DIR/entry_dram.bin: 8388609 bytes, expected 8388608\n"},
    {"huge_sparse_dram_image",
     [](BootFolder& f) { fs::resize_file(f.dir + "/entry_dram.bin", u64{1} << 32); },
     "DIR/entry_dram.bin: 4294967296 bytes, expected 8388608\n"},
    {"empty_dram_image", [](BootFolder& f) { f.write_file("entry_dram.bin", {}); },
     "DIR/entry_dram.bin: 0 bytes, expected 8388608\n"},
};

class BadBootFolder : public testing::TestWithParam<BadFolderCase> {};

// Each row starts from a valid folder, which is then spoiled, so the expected line can only come
// from the row's own change.
TEST_P(BadBootFolder, EndsWithOneLineAndExitCode2) {
  BootFolder folder;
  folder.write();
  GetParam().spoil(folder);
  std::string message = GetParam().message;
  // Every message in the table holds DIR exactly once, so one replacement is enough. A message
  // without it would make replace throw, because find returns npos.
  message.replace(message.find("DIR"), 3, folder.dir);
  vt::Context ctx;
  // The call exits, so GoogleTest runs it in a child process; the parent goes on and its
  // BootFolder removes the directory. Eq compares all of the child's stderr, so an extra line
  // fails too.
  EXPECT_EXIT(vt::load_boot_state(ctx, folder.given.empty() ? folder.dir : folder.given), testing::ExitedWithCode(2),
              testing::Eq(message));
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores, each name once.
INSTANTIATE_TEST_SUITE_P(Cases, BadBootFolder, testing::ValuesIn(kBadFolders),
                         [](const testing::TestParamInfo<BadFolderCase>& info) { return info.param.name; });

}  // namespace
