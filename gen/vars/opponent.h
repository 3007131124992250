// Guest variables of the computer opponent's decision programs and the game modes' set-up.
#pragma once

#include "gen/vars/kernel.h"
#include "runtime/runtime.h"

namespace vt::gen {

// ---- Fight set-up: mode tables, character blocks, object placement, fighter streams -------
// Set-up tables of the game data in the code segment.
inline constexpr u32 kCharacterBlockTable = 0x8800d86c;  // 12-byte CharacterBlockEntry {u32 block, u32 sectors, u32 data offset}
inline constexpr u32 kModeSetupTable = 0x8800e22c;  // 16-byte ModeSetupEntry {u32 destination, u32 block, u32 sectors, u8}
inline constexpr u32 kModeBlockTable = 0x8800e37c;  // 8-byte ModeBlockEntry {u32 block, u32 sectors in the low half}
inline constexpr u32 kStreamOffsetTable = 0x8800e740;  // u32 per character: its stream area in its block
inline constexpr u32 kModeObjectLists = 0x8800e848;  // u32 per mode: its ModeObjectList
// ModeObjectList: u32, u32 count, then 20-byte entries {u8 type (bit 7 mirror), u8 +140 value,
// u8 +84 value, u8 +86 value, s32 x, s32 y, s32 +12 value, u32}.
inline constexpr u32 kModeObjectEntrySize = 20;
// Load destinations: the character_blocks, then the shared stream areas and the mode's block.
inline constexpr u32 kCharacterBlock1 = 0x880b1400;  // player 1's character block
inline constexpr u32 kCharacterBlock2 = 0x88331000;  // player 2's, when it is another character
inline constexpr u32 kSharedStreamArea1 = 0x88338000;  // stream areas when both play one character
inline constexpr u32 kSharedStreamArea2 = 0x88460000;
inline constexpr u32 kModeArea = 0x887f0000;  // the mode's block
// State.
inline constexpr u32 kPendingDiskLoad = 0x88087b28;  // u32 next block, u32 destination, u32 sectors left
inline constexpr u32 kFightSetupByte = 0x880884e4;  // u8: fight_state_block +0
inline constexpr u32 kModeBlockByte = 0x8808623b;  // u8: the low byte of the mode block's sector word
inline constexpr u32 kComputerSignal = 0x8808623c;  // u8 of game_flag_bytes: set by the driver, read by the shell
inline constexpr u32 kModeAreaWord = 0x8809013c;  // u32 of zero_page: mode_area, for modes with more objects

inline constexpr u32 kBridgeNodes = 0x88087b80;  // 50 nodes of 48 bytes (f32 fields): mode 5's rope bridge
inline constexpr u32 kChainNodes = kBridgeNodes;  // the same nodes, as the fight's physics names them
inline constexpr u32 kBridgeNodeSize = 48;
inline constexpr u32 kBridgeNodeCount = 50;
inline constexpr u32 kBridgeFirstMoving = 5;  // nodes 5 to 44 move; 0 to 4 and 45 to 49 are the fixed ends
inline constexpr u32 kBridgeMovingCount = 40;
// BridgeNode fields (f32).
inline constexpr u32 kNodeX = 0;
inline constexpr u32 kNodeY = 4;  // also the fighters' ground level
inline constexpr u32 kNodeVx = 8;
inline constexpr u32 kNodeVy = 12;
inline constexpr u32 kNodeMass = 16;
inline constexpr u32 kNodeSavedX = 20;  // position at the start of a pass
inline constexpr u32 kNodeSavedY = 24;
inline constexpr u32 kNodeRestLength = 28;
inline constexpr u32 kNodeStiffness = 32;
inline constexpr u32 kNodeUnit = 36;  // 1.0 after the set-up
inline constexpr u32 kNodeForce = 40;  // external force, written by the fighter code, consumed per frame
inline constexpr u32 kNodeInitialY = 44;
inline constexpr u32 kBridgeVertices = 0x880885bc;  // 40 x {f32 x, f32 y, f32 1.0}: the bridge drawn
inline constexpr u32 kBridgeVertexSize = 12;
// fighter_float_constants (game data): the bridge's.
inline constexpr u32 kFighterFloatConstants = 0x880354a0;  // f32[23]
inline constexpr u32 kBridgeEndHeights = kFighterFloatConstants;  // f32[5]: y of nodes 4 - i and 45 + i, the first of the constants
inline constexpr u32 kBridgeFirstX = 0x880354b4;  // f32: x of node 5
inline constexpr u32 kBridgeSpacing = 0x880354b8;  // f32: x from node to node
inline constexpr u32 kBridgeSagReach = 0x880354bc;  // f32: reach of a standing fighter's sag
inline constexpr u32 kBridgeRestLength = 0x880354c0;  // f32
inline constexpr u32 kBridgeTimeStep = 0x880354d0;  // f32
inline constexpr u32 kBridgeMass = 0x880354d4;  // f32
inline constexpr u32 kBridgeDamping = 0x880354e8;  // f32: fraction of the velocity lost per pass
inline constexpr u32 kBridgeStiffness = 0x880354ec;  // f32
inline constexpr u32 kBridgeDropHigh = 0x880354f0;  // f32: minus the next float, the y step between moving nodes
inline constexpr u32 kBridgeDropLow = 0x880354f4;  // f32

// ---- Fight set-up: view parameters and the arc flight ------------------------------------
inline constexpr u32 kViewRecord = 0x88088580;  // u32[15]: view_record, the view transform's a0
inline constexpr u32 kViewRecordWords = 15;
inline constexpr u32 kMode5ViewRecord = 0x88035464;  // u32[15] (game data): view_record of game mode 5
inline constexpr u32 kFrontRecord = 0x880884f1;  // u8 of fight_state_block: the record the arc flight shows in front
inline constexpr u32 kChanceTable = 0x8808a588;  // u8[64] notice chances by move-usage index, then u8[64] notice values
inline constexpr u32 kMoveUsageTable = kChanceTable;  // the same 128 bytes, as the move notice names them
inline constexpr u32 kCueOddsTable = kChanceTable;  // the first 64 bytes, as the script's cues name them: the chance of passing a cue on
inline constexpr u32 kCueValueTable = kChanceTable + 64;  // u8[64]: the second 64 bytes, the value a cue passes on

// ---- Computer opponent ----------------------------------------------------------------------
// Tables of the decision programs in the code segment (game data).
inline constexpr u32 kOpcodeStartTable = 0x8800f634;  // u32 per opcode: start handler
inline constexpr u32 kOpcodeContinueTable = 0x8800f6d0;  // u32 per opcode: continue handler (entry 0 is start entry 39)
inline constexpr u32 kButtonChoiceTable = 0x8800f914;  // u8[24]: button bits of the hold builder's choice
inline constexpr u32 kAutoReactionRanges = 0x88010054;  // u8[4] per character: ranges of the automatic reaction
inline constexpr u32 kCloseRangePairs = 0x8801059a;  // u8[2] per character: +191 value, range of hold_close_in
// Character tables of the game data.
inline constexpr u32 kReactionListTable = 0x88033d9c;  // u32 per character: its reaction lists by code
inline constexpr u32 kCloseInBias = 0x88033e8b;  // u8 per character: added to the close-in distance
inline constexpr u32 kCharacterByteTables = kCloseInBias;  // the first of the per-character byte tables the computer opponent reads
inline constexpr u32 kCharacterReach = 0x88033eac;  // u8 per character: its reach (opponent_reach_byte)
inline constexpr u32 kCloseInChance = 0x88033eee;  // u8 per character: chance of staying close
inline constexpr u32 kCloseCodeChance = 0x88033efa;  // u8 per character: bit 0 ground exception, bits 1..7 chance of code 2
inline constexpr u32 kMarkMoveByte = 0x88033f06;  // u8 per character: +191 value of the random mark
inline constexpr u32 kFixedReactionProgram = 0x88034f34;  // the decision program of reaction code 40
// State.
inline constexpr u32 kReactionTakenFlag = 0x88087b78;  // u8: a reaction was started by an instruction this run;
//   the hit resolution keeps the word here: the fighter a hit counts for
inline constexpr u32 kOpponentReachByte = 0x88088518;  // u8: the other character's reach
inline constexpr u32 kOpponentStateBlocks = 0x88089cc8;  // 32 bytes per player
inline constexpr u32 kOpponentStateSize = 32;
inline constexpr u32 kThreatRing = 0x88089d08;  // u8[128] per player, 128 bytes apart
inline constexpr u32 kFlagsRing = kThreatRing + 256;  // u8[128] per player, 128 bytes apart: the flags of each run
inline constexpr u32 kFlagsRingOffset = 256;  // flags_ring = threat_ring + 256
inline constexpr u32 kRingMask = 0x7f;
inline constexpr u32 kReactionStats = kFightFocusRecord;  // the same address: {s8 score, u8 uses << 4 | hold-off}[16] per code at +32 code
inline constexpr u32 kReactionStatsFirst = 0x88089f38;  // the pairs of code 1, where the decay starts
inline constexpr u32 kReactionStatsPairs = 800;  // codes 1 to 50
inline constexpr u32 kDelayedThreat = 0x88089f24;  // u8: the threat entry eight runs older; the hit
//   resolution sets it to 1 for a hit in the air (cleared with the next byte)
inline constexpr u32 kReactionWatchPointer = 0x8808a580;  // u32: pair of the last adaptive choice, 0 none
inline constexpr u32 kReactionWatchTimer = 0x8808a584;  // u8: runs left to credit it
inline constexpr u32 kStatsDecayCounter = 0x8808a586;  // u16: runs past the early exits

// opponent_state_blocks fields.
inline constexpr u32 kStateProgramPointer = 0;  // u32: the instruction run or resumed, 0 none
inline constexpr u32 kStateCurrentOpcode = 4;  // u8 (the word +4 clears +4 to +7)
inline constexpr u32 kStateContinueFrames = 5;  // u8: frames the current instruction still lasts
inline constexpr u32 kStateHoldInput = 8;  // u32: held buttons low half, newly pressed high half
inline constexpr u32 kStateHoldPressedLow = 10;  // u8: low byte of the newly pressed half
inline constexpr u32 kStateReactionRange = 12;  // u8 (the word +12 clears +12 to +15)
inline constexpr u32 kStateReactionCode = 13;  // u8: code of hold_react, 0 none, 5 automatic
inline constexpr u32 kStateParameter = 14;  // u8: parameter of the current action
inline constexpr u32 kStateFlagsHistory = 16;  // u32: own +44 of the last four runs, newest low
inline constexpr u32 kStateNearCount = 20;  // u8 (the word +20 clears +20 to +23)
inline constexpr u32 kStateWatchCount = 21;  // u8: frame counter of hold_watch_other
inline constexpr u32 kStateMoveA = 22;  // u8: moves of wait_while_move
inline constexpr u32 kStateMoveB = 23;  // u8
inline constexpr u32 kStateRunningCode = 24;  // u16 store: running_reaction_code, clears +25
inline constexpr u32 kStateMarkCount = 25;  // u8: waiting count of mark_on_move
inline constexpr u32 kStateSelectedCode = 26;  // u8: selected_reaction_code


}  // namespace vt::gen
