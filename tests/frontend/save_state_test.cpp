// The save state on the stub guest: when the snapshot is taken, what a restore puts back, and
// F5/F9 round trips through the frame callback and the run loop.
#include <gtest/gtest.h>

#include "frontend/save_state.h"
#include "frontend/sdl/frame.h"
#include "frontend/sdl/window.h"
#include "runtime/runtime.h"
#include "tests/common/guest_memory.h"
#include "tests/frontend/frontend_sdl_support.h"
#include "tests/frontend/stub_guest/stub_guest.h"

namespace vt {
namespace {

u32 guest_word(const Context& ctx, u32 address) { return test::guest_read<u32>(ctx, address); }

std::vector<std::vector<u8>> sound_roms() { return std::vector<std::vector<u8>>(8, std::vector<u8>(4096, 0)); }

class SaveStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entry = cold_reset(ctx);
    ctx.io = &board;
    board.set_cycles_to_vblank(0);
    board.sound_board = &sbd;
    save.bind(board, &sbd, sound_roms());
    schedule(ctx);
  }

  // Enters the watched object update as the guest would, with `ra` as its return address.
  void enter_object_update(u32 ra) {
    ctx.gpr[31] = ra;
    lookup_function(kWatchFrameUpdate)(ctx);
  }

  Context ctx;
  u32 entry = 0;
  VorthBoard board{std::vector<u8>(64 * 512, 0), stub::boot_rom(stub::End::Never, 0)};
  Sbd sbd{sound_roms()};
  SaveState save;
};

TEST_F(SaveStateTest, SnapshotWaitsForAWatchedEntryWithATranslatedReturnAddress) {
  save.request(ctx);
  EXPECT_TRUE(save.pending);
  EXPECT_EQ(ctx.watch_pc[0], kWatchFrameUpdate);
  EXPECT_EQ(ctx.watch_pc[1], 0u);  // the sound-command routine is not watched
  EXPECT_EQ(g_save_state, &save);

  // The frame body's own call returns into the middle of the body: no snapshot.
  enter_object_update(0x88000a10);
  EXPECT_FALSE(save.valid);
  EXPECT_TRUE(save.pending);
  // The same entry at another address than the watched one takes nothing either.
  SaveState::on_entry(ctx, 0x88003e08);
  EXPECT_FALSE(save.valid);

  // F5 twice before the snapshot: one snapshot.
  save.request(ctx);
  ctx.cycles = 123'456;
  enter_object_update(0x880009a4);
  EXPECT_TRUE(save.valid);
  EXPECT_FALSE(save.pending);
  EXPECT_TRUE(save.just_saved);
  EXPECT_EQ(save.entry_pc, kWatchFrameUpdate);
  EXPECT_EQ(ctx.watch_pc[0], 0u);
  EXPECT_EQ(save.context_image.cycles, 123'456u);
  // Taken before the function's body ran: the image holds the frame count before its increment.
  EXPECT_EQ(guest_word(save.context_image, stub::kFrames), 1u);
  EXPECT_EQ(guest_word(ctx, stub::kFrames), 2u);

  ctx.cycles = 999'999;
  enter_object_update(0x880009a4);
  EXPECT_EQ(save.context_image.cycles, 123'456u);
}

TEST_F(SaveStateTest, RestorePutsEverythingBack) {
  ctx.gpr[4] = 0x1111;
  ctx.dram[0x1000] = 0xaa;
  ctx.sram[0x2000] = 0xbb;
  board.ide.image[512] = 0x11;
  board.ide.written_lbas = {1};
  board.ide.sectors_written = 1;
  board.frame_count = 7;
  sbd.data_ram[5] = 0x77;
  save.request(ctx);
  enter_object_update(0x880009a4);
  ASSERT_TRUE(save.valid);
  const Context image = save.context_image;

  ctx.gpr[4] = 0x2222;
  ctx.dram[0x1000] = 0;
  ctx.sram[0x2000] = 0;
  ctx.cycles += 5'000'000;
  ctx.depth = 12;
  ctx.continuation = lookup_function(0x880007e8);
  board.ide.image[512] = 0x22;
  board.ide.image[1024] = 0x33;
  board.ide.written_lbas = {1, 2};
  board.ide.sectors_written = 2;
  board.frame_count = 9;
  sbd.data_ram[5] = 0x99;
  sbd.samples.assign(100, 1);
  save.request(ctx);  // still armed when F9 comes: dropped by the load

  EXPECT_EQ(save.restore(ctx), kWatchFrameUpdate);
  EXPECT_EQ(ctx.gpr[4], 0x1111u);
  EXPECT_EQ(ctx.gpr[31], 0x880009a4u);
  EXPECT_EQ(ctx.cycles, image.cycles);
  EXPECT_EQ(ctx.dram, image.dram);
  EXPECT_EQ(ctx.sram[0x2000], 0xbb);
  EXPECT_EQ(ctx.io, &board);
  EXPECT_EQ(ctx.depth, 0u);
  EXPECT_EQ(ctx.continuation, nullptr);
  EXPECT_EQ(ctx.watch_pc[0], 0u);
  EXPECT_EQ(ctx.watch_hook, nullptr);
  EXPECT_EQ(ctx.dram.size(), kDramSize);
  EXPECT_EQ(ctx.sram.size(), kSramSize);
  EXPECT_EQ(board.ide.image[512], 0x11);
  EXPECT_EQ(board.ide.image[1024], 0);
  EXPECT_EQ(board.ide.written_lbas, std::vector<u32>{1});
  EXPECT_EQ(board.ide.sectors_written, 1u);
  EXPECT_EQ(board.frame_count, 7u);
  EXPECT_EQ(board.sound_board, &sbd);
  EXPECT_EQ(sbd.data_ram[5], 0x77);
  EXPECT_TRUE(sbd.samples.empty());
  EXPECT_EQ(ctx.next_event_cycle, board.next_event(ctx));
  EXPECT_TRUE(save.valid);  // the same state can be loaded again
}

// A whole run of the stub under SDL's dummy drivers: F5 and F9 pushed as key events at chosen
// frame callbacks, the run loop restoring and re-entering the guest.
class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    ASSERT_TRUE(open_video(1, video));
    entry = cold_reset(ctx);
    ctx.io = &board;
    board.set_cycles_to_vblank(0);
    save.bind(board, nullptr, {});
    state.window = video.window;
    state.renderer = video.renderer;
    state.texture = video.texture;
    state.board = &board;
    state.save_state = &save;
    state.clock = &clock;
    schedule(ctx);
  }
  void TearDown() override { close_video(video); }

  test::SdlSession sdl;
  Video video;
  Context ctx;
  u32 entry = 0;
  VorthBoard board{std::vector<u8>(64 * 512, 0), stub::boot_rom(stub::End::Return, 20)};
  SaveState save;
  test::FakeClock clock;
  RunState state;
};

