#include "tests/synthetic/fight_set.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/picture.h"
#include "gen/vars/script.h"
#include "runtime/memory.h"
#include "tests/synthetic/anim_script.h"
#include "tests/synthetic/fight_objects.h"
#include "tests/synthetic/fighter_moves.h"
#include "tests/synthetic/opponent_programs.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/record_store.h"
#include "tests/synthetic/mode5_set.h"
#include "tests/synthetic/scene_set.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

// The fighter's animation entry: the character block starts with it; the circling effects'
// entry follows, the next of the image chain that starts there.
std::vector<u8> character_block() {
  std::vector<SpriteImage> frames;
  const auto body = [](s16 width, s16 height, u8 colour) {
    SpriteImage image = solid_sprite(width, height, static_cast<u8>(2 * colour));
    image.x_hotspot = static_cast<s16>(width / 2);
    return image;
  };
  for (const s16 h : {64, 62}) {  // stand
    frames.push_back(body(24, h, kFighterColour));
    for (const EdgeBand& band : kStandEdgeBands) {
      set_edge_codes(frames.back(), band.first_row, kEdgeBandRows, edge_codes(band.leading, band.trailing));
    }
  }
  for (const s16 w : {26, 28, 26, 24}) frames.push_back(body(w, 64, kFighterColour));  // walk
  frames.push_back(body(30, 64, kFighterColour));                                      // wind-up
  SpriteImage blow = body(24, 64, kFighterColour);  // the blow: an arm from the shoulder
  for (u32 row = 40; row < 48; ++row) blow.rows[row] = {0, 0, 56};
  for (u32 row = 40; row < 48; ++row) blow.rows[row].insert(blow.rows[row].end(), 56, 2 * kFighterColour);
  blow.width = 56;
  frames.push_back(blow);
  frames.push_back(body(28, 64, kFighterColour));  // recovery
  frames.push_back(body(24, 60, kHitColour));      // hit
  frames.push_back(body(48, 24, kHitColour));      // fall
  frames.push_back(body(64, 16, kHitColour));
  frames.push_back(body(24, 64, kDizzyColour));  // dizzy
  frames.push_back(body(24, 63, kDizzyColour));
  std::vector<u8> out = animation_entry(0, frames);
  const std::vector<u8> circling = circling_effect_entry();
  out.insert(out.end(), circling.begin(), circling.end());
  out.resize((out.size() + kStoreBlockBytes - 1) / kStoreBlockBytes * kStoreBlockBytes, 0);
  return out;
}

// The fight displays' sprite banks, chains A and B, in colour block 0's directory words order.
// Digits are 6 by 10 blocks in colour kDigitColour + the digit, the other images blocks in the
// bright colour; all hang from their top left corner.
SpriteImage display_block(s16 width, s16 height, u8 colour) {
  SpriteImage image = solid_sprite(width, height, static_cast<u8>(2 * colour));
  image.y_hotspot = static_cast<s16>(height - 1);
  return image;
}
std::vector<u8> digit_bank(u32 first, u32 count) {
  std::vector<SpriteImage> images;
  for (u32 n = 0; n < count; ++n) {
    const bool digit = n >= first && n < first + 10;
    images.push_back(digit ? display_block(6, 10, static_cast<u8>(kDigitColour + n - first))
                           : display_block(8, 8, kBrightDisplayColour));
  }
  return sprite_bank(images, count);
}
std::vector<u8> block_bank(u32 count, s16 width, s16 height) {
  const std::array<SpriteImage, 1> images = {display_block(width, height, kBrightDisplayColour)};
  return sprite_bank(images, count);
}
std::vector<u8> display_banks() {
  // Chain A: count and score digits (0 to 9 and 12 to 21) with the prompts, the timer digits,
  // the character images. Chain B: bursts and the bar flash, messages and the time-out, the banner.
  const std::array<std::vector<u8>, 3> a = {digit_bank(12, 26), digit_bank(0, 10), block_bank(11, 16, 16)};
  const std::array<std::vector<u8>, 3> b = {block_bank(16, 8, 8), block_bank(18, 48, 12), block_bank(21, 96, 20)};
  std::vector<u8> out = sprite_chain(a);
  const std::vector<u8> chain_b = sprite_chain(b);
  out.insert(out.end(), chain_b.begin(), chain_b.end());
  return out;
}
u32 display_chain_b_offset() {
  const std::array<std::vector<u8>, 3> a = {digit_bank(12, 26), digit_bank(0, 10), block_bank(11, 16, 16)};
  return static_cast<u32>(sprite_chain(a).size());
}

