// The text typer: a block of text lines drawn over the frame, the completed lines whole and the
// line being typed up to its revealed length, one more character every second call and a pause
// after each line.
#include "gen/guest.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kLineSpacing = 17;
constexpr u32 kImageBottomRow = 239;

// The line at L: image_colour from its colour number, and its x (the block's x plus its offset)
// in v1, its text L + 3 in a2.
void line_set_up(kit::Cpu& cpu, u32 line, u32 x) {
  const u32 colour = cpu.load_s8(line + 1);
  cpu.ram32(kImageColour, static_cast<u32>(cpu.load_s16(kTyperColourTable + 2 * colour)));
  cpu.set(v1, x + static_cast<u32>(cpu.load_s8(line)));
  cpu.set(a2, line + 3);
  cpu.charge(11);
}

}  // namespace

// One call: nothing without a script; else the completed lines, the line being typed cut at its
// reveal count, and the count, pause and line number moved on.
VT_ROUTINE(text_typer, 0x88029fdc, 0x8802a1b0) {
  push_frame(8, {ra});
  const u32 script = ram32(kTyperState);
  set(t4, script);
  charge(3);
  if (script == 0) {
    return pop_frame_and_return(8, {ra}, 0x88029ff0);
  }
  ram32(kImageClipTop, 0);
  ram32(kImageClipBottom, kImageBottomRow);
  ram32(kImageLevelBias, 0);
  charge(8);

  // Registers the string routine keeps: t1 = x, a0 = y, a3 = n, a1 = q, t0 = lines left to draw.
  set(t1, static_cast<u32>(load_s16(script, 0x8802a010)));
  set(a0, static_cast<u32>(load_s16(script + 2)));
  set(a3, load32(script + 4));
  set(a1, script + 8);
  set(t0, static_cast<u32>(ram_s16(kTyperLinesDone)));
  charge(8);
  if (s(t0) > 0) {
    for (;;) {
      line_set_up(*this, load32(r(a1), 0x8802a038), r(t1));
      if (!call(func_8802254c, 0x8802a06c)) return in_turn();
      set(a0, r(a0) + kLineSpacing);
      set(a1, r(a1) + 4);
      set(t0, r(t0) - 1);
      charge(4);
      flush();
      if (r64(t0) == 0) break;
      check(0x8802a078);
    }
    charge(4);
    if (ram_s16(kTyperLinesDone) == s(a3)) {
      return pop_frame_and_return(8, {ra}, 0x8802a090);
    }
  }

  // The line being typed: drawn with its text cut after c - 1 characters, the byte put back.
  set(t2, load32(r(a1), 0x8802a0a0));
  line_set_up(*this, r(t2), r(t1));
  ram16(kStringEndX, static_cast<u16>(r(v1)));
  ram16(kStringEndY, static_cast<u16>(r(a0)));
  const s32 reveal = ram_s16(kTyperRevealCount);
  set(t1, r(t2) + 3 + static_cast<u32>(reveal) - 1);
  set(t0, load_s8(r(t1)));
  charge(10);
  if (reveal >= 1) {
    store8(r(t1), 0, 0x8802a0e8);
    charge(2);
    if (!call(func_8802254c, 0x8802a0f4)) return in_turn();
    store8(r(t1), static_cast<u8>(r(t0)), 0x8802a0f4);
    charge(1);
  }

  // A line found complete starts its pause.
  charge(4);
  if (r(t0) == 0 && ram8(kTyperPausing) == 0) {
    ram8(kTyperPausing, 1);
    ram8(kTyperCountdown, load8(r(t2) + 2, 0x8802a10c));
    charge(6);
  }

  // The countdown: a new character every second call, or the next line after the pause.
  s32 countdown = ram_s8(kTyperCountdown);
  set(t5, static_cast<u32>(countdown));
  charge(4);
  if (countdown <= 1) {
    s32 count = ram_s16(kTyperRevealCount);
    charge(3);
    if (ram8(kTyperPausing) != 0) {
      ram16(kTyperLinesDone, static_cast<u16>(ram16(kTyperLinesDone) + 1));
      ram8(kTyperPausing, 0);
      count = 0;
      charge(6);
    } else {
      count += 1;
      charge(1);
    }
    ram16(kTyperRevealCount, static_cast<u16>(count));
    set(t6, static_cast<u32>(count));
    countdown = 2;
    charge(3);
  } else {
    countdown -= 1;
    charge(1);
  }
  ram8(kTyperCountdown, static_cast<u8>(countdown));
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x8802a198);
}
VT_ENTRY(88029fdc, text_typer)

}  // namespace vt::gen
