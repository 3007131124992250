// ADSP-2105 core: state, reset, register groups, stacks, interrupts and the run loop.
#include "sound/adsp2105.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "sound/adsp_decode.h"

namespace adsp {

namespace {

// One interrupt source in priority order: its line and vector. Its IMASK bit is 0x20 >> its
// priority (0 the highest).
struct Source {
  int line;
  u32 vector;
};
constexpr Source kSources[6] = {
    {kIrq2, 0x0004}, {kSport0Transmit, 0x0008}, {kSport0Receive, 0x000c},
    {kIrq1, 0x0010}, {kIrq0, 0x0014},           {kTimer, 0x0018},
};

constexpr s32 sign_extend(u32 value, int bits) {
  const u32 sign = 1u << (bits - 1);
  const u32 field = value & ((sign << 1) - 1);
  return s32(field ^ sign) - s32(sign);
}

}  // namespace

Adsp2105::Adsp2105(Bus& b) : bus(b) { create_tables(); }

Adsp2105::~Adsp2105() { use_decode_cache(false); }

void Adsp2105::copy_state_from(const Adsp2105& other) {
  state = other.state;
  pending_alu.function = 0;
  mv_pending = false;
  forget_decoded();
}

void Adsp2105::use_decode_cache(bool allowed) {
  decode_cache_allowed = allowed;
  if (allowed || !decoded) return;
  if (bus.decoded == decoded.get()) bus.decoded = nullptr;
  decoded.reset();
  runs.reset();
}

void Adsp2105::forget_decoded() {
  if (!decoded) return;
  for (u32 address = 0; address <= kProgramWords; ++address) decoded[address] = kUndecoded;
  std::fill(&runs[0], &runs[0] + kProgramWords, Run{});
}

void Adsp2105::create_tables() {
  for (u32 astat = 0; astat < 256; ++astat) {
    const bool az = astat & kAZ, an = astat & kAN, av = astat & kAV, ac = astat & kAC,
               as = astat & kAS, mv = astat & kMV;
    const bool lt = an != av;
    const bool row[16] = {az, !az, !(az || lt), az || lt, lt, !lt, av,    !av,
                          ac, !ac, as,          !as,      mv, !mv, false, true};
    for (int code = 0; code < 16; ++code) condition_table[code][astat] = row[code];
  }
  for (u32 length = 0; length < 16384; ++length) {
    u32 size = 1;
    while (size < length) size <<= 1;
    length_masks[length] = u16(0x3fff & ~(size - 1));
  }
  for (u32 i = 0; i < 16384; ++i) {
    u32 reversed = 0;
    for (int bit = 0; bit < 14; ++bit)
      if (i & (1u << bit)) reversed |= 1u << (13 - bit);
    bit_reverse[i] = u16(reversed);
  }
}

int Adsp2105::load_boot_data(const u8* page, u32* words) {
  const int wanted = (int(page[3]) + 1) * 8;
  const int count = wanted < 1024 ? wanted : 1024;
  for (int k = 0; k < count; ++k)
    words[k] = u32(page[4 * k]) << 16 | u32(page[4 * k + 1]) << 8 | u32(page[4 * k + 2]);
  return count;
}

// ---------------------------------------------------------------------------------------------
// Reset and the reset line.

void Adsp2105::reset() {
  State& s = state;
  for (int n = 0; n < 8; ++n) {
    s.l[n] &= 0x3fff;
    s.i[n] &= 0x3fff;
    set_length(n);
  }
  s.regs.r[ZERO] = 0;
  s.alt_registers.r[ZERO] = 0;
  s.pc = 0;
  s.current_pc = 0;
  s.loop_end = kNoLoop;
  s.loop_condition = 0;
  s.sstat = kPcEmpty | kCntrEmpty | kStatusEmpty | kLoopEmpty;
  set_mstat(0);
  s.imask = 0;
  s.pc_count = s.cntr_count = s.status_count = s.loop_count = 0;
  s.flag_out = 0;
  for (int line = 0; line < 6; ++line) {
    s.irq_state[line] = false;
    s.irq_latch[line] = false;
  }
}

void Adsp2105::set_reset(bool hold) {
  if (!hold && state.in_reset) reset();
  if (hold && running) break_slice();
  state.in_reset = hold;
}

// ---------------------------------------------------------------------------------------------
// Interrupts.

void Adsp2105::set_input(int line, bool level) {
  if (line < 0 || line >= 6) return;
  if (level && !state.irq_state[line]) state.irq_latch[line] = true;
  state.irq_state[line] = level;
}

void Adsp2105::check_irqs() {
  State& s = state;
  // The unmasked sources, highest priority (the highest IMASK bit) first.
  for (u32 unmasked = s.imask & 0x3f; unmasked != 0;) {
    const int priority = std::countl_zero(unmasked) - 26;
    unmasked &= ~(0x20u >> priority);
    const Source& src = kSources[priority];
    // IRQ0-IRQ2 follow their line unless ICNTL makes them edge-sensitive.
    const bool level_sensitive = src.line <= kIrq2 && !(s.icntl & (1u << src.line));
    const bool requested = level_sensitive ? s.irq_state[src.line] : s.irq_latch[src.line];
    if (!requested) continue;
    enter_irq(priority);
    return;
  }
}

void Adsp2105::enter_irq(int priority) {
  State& s = state;
  const Source& src = kSources[priority];
  s.irq_latch[src.line] = false;
  pc_push(s.pc);
  stat_stack_push();
  s.pc = src.vector;
  s.imask &= (s.icntl & 0x10) ? ~(0x3fu >> priority) & 0x3f : 0;
}

// ---------------------------------------------------------------------------------------------
// The status stack (the others are inline in the header).

void Adsp2105::stat_stack_push() {
  State& s = state;
  settle_flags();
  const StatusEntry entry = {u16(s.mstat), u16(s.imask), u16(s.astat)};
  stack_push(s.status_stack, s.status_count, entry, s.sstat, kStatusOverflow, kStatusEmpty);
}

void Adsp2105::stat_stack_pop() {
  State& s = state;
  stack_pop(s.status_count, s.sstat, kStatusEmpty);
  const StatusEntry e = s.status_stack[s.status_count];
  pending_alu.function = 0;
  mv_pending = false;
  set_mstat(e.mstat);
  s.imask = e.imask & 0x3fu;
  s.astat = e.astat & 0xffu;
  check_irqs();
}

// ---------------------------------------------------------------------------------------------
// Status and conditions.

void Adsp2105::set_mstat(u32 value) {
  State& s = state;
  // The AV latch ORs each operation's AV into the last one's: that one's flags are formed first.
  if (value & kAvLatch) settle_flags();
  const u32 old = s.mstat;
  s.mstat = value & 0x7f;
  const u32 changed = old ^ s.mstat;
  if (changed & kSecondaryBank) {
    settle_mv();  // from this bank's MR
    std::swap(s.regs, s.alt_registers);
  }
  if (changed & kTimerEnable) synced_bus().timer_fired((s.mstat & kTimerEnable) != 0);
  s.astat_keep = 0xf0 | (s.mstat & kAvLatch);
}

// ---------------------------------------------------------------------------------------------
// Register groups.

u32 Adsp2105::read_reg3(int number) {
  State& s = state;
  switch (number & 15) {
    case 0:
      settle_flags();
      return s.astat;
    case 1: return s.mstat;
    case 2: return s.sstat;
    case 3: return s.imask;
    case 4: return s.icntl;
    case 5: return s.cntr;
    case 6: return u32(s32(s16(s.regs.r[SB])));
    case 7: return s.px;
    case 8: return synced_bus().sport_rx(0);
    case 10: return synced_bus().sport_rx(1);
    case 15: return pc_pop();
    default: return 0;  // TX0, TX1, IFC, OWRCNTR and 14 cannot be read
  }
}

void Adsp2105::write_reg3(int number, int value) {
  State& s = state;
  switch (number & 15) {
    case 0:
      pending_alu.function = 0;
      mv_pending = false;
      s.astat = u32(value) & 0xff;
      break;
    case 1: set_mstat(u32(value)); break;
    case 3:
      s.imask = u32(value) & 0x3f;
      check_irqs();
      break;
    case 4:
      s.icntl = u32(value) & 0x1f;
      check_irqs();
      break;
    case 5:
      cntr_push(s.cntr);
      s.cntr = u32(value) & 0x3fff;
      break;
    case 6: s.regs.r[SB] = u16(sign_extend(u32(value), 5)); break;
    case 7: s.px = u32(value) & 0xff; break;
    case 9: synced_bus().sport_tx(0, u32(value) & 0xffff); break;
    case 11: synced_bus().sport_tx(1, u32(value) & 0xffff); break;
    case 12: {
      s.ifc = u32(value) & 0xffff;
      // Bits 1-5 clear and bits 7-11 force the requests of lines 0, 1, 3, 4 and 2; the timer
      // has no bit here.
      constexpr int kIfcLine[5] = {kIrq0, kIrq1, kSport0Receive, kSport0Transmit, kIrq2};
      for (int k = 0; k < 5; ++k)
        if (s.ifc & (0x002u << k)) s.irq_latch[kIfcLine[k]] = false;
      for (int k = 0; k < 5; ++k)
        if (s.ifc & (0x080u << k)) s.irq_latch[kIfcLine[k]] = true;
      check_irqs();
      break;
    }
    case 13: s.cntr = u32(value) & 0x3fff; break;  // OWRCNTR: no push
    case 15: pc_push(u32(value) & 0x3fff); break;
    default: break;  // SSTAT, RX0, RX1 and 14 ignore writes
  }
}

void Adsp2105::set_ireg(int n, u32 value) {
  State& s = state;
  n &= 7;
  s.i[n] = value & 0x3fff;
  set_buffer(n);
}

u16 Adsp2105::bus_data_read(u32 address) { return synced_bus().data_read(address); }

void Adsp2105::bus_data_write(u32 address, u16 value) { synced_bus().data_write(address, value); }

u32 Adsp2105::bus_program_read(u32 address) {
  return synced_bus().program_read(address) & 0xffffff;
}

void Adsp2105::program_write(u32 address, u32 value) { synced_bus().program_write(address, value); }

// ---------------------------------------------------------------------------------------------
// The run loop: fetch, loop sequencing, execute, count.

int Adsp2105::run(int cycles) {
  if (cycles <= 0) return 0;
  if (state.in_reset) {
    state.total_cycles += u64(cycles);
    return cycles;
  }
  slice_cycles = cycles;
  cycles_left = cycles;
  slice_break = false;
  running = true;
  memory.program = bus.internal_program;
  memory.data = bus.internal_data;
  memory.shared = bus.shared_data;
  memory.program_words = memory.program ? 0x400 : 0;
  memory.data_words = memory.data ? 0x200 : 0;
  memory.shared_end = memory.shared ? bus.shared_data_end : 0;
  memory.shared_mask = bus.shared_data_mask;
  // The first slice on a bus that reports program changes starts keeping decoded words; only
  // one core on a bus can keep them.
  if (!decoded && decode_cache_allowed && bus.reports_program_changes && !bus.decoded) {
    // One more than the address space, for the stop after a chain that reaches its end.
    decoded = std::make_unique<Decoded[]>(kProgramWords + 1);
    runs = std::make_unique<Run[]>(kProgramWords);
    forget_decoded();
    bus.decoded = decoded.get();
  }
  // A slice opens with two interrupt checks. The first enters the highest-priority source that is
  // requested and unmasked, if any, and masks it with every lower one: the second can find none
  // that the first passed over, so it would enter nothing and is left out.
  check_irqs();
  // The count of cycles left lives in a local; the member is kept current for dsp_cycle(),
  // and read back only when an instruction changed the slice (slice_break).
  cycles_left = decoded ? execute_runs(cycles) : execute_fetched(cycles);
  settle_flags();
  const s64 consumed = s64(slice_cycles) - cycles_left;  // a slice of INT_MAX can take one more
  running = false;
  state.total_cycles += u64(consumed);
  return int(consumed);
}

// Sequencing before the word at pc executes: at the loop's last instruction the loop goes on
// from its first one (the top of the PC stack, which stays) or ends; elsewhere pc + 1 follows.
[[gnu::always_inline]] inline void Adsp2105::sequence(u32 pc) {
  State& s = state;
  if (pc == s.loop_end) [[unlikely]] {
    if (condition(s.loop_condition)) {
      s.pc = s.pc_stack[s.pc_count > 0 ? s.pc_count - 1 : 0];
    } else {
      loop_pop();
      pc_pop();
      s.pc = pc + 1;
    }
  } else {
    s.pc = pc + 1;
  }
}

s32 Adsp2105::execute_fetched(s32 left) {
  do {
    State& s = state;
    const u32 pc = s.pc;
    s.current_pc = pc;
    const u32 op = bus.program_read(pc) & 0xffffff;
    sequence(pc);
    cycles_left = left;
    kDecode.handler[op >> 16](*this, op);
    if (slice_break) [[unlikely]]
      left = take_slice_break();
  } while (--left > 0);
  return left;
}

[[gnu::always_inline]] inline s32 Adsp2105::execute_one(u32 pc, s32 left) {
  const u32 address = pc & 0x3fff;
  const Decoded& d = decoded[address];
  state.current_pc = pc;
  sequence(pc);
  cycles_left = left;
  Decoded& stop = decoded[address + 1];
  const Handlers next = place_stop(stop);
  handler(d)(*this, &d);
  lift_stop(stop, next);
  if (slice_break) [[unlikely]]
    return take_slice_break() - 1;
  return left - 1;
}

// A word that ends its run, where no loop ends at it: pc + 1 follows it unless it transfers. It
// goes on to no other word, so it needs no chain and no stop after it (a word changed since it was
// measured decodes itself and runs with a stop of its own).
[[gnu::always_inline]] inline s32 Adsp2105::execute_closing(u32 pc, s32 left) {
  const Decoded& d = decoded[pc];
  state.current_pc = pc;
  state.pc = pc + 1;
  cycles_left = left;
  stop_word = nullptr;
  handler(d)(*this, &d);
  if (slice_break) [[unlikely]]
    return take_slice_break() - 1;
  return left - 1;
}

s32 Adsp2105::execute_runs(s32 left) {
  State& s = state;
  do {
    const u32 start = s.pc;
    // Beyond the 14 bits of the address space every word runs on its own.
    if (start >= kProgramWords) [[unlikely]] {
      left = execute_one(start, left);
      continue;
    }
    const Run run = runs[start].length != 0 ? runs[start] : measure_run(start);
    const u32 length = run.length;
    const u32 end = s.loop_end;
    // No loop ends inside the run: pc + 1 follows every word but the last, which may transfer.
    if (end - start >= length) {
      if (length == 1 && run.closed) {
        left = execute_closing(start, left);
      } else {
        left = length <= u32(left) ? run_words(start, length, left, run.closed)
                                   : run_words(start, u32(left), left);
      }
      continue;
    }
    // A loop whose whole body is this run, up to a last word that goes on to the next: its
    // passes one after the other.
    if (end > start && start == s.pc_stack[s.pc_count > 0 ? s.pc_count - 1 : 0] &&
        !ends_run(decoded[end].word.op)) {
      left = execute_body(start, end, left, run.loops_alone > end - start);
      continue;
    }
    // The loop's last instruction lies in the run: the words before it, then it, sequenced by
    // the loop.
    if (end > start) {
      left = run_words(start, std::min(end - start, u32(left)), left);
      if (left <= 0 || s.pc != end) continue;
    }
    // A word there that repeats runs its passes at once; any other runs once, sequenced by the
    // loop.
    const u32 top = s.pc_stack[s.pc_count > 0 ? s.pc_count - 1 : 0];
    left = top == end && decoded[end].word.repeat ? execute_loop_end(end, left)
                                                   : execute_one(end, left);
  } while (left > 0);
  return left;
}

[[gnu::always_inline]] inline bool Adsp2105::run_chain(u32 start, u32 count, s32 left,
                                                      bool closed) {
  run_base = left + s32(start);
  chain_end = start + count;
  in_chain = true;
  const Decoded& first = decoded[start];
  if (closed) {
    stop_word = nullptr;
    handler(first)(*this, &first);
  } else {
    Decoded& stop = decoded[start + count];
    const Handlers next = place_stop(stop);
    handler(first)(*this, &first);
    lift_stop(stop, next);
  }
  if (slice_break) [[unlikely]]
    return false;
  // Unless the last word brought them up to date itself, it did not transfer.
  if (in_chain) {
    in_chain = false;
    state.current_pc = start + count - 1;
    state.pc = start + count;
  }
  return true;
}

[[gnu::always_inline]] inline s32 Adsp2105::run_words(u32 start, u32 count, s32 left,
                                                      bool closed) {
  if (!run_chain(start, count, left, closed)) [[unlikely]]
    return take_slice_break() - 1;
  return left - s32(count);
}

// The passes of a loop body from `top` to `end`, words that all go on to the next, as long as
// the loop goes on from `top` and the slice holds a whole pass; a pass that the slice cuts runs
// its words up to the slice's end. Where the words leave the loop state alone, a pass of an
// endless loop or of a counted one that goes on (CNTR above 1) is known to go on before it
// starts: it counts CNTR down first, as the sequencing before the last word would, and runs as
// one chain that leaves pc at `top`. A pass that the slice or the bus stopped before its last
// word takes the count back.
s32 Adsp2105::execute_body(u32 top, u32 end, s32 left, bool loops_alone) {
  State& s = state;
  const u32 words = end - top;  // before the last
  const u32 code = s.loop_condition;
  if (loops_alone && (code == 14 || code == 15) && u32(left) > words &&
      (code == 15 || s.cntr != 1)) {
    // The chains of the passes: what run_chain() sets, once for all of them, and which of its
    // handlers the first word runs, since the passes leave the modes as they are. Each pass goes
    // on while the slice holds the next whole one: while the cycles left before the first word,
    // plus top, lie beyond `end`.
    const Decoded* const first = &decoded[top];
    Exec Decoded::*const path = (s.mstat & kModes) ? &Decoded::general : &Decoded::exec;
    const s32 pass = s32(words + 1);
    chain_end = end + 1;
    pass_top = top;
    Decoded& stop = decoded[end + 1];
    const Handlers next = place_stop(stop);
    in_chain = true;
    s32 base = left + s32(top);
    do {
      if (code == 14) s.cntr = (s.cntr - 1) & 0x3fff;
      run_base = base;
      (first->*path)(*this, first);
      if (slice_break) [[unlikely]] {
        lift_stop(stop, next);
        pass_top = kNoPass;
        if (code == 14 && chain_stop != end) s.cntr = (s.cntr + 1) & 0x3fff;
        return take_slice_break() - 1;
      }
      base -= pass;
    } while (base > s32(end) && (code == 15 || s.cntr != 1));
    lift_stop(stop, next);
    pass_top = kNoPass;
    in_chain = false;
    s.current_pc = end;
    s.pc = top;
    left = base - s32(top);
    if (left <= 0) return left;
  }
  do {
    if (u32(left) <= words) return run_words(top, u32(left), left);
    if (!run_chain(top, words, left)) [[unlikely]]
      return take_slice_break() - 1;
    left = execute_one(end, left - s32(words));
  } while (left > 0 && s.pc == top);
  return left;
}

s32 Adsp2105::execute_loop_end(u32 end, s32 left) {
  State& s = state;
  s.current_pc = end;
  for (;;) {
    const Decoded& d = decoded[end];
    // The passes of a one-word body that go on, at once, as far as the word repeats.
    const u32 top = s.pc_stack[s.pc_count > 0 ? s.pc_count - 1 : 0];
    if (top == end && d.word.repeat) {
      const u32 code = s.loop_condition;
      // A counted loop's passes that go on, and its final pass where the slice holds it.
      const u32 going_on = code == 14 ? (s.cntr - 1) & 0x3fff : code == 15 ? kProgramWords : 0;
      const bool ends = code == 14 && going_on < u32(left);
      const u32 wanted = ends ? going_on + 1 : std::min(going_on, u32(left));
      const u32 passes = repeat_of(d.word)(*this, d.word, wanted, left, ends);
      if (slice_break) [[unlikely]]
        return take_slice_break() - 1;
      left -= s32(passes);
      if (ends && passes == wanted) {
        // The final pass ran: the loop ends as its sequencing would have ended it.
        cntr_pop();
        loop_pop();
        pc_pop();
        s.pc = end + 1;
        return left;
      }
      if (left <= 0) return left;
    }
    sequence(end);
    cycles_left = left;
    Decoded& stop = decoded[end + 1];
    const Handlers next = place_stop(stop);
    handler(d)(*this, &d);
    lift_stop(stop, next);
    if (slice_break) [[unlikely]]
      return take_slice_break() - 1;
    // A one-word body: the loop goes on from the same word.
    if (--left <= 0 || s.pc != end) return left;
  }
}

// Decodes the word at `address` through the bus and keeps it. The runs that reach the word were
// measured over its old form: they are measured again.
const Decoded& Adsp2105::decode_at(u32 address) {
  address &= 0x3fff;
  decoded[address] = decode(bus.program_read(address) & 0xffffff);
  const u32 first = address >= kMaxRun ? address - kMaxRun + 1 : 0;
  std::fill(&runs[first], &runs[address] + 1, Run{});
  return decoded[address];
}

Adsp2105::Run Adsp2105::measure_run(u32 start) {
  u32 end = start;
  for (;;) {
    const Decoded& d = decoded[end].exec == op_decode ? decode_at(end) : decoded[end];
    ++end;
    if (ends_run(d.word.op) || end == kProgramWords || end - start == kMaxRun) break;
  }
  const bool closed = ends_run(decoded[end - 1].word.op);
  // Every address of the run starts the rest of it.
  u32 loops_alone = 0;
  for (u32 a = end; a-- > start;) {
    loops_alone = leaves_loops_alone(decoded[a].word.op) ? loops_alone + 1 : 0;
    runs[a] = {u8(end - a), u8(loops_alone), closed};
  }
  return runs[start];
}

}  // namespace adsp