constexpr u32 kCharacterIds = 11;  // the per-character tables' entries, ids 0 to 10

// Handlers of fighter_state_table.
constexpr u32 kControlledFighter = 0x8800271c;
constexpr u32 kBurstSpawner = 0x8800420c;
constexpr u32 kFallingObject = 0x88004434;
constexpr u32 kFadingObject = 0x88004fd8;

// The command numbers of the set's scripts and their handlers in anim_command_table.
enum Command : u8 {
  kCmdJump = 1,
  kCmdEnd = 2,
  kCmdSetByte = 3,
  kCmdAttack = 4,
  kCmdSound = 5,
  kCmdKnockOut = 6,
  kCmdButtonMask = 7,
};
constexpr std::array<std::pair<Command, u32>, 7> kCommandHandlers = {{
    {kCmdJump, 0x88006a10},
    {kCmdEnd, 0x88006d88},
    {kCmdSetByte, 0x88006d20},
    {kCmdAttack, 0x88006944},
    {kCmdSound, 0x88007700},
    {kCmdKnockOut, 0x88006df0},
    {kCmdButtonMask, 0x880069fc},
}};

// The attack's wind-up runs through the field and motion commands with operands that leave the
// attacker as the script start set it up: halfwords +80 and +82 already 255, a delta of 0, the
// computer's +84 already at its top, draw position 0 (no move), a byte test that jumps to the
// next item either way; on the ground a vertical velocity of 0 and a height of 0 to fold in, the
// time scales set from their bases or by 0, the conditional forms with bit 6 of +44 clear, the
// facing refreshed, a drive value of 0 and a ramp of 0 frames that keeps it; then the identity's
// restore with none taken, the catch and launch of owned objects where the fight has none, the
// empty command, and the move-field commands that apply only with bits 6 or 7 of +44, which the
// attack's entry leaves clear; and, by the fight's own command numbers, the button mask and a
// byte set to what they hold.
struct NoChange {
  u32 handler;
  std::array<u8, 2> operands;
  u8 count;  // operand bytes: 0 or 2
};
constexpr u8 kCmdTestByte = 8;  // the byte test, a jump: its target is the item after it
constexpr u32 kTestByteHandler = 0x88007984;
constexpr u8 kCmdRamp = 9;      // the drive ramp, 8 bytes: start 0x7777 (keep), target 0, 0 frames
constexpr u32 kRampHandler = 0x880081e8;
// The knock-out's fall starts a screen effect of kind 0: no effect mark, but the winner banner's
// flag for the screens after the fight.
constexpr u8 kCmdScreenEffect = 60;
constexpr u32 kScreenEffectHandler = 0x88007d90;
constexpr u8 kFirstNoChange = 10;
constexpr std::array<NoChange, 24> kNoChangeCommands = {{
    {0x8800681c, {80, 255}, 2}, {0x88007778, {80, 0}, 2},  {0x8800752c, {255, 0}, 2},
    {0x88007f94, {0, 0}, 2},    {0x88006c80, {0, 0}, 2},   {0x8800680c, {0, 0}, 2},
    {0x880067fc, {0, 0}, 2},    {0x88007968, {0, 0}, 0},   {0x88007378, {0, 0}, 2},
    {0x88007368, {0, 0}, 2},    {0x880073ac, {0, 0}, 2},   {0x8800739c, {0, 0}, 2},
    {0x880073e0, {0, 0}, 2},    {0x880073d0, {0, 0}, 2},   {0x88006d38, {0, 0}, 0},
    {0x88006d34, {0, 0}, 2},    {0x88006c6c, {0, 0}, 0},   {0x88006cbc, {0, 0}, 2},
    {0x8800793c, {0, 0}, 2},    {0x88007a64, {0, 0}, 2},   {0x88007b28, {0, 0}, 2},
    {0x88006e6c, {0, 0}, 0},    {0x880081c0, {0, 0}, 2},   {0x880081cc, {0, 0}, 2},
}};
// The conditional jumps of the flow commands, each to the item behind it, so that the script goes
// on in the same way whichever way the test comes out: on held buttons, on bits of +44, on +146,
// on +84 (two forms) and on +84 with +143.
constexpr u8 kFirstTestJump = 40;
constexpr std::array<std::pair<u32, u8>, 6> kTestJumps = {{
    {0x880069d4, 1}, {0x880071f8, 0}, {0x88007204, 0}, {0x88007348, 0}, {0x880077ec, 0}, {0x88007f5c, 0},
}};

