// Guest variables of the game shell: its main program, mode sequences, screens and their per-player blocks.
#pragma once

#include "gen/vars/kernel.h"
#include "gen/vars/script.h"
#include "runtime/runtime.h"

namespace vt::gen {

// The two per-player blocks of shell_state, 0x68 bytes each; per-player routines take one in t9.
inline constexpr u32 kPlayerShellBlocks = 0x8808f2e0;  // player 1's block
inline constexpr u32 kShellPlayerBlocks = kPlayerShellBlocks;  // the same two blocks
inline constexpr u32 kPlayer2ShellBlock = 0x8808f348;  // player 2's block
inline constexpr u32 kPlayerShellBlockSize = 0x68;
// Fields of a block, as offsets from its start.
inline constexpr u32 kInputRegister = 0x1c;  // u32: address of the player's input register
inline constexpr u32 kOtherPlayerBlock = 0x20;  // u32
inline constexpr u32 kStreamBuffer = 0x24;  // u32: the player's picture buffer
inline constexpr u32 kStreamPageOffset = 0x28;  // u32, read as s16
inline constexpr u32 kPanelCursor = 0x2c;  // u32: address of the player's panel cursor record
inline constexpr u32 kStartPressed = 0x30;  // s16: 1 when start was newly pressed this frame
inline constexpr u32 kButtonPressed = 0x32;  // s16: 1 when start or an attack button was newly pressed
inline constexpr u32 kPlayerChoice = 0x34;  // s16
inline constexpr u32 kChoiceFixed = 0x36;  // s16: 0 choosing, 1 chosen, 2 panel gone
inline constexpr u32 kLeavingPanelX = 0x3e;  // s16
inline constexpr u32 kPanelSideX = 0x44;  // s16
inline constexpr u32 kShellPlayerJoined = 0x46;  // s16: 1 while the player takes part
inline constexpr u32 kPixelStep = 0x4c;  // s16
inline constexpr u32 kPanelSpan = 0x4e;  // s16
inline constexpr u32 kPanelX = 0x50;  // s16: centre x of the player's half of the screen
inline constexpr u32 kAnimStep = 0x52;  // s16
inline constexpr u32 kStickButtonCode = 0x55;  // u8: lowest held button with up or down, +6 for down
inline constexpr u32 kColourPairIndex = 0x5d;  // s8
inline constexpr u32 kInitialPanelX = 0x4a;  // s16: the panel's x as first set up; nothing here reads it

// Selection screen.
inline constexpr u32 kShellSequenceByte = 0x8808625d;  // u8: 1 when both marks of combo pair 7 were set at the hand-over; non-zero: no bonus
//   indices kept in the match results, and the fast speed words for the fighters at the fight set-up
inline constexpr u32 kSelectionSkip = 0x8808f444;  // u8: 1 when the players skip the rest of the selection
inline constexpr u32 kColumnShown = 0x8808f445;  // u8: 1 while the opponent column is drawn this frame
inline constexpr u32 kSelectionDrawOff = 0x8808f3c2;  // u8: non-zero: the selection's centre draws nothing
inline constexpr u32 kPromptPhase = 0x8808f3fc;  // s32
inline constexpr u32 kJoinMessageTimers = 0x8808f3b8;  // s16[2]: left half, right half
inline constexpr u32 kJoinMessageTimer = kJoinMessageTimers;  // the same pair
inline constexpr u32 kCentreAnimFrame = 0x8808f3c8;  // s32
inline constexpr u32 kCentreAnimDelay = 0x8808f3d2;  // s16
inline constexpr u32 kColumnSlide = 0x8803d53a;  // s16

inline constexpr u32 kSelectTimer = 0x8808f2d0;  // s16: frames left for the choice
inline constexpr u32 kStreamPlaying = 0x8808f3c3;  // u8: non-zero: no selection backdrop
inline constexpr u32 kOpponentOrder = 0x8808f428;  // s8[11]: a permutation of 0..7, then 8, 9, 10
inline constexpr u32 kBackdropFrameCounter = 0x8808f5fc;  // s16: 0 idle, 1..19 in a pass
inline constexpr u32 kBackdropWait = 0x8808f5fe;  // s16: frames until the next pass
inline constexpr u32 kBackdropFlicker = 0x8808f600;  // s8: 0..63; below 3 shows picture 2
inline constexpr u32 kCountdownMark = 0x8808f604;  // u32: 0xffff once the countdown digit has run
inline constexpr u32 kBackdropPictures = 0x885a00d4;  // u32[5] in the shell picture: run-length pictures

// Input poll.
inline constexpr u32 kInputLockoutTimer = 0x8808f3d0;  // u8, read as s8: non-zero blanks the press flags
inline constexpr u32 kInputPreviousWord2 = 0x8808f434;  // u32: raw input word 2 of the last poll
inline constexpr u32 kInputPreviousWord1 = 0x8808f438;  // u32: raw input word 1 of the last poll
inline constexpr u32 kInputPreviousWords = kInputPreviousWord1;  // input_previous_words: word 1 here, word 2 at kInputPreviousWord2
inline constexpr u32 kStickReleasePairs = 0x8808f43c;  // u8[4][2] {released, held}: P1 down, P2 down, P1 up, P2 up

// Pages: the two framebuffer pages, 320 x 240 RGB555 pixels in 640-byte rows.
inline constexpr u32 kFramePage0 = 0x80030000;
inline constexpr u32 kFramePage1 = 0x80058000;
inline constexpr u32 kPageBytes = 153600;
inline constexpr u32 kPageFlipFlag = 0x8808f60c;  // u8, read as s8: 1 while page 1 is drawn
inline constexpr u32 kPageFlipCount = 0x8808f60e;  // s16: 0 to 50

inline constexpr u32 kShellRandomSeed = 0x8808f448;  // u32

// Input combinations: a u32 count, then entries of 12 bytes {u32, u32 flag address, u32 flag address}.
inline constexpr u32 kInputComboTable = 0x8803c244;
inline constexpr u32 kInputComboSequence = 0x8808f44c;  // u8
// combo_marks: 8 byte pairs {player 1, player 2} that the input combinations set.
inline constexpr u32 kComboMarks = 0x8808f44d;
// character_id_table: s8 per player_choice, the character id of the fight's control word.
inline constexpr u32 kCharacterIdTable = 0x88040e8e;

// Steering flags that survive a restart.
inline constexpr u32 kFirstRunFlag = 0x88040dcc;  // u8: 1 once the main program's one-time set-up has run
inline constexpr u32 kShellPictureOff = 0x8808f3ac;  // u32
inline constexpr u32 kSelectRequest = 0x8808f3c4;  // s16: 1: straight to the selection loop
inline constexpr u32 kDemoFightTimer = 0x8808f400;  // u32: frames left of a demonstration fight
inline constexpr u32 kPanelOpeningFlag = 0x8808f50c;  // u8: the one-player loop ran the long opening
inline constexpr u32 kPanelState = kPanelOpeningFlag;  // panel_state, 0x8808f50c..0x8808f56f, starts with this byte
inline constexpr u32 kAfterFightChoice = 0x8808f540;  // u32: 1 continue taken, 2 expired
inline constexpr u32 kShellPictureLoaded = 0x8808f5e3;  // u8
inline constexpr u32 kDemoPairIndex = 0x8808f5e4;  // u8
inline constexpr u32 kPlayerFightFlag = 0x8808f5e5;  // u8: a players' fight has just ended
inline constexpr u32 kAuditSaveMark = 0x8808f608;  // u32: kAuditRunningTime at the last periodic save
// The end of the shell's state that the main program's one-time set-up clears, from
// image_draw_state up.
inline constexpr u32 kShellStateEnd = 0x8808f630;

// Settings words the shell reads (words of the settings record).
inline constexpr u32 kFreePlay = 0x8803a150;  // u32: non-zero: starts cost nothing
inline constexpr u32 kStartCost = 0x8803a154;  // u32: credits a start costs
inline constexpr u32 kContinueCost = 0x8803a158;  // u32: credits a continue costs
inline constexpr u32 kVolumeSetting = 0x8803a160;  // u32: sound volume, 0 to 255
inline constexpr u32 kAuditThreshold = 0x8803a164;  // u32: audit-save threshold, units of 5000 games
// u32: which three-line notice of settings_word7_table the settings panel shows (0: none);
// non-zero also lets the counter line show its service decimal.
inline constexpr u32 kNoticeSetting = 0x8803a16c;
inline constexpr u32 kServiceAdjustDivisor = 0x8803a170;  // u32: divisor of the service units
inline constexpr u32 kServiceAdjustSwitch = 0x8803a1a4;  // u32: 0 divides the credit units down at a start
// Audit words the shell counts in (words of the audits record).
inline constexpr u32 kAuditOnePlayerGames = 0x8803a1c4;  // u32: fights lost to the computer and ladders completed
inline constexpr u32 kAuditTwoPlayerGames = 0x8803a1c8;  // u32
inline constexpr u32 kAuditOnePlayerOutcomes = 0x8803a1cc;  // u32: one-player panels that ended in a continue
inline constexpr u32 kAuditTwoPlayerOutcomes = 0x8803a1d0;  // u32: two-player panels that ended in an outcome
inline constexpr u32 kAuditPlayTime = 0x8803a1e8;  // u32: session_time_counter summed over games
inline constexpr u32 kAuditRunningTime = 0x8803a1ec;  // u32
inline constexpr u32 kAuditOnePlayerTime = 0x8803a1f0;  // u32
inline constexpr u32 kAuditTwoPlayerTime = 0x8803a1f4;  // u32
inline constexpr u32 kAuditFightsLeft = 0x8803a1f8;  // u32: players' fights ended from the fight frame
inline constexpr u32 kAuditThresholdSum = 0x8803a1fc;  // u32: the two game counts' sum at the last threshold save
inline constexpr u32 kAuditFreePlayCount = 0x8803a204;  // u32: games under free play
inline constexpr u32 kAuditLadders = 0x8803a208;  // u32: ladders completed
// Bytes of game_flag_bytes that the sequence screens read.
inline constexpr u32 kWinnerBannerFlag = kScreenEffectStage;  // u8, read as s8, the same byte: non-zero shows the winner banner, its level
inline constexpr u32 kBannerTopFlash = kScreenEffectExtra;  // u8, the same byte: non-zero flashes image 0 at the top
inline constexpr u32 kBannerBottomFlash = kEndBonusFlag;  // u8, the same byte: non-zero flashes image 6 at the bottom
inline constexpr u32 kItemListSelect = kRingParticleFlag;  // u8, the same byte: non-zero plays item list A, else B
// The volume screen's two lines.
inline constexpr u32 kVolumeTitleText = 0x88040e0d;  // string
inline constexpr u32 kVolumeHintText = 0x88040e1b;  // string

// Demonstration fights: a u8 count, then pairs of s8 character ids {player 1, player 2}.
inline constexpr u32 kDemoPairTable = 0x88040dd4;

// Screen buffers, in page layout (640-byte rows).
inline constexpr u32 kPictureStreamBuffer = 0x88100000;  // 153,600-byte frames; a step's streams 512 KiB apart
inline constexpr u32 kPlayer2StreamBuffer = 0x88200000;  // player 2's picture buffer (player 1's is the one above)
inline constexpr u32 kShellBackdrop = 0x883a0000;  // 0x30000 bytes
inline constexpr u32 kPageMasterCopy = kShellBackdrop;  // the same buffer: page_master_copy
inline constexpr u32 kStreamBackground = 0x883d0000;  // 0x30000 bytes
inline constexpr u32 kPageWorkCopy = kStreamBackground;  // the same buffer: page_work_copy
inline constexpr u32 kSavedScreen = 0x884a0000;  // one screen, 153,600 bytes
inline constexpr u32 kLowerScreenBank = 0x88580000;  // SpriteBank
// The shell picture: its leading words are the shell_picture_directory of absolute addresses.
inline constexpr u32 kShellPictureBuffer = 0x885a0000;
// image_set_pointers: the FontImageSets of image styles 0 to 3, then the set of images 42 and up.
inline constexpr u32 kImageSetPointers = 0x885a00b4;  // 5 x u32
// The page row from which the image blitter draws no more.
inline constexpr u32 kImageClipBottom = 0x8803bfac;  // s32
inline constexpr u32 kBlitClipBottom = kImageClipBottom;  // the same word: the blitter's bottom clip row

// Disk runs by entry number: 16-byte entries {u32 first LBA, u32 sectors, u32 leading offset
// words, u32}.
inline constexpr u32 kStreamDirectory = 0x8803d540;

// Step state of the sequence steps and their pages.
inline constexpr u32 kStatusLineCounter = 0x8803c204;  // s16: counter of the title loop's status line
inline constexpr u32 kStepListPosition = 0x8808f404;  // s16
inline constexpr u32 kSequenceOverlayMode = 0x8808f406;  // u8, read as s8: non-zero adds the badge
// The attract sequence's command lists: an s16 count just before the s16 entries.
inline constexpr u32 kAttractList0 = 0x8803daf8;
inline constexpr u32 kAttractList1 = 0x8803db38;
inline constexpr u32 kAttractPositionBytes = 0x8803db5b;  // s8 per list position: its frame style
inline constexpr u32 kAttractListSelect = 0x8808f407;  // u8: 0 list 0, else list 1
inline constexpr u32 kAttractListWrapped = 0x8808f408;  // u8
inline constexpr u32 kAttractSoundCounter = 0x8803cf38;  // s8: 0, 1, 2 in turn
inline constexpr u32 kSelectionNumber = 0x8808f40e;  // s16: the current selection
inline constexpr u32 kSelectionItems = 0x8803c488;  // s8 per selection: its item
// The counter line's text, 8 bytes inside the program image.
inline constexpr u32 kCounterLineText = 0x88023314;
inline constexpr u32 kCounterLineLabel = 0x8803c677;  // string
// Volume: the level wanted and the level last sent (0 stops sending), the ramp's phase and switch.
inline constexpr u32 kVolumeTarget = 0x8808f40c;  // s16
inline constexpr u32 kVolumeRampLevel = kVolumeTarget;  // the same halfword: the ramp's current level
inline constexpr u32 kVolumeSent = 0x8808f5e8;  // s16
inline constexpr u32 kVolumeRampSent = kVolumeSent;  // the same halfword: the level last sent, 0 stops the ramp
inline constexpr u32 kVolumeRampPhase = 0x8808f5e6;  // u16: 0 to 3
inline constexpr u32 kVolumeRampEnable = 0x8808f40b;  // u8
inline constexpr u32 kStepListWrapped = 0x8808f409;  // u8: set when a step list wraps; the player clears it
inline constexpr u32 kLowerClearRequest = 0x8808f40a;  // u8, read as s8
inline constexpr u32 kSavedRestoreOff = 0x8808f410;  // u8
// The picture player's words (kSequenceOverlayMode, kStepListWrapped, kSavedRestoreOff, these
// and kStepRect) are together its picture_player_state.
inline constexpr u32 kStepFrameIndex = 0x8808f412;  // s16
inline constexpr u32 kStepFrameTotal = 0x8808f414;  // s16
inline constexpr u32 kStepRect = 0x8808f56e;  // s16 x0, x1, y0, y1
inline constexpr u32 kStreamStateFlag = 0x8808f57c;  // u8
inline constexpr u32 kStreamMoreFlag = 0x8808f57d;  // u8
inline constexpr u32 kStepModeWord = 0x8808f584;  // u32
inline constexpr u32 kPagePrepMode = 0x8808f5d0;  // u8, read as s8: 0 copies stream_background, else clears
inline constexpr u32 kCueFrame = 0x8808f5d2;  // s16
inline constexpr u32 kStepRectOffset = 0x8808f578;  // u32: 640 y0 + 2 x0, the picture's byte offset in the page
inline constexpr u32 kStreamMoreCount = 0x8808f57e;  // u8: further stream blocks still to open
inline constexpr u32 kStreamAddress = 0x8808f580;  // u32: the stream block being played
inline constexpr u32 kStepParamWord = 0x8808f588;  // u32: the step's zoom record address, or 0
inline constexpr u32 kStepIndex = 0x8808f5c4;  // s16
inline constexpr u32 kCueTablePointer = 0x8808f5c8;  // u32: {s16 frame, s16 sound} entries, a negative frame ends them
inline constexpr u32 kStopwatchPeriod = 0x8808f5cc;  // u32, compared as s32: minimum Count ticks of a frame
inline constexpr u32 kStopwatchStart = 0x8808f5d4;  // u32: Count at the frame's start
// typer_state: the text typer's script and counters.
inline constexpr u32 kTyperState = 0x8808f5d8;  // u32: address of the typer script, 0 for none
inline constexpr u32 kStepScriptPointer = kTyperState;  // the same word: step_script_state starts with the address of the current typer_script
inline constexpr u32 kTyperRevealCount = 0x8808f5dc;  // s16: characters revealed of the line being typed
inline constexpr u32 kTyperLinesDone = 0x8808f5de;  // s16: completed lines
inline constexpr u32 kTyperPausing = 0x8808f5e0;  // u8: 1 while the typed line is complete and pausing
inline constexpr u32 kTyperCountdown = 0x8808f5e1;  // s8: frames
// Steps 87 to 96 take their script from kStepScriptTable while this byte is 0.
inline constexpr u32 kScriptTableOff = kAttractListSelect;  // u8, read as s8
// 28-byte entries {u16 flags, s16 first stream entry, u32 stopwatch period, u32 cue table,
// u32 typer script, u32 mode word, u32 rectangle index, u32 parameter word}.
inline constexpr u32 kSequenceStepTable = 0x8803dc10;
inline constexpr u32 kStepRectTable = 0x8803da74;  // 8-byte entries {s16 x0, y0, x1, y1}
inline constexpr u32 kStepScriptTable = 0x88040c70;  // u32[10]: typer scripts of steps 87 to 96
// The zoom: {s16 width, s16 rows, 4 bytes, u32 source, s32 x, y, magnification, end x, end y,
// end magnification, steps left, x, y and magnification increments}, 16.16 values.
inline constexpr u32 kZoomDescriptor = 0x8808f590;
// Its fields that the player step reads, as offsets from its start.
inline constexpr u32 kZoomWidth = 0x00;  // s16
inline constexpr u32 kZoomRows = 0x02;  // s16
inline constexpr u32 kZoomX = 0x0c;  // s32, 16.16
inline constexpr u32 kZoomY = 0x10;  // s32, 16.16
inline constexpr u32 kZoomScale = 0x14;  // s32, 16.16
inline constexpr u32 kZoomStepsLeft = 0x24;  // s32: also the frame's size in seventeenths of the fixed frame
// Consecutive 32-byte tables mapping a 5-bit colour component to its shaded value.
inline constexpr u32 kShadeMapTables = 0x8803cde3;
// The text typer's colours: RGB555 halfwords, read as s16.
inline constexpr u32 kTyperColourTable = 0x8803daec;

// The relocation block: words from the base get the base added.
inline constexpr u32 kRelocationCount = 0x8808f618;  // u32: words to relocate, minus one
inline constexpr u32 kRelocationBase = 0x8808f620;  // u32
inline constexpr u32 kRelocationDone = 0x8808f628;  // u8: 1 when done
inline constexpr u32 kShellMoveFlag = 0x8808625c;  // u8: both marks of combo pair 6 were set at the hand-over

// Pictures drawn from sprite banks, through the shell picture's directory words (u32 each).
inline constexpr u32 kBadgePicture = 0x885a0030;  // the overlay badge: its pixels 8 bytes on
inline constexpr u32 kPictureWrapperColours = 0x885a0038;  // colour source of the picture wrapper
inline constexpr u32 kPictureWrapperBank = 0x885a003c;
inline constexpr u32 kCentredColours = 0x885a0040;  // the centred draw's colour source and bank
inline constexpr u32 kCentredBank = 0x885a0044;
inline constexpr u32 kItemColours = 0x885a0050;  // the item draw's colour source and bank
inline constexpr u32 kItemBank = 0x885a0054;
inline constexpr u32 kRowListBank = 0x885a0058;
// u32[2] per choice animation: the banks of its main and second layer.
inline constexpr u32 kChoiceBanks = 0x885a005c;
inline constexpr u32 kShellStripY = 0x8803c2b8;  // s16: top of the strip's tiles
inline constexpr u32 kShellStripCount = 0x8803c2ba;  // s16
inline constexpr u32 kShellStripTiles = 0x8803c2bc;  // 4-byte entries, tile number in the s16 at +2
inline constexpr u32 kShellAnimClip = 0x8803c2b4;  // s16 left, s16 right
inline constexpr u32 kShellAnimFrameCounts = 0x8803c394;  // s8 per animation
inline constexpr u32 kShellAnimColourPairs = 0x8803c3ac;  // u32 per animation: {s8 block, u8 param} pairs
inline constexpr u32 kShellItemStrings = 0x8803c684;  // u32[9]: strings of items 8 to 16
inline constexpr u32 kShellItemRemap = 0x8803c6c3;  // s8[8]: image drawn for item n at x 161 and more
inline constexpr u32 kShellRowIcons = 0x88040ddf;  // s8 per list value
inline constexpr u32 kColumnSlideFlag = 0x8808f416;  // u8 (read as s8, or with the byte above as u16)
// Block field: added to the strip's tile count.
inline constexpr u32 kStripExtra = 0x5a;  // s8

// ---- Settings panel, per-player texts, title overlay and record-list screens ----------------
inline constexpr u32 kPanelLabelFirst = 0x8803c1dd;  // string: label of kStartCost
inline constexpr u32 kPanelLabelSecond = 0x8803c1ef;  // string: label of kContinueCost
inline constexpr u32 kPlayerCounterLabel = 0x8803c23c;  // string: label of a player's store counter
inline constexpr u32 kTitlePicture = 0x885a00e8;  // u32 in the shell picture: the title's run-length picture
inline constexpr u32 kTitleBlinkPhase = 0x8803c20e;  // u16: 0 to 31, the prompt shows below 13
inline constexpr u32 kPromptInsertCoin = 0x8803c210;  // string: the prompt while credits are short
inline constexpr u32 kPromptPressStart = 0x8803c21c;  // string: the prompt once a start is paid
inline constexpr u32 kFreePlayText = 0x8803c22c;  // string
// list_screen_table: 16-byte entries {u32 record id, u32 rows, u32 aux word, u32 title image}.
inline constexpr u32 kListScreenTable = 0x8803c568;
inline constexpr u32 kListRowCount = 0x8803c564;  // s32: rows of the shown entry
inline constexpr u32 kListTimer = 0x8808f4d4;  // s32: frame countdown
inline constexpr u32 kListInputGuard = 0x8808f4d8;  // s16: frames during which presses are ignored
// The main program's attract cycle and title loop.
inline constexpr u32 kFrontInputLatch = 0x8808f5ec;  // u32: controls held in the previous frame
inline constexpr u32 kAttractLoopClear = 0x8808f5ea;  // u8: cleared before the attract loop
inline constexpr u32 kListIndex = 0x8808f4dc;  // u32: entry of list_screen_table shown
inline constexpr u32 kListReloadFlag = 0x8808f4e0;  // u32: non-zero loads entry list_index next frame
inline constexpr u32 kListColourPhase = 0x8808f4e4;  // u32: 0 to 60 in steps of 4
inline constexpr u32 kListRecordId = 0x8808f4e8;  // u32: its low halfword, as s16, is the row format
inline constexpr u32 kListObjectWord = 0x8808f4ec;  // u32: title image of the shown entry
inline constexpr u32 kListAuxWord = 0x8808f4f0;  // u32
inline constexpr u32 kListZoom = 0x8808f4f4;  // s16: vertical scale of the title image, 4.12
inline constexpr u32 kListFade = 0x8808f4f6;  // s16: 62 falling by 2 to 0
inline constexpr u32 kListScroll = 0x8808f4f8;  // s32: pixels the rows have scrolled up
inline constexpr u32 kListSecondRecordId = 0x8808f4fc;  // u32
inline constexpr u32 kListSecondObjectWord = 0x8808f500;  // u32
inline constexpr u32 kListPairFlag = 0x8808f504;  // u32: 0 when an entry has no partner
inline constexpr u32 kInitialsText = 0x8808f508;  // 4 bytes: a row's initials as text
// Rows of 12 bytes {u32 packed initials, u32 value, u32 first part of a two-part value}.
inline constexpr u32 kRecordListBuffer = 0x88550000;
inline constexpr u32 kRecordListBuffer2 = 0x88550fa0;  // the second list of a pair
inline constexpr u32 kListBackground = 0x885a00ec;  // u32 in the shell picture: a run-length picture
inline constexpr u32 kListStream = 0x885a00f0;  // u32 in the shell picture: a picture stream

// ---- Sequence screens: scrolling text, item lists, step lists and the winner banner -------------
// The scrolling text: zero-terminated lines, each further zero an empty line, 0x80 ends it.
inline constexpr u32 kScrollText = 0x8803cf39;
inline constexpr u32 kScrollMeanMask = 0x8803cf28;  // u64: the lowest bit of each colour field
inline constexpr u32 kScrollCarryMask = 0x8803cf30;  // u64: clears those bits' carries
inline constexpr u32 kScrollTextMark = 0x88900000;  // u32, past the 8 MiB RAM: y of the first line
// Item lists: an s16 count, then s16 item numbers.
inline constexpr u32 kItemListA = 0x8803dba8;
inline constexpr u32 kItemListB = 0x8803dbb0;
inline constexpr u32 kStepListPointer = 0x8808f5f8;  // u32: the list in use
inline constexpr u32 kStepListTable = 0x8803da7c;  // u32 per player_choice: its step list
inline constexpr u32 kWinnerSpriteBank = 0x88300000;  // SpriteBank, read from the disk
inline constexpr u32 kWinnerBankLba = 2650;
inline constexpr u32 kWinnerBankSectors = 56;
inline constexpr u32 kLowerScreenBankLba = 2640;  // kLowerScreenBank's sectors on the disk
inline constexpr u32 kLowerScreenBankSectors = 10;
inline constexpr u32 kBannerLeftX = 0x8803c206;  // s16
inline constexpr u32 kBannerRightX = 0x8803c208;  // s16
inline constexpr u32 kBannerCountdown = 0x8803c20a;  // s16: frames left of the step
inline constexpr u32 kBannerImage = 0x8803c20c;  // s16: image of the left banner

// ---- Selection screen: choice panels, streams, colour choice, glyphs, centre animation --------
// Block fields, as offsets from a block's start.
inline constexpr u32 kStreamState = 0x18;  // u32: 0 not loaded, 1 loaded and open
inline constexpr u32 kStreamArmed = 0x3c;  // s16
inline constexpr u32 kStreamDone = 0x40;  // s16: 1 once the stream's last frame is decoded
inline constexpr u32 kPlayer1FixedFirst = 0x8808f3cc;  // s32
inline constexpr u32 kModeKeyBits = 0x8808f418;  // u32: keeps t9 across the choice picture call
inline constexpr u32 kNameFadeStep = 0x8808f41c;  // u8: 0 to 126
inline constexpr u32 kPanelXSave = 0x8808f420;  // s16
inline constexpr u32 kSlideSoundDone = 0x8808f424;  // u8
inline constexpr u32 kChoiceHoldTimer = 0x8808f426;  // s16: streams arm and play only while 0
// Choice names: 8-byte entries {u32 passed in a1, u32 address of the name}.
inline constexpr u32 kChoiceNames = 0x8803c2ec;
inline constexpr u32 kSelectionSounds = 0x88040d9a;  // s16 per player_choice
inline constexpr u32 kSelectGlyph = 0x8808f3dc;  // u8[2], read as s8: 0 = no glyph
inline constexpr u32 kSelectGlyphX = 0x8808f3de;  // s16[2]: centre x of each player's glyph
inline constexpr u32 kGlyphIndexTable = 0x88040e34;  // s8 per glyph: its tile in the glyph bank
// The glyph bank: big-endian u32 tile offsets from +12; a tile's 30 rows of 40 pixels from
// 8 bytes past its offset.
inline constexpr u32 kGlyphBank = 0x885a00d0;  // u32 in the shell picture
inline constexpr u32 kMarkerColours = 0x885a00f4;  // u32 in the shell picture
inline constexpr u32 kMarkerBank = 0x885a00f8;  // u32 in the shell picture
inline constexpr u32 kJoinMessageText = 0x88040df5;  // string
inline constexpr u32 kShellSoundLatch = 0x8808f3e2;  // u8: sound 231 goes out only while 0
inline constexpr u32 kCentreAnimColours = 0x885a0048;  // u32 in the shell picture
inline constexpr u32 kCentreAnimBank = 0x885a004c;  // u32 in the shell picture
inline constexpr u32 kOpponentTileTable = 0x8803d52f;  // s8 per opponent id

// ---- Selection screen, join step and fight-frame driver ----------------------------------
// Block fields of the carousel and the selection step.
inline constexpr u32 kStripFine = 0x00;  // s32: fine offset of the strip within its cell, -43 to 43
inline constexpr u32 kConfirmWord = 0x04;  // s32: 50 at confirmation
inline constexpr u32 kMoveStep = 0x08;  // s32: pixels a frame of the move in progress
inline constexpr u32 kStripScroll = 0x0c;  // s32: coarse offset of the strip, 0 to its width
inline constexpr u32 kMoveActive = 0x10;  // s32: the move's step while a move runs, else 0
inline constexpr u32 kStickIdle = 0x14;  // u8: 1 when the last carousel call found the stick idle
inline constexpr u32 kPanelPictureParam = 0x48;  // s16: a0 of the panel's picture driver
inline constexpr u32 kStickMode = 0x54;  // u8: 0 stick honoured, 1 stick ignored, 2 confirmed
inline constexpr u32 kCollectedPresses = 0x56;  // u8: OR of the new presses over frames
inline constexpr u32 kRollActive = 0x57;  // u8: non-zero while a random roll runs
inline constexpr u32 kRollLeft = 0x58;  // u8, read as s8: frames left of the roll
inline constexpr u32 kRollLength = 0x59;  // u8, read as s8: the roll's length
inline constexpr u32 kRollAvoid = 0x5b;  // s8: the entry the roll avoids
// Shell words.
inline constexpr u32 kPreviousLadderPosition = 0x8808f2dc;  // s32
inline constexpr u32 kPlayerJoinWords = 0x8808f3b0;  // s32[2]: -1 for a player who joins
inline constexpr u32 kJoinedPlayerMark = 0x8808f3bc;  // u8: the number of a player who joined from 2
inline constexpr u32 kSlotCountHigh = 0x8808f3be;  // s16[2]
inline constexpr u32 kSelectTimeUp = 0x8808f3d4;  // u8: 1 once select_timer has run out
inline constexpr u32 kFightJoinWord = 0x8808f3f8;  // s16: 0 at a join in a fight
inline constexpr u32 kFightJoinX = 0x8808f3fa;  // s16: the prompt x of the player who joined
inline constexpr u32 kSelectionParamWord = 0x8808f62c;  // u32: 35 from the selection set-up
inline constexpr u32 kSelectionMarkWord = 0x88040dd0;  // s32: -1 from the selection set-up
// Program data of the selection screen.
inline constexpr u32 kCarouselEase = 0x8803c238;  // f32: the roll's ease constant
inline constexpr u32 kRollLengths = 0x8803c39f;  // u8 per distance to the roll's target
// After-fight screens: the common words the per-frame loops load for each player.
inline constexpr u32 kResultRowList = 0x8808f1b0;  // u32 count, then 4-byte rows
inline constexpr u32 kEntrySlotPointer = 0x8808f460;  // u32: the player's slot word for the packed letters
inline constexpr u32 kCaptionLayoutFlag = 0x8808f510;  // s8: 0 caption at (x + 80, 35) style 1, else (160, 25) style 0
inline constexpr u32 kAfterFightInput = 0x8808f520;  // u32: address of the player's input word register
inline constexpr u32 kEntrySlotValue = 0x8808f52c;  // s32: negative while the letters are to be entered
inline constexpr u32 kAfterFightX = 0x8808f530;  // u32: x base of the player's half
inline constexpr u32 kAfterFightStage = 0x8808f534;  // s8: 0 result stage, else the continue countdown
inline constexpr u32 kEntryRecordPointer = 0x8808f538;  // u32: the player's NameEntryRecord
inline constexpr u32 kResultButtonCopy = 0x8808f53c;  // s16: non-zero ends the result stage
inline constexpr u32 kCountdownValue = 0x8808f544;  // s32: the digit shown
inline constexpr u32 kCountdownCreditSeen = 0x8808f550;  // u32: credit_count at the last frame
inline constexpr u32 kCountdownTicks = 0x8808f554;  // s32: 0 to 89
// Program data of the after-fight screens.
inline constexpr u32 kCountdownCaption = 0x8803c658;  // string
inline constexpr u32 kOwnWinCaption = 0x8803c661;  // string
inline constexpr u32 kResultCaptionStrings = kOwnWinCaption;  // result_caption_strings: own win, then draw and the other results
inline constexpr u32 kDrawCaption = 0x8803c668;  // string
inline constexpr u32 kLossCaption = 0x8803c66d;  // string
inline constexpr u32 kChoiceCodeTable = 0x88040db0;  // u8[11] for a joined player, then u8[11] for another
inline constexpr u32 kContinueTakenLine = 0x88040dfd;  // string: second line of a taken continue

// A byte of the fight hand-over, the first byte of a word in the 3D scene's state.
inline constexpr u32 kShellCounterWord = 0x8808dff4;  // u32: its first byte is 1 when either choice was 6 at the hand-over

// Panel loops after a fight: the per-panel words saved between the drawer's passes.
inline constexpr u32 kSecondResultRowList = 0x8808f218;  // u32 count, then 4-byte rows: player 2's list
inline constexpr u32 kFightPlayerSide = 0x8808f50e;  // s16: 1 the one-player panel is player 1's
inline constexpr u32 kPanelStatusPointer = 0x8808f514;  // u32: address of the panel player's status word
inline constexpr u32 kPanelPlayerIndex = 0x8808f518;  // u32: 0 or 1
inline constexpr u32 kPanelXOrigin = 0x8808f51c;  // u32: 80
inline constexpr u32 kFirstPanelDone = 0x8808f524;  // u8: saved done flag of the first panel
inline constexpr u32 kFirstPanelTimer = 0x8808f528;  // u32: saved timer of the first panel
inline constexpr u32 kAfterFightStartCopy = 0x8808f53e;  // s16: copy of a block's start_pressed
inline constexpr u32 kSavedCountdownValues = 0x8808f548;  // s32[2]: player 1's, player 2's
inline constexpr u32 kSavedAfterFightChoices = 0x8808f558;  // u32[2]: player 1's, player 2's
inline constexpr u32 kSavedCountdownTicks = 0x8808f560;  // s32[2]: player 1's, player 2's
inline constexpr u32 kSecondPanelTimer = 0x8808f568;  // u32: saved timer of the second panel
inline constexpr u32 kSecondPanelDone = 0x8808f56c;  // u8: saved done flag of the second panel
inline constexpr u32 kFirstCursorRecord = 0x8803bfec;  // NameEntryRecord of the first panel
inline constexpr u32 kSecondCursorRecord = 0x8803c020;  // NameEntryRecord of the second panel

}  // namespace vt::gen
