// The effect-table drawing, called twice a frame by the display pass: t2 < 0 draws the projected
// entries whose depth lies below the fighters' reference depth, t2 >= 0 those at or above it and
// clears the projection bit of every entry. Each entry with the bit consumes one position record.
#include "gen/guest.h"
#include "gen/renderer/full_screen.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kLoopBranch = 0x88002644;
constexpr u32 kChainBranch = 0x88002558;
constexpr u32 kColourReturn = 0x880025d4;
constexpr u32 kRendererReturn = 0x88002620;

constexpr u32 kProjected = 0x80;
constexpr u32 kKindMask = 0x7f;
constexpr u32 kGlowKind = 1;  // intensity in kEffectLifetime, scaled by the ground level
constexpr u32 kChainTag = 150;  // the chain node that holds the frames of kinds 3 and 4
constexpr u32 kPositionSize = 12;
constexpr u32 kColourMode = 0;
constexpr u32 kOptionMode = 96;

}  // namespace

VT_ROUTINE(effect_draw, 0x88002424, 0x8800265c) {
  sw(t2, kEffectDrawPass);
  sw(ra, kEffectDrawReturn);
  lw(a0, kObjectRecords + kRecDepth);
  lw(a3, kObjectRecord1 + kRecDepth);
  addu(a0, a0, a3);
  sll(a0, a0, 8);
  sw(a0, kEffectReferenceDepth);
  lw(k1, kEffectPointsStart);
  set(at, kScreenPoints - kWorldPoints);
  addu(k1, k1, at);
  set(fp, kEffectTable);
  set(gp, kEffectTableEnd);
  charge(20);
  do {
    lb(a3, kEffectState, fp, 0x88002460);
    charge(3);
    if ((r(a3) & kProjected) != 0) {
      sb(zero, kRenderParamBytes + 1);
      lw(t2, kEffectDrawPass);
      charge(4);
      if (s(t2) >= 0) {
        andi(at, a3, kKindMask);
        sb(at, kEffectState, fp, 0x8800247c);
        charge(2);
      }
      lw(t1, 8, k1, 0x88002480);
      lw(at, kEffectReferenceDepth);
      subu(at, t1, at);
      xor_(at, at, t2);
      charge(6);
      if (s(at) >= 0) {
        lw(s7, 0, k1, 0x88002498);
        sra(s7, s7, 8);
        lw(t8, 4, k1);
        sra(t8, t8, 8);
        sw(k1, kSavedK1Slot);
        sw(fp, kSavedFpSlot);
        sra(t1, t1, 9);
        lw(a0, kEffectImageBase);
        lw(at, 4, a0, 0x880024c0);
        addu(a0, a0, at);
        andi(a3, a3, kKindMask);
        set(at, kGlowKind);
        charge(16);
        if (r64(a3) == r64(at)) {
          // Glow: four times the size over a raised ground, faded by kEffectLifetime.
          lhu(at, kGroundLevel);
          charge(3);
          if (r(at) != 0) {
            sll(t1, t1, 2);
            charge(1);
          }
          lbu(a3, kEffectLifetime, fp, 0x880024e4);
          sltiu(at, a3, 16);
          charge(3);
          if (r(at) != 0) {
            xori(at, a3, 15);
            sll(at, at, 1);
            sb(at, kRenderParamBytes + 1);
            sltiu(at, a3, 8);
            charge(6);
            if (r(at) != 0) {
              mult(t1, a3);
              mflo(t1);
              sra(t1, t1, 3);
              charge(3);
            }
          }
          lw(at, 8, a0, 0x88002510);
          addu(v1, a0, at);
          charge(3);
        } else if (r(a3) == 3 || r(a3) == 4) {
          // Kinds 3 and 4: the frames of the chain node tagged 150.
          lw(a0, kEffectImageChain);
          charge(7);
          for (;;) {
            lbu(at, 0, a0, 0x88002548);
            set(a3, kChainTag);
            charge(3);
            if (r64(at) == r64(a3)) break;
            lw(at, 4, a0);
            addu(a0, a0, at);
            charge(3);
            flush();
            check(kChainBranch);
          }
          lbu(at, kEffectAge, fp, 0x88002564);
          andi(at, at, 0xfc);
          addu(at, a0, at);
          lw(at, 8, at);
          addu(v1, a0, at);
          charge(6);
        } else {
          lw(at, 4, a0, 0x8800257c);
          addu(a0, a0, at);
          lbu(at, kEffectAge, fp);
          andi(at, at, 0xfc);
          addu(at, a0, at);
          lw(at, 8, at);
          addu(v1, a0, at);
          charge(9);
        }
        lb(at, kEffectColour, fp, 0x880025a0);
        charge(3);
        if (s(at) >= 0) {
          sb(at, kRenderParamBytes);
          set(s6, kOptionMode);
          charge(3);
        } else {
          // A colour block of its own: loaded into the renderer's colour page, the size doubled.
          andi(gp, at, kKindMask);
          move(t3, v1);
          move(k0, s7);
          charge(4);
          if (!call(func_88001ffc, kColourReturn)) return in_turn();
          move(v1, t3);
          move(s7, k0);
          sll(t1, t1, 1);
          set(s6, kColourMode);
          charge(4);
        }
        srl(t1, t1, 1);
        move(t3, t1);
        set(t4, 2);
        renderer::full_screen_clip(*this);
        charge(11);
        if (!call(func_880107a8, kRendererReturn)) return in_turn();
        lw(fp, kSavedFpSlot);
        lw(k1, kSavedK1Slot);
        charge(4);
      }
      addiu(k1, k1, kPositionSize);
      charge(1);
    }
    addiu(fp, fp, kEffectEntrySize);
    set(gp, kEffectTableEnd);
    charge(6);
    if (r64(fp) == r64(gp)) break;
    flush();
    check(kLoopBranch);
  } while (true);
  lw(ra, kEffectDrawReturn);
  charge(4);
  return ret();
}
VT_ENTRY(88002424, effect_draw)

}  // namespace vt::gen