u32 place_bytes(ProgramImage& image, const std::vector<u8>& bytes, u32 align = 4) { return image.place(bytes, align); }

// One table word per character id, all naming the same data.
void put_per_character(ProgramImage& image, u32 table, u32 value) {
  for (u32 id = 0; id < kCharacterIds; ++id) image.put32(table + 4 * id, value);
}
void put_per_character8(ProgramImage& image, u32 table, u8 value) {
  for (u32 id = 0; id < kCharacterIds; ++id) image.put8(table + id, value);
}

void write_state_table(ProgramImage& image) {
  for (u32 id = 1; id <= 11; ++id) image.put32(kFighterStateTable + 4 * id, kControlledFighter);
  image.put32(kFighterStateTable + 4 * 16, kBurstSpawner);
  image.put32(kFighterStateTable + 4 * 17, kFallingObject);
  image.put32(kFighterStateTable + 4 * 31, kFadingObject);
  for (u32 id = 1; id <= 11; ++id) image.put8(kProjectionSelect + id, 1);
}

// Every column of character_variant_table plays character 1 in colour block 2 + column.
void write_variants(ProgramImage& image) {
  for (u32 column = 0; column < kCharacterIds; ++column) {
    for (u32 row = 0; row < 8; ++row) {
      image.put8(kCharacterVariantTable + 16 * column + 2 * row, kFightCharacter);
      image.put8(kCharacterVariantTable + 16 * column + 2 * row + 1, static_cast<u8>(kFighterColourBlock + column));
    }
  }
}

struct Scripts {
  u32 stand, attack, hit, fall, dizzy;
};

// The landing check of the scene's fall: it shows the frame pair before it again until the fighter
// is on the ground (nothing between it and the ground, moving down), so that a fighter that fell
// out of the arena, which never lands, never reaches the knock-out command behind it.
constexpr u8 kCmdLandingCheck = 53;
constexpr u32 kLandingCheckHandler = 0x88006bac;
// The fall's frames, and those of the pair right before the knock-out command, which the command
// backs up to while a round end is under way, to be read again a frame later. In the scene's
// arenas that pair takes its frame from the pair before the landing check, so that a fighter that
// has landed by then is knocked out 60 frames into its fall, as in the picture arena.
constexpr u8 kFallFrames = 40;
constexpr u8 kLandedFrames = 1;

