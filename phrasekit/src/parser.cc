#include "phrasekit/src/parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include "textservices/numbers.h"

namespace phrasekit {
namespace {

using Kind = Tag::Kind;

// clang-format off
// The canonical sizes in their natural order, one list per kind of size. A
// size range is filled in from the first list that holds both its ends.
constexpr std::string_view kLetterSizes[] = {
    "XXS",
    "XS",
    "S",
    "M",
    "L",
    "XL",
    "XXL",
    "XXXL",
    "2XL",
    "3XL",
    "4XL",
};

constexpr std::string_view kWordSizes[] = {
    "small",
    "medium",
    "large",
};

constexpr std::string_view kNumericSizes[] = {
    "27",
    "28",
    "29",
    "30",
    "31",
    "32",
    "33",
    "34",
    "35",
    "36",
    "37",
    "38",
    "39",
    "40",
    "41",
    "42",
    "43",
    "44",
    "45",
    "46",
};

constexpr std::string_view kPipeSizes[] = {
    "DN15",
    "DN20",
    "DN25",
    "DN32",
    "DN40",
    "DN50",
    "DN65",
    "DN80",
    "DN100",
    "DN150",
    "DN200",
    "DN300",
};

constexpr std::string_view kPipeSchedules[] = {
    "SCH10",
    "SCH40",
    "SCH80",
};

// clang-format on
constexpr std::array<std::span<const std::string_view>, 5> kSizeOrders = {
    kLetterSizes, kWordSizes, kNumericSizes, kPipeSizes, kPipeSchedules,
};

// The size lists as a hash table, built at compile time from the lists
// above: a size's bytes packed into one integer, open addressing. A text
// listed twice, or longer than eight bytes, stops the build.
struct RankSlot {
  uint64_t key = 0;
  uint8_t length = 0;  // 0: empty slot
  SizeRank rank{};
};
constexpr std::size_t kRankBits = 7;

constexpr uint64_t pack(std::string_view text) {
  uint64_t key = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    key |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  }
  return key;
}

constexpr std::size_t rank_slot(uint64_t key) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kRankBits));
}

constexpr auto kRankTable = [] {
  std::array<RankSlot, std::size_t{1} << kRankBits> table{};
  for (std::size_t list = 0; list < kSizeOrders.size(); ++list) {
    for (std::size_t position = 0; position < kSizeOrders[list].size(); ++position) {
      const std::string_view text = kSizeOrders[list][position];
      if (text.empty() || text.size() > 8) throw "a size must have one to eight bytes";
      const uint64_t key = pack(text);
      std::size_t slot = rank_slot(key);
      while (table[slot].length != 0) {
        if (table[slot].key == key && table[slot].length == text.size()) {
          throw "a size is listed twice";
        }
        slot = (slot + 1) % table.size();
      }
      table[slot] = {key,
                     static_cast<uint8_t>(text.size()),
                     {static_cast<uint8_t>(list), static_cast<uint8_t>(position)}};
    }
  }
  return table;
}();

// Tokens that a connector joins as attribute values, not as products.
constexpr bool is_attribute(Kind k) { return k >= Kind::ColorKeyword && k <= Kind::Material; }

// Adds an attribute token's text to `list`: as a view when the text is a
// constant (`lasting`), else as a copy.
void add_value(UniqueTexts& list, std::string_view text, bool lasting) {
  if (lasting) {
    list.add_constant(text);
  } else {
    list.add(text);
  }
}

// Replaces the size `low` (already listed) by the sizes from `low` to
// `high`; with no list holding both, `low` and then `high` as they are.
[[gnu::noinline]] void add_size_range(UniqueTexts& sizes, const TagView& low, const TagView& high) {
  sizes.erase(low.text);
  const std::optional<SizeRank> a = size_rank(low.text);
  const std::optional<SizeRank> b = size_rank(high.text);
  if (a && b && a->list == b->list) {
    const std::span<const std::string_view> order = size_list(a->list);
    const uint8_t from = std::min(a->position, b->position);
    const uint8_t to = std::max(a->position, b->position);
    for (uint8_t p = from; p <= to; ++p) sizes.add_constant(order[p]);
    return;
  }
  add_value(sizes, low.text, low.lasting);
  add_value(sizes, high.text, high.lasting);
}

}  // namespace

