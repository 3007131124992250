// The ADSP-2105 signal processor: an interpreter of the ADSP-2100 family instruction set that
// knows only its own state and reaches memory and peripherals through an adsp::Bus.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "runtime/integers.h"

namespace adsp {

using namespace vt::integers;

class Adsp2105;

// Executes one instruction word; the sequencer has already advanced pc past it.
using Handler = void (*)(Adsp2105& core, u32 op);

// A program word as the decoder leaves it for its handler: the word and the fields that its
// handler takes, where the word has them.
struct Word {
  u32 op;
  u8 x = 0;  // the bank indices of an ALU or MAC operation's X and Y operands
  u8 y = 0;
  // The register that a transfer moves, a register move writes or a dual read's DM half loads,
  // a register move's source and the register that a dual read's PM half loads.
  u8 reg = 0;
  u8 src = 0;
  u8 pm_reg = 0;
  u8 i = 0;  // the I and M registers (0-7) of a transfer or of a dual read's DM half,
  u8 m = 0;
  u8 pm_i = 0;  // and of a dual read's PM half
  u8 pm_m = 0;
  // For a word that repeats as the only one of a loop body, for the sequencer: its place among
  // the instances of the fixed groups, whose passes repeat_of() gives; else 0.
  u16 repeat = 0;
};

struct Decoded;

// The handler of a decoded word: executes the word at `d` and goes on to the next word of its
// chain (Adsp2105::run_chain), whose end is the handler of the word after its last one, replaced
// by a stop while the chain runs (Adsp2105::place_stop). It takes the word's fields out before
// executing, so that a word that writes over itself (or whose bus call reloads the program)
// finishes as it was. A handler that may call the bus or end the slice tells the core its word
// first (chain_word) and goes on only while the slice holds.
//
// Each word has two: its fast path, which takes every MSTAT mode that its word looks at to be
// off, and its general path, which looks at them. A chain runs the fast paths while the modes are
// all off (Adsp2105::kModes), the general paths while any is on; only a general path may change
// them, and it goes on to the handler that the modes then choose.
using Exec = void (*)(Adsp2105& core, const Decoded* d);

// The same word as the only one of a loop body, for passes after each of which the loop goes
// on: executes it up to `passes` times, `left` cycles being left in the slice before the first,
// and returns how many; fewer when a pass that reached the bus ended the slice or changed the
// word. With `ends`, the last of the passes is the counted loop's final one, which runs only
// where the word's passes need no bus, as a pass that the loop's end does not see: its CNTR
// reaches 0 and the caller pops the stacks after it.
using Repeat = u32 (*)(Adsp2105& core, const Word& word, u32 passes, s32 left, bool ends);

// One program word as the core keeps it decoded, with its fast and general handlers. Aligned to a
// power of two, so that a word's address and its place in the table convert by a shift.
struct alignas(32) Decoded {
  Exec exec;
  Exec general;
  Word word;
};
static_assert(sizeof(Decoded) == 32);

// An ALU or MAC operation: its function (bits 13-16 of the word) and the bank indices of its X
// and Y operands.
struct Operation {
  u32 function;
  u32 x;
  u32 y;
};

// Everything outside the core: both memories, the serial port registers and the timer-enable
// notification. The sound board is the implementation.
class Bus {
 public:
  virtual ~Bus() = default;
  // One 16-bit data-memory word.
  virtual u16 data_read(u32 address) = 0;
  virtual void data_write(u32 address, u16 value) = 0;
  // One 24-bit program-memory word (bits 0-23).
  virtual u32 program_read(u32 address) = 0;
  virtual void program_write(u32 address, u32 value) = 0;
  // The program wrote the transmit register of serial port 0 or 1.
  virtual void sport_tx(int port, u32 value) = 0;
  // The program reads the receive register of serial port 0 or 1.
  virtual u32 sport_rx(int port) {
    (void)port;
    return 0;
  }
  // MSTAT's timer-enable bit changed to `enabled`.
  virtual void timer_fired(bool enabled) = 0;

