// What the libraries behind SDL print while SDL opens a driver: ALSA's configuration errors for
// a sound card that is not there, Wayland's complaint about XDG_RUNTIME_DIR where there is no
// desktop. When the driver fails, the program says so in a line of its own, which must be the
// first one a user reads; when another driver works, the noise says nothing that matters.
#pragma once

namespace vt {

// While one lives, standard error goes nowhere: what is written to it, by any library, is
// dropped. The program's own lines are written before or after, never during. Where standard
// error cannot be moved aside, the noise stays as it was.
class HeldLibraryNoise {
 public:
  HeldLibraryNoise();
  ~HeldLibraryNoise();
  HeldLibraryNoise(const HeldLibraryNoise&) = delete;
  HeldLibraryNoise& operator=(const HeldLibraryNoise&) = delete;

 private:
  int saved_ = -1;  // the real standard error while it is held
};

}  // namespace vt
