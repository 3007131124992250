// The picture routine with its epilogue and bodies: rejection of pictures off the page and the
// cycles of each test, clipping at the four edges against a model of the page, the mix and copy
// rules on chosen pixels, the bodies and the epilogue entered on their own, and the registers
// and service points of every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "gen/engine2d/frame.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace engine2d_picture_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001300;
constexpr u32 kPage = 0x80030000;
constexpr u32 kPatternPicture = 3;  // pixel (r, c) = (r << 8) | c
constexpr u32 kPictureArea = 0x885b0000;

constexpr u32 picture_address(u32 n) { return kPictureArea + 0x1000 * n; }

// A page pixel with all bits in use, bit 15 included.
u16 page_pixel(u32 row, u32 col) { return static_cast<u16>((row * 0x9e37u + col * 0x3b1du) ^ 0xa5a5u); }
u16 pattern_pixel(u32 row, u32 col) { return static_cast<u16>((row << 8) | col); }
u16 mix(u16 s, u16 d) { return static_cast<u16>(((s & 0x7bde) >> 1) + ((d & 0x7bde) >> 1)); }

enum class Body { DoublewordMix, DoublewordCopy, PixelMix, PixelCopy };

// What the routine draws for a picture at (x, y): the page rectangle and the source origin.
struct Placement {
  s32 px, py;  // first page column and row drawn
  u32 sc, sr;  // first picture column and row drawn
  u32 w, h;    // columns and rows drawn
};
Placement placement(s32 x, s32 y) {
  const s32 px = std::max(x, 0), py = std::max(y, 0);
  return {px, py, static_cast<u32>(px - x), static_cast<u32>(py - y),
          static_cast<u32>(std::min(x + 44, 320) - px), static_cast<u32>(std::min(y + 46, 240) - py)};
}

class PictureRoutine : public GuestTest {
 protected:
  std::vector<u16> page;  // the model of the page
  u64 before[32] = {};

  PictureRoutine() {
    poke32(kDrawPage, kPage);
    page.resize(320 * 240);
    std::vector<u8> bytes(320 * 240 * 2);
    for (u32 row = 0; row < 240; ++row) {
      for (u32 col = 0; col < 320; ++col) {
        const u16 p = page_pixel(row, col);
        page[row * 320 + col] = p;
        write_le<u16>(&bytes[(row * 320 + col) * 2], p);
      }
    }
    write_bytes(kPage, bytes);
    std::vector<u16> pattern(44 * 46);
    for (u32 r = 0; r < 46; ++r) {
      for (u32 c = 0; c < 44; ++c) pattern[r * 44 + c] = pattern_pixel(r, c);
    }
    add_picture(kPatternPicture, pattern);
    // Registers with upper halves that the frame does not keep.
    for (u32 r = 1; r < 32; ++r) set(static_cast<Reg>(r), 0x5a5a000000000000u | (0x80402010u * r + r));
  }

  void add_picture(u32 n, const std::vector<u16>& pixels) {
    poke32(kShellPictureBuffer + 4 * n, picture_address(n));
    poke64(picture_address(n), 0xdeadbeefdeadbeefu);  // the 8 bytes before the rows
    for (u32 i = 0; i < pixels.size(); ++i) poke16(picture_address(n) + 8 + 2 * i, pixels[i]);
  }
  void add_uniform_picture(u32 n, u16 value) { add_picture(n, std::vector<u16>(44 * 46, value)); }

  // The picture call: a0 number, a1 mode, a2 x, a3 y.
  Result draw(u32 number, u32 mode, s32 x, s32 y) {
    set32(R::a0, number);
    set32(R::a1, mode);
    set32(R::a2, static_cast<u32>(x));
    set32(R::a3, static_cast<u32>(y));
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    return run(func_880250f4);
  }

  // The model: the rectangle drawn into `page` from a picture given by its pixel function.
  template <class Pixel>
  void model(const Placement& p, bool copy, Pixel pixel) {
    for (u32 r = 0; r < p.h; ++r) {
      for (u32 c = 0; c < p.w; ++c) {
        u16& d = page[(p.py + r) * 320 + p.px + c];
        const u16 s = pixel(p.sr + r, p.sc + c);
        d = copy ? s : mix(s, d);
      }
    }
  }

