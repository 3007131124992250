// Drawing of the records of a fight: the display pass (shadows, effects behind, the records from
// back to front, effects in front, darkening and flash of the whole page), the two whole-page
// effects, and the drawing of one record: the lookup of its current image in its sprite bank,
// the record walker that picks its colour table and hands the image to the sprite renderer, and
// the entry through which the 3-D scene draws a fighter at a position it has computed.
#include <algorithm>

#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

// The colour block under a record's own last 16 colours (colour bytes 128 to 254).
constexpr u32 kSharedColourBlock = 67;

// Four RGB555 pixels a doubleword: the low bits of each channel, and the bit above each.
constexpr u64 kPixels4 = 0x0001000100010001;
constexpr u64 kChannelCarries = 0x8420842084208420;
constexpr u64 kChannelBodies = 0x7bdf7bdf7bdf7bdf;
constexpr u32 kPageDoublewords = 320 * 240 * 2 / 8;

// The page being drawn, by bit 0 of draw_page_bit.
u32 draw_page(kit::Cpu& cpu) { return (cpu.ram8(kDrawPageBit) & 1) != 0 ? kFramePage1 : kFramePage0; }

// The animation entry with id `id` in the bank chain that starts at `entry` (ids are compared
// with the entry's signed id byte).
u32 find_entry(kit::Cpu& cpu, u32 entry, u32 id, u32 back_edge) {
  for (;;) {
    const s32 entry_id = cpu.load_s8(entry);
    cpu.charge(4);
    if (static_cast<u32>(entry_id) == id) return entry;
    entry += cpu.load32(entry + 4);
    cpu.charge(3);
    cpu.flush();
    cpu.check(back_edge);
  }
}

struct Frame {
  u32 image;  // the frame's SpriteImage
  u32 end;    // the end of its data minus 5
};

// Frame `k` (0 taken as 1) of the animation entry at `entry`: clamped to the entry's count, and
// stepped back over placeholder frames (whose offset is the entry length).
Frame pick_frame(kit::Cpu& cpu, u32 entry, u32 k, u32 back_edge) {
  if (k == 0) k = 1;
  const u32 length = cpu.load32(entry + 4);
  const u32 count = cpu.load8(entry + 2);
  cpu.charge(5);
  if (count < k) {
    k = count;
    cpu.charge(1);
  }
  const u32 end = k < count ? cpu.load32(entry + 8 + 4 * k) : length;
  cpu.charge(5);
  for (;;) {
    cpu.charge(3);
    if (k <= 1 || cpu.load32(entry + 4 + 4 * k) != length) break;
    k -= 1;
    cpu.charge(3);
    cpu.flush();
    cpu.check(back_edge);
  }
  const u32 image = entry + cpu.load32(entry + 4 + 4 * k);
  cpu.charge(4);
  return {image, entry + end - 5};
}

}  // namespace

// ---- Whole-page effects -------------------------------------------------------------------

// Darken the page being drawn by level a3: (a3 >> 2) & 63 taken off each channel that
// fade_channel_mask keeps, saturating at 0, four pixels a step.
VT_ROUTINE(darken_page, 0x8800153c, 0x880015ec) {
  const u32 k = (r(a3) >> 2) & 63;
  const u64 m = (k | (k << 5) | (k << 10)) & ram16(kFadeChannelMask) & 0xffff;
  const u64 sub = m * kPixels4;
  const u32 page = draw_page(*this);
  charge(18);
  kit::run_turns(*this, kPageDoublewords, 13, 0x880015bc, [&](u32 i) {
    const u32 at = page + 8 * i;
    const u64 p = load64(at, 0x88001590);
    const u64 d = p - sub;
    const u64 borrows = p ^ sub ^ d;
    u64 kept = ~(borrows | kChannelBodies);
    kept -= kept >> 5;
    store64(at, (d + (borrows & kChannelCarries)) & kept);
  });
  charge(2);
  return ret();
}
VT_ENTRY(8800153c, darken_page)

// Flash of level a3: from 29 on the page is filled with a3; below, a3 is added to every pixel,
// a channel that overflows becoming 31 (its carry stays in the channel above).
VT_ROUTINE(flash_page, 0x880015ec, 0x880016c4) {
  const u32 level = r(a3);
  const u32 page = draw_page(*this);
  charge(8);
  if (level >= 29) {
    const u64 fill = (level & 0xffff) * kPixels4;
    charge(3);
    kit::run_turns(*this, kPageDoublewords, 3, 0x88001618, [&](u32 i) { store64(page + 8 * i, fill, 0x88001614); });
    charge(2);
    return ret();
  }
  const u64 add = level * kPixels4;
  charge(6);
  kit::run_turns(*this, kPageDoublewords, 11, 0x88001674, [&](u32 i) {
    const u32 at = page + 8 * i;
    const u64 p = load64(at, 0x88001650);
    const u64 sum = p + add;
    const u64 carries = (p ^ add ^ sum) & kChannelCarries;
    store64(at, sum | (carries - (carries >> 5)));
  });
  charge(2);
  return ret();
}
VT_ENTRY(880015ec, flash_page)

