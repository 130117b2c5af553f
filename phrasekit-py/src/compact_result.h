// The result of one routed parse in a compact, immutable form: every item
// is one variable-length record in a few large blocks of bytes, written
// once as the pipeline hands the item over and never changed again.
//
// A record holds only what its item has: a flags word says which fields are
// present, numbers that are whole and small are stored as a few bytes
// (others as the eight bytes of the double), texts as their length and
// bytes, lists as their count and texts. The item's index is its position
// (1-based) and is stored only when it is another number (a table row's own
// number). An item of «1 1 1 …» takes three bytes, a
// typical query item a few dozen; records stay where they were written, so
// a reader may keep a pointer to one for as long as the result lives.
//
//   CompactResultBuilder b(false);
//   b.add(ItemFields{.chunks = "polo shirt", .qty = 200, .uom = "pcs"});
//   CompactResult r = std::move(b).finish();
//   for (CompactResult::Cursor c = r.begin(); !c.done(); c.next())
//     CompactItem(c.record()).chunks() == "polo shirt";
//
// Plain C++: no Python. A finished result is immutable and may be read from
// any number of threads.
#ifndef BIDSIFT_PY_COMPACT_RESULT_H_
#define BIDSIFT_PY_COMPACT_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "phrasekit-py/src/records.h"
#include "tenderkit/src/trade_terms.h"
#include "textservices/text_list.h"

namespace bidsift {

// The item fields in declaration order (the order of ParsedItemRecord, with
// `index` last: stored only when it is not the item's position).
enum class ItemField : uint8_t {
  chunks,
  qty,
  qty_max,
  uom,
  colors,
  sizes,
  materials,
  genders,
  specs,
  standards,
  ambiguous,
  price,
  currency,
  origin,
  dims,
  index,
};
inline constexpr int kStoredItemFields = 16;

// An item's dimensions as the writer reads them: the strings of a record,
// or the text list of the RFQ pipeline. Refers to them; nothing owned.
class DimsView {
 public:
  class Iterator {
   public:
    Iterator(const DimsView* view, std::size_t i) : view_(view), i_(i) {}
    std::string_view operator*() const { return (*view_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    const DimsView* view_;
    std::size_t i_;
  };
  DimsView() = default;
  DimsView(const std::vector<std::string>& strings)  // NOLINT: a view of either kind
      : strings_(strings.data()), size_(strings.size()) {}
  DimsView(const textservices::TextList& list)  // NOLINT: a view of either kind
      : list_(&list), size_(list.size()) {}
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](std::size_t i) const {
    return list_ != nullptr ? (*list_)[i] : std::string_view(strings_[i]);
  }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size_); }

 private:
  const std::string* strings_ = nullptr;
  const textservices::TextList* list_ = nullptr;
  std::size_t size_ = 0;
};

// What one item is written from: views of the pipeline's values, nothing
// owned. An empty `chunks` is stored as absent and read back as "".
struct ItemFields {
  std::string_view chunks{};
  std::optional<double> qty{};
  std::optional<double> qty_max{};
  std::optional<std::string_view> uom{};
  std::span<const std::string_view> colors{};
  std::span<const std::string_view> sizes{};
  std::span<const std::string_view> materials{};
  std::span<const std::string_view> genders{};
  std::span<const std::string_view> specs{};
  std::span<const std::string_view> standards{};
  std::span<const std::string_view> ambiguous{};
  std::optional<double> price{};
  std::optional<std::string_view> currency{};
  std::optional<std::string_view> origin{};
  DimsView dims{};
  // The item's own number when it is not its position (see ItemReads::index).
  std::optional<double> index{};
};

namespace compact_detail {
// A little-endian base-128 number at `p`; `p` is moved past it.
inline uint64_t get_varint(const uint8_t*& p) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = *p++;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
  }
}
// A text stored as its length and bytes; `p` is moved past it.
inline std::string_view get_text(const uint8_t*& p) {
  const std::size_t n = get_varint(p);
  const std::string_view s(reinterpret_cast<const char*>(p), n);
  p += n;
  return s;
}
}  // namespace compact_detail

// The texts of one stored list, read in order.
class TextListView {
 public:
  TextListView() = default;
  TextListView(const uint8_t* at, std::size_t count) : at_(at), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Each text is decoded once, when the iterator reaches it.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    iterator(const uint8_t* at, std::size_t left) : next_(at), left_(left) {
      if (left_ > 0) text_ = compact_detail::get_text(next_);
    }
    std::string_view operator*() const { return text_; }
    iterator& operator++() {
      if (--left_ > 0) text_ = compact_detail::get_text(next_);
      return *this;
    }
    bool operator==(const iterator& o) const { return left_ == o.left_; }