  // The first page pixel (row, col) that differs from the model.
  ::testing::AssertionResult page_matches() {
    for (u32 row = 0; row < 240; ++row) {
      for (u32 col = 0; col < 320; ++col) {
        const u16 got = peek16(kPage + 640 * row + 2 * col);
        if (got != page[row * 320 + col]) {
          return ::testing::AssertionFailure() << "page (" << row << ", " << col << ") = 0x" << std::hex << got
                                               << ", expected 0x" << page[row * 320 + col];
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Every register but at back from the frame as the sign extension of its low word.
  void expect_restored(bool hi_lo_kept, u64 hi, u64 lo) {
    u64 expected[32];
    for (u32 r = 0; r < 32; ++r) expected[r] = kit::sx32(static_cast<u32>(before[r]));
    expected[R::at] = ctx.gpr[R::at];
    EXPECT_TRUE(same_registers(expected, ctx.gpr));
    if (hi_lo_kept) {
      EXPECT_EQ(ctx.hi, hi);
      EXPECT_EQ(ctx.lo, lo);
    }
  }
};

// Service points of a body's loops, after the entry and the register jump.
std::vector<u32> body_service_pcs(Body body, u32 width, u32 rows) {
  const u32 inner[] = {0x88025314, 0x880253c4, 0x88025530, 0x880255e0};
  const u32 outer[] = {0x88025320, 0x880253d0, 0x88025540, 0x880255f0};
  const u32 turns = body == Body::DoublewordMix || body == Body::DoublewordCopy ? 11 : width;
  std::vector<u32> pcs;
  for (u32 row = 0; row < rows; ++row) {
    pcs.insert(pcs.end(), turns - 1, inner[static_cast<int>(body)]);
    if (row + 1 < rows) pcs.push_back(outer[static_cast<int>(body)]);
  }
  return pcs;
}

// A body's cycles, its epilogue copy included.
u64 body_cycles(Body body, u32 width, u32 rows) {
  switch (body) {
    case Body::DoublewordMix: return 5 + 158 * rows + 32;
    case Body::DoublewordCopy: return 1 + 81 * rows + 32;
    case Body::PixelMix: return 1 + (5 + 12 * width) * rows + 32;
    case Body::PixelCopy: return 1 + (5 + 6 * width) * rows + 32;
  }
  return 0;
}

TEST_F(PictureRoutine, PicturesWhollyOffThePageDrawNothingAndCostTheirTests) {
  struct Case {
    s32 x, y;
    u32 cycles;  // with a1 = 0; one more with a1 = 1
    u32 at;      // the comparison in the rejecting branch's slot
  };
  const Case cases[] = {{-44, 0, 71, 1}, {-1000, 500, 71, 1}, {320, 0, 73, 0},
                        {0, -46, 75, 1}, {300, -46, 75, 1}, {0, 240, 77, 0}};
  service_everywhere();
  poke32(kShellPictureBuffer + 4 * 9, 0x70000000);  // a picture that cannot be read
  for (const Case& c : cases) {
    for (u32 mode : {0u, 1u}) {
      ctx.hi = 0x1111;
      ctx.lo = 0x2222;
      const Result r = draw(9, mode, c.x, c.y);
      ASSERT_FALSE(r.fault) << c.x << ", " << c.y;
      EXPECT_EQ(r.cycles, c.cycles + mode) << c.x << ", " << c.y << " mode " << mode;
      EXPECT_EQ(r.returned_to, kReturn);
      EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x880250f4}));
      expect_restored(true, 0x1111, 0x2222);
      EXPECT_EQ(reg(R::at), c.at);
    }
  }
  EXPECT_TRUE(page_matches());
}

TEST_F(PictureRoutine, ClippedAndWholePicturesMatchTheModelWithTheirCyclesAndServicePoints) {
  struct Case {
    s32 x, y;
  };
  // The left and right cuts, the top and bottom cuts, full widths at even and odd x, corners.
  const Case cases[] = {{-43, 0}, {-1, 10}, {277, 5}, {319, 20}, {0, -45}, {10, -1},
                        {2, 193}, {4, 194}, {6, 239}, {2, 50},  {3, 60},  {276, 100},
                        {0, 0},   {-10, -5}, {300, 230}};
  service_everywhere();
  for (const Case& c : cases) {
    for (u32 mode : {0u, 1u, 0xffffffffu, 0x100u}) {
      const bool copy = mode != 0;
      const Placement p = placement(c.x, c.y);
      const bool full = c.x >= 0 && c.x <= 276;
      const Body body = full ? (copy ? Body::DoublewordCopy : Body::DoublewordMix)
                             : (copy ? Body::PixelCopy : Body::PixelMix);
      ctx.hi = 0x1111;
      ctx.lo = 0x2222;
      const Result r = draw(kPatternPicture, mode, c.x, c.y);
      ASSERT_FALSE(r.fault) << c.x << ", " << c.y;
      model(p, copy, pattern_pixel);
      EXPECT_TRUE(page_matches()) << c.x << ", " << c.y << " mode " << mode;

      const u64 to_jump = (full ? 72 : 77) + (copy ? 1 : 0) + (c.y < 0 ? 7 : 0) + (c.y >= 194 ? 2 : 0);
      EXPECT_EQ(r.cycles, to_jump + body_cycles(body, p.w, p.h)) << c.x << ", " << c.y << " mode " << mode;
      const u32 jump = full ? 0x88025244 : c.x < 0 ? 0x880254a0 : 0x880254f8;
      std::vector<u32> pcs = {0x880250f4, jump};
      const std::vector<u32> loops = body_service_pcs(body, p.w, p.h);
      pcs.insert(pcs.end(), loops.begin(), loops.end());
      EXPECT_EQ(r.service_pcs, pcs) << c.x << ", " << c.y << " mode " << mode;

      EXPECT_EQ(r.returned_to, kReturn);
      expect_restored(c.y >= 0, 0x1111, 0x2222);
      if (c.y < 0) {
        EXPECT_EQ(ctx.hi, 0u);
        EXPECT_EQ(ctx.lo, 88u * static_cast<u32>(-c.y));
      }
      EXPECT_EQ(reg(R::at), c.x >= 277 ? 0u : 1u);
    }
  }
}

TEST_F(PictureRoutine, FullBlocksCostTheirFixedCycles) {
  EXPECT_EQ(draw(kPatternPicture, 0, 100, 100).cycles, 7377u);
  EXPECT_EQ(draw(kPatternPicture, 1, 100, 100).cycles, 3832u);
}

TEST_F(PictureRoutine, MixesHalveEachChannelAndDropBit15WhileCopiesKeepEveryBit) {
  struct Case {
    u16 source, page;
    u32 mode;
    u16 result;
  };
  const Case cases[] = {
      {0x7fff, 0x7fff, 0, 0x7bde}, {0x7fff, 0x0000, 0, 0x3def}, {0xffff, 0xffff, 0, 0x7bde},
      {0x1234, 0x1234, 0, 0x1234 & 0x7bde}, {0xffff, 0x0000, 1, 0xffff}, {0x8001, 0x7fff, 1, 0x8001},
  };
  u32 n = 20;
  for (const Case& c : cases) {
    add_uniform_picture(n, c.source);
    // x = 2: the doubleword bodies; x = -30: the pixel bodies.
    for (s32 x : {2, -30}) {
      for (u32 row = 100; row < 146; ++row) {
        for (u32 col = 0; col < 320; ++col) poke16(kPage + 640 * row + 2 * col, c.page);
      }
      draw(n, c.mode, x, 100);
      EXPECT_EQ(peek16(kPage + 640 * 120 + 2 * 10), c.result) << std::hex << c.source << " over " << c.page;
      EXPECT_EQ(peek16(kPage + 640 * 120 + 2 * static_cast<u32>(x + 44)), c.page) << "right neighbour";
      if (x > 0) {
        EXPECT_EQ(peek16(kPage + 640 * 120 + 2 * 1), c.page) << "left neighbour";
      }
    }
    ++n;
  }
}

TEST_F(PictureRoutine, AMisalignedStackFaultsAtTheFirstFrameStore) {
  set32(R::a0, kPatternPicture);
  set32(R::sp, kStack + 2);
  const Result r = run(func_880250f4);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressStore);
  EXPECT_EQ(r.fault->pc, 0x880250f8u);
  EXPECT_EQ(r.fault->address, kStack + 2 - 120);
}

