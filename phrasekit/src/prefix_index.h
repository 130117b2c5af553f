// Fast lookups of table keys at the start of a text, and the boundary rule
// that a match must satisfy at its end.
//
// A `PrefixIndex` groups the keys of one table by their first byte, in table
// order, so that a caller compares only the keys that start with the text's
// first byte, and keeps each key's first eight bytes as one word, so that
// most comparisons are a single masked compare. A `PrefixIndexSet` finds
// the longest key of each of several tables in one pass; it answers exactly
// what a plain walk over each table answers (see `Lexer::map_prefix` and
// `Lexer::list_match`, which the tests compare against the index):
//
//   table 0 {"ab", "abc", "a"}:  longest("abc d")[0] == Hit{1, 3}
//                                longest("ab-c")[0]  == Hit{0, 2}
//                                longest("abcd")[0]  == nothing (no boundary after)
//
// An index is immutable once built and safe for concurrent use by multiple
// threads. It refers to the keys' bytes, which must outlive it (the
// ontology's keys are constants of the program).
#ifndef BIDSIFT_PHRASEKIT_PREFIX_INDEX_H_
#define BIDSIFT_PHRASEKIT_PREFIX_INDEX_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "textservices/unicode.h"

namespace phrasekit {

// Whether `rest` starts with a ":" or ";" that ends a word: one followed by
// white space or by nothing («màu: đỏ», «size:»). Between two letters or
// digits («8:41», «a:b») it belongs to the word.
inline bool is_closing_colon(std::string_view rest) {
  return !rest.empty() && (rest[0] == ':' || rest[0] == ';') &&
         (rest.size() == 1 || textservices::white_space_length(rest.substr(1)) != 0);
}

// Whether a match may end where `rest` begins: `rest` is empty or starts with
// white space, one of ! ) , - . / ?, or a ":" or ";" that ends a word (see
// `is_closing_colon`). Letters, digits and all other punctuation ("(" and
// "&" included) do not end a match.
inline bool is_boundary(std::string_view rest) {
  if (rest.empty()) return true;
  // All the ASCII boundary characters lie below 64: one bit each.
  constexpr std::uint64_t kAscii = (std::uint64_t{0x1F} << '\t') | (std::uint64_t{1} << ' ') |
                                   (std::uint64_t{1} << '!') | (std::uint64_t{1} << ')') |
                                   (std::uint64_t{0xF} << ',') | (std::uint64_t{1} << '?');
  const unsigned char c = static_cast<unsigned char>(rest[0]);
  if (c < 64) return ((kAscii >> c) & 1) || is_closing_colon(rest);
  if (c < 0x80) return false;
  return textservices::non_ascii_white_space_length(rest) != 0;
}

class PrefixIndex {
 public:
  // One key: its bytes and its position in the table.
  struct Key {
    std::uint64_t head;  // the first (up to) eight bytes, zero-padded
    std::uint64_t mask;  // 0xFF over the bytes that `head` holds
    const char* data;
    std::uint32_t size;
    std::uint32_t entry;

    std::string_view text() const { return {data, size}; }
    // Whether `rest`, whose first eight bytes (zero-padded) are `rest_head`,
    // starts with this key. The padding is zero and the size test comes
    // next, so a key longer than `rest` never passes on the padding.
    bool starts(std::string_view rest, std::uint64_t rest_head) const {
      if ((rest_head & mask) != head || size > rest.size()) return false;
      return size <= 8 || std::memcmp(data + 8, rest.data() + 8, size - 8) == 0;
    }
  };

  // A key found at the start of a text: its table position and byte length.
  struct Hit {
    std::size_t entry;
    std::size_t length;
    bool operator==(const Hit&) const = default;
  };

  // An index with no keys: every lookup finds nothing.
  PrefixIndex() = default;
  // Indexes `keys` (their positions are the entries reported). Throws
  // std::invalid_argument on an empty key or on more than 65535 keys.
  explicit PrefixIndex(std::span<const std::string_view> keys);

  // The keys whose first byte is `byte`, in table order.
  std::span<const Key> starting_with(unsigned char byte) const {
    const Bucket b = buckets_[byte];
    return {keys_.data() + b.begin, keys_.data() + b.end};
  }
  // Whether some key starts with `byte`.
  bool any_starting_with(unsigned char byte) const {
    return buckets_[byte].begin != buckets_[byte].end;
  }
  // The first eight bytes of `text`, zero-padded, as `Key::starts` wants.
  static std::uint64_t head_of(std::string_view text) {
    std::uint64_t head = 0;
    if (text.size() >= 8) {
      std::memcpy(&head, text.data(), 8);
    } else {
      std::memcpy(&head, text.data(), text.size());
    }
    return head;
  }

 private:
  struct Bucket {
    std::uint16_t begin = 0;
    std::uint16_t end = 0;
  };
  std::array<Bucket, 256> buckets_{};
  std::vector<Key> keys_;
};

// The keys of several tables (at most 16) in one index, so that a single
// pass finds every table's longest key that ends at a boundary (of keys of
// equal length, the first in the table). The keys are held in a byte trie
// laid out as a double array, so that the pass reads each byte of the text
// once and follows it in one table lookup, and stops at the first byte that
// no key continues with; at the end of each key on the way it checks the
// boundary and notes the hit, so that a longer key found later replaces a
// shorter one of its table. A pass is therefore as long as the longest key
// at most. Immutable once built and safe for concurrent use; it keeps no
// reference to the keys.
class PrefixIndexSet {
 public:
  static constexpr std::size_t kMaxTables = 16;
  // The most keys that are prefixes of one key (itself included).
  static constexpr std::size_t kMaxNested = 32;

