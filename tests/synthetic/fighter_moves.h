// The fighter's moves on buttons 1 to 3, for a player only (the computer's presses end them at
// once): the feint, whose script writes fields of both fighters, sends the script sounds, marks
// and cues the other fighter and borrows its identity, which queues the rest; the finisher, which
// places the fighter next to the other, darkens the background, awards the bonus, starts
// animation-table entries, flies the other fighter and ends the round; and the rest, which gives
// a borrowed identity back with the standing move, or else hands the fighter to its default
// script.
#pragma once

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// Move entries of the character's animation list and the buttons (bits of the player's input
// word) that start them.
inline constexpr u8 kFeintMove = 2, kFinisherMove = 3, kRestMove = 4;
inline constexpr u8 kFeintButton = 0x02, kFinisherButton = 0x04, kRestButton = 0x08;
// The keys of those buttons for player 1 (SDL scancodes of the front-end's mapping): S, D, Z.
inline constexpr u32 kFeintKey = 22, kFinisherKey = 7, kRestKey = 29;

// The feint's sounds, in the order the board takes them: a plain command, the held-off command,
// the block-start pair (kBlockSound + 4000 while no block runs, then kBlockSound), a sound of the
// strike group for player 1 and for player 2, and the other fighter's hit group for player 2.
inline constexpr u16 kFeintSound = 731, kHeldOffSound = 732, kBlockSound = 733;

// What the feint writes: its own hit parameter, the other fighter's, the shake that the
// background's start line follows, the proximity mark's operand, the cue number and the column of
// the identity table whose byte the borrowed identity takes: the move it queues, the rest, which
// gives the fighter's own identity back and starts the standing move.
inline constexpr u8 kFeintHitParameter = 30, kOtherHitParameter = 20;
inline constexpr u8 kShakeSelector = 9;
inline constexpr s8 kShakeLines = 6;  // the start line goes +6, -6, +6, -6, then back to 0
inline constexpr u8 kMarkOperand = 0x21;
inline constexpr u8 kFeintCue = 12;
inline constexpr u8 kIdentityColumn = 5;
// The frames the feint shows: its opening frame, then the hold in which its fields stand.
inline constexpr u8 kFeintHoldFrames = 20;

// The finisher: the distance it keeps from the other fighter (the placing operand plus the
// character's contact width), the background's darkening, and the data words of the
// animation-table entries it starts for itself and for the other fighter (without a length, so
// nothing streams).
inline constexpr s8 kFinisherDistance = 40;
inline constexpr u8 kFinisherFade = 16;
inline constexpr u32 kOwnTableData = 0x4242, kOtherTableData = 0x4343;
inline constexpr u8 kFinisherHoldFrames = 30;

struct FighterMoves {
  u32 feint, feint_hold, finisher, rest;
};

// Puts `handler` at command `number` of anim_command_table. A number taken by another writer for
// another handler would silently change its scripts: the word must be free or already `handler`.
void claim_command(ProgramImage& image, u8 number, u32 handler);

// Writes the moves' scripts, their commands' handlers in anim_command_table and the tables they
// read; `stand` is the default script.
FighterMoves write_fighter_moves(ProgramImage& image);

}  // namespace vt::synthetic
