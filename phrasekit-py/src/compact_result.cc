#include "phrasekit-py/src/compact_result.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace bidsift {
namespace {

// How a field is stored and where its presence stands in the flags word.
enum class Form : uint8_t { Text, Number, List };
struct Layout {
  Form form;
  uint8_t shift;
};
// Numbers take two bits (absent, whole, double), the rest one; in field
// order, so that the fields an item of a plain query has come first.
constexpr Layout kLayout[kStoredItemFields] = {
    {Form::Text, 0},  {Form::Number, 1},  {Form::Number, 3}, {Form::Text, 5},  {Form::List, 6},
    {Form::List, 7},  {Form::List, 8},    {Form::List, 9},   {Form::List, 10}, {Form::List, 11},
    {Form::List, 12}, {Form::Number, 13}, {Form::Text, 15},  {Form::Text, 16}, {Form::List, 17},
};
enum : uint32_t { kAbsent = 0, kWhole = 1, kDouble = 2 };

// A whole number below 2^53 (not -0.0) is written as its integer.
constexpr double kWholeLimit = 9007199254740992.0;

// The staging buffer starts small (a typical query's result fits it), and
// blocks double in size up to a cap.
constexpr std::size_t kFirstBlock = 192;
constexpr std::size_t kMaxBlock = std::size_t{1} << 20;

uint32_t state_of(uint32_t flags, ItemField f) {
  const Layout l = kLayout[static_cast<int>(f)];
  return (flags >> l.shift) & (l.form == Form::Number ? 3u : 1u);
}

using compact_detail::get_text;
using compact_detail::get_varint;

// Moves `p` past a present field.
inline void skip(const uint8_t*& p, Form form, uint32_t state) {
  switch (form) {
    case Form::Text: {
      const uint64_t n = get_varint(p);
      p += n;
      break;
    }
    case Form::Number:
      if (state == kWhole) {
        get_varint(p);
      } else {
        p += sizeof(double);
      }
      break;
    case Form::List:
      for (uint64_t n = get_varint(p); n > 0; --n) {
        const uint64_t length = get_varint(p);
        p += length;
      }
      break;
  }
}

std::optional<std::string> owned(std::optional<std::string_view> s) {
  if (!s) return std::nullopt;
  return std::string(*s);
}

std::vector<std::string> owned(TextListView list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (std::string_view s : list) out.emplace_back(s);
  return out;
}

}  // namespace

namespace compact_detail {

uint32_t field_state(uint32_t flags, ItemField f) { return state_of(flags, f); }

double read_number(const uint8_t* p, uint32_t state) {
  if (state == kWhole) return static_cast<double>(get_varint(p));
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace compact_detail

namespace {

// The flags of a record; `p` is left at its first field.
uint32_t read_head(const uint8_t*& p) {
  get_varint(p);  // the record's length
  return static_cast<uint32_t>(get_varint(p));
}

}  // namespace

CompactItem::CompactItem(const uint8_t* record) {
  const uint8_t* p = record;
  flags_ = read_head(p);
  fields_ = p;
}

const uint8_t* CompactItem::find(ItemField f) const {
  if (state_of(flags_, f) == kAbsent) return nullptr;
  const uint8_t* p = fields_;
  for (int g = 0; g < static_cast<int>(f); ++g) {
    const uint32_t state = state_of(flags_, static_cast<ItemField>(g));
    if (state != kAbsent) skip(p, kLayout[g].form, state);
  }
  return p;
}

namespace {

// Records where field `G` begins and moves `p` past it, if present. With the
// field fixed at compile time, its form is too, so each step is straight
// code. Returns false once no later field is present.
template <int G>
bool index_field(uint32_t flags, const uint8_t*& p, const uint8_t** at) {
  constexpr Layout l = kLayout[G];
  if ((flags >> l.shift) == 0) return false;
  const uint32_t state = state_of(flags, static_cast<ItemField>(G));
  if (state != kAbsent) {
    at[G] = p;
    skip(p, l.form, state);
  }
  return true;
}

template <int... G>
void index_fields(uint32_t flags, const uint8_t* p, const uint8_t** at,
                  std::integer_sequence<int, G...>) {
  (index_field<G>(flags, p, at) && ...);
}

}  // namespace

IndexedItem::IndexedItem(const uint8_t* record) : record_(record) {
  const uint8_t* p = record;
  flags_ = read_head(p);
  index_fields(flags_, p, at_, std::make_integer_sequence<int, kStoredItemFields>());
}

std::size_t CompactResult::record_bytes() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < block_count(); ++i) n += block(i).used;
  return n;
}

