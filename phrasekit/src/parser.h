// Cuts a query's token list into product groups and folds each into a
// `Group`: quantity or range with unit, noun-phrase chunks with their
// connectors, and de-duplicated attribute lists.
//
//   «200 pcs polo shirt red, 300 pcs t-shirt blue» gives two groups:
//   {qty 200, uom "pcs", chunks [("polo shirt", Separator)], colors [red]}
//   {qty 300, uom "pcs", chunks [("t-shirt", NoConnector)], colors [blue]}
#ifndef BIDSIFT_PHRASEKIT_PARSER_H_
#define BIDSIFT_PHRASEKIT_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit/src/token.h"

namespace phrasekit {

// One product noun phrase and the connector that follows it.
struct Chunk {
  std::string text;
  ConnectorKind connector = ConnectorKind::NoConnector;
  bool operator==(const Chunk&) const = default;
};

// A list of texts that holds each text at most once (exact, case-sensitive
// bytes), in order of first insertion. A text that is a constant of the
// program (an ontology value, an entry of the ordered size lists) is held
// as a view of it, any other as the list's own copy, so that filling a
// group with ontology values copies no text. The first few entries need no
// allocation, and a long list finds repeats through a hash index, so that
// adding stays constant-time however long the list grows.
//
// A copy owns copies of all its texts; a move keeps every view valid.
//
//   static constexpr std::string_view kMedium = "M";
//   UniqueTexts sizes;
//   sizes.add_constant(kMedium);  // kept as a view
//   sizes.add(std::string("40"));  // a copy
//   sizes.add("M");                // listed already: dropped
//   // sizes == std::vector<std::string>{"M", "40"}
class UniqueTexts {
 public:
  using value_type = std::string_view;
  using const_iterator = const std::string_view*;
  using iterator = const_iterator;

  UniqueTexts() noexcept {}
  // Each text added in order (copied), repeats dropped.
  UniqueTexts(std::initializer_list<std::string_view> texts);
  UniqueTexts(const UniqueTexts& other);
  UniqueTexts(UniqueTexts&& other) noexcept
      : heap_(other.heap_), size_(other.size_), capacity_(other.capacity_), extra_(other.extra_) {
    if (heap_ == nullptr) {
      for (uint32_t i = 0; i < size_; ++i) inline_[i] = other.inline_[i];
    }
    other.heap_ = nullptr;
    other.size_ = 0;
    other.capacity_ = kInline;
    other.extra_ = nullptr;
  }
  UniqueTexts& operator=(const UniqueTexts& other);
  UniqueTexts& operator=(UniqueTexts&& other) noexcept;
  ~UniqueTexts() {
    if (heap_ != nullptr || extra_ != nullptr) release();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::string_view* begin() const { return data(); }
  const std::string_view* end() const { return data() + size_; }
  std::string_view operator[](std::size_t i) const { return data()[i]; }

  // Appends `text` unless an equal text is listed. `text` must be a
  // constant of the program (valid until the process ends): the list keeps
  // a view of it.
  [[gnu::always_inline]] void add_constant(std::string_view text) {
    if (heap_ == nullptr && size_ < kInline) {
      // A short list: a plain walk, and room for one more.
      for (uint32_t i = 0; i < size_; ++i) {
        if (same_text(inline_[i], text)) return;
      }
      inline_[size_++] = text;
      return;
    }
    add_long(text, false);
  }
  // The same for any text: the list keeps its own copy.
  void add(std::string_view text);
  // Removes the entry equal to `text`, if any.
  void erase(std::string_view text) {
    if (heap_ == nullptr && size_ > 0 && same_text(inline_[size_ - 1], text)) {
      --size_;  // the last one (a short list has no index)
      return;
    }
    erase_any(text);
  }
  // Empties the list; memory beyond the first few entries is let go.
  void clear() noexcept {
    if (heap_ != nullptr || extra_ != nullptr) release();
    size_ = 0;
  }

  // Same texts in the same order.
  friend bool operator==(const UniqueTexts& a, const UniqueTexts& b);
  friend bool operator==(const UniqueTexts& a, const std::vector<std::string>& b);

 private:
  static constexpr uint32_t kInline = 4;
  // Own copies and the hash index: made when first needed.
  struct Extra;

  static bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.data() == b.data() || a.empty()) return true;
    return a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0;
  }
  const std::string_view* data() const { return heap_ != nullptr ? heap_ : inline_; }
  std::string_view* data() { return heap_ != nullptr ? heap_ : inline_; }
  // `add_constant` (`copy` false) or `add` for any list.
  void add_long(std::string_view text, bool copy);
  void erase_any(std::string_view text);
  // Lets go of the heap entries and the extra; the list is then empty.
  void release() noexcept;
  // The position of `text`, or -1.
  std::ptrdiff_t find(std::string_view text) const;
  void append(std::string_view text);
  void grow();
  void index(uint32_t position);
  void rebuild_index();