// The fighter's scripts: standing (the default script), the attack with its registration, the
// hit reaction, the fall with the knock-out command behind a frame pair (in the scene's arenas
// behind the landing check and a pair of its own), and the dizzy loop.
Scripts write_scripts(ProgramImage& image, Arena arena, SceneFall scene_fall) {
  AnimScript s;
  const auto stand = s.label(), attack = s.label(), hit = s.label(), fall = s.label(), dizzy = s.label();
  s.bind(stand).frame(kFrameStand, 16).frame(kFrameStand + 1, 16).jump(kCmdJump, stand);
  // The attack: wind-up, the blow with an attack of 6 frames (descriptor 1), recovery.
  s.bind(attack).frame(kFrameAttack, 4).command16(kCmdSound, kAttackSound);
  for (u32 n = 0; n < kNoChangeCommands.size(); ++n) {
    const NoChange& c = kNoChangeCommands[n];
    const u8 number = static_cast<u8>(kFirstNoChange + n);
    if (c.count == 0) s.command(number);
    else s.command(number, {c.operands[0], c.operands[1]});
  }
  s.command(kCmdButtonMask, {255, 0}).command(kCmdSetByte, {80, 255});
  const auto after_test = s.label();
  s.jump(kCmdTestByte, after_test, {80, 255}).bind(after_test);
  s.command(kCmdRamp, {0x77, 0x77, 0, 0, 0, 0});
  for (u32 n = 0; n < kTestJumps.size(); ++n) {
    const auto next = s.label();
    const u8 number = static_cast<u8>(kFirstTestJump + n);
    if (kTestJumps[n].second != 0) s.jump(number, next, {0x3f, 0});
    else s.jump(number, next);
    s.bind(next);
  }
  s.frame(kFrameAttack + 1, 1)
      .command(kCmdAttack, {6, 1, kAttackCorners[0], kAttackCorners[1], kAttackCorners[2], kAttackCorners[3],
                            kAttackCorners[4], kAttackCorners[5], kAttackCorners[6], kAttackCorners[7]});
  s.frame(kFrameAttack + 1, 8).frame(kFrameAttack + 2, 6).command(kCmdEnd);
  s.bind(hit).frame(kFrameHit, 12).command(kCmdEnd);
  s.bind(fall).frame(kFrameFall, 20);
  if (arena == Arena::kScene) {
    claim_command(image, kCmdLandingCheck, kLandingCheckHandler);
    const bool pair = scene_fall == SceneFall::kFramePairBeforeKnockOut;
    s.frame(kFrameFall + 1, pair ? kFallFrames - kLandedFrames : kFallFrames).command(kCmdLandingCheck, {2, 0});
    if (pair) s.frame(kFrameFall + 1, kLandedFrames);
  } else {
    s.frame(kFrameFall + 1, kFallFrames);
  }
  s.command(kCmdKnockOut)
      .command(kCmdScreenEffect, {0, 0})
      .frame(kFrameFall + 1, 10)
      .command(kCmdEnd);
  s.bind(dizzy).frame(kFrameDizzy, 8).frame(kFrameDizzy + 1, 8).jump(kCmdJump, dizzy);
  const u32 base = place_bytes(image, std::vector<u8>(s.size(), 0));
  image.put_bytes(base, s.bytes(base));
  return {base + s.offset(stand), base + s.offset(attack), base + s.offset(hit), base + s.offset(fall),
          base + s.offset(dizzy)};
}

void write_command_table(ProgramImage& image) {
  for (const auto& [number, handler] : kCommandHandlers) image.put32(kAnimCommandTable + 4 * number, handler);
  image.put32(kAnimCommandTable + 4 * kCmdTestByte, kTestByteHandler);
  image.put32(kAnimCommandTable + 4 * kCmdRamp, kRampHandler);
  image.put32(kAnimCommandTable + 4 * kCmdScreenEffect, kScreenEffectHandler);
  for (u32 n = 0; n < kTestJumps.size(); ++n) image.put32(kAnimCommandTable + 4 * (kFirstTestJump + n), kTestJumps[n].first);
  for (u32 n = 0; n < kNoChangeCommands.size(); ++n) {
    image.put32(kAnimCommandTable + 4 * (kFirstNoChange + n), kNoChangeCommands[n].handler);
  }
}

