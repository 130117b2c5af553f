#include "phrasekit-py/src/compact_result.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    {Form::Text, 0},   {Form::Number, 1}, {Form::Number, 3}, {Form::Text, 5},
    {Form::List, 6},   {Form::List, 7},   {Form::List, 8},   {Form::List, 9},
    {Form::List, 10},  {Form::List, 11},  {Form::List, 12},  {Form::Number, 13},
    {Form::Text, 15},  {Form::Text, 16},  {Form::List, 17},
};
enum : uint32_t { kAbsent = 0, kWhole = 1, kDouble = 2 };

// A whole number below 2^53 (not -0.0) is written as its integer.
constexpr double kWholeLimit = 9007199254740992.0;

// Blocks start small (a typical query's result fits the first) and double
// up to a cap, so that a large result wastes at most one block's spare
// room and is never copied to grow.
constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kMaxBlock = std::size_t{1} << 20;

uint32_t state_of(uint32_t flags, ItemField f) {
  const Layout l = kLayout[static_cast<int>(f)];
  return (flags >> l.shift) & (l.form == Form::Number ? 3u : 1u);
}

void put_varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

uint64_t get_varint(const uint8_t*& p) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = *p++;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
  }
}

void put_text(std::string& out, std::string_view s) {
  put_varint(out, s.size());
  out.append(s);
}

std::string_view get_text(const uint8_t*& p) {
  const std::size_t n = get_varint(p);
  const std::string_view s(reinterpret_cast<const char*>(p), n);
  p += n;
  return s;
}

// Moves `p` past a present field.
void skip(const uint8_t*& p, Form form, uint32_t state) {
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

std::string_view TextListView::iterator::operator*() const {
  const uint8_t* p = at_;
  return get_text(p);
}

TextListView::iterator& TextListView::iterator::operator++() {
  const uint8_t* p = at_;
  get_text(p);
  at_ = p;
  --left_;
  return *this;
}

CompactItem::CompactItem(const uint8_t* record) {
  const uint8_t* p = record;
  get_varint(p);  // the record's length
  flags_ = static_cast<uint32_t>(get_varint(p));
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

std::optional<double> CompactItem::number(ItemField f) const {
  const uint8_t* p = find(f);
  if (p == nullptr) return std::nullopt;
  if (state_of(flags_, f) == kWhole) return static_cast<double>(get_varint(p));
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::optional<std::string_view> CompactItem::text(ItemField f) const {
  const uint8_t* p = find(f);
  if (p == nullptr) return std::nullopt;
  return get_text(p);
}

TextListView CompactItem::list(ItemField f) const {
  const uint8_t* p = find(f);
  if (p == nullptr) return {};
  const std::size_t n = get_varint(p);
  return TextListView(p, n);
}

std::size_t CompactResult::record_bytes() const {
  std::size_t n = 0;
  for (const Block& b : blocks_) n += b.used;
  return n;
}

CompactResult::Cursor CompactResult::begin() const {
  Cursor c;
  c.result_ = this;
  if (!blocks_.empty()) c.at_ = blocks_.front().data.get();
  return c;
}

void CompactResult::Cursor::next() {
  const uint8_t* p = at_;
  const std::size_t length = get_varint(p);
  p += length;
  const Block& block = result_->blocks_[block_];
  if (p < block.data.get() + block.used) {
    at_ = p;
    return;
  }
  ++block_;
  at_ = block_ < result_->blocks_.size() ? result_->blocks_[block_].data.get() : nullptr;
}

ParseResultRecord CompactResult::to_record() const {
  ParseResultRecord r;
  r.items.reserve(count_);
  uint64_t index = 0;
  for (Cursor c = begin(); !c.done(); c.next()) {
    const CompactItem item(c.record());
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

void CompactResultBuilder::add(const ItemFields& item) {
  std::string& fields = fields_;
  fields.clear();
  uint32_t flags = 0;
  const auto set = [&](ItemField f, uint32_t state) {
    flags |= state << kLayout[static_cast<int>(f)].shift;
  };
  // The fields first (into `fields`), then flags and fields into `body`.
  const auto text = [&](ItemField f, std::optional<std::string_view> s) {
    if (!s) return;
    set(f, 1);
    put_text(fields, *s);
  };
  const auto number = [&](ItemField f, std::optional<double> v) {
    if (!v) return;
    if (*v >= 0 && *v < kWholeLimit && std::trunc(*v) == *v && !std::signbit(*v)) {
      set(f, kWhole);
      put_varint(fields, static_cast<uint64_t>(*v));
    } else {
      set(f, kDouble);
      fields.append(reinterpret_cast<const char*>(&*v), sizeof(double));
    }
  };
  const auto list = [&](ItemField f, std::span<const std::string> texts) {
    if (texts.empty()) return;
    set(f, 1);
    put_varint(fields, texts.size());
    for (const std::string& s : texts) put_text(fields, s);
  };
  if (!item.chunks.empty()) text(ItemField::chunks, item.chunks);
  number(ItemField::qty, item.qty);
  number(ItemField::qty_max, item.qty_max);
  text(ItemField::uom, item.uom);
  list(ItemField::colors, item.colors);
  list(ItemField::sizes, item.sizes);
  list(ItemField::materials, item.materials);
  list(ItemField::genders, item.genders);
  list(ItemField::specs, item.specs);
  list(ItemField::standards, item.standards);
  list(ItemField::ambiguous, item.ambiguous);
  number(ItemField::price, item.price);
  text(ItemField::currency, item.currency);
  text(ItemField::origin, item.origin);
  list(ItemField::dims, item.dims);
  // The record: its length, then the flags and the fields.
  std::string& head = head_;
  head.clear();
  char flag_buf[8];
  std::size_t flag_len = 0;
  for (uint32_t v = flags;; v >>= 7) {
    flag_buf[flag_len++] = static_cast<char>(v >= 0x80 ? (v & 0x7F) | 0x80 : v);
    if (v < 0x80) break;
  }
  put_varint(head, flag_len + fields.size());
  head.append(flag_buf, flag_len);
  const std::size_t need = head.size() + fields.size();
  auto& blocks = result_.blocks_;
  if (blocks.empty() || blocks.back().used + need > capacity_) {
    capacity_ = std::max(need, blocks.empty() ? kFirstBlock : std::min(2 * capacity_, kMaxBlock));
    blocks.push_back({std::make_unique_for_overwrite<uint8_t[]>(capacity_), 0});
  }
  CompactResult::Block& b = blocks.back();
  std::memcpy(b.data.get() + b.used, head.data(), head.size());
  std::memcpy(b.data.get() + b.used + head.size(), fields.data(), fields.size());
  b.used += need;
  ++result_.count_;
}

CompactResult CompactResultBuilder::finish() && {
  // The last block gives back its spare room.
  auto& blocks = result_.blocks_;
  if (!blocks.empty() && blocks.back().used < capacity_) {
    CompactResult::Block& b = blocks.back();
    auto exact = std::make_unique_for_overwrite<uint8_t[]>(b.used);
    std::memcpy(exact.get(), b.data.get(), b.used);
    b.data = std::move(exact);
  }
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
