// The check of a whole frame's pictures: both frame pages compared with those of the expected run
// through a digest of their pixels. A digest that differs says little by itself, so each check
// keeps a file of the expected run (tests/data/whole/<name>.pages): a digest of the pages at every
// frame up to the checked one, and the pages of the checked frame. A failure then names the first
// frame whose pages differ from the expected run's, and the first pixel of the checked frame that
// differs, with both colours. VT_WRITE_PAGES=1 writes the files anew from the runs as they are; a
// check whose digest is met passes whatever its file holds, and notes a file of another run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/synthetic/whole_run.h"

namespace vt::whole {

// The digest (FNV-1a over the pixels) of both frame pages: the regression mark of a whole frame,
// which any change of what the guest draws or of when it draws it moves.
u64 pages_digest(const synthetic::WholeRun& run);

class PageCheck {
 public:
  // `name` names the expected run's file; `frame` is the checked frame, or 0 for the pages that
  // the run leaves at its end (given to keep()).
  explicit PageCheck(std::string name, u64 frame = 0) : name_(std::move(name)), frame_(frame) {}

  // At every frame: its pages' digest, and the pages themselves at the checked frame.
  void take(const synthetic::WholeRun& run, u64 frame);
  // The pages at the run's end, where the check has no frame of its own.
  void keep(const synthetic::WholeRun& run, u64 frame);

  // Whether the kept pages have the expected digest; if not, where they first differ.
  ::testing::AssertionResult matches(u64 expected) const;

 private:
  std::string name_;
  u64 frame_;
  u64 kept_frame_ = 0;
  u64 digest_ = 0;
  std::vector<std::pair<u64, u64>> trail_;  // (frame, digest of its pages)
  std::vector<u16> pages_;  // both pages of the checked frame, page 0 first
};

}  // namespace vt::whole
