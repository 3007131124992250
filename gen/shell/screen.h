// Whole-screen loops of the shell: guest loops over the doublewords of a page, done a run of
// turns at a time between two service points, each run through the kit's checked bulk forms.
#pragma once

#include "gen/kit.h"
#include "gen/vars/shell.h"

namespace vt::gen::shell {

inline constexpr u32 kPageDoublewords = kPageBytes / 8;

// dst[i] := f(src[i]) for `count` doublewords, `cost` cycles a turn, the accesses faulting at
// `access_pc` and the back-edge at `pc`. Returns the last value stored (0 when none was).
template <class F>
u64 transform_doublewords(kit::Cpu& cpu, u32 dst, u32 src, u32 count, u32 cost, u32 access_pc, u32 pc, F f) {
  cpu.at_pc(access_pc);
  u64 last = 0;
  kit::run_spans(cpu, count, cost, pc, [&](u32 first, u32 n) {
    cpu.transform<u64>(dst + 8 * first, src + 8 * first, n, [&](u64 s) { return last = f(s); });
  });
  return last;
}

// A copy of `count` doublewords; returns the last one.
inline u64 copy_doublewords(kit::Cpu& cpu, u32 dst, u32 src, u32 count, u32 cost, u32 access_pc, u32 pc) {
  return transform_doublewords(cpu, dst, src, count, cost, access_pc, pc, [](u64 s) { return s; });
}

// dst[i] := f(dst[i], src[i]); returns the last value stored.
template <class F>
u64 blend_doublewords(kit::Cpu& cpu, u32 dst, u32 src, u32 count, u32 cost, u32 access_pc, u32 pc, F f) {
  cpu.at_pc(access_pc);
  u64 last = 0;
  kit::run_spans(cpu, count, cost, pc, [&](u32 first, u32 n) {
    cpu.blend<u64>(dst + 8 * first, src + 8 * first, n, [&](u64 d, u64 s) { return last = f(d, s); });
  });
  return last;
}

// Zero doublewords over `count` turns.
inline void clear_doublewords(kit::Cpu& cpu, u32 dst, u32 count, u32 cost, u32 access_pc, u32 pc) {
  cpu.at_pc(access_pc);
  kit::run_spans(cpu, count, cost, pc, [&](u32 first, u32 n) { cpu.fill<u64>(dst + 8 * first, 0, n); });
}

}  // namespace vt::gen::shell
