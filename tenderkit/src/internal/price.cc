#include "tenderkit/src/internal/price.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/digit_match.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::DotGroups;
using textservices::LazyRegex;
using textservices::Match;

#define PRICE_CURRENCIES "USD|EUR|GBP|CNY|JPY|VND|SGD"
#define PRICE_PATTERN                                                                 \
  R"((?i)[,(]?\s*(?:)" BIDSIFT_PRICE_MARKERS R"()()" BIDSIFT_NUMBER_PATTERN R"()\s*)" \
  R"(()" PRICE_CURRENCIES R"()?\s*(?:/[^\s,).]+)?\s*[.)]?)"
// Group 1 the amount, group 2 the currency code. The anchored form is tried
// only where a match can begin (see find_price).
constinit LazyRegex RE_PRICE{PRICE_PATTERN};
constinit LazyRegex RE_PRICE_AT{BIDSIFT_AT_OFFSET(PRICE_PATTERN)};

// Whether a price marker stands at `pos`: «target» or «giá» in any letter
// case, or "@".
bool price_marker_at(std::string_view w, std::size_t pos) {
  const auto c = static_cast<unsigned char>(w[pos]);
  if (c == '@') return true;
  if ((c | 0x20) == 't') return caseless_word_end(w, pos, "target") != npos;
  const std::size_t e = caseless_word_end(w, pos, "gi");
  if (e == npos) return false;
  std::string_view a = w.substr(e, 2);
  return a == "\xC3\xA1" || a == "\xC3\x81";  // «á» or «Á»
}

// The currency codes of the pattern in lower case, as caseless_word_end
// compares them.
constexpr std::size_t CURRENCY_COUNT = count_alternatives(PRICE_CURRENCIES);
constexpr auto CURRENCY_CODES = split_alternation<CURRENCY_COUNT>(PRICE_CURRENCIES);
constexpr auto LOWER_CODES = [] {
  std::array<std::array<char, 3>, CURRENCY_COUNT> out{};
  for (std::size_t i = 0; i < CURRENCY_COUNT; ++i) {
    if (CURRENCY_CODES[i].size() != 3) throw std::logic_error("currency code of other than 3");
    for (std::size_t k = 0; k < 3; ++k) out[i][k] = static_cast<char>(CURRENCY_CODES[i][k] | 0x20);
  }
  return out;
}();
constexpr auto CODE_FIRST = [] {
  std::array<std::string_view, CURRENCY_COUNT> words{};
  for (std::size_t i = 0; i < CURRENCY_COUNT; ++i) words[i] = {LOWER_CODES[i].data(), 3};
  return caseless_first_bytes(words);
}();

// Where a letter of «giá mục tiêu» stands at `pos` in either case: `lower`
// is its lower-case form, `upper` its capital (a letter beyond ASCII has no
// other caseless partner). The end, or npos.
std::size_t vi_letter_end(std::string_view w, std::size_t pos, std::string_view lower,
                          std::string_view upper) {
  const std::string_view rest = w.substr(std::min(pos, w.size()));
  if (rest.starts_with(lower)) return pos + lower.size();
  if (rest.starts_with(upper)) return pos + upper.size();
  return npos;
}

// Where «giá\s+mục\s+tiêu\s*» ends when it stands at `pos` (any letter case).
std::size_t vi_marker_end(std::string_view w, std::size_t pos) {
  const auto spaces = [&](std::size_t at) {  // \s+
    const std::size_t e = at == npos ? npos : skip_spaces(w, at);
    return e == at ? npos : e;
  };
  const auto word = [&](std::size_t at, std::string_view head, std::string_view lower,
                        std::string_view upper, std::string_view tail) {
    if (at == npos || (at = caseless_word_end(w, at, head)) == npos) return npos;
    if ((at = vi_letter_end(w, at, lower, upper)) == npos) return npos;
    return caseless_word_end(w, at, tail);
  };
  std::size_t at = word(pos, "gi", "\xC3\xA1", "\xC3\x81", "");     // «giá»
  at = word(spaces(at), "m", "\xE1\xBB\xA5", "\xE1\xBB\xA4", "c");  // «mục»
  at = word(spaces(at), "ti", "\xC3\xAA", "\xC3\x8A", "u");         // «tiêu»
  return at == npos ? npos : skip_spaces(w, at);
}

