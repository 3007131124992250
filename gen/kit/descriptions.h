// The description forms: what bodies written from a description of a routine use besides the
// instruction forms. Memory by value (signed loads, the pc of the access, proven constant
// addresses), bulk loops, stack frames, host spans and the clock of loops run on them, board
// registers at known addresses, and the polling loops whose idle turns are added at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "gen/kit/host.h"
#include "gen/kit/instructions.h"

namespace vt::kit {

namespace detail {

// Host bytes of `count` aligned elements of T at `address` when they lie wholly in one RAM,
// else null: the range test of every bulk loop. Null too while host forms are refused, so that a
// test runs the loop element by element, each access as the guest loop's.
template <typename T>
VT_INLINE u8* element_range(Context& ctx, u32 address, u32 count) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  if (count == 0 || count > 0xffffffffu / sizeof(T) || (address & (sizeof(T) - 1)) != 0) return nullptr;
  if (host_forms_refused()) return nullptr;
  return ram_span(ctx, address, count * static_cast<u32>(sizeof(T)));
}

// The bulk loops, on the Context and the pc rather than the Cpu, so that the Cpu's own state
// stays in host registers when they are not inlined. A range that lies wholly in one RAM is done
// on the host in one go; any other range element by element, each access as the guest loop's.
template <typename T>
void copy_at(Context& ctx, u32 pc, u32 dst, u32 src, u32 count) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  const u32 bytes = count * static_cast<u32>(sizeof(T));
  u8* to = element_range<T>(ctx, dst, count);
  const u8* from = to != nullptr ? element_range<T>(ctx, src, count) : nullptr;
  if (to != nullptr && from != nullptr) {
    // Ascending element order, as the guest loop: an overlap that runs forward repeats data.
    if (to <= from || to >= from + bytes) {
      std::memmove(to, from, bytes);
    } else {
      for (u32 i = 0; i < bytes; i += sizeof(T)) std::memcpy(to + i, from + i, sizeof(T));
    }
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 step_bytes = i * static_cast<u32>(sizeof(T));
    const T value = vt::load<T>(ctx, src + step_bytes, pc);
    vt::store<T>(ctx, dst + step_bytes, value, pc);
  }
}

template <typename T>
void fill_at(Context& ctx, u32 pc, u32 dst, T value, u32 count) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  u8* to = element_range<T>(ctx, dst, count);
  if (to != nullptr) {
    for (u32 i = 0; i < count; ++i) write_le<T>(to + i * sizeof(T), value);
    return;
  }
  for (u32 i = 0; i < count; ++i) vt::store<T>(ctx, dst + i * static_cast<u32>(sizeof(T)), value, pc);
}

template <typename T, bool kReadsDst, class F>
void combine(Context& ctx, u32 pc, u32 dst, u32 src, u32 count, F f) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  const u32 bytes = count * static_cast<u32>(sizeof(T));
  u8* to = element_range<T>(ctx, dst, count);
  const u8* from = to != nullptr ? element_range<T>(ctx, src, count) : nullptr;
  if (to != nullptr && from != nullptr) {
    // Element by element in ascending order, so that an overlap behaves as the guest loop.
    for (u32 i = 0; i < bytes; i += sizeof(T)) {
      const T s = read_le<T>(from + i);
      if constexpr (kReadsDst) {
        write_le<T>(to + i, static_cast<T>(f(read_le<T>(to + i), s)));
      } else {
        write_le<T>(to + i, static_cast<T>(f(s)));
      }
    }
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 step_bytes = i * static_cast<u32>(sizeof(T));
    if constexpr (kReadsDst) {
      const T d = vt::load<T>(ctx, dst + step_bytes, pc);
      const T s = vt::load<T>(ctx, src + step_bytes, pc);
      vt::store<T>(ctx, dst + step_bytes, static_cast<T>(f(d, s)), pc);
    } else {
      const T s = vt::load<T>(ctx, src + step_bytes, pc);
      vt::store<T>(ctx, dst + step_bytes, static_cast<T>(f(s)), pc);
    }
  }
}

template <typename T, class Op>
void modify_at(Context& ctx, u32 pc, u32 dst, u32 count, Op op) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  u8* at = element_range<T>(ctx, dst, count);
  if (at != nullptr) {
    for (u32 i = 0; i < count; ++i) {
      u8* p = at + i * sizeof(T);
      write_le<T>(p, static_cast<T>(op(read_le<T>(p))));
    }
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 address = dst + i * static_cast<u32>(sizeof(T));
    const T value = vt::load<T>(ctx, address, pc);
    vt::store<T>(ctx, address, static_cast<T>(op(value)), pc);
  }
}

}  // namespace detail

