#include "tenderkit/src/internal/origin.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

bool is_letter_or_digit(char32_t c) {
  return textservices::is_alphabetic(c) || textservices::is_numeric(c);
}

bool letter_or_digit_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return is_letter_or_digit(textservices::decode_at(text, pos, nullptr));
}

bool letter_or_digit_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return letter_or_digit_at(text, start);
}

// Whether `key` occurs in `name` with no letter or digit right before or
// right after it.
bool contains_word(std::string_view name, std::string_view key) {
  for (std::size_t p = name.find(key); p != std::string_view::npos; p = name.find(key, p + 1)) {
    if (!letter_or_digit_before(name, p) && !letter_or_digit_at(name, p + key.size())) return true;
  }
  return false;
}

// Whether `c` ends a place name: one of ",;:.()" or an ASCII digit.
bool ends_place(char c) {
  return c == ',' || c == ';' || c == ':' || c == '.' || c == '(' || c == ')' ||
         (c >= '0' && c <= '9');
}

// RE_VI_ORIGIN anchored at `pos`, by hand: «xuất», white space, «xứ», white
// space, a character that is neither white space nor one that ends a place
// name, then every character up to one that ends it.
std::optional<textservices::Match> vi_origin_at(std::string_view lower, std::size_t pos) {
  constexpr std::string_view kOrigin = "xu\xE1\xBA\xA5t";  // «xuất»
  constexpr std::string_view kFrom = "x\xE1\xBB\xA9";      // «xứ»
  if (!lower.substr(pos).starts_with(kOrigin)) return std::nullopt;
  std::size_t at = pos + kOrigin.size();
  std::size_t after = skip_white_space(lower, at);
  if (after == at || !lower.substr(after).starts_with(kFrom)) return std::nullopt;
  at = after + kFrom.size();
  const std::size_t place = skip_white_space(lower, at);
  if (place == at || place >= lower.size() || ends_place(lower[place])) return std::nullopt;
  std::size_t end = place + std::max<std::size_t>(1, textservices::char_length_at(lower, place));
  while (end < lower.size() && !ends_place(lower[end])) ++end;
  return textservices::Match({pos, end}, {{place, end}});
}

}  // namespace

std::optional<textservices::Match> find_vi_origin(std::string_view lower) {
  constexpr std::string_view kOrigin = "xu\xE1\xBA\xA5t";  // every match begins so
  for (std::size_t p = lower.find(kOrigin); p != npos; p = lower.find(kOrigin, p + 1)) {
    if (auto m = vi_origin_at(lower, p)) return m;
  }
  return std::nullopt;
}

namespace {

// «xuất xứ <place>»: a Vietnamese country name standing as a word of the
// place gives its English name; any other place is kept, capitalised.
bool take_vi_origin(ItemText* t, NormalizedItem* item) {
  const std::string& lower = t->lower();
  auto m = find_vi_origin(lower);
  if (!m) return false;
  const std::size_t first = m->whole().begin;
  // The place name ends with its line: in the last item of a document the
  // next line is a closing line («Thanh toán: L/C»), not part of the name.
  std::string_view place = m->str(lower, 1);
  std::string_view phrase = m->str(lower);
  if (const std::size_t nl = place.find('\n'); nl != std::string_view::npos) {
    place = place.substr(0, nl);
    phrase = phrase.substr(0, static_cast<std::size_t>(place.data() - phrase.data()) + nl);
  }
  std::string_view raw = trim_spaces(place);
  const auto row = std::ranges::find_if(
      VI_ORIGINS, [&](const CountryName& r) { return contains_word(raw, r.vietnamese); });
  item->origin = row != std::end(VI_ORIGINS) ? std::string(row->english) : capitalize(raw);
  std::size_t p = lower.find(phrase, first);
  t->cut(p, p + phrase.size());
  return true;
}

}  // namespace

std::optional<std::string_view> vietnamese_country(std::string_view lower) {
  const auto row =
      std::ranges::find_if(VI_ORIGINS, [&](const CountryName& r) { return r.vietnamese == lower; });
  if (row == std::end(VI_ORIGINS)) return std::nullopt;
  return row->english;
}

namespace {

// The keys of a table by first byte: bit i of `[b]` set when key i begins
// with byte b.
template <std::size_t N, class KeyOf>
constexpr std::array<std::uint32_t, 256> keys_by_first_byte(KeyOf key_of) {
  static_assert(N <= 32);
  std::array<std::uint32_t, 256> out{};
  for (std::size_t i = 0; i < N; ++i) out[static_cast<unsigned char>(key_of(i)[0])] |= 1u << i;
  return out;
}

constexpr auto VI_ORIGIN_FIRST = keys_by_first_byte<std::size(VI_ORIGINS)>(
    [](std::size_t i) { return VI_ORIGINS[i].vietnamese; });
constexpr auto EN_ORIGIN_FIRST =
    keys_by_first_byte<std::size(EN_ORIGINS)>([](std::size_t i) { return EN_ORIGINS[i]; });

// Whether `key` (of two bytes or more) stands in `lower` at `pos`. The first
// two bytes are compared inline: most candidates fail there.
bool key_at(std::string_view lower, std::size_t pos, std::string_view key) {
  return lower.size() - pos >= key.size() && lower[pos] == key[0] && lower[pos + 1] == key[1] &&
         lower.compare(pos, key.size(), key) == 0;
}
static_assert(std::ranges::all_of(VI_ORIGINS,
                                  [](const CountryName& t) { return t.vietnamese.size() >= 2; }));
static_assert(std::ranges::all_of(EN_ORIGINS, [](std::string_view c) { return c.size() >= 2; }));

std::string concat(std::string_view a, std::string_view b, std::string_view c) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size());
  out.append(a).append(b).append(c);
  return out;
}

}  // namespace