std::optional<SizeRank> size_rank(std::string_view size) {
  if (size.empty() || size.size() > 8) return std::nullopt;
  const uint64_t key = pack(size);
  for (std::size_t slot = rank_slot(key);; slot = (slot + 1) % kRankTable.size()) {
    const RankSlot& s = kRankTable[slot];
    if (s.length == 0) return std::nullopt;
    if (s.key == key && s.length == size.size()) return s.rank;
  }
}

std::span<const std::string_view> size_list(std::size_t list) {
  return list < kSizeOrders.size() ? kSizeOrders[list] : std::span<const std::string_view>();
}

// ---------------------------------------------------------------------------
// UniqueTexts

namespace {

// From this many entries on, a list finds repeats through its hash index.
constexpr uint32_t kIndexFrom = 16;

}  // namespace

// Own copies are kept in blocks that double in size up to this.
constexpr std::size_t kMaxKeptBlock = std::size_t{64} << 10;

struct UniqueTexts::Extra {
  // Own copies, in blocks that never move: the first one here, the
  // others on the heap, each twice the one before up to a cap.
  char first[48];
  std::vector<std::unique_ptr<char[]>> blocks;
  char* free_at = first;
  std::size_t free_left = sizeof first;
  std::size_t next_block = 256;
  // The hash index: per slot an entry's position plus one, 0 for none;
  // a power of two in size, at most half full. Empty until built.
  std::vector<uint32_t> slots;

  std::string_view keep(std::string_view text) {
    if (text.size() > free_left) {
      const std::size_t n = std::max(next_block, text.size());
      blocks.push_back(std::make_unique_for_overwrite<char[]>(n));
      free_at = blocks.back().get();
      free_left = n;
      next_block = std::min(next_block * 2, kMaxKeptBlock);
    }
    if (!text.empty()) std::memcpy(free_at, text.data(), text.size());
    const std::string_view kept(free_at, text.size());
    free_at += text.size();
    free_left -= text.size();
    return kept;
  }
};

namespace {

std::size_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

UniqueTexts::UniqueTexts(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) add(t);
}

UniqueTexts::UniqueTexts(const UniqueTexts& other) {
  for (std::string_view t : other) add(t);
}

UniqueTexts& UniqueTexts::operator=(const UniqueTexts& other) {
  if (this != &other) {
    clear();
    for (std::string_view t : other) add(t);
  }
  return *this;
}

UniqueTexts& UniqueTexts::operator=(UniqueTexts&& other) noexcept {
  if (this != &other) {
    clear();
    heap_ = other.heap_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    extra_ = std::exchange(other.extra_, nullptr);
    if (heap_ == nullptr) std::copy_n(other.inline_, size_, inline_);
    other.heap_ = nullptr;
    other.size_ = 0;
    other.capacity_ = kInline;
  }
  return *this;
}

void UniqueTexts::release() noexcept {
  delete[] heap_;
  heap_ = nullptr;
  capacity_ = kInline;
  delete extra_;
  extra_ = nullptr;
  size_ = 0;
}

std::ptrdiff_t UniqueTexts::find(std::string_view text) const {
  const std::string_view* d = data();
  if (extra_ != nullptr && !extra_->slots.empty()) {
    const std::vector<uint32_t>& slots = extra_->slots;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = text_hash(text) & mask; slots[s] != 0; s = (s + 1) & mask) {
      if (UniqueTexts::same_text(d[slots[s] - 1], text)) return slots[s] - 1;
    }
    return -1;
  }
  for (uint32_t i = 0; i < size_; ++i) {
    if (UniqueTexts::same_text(d[i], text)) return i;
  }
  return -1;
}

void UniqueTexts::grow() {
  const uint32_t capacity = capacity_ * 2;
  std::string_view* grown = new std::string_view[capacity];
  std::copy_n(data(), size_, grown);
  delete[] heap_;
  heap_ = grown;
  capacity_ = capacity;
}

void UniqueTexts::index(uint32_t position) {
  std::vector<uint32_t>& slots = extra_->slots;
  const std::size_t mask = slots.size() - 1;
  std::size_t s = text_hash(data()[position]) & mask;
  while (slots[s] != 0) s = (s + 1) & mask;
  slots[s] = position + 1;
}

void UniqueTexts::rebuild_index() {
  std::vector<uint32_t>& slots = extra_->slots;
  std::size_t n = 64;
  while (n < 2 * std::size_t{size_}) n *= 2;
  slots.assign(n, 0);
  for (uint32_t i = 0; i < size_; ++i) index(i);
}

