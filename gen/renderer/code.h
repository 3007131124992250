// The sprite renderer module (guest 0x88010798 to 0x8801249f) as translated code: which guest
// code each of its entries' functions holds, and the frame that lets one guest block be written
// once and held by every function that reaches it.
//
// The module's guest code is written once, in fragments: .inc files of instruction lines, one per
// group of routines, each covering fixed guest ranges. A function of the module is declared with
// VT_RENDERER_FUNCTION(name, entry, fragments...) and its body includes those fragments between
// VT_BEGIN and VT_END. What the function holds (its jump range [entry, end) from kEntries, less
// the addresses that are not members) is known at compile time, so every transfer in a fragment
// folds to one of two forms:
//   - the target is held: a goto (same fragment) or a landing through the function's own switch
//     (another fragment), with the service check of a backward branch;
//   - the target is not held: the target entry's function becomes the continuation.
// Lines of a fragment that the function does not hold get no reachable slot; the compiler drops
// them. See gen/renderer/code.md for the table in prose and the owners of the fragments.
#pragma once

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "gen/guest.h"
#include "gen/renderer/on_host.h"

namespace vt::gen::renderer {

// ---- Fragments ------------------------------------------------------------------------------
// A fragment is a set of guest ranges [begin, end) written in one .inc file.
enum Fragment : u32 {
  kSetup,       // setup.inc: entry set-up and mode dispatch
  kHandlers,    // handlers.inc: plain, x-magnify, family 2 and 3 handlers, common exit
  kPixelOps,    // pixel_ops.inc: the three blend operators
  kPlain,       // rows_plain.inc: plain row loop, decoders, spans of both directions
  kDarkening,   // rows_dark.inc: darkening handler, its rows and spans
  kShaded,      // rows_shaded.inc: shaded handler, run-coded rows and spans
  kMagnify,     // rows_magnify.inc: x-magnified row step, runs and plotters
  kReduced,     // rows_reduced.inc: row family 2, x-reduced rows with edge codes
  kHalfBlend,   // rows_half_blend.inc: row family 3, rows blended half and half with the page
  kFragmentCount,
};

struct Range {
  u32 begin;
  u32 end;  // exclusive
  constexpr bool has(u32 pc) const { return pc >= begin && pc < end; }
};

struct FragmentInfo {
  Fragment id;
  const char* file;
  Range ranges[3];  // unused slots are {0, 0}
};

inline constexpr FragmentInfo kFragments[kFragmentCount] = {
    {kSetup, "setup.inc", {{0x880107a8, 0x88010c14}}},
    {kHandlers,
     "handlers.inc",
     {{0x88010c14, 0x88010c2c}, {0x88010c6c, 0x88010cbc}, {0x88010d00, 0x88010d1c}}},
    {kPixelOps, "pixel_ops.inc", {{0x88010d78, 0x88010dc4}}},
    {kPlain, "rows_plain.inc", {{0x88010d1c, 0x88010d78}, {0x88010dc4, 0x8801134c}}},
    {kDarkening, "rows_dark.inc", {{0x88010c2c, 0x88010c6c}, {0x8801134c, 0x88011800}}},
    {kShaded, "rows_shaded.inc", {{0x88010cbc, 0x88010d00}, {0x88011800, 0x88011a8c}}},
    {kMagnify, "rows_magnify.inc", {{0x88011a8c, 0x88012038}}},
    {kReduced, "rows_reduced.inc", {{0x88012038, 0x880123c8}}},
    {kHalfBlend, "rows_half_blend.inc", {{0x880123c8, 0x880124a0}}},
};

constexpr bool fragment_has(Fragment f, u32 pc) {
  for (const Range& r : kFragments[f].ranges) {
    if (r.has(pc)) return true;
  }
  return false;
}

// ---- The code table -------------------------------------------------------------------------
// Each entry's function holds the member instructions of [entry, end): a branch, fall-through or
// register jump to one of them continues inside the function; every other target leaves it.
struct EntryInfo {
  u32 entry;
  u32 end;  // exclusive
};

inline constexpr EntryInfo kEntries[] = {
    // Stubs and entry.
    {0x88010798, 0x880107a0},
    {0x880107a0, 0x880107a8},
    {0x880107a8, 0x88011de8},  // members below; the mode dispatch takes kModeTargets only
    // Handlers and common exit.
    {0x88010c14, 0x88010c2c},
    {0x88010c2c, 0x88011af0},
    {0x88010c6c, 0x88010ca8},
    {0x88010ca8, 0x88010cbc},
    {0x88010cbc, 0x880118a0},
    {0x88010d00, 0x88010d0c},
    {0x88010d0c, 0x88010d1c},
    // Plain row loop and pixel operations.
    {0x88010d1c, 0x88010dec},
    {0x88010d20, 0x88010d24},
    {0x88010d24, 0x88010dec},  // the loop and the left-to-right decoder's ten words
    {0x88010d78, 0x88010d8c},
    {0x88010d8c, 0x88010da8},
    {0x88010da8, 0x88010dc4},
    // Left to right.
    {0x88010dc4, 0x88010dec},
    {0x88010dec, 0x88011004},
    {0x88010e34, 0x88011004},
    {0x88010e4c, 0x88011004},
    {0x88011004, 0x88011080},
    {0x88011080, 0x88011094},
    // Right to left.
    {0x88011094, 0x880110bc},
    {0x880110bc, 0x8801134c},
    {0x88011104, 0x8801134c},
    {0x8801111c, 0x8801134c},
    {0x880112d4, 0x8801134c},
    // Darkening rows and spans.
    {0x8801134c, 0x88011800},
    {0x8801139c, 0x88011800},
    {0x880113a4, 0x88011800},
    {0x880113b4, 0x88011800},
    {0x880113b8, 0x88011800},
    {0x8801146c, 0x88011800},
    {0x88011480, 0x88011800},
    {0x88011498, 0x88011800},
    {0x880114ac, 0x88011800},
    {0x880114c4, 0x88011800},
    {0x880114dc, 0x88011800},
    {0x88011524, 0x88011800},
    {0x8801153c, 0x88011800},
    {0x88011580, 0x88011800},
    {0x88011598, 0x88011800},
    {0x880116c4, 0x88011800},
    {0x880116dc, 0x88011800},
    // Shaded (run-coded) rows and spans.
    {0x88011800, 0x880118a0},
    {0x88011808, 0x880118a0},
    {0x8801180c, 0x880118a0},
    {0x8801187c, 0x880118a0},
    {0x88011890, 0x880118a0},
    {0x880118a0, 0x880119a4},
    {0x880118c0, 0x880119a4},
    {0x88011918, 0x880119a4},
    {0x88011980, 0x880119a4},
    {0x88011994, 0x880119a4},
    {0x880119a4, 0x88011a8c},
    {0x880119c4, 0x88011a8c},
    {0x88011a24, 0x88011a8c},
    // X-magnified rows, runs and plotters.
    {0x88011a8c, 0x88011af0},
    {0x88011a94, 0x88011a98},
    {0x88011a98, 0x88011af0},
    {0x88011af0, 0x88011b30},
    {0x88011b2c, 0x88011b30},
    {0x88011b30, 0x88011b74},
    {0x88011b74, 0x88011ba4},
    {0x88011b80, 0x88011ba4},
    {0x88011ba4, 0x88011bd8},
    {0x88011bd8, 0x88011c14},
    {0x88011be4, 0x88011c14},
    {0x88011c14, 0x88011c54},
    {0x88011c20, 0x88011c54},
    {0x88011c54, 0x88011c98},
    {0x88011c60, 0x88011c98},
    {0x88011c98, 0x88011ce0},
    {0x88011ca4, 0x88011ce0},
    {0x88011ce0, 0x88011d1c},
    {0x88011cec, 0x88011d1c},
    {0x88011d1c, 0x88011d5c},
    {0x88011d28, 0x88011d5c},
    {0x88011d5c, 0x88011da0},
    {0x88011d68, 0x88011da0},
    {0x88011da0, 0x88011de8},
    {0x88011dac, 0x88011de8},
    {0x88011de8, 0x88011e04},
    {0x88011e04, 0x88011f10},
    {0x88011f10, 0x88011f2c},
    {0x88011f2c, 0x88012038},
    // Row family 2.
    {0x88012038, 0x880123c8},
    {0x88012040, 0x88012044},
    {0x88012044, 0x880123c8},
    {0x880120a4, 0x880123c8},
    {0x88012198, 0x880123c8},
    {0x880122b0, 0x880123c8},
    // Row family 3.
    {0x880123c8, 0x880124a0},
    {0x880123d4, 0x880124a0},
    {0x8801242c, 0x880124a0},
    {0x88012440, 0x880124a0},
};

consteval EntryInfo entry_info(u32 entry) {
  for (const EntryInfo& e : kEntries) {
    if (e.entry == entry) return e;
  }
  throw "not an entry of the renderer's code table";
}

constexpr bool is_entry(u32 pc) {
  for (const EntryInfo& e : kEntries) {
    if (e.entry == pc) return true;
  }
  return false;
}

// The entry function's jump range holds 1,351 members: everything up to the x-magnified record
// start, then the nine plotter bodies (from the entry for a looked-up colour to the last word).
inline constexpr Range kEntryMembers[] = {
    {0x880107a8, 0x88011af0}, {0x88011b80, 0x88011ba4}, {0x88011be4, 0x88011c14},
    {0x88011c20, 0x88011c54}, {0x88011c60, 0x88011c98}, {0x88011ca4, 0x88011ce0},
    {0x88011cec, 0x88011d1c}, {0x88011d28, 0x88011d5c}, {0x88011d68, 0x88011da0},
    {0x88011dac, 0x88011de8},
};

// The targets that the mode dispatch at 0x88010c0c lands on inside the entry function.
inline constexpr u32 kModeTargets[] = {
    0x88010c14, 0x88010c2c, 0x88010c6c, 0x88010ca8, 0x88010cbc, 0x88010d00, 0x88010d0c, 0x88010d78,
    0x88010d8c, 0x88010da8, 0x88010e4c, 0x8801111c, 0x8801146c, 0x88011480, 0x88011498, 0x880114ac,
    0x8801187c, 0x88011890, 0x88011980, 0x88011994, 0x88011b80, 0x88011be4, 0x88011c20, 0x88011c60,
    0x88011ca4, 0x88011cec, 0x88011d28, 0x88011d68, 0x88011dac,
};

constexpr bool is_member(u32 entry, u32 pc) {
  if (entry != 0x880107a8) return true;
  for (const Range& r : kEntryMembers) {
    if (r.has(pc)) return true;
  }
  return false;
}

// ---- The frame of one function --------------------------------------------------------------
// kComplete: every member of the range lies in an included fragment (refused at compile time
// otherwise). A function built before all its fragments exist passes false; the members that it
// does not include are then simply not held (transfers to them leave the function).
template <u32 Entry, bool kComplete, Fragment... Included>
class Holding : public kit::Routine<Entry, entry_info(Entry).end> {
  using Base = kit::Routine<Entry, entry_info(Entry).end>;

