#include "phrasekit-py/src/compact_result.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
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
    {Form::Text, 0},  {Form::Number, 1}, {Form::Number, 3}, {Form::Text, 5},
    {Form::List, 6},  {Form::List, 7},   {Form::List, 8},   {Form::List, 9},
    {Form::List, 10}, {Form::List, 11},  {Form::List, 12},  {Form::Number, 13},
    {Form::Text, 15}, {Form::Text, 16},  {Form::List, 17},  {Form::Number, 18},
};
enum : uint32_t { kAbsent = 0, kWhole = 1, kDouble = 2 };

// A whole number below 2^53 (not -0.0) is written as its integer.
constexpr double kWholeLimit = 9007199254740992.0;

// The staging buffer starts small (a typical query's result fits it), and
// blocks double in size up to a cap.
constexpr std::size_t kFirstBlock = 192;
constexpr std::size_t kFirstLentOut = 1024;
constexpr std::size_t kKeptSpare = 1024;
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

const tenderkit::RfqTradeTerms CompactResult::kNoTradeTerms{};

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
    out.index = item.index(++index);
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
  const tenderkit::RfqTradeTerms& terms = trade_terms();
  r.trade_currency = terms.currency;
  r.trade_incoterm = terms.incoterm;
  r.trade_destination = terms.destination;
  r.trade_lead_time = terms.lead_time;
  r.trade_payment = terms.payment;
  return r;
}

void CompactResultBuilder::grow(std::size_t more) {
  // Records that outgrow the lent bytes are many (an RFQ document's): the
  // first block of the heap is then larger.
  std::size_t want =
      std::max<std::size_t>(capacity_ * 2, stage_lent_ ? kFirstLentOut : kFirstBlock);
  while (want < used_ + more) want *= 2;
  void* grown = stage_lent_ ? std::malloc(want) : std::realloc(stage_, want);
  if (grown == nullptr) throw std::bad_alloc();
  if (stage_lent_ && used_ > 0) std::memcpy(grown, stage_, used_);
  stage_ = static_cast<uint8_t*>(grown);
  stage_lent_ = false;
  capacity_ = want;
}

// Hands the staged records over as one block of their size. A buffer with
// little room to spare is kept as it is: shrinking it costs more time than
// its few spare bytes are worth.
void CompactResultBuilder::seal() {
  if (used_ == 0) return;
  if (stage_lent_) {
    result_.add_block({CompactResult::Bytes(stage_, CompactResult::Free{false}), used_});
    stage_ = nullptr;
    stage_lent_ = false;
    used_ = capacity_ = 0;
    return;
  }
  if (capacity_ - used_ > kKeptSpare) {
    void* exact = std::realloc(stage_, used_);
    if (exact == nullptr) throw std::bad_alloc();
    stage_ = static_cast<uint8_t*>(exact);
  }
  result_.add_block({CompactResult::Bytes(stage_), used_});
  stage_ = nullptr;
  used_ = capacity_ = 0;
}

CompactResultBuilder::~CompactResultBuilder() {
  if (!stage_lent_) std::free(stage_);
}

namespace {

inline uint8_t* put_varint(uint8_t* p, uint64_t v) {
  for (; v >= 0x80; v >>= 7) *p++ = static_cast<uint8_t>((v & 0x7F) | 0x80);
  *p++ = static_cast<uint8_t>(v);
  return p;
}

// Copies `n` bytes; the short texts that make up most records are copied
// in a few fixed-size moves instead of a call.
inline void copy_bytes(uint8_t* to, const char* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2 && n < 4) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    to[0] = static_cast<uint8_t>(from[0]);
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

inline uint8_t* put_text(uint8_t* p, std::string_view s) {
  p = put_varint(p, s.size());
  copy_bytes(p, s.data(), s.size());
  return p + s.size();
}

// Whole numbers in [0, 2^53), -0.0 excepted, are stored as integers.
uint32_t number_state(std::optional<double> v) {
  if (!v) return kAbsent;
  const double d = *v;
  if (!(d >= 0 && d < kWholeLimit) || std::signbit(d)) return kDouble;
  return static_cast<double>(static_cast<uint64_t>(d)) == d ? kWhole : kDouble;
}

// Calls `f(field, value)` for every field of `item`, in field order; an
// empty `chunks` is passed as absent.
template <class F>
void for_each_field(const ItemFields& item, F&& f) {
  f(ItemField::chunks, item.chunks.empty() ? std::nullopt : std::optional(item.chunks));
  f(ItemField::qty, item.qty);
  f(ItemField::qty_max, item.qty_max);
  f(ItemField::uom, item.uom);
  f(ItemField::colors, item.colors);
  f(ItemField::sizes, item.sizes);
  f(ItemField::materials, item.materials);
  f(ItemField::genders, item.genders);
  f(ItemField::specs, item.specs);
  f(ItemField::standards, item.standards);
  f(ItemField::ambiguous, item.ambiguous);
  f(ItemField::price, item.price);
  f(ItemField::currency, item.currency);
  f(ItemField::origin, item.origin);
  f(ItemField::dims, item.dims);
  f(ItemField::index, item.index);
}

template <class T>
constexpr bool kIsNumber = std::is_same_v<std::remove_cvref_t<T>, std::optional<double>>;
template <class T>
constexpr bool kIsText = std::is_same_v<std::remove_cvref_t<T>, std::optional<std::string_view>>;

}  // namespace

