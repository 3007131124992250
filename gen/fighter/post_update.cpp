// The fighter post-update, where every state of a fighter ends its frame: the input word given
// back, the fighter kept within 128 pixels of the view centre (pushing the other fighter along),
// the arena-limit check, the position snapshot for the next frame, the contact pass and the
// facing step, which returns into the next-record step. Records 2 to 31 pass straight on.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kViewHalf = 0xa000;  // 160 pixels, 24.8
constexpr s32 kNearEdge = 0x2000;  // 32 pixels
constexpr s32 kFarEdge = 0x12000;  // 288 pixels
constexpr u8 kClampMark = 21;
constexpr u32 kPushBits = 0x18;
constexpr u32 kDoublePush = 0x08;
constexpr s32 kPushDistance = 0x9201;
constexpr u32 kNextRecord = 0x880021c8;

}  // namespace

VT_ROUTINE(fighter_post_update, 0x88002088, 0x880021c8) {
  slti(at, gp, 2);
  charge(3);
  if (r(at) == 0) return tail(func_880021c8);
  // The input word that the controlled-fighter handler kept.
  lui(at, kSavedInputWord >> 16);
  lw(t0, kSavedInputWord);
  sw(t0, 0, k1, 0x8800209c);
  lbu(a0, kSceneFlagHold);
  lbu(a1, kSceneFlag);
  lbu(a2, kGameMode);
  charge(8);
  const bool allowed = (r(a0) != 0 || r(a1) < 33) && r(a2) != 5 && r(a2) != 6;
  charge(8);
  if (allowed) {
    // Within [left + 32, left + 288] pixels of the view's left edge.
    lw(a0, kScrollTarget);
    set(at, kViewHalf);
    subu(a0, a0, at);
    lw(a1, kRecX, fp, 0x880020d0);
    subu(a2, a1, a0);
    charge(6);
    if (s(a2) <= kNearEdge) {
      addiu(a1, a0, kNearEdge);
      charge(2);
    } else {
      sra(a3, a2, 8);
      charge(4);
      if (s(a3) >= (kFarEdge >> 8)) {
        lui(at, kFarEdge >> 16);
        ori(at, at, kFarEdge & 0xffff);
        addu(a1, a0, at);
        charge(3);
      }
    }
    lw(a2, kRecX, fp, 0x88002108);
    sw(a1, kRecX, fp);
    charge(4);
    if (r64(a2) != r64(a1)) {
      set(a3, kClampMark);
      sb(a3, kRecWallCountdown, fp, 0x88002118);
      charge(2);
    }
    // The other fighter is pushed along by the clamp, twice as far with bit 3.
    lbu(a3, kRecFlags, fp, 0x8800211c);
    andi(at, a3, kPushBits);
    charge(4);
    if (r(at) != 0) {
      lw(t0, kFighterDistance);
      ori(at, zero, kPushDistance);
      slt(at, t0, at);
      charge(6);
      if (r(at) != 0) {
        subu(a1, a1, a2);
        andi(at, a3, kDoublePush);
        charge(3);
        if (r(at) != 0) {
          sll(a1, a1, 1);
          charge(1);
        }
        sll(a0, gp, 8);
        set(at, kObjectRecord1);
        subu(a0, at, a0);
        lw(a2, kRecX, a0, 0x8800215c);
        addu(a2, a2, a1);
        sw(a2, kRecX, a0);
        charge(7);
      }
    }
  }
  // The arena check against the snapshot of the last frame, then the new snapshot.
  sll(s3, gp, 3);
  set(s2, kFighterPositionSnapshots + r(s3));
  charge(5);
  if (!call(func_88008794, 0x88002180)) return in_turn();
  lw(a0, kRecX, fp, 0x88002180);
  sw(a0, 0, s2);
  lw(a0, kRecY, fp);
  charge(5);
  link(ra, 0x88002198);
  sw(a0, 4, s2);
  if (!call_linked(func_88005914, 0x88002198)) return in_turn();
  charge(2);
  if (!call(func_88005880, kNextRecord)) return in_turn();
  return tail(func_880021c8);
}
VT_ENTRY(88002088, fighter_post_update)

}  // namespace vt::gen
