// Builders of small model trees in guest RAM for the scene's tests: group nodes, leaf lists,
// leaves, faces and primitives placed one after another from a free address.
#pragma once

#include <bit>
#include <initializer_list>
#include <limits>

#include "gen/guest.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/scene.h"

namespace vt::scene_test {

using R = kit::Cpu;

inline constexpr u32 kStack = 0x88200000;
inline constexpr u32 kVertices = 0x88400000;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

inline u32 fbits(float f) { return std::bit_cast<u32>(f); }

class SceneFixture : public harness::GuestTest {
 protected:
  u32 next_ = 0x88300000;

  SceneFixture() {
    set32(R::sp, kStack);
    set32(R::ra, 0x88001234);
    poke32(gen::kVertexArrayPointer, kVertices);
  }

  u32 place(std::initializer_list<u32> words) {
    const u32 at = next_;
    write_words(at, words);
    next_ += 4 * static_cast<u32>(words.size()) + 16;
    return at;
  }
  // A record of `head` words followed by `tail` words.
  u32 place_with(std::initializer_list<u32> head, std::initializer_list<u32> tail) {
    const u32 at = place(head);
    next_ = at + 4 * static_cast<u32>(head.size());
    for (const u32 w : tail) poke32(next_, w), next_ += 4;
    next_ += 16;
    return at;
  }
  u32 group(u32 first, u32 second, u32 a = 0, u32 b = 0, u32 c = 0, u32 kind = 0) {
    return place({kind, a, b, c, first, second});
  }
  u32 leaf_list(std::initializer_list<u32> entries) {
    return place_with({2, static_cast<u32>(entries.size())}, entries);
  }
  // A leaf node: kind 1, group_kind, anchor, face_count, the faces.
  u32 leaf(u32 group_kind, u32 anchor, std::initializer_list<u32> faces) {
    return place_with({1, group_kind, anchor, static_cast<u32>(faces.size())}, faces);
  }
  u32 face(s32 count, std::initializer_list<u32> primitives) {
    return place_with({0, 0, 0, 0, static_cast<u32>(count)}, primitives);
  }
  // A primitive of `kind` whose words +4 to +28 are 100 + the word's index (indices, resolvable).
  u32 primitive(u32 kind) { return place({kind, 101, 102, 103, 104, 105, 106, 107, 0, 0, 0, 0}); }
  // A primitive with its edge-flag word and corners in the layout of its kind, slots 0x5107.
  u32 primitive(u32 kind, u32 flags, u32 c0, u32 c1, u32 c2, u32 c3) {
    if (kind == 0) return place({0, 0, 0, flags, c0, c1, c2, c3, 0x5107, 0x5107, 0x5107, 0x5107});
    return place({kind, 0, flags, c0, c1, c2, c3, 0x5107, 0x5107, 0x5107, 0x5107});
  }
  static constexpr u32 slot(u32 prim_kind, u32 side) { return (prim_kind == 0 ? 32 : 28) + 4 * side; }
  static constexpr u32 vertex(u32 index) { return kVertices + 12 * index; }
};

}  // namespace vt::scene_test