  union {
    std::string_view inline_[kInline];  // entries 0..3 until the list grows
  };
  std::string_view* heap_ = nullptr;  // all entries once there are more
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
  Extra* extra_ = nullptr;  // owned
};

// One product group. Every text list holds each text at most once, in order
// of first insertion. A group stands on its own: its texts are its own
// copies or views of constants of the program.
struct Group {
  std::optional<double> qty{};
  std::optional<double> qty_max{};
  std::vector<Chunk> chunks{};
  UniqueTexts colors{};
  UniqueTexts sizes{};
  UniqueTexts materials{};
  UniqueTexts genders{};
  UniqueTexts specs{};
  UniqueTexts standards{};
  UniqueTexts ambiguous{};
  std::optional<std::string_view> uom{};  // the unit's canonical text (a constant)
  bool operator==(const Group&) const = default;
};

// Where finished groups go, one at a time and in text order.
class GroupSink {
 public:
  virtual ~GroupSink() = default;
  // Takes the next group. Returns false when no further group is wanted.
  virtual bool take(Group&& group) = 0;
  // True for a sink that shows a group's chunks only as their joined text
  // (`chunks_to_string`). Its groups then hold at most one chunk: its text
  // is the joined text of all the group's chunks, written as they arrive,
  // and its connector that of the last one. A group of a million chunks
  // thus holds one string instead of a million records.
  virtual bool joins_chunks() const { return false; }
};

// The grouping rule: what a quantity token is to the groups around it.
enum class QuantityRole : uint8_t {
  OpensGroup,  // it ends the open group and heads a new one
  JoinsGroup,  // it is folded into the open group: its quantity, or a spec
  EndsRange,   // the far end of a range whose near end stands two tokens before it
};

// What the grouping rule looks at around a quantity.
struct QuantityPlace {
  bool after_qty_and_connector = false;  // «100 -» stands right before it
  bool qty_follows = false;              // a quantity comes right after it
  bool follows_name = false;             // a word, colour, size or material stands right before it
  bool has_unit = false;
  bool group_names_product = false;  // the open group holds a word or a country
  bool group_has_number = false;     // the open group holds a quantity or a further number
};

// Tokens that a quantity right after them belongs to.
constexpr bool names_something(Tag::Kind k) {
  return k == Tag::Kind::Color || k == Tag::Kind::Size || k == Tag::Kind::Material ||
         k == Tag::Kind::Word;
}

// A quantity after a quantity and a connector may be the far end of a
// range: the token after it tells. No other quantity needs a token after it.
constexpr bool may_end_range(Tag::Kind before_last, Tag::Kind last) {
  return before_last == Tag::Kind::Qty && last == Tag::Kind::Connector;
}

// Where a new group opens. The text starts with an empty group, so that a
// quantity first in the text opens a group like any other.
//
//   «100 - 200 pcs»        200 ends the range that 100 opened
//   «100 - 200 300»        200 and 300 each open a group: 300 follows 200
//   «polo shirt 200»       200 joins the product named right before it
//   «polo shirt, 200 pcs»  joins: a product with no number yet takes a
//                          quantity with a unit, even across a connector
//   «polo shirt, 200»      opens a group, as does any other quantity
constexpr QuantityRole quantity_role(const QuantityPlace& q) {
  if (q.after_qty_and_connector && !q.qty_follows) return QuantityRole::EndsRange;
  if (q.follows_name) return QuantityRole::JoinsGroup;
  if (q.group_names_product && !q.group_has_number && q.has_unit) return QuantityRole::JoinsGroup;
  return QuantityRole::OpensGroup;
}

