#include "tests/synthetic/fighter_moves.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "runtime/memory.h"
#include "tests/synthetic/anim_script.h"
#include "tests/synthetic/fight_set.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

// The command numbers of the moves' scripts and their handlers. The end, the byte set, the byte
// test and the identity's restore are the fight's own commands; the others take numbers 34, 35,
// 54 to 59 and 61 to 86 (anim_command_table has 87 words: default_script_lists follows).
enum Command : u8 {
  kEnd = 2,
  kSetByte = 3,
  kTestByte = 8,
  kRestore = 28,
  kHoldAway = 34,
  kWaitOtherEntry = 35,
  kJumpClearing = 61,
  // The feint.
  kPlainSound = 54,
  kHeldOffSoundCmd,
  kBlockPair,
  kOwnGroupSound,
  kOwnGroupOtherPlayer,
  kOtherGroupSound,
  kBranchSet = 62,
  kDrawMode,
  kDrawModeClear,
  kHitParameter,
  kShake,
  kContactSuspend,
  kFightMark,
  kOwnMoveField,
  kOtherMoveField,
  kOtherByte,
  kCue,
  kMark,
  kDeferredJump,
  kTakeIdentity,
  // The finisher.
  kPlace,
  kFade,
  kAward,
  kOwnTable,
  kOtherTable,
  kComboBonus,
  kExhaustion,
  kFlight,
  kFinish,
  kToDefault,
  // The rest.
  kRestartUnlessOwning,
};
constexpr std::array<std::pair<Command, u32>, 38> kHandlers = {{
    {kEnd, 0x88006d88},
    {kSetByte, 0x88006d20},
    {kTestByte, 0x88007984},
    {kRestore, 0x8800793c},
    {kHoldAway, 0x88006b14},
    {kWaitOtherEntry, 0x88007ca4},
    {kJumpClearing, 0x88006a0c},
    {kPlainSound, 0x880076e4},
    {kHeldOffSoundCmd, 0x880076c8},
    {kBlockPair, 0x880077fc},
    {kOwnGroupSound, 0x88007658},
    {kOwnGroupOtherPlayer, 0x88007690},
    {kOtherGroupSound, 0x8800769c},
    {kBranchSet, 0x88006b8c},
    {kDrawMode, 0x88007420},
    {kDrawModeClear, 0x8800742c},
    {kHitParameter, 0x880074e8},
    {kShake, 0x880074f4},
    {kContactSuspend, 0x88007f84},
    {kFightMark, 0x88008060},
    {kOwnMoveField, 0x88007538},
    {kOtherMoveField, 0x88007580},
    {kOtherByte, 0x88007610},
    {kCue, 0x880079b4},
    {kMark, 0x88006a24},
    {kDeferredJump, 0x880075d0},
    {kTakeIdentity, 0x880078e8},
    {kPlace, 0x88007438},
    {kFade, 0x88007cb8},
    {kAward, 0x88007bd8},
    {kOwnTable, 0x88007c38},
    {kOtherTable, 0x88007c74},
    {kComboBonus, 0x88007128},
    {kExhaustion, 0x88007228},
    {kFlight, 0x88007fc8},
    {kFinish, 0x88007ed8},
    {kToDefault, 0x8800669c},
    {kRestartUnlessOwning, 0x88007518},
}};

// The shake list that the flight's pose starts.
constexpr u32 kFlightShakeSelector = 4;

// Table numbers of the animation-table list for the finisher's two entries.
constexpr u8 kOwnTableNumber = 1, kOtherTableNumber = 2;

u32 place_script(ProgramImage& image, const AnimScript& s) {
  const u32 base = image.place(std::vector<u8>(s.size(), 0), 4);
  image.put_bytes(base, s.bytes(base));
  return base;
}

// An animation table with the same entry for every character id: `data` and no length.
u32 animation_table(ProgramImage& image, u32 data) {
  std::vector<u32> words;
  for (u32 id = 1; id <= 11; ++id) words.insert(words.end(), {data, 0});
  return image.place_words(words);
}

// A move opens with the byte test on the computer's control byte: a move that the computer's
// presses started ends at once.
AnimScript::Label player_only(AnimScript& s) {
  const auto body = s.label();
  s.jump(kTestByte, body, {static_cast<u8>(kRecComputerControl), 0}).command(kEnd).bind(body);
  return body;
}

}  // namespace

void claim_command(ProgramImage& image, u8 number, u32 handler) {
  const u32 at = kAnimCommandTable + 4 * number;
  const u32 held = image.get32(at);
  if (held != 0 && held != handler) throw std::logic_error("anim_command_table word taken by another handler");
  image.put32(at, handler);
}