void write_character_tables(ProgramImage& image, const Scripts& scripts, const FighterMoves& more,
                            const FightObjects& objects, Arena arena) {
  // Default scripts: the stand script for the fighters' ids.
  std::vector<u8> list(8, 0);
  list[0] = 1;
  write_le<u32>(list.data() + 4, scripts.stand);
  const u32 default_list = place_bytes(image, list);
  for (u32 id = 1; id <= 11; ++id) image.put32(kDefaultScriptLists + 4 * id, default_list);

  // Walk record: a cycle of four frames; movement record: kWalkSpeed forward and back in both
  // pairs, jumps that start the stand entry.
  const std::vector<u8> walk = {4, 0, kFrameWalk, kFrameWalk + 1, kFrameWalk + 2, kFrameWalk + 3};
  put_per_character(image, kWalkFrameTables, place_bytes(image, walk));
  std::vector<u8> movement(32, 0);
  for (u32 i = 0; i < 4; ++i) write_le<u16>(movement.data() + 2 * i, kWalkSpeed);
  put_per_character(image, kMovementTables, place_bytes(image, movement));

  // Move lists: list 0 starts move entry 1 (the attack) on a press of button 0 and the moves of
  // fighter_moves.h on buttons 1 to 3; list 2, with the stick down, the moves of fight_objects.h;
  // lists 1 and 3 match nothing.
  std::vector<u8> moves;
  for (const auto& [button, move] : {std::pair{u8{0x01}, kAttackMove}, std::pair{kFeintButton, kFeintMove},
                                     std::pair{kFinisherButton, kFinisherMove}, std::pair{kRestButton, kRestMove}}) {
    const u32 candidate_at = place_bytes(image, std::vector<u8>{0xff, move, 0, 0});
    moves.insert(moves.end(), {button, 1, 0, 0, 0, 0, 0, 0});
    write_le<u32>(moves.data() + moves.size() - 4, candidate_at);
  }
  moves.insert(moves.end(), 4, 0);
  const u32 list0 = place_bytes(image, moves);
  const u32 empty_list = place_bytes(image, std::vector<u8>(4, 0));
  for (u32 id = 0; id < kCharacterIds; ++id) {
    image.put32(kMoveListTable + 16 * id, list0);
    for (u32 n = 1; n < 4; ++n) image.put32(kMoveListTable + 16 * id + 4 * n, n == 2 ? objects.crouch_list : empty_list);
  }

  // Animation entries: every move entry stands, entry kAttackMove attacks (level 1, no movement),
  // and the entries of fighter_moves.h play their scripts as the attack does.
  std::vector<u8> entries;
  for (u32 n = 0; n < 16; ++n) {
    const u32 script = n == kAttackMove      ? scripts.attack
                       : n == kFeintMove     ? more.feint
                       : n == kFinisherMove  ? more.finisher
                       : n == kRestMove      ? more.rest
                                             : 0;
    const std::array<u8, 8> e = script != 0 ? animation_entry(script, kMoveAnimation, 0, 0x04, n == kAttackMove ? 1 : 0)
                                            : animation_entry(scripts.stand, 0, 0, 0, 0);
    entries.insert(entries.end(), e.begin(), e.end());
  }
  for (const auto& [n, e] : objects.entries) std::copy(e.begin(), e.end(), entries.begin() + 8 * n);
  const u32 move_entries = place_bytes(image, entries);
  put_per_character(image, kCharacterAnimationLists, move_entries);
  put_per_character(image, kCharacterAltAnimationLists, move_entries);

  // Reactions: the hit reaction everywhere, the fall at kFallReaction (in the scene's arenas with
  // the flag that lets a fighter knocked out fall out of them), the dizzy loop at 46. A reaction
  // entry's +5 is the animation id.
  std::vector<u8> reactions;
  for (u32 n = 0; n < 64; ++n) {
    u32 script = scripts.hit;
    u8 flags = 0x04;
    if (n == kFallReaction) {
      script = scripts.fall;
      if (arena == Arena::kScene) flags |= kFallOutFlag;
    }
    if (n == 46) script = scripts.dizzy;
    const std::array<u8, 8> e = animation_entry(script, 0, kMoveAnimation, flags, 0);
    reactions.insert(reactions.end(), e.begin(), e.end());
  }
  for (const auto& [n, e] : objects.reactions) std::copy(e.begin(), e.end(), reactions.begin() + 8 * n);
  put_per_character(image, kCharacterReactionLists, place_bytes(image, reactions));
  put_per_character8(image, kFallingReactions, kFallReaction);
  put_per_character(image, kStunEndScripts, scripts.stand);
  put_per_character(image, kAerialLandingScripts, scripts.stand);

  // The objects' default-script lists. default_script_lists has a word for every type byte, but
  // the per-character tables follow it from type 11 on (the walk frames' words are those of types
  // 11 to 21, the movement records' those of 22 to 32): an object type's word is another
  // character's word there, free, since only character kFightCharacter fights.
  for (const auto& [type, list] : objects.default_lists) {
    const u32 at = kDefaultScriptLists + 4 * type;
    if (at == kWalkFrameTables + 4 * kFightCharacter || at == kMovementTables + 4 * kFightCharacter ||
        at >= kCharacterAnimationLists) {
      throw std::logic_error("an object type's default-script list lies on a table word that the fight reads");
    }
    image.put32(at, list);
  }

  // Draw pairs: the fighters keep their order.
  put_per_character8(image, kDrawPairClasses, 0);
  image.put8(kDrawPairMatrix, 2);
}

