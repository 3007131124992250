// Decoded program words: every way program memory changes under a core that keeps it decoded
// (a boot page, the DSP's own program-memory writes, to a later, the next and the executing
// instruction, a state copy), and random programs run decoded against the same programs fetched
// and decoded through the bus at every instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "sound/adsp2105.h"
#include "sound/sbd.h"
#include "tests/synthetic/adsp_asm.h"

namespace adsp_test {
namespace {

using namespace adsp;
using namespace adsp_asm;

// Flat memories, program memory 1024 words seen sixteen times over the 14-bit space, and data
// words 0x0000-0x03ff reaching bits 8-23 of the program words as the sound board's external RAM
// does, so that random programs often write over code they run. Every program change is
// reported; `direct` also offers the internal memories, `shared` the program words to data reads.
class ReportingBus final : public Bus {
 public:
  explicit ReportingBus(bool direct, bool shared = false) {
    reports_program_changes = true;
    if (direct) {
      internal_program = pm;
      internal_data = dm + 0x3800;
    }
    if (shared) {
      shared_data = pm;
      shared_data_end = 0x400;
      shared_data_mask = 0x3ff;
    }
  }
  u32 pm[0x400] = {};
  u16 dm[0x4000] = {};
  std::vector<u32> events;  // serial transmits and timer reports, in order

  u16 data_read(u32 a) override {
    a &= 0x3fff;
    return a < 0x400 ? u16(pm[a] >> 8) : dm[a];
  }
  void data_write(u32 a, u16 v) override {
    a &= 0x3fff;
    if (a < 0x400) {
      pm[a] = (pm[a] & 0xff) | u32(v) << 8;
      changed(a);
    } else {
      dm[a] = v;
    }
  }
  u32 program_read(u32 a) override { return pm[a & 0x3ff]; }
  void program_write(u32 a, u32 v) override {
    pm[a & 0x3ff] = v & 0xffffff;
    changed(a);
  }
  void sport_tx(int port, u32 v) override { events.push_back(u32(port) << 16 | v); }
  u32 sport_rx(int port) override { return 0x1234u + u32(port); }
  void timer_fired(bool enabled) override { events.push_back(enabled ? 0x100000u : 0x200000u); }

  void load(u32 address, const std::vector<u32>& words) {
    for (u32 w : words) program_write(address++, w);
  }

