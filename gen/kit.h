// The vocabulary of translated guest code: registers by name, one helper per guest instruction,
// checked and proven-constant memory access, cycle accounting, service checks, calls, returns,
// tail jumps and the pc-keyed bodies that let register jumps land on any instruction.
//
// A routine is written once as the body of a class (VT_ROUTINE); each guest entry into it is a
// host function (VT_ENTRY) that constructs its own frame guard, makes its own entry check and
// runs the body from its own address. Bodies written instruction by instruction put every
// instruction on one line behind VT_I (or VT_L where a jump lands); the kit then counts the
// cycles and adds them where the contract wants them. Bodies written from a description use the
// same helpers as plain C++ and charge their cycles with charge().
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include "runtime/runtime.h"

#define VT_INLINE inline __attribute__((always_inline))
#define VT_INLINE_LAMBDA __attribute__((always_inline))

namespace vt::kit {

// Sign extension of a 32-bit result to the 64-bit register.
constexpr u64 sx32(u32 value) { return static_cast<u64>(static_cast<s64>(static_cast<s32>(value))); }
// A byte or halfword sign-extended to 32 bits, as LB and LH load it.
constexpr u32 sx8(u8 v) { return static_cast<u32>(static_cast<s32>(static_cast<s8>(v))); }
constexpr u32 sx16(u16 v) { return static_cast<u32>(static_cast<s32>(static_cast<s16>(v))); }

// Immediates checked where they are written: an instruction line with a value its field cannot
// hold does not compile.
struct Simm16 {
  s32 value;
  consteval Simm16(s32 v) : value(v) {
    if (v < -32768 || v > 32767) throw "signed 16-bit immediate out of range";
  }
};
struct Uimm16 {
  u32 value;
  consteval Uimm16(s64 v) : value(static_cast<u32>(v)) {
    if (v < 0 || v > 0xffff) throw "unsigned 16-bit immediate out of range";
  }
};
struct Shamt {
  u32 value;
  consteval Shamt(s32 v) : value(static_cast<u32>(v)) {
    if (v < 0 || v > 31) throw "shift amount out of range";
  }
};

// A guest address proven at compile time to lie inside one of the two RAMs and to be aligned
// for an access of N bytes; only such addresses take the unchecked path.
template <u32 N>
struct Ram {
  u32 address;
  u32 offset;  // into the selected RAM vector
  bool dram;
  consteval Ram(u64 a) : address(static_cast<u32>(a)), offset(0), dram(false) {
    if (a > 0xffffffffu) throw "not a 32-bit guest address";
    if ((a & (N - 1)) != 0) throw "misaligned constant RAM address";
    if (a >= 0x88000000u && a < 0x88000000u + kDramSize) {
      dram = true;
      offset = static_cast<u32>(a - 0x88000000u);
    } else if (a >= 0xa8000000u && a < 0xa8000000u + kDramSize) {
      dram = true;
      offset = static_cast<u32>(a - 0xa8000000u);
    } else if (a >= 0x80000000u && a < 0x80000000u + kSramSize) {
      offset = static_cast<u32>(a - 0x80000000u);
    } else if (a >= 0xa0000000u && a < 0xa0000000u + kSramSize) {
      offset = static_cast<u32>(a - 0xa0000000u);
    } else {
      throw "constant address outside both RAMs";
    }
  }
};

// Entries that reload the guest stack pointer and never return: reached with host frames below
// them, they unwind the host stack to the root of the run, which continues there.
constexpr bool resets_stack(u32 pc) { return pc == 0x88000294 || pc == 0x880007e8; }

// The test seam: while one is installed, every call and continuation that the kit makes goes
// through it first, and every service point that fires is reported to it. Production code never
// installs one; the cost is one test of a global per call.
class Seam {
 public:
  virtual ~Seam() = default;
  // Returns true when it has handled the call of `fn` itself.
  virtual bool replace(Context& ctx, GuestFn fn) = 0;
  // A service check that found the counter at the next event, before the service runs.
  virtual void service_point(Context& ctx, u32 pc) = 0;
  // Whether polling loops add their idle turns at once (Cpu::idle) rather than spin through
  // them; a test that compares the two ways answers false for the spinning one.
  virtual bool skips_idle_turns() { return true; }
  // The guest reached the instruction at `pc` inside a function that holds it (an entry's code
  // run as a copy in another entry's function, or a block of a routine written as blocks). Only
  // sources compiled with VT_ENTRY_ARRIVALS report these (the entry coverage tool's own build of
  // them); the program's own build has no such reports and pays nothing for them.
  virtual void arrived(Context&, u32) {}
};
namespace detail {
inline Seam* seam = nullptr;
inline bool skips_idle_turns() { return seam == nullptr || seam->skips_idle_turns(); }
}  // namespace detail
inline void install_seam(Seam* seam) { detail::seam = seam; }

namespace detail {
[[gnu::cold, gnu::noinline]] inline void service_slow(Context& ctx, u32 pc) {
  if (seam != nullptr) seam->service_point(ctx, pc);
  service(ctx, pc);
}
[[gnu::noinline]] inline void invoke_seamed(Context& ctx, GuestFn fn) {
  if (!seam->replace(ctx, fn)) fn(ctx);
}
[[gnu::cold, gnu::noinline]] inline void arrived(Context& ctx, u32 pc) {
  if (seam != nullptr) seam->arrived(ctx, pc);
}
}  // namespace detail

// The service test: one compare of two Context fields.
VT_INLINE void service_check(Context& ctx, u32 pc) {
  if (ctx.cycles >= ctx.next_event_cycle) [[unlikely]] detail::service_slow(ctx, pc);
}

// Runs one translated function, through the seam when one is installed.
VT_INLINE void invoke(Context& ctx, GuestFn fn) {
  if (detail::seam != nullptr) [[unlikely]] {
    detail::invoke_seamed(ctx, fn);
    return;
  }
  fn(ctx);
}

// Runs continuations until none is left.
VT_INLINE void trampoline(Context& ctx) {
  while (GuestFn next = ctx.continuation) {
    ctx.continuation = nullptr;
    invoke(ctx, next);
  }
}

// How a body ends. Only the kit's exits make one, so a body cannot leave by a bare return that
// would skip the bookkeeping of its way out.
template <u32 Held>
class BasicCpu;
template <class R, bool kResetsStack>
void enter(Context& ctx, u32 pc, GuestFn self);
class [[nodiscard]] Exit {
 private:
  constexpr Exit() = default;
  template <u32 Held>
  friend class BasicCpu;
};

// Where a routine written as blocks keyed by their first pc goes after a block (run_blocks): to
// `block`, from the branch or jump at `from` (0 when it runs straight on; a backward one makes the
// service check), after calling `call` first, which returns to `block`. A register jump goes to
// its target from its own pc; a block that has left the routine itself (a return, a tail jump, a
// call the guest did not come back from) gives its Exit.
struct Transfer {
  enum class Kind : u8 { kBlock, kRegisterJump, kLeft };
  u32 block = 0;
  u32 from = 0;
  GuestFn call = nullptr;
  Kind kind = Kind::kBlock;

  constexpr Transfer(u32 to, u32 by = 0, GuestFn first = nullptr) : block(to), from(by), call(first) {}
  constexpr Transfer(Exit) : kind(Kind::kLeft) {}
  // JR rs at `jr_pc` to `target`.
  static constexpr Transfer register_jump(u32 target, u32 jr_pc) {
    Transfer jump(target, jr_pc);
    jump.kind = Kind::kRegisterJump;
    return jump;
  }
};

// One block of such a routine: its first pc, its code (a member of the routine's class, or a
// function of the Cpu for code that several routines carry) and its name.
using Cpu = BasicCpu<0>;
template <class Code>
struct Block {
  u32 pc;
  Transfer (Code::*member)() = nullptr;
  Transfer (*function)(Cpu&) = nullptr;
  const char* name = "";
  // Which of the two it is: the runner chooses by this flag, since a comparison of either pointer
  // with null is no constant expression where null-pointer checks are kept
  // (-fno-delete-null-pointer-checks, which -fsanitize=null implies).
  bool of_class = false;

  constexpr Block(u32 at, Transfer (Code::*code)(), const char* called)
      : pc(at), member(code), name(called), of_class(true) {}
  constexpr Block(u32 at, Transfer (*code)(Cpu&), const char* called) : pc(at), function(code), name(called) {}
};

namespace detail {
// The routine class of a table's blocks, as a pointer type (for decltype).
template <class Code>
Code* block_code(const Block<Code>&);
}  // namespace detail

// True when a table's blocks ascend by pc, each pc once.
template <class Table>
consteval bool ascending_blocks(const Table& table) {
  for (std::size_t i = 1; i < std::size(table); ++i) {
    if (table[i - 1].pc >= table[i].pc) return false;
  }
  return true;
}

// The coprocessor 0 registers by number (7 and 21 to 25, 31 are reserved).
enum Cop0 : u32 {
  Index = 0,
  Random = 1,
  EntryLo0 = 2,
  EntryLo1 = 3,
  ContextReg = 4,  // Context, named so that it does not hide vt::Context
  PageMask = 5,
  Wired = 6,
  BadVAddr = 8,
  Count = 9,
  EntryHi = 10,
  Compare = 11,
  Status = 12,
  Cause = 13,
  EPC = 14,
  PRId = 15,
  Config = 16,
  LLAddr = 17,
  WatchLo = 18,
  WatchHi = 19,
  XContext = 20,
  ECC = 26,
  CacheErr = 27,
  TagLo = 28,
  TagHi = 29,
  ErrorEPC = 30,
};

// What the Cpu's helpers share whatever registers a routine holds: the register names, the
// host-range check and the bulk loops, which take the Context and the pc rather than the Cpu.
class CpuBase {
 public:
  // The general and floating-point registers by their ABI names: bare inside a routine's body,
  // and in the rest of the translated code too (gen/guest.h brings them into vt::gen).
  enum Reg : u8 {
    zero, at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
    s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp, ra,
  };
  enum Fpr : u8 {
    f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15,
    f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31,
  };
  using Transfer = kit::Transfer;

