#include "tenderkit/src/document_lines.h"

#include "tenderkit/src/document_lines_testing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "phrasekit/src/ontology.h"
#include "tenderkit/src/internal/origin.h"
#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/numbers.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

using internal::npos;

struct Label {
  std::string_view key;  // lower-case
  LineLabel label;
  bool needs_colon;  // a word of running text too: only «key:» is a label
};

// The labels, one a line. A label that is also a word of running text
// («origin», «payment») counts only with a colon after it.
// clang-format off
constexpr Label LINE_LABELS[] = {
    {"origin",                 LineLabel::kOrigin,      true},
    {"country of origin",      LineLabel::kOrigin,      true},
    {"made in",                LineLabel::kOrigin,      false},
    {"xuất xứ",                LineLabel::kOrigin,      false},
    {"nguồn gốc",              LineLabel::kOrigin,      true},
    {"target price",           LineLabel::kTargetPrice, false},
    {"giá mục tiêu",           LineLabel::kTargetPrice, false},
    {"thời gian giao hàng",    LineLabel::kLeadTime,    true},
    {"delivery time",          LineLabel::kLeadTime,    true},
    {"giao hàng tại",          LineLabel::kDestination, false},
    {"địa điểm giao hàng",     LineLabel::kDestination, true},
    {"nơi giao hàng",          LineLabel::kDestination, true},
    {"shipping to",            LineLabel::kDestination, true},
    {"ship to",                LineLabel::kDestination, true},
    {"deliver to",             LineLabel::kDestination, true},
    {"delivery to",            LineLabel::kDestination, true},
    {"destination",            LineLabel::kDestination, true},
    {"port of discharge",      LineLabel::kDestination, true},
    {"điều kiện thanh toán",   LineLabel::kPayment,     true},
    {"hình thức thanh toán",   LineLabel::kPayment,     true},
    {"phương thức thanh toán", LineLabel::kPayment,     true},
    {"payment terms",          LineLabel::kPayment,     true},
    {"payment term",           LineLabel::kPayment,     true},
    {"payment",                LineLabel::kPayment,     true},
};
// clang-format on

// The bytes that a label may begin with, in either letter case; a byte
// beyond ASCII may begin the capital of a Vietnamese letter.
constexpr std::array<bool, 256> LABEL_FIRST = [] {
  std::array<bool, 256> t{};
  for (const Label& l : LINE_LABELS) {
    const auto c = static_cast<unsigned char>(l.key[0]);
    t[c] = true;
    if (c >= 'a' && c <= 'z') t[c - ('a' - 'A')] = true;
  }
  for (std::size_t c = 0x80; c < 256; ++c) t[c] = true;
  return t;
}();

// The labels by the first byte of their key: bit i of LABELS_BY_FIRST[b]
// is set when LINE_LABELS[i] begins with byte b, so that a line is only
// compared with the labels that can start it.
constexpr std::array<std::uint32_t, 256> LABELS_BY_FIRST = [] {
  static_assert(std::size(LINE_LABELS) <= 32);
  std::array<std::uint32_t, 256> t{};
  for (std::size_t i = 0; i < std::size(LINE_LABELS); ++i) {
    t[static_cast<unsigned char>(LINE_LABELS[i].key[0])] |= std::uint32_t{1} << i;
  }
  return t;
}();

// The longest label is this many bytes; a line is lower-cased only so far.
constexpr std::size_t kLabelBytes = [] {
  std::size_t n = 0;
  for (const Label& l : LINE_LABELS) n = std::max(n, l.key.size());
  return n;
}();

// `text` cut to at most `n` bytes, on a character boundary.
std::string_view head(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

bool is_letter_or_digit_byte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The value after a label that ends at `end` of `line`, if the separator
// fits: a ":" (white space around it), or white space alone where the
// label needs no colon.
std::optional<std::string_view> value_after(std::string_view line, std::size_t end,
                                            bool needs_colon) {
  if (end < line.size() && is_letter_or_digit_byte(static_cast<unsigned char>(line[end]))) {
    return std::nullopt;  // the label is the start of a longer word
  }
  std::size_t pos = internal::skip_white_space(line, end);
  const bool colon = pos < line.size() && line[pos] == ':';
  if (colon) pos = internal::skip_white_space(line, pos + 1);
  if (needs_colon && !colon) return std::nullopt;
  if (!colon && pos == end) return std::nullopt;
  std::string_view value = line.substr(pos);
  while (!value.empty() && (value.back() == '.' || value.back() == ';')) value.remove_suffix(1);
  return internal::trim_spaces(value);
}

// Whether every byte of `text` is ASCII: eight bytes at a time.
bool is_ascii(std::string_view text) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ull) == 0;
}

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Whether the bytes of `text`, ASCII letters lower-cased, begin with the
// first `n` bytes of `key`.
bool starts_with_folded(std::string_view text, std::string_view key, std::size_t n) {
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (fold_ascii(text[i]) != key[i]) return false;
  }
  return true;
}

