// The hit resolution's contact acceptance and hit set-up, and the damage and vitality of a hit:
// blocks of hit::ResolutionCode (the runner is in resolution.cpp). A contact counts only while
// the fight runs, for an effective attack level and target class, and by the mutual-strike rules
// of two fighters striking each other; projectiles never hit their owner and are sent back by a
// reflecting fighter. The hit then spends the entry, credits a fighter, picks its descriptor
// (absorbed and reduced hits use a built one), keeps the combo, starts the reaction and takes
// the scaled damage off the vitality.
#include "gen/hit/resolution_code.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen::hit {
namespace {

constexpr u32 kHurtEdgeBytes = 64;  // the first four edge records: the hurt polygon's place
constexpr u32 kContactRow = 20;  // bytes per attack level in contact_table
constexpr u32 kReducedRow = 8;  // bytes per row of reduced_hit_table
constexpr u32 kSpeedLimit = 0x1800;  // a reflected projectile's speed at most
constexpr u32 kAbsorbLimit = 6;  // absorbed hits in a row before the sixth may land
constexpr u32 kAbsorbSound = 301;
constexpr u32 kComboCap = 80;
constexpr u32 kNoReaction = 255;
constexpr u32 kChained = 0x80;  // an airborne reaction byte naming the next descriptor
constexpr u32 kReducedHits = 0x08;  // kRecFlags bit 3: reduced hits possible
constexpr u32 kAltGround = 0x01;  // kRecFlags bit 0: the alternative ground reaction
constexpr u32 kCreditedFlags = 0xc0;

}  // namespace

// Every contact stamps the attacker's frames since its attack started; none counts while the
// round timer word is 0.
kit::Transfer ResolutionCode::accept() {
  const u32 now = ram32(kFrameCounter);
  const u32 stamp = load16(r(a1) + kRecStrikeStamp, 0x880091f0);
  store8(r(a1) + kRecStampAge, static_cast<u8>(now - stamp), 0x880091f8);
  set(t1, ram32(kRoundTimer));
  charge(9);
  if (r64(t1) == 0) return {kNextTargetEdge, 0x88009200};
  return {kAcceptRules};
}

// The attack level and target class select a contact_table byte; two fighters of the same
// non-zero strike group with equal levels follow the mutual-strike rules, which tell a crossed
// hurt edge from an edge of the target's own attack by its place in the list.
kit::Transfer ResolutionCode::accept_rules() {
  set64(fp, r64(a0));
  set64(t4, r64(a1));
  ram16(kDelayedThreat, 0);
  set(t1, ram8(kFightMarkByte));
  charge(6);
  if (r64(t1) != 0) return {kAttackerKind, 0x88009214};
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  const u32 level = load8(attacker + kRecAttackLevel, 0x8800921c);
  charge(3);
  if (level == 0) return {kNextTargetEdge, 0x88009220};
  set(t0, kContactRow * level);
  set(t1, load8(target + kRecTargetClass, 0x88009228));
  const u32 target_group = load8(target + kRecStrikeGroup, 0x8800922c);
  const u32 attacker_group = load8(attacker + kRecStrikeGroup, 0x88009230);
  const bool hurt_edge = r(s4) - kContactEdgeList < kHurtEdgeBytes;
  charge(8);
  if (target_group == attacker_group && target_group != 0) {
    const u32 target_level = load8(target + kRecAttackLevel, 0x88009240);
    charge(3);
    if (target_level == level) {
      const u32 own = load32(target + kRecAttackEntry, 0x8800924c);
      charge(3);
      bool mutual = own != 0;
      if (mutual && own != ram32(kLastHitEntry)) {
        mutual = load8(own + kAttackFrames, 0x8800925c) != 0;
        charge(5);
      }
      if (mutual) {
        mutual = load8(own + kAttackAttacker, 0x88009268) == (target - kObjectRecords) >> 8;
        charge(5);
      }
      if (mutual) {
        const s32 target_stamp = load_s16(target + kRecStrikeStamp, 0x88009278);
        const s32 attacker_stamp = load_s16(attacker + kRecStrikeStamp, 0x8800927c);
        charge(4);
        if (target_stamp < attacker_stamp) return {kNextTarget, 0x88009284};
        charge(3);
        if (!hurt_edge) set(t1, target_level);
      }
    }
  } else if (!hurt_edge) {
    const u32 target_level = load8(target + kRecAttackLevel, 0x880092a0);
    set(t1, target_level);
    charge(4);
    if (target_level == level) {
      const s32 target_stamp = load_s16(target + kRecStrikeStamp, 0x880092ac);
      const s32 attacker_stamp = load_s16(attacker + kRecStrikeStamp, 0x880092b0);
      charge(4);
      if (target_stamp > attacker_stamp) return {kNextTargetEdge, 0x880092b8};
      if (target_stamp == attacker_stamp) {
        const u32 parity = ram8(kFrameCounter) & 1;
        charge(5);
        if (parity != (kObjectRecord1 - target) >> 8) return {kNextTargetEdge, 0x880092d0};
      }
    }
  }
  const u32 effect = load8(kContactTable + r(t0) + r(t1), 0x880092e0);
  charge(4);
  if (effect == 0) return {kNextTargetEdge, 0x880092e4};
  return {kAttackerKind};
}