 public:
  using Base::Base;
  using Base::kCount;

  static constexpr bool includes(Fragment f) { return ((f == Included) || ...); }

  // Whether the guest instruction at `pc` is held: a member of the range, in an included fragment.
  static consteval bool holds(u32 pc) {
    if (pc < Entry || pc >= entry_info(Entry).end || pc % 4 != 0) return false;
    return is_member(Entry, pc) && (fragment_has(Included, pc) || ...);
  }

  // Slot of an instruction line: held lines get (pc - entry) / 4; the others a slot that no
  // landing reaches (index_of never yields it), distinct for every pc of the module.
  static consteval u32 case_of(u32 pc) {
    if (pc % 4 != 0 || pc < 0x88010798 || pc >= 0x880124a0) throw "pc outside the renderer module";
    if (!((fragment_has(Included, pc)) || ...)) throw "line of a fragment that the function does not include";
    return holds(pc) ? (pc - Entry) / 4 : 0x80000000u | ((pc - 0x88010798) / 4);
  }

  // Slot of a landing target, kCount for every target outside the range or between words; the
  // bound lets the compiler drop the slots of lines that are not held.
  static VT_INLINE u32 index_of(u32 target) { return std::min<u32>(std::rotr(target - Entry, 2), kCount); }

 private:
  static consteval bool covered() {
    for (u32 pc = Entry; pc < entry_info(Entry).end; pc += 4) {
      if (is_member(Entry, pc) && !((fragment_has(Included, pc)) || ...)) return false;
    }
    return true;
  }
  static_assert(!kComplete || covered(), "a member of the function's range lies in no included fragment");
};

}  // namespace vt::gen::renderer

