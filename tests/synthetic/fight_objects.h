// The synthetic set's fight objects, started from the move list of a crouching fighter (the stick
// held down): button 0 throws (two projectiles, a hit spark, a follower and an object at the
// other fighter), button 1 strikes three times for a combo, button 2 lobs a bomb. Here are the
// moves' and objects' scripts, the handlers that fighter_state_table gives the objects' types, and
// the tables that their flight, contacts, bursts, particles and the combo's bonus read.
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The throw's entry of the character's animation list, and the projectile's (the entry that the
// projectile's set-up starts from the owner character's list).
inline constexpr u8 kThrowMove = 5;
inline constexpr u8 kProjectileEntry = 6;

// The strikes: button 1 with the stick down, three blows of descriptor kComboDescriptor, whose
// reaction kComboReaction keeps the fighter hit in its combo state (flag bit 4) long enough for
// all three to count; when it ends, the striker's combo of 3 is paid kComboBonus points.
inline constexpr u8 kComboMove = 7;
inline constexpr u8 kComboDescriptor = 2;
inline constexpr u8 kComboReaction = 3;
inline constexpr u8 kComboHits = 3;
inline constexpr u16 kComboBonus = 300;

// The lob: button 2 with the stick down, a bomb of class kTrailClass (a trail of drifting
// particles) that falls, bounces on the ground and bursts by itself when its fuse (kBombFuse,
// counted down on the frames it is seen) runs out.
inline constexpr u8 kLobMove = 8;
inline constexpr u8 kBombEntry = 9;
inline constexpr u8 kBombFuse = 40;
inline constexpr u8 kTrailClass = 10;

// The throw: the first projectile at once, slow, the second one kSecondShotFrames later and fast,
// so that it catches the first and the two burst where they meet. Speeds in the push's units.
inline constexpr u32 kSlowShotSpeed = 16 * 32;
inline constexpr u32 kFastShotSpeed = 16 * 96;
inline constexpr u8 kSecondShotFrames = 30;
// The sound that a projectile's end plays (its impact table entry), and the two that a contact
// between projectiles sends.
inline constexpr u16 kImpactSound = 840;
inline constexpr u16 kContactSound = 508;
// The hit spark's burst: kSparkObjects objects of type 17 around the thrower.
inline constexpr u8 kSparkObjects = 3;

// What the fight's data takes from this writer.
struct FightObjects {
  u32 crouch_list;  // the move list of a fighter with the stick down: the throw, strikes and lob
  // Entries of the character's animation list that the objects replace: index and AnimationEntry.
  std::vector<std::pair<u8, std::array<u8, 8>>> entries;
  // Entries of the character's reaction list that they replace.
  std::vector<std::pair<u8, std::array<u8, 8>>> reactions;
};

// Writes the objects' scripts, command handlers, state-table entries and tables into the image.
FightObjects write_fight_objects(ProgramImage& image);

// The projectiles' colour byte: they are drawn in the additive mode with colour table
// kProjectileColour of its directory, and their particles in colour block kProjectileColour & 127.
inline constexpr u8 kProjectileColour = 0x85;
// The objects' images, put at guest address `at` of `blocks` (a free stretch of the colour blocks
// that start-up loads): the particles' (found through the effect drawing's directory word), solid
// blocks of colour kParticleColour for the bursts and run-coded ones of colour kGlowIndex for the
// drift, and the projectile's frames (under animation id kProjectileAnimation of the fighters'
// directory), run-coded blocks of colour kGlowIndex.
inline constexpr u8 kParticleColour = 36;
inline constexpr u8 kGlowIndex = 31;
inline constexpr u8 kProjectileAnimation = 101;
void write_object_images(std::span<u8> blocks, u32 at);

}  // namespace vt::synthetic