// A fighter attacker is credited itself. A projectile is credited to its owner, never hits the
// owner, is sent back by a reflecting fighter (now the other fighter's), and classes 10 and 11
// land without spending their entry.
kit::Transfer ResolutionCode::attacker_kind() {
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  const u32 type = load8(attacker + kRecState, kAttackerKind);
  charge(3);
  if (type != kProjectileType) {
    set64(t6, r64(t4));
    set(t7, type);
    charge(2);
    return {kHitSetup, 0x880092f8};
  }
  set(t6, kObjectRecords + (load8(attacker + kRecOwner, 0x88009300) << 8));
  set(t7, load8(attacker + kRecCharacter, 0x8800930c));
  charge(6);
  if (r64(fp) == r64(t6)) return {kNextTargetEdge, 0x88009310};
  const u32 reflection = load8(target + kRecReflection, 0x88009318);
  const u32 shot_class = load8(attacker + kRecClass, 0x8800931c);
  charge(4);
  if (reflection != 0) {
    charge(2);
    if (shot_class == 11) {
      store8(attacker + kRecProjectileTouch, 1, 0x8800932c);
      charge(2);
      return {kNextTargetEdge, 0x88009330};
    }
    const u32 speed = reflection * load16(attacker + kRecProjectileSpeed, 0x88009338);
    s32 scaled = static_cast<s32>(speed) >> 6;
    if (scaled > static_cast<s32>(kSpeedLimit)) scaled = kSpeedLimit;
    store16(attacker + kRecProjectileSpeed, static_cast<u16>(scaled), 0x88009358);
    const u16 speed_x = load16(attacker + kRecSpeedX, 0x8800935c);
    store16(attacker + kRecSpeedX, static_cast<u16>(0 - speed_x), 0x88009364);
    const u16 speed_y = load16(attacker + kRecSpeedY, 0x88009368);
    store16(attacker + kRecSpeedY, static_cast<u16>(0 - speed_y), 0x88009370);
    const u8 facing = load8(attacker + kRecFacing, 0x88009374);
    store8(attacker + kRecFacing, static_cast<u8>(0 - facing), 0x8800937c);
    const u8 owner = load8(r(v0) + kAttackOwner, 0x88009380);
    store8(r(v0) + kAttackOwner, owner ^ 1, 0x88009388);
    const u8 record_owner = load8(attacker + kRecOwner, 0x8800938c);
    store8(attacker + kRecOwner, record_owner ^ 1, 0x88009394);
    charge(24);
    return {kNextTargetEdge, 0x88009398};
  }
  const u32 target_type = load8(target + kRecState, 0x880093a0);
  charge(4);
  if (target_type == 7) {
    const u32 out_flags = load8(target + kRecOutFlags, 0x880093ac);
    charge(3);
    if (out_flags == 9) return {kNextTargetEdge, 0x880093b0};
  }
  charge(2);
  if (shot_class == 11) {
    const u32 mark = load8(target + kRecClass11Mark, 0x880093c0);
    charge(6);
    if (mark == 0 || (mark & 3) == 1) return {kHitCredit, 0x880093d4};
    return {kNextTargetEdge, 0x880093dc};
  }
  charge(2);
  if (shot_class == 10) {
    store8(attacker + kRecProjectileTouch, 1, 0x880093e8);
    charge(2);
    return {kHitCredit, 0x880093ec};
  }
  return {kHitSetup, 0x880093f4};
}