   private:
    const uint8_t* next_;  // the text after the current one
    std::size_t left_;
    std::string_view text_;
  };
  iterator begin() const { return iterator(at_, count_); }
  iterator end() const { return iterator(nullptr, 0); }

 private:
  const uint8_t* at_ = nullptr;
  std::size_t count_ = 0;
};

namespace compact_detail {
// The state of field `f` in a record's flags: 0 when absent.
uint32_t field_state(uint32_t flags, ItemField f);
// The value of a present field that begins at `p`; `state` is the field's
// state in the record's flags.
double read_number(const uint8_t* p, uint32_t state);
inline std::string_view read_text(const uint8_t* p) { return get_text(p); }
inline TextListView read_list(const uint8_t* p) {
  const std::size_t n = get_varint(p);
  return TextListView(p, n);
}
}  // namespace compact_detail

// The field reads of a stored item record, for a reader `Self` that knows
// the record's flags (`flags_`) and where a field begins (`find`, null when
// the item does not have it).
template <class Self>
class ItemReads {
 public:
  std::string_view chunks() const { return text(ItemField::chunks).value_or(std::string_view()); }
  std::optional<double> qty() const { return number(ItemField::qty); }
  std::optional<double> qty_max() const { return number(ItemField::qty_max); }
  std::optional<std::string_view> uom() const { return text(ItemField::uom); }
  std::optional<double> price() const { return number(ItemField::price); }
  std::optional<std::string_view> currency() const { return text(ItemField::currency); }
  std::optional<std::string_view> origin() const { return text(ItemField::origin); }
  // The item's index, given its position (1-based): its own number if it
  // has one stored, else the position.
  uint64_t index(uint64_t position) const {
    const std::optional<double> own = number(ItemField::index);
    return own ? static_cast<uint64_t>(*own) : position;
  }
  // colors .. ambiguous and dims.
  TextListView list(ItemField f) const {
    const uint8_t* p = self().find(f);
    return p == nullptr ? TextListView() : compact_detail::read_list(p);
  }
  std::optional<double> number(ItemField f) const {
    const uint8_t* p = self().find(f);
    if (p == nullptr) return std::nullopt;
    return compact_detail::read_number(p, compact_detail::field_state(self().flags_, f));
  }
  std::optional<std::string_view> text(ItemField f) const {
    const uint8_t* p = self().find(f);
    if (p == nullptr) return std::nullopt;
    return compact_detail::read_text(p);
  }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

// A reader of one stored item record that walks the record from its start
// to the field each read asks for: cheap to make, for a reader of one or
// two fields.
class CompactItem : public ItemReads<CompactItem> {
 public:
  explicit CompactItem(const uint8_t* record);

 private:
  friend class ItemReads<CompactItem>;
  const uint8_t* find(ItemField f) const;

  uint32_t flags_ = 0;
  const uint8_t* fields_ = nullptr;
};

// A reader of one stored item record that finds where every field begins
// in one walk when it is made; each read is then direct. For a reader of
// most of an item's fields.
class IndexedItem : public ItemReads<IndexedItem> {
 public:
  IndexedItem() = default;
  explicit IndexedItem(const uint8_t* record);
  // The record read, null for a reader made empty.
  const uint8_t* record() const { return record_; }

 private:
  friend class ItemReads<IndexedItem>;
  const uint8_t* find(ItemField f) const { return at_[static_cast<int>(f)]; }

  const uint8_t* record_ = nullptr;
  uint32_t flags_ = 0;
  const uint8_t* at_[kStoredItemFields] = {};
};

namespace compact_detail {
// Frees a block of records unless it was lent by the caller (see
// CompactResultBuilder).
struct BlockFree {
  bool owned = true;
  void operator()(uint8_t* p) const {
    if (owned) std::free(p);
  }
};
}  // namespace compact_detail

class CompactResult {
 public:
  CompactResult() = default;
  CompactResult(CompactResult&&) noexcept = default;
  CompactResult& operator=(CompactResult&&) noexcept = default;

