// The opponent column of a one-player selection: eleven opponent tiles, each over its darkened
// drop shadow, sliding down into place, the passed opponents blended and the others opaque.
#include "gen/guest.h"
#include "gen/shell/register_frame.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kColumnTiles = 11;
constexpr s32 kTilePitch = 56;
constexpr s32 kColumnRestY = 90;
constexpr u32 kColumnX = 136;
constexpr s32 kTileRows = 46;
constexpr u32 kTileGroups = 11;  // 44 pixels, four to a doubleword
constexpr s32 kShadowOffset = 4;
constexpr u64 kHalfMask = 0x7bde7bde7bde7bde;

}  // namespace

// Opponent column: drawn when both choices are fixed in a game that is not two players', the
// slide reduced by 4 a frame (holding the choice timer at 30) while it lasts. Returns a0 =
// column_slide_flag.
VT_ROUTINE(opponent_column, 0x8802a6b8, 0x8802a7f4) {
  push_frame(8, {ra});
  ram8(kColumnShown, 0);
  charge(12);
  const bool drawn = ram8(kSelectionDrawOff) == 0 && ram16(kPlayerShellBlocks + kChoiceFixed) != 0 &&
                     ram16(kPlayer2ShellBlock + kChoiceFixed) != 0 &&
                     ram_s16(kPlayerShellBlocks + kShellPlayerJoined) +
                             ram_s16(kPlayer2ShellBlock + kShellPlayerJoined) != 2;
  if (drawn) {
    ram8(kColumnSlideFlag, 1);
    ram8(kColumnShown, 1);
    const s32 ladder = ram_s32(kLadderPosition);
    s32 base = kColumnRestY + kTilePitch * ladder;
    s32 slide = ram_s16(kColumnSlide);
    charge(10);
    if (slide >= 1) {
      slide -= 4;
      ram16(kColumnSlide, static_cast<u16>(slide));
      ram16(kChoiceHoldTimer, 30);
      charge(5);
    } else {
      ram8(kColumnSlideFlag, 0);
      charge(2);
    }
    base += slide;
    for (u32 i = 0; i < kColumnTiles; ++i) {
      const s32 id = load_s8(kOpponentOrder + i, 0x8802a77c);
      const s32 tile = load_s8(kOpponentTileTable + static_cast<u32>(id));
      set(a0, static_cast<u32>(tile));
      set(a1, static_cast<s32>(i) < ladder ? 0 : 1);
      set(a2, kColumnX);
      set(a3, static_cast<u32>(base - kTilePitch * static_cast<s32>(i)));
      charge(12);
      if (!call(func_8802a848, 0x8802a7b0)) return in_turn();
      if (!call(func_880250f4, 0x8802a7b8)) return in_turn();
      charge(3);
      flush();
      if (i + 1 < kColumnTiles) check(0x8802a7c4);
    }
  }
  set(a0, static_cast<u32>(ram_s8(kColumnSlideFlag)));
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x8802a7d8);
}
VT_ENTRY(8802a6b8, opponent_column)

// Drop shadow of the tile at (a2, a3): the 44 by 46 rectangle 4 pixels right and 4 rows down,
// clipped to the page's rows, each pixel's components halved; every register but at comes back.
VT_ROUTINE(tile_shadow, 0x8802a848, 0x8802aa24) {
  push_frame(shell::kRegisterFrameBytes, shell::kRegisterFrame);
  const u32 x = r(a2) + kShadowOffset;
  s32 y = s(a3) + kShadowOffset;
  charge(4);
  if (y >= -45 && y < 240) {
    s32 rows = kTileRows;
    if (y < 0) {
      rows = y + kTileRows;
      y = 0;
    }
    if (y >= 240 - kTileRows) rows = 240 - y;
    set(t3, static_cast<u32>(rows));
    set(t2, ram32(kDrawPage) + 2 * x + 640 * static_cast<u32>(y));
    set64(t1, kHalfMask);
    charge(16);
    at_pc(0x8802a8d0);
    for (s32 row = 0; row < rows; ++row) {
      move(a2, t2);
      for (u32 group = 0; group < kTileGroups; ++group) {
        ldr(t0, 0, a2);
        ldl(t0, 7, a2);
        and_(t0, t0, t1);
        dsrl(t0, t0, 1);
        sdr(t0, 0, a2);
        sdl(t0, 7, a2);
        addiu(a2, a2, 8);
        charge(8);
      }
      addiu(t2, t2, 640);
      charge(4);
      flush();
      if (row + 1 < rows) check(0x8802a918);
    }
  }
  at_pc(0x8802a928);
  return pop_frame_and_return(shell::kRegisterFrameBytes, shell::kRegisterFrame);
}
VT_ENTRY(8802a848, tile_shadow)

}  // namespace vt::gen