FighterMoves write_fighter_moves(ProgramImage& image) {
  for (const auto& [number, handler] : kHandlers) claim_command(image, number, handler);

  // The shake of the background's start line, the identity table's byte, the animation tables.
  const std::vector<u8> shake = {static_cast<u8>(kShakeLines), static_cast<u8>(-kShakeLines),
                                 static_cast<u8>(kShakeLines), static_cast<u8>(-kShakeLines), 0, 0};
  image.put32(kShakeSteps + 4 * kShakeSelector, image.place(shake, 4));
  // The flight that the finisher starts shakes the screen with list 4 when the flown fighter
  // takes its pose: a short one, where no other writer gives that list.
  if (image.get32(kShakeSteps + 4 * kFlightShakeSelector) == 0) {
    image.put32(kShakeSteps + 4 * kFlightShakeSelector, image.place(std::vector<u8>{4, 0xfc, 2, 0xfe, 0, 0}, 4));
  }
  image.put8(kIdentityByteTable + 16 * kFightCharacter + kIdentityColumn, kRestMove);
  image.put32(kAnimTableList + 8 * kOwnTableNumber, animation_table(image, kOwnTableData));
  image.put32(kAnimTableList + 8 * kOtherTableNumber, animation_table(image, kOtherTableData));
  // The feint's mark links the other fighter to this one, which lets a direction held start a
  // partner move from the character's pairs: where no other writer gives pairs, they start none.
  const u32 no_partner_moves = image.place(std::vector<u8>(32, 0), 4);
  for (u32 id = 0; id <= 10; ++id) {
    if (image.get32(kPartnerMoveTables + 4 * id) == 0) image.put32(kPartnerMoveTables + 4 * id, no_partner_moves);
  }

  AnimScript s;
  const auto feint = s.label(), feint_hold = s.label(), finisher = s.label(), to_default = s.label(), rest = s.label();

  // The feint: the sounds, the fields of both fighters, the mark and the cue on the other
  // fighter, a jump left pending; in the hold, the draw mode and the contact pass back, then the
  // borrowed identity, whose queued move takes over in the next frame.
  s.bind(feint);
  player_only(s);
  const auto opening = s.label();
  s.frame(kFrameAttack, 2).jump(kJumpClearing, opening).bind(opening)
      .command16(kPlainSound, kFeintSound)
      .command16(kHeldOffSoundCmd, kHeldOffSound)
      .command16(kBlockPair, kBlockSound)
      .command16(kOwnGroupSound, kStrikeSoundGroup)
      .command16(kOwnGroupOtherPlayer, kStrikeSoundGroup)
      .command16(kOtherGroupSound, kHitSoundGroup)
      .jump(kBranchSet, feint_hold, {0, 0})
      .command(kDrawMode, {96, 0})
      .command(kHitParameter, {kFeintHitParameter, 0})
      .command(kShake, {kShakeSelector, 0})
      .command(kContactSuspend, {1, 0})
      .command(kFightMark, {0, 0})
      .command(kOwnMoveField, {0, 0})
      .command(kOtherMoveField, {0, 0})
      .command(kOtherByte, {static_cast<u8>(kRecHitParameter), kOtherHitParameter})
      .command(kCue, {kFeintCue, 0})
      .command(kMark, {255, kMarkOperand})
      .jump(kDeferredJump, feint_hold);
  s.bind(feint_hold)
      .frame(kFrameAttack + 2, kFeintHoldFrames)
      .command(kDrawModeClear)
      .command(kContactSuspend, {0, 0})
      .command(kTakeIdentity, {kIdentityColumn, 0})
      .frame(kFrameAttack, 1)
      .command(kEnd);

  // The finisher: its opening held while the stick points away from the other fighter (which
  // the fighter's second reference names, kept by the reference's countdown through the
  // opening), no wait on the other fighter's table entry, then
  // placed, the background darkened, the bonus and the table entries, the combo bonus and the
  // exhaustion test (neither applies); in the hold the darkening ends, the other fighter flies
  // and the round ends; then back to the default script.
  s.bind(finisher);
  player_only(s);
  s.command(kSetByte, {static_cast<u8>(kRecLink2), 2})
      .command(kSetByte, {static_cast<u8>(kRecLinkCountdown), 60})
      .frame(kFrameAttack, 2)
      .command(kHoldAway)
      .command(kWaitOtherEntry)
      .command(kPlace, {static_cast<u8>(kFinisherDistance), 0})
      .command(kFade, {kFinisherFade, kFinisherFade, 0xff, 0x7f})
      .command(kAward)
      .command(kOwnTable, {kOwnTableNumber, 0})
      .command(kOtherTable, {kOtherTableNumber, 0})
      .command(kComboBonus)
      .jump(kExhaustion, to_default);
  s.frame(kFrameAttack + 1, kFinisherHoldFrames)
      .command(kFade, {0, 0, 0, 0})
      .command(kFlight, {0, 0})
      .command(kFinish, {0, 0})
      .frame(kFrameAttack + 2, kFinisherHoldFrames);
  s.bind(to_default).command(kContactSuspend, {0, 0}).command(kToDefault);

  // The rest: a few frames standing, then a borrowed identity back with the standing move, or
  // else the default script: at once while the fighter owns no projectile, otherwise through the
  // script's end (the restart goes on behind itself then).
  s.bind(rest);
  player_only(s);
  s.frame(kFrameStand, 6).command(kRestore, {kRestMove, 0}).command(kRestartUnlessOwning).command(kEnd);

  const u32 base = place_script(image, s);
  return {base + s.offset(feint), base + s.offset(feint_hold), base + s.offset(finisher), base + s.offset(rest)};
}

}  // namespace vt::synthetic
