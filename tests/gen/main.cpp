#include <gtest/gtest.h>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // The nesting tests need the guest's full host stack.
  vt::ensure_guest_stack(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