// The bodies run on host values where their rows lie in one RAM: with service events at their
// loops' checks (every later check firing) and with none, the same checks at the same clocks,
// registers, cycles and page as with every check firing, where every body takes its lines.
class PictureOnHost : public ServiceSweep<PictureRoutine> {};

TEST_F(PictureOnHost, ServiceEventsInsideTheBodies) {
  const std::vector<u8> original = read_bytes(kPage, 320 * 240 * 2);
  struct Case {
    s32 x, y;
  };
  // Both doubleword bodies at even and odd x, cut at the top and bottom; both pixel bodies at
  // the left and right edges.
  const Case cases[] = {{2, 50}, {3, -7}, {276, 200}, {-20, 10}, {300, 0}};
  for (const Case& c : cases) {
    for (u32 mode : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " mode " << mode);
      sweep(
          [&] {
            write_bytes(kPage, original);
            return draw(kPatternPicture, mode, c.x, c.y);
          },
          GuestBytes{kPage, 320 * 240 * 2}, 41);
    }
  }
}

// A picture whose rows run past the end of the 8 MiB RAM, and a page whose rows run past the
// end of the 512 KiB RAM: the rows there reach the board access by access, in the guest's order,
// with every check firing and with none alike.
TEST_F(PictureRoutine, RowsPastTheRamReachTheBoardInTheGuestsOrder) {
  struct Case {
    u32 picture, page;
    s32 x;
  };
  const Case cases[] = {{0x807ffa00, kPage, 8}, {0x807ffa00, kPage, -5}, {picture_address(kPatternPicture), 0x8007c000, 10},
                        {picture_address(kPatternPicture), 0x8007c000, 290}};
  // The board's part of an access: what it was and where, not the clock it came at.
  const auto seen = [](const Result& r) {
    std::vector<std::tuple<char, u32, int, u64>> out;
    for (const Access& a : r.accesses) out.emplace_back(a.kind, a.address, a.size, a.value);
    return out;
  };
  for (const Case& c : cases) {
    for (u32 mode : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << c.picture << " " << c.page << std::dec << " x " << c.x << " mode " << mode);
      poke32(kShellPictureBuffer + 4 * 7, c.picture);
      poke32(kDrawPage, c.page);
      const u32 page_bytes = std::min<u32>(0x8000, 0x80080000 - c.page);
      std::vector<Result> results;
      std::vector<std::vector<u8>> pages;
      for (bool every : {true, false}) {
        write_bytes(c.page, std::vector<u8>(page_bytes, 0x5a));
        if (every) {
          service_everywhere();
        } else {
          board.next = ~u64{0};
          ctx.next_event_cycle = ~u64{0};
        }
        results.push_back(draw(7, mode, c.x, 0));
        pages.push_back(read_bytes(c.page, page_bytes));
      }
      ASSERT_FALSE(results[0].fault);
      ASSERT_FALSE(results[1].fault);
      EXPECT_FALSE(results[0].accesses.empty());
      EXPECT_EQ(seen(results[0]), seen(results[1]));
      EXPECT_EQ(results[0].cycles, results[1].cycles);
      EXPECT_TRUE(results[1].service_pcs.empty());
      EXPECT_TRUE(pages[0] == pages[1]);
    }
  }
}

