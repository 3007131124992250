// The 3-D arena's ring-out played to its end: player 1 knocks the computer's fighter out of its
// second bar and off the platform, the fighter falls out of the arena, and the ring-out's pictures
// take the screen until the round is decided and the fight is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/scene.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/scene_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

u8 byte(const WholeRun& run, u32 address) { return test::guest_read<u8>(run.ctx, address); }
u16 half(const WholeRun& run, u32 address) { return test::guest_read<u16>(run.ctx, address); }

constexpr u32 kFallen = 1;  // the computer's fighter, record 1
constexpr u32 kFallenRecord = kObjectRecords + 256 * kFallen;
// The round's announcement that the fallen fighter's 48th draw sends: the round event's sound for
// a ring-out, 0x568, plus 4000.
constexpr u16 kRingOutAnnouncement = 0x568 + 4000;

// RGB555 with each channel added and held at 31, as the additive flash adds.
u16 saturated_sum(u16 a, u16 b) {
  u16 out = 0;
  for (const u32 shift : {0u, 5u, 10u}) out = static_cast<u16>(out | std::min<u32>((a >> shift & 31u) + (b >> shift & 31u), 31) << shift);
  return out;
}

// A window of the ring-out's pictures as the copy takes it: picture 0 or 1, from `offset` bytes
// on (rows of 640 bytes: the shake moves it by whole rows or by pixels).
struct Window {
  u32 picture;
  u32 offset;
  bool operator==(const Window&) const = default;
};
// Whether pixel (x, y) of the window is a coded macroblock's; past the second picture's 240 rows
// lie the rows that the sequence zeroes.
bool coded(const Window& w, u32 x, u32 y) {
  const u32 pixel = w.offset / 2 + 320 * y + x;
  const u32 row = pixel / 320, column = pixel % 320;
  if (w.picture == 1 && row >= 240) return false;
  return synthetic::ring_out_coded(w.picture, column / 16, row / 16);
}

// The part of the screen that the ring-out's pictures show and nothing else covers: below the
// fight's displays, left of the fighter and the overlay.
constexpr u32 kClearTop = 40, kClearRight = 140;

// A displayed page read as a ring-out frame: the window it shows and the flash's colour added to
// it (what its black pixels hold), or nothing when the page is not one.
struct RingOutPage {
  Window window;
  u16 flash;
};
std::optional<RingOutPage> read_ring_out_page(const std::vector<u16>& page) {
  std::vector<Window> candidates;
  for (u32 row = 0; row < 240; row += 30) candidates.push_back({0, 640 * row});
  for (const s16 shake : synthetic::kRingOutShake) candidates.push_back({1, static_cast<u32>(shake)});
  for (const Window& w : candidates) {
    std::optional<u16> blank;
    bool fits = true;
    for (u32 y = kClearTop; y < 240 && fits; ++y) {
      for (u32 x = 0; x < kClearRight && fits; ++x) {
        const u16 p = page[320 * y + x];
        if (coded(w, x, y)) continue;
        if (!blank) blank = p;
        fits = p == *blank;
      }
    }
    if (!fits || !blank) continue;
    const u16 lit = saturated_sum(synthetic::kStreamCodedColour, *blank);
    for (u32 y = kClearTop; y < 240 && fits; ++y) {
      for (u32 x = 0; x < kClearRight && fits; ++x) fits = !coded(w, x, y) || page[320 * y + x] == lit;
    }
    if (fits) return RingOutPage{w, *blank};
  }
  return std::nullopt;
}

// The pixels of a page in a box that are `colour`, and the box they span.
struct Seen {
  u32 pixels = 0;
  u32 top = 240, bottom = 0, left = 320, right = 0;
};
Seen pixels_of(const std::vector<u16>& page, u16 colour, u32 x0, u32 x1, u32 y0, u32 y1) {
  Seen s;
  for (u32 y = y0; y < y1; ++y) {
    for (u32 x = x0; x < x1; ++x) {
      if (page[320 * y + x] != colour) continue;
      ++s.pixels;
      s.top = std::min(s.top, y);
      s.bottom = std::max(s.bottom, y);
      s.left = std::min(s.left, x);
      s.right = std::max(s.right, x);
    }
  }
  return s;
}

// Whether the sound board has taken `command` among its last words (high byte, then low byte).
bool sent(const std::vector<u16>& words, u16 command) {
  const std::array<u16, 2> bytes = {static_cast<u16>(command >> 8), static_cast<u16>(command & 0xff)};
  return std::search(words.begin(), words.end(), bytes.begin(), bytes.end()) != words.end();
}

// Player 1 walks up to the computer's fighter and strikes every 20 frames, stick held towards
// it between the blows, until a fighter has fallen out of the arena.
std::vector<u32> blows(const WholeRun& run, u64 frame) {
  std::vector<u32> held = synthetic::fight_keys(frame, std::nullopt);
  const auto start = run.entered(synthetic::kFightFrameLoop);
  if (!start || frame < *start || byte(run, kArenaOutFlag) != 0) return held;
  const u64 f = (frame - *start) % 20;
  if (f < 3) held.push_back(synthetic::kButtonKey);
  if (f >= 5 && f < 18) held.push_back(synthetic::kRightKey);
  return held;
}

