#include "phrasekit/src/prefix_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "textservices/unicode.h"

namespace phrasekit {

PrefixIndex::PrefixIndex(std::span<const std::string_view> keys) {
  if (keys.size() > 0xFFFF) throw std::invalid_argument("PrefixIndex: too many keys");
  keys_.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view k = keys[i];
    if (k.empty()) throw std::invalid_argument("PrefixIndex: empty key");
    Key key{};
    key.head = head_of(k);
    const std::size_t n = std::min<std::size_t>(k.size(), 8);
    std::memset(&key.mask, 0xFF, n);
    key.data = k.data();
    key.size = static_cast<std::uint32_t>(k.size());
    key.entry = static_cast<std::uint32_t>(i);
    keys_.push_back(key);
  }
  // By first byte; stable, so that each bucket keeps the table order.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
    return static_cast<unsigned char>(a.data[0]) < static_cast<unsigned char>(b.data[0]);
  });
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    Bucket& b = buckets_[static_cast<unsigned char>(keys_[i].data[0])];
    if (b.begin == b.end) b.begin = static_cast<std::uint16_t>(i);
    b.end = static_cast<std::uint16_t>(i + 1);
  }
}

PrefixIndexSet::PrefixIndexSet() : cells_(256) {}

namespace {

// A key of a `PrefixIndexSet` as the trie is built from it.
struct TrieKey {
  std::uint64_t head;  // the first eight bytes, zero-padded, the first highest
  std::string_view text;
  std::uint16_t table, entry;
};

// The first eight bytes of `text`, zero-padded, the first highest.
std::uint64_t head_of_text(std::string_view text) {
  std::uint64_t head = 0;
  for (std::size_t b = 0; b < 8; ++b) {
    head = head << 8 | (b < text.size() ? static_cast<unsigned char>(text[b]) : 0u);
  }
  return head;
}

// All keys of `tables` in byte order, keys of one text in table and entry
// order: the keys below one state of the trie are then one run of them,
// those that end there first. Sets `nul_in_keys` when some key holds a NUL.
std::vector<TrieKey> sorted_keys(std::span<const std::vector<std::string_view>> tables,
                                 bool& nul_in_keys) {
  std::vector<TrieKey> keys;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (tables[t].size() > 0xFFFF) throw std::invalid_argument("PrefixIndexSet: table too large");
    for (std::size_t e = 0; e < tables[t].size(); ++e) {
      const std::string_view text = tables[t][e];
      if (text.empty()) throw std::invalid_argument("PrefixIndexSet: empty key");
      if (text.find('\0') != std::string_view::npos) nul_in_keys = true;
      keys.push_back(TrieKey{head_of_text(text), text, static_cast<std::uint16_t>(t),
                             static_cast<std::uint16_t>(e)});
    }
  }
  if (keys.size() > 0xFFFF) throw std::invalid_argument("PrefixIndexSet: too many keys");
  // The heads order the keys as their texts do, but for the texts that the
  // padding makes alike, which the texts then order. Stable: the keys were
  // added in table and entry order.
  std::stable_sort(keys.begin(), keys.end(), [](const TrieKey& a, const TrieKey& b) {
    return a.head != b.head ? a.head < b.head : a.text < b.text;
  });
  return keys;
}

// The keys from `k` on (before `end`) that end at `depth`, one per table (a
// key that its table holds twice is found as its first entry), gathered into
// `ends`. Returns the first key past them.
template <class Ends>
std::size_t gather_ends(const std::vector<TrieKey>& keys, std::size_t k, std::size_t end,
                        std::size_t depth, Ends& ends) {
  for (; k < end && keys[k].text.size() == depth; ++k) {
    const std::uint32_t bit = std::uint32_t{1} << keys[k].table;
    if ((ends.tables & bit) != 0) continue;
    ends.tables |= bit;
    ends.entry[keys[k].table] = keys[k].entry;
  }
  return k;
}

// The children of a state at `depth` whose keys run from `k` to `end`: each
// with its byte and its first key.
void gather_children(const std::vector<TrieKey>& keys, std::size_t k, std::size_t end,
                     std::size_t depth,
                     std::vector<std::pair<unsigned char, std::size_t>>& children) {
  children.clear();
  for (; k < end; ++k) {
    const unsigned char c = static_cast<unsigned char>(keys[k].text[depth]);
    if (children.empty() || children.back().first != c) children.emplace_back(c, k);
  }
}

