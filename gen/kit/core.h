// The core of the guest processor as one translated function sees it: the register file, the pc
// that faults report, the cycles charged but not yet on the clock, the registers held in host
// locals, the checked load and store, the faults, and the state of the transfer whose delay slot
// runs. Every data member is private; the instruction forms, the description forms and control
// flow (gen/kit/instructions.h, descriptions.h, control.h) are built on its member functions.
#pragma once

#include <bit>
#include <limits>
#include <type_traits>
#include <utility>

#include "gen/kit/operands.h"
#include "gen/kit/seam.h"

namespace vt::kit {

template <class C>
class LoopClock;

// `Held` names the general registers that live in host locals while the function runs, with the
// guest clock and the next event's cycle: they are handed to the Context wherever anything else
// can see it (calls, continuations, service points, slow paths and faults, every way out) and
// taken back after. Every other register is read and written in the Context in place. All
// helpers are inline and keep no state beyond the few locals below, which the compiler holds in
// host registers.
template <u32 Held>
class Core : public CpuBase {
 public:
  static_assert((Held & 1u) == 0, "register zero is never held");
  static constexpr bool kHolds = Held != 0;

  VT_INLINE Core(Context& c, u32 entry_ra, u32 entry_pc)
      : ctx_(c), entry_ra_(entry_ra), pc_(entry_pc), target_(entry_pc) {
    take_back();
    take_ram();
  }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // ---- The register file -----------------------------------------------------------------
  // Register 0 reads as 0 and a write to it is dropped.
  VT_INLINE u64 r64(Reg x) const {
    if (x == zero) return 0;
    if constexpr (kHolds) {
      if (held(x)) return local_.gpr[x];
    }
    return ctx_.gpr[x];
  }
  VT_INLINE s64 s64_(Reg x) const { return static_cast<s64>(r64(x)); }
  VT_INLINE u32 r(Reg x) const { return static_cast<u32>(r64(x)); }
  VT_INLINE s32 s(Reg x) const { return static_cast<s32>(r64(x)); }
  VT_INLINE void set64(Reg x, u64 value) {
    if (x == zero) return;
    if constexpr (kHolds) {
      if (held(x)) {
        local_.gpr[x] = value;
        return;
      }
    }
    ctx_.gpr[x] = value;
  }
  // A 32-bit result, stored sign-extended.
  VT_INLINE void set(Reg x, u32 value) { set64(x, sx32(value)); }

  // HI and LO as they stand, for a description that uses a result without naming the register
  // the guest moves it into.
  VT_INLINE u64 hi_value() const { return ctx_.hi; }
  VT_INLINE u64 lo_value() const { return ctx_.lo; }

  VT_INLINE u32 fw(Fpr f) const { return static_cast<u32>(ctx_.fpr[f]); }
  VT_INLINE float fs(Fpr f) const { return std::bit_cast<float>(fw(f)); }
  // Single-precision writes change only the low word.
  VT_INLINE void set_fw(Fpr f, u32 value) { ctx_.fpr[f] = (ctx_.fpr[f] & 0xffffffff00000000u) | value; }
  VT_INLINE void set_fs(Fpr f, float value) { set_fw(f, std::bit_cast<u32>(value)); }

  // ---- The pc, cycles and service ----------------------------------------------------------
  // One guest instruction at `pc` begins: it is the pc of any fault it raises.
  VT_INLINE void step(u32 pc) {
    pc_ = pc;
    pending_ += 1;
  }
  // Sets the pc that faults report, in bodies written from a description.
  VT_INLINE void at_pc(u32 pc) { pc_ = pc; }
  VT_INLINE u32 pc() const { return pc_; }
  // Cycles of instructions that a description implies, added at the block's end.
  VT_INLINE void charge(u32 cycles) { pending_ += cycles; }
  // Adds the cycles counted so far to the guest clock.
  VT_INLINE void flush() {
    if constexpr (kHolds) {
      local_.cycles += pending_;
    } else {
      ctx_.cycles += pending_;
    }
    pending_ = 0;
  }
  // The guest clock as flushed, and the cycle of the board's next event.
  VT_INLINE u64 now() const {
    if constexpr (kHolds) return local_.cycles;
    return ctx_.cycles;
  }
  VT_INLINE u64 next_event() const {
    if constexpr (kHolds) return local_.next_event;
    return ctx_.next_event_cycle;
  }
  // The service check of a loop back-edge, a dispatched register jump or a local call. The cycles
  // charged so far go on the clock first: the check always sees the block that ends at it.
  VT_INLINE void check(u32 pc) {
    flush();
    if constexpr (kHolds) {
      if (local_.cycles >= local_.next_event) [[unlikely]] {
        hand_over();
        detail::service_slow(ctx_, pc);
        take_back();
      }
    } else {
      service_check(ctx_, pc);
    }
  }