  // The program word at `address` (14 bits decoded) changed, or may have: a core that keeps
  // it decoded decodes it again before executing it. A bus that sets reports_program_changes
  // calls it for every change, whoever makes it, the core's own program writes included.
  inline void program_changed(u32 address);

 protected:
  // Set by a bus whose program reads have no side effects and that reports every change of a
  // program word through program_changed(): the core may then keep instructions decoded and
  // fetch through program_read() only the words it has not decoded yet.
  bool reports_program_changes = false;
  // The chip's internal memories, for a bus that keeps them as plain arrays whose accesses have
  // no other effect: the core reads program words 0x0000-0x03ff (24 bits) and reads and writes
  // data words 0x3800-0x39ff there without calling the bus. Program writes still go through
  // program_write(). Null: every access goes through the bus.
  const u32* internal_program = nullptr;
  u16* internal_data = nullptr;
  // External memory that the program and data spaces share, for a bus whose data reads of it
  // have no other effect: data word a below shared_data_end reads as bits 8-23 of
  // shared_data[a & shared_data_mask] without calling the bus. Writes still go through
  // data_write(). Null: through the bus.
  const u32* shared_data = nullptr;
  u32 shared_data_end = 0;
  u32 shared_data_mask = 0;

 private:
  friend class Adsp2105;
  Decoded* decoded = nullptr;  // the decoded words of the one core that keeps them, or null
};

// Interrupt lines as set_input numbers them.
enum Line : int {
  kIrq0 = 0,
  kIrq1 = 1,
  kIrq2 = 2,
  kSport0Receive = 3,
  kSport0Transmit = 4,
  kTimer = 5,
};

// Index of each computation register within a register bank. The first sixteen are the
// register-group-0 numbers that instructions use.
// clang-format off
enum Reg : int {
  AX0, AX1, MX0, MX1, AY0, AY1, MY0, MY1, SI, SE, AR, MR0, MR1, MR2, SR0, SR1,
  AF, MF, SB, ZERO,
  kBankSize
};
// clang-format on

// One bank of computation registers, each stored as 16 bits (SE and SB hold their sign-extended
// 8- and 5-bit values, MR2 the bits 32-47 of MR).
struct Bank {
  u16 r[kBankSize];
  bool operator==(const Bank&) const = default;
};

// One entry of the status stack.
struct StatusEntry {
  u16 mstat;
  u16 imask;
  u16 astat;
  bool operator==(const StatusEntry&) const = default;
};

// ASTAT bits.
inline constexpr u32 kAZ = 0x01, kAN = 0x02, kAV = 0x04, kAC = 0x08, kAS = 0x10, kAQ = 0x20,
                     kMV = 0x40, kSS = 0x80;
// MSTAT bits.
inline constexpr u32 kSecondaryBank = 0x01, kBitReverse = 0x02, kAvLatch = 0x04, kArSaturate = 0x08,
                     kIntegerMode = 0x10, kTimerEnable = 0x20, kGoMode = 0x40;
// SSTAT bits.
inline constexpr u32 kPcEmpty = 0x01, kPcOverflow = 0x02, kCntrEmpty = 0x04, kCntrOverflow = 0x08,
                     kStatusEmpty = 0x10, kStatusOverflow = 0x20, kLoopEmpty = 0x40,
                     kLoopOverflow = 0x80;
// flag_out bits.
inline constexpr u8 kFlagOut = 0x01, kFl0 = 0x02, kFl1 = 0x04, kFl2 = 0x08;

inline constexpr int kPcStackSize = 16;
inline constexpr int kSmallStackSize = 4;
inline constexpr u32 kNoLoop = 0xffff;
inline constexpr u32 kProgramWords = 0x4000;  // 14-bit program addresses

// The memories that the core reaches without calling the bus, as the bus offers them (see
// Bus): internal program RAM, internal data RAM, and external memory that data reads see.
struct Memories {
  const u32* program = nullptr;
  u16* data = nullptr;
  const u32* shared = nullptr;
  u32 program_words = 0;  // 0x400 with program, else 0
  u32 data_words = 0;     // 0x200 with data, else 0
  u32 shared_end = 0;     // 0 without shared
  u32 shared_mask = 0;