// The entry is spent and named the last hit.
kit::Transfer ResolutionCode::hit_setup() {
  ram32(kLastHitEntry, r(v0));
  store8(r(v0) + kAttackFrames, 0, 0x880094a8);
  charge(4);
  return {kHitCredit};
}

// The credited fighter and its marks, the descriptors of the attacking character, and whether the
// hit is absorbed, reduced (built descriptor) or full.
kit::Transfer ResolutionCode::hit_credit() {
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  const u32 credited = r(t6);
  ram32(kReactionTakenFlag, credited);
  const u8 frame = load8(credited + kRecLastMove, 0x880094b8);
  store8(credited + kRecCreditFrame, frame, 0x880094bc);
  store32(credited + kRecCreditWord, 0, 0x880094c0);
  store8(credited + kRecCreditMark, 200, 0x880094c8);
  const u8 attacker_flags = load8(attacker + kRecFlags, 0x880094cc);
  store8(attacker + kRecFlags, attacker_flags | kCreditedFlags, 0x880094d4);
  const u8 credited_flags = load8(credited + kRecFlags, 0x880094d8);
  store8(credited + kRecFlags, credited_flags | kCreditedFlags, 0x880094e0);
  charge(14);

  const u32 character = r(t7);
  const u32 base = load32(kHitDescriptorTables + 4 * character, 0x880094ec);
  const u32 stun = load8(kStunDescriptorNumbers + character, 0x880094f4);
  ram32(kStunDescriptor, base + kDescriptorSize * stun);
  ram32(kDescriptorBase, base);
  set(t5, base + kDescriptorSize * load8(r(v0) + kAttackDescriptor, 0x88009508));
  ram32(kChosenDescriptor, r(t5));
  ram32(kRenderParamBytes, 0);
  ram32(kFallOutRecord, 0);
  const u32 countdown = load8(r(t5) + kDescCountdown, 0x8800951c);
  charge(20);
  if ((countdown & 0x80) != 0) {
    ram32(kFallOutRecord, target);
    charge(1);
  }

  const u32 absorbing = load8(target + kRecAbsorbing, 0x88009528);
  charge(3);
  if (absorbing != 0) {
    const u32 absorbable = load8(r(t5) + kDescAbsorb, 0x88009534) & 0x80;
    charge(3);
    if (absorbable != 0) return {kAbsorbed, 0x88009538};
  }
  const u32 special = load8(target + kRecSpecialPhase, 0x88009540);
  charge(3);
  if (special != 0) return {kBuilt, 0x88009544};
  const u32 flags = load8(target + kRecFlags, 0x8800954c);
  charge(4);
  if ((flags & kReducedHits) == 0) return {kFullHit, 0x88009554};
  const u32 target_type = load8(target + kRecState, 0x8800955c);
  charge(3);
  if (target_type == 11) return {kBuilt, 0x88009560};
  u32 row = load8(r(t5) + kDescAbsorb, 0x88009568) & 0x3f;
  const u32 attacker_type = load8(attacker + kRecState, 0x88009570);
  charge(5);
  if (attacker_type == kProjectileType) {
    const s32 height = load_s32(attacker + kRecAboveGround, 0x8800957c);
    charge(3);
    if (height <= 0x4000) {
      charge(2);
      if (height > 0x3000) return {kBuilt, 0x88009588};
      row = 2;
      charge(1);
    }
  }
  charge(2);
  if (row == 1) {
    const s32 velocity = load_s32(attacker + kRecVelocity, 0x88009598);
    charge(3);
    if (velocity >= 0x80) return {kBuilt, 0x880095a0};
  }
  const u32 column = load8(target + kRecReduceColumn, 0x880095a4);
  const u32 reduced = load8(kReducedHitTable + column + kReducedRow * row, 0x880095ac);
  charge(5);
  if (reduced != 0) return {kBuilt, 0x880095ac};
  return {kFullHit, 0x880095ac};
}