  // ---- Checked load and store ----------------------------------------------------------------
  // Zero-extended loads and truncating stores at a computed address through the checked
  // translation: RAM inline, everything else out of line; faults carry pc().
  VT_INLINE u8 load8(u32 address) { return load<u8>(address); }
  VT_INLINE u16 load16(u32 address) { return load<u16>(address); }
  VT_INLINE u32 load32(u32 address) { return load<u32>(address); }
  VT_INLINE u64 load64(u32 address) { return load<u64>(address); }
  VT_INLINE void store8(u32 address, u8 value) { store<u8>(address, value); }
  VT_INLINE void store16(u32 address, u16 value) { store<u16>(address, value); }
  VT_INLINE void store32(u32 address, u32 value) { store<u32>(address, value); }
  VT_INLINE void store64(u32 address, u64 value) { store<u64>(address, value); }

  // The entry coverage tool's report that the guest reached `pc` here (VT_HELD_ENTRY_IN).
  VT_INLINE void report_arrival(u32 pc) { detail::arrived(ctx_, pc); }

 protected:
  // ---- What the kit's layers build on ------------------------------------------------------
  VT_INLINE Context& context() const { return ctx_; }
  // The return address the function was entered with.
  VT_INLINE u32 entry_ra() const { return entry_ra_; }
  // The cycles charged and not yet on the clock.
  VT_INLINE u32 pending() const { return pending_; }
  VT_INLINE void advance(u64 cycles) {
    if constexpr (kHolds) {
      local_.cycles += cycles;
    } else {
      ctx_.cycles += cycles;
    }
  }

  VT_INLINE void set_hi_lo(u64 hi, u64 lo) {
    ctx_.lo = lo;
    ctx_.hi = hi;
  }
  VT_INLINE void set_hi(u64 value) { ctx_.hi = value; }
  VT_INLINE void set_lo(u64 value) { ctx_.lo = value; }
  // The 64-bit product of a 32-bit multiply into LO (low word) and HI (high word), each
  // sign-extended.
  VT_INLINE void set_product(u64 product) {
    set_hi_lo(sx32(static_cast<u32>(product >> 32)), sx32(static_cast<u32>(product)));
  }
  // The divisions' rules: a zero divisor leaves HI and LO as they are; the most negative value
  // divided by -1 gives LO = that value and HI = 0. A 32-bit quotient and remainder are stored
  // sign-extended.
  template <typename T>
  VT_INLINE void divide(T n, T d) {
    if (d == 0) return;
    if constexpr (std::is_signed_v<T>) {
      if (n == std::numeric_limits<T>::min() && d == -1) {
        set_hi_lo(0, to_register(n));
        return;
      }
    }
    set_hi_lo(to_register(static_cast<T>(n % d)), to_register(static_cast<T>(n / d)));
  }
  // The floating-point condition (bit 23 of fcr31), which C.cond.S writes and BC1T/BC1F test.
  VT_INLINE bool fp_condition() const { return (ctx_.fcr31 >> 23) & 1; }
  VT_INLINE void set_fp_condition(bool value) {
    const u32 bit = value ? 1u << 23 : 0;
    ctx_.fcr31 = (ctx_.fcr31 & ~(1u << 23)) | bit;
  }

