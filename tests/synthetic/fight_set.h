// The synthetic set's fight: the fighters' tables, move lists and animation scripts in the
// program image, their character blocks on the disk, and the data of the fight's displays.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// Positions are whole pixels times 256. The fighters start at kFighterStartX; the arena keeps
// them between kArenaLeft and kArenaRight, and the view stays centred on pixel kScreenCentre.
inline constexpr std::array<u32, 2> kFighterStartX = {120 << 8, 200 << 8};
inline constexpr u32 kArenaLeft = 16 << 8;
inline constexpr u32 kArenaRight = 304 << 8;
inline constexpr u32 kScreenCentre = 160;

// Every selection plays this character, in colour block kFighterColourBlock + its column.
inline constexpr u8 kFightCharacter = 1;
inline constexpr u8 kFighterColourBlock = 2;

// The frames of the fighter's animation entry.
inline constexpr u8 kFrameStand = 1;   // and 2
inline constexpr u8 kFrameWalk = 3;    // 3 to 6
inline constexpr u8 kFrameAttack = 7;  // 7 to 9, the blow 8
inline constexpr u8 kFrameHit = 10;
inline constexpr u8 kFrameFall = 11;   // and 12
inline constexpr u8 kFrameDizzy = 13;  // and 14
inline constexpr u8 kFighterFrames = 14;
// The standing frames' edge codes: bands of four stored rows (counted from the bottom row) whose
// run blends the pixel after it (codes 1 and 3, the trailing code) or before it (code 2, the
// leading code) in drawing order with the page, through pixel_op_table's operator of the code.
struct EdgeBand {
  u32 first_row;
  u8 leading;
  u8 trailing;
};
inline constexpr std::array<EdgeBand, 3> kStandEdgeBands = {{{56, 0, 1}, {48, 2, 0}, {40, 0, 3}}};
inline constexpr u32 kEdgeBandRows = 4;

// The move that button 0 starts (its entry of the character's animation list) and the animation
// id that the moves and reactions name.
inline constexpr u8 kAttackMove = 1;
inline constexpr u8 kMoveAnimation = 100;
// The reaction of a fall without vitality.
inline constexpr u8 kFallReaction = 2;
// Walking speed, in the units of the movement record: about two pixels a frame at the fight's
// speed factor.
inline constexpr u16 kWalkSpeed = 320;
// The sound of the attack's wind-up (plus 2000 for the second player).
inline constexpr u16 kAttackSound = 700;
// The attack's four corners {x, y} as the registration command takes them.
inline constexpr std::array<u8, 8> kAttackCorners = {10, 0, 50, 0xe0, 90, 0, 50, 0x20};

// The attack's hit descriptor: the reaction it starts, its damage, and the sound groups played for
// the fighter hit and for the attacker, each a group of one sound (plus 2000 for player 2).
inline constexpr u8 kHitReaction = 1;
inline constexpr u8 kHitDamage = 40;
inline constexpr u8 kHitSoundGroup = 1;
inline constexpr u8 kStrikeSoundGroup = 2;
inline constexpr u16 kHitSound = 810;
inline constexpr u16 kStrikeSound = 820;
// Half the fighters' width for their contact, in pixels.
inline constexpr u8 kContactWidth = 16;

// The colour indexes of the fighter's frames.
inline constexpr u8 kFighterColour = 31;
inline constexpr u8 kHitColour = 20;
inline constexpr u8 kDizzyColour = 12;

// The fighters' animation directory. The image lookup of a fight takes the entry of animation id
// j from the word at 4 j of a directory whose address display_pass_table holds; nothing writes
// that table, so the directory is the zero page: ids 0 and 1 (standing, and the walk that the
// move state selects) are the first two words of whatever colour table is active, and id
// kMoveAnimation lies in colour block 0. All of them name the one entry of the character block
// that player 1's character loads.
inline constexpr u32 kFighterEntry = 0x880b1400;
// The animation id that the flight at a round's end gives the fighter it flies; its directory
// word lies in colour block 1, among colours that no picture of the set uses.
inline constexpr u8 kFlightAnimation = 180;

// Puts directory words 0 and 1 over the first four colours of a colour table: every colour table
// of the set carries them.
void put_directory_words(std::span<u8> table);

// The fight displays' sprite banks (chains A and B), kept with the colour blocks from block 128 on,
// and the colour indexes of their images in colour block 74, which the displays load.
inline constexpr u32 kColourTableBlocks = 128;
inline constexpr u32 kDisplayBanks = 0x88090100 + 256 * kColourTableBlocks;
inline constexpr u8 kDigitColour = 40;  // digit d in colour 40 + d
inline constexpr u8 kBrightDisplayColour = 31;

// The arena's background on the disk, which the per-fight set-up loads in every game mode: a still
// picture of a sky above the ground from kHorizonRow on, in background_colour() of the row.
inline constexpr u32 kBackgroundLba = 7000;
inline constexpr u32 kHorizonRow = 150;
u16 background_colour(u32 row);
u32 background_package_sectors();

// The character block on the disk that the per-fight set-up loads for every character.
inline constexpr u32 kCharacterBlockLba = 6000;
u32 character_block_sectors();

// Where the fight is played: the game mode 1 arena with its picture background, or arena 6 of
// game mode 6, the 3D scene (scene_set.h).
enum class Arena { kPicture, kScene };

// Where the 3D arena's fall puts its knock-out command: behind a frame pair of its own, which the
// command shows again while it waits for a round end under way, or, as the set once had it and
// only a test asks for, right behind the landing check. There a second knock-out during a round
// end backs up onto the check's last two operand bytes, reads them as a frame pair of no time and
// meets the knock-out again: the game loops inside one frame for ever.
enum class SceneFall { kFramePairBeforeKnockOut, kLandingCheckBeforeKnockOut };

// A stretch of guest addresses [begin, end).
struct GuestRange {
  u32 begin;
  u32 end;
};

// Writes the fight's tables into the program image; returns the stretch its placed data took
// (scripts, move and reaction lists, decision programs, the hit resolution's tables).
GuestRange write_fight_data(ProgramImage& image, Arena arena = Arena::kPicture,
                            SceneFall fall = SceneFall::kFramePairBeforeKnockOut);
// Writes the fight's words into the colour blocks that start-up loads to the zero page.
void write_fight_colour_blocks(std::span<u8> blocks);
// Writes the fight's disk areas.
void write_fight_disk(std::vector<u8>& disk);
// An animation entry of a move or reaction list: script, parameter byte (+28 and the animation id
// +52), move-usage index, flags (+44) and the last parameter.
std::array<u8, 8> animation_entry(u32 script, u8 param, u8 usage, u8 flags, u8 last);

}  // namespace vt::synthetic