// The absorbed-hit count: below six the hit is absorbed with an effect entry and a sound (ra and
// t5 kept on the stack around the calls); the sixth lands only when kRecAbsorbLimit allows it.
kit::Transfer ResolutionCode::absorbed() {
  const u32 target = r(fp);
  const u32 count = load8(target + kRecAbsorbed, kAbsorbed) + 1;
  ram8(kRenderParamBytes + kHitAbsorbed, static_cast<u8>(count));
  charge(6);
  if (count < kAbsorbLimit) {
    store8(target + kRecAbsorbed, static_cast<u8>(count), 0x880095c4);
    store8(target + kRecAbsorbLimit, 0, 0x880095c8);
    push_frame(8, {ra, t5}, 0x880095d0);
    charge(4);
    return {kAbsorbedSound, 0, func_88007878};
  }
  const u32 allow = load8(target + kRecAbsorbLimit, 0x880095c4);
  charge(3);
  if (allow == 0) return {kBuilt, 0x880095c8};
  store8(target + kRecAbsorbLimit, 255, 0x880095d0);
  ram8(kRenderParamBytes + kHitAbsorbed, 0);
  charge(4);
  return {kFullHit, 0x880095d8};
}

kit::Transfer ResolutionCode::absorbed_sound() {
  set(a0, kAbsorbSound);
  charge(2);
  return {kAbsorbedDone, 0, func_88003dc0};
}

kit::Transfer ResolutionCode::absorbed_done() {
  pop_frame(8, {ra, t5}, kAbsorbedDone);
  return {kBuilt, 0x880095fc};
}

// The built descriptor: no reaction, the source's built damage and push, its alternate, and the
// type-20 fields; the attacker's and the credited fighter's marks taken back.
kit::Transfer ResolutionCode::built() {
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  const u32 credited = r(t6);
  const u32 source = r(t5);
  ram8(kRenderParamBytes + kHitBuilt, 1);
  store8(target + kRecBuiltHitMark, 12, 0x88009618);
  at_pc(0x8800961c);
  fill<u32>(kBuiltDescriptor, 0, kDescriptorSize / 4);
  charge(12);
  struct Copy {
    u32 to, from, mask, pc;
  };
  static constexpr Copy kCopies[] = {
      {kDescDamage, kDescBuiltDamage, 0xff, 0x8800963c},
      {kDescAlternate, kDescAlternate, 0xff, 0x88009644},
      {kDescPush, kDescBuiltPush, 0xff, 0x8800964c},
      {kDescKind, kDescKind, 15, 0x8800965c},
      {kDescKindSpeed, kDescKindSpeed, 0xff, 0x88009668},
      {kDescKindHeight, kDescKindHeight, 0xff, 0x88009670},
  };
  ram8(kBuiltDescriptor + kDescReaction, kNoReaction);
  ram8(kBuiltDescriptor + kDescAttackerSound, 20);
  for (const Copy& c : kCopies) {
    const u32 value = load8(source + c.from, c.pc) & c.mask;
    store8(kBuiltDescriptor + c.to, static_cast<u8>(value), c.pc + 4);
  }
  const u32 attacker_type = load8(attacker + kRecState, 0x88009678);
  charge(22);
  if (attacker_type == kProjectileType) {
    const u32 sub_kind = load8(attacker + kRecSubKind, 0x88009684);
    charge(3);
    if (sub_kind == 2) {
      store8(kBuiltDescriptor + kDescEffects, load8(source + kDescEffects, 0x88009690));
      charge(2);
    }
  }
  set(t5, kBuiltDescriptor);
  const u8 attacker_flags = load8(attacker + kRecFlags, 0x8800969c);
  store8(attacker + kRecFlags, attacker_flags & 0x7f, 0x880096a4);
  store8(credited + kRecCreditFrame, 0, 0x880096a8);
  charge(7);
  if (credited != attacker) {
    const u8 credited_flags = load8(credited + kRecFlags, 0x880096b0);
    store8(credited + kRecFlags, credited_flags & 0x3f, 0x880096b8);
    charge(3);
  }
  return {kFullHit};
}

