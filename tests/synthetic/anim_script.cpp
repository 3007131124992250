/*
 * Appends script items to one byte buffer, leaving target words zero until the script gets an
 * address. Each jump records its word's offset and its label, so a label may be bound after the
 * jumps to it. Placing the script patches a copy, and every label a jump uses must be bound by
 * then.
 */
#include "tests/synthetic/anim_script.h"

#include <stdexcept>

#include "runtime/memory.h"

namespace vt::synthetic {

AnimScript& AnimScript::frame(u8 frame, u8 duration) {
  if (frame == 0) throw std::invalid_argument("frame 0 marks a command");
  bytes_.push_back(frame);
  bytes_.push_back(duration);
  return *this;
}

AnimScript& AnimScript::command(u8 number, std::initializer_list<u8> operands) {
  if (operands.size() % 2 != 0) throw std::invalid_argument("items start at even addresses");
  bytes_.push_back(0);
  bytes_.push_back(number);
  bytes_.insert(bytes_.end(), operands.begin(), operands.end());
  return *this;
}

AnimScript& AnimScript::command16(u8 number, u16 operand) {
  return command(number, {static_cast<u8>(operand), static_cast<u8>(operand >> 8)});
}

AnimScript& AnimScript::jump(u8 number, Label target, std::initializer_list<u8> operands) {
  if (operands.size() > 2) throw std::invalid_argument("at most two bytes in front of a target word");
  const u32 a1 = size();
  bytes_.push_back(0);
  bytes_.push_back(number);
  bytes_.insert(bytes_.end(), operands.begin(), operands.end());
  // The word behind the header alone lies at (a1 & ~3) + 4; behind one or two operand bytes at
  // ((a1 + 10) & ~3) - 4.
  const u32 word = operands.size() == 0 ? (a1 & ~3u) + 4 : ((a1 + 10) & ~3u) - 4;
  // Zeros fill the gap and the target word: a bare header at offset 4 puts the word at 8, bytes 6
  // and 7 being padding. The size ends on a multiple of 4, so even a single operand byte leaves
  // the next item aligned.
  bytes_.resize(word + 4, 0);
  fixups_.push_back({word, target});
  return *this;
}

AnimScript::Label AnimScript::label() {
  labels_.push_back(~0u);
  return static_cast<Label>(labels_.size() - 1);
}

AnimScript& AnimScript::bind(Label label) {
  labels_.at(label) = size();
  return *this;
}

u32 AnimScript::offset(Label label) const {
  const u32 at = labels_.at(label);
  if (at == ~0u) throw std::logic_error("label not bound");
  return at;
}

std::vector<u8> AnimScript::bytes(u32 base) const {
  if (base % 2 != 0) throw std::invalid_argument("scripts start at even addresses");
  // Word offsets are aligned relative to the script's start, so the base must be too.
  if (!fixups_.empty() && base % 4 != 0) throw std::invalid_argument("scripts with target words start at multiples of 4");
  std::vector<u8> out = bytes_;
  for (const Fixup& f : fixups_) write_le<u32>(out.data() + f.at, base + offset(f.target));
  return out;
}

}  // namespace vt::synthetic
