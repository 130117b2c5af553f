#include "phrasekit/src/parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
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

// Tokens after which a quantity belongs to what came before it.
bool names_something(const TagView& t) {
  return t.is(Kind::Color) || t.is(Kind::Size) || t.is(Kind::Material) || t.is(Kind::Word);
}

// Tokens that a connector joins as attribute values, not as products.
bool is_attribute(const TagView& t) {
  return t.kind >= Kind::ColorKeyword && t.kind <= Kind::Material;
}

std::optional<std::string> unit_of(const TagView& t) {
  if (!t.unit) return std::nullopt;
  return std::string(unit_text(*t.unit));
}

// Replaces the size `low` (already listed) by the sizes from `low` to `high`.
void add_size_range(std::vector<std::string>& sizes, std::string_view low, std::string_view high) {
  std::erase(sizes, low);
  for (std::span<const std::string_view> order : kSizeOrders) {
    auto a = std::find(order.begin(), order.end(), low);
    auto b = std::find(order.begin(), order.end(), high);
    if (a == order.end() || b == order.end()) continue;
    if (b < a) std::swap(a, b);
    sizes.reserve(sizes.size() + static_cast<std::size_t>(b - a) + 1);
    for (auto it = a; it <= b; ++it) add_unique(sizes, *it);
    return;
  }
  add_unique(sizes, low);
  add_unique(sizes, high);
}

// Folds one token into `g`. `prev` is the token before it when that one
// belongs to the group, `next` the token after it when that one belongs to
// the group. Returns true when `next` was folded with it (a size range).
// A quantity that follows a connector may or may not open the next group;
// either way it neither ends a size range nor is an attribute value, so the
// connector reads the same.
bool fold_token(Group& g, std::string& pending, const TagView* prev, const TagView& tag,
                const TagView* next) {
  switch (tag.kind) {
    case Kind::Qty:
      if (g.qty || !tag.unit) {
        add_unique(g.specs, format_spec_number(tag.value));
      } else {
        g.qty = tag.value;
        g.uom = unit_of(tag);
      }
      break;
    case Kind::Connector:
      if (tag.connector == ConnectorKind::To && prev != nullptr && next != nullptr &&
          prev->is(Kind::Size) && next->is(Kind::Size)) {
        add_size_range(g.sizes, prev->text, next->text);
        return true;
      }
      if (next != nullptr && is_attribute(*next)) {
        // «red, blue», «cotton or linen»: the connector joins values.
      } else {
        flush(g, pending, tag.connector);
      }
      break;
    case Kind::ColorKeyword:
    case Kind::SizeKeyword:
    case Kind::MaterialKeyword:
      flush(g, pending, ConnectorKind::NoConnector);
      break;
    case Kind::Color:
      add_unique(g.colors, tag.text);
      break;
    case Kind::Size:
      add_unique(g.sizes, tag.text);
      break;
    case Kind::Material:
      add_unique(g.materials, tag.text);
      break;
    case Kind::Gender:
      add_unique(g.genders, tag.text);
      break;
    case Kind::Standard:
      add_unique(g.standards, tag.text);
      break;
    case Kind::Ambiguous:
      add_unique(g.ambiguous, tag.text);
      break;
    case Kind::Word:
      if (!pending.empty()) pending += ' ';
      pending += tag.text;
      break;
  }
  return false;
}

}  // namespace

void add_unique(std::vector<std::string>& list, std::string_view text) {
  if (std::find(list.begin(), list.end(), text) != list.end()) return;
  // Lists are short: room for a few spares the first growth steps.
  if (list.capacity() == 0) list.reserve(4);
  list.emplace_back(text);
}

void flush(Group& group, std::string& pending, ConnectorKind k) {
  if (!pending.empty()) {
    group.chunks.push_back(Chunk{std::move(pending), k});
    pending.clear();
    return;
  }
  if (k != ConnectorKind::NoConnector && !group.chunks.empty() &&
      group.chunks.back().connector == ConnectorKind::NoConnector) {
    group.chunks.back().connector = k;
  }
}