  bool data_direct(u32 address) const {
    return address - 0x3800 < data_words || address < shared_end;
  }
  bool data_write_direct(u32 address) const { return address - 0x3800 < data_words; }
  bool program_direct(u32 address) const { return address < program_words; }
  // The word at an address for which the matching *_direct() holds.
  u16 direct_data_read(u32 address) const {
    const u32 k = address - 0x3800;
    return k < data_words ? data[k] : u16(shared[address & shared_mask] >> 8);
  }
  u32 direct_program_read(u32 address) const { return program[address] & 0xffffff; }
};

// Every changing part of the core, in one plain value: copying it copies the processor.
struct State {

  // Reset line and completed time.
  bool in_reset = false;
  u64 total_cycles = 0;  // cycles of finished slices

  // Program sequencer.
  u32 pc = 0;              // address of the next instruction
  u32 current_pc = 0;      // address of the instruction being executed
  u32 loop_end = 0;        // last instruction of the innermost DO loop, kNoLoop when none
  u32 loop_condition = 0;  // its termination code
  u32 cntr = 0;            // 14 bits

  // Status registers.
  u32 astat = 0;       // 8 bits
  u32 sstat = 0;       // 8 bits
  u32 mstat = 0;       // 7 bits
  u32 astat_keep = 0;  // ASTAT bits an ALU operation keeps

  // Interrupt control.
  u32 imask = 0;  // 6 bits
  u32 icntl = 0;  // 5 bits
  u32 ifc = 0;    // last value written, 16 bits
  bool irq_state[6] = {};
  bool irq_latch[6] = {};

  // Computation registers: the selected bank and the other one.
  Bank regs = {};
  Bank alt_registers = {};
  u32 px = 0;  // low byte of program-memory data transfers

  // Data address generators: I0-I3/M0-M3/L0-L3 are DAG1, the rest DAG2.
  u32 i[8] = {};
  s32 m[8] = {};  // sign-extended from 14 bits
  u32 l[8] = {};
  u32 length_mask[8] = {};
  u32 buffer_base[8] = {};
  // The addresses [buffer_low, buffer_low + buffer_span) that a post-modify reaches as i + m
  // itself: the buffer, or the whole address space without one (length 0), whose low end
  // keeps the bits low_mask of I.
  u32 low_mask[8] = {};
  u32 buffer_low[8] = {};
  u32 buffer_span[8] = {kProgramWords, kProgramWords, kProgramWords, kProgramWords,
                        kProgramWords, kProgramWords, kProgramWords, kProgramWords};

  // Hardware stacks with their entry counts.
  u32 pc_stack[kPcStackSize] = {};
  u32 pc_count = 0;
  u32 cntr_stack[kSmallStackSize] = {};
  u32 cntr_count = 0;
  StatusEntry status_stack[kSmallStackSize] = {};
  u32 status_count = 0;
  u32 loop_stack[kSmallStackSize] = {};  // end address << 4 | termination code
  u32 loop_count = 0;

  u8 flag_out = 0;  // FLAG_OUT, FL0, FL1, FL2 as stored bits

  bool operator==(const State&) const = default;
};

class Adsp2105 {
 public:
  // Stores the bus, zeroes the state and builds the tables; the owner calls reset() next.
  explicit Adsp2105(Bus& bus);
  ~Adsp2105();
  Adsp2105(const Adsp2105&) = delete;
  Adsp2105& operator=(const Adsp2105&) = delete;

  // Executes instructions for `cycles` cycles (one per instruction) and returns the cycles
  // consumed: `cycles`; `cycles` + 1 when IDLE or a jump to itself ended the slice; only the
  // instructions executed when the bus ended the slice early (end_slice).
  int run(int cycles);