// The hit resolution's tables: in every posture a hurt trapezoid 40 pixels wide at the feet and 8
// at the head, from 48 pixels below the records' height to 40 above it (slanted sides, since the
// contact test finds crossings of edges that are not vertical), the attack's descriptor, attack
// level 1 effective on every target class, combo scales of 1.0, and the characters' sound groups.
// In the scene's arenas the blow pushes the fighter hit and marks it for a fall out of the arena.
void write_hit_tables(ProgramImage& image, Arena arena) {
  // Points (x, y byte): y bytes 0 to 64 stand for 0 to 64, 65 to 255 for -191 to -1.
  const std::array<u8, 9> box = {4, static_cast<u8>(-20), 48, 20, 48, 4, 216, static_cast<u8>(-4), 216};
  std::vector<u8> sets;
  for (u32 set = 0; set < 3; ++set) sets.insert(sets.end(), box.begin(), box.end());
  put_per_character(image, kHurtPolygonSets, place_bytes(image, sets));

  // Descriptor kComboDescriptor, the crouching fighter's strikes, starts the combo's reaction;
  // kWardDescriptor, the ward's, can be absorbed.
  std::vector<u8> descriptors(32 * 4, 0);
  for (u32 n = 0; n < 4; ++n) {
    u8* d = descriptors.data() + 32 * n;
    const u8 reaction = n == kComboDescriptor ? kComboReaction : kHitReaction;
    d[0] = reaction;
    d[1] = kHitDamage;
    d[8] = kHitSoundGroup;
    d[18] = kStrikeSoundGroup;
    d[20] = d[21] = d[22] = reaction;
    if (arena == Arena::kScene && n != kComboDescriptor) {
      d[kDescPush] = kSceneHitPush;
      d[kDescPushDecay] = kSceneHitPushDecay;
      d[kDescCountdown] = kFallOutMark;
    }
    if (n == kWardDescriptor) d[kDescAbsorb] = 0x80;
  }
  put_per_character(image, kHitDescriptorTables, place_bytes(image, descriptors));
  put_per_character8(image, kStunDescriptorNumbers, 0);
  for (u32 column = 0; column < 20; ++column) image.put8(kContactTable + 20 * 1 + column, 1);
  for (u32 count = 0; count <= 80; ++count) {
    image.put16(kComboScaleTable + 2 * count, 256);
    image.put16(kPlayerComboScaleTable + 2 * count, 256);
  }
  put_per_character8(image, kContactWidths, kContactWidth);
  put_per_character8(image, kContactWidthsAlt, kContactWidth);

  // Sound groups: {s16 group, s16 count, u16 sounds[count]}, ended by group 0.
  std::vector<u8> groups(20, 0);
  const std::array<u16, 6> words = {kHitSoundGroup, 1, kHitSound, kStrikeSoundGroup, 1, kStrikeSound};
  for (u32 i = 0; i < words.size(); ++i) write_le<u16>(groups.data() + 2 * i, words[i]);
  put_per_character(image, kCharacterSoundLists, place_bytes(image, groups));
}