// Cuts a stream of tokens into groups by `quantity_role` and folds each
// group as its tokens arrive. A token is folded as soon as it arrives,
// except the two that need the token after them: a connector (what it
// joins shows in the next token) and a quantity that `may_end_range`. A
// group goes to the sink as soon as the token after it (or the end) shows
// where it ends; groups with neither a quantity nor a chunk are dropped.
// Besides the open group it holds only a few facts about the last two
// tokens, so memory does not grow with the number of tokens or groups. Feed
// it with `take` (it is a TokenSink), then call `finish` once. `text_size`,
// if known, is the byte length of the text the tokens come from: a chunk
// text that grows long then takes room at once for the most that text can
// make of it.
class GroupBuilder final : public TokenSink {
 public:
  explicit GroupBuilder(GroupSink& sink, std::size_t text_size = 0);
  ~GroupBuilder() override;
  GroupBuilder(const GroupBuilder&) = delete;
  GroupBuilder& operator=(const GroupBuilder&) = delete;
  // False once the sink has refused a group; later tokens are ignored. The
  // text of a token must stay valid while the builder takes the next two
  // (the lexer's do); the text of a `lasting` token is kept as a view in the
  // groups, so it must be a constant of the program.
  bool take(const TagView& tag) override;
  // Ends the stream: the open group goes to the sink.
  void finish();

 private:
  // Which token, if any, waits for the token after it.
  enum class Waiting : uint8_t { Nothing, Connector, Quantity };

  // Reads `t` once nothing waits before it.
  void read(const TagView& t);
  // Reads the waiting token now that `next` shows (null: the text ended).
  // True when `next` was read along with it (the far end of a size range).
  bool read_waiting(const TagView* next);
  // `t` becomes the last token.
  void note(const TagView& t);
  // Places quantity `q` by `quantity_role`; `before_last` and `last` are the
  // kinds of the two tokens before it.
  void read_quantity(const TagView& q, Tag::Kind before_last, Tag::Kind last, bool qty_follows);
  void open_group(const TagView& q);
  // Hands the group over if it has a quantity or a product phrase. A group
  // of attributes alone is no item: with `carry`, the group opened next
  // takes its colours, sizes, materials, genders and standards.
  void close(bool carry);
  void fold_range_end(const TagView& q);
  void fold_quantity(double value, std::optional<Unit> unit);
  void fold_value(const TagView& t);
  // Folds a connector followed by `next`; true when `next` was read with it.
  bool fold_connector(ConnectorKind k, const TagView* next);
  void add_word(std::string_view word);
  // Room in the open chunk's `text` for `more` bytes: see kLongChunkText.
  void make_room(std::string& text, std::size_t more);
  void make_long_room(std::string& text, std::size_t more);
  void end_chunk(ConnectorKind k);
  void set_uom(std::optional<Unit> unit);

  GroupSink& sink_;
  const bool joins_chunks_;
  // The most bytes a chunk text can grow to, as far as known (0 if not).
  const std::size_t chunk_text_bound_;
  bool stopped_ = false;
  // The kinds of the last two tokens. Before the first token they read as
  // connectors: a quantity there neither ends a range nor follows a name.
  Tag::Kind last_kind_ = Tag::Kind::Connector;
  Tag::Kind kind_before_last_ = Tag::Kind::Connector;
  // The last size read: the near end of a size range if «to» and a size follow.
  TagView last_size_;
  Waiting waiting_ = Waiting::Nothing;
  TagView waiting_token_;
  // The open group: the thread's spare group (see parser.cc) when no other
  // builder on this thread holds it, else `own_`.
  std::unique_ptr<Group> own_;
  Group* group_;
  void* spare_;          // the thread's spare, to give back; null when not held
  bool is_open_ = true;  // the group is not yet handed over (and emptied)
  // The last quantity read opened the open group: a range end after it is
  // the group's own quantity range.
  bool qty_opened_group_ = false;
  bool chunk_open_ = false;  // words have arrived since the last chunk ended
};

// The groups of one token list, in text order: the token list run through
// a GroupBuilder (as views of the tokens' texts).
std::vector<Group> build_groups(const Tokens& tokens);

// Appends chunk `next` to `joined`, the text of the chunks before it, as
// `chunks_to_string` renders them: `joined`'s connector word (if any) and
// `next`'s text, each after one space. `joined` takes `next`'s connector.
void join_chunk(Chunk& joined, const Chunk& next);

// Where a size stands in the ordered size lists: which list (0..4, in
// the order letter, word, numeric, pipe, schedule) and the position in it.
struct SizeRank {
  uint8_t list;
  uint8_t position;
};
// The rank of `size` (exact bytes), found in a table built at compile time
// from the lists; nothing for a size that no list holds.
std::optional<SizeRank> size_rank(std::string_view size);
// Size list `list` in its natural order («S», «M», «L»…), whose entries are
// constants of the program; empty past the last list. A size range is
// filled in from the list that holds both its ends.
std::span<const std::string_view> size_list(std::size_t list);

// A number as it appears in `specs`: an integer when whole (saturating at
// the unsigned 64-bit maximum), else one decimal, ties to even.
std::string format_spec_number(double value);

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_PARSER_H_