// Whether the host ranges [a, a + a_bytes) and [b, b + b_bytes) share a byte: a loop on host
// values whose stores could reach what it reads later runs as lines, in the guest's order.
inline bool share_bytes(const u8* a, u32 a_bytes, const u8* b, u32 b_bytes) {
  const auto x = reinterpret_cast<std::uintptr_t>(a);
  const auto y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + b_bytes && y < x + a_bytes;
}

// The 32-bit sum and difference of two registers' low words as a trapping ADD, ADDI or SUB forms
// them, false where it would trap: a loop on host values leaves such a step to its lines.
VT_INLINE bool add_without_trap(u32 a, u32 b, u32& sum) {
  s32 result;
  if (__builtin_add_overflow(static_cast<s32>(a), static_cast<s32>(b), &result)) return false;
  sum = static_cast<u32>(result);
  return true;
}
VT_INLINE bool sub_without_trap(u32 a, u32 b, u32& difference) {
  s32 result;
  if (__builtin_sub_overflow(static_cast<s32>(a), static_cast<s32>(b), &result)) return false;
  difference = static_cast<u32>(result);
  return true;
}

template <u32 Held>
class Descriptions : public Instructions<Held> {
  using Base = Instructions<Held>;

 public:
  using Base::Base;
  using Base::at_pc;
  using Base::charge;
  using Base::flush;
  using Base::load16;
  using Base::load32;
  using Base::load64;
  using Base::load8;
  using Base::next_event;
  using Base::now;
  using Base::r;
  using Base::set;
  using Base::store16;
  using Base::store32;
  using Base::store64;
  using Base::store8;

  // ---- Memory by value ---------------------------------------------------------------------
  // Signed loads: the byte, halfword or word sign-extended, as LB, LH and LW load it.
  VT_INLINE s32 load_s8(u32 address) { return static_cast<s8>(load8(address)); }
  VT_INLINE s32 load_s16(u32 address) { return static_cast<s16>(load16(address)); }
  VT_INLINE s32 load_s32(u32 address) { return static_cast<s32>(load32(address)); }
  // Each of them with the pc of the guest's instruction last (as the instruction forms).
  VT_INLINE u8 load8(u32 address, u32 pc) { at_pc(pc); return load8(address); }
  VT_INLINE u16 load16(u32 address, u32 pc) { at_pc(pc); return load16(address); }
  VT_INLINE u32 load32(u32 address, u32 pc) { at_pc(pc); return load32(address); }
  VT_INLINE u64 load64(u32 address, u32 pc) { at_pc(pc); return load64(address); }
  VT_INLINE s32 load_s8(u32 address, u32 pc) { at_pc(pc); return load_s8(address); }
  VT_INLINE s32 load_s16(u32 address, u32 pc) { at_pc(pc); return load_s16(address); }
  VT_INLINE s32 load_s32(u32 address, u32 pc) { at_pc(pc); return load_s32(address); }
  VT_INLINE void store8(u32 address, u8 value, u32 pc) { at_pc(pc); store8(address, value); }
  VT_INLINE void store16(u32 address, u16 value, u32 pc) { at_pc(pc); store16(address, value); }
  VT_INLINE void store32(u32 address, u32 value, u32 pc) { at_pc(pc); store32(address, value); }
  VT_INLINE void store64(u32 address, u64 value, u32 pc) { at_pc(pc); store64(address, value); }
  // The same at a proven constant RAM address, unchecked.
  VT_INLINE u8 ram8(Ram<1> a) { return *host(a); }
  VT_INLINE u16 ram16(Ram<2> a) { return read_le<u16>(host(a)); }
  VT_INLINE u32 ram32(Ram<4> a) { return read_le<u32>(host(a)); }
  VT_INLINE void ram8(Ram<1> a, u8 value) { *host(a) = value; }
  VT_INLINE void ram16(Ram<2> a, u16 value) { write_le<u16>(host(a), value); }
  VT_INLINE void ram32(Ram<4> a, u32 value) { write_le<u32>(host(a), value); }
  VT_INLINE s32 ram_s8(Ram<1> a) { return static_cast<s8>(ram8(a)); }
  VT_INLINE s32 ram_s16(Ram<2> a) { return static_cast<s16>(ram16(a)); }
  VT_INLINE s32 ram_s32(Ram<4> a) { return static_cast<s32>(ram32(a)); }