// The arena's background package, loaded to background_package_area: one stored screen for every
// scroll step, whose blocks do not move. The directory at +0x1000 holds its words as offsets from
// themselves; the shift-map block (its words big-endian) names one map of zero rates.
std::vector<u8> background_package() {
  constexpr u32 kWidth = 320, kHeight = 240;
  constexpr u32 kDirectory = kBackgroundDirectory - kBackgroundPackageArea;
  constexpr u32 kShiftBlock = 0x1200, kShiftMap = 0x1300, kEntry = 0x1800, kPicture = 0x2000;
  std::vector<u8> out(kPicture + 2 * kWidth * kHeight, 0);
  const auto self_relative = [&out](u32 at, u32 target) { write_le<u32>(out.data() + at, target - at); };
  self_relative(kDirectory, kPicture);
  self_relative(kDirectory + 4, kShiftBlock);
  for (u32 step = 0; step < kBackgroundDirectoryWords - 2; ++step) self_relative(kDirectory + 8 + 4 * step, kEntry);
  const auto big_endian = [&out](u32 at, u32 value) {
    for (u32 i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(value >> (24 - 8 * i));
  };
  big_endian(kShiftBlock + 8, 1);  // one step: scroll positions 0 to 8
  big_endian(kShiftBlock + 12, kShiftMap - kShiftBlock);
  write_le<u16>(out.data() + kEntry, 0xffff);  // a stored screen: picture 0
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) write_le<u16>(out.data() + kPicture + 2 * (kWidth * y + x), background_colour(y));
  }
  out.resize((out.size() + kStoreBlockBytes - 1) / kStoreBlockBytes * kStoreBlockBytes, 0);
  return out;
}

// The per-fight set-up's tables. Every fight is played in game mode 1 (a picture background), with
// only the character blocks to load from the disk and the two fighters placed at x kFighterStartX,
// facing each other, in an arena from kArenaLeft to kArenaRight that the view does not scroll;
// the opponent's level starts at 5 plus the ladder column, adjusted by at most 3 either way.
// In the scene's arena the mode tables draw arena 6 instead, and the fighters start on its
// platform, around the scene's centre.
constexpr u32 kGameModes = 21;
void write_fight_tables(ProgramImage& image, Arena arena) {
  const bool scene = arena == Arena::kScene;
  const u32 fight_mode = scene ? kSceneArena : 1;
  for (u32 row = 0; row < 5; ++row) {
    for (u32 col = 0; col < 14; ++col) image.put8(kLevelRows + 16 * row + col, static_cast<u8>(5 + col + row));
    image.put8(kLevelRows + 16 * row + 14, static_cast<u8>(-3));
    image.put8(kLevelRows + 16 * row + 15, 3);
  }
  // The picture arena's modes: 1 at every even index, the others that play without a 3D scene at
  // the odd ones (5 among them, not 6 to 9, which set up the scene, nor 20).
  // The 3D arena's: its two arenas in turn. Either way the draw of a players' fight, which never
  // repeats the last mode, always finds one.
  constexpr std::array<u8, 16> kOtherModes = {2, 0, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 5};
  for (u32 i = 0; i < 32; ++i) {
    const u8 mode = scene ? (i & 1 ? kSceneSecondArena : kSceneArena) : i % 2 == 0 ? 1 : kOtherModes[i / 2];
    image.put8(kFightModeTable + i, mode);
  }
  // The sound command that starts a fight: 0x40 plus the mode's table index.
  for (u32 i = 0; i < 21; ++i) image.put32(kFightSoundTable + 4 * i, 0x40 + i);
  for (u32 id = 0; id < kCharacterIds; ++id) {
    image.put_words(kOpponentModePairs + 4 * id,
                    std::array<u32, 1>{fight_mode | 1u << 8 | fight_mode << 16 | 1u << 24});
  }
  for (u32 mode = 0; mode < kGameModes; ++mode) {
    image.put_words(kModeSetupTable + 16 * mode,
                    std::array<u32, 4>{kBackgroundPackageArea, kBackgroundLba, background_package_sectors(), 0});
    image.put_words(kModeBlockTable + 8 * mode, std::array<u32, 2>{0, 0});
  }
  for (u32 id = 0; id < kCharacterIds; ++id) {
    image.put_words(kCharacterBlockTable + 12 * id,
                    std::array<u32, 3>{kCharacterBlockLba, character_block_sectors(), 0});
  }
  // ModeObjectList: a word not read, the count, then 20-byte entries (type 1 keeps the fighters'
  // record types; bit 7 mirrors).
  const std::array<u32, 2> start_x = scene ? std::array<u32, 2>{static_cast<u32>(kSceneFighterStartX[0]),
                                                                static_cast<u32>(kSceneFighterStartX[1])}
                                           : kFighterStartX;
  const u32 start_y = scene ? static_cast<u32>(kSceneFighterStartY) : 0;
  std::array<u32, 12> list = {0, 2, 1, start_x[0], start_y, 0, 0, 0x81, start_x[1], start_y, 0, 0};
  const u32 objects = image.place_words(list);
  for (u32 mode = 0; mode < kGameModes; ++mode) {
    image.put32(kModeObjectLists + 4 * mode, objects);
    image.put_words(kArenaLimits + 8 * mode, std::array<u32, 2>{kArenaLeft, kArenaRight});
    image.put32(kScrollLimits + 4 * mode, kScreenCentre);
  }
  write_mode5_data(image);
}

}  // namespace