  // Host bytes of [address, address + bytes) when the range lies wholly in one RAM through kseg0
  // or kseg1, else null: the one check behind every loop that runs on a host pointer.
  static u8* ram_range(Context& ctx, u32 address, u32 bytes);

 protected:
  // Host bytes of `count` aligned elements of T at `address` when they lie wholly in one RAM,
  // else null: the range test of every bulk loop.
  template <typename T>
  static u8* element_range(Context& ctx, u32 address, u32 count);

  template <typename T>
  static VT_INLINE T get_le(const u8* p) { return vt::read_le<T>(p); }
  template <typename T>
  static VT_INLINE void put_le(u8* p, T value) { vt::write_le<T>(p, value); }

  template <typename T>
  static void copy_at(Context& ctx, u32 pc, u32 dst, u32 src, u32 count);
  template <typename T>
  static void fill_at(Context& ctx, u32 pc, u32 dst, T value, u32 count);
  template <typename T, class Op>
  static void modify_at(Context& ctx, u32 pc, u32 dst, u32 count, Op op);
  template <typename T, bool kReadsDst, class F>
  static void combine(Context& ctx, u32 pc, u32 dst, u32 src, u32 count, F f);

  [[gnu::noinline]] static void call_indirect_seamed(Context& ctx, u32 target, u32 jalr_pc) {
    const GuestFn fn = lookup_function(target);
    if (fn == nullptr) raise_fault(ctx, Fault::Unsupported, jalr_pc, target);
    invoke(ctx, fn);
    trampoline(ctx);
  }
};

using Reg = CpuBase::Reg;
using Fpr = CpuBase::Fpr;

// The set of general registers a routine holds in host locals, one bit per register.
constexpr u32 held_set(std::initializer_list<Reg> regs) {
  u32 set = 0;
  for (const Reg x : regs) {
    if (x == CpuBase::zero) throw "register zero is never held";
    set |= 1u << x;
  }
  return set;
}

// The guest processor as one translated function sees it. All helpers are inline and keep no
// state beyond the few locals below, which the compiler holds in host registers.
//
// `Held` names the general registers that live in host locals while the function runs, with the
// guest clock and the next event's cycle: they are handed to the Context wherever anything else
// can see it (calls, continuations, service points, slow paths and faults, every way out) and
// taken back after. Every other register is read and written in the Context in place. Helpers
// that take a plain Cpu (nothing held) work on the Context alone.
template <u32 Held>
class BasicCpu : public CpuBase {
 public:
  static_assert((Held & 1u) == 0, "register zero is never held");
  static constexpr bool kHolds = Held != 0;

  VT_INLINE BasicCpu(Context& c, u32 entry_ra, u32 entry_pc)
      : ctx(c), entry_ra_(entry_ra), pc_(entry_pc), target_(entry_pc) {
    take_back();
  }
  BasicCpu(const BasicCpu&) = delete;
  BasicCpu& operator=(const BasicCpu&) = delete;

  Context& ctx;

  // ---- Registers -------------------------------------------------------------------------
  // Register 0 is never held (it is read from the Context); a write to it is dropped.
  VT_INLINE u64 r64(Reg x) const {
    if constexpr (kHolds) {
      if (held(x)) return local_.gpr[x];
    }
    return ctx.gpr[x];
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
    ctx.gpr[x] = value;
  }
  // A 32-bit result, stored sign-extended.
  VT_INLINE void set(Reg x, u32 value) { set64(x, sx32(value)); }

  VT_INLINE u32 fw(Fpr f) const { return static_cast<u32>(ctx.fpr[f]); }
  VT_INLINE float fs(Fpr f) const { return std::bit_cast<float>(fw(f)); }
  // Single-precision writes change only the low word.
  VT_INLINE void set_fw(Fpr f, u32 value) { ctx.fpr[f] = (ctx.fpr[f] & 0xffffffff00000000u) | value; }
  VT_INLINE void set_fs(Fpr f, float value) { set_fw(f, std::bit_cast<u32>(value)); }