// ---- Image lookup -------------------------------------------------------------------------

// The current image of record fp (state a1, selection value v1): from the fight's table of
// entries while the fight flag is set, else from the record's sprite bank; stored in kRecImage,
// with the frame's end pointer in kRecImageEnd and render_param_word. Result in v1.
VT_ROUTINE(image_lookup, 0x880016c4, 0x880017e4) {
  const u32 record = r(fp);
  const u32 frame = load8(record + kRecFrame, 0x880016c4);
  const u32 state = r(a1);
  u32 bank = state;
  charge(6);
  if (state >= 16) {
    bank = r(v1) == 112 ? load8(record + kRecCharacter) : 17;
    charge(4);
  }
  u32 entry;
  charge(3);
  if (bank < 16 && ram8(kFightTableFlag) != 0) {
    u32 id = load8(record + kRecEntryWord);
    charge(3);
    if (id >= 200) {
      id = 0;
      store8(record + kRecEntryWord, 0);
      charge(2);
    }
    const u32 table = load32(kDisplayPassTable + 4 * bank);
    entry = load32(table + 4 * id);
    charge(6);
  } else {
    const u32 first = load32(kMainBanks + 4 * bank);
    charge(4);
    entry = find_entry(*this, first, load8(record + kRecEntryWord), 0x88001750);
  }
  const Frame found = pick_frame(*this, entry, frame, 0x880017a0);
  set(v1, found.image);
  store32(record + kRecImage, found.image);
  store32(record + kRecImageEnd, found.end);
  ram32(kRenderParamWord, found.end);
  charge(5);
  return ret();
}
VT_ENTRY(880016c4, image_lookup)

// ---- Display pass -------------------------------------------------------------------------