// The price pattern anchored at `start`, by hand. Everything after the
// amount is optional, so the number's first reading is the match.
Verdict price_at(std::string_view w, std::size_t start, Hit* m) {
  const std::size_t n = w.size();
  std::size_t pos = start;
  if (pos < n && (w[pos] == ',' || w[pos] == '(')) ++pos;
  pos = skip_spaces(w, pos);
  if (pos >= n) return Verdict::kNoMatch;
  if (w[pos] == '@') {
    pos = skip_spaces(w, pos + 1);
  } else if (const std::size_t t = caseless_word_end(w, pos, "target"); t != npos) {
    pos = skip_spaces(w, t);
    if (pos < n && (w[pos] == ':' || w[pos] == '=')) ++pos;
    pos = skip_spaces(w, pos);
  } else if ((pos = vi_marker_end(w, pos)) == npos) {
    return Verdict::kNoMatch;
  }
  const std::size_t p = pos;
  return each_number_end(w, p, [&](std::size_t number_end) {
    std::size_t at = skip_spaces(w, number_end);
    textservices::Span code;
    for (const auto& lower : LOWER_CODES) {
      if (at >= n || !CODE_FIRST[static_cast<unsigned char>(w[at])]) break;
      const std::size_t e = caseless_word_end(w, at, std::string_view(lower.data(), 3));
      if (e != npos) {
        code = {at, e};
        at = skip_spaces(w, e);
        break;
      }
    }
    // "/" and what follows up to white space, ",", ")" or ".".
    if (at < n && w[at] == '/') {
      std::size_t e = at + 1;
      while (e < n) {
        const auto c = static_cast<unsigned char>(w[e]);
        if (c < 0x80) {
          if (textservices::is_ascii_space(c) || c == ',' || c == ')' || c == '.') break;
          ++e;
        } else {
          std::size_t length = 0;
          if (textservices::is_white_space(textservices::decode_at(w, e, &length))) break;
          e += length;
        }
      }
      if (e > at + 1) at = e;
    }
    at = skip_spaces(w, at);
    if (at < n && (w[at] == '.' || w[at] == ')')) ++at;
    *m = Hit({start, at}, {p, number_end}, code);
    return Verdict::kMatch;
  });
}

// A currency code as matched, upper-cased; ASCII directly, anything else
// (U+017F LONG S for "S") by the full mapping.
std::string upper_code(std::string_view code) {
  std::string out(code);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return textservices::to_upper(code);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

}  // namespace

// Every match is an optional "," or "(", white space, then a marker. From
// any of the offsets that reach one marker that way the pattern goes on
// alike, so only the earliest of them is tried.
std::optional<Hit> find_price(std::string_view w, std::size_t from) {
  static const textservices::Regex& price = RE_PRICE_AT.get();
  ByteScan<PriceMarkerPairs> scan(w, from);
  for (std::size_t m = scan.next(); m != npos; m = scan.next()) {
    if (!price_marker_at(w, m)) continue;
    std::size_t start = back_over_spaces(w, m, 0);
    if (start > 0 && (w[start - 1] == ',' || w[start - 1] == '(')) --start;
    Hit hand;
    const Verdict verdict = price_at(w, start, &hand);
    if (verdict == Verdict::kMatch) return hand;
    if (verdict == Verdict::kNoMatch) continue;
    std::optional<Match> found = price.find(w, start);
    if (found && found->whole().begin == start) return Hit(*found);
  }
  return std::nullopt;
}

std::optional<Match> find_price_plain(std::string_view w) { return RE_PRICE->find(w); }

Verdict price_phrase_at(std::string_view w, std::size_t start, Hit* m) {
  return price_at(w, start, m);
}
std::optional<Match> price_phrase_at_plain(std::string_view w, std::size_t start) {
  return RE_PRICE_AT->find(w, start);
}

void take_price(std::string* w, NormalizedItem* item, std::size_t from) {
  auto m = find_price(*w, from);
  if (!m) return;
  if (m->has(2)) item->currency = upper_code(m->str(*w, 2));
  // Dots group thousands in dong amounts: «50.000 VND» is fifty thousand.
  DotGroups dots = item->currency == "VND" ? DotGroups::Thousands : DotGroups::Decimal;
  item->price = textservices::read_number(m->str(*w, 1), dots);
  // The white space that ends the phrase stays, so that the words on either
  // side do not run together: «200 pcs, target 3 USD\nPayment terms» keeps
  // its line break and with it the quantity «200 pcs».
  // The phrase is cut where its text first occurs: at the match, since a
  // copy of it before the match would be an earlier match.
  std::string_view phrase = m->str(*w);
  w->erase(m->whole().begin, back_over_spaces(phrase, phrase.size(), 0));
}

}  // namespace tenderkit::internal
