#include <gtest/gtest.h>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // The whole game nests as deep as the guest does.
  vt::ensure_guest_stack(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