 private:
  void changed(u32 a) {
    for (u32 mirror = a & 0x3ff; mirror < kProgramWords; mirror += 0x400) program_changed(mirror);
  }
};

// A reset core on a reporting bus, keeping the program decoded or not.
struct Rig {
  ReportingBus bus;
  Adsp2105 core{bus};
  explicit Rig(bool decoded, bool direct = true, bool shared = false) : bus(direct, shared) {
    core.use_decode_cache(decoded);
    core.reset();
  }
  u16 af() const { return core.state.regs.r[AF]; }
};

// Sets AX0 and PX to the two parts of a program word, as a PM write from AX0 stores them.
std::vector<u32> set_pm_word(u32 word) {
  return {load0(rAX0, word >> 8), load3(rPX, word & 0xff)};
}

constexpr u32 kAfPlus1 = alu(Y_PLUS_1, 0, 2, TRUE, true);   // AF = AF + 1
constexpr u32 kAfMinus1 = alu(Y_MINUS_1, 0, 2, TRUE, true);  // AF = AF - 1
constexpr u32 kPmWriteAx0 = compute_pm(mac_fields(0, 0, 0), true, rAX0, 0, 0);  // PM(I4, M4) = AX0

TEST(AdspDecodedWords, AWriteToALaterInstructionOfALoopTakesEffectOnTheNextPass) {
  // DO 6 UNTIL CE three times: AF = AF + 1, then PM(I4) = AX0 turns it into AF = AF - 1.
  for (bool decoded : {true, false}) {
    Rig rig(decoded);
    std::vector<u32> program = set_pm_word(kAfMinus1);  // 0x00-0x01
    program.push_back(load2(0 /*I4*/, 0x05));          // 0x02
    program.push_back(load3(rCNTR, 3));                 // 0x03
    program.push_back(do_until(0x06, NOT_CE));          // 0x04
    program.push_back(kAfPlus1);                        // 0x05
    program.push_back(kPmWriteAx0);                     // 0x06
    program.push_back(jump(0x07));                      // 0x07
    rig.bus.load(0, program);
    rig.core.run(5 + 3 * 2 + 1);
    EXPECT_EQ(rig.af(), 0xffff) << "decoded " << decoded << ": +1, then -1 twice";
    EXPECT_EQ(rig.bus.pm[5], kAfMinus1);
    EXPECT_EQ(rig.core.state.pc, 0x07u);
  }
}

TEST(AdspDecodedWords, AWriteToTheNextInstructionRunsTheNewWord) {
  for (bool decoded : {true, false}) {
    Rig rig(decoded);
    std::vector<u32> program = set_pm_word(kAfMinus1);  // 0x00-0x01
    program.push_back(load2(0 /*I4*/, 0x04));          // 0x02
    program.push_back(kPmWriteAx0);                     // 0x03: writes 0x04
    program.push_back(kAfPlus1);                        // 0x04
    program.push_back(jump(0x05));                      // 0x05
    rig.bus.load(0, program);
    // Address 4 runs once first, so that a keeping core has it decoded as AF = AF + 1.
    rig.core.state.pc = 4;
    rig.core.run(1);
    ASSERT_EQ(rig.af(), 1);
    rig.core.state.pc = 0;
    rig.core.run(5);
    EXPECT_EQ(rig.af(), 0) << "decoded " << decoded;
    EXPECT_EQ(rig.core.state.pc, 0x05u);
  }
}

TEST(AdspDecodedWords, AWriteToTheExecutingInstructionFinishesTheOldWord) {
  // PM(I4, M4) = AX0, AF = AF + 1 at 0x03 writes over itself before its operation: the operation
  // is still the old word's; the next time round, 0x03 is AF = AF - 1.
  for (bool decoded : {true, false}) {
    Rig rig(decoded);
    std::vector<u32> program = set_pm_word(kAfMinus1);  // 0x00-0x01
    program.push_back(load2(0 /*I4*/, 0x03));          // 0x02
    program.push_back(compute_pm(alu_fields(Y_PLUS_1, 0, 2, true), true, rAX0, 0, 0));  // 0x03
    program.push_back(jump(0x03));                                                      // 0x04
    rig.bus.load(0, program);
    rig.core.run(4);
    EXPECT_EQ(rig.af(), 1) << "decoded " << decoded;
    EXPECT_EQ(rig.bus.pm[3], kAfMinus1);
    rig.core.run(2);
    EXPECT_EQ(rig.af(), 0) << "decoded " << decoded;
    rig.core.run(2);
    EXPECT_EQ(rig.af(), 0xffff) << "decoded " << decoded;
  }
}

// Counts in data word `word` forever: AY0 = DM(word); AR = AY0 + 1; DM(word) = AR; JUMP 0.
std::vector<u32> counter(u32 word) {
  return {dm_read(0, rAY0, word), alu(Y_PLUS_1, 0, 0), dm_write(word, 0, rAR), jump(0)};
}

TEST(AdspDecodedWords, ABootPageLoadedOverCodeThatRanReplacesIt) {
  // Bank 1 holds a program of the same length that marks a data word instead of counting.
  const std::vector<u32> marker = {load0(rAX0, 0x00b5), dm_write(0x3821, 0, rAX0), nop(),
                                   jump(0)};
  auto roms = roms_with_boot(counter(0x3822));
  const std::vector<vt::u8> page = boot_page(marker);
  std::copy(page.begin(), page.end(), roms[0].begin() + 4096);
  vt::Sbd sbd(roms);
  sbd.run_until(400);
  const u16 count = sbd.data_ram[0x22];
  ASSERT_EQ(count, 100);
  sbd.rom_bank = 1;
  sbd.boot();
  sbd.run_until(800);
  EXPECT_EQ(sbd.data_ram[0x21], 0x00b5);
  EXPECT_EQ(sbd.data_ram[0x22], count) << "the counting code must not run again";
}

TEST(AdspDecodedWords, AStateCopyIntoACoreThatKeptOtherCodeRunsTheCopiedCode) {
  vt::Sbd live(roms_with_boot(counter(0x3822)));
  vt::Sbd other(roms_with_boot(counter(0x3823)));
  live.run_until(401);
  other.run_until(1000);  // its core keeps the code that counts in 0x3823
  ASSERT_EQ(other.data_ram[0x23], 250);
  other.copy_state_from(live);
  live.run_until(2001);
  other.run_until(2001);
  EXPECT_EQ(other.data_ram[0x22], live.data_ram[0x22]);
  EXPECT_EQ(other.data_ram[0x22], 500);
  EXPECT_EQ(other.data_ram[0x23], 0) << "the copied program never counts in 0x3823";
  EXPECT_EQ(other.core->state, live.core->state);
}

// Random programs with random interrupt traffic on two identical buses: one core keeps the
// program decoded and reaches the internal memories (and with `shared` the data words over
// program memory) directly, the other fetches, decodes and accesses everything through its bus.
// After every slice both agree on the cycles, the whole core state and both memories. `word`
// makes the program word at an address.
template <class Word>
void run_against_the_bus(u32 seed, Word word, bool shared = false) {
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  Rig kept(true, true, shared), fetched(false, false);
  for (u32 a = 0; a < 0x400; ++a) kept.bus.pm[a] = fetched.bus.pm[a] = word(rng, a) & 0xffffff;
  for (u32 a = 0; a < 0x4000; ++a) kept.bus.dm[a] = fetched.bus.dm[a] = u16(rng());
  for (int slice = 0; slice < 400; ++slice) {
    const int line = int(rng() % 6);
    const bool level = rng() & 1;
    kept.core.set_input(line, level);
    fetched.core.set_input(line, level);
    const int length = 1 + int(rng() % 64);
    ASSERT_EQ(kept.core.run(length), fetched.core.run(length)) << "slice " << slice;
    ASSERT_EQ(kept.core.state, fetched.core.state) << "slice " << slice;
    ASSERT_EQ(std::memcmp(kept.bus.pm, fetched.bus.pm, sizeof kept.bus.pm), 0);
    ASSERT_EQ(std::memcmp(kept.bus.dm, fetched.bus.dm, sizeof kept.bus.dm), 0);
    ASSERT_EQ(kept.bus.events, fetched.bus.events);
    if (slice % 100 == 99) {
      kept.core.reset();
      fetched.core.reset();
    }
  }
}

// Loops whose last instruction changes what follows it: a DO whose own end lies inside the body, a
// call, a jump back into the body, an IMASK write that enters an interrupt; and bodies of words
// that all go on to the next, whose words change where the next pass goes: a push onto the PC
// stack, an overwrite of CNTR. Each runs decoded and fetched, in slices of several lengths, to the
// same state.
TEST(AdspDecodedWords, ALoopsLastInstructionThatLeadsElsewhereRunsAsFetched) {
  constexpr u32 kAfUp = alu(Y_PLUS_1, 0, 2, TRUE, true);  // AF = AF + 1
  const struct {
    const char* name;
    std::vector<u32> program;
  } kCases[] = {
      {"DO ending inside the body",
       {load3(rCNTR, 3), do_until(4, NOT_CE), kAfUp, kAfUp, do_until(2, NOT_CE), kAfUp, jump(6)}},
      {"call", {load3(rCNTR, 4), do_until(3, NOT_CE), kAfUp, call(6), jump(4), jump(5), kAfUp,
                rts()}},
      {"jump into the body",
       {load3(rCNTR, 5), do_until(4, NOT_CE), kAfUp, kAfUp, jump(3, NE), kAfUp, jump(6)}},
      // IFC latches a SPORT0 transmit request, which the IMASK write admits: vector 0x0008.
      {"interrupt entered",
       {load3(rCNTR, 6), load3(rIFC, 0x400), do_until(5, NOT_CE), kAfUp, kAfUp, load3(rIMASK, 0x10),
        jump(6), nop(), kAfUp, rti()}},
      {"PC stack pushed in the body",
       {load0(rAX0, 7), load3(rCNTR, 3), do_until(5, NOT_CE), kAfUp, move(3, rPCSTACK, 0, rAX0),
        kAfUp, jump(6), kAfUp, jump(7)}},
      {"CNTR overwritten in the body",
       {load3(rCNTR, 3), do_until(4, NOT_CE), kAfUp, load3(rOWRCNTR, 2), kAfUp, jump(5)}},
  };
  for (const auto& c : kCases) {
    for (int length : {1, 2, 3, 5, 64}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(length);
      Rig kept(true), fetched(false);
      kept.bus.load(0, c.program);
      fetched.bus.load(0, c.program);
      for (int slice = 0; slice < 100 / length + 2; ++slice) {
        ASSERT_EQ(kept.core.run(length), fetched.core.run(length)) << "slice " << slice;
        ASSERT_EQ(kept.core.state, fetched.core.state) << "slice " << slice;
      }
    }
  }
}

TEST(AdspDecodedWords, RandomProgramsRunAsTheyDoDecodedThroughTheBus) {
  for (u32 seed = 1; seed <= 40; ++seed)
    run_against_the_bus(seed, [](std::mt19937& rng, u32) { return u32(rng()); });
}

// Random programs dense in loops, jumps and calls that stay near their own address (a few words
// back or ahead), short loop counts and multifunction words: loops end inside runs of decoded
// words, repeat for many passes, nest, and start or end at the last instruction of another loop.
u32 near_word(std::mt19937& rng, u32 address) {
  const u32 w = u32(rng());
  const u32 target = (address + rng() % 16 - 4) & 0x3fff;
  switch (rng() % 16) {
    case 0: return do_until(target, rng() % 2 ? NOT_CE : w & 15);
    case 1: return (0x180000 + (w & 0x30000)) | target << 4 | (w & 15);  // jump or call
    case 2: return load3(rCNTR, 1 + rng() % 8);
    case 3: return w;
    default: return w | 0xc00000;  // multifunction
  }
}

TEST(AdspDecodedWords, RandomProgramsWithShortLoopsRunAsTheyDoThroughTheBus) {
  for (u32 seed = 1; seed <= 40; ++seed) run_against_the_bus(seed, near_word);
}

// The same with the data words over program memory read directly, where the address registers
// start after reset.
TEST(AdspDecodedWords, RandomProgramsReadingProgramWordsAsDataRunAsTheyDoThroughTheBus) {
  for (u32 seed = 1; seed <= 40; ++seed) run_against_the_bus(seed, near_word, true);
}

// `program` from address 0 over program words made from their addresses (and, with `data`, data
// words made from theirs), run decoded with every direct memory and fetched, in slices of each
// length for about `cycles` cycles: both agree on the cycles, the state and both memories after
// every slice.
void run_as_fetched(const std::vector<u32>& program, std::initializer_list<int> lengths,
                    int cycles, bool data) {
  for (int length : lengths) {
    SCOPED_TRACE(length);
    Rig kept(true, true, true), fetched(false, false);
    for (u32 a = 0; a < 0x400; ++a) kept.bus.pm[a] = fetched.bus.pm[a] = (a * 0x9e3779u) >> 8;
    if (data)
      for (u32 a = 0; a < 0x4000; ++a) kept.bus.dm[a] = fetched.bus.dm[a] = u16(a * 0x61c9u);
    kept.bus.load(0, program);
    fetched.bus.load(0, program);
    for (int slice = 0; slice < cycles / length + 2; ++slice) {
      ASSERT_EQ(kept.core.run(length), fetched.core.run(length)) << "slice " << slice;
      ASSERT_EQ(kept.core.state, fetched.core.state) << "slice " << slice;
      ASSERT_EQ(std::memcmp(kept.bus.pm, fetched.bus.pm, sizeof kept.bus.pm), 0);
      ASSERT_EQ(std::memcmp(kept.bus.dm, fetched.bus.dm, sizeof kept.bus.dm), 0);
    }
  }
}

// One-word loop bodies, which a decoding core repeats at once: dual reads whose addresses walk
// out of the directly read memories and wrap in circular buffers, MACs whose operands are or are
// not the registers the reads load or are part of MR, bit-reversed addresses, a counted and an
// endless loop, and a data write over the body's own word (which AX0 turns into AX0 = 0x1230).
// Each runs decoded (with every direct memory) and fetched, in slices of several lengths, to the
// same state and memories.
TEST(AdspDecodedWords, ARepeatedWordRunsAsFetched) {
  const u32 kFir = dual_read(mac_fields(8, 0, 0), 2, 0, 0, 2, 4, 4);  // MR += MX0 * MY0, reads
  constexpr u32 kBody = 10;
  const struct {
    const char* name;
    u32 dm;      // I0
    u32 length;  // L0, L4
    u32 pm;      // I4
    u32 body;
    u32 condition;
    bool reverse;
  } kCases[] = {
      {"FIR out of both memories", 0x3f0, 0, 0x3f4, kFir, NOT_CE, false},
      {"FIR in circular buffers", 0x3fc, 3, 0x3f9, kFir, NOT_CE, false},
      {"FIR in internal data RAM", 0x39f0, 0, 0x100, kFir, TRUE, false},
      {"FIR bit-reversed", 0x0020, 0, 0x100, kFir, NOT_CE, true},
      {"rounded MAC of MX1", 0x3f0, 5, 0x3f4, dual_read(mac_fields(2, 1, 1), 2, 0, 0, 2, 4, 4),
       NOT_CE, false},
      {"MAC of MR1", 0x3f0, 0, 0x3f4, dual_read(mac_fields(8, 4, 0), 2, 0, 0, 2, 4, 4), TRUE,
       false},
      {"ALU", 0x3f0, 0, 0x3f4, dual_read(alu_fields(X_PLUS_Y, 0, 0), 0, 0, 0, 0, 4, 4), NOT_CE,
       false},
      {"data write over itself", kBody, 0, 0x000, dm_write_dag(0, 0, rAX0), NOT_CE, false},
  };
  for (const auto& c : kCases) {
    const std::vector<u32> program = {
        load1(0, c.dm), load1(4, c.dm == kBody ? 0 : 1), load1(8, c.length), load2(0, c.pm),
        load2(4, 1), load2(8, c.length), load0(rAX0, 0x4123),
        c.reverse ? ena_bit_rev() : nop(), load3(rCNTR, 40), do_until(kBody, c.condition), c.body,
        jump(kBody + 1)};
    SCOPED_TRACE(c.name);
    run_as_fetched(program, {1, 7, 64}, 200, false);
  }
}

// A repeated FIR MAC runs in stretches over which both address registers step without a wrap;
// these start and end its stretches everywhere else: modifiers that run backwards or stand still,
// an index beyond its buffer's end, buffers wrapped by strides, reads that leave the directly read
// memories or carry out of 14 bits, and counts whose final pass falls in the slice or not. Each
// runs decoded (with every direct memory) and fetched, in slices of several lengths, to the same
// state and memories.
TEST(AdspDecodedWords, AFirsStretchesEndWhereTheirAddressesStopSteppingStraight) {
  const u32 kFir = dual_read(mac_fields(8, 0, 0), 2, 0, 0, 2, 4, 4);  // MR += MX0 * MY0, reads
  const struct {
    const char* name;
    u32 dm, dm_step, dm_length;  // I0, M0, L0
    u32 pm, pm_step, pm_length;  // I4, M4, L4
    u32 condition, count;
    u32 dm_back = 0;  // moves I0 back by this much first (MODIFY with M1), out of its buffer
  } kCases[] = {
      {"data below its buffer's base", 0x100, 1, 3, 0x100, 1, 0, NOT_CE, 20, 5},
      {"both backwards out of memory", 0x005, u32(-1), 0, 0x003, u32(-1), 0, NOT_CE, 30},
      {"data standing, program striding a buffer", 0x120, 0, 0, 0x200, 3, 7, NOT_CE, 40},
      {"data beyond its buffer's end", 0x107, 1, 5, 0x100, 1, 0, NOT_CE, 30},
      {"data leaving internal RAM", 0x39fc, 1, 0, 0x100, 1, 0, TRUE, 0},
      {"both backwards in buffers", 0x103, u32(-2), 6, 0x105, u32(-1), 3, NOT_CE, 40},
      {"program leaving its memory", 0x010, 1, 0, 0x3fa, 2, 0, NOT_CE, 20},
      {"data carried out of 14 bits", 0x39f0, 0x800, 0, 0x100, 1, 0, NOT_CE, 12},
      {"one pass", 0x010, 1, 4, 0x100, 1, 4, NOT_CE, 1},
      {"two passes", 0x010, 1, 4, 0x100, 1, 4, NOT_CE, 2},
  };
  for (const auto& c : kCases) {
    std::vector<u32> program = {
        load1(8, c.dm_length), load1(0, c.dm),         load1(4, c.dm_step),
        load2(8, c.pm_length), load2(0, c.pm),         load2(4, c.pm_step),
        load3(rCNTR, c.count)};
    if (c.dm_back) program.insert(program.end(), {load1(5, 0u - c.dm_back), modify(0, 1)});
    const u32 body = u32(program.size()) + 1;
    program.insert(program.end(), {do_until(body, c.condition), kFir, jump(body + 1)});
    SCOPED_TRACE(c.name);
    run_as_fetched(program, {1, 7, 64, 200}, 400, true);
  }
}

}  // namespace
// A loop's passes run one after the other as one chain each while they go on; these passes write
// over a word of their own body (through PM(I4) from AX0 and PX), the first, one after the
// writer, or the last, which the next word of the pass or the next pass then decodes anew. Counted
// and endless loops, each run decoded (with every direct memory) and fetched, in slices of several
// lengths, to the same state and memories.
TEST(AdspDecodedWords, ALoopPassThatWritesOverItsOwnWordsRunsAsFetched) {
  constexpr u32 kTop = 0x05, kEnd = 0x08;
  for (u32 condition : {NOT_CE, TRUE}) {
    for (u32 target : {kTop, kTop + 2, kEnd}) {
      std::vector<u32> program = set_pm_word(kAfMinus1);  // 0x00-0x01
      program.insert(program.end(), {load2(0 /*I4*/, target), load3(rCNTR, 5),
                                     do_until(kEnd, condition), kAfPlus1, kPmWriteAx0, kAfPlus1,
                                     kAfPlus1, jump(kEnd + 1)});
      SCOPED_TRACE(condition);
      SCOPED_TRACE(target);
      run_as_fetched(program, {1, 2, 3, 5, 64}, 100, false);
    }
  }
}

// A loop pass that turns on a mode that its first word looks at: bit-reversed DAG1 addresses, AR
// saturation, integer MACs; the passes after it run that word in the mode. Counted and endless
// loops, each run decoded (with every direct memory) and fetched, in slices of several lengths,
// to the same state and memories.
TEST(AdspDecodedWords, ALoopPassThatTurnsOnAModeRunsTheNextPassInIt) {
  const struct {
    const char* name;
    std::vector<u32> setup;
    u32 word, mode;
  } kCases[] = {
      {"bit-reversed reads", {load1(0 /*I0*/, 0x3801), load1(4 /*M0*/, 1)},
       compute_dm(mac_fields(0, 0, 0), false, rAX0, 0, 0), ena_bit_rev()},
      {"saturated AR", {load0(rAX0, 0x7000), load0(rAY0, 0x7000)}, alu(X_PLUS_Y, 0, 0),
       ena_ar_sat()},
      {"integer MAC", {load0(rMX0, 0x0123), load0(rMY0, 0x0456)}, mac(4 /*X * Y (SS)*/, 0, 0),
       ena_m_mode()},
  };
  for (const auto& c : kCases) {
    for (u32 condition : {NOT_CE, TRUE}) {
      std::vector<u32> program = c.setup;
      program.push_back(load3(rCNTR, 6));
      const u32 end = u32(program.size()) + 3;
      program.insert(program.end(),
                     {do_until(end, condition), c.word, c.mode, kAfPlus1, jump(end + 1)});
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(condition);
      run_as_fetched(program, {1, 2, 5, 64}, 100, true);
    }
  }
}

// `image` run from address 0 for `words` words in one slice, in slices of three words and one word
// at a time (where each slice ends with its flags formed), kept decoded and fetched: each run
// ends in the state of the word-by-word run of its kind; returns those two states.
std::vector<State> expect_slices_agree(const std::vector<u32>& image, int words) {
  std::vector<State> states;
  for (bool decoded : {true, false}) {
    SCOPED_TRACE(decoded);
    Rig whole(decoded), pieces(decoded), single(decoded);
    for (Rig* r : {&whole, &pieces, &single}) r->bus.load(0, image);
    EXPECT_EQ(whole.core.run(words), words);
    for (int done = 0; done < words; done += 3) pieces.core.run(std::min(3, words - done));
    for (int k = 0; k < words; ++k) single.core.run(1);
    EXPECT_EQ(whole.core.state, single.core.state);
    EXPECT_EQ(pieces.core.state, single.core.state);
    states.push_back(single.core.state);
  }
  return states;
}

// Every reader of the ALU's flags right after the operation that sets them, inside one slice: a
// condition, an ASTAT read, the carry in, EXP (HIX) and NORM (HI), a status push (PUSH STS and an
// interrupt's entry), the AS that ABS leaves to the next operation, the AV latch, AR saturation,
// and an ASTAT write or a status pop after an operation. Run in one slice, in slices of a few
// words and one word at a time (where each slice ends with its flags formed), decoded and
// fetched: the same state.
TEST(AdspDecodedWords, FlagsReadRightAfterTheirOperationAreTheOperationsFlags) {
  const u32 kAfUp = alu(Y_PLUS_1, 0, 2, TRUE, true);  // AF = AF + 1
  std::vector<u32> program = {
      load0(rAX0, 0x7fff), load0(rAY0, 1), load0(rAX1, 0x8000), load0(rAY1, 0xffff),
      load0(rSI, 0x4321), load0(rSE, 3),
      alu(X_PLUS_Y, 0, 0), alu(Y_PLUS_1, 0, 2, AVc, true),  // overflow: IF AV AF = AF + 1
      alu(X_PLUS_Y, 0, 0), move(0, rMX0, 3, rASTAT),
      alu(X_PLUS_Y, 1, 1), alu(X_PLUS_Y_C, 0, 0),  // the carry of 0x8000 + 0xffff comes in
      alu(X_PLUS_Y, 0, 0), shift(EXP_HIX, 0),
      alu(X_PLUS_Y, 1, 1), shift(NORM_HI, 0),
      alu(ABS_X, 1, 0), alu(X_PLUS_Y, 0, 0), move(0, rMX1, 3, rASTAT),  // AS stays
      alu(X_MINUS_Y, 0, 0), push_sts(), alu(PASS_Y, 0, 3), pop_sts(), move(0, rMY0, 3, rASTAT),
      alu(X_MINUS_Y, 0, 0), load3(rASTAT, 0x5a), alu(Y_PLUS_1, 0, 2, EQ, true),
      alu(AND, 0, 3), mac(4, 0, 0), alu(Y_PLUS_1, 0, 2, NE, true), alu(Y_PLUS_1, 0, 2, MVc, true),
      alu(X_PLUS_Y, 0, 0), ena_av_latch(), alu(PASS_Y, 0, 3), move(0, rMY1, 3, rASTAT),  // AV stays
      alu(X_PLUS_Y, 0, 0), ena_ar_sat(), alu(X_PLUS_Y, 0, 0), alu(X_PLUS_Y, 1, 1), mode(0xa00),
      // IFC latches a SPORT0 transmit request, which the IMASK write admits: vector 0x0008.
      load3(rIFC, 0x400), alu(X_MINUS_Y, 1, 0), load3(rIMASK, 0x10), kAfUp, alu(X_PLUS_Y, 0, 0),
  };
  constexpr u32 kStart = 0x0020;
  std::vector<u32> image(kStart, nop());
  image[0] = jump(kStart);
  image[8] = alu(PASS_Y, 0, 3);  // the interrupt: an operation, then RTI with a status pop
  image[9] = move(0, rSR0, 3, rASTAT);
  image[10] = rti();
  image.insert(image.end(), program.begin(), program.end());
  const int words = 1 + int(program.size()) + 3;
  for (const State& state : expect_slices_agree(image, words)) {
    EXPECT_EQ(state.pc, kStart + program.size());
    EXPECT_EQ(state.regs.r[AF], 2u);  // IF AV and the last word; not IF EQ, IF NE, IF MV
  }
}

// MV of a MAC result stored to MR, read after something changed MR's bits 31-39 or the bank:
// a load, a move, a DM and a PM read into MR1 or MR2, a bank swap, and SAT MR after a MAC to MF.
// Each pair of MACs overflows (0x7fff squared, twice), so MV is set wherever it is read.
TEST(AdspDecodedWords, MvReadAfterMrChangesIsTheLastMacsMv) {
  const u32 kOverflow[] = {mac(4 /*X * Y (SS)*/, 0, 0), mac(8 /*MR + X * Y (SS)*/, 0, 0)};
  const auto read_astat = [](u32 reg) { return move(0, reg, 3, rASTAT); };
  const std::vector<std::vector<u32>> cases = {
      {load0(rMR1, 0), read_astat(rAX0)},
      {load0(rMR2, 0x7f), read_astat(rAX1)},
      {move(0, rMR1, 0, rAY1), read_astat(rAY0)},
      {compute_dm(mac_fields(0, 0, 0), false, rMR1, 0, 0), read_astat(rMX1)},
      {compute_pm(mac_fields(0, 0, 0), false, rMR2, 4, 4), read_astat(rMY1)},
      {ena_sec_reg(), read_astat(rAX0), dis_sec_reg()},
      {mac(4, 0, 3 /*0*/, TRUE, true), sat_mr()},
  };
  std::vector<u32> image = {load0(rMX0, 0x7fff), load0(rMY0, 0x7fff)};
  for (const auto& words : cases) {
    image.insert(image.end(), std::begin(kOverflow), std::end(kOverflow));
    image.insert(image.end(), words.begin(), words.end());
  }
  for (const State& state : expect_slices_agree(image, int(image.size()))) {
    for (Reg reg : {AX0, AX1, AY0, MX1, MY1}) EXPECT_TRUE(state.regs.r[reg] & kMV) << reg;
    EXPECT_TRUE(state.alt_registers.r[AX0] & kMV);
    EXPECT_EQ(state.regs.r[MR1], 0x7fff) << "saturated";
  }
}

}  // namespace adsp_test
