// Test harness for the ADSP-2105 core: a bus with flat memories that records every transfer,
// and a reset core on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sound/adsp2105.h"
#include "tests/synthetic/adsp_asm.h"

namespace adsp_test {

using namespace adsp;
using namespace adsp_asm;

// One bus transaction as the core made it, with the DSP time the bus saw.
struct Event {
  enum Kind { DataRead, DataWrite, ProgramRead, ProgramWrite, SportTx, SportRx, Timer };
  Kind kind;
  u32 address;  // or the port
  u32 value;
  u64 cycle;
  bool operator==(const Event&) const = default;
};

inline std::string to_string(const Event& e) {
  static const char* const kNames[] = {"DR", "DW", "PR", "PW", "TX", "RX", "TIMER"};
  char text[80];
  std::snprintf(text, sizeof text, "%s %04x=%06x @%llu", kNames[e.kind], unsigned(e.address),
                unsigned(e.value), static_cast<unsigned long long>(e.cycle));
  return text;
}

inline void PrintTo(const Event& e, std::ostream* os) { *os << to_string(e); }

// Flat 16K-word memories; instruction fetches are not logged, program-memory data reads are
// (a read at the address of the instruction being executed counts as its fetch).
class RecordingBus : public Bus {
 public:
  u32 pm[0x4000] = {};
  u16 dm[0x4000] = {};
  u32 rx[2] = {0x1111, 0x2222};
  std::vector<Event> log;
  Adsp2105* core = nullptr;
  bool log_fetches = false;
  // Called after a data write is logged; lets a test act from inside an instruction.
  void (*on_data_write)(RecordingBus&, u32 address, u16 value) = nullptr;

  u64 now() const { return core ? core->dsp_cycle() : 0; }
  void record(Event::Kind k, u32 a, u32 v) { log.push_back({k, a, v, now()}); }

  u16 data_read(u32 address) override {
    const u16 v = dm[address & 0x3fff];
    record(Event::DataRead, address, v);
    return v;
  }
  void data_write(u32 address, u16 value) override {
    dm[address & 0x3fff] = value;
    record(Event::DataWrite, address, value);
    if (on_data_write) on_data_write(*this, address, value);
  }
  u32 program_read(u32 address) override {
    const u32 v = pm[address & 0x3fff];
    const bool fetch =
        core && core->running && address == core->state.pc && address == core->state.current_pc;
    if (log_fetches || !fetch) record(Event::ProgramRead, address, v);
    return v;
  }
  void program_write(u32 address, u32 value) override {
    pm[address & 0x3fff] = value & 0xffffff;
    record(Event::ProgramWrite, address, value);
  }
  void sport_tx(int port, u32 value) override { record(Event::SportTx, u32(port), value); }
  u32 sport_rx(int port) override {
    record(Event::SportRx, u32(port), rx[port & 1]);
    return rx[port & 1];
  }
  void timer_fired(bool enabled) override { record(Event::Timer, 0, enabled); }

  void load(u32 address, const std::vector<u32>& words) {
    for (u32 w : words) pm[address++ & 0x3fff] = w;
  }
};

// A reset core on a recording bus.
struct Machine {
  RecordingBus bus;
  Adsp2105 core{bus};
  Machine() {
    bus.core = &core;
    core.reset();
    bus.log.clear();
  }
  Bank& r() { return core.state.regs; }
  State& s() { return core.state; }
  // Loads a program at 0 and runs it for `cycles` cycles; returns the cycles consumed.
  int run_program(const std::vector<u32>& words, int cycles) {
    bus.load(0, words);
    return core.run(cycles);
  }
};

}  // namespace adsp_test