// The damage base from Count, the countdown request, the combo count and its damage scale, and
// the combo's vitality threshold; a target in its special phase takes no reaction and no damage.
kit::Transfer ResolutionCode::full_hit() {
  const u32 target = r(fp);
  const u32 credited = r(t6);
  ram32(kDescriptorInUse, r(t5));
  charge(2);
  at_pc(0x880096c8);
  mfc0(a2, kit::Count);
  const u32 range = load8(r(t5) + kDescDamageRange, 0x880096cc);
  charge(2);
  if (range != 0) {
    set(t0, range << 8);
    divu(a2, t0);
    mflo(a2);
    charge(3);
  }
  u32 request = 3;
  charge(3);
  if (ram8(kRenderParamBytes + kHitBuilt) == 0) {
    request = load8(r(t5) + kDescCountdown, 0x880096e8) & 0x7f;
    charge(2);
  }
  ram8(kFreezeRequest, static_cast<u8>(request));

  const u32 continues = load8(target + kRecPrevFlags, 0x880096f8);
  charge(4);
  bool counted = true;
  if (continues == 0) {
    set(t7, 0);
    charge(1);
  } else {
    set(t7, load8(credited + kRecComboCount, 0x88009704));
    const u32 stun = load8(r(t5) + kDescStun, 0x88009708);
    charge(3);
    if ((stun & 0x80) != 0) {
      store8(credited + kRecComboCount, static_cast<u8>(r(t7)), 0x88009710);
      counted = false;
      charge(2);
    }
  }
  if (counted) {
    u32 countdown = load8(target + kRecComboCountdown, 0x88009718);
    charge(3);
    if (countdown != 0 && r64(t7) != 0) {
      countdown -= 1;
      charge(1);
    }
    store8(target + kRecComboCountdown, static_cast<u8>(countdown), 0x88009728);
    charge(3);
    if (r(t7) < kComboCap) {
      set(t7, r(t7) + 1);
      charge(1);
    }
    store8(credited + kRecComboCount, static_cast<u8>(r(t7)), 0x88009738);
    charge(1);
  }
  const bool player = target == ram32(kFocusFighterAddress);
  const u32 table = player ? kPlayerComboScaleTable : kComboScaleTable;
  ram16(kComboScale, load16(table + 2 * r(t7), 0x88009754));
  ram8(kComboCount, static_cast<u8>(r(t7)));
  charge(10);
  if (r64(t7) == 1) {
    const u32 vitality = load16(target + kRecVitality, 0x88009770);
    store16(target + kRecComboThreshold, static_cast<u16>(vitality - (player ? 0x5000 : 0x3000)), 0x8800977c);
    charge(6);
  }
  const u32 special = load8(target + kRecSpecialPhase, 0x88009784);
  charge(3);
  if (special != 0) return {kLaunch, 0x88009788};
  return {kReaction};
}

// The reaction: the descriptor's ground reaction, its combo or alternative one on the ground, or
// its airborne one in the air, following chained descriptors (the walk ends on valid data; a
// service check on each step keeps bad data from stopping the clock).
kit::Transfer ResolutionCode::reaction() {
  const u32 target = r(fp);
  set(a2, load8(r(t5) + kDescReaction, kReaction));
  charge(3);
  if (r(a2) == kNoReaction) return {kNoDamageTest, 0x880097e8};
  bool airborne = load_s32(target + kRecAboveGround, 0x880097f0) >= 0xc01;
  charge(3);
  if (!airborne) {
    airborne = load_s32(target + kRecVelocity, 0x880097fc) >= 0x101;
    charge(3);
  }
  if (airborne) {
    for (;;) {
      ram8(kDelayedThreat, 1);
      set(a2, load8(r(t5) + kDescAirReaction, 0x88009814));
      ram8(kAirborneReaction, static_cast<u8>(r(a2)));
      charge(7);
      if ((r(a2) & kChained) == 0) break;
      set(t5, ram32(kDescriptorBase) + kDescriptorSize * (r(a2) & 0x7f));
      ram32(kChosenDescriptor, r(t5));
      charge(7);
      flush();
      check(0x8800983c);
    }
  } else if (s(t7) >= 2) {
    set(a2, load8(r(t5) + kDescComboReaction, 0x88009850));
    charge(4);
  } else {
    store8(target + kRecAirFlags, 0, 0x8800985c);
    const u32 flags = load8(target + kRecFlags, 0x88009860);
    charge(5);
    if ((flags & kAltGround) != 0) {
      set(a2, load8(r(t5) + kDescAltReaction, 0x8800986c));
      charge(1);
    }
  }
  charge(2);
  return {kAfterReaction, 0, func_88006598};
}

