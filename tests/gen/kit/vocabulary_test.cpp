// The kit's forms for bodies written from a description: accesses that give their own fault pc,
// signed loads by value, stack frames, host spans over RAM and the clock of a loop run on host
// locals.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_vocabulary_test {

using vt::Fault;
using vt::s32;
using vt::u32;
using vt::u64;
using vt::kit::Cpu;
using namespace vt::harness;

constexpr u32 kBad = 0x00002000;  // neither page 0 nor kseg0/kseg1

class KitVocabulary : public GuestTest {
 protected:
  // Runs `body` on a Cpu entered at 0x80004000 and gives the fault it raised, if any.
  std::optional<vt::GuestFault> on_cpu(const std::function<void(Cpu&)>& body) {
    Cpu cpu(ctx, 0x80001234, 0x80004000);
    try {
      body(cpu);
      cpu.flush();
    } catch (const vt::GuestFault& fault) {
      return fault;
    }
    return std::nullopt;
  }
};

TEST_F(KitVocabulary, AnAccessWithItsPcReportsItAndLaterAccessesKeepIt) {
  struct Case {
    const char* name;
    std::function<void(Cpu&)> body;
    Fault kind;
    u32 pc;
  };
  const Case cases[] = {
      {"lw", [](Cpu& c) { c.lw(Reg::v0, 0, Reg::a0, 0x80004010); }, Fault::BadAddress, 0x80004010},
      {"sb", [](Cpu& c) { c.sb(Reg::v0, 3, Reg::a0, 0x80004014); }, Fault::BadAddress, 0x80004014},
      {"swc1", [](Cpu& c) { c.swc1(Fpr::f2, 0, Reg::a0, 0x80004018); }, Fault::BadAddress, 0x80004018},
      {"sdl", [](Cpu& c) { c.sdl(Reg::v0, 1, Reg::a0, 0x8000401c); }, Fault::BadAddress, 0x8000401c},
      {"load16", [](Cpu& c) { (void)c.load16(kBad, 0x80004020); }, Fault::BadAddress, 0x80004020},
      {"load_s8", [](Cpu& c) { (void)c.load_s8(kBad, 0x80004024); }, Fault::BadAddress, 0x80004024},
      {"store32 misaligned", [](Cpu& c) { c.store32(0x80000102, 1, 0x80004028); }, Fault::AddressStore,
       0x80004028},
      {"a later access without a pc",
       [](Cpu& c) {
         (void)c.load32(0x80000100, 0x8000402c);
         c.store64(kBad, 0);
       },
       Fault::BadAddress, 0x8000402c},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set32(Reg::a0, kBad);
    const auto fault = on_cpu(c.body);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, c.kind);
    EXPECT_EQ(fault->pc, c.pc);
  }
}

TEST_F(KitVocabulary, SignedLoadsExtendTheirSignAsTheGuestLoads) {
  poke32(0x80000100, 0x80ff7f81);
  poke32(0x88000200, 0x00008000);
  ASSERT_FALSE(on_cpu([](Cpu& c) {
    EXPECT_EQ(c.load_s8(0x80000100), -127);
    EXPECT_EQ(c.load_s8(0x80000101), 127);
    EXPECT_EQ(c.load_s16(0x80000102), -32513);
    EXPECT_EQ(c.load_s32(0x80000100), static_cast<s32>(0x80ff7f81));
    EXPECT_EQ(c.ram_s8(0x80000103), -128);
    EXPECT_EQ(c.ram_s16(0x88000200), -32768);
    EXPECT_EQ(c.ram_s32(0x88000200), 0x8000);
  }));
}