  // ---- Bulk loops --------------------------------------------------------------------------
  // Bulk forms of a guest loop over `count` elements of sizeof(T) bytes, in ascending order,
  // each access exactly as the loop's own load and store. A range that lies wholly in one RAM
  // is done on the host in one go; any other range is done element by element, so the access
  // that faults is the one the guest would fault at, with the earlier ones done.
  template <typename T>
  VT_INLINE void copy(u32 dst, u32 src, u32 count) {
    outside([&] { detail::copy_at<T>(context(), this->pc(), dst, src, count); });
  }
  template <typename T>
  VT_INLINE void fill(u32 dst, T value, u32 count) {
    outside([&] { detail::fill_at<T>(context(), this->pc(), dst, value, count); });
  }
  // A loop that loads each element and stores op(element) back in its place.
  template <typename T, class Op>
  VT_INLINE void modify(u32 dst, u32 count, Op op) {
    outside([&] { detail::modify_at<T>(context(), this->pc(), dst, count, op); });
  }
  // The same for loops that store a function of what they load: transform stores f(s) of the
  // element s at src, blend f(d, s) of the elements at dst (loaded first) and src.
  template <typename T, class F>
  VT_INLINE void transform(u32 dst, u32 src, u32 count, F f) {
    outside([&] { detail::combine<T, false>(context(), this->pc(), dst, src, count, f); });
  }
  template <typename T, class F>
  VT_INLINE void blend(u32 dst, u32 src, u32 count, F f) {
    outside([&] { detail::combine<T, true>(context(), this->pc(), dst, src, count, f); });
  }

  // ---- Stack frames ------------------------------------------------------------------------
  // A frame of `size` bytes keeps registers in its words: from sp + 0 up, or from its top word
  // (sp + size - 4) down. Its way out with a return is pop_frame_and_return (control flow).
  enum class Slots : u8 { kUp, kDown };
  // ADDIU sp, sp, -size, then one SW per register of `regs` into its word: 1 + n cycles. With a
  // `first_pc` the stores are the instructions from there on, four bytes apart, each reporting its
  // own pc; without one they report pc().
  VT_INLINE void push_frame(u32 size, std::span<const Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    set(CpuBase::sp, r(CpuBase::sp) - size);
    frame_words(size, regs, first_pc, slots, [&](Reg x, u32 word) { store32(word, r(x)); });
  }
  // The LWs of the same words (each sign-extended into its register), then ADDIU sp, sp, size;
  // each from sp as it stands, so a frame that holds sp goes on from the sp it reloads.
  VT_INLINE void pop_frame(u32 size, std::span<const Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    frame_words(size, regs, first_pc, slots, [&](Reg x, u32 word) { set(x, load32(word)); });
    set(CpuBase::sp, r(CpuBase::sp) + size);
  }
  VT_INLINE void push_frame(u32 size, std::initializer_list<Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    push_frame(size, std::span<const Reg>(regs.begin(), regs.size()), first_pc, slots);
  }
  VT_INLINE void pop_frame(u32 size, std::initializer_list<Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    pop_frame(size, std::span<const Reg>(regs.begin(), regs.size()), first_pc, slots);
  }

  // ---- Host spans --------------------------------------------------------------------------
  // Host bytes of the guest range [address, address + bytes) when it lies wholly in one RAM
  // through kseg0 or kseg1 and `address` is a multiple of `align` (a power of two), else null: a
  // host form whose accesses all fall inside runs on the host pointer, any other takes its lines,
  // which fault where the guest would. Null too while host forms are refused (gen/kit/host.h).
  VT_INLINE u8* host_span(u32 address, u32 bytes, u32 align = 1) {
    if ((address & (align - 1)) != 0 || host_forms_refused()) return nullptr;
    return ram_span(context(), address, bytes);
  }

  // Host bytes of the first user page (guest 0x000 to 0xfff, which the 8 MiB RAM holds at
  // kPage0Base), or null when that RAM has no storage or host forms are refused: for loops that
  // look a byte up in a table there (the colour tables the sprite renderer's loads index by a
  // pixel byte).
  VT_INLINE const u8* host_page0() { return host_forms_refused() ? nullptr : kDram.host(context(), kPage0Base); }

  // Whether a service check `cycles` from now (the cycles charged so far included) would not
  // fire: a loop run on host values whose checks all come before then needs none of them.
  VT_INLINE bool quiet_for(u64 cycles) const { return now() + this->pending() + cycles < next_event(); }