void UniqueTexts::append(std::string_view text) {
  if (size_ == capacity_) grow();
  data()[size_++] = text;
  if (size_ < kIndexFrom) return;
  if (extra_ == nullptr) extra_ = new Extra();
  if (extra_->slots.size() < 2 * std::size_t{size_}) {
    rebuild_index();
  } else {
    index(size_ - 1);
  }
}

void UniqueTexts::add_long(std::string_view text, bool copy) {
  if (find(text) >= 0) return;
  if (copy) {
    if (extra_ == nullptr) extra_ = new Extra();
    text = extra_->keep(text);
  }
  append(text);
}

void UniqueTexts::add(std::string_view text) { add_long(text, true); }

void UniqueTexts::erase_any(std::string_view text) {
  const std::ptrdiff_t at = find(text);
  if (at < 0) return;
  std::string_view* d = data();
  std::copy(d + at + 1, d + size_, d + at);
  --size_;
  if (extra_ != nullptr && !extra_->slots.empty()) {
    if (size_ < kIndexFrom) {
      extra_->slots.clear();
    } else {
      rebuild_index();
    }
  }
}

bool operator==(const UniqueTexts& a, const UniqueTexts& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const UniqueTexts& a, const std::vector<std::string>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// ---------------------------------------------------------------------------
// Chunks

namespace {

// The word written after a chunk for the connector that follows it.
std::string_view connector_word(ConnectorKind k) {
  switch (k) {
    case ConnectorKind::And:
      return "AND";
    case ConnectorKind::Or:
      return "OR";
    case ConnectorKind::Separator:
      return "AND";
    case ConnectorKind::To:
      return "TO";
    case ConnectorKind::NoConnector:
      return "";
  }
  return "";
}

}  // namespace

void join_chunk(Chunk& joined, const Chunk& next) {
  const std::string_view word = connector_word(joined.connector);
  if (!word.empty()) {
    joined.text += ' ';
    joined.text += word;
  }
  joined.text += ' ';
  joined.text += next.text;
  joined.connector = next.connector;
}

std::string format_spec_number(double value) {
  if (std::trunc(value) == value) return textservices::format_count(value);
  return textservices::format_fixed(value, 1);
}

// ---------------------------------------------------------------------------
// GroupBuilder

namespace {

// A group whose chunk list keeps its capacity from one group to the next,
// on this thread: a builder folds into it while no other builder on the
// thread does, so that the chunks of a typical query's groups are written
// without allocating.
struct SpareGroup {
  Group group;
  bool taken = false;
};
thread_local SpareGroup t_spare_group;

// Empties `g`, keeping the capacity of a short chunk list.
void reset(Group& g) {
  g.qty.reset();
  g.qty_max.reset();
  if (g.chunks.capacity() > 16) {
    std::vector<Chunk>().swap(g.chunks);
  } else {
    g.chunks.clear();
  }
  g.colors.clear();
  g.sizes.clear();
  g.materials.clear();
  g.genders.clear();
  g.specs.clear();
  g.standards.clear();
  g.ambiguous.clear();
  g.uom.reset();
}

// Empties `g` but for the attributes that a group of attributes alone
// hands to the group after it.
void keep_attributes_only(Group& g) {
  g.qty.reset();
  g.qty_max.reset();
  g.uom.reset();
  g.chunks.clear();
  g.specs.clear();
  g.ambiguous.clear();
}

}  // namespace

// A text of n bytes makes a chunk text of at most about 3n bytes: a chunk
// joined to the one before it adds at most " AND " to at least one byte of
// its own and one byte of separator («a,a,…» gives «a AND a AND …»), and
// lower case lengthens a letter by half at most. Past kLongChunkText a
// chunk text takes room for that bound at once: growing it by doubling
// would copy it a dozen times, and the allocator may keep the old buffers
// resident. Room that the text never fills is never touched, so it costs
// address space, not memory. Should a text outgrow the bound, it doubles.
constexpr std::size_t kChunkTextPerByte = 3;
constexpr std::size_t kLongChunkText = std::size_t{1} << 20;

GroupBuilder::GroupBuilder(GroupSink& sink, std::size_t text_size)
    : sink_(sink),
      joins_chunks_(sink.joins_chunks()),
      chunk_text_bound_(kChunkTextPerByte * text_size),
      spare_(nullptr) {
  SpareGroup& spare = t_spare_group;
  if (!spare.taken) {
    spare.taken = true;
    spare_ = &spare;
    group_ = &spare.group;
  } else {
    own_ = std::make_unique<Group>();
    group_ = own_.get();
  }
}

GroupBuilder::~GroupBuilder() {
  if (spare_ == nullptr) return;
  // A closed group was reset when it was handed over; an open one (the
  // stream did not reach `finish`) is reset here.
  if (is_open_) reset(*group_);
  static_cast<SpareGroup*>(spare_)->taken = false;
}

bool GroupBuilder::take(const TagView& t) {
  if (stopped_) return false;
  const bool read_already = waiting_ != Waiting::Nothing && read_waiting(&t);
  if (!read_already && !stopped_) read(t);
  note(t);
  return !stopped_;
}

void GroupBuilder::finish() {
  if (stopped_) return;
  if (waiting_ != Waiting::Nothing) read_waiting(nullptr);
  if (!stopped_ && is_open_) close(false);
}

inline void GroupBuilder::read(const TagView& t) {
  switch (t.kind) {
    case Kind::Qty:
      if (may_end_range(kind_before_last_, last_kind_)) {
        waiting_ = Waiting::Quantity;
        waiting_token_ = t;
        return;
      }
      // Whether a quantity follows matters to a range end alone.
      read_quantity(t, kind_before_last_, last_kind_, false);
      return;
    case Kind::Connector:
      waiting_ = Waiting::Connector;
      waiting_token_ = t;
      return;
    default:
      fold_value(t);
      return;
  }
}

bool GroupBuilder::read_waiting(const TagView* next) {
  const Waiting waiting = waiting_;
  waiting_ = Waiting::Nothing;
  if (waiting == Waiting::Connector) return fold_connector(waiting_token_.connector, next);
  read_quantity(waiting_token_, Kind::Qty, Kind::Connector,
                next != nullptr && next->kind == Kind::Qty);
  return false;
}

inline void GroupBuilder::note(const TagView& t) {
  kind_before_last_ = last_kind_;
  last_kind_ = t.kind;
  if (t.kind == Kind::Size) last_size_ = t;
}

void GroupBuilder::read_quantity(const TagView& q, Kind before_last, Kind last, bool qty_follows) {
  const Group& g = *group_;
  const QuantityPlace place{
      .after_qty_and_connector = may_end_range(before_last, last),
      .qty_follows = qty_follows,
      .follows_name = names_something(last),
      .has_unit = q.unit.has_value(),
      .group_names_product = !g.chunks.empty() || !g.ambiguous.empty(),
      .group_has_number = g.qty.has_value() || !g.specs.empty(),
  };
  switch (quantity_role(place)) {
    case QuantityRole::OpensGroup:
      close(true);
      if (!stopped_) open_group(q);
      return;
    case QuantityRole::EndsRange:
      fold_range_end(q);
      return;
    case QuantityRole::JoinsGroup:
      fold_quantity(q.value, q.unit);
      return;
  }
}

void GroupBuilder::open_group(const TagView& q) {
  is_open_ = true;
  qty_opened_group_ = true;
  group_->qty = q.value;
  set_uom(q.unit);
}

void GroupBuilder::close(bool carry) {
  Group& g = *group_;
  end_chunk(ConnectorKind::NoConnector);
  if (g.qty || !g.chunks.empty()) {
    if (!sink_.take(std::move(g))) stopped_ = true;
    reset(g);
  } else if (carry) {
    // «red, 200 pcs polo shirt»: the leading group names attributes only,
    // which belong to the product after it.
    keep_attributes_only(g);
  } else {
    reset(g);
  }
  // Only now: should anything above throw, the destructor resets the group.
  is_open_ = false;
}

// «100 - 200 pcs»: right after the quantity that opened the group, the
// group's quantity is a range, and the far end's unit wins over the near
// end's. Any other range end is folded as a further quantity.
void GroupBuilder::fold_range_end(const TagView& q) {
  if (!qty_opened_group_) {
    fold_quantity(q.value, q.unit);
    return;
  }
  qty_opened_group_ = false;
  group_->qty_max = q.value;
  set_uom(q.unit);
}

// A quantity in a group that has none becomes its quantity if it has a
// unit; any other is a spec.
void GroupBuilder::fold_quantity(double value, std::optional<Unit> unit) {
  Group& g = *group_;
  qty_opened_group_ = false;
  if (g.qty || !unit) {
    g.specs.add(format_spec_number(value));
  } else {
    g.qty = value;
    set_uom(unit);
  }
}

inline void GroupBuilder::set_uom(std::optional<Unit> unit) {
  if (unit) group_->uom = unit_text(*unit);
}

inline void GroupBuilder::fold_value(const TagView& t) {
  Group& g = *group_;
  switch (t.kind) {
    case Kind::Qty:
    case Kind::Connector:
      break;  // read elsewhere
    case Kind::ColorKeyword:
    case Kind::SizeKeyword:
    case Kind::MaterialKeyword:
      end_chunk(ConnectorKind::NoConnector);
      break;
    case Kind::Color:
      add_value(g.colors, t.text, t.lasting);
      break;
    case Kind::Size:
      add_value(g.sizes, t.text, t.lasting);
      break;
    case Kind::Material:
      add_value(g.materials, t.text, t.lasting);
      break;
    case Kind::Gender:
      add_value(g.genders, t.text, t.lasting);
      break;
    case Kind::Standard:
      g.standards.add(t.text);
      break;
    case Kind::Ambiguous:
      add_value(g.ambiguous, t.text, t.lasting);
      break;
    case Kind::Word:
      add_word(t.text);
      break;
  }
}

// «s to xl» between two sizes makes a size range; a connector before an
// attribute value joins values, not products («red, blue», «cotton or
// linen»); any other ends the chunk before it. Read when the connector is
// the last token, so the token before it is `kind_before_last_`.
inline bool GroupBuilder::fold_connector(ConnectorKind k, const TagView* next) {
  if (next != nullptr) {
    if (k == ConnectorKind::To && kind_before_last_ == Kind::Size && next->kind == Kind::Size) {
      add_size_range(group_->sizes, last_size_, *next);
      return true;
    }
    if (is_attribute(next->kind)) return false;
  }
  end_chunk(k);
  return false;
}

// The words of a chunk are joined by single spaces as they arrive. For a
// sink that joins chunks, a new chunk continues the one chunk's text after
// the connector word of the chunk before it, as `join_chunk` writes it.
inline void GroupBuilder::make_room(std::string& text, std::size_t more) {
  if (text.size() + more > text.capacity() && text.size() >= kLongChunkText) [[unlikely]] {
    make_long_room(text, more);
  }
}

void GroupBuilder::make_long_room(std::string& text, std::size_t more) {
  text.reserve(std::max({chunk_text_bound_, 2 * text.capacity(), text.size() + more}));
}

inline void GroupBuilder::add_word(std::string_view word) {
  std::vector<Chunk>& chunks = group_->chunks;
  if (chunk_open_) {
    std::string& text = chunks.back().text;
    make_room(text, 1 + word.size());
    text += ' ';
    text += word;
    return;
  }
  chunk_open_ = true;
  if (joins_chunks_ && !chunks.empty()) {
    Chunk& joined = chunks.back();
    const std::string_view connector = connector_word(joined.connector);
    make_room(joined.text, 2 + connector.size() + word.size());
    if (!connector.empty()) {
      joined.text += ' ';
      joined.text += connector;
    }
    joined.text += ' ';
    joined.text += word;
    joined.connector = ConnectorKind::NoConnector;
    return;
  }
  Chunk& chunk = chunks.emplace_back();
  // A chunk too long for the string's own bytes usually grows by a word or
  // two more: room for them now spares a second allocation. The room is 64
  // bytes at most: twice a word of many MiB would be a block too large for
  // the allocator to keep between calls, mapped afresh (and every page of it
  // faulted in) each time.
  if (word.size() > 15) chunk.text.reserve(word.size() + std::min<std::size_t>(word.size(), 64));
  chunk.text = word;
}

// The open chunk ends followed by `k`, or, with none open, `k` lands on the
// last chunk if it has no connector yet.
inline void GroupBuilder::end_chunk(ConnectorKind k) {
  std::vector<Chunk>& chunks = group_->chunks;
  if (chunk_open_) {
    chunks.back().connector = k;
    chunk_open_ = false;
    return;
  }
  if (k != ConnectorKind::NoConnector && !chunks.empty() &&
      chunks.back().connector == ConnectorKind::NoConnector) {
    chunks.back().connector = k;
  }
}

namespace {

// Keeps every group.
class GroupCollector final : public GroupSink {
 public:
  explicit GroupCollector(std::vector<Group>& out) : out_(out) {}
  bool take(Group&& group) override {
    out_.push_back(std::move(group));
    return true;
  }

 private:
  std::vector<Group>& out_;
};

}  // namespace

std::vector<Group> build_groups(const Tokens& tokens) {
  std::vector<Group> groups;
  GroupCollector collector(groups);
  GroupBuilder builder(collector);
  for (const Tag& t : tokens) builder.take(t.view());
  builder.finish();
  return groups;
}

}  // namespace phrasekit
