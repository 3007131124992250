// The sprite renderer's arguments for a sprite drawn over the whole screen.
#pragma once

#include "gen/guest.h"

namespace vt::gen::renderer {

// 640-byte rows, the 320 x 240 screen as the clip rectangle and no y-hotspot bias; image, anchor,
// scales, draw mode and mirroring are the caller's.
inline void full_screen_clip(kit::Cpu& cpu) {
  cpu.set(a0, 0);
  cpu.set(s2, 640);
  cpu.set(k0, 0);
  cpu.set(k1, 320);
  cpu.set(gp, 0);
  cpu.set(fp, 240);
}

// The same in draw mode `mode`, not mirrored.
inline void full_screen_sprite(kit::Cpu& cpu, u32 mode) {
  cpu.set(s6, mode);
  cpu.set(t4, 2);
  full_screen_clip(cpu);
}

}  // namespace vt::gen::renderer