  // Processor reset: program address 0, empty stacks, MSTAT and IMASK 0, no requests.
  void reset();
  // The reset pin: holding stops execution; releasing a held core resets it.
  void set_reset(bool hold);
  // An interrupt line's level; a rising edge latches a request.
  void set_input(int line, bool level);
  // Moves index register n (0-7) and recomputes its circular-buffer base.
  void set_ireg(int n, u32 value);
  // Enters the highest-priority requested and unmasked interrupt, if any.
  void check_irqs();
  // Enters the interrupt of the source of `priority` (0 the highest), out of the checks' way.
  [[gnu::noinline]] void enter_irq(int priority);
  // Pushes {MSTAT, IMASK, ASTAT} onto the status stack.
  void stat_stack_push();
  // Takes over the other core's processor state (not its bus or slice bookkeeping); every
  // decoded word is dropped, to be decoded again from this core's bus.
  void copy_state_from(const Adsp2105& other);
  // Whether this core may keep instructions decoded on a bus that reports program changes (the
  // default); false fetches every instruction through the bus and runs its group handler, for
  // comparisons. Not to be called from inside run().
  void use_decode_cache(bool allowed);
  // Drops every decoded word.
  void forget_decoded();

  // DSP time: completed slices plus, inside run(), the cycles used so far in this slice.
  u64 dsp_cycle() const {
    return state.total_cycles + (running ? u64(s64(slice_cycles) - cycles_left) : 0);
  }
  // Ends the running slice after the current instruction, accounting exactly the instructions
  // executed; the bus calls it when its schedule changes.
  void end_slice() {
    if (running && cycles_left > 0) {
      slice_cycles -= cycles_left;
      cycles_left = 0;
      break_slice();
    }
  }
  // IDLE and a jump to itself: the slice ends here, counting its whole length plus one.
  void leave_slice() {
    cycles_left = 0;
    break_slice();
  }

  // Converts a 4096-byte boot page into program words; returns how many it wrote
  // (min((byte 3 + 1) x 8, 1024)). Touches no core state.
  static int load_boot_data(const u8* page, u32* words);

  // Register access by group (0-3) and number, with every side effect of an instruction's
  // register read or write.
  u32 read_reg0(int number) const { return u32(s32(s16(state.regs.r[number & 15]))); }
  u32 read_reg1(int number) const { return read_dag(number & 3, (number >> 2) & 3); }
  u32 read_reg2(int number) const { return read_dag(4 + (number & 3), (number >> 2) & 3); }
  u32 read_reg3(int number);
  [[gnu::always_inline]] void write_reg0(int number, int value) {
    Bank& b = state.regs;
    switch (number & 15) {
      case SE: b.r[SE] = u16(s16(s8(value))); break;
      case MR1:
        settle_mv();
        b.r[MR1] = u16(value);
        b.r[MR2] = (value & 0x8000) ? 0xffff : 0;
        break;
      case MR2:
        settle_mv();
        b.r[MR2] = u16(s16(s8(value)));
        break;
      default: b.r[number & 15] = u16(value); break;
    }
  }
  void write_reg1(int number, int value) { write_dag(number & 3, (number >> 2) & 3, value); }
  void write_reg2(int number, int value) { write_dag(4 + (number & 3), (number >> 2) & 3, value); }
  void write_reg3(int number, int value);