  std::size_t size() const { return count_; }
  bool is_rfq() const { return is_rfq_; }
  // All absent unless set (a query's result never sets them).
  const tenderkit::RfqTradeTerms& trade_terms() const {
    return trade_terms_ ? *trade_terms_ : kNoTradeTerms;
  }
  // Bytes held by the item records.
  std::size_t record_bytes() const;

  // Walks the item records in order.
  class Cursor {
   public:
    bool done() const { return at_ == nullptr; }
    // The current record, valid as long as the result lives.
    const uint8_t* record() const { return at_; }
    void next();

   private:
    friend class CompactResult;
    const CompactResult* result_ = nullptr;
    std::size_t block_ = 0;
    const uint8_t* at_ = nullptr;
  };
  Cursor begin() const;

  // The plain records of the whole result, each text and list copied.
  ParseResultRecord to_record() const;
  bool operator==(const CompactResult& o) const { return to_record() == o.to_record(); }

 private:
  friend class CompactResultBuilder;
  using Free = compact_detail::BlockFree;
  using Bytes = std::unique_ptr<uint8_t[], Free>;
  struct Block {
    Bytes data;
    std::size_t used = 0;
  };
  // The blocks in order: the first one held here (most results have one
  // block only, which then needs no vector), the others after it.
  const Block& block(std::size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
  std::size_t block_count() const { return first_.data ? 1 + more_.size() : 0; }
  void add_block(Block block) {
    if (!first_.data) {
      first_ = std::move(block);
    } else {
      more_.push_back(std::move(block));
    }
  }
  static const tenderkit::RfqTradeTerms kNoTradeTerms;
  Block first_;
  std::vector<Block> more_;
  std::size_t count_ = 0;
  bool is_rfq_ = false;
  // Held apart, so that a query's result, which has none, stays small and
  // cheap to move.
  std::unique_ptr<tenderkit::RfqTradeTerms> trade_terms_;
};

// Writes the records of one result, one item at a time.
class CompactResultBuilder {
 public:
  // `first_block`, if given, is where the first records are written, as
  // long as they fit: the finished result then refers to those bytes and
  // must not outlive them (a Python result object lends its own, so that a
  // small result needs no allocation).
  explicit CompactResultBuilder(bool is_rfq, std::span<uint8_t> first_block = {})
      : stage_(first_block.empty() ? nullptr : first_block.data()),
        capacity_(first_block.size()),
        stage_lent_(!first_block.empty()),
        own_(std::in_place),
        result_(*own_) {
    result_.is_rfq_ = is_rfq;
  }
  // The same, writing the result straight into `target` (an empty result
  // that outlives the builder), which `finish_in_place` completes: a caller
  // that keeps the result in place of its own spares moving it there.
  CompactResultBuilder(CompactResult& target, bool is_rfq, std::span<uint8_t> first_block = {})
      : stage_(first_block.empty() ? nullptr : first_block.data()),
        capacity_(first_block.size()),
        stage_lent_(!first_block.empty()),
        result_(target) {
    result_.is_rfq_ = is_rfq;
  }
  ~CompactResultBuilder();
  CompactResultBuilder(const CompactResultBuilder&) = delete;
  CompactResultBuilder& operator=(const CompactResultBuilder&) = delete;
  // Appends one item; its index is the number of items before it, plus one,
  // unless `item.index` gives another.
  void add(const ItemFields& item);
  void set_trade_terms(tenderkit::RfqTradeTerms terms) {
    result_.trade_terms_ = std::make_unique<tenderkit::RfqTradeTerms>(std::move(terms));
  }
  // The finished result; the builder is spent.
  CompactResult finish() &&;
  // Completes the result in its target; the builder is spent.
  void finish_in_place() &&;

 private:
  void reserve(std::size_t more) {
    if (used_ + more > capacity_) grow(more);
  }
  void grow(std::size_t more);
  void seal();

  // The records not yet in a block, written in place (malloc'd, so that
  // sealing shrinks it without a copy, or lent by the caller).
  uint8_t* stage_ = nullptr;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::size_t block_target_ = 4096;
  bool stage_lent_ = false;
  // The result written: `own_` unless a target was given.
  std::optional<CompactResult> own_;
  CompactResult& result_;
};

// A compact result holding exactly `record`'s items and trade terms, its
// first records in `first_block` if given (see
// CompactResultBuilder). For tests and tools.
CompactResult compact(const ParseResultRecord& record, std::span<uint8_t> first_block = {});

}  // namespace bidsift

#endif  // BIDSIFT_PY_COMPACT_RESULT_H_
