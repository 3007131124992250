// The name-entry panel: the record copies, cursor moves from input edges, the armed rule and
// selections through the button table, the delete and end cells, the end of the entry, the
// cursor box and underlines in the page, the name's blinking slot, and the countdown digit.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/engine2d/blits.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"

namespace engine2d_name_entry_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001300;
constexpr u32 kRecord = 0x88120000;
constexpr u32 kInput = 0x88110000;
constexpr u32 kPage = 0x88200000;
constexpr s32 kX0 = 40;
constexpr s32 kY0 = 60;
constexpr u32 kColumns = 7;
constexpr u32 kRows = 4;
constexpr u16 kPaper = 0x1234;
// Inputs are active low: a pressed button clears its bit, so all ones means nothing is held and
// `~0x100u` means that one bit is held.
constexpr u32 kNoInput = 0xffffffff;

// Record words.
enum Word : u32 { Delay = 0, Count = 2, Name = 3, Buttons = 4, Blink = 5, Column = 6, Row = 7, PrevInput = 8, XBase = 9, InputPtr = 10, Armed = 11 };

// The image of grid cell i: characters 10.., the delete cell at (5, 3), the end cell at (6, 3).
constexpr u16 cell_image(u32 i) { return i == 26 ? 36 : i == 27 ? 37 : static_cast<u16>(10 + i); }

using Image = Blit;  // an image as the blitter was asked for it

// Runs whole frames of the panel on a record in guest memory and reads the outcome from three
// places: the record's words, the pixels of the page, and the recorded blitter calls. The blitter
// is stubbed, so images never reach the page; what changes there is the cursor box and the
// underlines.
class NameEntry : public GuestTest {
 protected:
  std::size_t first_ = 0;  // the blitter calls before the last frame

  NameEntry() {
    // The grid starts with its column and row counts as words, followed by one halfword image
    // number per cell, row by row: cell (5, 3) is index 3 * 7 + 5 = 26.
    poke32(kNameEntryGrid, kColumns);
    poke32(kNameEntryGrid + 4, kRows);
    for (u32 i = 0; i < kColumns * kRows; ++i) poke16(kNameEntryGrid + 8 + 2 * i, cell_image(i));
    poke8(kImageXOffsets + 12, 3);  // image 12 sits 3 pixels right
    poke32(kNameEntryGridY, kY0);
    // An entry takes four bytes: a halfword of button bits, then the column byte and the row byte
    // of the cell it selects. This one is entry 4, so the lookup has to get past the entries
    // before it.
    poke16(kNameEntryButtonTable + 4 * 4, 0x0003);  // buttons 0 and 1: cell (2, 1)
    poke8(kNameEntryButtonTable + 4 * 4 + 2, 2);
    poke8(kNameEntryButtonTable + 4 * 4 + 3, 1);
    poke32(kDrawPage, kPage);
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kPaper);
    poke32(kNameEntryTimer, 500);
    word(XBase, static_cast<u32>(kX0));
    word(InputPtr, kInput);
    // The panel starts armed with no button held before, so a test can press and release at once
    // without first running a frame to arm it.
    word(Armed, 1);
    word(PrevInput, kNoInput);
    input(kNoInput);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    stub(func_880227b8);
  }

  void word(Word w, u32 value) { poke32(kRecord + 4 * w, value); }
  auto word(Word w) { return peek32(kRecord + 4 * w); }
  auto name(u32 i) { return peek8(kRecord + 4 * Name + i); }
  // The name is stored as one byte per slot, holding the image number of the character and not a
  // character code.
  void set_name(std::array<u8, 4> bytes) {
    for (u32 i = 0; i < 4; ++i) poke8(kRecord + 4 * Name + i, bytes[i]);
  }
  void input(u32 value) { poke32(kInput, value); }
  auto pixel(s32 x, s32 y) { return peek16(kPage + 640 * static_cast<u32>(y) + 2 * static_cast<u32>(x)); }

  // Runs one frame on the record and checks that it returns to the caller with the stack pointer
  // restored. The checks are EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  Result frame() {
    set32(R::v1, kRecord);
    // Recorded calls add up over the frames of a test, so the count is taken before the run;
    // name_images() then sees this frame's calls alone.
    first_ = calls_of(func_880227b8).size();
    const Result r = run(func_88021ab0, Mode::Trampoline);
    EXPECT_FALSE(r.fault) << "fault kind " << (r.fault ? static_cast<int>(r.fault->kind) : -1) << " at pc " << std::hex
                          << (r.fault ? r.fault->pc.value() : 0) << " for " << (r.fault ? r.fault->address.value() : 0);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg(R::sp), kit::sx32(kStack));
    return r;
  }
  // The images the frame's name pass drew (the grid's cells left out).
  std::vector<Image> name_images() {
    std::vector<Image> out;
    const std::vector<Call>& calls = calls_of(func_880227b8);
    for (const Image& image : blits(calls, first_)) {
      // The row tells the passes apart: grid rows lie at y 60, 77, 94 and 111, the name at 140 and
      // the countdown digit at 200.
      if (image.y == kY0 + 80) out.push_back(image);
    }
    return out;
  }
};