// What the game held after a frame: the fallen fighter's draws with the sequence's clip so far,
// round_end_state, and whether the ring-out's sound and the round's announcement were sent.
struct State {
  u8 draws = 0;
  u8 round_end = 0;
  bool ring_out_sound = false, announcement = false;
};
// One frame of the ring-out as the screen showed it, with the state the game left after drawing it.
struct Frame {
  RingOutPage page;
  Seen fighter, overlay[2];
  State state;
};

// The computer's fighter, knocked out of its second bar at the platform's edge, falls out of the
// arena, is followed by the camera (the wall's bitmap drawn again below itself from the moved
// viewpoints), and once it is below the ring-out's level every frame is the ring-out: the first
// picture scrolls up 30 rows a frame, the fallen fighter drawn over it moving down the screen,
// then the second picture with the ring-out's sound, the overlay animation, the shake through its
// table and the flash fading through its colours; the fighter's 48th draw decides the round for
// player 1, the pictures stay until the fight is over, and the screens after a win follow.
TEST(RingOut, AFighterKnockedOffThePlatformFallsIntoTheRingOutAndLosesTheRound) {
  WholeRun run(synthetic::game_files(synthetic::Arena::kScene));
  run.watch(synthetic::kFightFrameLoop);
  run.watch(synthetic::kNameEntryGridDraw);
  run.keys = [&run](u64 frame) { return blows(run, frame); };
  std::vector<Frame> frames;
  std::optional<u64> fell_at, broken_at, over_at;
  Seen bitmap_at_fall, bitmap_last;  // the bitmap on the page after the fall, and on the last 3-D page
  u8 second_bar = 0, out_index = 0;
  bool decided = false, shown_at_end = false;
  u16 vitality = 0xffff;
  // The page shown at a vertical blank is the one drawn in the frame before the game's last: it
  // pairs with the state seen at the blank before.
  State before;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    if (r.entered(synthetic::kNameEntryGridDraw)) return false;
    const std::vector<u16> words = r.sound_words();
    const State now{byte(r, kSceneFighterCalls), byte(r, kRoundEndState), sent(words, synthetic::kRingOutSoundCommand),
                    sent(words, kRingOutAnnouncement)};
    const State drawn = before;
    before = now;
    if (over_at || broken_at) return true;
    // The fight over (the round decided, then its state cleared), and the page it left.
    decided = decided || now.round_end != 0;
    if (decided && now.round_end == 0) {
      over_at = frame;
      shown_at_end = read_ring_out_page(r.displayed_page()).has_value();
      return true;
    }
    if (byte(r, kArenaOutFlag) == 0) return true;
    const std::vector<u16> page = r.displayed_page();
    const std::optional<RingOutPage> ring_out = read_ring_out_page(page);
    if (!ring_out) {
      if (!frames.empty()) {
        broken_at = frame;
        return true;
      }
      const Seen bitmap = pixels_of(page, synthetic::kSceneBitmapColour, 0, 320, 0, 240);
      if (!fell_at) {
        fell_at = frame;
        bitmap_at_fall = bitmap;
        second_bar = byte(r, kFallenRecord + kRecSecondBar);
        vitality = half(r, kFallenRecord + kRecVitality);
        out_index = byte(r, kArenaOutIndex);
      }
      bitmap_last = bitmap;
      return true;
    }
    Frame f{*ring_out, {}, {}, drawn};
    const u16 hit = synthetic::block_colour(byte(r, kFallenRecord + kRecColourTable), synthetic::kHitColour);
    f.fighter = pixels_of(page, saturated_sum(hit, ring_out->flash), kClearRight, 200, 0, 240);
    for (u32 i = 0; i < 2; ++i) {
      f.overlay[i] = pixels_of(page, saturated_sum(synthetic::kRingOutOverlayColours[i], ring_out->flash), kClearRight,
                               320, kClearTop, 240);
    }
    frames.push_back(f);
    return true;
  };
  const WholeRun::End end = run.run(2000);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;

  // Knocked out of its second bar, it fell out of the arena.
  ASSERT_TRUE(fell_at);
  EXPECT_EQ(second_bar, 1u);
  EXPECT_EQ(vitality, 0u);
  EXPECT_EQ(out_index, kFallen);
  ASSERT_GT(frames.size(), 90u);
  // While it falls the camera draws the wall's leaf list again from two viewpoints above its own,
  // each copy of the bitmap below the one before: a column of three squares.
  ASSERT_GT(bitmap_at_fall.pixels, 0u);
  EXPECT_LE(bitmap_at_fall.bottom - bitmap_at_fall.top, bitmap_at_fall.right - bitmap_at_fall.left + 2);
  EXPECT_GT(bitmap_last.bottom - bitmap_last.top, 2 * (bitmap_last.right - bitmap_last.left));

  // The windows shown, each once however many frames it stays: the first picture from its top
  // (while the scroll comes up from -1200) down 30 rows a frame to row 210, then the second
  // picture, shaken by the table's entries from the last to the first, four frames each.
  std::vector<Window> windows;
  for (const Frame& f : frames) {
    if (windows.empty() || windows.back() != f.page.window) windows.push_back(f.page.window);
  }
  std::vector<Window> expected;
  for (u32 row = 0; row < 240; row += 30) expected.push_back({0, 640 * row});
  expected.push_back({1, 0});
  for (u32 k = synthetic::kRingOutShake.size() - 1; k >= 1; --k) expected.push_back({1, static_cast<u32>(synthetic::kRingOutShake[k])});
  expected.push_back({1, 0});
  ASSERT_EQ(windows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(windows[i].picture, expected[i].picture) << i;
    EXPECT_EQ(windows[i].offset, expected[i].offset) << i;
  }
  const auto first_of = [&frames](const Window& w) {
    return static_cast<std::size_t>(std::find_if(frames.begin(), frames.end(), [&w](const Frame& f) { return f.page.window == w; }) -
                                    frames.begin());
  };
  const std::size_t scrolling = first_of({0, 640 * 30}), landed = first_of({1, 0}), shaken = first_of({1, 5760});
  EXPECT_GE(scrolling, 40u);  // the top for the 40 frames of the scroll's climb to 0, and more
  EXPECT_EQ(landed, scrolling + 7);
  EXPECT_EQ(shaken, landed + 1);
  for (u32 k = 9; k >= 1; --k) {
    for (u32 n = 0; n < 4; ++n) {
      EXPECT_EQ(frames[shaken + 4 * (9 - k) + n].page.window.offset, static_cast<u32>(synthetic::kRingOutShake[k])) << k;
    }
  }

  // The sound in the frame that shows the second picture first, and only once.
  EXPECT_FALSE(frames[landed - 1].state.ring_out_sound);
  EXPECT_TRUE(frames[landed].state.ring_out_sound);
  // The flash with the shake: its colours for counters 8 down to 1 on the third to tenth shaken
  // frames (the table's words for 10 and 9 are other data's), none before or after.
  for (u32 c = 8; c >= 1; --c) EXPECT_EQ(frames[shaken + 10 - c].page.flash, synthetic::ring_out_flash(c)) << c;
  for (std::size_t i = shaken + 10; i < frames.size(); ++i) EXPECT_EQ(frames[i].page.flash, 0u) << i;
  for (std::size_t i = 0; i < shaken; ++i) EXPECT_EQ(frames[i].page.flash, 0u) << i;

  // The fallen fighter over the pictures from the frame that brings the scroll to 0 on, in its
  // hit colour around the screen's middle: its feet on row 0, then 30 rows further down a frame
  // (the scroll's 30 and its own 60) until they stop on its limit.
  EXPECT_EQ(frames[scrolling - 3].fighter.pixels, 0u);
  for (std::size_t i = scrolling - 2; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const Seen& s = frames[i].fighter;
    ASSERT_GT(s.pixels, 0u);
    EXPECT_GE(s.left, 160u - 16);
    EXPECT_LE(s.right, 160u + 16);
    const u32 feet = static_cast<u32>(std::min<std::size_t>(30 * (i + 2 - scrolling), synthetic::kRingOutFighterLimit));
    EXPECT_EQ(s.bottom, feet);
  }

  // The overlay from the frame that brings the scroll to 240 on (the first picture's last
  // window): its first frame for four frames, then its second, held; a square of 1.3125 times its
  // side to the right of the middle, its bottom on the set-up's row.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const u32 shown = i + 1 < landed ? 2 : i + 1 < landed + 4 ? 0 : 1;
    for (u32 k = 0; k < 2; ++k) {
      const Seen& o = frames[i].overlay[k];
      if (k != shown) {
        EXPECT_EQ(o.pixels, 0u);
        continue;
      }
      EXPECT_EQ(o.pixels, 21u * 21u);
      EXPECT_EQ(o.left, 170u);
      EXPECT_EQ(o.right - o.left + 1, 21u);
      EXPECT_EQ(o.bottom, static_cast<u32>(synthetic::kRingOutOverlayY));
    }
  }

  // The fighter's 48th draw decides the round for player 1 (the round-end state of record 1's
  // loss) with the announcement; the pictures stay until the fight is over, and the screens after
  // a win follow (the name-entry panel).
  for (const Frame& f : frames) {
    EXPECT_EQ(f.state.round_end != 0, f.state.draws >= 48) << int{f.state.draws};
    if (f.state.round_end != 0) {
      EXPECT_EQ(f.state.round_end, 8 + kFallen);
    }
    EXPECT_EQ(f.state.announcement, f.state.draws >= 48) << int{f.state.draws};
  }
  ASSERT_TRUE(over_at);
  EXPECT_GT(frames.back().state.draws, 48 + 20);
  EXPECT_FALSE(broken_at);
  EXPECT_TRUE(shown_at_end);
  EXPECT_TRUE(run.entered(synthetic::kNameEntryGridDraw));
}

}  // namespace
