// A packer of the boot ROM's packed program format: the inverse of the boot ROM's unpacker. It codes each word through the fields that its opcode's flag words name, builds one
// Huffman tree per field from the section's symbols, and writes the stream and a boot ROM image
// (flag tables and stream at their offsets). It also reports what the unpacker leaves in its work
// area (both recency lists and the tree addresses of the last non-empty section).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <queue>
#include <stdexcept>
#include <vector>

#include "runtime/context.h"
#include "tests/synthetic/bit_writer.h"

namespace vt::synthetic {

// Offsets in the boot ROM image.
inline constexpr u32 kSpecialFlagOffset = 0xe48;
inline constexpr u32 kRegimmFlagOffset = 0xec8;
inline constexpr u32 kCopFlagOffset = 0xf08;
inline constexpr u32 kOpFlagOffset = 0xf48;
inline constexpr u32 kStreamOffset = 0xfd0;
inline constexpr u32 kRomBase = 0xbfc00000;
inline constexpr int kTrees = 24;

struct FlagTables {
  std::array<u16, 64> special{};
  std::array<u16, 32> regimm{};
  std::array<u16, 32> cop{};
  std::array<u16, 64> op{};
};

// The opcodes whose flag words stand for the whole words 0x03e00008 and 0.
inline constexpr u32 kJrRaOp = 0x3d;
inline constexpr u32 kZeroOp = 0x3e;

// Tables that reach every form of the word decoder: fixed forms, raw fields, both lists, plain
// values, the jump target, all three immediate classes, the low-field OR and both whole words.
inline FlagTables test_flag_tables() {
  FlagTables t;
  t.op.fill(0);  // 26 raw bits
  t.op[0x02] = t.op[0x03] = 0x0100;  // j, jal: the target
  t.op[0x04] = t.op[0x05] = 0x0001 | 0x0004 | 0x0800;  // beq, bne
  t.op[0x06] = t.op[0x07] = 0x0002 | 0x0400 | 0x1000;  // blez, bgtz: rs plain, low ORed
  t.op[0x08] = t.op[0x09] = 0x0001 | 0x0004 | 0x0400;  // addi, addiu
  t.op[0x0a] = 0x0002 | 0x0008 | 0x0c00;  // slti: all plain
  t.op[0x0c] = t.op[0x0d] = 0x0201 | 0x0004 | 0x0c00;  // andi, ori: rs from list B
  t.op[0x0f] = 0x0004 | 0x0800;  // lui (rs not coded)
  t.op[0x10] = t.op[0x11] = t.op[0x12] = 0xffff;  // coprocessors
  for (const u32 op : {0x20u, 0x21u, 0x23u, 0x24u, 0x25u, 0x28u, 0x29u, 0x2bu, 0x31u, 0x39u}) {
    t.op[op] = 0x0201 | 0x0004 | 0x0c00;  // loads and stores
  }
  t.op[0x37] = t.op[0x3f] = 0x0201 | 0x0004 | 0x0c00 | 0x1000;  // ld, sd
  t.op[kJrRaOp] = 0x4000;
  t.op[kZeroOp] = 0x2000;

  t.special.fill(0);  // 20 raw bits
  t.special[0x00] = t.special[0x02] = t.special[0x03] = 0x0004 | 0x0010 | 0x0040;  // shifts: sa tree 6
  t.special[0x04] = t.special[0x06] = 0x0001 | 0x0004 | 0x0010;
  t.special[0x08] = 0x0001;  // jr
  t.special[0x09] = 0x0001 | 0x0020;  // jalr: rd plain
  t.special[0x10] = t.special[0x12] = 0x0010;  // mfhi, mflo
  t.special[0x18] = t.special[0x19] = 0x0201 | 0x0004;  // mult, multu
  for (const u32 f : {0x21u, 0x23u, 0x24u, 0x25u, 0x2au, 0x2bu}) t.special[f] = 0x0001 | 0x0004 | 0x0010;
  t.special[0x26] = 0x0002 | 0x0008 | 0x0020 | 0x0080;  // xor: all plain, sa from tree 8
  t.special[0x27] = 0x0201 | 0x0008 | 0x0010;

  t.regimm.fill(0);  // fixed form
  t.regimm[0x01] = 0x0001 | 0x0400;
  t.regimm[0x11] = 0x0002 | 0x0800;

  t.cop.fill(0xffff);  // 21 raw bits
  t.cop[0x00] = t.cop[0x04] = 0x0008 | 0x0020;  // mfc, mtc
  t.cop[0x02] = t.cop[0x06] = 0;  // cfc, ctc: fixed form
  t.cop[0x08] = 0x0c00;  // branch on condition
  return t;
}

// Tables under which every 32-bit word is codable, as a program image of data needs: no opcode
// stands for a whole word, and each major opcode codes its 26 low bits raw except kListedOp,
// whose words code rs through list B, rt through list A and their low half as an immediate, so
// that unpacking an image moves both recency lists. It is the opcode of the single-precision
// constants from 1.0 to 2.0 (0x3f800000 on), of which an image of data holds a few: the
// unpacking takes about as long as with raw words alone.
inline constexpr u32 kListedOp = 0x3f800000u >> 26;
inline FlagTables data_flag_tables() {
  FlagTables t;
  t.op[kListedOp] = 0x0201 | 0x0004 | 0x0400;
  return t;
}

// True when the tables give the marker opcodes their whole words.
inline bool has_markers(const FlagTables& t) { return t.op[kJrRaOp] == 0x4000 && t.op[kZeroOp] == 0x2000; }

// ---- Word forms ------------------------------------------------------------------------------

// One coded item of a word, in decoding order: a tree symbol, or raw stream bits.
struct Item {
  bool raw;
  int tree;  // for a symbol
  u32 value;
  int bits;  // for raw bits
};

struct Lists {
  std::array<u8, 32> a;
  std::array<u8, 32> b;
  void reset() {
    for (int i = 0; i < 32; ++i) a[i] = b[i] = static_cast<u8>(31 - i);
  }
};

// The rank of `value` in `list`, which then moves to the end.
inline u32 take_rank(std::array<u8, 32>& list, u32 value) {
  const auto at = std::find(list.begin(), list.end(), static_cast<u8>(value));
  const u32 rank = static_cast<u32>(at - list.begin());
  std::rotate(at, at + 1, list.end());
  return rank;
}

// How a word is coded: the flag word of its field steps and the bits that the form codes.
struct Form {
  u32 flags = 0;  // flags of the field steps (0 when none)
  u32 covered = 0;  // bits of the word that the form codes
};

inline u32 field_bits(u32 flags) {
  u32 mask = 0;
  if (flags & 0x000c) mask |= 0x1f << 16;
  if (flags & 0x0003) mask |= 0x1f << 21;
  if (flags & 0x0030) mask |= 0x1f << 11;
  if (flags & 0x00c0) mask |= 0x1f << 6;
  if (flags & 0x0100) mask |= 0x03ffffff;
  if (flags & 0x0c00) mask |= 0xffff;
  return mask;
}

// The form of word `w`, and the items of its opcode part when `items` is given.
inline Form form_of(const FlagTables& t, u32 w, std::vector<Item>* items) {
  Form form;
  auto sym = [&](int tree, u32 value) {
    if (items != nullptr) items->push_back({false, tree, value, 0});
  };
  auto raw = [&](int bits, u32 value) {
    if (items != nullptr) items->push_back({true, 0, value, bits});
  };
  const u32 op = w >> 26;
  const u32 rs = (w >> 21) & 31;
  const u32 rt = (w >> 16) & 31;
  if ((w == 0 || w == 0x03e00008) && has_markers(t)) {
    sym(0, w == 0 ? kZeroOp : kJrRaOp);
    form.covered = 0xffffffff;
    return form;
  }
  sym(0, op);
  form.covered = 0xfc000000;
  if (op == 0) {
    const u32 funct = w & 0x3f;
    sym(1, funct);
    form.covered |= 0x3f;
    form.flags = t.special[funct];
    if (form.flags == 0) {
      raw(20, (w >> 6) & 0xfffff);
      form.covered |= 0x03ffffc0;
    }
  } else if (op == 1) {
    sym(2, rt);
    form.covered |= 0x1f << 16;
    form.flags = t.regimm[rt];
    if (form.flags == 0) {
      sym(21, rs);
      sym(9, (w >> 8) & 0xff);
      sym(10, w & 0xff);
      form.covered |= 0x03e0ffff;
    }
  } else if (t.op[op] == 0xffff) {
    sym(22, rs);
    form.covered |= 0x1f << 21;
    form.flags = t.cop[rs];
    if (form.flags == 0) {
      sym(21, rt);
      sym(9, (w >> 8) & 0xff);
      sym(10, w & 0xff);
      form.covered |= 0x001fffff;
    } else if (form.flags == 0x0c00) {
      sym(23, rt);
      form.covered |= 0x001fffff;
      if (rt >= 4) {
        sym(9, (w >> 8) & 0xff);
        sym(10, w & 0xff);
        form.flags = 0;
      }
    } else if (form.flags == 0xffff) {
      raw(21, w & 0x1fffff);
      form.covered |= 0x001fffff;
      form.flags = 0;
    }
  } else {
    form.flags = t.op[op];
    if (form.flags == 0) {
      raw(26, w & 0x03ffffff);
      form.covered |= 0x03ffffff;
    }
  }
  form.covered |= field_bits(form.flags);
  return form;
}

// The word with the bits that its form does not code cleared; under tables with markers, words of
// the two marker opcodes are moved to opcode 0x3f.
inline u32 canonical(const FlagTables& t, u32 w) {
  const u32 op = w >> 26;
  if ((op == kJrRaOp || op == kZeroOp) && has_markers(t)) w = (w & 0x03ffffff) | (0x3fu << 26);
  return w & form_of(t, w, nullptr).covered;
}

// All items of one word, the field steps included, with the lists updated as the unpacker does.
inline std::vector<Item> encode_word(const FlagTables& t, u32 w, Lists& lists) {
  std::vector<Item> items;
  const Form form = form_of(t, w, &items);
  const u32 f = form.flags;
  auto sym = [&](int tree, u32 value) { items.push_back({false, tree, value, 0}); };
  const u32 rs = (w >> 21) & 31;
  const u32 rt = (w >> 16) & 31;
  const u32 rd = (w >> 11) & 31;
  const u32 sa = (w >> 6) & 31;
  if (f & 0x0004) {
    sym(4, take_rank(lists.a, rt));
  } else if (f & 0x0008) {
    sym(8, rt);
  }
  if (f & 0x0001) {
    if (f & 0x0200) {
      sym(7, take_rank(lists.b, rs));
    } else {
      sym(3, take_rank(lists.a, rs));
    }
  } else if (f & 0x0002) {
    sym(8, rs);
  }
  if (f & 0x0010) {
    sym(5, take_rank(lists.a, rd));
  } else if (f & 0x0020) {
    sym(8, rd);
  }
  if (f & 0x0040) {
    sym(6, sa);
  } else if (f & 0x0080) {
    sym(8, sa);
  }
  if (f & 0x0100) {
    sym(11, (w >> 20) & 0x3f);
    sym(12, (w >> 14) & 0x3f);
    sym(13, (w >> 7) & 0x7f);
    sym(14, w & 0x7f);
  }
  // With the low-field OR, the class's low byte keeps the high nibble and tree 8 the low one.
  const u32 low_or = (f & 0x1000) ? (w & 0x0f) : 0;
  const u32 klass = f & 0x0c00;
  if (klass != 0) {
    const int high = klass == 0x0400 ? 15 : klass == 0x0800 ? 17 : 19;
    sym(high, (w >> 8) & 0xff);
    sym(high + 1, (w & 0xff) & ~low_or);
  }
  if (f & 0x1000) sym(8, low_or);
  return items;
}

// ---- Coding trees ----------------------------------------------------------------------------

struct Tree {
  std::vector<u8> bytes;
  std::array<std::vector<bool>, 256> codes;  // the stream bits from the root, in order
};

// A Huffman tree over the symbols' counts (one leaf of symbol 0 when there are none). Stored as
// the walk reads it: a leaf is 0x00 and the symbol; an internal node is the size of its first
// child (one byte, or two with bit 7 set), the first child (stream bit 1), then the second.
inline Tree build_tree(const std::array<u32, 256>& counts) {
  struct Node {
    u64 weight;
    int order;
    int symbol;  // -1 for an internal node
    std::shared_ptr<Node> first, second;
  };
  using P = std::shared_ptr<Node>;
  auto later = [](const P& x, const P& y) {
    return x->weight != y->weight ? x->weight > y->weight : x->order > y->order;
  };
  std::priority_queue<P, std::vector<P>, decltype(later)> queue(later);
  int order = 0;
  for (int s = 0; s < 256; ++s) {
    if (counts[s] != 0) queue.push(std::make_shared<Node>(Node{counts[s], order++, s, nullptr, nullptr}));
  }
  if (queue.empty()) queue.push(std::make_shared<Node>(Node{1, order++, 0, nullptr, nullptr}));
  while (queue.size() > 1) {
    P first = queue.top();
    queue.pop();
    P second = queue.top();
    queue.pop();
    queue.push(std::make_shared<Node>(Node{first->weight + second->weight, order++, -1, first, second}));
  }
  Tree tree;
  std::vector<bool> path;
  auto emit = [&](auto&& self, const P& node) -> std::vector<u8> {
    if (node->symbol >= 0) {
      tree.codes[node->symbol] = path;
      return {0x00, static_cast<u8>(node->symbol)};
    }
    path.push_back(true);
    std::vector<u8> first = self(self, node->first);
    path.back() = false;
    std::vector<u8> second = self(self, node->second);
    path.pop_back();
    std::vector<u8> out;
    const std::size_t n = first.size();
    if (n > 0x7fff) throw std::length_error("coding tree too large");
    if (n <= 0x7f) {
      out.push_back(static_cast<u8>(n));
    } else {
      out.push_back(static_cast<u8>(0x80 | (n >> 8)));
      out.push_back(static_cast<u8>(n & 0xff));
    }
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
  };
  tree.bytes = emit(emit, queue.top());
  return tree;
}

// ---- The stream ------------------------------------------------------------------------------

struct Section {
  u32 load_address;
  std::vector<u32> words;
};

struct Packed {
  std::vector<u8> stream;
  // The work area as the unpacker leaves it: the lists and the guest addresses of the trees of
  // the last non-empty section (unchanged from their reset when there is none).
  bool has_trees = false;
  Lists lists;
  std::array<u32, kTrees> tree_addresses{};
};

// The whole stream: magic, section count, then each section's header, trees and word codes.
// Every word must be canonical for the tables.
inline Packed pack(const FlagTables& t, const std::vector<Section>& sections) {
  Packed packed;
  packed.lists.reset();
  BitWriter out;
  out.put(0x7262, 16);
  out.put(sections.size(), 8);
  for (const Section& section : sections) {
    out.put(0, 8);
    out.put(4 * section.words.size(), 32);
    out.put(section.load_address, 32);
    if (section.words.empty()) continue;
    // First pass: the items of every word, the lists moving as they will in the unpacker.
    Lists lists;
    lists.reset();
    std::vector<std::vector<Item>> words;
    std::array<std::array<u32, 256>, kTrees> counts{};
    for (const u32 w : section.words) {
      if (canonical(t, w) != w) throw std::invalid_argument("word not codable with these tables");
      words.push_back(encode_word(t, w, lists));
      for (const Item& item : words.back()) {
        if (!item.raw) ++counts[item.tree][item.value];
      }
    }
    packed.has_trees = true;
    packed.lists = lists;
    // The tree block, each tree byte-aligned behind its 16-bit length.
    std::array<Tree, kTrees> trees;
    for (int k = 0; k < kTrees; ++k) {
      trees[k] = build_tree(counts[k]);
      out.align();
      out.put(trees[k].bytes.size(), 16);
      packed.tree_addresses[k] = kRomBase + kStreamOffset + static_cast<u32>(out.byte_size());
      out.bytes(trees[k].bytes);
    }
    // The word codes.
    for (const std::vector<Item>& items : words) {
      for (const Item& item : items) {
        if (item.raw) {
          out.put(item.value, item.bits);
        } else {
          for (const bool b : trees[item.tree].codes[item.value]) out.bit(b);
        }
      }
    }
  }
  packed.stream = out.data();
  return packed;
}

// A boot ROM image: zero code, the flag tables and the stream at their offsets, and 16 bytes of
// padding so that the reader's look-ahead stays inside the image.
inline std::vector<u8> boot_rom_image(const FlagTables& t, const std::vector<u8>& stream) {
  std::vector<u8> rom(kStreamOffset + stream.size() + 16, 0);
  rom.resize((rom.size() + 3) & ~std::size_t{3}, 0);
  auto put_table = [&](u32 offset, const auto& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      rom[offset + 2 * i] = static_cast<u8>(table[i]);
      rom[offset + 2 * i + 1] = static_cast<u8>(table[i] >> 8);
    }
  };
  put_table(kSpecialFlagOffset, t.special);
  put_table(kRegimmFlagOffset, t.regimm);
  put_table(kCopFlagOffset, t.cop);
  put_table(kOpFlagOffset, t.op);
  std::copy(stream.begin(), stream.end(), rom.begin() + kStreamOffset);
  return rom;
}

}  // namespace vt::synthetic