namespace {

// The word written after a chunk for the connector that follows it.
constexpr std::string_view connector_word(ConnectorKind k) {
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

namespace {

// The token after another, as far as folding is concerned: a token that is
// no quantity always belongs to the same group, and a quantity (which may
// open the next group) reads for the fold as the end of the group.
const TagView* in_group(const TagView* next) {
  return next != nullptr && !next->is(Kind::Qty) ? next : nullptr;
}

}  // namespace

namespace {

// A group whose lists keep their capacity from one group to the next, on
// this thread: a builder folds into it while no other builder on the thread
// does, so that the lists of a typical query's group are filled without
// allocating. Lists that grew long are let go rather than kept.
struct SpareGroup {
  Group group;
  bool taken = false;
};
thread_local SpareGroup t_spare_group;

// Empties `g`, keeping the capacity of its short lists.
void reset(Group& g) {
  constexpr std::size_t kKeep = 16;
  const auto clear = [](auto& list) {
    if (list.capacity() > kKeep) {
      std::remove_reference_t<decltype(list)>().swap(list);
    } else {
      list.clear();
    }
  };
  g.qty.reset();
  g.qty_max.reset();
  clear(g.chunks);
  clear(g.colors);
  clear(g.sizes);
  clear(g.materials);
  clear(g.genders);
  clear(g.specs);
  clear(g.standards);
  clear(g.ambiguous);
  g.uom.reset();
}

Group& claim_spare_group(Group& own) {
  SpareGroup& spare = t_spare_group;
  if (spare.taken) return own;
  spare.taken = true;
  return spare.group;
}

}  // namespace

GroupBuilder::GroupBuilder(GroupSink& sink)
    : sink_(sink), joins_chunks_(sink.joins_chunks()), group_(claim_spare_group(own_)) {}

GroupBuilder::~GroupBuilder() {
  if (&group_ == &own_) return;
  // A closed group was reset when it was handed over; an open one (the
  // stream did not reach `finish`) is reset here.
  if (is_open_) reset(group_);
  t_spare_group.taken = false;
}

bool GroupBuilder::take(const TagView& tag) {
  if (stopped_) return false;
  const std::size_t i = count_++;
  at(i) = tag;
  if (i > 0) step(i - 1, &at(i));
  if (joins_chunks_ && group_.chunks.size() > 2) join_settled_chunks();
  return !stopped_;
}

void GroupBuilder::join_settled_chunks() {
  // Only the last chunk can still change (a connector may land on it), so
  // every chunk before it is final.
  std::vector<Chunk>& chunks = group_.chunks;
  while (chunks.size() > 2) {
    join_chunk(chunks[0], chunks[1]);
    chunks.erase(chunks.begin() + 1);
  }
}

void GroupBuilder::finish() {
  if (stopped_) return;
  if (count_ > 0) step(count_ - 1, nullptr);
  if (is_open_) close();
}

// A group opens only at a quantity, and not at the far end of a range
// («100 đến 200»), nor right after a word or attribute value it belongs to
// («polo shirt 200 pcs»). While the current group names a product but has
// no quantity yet, a quantity with a unit joins it even across a connector
// («polo shirt, 200 pcs»). The first token always opens a group.
void GroupBuilder::step(std::size_t i, const TagView* next) {
  const TagView& t = at(i);
  if (i == 0) {
    open(i, next);
    return;
  }
  if (t.is(Kind::Qty)) {
    const bool range_end = i >= 2 && at(i - 2).is(Kind::Qty) && at(i - 1).is(Kind::Connector) &&
                           (next == nullptr || !next->is(Kind::Qty));
    if (!range_end) {
      const bool follows_name = names_something(at(i - 1));
      const bool start = named_ && !has_qty_ ? !t.unit.has_value() && !follows_name : !follows_name;
      if (start) {
        close();
        if (stopped_) return;
        open(i, next);
        return;
      }
    }
  }
  named_ = named_ || t.is(Kind::Ambiguous) || t.is(Kind::Word);
  has_qty_ = has_qty_ || t.is(Kind::Qty);
  fold(i, in_group(next));
}

void GroupBuilder::open(std::size_t i, const TagView* next) {
  is_open_ = true;
  start_ = i;
  const TagView& t = at(i);
  named_ = t.is(Kind::Ambiguous) || t.is(Kind::Word);
  has_qty_ = t.is(Kind::Qty);
  skip_next_ = false;
  if (t.is(Kind::Qty)) {
    // A quantity heads the group; whether it is a range shows in the next two tokens.
    group_.qty = t.value;
    head_ = Head::AwaitSecond;
    return;
  }
  head_ = Head::Done;
  skip_next_ = fold_token(group_, pending_, nullptr, t, in_group(next));
}

void GroupBuilder::fold(std::size_t i, const TagView* next) {
  const TagView& t = at(i);
  switch (head_) {
    case Head::AwaitSecond:
      if (t.is(Kind::Connector)) {
        head_ = Head::AwaitThird;
        return;
      }
      group_.uom = unit_of(at(start_));
      head_ = Head::Done;
      break;
    case Head::AwaitThird:
      head_ = Head::Done;
      if (t.is(Kind::Qty)) {
        // «100 - 200 pcs»: the far end's unit wins; without one the near end's serves.
        group_.qty_max = t.value;
        group_.uom = t.unit ? unit_of(t) : unit_of(at(start_));
        return;
      }
      group_.uom = unit_of(at(start_));
      skip_next_ = fold_token(group_, pending_, &at(start_), at(start_ + 1), &t);
      break;
    case Head::Done:
      break;
  }
  if (skip_next_) {
    skip_next_ = false;
    return;
  }
  skip_next_ = fold_token(group_, pending_, i > start_ ? &at(i - 1) : nullptr, t, next);
}

void GroupBuilder::close() {
  switch (head_) {
    case Head::AwaitSecond:
      group_.uom = unit_of(at(start_));
      break;
    case Head::AwaitThird:
      group_.uom = unit_of(at(start_));
      fold_token(group_, pending_, &at(start_), at(start_ + 1), nullptr);
      break;
    case Head::Done:
      break;
  }
  head_ = Head::Done;
  flush(group_, pending_, ConnectorKind::NoConnector);
  if (joins_chunks_ && group_.chunks.size() > 2) join_settled_chunks();
  if (group_.qty || !group_.chunks.empty()) {
    if (!sink_.take(std::move(group_))) stopped_ = true;
  }
  reset(group_);
  // Only now: should anything above throw, the destructor resets the group.
  is_open_ = false;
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