  // ---- The transfer whose delay slot runs ---------------------------------------------------
  // The line macros keep it here rather than in locals, since a landing on the slot (through the
  // body's switch) would jump over a local's initialisation. The target is also where the
  // switch lands next (VT_BEGIN).
  VT_INLINE void take(bool taken) { taken_ = taken; }
  VT_INLINE void take_to(u32 target) {
    taken_ = true;
    target_ = target;
  }
  VT_INLINE bool taken() const { return taken_; }
  VT_INLINE u32 target() const { return target_; }
  VT_INLINE void land_on(u32 target) { target_ = target; }

  // ---- Held locals ---------------------------------------------------------------------------
  // Hands the held registers and the clock to the Context, before anything else can see it.
  VT_INLINE void hand_over() {
    if constexpr (kHolds) {
      ctx_.cycles = local_.cycles;
      each_held([&](auto x) { ctx_.gpr[x] = local_.gpr[x]; });
    }
  }
  // Takes them back afterwards, with the next event's cycle.
  VT_INLINE void take_back() {
    if constexpr (kHolds) {
      each_held([&](auto x) { local_.gpr[x] = ctx_.gpr[x]; });
      local_.cycles = ctx_.cycles;
      local_.next_event = ctx_.next_event_cycle;
    }
  }
  // The RAMs' storage from the Context, taken once as the function starts: their host bytes and
  // the patterns that the fast path's test matches, one that no address matches for a RAM without
  // storage (the board owns it). Nothing replaces a Context's RAMs while translated code runs
  // (only a set-up, or a state's restore once every translated function has been left), so no
  // call, board access or service point has to take them again.
  VT_INLINE void take_ram() {
    ram_.dram = ctx_.dram.data();
    ram_.sram = ctx_.sram.data();
    ram_.dram_match = ram_.dram != nullptr ? RamLocals::kDramMatch : RamLocals::kUnmatched;
    ram_.sram_match = ram_.sram != nullptr ? RamLocals::kSramMatch : RamLocals::kUnmatched;
  }
  // An out-of-line step that sees the Context (a board access, a slow path that may fault, a
  // coprocessor operation): the held state goes over first and comes back after (the board may
  // have moved the clock or the next event); nothing held has to live across the call.
  template <class F>
  VT_INLINE auto outside(F f) {
    hand_over();
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      take_back();
    } else {
      const auto value = f();
      take_back();
      return value;
    }
  }

  // ---- Faults ------------------------------------------------------------------------------
  // A fault raised by the function itself: the Context as the guest left it, then the report.
  // Inline, as every helper that raises a fault: a call that took the Cpu's address would keep
  // its pc and cycle count in memory instead of host registers.
  [[noreturn]] VT_INLINE void fault(Fault kind, u32 pc, u32 address) {
    hand_over();
    raise_fault(ctx_, kind, pc, address);
  }
  [[noreturn]] VT_INLINE void fault(Fault kind) { fault(kind, pc_, 0); }
  // The first instruction past the written code was reached without a way out.
  [[noreturn]] VT_INLINE void fell_off_end(u32 end) { fault(Fault::Unsupported, end, end); }
  VT_INLINE void trap_if(bool condition) {
    if (condition) fault(Fault::Trap);
  }
  // The trapping additions and subtractions: the result as the register holds it, or the
  // overflow fault.
  template <typename T>
  VT_INLINE u64 checked_add(T a, T b) {
    T sum;
    if (__builtin_add_overflow(a, b, &sum)) fault(Fault::Overflow);
    return to_register(sum);
  }
  template <typename T>
  VT_INLINE u64 checked_sub(T a, T b) {
    T difference;
    if (__builtin_sub_overflow(a, b, &difference)) fault(Fault::Overflow);
    return to_register(difference);
  }

  // ---- Addresses and the paths of access ---------------------------------------------------
  VT_INLINE u32 ea(Simm16 off, Reg base) const { return r(base) + static_cast<u32>(off.value); }

  template <typename T>
  static VT_INLINE T get_le(const u8* p) { return vt::read_le<T>(p); }
  template <typename T>
  static VT_INLINE void put_le(u8* p, T value) { vt::write_le<T>(p, value); }

