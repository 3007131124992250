#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // The nesting tests need the guest's full host stack.
  if (const std::string shortfall = vt::ensure_guest_stack(argv); !shortfall.empty()) {
    std::fputs(shortfall.c_str(), stderr);
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
