// The sprite renderer's draw modes as the game uses them on the synthetic set, read off the page:
// the two fighters face each other, so one is drawn as stored and the other mirrored, and the
// edge codes of their standing frames blend the pixel beside a run through pixel_op_table's
// operators, on the side that the drawing order puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

// The module's three blend operators on RGB555 values, source s and destination d: the 50/50
// mix, a quarter of the source over three quarters of the page, three quarters over a quarter.
u16 blend(u32 code, u16 s, u16 d) {
  switch (code) {
    case 1:
      return static_cast<u16>(((s & 0x7bde) + (d & 0x7bde)) >> 1);
    case 2:
      return static_cast<u16>(d - ((d & 0x739c) >> 2) + ((s & 0x739c) >> 2));
    default:
      return static_cast<u16>(s - ((s & 0x739c) >> 2) + ((d & 0x739c) >> 2));
  }
}

// A horizontal run of a fighter's colour on the page: its row, first and last column.
struct Body {
  u32 y;
  u32 first;
  u32 last;
};

// The runs of fighter colour at least `min_width` long, row by row from the top.
std::vector<Body> bodies(const std::vector<u16>& page, u16 colour, u32 min_width) {
  std::vector<Body> found;
  for (u32 y = 0; y < 240; ++y) {
    for (u32 x = 0; x < 320;) {
      if (page[320 * y + x] != colour) {
        ++x;
        continue;
      }
      u32 end = x;
      while (end < 320 && page[320 * y + end] == colour) ++end;
      if (end - x >= min_width) found.push_back({y, x, end - 1});
      x = end;
    }
  }
  return found;
}

// The code of the pixel `beside` a run of `colour` whose page pixel one further out is `outer`:
// the operator that made it from the run's colour and the page, 0 when it is the page's own.
u32 edge_code(u16 colour, u16 beside, u16 outer) {
  if (beside == outer) return 0;
  for (u32 code = 1; code <= 3; ++code) {
    if (beside == blend(code, colour, outer)) return code;
  }
  return 4;  // neither the page nor a blend of it
}

TEST(DrawModes, FightersFacingEachOtherBlendTheirEdgesOnOppositeSides) {
  WholeRun run(synthetic::game_files());
  constexpr u32 kFrameLoop = synthetic::kFightFrameLoop;
  constexpr u64 kStanding = 10;  // frames into the fight: both fighters in their standing frames
  run.watch(kFrameLoop);
  run.keys = [&run](u64 frame) { return synthetic::fight_keys(frame, run.entered(kFrameLoop)); };
  std::vector<u16> page;
  std::array<s8, 2> facing{};
  std::array<u8, 2> frames{};
  std::array<u32, 2> x{};
  run.on_frame = [&](WholeRun& r, u64 frame) {
    const auto start = r.entered(kFrameLoop);
    if (!start || frame - *start < kStanding) return true;
    page = r.displayed_page();
    const auto record = [&r](u32 i, u32 field) { return test::guest_bytes(r.ctx, kObjectRecords + 256 * i + field, 4); };
    for (u32 i = 0; i < 2; ++i) {
      facing[i] = static_cast<s8>(*record(i, kRecFacing));
      frames[i] = *record(i, kRecFrame);
      x[i] = read_le<u32>(record(i, kRecX)) >> 8;
    }
    return false;
  };
  const WholeRun::End end = run.run(~u64{0});
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc;
  ASSERT_FALSE(page.empty());
  // They face each other, player 1 drawn as stored and player 2 mirrored, both standing.
  EXPECT_EQ(facing[0], 2);
  EXPECT_EQ(facing[1], -2);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_GE(frames[i], synthetic::kFrameStand);
    EXPECT_LE(frames[i], synthetic::kFrameStand + 1);
  }

  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The fighter's rows on the page: runs of its colour (its colour block is that of its
    // column) across its position.
    std::vector<Body> rows;
    u16 colour = 0;
    for (u32 column = 0; column < 11 && rows.empty(); ++column) {
      colour = synthetic::block_colour(synthetic::kFighterColourBlock + column, synthetic::kFighterColour);
      for (const Body& b : bodies(page, colour, 16)) {
        if (b.first <= x[i] && x[i] <= b.last && b.first >= 2 && b.last + 2 < 320) rows.push_back(b);
      }
    }
    ASSERT_FALSE(rows.empty());
    // Scaled up a little in both directions: more rows than the standing frames store, and
    // no narrower than they are.
    EXPECT_GT(rows.size(), 62u);
    EXPECT_GE(rows.front().last - rows.front().first + 1, 24u);
    // Each row's codes beside it, from the top: the bands of the frame's trailing code 1, its
    // leading code 2 and its trailing code 3 from the top down, the trailing codes after the
    // run in drawing order (right of a fighter drawn as stored, left of a mirrored one).
    const bool mirrored = facing[i] < 0;
    std::vector<u32> trailing, leading;
    for (const Body& b : rows) {
      const u32 row = 320 * b.y;
      const u32 left = edge_code(colour, page[row + b.first - 1], page[row + b.first - 2]);
      const u32 right = edge_code(colour, page[row + b.last + 1], page[row + b.last + 2]);
      trailing.push_back(mirrored ? left : right);
      leading.push_back(mirrored ? right : left);
    }
    std::vector<u32> bands;  // the codes of the bands in order from the top, one per band
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const u32 code = trailing[k] != 0 ? trailing[k] : leading[k];
      EXPECT_TRUE(trailing[k] == 0 || leading[k] == 0) << rows[k].y;
      if (code != 0 && (bands.empty() || bands.back() != code)) bands.push_back(code);
      if (leading[k] != 0) {
        EXPECT_EQ(leading[k], 2u) << rows[k].y;
      }
      if (trailing[k] != 0) {
        EXPECT_NE(trailing[k], 2u) << rows[k].y;
      }
    }
    EXPECT_EQ(bands, (std::vector<u32>{1, 2, 3}));
    // Four stored rows a band, drawn as four or five rows at the fighter's scale.
    for (const u32 code : {1u, 2u, 3u}) {
      const auto n = std::count(trailing.begin(), trailing.end(), code) + std::count(leading.begin(), leading.end(), code);
      EXPECT_GE(n, 4) << code;
      EXPECT_LE(n, 5) << code;
    }
  }
}

}  // namespace