  // ---- Cycles and service ----------------------------------------------------------------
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
      ctx.cycles += pending_;
    }
    pending_ = 0;
  }
  // The guest clock as flushed, and the cycle of the board's next event.
  VT_INLINE u64 now() const {
    if constexpr (kHolds) return local_.cycles;
    return ctx.cycles;
  }
  VT_INLINE u64 next_event() const {
    if constexpr (kHolds) return local_.next_event;
    return ctx.next_event_cycle;
  }
  // The service check of a loop back-edge, a dispatched register jump or a local call. The cycles
  // charged so far go on the clock first: the check always sees the block that ends at it.
  VT_INLINE void check(u32 pc) {
    flush();
    if constexpr (kHolds) {
      if (local_.cycles >= local_.next_event) [[unlikely]] {
        hand_over();
        detail::service_slow(ctx, pc);
        take_back();
      }
    } else {
      service_check(ctx, pc);
    }
  }

  // ---- Polling loops ---------------------------------------------------------------------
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
    if (at >= next || steady <= at || !detail::skips_idle_turns()) return;
    const u64 turns = std::min((next - 1 - at) / cost, (steady - 1 - at) / cost + 1);
    advance(turns * cost);
  }
  // The first cycle after `polled` at which Cause could read otherwise than a read that saw the
  // clock at `polled`: its stored bits change only at service points, the board's lines when the
  // board says.
  VT_INLINE u64 cause_steady(u64 polled) {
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

  // Hands the held registers and the clock to the Context, before anything else can see it.
  VT_INLINE void hand_over() {
    if constexpr (kHolds) {
      ctx.cycles = local_.cycles;
      each_held([&](auto x) { ctx.gpr[x] = local_.gpr[x]; });
    }
  }
  // Takes them back afterwards, with the next event's cycle and the RAMs' storage.
  VT_INLINE void take_back() {
    if constexpr (kHolds) {
      each_held([&](auto x) { local_.gpr[x] = ctx.gpr[x]; });
      local_.dram = ctx.dram.data();
      local_.sram = ctx.sram.data();
      local_.dram_match = local_.dram != nullptr ? 0x88000000u : Locals::kUnmatched;
      local_.sram_match = local_.sram != nullptr ? 0x80000000u : Locals::kUnmatched;
      local_.cycles = ctx.cycles;
      local_.next_event = ctx.next_event_cycle;
    }
  }

  // ---- 32-bit arithmetic and logic -------------------------------------------------------
  VT_INLINE void nop() {}
  VT_INLINE void lui(Reg rt, Uimm16 imm) { set(rt, imm.value << 16); }
  VT_INLINE void addiu(Reg rt, Reg rs, Simm16 imm) { set(rt, r(rs) + static_cast<u32>(imm.value)); }
  VT_INLINE void addu(Reg rd, Reg rs, Reg rt) { set(rd, r(rs) + r(rt)); }
  VT_INLINE void subu(Reg rd, Reg rs, Reg rt) { set(rd, r(rs) - r(rt)); }
  VT_INLINE void addi(Reg rt, Reg rs, Simm16 imm) { set(rt, checked_add32(s(rs), imm.value)); }
  VT_INLINE void add(Reg rd, Reg rs, Reg rt) { set(rd, checked_add32(s(rs), s(rt))); }
  VT_INLINE void sub(Reg rd, Reg rs, Reg rt) {
    s32 result;
    if (__builtin_sub_overflow(s(rs), s(rt), &result)) overflow();
    set(rd, static_cast<u32>(result));
  }
  // A full 64-bit copy (the assembler's move).
  VT_INLINE void move(Reg rd, Reg rs) { set64(rd, r64(rs)); }
  VT_INLINE void and_(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) & r64(rt)); }
  VT_INLINE void or_(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) | r64(rt)); }
  VT_INLINE void xor_(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) ^ r64(rt)); }
  VT_INLINE void nor(Reg rd, Reg rs, Reg rt) { set64(rd, ~(r64(rs) | r64(rt))); }
  VT_INLINE void andi(Reg rt, Reg rs, Uimm16 imm) { set64(rt, r64(rs) & imm.value); }
  VT_INLINE void ori(Reg rt, Reg rs, Uimm16 imm) { set64(rt, r64(rs) | imm.value); }
  VT_INLINE void xori(Reg rt, Reg rs, Uimm16 imm) { set64(rt, r64(rs) ^ imm.value); }
  VT_INLINE void slt(Reg rd, Reg rs, Reg rt) { set64(rd, s64_(rs) < s64_(rt) ? 1 : 0); }
  VT_INLINE void sltu(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) < r64(rt) ? 1 : 0); }
  VT_INLINE void slti(Reg rt, Reg rs, Simm16 imm) { set64(rt, s64_(rs) < imm.value ? 1 : 0); }
  VT_INLINE void sltiu(Reg rt, Reg rs, Simm16 imm) {
    set64(rt, r64(rs) < static_cast<u64>(static_cast<s64>(imm.value)) ? 1 : 0);
  }

  // Shifts: the variable forms use the low five bits of rs, as the guest does.
  VT_INLINE void sll(Reg rd, Reg rt, Shamt sa) { set(rd, r(rt) << sa.value); }
  VT_INLINE void srl(Reg rd, Reg rt, Shamt sa) { set(rd, r(rt) >> sa.value); }
  VT_INLINE void sra(Reg rd, Reg rt, Shamt sa) { set(rd, static_cast<u32>(s(rt) >> sa.value)); }
  VT_INLINE void sllv(Reg rd, Reg rt, Reg rs) { set(rd, r(rt) << (r(rs) & 31)); }
  VT_INLINE void srlv(Reg rd, Reg rt, Reg rs) { set(rd, r(rt) >> (r(rs) & 31)); }
  VT_INLINE void srav(Reg rd, Reg rt, Reg rs) { set(rd, static_cast<u32>(s(rt) >> (r(rs) & 31))); }

  // ---- Multiply and divide ---------------------------------------------------------------
  VT_INLINE void mult(Reg rs, Reg rt) {
    const u64 product = static_cast<u64>(static_cast<s64>(s(rs)) * static_cast<s64>(s(rt)));
    ctx.lo = sx32(static_cast<u32>(product));
    ctx.hi = sx32(static_cast<u32>(product >> 32));
  }
  VT_INLINE void multu(Reg rs, Reg rt) {
    const u64 product = static_cast<u64>(r(rs)) * r(rt);
    ctx.lo = sx32(static_cast<u32>(product));
    ctx.hi = sx32(static_cast<u32>(product >> 32));
  }
  // A zero divisor leaves HI and LO as they are; -2^31 / -1 gives LO = -2^31 and HI = 0.
  VT_INLINE void div(Reg rs, Reg rt) {
    const s32 n = s(rs);
    const s32 d = s(rt);
    if (d == 0) return;
    if (n == std::numeric_limits<s32>::min() && d == -1) {
      ctx.lo = sx32(0x80000000u);
      ctx.hi = 0;
      return;
    }
    ctx.lo = sx32(static_cast<u32>(n / d));
    ctx.hi = sx32(static_cast<u32>(n % d));
  }
  VT_INLINE void divu(Reg rs, Reg rt) {
    const u32 n = r(rs);
    const u32 d = r(rt);
    if (d == 0) return;
    ctx.lo = sx32(n / d);
    ctx.hi = sx32(n % d);
  }
  // HI and LO as they stand, for a description that uses a result without naming the register
  // the guest moves it into.
  VT_INLINE u64 hi_value() const { return ctx.hi; }
  VT_INLINE u64 lo_value() const { return ctx.lo; }
  VT_INLINE void mfhi(Reg rd) { set64(rd, ctx.hi); }
  VT_INLINE void mflo(Reg rd) { set64(rd, ctx.lo); }
  VT_INLINE void mthi(Reg rs) { ctx.hi = r64(rs); }
  VT_INLINE void mtlo(Reg rs) { ctx.lo = r64(rs); }

  // ---- Doubleword arithmetic -------------------------------------------------------------
  VT_INLINE void daddu(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) + r64(rt)); }
  VT_INLINE void daddiu(Reg rt, Reg rs, Simm16 imm) {
    set64(rt, r64(rs) + static_cast<u64>(static_cast<s64>(imm.value)));
  }
  VT_INLINE void dsubu(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) - r64(rt)); }
  VT_INLINE void dadd(Reg rd, Reg rs, Reg rt) { set64(rd, checked_add64(s64_(rs), s64_(rt))); }
  VT_INLINE void daddi(Reg rt, Reg rs, Simm16 imm) { set64(rt, checked_add64(s64_(rs), imm.value)); }
  VT_INLINE void dsub(Reg rd, Reg rs, Reg rt) {
    s64 result;
    if (__builtin_sub_overflow(s64_(rs), s64_(rt), &result)) overflow();
    set64(rd, static_cast<u64>(result));
  }
  VT_INLINE void dsll(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) << sa.value); }
  VT_INLINE void dsrl(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) >> sa.value); }
  VT_INLINE void dsra(Reg rd, Reg rt, Shamt sa) { set64(rd, static_cast<u64>(s64_(rt) >> sa.value)); }
  VT_INLINE void dsll32(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) << (sa.value + 32)); }
  VT_INLINE void dsrl32(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) >> (sa.value + 32)); }
  VT_INLINE void dsra32(Reg rd, Reg rt, Shamt sa) {
    set64(rd, static_cast<u64>(s64_(rt) >> (sa.value + 32)));
  }
  VT_INLINE void dsllv(Reg rd, Reg rt, Reg rs) { set64(rd, r64(rt) << (r(rs) & 63)); }
  VT_INLINE void dsrlv(Reg rd, Reg rt, Reg rs) { set64(rd, r64(rt) >> (r(rs) & 63)); }
  VT_INLINE void dsrav(Reg rd, Reg rt, Reg rs) { set64(rd, static_cast<u64>(s64_(rt) >> (r(rs) & 63))); }
  VT_INLINE void dmult(Reg rs, Reg rt) { vt::dmult(ctx, r64(rs), r64(rt)); }
  // The doubleword divisions follow the same rules as DIV and DIVU.
  VT_INLINE void ddiv(Reg rs, Reg rt) {
    const s64 n = s64_(rs);
    const s64 d = s64_(rt);
    if (d == 0) return;
    if (n == std::numeric_limits<s64>::min() && d == -1) {
      ctx.lo = static_cast<u64>(n);
      ctx.hi = 0;
      return;
    }
    ctx.lo = static_cast<u64>(n / d);
    ctx.hi = static_cast<u64>(n % d);
  }
  VT_INLINE void ddivu(Reg rs, Reg rt) {
    const u64 n = r64(rs);
    const u64 d = r64(rt);
    if (d == 0) return;
    ctx.lo = n / d;
    ctx.hi = n % d;
  }

  // ---- Traps, breaks and system calls ----------------------------------------------------
  [[noreturn]] VT_INLINE void break_() { fault(Fault::Break, pc_, 0); }
  [[noreturn]] VT_INLINE void syscall_() { fault(Fault::Syscall, pc_, 0); }
  VT_INLINE void teq(Reg rs, Reg rt) { trap_if(r64(rs) == r64(rt)); }
  VT_INLINE void tne(Reg rs, Reg rt) { trap_if(r64(rs) != r64(rt)); }
  VT_INLINE void tge(Reg rs, Reg rt) { trap_if(s64_(rs) >= s64_(rt)); }
  VT_INLINE void tgeu(Reg rs, Reg rt) { trap_if(r64(rs) >= r64(rt)); }
  VT_INLINE void tlt(Reg rs, Reg rt) { trap_if(s64_(rs) < s64_(rt)); }
  VT_INLINE void tltu(Reg rs, Reg rt) { trap_if(r64(rs) < r64(rt)); }
  VT_INLINE void teqi(Reg rs, Simm16 imm) { trap_if(s64_(rs) == imm.value); }
  VT_INLINE void tnei(Reg rs, Simm16 imm) { trap_if(s64_(rs) != imm.value); }
  VT_INLINE void tgei(Reg rs, Simm16 imm) { trap_if(s64_(rs) >= imm.value); }
  VT_INLINE void tgeiu(Reg rs, Simm16 imm) { trap_if(r64(rs) >= static_cast<u64>(static_cast<s64>(imm.value))); }
  VT_INLINE void tlti(Reg rs, Simm16 imm) { trap_if(s64_(rs) < imm.value); }
  VT_INLINE void tltiu(Reg rs, Simm16 imm) { trap_if(r64(rs) < static_cast<u64>(static_cast<s64>(imm.value))); }

  // ---- Loads and stores: offset(base) through the checked translation --------------------
  VT_INLINE void lb(Reg rt, Simm16 off, Reg base) { set(rt, sx8(load8(ea(off, base)))); }
  VT_INLINE void lbu(Reg rt, Simm16 off, Reg base) { set64(rt, load8(ea(off, base))); }
  VT_INLINE void lh(Reg rt, Simm16 off, Reg base) { set(rt, sx16(load16(ea(off, base)))); }
  VT_INLINE void lhu(Reg rt, Simm16 off, Reg base) { set64(rt, load16(ea(off, base))); }
  VT_INLINE void lw(Reg rt, Simm16 off, Reg base) { set(rt, load32(ea(off, base))); }
  VT_INLINE void lwu(Reg rt, Simm16 off, Reg base) { set64(rt, load32(ea(off, base))); }
  VT_INLINE void ld(Reg rt, Simm16 off, Reg base) { set64(rt, load64(ea(off, base))); }
  VT_INLINE void sb(Reg rt, Simm16 off, Reg base) { store8(ea(off, base), static_cast<u8>(r64(rt))); }
  VT_INLINE void sh(Reg rt, Simm16 off, Reg base) { store16(ea(off, base), static_cast<u16>(r64(rt))); }
  VT_INLINE void sw(Reg rt, Simm16 off, Reg base) { store32(ea(off, base), r(rt)); }
  VT_INLINE void sd(Reg rt, Simm16 off, Reg base) { store64(ea(off, base), r64(rt)); }
  VT_INLINE void lwl(Reg rt, Simm16 off, Reg base) {
    const u32 address = ea(off, base);
    set64(rt, outside([&] { return vt::lwl(ctx, address, r64(rt), pc_); }));
  }
  VT_INLINE void lwr(Reg rt, Simm16 off, Reg base) {
    const u32 address = ea(off, base);
    set64(rt, outside([&] { return vt::lwr(ctx, address, r64(rt), pc_); }));
  }
  // The unaligned doubleword halves read and write the aligned doubleword inline when it lies in a
  // RAM. Their slow path hands over and takes back directly rather than through outside(): the
  // lambda made the files with many of them compile a fifth slower.
  template <u64 (*kMerge)(u64, u32, u64), u64 (*kSlow)(Context&, u32, u64, u32)>
  VT_INLINE void unaligned_load(Reg rt, Simm16 off, Reg base) {
    const u32 address = ea(off, base);
    if (const u8* ram = ram_fast<8>(address & ~7u)) [[likely]] {
      set64(rt, kMerge(get_le<u64>(ram), address, r64(rt)));
      return;
    }
    hand_over();
    set64(rt, kSlow(ctx, address, r64(rt), pc_));
    take_back();
  }
  template <u64 (*kMerge)(u64, u32, u64), void (*kSlow)(Context&, u32, u64, u32)>
  VT_INLINE void unaligned_store(Reg rt, Simm16 off, Reg base) {
    const u32 address = ea(off, base);
    if (u8* ram = ram_fast<8>(address & ~7u)) [[likely]] {
      put_le<u64>(ram, kMerge(get_le<u64>(ram), address, r64(rt)));
      return;
    }
    hand_over();
    kSlow(ctx, address, r64(rt), pc_);
    take_back();
  }
  VT_INLINE void ldl(Reg rt, Simm16 off, Reg base) { unaligned_load<merge_ldl, vt::ldl>(rt, off, base); }
  VT_INLINE void ldr(Reg rt, Simm16 off, Reg base) { unaligned_load<merge_ldr, vt::ldr>(rt, off, base); }
  VT_INLINE void sdl(Reg rt, Simm16 off, Reg base) { unaligned_store<merge_sdl, vt::sdl>(rt, off, base); }
  VT_INLINE void sdr(Reg rt, Simm16 off, Reg base) { unaligned_store<merge_sdr, vt::sdr>(rt, off, base); }
  VT_INLINE void lwc1(Fpr ft, Simm16 off, Reg base) { set_fw(ft, load32(ea(off, base))); }
  VT_INLINE void swc1(Fpr ft, Simm16 off, Reg base) { store32(ea(off, base), fw(ft)); }

  // The same in bodies written from a description, with the pc of the guest's instruction last:
  // a fault there reports it, and so does every later access until another pc is given.
  VT_INLINE void lb(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lb(rt, off, base); }
  VT_INLINE void lbu(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lbu(rt, off, base); }
  VT_INLINE void lh(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lh(rt, off, base); }
  VT_INLINE void lhu(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lhu(rt, off, base); }
  VT_INLINE void lw(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lw(rt, off, base); }
  VT_INLINE void lwu(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwu(rt, off, base); }
  VT_INLINE void ld(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); ld(rt, off, base); }
  VT_INLINE void sb(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sb(rt, off, base); }
  VT_INLINE void sh(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sh(rt, off, base); }
  VT_INLINE void sw(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sw(rt, off, base); }
  VT_INLINE void sd(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sd(rt, off, base); }
  VT_INLINE void lwl(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwl(rt, off, base); }
  VT_INLINE void lwr(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwr(rt, off, base); }
  VT_INLINE void ldl(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); ldl(rt, off, base); }
  VT_INLINE void ldr(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); ldr(rt, off, base); }
  VT_INLINE void sdl(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sdl(rt, off, base); }
  VT_INLINE void sdr(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sdr(rt, off, base); }
  VT_INLINE void lwc1(Fpr ft, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwc1(ft, off, base); }
  VT_INLINE void swc1(Fpr ft, Simm16 off, Reg base, u32 pc) { at_pc(pc); swc1(ft, off, base); }

  // ---- Loads and stores at a constant address proven inside a RAM (the LUI pair) ----------
  VT_INLINE void lb(Reg rt, Ram<1> a) { set(rt, sx8(*host(a))); }
  VT_INLINE void lbu(Reg rt, Ram<1> a) { set64(rt, *host(a)); }
  VT_INLINE void lh(Reg rt, Ram<2> a) { set(rt, sx16(get_le<u16>(host(a)))); }
  VT_INLINE void lhu(Reg rt, Ram<2> a) { set64(rt, get_le<u16>(host(a))); }
  VT_INLINE void lw(Reg rt, Ram<4> a) { set(rt, get_le<u32>(host(a))); }
  VT_INLINE void lwu(Reg rt, Ram<4> a) { set64(rt, get_le<u32>(host(a))); }
  VT_INLINE void ld(Reg rt, Ram<8> a) { set64(rt, get_le<u64>(host(a))); }
  VT_INLINE void sb(Reg rt, Ram<1> a) { *host(a) = static_cast<u8>(r64(rt)); }
  VT_INLINE void sh(Reg rt, Ram<2> a) { put_le<u16>(host(a), static_cast<u16>(r64(rt))); }
  VT_INLINE void sw(Reg rt, Ram<4> a) { put_le<u32>(host(a), r(rt)); }
  VT_INLINE void sd(Reg rt, Ram<8> a) { put_le<u64>(host(a), r64(rt)); }
  VT_INLINE void lwc1(Fpr ft, Ram<4> a) { set_fw(ft, get_le<u32>(host(a))); }
  VT_INLINE void swc1(Fpr ft, Ram<4> a) { put_le<u32>(host(a), fw(ft)); }

  // ---- Memory by value, for bodies written from a description ----------------------------
  // Zero-extended loads and truncating stores at a computed address, checked; faults carry pc().
  VT_INLINE u8 load8(u32 address) { return load<u8>(address); }
  VT_INLINE u16 load16(u32 address) { return load<u16>(address); }
  VT_INLINE u32 load32(u32 address) { return load<u32>(address); }
  VT_INLINE u64 load64(u32 address) { return load<u64>(address); }
  VT_INLINE void store8(u32 address, u8 value) { store<u8>(address, value); }
  VT_INLINE void store16(u32 address, u16 value) { store<u16>(address, value); }
  VT_INLINE void store32(u32 address, u32 value) { store<u32>(address, value); }
  VT_INLINE void store64(u32 address, u64 value) { store<u64>(address, value); }
  // Signed loads: the byte, halfword or word sign-extended, as LB, LH and LW load it.
  VT_INLINE s32 load_s8(u32 address) { return static_cast<s8>(load8(address)); }
  VT_INLINE s32 load_s16(u32 address) { return static_cast<s16>(load16(address)); }
  VT_INLINE s32 load_s32(u32 address) { return static_cast<s32>(load32(address)); }
  // Each of them with the pc of the guest's instruction last (as the instruction forms above).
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
  VT_INLINE u16 ram16(Ram<2> a) { return get_le<u16>(host(a)); }
  VT_INLINE u32 ram32(Ram<4> a) { return get_le<u32>(host(a)); }
  VT_INLINE void ram8(Ram<1> a, u8 value) { *host(a) = value; }
  VT_INLINE void ram16(Ram<2> a, u16 value) { put_le<u16>(host(a), value); }
  VT_INLINE void ram32(Ram<4> a, u32 value) { put_le<u32>(host(a), value); }
  VT_INLINE s32 ram_s8(Ram<1> a) { return static_cast<s8>(ram8(a)); }
  VT_INLINE s32 ram_s16(Ram<2> a) { return static_cast<s16>(ram16(a)); }
  VT_INLINE s32 ram_s32(Ram<4> a) { return static_cast<s32>(ram32(a)); }

  // Bulk forms of a guest loop over `count` elements of sizeof(T) bytes, in ascending order,
  // each access exactly as the loop's own load and store. A range that lies wholly in one RAM
  // is done on the host in one go; any other range is done element by element, so the access
  // that faults is the one the guest would fault at, with the earlier ones done.
  // The loops themselves take the Context and the pc, not the Cpu, so that the Cpu's own state
  // stays in host registers when they are not inlined.
  template <typename T>
  VT_INLINE void copy(u32 dst, u32 src, u32 count) {
    outside([&] { copy_at<T>(ctx, pc_, dst, src, count); });
  }
  template <typename T>
  VT_INLINE void fill(u32 dst, T value, u32 count) {
    outside([&] { fill_at<T>(ctx, pc_, dst, value, count); });
  }
  // A loop that loads each element and stores op(element) back in its place.
  template <typename T, class Op>
  VT_INLINE void modify(u32 dst, u32 count, Op op) {
    outside([&] { modify_at<T>(ctx, pc_, dst, count, op); });
  }
  // The same for loops that store a function of what they load: transform stores f(s) of the
  // element s at src, blend f(d, s) of the elements at dst (loaded first) and src.
  template <typename T, class F>
  VT_INLINE void transform(u32 dst, u32 src, u32 count, F f) {
    outside([&] { combine<T, false>(ctx, pc_, dst, src, count, f); });
  }
  template <typename T, class F>
  VT_INLINE void blend(u32 dst, u32 src, u32 count, F f) {
    outside([&] { combine<T, true>(ctx, pc_, dst, src, count, f); });
  }

  // ---- Stack frames -----------------------------------------------------------------------
  // A frame of `size` bytes keeps registers in its words: from sp + 0 up, or from its top word
  // (sp + size - 4) down.
  enum class Slots : u8 { kUp, kDown };
  // ADDIU sp, sp, -size, then one SW per register of `regs` into its word: 1 + n cycles. With a
  // `first_pc` the stores are the instructions from there on, four bytes apart, each reporting its
  // own pc; without one they report pc().
  VT_INLINE void push_frame(u32 size, std::span<const Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    set(sp, r(sp) - size);
    frame_words(size, regs, first_pc, slots, [&](Reg x, u32 word) { store32(word, r(x)); });
  }
  // The LWs of the same words (each sign-extended into its register), then ADDIU sp, sp, size;
  // each from sp as it stands, so a frame that holds sp goes on from the sp it reloads.
  VT_INLINE void pop_frame(u32 size, std::span<const Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    frame_words(size, regs, first_pc, slots, [&](Reg x, u32 word) { set(x, load32(word)); });
    set(sp, r(sp) + size);
  }
  // The way out through such a frame: its registers loaded back, then JR ra with the ADDIU in its
  // delay slot (n + 2 cycles).
  VT_INLINE Exit pop_frame_and_return(u32 size, std::span<const Reg> regs, u32 first_pc = 0,
                                      Slots slots = Slots::kUp) {
    pop_frame(size, regs, first_pc, slots);
    charge(1);
    return ret();
  }
  VT_INLINE void push_frame(u32 size, std::initializer_list<Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    push_frame(size, std::span<const Reg>(regs.begin(), regs.size()), first_pc, slots);
  }
  VT_INLINE void pop_frame(u32 size, std::initializer_list<Reg> regs, u32 first_pc = 0, Slots slots = Slots::kUp) {
    pop_frame(size, std::span<const Reg>(regs.begin(), regs.size()), first_pc, slots);
  }
  VT_INLINE Exit pop_frame_and_return(u32 size, std::initializer_list<Reg> regs, u32 first_pc = 0,
                                      Slots slots = Slots::kUp) {
    return pop_frame_and_return(size, std::span<const Reg>(regs.begin(), regs.size()), first_pc, slots);
  }

  // ---- Host spans -------------------------------------------------------------------------
  // Host bytes of the guest range [address, address + bytes) when it lies wholly in one RAM
  // through kseg0 or kseg1 and `address` is a multiple of `align` (a power of two), else null: a
  // loop whose accesses all fall inside runs on the host pointer, any other takes its access-by-
  // access path, which faults where the guest would.
  VT_INLINE u8* host_span(u32 address, u32 bytes, u32 align = 1) {
    return (address & (align - 1)) != 0 ? nullptr : ram_range(ctx, address, bytes);
  }

  // ---- Board registers at known addresses ------------------------------------------------
  VT_INLINE u64 io_load(u32 address, int size) {
    return outside([&] { return vt::io_read(ctx, address, size); });
  }
  VT_INLINE void io_store(u32 address, int size, u64 value) {
    outside([&] { vt::io_write(ctx, address, size, value); });
  }

  // ---- Coprocessor 0 ---------------------------------------------------------------------
  // Count and Status are read with the clock up to date, this instruction's first cycle
  // included; reading Count or Cause costs a second cycle, added with the rest of the block.
  VT_INLINE void mfc0(Reg rt, Cop0 rd) {
    if (rd == Count || rd == Status) flush();
    const u64 value = outside([&] { return vt::mfc0(ctx, rd, pc_); });
    if (rd == Count || rd == Cause) pending_ += 1;
    set(rt, static_cast<u32>(value));
  }
  // Count, Compare and Status are written with the clock up to date, this instruction included.
  VT_INLINE void mtc0(Reg rt, Cop0 rd) {
    if (rd == Count || rd == Compare || rd == Status) flush();
    const u64 value = r64(rt);
    outside([&] { vt::mtc0(ctx, rd, value, pc_); });
  }
  VT_INLINE void tlbr() { cop0_op(0x42000001); }
  VT_INLINE void tlbwi() { cop0_op(0x42000002); }
  VT_INLINE void tlbwr() { cop0_op(0x42000006); }
  VT_INLINE void tlbp() { cop0_op(0x42000008); }
  VT_INLINE void cache(u32 op, Simm16 off, Reg base) {
    const u32 address = ea(off, base);
    outside([&] { vt::cache_op(ctx, op, address, pc_); });
  }

  // ---- Floating point (single precision, host IEEE arithmetic) ---------------------------
  VT_INLINE void mtc1(Reg rt, Fpr fs_) { set_fw(fs_, r(rt)); }
  VT_INLINE void mfc1(Reg rt, Fpr fs_) { set(rt, fw(fs_)); }
  VT_INLINE void ctc1(Reg rt, u32 fs_) { vt::ctc1(ctx, fs_, r64(rt)); }
  VT_INLINE void add_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) + fs(ft)); }
  VT_INLINE void sub_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) - fs(ft)); }
  VT_INLINE void mul_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) * fs(ft)); }
  VT_INLINE void div_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) / fs(ft)); }
  VT_INLINE void sqrt_s(Fpr fd, Fpr fs_) { set_fs(fd, std::sqrt(fs(fs_))); }
  VT_INLINE void abs_s(Fpr fd, Fpr fs_) { set_fw(fd, fw(fs_) & 0x7fffffffu); }
  VT_INLINE void neg_s(Fpr fd, Fpr fs_) { set_fw(fd, fw(fs_) ^ 0x80000000u); }
  VT_INLINE void mov_s(Fpr fd, Fpr fs_) { set_fw(fd, fw(fs_)); }
  VT_INLINE void cvt_s_w(Fpr fd, Fpr fs_) { set_fs(fd, static_cast<float>(static_cast<s32>(fw(fs_)))); }
  VT_INLINE void cvt_w_s(Fpr fd, Fpr fs_) { set_fw(fd, static_cast<u32>(vt::cvt_w_s(ctx, fs(fs_)))); }
  // C.cond.S with the instruction's four condition bits; the result is bit 23 of fcr31.
  VT_INLINE void c_s(u32 cond, Fpr fs_, Fpr ft) {
    const u32 bit = vt::fcompare(cond, fs(fs_), fs(ft)) != 0 ? 1u << 23 : 0;
    ctx.fcr31 = (ctx.fcr31 & ~(1u << 23)) | bit;
  }
  VT_INLINE void c_eq_s(Fpr fs_, Fpr ft) { c_s(2, fs_, ft); }
  VT_INLINE void c_lt_s(Fpr fs_, Fpr ft) { c_s(12, fs_, ft); }
  VT_INLINE void c_le_s(Fpr fs_, Fpr ft) { c_s(14, fs_, ft); }
  VT_INLINE void c_olt_s(Fpr fs_, Fpr ft) { c_s(4, fs_, ft); }
  VT_INLINE void c_ole_s(Fpr fs_, Fpr ft) { c_s(6, fs_, ft); }

  // ---- Branch conditions, on the full registers ------------------------------------------
  VT_INLINE bool beq(Reg rs, Reg rt) const { return r64(rs) == r64(rt); }
  VT_INLINE bool bne(Reg rs, Reg rt) const { return r64(rs) != r64(rt); }
  VT_INLINE bool blez(Reg rs) const { return s64_(rs) <= 0; }
  VT_INLINE bool bgtz(Reg rs) const { return s64_(rs) > 0; }
  VT_INLINE bool bltz(Reg rs) const { return s64_(rs) < 0; }
  VT_INLINE bool bgez(Reg rs) const { return s64_(rs) >= 0; }
  VT_INLINE bool bc1t() const { return (ctx.fcr31 >> 23) & 1; }
  VT_INLINE bool bc1f() const { return !bc1t(); }

  // ---- Ways out and calls ----------------------------------------------------------------
  // Writes a link register with a return address (JAL, JALR, BAL).
  VT_INLINE void link(Reg rd, u32 return_address) { set(rd, return_address); }
  // A return to guest address `target`: the caller checks it against its own return address.
  VT_INLINE Exit ret_to(u32 target) {
    flush();
    hand_over();
    ctx.returned_to = target;
    return Exit{};
  }
  // JR ra.
  VT_INLINE Exit ret() { return ret_to(r(ra)); }
  // A tail jump or a fall-through into another entry: the nearest trampoline runs it.
  VT_INLINE Exit tail(GuestFn fn) {
    flush();
    hand_over();
    ctx.continuation = fn;
    return Exit{};
  }
  // A register jump at `jr_pc` to `target` that leaves the function: a return when it is the
  // address the function was called with, else the indirect tail path.
  VT_INLINE Exit jr(u32 target, u32 jr_pc) {
    flush();
    if (target == entry_ra_) return ret_to(target);
    hand_over();
    vt::tail_indirect(ctx, target, jr_pc);
    return Exit{};
  }
  VT_INLINE Exit jr(u32 target) { return jr(target, pc_); }
  // A register jump whose targets are a known set of entries (a dispatcher): the matching entry
  // becomes the continuation directly, any other target takes the indirect tail path, so it
  // behaves exactly as vt::tail_indirect would.
  VT_INLINE Exit tail_among(u32 target, u32 jr_pc, std::initializer_list<FuncEntry> entries) {
    flush();
    hand_over();
    for (const FuncEntry& entry : entries) {
      if (entry.guest_pc == target) {
        ctx.continuation = entry.fn;
        return Exit{};
      }
    }
    vt::tail_indirect(ctx, target, jr_pc);
    return Exit{};
  }
  // An entry that the function table lists although its bytes are data (taken for code): entering
  // it is the missing-translation fault at its own address, as for an address without code.
  [[noreturn]] VT_INLINE void not_code() { fault(Fault::Unsupported, pc_, pc_); }
  // After a call that the guest did not come back from: this function ends too.
  VT_INLINE Exit in_turn() { return Exit{}; }
  // A jump to code that this function holds as an inline copy of another entry's body
  // (VT_IN_PLACE): the copy runs here, and its way out is this function's.
  VT_INLINE Exit run_copy(GuestFn copy) {
    flush();
    hand_over();
    copy(ctx);
    return Exit{};
  }
  // ERET: the clock up to date, this instruction included; then back to the interrupted code.
  VT_INLINE Exit eret() {
    flush();
    hand_over();
    vt::eret(ctx);
    return Exit{};
  }
  // Calls a translated function with return address `return_address` in ra, runs its
  // continuations, and says whether the guest came back to `return_address`.
  VT_INLINE bool call(GuestFn fn, u32 return_address) {
    link(ra, return_address);
    return call_linked(fn, return_address);
  }
  // JAL to `fn` in a body written from a description: the JAL and its empty delay slot (two
  // cycles), then the call, which returns to `return_address`.
  VT_INLINE bool jal_to(GuestFn fn, u32 return_address) {
    charge(2);
    return call(fn, return_address);
  }
  // The same once the link register has been written (the delay slot ran in between).
  VT_INLINE bool call_linked(GuestFn fn, u32 return_address) {
    flush();
    hand_over();
    invoke(ctx, fn);
    trampoline(ctx);
    take_back();
    return ctx.returned_to == return_address;
  }
  // call_linked() of entry `kPc` of the routine R that this source can see, `fn` being that
  // entry's function (VT_ENTRY(kPc, R)): the same frame guard, entry check and body, inlined here
  // rather than reached through the function; through the seam when one is installed.
  template <class R, u32 kPc>
  VT_INLINE bool call_linked_in_place(GuestFn fn, u32 return_address) {
    flush();
    hand_over();
    if (detail::seam != nullptr) [[unlikely]] {
      detail::invoke_seamed(ctx, fn);
    } else {
      enter<R, resets_stack(kPc)>(ctx, kPc, fn);
    }
    trampoline(ctx);
    take_back();
    return ctx.returned_to == return_address;
  }
  // Runs a routine written as blocks from `next` until a block leaves. Code is this Cpu's own
  // class; its blocks are the tables kTables, each a Block<C> array in ascending pc order where C
  // is Code or one of its bases. Each transfer is taken first: a call with its continuations; a
  // register jump's service check, and its return when the target is the address the function
  // was entered with. A block in no table, or one for which the class's holds(block) is false
  // where it has one, is not this function's: the class's leave(transfer) goes there (without a
  // leave() a register jump takes the indirect tail path and a block transfer is a missing
  // translation), and a jump there makes no check of its own, as a jump to another entry. A jump
  // to a block of this function at or before the jump makes the service check of a loop's
  // back-edge. Then the block runs, with pc() at its head.
  template <class Code, const auto&... kTables>
  Exit run_blocks(Transfer next);
  // JALR once the link register is written: the target looked up, run with its continuations.
  VT_INLINE bool call_indirect(u32 target, u32 jalr_pc, u32 return_address) {
    flush();
    hand_over();
    if (detail::seam != nullptr) [[unlikely]] {
      call_indirect_seamed(ctx, target, jalr_pc);
    } else {
      vt::call_indirect(ctx, target, jalr_pc);
    }
    take_back();
    return ctx.returned_to == return_address;
  }

  // ---- Pieces used by the instruction-line macros below ----------------------------------
  u32 entry_ra_;
  u32 pc_;
  u32 pending_ = 0;
  u32 target_;
  bool taken_ = false;

  static constexpr bool one_of(u32) { return false; }
  template <typename... Rest>
  static constexpr bool one_of(u32 value, u32 first, Rest... rest) {
    return value == first || one_of(value, static_cast<u32>(rest)...);
  }

 protected:
  // The first instruction past the written code was reached without a way out.
  // Inline, as every helper that raises a fault: a call that took the Cpu's address would keep
  // its pc and cycle count in memory instead of host registers.
  [[noreturn]] VT_INLINE void fell_off_end(u32 end) { fault(Fault::Unsupported, end, end); }

 private:

  VT_INLINE u32 ea(Simm16 off, Reg base) const { return r(base) + static_cast<u32>(off.value); }
  // Calls access(register, word address) for each register of a frame at sp, in order, with the
  // pc of its instruction when `first_pc` gives one; then the instructions' cycles and the ADDIU's.
  // Each word's address is taken from sp as it stands, as the guest's `lw x, off(sp)` does: a
  // register loaded after sp comes from the frame that the reloaded sp addresses.
  template <class Access>
  VT_INLINE void frame_words(u32 size, std::span<const Reg> regs, u32 first_pc, Slots slots, Access access) {
    for (u32 k = 0; k < regs.size(); ++k) {
      if (first_pc != 0) at_pc(first_pc + 4 * k);
      access(regs[k], slots == Slots::kUp ? r(sp) + 4 * k : r(sp) + size - 4 - 4 * k);
    }
    charge(1 + static_cast<u32>(regs.size()));
  }
  VT_INLINE void advance(u64 cycles) {
    if constexpr (kHolds) {
      local_.cycles += cycles;
    } else {
      ctx.cycles += cycles;
    }
  }

  template <u32 N>
  VT_INLINE u8* host(Ram<N> a) {
    if constexpr (kHolds) return (a.dram ? local_.dram : local_.sram) + a.offset;
    return (a.dram ? ctx.dram.data() : ctx.sram.data()) + a.offset;
  }
  [[noreturn]] VT_INLINE void overflow() { fault(Fault::Overflow, pc_, 0); }
  VT_INLINE void trap_if(bool condition) {
    if (condition) fault(Fault::Trap, pc_, 0);
  }
  VT_INLINE u32 checked_add32(s32 a, s32 b) {
    s32 result;
    if (__builtin_add_overflow(a, b, &result)) overflow();
    return static_cast<u32>(result);
  }
  VT_INLINE u64 checked_add64(s64 a, s64 b) {
    s64 result;
    if (__builtin_add_overflow(a, b, &result)) overflow();
    return static_cast<u64>(result);
  }

  // A fault raised by the function itself: the Context as the guest left it, then the report.
  [[noreturn]] VT_INLINE void fault(Fault kind, u32 pc, u32 address) {
    hand_over();
    raise_fault(ctx, kind, pc, address);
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
  VT_INLINE void cop0_op(u32 instruction) {
    outside([&] { vt::cop0_op(ctx, instruction, pc_); });
  }

  // Checked guest access: RAM inline, everything else out of line. ram_fast gives the host bytes
  // of an aligned access of N bytes that lies in RAM, else null.
  template <u32 N>
  VT_INLINE u8* ram_fast(u32 address) {
    if constexpr (kHolds) {
      return on_ram<N>(address, [](u8* ram) { return ram; }, []() -> u8* { return nullptr; });
    } else {
      return vt::detail::ram_fast<N>(ctx, address);
    }
  }
  // Holding: hit(host bytes) for an aligned access of N bytes that lies in RAM, else miss(). One
  // mask and compare per RAM: kseg1 folds onto kseg0 (bit 29 is left out of the mask) and the low
  // bits of the mask catch a misaligned access. The RAM tested first is the 8 MiB one, or for
  // stores (kStore) the 512 KiB one, where the frame pages that the drawing loops write lie.
  template <u32 N, class Hit, class Miss, bool kStore = false>
  VT_INLINE auto on_ram(u32 address, Hit hit, Miss miss) {
    static_assert(kHolds && kDramSize == 0x800000 && kSramSize == 0x80000);
    constexpr u32 kAlign = N - 1;
    const bool in_sram = (address & (0xdff80000u | kAlign)) == local_.sram_match;
    if (kStore && in_sram) [[likely]] return hit(local_.sram + (address & 0x7ffffu));
    if ((address & (0xdf800000u | kAlign)) == local_.dram_match) [[likely]] {
      return hit(local_.dram + (address & 0x7fffffu));
    }
    if (!kStore && in_sram) [[likely]] return hit(local_.sram + (address & 0x7ffffu));
    if ((address & (0xfffff000u | kAlign)) == 0 && local_.dram != nullptr) {
      return hit(local_.dram + (kPage0Base - kDramBase) + address);
    }
    return miss();
  }
  template <typename T>
  VT_INLINE T load(u32 address) {
    if constexpr (kHolds) {
      return on_ram<sizeof(T)>(
          address, [](const u8* ram) { return get_le<T>(ram); },
          [&] { return outside([&] { return vt::detail::load_slow<T>(ctx, address, pc_); }); });
    } else {
      return vt::load<T>(ctx, address, pc_);
    }
  }
  template <typename T>
  VT_INLINE void store(u32 address, T value) {
    if constexpr (kHolds) {
      auto hit = [&](u8* ram) { put_le<T>(ram, value); };
      auto miss = [&] { outside([&] { vt::detail::store_slow<T>(ctx, address, value, pc_); }); };
      on_ram<sizeof(T), decltype(hit), decltype(miss), true>(address, hit, miss);
    } else {
      vt::store<T>(ctx, address, value, pc_);
    }
  }

  static constexpr bool held(Reg x) { return ((Held >> x) & 1u) != 0; }
  // Calls f(x) for each held register x, x a compile-time constant.
  template <class F>
  static VT_INLINE void each_held(F f) {
    [&]<unsigned... I>(std::integer_sequence<unsigned, I...>) VT_INLINE_LAMBDA {
      ((held(static_cast<Reg>(I)) ? f(std::integral_constant<unsigned, I>{}) : void()), ...);
    }(std::make_integer_sequence<unsigned, 32>{});
  }

  // The held state: registers, the clock, the next event and the RAMs' storage.
  struct Locals {
    // The pattern of a RAM without storage: no masked address has bit 29.
    static constexpr u32 kUnmatched = 0x20000000u;
    u64 gpr[32];
    u64 cycles;
    u64 next_event;
    u8* dram;
    u8* sram;
    u32 dram_match;
    u32 sram_match;
  };
  struct NoLocals {};
  [[no_unique_address]] std::conditional_t<kHolds, Locals, NoLocals> local_;
};