// The length of the run of ASCII bytes that each label begins with.
constexpr auto ASCII_LEADS = [] {
  std::array<std::size_t, std::size(LINE_LABELS)> t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string_view key = LINE_LABELS[i].key;
    while (t[i] < key.size() && static_cast<unsigned char>(key[t[i]]) < 0x80) ++t[i];
  }
  return t;
}();

// Whether a head whose first byte is ASCII may begin, lower-cased, with
// one of the labels that begin with byte `first`: its bytes begin with the
// label's ASCII run, letters in either case. No character beyond ASCII
// lower-cases to ASCII letters of these runs (U+212A KELVIN SIGN gives a
// "k", which no run holds; U+0130 gives an "i" and a combining dot, which
// no label has after an "i" of its run), so a head that fails this test
// begins with no label by any lower-casing.
bool may_begin_with_label(std::string_view start, unsigned char first) {
  for (std::uint32_t m = LABELS_BY_FIRST[first]; m != 0; m &= m - 1) {
    const std::size_t i = static_cast<std::size_t>(std::countr_zero(m));
    if (starts_with_folded(start, LINE_LABELS[i].key, ASCII_LEADS[i])) return true;
  }
  return false;
}

// The first of the longest labels that the lower-cased head of `line`
// begins with, whose first byte is `first` (lower-cased), and that its
// separator fits; `begins(key)` tells whether the head begins with `key`.
template <class Begins>
LabelledLine longest_label(std::string_view line, unsigned char first, Begins begins) {
  const Label* best = nullptr;
  std::optional<std::string_view> value;
  // In table order, as the first of the longest labels wins.
  for (std::uint32_t m = LABELS_BY_FIRST[first]; m != 0; m &= m - 1) {
    const Label& l = LINE_LABELS[std::countr_zero(m)];
    if ((!best || l.key.size() > best->key.size()) && begins(l.key)) {
      if (auto v = value_after(line, l.key.size(), l.needs_colon)) {
        best = &l;
        value = v;
      }
    }
  }
  if (!best) return {};
  return {best->label, *value};
}

// The labelled line by a lower-cased copy of its head: the Latin and
// Vietnamese letters by hand, anything else by the full mapping (both give
// the full lower case). Lower-casing keeps the length of the ASCII letters
// and the precomposed Vietnamese ones, which are all the labels hold; where
// it does not, the line is no labelled line.
LabelledLine label_by_lower_copy(std::string_view line, std::string_view start) {
  std::string lower;
  if (!internal::latin_lower(start, &lower)) lower = textservices::to_lower(start);
  if (lower.size() != start.size()) return {};
  return longest_label(line, static_cast<unsigned char>(lower[0]),
                       [&](std::string_view key) { return lower.starts_with(key); });
}

}  // namespace

// A head that begins with an ASCII byte is first tested against the
// labels' ASCII runs, which most lines fail; a head of ASCII bytes
// lower-cases byte by byte, so the labels are then compared with it in
// place; any other head goes by a lower-cased copy.
LabelledLine read_label(std::string_view line) {
  const std::size_t first = internal::skip_white_space(line, 0);
  if (first >= line.size() || !LABEL_FIRST[static_cast<unsigned char>(line[first])]) return {};
  line = line.substr(first);
  const std::string_view start = head(line, kLabelBytes + 4);
  if (static_cast<unsigned char>(start[0]) >= 0x80) return label_by_lower_copy(line, start);
  const auto lead = static_cast<unsigned char>(fold_ascii(start[0]));
  if (!may_begin_with_label(start, lead)) return {};
  if (!is_ascii(start)) return label_by_lower_copy(line, start);
  return longest_label(
      line, lead, [&](std::string_view key) { return starts_with_folded(start, key, key.size()); });
}