// Rows are tried in table order, «(key,» before «(key)», each at its first
// occurrence; one pass over the parentheses finds all those occurrences.
std::optional<OriginHit> find_vi_paren_origin(std::string_view lower) {
  constexpr std::size_t rows = std::size(VI_ORIGINS);
  std::array<std::size_t, rows> with_comma, closed;
  with_comma.fill(npos);
  closed.fill(npos);
  bool any = false;
  for (std::size_t p = find_byte(lower, '(', 0); p != npos; p = find_byte(lower, '(', p + 1)) {
    const std::size_t k = p + 1;
    if (k >= lower.size()) continue;
    for (std::uint32_t m = VI_ORIGIN_FIRST[static_cast<unsigned char>(lower[k])]; m != 0;
         m &= m - 1) {
      const auto r = static_cast<std::size_t>(std::countr_zero(m));
      std::string_view key = VI_ORIGINS[r].vietnamese;
      if (!key_at(lower, k, key) || k + key.size() >= lower.size()) continue;
      const char after = lower[k + key.size()];
      if (after == ',' && with_comma[r] == npos) with_comma[r] = p;
      if (after == ')' && closed[r] == npos) closed[r] = p;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  for (std::size_t r = 0; r < rows; ++r) {
    if (with_comma[r] != npos) return OriginHit{r, 0, with_comma[r]};
    if (closed[r] != npos) return OriginHit{r, 1, closed[r]};
  }
  return std::nullopt;
}

namespace {

// A Vietnamese country name opening a parenthesis: «(đức, …)» or «(đức)».
bool take_vi_paren_origin(ItemText* t, NormalizedItem* item) {
  const std::optional<OriginHit> hit = find_vi_paren_origin(t->lower());
  if (!hit) return false;
  const auto& row = VI_ORIGINS[hit->entry];
  const std::size_t p = hit->at;
  item->origin = std::string(row.english);
  if (hit->form == 1) {
    t->cut(p, p + row.vietnamese.size() + 2);
    return true;
  }
  const std::string& text = t->text();
  std::size_t from = t->source_begin(p);
  std::size_t after = t->source_end(p + row.vietnamese.size() + 2);
  std::size_t close = text.find(')', after);
  if (close == std::string::npos) {
    t->erase_source(from, after);
    return true;
  }
  std::string_view inner = trim_spaces(std::string_view(text).substr(after, close - after));
  std::string rest;
  if (!inner.empty() && inner != ",") {
    // The country leaves the parenthesis; the rest of it stays.
    while (!inner.empty() && inner.front() == ',') inner.remove_prefix(1);
    rest = concat("(", trim_spaces(inner), ")");
  }
  t->replace_source(from, close + 1, rest);
  return true;
}

}  // namespace

// Only the first occurrence of each form is considered; one pass over the
// leads meets the first occurrence of every form, and keeps the one that
// comes first in table order and ends a word.
std::optional<OriginHit> find_en_origin(std::string_view lower) {
  constexpr std::size_t names = std::size(EN_ORIGINS);
  static_assert(2 * names <= 64);
  std::uint64_t seen = 0;  // bit 2c + form: that form of name c has occurred
  std::size_t best = 2 * names;
  std::size_t best_at = npos;
  ByteScan<TwoBytes> scan(lower, 0, TwoBytes{',', '('});
  for (std::size_t p = scan.next(); p != npos; p = scan.next()) {
    const std::size_t form = lower[p] == '(' ? 1 : 0;
    if (form == 0 && (p + 1 >= lower.size() || lower[p + 1] != ' ')) continue;
    const std::size_t k = p + EN_ORIGIN_LEADS[form].size();
    if (k >= lower.size()) continue;
    for (std::uint32_t m = EN_ORIGIN_FIRST[static_cast<unsigned char>(lower[k])]; m != 0;
         m &= m - 1) {
      const auto c = static_cast<std::size_t>(std::countr_zero(m));
      const std::size_t bit = 2 * c + form;
      if (((seen >> bit) & 1) != 0 || !key_at(lower, k, EN_ORIGINS[c])) continue;
      seen |= std::uint64_t{1} << bit;
      if (bit < best && !letter_or_digit_at(lower, k + EN_ORIGINS[c].size())) {
        best = bit;
        best_at = p;
      }
    }
  }
  if (best_at == npos) return std::nullopt;
  return OriginHit{best / 2, best % 2, best_at};
}

namespace {

// An English country name after ", " or "(", ending a word.
bool take_en_origin(ItemText* t, NormalizedItem* item) {
  const std::optional<OriginHit> hit = find_en_origin(t->lower());
  if (!hit) return false;
  std::string_view country = EN_ORIGINS[hit->entry];
  const std::size_t p = hit->at;
  item->origin = capitalize(country);
  const std::string& text = t->text();
  std::size_t from = t->source_begin(p);
  std::size_t to = t->source_end(p + EN_ORIGIN_LEADS[hit->form].size() + country.size());
  if (hit->form == 1) {
    // «(China)»: the closing parenthesis goes with the name; white space
    // before it stays, so «pipe(China )blue» keeps its two words apart.
    std::size_t q = skip_white_space(text, to);
    if (q < text.size() && text[q] == ')') t->erase_source(q, q + 1);
  }
  t->erase_source(from, to);
  return true;
}

}  // namespace

void take_origin(ItemText* t, NormalizedItem* item) {
  if (!take_vi_origin(t, item) && !take_vi_paren_origin(t, item)) take_en_origin(t, item);
}

}  // namespace tenderkit::internal