// Two blocks that many tables hold: one of `kCycles` cycles that runs on to kThen (from the jump
// at kFrom, 0 when it runs straight on), and one that is a call and its delay slot (2 cycles) of
// kCallee, which returns to kThen.
template <u32 kCycles, u32 kThen, u32 kFrom = 0>
Transfer go_to(Cpu& cpu) {
  cpu.charge(kCycles);
  return {kThen, kFrom};
}
template <u32 kThen, GuestFn kCallee>
Transfer call_to(Cpu& cpu) {
  cpu.charge(2);
  return {kThen, 0, kCallee};
}

namespace detail {

// Runs block I of kTable on `code`.
template <const auto& kTable, std::size_t I, class Code>
VT_INLINE Transfer run_block_at(Code& code) {
  constexpr auto block = kTable[I];
  if constexpr (block.of_class) {
    return (code.*block.member)();
  } else {
    return block.function(code);
  }
}

// Runs the block of kTable that begins at `pc` into `next`; false when the table has none.
template <const auto& kTable, class Code>
VT_INLINE bool run_block(Code& code, u32 pc, Transfer& next) {
  using Owner = std::remove_pointer_t<decltype(block_code(kTable[0]))>;
  static_assert(std::is_base_of_v<Owner, Code>, "a block table of the routine's class or a base");
  static_assert(ascending_blocks(kTable), "a block table ascends by pc, each pc once");
  return [&]<std::size_t... I>(std::index_sequence<I...>) VT_INLINE_LAMBDA {
    return ((pc == kTable[I].pc ? (next = run_block_at<kTable, I>(code), true) : false) || ...);
  }(std::make_index_sequence<std::size(kTable)>{});
}

// Whether one of the tables has a block at `pc`.
template <const auto&... kTables>
VT_INLINE bool has_block(u32 pc) {
  return ([&]<std::size_t... I>(const auto& table, std::index_sequence<I...>) VT_INLINE_LAMBDA {
    return ((pc == table[I].pc) || ...);
  }(kTables, std::make_index_sequence<std::size(kTables)>{}) || ...);
}

}  // namespace detail

