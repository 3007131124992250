// Drawing of the sprite objects: every object of the current list drawn at its first transformed
// vertex and, outside game mode 5, again in mode 48 at its second, through a full-screen entry
// into the sprite renderer that keeps every register but at.
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

// The 120-byte frame of all general registers but zero and at.
constexpr u32 frame_offset(Reg reg) {
  switch (reg) {
    case ra: return 0;
    case v0: return 4;
    case v1: return 8;
    case t8: return 92;
    case t9: return 96;
    case k0: return 100;
    case k1: return 104;
    case gp: return 108;
    case sp: return 112;
    case fp: return 116;
    default: return 12 + 4 * (reg - a0);  // a0..a3, t0..t7, s0..s7
  }
}

// The order in which the drawing stores them, after s4.
constexpr Reg kStoreOrder[] = {ra, v0, v1, a0, a1, a2, a3, t0, t1, t2,
                               t3, t4, t5, t6, t7, s0, s1, s2, s3, s5,
                               s6, s7, t8, t9, k0, k1, gp, sp, fp};

// The image end of frame `frame` in bank `bank`: the next image's offset, or for the bank's
// last image the bank's own end word.
u32 image_end(kit::Cpu& cpu, u32 bank, u32 frame) {
  const u32 j = static_cast<u32>(static_cast<s32>(frame) >> 1);
  const u32 last = static_cast<u32>(cpu.load_s16(bank + 2) - 1);
  u32 end = cpu.load32(bank + 4);
  if (last != j) {
    end = cpu.load32(bank + 12 + 4 * j);
    cpu.charge(5);
  }
  return end;
}

// The renderer registers of one draw at transformed vertex `vertex` (x, y, scale word), the
// scale shifted right by `shift`; the vertex's loads report `pc`.
void place(kit::Cpu& cpu, u32 vertex, u32 shift, u32 pc) {
  const s32 scale = cpu.load_s32(vertex + 8, pc) >> 8;
  cpu.set(t1, static_cast<u32>(scale >> (shift & 31)));
  cpu.move(t3, t1);
  cpu.set(s7, static_cast<u32>(cpu.load_s32(vertex) >> 8));
  cpu.set(t8, static_cast<u32>(cpu.load_s32(vertex + 4) >> 8));
  cpu.set(t4, 2);
}

}  // namespace

// Draw every sprite object of the current list with the colour table and bank of the scene.
VT_ROUTINE(draw_sprite_objects, 0x88019150, 0x880193c8) {
  charge(4);
  if (ram32(kSpriteObjectMode) == 0) {
    charge(2);
    return ret();
  }
  set(sp, r(sp) - 120);
  const u32 frame = r(sp);
  store32(frame + frame_offset(s4), r(s4), 0x88019164);
  lb(s4, kGameMode);
  set(at, 5);
  u32 pc = 0x88019174;
  for (const Reg reg : kStoreOrder) {
    store32(frame + frame_offset(reg), r(reg), pc);
    pc += 4;
  }
  charge(34);

  const bool mode5 = s64_(s4) == 5;
  charge(2);
  if (mode5) {
    lw(gp, kMode5ObjectColours);
    charge(4);
    if (!call(func_8801905c, 0x880191fc)) return in_turn();
    lw(a2, kMode5ObjectBank);
    charge(4);
  } else {
    set(gp, load32(ram32(kColourTableDirectory) + 4, 0x88019208));
    charge(5);
    if (!call(func_8801905c, 0x8801921c)) return in_turn();
    set(a2, load32(ram32(kImageDirectory) + 4, 0x88019224));
    charge(3);
  }
  set(a0, ram32(kSpriteListPointer));
  set(a1, load32(r(a0), 0x88019238));
  addiu(a0, a0, 4);
  charge(4);

  for (;;) {
    // The object's frame: ra and the list cursor; its stores and the object's loads report the pc
    // of the first store.
    at_pc(0x88019248);
    push_frame(8, {ra, a0});
    set(a0, load32(r(a0)));
    const u32 object = r(a0);
    const u32 bank = r(a2);
    const u32 frame_number = load32(object + kSpriteFrame);
    set(v1, bank + load32(bank + 8 + 4 * (frame_number >> 1)));
    const u32 end = image_end(*this, bank, frame_number);
    set(s0, end);
    set(s1, end - (r(v1) - bank));
    ram32(kRenderParamWord, bank + end - 5);
    charge(14);

    const u32 pair = load32(object + kSpriteVertexPair);
    const u32 shift = load32(object + kSpriteScaleShift);
    place(*this, pair, shift, 0x88019248);
    set(s6, 0);
    charge(17);
    if (!call(func_880193c8, 0x880192e0)) return in_turn();

    lb(t1, kGameMode);
    set(at, 5);
    charge(5);
    if (r64(t1) != 5) {
      place(*this, pair + 12, shift, 0x880192f4);
      set(s4, 0);
      set(s5, 0);
      set(s6, 48);
      charge(14);
      if (!call(func_880193c8, 0x8801932c)) return in_turn();
    }

    at_pc(0x8801932c);
    pop_frame(8, {ra, a0});
    addiu(a0, a0, 4);
    addiu(a1, a1, -1);
    charge(3);
    flush();
    if (r64(a1) == 0) break;
    check(0x8801933c);
  }

  // Every register back, sp before fp.
  pc = 0x88019344;
  const u32 base = r(sp);
  set(s4, load32(base + frame_offset(s4), pc));
  pc += 4;
  for (const Reg reg : kStoreOrder) {
    if (reg == fp) continue;
    set(reg, load32(base + frame_offset(reg), pc));
    pc += 4;
  }
  set(fp, load32(r(sp) + frame_offset(fp), pc));
  set(sp, r(sp) + 120);
  charge(32);
  return ret();
}
VT_ENTRY(88019150, draw_sprite_objects)

