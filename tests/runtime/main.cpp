/*
 * Secures the guest stack before GoogleTest parses argv and runs the tests.
 */
#include <gtest/gtest.h>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  vt::ensure_guest_stack(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