void CompactResultBuilder::add(const ItemFields& item) {
  // The flags first, from what is present; then the fields in order.
  uint32_t flags = 0;
  for_each_field(item, [&](ItemField f, const auto& v) {
    uint32_t state;
    if constexpr (kIsNumber<decltype(v)>) {
      state = number_state(v);
    } else if constexpr (kIsText<decltype(v)>) {
      state = v.has_value();
    } else {
      state = !v.empty();
    }
    flags |= state << kLayout[static_cast<int>(f)].shift;
  });

  // The record's length comes first; one byte is kept for it, and the rare
  // record of 128 bytes or more moves its body up to make room for more.
  // Room is made for the flags, and then for each number and text before
  // it is written. The write position is a local, so that the byte
  // stores need not be followed by reloads of the builder's members.
  reserve(1 + 5);
  const std::size_t start = used_;
  uint8_t* p = stage_ + used_ + 1;
  uint8_t* end = stage_ + capacity_;
  const auto room = [&](std::size_t n) __attribute__((always_inline)) {
    if (static_cast<std::size_t>(end - p) >= n) return;
    used_ = static_cast<std::size_t>(p - stage_);
    grow(n);
    p = stage_ + used_;
    end = stage_ + capacity_;
  };
  p = put_varint(p, flags);
  // Inlined, so that the write position stays in a register.
  for_each_field(
      item, [&](ItemField f, const auto& v) __attribute__((always_inline)) {
        if constexpr (kIsNumber<decltype(v)>) {
          const uint32_t state = state_of(flags, f);
          if (state == kAbsent) return;
          // A number can follow a text, whose room ended where it did.
          room(10);
          if (state == kWhole) p = put_varint(p, static_cast<uint64_t>(*v));
          if (state == kDouble) {
            std::memcpy(p, &*v, sizeof(double));
            p += sizeof(double);
          }
        } else if constexpr (kIsText<decltype(v)>) {
          if (!v) return;
          room(10 + v->size());
          p = put_text(p, *v);
        } else {
          if (v.empty()) return;
          room(10);
          p = put_varint(p, v.size());
          for (std::string_view s : v) {
            room(10 + s.size());
            p = put_text(p, s);
          }
        }
      });
  used_ = static_cast<std::size_t>(p - stage_);

  const std::size_t body = used_ - start - 1;
  if (body < 0x80) {
    stage_[start] = static_cast<uint8_t>(body);
  } else {
    uint8_t length[10];
    const std::size_t n = put_varint(length, body) - length;
    reserve(n - 1);
    std::memmove(stage_ + start + n, stage_ + start + 1, body);
    std::memcpy(stage_ + start, length, n);
    used_ += n - 1;
  }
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

void CompactResultBuilder::finish_in_place() && { seal(); }

CompactResult compact(const ParseResultRecord& record, std::span<uint8_t> first_block) {
  CompactResultBuilder b(record.is_rfq, first_block);
  const auto views = [](const std::vector<std::string>& texts) {
    return std::vector<std::string_view>(texts.begin(), texts.end());
  };
  uint64_t position = 0;
  for (const ParsedItemRecord& i : record.items) {
    const bool own_index = i.index != ++position;
    const std::vector<std::string_view> colors = views(i.colors), sizes = views(i.sizes),
                                        materials = views(i.materials), genders = views(i.genders),
                                        specs = views(i.specs), standards = views(i.standards),
                                        ambiguous = views(i.ambiguous);
    b.add(ItemFields{
        .chunks = i.chunks,
        .qty = i.qty,
        .qty_max = i.qty_max,
        .uom = i.uom,
        .colors = colors,
        .sizes = sizes,
        .materials = materials,
        .genders = genders,
        .specs = specs,
        .standards = standards,
        .ambiguous = ambiguous,
        .price = i.price,
        .currency = i.currency,
        .origin = i.origin,
        .dims = i.dims,
        .index = own_index ? std::optional(static_cast<double>(i.index)) : std::nullopt,
    });
  }
  b.set_trade_terms(tenderkit::RfqTradeTerms{record.trade_currency, record.trade_incoterm,
                                             record.trade_destination, record.trade_lead_time,
                                             record.trade_payment});
  return std::move(b).finish();
}

}  // namespace bidsift