// A character-3 target whose sixth absorbed hit landed stops absorbing.
kit::Transfer ResolutionCode::after_reaction() {
  const u32 target = r(fp);
  const u32 type = load8(target + kRecState, kAfterReaction);
  charge(3);
  if (type != 3) return {kNoDamageTest};
  const u32 limit = load8(target + kRecAbsorbLimit, 0x880098fc);
  charge(3);
  if (limit != 255) return {kNoDamageTest};
  store8(target + kRecAbsorbLimit, 0, 0x88009908);
  store32(target + kRecScript, kAbsorbEndScript, 0x88009910);
  charge(4);
  return {kNoDamageTest};
}

// An absorbed hit takes no damage; otherwise kRecOutFlags and kRecDrift are cleared unless a built
// descriptor meets kRecOutFlags = 9.
kit::Transfer ResolutionCode::no_damage_test() {
  const u32 target = r(fp);
  charge(3);
  if (ram8(kRenderParamBytes + kHitAbsorbed) != 0) return {kLaunch, 0x88009918};
  set(t2, load8(target + kRecOutFlags, 0x88009920));
  charge(4);
  if (ram8(kRenderParamBytes + kHitBuilt) == 0 || r(t2) != 9) {
    store8(target + kRecOutFlags, 0, 0x88009938);
    store8(target + kRecDrift, 0, 0x8800993c);
    charge(2);
  }
  return {kBaseDamage};
}

// a2 = the descriptor's damage (2 more against a player's character 11), t6 = the extra part:
// the remainder of the damage base, weighted towards its range when the computer attacks.
kit::Transfer ResolutionCode::base_damage() {
  const u32 target = r(fp);
  set(a2, load8(r(t5) + kDescDamage, kBaseDamage));
  const u32 type = load8(target + kRecState, 0x88009948);
  charge(4);
  if (type == 11) {
    const u32 computer = load8(target + kRecComputerControl, 0x88009954);
    charge(3);
    if (computer == 0) {
      set(a2, r(a2) + 2);
      charge(1);
    }
  }
  const u32 range = load8(r(t5) + kDescDamageRange, 0x88009964);
  set(t6, range);
  charge(3);
  if (range != 0) {
    mfhi(t6);
    charge(1);
  }
  const u32 drive1 = ram8(kPlayer1Drive);
  const u32 drive2 = ram8(kPlayer2Drive);
  charge(6);
  if (drive1 != 0 || drive2 != 0) {
    const u32 attacking = target == kObjectRecords ? drive2 : drive1;
    charge(4);
    if (attacking != 0) {
      const u32 w = ram8(kOpponentLevel) * 5 + 6;
      set(t6, (r(t6) * (256 - w) + 256 * range * w) >> 8);
      charge(12);
    }
  }
  return {kDamage};
}