u32 character_block_sectors() { return static_cast<u32>(character_block().size() / kStoreBlockBytes); }
u32 background_package_sectors() { return static_cast<u32>(background_package().size() / kStoreBlockBytes); }

GuestRange write_fight_data(ProgramImage& image, Arena arena, SceneFall scene_fall) {
  const u32 begin = image.next_place();
  write_opponent_programs(image);
  write_fight_tables(image, arena);
  write_hit_tables(image, arena);
  write_state_table(image);
  write_variants(image);
  write_command_table(image);
  const Scripts scripts = write_scripts(image, arena, scene_fall);
  const FighterMoves more = write_fighter_moves(image);
  write_character_tables(image, scripts, more, write_fight_objects(image), arena);
  return {begin, image.next_place()};
}

void write_fight_colour_blocks(std::span<u8> blocks) {
  // Block 0 is the zero page from 0x100 on: the directory word of the moves' animation id and the
  // displays' chains, which lie from block kDisplayBanksBlock on.
  const auto zero_page_word = [&blocks](u32 address, u32 value) {
    write_le<u32>(blocks.data() + (address - kColourBlocks), value);
  };
  for (u32 n = 1; n < kColourTableBlocks; ++n) put_directory_words(blocks.subspan(256 * n, 256));
  zero_page_word(kZeroPage + 4 * kMoveAnimation, kFighterEntry);
  zero_page_word(kZeroPage + 4 * kFlightAnimation, kFighterEntry);
  zero_page_word(kSpriteBankWordA, kDisplayBanks);
  zero_page_word(kSpriteBankWordB, kDisplayBanks + display_chain_b_offset());
  const std::vector<u8> banks = display_banks();
  std::copy(banks.begin(), banks.end(), blocks.begin() + (kDisplayBanks - kColourBlocks));
  write_object_images(blocks, kDisplayBanks + static_cast<u32>(banks.size()));
}

void put_directory_words(std::span<u8> table) {
  write_le<u32>(table.data(), kFighterEntry);
  write_le<u32>(table.data() + 4, kFighterEntry);
}

void write_fight_disk(std::vector<u8>& disk) {
  put_sectors(disk, kCharacterBlockLba, character_block());
  put_sectors(disk, kBackgroundLba, background_package());
  write_scene_disk(disk);
  write_mode5_disk(disk);
}

u16 background_colour(u32 y) {
  if (y < kHorizonRow) return static_cast<u16>(24 << 10 | (8 + y / 10) << 5 | 4);  // the sky, lighter downwards
  return static_cast<u16>(4 << 10 | 10 << 5 | 14);                                 // the ground
}

std::array<u8, 8> animation_entry(u32 script, u8 param, u8 usage, u8 flags, u8 last) {
  std::array<u8, 8> e{};
  write_le<u32>(e.data(), script);
  e[4] = param;
  e[5] = usage;
  e[6] = flags;
  e[7] = last;
  return e;
}

}  // namespace vt::synthetic