template <u32 Held>
template <class Code, const auto&... kTables>
Exit BasicCpu<Held>::run_blocks(Transfer next) {
  static_assert(std::is_base_of_v<BasicCpu, Code>, "blocks run on the routine's own class");
  Code& code = static_cast<Code&>(*this);
  for (;;) {
    switch (next.kind) {
      case Transfer::Kind::kLeft:
        return Exit{};
      case Transfer::Kind::kRegisterJump:
        check(next.from);
        if (next.block == entry_ra_) return ret_to(next.block);
        break;
      case Transfer::Kind::kBlock:
        if (next.call != nullptr && !call(next.call, next.block)) return in_turn();
        break;
    }
    bool held = detail::has_block<kTables...>(next.block);
    if constexpr (requires { code.holds(next.block); }) held = held && code.holds(next.block);
    if (!held) {
      if constexpr (requires { code.leave(next); }) {
        return code.leave(next);
      } else {
        if (next.kind == Transfer::Kind::kRegisterJump) return jr(next.block, next.from);
        fell_off_end(next.block);
      }
    }
    // The back-edge of a loop inside the function: a jump to a block at or before it.
    if (next.kind == Transfer::Kind::kBlock && next.call == nullptr && next.from != 0 && next.block <= next.from) {
      check(next.from);
    }
    const u32 block = next.block;
    at_pc(block);
#if defined(VT_ENTRY_ARRIVALS)
    detail::arrived(ctx, block);
#endif
    (void)(detail::run_block<kTables>(code, block, next) || ...);
  }
}

