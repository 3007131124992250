// DSP instructions per host second on a program shaped like the sound ROMs' audio code: a FIR
// filter of multifunction MACs with dual reads in a counted DO loop, inside an endless loop
// with circular buffers, rounding, saturation, shifts, ALU work, data-memory traffic through
// the bus and a subroutine call. Run on the real sound board and on a flat bus, each with the
// program kept decoded and with the decoding bypassed; and the synthetic game files' sound programs
// on the sound board: the busy one, mixing and filtering its voices while it takes command words,
// and the quiet one, which sleeps in IDLE between them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sound/adsp2105.h"
#include "sound/sbd.h"
#include "tests/synthetic/adsp_asm.h"
#include "tests/synthetic/sound_roms.h"

namespace {

using namespace adsp_asm;

constexpr u32 kTaps = 16;

std::vector<u32> mixed_program() {
  std::vector<u32> p(0x400, nop());
  const u32 fir_fields = mac_fields(8 /*MR + X * Y (SS)*/, 0, 0);
  const std::vector<u32> code = {
      load1(0, 0x0000),
      load1(8, 64),
      load1(4, 1),  // 0x00: I0, L0, M0: delay line in DM
      load2(0, 0x0200),
      load2(8, kTaps),
      load2(4, 1),  // 0x03: I4, L4, M4: coefficients in PM
      load1(1, 0x3800),
      load1(9, 256),
      load1(5, 1),  // 0x06: I1, L1, M1: output in data RAM
      load0(rAX0, 0x1234),
      load0(rAY0, 0x0101),
      load0(rSE, 0xfffd),                                // 0x09
      do_until(0x1e, TRUE),                              // 0x0c: the endless sample loop
      load3(rCNTR, kTaps - 1),                           // 0x0d
      dual_read(mac_fields(4, 0, 3), 2, 0, 0, 2, 4, 4),  // 0x0e: MR = 0, MX0 = DM, MY0 = PM
      do_until(0x10, NOT_CE),                            // 0x0f
      dual_read(fir_fields, 2, 0, 0, 2, 4, 4),           // 0x10: MR += MX0 * MY0, both reads
      mac(2 /*MR + X * Y (RND)*/, 0, 0),                 // 0x11
      sat_mr(),                                          // 0x12
      shift_imm(ASH_HI, 4 /*MR1*/, -2),                  // 0x13: SR = ASHIFT MR1 BY -2 (HI)
      compute_dm(alu_fields(X_PLUS_Y, 0, 0), true, rSR1, 1,
                 1),  // 0x14: DM(I1, M1) = SR1, AR = AX0 + AY0
      compute_move(alu_fields(X_MINUS_Y, 2, 0), rAX0, rAR),  // 0x15: AR = AR - AY0, AX0 = AR
      call(0x30),                                            // 0x16
      jump(0x19, EQ),                                        // 0x17
      alu(Y_PLUS_1, 0, 2, TRUE, true),                       // 0x18: AF = AF + 1
      dm_read(0, rSI, 0x3801),                               // 0x19
      alu(AND, 0, 2, NE),                                    // 0x1a: IF NE AR = AX0 AND AF
      modify(2, 6),                                          // 0x1b
      dm_write(0x0040, 0, rAR),                              // 0x1c: to external RAM
      compute_dm(alu_fields(X_PLUS_Y_C, 0, 1), false, rAY1, 1,
                 1),           // 0x1d: AR = AX0 + AY1 + C, AY1 = DM
      shift(LSH_LO, 0, TRUE),  // 0x1e: SR = LSHIFT SI BY SE (LO), loop end
  };
  for (std::size_t k = 0; k < code.size(); ++k) p[k] = code[k];
  const std::vector<u32> sub = {
      shift_move(LSH_LO, 0, rAY1, rSR0),  // SR = LSHIFT SI (LO), AY1 = SR0
      shift(EXP_HI, 7 /*SR1*/),           // SE = EXP SR1 (HI)
      shift(NORM_HI, 7),                  // SR = NORM SR1 (HI)
      dm_write(0x3900, 0, rSR0),
      load0(rSE, 0xfffd),
      rts(),
  };
  for (std::size_t k = 0; k < sub.size(); ++k) p[0x30 + k] = sub[k];
  for (u32 k = 0; k < kTaps; ++k) p[0x200 + k] = (0x0400 + 0x0123 * k) << 8;
  return p;
}

// `decoded`: whether the core keeps the program decoded (the normal case) or fetches and
// decodes every instruction through the bus.
void BM_SoundBoardProgram(benchmark::State& st, bool decoded) {
  vt::Sbd sbd(roms_with_boot(mixed_program()));
  sbd.core->use_decode_cache(decoded);
  for (int k = 0; k < 2048; ++k) sbd.external_ram[k] = u32(k * 0x9e37) & 0xffffff;
  constexpr adsp::u64 kStep = 1'000'000;
  adsp::u64 target = 0;
  for (auto _ : st) {
    target += kStep;
    sbd.run_until(target);
  }
  st.counters["instructions/s"] =
      benchmark::Counter(double(sbd.dsp_cycle()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_SoundBoardProgram, decoded, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundBoardProgram, bypassed, false)->Unit(benchmark::kMillisecond);

// One guest frame of the sound board an iteration: a command word, then the frame's 166,667 DSP
// cycles; the samples made are dropped.
void run_frames(benchmark::State& st, vt::Sbd& sbd) {
  constexpr adsp::u64 kFrame = 166'667;
  adsp::u16 word = 0;
  for (auto _ : st) {
    sbd.data_w(word++);
    sbd.run_until(sbd.dsp_cycle() + kFrame);
    sbd.samples.clear();
  }
}

// The busy sound program with a command word every guest frame (166,667 DSP cycles), as the game
// sends them, from power-on. `instructions/s` counts the instructions of the buffers it mixed (the
// few of its start, wait loop and interrupt routines left out); `busy` is their share of the DSP's
// cycles; `buffers` counts them, for host instruction counts per DSP instruction. 600 frames, ten
// seconds of guest time, so that a run under callgrind is one run.
void BM_BusySoundProgram(benchmark::State& st, bool decoded) {
  vt::Sbd sbd(vt::synthetic::busy_sound_roms());
  sbd.core->use_decode_cache(decoded);
  run_frames(st, sbd);
  const double buffers = sbd.data_ram[vt::synthetic::kBusyBuffersMixed - 0x3800];
  const double instructions = buffers * vt::synthetic::kBusyBufferInstructions;
  st.counters["instructions/s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
  st.counters["busy"] = instructions / double(sbd.dsp_cycle());
  st.counters["buffers"] = buffers;
}
BENCHMARK_CAPTURE(BM_BusySoundProgram, decoded, true)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BusySoundProgram, bypassed, false)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The quiet sound program, which the whole-game cases run: it sleeps in IDLE between the command
// words, one a guest frame as above, and wakes for each to take it and for the DAC's interrupts,
// so that nearly all of its cost is the slices that end at once in IDLE and the DAC's transfers.
// 600 frames; `taken` counts the words the program took.
void BM_QuietSoundProgram(benchmark::State& st) {
  vt::Sbd sbd(vt::synthetic::sound_roms());
  run_frames(st, sbd);
  st.counters["taken"] = sbd.data_ram[vt::synthetic::kTakenCount - 0x3800];
}
BENCHMARK(BM_QuietSoundProgram)->Iterations(600)->Unit(benchmark::kMillisecond);

// The core alone on flat memories, which report program writes and offer memory to the core
// as the sound board does: the internal memories, and data words 0x0000-0x1fff, kept in bits
// 8-23 of 32-bit words like the board's external RAM, for direct reads. Every other access (the
// data writes below 0x2000 included) is a virtual call into a plain array, with none of the
// board's map behind it.
class FlatBus final : public adsp::Bus {
 public:
  FlatBus() {
    reports_program_changes = true;
    internal_program = pm;
    internal_data = dm + 0x3800;
    shared_data = low_dm;
    shared_data_end = 0x2000;
    shared_data_mask = 0x1fff;
  }
  u32 pm[0x4000] = {};
  u32 low_dm[0x2000] = {};  // data words 0x0000-0x1fff in bits 8-23
  u16 dm[0x4000] = {};      // data words 0x2000-0x3fff
  u16 data_read(u32 a) override {
    a &= 0x3fff;
    return a < 0x2000 ? u16(low_dm[a] >> 8) : dm[a];
  }
  void data_write(u32 a, u16 v) override {
    a &= 0x3fff;
    if (a < 0x2000)
      low_dm[a] = u32(v) << 8;
    else
      dm[a] = v;
  }
  u32 program_read(u32 a) override { return pm[a & 0x3fff]; }
  void program_write(u32 a, u32 v) override {
    pm[a & 0x3fff] = v & 0xffffff;
    program_changed(a);
  }
  void sport_tx(int, u32) override {}
  void timer_fired(bool) override {}
};

void BM_CoreFlatBus(benchmark::State& st, bool decoded) {
  auto bus = std::make_unique<FlatBus>();
  const std::vector<u32> program = mixed_program();
  for (std::size_t k = 0; k < program.size(); ++k) bus->pm[k] = program[k];
  for (u32 k = 0; k < 0x4000; ++k) bus->data_write(k, u16(k * 0x9e37));
  auto core = std::make_unique<adsp::Adsp2105>(*bus);
  core->use_decode_cache(decoded);
  core->reset();
  for (auto _ : st)
    for (int k = 0; k < 16; ++k) core->run(65536);
  st.counters["instructions/s"] =
      benchmark::Counter(double(core->state.total_cycles), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_CoreFlatBus, decoded, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CoreFlatBus, bypassed, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