struct Moment {
  u64 cycles;
  u32 frames;
  u64 board_frames;
  bool operator==(const Moment&) const = default;
};

TEST_F(RoundTripTest, F5ThenF9TwiceResumesFromTheSameStateEachTime) {
  int calls = 0;
  bool after_load = false;
  std::vector<Moment> resumed;
  board.frame_callback = [&](Context& c, u64 frame) {
    ++calls;
    if (after_load) {
      resumed.push_back({c.cycles, guest_word(c, stub::kFrames), board.frame_count});
      after_load = false;
    }
    if (calls == 3) test::push_key(SDL_SCANCODE_F5);
    if (calls == 8 || calls == 14) {
      test::push_key(SDL_SCANCODE_F9);
      after_load = true;
    }
    frame_callback(state, c, frame);
  };

  EXPECT_EQ(run_guest(ctx, entry, state), RunEnd::ReturnedAfterLoad);
  EXPECT_TRUE(save.valid);
  EXPECT_EQ(save.entry_pc, kWatchFrameUpdate);
  ASSERT_EQ(resumed.size(), 2u);
  EXPECT_EQ(resumed[0], resumed[1]);
  // The snapshot was taken in the frame after F5: three frames counted before it.
  EXPECT_EQ(guest_word(save.context_image, stub::kFrames), 3u);
  EXPECT_EQ(resumed[0].frames, 4u);
  EXPECT_EQ(guest_word(ctx, stub::kFrames), 20u);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(video.window)), "Vorthane (recompiled): state loaded");
  EXPECT_TRUE(state.journal.rewrite_required);
  EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(RoundTripTest, F9WithoutASnapshotDoesNothing) {
  int calls = 0;
  board.frame_callback = [&](Context& c, u64 frame) {
    if (++calls == 2) test::push_key(SDL_SCANCODE_F9);
    frame_callback(state, c, frame);
  };
  EXPECT_EQ(run_guest(ctx, entry, state), RunEnd::Returned);
  EXPECT_FALSE(save.valid);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(video.window)),
            "Vorthane (recompiled): no state saved yet (F5 in a fight saves one)");
}

}  // namespace
}  // namespace vt