// The cells of the trie as they are taken: which are free and which bases
// states hold. Each base serves one state, so that a cell's `check`, the base
// of its parent, names the parent.
template <class Cell>
class CellPlacement {
 public:
  // Room for `bytes` key bytes (a state per key byte at most, and the cells
  // mostly filled), the root's 256 cells in place.
  CellPlacement(std::vector<Cell>& cells, std::size_t bytes) : cells_(cells) {
    cells_.reserve(bytes + bytes / 2 + 512);
    cells_.assign(256, Cell{});
    next_free_.resize(cells_.size() + 1);
    next_free_.reserve(cells_.capacity() + 1);
    for (std::size_t i = 0; i < next_free_.size(); ++i) {
      next_free_[i] = static_cast<std::uint32_t>(i);
    }
    next_free_[0] = 1;  // the root's
    base_taken_.resize(cells_.capacity());
  }

  // The lowest base (>= 1) that no other state has and where the cells of
  // all `children` are free, now taken.
  std::size_t take_base(const std::vector<std::pair<unsigned char, std::size_t>>& children) {
    const std::size_t lowest = children.front().first;
    std::size_t base = first_free(lowest + 1) - lowest;
    while (!base_free(base) || !all_free(base, children)) {
      base = first_free(base + lowest + 1) - lowest;
    }
    if (base_taken_.size() <= base) base_taken_.resize(2 * base);
    base_taken_[base] = 1;
    return base;
  }

  // Takes `cell` for a child of the state with base `parent_base`, keeping
  // 256 cells past it.
  void take(std::size_t cell, std::uint32_t parent_base) {
    if (cell + 256 >= cells_.size()) {
      const std::size_t size = cell + 257;
      cells_.resize(size);
      for (std::size_t i = next_free_.size(); i <= size; ++i) {
        next_free_.push_back(static_cast<std::uint32_t>(i));
      }
    }
    cells_[cell].check = parent_base;
    next_free_[cell] = static_cast<std::uint32_t>(cell + 1);
  }

 private:
  // The first free cell from `i` on (every cell past the end is free); the
  // links followed are shortened to lead there.
  std::size_t first_free(std::size_t i) {
    std::size_t f = i;
    while (next_free_[f] != f) f = next_free_[f];
    while (next_free_[i] != f) i = std::exchange(next_free_[i], static_cast<std::uint32_t>(f));
    return f;
  }

  bool base_free(std::size_t b) const { return b >= base_taken_.size() || base_taken_[b] == 0; }

  bool all_free(std::size_t base,
                const std::vector<std::pair<unsigned char, std::size_t>>& children) {
    return std::all_of(children.begin(), children.end(), [&](const auto& child) {
      return first_free(base + child.first) == base + child.first;
    });
  }

  std::vector<Cell>& cells_;
  // `next_free_[i]` leads to the first free cell from i on.
  std::vector<std::uint32_t> next_free_;
  std::vector<std::uint8_t> base_taken_;
};

}  // namespace

PrefixIndexSet::PrefixIndexSet(std::span<const std::vector<std::string_view>> tables,
                               std::uint32_t unbounded)
    : unbounded_(unbounded) {
  if (tables.size() > kMaxTables) throw std::invalid_argument("PrefixIndexSet: too many tables");
  const std::vector<TrieKey> keys = sorted_keys(tables, nul_in_keys_);
  std::size_t bytes = 0;
  for (const TrieKey& k : keys) bytes += k.text.size();
  CellPlacement<Cell> placement(cells_, bytes);

  // Each state with the run of keys below it, its depth and how many keys
  // end on the way to it; a state places its children at the lowest base
  // (>= 1) that no other state has and where all their cells are free.
  struct Pending {
    std::uint32_t state;
    std::size_t begin, end, depth, nested;
  };
  std::vector<Pending> pending = {{0, 0, keys.size(), 0, 0}};
  std::vector<std::pair<unsigned char, std::size_t>> children;  // byte, first key
  while (!pending.empty()) {
    Pending p = pending.back();
    pending.pop_back();
    std::size_t k = p.begin;
    if (k < p.end && keys[k].text.size() == p.depth) {
      if (++p.nested > kMaxNested) {
        throw std::invalid_argument("PrefixIndexSet: too many keys are prefixes of one");
      }
      Ends ends;
      k = gather_ends(keys, k, p.end, p.depth, ends);
      if (ends_at_.size() <= p.state) ends_at_.resize(p.state + 1);
      ends_at_[p.state] = static_cast<std::uint32_t>(ends_.size());
      ends_.push_back(ends);
      cells_[p.state].base |= kEnds;
    }
    if (k == p.end) continue;
    gather_children(keys, k, p.end, p.depth, children);
    const std::size_t base = placement.take_base(children);
    cells_[p.state].base |= static_cast<std::uint32_t>(base);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const std::size_t cell = base + children[i].first;
      placement.take(cell, static_cast<std::uint32_t>(base));
      const std::size_t end = i + 1 < children.size() ? children[i + 1].second : p.end;
      pending.push_back(
          {static_cast<std::uint32_t>(cell), children[i].second, end, p.depth + 1, p.nested});
    }
  }
}

}  // namespace phrasekit
