// A writer of the game's animation scripts: frame pairs and commands (a 0 byte, the command
// number, its operands), with jump targets as labels that are resolved when the script is placed.
// A command that carries a script address keeps it in the first aligned word behind the bytes in
// front of it, so a script's layout depends on its address modulo 4: scripts with such commands
// start at multiples of 4, the others at any even address.
#pragma once

#include <initializer_list>
#include <vector>

#include "runtime/context.h"

namespace vt::synthetic {

class AnimScript {
 public:
  using Label = u32;

  // A frame pair: show `frame` (1 to 255) for `duration` game frames at normal speed.
  AnimScript& frame(u8 frame, u8 duration);
  // A command with operand bytes (an even count keeps the items on even addresses).
  AnimScript& command(u8 number, std::initializer_list<u8> operands = {});
  // A command with one 16-bit operand (4 bytes).
  AnimScript& command16(u8 number, u16 operand);
  // A command that carries the address of `target` behind `operands` (none, one or two bytes).
  AnimScript& jump(u8 number, Label target, std::initializer_list<u8> operands = {});

  // A new label, and binding it to the next item.
  Label label();
  AnimScript& bind(Label label);

  u32 size() const { return static_cast<u32>(bytes_.size()); }
  u32 offset(Label label) const;
  // The script's bytes at guest address `base` (even; a multiple of 4 when it carries targets).
  std::vector<u8> bytes(u32 base) const;

 private:
  struct Fixup {
    u32 at;  // offset of the word
    Label target;
  };
  std::vector<u8> bytes_;
  std::vector<u32> labels_;  // offset per label, ~0 while unbound
  std::vector<Fixup> fixups_;
};

}  // namespace vt::synthetic