TEST_F(NameEntry, TheRecordCopiesMoveThirteenWords) {
  // Each word gets its own value, so a word copied to the wrong place shows up.
  for (u32 k = 0; k < 13; ++k) poke32(kRecord + 4 * k, 0x1000 + k);
  set32(R::v1, kRecord);
  const Result in = run(func_8802206c);
  EXPECT_EQ(in.cycles, 85u);
  EXPECT_EQ(peek32(kNameEntryRecordPtr), kRecord);
  for (u32 k = 0; k < 13; ++k) EXPECT_EQ(peek32(kNameEntryWork + 4 * k), 0x1000 + k);
  EXPECT_EQ(reg(R::v1), kit::sx32(kRecord + 52));
  EXPECT_EQ(reg(R::a0), kit::sx32(0x8808f2bc));
  EXPECT_EQ(reg(R::a1), 0u);
  EXPECT_EQ(reg(R::a2), 0x100cu);
  EXPECT_EQ(reg(R::at), kit::sx32(0x88090000));

  for (u32 k = 0; k < 13; ++k) poke32(kNameEntryWork + 4 * k, 0x2000 + k);
  // With v1 cleared, the copy back can find the record only through kNameEntryRecordPtr, which the
  // first copy stored. The two runs must therefore stay in this order.
  set32(R::v1, 0);
  const Result out = run(func_880220a0);
  EXPECT_EQ(out.cycles, 85u);
  for (u32 k = 0; k < 13; ++k) EXPECT_EQ(peek32(kRecord + 4 * k), 0x2000 + k);
  EXPECT_EQ(reg(R::v1), kit::sx32(kRecord + 52));
  EXPECT_EQ(reg(R::a0), kit::sx32(0x8808f2bc));
  EXPECT_EQ(reg(R::a1), 0u);
  EXPECT_EQ(reg(R::a2), 0x200cu);
}