VT_ROUTINE(display_pass, 0x880017e4, 0x88001b58) {
  // ra and v1 on the stack, both stores at the pc of the first.
  at_pc(0x880017e8);
  push_frame(8, {ra, v1});

  // Darkening before the records: the fade below 33, or a pulse of the two upper channels.
  const u32 fade = ram16(kFadeWord);
  charge(5);
  if ((fade & 0xff) < 33) {
    charge(2);
    if (fade != 0) {
      set(a3, fade);
      charge(2);
      if (!call(func_8800153c, 0x88001818)) return in_turn();
    } else if (ram8(kPulseCountdown) != 0) {
      u32 level = ram8(kPulseCountdown) & 0x3f;
      charge(5);
      if (level >= 32) {
        level ^= 0x3f;
        charge(1);
      }
      set(a3, level);
      ram16(kFadeChannelMask, 0x7fe0);
      charge(4);
      if (!call(func_8800153c, 0x88001850)) return in_turn();
    }
  }

  // A shadow under every selected record: its image looked up, then drawn squashed, slanted
  // and (in most modes) upside down below the record.
  set(k1, 0);
  set(fp, kObjectRecords);
  charge(3);
  for (;;) {
    const u32 state = load8(r(fp), 0x88001860);
    charge(5);
    const u32 select = state != 0 && state != 16 ? load8(kProjectionSelect + state) : 0;
    if (select != 0) {
      ram32(kSavedK1Slot, r(k1));
      ram32(kSavedFpSlot, r(fp));
      set(a1, state);
      set(v1, select);
      charge(7);
      if (!call(func_880016c4, 0x880018a0)) return in_turn();
      const u32 record = r(fp);
      const u32 rule = load8(kProjectionSelect + load8(record));
      const u32 flags = load8(record + kRecOutFlags);
      charge(9);
      const bool shadowless =
          rule == 2 || rule == 17 || (rule == 112 && load8(record + kRecClass) < 20) || (flags & 2) != 0;
      if (!shadowless) {
        const u32 mode = ram8(kGameMode);
        const u32 height = load32(record + kRecAboveGround);
        u32 size = 288;
        charge(6);
        if (load8(record) == 18) {
          size = 256;
          charge(1);
        } else if (mode == 5) {
          size = 196 + static_cast<u32>(std::min(std::max(static_cast<s32>(height >> 9) - 16, 0), 76));
          charge(9);
        }
        const u32 scale = load32(record + kRecDrawScale);
        const u32 grow = (scale * size) >> 8;
        set(s7, static_cast<u32>(load_s32(record + kRecScreenXWord) >> 8));
        const u32 drop = static_cast<u32>(static_cast<s32>(height * grow) >> 4);
        set(t8, static_cast<u32>(static_cast<s32>(load32(record + kRecScreenY) + drop) >> 8));
        set(t1, scale);
        set(t3, scale >> 1);
        set(t4, load_s8(record + kRecFacing));
        set(s6, 48);
        set(s4, (load32(record + kRecX) & 0xffffff00) - 0x19000);
        set(s5, 0);
        set(a0, 4);
        set(k0, 0);
        set(k1, 320);
        set(gp, 0);
        set(fp, 240);
        const bool upright = mode == 2 || mode == 3 || mode == 10 || mode == 12;
        set(s2, upright ? 640 : static_cast<u32>(-640));
        charge(upright ? 34 : 33);
        if (!call(func_880107a8, 0x88001990)) return in_turn();
      }
      set(k1, ram32(kSavedK1Slot));
      set(fp, ram32(kSavedFpSlot));
      charge(2);
    }
    set(k1, r(k1) + 1);
    set(fp, r(fp) + 256);
    charge(4);
    flush();
    if (r(k1) >= 32) break;
    check(0x880019b0);
  }

  // Effects behind the records.
  set(t2, static_cast<u32>(-1));
  charge(2);
  if (!call(func_88002424, 0x880019c8)) return in_turn();

  // The nearer fighter (clearly larger scale) is drawn in front: swap the two in the order list
  // when the front one of them is the other.
  const s32 a = ram_s32(kObjectRecords + kRecDrawScale);
  const s32 b = ram_s32(kObjectRecord1 + kRecDrawScale);
  ram8(kDrawSwapFlag, 0);
  const u32 difference = static_cast<u32>(a) - static_cast<u32>(b);
  const s32 apart = static_cast<s32>(static_cast<s32>(difference) < 0 ? 0u - difference : difference);
  const s32 margin = static_cast<s32>((static_cast<u32>(a) + static_cast<u32>(b)) >> 5);
  charge(12);
  if (apart >= margin) {
    const u32 front = a < b ? 1 : 0;
    charge(3);
    u32 position = kDrawOrderFront;
    for (;;) {
      const u32 entry = load8(position, 0x88001a00);
      charge(4);
      if (entry < 2) {
        if (entry != front) {
          ram8(kDrawSwapFlag, 1);
          charge(2);
        }
        break;
      }
      position += 1;
      flush();
      check(0x88001a0c);
    }
  }

  // The records from back (position 32) to front (position 1); a swap of the fighters is kept.
  u32 position = kDrawOrderBack;
  charge(2);
  for (;;) {
    u32 number = load8(position, 0x88001a30);
    charge(4);
    if (number < 2) {
      number ^= ram8(kDrawSwapFlag);
      store8(position, static_cast<u8>(number));
      charge(4);
    }
    ram32(kSavedFpSlot, position);
    set(fp, kObjectRecords + 256 * number);
    const u32 select = load8(kProjectionSelect + load8(r(fp)));
    charge(8);
    if (select != 0) {
      set(gp, select);
      set(t8, 240);
      charge(2);
      if (!call(func_88001b90, 0x88001a98)) return in_turn();
      position = ram32(kSavedFpSlot);
      charge(2);
    }
    position -= 1;
    charge(3);
    flush();
    if (position < kDrawOrderFront) break;
    check(0x88001aa8);
  }

  // Mode 5's own records, then the effects in front.
  charge(2);
  if (!call(func_8800cf78, 0x88001ac0)) return in_turn();
  set(t2, 0);
  charge(2);
  if (!call(func_88002424, 0x88001ad0)) return in_turn();

  // Darkening of the whole picture, then the flash.
  const u32 fade_after = ram16(kFadeWord);
  charge(4);
  if (fade_after >= 33) {
    set(a3, fade_after);
    charge(2);
    if (!call(func_8800153c, 0x88001aec)) return in_turn();
  }
  const u32 flash = ram8(kFlashLevel);
  charge(4);
  if (flash != 0) {
    set(a3, flash);
    charge(2);
    if (!call(func_880015ec, 0x88001b08)) return in_turn();
  }
  at_pc(0x88001b08);
  return pop_frame_and_return(8, {ra, v1});
}
VT_ENTRY(880017e4, display_pass)