// The bodies and the epilogue entered through their own functions, with a frame built by hand.
class PictureBodies : public PictureRoutine {
 protected:
  // The frame the builder leaves: the registers' low words, and its own address at +112.
  u32 build_frame() {
    const u32 frame = kStack - engine2d::kFrameSize;
    for (u32 i = 0; i < 30; ++i) {
      const Reg r = engine2d::kFrameOrder[i];
      poke32(frame + 4 * i, r == R::sp ? frame : static_cast<u32>(reg(r)));
    }
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    before[R::sp] = kStack;
    set32(R::sp, frame);
    return frame;
  }
};

TEST_F(PictureBodies, EachBodyDrawsItsRectangleAndReturnsToTheFramesRa) {
  struct Case {
    GuestFn fn;
    u32 pc;
    Body body;
    u32 width, rows;
  };
  const Case cases[] = {
      {func_880252cc, 0x880252cc, Body::DoublewordMix, 44, 2},
      {func_880253a8, 0x880253a8, Body::DoublewordCopy, 44, 3},
      {func_88025500, 0x88025500, Body::PixelMix, 7, 3},
      {func_880255c8, 0x880255c8, Body::PixelCopy, 1, 1},
      {func_880255c8, 0x880255c8, Body::PixelCopy, 43, 46},
  };
  service_everywhere();
  for (const Case& c : cases) {
    set32(R::ra, 0x88004444);
    const u32 frame = build_frame();
    // Page row 10, column 5 (2 modulo 8 in bytes); the picture's first pixel.
    set32(R::v0, kPage + 640 * 10 + 2 * 5);
    set32(R::v1, picture_address(kPatternPicture) + 8);
    set32(R::s4, c.rows);
    set32(R::t4, c.width);
    set32(R::t5, 640 - 2 * c.width);
    set32(R::t6, 88 - 2 * c.width);
    ctx.hi = 0x33;
    ctx.lo = 0x44;
    const Result r = run(c.fn);
    ASSERT_FALSE(r.fault);
    model({5, 10, 0, 0, c.width, c.rows}, c.body == Body::DoublewordCopy || c.body == Body::PixelCopy,
          pattern_pixel);
    EXPECT_TRUE(page_matches()) << std::hex << c.pc;
    EXPECT_EQ(r.cycles, body_cycles(c.body, c.width, c.rows)) << std::hex << c.pc;
    std::vector<u32> pcs = {c.pc};
    const std::vector<u32> loops = body_service_pcs(c.body, c.width, c.rows);
    pcs.insert(pcs.end(), loops.begin(), loops.end());
    EXPECT_EQ(r.service_pcs, pcs) << std::hex << c.pc;
    EXPECT_EQ(r.returned_to, 0x88004444u);
    EXPECT_EQ(reg(R::sp), kit::sx32(frame + 120));
    expect_restored(true, 0x33, 0x44);
  }
}