VT_INLINE u8* CpuBase::ram_range(Context& ctx, u32 address, u32 bytes) {
  if (bytes == 0) return nullptr;
  const u32 last = address + (bytes - 1);
  if (last < address) return nullptr;  // wraps around the address space
  // Both ends in kseg0/kseg1 and in the same segment (the range does not cross 0xa0000000).
  if (static_cast<s32>(address) > static_cast<s32>(0xbfffffffu) ||
      static_cast<s32>(last) > static_cast<s32>(0xbfffffffu) || ((address ^ last) & 0xe0000000u) != 0) {
    return nullptr;
  }
  const u32 first_phys = address & 0x1fffffff;
  const u32 last_phys = last & 0x1fffffff;
  if (last_phys < kSramSize) return ctx.sram.data() == nullptr ? nullptr : ctx.sram.data() + first_phys;
  if (first_phys >= 0x08000000u && last_phys - 0x08000000u < kDramSize) {
    return ctx.dram.data() == nullptr ? nullptr : ctx.dram.data() + (first_phys - 0x08000000u);
  }
  return nullptr;
}

template <typename T>
VT_INLINE u8* CpuBase::element_range(Context& ctx, u32 address, u32 count) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  if (count == 0 || count > 0xffffffffu / sizeof(T) || (address & (sizeof(T) - 1)) != 0) return nullptr;
  return ram_range(ctx, address, count * static_cast<u32>(sizeof(T)));
}