// ---- Record walker ------------------------------------------------------------------------
namespace {

// The walker of record fp with bottom clip t8; its second entry is the grey-ramp colour path,
// reached by a jump from the walker's start.
struct RecordWalker final : kit::Routine<0x88001b58, 0x88001e78> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  static constexpr u32 kWalkerEnd = 0x88001e68;  // restores ra and returns
  static constexpr Reg kSecondaryFrame[] = {ra, t1, t3, fp};

  void grey_ramp();
  kit::Exit draw();
  kit::Exit finish() { return pop_frame_and_return(8, {ra}, kWalkerEnd); }
  // The renderer's clip and stride for a record drawn in mode `mode`, then the call; it returns
  // to `return_address`.
  bool render(u32 mode, u32 return_address) {
    const s32 right = load_s16(r(fp) + kRecClipRight);
    set(s6, mode);
    set(k1, right == 0 ? 320 : static_cast<u32>(right));
    set(a0, 0);
    set(gp, 0);
    set(fp, ram32(kBottomClip));
    set(s2, 640);
    charge(9);
    return call(func_880107a8, return_address);
  }
  // The screen position, clip and pixel step of the record's main image.
  void main_setup(u32 record) {
    set(s7, static_cast<u32>(load_s32(record + kRecScreenXWord) >> 8));
    set(t8, static_cast<u32>(load_s32(record + kRecScreenY) >> 8));
    set(k0, load16(record + kRecClipLeft));
    set(gp, 0);
    set(v1, load32(record + kRecImage));
    set(t4, load_s8(record + kRecFacing));
    charge(9);
  }
};

}  // namespace

kit::Exit RecordWalker::run() {
  if (pc() == 0x88001b58) {
    grey_ramp();
    return draw();
  }
  push_frame(8, {ra}, 0x88001b94);
  ram32(kBottomClip, r(t8));

  // The colour table: a block of its own, block 67 with the last 16 bytes (colours 120..127)
  // from block c & 127, or the grey ramp.
  const u32 colours = load8(r(fp) + kRecColourTable);
  charge(5);
  if (colours < 128) {
    set(gp, colours);
    charge(2);
    if (!call(func_88001ffc, 0x88001bb8)) return in_turn();
  } else if (colours < 255) {
    set(gp, kSharedColourBlock);
    charge(4);
    if (!call(func_88001ffc, 0x88001bd0)) return in_turn();
    const u32 top = kColourBlocks + 256 * (colours & 127) + 0xf0;
    store64(kActiveColourTable + 0xf0, load64(top, 0x88001bd4));
    store64(kActiveColourTable + 0xf8, load64(top + 8));
    charge(8);
  } else {
    charge(2);
    flush();
    check(0x88001ba8);
    VT_HELD_ENTRY(88001b58);
    grey_ramp();
  }
  return draw();
}

// Colours 1..127 (0 left alone) as a grey ramp from 0x4210 to 0x7fff, one channel step after
// every entry whose remaining count is a multiple of 8.
void RecordWalker::grey_ramp() {
  u32 grey = 0x4210;
  charge(4);
  for (u32 left = 127; left != 0; --left) {
    store16(kActiveColourTable + 2 * (128 - left), static_cast<u16>(grey), 0x88001b68);
    charge(5);
    if (left % 8 == 0) {
      grey += 0x0421;
      charge(1);
    }
    flush();
    if (left != 1) check(0x88001b80);
  }
  charge(2);
}