TEST_F(NameEntry, TheCursorMovesOnInputEdgesAndWraps) {
  struct Case {
    const char* name;
    u32 prev, now;
    s32 column, row;
    s32 to_column, to_row;
  };
  // In the cases below, `down & right` clears both bits and so presses both at once. A bit that
  // was already clear in `prev` is no new edge, which is why the held case does not move.
  const u32 left = ~0x100u, right = ~0x200u, up = ~0x40u, down = ~0x80u;
  const Case cases[] = {
      {"left", kNoInput, left, 3, 1, 2, 1},
      {"left from column 0", kNoInput, left, 0, 1, 6, 1},
      {"right from the last column", kNoInput, right, 6, 1, 0, 1},
      {"up from row 0", kNoInput, up, 2, 0, 2, 3},
      {"down from the last row", kNoInput, down, 2, 3, 2, 0},
      {"down and right at once", kNoInput, down & right, 2, 1, 3, 2},
      {"held since the last frame", left, left, 3, 1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    word(PrevInput, c.prev);
    input(c.now);
    word(Column, static_cast<u32>(c.column));
    word(Row, static_cast<u32>(c.row));
    frame();
    EXPECT_EQ(static_cast<s32>(word(Column)), c.to_column);
    EXPECT_EQ(static_cast<s32>(word(Row)), c.to_row);
    // The frame stores the input it has just read, and the next frame finds its edges against that
    // value.
    EXPECT_EQ(word(PrevInput), c.now);
  }
}

TEST_F(NameEntry, ButtonsHeldThenReleasedSelectACell) {
  word(Column, 0);
  word(Row, 0);
  // Buttons held from before the panel (not armed): their release selects nothing.
  word(Armed, 0);
  input(~0x3u);
  frame();
  EXPECT_EQ(word(Buttons), 0u);
  input(kNoInput);
  frame();
  // A frame with the buttons released arms the panel. It selects nothing itself, so the count is
  // still 0.
  EXPECT_EQ(word(Armed), 1u);
  EXPECT_EQ(word(Count), 0u);
  EXPECT_EQ(name(0), 10);  // the cell under the cursor shows in the current slot

  // Held two frames (two bits, one after the other), then released: the table's cell (2, 1).
  input(~0x1u);
  frame();
  input(~0x3u);
  frame();
  EXPECT_EQ(word(Buttons), 3u);
  input(kNoInput);
  frame();
  // The release looks the collected bits up: 3 matches the fixture entry, the cursor jumps to (2,
  // 1), and cell 1 * 7 + 2 = 9, image 19, goes into slot 0. The collected bits are then cleared
  // for the next press.
  EXPECT_EQ(word(Buttons), 0u);
  EXPECT_EQ(word(Column), 2u);
  EXPECT_EQ(word(Row), 1u);
  EXPECT_EQ(word(Count), 1u);
  EXPECT_EQ(name(0), cell_image(2 + 7));

  // A button set that the table lacks selects the cell under the cursor.
  word(Column, 4);
  word(Row, 0);
  input(~0x4u);
  frame();
  input(kNoInput);
  frame();
  EXPECT_EQ(word(Column), 4u);
  EXPECT_EQ(word(Count), 2u);
  EXPECT_EQ(name(1), cell_image(4));
  // From the next frame the next slot shows the cell under the cursor.
  frame();
  EXPECT_EQ(name(2), cell_image(4));
}

TEST_F(NameEntry, DeleteAndEndCells) {
  struct Case {
    const char* name;
    u32 column;
    u32 count;
    std::array<u8, 4> before;
    u32 to_count;
    std::array<u8, 4> after;
    bool ends;
  };
  // Delete lowers the count but leaves the old byte in place, and its own image 36 never enters
  // the current slot. End clears the slot at the count, here 13 to 0. In the last case cell (0, 3)
  // is index 21, image 31, and filling the third slot ends the entry without the end cell.
  const Case cases[] = {
      {"delete with nothing entered", 5, 0, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, false},
      {"delete the second character", 5, 2, {11, 12, 0, 0}, 1, {11, 12, 0, 0}, false},
      {"end after one character", 6, 1, {11, 13, 0, 0}, 1, {11, 0, 0, 0}, true},
      {"a third character ends", 0, 2, {11, 12, 0, 0}, 3, {11, 12, cell_image(21), 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that ends the entry leaves the delay at 30, and no input is read while it runs, so it
    // must be cleared before the next case.
    word(Delay, 0);
    word(Column, c.column);
    word(Row, 3);
    word(Count, c.count);
    word(Blink, 0);
    set_name(c.before);
    // Bit 3 is neither a direction nor part of the fixture's button entry, so the release selects
    // the cell the case put the cursor on.
    input(~0x8u);
    frame();
    input(kNoInput);
    frame();
    EXPECT_EQ(word(Count), c.to_count);
    EXPECT_EQ((std::array<u8, 4>{name(0), name(1), name(2), name(3)}), c.after);
    EXPECT_EQ(word(Delay), c.ends ? 30u : 0u);
    if (c.ends) {
      EXPECT_EQ(word(Column), 0u);
      EXPECT_EQ(word(Row), 0u);
      EXPECT_EQ(word(Blink), 19u);
      EXPECT_EQ(word(Buttons), 0u);
    }
  }
}

TEST_F(NameEntry, TheTimerRunningOutEndsTheEntry) {
  word(Count, 1);
  set_name({11, 0, 0, 0});
  poke32(kNameEntryTimer, 0);
  frame();
  EXPECT_EQ(word(Delay), 30u);
  EXPECT_EQ(word(Count), 1u);
  // The cell under the cursor was never selected, so its image must not remain in the unfilled
  // slot.
  EXPECT_EQ(name(1), 0);
}

TEST_F(NameEntry, WhileTheDelayRunsNoInputIsReadAndNoBoxDrawn) {
  word(Delay, 5);
  word(InputPtr, 0x00002000);  // any read of the input word would fault
  word(Column, 1);
  frame();
  EXPECT_EQ(word(Delay), 4u);
  EXPECT_EQ(word(Column), 6u);
  EXPECT_EQ(word(Row), 3u);
  // The cursor is put on the end cell (6, 3) during the delay. This is the corner where its box
  // would start, (159, 109), and it must still be paper.
  const s32 box_x = kX0 + 17 + 17 * 6, box_y = kY0 - 2 + 17 * 3;
  EXPECT_EQ(pixel(box_x, box_y), kPaper);
  // At 1 the entry is over: nothing changes any more.
  word(Delay, 1);
  frame();
  // The countdown stops at 1 and not at 0, because a delay of 0 is the state in which input is
  // read.
  EXPECT_EQ(word(Delay), 1u);
}

TEST_F(NameEntry, TheBoxHasATwoPixelBorderAndTheUnderlinesFillTheirSlots) {
  word(Column, 2);
  word(Row, 1);
  word(Count, 1);
  word(Blink, 0);  // becomes 1: the current slot's underline hidden
  frame();
  // The box is 19 by 20 pixels and starts at (91, 75) for cell (2, 1). The loops go one pixel
  // beyond it on each side to catch a border drawn too far, and the inside must stay paper.
  const s32 bx = kX0 + 17 + 17 * 2, by = kY0 - 2 + 17 * 1;
  for (s32 y = by - 1; y <= by + 20; ++y) {
    for (s32 x = bx - 1; x <= bx + 19; ++x) {
      const bool inside_box = x >= bx && x < bx + 19 && y >= by && y < by + 20;
      const bool border = inside_box && (x < bx + 2 || x >= bx + 17 || y < by + 2 || y >= by + 18);
      ASSERT_EQ(pixel(x, y), border ? 0x03ff : kPaper) << x << "," << y;
    }
  }
  for (s32 i = 0; i < 3; ++i) {
    // Underlines are 16 by 3 pixels, 20 apart, so they start at x 89, 109 and 129. Slot 1 is the
    // current one, as the count is 1.
    const s32 ux = kX0 + 49 + 20 * i, uy = kY0 + 94;
    const u16 colour = i == 1 ? kPaper : 0x0018;
    for (s32 y = uy; y < uy + 3; ++y) {
      for (s32 x = ux; x < ux + 16; ++x) ASSERT_EQ(pixel(x, y), colour) << i << ": " << x << "," << y;
    }
    EXPECT_EQ(pixel(ux + 16, uy), kPaper);
    EXPECT_EQ(pixel(ux, uy + 3), kPaper);
  }
  // From blink 17 on no slot is hidden.
  word(Blink, 16);
  // The page is not refilled between frames, so the hidden underline has to be tested first; in
  // the other order the earlier drawing would still be there and the check would prove nothing.
  frame();
  EXPECT_EQ(pixel(kX0 + 49 + 20, kY0 + 94), 0x0018);
}

TEST_F(NameEntry, TheNameShowsItsCharactersAndTheCurrentSlotBlinks) {
  struct Case {
    u32 count;
    u32 blink;  // before the frame's step
    std::vector<Image> drawn;
  };
  const s32 y = kY0 + 80;
  // A character's x is kX0 + 50 + 20 * slot plus its image's own offset, 3 for image 12. With a
  // count of 1, slot 1 shows image 10, the cell under the cursor, in place of the stored 11, and
  // is blank when the blink steps to 20. With a count of 3 there is no current slot, so nothing
  // blinks.
  const Case cases[] = {
      {1, 0, {{12, kX0 + 53, y}, {10, kX0 + 70, y}}},
      {1, 19, {{12, kX0 + 53, y}}},
      {1, 31, {{12, kX0 + 53, y}, {10, kX0 + 70, y}}},
      {3, 19, {{12, kX0 + 53, y}, {11, kX0 + 70, y}, {13, kX0 + 90, y}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count * 100 + c.blink);
    word(Column, 0);
    word(Row, 0);
    word(Count, c.count);
    word(Blink, c.blink);
    // The name is set again for each case because a frame overwrites the current slot with the
    // cell under the cursor.
    set_name({12, 11, 13, 0});
    frame();
    EXPECT_EQ(name_images(), c.drawn);
  }
  EXPECT_EQ(peek32(kImageStyle), 1u);
  EXPECT_EQ(peek32(kImageColour), 0x7fffu);
  EXPECT_EQ(peek8(kImageFixedLayout), 0);
}

TEST_F(NameEntry, TheGridDrawsEveryCellAndLeavesItsSize) {
  // The grid pass is called directly here, without the frame that brings the record in, so its x
  // base goes straight into the work copy.
  poke32(kNameEntryWork + 4 * XBase, static_cast<u32>(kX0));
  const Result r = run(func_88022154);
  const std::vector<Call>& calls = calls_of(func_880227b8);
  ASSERT_EQ(calls.size(), kColumns * kRows);
  EXPECT_EQ(static_cast<s32>(calls[2].reg(R::v1)), kX0 + 20 + 34 + 3);  // image 12's offset
  EXPECT_EQ(static_cast<s32>(calls[2].reg(R::a0)), kY0);
  // Call 8 is column 1 of row 1, as 8 = 7 + 1, and shows that cells step by 17 pixels both ways.
  EXPECT_EQ(static_cast<s32>(calls[8].reg(R::v1)), kX0 + 20 + 17);
  EXPECT_EQ(static_cast<s32>(calls[8].reg(R::a0)), kY0 + 17);
  EXPECT_EQ(calls[27].reg(R::a2), 37u);
  EXPECT_EQ(reg(R::t3), kColumns);
  EXPECT_EQ(reg(R::t4), kRows);
  EXPECT_EQ(reg(R::a1), 0u);
  EXPECT_EQ(reg(R::a3), 25u);
  EXPECT_EQ(peek8(kImageFixedLayout), 0);
  EXPECT_EQ(peek32(kImageStyle), 1u);
  // 19, 4 rows of 4 + 3, 28 cells of 8 + 7, 5 (the recorder takes no cycles).
  EXPECT_EQ(r.cycles, 19u + 4 * 7 + 28 * 15 + 5);
}

TEST_F(NameEntry, TheCountdownDigit) {
  struct Case {
    s32 timer;
    s32 digit;  // -1: none drawn
  };
  // The digit is the timer divided by 90, rounded down, and is drawn from 1 to 899: 899 gives 9
  // and 89 gives 0. At 900 and above it would need a second digit, and at 0 or below the time is
  // over.
  const Case cases[] = {{899, 9}, {900, -1}, {90, 1}, {89, 0}, {0, -1}, {-5, -1}};
  poke32(kNameEntryWork + 4 * XBase, static_cast<u32>(kX0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    poke32(kNameEntryTimer, static_cast<u32>(c.timer));
    // A clip other than 0 is set first, so that the check after the run shows the routine resets
    // it.
    poke32(kImageClipTop, 50);
    const std::size_t first = calls_of(func_880227b8).size();
    run(func_880220d4);
    const std::vector<Call> calls(calls_of(func_880227b8).begin() + static_cast<long>(first), calls_of(func_880227b8).end());
    if (c.digit < 0) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].reg(R::a2), static_cast<u64>(c.digit));
      EXPECT_EQ(static_cast<s32>(calls[0].reg(R::v1)), kX0 + 73);
      EXPECT_EQ(calls[0].reg(R::a0), 200u);
      EXPECT_EQ(reg(R::a3), kit::sx32(8 * static_cast<u32>(c.timer)));
    }
    // The style and the top clip are set even when no digit is drawn, so these checks stand
    // outside the branch.
    EXPECT_EQ(peek32(kImageStyle), 2u);
    EXPECT_EQ(peek32(kImageClipTop), 0u);
    EXPECT_EQ(reg(R::a1), 2u);
    EXPECT_EQ(reg(R::t0), 900u);
  }
}

}  // namespace