TEST_F(KitVocabulary, FramesKeepTheirRegistersInOrderAndChargeEveryInstruction) {
  set32(Reg::sp, 0x80000400);
  set32(Reg::ra, 0x80001111);
  set32(Reg::s0, 0x80002222);
  set32(Reg::a0, 0xfffffff0);
  ASSERT_FALSE(on_cpu([&](Cpu& c) {
    c.push_frame(16, {Reg::ra, Reg::s0, Reg::a0});
    EXPECT_EQ(c.r(Reg::sp), 0x800003f0u);
    EXPECT_EQ(peek32(0x800003f0), 0x80001111u);
    EXPECT_EQ(peek32(0x800003f4), 0x80002222u);
    EXPECT_EQ(peek32(0x800003f8), 0xfffffff0u);
    c.push_frame(8, {Reg::ra, Reg::s0}, 0, Cpu::Slots::kDown);
    EXPECT_EQ(peek32(0x800003ec), 0x80001111u);
    EXPECT_EQ(peek32(0x800003e8), 0x80002222u);
    c.set(Reg::ra, 0);
    c.set(Reg::s0, 0);
    c.pop_frame(8, {Reg::ra, Reg::s0}, 0, Cpu::Slots::kDown);
    EXPECT_EQ(c.r(Reg::s0), 0x80002222u);
    c.set(Reg::a0, 0);
    c.pop_frame(16, {Reg::ra, Reg::s0, Reg::a0});
    EXPECT_EQ(c.r(Reg::sp), 0x80000400u);
  }));
  // Each load sign-extends its word; each frame is its n stores or loads and the ADDIU.
  EXPECT_EQ(reg(Reg::a0), 0xfffffffffffffff0u);
  EXPECT_EQ(ctx.cycles, 4u + 3 + 3 + 4);
  set32(Reg::sp, 0x800003f0);
  ASSERT_FALSE(on_cpu([&](Cpu& c) { (void)c.pop_frame_and_return(16, {Reg::ra}); }));
  EXPECT_EQ(ctx.returned_to, 0x80001111u);
  EXPECT_EQ(ctx.cycles, 14u + 3);
}

TEST_F(KitVocabulary, AFrameThatHoldsSpGoesOnFromTheSpItReloads) {
  set32(Reg::sp, 0x80000400);
  set32(Reg::fp, 0x11111111);
  ASSERT_FALSE(on_cpu([](Cpu& c) { c.push_frame(16, {Reg::ra, Reg::sp, Reg::fp}); }));
  EXPECT_EQ(peek32(0x800003f4), 0x800003f0u);  // sp as lowered
  // The slot now names another frame, whose fp word differs.
  poke32(0x800003f4, 0x80000500);
  poke32(0x80000508, 0x22222222);
  ASSERT_FALSE(on_cpu([](Cpu& c) { c.pop_frame(16, {Reg::ra, Reg::sp, Reg::fp}); }));
  EXPECT_EQ(reg(Reg::fp), 0x22222222u);
  EXPECT_EQ(static_cast<u32>(reg(Reg::sp)), 0x80000510u);
}

TEST_F(KitVocabulary, AFrameStoreWithItsPcReportsItsOwnInstruction) {
  // The frame's second word is the first above page 0: the second store faults.
  set32(Reg::sp, 0x00001004);
  const auto with_pcs = on_cpu([](Cpu& c) { c.push_frame(8, {Reg::ra, Reg::s0}, 0x80004104); });
  ASSERT_TRUE(with_pcs);
  EXPECT_EQ(with_pcs->pc, 0x80004108u);
  EXPECT_EQ(with_pcs->address, 0x00001000u);
  set32(Reg::sp, 0x00001004);
  const auto without = on_cpu([](Cpu& c) {
    c.at_pc(0x80004100);
    c.push_frame(8, {Reg::ra, Reg::s0});
  });
  ASSERT_TRUE(without);
  EXPECT_EQ(without->pc, 0x80004100u);
}