CompactResult::Cursor CompactResult::begin() const {
  Cursor c;
  c.result_ = this;
  if (block_count() > 0) c.at_ = first_.data.get();
  return c;
}

void CompactResult::Cursor::next() {
  const uint8_t* p = at_;
  const std::size_t length = get_varint(p);
  p += length;
  const Block& block = result_->block(block_);
  if (p < block.data.get() + block.used) {
    at_ = p;
    return;
  }
  ++block_;
  at_ = block_ < result_->block_count() ? result_->block(block_).data.get() : nullptr;
}

ParseResultRecord CompactResult::to_record() const {
  ParseResultRecord r;
  r.items.reserve(count_);
  uint64_t index = 0;
  for (Cursor c = begin(); !c.done(); c.next()) {
    const IndexedItem item(c.record());
    ParsedItemRecord& out = r.items.emplace_back();
    out.chunks = std::string(item.chunks());
    out.index = ++index;
    out.qty = item.qty();
    out.qty_max = item.qty_max();
    out.uom = owned(item.uom());
    out.colors = owned(item.list(ItemField::colors));
    out.sizes = owned(item.list(ItemField::sizes));
    out.materials = owned(item.list(ItemField::materials));
    out.genders = owned(item.list(ItemField::genders));
    out.specs = owned(item.list(ItemField::specs));
    out.standards = owned(item.list(ItemField::standards));
    out.ambiguous = owned(item.list(ItemField::ambiguous));
    out.price = item.price();
    out.currency = owned(item.currency());
    out.origin = owned(item.origin());
    out.dims = owned(item.list(ItemField::dims));
  }
  r.is_rfq = is_rfq_;
  r.trade_currency = trade_terms_.currency;
  r.trade_incoterm = trade_terms_.incoterm;
  r.trade_destination = trade_terms_.destination;
  r.trade_lead_time = trade_terms_.lead_time;
  r.trade_payment = trade_terms_.payment;
  return r;
}

void CompactResultBuilder::grow(std::size_t more) {
  std::size_t want = std::max<std::size_t>(capacity_ * 2, kFirstBlock);
  while (want < used_ + more) want *= 2;
  void* grown = std::realloc(stage_, want);
  if (grown == nullptr) throw std::bad_alloc();
  stage_ = static_cast<uint8_t*>(grown);
  capacity_ = want;
}

// Hands the staged records over as one block of their size. A buffer of
// the first size is kept as it is: shrinking it costs more time than its
// few spare bytes are worth.
void CompactResultBuilder::seal() {
  if (used_ == 0) return;
  if (capacity_ > kFirstBlock) {
    void* exact = std::realloc(stage_, used_);
    if (exact == nullptr) throw std::bad_alloc();
    stage_ = static_cast<uint8_t*>(exact);
  }
  result_.add_block({CompactResult::Bytes(stage_), used_});
  stage_ = nullptr;
  used_ = capacity_ = 0;
}

CompactResultBuilder::~CompactResultBuilder() { std::free(stage_); }

