// The sprite renderer's registers for a scene sprite drawn over the whole screen.
#pragma once

#include "gen/guest.h"

namespace vt::gen::scene {

// Draw mode `mode`, no y-hotspot bias, not mirrored, 640-byte rows, the 320 x 240 screen as the
// clip rectangle; image, anchor and scales are the caller's.
inline void full_screen_sprite(kit::Cpu& cpu, u32 mode) {
  cpu.set(s6, mode);
  cpu.set(a0, 0);
  cpu.set(t4, 2);
  cpu.set(s2, 640);
  cpu.set(k0, 0);
  cpu.set(k1, 320);
  cpu.set(gp, 0);
  cpu.set(fp, 240);
}

}  // namespace vt::gen::scene