  // The host bytes of a proven constant address.
  template <u32 N>
  VT_INLINE u8* host(Ram<N> a) {
    return (a.dram ? ram_.dram : ram_.sram) + a.offset;
  }

  // LWL and LWR (W = u32), LDL and LDR (W = u64) at `address` with the register's value `rt`:
  // its new value, the aligned word or doubleword read inline when it lies in a RAM; SDL and SDR
  // below write theirs the same way. Their slow paths, as every slow path of an access, hand over
  // and take back directly rather than through outside(): the lambda made the files with many of
  // them compile a fifth slower.
  template <typename W, u64 (*kMerge)(W, u32, u64), u64 (*kSlow)(Context&, u32, u64, u32)>
  VT_INLINE u64 load_half(u32 address, u64 rt) {
    constexpr u32 kAligned = ~static_cast<u32>(sizeof(W) - 1);
    if (const u8* ram; in_ram<sizeof(W)>(address & kAligned, ram)) [[likely]] {
      return kMerge(get_le<W>(ram), address, rt);
    }
    hand_over();
    const u64 value = kSlow(ctx_, address, rt, pc_);
    take_back();
    return value;
  }
  template <u64 (*kMerge)(u64, u32, u64), void (*kSlow)(Context&, u32, u64, u32)>
  VT_INLINE void store_doubleword_half(u32 address, u64 rt) {
    if (u8* ram; in_ram<8, true>(address & ~7u, ram)) [[likely]] {
      put_le<u64>(ram, kMerge(get_le<u64>(ram), address, rt));
      return;
    }
    hand_over();
    kSlow(ctx_, address, rt, pc_);
    take_back();
  }
  // Board registers at known addresses.
  VT_INLINE u64 io_read(u32 address, int size) {
    return outside([&] { return vt::io_read(ctx_, address, size); });
  }
  VT_INLINE void io_write(u32 address, int size, u64 value) {
    outside([&] { vt::io_write(ctx_, address, size, value); });
  }

  // ---- Coprocessor 0, with the clock as the contract wants it ------------------------------
  // Count and Status are read with the clock up to date, this instruction's first cycle
  // included; reading Count or Cause costs a second cycle, added with the rest of the block.
  VT_INLINE u32 read_cop0(Cop0 rd) {
    if (rd == Count || rd == Status) flush();
    const u64 value = outside([&] { return vt::mfc0(ctx_, rd, pc_); });
    if (rd == Count || rd == Cause) pending_ += 1;
    return static_cast<u32>(value);
  }
  // Count, Compare and Status are written with the clock up to date, this instruction included.
  VT_INLINE void write_cop0(Cop0 rd, u64 value) {
    if (rd == Count || rd == Compare || rd == Status) flush();
    outside([&] { vt::mtc0(ctx_, rd, value, pc_); });
  }
  VT_INLINE void cop0_op(u32 instruction) {
    outside([&] { vt::cop0_op(ctx_, instruction, pc_); });
  }
  VT_INLINE void cache_op(u32 op, u32 address) {
    outside([&] { vt::cache_op(ctx_, op, address, pc_); });
  }

 private:
  template <class C>
  friend class LoopClock;

  // RAM inline, everything else out of line: the slow path hands the held state over and takes
  // it back. No lambda here captures the Cpu: an object whose address is held in another could
  // not stay in host registers in the largest bodies.
  template <typename T>
  VT_INLINE T load(u32 address) {
    T value;
    if (on_ram<sizeof(T)>(address, [&value](const u8* ram) VT_INLINE_LAMBDA { value = get_le<T>(ram); }))
        [[likely]] {
      return value;
    }
    hand_over();
    value = vt::detail::load_slow<T>(ctx_, address, pc_);
    take_back();
    return value;
  }
  template <typename T>
  VT_INLINE void store(u32 address, T value) {
    if (on_ram<sizeof(T), true>(address, [value](u8* ram) VT_INLINE_LAMBDA { put_le<T>(ram, value); })) [[likely]] {
      return;
    }
    hand_over();
    vt::detail::store_slow<T>(ctx_, address, value, pc_);
    take_back();
  }