void CompactResultBuilder::add(const ItemFields& item) {
  // The flags first, from what is present; then the fields in order.
  uint32_t flags = 0;
  const auto number_state = [](std::optional<double> v) -> uint32_t {
    if (!v) return kAbsent;
    return *v >= 0 && *v < kWholeLimit && std::trunc(*v) == *v && !std::signbit(*v) ? kWhole
                                                                                    : kDouble;
  };
  const auto set = [&](ItemField f, uint32_t state) {
    flags |= state << kLayout[static_cast<int>(f)].shift;
  };
  set(ItemField::chunks, !item.chunks.empty());
  set(ItemField::qty, number_state(item.qty));
  set(ItemField::qty_max, number_state(item.qty_max));
  set(ItemField::uom, item.uom.has_value());
  set(ItemField::colors, !item.colors.empty());
  set(ItemField::sizes, !item.sizes.empty());
  set(ItemField::materials, !item.materials.empty());
  set(ItemField::genders, !item.genders.empty());
  set(ItemField::specs, !item.specs.empty());
  set(ItemField::standards, !item.standards.empty());
  set(ItemField::ambiguous, !item.ambiguous.empty());
  set(ItemField::price, number_state(item.price));
  set(ItemField::currency, item.currency.has_value());
  set(ItemField::origin, item.origin.has_value());
  set(ItemField::dims, !item.dims.empty());

  // The record's length comes first; one byte is kept for it, and the rare
  // longer record moves its body up to make room for more.
  reserve(1);
  const std::size_t start = used_++;
  put_varint(flags);
  const auto text = [&](std::optional<std::string_view> s) {
    if (s) put_text(*s);
  };
  const auto number = [&](std::optional<double> v) {
    const uint32_t state = number_state(v);
    if (state == kWhole) {
      put_varint(static_cast<uint64_t>(*v));
    } else if (state == kDouble) {
      put(&*v, sizeof(double));
    }
  };
  const auto list = [&](std::span<const std::string> texts) {
    if (texts.empty()) return;
    put_varint(texts.size());
    for (const std::string& s : texts) put_text(s);
  };
  if (!item.chunks.empty()) put_text(item.chunks);
  number(item.qty);
  number(item.qty_max);
  text(item.uom);
  list(item.colors);
  list(item.sizes);
  list(item.materials);
  list(item.genders);
  list(item.specs);
  list(item.standards);
  list(item.ambiguous);
  number(item.price);
  text(item.currency);
  text(item.origin);
  list(item.dims);

  const std::size_t body = used_ - start - 1;
  uint8_t length[10];
  std::size_t n = 0;
  uint64_t v = body;
  for (; v >= 0x80; v >>= 7) length[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
  length[n++] = static_cast<uint8_t>(v);
  if (n > 1) {
    reserve(n - 1);
    std::memmove(stage_ + start + n, stage_ + start + 1, body);
    used_ += n - 1;
  }
  std::memcpy(stage_ + start, length, n);
  ++result_.count_;
  // Staged records go into a block once they fill one; blocks double up to
  // a cap, so a large result is copied at most once more and wastes little.
  if (used_ >= block_target_) {
    seal();
    block_target_ = std::min(block_target_ * 2, kMaxBlock);
  }
}

CompactResult CompactResultBuilder::finish() && {
  seal();
  return std::move(result_);
}

CompactResult compact(const ParseResultRecord& record) {
  CompactResultBuilder b(record.is_rfq);
  for (const ParsedItemRecord& i : record.items) {
    b.add(ItemFields{
        .chunks = i.chunks,
        .qty = i.qty,
        .qty_max = i.qty_max,
        .uom = i.uom,
        .colors = i.colors,
        .sizes = i.sizes,
        .materials = i.materials,
        .genders = i.genders,
        .specs = i.specs,
        .standards = i.standards,
        .ambiguous = i.ambiguous,
        .price = i.price,
        .currency = i.currency,
        .origin = i.origin,
        .dims = i.dims,
    });
  }
  b.set_trade_terms(TradeTermsRecord{record.trade_currency, record.trade_incoterm,
                                     record.trade_destination, record.trade_lead_time,
                                     record.trade_payment});
  return std::move(b).finish();
}

}  // namespace bidsift