// The sprite renderer over the whole screen: every register but at saved, the full-screen clip
// and a row stride of 640 set, the renderer called, every register reloaded through sp.
VT_ROUTINE(render_full_screen, 0x880193c8, 0x880194e0) {
  VT_BEGIN
  VT_I(880193c8) addiu(sp, sp, -120);
  VT_I(880193cc) sw(ra, 0, sp);
  VT_I(880193d0) sw(a0, 12, sp);
  VT_I(880193d4) sw(s2, 68, sp);
  VT_I(880193d8) sw(k0, 100, sp);
  VT_I(880193dc) sw(k1, 104, sp);
  VT_I(880193e0) sw(gp, 108, sp);
  VT_I(880193e4) sw(fp, 116, sp);
  VT_I(880193e8) sw(v0, 4, sp);
  VT_I(880193ec) sw(v1, 8, sp);
  VT_I(880193f0) sw(a1, 16, sp);
  VT_I(880193f4) sw(a2, 20, sp);
  VT_I(880193f8) sw(a3, 24, sp);
  VT_I(880193fc) sw(t0, 28, sp);
  VT_I(88019400) sw(t1, 32, sp);
  VT_I(88019404) sw(t2, 36, sp);
  VT_I(88019408) sw(t3, 40, sp);
  VT_I(8801940c) sw(t4, 44, sp);
  VT_I(88019410) sw(t5, 48, sp);
  VT_I(88019414) sw(t6, 52, sp);
  VT_I(88019418) sw(t7, 56, sp);
  VT_I(8801941c) sw(s0, 60, sp);
  VT_I(88019420) sw(s1, 64, sp);
  VT_I(88019424) sw(s3, 72, sp);
  VT_I(88019428) sw(s4, 76, sp);
  VT_I(8801942c) sw(s5, 80, sp);
  VT_I(88019430) sw(s6, 84, sp);
  VT_I(88019434) sw(s7, 88, sp);
  VT_I(88019438) sw(t8, 92, sp);
  VT_I(8801943c) sw(t9, 96, sp);
  VT_I(88019440) sw(sp, 112, sp);
  VT_I(88019444) addiu(a0, zero, 0);
  VT_I(88019448) addiu(s2, zero, 640);
  VT_I(8801944c) addiu(k0, zero, 0);
  VT_I(88019450) addiu(k1, zero, 320);
  VT_I(88019454) addiu(gp, zero, 0);
  VT_JAL(88019458, func_880107a8, addiu(fp, zero, 240))
  VT_I(88019460) lw(ra, 0, sp);
  VT_I(88019464) lw(v0, 4, sp);
  VT_I(88019468) lw(v1, 8, sp);
  VT_I(8801946c) lw(a0, 12, sp);
  VT_I(88019470) lw(a1, 16, sp);
  VT_I(88019474) lw(a2, 20, sp);
  VT_I(88019478) lw(a3, 24, sp);
  VT_I(8801947c) lw(t0, 28, sp);
  VT_I(88019480) lw(t1, 32, sp);
  VT_I(88019484) lw(t2, 36, sp);
  VT_I(88019488) lw(t3, 40, sp);
  VT_I(8801948c) lw(t4, 44, sp);
  VT_I(88019490) lw(t5, 48, sp);
  VT_I(88019494) lw(t6, 52, sp);
  VT_I(88019498) lw(t7, 56, sp);
  VT_I(8801949c) lw(s0, 60, sp);
  VT_I(880194a0) lw(s1, 64, sp);
  VT_I(880194a4) lw(s2, 68, sp);
  VT_I(880194a8) lw(s3, 72, sp);
  VT_I(880194ac) lw(s4, 76, sp);
  VT_I(880194b0) lw(s5, 80, sp);
  VT_I(880194b4) lw(s6, 84, sp);
  VT_I(880194b8) lw(s7, 88, sp);
  VT_I(880194bc) lw(t8, 92, sp);
  VT_I(880194c0) lw(t9, 96, sp);
  VT_I(880194c4) lw(k0, 100, sp);
  VT_I(880194c8) lw(k1, 104, sp);
  VT_I(880194cc) lw(gp, 108, sp);
  VT_I(880194d0) lw(sp, 112, sp);
  VT_I(880194d4) lw(fp, 116, sp);
  VT_JR_RA(880194d8, addiu(sp, sp, 120))
  VT_END
}
VT_ENTRY(880193c8, render_full_screen)

}  // namespace vt::gen
