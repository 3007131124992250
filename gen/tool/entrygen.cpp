// Build-time generator of the translated functions' declarations, the two function tables and
// the stand-ins of the entries not written yet.
//
//   entrygen ENTRY_LIST SOURCE_LIST OUT_DIR
//
// ENTRY_LIST holds one guest entry address per line (eight lower-case hex digits; '#' starts a
// comment). SOURCE_LIST names the translated sources, one path per line; each defines its
// functions with VT_ENTRY(xxxxxxxx, routine) and lies in a subsystem folder below the entry
// list's folder. A source elsewhere, a written function that the list does not hold, or one
// written twice, fails the build. The outputs are rewritten only when they change.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using u32 = unsigned int;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// Writes `text` to `path` unless the file already holds exactly that.
bool write_if_changed(const std::string& path, const std::string& text) {
  std::string old;
  if (read_file(path, old) && old == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string hex8(u32 value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The source with its comments blanked out, so that a commented-out entry does not count.
std::string strip_comments(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '"') {
      for (++i; i < out.size() && out[i] != '"' && out[i] != '\n'; ++i) {
        if (out[i] == '\\') ++i;
      }
    } else if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      const std::size_t end = out.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
      --i;
    }
  }
  return out;
}

struct Listed {
  std::vector<u32> game;
  std::vector<u32> boot;
};

bool parse_list(const std::string& path, Listed& listed) {
  std::string text;
  if (!read_file(path, text)) {
    std::fprintf(stderr, "entrygen: cannot read %s\n", path.c_str());
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::set<u32> seen;
  bool ok = true;
  while (std::getline(lines, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    line.erase(0, line.find_first_not_of(" \t\r"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty()) continue;
    if (line.size() != 8 || !std::all_of(line.begin(), line.end(), is_hex_digit)) {
      std::fprintf(stderr, "%s:%d: not an address of eight lower-case hex digits: %s\n", path.c_str(),
                   number, line.c_str());
      ok = false;
      continue;
    }
    const u32 pc = static_cast<u32>(std::stoul(line, nullptr, 16));
    if (!seen.insert(pc).second) {
      std::fprintf(stderr, "%s:%d: %s is listed twice\n", path.c_str(), number, line.c_str());
      ok = false;
    } else if (pc >= 0x88000000u && pc <= 0x88032330u && pc % 4 == 0) {
      listed.game.push_back(pc);
    } else if (pc >= 0xbfc00000u && pc <= 0xbfc00decu && pc % 4 == 0) {
      listed.boot.push_back(pc);
    } else {
      std::fprintf(stderr, "%s:%d: %s lies in neither table's range\n", path.c_str(), number, line.c_str());
      ok = false;
    }
  }
  std::sort(listed.game.begin(), listed.game.end());
  std::sort(listed.boot.begin(), listed.boot.end());
  return ok;
}

// Every entry that the sources define with VT_ENTRY, with the file that defines it.
// The folder part of a path, with its trailing separator ("" for a bare name).
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// True when `path` lies in a subfolder of `top` (a folder with its trailing separator).
bool in_subfolder(const std::string& path, const std::string& top) {
  return path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
         path.find('/', top.size()) != std::string::npos;
}

bool scan_sources(const std::string& list_path, const std::string& top, std::map<u32, std::string>& written) {
  std::string list;
  if (!read_file(list_path, list)) {
    std::fprintf(stderr, "entrygen: cannot read %s\n", list_path.c_str());
    return false;
  }
  std::istringstream paths(list);
  std::string path;
  bool ok = true;
  const std::string key = "VT_ENTRY(";
  while (std::getline(paths, path)) {
    if (path.empty()) continue;
    if (!in_subfolder(path, top)) {
      std::fprintf(stderr, "%s: translated sources belong in a subsystem folder below %s\n", path.c_str(),
                   top.empty() ? "the entry list's folder" : top.c_str());
      ok = false;
      continue;
    }
    std::string text;
    if (!read_file(path, text)) {
      std::fprintf(stderr, "entrygen: cannot read %s\n", path.c_str());
      ok = false;
      continue;
    }
    text = strip_comments(text);
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      // The macro's own definition (#define VT_ENTRY(hex, ...)) is not a use.
      const std::size_t line_start = text.rfind('\n', at) + 1;
      if (text.compare(line_start, 7, "#define") == 0) continue;
      std::size_t i = at + key.size();
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
      const std::string digits = text.substr(i, 8);
      if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), is_hex_digit) ||
          (i + 8 < text.size() && (is_hex_digit(text[i + 8]) || std::isalnum(static_cast<unsigned char>(text[i + 8]))))) {
        std::fprintf(stderr, "%s: VT_ENTRY must name its address in eight lower-case hex digits\n",
                     path.c_str());
        ok = false;
        continue;
      }
      const u32 pc = static_cast<u32>(std::stoul(digits, nullptr, 16));
      const auto [it, fresh] = written.emplace(pc, path);
      if (!fresh) {
        std::fprintf(stderr, "%s: func_%s is also written in %s\n", path.c_str(), digits.c_str(),
                     it->second.c_str());
        ok = false;
      }
    }
  }
  return ok;
}