  // The NOT CE condition: decrements CNTR, pops the counter stack when it expires. The counter
  // is 14 bits wide, so a decrement from 0 wraps to 0x3fff and the loop goes on.
  [[gnu::always_inline]] bool slow_condition() {
    state.cntr = (state.cntr - 1) & 0x3fff;
    if (state.cntr > 0) return true;
    cntr_pop();
    return false;
  }
  void create_tables();
  // The instructions of a slice, each fetched and decoded through the bus, or by runs of decoded
  // words: from an address up to the first word that may transfer, start or end a loop, enter an
  // interrupt or end the slice; the loop's last instruction and the end of the slice cut a run
  // short.
  s32 execute_fetched(s32 left);
  s32 execute_runs(s32 left);
  // Sets pc for the word at `pc` about to execute: the loop's next pass or its end at the loop's
  // last instruction, else pc + 1.
  inline void sequence(u32 pc);
  // The `count` decoded words from `start` as one chain, `left` cycles being left before the
  // first: false when a word changed the slice (slice_break), which ended the chain after it.
  // A closed chain ends with a word that ends its run, which goes on to no other: it needs no
  // stop after it.
  inline bool run_chain(u32 start, u32 count, s32 left, bool closed = false);
  // The `count` decoded words from `start`, the one word at `pc` on its own (execute_closing: a
  // word that ends its run, where no loop ends), the passes of a loop body that is one run from
  // `top` to `end`, or the loop's last word and its further passes while the loop goes on from
  // it; each returns the cycles left after it.
  inline s32 run_words(u32 start, u32 count, s32 left, bool closed = false);
  s32 execute_one(u32 pc, s32 left);
  s32 execute_closing(u32 pc, s32 left);
  s32 execute_body(u32 top, u32 end, s32 left, bool loops_alone);
  s32 execute_loop_end(u32 end, s32 left);
  // After an instruction that changed the slice: the cycles left as it left them. A core held
  // from inside its own instruction executes nothing more: the rest of the slice passes while it
  // is held. Held and released at once, it goes on from address 0.
  s32 take_slice_break() {
    slice_break = false;
    if (state.in_reset && cycles_left > 0) cycles_left = 1;
    return cycles_left;
  }
  // Marks the slice changed; inside a chain, the chain ends after the word executing, whose
  // pc, current_pc and cycles_left are up to date (the change came through synced_bus(), or
  // the word synced itself first).
  void break_slice() {
    slice_break = true;
    if (in_chain) chain_stop = u32(chain_word - decoded.get());
    in_chain = false;
  }
  // Inside a chain, pc, current_pc and cycles_left are brought up to date only when something
  // looks at them: a word that may transfer, start or end a loop, check interrupts or end the
  // slice (which ends its chain and syncs through sync_last()), and every call of the bus, which
  // goes through synced_bus(). sync() sets them for the word executing, which chain_word
  // tells.
  void sync() {
    const u32 address = u32(chain_word - decoded.get());
    state.current_pc = address;
    state.pc = address + 1 == chain_end && pass_top != kNoPass ? pass_top : address + 1;
    cycles_left = run_base - s32(address);
  }
  // The same for a word that ends its run and so its chain, and may change pc itself: the
  // chain's end then leaves pc as the word set it. Such a word is never a loop's last word in a
  // chain of its passes (execute_body), so pc + 1 follows it.
  void sync_last() {
    if (!in_chain) return;
    const u32 address = chain_end - 1;
    state.current_pc = address;
    state.pc = address + 1;
    cycles_left = run_base - s32(address);
    in_chain = false;
  }
  Bus& synced_bus() {
    if (in_chain) sync();
    bus_reached = true;
    return bus;
  }
  // The MSTAT modes that the fast paths of decoded words take to be off: bit-reversed DAG1
  // addresses, the AV latch, AR saturation and integer mode.
  static constexpr u32 kModes = kBitReverse | kAvLatch | kArSaturate | kIntegerMode;
  // The handler of a decoded word in the modes as they are.
  [[gnu::always_inline]] Exec handler(const Decoded& d) const {
    return (state.mstat & kModes) ? d.general : d.exec;
  }
  // After a decoded word: the next word of the chain, or its stop; from a fast path, the next
  // fast path, and from a general path, the next word's handler in the modes as they are now,
  // unless the word changed the slice.
  [[gnu::always_inline]] void go_on(const Decoded* d);
  [[gnu::always_inline]] void go_on_general(const Decoded* d);
  // Ends the chains that reach `word` before it, until lift_stop(): its handlers are replaced by
  // a stop, and returned. A word of the chain that changes the program there leaves the word to
  // be decoded again, which the handler of undecoded words takes as the stop (stop_word). Every
  // word that runs from the table runs with a stop placed.
  struct Handlers {
    Exec exec;
    Exec general;
  };
  [[gnu::always_inline]] Handlers place_stop(Decoded& word) {
    stop_word = &word;
    const Handlers handlers = {word.exec, word.general};
    word.exec = op_stop;
    word.general = op_stop;
    return handlers;
  }
  [[gnu::always_inline]] static void lift_stop(Decoded& word, Handlers handlers) {
    if (word.exec == op_stop) [[likely]] {
      word.exec = handlers.exec;
      word.general = handlers.general;
    }
  }
  static void op_stop(Adsp2105&, const Decoded*) {}
  // Decodes the word at `address` through the bus and keeps it.
  const Decoded& decode_at(u32 address);
  // A run of decoded words from an address: its length (at most kMaxRun, not crossing the end of
  // the address space; 0 when not measured since the words in it were decoded), how many of
  // its words from the first on leave the loop state alone (leaves_loops_alone), and whether its
  // last word ends it (ends_run).
  struct Run {
    u8 length;
    u8 loops_alone;
    bool closed;
  };
  // Decodes the run from `start` and returns it.
  Run measure_run(u32 start);