  // A result as the register holds it: 32-bit values sign-extended, 64-bit ones as they are.
  template <typename T>
  static VT_INLINE u64 to_register(T value) {
    if constexpr (sizeof(T) == 4) {
      return sx32(static_cast<u32>(value));
    } else {
      return static_cast<u64>(value);
    }
  }

  // Whether an aligned access of N bytes at `address` lies in RAM, and then its host bytes in
  // `host`: one mask and compare per RAM, on the map of guest RAM (kseg_mask), against the pattern
  // held for it. The RAM tested first is the 8 MiB one, or for stores (kStore) of a function that
  // holds registers (the drawing loops) the 512 KiB one, where the frame pages lie. The answer is
  // the compare itself, so the compiler has no pointer to test for null.
  template <u32 N, bool kStore = false, typename Byte>
  VT_INLINE bool in_ram(u32 address, Byte*& host) {
    return on_ram<N, kStore>(address, [&host](Byte* ram) VT_INLINE_LAMBDA { host = ram; });
  }
  // The same test with the access itself, hit(host bytes), made where each RAM's test holds: each
  // access then takes its RAM's base into its own addressing, where one host pointer for both
  // would cost an add per access (the row copies' loads and stores).
  template <u32 N, bool kStore = false, class Hit>
  VT_INLINE bool on_ram(u32 address, Hit hit) {
    constexpr bool kSramFirst = kStore && kHolds;
    constexpr u32 kAlign = N - 1;
    constexpr u32 kSramMask = kseg_mask(kSram) | kAlign;
    constexpr u32 kDramMask = kseg_mask(kDram) | kAlign;
    constexpr u32 kSramOffset = kSram.size - 1;
    constexpr u32 kDramOffset = kDram.size - 1;
    constexpr u32 kPage0Offset = kPage0Base - kDram.base;
    const bool in_sram = (address & kSramMask) == ram_.sram_match;
    if (kSramFirst && in_sram) [[likely]] {
      hit(ram_.sram + (address & kSramOffset));
      return true;
    }
    if ((address & kDramMask) == ram_.dram_match) [[likely]] {
      hit(ram_.dram + (address & kDramOffset));
      return true;
    }
    if (!kSramFirst && in_sram) [[likely]] {
      hit(ram_.sram + (address & kSramOffset));
      return true;
    }
    if ((address & (kPage0Mask | kAlign)) == 0 && ram_.dram_match == RamLocals::kDramMatch) {
      hit(ram_.dram + kPage0Offset + address);
      return true;
    }
    return false;
  }

  static constexpr bool held(Reg x) { return ((Held >> x) & 1u) != 0; }
  // Calls f(x) for each held register x, x a compile-time constant.
  template <class F>
  static VT_INLINE void each_held(F f) {
    [&]<unsigned... I>(std::integer_sequence<unsigned, I...>) VT_INLINE_LAMBDA {
      ((held(static_cast<Reg>(I)) ? f(std::integral_constant<unsigned, I>{}) : void()), ...);
    }(std::make_integer_sequence<unsigned, 32>{});
  }

  // The held state: registers, the clock and the next event.
  struct Locals {
    u64 gpr[32];
    u64 cycles;
    u64 next_event;
  };
  struct NoLocals {};
  // The RAMs' storage as every function holds it in host locals: the compiler keeps them in host
  // registers across the function, where a guest store could not change them.
  struct RamLocals {
    // The pattern of a RAM without storage: no masked address has bit 29.
    static constexpr u32 kUnmatched = kKseg1Bit;
    static constexpr u32 kDramMatch = kseg_match(kDram);
    static constexpr u32 kSramMatch = kseg_match(kSram);
    u8* dram;
    u8* sram;
    u32 dram_match;
    u32 sram_match;
  };

  Context& ctx_;
  u32 entry_ra_;
  u32 pc_;
  u32 pending_ = 0;
  u32 target_;
  bool taken_ = false;
  [[no_unique_address]] std::conditional_t<kHolds, Locals, NoLocals> local_;
  RamLocals ram_;
};

}  // namespace vt::kit