  // ---- Calls run as host code --------------------------------------------------------------
  // The call, linked to `return_address`, of entry `pc` (function `fn`) of a routine that makes
  // no calls and no board access (what memory it touches is RAM host bytes its caller has proven
  // in range), run by its caller as host code: when no seam replaces `fn` or refuses host forms,
  // no check up to `until_check` cycles from now (the cycles charged so far included; its entry
  // check, and its last one where it has more) would fire and its frame guard would do no more
  // than record the entry (FrameGuard::record_quiet_entries, which records it), `body()` does the
  // routine's work with its cycles, and the return is recorded; true then. Otherwise nothing is
  // done and false tells the caller to make the call itself.
  template <class Body>
  VT_INLINE bool call_on_host(u32 pc, GuestFn fn, u32 until_check, u32 return_address, Body body) {
    return calls_on_host(pc, fn, 1, until_check, return_address, body);
  }
  // `calls` such calls of the same entry one after the other, with only host code between them
  // (no board access, no other call, no service check), as call_on_host would make each: the
  // seam, the save-state watch and the depth cannot change between them and every check of an
  // earlier call comes before the last call's last check (`until_last_check` cycles from now),
  // so the one test stands for all of theirs. Then their entry records in order, `body()` doing
  // the work of all of them with their cycles and that between them, and the last return (each
  // earlier one is overwritten by the next call before anything reads it); true then.
  template <class Body>
  VT_INLINE bool calls_on_host(u32 pc, GuestFn fn, u32 calls, u64 until_last_check, u32 last_return_address,
                               Body body) {
    Context& ctx = context();
    if (!quiet_for(until_last_check) || host_call_refused(fn) || !FrameGuard::record_quiet_entries(ctx, pc, calls)) {
      return false;
    }
    body();
    ctx.returned_to = last_return_address;
    return true;
  }

  // ---- Board registers at known addresses --------------------------------------------------
  VT_INLINE u64 io_load(u32 address, int size) { return this->io_read(address, size); }
  VT_INLINE void io_store(u32 address, int size, u64 value) { this->io_write(address, size, value); }

  // ---- Polling loops -----------------------------------------------------------------------
  // A polling loop whose turn does the same again while what it polls stays as it is: each turn
  // writes the same registers from what it polls (and from the clock), stores nothing and makes
  // no board access. What it polls (Cause, Count, the interrupt handler's guest variables)
  // changes only at a service point or at a cycle known in advance: `steady` is the first turn
  // start from which a turn could find something else. At the back-edge of a turn of `cost`
  // cycles, idle() adds at once the cycles of every further turn that starts before `steady`
  // and whose back-edge would find no event due. Those checks would not have fired and the
  // turns' registers are written again by the next one, so nothing can tell them from spun
  // turns; the back-edge's own check and the next turn follow as in the spinning loop.
  VT_INLINE void idle(u32 cost, u64 steady) {
    flush();
    const u64 at = now();
    const u64 next = next_event();
    if (at >= next || steady <= at || !skips_idle_turns()) return;
    const u64 turns = std::min((next - 1 - at) / cost, (steady - 1 - at) / cost + 1);
    this->advance(turns * cost);
  }
  // The first cycle after `polled` at which Cause could read otherwise than a read that saw the
  // clock at `polled`: its stored bits change only at service points, the board's lines when the
  // board says.
  VT_INLINE u64 cause_steady(u64 polled) {
    Context& ctx = context();
    if (ctx.io == nullptr) return ~u64{0};
    return outside([&] { return ctx.io->lines_steady_until(ctx, polled); });
  }
  // idle() for a turn that is one block and reads Cause (which sees the clock at the block's
  // start), ending now.
  VT_INLINE void idle_on_cause(u32 cost) {
    flush();
    idle(cost, cause_steady(now() - cost));
  }
  // idle() for a turn that ends now, reads Count `offset` cycles after its start and goes on
  // until Count has moved on by `counts` from that read. Count advances once every two cycles.
  VT_INLINE void idle_on_count(u32 cost, u32 offset, u64 counts) {
    flush();
    const u64 read = now() - cost + offset;
    idle(cost, 2 * (read / 2 + counts) - offset);
  }
  // The count of idle turns of `cost` cycles that a loop may add at once: those whose back-edge
  // checks, the first `until_check` cycles from now (the cycles charged so far included), would
  // find no event due; none while a test's seam has the loops spin (skips_idle_turns).
  VT_INLINE u64 quiet_turns(u32 cost, u32 until_check) const {
    return skips_idle_turns() ? turns_unchecked(cost, until_check) : 0;
  }
  // The count of turns of `cost` cycles whose back-edge checks, the first `until_check` cycles
  // from now (the cycles charged so far included), would all find no event due: a loop run on
  // host values may do that many turns at once.
  VT_INLINE u64 turns_unchecked(u32 cost, u32 until_check) const {
    const u64 first_check = now() + this->pending() + until_check;
    if (first_check >= next_event()) return 0;
    return (next_event() - 1 - first_check) / cost + 1;
  }