std::string declarations(const Listed& listed) {
  std::string s;
  s += "// Generated from gen/entries.txt by entrygen: do not edit.\n";
  s += "// Every translated function of both tables, and the list they come from.\n";
  s += "#pragma once\n\n#include <cstddef>\n\n#include \"runtime/context.h\"\n\nnamespace vt::gen {\n\n";
  for (const u32 pc : listed.game) s += "void func_" + hex8(pc) + "(Context& ctx);\n";
  s += "\n";
  for (const u32 pc : listed.boot) s += "void func_" + hex8(pc) + "(Context& ctx);\n";
  s += "\n// The listed entries, game then boot ROM, each part ascending.\n";
  s += "inline constexpr std::size_t kListedGameEntries = " + std::to_string(listed.game.size()) + ";\n";
  s += "inline constexpr std::size_t kListedBootEntries = " + std::to_string(listed.boot.size()) + ";\n";
  s += "inline constexpr u32 kListedEntries[] = {\n";
  for (const u32 pc : listed.game) s += "    0x" + hex8(pc) + ",\n";
  for (const u32 pc : listed.boot) s += "    0x" + hex8(pc) + ",\n";
  s += "};\n\n";
  s += "// True when `pc` is a listed entry: VT_ENTRY refuses any other address at compile time.\n";
  s += "consteval bool is_listed(u32 pc) {\n";
  s += "  for (const u32 entry : kListedEntries) {\n";
  s += "    if (entry == pc) return true;\n";
  s += "  }\n";
  s += "  return false;\n";
  s += "}\n\n";
  s += "// How many entries the sources write; the rest are stand-ins.\n";
  s += "extern const std::size_t kWrittenGameEntries;\n";
  s += "extern const std::size_t kWrittenBootEntries;\n";
  s += "// True when the function of `pc` is written, false for a stand-in or an unlisted pc.\n";
  s += "bool is_written(u32 pc);\n\n";
  s += "}  // namespace vt::gen\n";
  return s;
}

std::string tables(const Listed& listed) {
  std::string s;
  s += "// Generated from gen/entries.txt by entrygen: do not edit.\n";
  s += "// The game's and the boot ROM's function tables, sorted by guest address.\n";
  s += "#include <iterator>\n\n#include \"gen/functions.h\"\n#include \"runtime/runtime.h\"\n\nnamespace vt {\n\nnamespace {\n\n";
  // Rows name their functions, so none is null; what the check proves is the order.
  s += "constexpr bool ascending(const FuncEntry* table, std::size_t count) {\n";
  s += "  for (std::size_t i = 1; i < count; ++i) {\n";
  s += "    if (table[i - 1].guest_pc >= table[i].guest_pc) return false;\n";
  s += "  }\n  return true;\n}\n\n";
  s += "constexpr FuncEntry kGameRows[] = {\n";
  for (const u32 pc : listed.game) s += "    {0x" + hex8(pc) + ", gen::func_" + hex8(pc) + "},\n";
  s += "};\n";
  s += "constexpr FuncEntry kBootRows[] = {\n";
  for (const u32 pc : listed.boot) s += "    {0x" + hex8(pc) + ", gen::func_" + hex8(pc) + "},\n";
  s += "};\n";
  s += "static_assert(ascending(kGameRows, std::size(kGameRows)));\n";
  s += "static_assert(ascending(kBootRows, std::size(kBootRows)));\n\n";
  s += "}  // namespace\n\n";
  s += "extern const FuncEntry kFunctionTable[std::size(kGameRows)] = {\n";
  for (const u32 pc : listed.game) s += "    {0x" + hex8(pc) + ", gen::func_" + hex8(pc) + "},\n";
  s += "};\n";
  s += "extern const std::size_t kFunctionTableSize = std::size(kGameRows);\n";
  s += "extern const FuncEntry kBootFunctionTable[std::size(kBootRows)] = {\n";
  for (const u32 pc : listed.boot) s += "    {0x" + hex8(pc) + ", gen::func_" + hex8(pc) + "},\n";
  s += "};\n";
  s += "extern const std::size_t kBootFunctionTableSize = std::size(kBootRows);\n\n";
  s += "}  // namespace vt\n";
  return s;
}