// The secondary image (if any) and then the main image of the record at fp.
kit::Exit RecordWalker::draw() {
  const u32 record = r(fp);
  at_pc(0x88001c00);
  main_setup(record);
  set(t1, load32(record + kRecDrawScale));
  set(t3, r(t1));
  const u32 scale_x = load16(record + kRecScaleX);
  charge(4);
  if (scale_x != 0) {
    set(t1, (r(t1) * scale_x) >> 12);
    charge(3);
  }
  const u32 scale_y = load16(record + kRecScaleY);
  charge(2);
  if (scale_y != 0) {
    set(t3, (r(t3) * scale_y) >> 12);
    charge(3);
  }

  u32 mode = 0;
  const u32 secondary = load8(record + kRecDrawMode);
  charge(3);
  if (secondary != 0) {
    store8(kRenderParamBytes + 1, load8(record + kRecDrift));
    store8(kRenderParamBytes + 0, load8(record + kRecParticleColour));
    charge(6);
    if (secondary == 96) {
      mode = 96;
    } else {
      // Its image, from the secondary banks or the fight's table.
      const u32 state = load8(record);
      const u32 bank = state == 30 || state == 18 ? load8(record + kRecCharacter) : state;
      u32 entry;
      charge(8);
      if (bank < 16 && ram8(kFightTableFlag) != 0) {
        entry = load32(load32(kDisplayPassTable + 4 * bank) + 800 + 4 * secondary);
        charge(7);
      } else {
        const u32 first = load32(kSecondaryBanks + 4 * bank);
        charge(4);
        entry = find_entry(*this, first, secondary, 0x88001c80);
      }
      set(v1, pick_frame(*this, entry, load8(record + kRecFrame), 0x88001cc0).image);
      const bool hidden = (load8(record + kRecOutFlags) & 4) != 0 || load_s8(kRenderParamBytes + 1) == 95;
      charge(6);
      if (!hidden) {
        // The frame's stores and the clip's load, then the frame's loads, each at one pc.
        at_pc(0x88001cf0);
        push_frame(16, kSecondaryFrame);
        if (!render(96, 0x88001d30)) return in_turn();
        at_pc(0x88001d30);
        pop_frame(16, kSecondaryFrame);
      }
      main_setup(r(fp));
    }
  }

  // Flags: bit 0 hides the main image unless bit 3 is set too, which draws it in mode 1.
  const u32 flags = load8(r(fp) + kRecOutFlags);
  charge(4);
  if ((flags & 1) != 0) {
    charge(2);
    if ((flags & 8) == 0) return finish();
    ram32(kRenderParamWord, load32(r(fp) + kRecImageEnd));
    set(s4, 0);
    set(s5, 0x7fffffff);
    mode = 1;
    charge(5);
  }
  if (!render(mode, kWalkerEnd)) return in_turn();
  return finish();
}

VT_ENTRY(88001b58, RecordWalker)
VT_ENTRY(88001b90, RecordWalker)

// ---- 3-D entry ----------------------------------------------------------------------------

// A fighter drawn by the 3-D scene: record gp, with screen x, y and scale a3, t0, t1 when t1 is
// non-zero, and bottom clip t8. Low clips (the scene's main view) count the round-event calls
// and draw through the walker; the others draw and then set the fighter's close-up pose.
VT_ROUTINE(scene_fighter, 0x88001e78, 0x88001ffc) {
  push_frame(8, {ra}, 0x88001e7c);
  set(fp, kObjectRecords + (r(gp) << 8));
  store8(r(fp) + kRecFlags, static_cast<u8>(load8(r(fp) + kRecFlags) & 0xcf));
  charge(6);
  if (r64(t1) != 0) {
    store32(r(fp) + kRecScreenXWord, r(a3));
    store32(r(fp) + kRecScreenY, r(t0));
    store32(r(fp) + kRecDrawScale, r(t1));
    charge(3);
  }

  charge(3);
  if (s64_(t8) < 230) {
    const u8 calls = static_cast<u8>(ram8(kSceneFighterCalls) + 1);
    ram8(kSceneFighterCalls, calls);
    charge(6);
    if (calls == 48) {
      set(gp, ram8(kArenaOutIndex));
      set(a0, 0x568);
      charge(3);
      if (!call(func_88006f5c, 0x88001eb8)) return in_turn();
    }
    charge(4);
    if (load8(r(fp)) != 11) {
      store32(r(fp) + kRecScaleX, 0x07000700);
      charge(3);
    }
    set(a1, load8(r(fp)));
    charge(2);
    if (!call(func_880016c4, 0x88001ee0)) return in_turn();
    pop_frame(8, {ra}, 0x88001ee0);
    charge(1);
    return tail(func_88001b90);
  }

  // A second frame below the first: ra and fp, both stores and the state's load at one pc.
  at_pc(0x88001ef0);
  push_frame(8, {ra, fp});
  set(a1, load8(r(fp)));
  charge(3);
  if (!call(func_880016c4, 0x88001f08)) return in_turn();
  charge(2);
  if (!call(func_88001b90, 0x88001f10)) return in_turn();
  set(fp, load32(r(sp) + 4, 0x88001f10));
  ram8(kScreenEffectStage, 2);
  charge(4);
  // The fighter in state 11 without a pose of its own takes the close-up pose.
  if (load8(r(fp)) == 11 && load16(r(fp) + kRecAnimTableLength) == 0) {
    store32(r(fp) + kRecTimer, 0x2000);
    store8(r(fp) + kRecEntryWord, 180);
    store8(r(fp) + kRecFrame, static_cast<u8>((ram32(kFrameCounter) & 4) != 0 ? 4 : 1));
    store32(r(fp) + kRecScaleX, 0x0a000a00);
    charge(18);
  } else {
    charge(6);
  }
  set(ra, load32(r(sp) + 0));
  set(sp, r(sp) + 16);
  charge(4);
  return ret();
}
VT_ENTRY(88001e78, scene_fighter)

}  // namespace vt::gen