  // Computation units; the ALU and MAC take the operation, the division steps the instruction
  // word; functions are constants where the decoder fixed them. With kModesOff the caller knows
  // the AV latch, AR saturation and integer mode to be off. Defined in adsp_units.h, which the
  // instruction handlers include, so that they are inlined there.
  template <bool kModesOff = false>
  inline void alu_op_ar(Operation o);
  template <bool kModesOff = false>
  inline void alu_op_af(Operation o);
  inline void divs(u32 op);
  inline void divq(u32 op);
  template <bool kModesOff = false>
  inline void mac_op_mr(Operation o);
  template <bool kModesOff = false>
  inline void mac_op_mf(Operation o);
  // The shifter takes the bank index of its operand and the shift function (bits 11-14) and,
  // for shift_op_imm, the word, whose bits 0-7 are the count.
  inline void shift_op(u32 x, u32 function);
  inline void shift_op_imm(u32 x, u32 function, u32 op);

  // Pieces of the sequencer and register file that the instruction handlers share.
  [[gnu::always_inline]] bool condition(u32 code) {
    if (code == 14) return slow_condition();
    if (code == 15) return true;
    settle_flags();
    return condition_table[code & 15][state.astat & 0xff] != 0;
  }
  // An ALU operation whose AZ, AN, AV and AC have not been formed yet: its operands and its
  // function with the carry in, marked kAluPending. While one is pending, ASTAT's low four bits
  // are stale and every reader of them forms them first (settle_flags()); a write of ASTAT drops
  // it. Never pending outside run().
  struct PendingAlu {
    u16 x;
    u16 y;
    u32 function;  // kAluPending, the function in bits 0-3 and the carry in in bit 4; 0: none
  };
  static constexpr u32 kAluPending = 0x20;
  PendingAlu pending_alu = {};
  // MV of the last MAC result stored to MR, not formed yet: MR still holds the bits it comes
  // from (31-39), so every write of MR1 or MR2 and a bank swap form it first, and a write of
  // ASTAT drops it. Never pending outside run().
  bool mv_pending = false;
  // Forms the pending ALU flags by their function's former, MV, or both.
  [[gnu::always_inline]] void settle_alu() {
    if (pending_alu.function) kAluFlagFormers[pending_alu.function & 15](*this);
  }
  [[gnu::always_inline]] void settle_mv() {
    if (mv_pending) form_mv();
  }
  [[gnu::always_inline]] void settle_flags() {
    settle_alu();
    settle_mv();
  }
  using FlagFormer = void (*)(Adsp2105& core);
  static const std::array<FlagFormer, 16> kAluFlagFormers;  // by the function
  void form_mv();
  void set_mstat(u32 value);  // MSTAT with the bank swap and timer report of a change
  void pc_push(u32 value);
  u32 pc_pop();
  void cntr_push(u32 value);
  void cntr_pop();        // CNTR := the popped entry
  void stat_stack_pop();  // restores MSTAT, IMASK, ASTAT, then checks interrupts
  void loop_push(u32 entry);
  void loop_pop();
  // DAG register n (0-7) of `kind`: 0 I, 1 M, 2 L, 3 the read-only copy of L.
  inline u32 read_dag(int n, int kind) const;
  inline void write_dag(int n, int kind, int value);
  inline u32 read_reg(int group, int number);
  inline void write_reg(int group, int number, int value);
  inline void post_modify(int i, int m);
  // The buffer of DAG register n as its I and L place it, after a change of I or of L.
  void set_buffer(int n) {
    State& s = state;
    s.buffer_base[n] = s.i[n] & s.length_mask[n];
    s.buffer_low[n] = s.i[n] & s.low_mask[n];
  }
  void set_length(int n) {
    State& s = state;
    s.length_mask[n] = length_masks[s.l[n]];
    s.low_mask[n] = s.l[n] ? s.length_mask[n] : 0;
    s.buffer_span[n] = s.l[n] ? s.l[n] : kProgramWords;
    set_buffer(n);
  }
  // DAG1 addresses are bit-reversed while MSTAT bit 1 is set; with kModesOff the caller knows
  // it to be clear.
  template <bool kModesOff = false>
  [[gnu::always_inline]] u32 dag_address(int i) const {
    if (!kModesOff && i < 4 && (state.mstat & kBitReverse)) return bit_reverse[state.i[i] & 0x3fff];
    return state.i[i];
  }
  inline u32 alu(Operation o);  // the ALU result; sets AZ, AN, AV, AC (and AS for ABS)
  template <bool kModesOff>
  inline bool alu_defers(Operation o) const;
  inline u32 alu_deferred(Operation o);
  template <bool kModesOff>
  inline void mac(Operation o, bool to_mr);
  inline void shift(u32 x, u32 function, int count, bool exponents);