TEST_F(KitVocabulary, AHostSpanIsOneRamRangeOrNothing) {
  struct Case {
    const char* name;
    u32 address, bytes, align;
    bool host;
  };
  const Case cases[] = {
      {"inside the 512 KiB RAM", 0x80000100, 64, 4, true},
      {"its last bytes through kseg1", 0xa007fff0, 16, 2, true},
      {"running past its end", 0x8007fff0, 17, 1, false},
      {"misaligned", 0x88000102, 8, 4, false},
      {"across kseg0 and kseg1", 0x9ffffff0, 32, 1, false},
      {"page 0 (not kseg0 or kseg1)", 0x00000100, 16, 1, false},
      {"empty", 0x80000100, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cpu cpu(ctx, 0, 0x80004000);
    refuse_host_forms(false);
    vt::u8* span = cpu.host_span(c.address, c.bytes, c.align);
    EXPECT_EQ(span != nullptr, c.host);
    if (span != nullptr) {
      span[0] = 0x5a;
      EXPECT_EQ(peek8(c.address), 0x5a);
    }
    // Refused host forms get no host bytes at all.
    refuse_host_forms(true);
    EXPECT_EQ(cpu.host_span(c.address, c.bytes, c.align), nullptr);
    EXPECT_EQ(cpu.host_page0(), nullptr);
  }
}

TEST_F(KitVocabulary, HostUnalignedStoresMergeAsTheGuestStores) {
  for (u32 k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    poke64(0x80000100, 0x0123456789abcdefu);
    vt::sdl(ctx, 0x80000100 + k, 0x1122334455667788u, 0);
    const u64 left = peek64(0x80000100);
    poke64(0x80000100, 0x0123456789abcdefu);
    vt::kit::host_sdl(ctx.sram.data() + 0x100, 0x80000100 + k, 0x1122334455667788u);
    EXPECT_EQ(peek64(0x80000100), left);
    poke64(0x80000100, 0x0123456789abcdefu);
    vt::sdr(ctx, 0x80000100 + k, 0x1122334455667788u, 0);
    const u64 right = peek64(0x80000100);
    poke64(0x80000100, 0x0123456789abcdefu);
    vt::kit::host_sdr(ctx.sram.data() + 0x100, 0x80000100 + k, 0x1122334455667788u);
    EXPECT_EQ(peek64(0x80000100), right);
  }
}

TEST_F(KitVocabulary, ALoopClockHandsBackTheClockAsTheGuestLoopFlushedIt) {
  ctx.cycles = 1000;
  ctx.next_event_cycle = 1030;
  Cpu cpu(ctx, 0, 0x80004000);
  cpu.charge(5);  // pending from before the loop: flushed at the loop's first back-edge
  vt::kit::LoopClock clock(cpu);
  clock.charge(10);
  EXPECT_FALSE(clock.flush_due());  // 1015
  clock.charge(10);
  EXPECT_FALSE(clock.flush_due());  // 1025
  clock.charge(7);
  clock.hand_back();
  // The clock as flushed at the last back-edge; the turn after it still pending.
  EXPECT_EQ(cpu.now(), 1025u);
  cpu.flush();
  EXPECT_EQ(cpu.now(), 1032u);

  vt::kit::LoopClock due(cpu);
  due.charge(1);
  EXPECT_TRUE(due.flush_due());  // 1033 is past the next event
}

// Calls of one routine run together as host code: each one's entry record in the ring, in order
// (wrapping at its 64 slots), the last return and the body's cycles; or, where one test of the
// last call's check, the seam (replacing it or refusing host forms), the save-state watch or the
// depth refuses them, nothing at all.
void routine(vt::Context&) {}

TEST_F(KitVocabulary, CallsOnHostRecordEveryEntryOrNothing) {
  struct Case {
    const char* name;
    u32 entries_before;
    u64 next_event;  // from a clock of 1000 with 5 cycles pending
    bool refused, replaced, watched, deep;
    bool made;
  };
  const Case cases[] = {
      {"made", 10, 1000 + 5 + 40 + 1, false, false, false, false, true},
      {"the ring wraps", 62, ~u64{0}, false, false, false, false, true},
      {"the last call's check would fire", 10, 1000 + 5 + 40, false, false, false, false, false},
      {"the save-state watch is on it", 10, ~u64{0}, false, false, true, false, false},
      {"no depth left", 10, ~u64{0}, false, false, false, true, false},
      {"host forms are refused", 10, ~u64{0}, true, false, false, false, false},
      {"a seam replaces the routine", 10, ~u64{0}, false, true, false, false, false},  // from here on
  };
  const u32 depth = ctx.depth;
  constexpr u32 kEntry = 0x80005000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refuse_host_forms(c.refused);
    if (c.replaced) stub(&routine);
    for (u32 k = 0; k < 64; ++k) ctx.recent_entries[k] = k;
    ctx.entry_count = c.entries_before;
    ctx.returned_to = 0x80001111;
    ctx.watch_pc[0] = c.watched ? kEntry : 0;
    ctx.depth = c.deep ? vt::kMaxDepth : depth;
    ctx.cycles = 1000;
    ctx.next_event_cycle = c.next_event;
    Cpu cpu(ctx, 0, 0x80004000);
    cpu.charge(5);
    u32 bodies = 0;
    const bool made = cpu.calls_on_host(kEntry, &routine, 3, 40, 0x80004444, [&] {
      ++bodies;
      cpu.charge(60);
    });
    cpu.flush();
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(bodies, c.made ? 1u : 0u);
    EXPECT_EQ(ctx.entry_count, c.entries_before + (c.made ? 3 : 0));
    for (u32 k = 0; k < 64; ++k) {
      const bool recorded = c.made && (k + 64 - c.entries_before % 64) % 64 < 3;
      EXPECT_EQ(ctx.recent_entries[k], recorded ? kEntry : k) << k;
    }
    EXPECT_EQ(ctx.returned_to, c.made ? 0x80004444u : 0x80001111u);
    EXPECT_EQ(ctx.cycles, 1005u + (c.made ? 60 : 0));
    ctx.watch_pc[0] = 0;
    ctx.depth = depth;
  }
}

}  // namespace kit_vocabulary_test