// The damage in 8.8 scaled by the rules (doubling, the player's fighter against a strong
// computer, the vitality difference, the combo scale), the stun and exhaustion counters, the
// final reductions, and the vitality; t6 = the new vitality for the reactions.
kit::Transfer ResolutionCode::damage() {
  const u32 target = r(fp);
  const u32 other = target == kObjectRecords ? kObjectRecord1 : kObjectRecords;
  const u32 v = (r(a2) << 8) + r(t6);
  set(a2, v + (v >> 2));
  set(t6, other);
  const u32 doubling = load8(other + kRecDoubleDamage, 0x88009a18);
  charge(10);
  if (doubling >= 15) {
    set(a2, r(a2) << 1);
    charge(1);
  }
  charge(3);
  if (target == ram32(kFocusFighterAddress)) {
    set(t0, r(a2) >> 1);
    charge(4);
    if (ram_s8(kOpponentStrength) < 11) {
      set(t0, r(a2) >> 2);
      charge(1);
    }
    set(a2, r(a2) + r(t0));
    charge(1);
  }

  push_frame(16, {ra, t3, t4, t5}, 0x88009a60);
  u32 other_vitality = load16(other + kRecVitality, 0x88009a70);
  if (load8(other + kRecSecondBar, 0x88009a74) == 0) other_vitality += 0x8000;
  u32 vitality = load16(target + kRecVitality, 0x88009a84);
  const u32 second_bar = load8(target + kRecSecondBar, 0x88009a88);
  if (second_bar == 0) vitality += 0x8000;
  set(t0, static_cast<u32>(static_cast<s32>(vitality - other_vitality) >> 8));
  set(t3, 256);
  charge(15);
  if (second_bar != 0 || s(t0) >= 0) {
    set(t3, 256 + r(t0));
    if (s(t3) < 209) set(t3, 208);
    if (s(t3) >= 320) set(t3, 320);
    charge(8);
  }
  mult(a2, t3);

  set(t6, ram_s16(kComboScale));
  set(ra, load32(r(sp), 0x88009ad0));
  set(t4, load32(r(sp) + 8, 0x88009ad4));
  set(t5, load32(r(sp) + 12, 0x88009ad8));
  mflo(t3);
  sra(t3, t3, 16);
  mult(t6, t3);
  set(t6, ram16(kFightHaltWord));
  set(t3, load32(r(sp) + 4, 0x88009af0));
  set(sp, r(sp) + 16);
  charge(14);

  charge(2);
  if (r64(t6) != 0) {
    store32(target + kRecStunCounter, 0, 0x88009afc);
    set(t7, 0);
    charge(2);
  } else {
    set(t6, load8(r(t5) + kDescStun, 0x88009b04) & 0x7f);
    set64(t7, r64(t6));
    const u32 reset = load8(target + kRecStunReset, 0x88009b10);
    charge(5);
    if (reset != 0) {
      store16(target + kRecExhaustion, static_cast<u16>(r(t6)), 0x88009b1c);
      charge(2);
    } else {
      u32 points = load8(r(t5) + kDescExhaustion, 0x88009b24);
      if (points == 0) points = r(t6);
      const u32 hold = load8(target + kRecExhaustionHold, 0x88009b34);
      charge(7);
      if (hold == 0) {
        u32 exhaustion = load16(target + kRecExhaustion, 0x88009b40);
        const u32 bar = load8(target + kRecSecondBar, 0x88009b44);
        charge(4);
        if (bar != 0) {
          if (load16(target + kRecVitality, 0x88009b50) < 0x3000) exhaustion = 0;
          charge(4);
        }
        store16(target + kRecExhaustion, static_cast<u16>(exhaustion + 3 * points), 0x88009b68);
        charge(4);
      }
    }
    set(t7, load8(target + kRecStunCounter, 0x88009b70) + r(t6));
    store8(target + kRecStunReset, 0, 0x88009b78);
    if (s(t7) >= 250) set(t7, 250);
    store8(target + kRecStunCounter, static_cast<u8>(r(t7)), 0x88009b84);
    charge(7);
  }

  mflo(a2);
  const u32 halved = load8(target + kRecRecovering, 0x88009b8c);
  charge(3);
  if (halved != 0) {
    sra(a2, a2, 1);
    charge(1);
  }
  const u32 attacker = r(t4);
  const u32 attacker_type = load8(attacker + kRecState, 0x88009b9c);
  charge(3);
  if (attacker_type == 11) {
    const u32 attacker_computer = load8(attacker + kRecComputerControl, 0x88009ba8);
    charge(3);
    if (attacker_computer == 0) {
      const u32 target_computer = load8(target + kRecComputerControl, 0x88009bb4);
      charge(3);
      if (target_computer != 0) {
        set(a2, r(a2) - static_cast<u32>(s(a2) >> 2));
        charge(2);
      }
    }
  }
  charge(3);
  if (ram8(kFightFlag) != 0) {
    set(a2, 0x3000);
    charge(1);
  } else if (ram16(kFightHaltWord) != 0) {
    charge(4);
    if (s(a2) < 0x200) set(a2, 0x200);
  } else {
    const s32 now = static_cast<s32>(load16(target + kRecVitality, 0x88009bf0));
    const s32 threshold = load_s16(target + kRecComboThreshold, 0x88009bf4);
    charge(6);
    if (now < threshold) {
      sra(a2, a2, 2);
      charge(1);
    }
  }
  set(t6, load16(target + kRecVitality, 0x88009c40) - r(a2));
  store16(target + kRecVitality, static_cast<u16>(r(t6)), 0x88009c48);
  charge(4);
  return {kVitalitySign};
}

}  // namespace vt::gen::hit
