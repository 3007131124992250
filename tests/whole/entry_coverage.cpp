// Entry coverage of the whole-program scenarios: runs the whole-program tests (GoogleTest's own
// arguments select them; --list-missing lists the entries never entered) with a kit seam that records every translated entry entered, then prints
// how many of the game's entries ran, a row per gen/ folder, and the source files none of whose
// entries ran. The seam only watches: every call still runs as it does without one, so the runs
// are the tests' own. The program itself records nothing; the seam is the kit's test hook.
//
// An entry counts when the guest reached its pc, whichever function ran the code there. The seam
// sees each call and continuation that the kit makes, with its host function; entries reached
// otherwise (the run's root, the interrupt handler) are taken from the Context's ring of recent
// entries, read at every call and service point; and entries whose code runs as a copy held by
// another entry's function (the sprite renderer's entry holds most of the module, a routine of
// several entries runs on into the next one's lines) are reported by the tool's own build of
// those sources, whose lines at listed entries tell the seam that the guest arrived there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "gen/functions.h"
#include "gen/kit.h"
#include "runtime/runtime.h"

namespace {

using namespace vt;

class EntryRecorder final : public kit::Seam {
 public:
  EntryRecorder() {
    for (std::size_t i = 0; i < kFunctionTableSize; ++i) pcs_[kFunctionTable[i].fn] = kFunctionTable[i].guest_pc;
    for (std::size_t i = 0; i < kBootFunctionTableSize; ++i) {
      pcs_[kBootFunctionTable[i].fn] = kBootFunctionTable[i].guest_pc;
    }
  }

  bool replace(Context& ctx, GuestFn fn) override {
    if (const auto it = pcs_.find(fn); it != pcs_.end()) entered_.insert(it->second);
    take_ring(ctx);
    return false;
  }
  void service_point(Context& ctx, u32) override { take_ring(ctx); }
  // Reported at every line of a listed entry and every block, so kept in a flag per word.
  void arrived(Context&, u32 pc) override {
    if (pc - kGameBase < kArrivalSpan && pc % 4 == 0) arrivals_[(pc - kGameBase) / 4] = true;
    if (pc - kBootBase < kArrivalSpan && pc % 4 == 0) boot_arrivals_[(pc - kBootBase) / 4] = true;
  }

  // Every entry reached, by the seam's calls, the ring and the arrivals.
  std::set<u32> entered() const {
    std::set<u32> all = entered_;
    for (u32 i = 0; i < kArrivalSpan / 4; ++i) {
      if (arrivals_[i]) all.insert(kGameBase + 4 * i);
      if (boot_arrivals_[i]) all.insert(kBootBase + 4 * i);
    }
    return all;
  }

  // Times the ring had turned over more than once between two reads (entries possibly missed).
  u64 overruns() const { return overruns_; }

 private:
  void take_ring(const Context& ctx) {
    constexpr u32 kRing = std::extent_v<decltype(Context::recent_entries)>;
    // A new Context (or one reset): what its ring holds is new.
    if (&ctx != last_ctx_ || ctx.entry_count < last_count_) {
      last_ctx_ = &ctx;
      last_count_ = ctx.entry_count > kRing ? ctx.entry_count - kRing : 0;
    }
    u32 from = last_count_;
    if (ctx.entry_count - from > kRing) {
      overruns_ += 1;
      from = ctx.entry_count - kRing;
    }
    for (u32 n = from; n != ctx.entry_count; ++n) entered_.insert(ctx.recent_entries[n % kRing]);
    last_count_ = ctx.entry_count;
  }

  // The game's code and the boot ROM each lie within 256 KiB of their first entry.
  static constexpr u32 kGameBase = 0x88000000;
  static constexpr u32 kBootBase = 0xbfc00000;
  static constexpr u32 kArrivalSpan = 0x40000;

  std::unordered_map<GuestFn, u32> pcs_;
  std::set<u32> entered_;
  std::vector<bool> arrivals_ = std::vector<bool>(kArrivalSpan / 4);
  std::vector<bool> boot_arrivals_ = std::vector<bool>(kArrivalSpan / 4);
  const Context* last_ctx_ = nullptr;
  u32 last_count_ = 0;
  u64 overruns_ = 0;
};

// Each listed entry's source file below gen/ (as "folder/file.cpp"), from its VT_ENTRY.
std::map<u32, std::string> entry_sources(const std::filesystem::path& gen) {
  std::map<u32, std::string> sources;
  const std::regex entry(R"(VT_ENTRY\(([0-9a-f]{8}),)");
  for (const auto& file : std::filesystem::recursive_directory_iterator(gen)) {
    if (!file.is_regular_file() || file.path().extension() != ".cpp") continue;
    std::ifstream in(file.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = std::filesystem::relative(file.path(), gen).generic_string();
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
      sources[static_cast<u32>(std::stoul((*it)[1].str(), nullptr, 16))] = name;
    }
  }
  return sources;
}

void report(const EntryRecorder& recorder, bool list_missing) {
  const std::map<u32, std::string> sources = entry_sources(VT_SOURCE_DIR "/gen");
  const std::set<u32> entered = recorder.entered();
  u32 game_entered = 0;
  for (std::size_t i = 0; i < gen::kListedGameEntries; ++i) game_entered += entered.count(gen::kListedEntries[i]);
  std::printf("%u of %zu entries entered\n", game_entered, gen::kListedGameEntries);

  struct Tally {
    u32 entered = 0;
    u32 total = 0;
  };
  std::map<std::string, Tally> folders;
  std::map<std::string, Tally> files;
  for (const u32 pc : gen::kListedEntries) {
    const auto it = sources.find(pc);
    const std::string file = it != sources.end() ? it->second : "(no source)";
    const std::string folder = file.substr(0, file.find('/'));
    const u32 in = entered.count(pc);
    folders[folder].entered += in;
    folders[folder].total += 1;
    files[file].entered += in;
    files[file].total += 1;
  }
  std::printf("\n%-12s %8s %6s\n", "folder", "entered", "of");
  for (const auto& [folder, tally] : folders) std::printf("%-12s %8u %6u\n", folder.c_str(), tally.entered, tally.total);
  std::printf("\nsource files none of whose entries ran:\n");
  for (const auto& [file, tally] : files) {
    if (tally.entered == 0) std::printf("  %s (%u)\n", file.c_str(), tally.total);
  }
  if (list_missing) {
    std::printf("\nentries never entered, by source file:\n");
    std::string last;
    for (const u32 pc : gen::kListedEntries) {
      if (entered.count(pc) != 0) continue;
      const auto it = sources.find(pc);
      const std::string file = it != sources.end() ? it->second : "(no source)";
      if (file != last) std::printf("%s  %s:", last.empty() ? "" : "\n", file.c_str());
      last = file;
      std::printf(" %08x", pc);
    }
    std::printf("\n");
  }
  if (recorder.overruns() != 0) {
    std::printf("\n(the ring of recent entries turned over between two reads %llu times: entries may be missing)\n",
                static_cast<unsigned long long>(recorder.overruns()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string shortfall = vt::ensure_guest_stack(argv); !shortfall.empty()) {
    std::fputs(shortfall.c_str(), stderr);
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  // --list-missing: also list every entry never entered, by source file.
  bool list_missing = false;
  for (int i = 1; i < argc; ++i) list_missing |= std::string(argv[i]) == "--list-missing";
  EntryRecorder recorder;
  kit::install_seam(&recorder);
  const int result = RUN_ALL_TESTS();
  kit::install_seam(nullptr);
  report(recorder, list_missing);
  return result;
}