 private:
  // The keys that end in one state: their tables, and per table the entry.
  struct Ends {
    std::uint32_t tables = 0;  // bit t: a key of table t
    std::array<std::uint16_t, kMaxTables> entry{};
  };

 public:
  // Each table's longest key at one position of a text (that ends at a
  // boundary, unless the table's keys count anywhere).
  class Hits {
   public:
    // Table `table`'s hit (`table` < kMaxTables), or nothing.
    std::optional<PrefixIndex::Hit> operator[](std::size_t table) const {
      if (((found_ >> table) & 1) == 0) return std::nullopt;
      return at(table);
    }
    bool any() const { return found_ != 0; }
    // Bit t set: table t has a hit.
    std::uint32_t found() const { return found_; }
    // Table `table`'s hit, which it must have.
    PrefixIndex::Hit at(std::size_t table) const {
      const Stop& stop = last_with(table);
      return {stop.ends->entry[table], stop.length};
    }
    std::size_t entry(std::size_t table) const { return at(table).entry; }
    std::size_t length(std::size_t table) const { return at(table).length; }

   private:
    friend class PrefixIndexSet;
    // A state passed where keys end that count there, their length and
    // their tables.
    struct Stop {
      const Ends* ends;
      std::size_t length;
      std::uint32_t tables;
    };
    // The longest stop with a key of `table`, which some stop has.
    const Stop& last_with(std::size_t table) const {
      std::size_t i = stops_;
      while (((stop_[--i].tables >> table) & 1) == 0) {
      }
      return stop_[i];
    }
    std::uint32_t found_ = 0;  // bit t: table t has a hit
    std::uint32_t stops_ = 0;
    std::array<Stop, kMaxNested> stop_;  // the first `stops_`, shortest first
  };

  // A set of no tables: every lookup finds nothing.
  PrefixIndexSet();
  // Indexes the tables, numbered by their position in `tables`. The keys of
  // the tables in `unbounded` (bit t: table t) count wherever they end, not
  // only at a boundary. Throws std::invalid_argument on an empty key, on
  // more than 16 tables, on more than 65535 keys in all or in one table, or
  // on a key with more than `kMaxNested` keys that are prefixes of it.
  explicit PrefixIndexSet(std::span<const std::vector<std::string_view>> tables,
                          std::uint32_t unbounded = 0);

  Hits longest(std::string_view rest) const { return walk<false>(rest); }
  // The same for a `rest` that a NUL byte follows (`rest.data()[rest.size()]`
  // is readable and 0): no key holds that byte, so the walk stops at it
  // without counting the bytes it reads.
  Hits longest_before_nul(std::string_view rest) const {
    return nul_in_keys_ ? walk<false>(rest) : walk<true>(rest);
  }

  // Whether some key of some table starts with `byte`.
  bool any_starting_with(unsigned char byte) const {
    return cells_[cells_[0].base + byte].check == cells_[0].base;
  }

 private:
  // `longest`; with `kNulEnded` the walk ends at the NUL byte after `rest`.
  template <bool kNulEnded>
  Hits walk(std::string_view rest) const {
    Hits hits;
    const Cell* const cells = cells_.data();
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(rest.data());
    const unsigned char* const end = begin + rest.size();
    std::uint32_t base = cells[0].base;
    for (const unsigned char* p = begin; kNulEnded || p != end; ++p) {
      const std::uint32_t next = base + *p;
      if (cells[next].check != base) break;
      base = cells[next].base;
      if ((base & kEnds) != 0) [[unlikely]] {
        base &= ~kEnds;
        const std::string_view after(reinterpret_cast<const char*>(p + 1),
                                     static_cast<std::size_t>(end - p - 1));
        const Ends& ends = ends_[ends_at_[next]];
        const std::uint32_t tables = is_boundary(after) ? ends.tables : ends.tables & unbounded_;
        if (tables != 0) {
          hits.found_ |= tables;
          hits.stop_[hits.stops_++] = {&ends, static_cast<std::size_t>(p + 1 - begin), tables};
        }
      }
    }
    return hits;
  }

  // One state of the trie: the text read from the root to it. Each state
  // with children has a base of its own; its child on byte c is the cell at
  // `base + c` whose `check` is that base. A free cell's `check` is
  // `kFree`, and a state without children has base 0, which no state with
  // children has, so that no byte leads on from it.
  struct Cell {
    std::uint32_t check = kFree;
    std::uint32_t base = 0;  // with `kEnds` set when keys end here
  };
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;
  static constexpr std::uint32_t kEnds = 0x80000000;

  // Cell 0 is the root. There are at least 256 cells past the largest
  // `base`, so that every `base + c` is a cell.
  std::vector<Cell> cells_;
  // By state where keys end: their position in `ends_`.
  std::vector<std::uint32_t> ends_at_;
  std::vector<Ends> ends_;
  std::uint32_t unbounded_ = 0;
  bool nul_in_keys_ = false;  // some key holds a NUL byte
};

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_PREFIX_INDEX_H_