 protected:
  using Base::context;
  using Base::host;
  using Base::outside;

 private:
  // Calls access(register, word address) for each register of a frame at sp, in order, with the
  // pc of its instruction when `first_pc` gives one; then the instructions' cycles and the ADDIU's.
  // Each word's address is taken from sp as it stands, as the guest's `lw x, off(sp)` does: a
  // register loaded after sp comes from the frame that the reloaded sp addresses.
  template <class Access>
  VT_INLINE void frame_words(u32 size, std::span<const Reg> regs, u32 first_pc, Slots slots, Access access) {
    for (u32 k = 0; k < regs.size(); ++k) {
      if (first_pc != 0) at_pc(first_pc + 4 * k);
      access(regs[k], slots == Slots::kUp ? r(CpuBase::sp) + 4 * k : r(CpuBase::sp) + size - 4 - 4 * k);
    }
    charge(1 + static_cast<u32>(regs.size()));
  }
};

// SDL and SDR of `value` at guest `address` into the host bytes of the aligned doubleword that
// holds it (inside a host span).
VT_INLINE void host_sdl(u8* doubleword, u32 address, u64 value) {
  write_le<u64>(doubleword, merge_sdl(read_le<u64>(doubleword), address, value));
}
VT_INLINE void host_sdr(u8* doubleword, u32 address, u64 value) {
  write_le<u64>(doubleword, merge_sdr(read_le<u64>(doubleword), address, value));
}

// The guest clock of a loop that runs on host locals (through a host span, say): every cycle of
// its turns so far, and the clock as the guest's own loop would have flushed it at its
// back-edges, which is what a fault or a service point sees. hand_back() gives both to the Cpu:
// the clock flushed as the loop left it, the rest pending.
template <class C>
class LoopClock {
 public:
  explicit LoopClock(C& cpu) : cpu_(cpu), flushed_(cpu.now()), cycles_(cpu.now() + cpu.pending_) {
    cpu.pending_ = 0;
  }
  VT_INLINE void charge(u32 cycles) { cycles_ += cycles; }
  // The flush before a back-edge's service check: true when the check would fire.
  VT_INLINE bool flush_due() {
    flushed_ = cycles_;
    return cycles_ >= cpu_.next_event();
  }
  VT_INLINE void hand_back() {
    cpu_.charge(static_cast<u32>(flushed_ - cpu_.now()));
    cpu_.flush();
    cpu_.charge(static_cast<u32>(cycles_ - flushed_));
  }

 private:
  C& cpu_;
  u64 flushed_;
  u64 cycles_;
};

// A loop of `count` turns of `cost` cycles each whose back-edge at `pc` makes the service check;
// `span(first, n)` does the work of turns first to first + n - 1, all those that lie between two
// service points, in one go (a bulk copy<T> or fill<T>, say).
template <class C, class Span>
VT_INLINE void run_spans(C& cpu, u32 count, u32 cost, u32 pc, Span span) {
  if (count == 0) return;
  // Every turn ends before the next event: one span, without the division below.
  cpu.flush();
  if (const u64 now = cpu.now(), next = cpu.next_event();
      next > now && next - now - 1 >= static_cast<u64>(count - 1) * cost) {
    span(0u, count);
    cpu.charge(count * cost);
    cpu.flush();
    return;
  }
  u32 done = 0;
  while (done < count) {
    cpu.flush();
    const u64 now = cpu.now();
    const u64 next = cpu.next_event();
    const u64 until_event = next > now ? (next - now - 1) / cost + 1 : 1;
    const u32 run = static_cast<u32>(std::min<u64>(until_event, count - done));
    span(done, run);
    done += run;
    cpu.charge(run * cost);
    cpu.flush();
    if (done < count) cpu.check(pc);
  }
}

// The same loop with `turn(i)` doing the work of turn i.
template <class C, class Turn>
VT_INLINE void run_turns(C& cpu, u32 count, u32 cost, u32 pc, Turn turn) {
  run_spans(cpu, count, cost, pc, [&](u32 first, u32 n) {
    for (u32 i = 0; i < n; ++i) turn(first + i);
  });
}

}  // namespace vt::kit
