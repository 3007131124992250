#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "tests/gen/harness/harness.h"

int main(int argc, char** argv) {
  // The nesting tests need the guest's full host stack.
  if (const std::string shortfall = vt::ensure_guest_stack(argv); !shortfall.empty()) {
    std::fputs(shortfall.c_str(), stderr);
    return 1;
  }
  // --lines: every host form refused, so that the tests run the translated code's lines alone.
  bool lines = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--lines") {
      lines = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  vt::harness::refuse_host_forms_everywhere(lines);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