// A function of the renderer module: VT_RENDERER_FUNCTION(Name, 88010d24, kPlain, kPixelOps)
// { VT_BEGIN #include the fragments VT_END } and then VT_ENTRY(88010d24, Name).
#define VT_RENDERER_FUNCTION(name, hex, ...) VT_RENDERER_FUNCTION_OF(name, hex, true, __VA_ARGS__)
// The same for a function whose range reaches fragments not written yet.
#define VT_RENDERER_FUNCTION_PARTIAL(name, hex, ...) VT_RENDERER_FUNCTION_OF(name, hex, false, __VA_ARGS__)
#define VT_RENDERER_FUNCTION_OF(name, hex, complete, ...)                                       \
  namespace {                                                                                    \
  using namespace ::vt::gen::renderer;                                                           \
  struct name final : ::vt::gen::renderer::Holding<0x##hex##u, complete, __VA_ARGS__> {           \
    using Holding::Holding;                                                                      \
    VT_INLINE ::vt::kit::Exit run();                                                             \
  };                                                                                             \
  }                                                                                              \
  VT_INLINE ::vt::kit::Exit name::run()

// ---- Transfers inside fragments -------------------------------------------------------------
// Each is written as the `transfer` of a kit branch line (vt_from is the branch's pc).

// To an entry whose line is in the same fragment: a goto when held, else its function continues.
#define VT_R_GOTO(hex)                                     \
  do {                                                     \
    if constexpr (holds(VT_PC(hex))) {                     \
      VT_GOTO(hex);                                        \
    } else {                                               \
      return tail(&::vt::gen::func_##hex);                 \
    }                                                      \
  } while (0)

// To an instruction that is no entry, in the same fragment: held wherever the branch is held.
#define VT_R_LOCAL(hex)                                                                \
  do {                                                                                 \
    static_assert(!holds(vt_from) || holds(VT_PC(hex)), "0x" #hex " is no entry and must be held"); \
    VT_GOTO(hex);                                                                      \
  } while (0)

// To an entry in another fragment: a landing through the switch when held, else a continuation.
#define VT_R_JUMP(hex)                                     \
  do {                                                     \
    if constexpr (holds(VT_PC(hex))) {                     \
      VT_LAND(hex);                                        \
    } else {                                               \
      return tail(&::vt::gen::func_##hex);                 \
    }                                                      \
  } while (0)

// To an instruction that is no entry, in another fragment.
#define VT_R_JUMP_LOCAL(hex)                                                           \
  do {                                                                                 \
    static_assert(!holds(vt_from) || holds(VT_PC(hex)), "0x" #hex " is no entry and must be held"); \
    if constexpr (holds(VT_PC(hex))) {                                                 \
      VT_LAND(hex);                                                                    \
    } else {                                                                           \
      return jr(VT_PC(hex), vt_from); /* not reached: the branch is not held either */ \
    }                                                                                  \
  } while (0)

// Put in front of the line of every entry that the line before it can fall into: the functions
// that do not hold the entry continue in its own function there.
#define VT_R_ARRIVE(hex) \
  if constexpr (!holds(VT_PC(hex))) return tail(&::vt::gen::func_##hex);

// The end of each range of a fragment: running on into the code at `hex` (an entry).
#define VT_R_FALL(hex)                                     \
  if constexpr (holds(VT_PC(hex))) {                       \
    VT_FALL_TO(hex)                                        \
  } else {                                                 \
    return tail(&::vt::gen::func_##hex);                   \
  }

// ---- Loops on host values (gen/renderer/on_host.h) ------------------------------------------

// The first line of a chunk, at `hex`: the whole chunk on host values where it can be, then on at
// `chunk_end` (VT_R_CHUNK_END), else the line's own instruction follows.
#define VT_R_CHUNK_L(hex, mirrored, chunk_end)                                 \
  VT_L(hex)                                                                    \
  VT_HOST_LINE(hex, ::vt::gen::renderer::kChunks[mirrored].first);             \
  if (::vt::gen::renderer::chunk_on_host<mirrored>(*this, 0, 1)) goto chunk_end;
// In front of a chunk's closing branch, at `hex`: where its host form goes on.
#define VT_R_CHUNK_END(hex, mirrored, chunk_end)                    \
  VT_HOST_LINE(hex, ::vt::gen::renderer::kChunks[mirrored].end());  \
  chunk_end: __attribute__((unused));

// The computed jump into a chunk, JR rs at `hex`: VT_JR, with the chunk from the group it lands
// on run on host values where it can be, then on at `chunk_end`.
#define VT_R_CHUNK_JR(hex, rs, slot, mirrored, chunk_end) \
  VT_JR_HOST_AT(VT_PC(hex), rs, slot, VT_R_CHUNK_HOST(mirrored, chunk_end))
#define VT_R_CHUNK_HOST(mirrored, chunk_end)                                                     \
  if constexpr (holds(::vt::gen::renderer::kChunks[mirrored].first)) {                          \
    const ::vt::u32 vt_group = ::vt::gen::renderer::kChunks[mirrored].turn_at(target());        \
    if (vt_group < ::vt::gen::renderer::kChunks[mirrored].count &&                              \
        ::vt::gen::renderer::chunk_on_host<mirrored>(*this, vt_group, 0)) {                     \
      take(false);                                                                              \
      goto chunk_end;                                                                           \
    }                                                                                           \
  }

// The fetch line of the plotter of scale class 1, at `hex` (stepped): the rest of the run on host
// values where it can be, then on at `run_end` (VT_R_PLOT1_END), else the line's instruction.
#define VT_R_PLOT1_L(hex, mirrored, run_end)                                   \
  VT_L(hex)                                                                    \
  VT_HOST_LINE(hex, ::vt::gen::renderer::kPlotters[mirrored].run.first);       \
  if (::vt::gen::renderer::plot_class1_on_host(*this)) goto run_end;
// In front of the line after the plotter's closing branch, at `hex`: where its host form goes on.
#define VT_R_PLOT1_END(hex, mirrored, run_end)                           \
  VT_HOST_LINE(hex, ::vt::gen::renderer::kPlotters[mirrored].run.end);   \
  run_end: __attribute__((unused));
// The plotter's second pixel tied to its lines: its first line, and the line after its last, at
// `hex`.
#define VT_R_PLOT1_SECOND(hex, mirrored) VT_HOST_LINE(hex, ::vt::gen::renderer::kPlotters[mirrored].second.first)
#define VT_R_PLOT1_COUNT(hex, mirrored) VT_HOST_LINE(hex, ::vt::gen::renderer::kPlotters[mirrored].second.end)