template <typename T>
void CpuBase::copy_at(Context& ctx, u32 pc, u32 dst, u32 src, u32 count) {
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
void CpuBase::fill_at(Context& ctx, u32 pc, u32 dst, T value, u32 count) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  u8* to = element_range<T>(ctx, dst, count);
  if (to != nullptr) {
    for (u32 i = 0; i < count; ++i) put_le<T>(to + i * sizeof(T), value);
    return;
  }
  for (u32 i = 0; i < count; ++i) vt::store<T>(ctx, dst + i * static_cast<u32>(sizeof(T)), value, pc);
}

template <typename T, bool kReadsDst, class F>
void CpuBase::combine(Context& ctx, u32 pc, u32 dst, u32 src, u32 count, F f) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  const u32 bytes = count * static_cast<u32>(sizeof(T));
  u8* to = element_range<T>(ctx, dst, count);
  const u8* from = to != nullptr ? element_range<T>(ctx, src, count) : nullptr;
  if (to != nullptr && from != nullptr) {
    // Element by element in ascending order, so that an overlap behaves as the guest loop.
    for (u32 i = 0; i < bytes; i += sizeof(T)) {
      const T s = get_le<T>(from + i);
      if constexpr (kReadsDst) {
        put_le<T>(to + i, static_cast<T>(f(get_le<T>(to + i), s)));
      } else {
        put_le<T>(to + i, static_cast<T>(f(s)));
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
void CpuBase::modify_at(Context& ctx, u32 pc, u32 dst, u32 count, Op op) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  u8* at = element_range<T>(ctx, dst, count);
  if (at != nullptr) {
    for (u32 i = 0; i < count; ++i) {
      u8* p = at + i * sizeof(T);
      put_le<T>(p, static_cast<T>(op(get_le<T>(p))));
    }
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 address = dst + i * static_cast<u32>(sizeof(T));
    const T value = vt::load<T>(ctx, address, pc);
    vt::store<T>(ctx, address, static_cast<T>(op(value)), pc);
  }
}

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

// A routine's code range [Base, End): the instructions that its bodies may land on.
template <u32 Base, u32 End, u32 Held = 0>
class Routine : public BasicCpu<Held> {
 public:
  static_assert(Base % 4 == 0 && End % 4 == 0 && Base < End, "a routine covers whole instructions");
  static constexpr u32 kBase = Base;
  static constexpr u32 kEnd = End;
  static constexpr u32 kCount = (End - Base) / 4;

  using BasicCpu<Held>::BasicCpu;

  // The slot of an instruction line; refuses a pc outside the range or between instructions.
  static consteval u32 case_of(u32 pc) {
    if (pc < Base || pc >= End || (pc - Base) % 4 != 0) throw "pc outside the routine's range";
    return (pc - Base) / 4;
  }
  // The slot of a jump target: (T - base) rotated right by two, which is kCount or more for a
  // target outside the range or between instructions.
  static VT_INLINE u32 index_of(u32 target) { return std::rotr(target - Base, 2); }

 protected:
  // The default of the dispatch: a landing on an address of the range that has no line. It
  // leaves like any other register jump; pc() is the jump's pc.
  VT_INLINE Exit off_routine() { return this->jr(this->target_, this->pc_); }
};

// The host function of one entry: the frame guard and entry check of its own address, then the
// routine's body from there.
template <class R, bool kResetsStack = false>
VT_INLINE void enter(Context& ctx, u32 pc, GuestFn self) {
  if constexpr (kResetsStack) {
    if (ctx.depth != ctx.root_depth) throw StackReset{self};
  }
  const u32 entry_ra = static_cast<u32>(ctx.gpr[31]);
  FrameGuard guard(ctx, pc);
  service_check(ctx, pc);
  R body(ctx, entry_ra, pc);
  (void)body.run();
}

// The body of entry `pc` run in place, as a copy held by the function that jumped to it: the
// routine from `pc` with the registers as they are (ra the entry's ra), without the frame guard
// and entry check that a call through the function table makes.
template <class R>
VT_INLINE void run_in_place(Context& ctx, u32 pc) {
#if defined(VT_ENTRY_ARRIVALS)
  detail::arrived(ctx, pc);
#endif
  R body(ctx, static_cast<u32>(ctx.gpr[31]), pc);
  (void)body.run();
}

}  // namespace vt::kit

// ---- Writing routines and entries ----------------------------------------------------------

// A routine over the guest range [base, end): VT_ROUTINE(name, base, end) { ...body... }. The
// body returns a vt::kit::Exit: every way out is one of the kit's.
#define VT_ROUTINE(name, base, end) VT_ROUTINE_OF(name, base, end, 0)

// The same for a routine that holds the general registers listed (and the guest clock) in host
// locals while it runs: VT_ROUTINE_HOLDING(name, base, end, v0, a0, t0) { ...body... }. For loops
// whose turns would otherwise store every register they write to the Context.
#define VT_ROUTINE_HOLDING(name, base, end, ...)    \
  VT_ROUTINE_OF(name, base, end, ([] {              \
                  using enum ::vt::kit::CpuBase::Reg; \
                  return ::vt::kit::held_set({__VA_ARGS__}); \
                }()))

#define VT_ROUTINE_OF(name, base, end, held)               \
  namespace {                                              \
  struct name final : ::vt::kit::Routine<base, end, held> { \
    using Routine::Routine;                                \
    VT_INLINE ::vt::kit::Exit run();                       \
  };                                                       \
  }                                                        \
  VT_INLINE ::vt::kit::Exit name::run()

// The translated function of guest entry `hex` (eight lower-case hex digits) into `routine`.
#define VT_ENTRY(hex, routine)                                                                 \
  static_assert(::vt::gen::is_listed(0x##hex##u), "0x" #hex " is not in the entry list");     \
  void func_##hex(::vt::Context& ctx) {                                                        \
    ::vt::kit::enter<routine, ::vt::kit::resets_stack(0x##hex##u)>(ctx, 0x##hex##u, &func_##hex); \
  }

// The body of entry `hex` as a host function `in_place_<hex>` without an entry of its own (no
// frame guard, no entry check), for a function that holds an inline copy of that entry and runs it
// where the guest jumps to it (Cpu::run_copy). Declare it where the holder can see it.
#define VT_IN_PLACE(hex, routine) \
  void in_place_##hex(::vt::Context& ctx) { ::vt::kit::run_in_place<routine>(ctx, 0x##hex##u); }

// Where a routine written by behaviour runs the code of another entry inside itself (a walker,
// a loop or a jump-table case held in the holder's own code), the entry coverage tool's build
// (VT_ENTRY_ARRIVALS) reports that the guest reached that entry; the program's build has nothing
// here. Put it where that entry's code starts running, on that path only: VT_HELD_ENTRY(hex) in
// a routine's own code, VT_HELD_ENTRY_IN(context, pc) with a Context and a listed entry's pc
// (one of a table of cases) elsewhere.
#define VT_HELD_ENTRY(hex)                                                                  \
  do {                                                                                      \
    static_assert(::vt::gen::is_listed(0x##hex##u), "0x" #hex " is not in the entry list"); \
    VT_HELD_ENTRY_IN(ctx, 0x##hex##u);                                                      \
  } while (false)
#if defined(VT_ENTRY_ARRIVALS)
#define VT_HELD_ENTRY_IN(context, pc) ::vt::kit::detail::arrived((context), (pc))
#else
#define VT_HELD_ENTRY_IN(context, pc) static_cast<void>(0)
#endif

// ---- Instruction lines ---------------------------------------------------------------------
// Every line of an instruction-level body starts with VT_I(pc), or VT_L(pc) at a block that a
// jump targets. The body's lines sit between VT_BEGIN and VT_END, which open and close the
// switch over the routine's instructions through which entries and register jumps land.

#define VT_PC(hex) 0x##hex##u

#define VT_BEGIN                           \
  vt_dispatch: __attribute__((unused));    \
  taken_ = false;                          \
  switch (index_of(target_)) {             \
    default:                               \
      return off_routine();

#define VT_END \
  }            \
  fell_off_end(kEnd);

// One guest instruction of a line begins at the constant `pc` (Cpu::step). In the entry coverage
// tool's build of the sources (VT_ENTRY_ARRIVALS), a line at a listed entry also reports that the
// guest reached it, whichever function holds the line; the program's build is the step alone.
#if defined(VT_ENTRY_ARRIVALS)
#define VT_STEP(pc)                           \
  step(pc);                                   \
  if constexpr (::vt::gen::is_listed(pc)) {   \
    ::vt::kit::detail::arrived(ctx, (pc));    \
  }
#else
#define VT_STEP(pc) step(pc);
#endif

// An instruction inside a block. The _AT forms of this and of VT_BRANCH and VT_JR_RA take the pc
// as a constant expression, for a sequence of lines written once and laid out at several
// addresses (a macro of lines taking its first pc).
#define VT_I_AT(pc)              \
  [[fallthrough]];               \
  case case_of(pc):              \
    VT_STEP(pc)
#define VT_I(hex) VT_I_AT(VT_PC(hex))

// A block that a jump targets begins here: the block before it ends (its cycles are added) and
// the label L_<hex> marks the place. Put it in front of the line of the block's first
// instruction when that is a branch, jump, call or return; VT_L is the form for other ones.
#define VT_LABEL(hex) \
  flush();            \
  L_##hex : __attribute__((unused));

// The first instruction of a block that a jump targets.
#define VT_L(hex) VT_LABEL(hex) VT_I(hex)

// Transfers written inside a branch: a jump to a block of this body (a backward one makes the
// service check of a loop), and a tail jump to another routine's entry.
#define VT_GOTO(hex)                                    \
  do {                                                  \
    if (VT_PC(hex) <= vt_from) check(vt_from);          \
    goto L_##hex;                                       \
  } while (0)
#define VT_TAIL(fn) return tail(fn)
// The back-edge of a polling loop: `idle_call` (Cpu::idle_on_cause, say) adds at once the turns
// that would find nothing new, then the service check and the jump of VT_GOTO.
#define VT_GOTO_IDLE(hex, idle_call) \
  do {                               \
    idle_call;                       \
    VT_GOTO(hex);                    \
  } while (0)

// The branch at `pc` and its delay slot at pc + 4: the condition from the registers before the
// slot, then the slot, the block's cycles, and the transfer when taken.
#define VT_BRANCH_AT(pc, cond, slot, transfer)             \
  [[fallthrough]];                                         \
  case case_of(pc):                                        \
    VT_STEP(pc)                                            \
    taken_ = (cond);                                       \
    [[fallthrough]];                                       \
  case case_of((pc) + 4):                                  \
    VT_STEP((pc) + 4)                                      \
    slot;                                                  \
    flush();                                               \
    if (taken_) {                                          \
      taken_ = false;                                      \
      [[maybe_unused]] constexpr ::vt::u32 vt_from = (pc); \
      transfer;                                            \
    }
#define VT_BRANCH(hex, cond, slot, transfer) VT_BRANCH_AT(VT_PC(hex), cond, slot, transfer)

// A branch-likely: the slot runs only when the branch is taken.
#define VT_LIKELY(hex, cond, slot, transfer)          \
  [[fallthrough]];                                    \
  case case_of(VT_PC(hex)):                           \
    VT_STEP(VT_PC(hex))                               \
    taken_ = (cond);                                  \
    if (!taken_) {                                    \
      flush();                                        \
      goto vt_untaken_##hex;                          \
    }                                                 \
    [[fallthrough]];                                  \
  case case_of(VT_PC(hex) + 4):                       \
    VT_STEP(VT_PC(hex) + 4)                           \
    slot;                                             \
    flush();                                          \
    if (taken_) {                                     \
      taken_ = false;                                 \
      [[maybe_unused]] constexpr ::vt::u32 vt_from = VT_PC(hex); \
      transfer;                                       \
    }                                                 \
    vt_untaken_##hex : __attribute__((unused));

// J: an unconditional jump.
#define VT_J(hex, slot, transfer) VT_BRANCH(hex, true, slot, transfer)

// JAL (or BAL) to another routine's entry: ra before the slot, the call with its continuations,
// then on at hex + 8; if the guest did not come back there, this function ends too.
#define VT_JAL(hex, fn, slot)                           \
  [[fallthrough]];                                      \
  case case_of(VT_PC(hex)):                             \
    VT_STEP(VT_PC(hex))                                 \
    taken_ = true;                                      \
    link(ra, VT_PC(hex) + 8);                           \
    [[fallthrough]];                                    \
  case case_of(VT_PC(hex) + 4):                         \
    VT_STEP(VT_PC(hex) + 4)                             \
    slot;                                               \
    if (taken_) {                                       \
      taken_ = false;                                   \
      if (!call_linked(fn, VT_PC(hex) + 8)) return in_turn(); \
    }                                                   \
    flush();

// JAL to code of this routine (a local call): ra, the slot, the service check of the JAL, then
// the called code in this body. Its JR ra is written with VT_JR_RA_LOCAL.
#define VT_JAL_LOCAL(hex, target_hex, slot)             \
  [[fallthrough]];                                      \
  case case_of(VT_PC(hex)):                             \
    VT_STEP(VT_PC(hex))                                 \
    taken_ = true;                                      \
    link(ra, VT_PC(hex) + 8);                           \
    [[fallthrough]];                                    \
  case case_of(VT_PC(hex) + 4):                         \
    VT_STEP(VT_PC(hex) + 4)                             \
    slot;                                               \
    flush();                                            \
    if (taken_) {                                       \
      taken_ = false;                                   \
      check(VT_PC(hex));                                \
      goto L_##target_hex;                              \
    }

// JALR rd, rs: the target before the slot, the link, the slot, the indirect call.
#define VT_JALR(hex, rd, rs, slot)                                  \
  [[fallthrough]];                                                  \
  case case_of(VT_PC(hex)):                                         \
    VT_STEP(VT_PC(hex))                                             \
    taken_ = true;                                                  \
    target_ = r(rs);                                                \
    link(rd, VT_PC(hex) + 8);                                       \
    [[fallthrough]];                                                \
  case case_of(VT_PC(hex) + 4):                                     \
    VT_STEP(VT_PC(hex) + 4)                                         \
    slot;                                                           \
    if (taken_) {                                                   \
      taken_ = false;                                               \
      if (!call_indirect(target_, VT_PC(hex), VT_PC(hex) + 8)) return in_turn(); \
    }                                                               \
    flush();

// JR ra: a return to the address ra holds before the slot.
#define VT_JR_RA_AT(pc, slot)           \
  [[fallthrough]];                      \
  case case_of(pc):                     \
    VT_STEP(pc)                         \
    taken_ = true;                      \
    target_ = r(ra);                    \
    [[fallthrough]];                    \
  case case_of((pc) + 4):               \
    VT_STEP((pc) + 4)                   \
    slot;                               \
    if (taken_) return ret_to(target_); \
    flush();
#define VT_JR_RA(hex, slot) VT_JR_RA_AT(VT_PC(hex), slot)

// JR ra that ends code reached by local calls: back after the matching local call (the
// addresses listed are their return addresses), else an ordinary return.
#define VT_JR_RA_LOCAL(hex, slot, ...)                       \
  [[fallthrough]];                                           \
  case case_of(VT_PC(hex)):                                  \
    VT_STEP(VT_PC(hex))                                      \
    taken_ = true;                                           \
    target_ = r(ra);                                         \
    [[fallthrough]];                                         \
  case case_of(VT_PC(hex) + 4):                              \
    VT_STEP(VT_PC(hex) + 4)                                  \
    slot;                                                    \
    flush();                                                 \
    if (taken_) {                                            \
      if (one_of(target_, __VA_ARGS__)) goto vt_dispatch;    \
      return ret_to(target_);                                \
    }

// JR rs (not ra): the service check of the JR; then a return when the target is the address the
// function was entered with, a landing in this routine when the target is one of its
// instructions, else the indirect tail path.
#define VT_JR(hex, rs, slot)                                 \
  [[fallthrough]];                                           \
  case case_of(VT_PC(hex)):                                  \
    VT_STEP(VT_PC(hex))                                      \
    taken_ = true;                                           \
    target_ = r(rs);                                         \
    [[fallthrough]];                                         \
  case case_of(VT_PC(hex) + 4):                              \
    VT_STEP(VT_PC(hex) + 4)                                  \
    slot;                                                    \
    flush();                                                 \
    if (taken_) {                                            \
      check(VT_PC(hex));                                     \
      if (target_ == entry_ra_) return ret_to(target_);      \
      if (index_of(target_) < kCount) {                      \
        at_pc(VT_PC(hex));                                   \
        goto vt_dispatch;                                    \
      }                                                      \
      return jr(target_, VT_PC(hex));                        \
    }

// ERET at `hex`.
#define VT_ERET(hex)             \
  [[fallthrough]];               \
  case case_of(VT_PC(hex)):      \
    VT_STEP(VT_PC(hex))          \
    return eret();

// Running off the end of the routine into the next routine's entry.
#define VT_FALL(fn) return tail(fn)