std::string standins(const Listed& listed, const std::map<u32, std::string>& written) {
  std::string s;
  s += "// Generated from gen/entries.txt by entrygen: do not edit.\n";
  s += "// The entries not written yet: each raises the missing-translation fault at its own address.\n";
  s += "#include \"gen/functions.h\"\n#include \"runtime/runtime.h\"\n\nnamespace vt::gen {\n\n";
  s += "namespace {\n\n";
  s += "[[noreturn, maybe_unused]] void missing(Context& ctx, u32 pc) {\n";
  s += "  FrameGuard guard(ctx, pc);\n";
  s += "  raise_fault(ctx, Fault::Unsupported, pc, pc);\n";
  s += "}\n\n}  // namespace\n\n";
  std::vector<u32> all = listed.game;
  all.insert(all.end(), listed.boot.begin(), listed.boot.end());
  for (const u32 pc : all) {
    if (written.count(pc) != 0) continue;
    s += "void func_" + hex8(pc) + "(Context& ctx) { missing(ctx, 0x" + hex8(pc) + "); }\n";
  }
  std::size_t game = 0;
  std::size_t boot = 0;
  for (const auto& [pc, file] : written) (pc >= 0xbfc00000u ? boot : game) += 1;
  s += "\nextern const std::size_t kWrittenGameEntries = " + std::to_string(game) + ";\n";
  s += "extern const std::size_t kWrittenBootEntries = " + std::to_string(boot) + ";\n\n";
  s += "bool is_written(u32 pc) {\n";
  s += "  static constexpr u32 kWritten[] = {";
  for (const auto& [pc, file] : written) s += "0x" + hex8(pc) + ", ";
  s += "0};\n";
  s += "  for (std::size_t i = 0; i + 1 < std::size(kWritten); ++i) {\n";
  s += "    if (kWritten[i] == pc) return true;\n";
  s += "  }\n  return false;\n}\n\n";
  s += "}  // namespace vt::gen\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: entrygen ENTRY_LIST SOURCE_LIST OUT_DIR\n");
    return 2;
  }
  Listed listed;
  std::map<u32, std::string> written;
  bool ok = parse_list(argv[1], listed);
  ok = scan_sources(argv[2], folder_of(argv[1]), written) && ok;
  const std::set<u32> all(listed.game.begin(), listed.game.end());
  const std::set<u32> boot(listed.boot.begin(), listed.boot.end());
  for (const auto& [pc, file] : written) {
    if (all.count(pc) == 0 && boot.count(pc) == 0) {
      std::fprintf(stderr, "%s: func_%s is written but not in the entry list %s\n", file.c_str(),
                   hex8(pc).c_str(), argv[1]);
      ok = false;
    }
  }
  if (!ok) return 1;
  const std::string out = argv[3];
  if (!write_if_changed(out + "/gen/functions.h", declarations(listed)) ||
      !write_if_changed(out + "/tables.cpp", tables(listed)) ||
      !write_if_changed(out + "/standins.cpp", standins(listed, written))) {
    std::fprintf(stderr, "entrygen: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