  // Memory accesses of the instructions: the memories that the bus offers directly, everything
  // else through the bus.
  [[gnu::always_inline]] u16 data_read(u32 address) {
    return memory.data_direct(address) ? memory.direct_data_read(address) : bus_data_read(address);
  }
  [[gnu::always_inline]] void data_write(u32 address, u16 value) {
    if (memory.data_write_direct(address))
      memory.data[address - 0x3800] = value;
    else
      bus_data_write(address, value);
  }
  [[gnu::always_inline]] u32 program_read(u32 address) {
    return memory.program_direct(address) ? memory.direct_program_read(address)
                                          : bus_program_read(address);
  }
  // The accesses that reach the bus, kept out of the instructions' way.
  [[gnu::noinline, gnu::cold]] u16 bus_data_read(u32 address);
  [[gnu::noinline, gnu::cold]] void bus_data_write(u32 address, u16 value);
  [[gnu::noinline, gnu::cold]] u32 bus_program_read(u32 address);
  void program_write(u32 address, u32 value);

  Bus& bus;

  // Slice bookkeeping of the current run(); not part of the copied state.
  bool running = false;
  s32 slice_cycles = 0;
  s32 cycles_left = 0;
  bool slice_break = false;  // the slice bookkeeping changed inside the current instruction
  int chip_kind = 3;         // ADSP-2105

  State state;

  // Derived from the bus and program memory, never part of the copied state: the bus's internal
  // memories (taken at the start of each slice) and the decoded program words, one per 14-bit
  // address, when this core keeps them.
  Memories memory;
  std::unique_ptr<Decoded[]> decoded;
  // Per address, the run of decoded words from it (Run).
  std::unique_ptr<Run[]> runs;
  static constexpr u32 kMaxRun = 64;
  bool decode_cache_allowed = true;
  // Inside a chain of decoded words: whether one is running with pc, current_pc and
  // cycles_left not brought up to date, the address after its last word, the word executing as
  // the handlers that look at it tell it, and the cycles left before the word at address a,
  // plus a; for the chain of a loop's pass that goes on (execute_body), the loop's first word,
  // which follows the last, else kNoPass.
  bool in_chain = false;
  u32 chain_end = 0;
  const Decoded* chain_word = nullptr;
  s32 run_base = 0;
  static constexpr u32 kNoPass = ~0u;
  u32 pass_top = kNoPass;
  u32 chain_stop = 0;  // the address of the word after which a chain stopped for break_slice()
  // The word whose handler the stop of the chain running replaced (place_stop), or null.
  const Decoded* stop_word = nullptr;
  // Set by every call of the bus, for the repeated passes of one word to look at.
  bool bus_reached = false;

