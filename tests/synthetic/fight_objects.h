// The synthetic set's fight objects, started from the move list of a crouching fighter (the stick
// held down): button 0 throws (two projectiles, a hit spark, a follower and an object at the
// other fighter), button 1 strikes three times for a combo, button 2 lobs a bomb, button 3 starts
// the parade of the smaller objects, button 4 conjures an orbiting object and circling effects,
// button 5 wards. Here are the moves' and objects' scripts, the handlers that fighter_state_table
// gives the objects' types, and the tables that their flight, circling, contacts, bursts,
// particles and the combo's bonus read.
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

// The conjuring: button 4 with the stick down (key X for player 1). It makes an orb of class
// kDescendingClass at the fighter, kOrbRise whole units up, that for kOrbDescentFrames frames
// sinks towards kOrbCruise whole units at 1.25 times its size and then turns into class
// kOrbitingClass: it hovers at kOrbHover above the ground and circles its owner at a radius that
// eases towards kOrbRadius, kOrbStep of phase a frame (its high byte the angle), under the class's
// fixed script, which after kOrbCircleFrames hands it to the script-driven objects' handler
// (type kTypeScriptedObject), whose script's end frees it. The same move asks for
// kCirclingAsked circling effects (five are given), then keeps kCirclingKept of them.
inline constexpr u8 kConjureMove = 10;
inline constexpr u8 kOrbEntry = 12;
inline constexpr u32 kConjureKey = 27;
inline constexpr u8 kDescendingClass = 21, kOrbitingClass = 20;
inline constexpr u8 kOrbRise = 80;
inline constexpr u8 kOrbCruise = 32;
inline constexpr u8 kOrbDescentFrames = 96;
inline constexpr u16 kOrbRadius = 40 << 8;
inline constexpr u16 kOrbStep = 6 << 8;
inline constexpr u16 kOrbHover = 48 << 8;
inline constexpr u32 kOrbCircleFrames = 120;
inline constexpr u8 kTypeScriptedObject = 21;
inline constexpr u32 kCirclingAsked = 6, kCirclingKept = 2;
// The ward: button 5 with the stick down (key C). It makes the other fighter absorb hits, then
// strikes it kWardStrikes times with descriptor kWardDescriptor, which can be absorbed: each of
// the first five hits absorbed gives that fighter one more circling effect, the sixth none.
inline constexpr u8 kWardMove = 13;
inline constexpr u32 kWardKey = 6;
inline constexpr u8 kWardDescriptor = 3;
inline constexpr u32 kWardStrikes = 6;
// The circling effects' images are solid blocks of this entry of the colour block they are drawn
// in: their record's colour block, or block 37 while it has five of them.
inline constexpr u8 kCirclingColour = 60;

// The parade: button 3 with the stick down (key Z for player 1). For kPuffFrames frames the
// fighter's timed spawner makes a puff (type kTypePuff, animation kPuffAnimation of
// animation_table) every kPuffPeriod frames, which rises and stretches, mirrored by its
// script. The move also throws a seeker (entry kSeekerEntry, class 22), whose attack strikes the
// other fighter a few frames later: the strong impact spawns a falling object (type 17) where it
// is and sends the seeker circling its owner. And it spawns followers whose scripts turn them at
// once into objects of other types: a display object (kTypeShown) of the orb's image in the
// grey ramp (colour byte 255), mirrored and widened kShownWidening / 16 times; one whose frame is
// its screen column (kTypeColumn), at the other fighter, mirrored and widened kColumnWidening / 16
// times; one that sweeps through the draw order (kTypeSweeping) and ends, mirrored, widened
// kSweepWidening / 16 times and squashed to half its height; three display objects of the comb's
// image (kCombAnimation, kCombTeeth teeth of kCombTooth pixels of colour kCombColour with gaps as
// wide) clipped to the window [kCombClipLeft, kCombClipRight) of the screen, two widened 1.5
// times (one as stored, one mirrored) and one at 1.0; a sliding object (kTypeSliding) whose
// lasting push is negative, so that its handler turns it round and it slides back along the
// fighters' direction until it lands; and one held on the ground (kTypeHeld), which marks its
// thrower with its link and partner pair kPartnerPair: the stick held away from the other fighter
// then starts the partner move kPartnerMove. The display objects take draw positions 1 to 5 (their
// kRecOwner) and stay to the round's end.
inline constexpr u8 kParadeMove = 14, kSeekerEntry = 15;
inline constexpr u8 kPartnerPair = 5, kPartnerMove = 1;
inline constexpr u32 kParadeKey = 29;
inline constexpr u8 kTypeShown = 22, kTypeColumn = 23, kTypeSweeping = 24, kTypeSliding = 25, kTypePuff = 26,
                    kTypeHeld = 27;