TEST_F(PictureBodies, TheEpilogueRestoresEveryRegisterFromTheFrameIn32Cycles) {
  service_everywhere();
  set32(R::ra, 0x88005554);
  build_frame();
  for (u32 r = 1; r < 32; ++r) {
    if (r != R::sp) set(static_cast<Reg>(r), 0xffff0000u + r);
  }
  set(R::at, 0x77);
  const Result r = run(func_8802524c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.cycles, 32u);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8802524c}));
  EXPECT_EQ(r.returned_to, 0x88005554u);
  expect_restored(false, 0, 0);
  EXPECT_EQ(reg(R::at), 0x77u);
}

TEST_F(PictureBodies, TheEpilogueTakesSpFromTheFrameAndFpFromThere) {
  const u32 frame = build_frame();
  const u32 other = frame - 0x200;
  poke32(frame + 112, other);
  poke32(other + 116, 0x12345678);
  const Result r = run(func_8802524c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg(R::sp), kit::sx32(other + 120));
  EXPECT_EQ(reg(R::fp), 0x12345678u);
  EXPECT_EQ(reg(R::gp), kit::sx32(static_cast<u32>(before[R::gp])));
}

TEST_F(PictureBodies, TheEpilogueWithAMisalignedStackFaultsAtItsFirstLoad) {
  set32(R::sp, kStack - 118);
  set32(R::ra, 0x88005554);
  const Result r = run(func_8802524c);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(r.fault->pc, 0x8802524cu);
  EXPECT_EQ(reg(R::ra), kit::sx32(0x88005554));
}

}  // namespace