LabelledLine read_label_by_lower_copy(std::string_view line) {
  const std::size_t first = internal::skip_white_space(line, 0);
  if (first >= line.size() || !LABEL_FIRST[static_cast<unsigned char>(line[first])]) return {};
  line = line.substr(first);
  const std::string_view start = head(line, kLabelBytes + 4);
  return label_by_lower_copy(line, start);
}

std::string origin_name(std::string_view place) {
  const std::string lower = textservices::to_lower(place);
  if (std::optional<std::string_view> en = internal::vietnamese_country(lower)) {
    return std::string(*en);
  }
  const phrasekit::Ontology& o = phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
  const auto row =
      std::ranges::find_if(o.country_map, [&](const auto& e) { return e.key == lower; });
  if (row != o.country_map.end()) return std::string(row->value);
  return capitalize(place);
}

namespace {

constinit textservices::LazyRegex RE_AMOUNT_AT{BIDSIFT_AT_OFFSET(BIDSIFT_NUMBER_PATTERN)};

// The currency code of three ASCII letters, in either case, that ends at
// `end` or begins at `begin` of `text` as a whole word.
std::optional<std::string> code_word(std::string_view text, std::size_t begin) {
  if (begin > text.size() || text.size() - begin < 3) return std::nullopt;
  if (begin > 0 && is_letter_or_digit_byte(static_cast<unsigned char>(text[begin - 1]))) {
    return std::nullopt;
  }
  if (begin + 3 < text.size() &&
      is_letter_or_digit_byte(static_cast<unsigned char>(text[begin + 3]))) {
    return std::nullopt;
  }
  std::string code(text.substr(begin, 3));
  for (char& c : code) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  if (!is_currency_code(code)) return std::nullopt;
  return code;
}

}  // namespace

std::optional<TargetPrice> read_target_price(std::string_view value) {
  std::size_t digit = 0;
  while (digit < value.size() && (value[digit] < '0' || value[digit] > '9')) ++digit;
  if (digit == value.size()) return std::nullopt;
  const std::optional<textservices::Match> amount = RE_AMOUNT_AT->find(value, digit);
  if (!amount || amount->whole().begin != digit) return std::nullopt;
  TargetPrice out;
  // Before the amount: the product words, then a ":" or "=", then perhaps
  // the currency.
  std::string_view before = internal::trim_spaces(value.substr(0, digit));
  if (before.size() >= 3) {
    if (auto code = code_word(before, before.size() - 3)) {
      out.currency = std::move(code);
      before = internal::trim_spaces(before.substr(0, before.size() - 3));
    }
  }
  while (!before.empty() && (before.back() == ':' || before.back() == '=')) {
    before = internal::trim_spaces(before.substr(0, before.size() - 1));
  }
  out.product = textservices::to_lower(before);
  if (!out.currency) {
    out.currency = code_word(value, internal::skip_white_space(value, amount->whole().end));
  }
  const auto dots =
      out.currency == "VND" ? textservices::DotGroups::Thousands : textservices::DotGroups::Decimal;
  const std::optional<double> price = textservices::read_number(amount->str(value), dots);
  if (!price) return std::nullopt;
  out.price = *price;
  return out;
}

bool names_product(std::string_view lower, std::string_view product) {
  if (product.empty()) return false;
  for (std::size_t p = lower.find(product); p != npos; p = lower.find(product, p + 1)) {
    const std::size_t e = p + product.size();
    const bool open = p == 0 || !is_letter_or_digit_byte(static_cast<unsigned char>(lower[p - 1]));
    const bool close =
        e == lower.size() || !is_letter_or_digit_byte(static_cast<unsigned char>(lower[e]));
    if (open && close) return true;
  }
  return false;
}

bool LabelledTerms::take(const LabelledLine& line) {
  const auto fill = [&](bool* done, std::optional<std::string>* field, bool wins) {
    if (!*done && (wins || !*field)) *field = std::string(line.value);
    *done = true;
    return true;
  };
  switch (line.label) {
    case LineLabel::kDestination:
      return fill(&destination_, &terms_->destination, true);
    case LineLabel::kLeadTime:
      return fill(&lead_time_, &terms_->lead_time, false);
    case LineLabel::kPayment:
      return fill(&payment_, &terms_->payment, false);
    default:
      return false;
  }
}

}  // namespace tenderkit