inline constexpr u8 kPuffFrames = 36, kPuffPeriod = 3;
inline constexpr u8 kPuffAnimation = 3;
inline constexpr u8 kShownWidening = 0x24, kColumnWidening = 0x34, kSweepWidening = 0x44;  // high bytes of 4.12 scales
inline constexpr u8 kCombAnimation = 103;
inline constexpr u8 kCombTeeth = 5, kCombTooth = 4, kCombRows = 10;
inline constexpr u8 kCombColour = 56;
inline constexpr u8 kCombClipLeft = 104, kCombClipRight = 130;
// The grey ramp's colour of colour index i (1 to 127): 0x4210, one step of 0x0421 for every
// multiple of 8 in [129 - i, 127].
constexpr u16 grey_ramp_colour(u32 index) { return static_cast<u16>(0x4210 + 0x0421 * ((index - 1) / 8)); }

// What the fight's data takes from this writer.
struct FightObjects {
  u32 crouch_list;  // the move list of a fighter with the stick down: the throw, strikes and lob
  // Entries of the character's animation list that the objects replace: index and AnimationEntry.
  std::vector<std::pair<u8, std::array<u8, 8>>> entries;
  // Entries of the character's reaction list that they replace.
  std::vector<std::pair<u8, std::array<u8, 8>>> reactions;
  // The object types whose handlers run a script, each with the default-script list that the
  // interpreter's restart reads for it.
  std::vector<std::pair<u8, u32>> default_lists;
};

// Writes the objects' scripts, command handlers, state-table entries and tables into the image.
FightObjects write_fight_objects(ProgramImage& image);

// The projectiles' colour byte: they are drawn in the additive mode with colour table
// kProjectileColour of its directory, and their particles in colour block kProjectileColour & 127.
inline constexpr u8 kProjectileColour = 0x85;
// The objects' images, put at guest address `at` of `blocks` (a free stretch of the colour blocks
// that start-up loads): the particles' (found through the effect drawing's directory word), solid
// blocks of colour kParticleColour for the bursts and run-coded ones of colour kGlowIndex for the
// drift, the projectile's frames (under animation id kProjectileAnimation of the fighters'
// directory), run-coded blocks of colour kGlowIndex, and the start of the circling effects' image
// chain.
inline constexpr u8 kParticleColour = 36;
inline constexpr u8 kGlowIndex = 31;
inline constexpr u8 kProjectileAnimation = 101;
// The orb's frames (animation id kOrbAnimation), plain blocks of colour kOrbColour of the colour
// block it is drawn in (its owner's).
inline constexpr u8 kOrbAnimation = 102;
inline constexpr u8 kOrbColour = 52;
void write_object_images(std::span<u8> blocks, u32 at);
// The circling effects' frames, solid blocks of kCirclingColour: the entry of the image chain that
// their drawing looks for. The chain starts at a character block (the zero page's chain word names
// player 1's, and so does the block word of character 2 when that character is loaded), which
// carries this entry behind the fighter's.
std::vector<u8> circling_effect_entry();

}  // namespace vt::synthetic