  // Lookup tables built by create_tables().
  u8 condition_table[16][256] = {};
  u16 length_masks[16384] = {};
  u16 bit_reverse[16384] = {};
};

// The handler of a word not decoded yet: decodes the word executing, keeps it, executes it, and
// ends the chain it stands in.
void op_decode(Adsp2105& core, const Decoded* d);
// A word not decoded yet, or changed since.
extern const Decoded kUndecoded;

// The stacks' pushes and pops, inline for the instruction handlers. A push onto a full stack
// only sets the stack's overflow bit in SSTAT; a successful one clears its empty bit. A pop
// lowers a count above 0 and sets the empty bit at 0; it yields the entry at the new count.
template <class Entry, std::size_t kSize>
inline bool stack_push(Entry (&stack)[kSize], u32& count, Entry entry, u32& sstat, u32 overflow,
                       u32 empty) {
  if (count >= kSize) {
    sstat |= overflow;
    return false;
  }
  stack[count++] = entry;
  sstat &= ~empty;
  return true;
}

inline u32 stack_pop(u32& count, u32& sstat, u32 empty) {
  if (count > 0) --count;
  if (count == 0) sstat |= empty;
  return count;
}

inline void Adsp2105::pc_push(u32 value) {
  State& s = state;
  stack_push(s.pc_stack, s.pc_count, value, s.sstat, kPcOverflow, kPcEmpty);
}

inline u32 Adsp2105::pc_pop() {
  State& s = state;
  return s.pc_stack[stack_pop(s.pc_count, s.sstat, kPcEmpty)];
}

inline void Adsp2105::cntr_push(u32 value) {
  State& s = state;
  stack_push(s.cntr_stack, s.cntr_count, value, s.sstat, kCntrOverflow, kCntrEmpty);
}

inline void Adsp2105::cntr_pop() {
  State& s = state;
  s.cntr = s.cntr_stack[stack_pop(s.cntr_count, s.sstat, kCntrEmpty)];
}

inline void Adsp2105::loop_push(u32 entry) {
  State& s = state;
  if (!stack_push(s.loop_stack, s.loop_count, entry, s.sstat, kLoopOverflow, kLoopEmpty)) return;
  s.loop_end = (entry >> 4) & 0x3fff;
  s.loop_condition = entry & 15;
}

// A pop of an empty loop stack changes nothing; one that empties it leaves no loop.
inline void Adsp2105::loop_pop() {
  State& s = state;
  if (s.loop_count == 0) return;
  if (stack_pop(s.loop_count, s.sstat, kLoopEmpty) > 0) {
    const u32 top = s.loop_stack[s.loop_count - 1];
    s.loop_end = (top >> 4) & 0x3fff;
    s.loop_condition = top & 15;
  } else {
    s.loop_end = kNoLoop;
    s.loop_condition = 0;
  }
}

inline u32 Adsp2105::read_reg(int group, int number) {
  switch (group & 3) {
    case 0: return read_reg0(number);
    case 1: return read_reg1(number);
    case 2: return read_reg2(number);
    default: return read_reg3(number);
  }
}

inline void Adsp2105::write_reg(int group, int number, int value) {
  switch (group & 3) {
    case 0: write_reg0(number, value); break;
    case 1: write_reg1(number, value); break;
    case 2: write_reg2(number, value); break;
    default: write_reg3(number, value); break;
  }
}

inline u32 Adsp2105::read_dag(int n, int kind) const {
  switch (kind) {
    case 0: return state.i[n];
    case 1: return u32(state.m[n]);
    default: return state.l[n];
  }
}

inline void Adsp2105::write_dag(int n, int kind, int value) {
  State& s = state;
  switch (kind) {
    case 0:
      s.i[n] = u32(value) & 0x3fff;
      set_buffer(n);
      break;
    case 1: s.m[n] = s32((u32(value) & 0x3fff) ^ 0x2000) - 0x2000; break;  // 14 bits, signed
    case 2:
      s.l[n] = u32(value) & 0x3fff;
      set_length(n);
      break;
    default: break;
  }
}

[[gnu::always_inline]] inline void Adsp2105::go_on(const Decoded* d) {
  d[1].exec(*this, d + 1);
}

[[gnu::always_inline]] inline void Adsp2105::go_on_general(const Decoded* d) {
  if (!slice_break) handler(d[1])(*this, d + 1);
}

inline void Bus::program_changed(u32 address) {
  if (decoded) decoded[address & 0x3fff] = kUndecoded;
}

}  // namespace adsp
