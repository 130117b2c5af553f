#include "tenderkit/src/internal/price.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
// The signs of the dong besides its code: «VNĐ» (any case), «₫», and a
// lone «đ» that no letter or digit follows. Each reads as VND.
#define DONG_SIGNS R"(VNĐ|₫|đ(?!\w))"
#define PRICE_CURRENCY_GROUP "(?:" PRICE_CURRENCIES "|" DONG_SIGNS ")"
// An amount whose thousands are grouped by single spaces or no-break
// spaces («450 000», «1 029,00»): one to three digits, groups of exactly
// three, at most two decimals. It counts only where a currency or no word
// follows it, so that «@ 5 100 pcs» keeps its quantity.
#define SPACED_AMOUNT                                          \
  R"(\d{1,3}(?:[ \x{A0}]\d{3})++(?:[.,]\d{1,2})?+(?![.,]?\d))" \
  R"((?:(?=\s*)" PRICE_CURRENCY_GROUP R"()|(?!\s*\w)))"
#define PRICE_PATTERN                                                                            \
  R"((?i)[,(]?\s*(?:)" BIDSIFT_PRICE_MARKERS R"()()" SPACED_AMOUNT R"(|)" BIDSIFT_NUMBER_PATTERN \
  R"()\s*()" PRICE_CURRENCIES "|" DONG_SIGNS R"()?)"                                             \
  R"(\s*(?:/[^\s,).]+)?\s*[.)]?)"
// Group 1 the amount, group 2 the currency code. The anchored form is tried
// only where a match can begin (see find_price).
constinit LazyRegex RE_PRICE{PRICE_PATTERN};
constinit LazyRegex RE_PRICE_AT{BIDSIFT_AT_OFFSET(PRICE_PATTERN)};

// The extended reading's price phrase. Currencies stand before or after
// the amount, as signs or codes: «$24.95», «US$ 12», «USD 14.99», «€ 53,20»,
// «53,20 €», «£9.99», «¥1,200», «1.200.000₫». Markers are those buyers
// write: «target price», «unit price», «price:», «đơn giá», «giá», «@», and
// «at» before a priced amount. A phrase is a marker and an amount, or an
// amount with a currency on either side; an amount begins no word or
// number. Group 1 the currency before the amount, group 2 the amount,
// group 3 the currency after it (a phrase uses at most one of 1 and 3
// where both are given: the one before wins).
#define EXTENDED_CODES R"((?:USD|EUR|GBP|CNY|JPY|VND|SGD|VNĐ)(?!\w))"
#define EXTENDED_SIGNS R"(US\$|\$|€|£|¥|₫)"
#define EXTENDED_BEFORE R"((?:\bUS\$|\$|€|£|¥|₫|\b)" EXTENDED_CODES ")"
#define EXTENDED_AFTER "(?:" EXTENDED_SIGNS "|" EXTENDED_CODES R"(|đ(?!\w)))"
#define EXTENDED_MARKERS                                                                          \
  R"((?:\b(?:target\s+price|unit\s+price|price|target|đơn\s+giá|giá\s+mục\s+tiêu|giá)\b)" \
  R"(|@)\s*[:=]?\s*)"
#define EXTENDED_AMOUNT                                                      \
  R"((?<![\w.,])(?:\d{1,3}(?:[ \x{A0}]\d{3})++(?:[.,]\d{1,2})?+(?![.,]?\d))" \
  R"((?:(?=\s*)" EXTENDED_AFTER R"()|(?!\s*\w))|)" BIDSIFT_NUMBER_PATTERN R"())"
#define EXTENDED_PRICE_PATTERN                                                                 \
  R"((?i)[,(]?\s*(?|)" EXTENDED_MARKERS R"((?:()" EXTENDED_BEFORE R"()\s*)?()" EXTENDED_AMOUNT \
  R"()(?:\s*()" EXTENDED_AFTER R"())?)"                                                        \
  R"(|(?:\bat\s+)?()" EXTENDED_BEFORE R"()\s*()" EXTENDED_AMOUNT R"()(?:\s*()" EXTENDED_AFTER  \
  R"())?)"                                                                                     \
  R"(|(?:\bat\s+)?()()" EXTENDED_AMOUNT R"()\s*()" EXTENDED_AFTER R"()))"                      \
  R"(\s*(?:/\s*[^\s,).]+)?\s*[.)]?)"
constinit LazyRegex RE_EXTENDED_PRICE{EXTENDED_PRICE_PATTERN};
// Tried only where a phrase may begin (extended_phrase_may_begin).
constinit LazyRegex RE_EXTENDED_PRICE_AT{BIDSIFT_AT_OFFSET(EXTENDED_PRICE_PATTERN)};

bool is_ascii_word(unsigned char b) {
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_';
}

// The codes and «US$» as caseless_word_end compares them.
constexpr std::string_view EXTENDED_CODE_WORDS[] = {"usd", "eur", "gbp", "cny",
                                                    "jpy", "vnd", "sgd", "us$"};

// The first two letters of the codes and of «US$», by letter: bit b of
// CODE_PAIRS[a] set when a code begins with letters a and b (lower case).
constexpr std::array<std::uint32_t, 26> CODE_PAIRS = [] {
  std::array<std::uint32_t, 26> t{};
  for (std::string_view code : EXTENDED_CODE_WORDS) t[code[0] - 'a'] |= 1u << (code[1] - 'a');
  return t;
}();

// Whether a sign or code of the extended pattern may begin at `pos`: exact
// for ASCII; beyond ASCII «€», «₫», «£», «¥», a «đ» that no ASCII word
// character follows, U+017F LONG S (an «s» under (?i)).
bool currency_may_begin(std::string_view w, std::size_t pos) {
  if (pos >= w.size()) return false;
  const auto c = static_cast<unsigned char>(w[pos]);
  if (c == '$') return true;
  if (c >= 0x80) {
    const std::string_view here = w.substr(pos, 2);
    if (here == "\xC4\x91" || here == "\xC4\x90") {
      return pos + 2 >= w.size() || !is_ascii_word(static_cast<unsigned char>(w[pos + 2]));
    }
    return here == "\xE2\x82" || here == "\xC2\xA3" || here == "\xC2\xA5" || here == "\xC5\xBF";
  }
  const unsigned a = (c | 0x20u) - 'a';
  if (a >= 26) return false;
  // The second letter in ASCII narrows the codes down at once; a character
  // beyond ASCII (U+017F LONG S) takes the full comparison.
  if (pos + 1 < w.size() && static_cast<unsigned char>(w[pos + 1]) < 0x80) {
    const unsigned b = (static_cast<unsigned char>(w[pos + 1]) | 0x20u) - 'a';
    if (b >= 26 || (CODE_PAIRS[a] & (1u << b)) == 0) return false;
  }
  for (std::string_view code : EXTENDED_CODE_WORDS) {
    if (code == "vnd" && caseless_word_end(w, pos, "vn") != npos &&
        w.substr(pos + 2, 1) == "\xC4") {
      return true;  // «VNĐ»
    }
    if (caseless_word_end(w, pos, code) != npos) return true;
  }
  return false;
}

// What currency_may_follow found for the numbers of one stretch: every
// number that begins inside [.., end) runs to the same end, so the answer
// holds for all of them, and a run of numbers is walked once.
struct FollowMemo {
  std::size_t end = 0;
  bool answer = false;
};

// Whether a currency may follow the number that begins at `pos`, past
// white space: the number read as far as it can go (digits, "." and ",",
// a space or no-break space before a digit). A digit beyond ASCII may go
// on with it, so it may.
bool currency_may_follow(std::string_view w, std::size_t pos, FollowMemo* memo) {
  if (pos < memo->end) return memo->answer;
  const std::size_t n = w.size();
  for (;;) {
    while (pos < n && ((w[pos] >= '0' && w[pos] <= '9') || w[pos] == '.' || w[pos] == ',')) ++pos;
    const std::size_t gap = pos < n && w[pos] == ' ' ? 1 : w.substr(pos, 2) == "\xC2\xA0" ? 2 : 0;
    if (gap == 0 || pos + gap >= n || w[pos + gap] < '0' || w[pos + gap] > '9') break;
    pos += gap;
  }
  memo->end = pos;
  if (pos < n && static_cast<unsigned char>(w[pos]) >= 0x80 &&
      digit_beyond_ascii(w, pos) != Tri::kNo) {
    memo->answer = true;
  } else {
    memo->answer = currency_may_begin(w, skip_white_space(w, pos));
  }
  return memo->answer;
}

// Where an extended phrase may begin (past its comma or parenthesis and
// white space), by its first two bytes: "@", "$" or a digit before
// anything; the first two letters of a marker, «at» or a code in either
// case («ta», «un», «pr», «gi», «at», «us», «eu», «gb», «cn», «jp», «vn»,
// «sg», and «u» before U+017F LONG S, whose lead byte is C5); «€» and «₫»
// (E2 82), «£» and «¥» (C2 A3, C2 A5), «đ» and «Đ» (C4 91, C4 90), U+017F
// LONG S (C5 BF, an «s» under (?i)), and a lead byte from D9 on but for the
// Vietnamese letters with two marks (E1 BA, E1 BB), where digits of other
// scripts begin. extended_phrase_may_begin then looks closer.
constexpr std::string_view EXTENDED_LETTER_PAIRS[] = {"ta", "un", "pr", "gi", "at", "us",
                                                      "eu", "gb", "cn", "jp", "vn", "sg"};

struct ExtendedPricePairs {
  bool has(unsigned char c, unsigned char next) const {
    const auto f = static_cast<char>(c | 0x20u);
    const auto g = static_cast<char>(next | 0x20u);
    if (c == '@' || c == '$' || (c >= '0' && c <= '9') || (f == 'u' && next == 0xC5)) return true;
    for (std::string_view pair : EXTENDED_LETTER_PAIRS) {
      if (f == pair[0] && g == pair[1]) return true;
    }
    return (c == 0xE2 && next == 0x82) || (c == 0xC2 && (next == 0xA3 || next == 0xA5)) ||
           (c == 0xC4 && (next == 0x90 || next == 0x91)) || (c == 0xC5 && next == 0xBF) ||
           (c >= 0xD9 && !(c == 0xE1 && (next == 0xBA || next == 0xBB)));
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    const CasedPair p(v, next);
    const auto both = [&](char a, char b) {
      return _mm_and_si128(lanes_equal(v, a), lanes_equal(next, b));
    };
    __m128i lanes =
        lanes_or(lanes_equal(v, '@'), lanes_equal(v, '$'),
                 _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                               _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))),
                 _mm_and_si128(_mm_cmpeq_epi8(p.lv, _mm_set1_epi8('u')), lanes_equal(next, '\xC5')),
                 both('\xE2', '\x82'), both('\xC2', '\xA3'), both('\xC2', '\xA5'),
                 both('\xC4', '\x90'), both('\xC4', '\x91'), both('\xC5', '\xBF'));
    for (std::string_view pair : EXTENDED_LETTER_PAIRS) {
      lanes = lanes_or(lanes, p.letters(pair[0], pair[1]));
    }
    // Lead bytes from D9 on, but for E1 BA and E1 BB.
    const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8('\xD9')), v);
    const __m128i two_marks = _mm_and_si128(
        lanes_equal(v, '\xE1'), lanes_or(lanes_equal(next, '\xBA'), lanes_equal(next, '\xBB')));
    return lane_bits(lanes_or(lanes, _mm_andnot_si128(two_marks, high)));
  }
#endif
};

// Whether an extended phrase may begin at a byte beyond ASCII at `pos`.
bool beyond_ascii_may_begin(std::string_view w, std::size_t pos) {
  // A sign; «đơn»; a digit of another script. Latin Extended Additional
  // (E1 BA, E1 BB: the Vietnamese letters with two marks) holds none.
  const auto c = static_cast<unsigned char>(w[pos]);
  const std::string_view here = w.substr(pos, 2);
  if (here == "\xC4\x91" || here == "\xC4\x90") {
    return caseless_word_end(w, pos + 2, "\xC6\xA1n") != npos || w.substr(pos + 2, 2) == "\xC6\xA0";
  }
  if (c <= 0xC5) return currency_may_begin(w, pos);
  if (here == "\xE1\xBA" || here == "\xE1\xBB") return false;
  return currency_may_begin(w, pos) || digit_beyond_ascii(w, pos) != Tri::kNo;
}

// A marker, «at» before white space, or a code, at the start of a word.
bool word_may_begin(std::string_view w, std::size_t pos) {
  const auto word_ends = [&](std::string_view word) {
    const std::size_t end = caseless_word_end(w, pos, word);
    return end != npos && (end >= w.size() || !is_ascii_word(static_cast<unsigned char>(w[end])));
  };
  if (word_ends("target") || word_ends("price") || caseless_word_end(w, pos, "unit") != npos) {
    return true;
  }
  if (const std::size_t e = caseless_word_end(w, pos, "gi"); e != npos) {  // «giá»
    return w.substr(e, 2) == "\xC3\xA1" || w.substr(e, 2) == "\xC3\x81";
  }
  if (const std::size_t e = caseless_word_end(w, pos, "at"); e != npos) {
    return e < w.size() && skip_white_space(w, e) > e;
  }
  return currency_may_begin(w, pos);
}

// Whether an extended phrase may begin at `pos`, where EXTENDED_FIRST
// holds: a sign, "@", a digit that no word character, "." or "," stands
// before and a currency may follow, or a marker, «at» or code as a word.
// A cheap test, never false where the pattern can begin there: the
// anchored pattern has the last word.
bool extended_phrase_may_begin(std::string_view w, std::size_t pos, FollowMemo* memo) {
  const auto c = static_cast<unsigned char>(w[pos]);
  const unsigned char before = pos == 0 ? ' ' : static_cast<unsigned char>(w[pos - 1]);
  if (c == '@' || c == '$') return true;
  if (c >= '0' && c <= '9') {
    return !is_ascii_word(before) && before != '.' && before != ',' &&
           currency_may_follow(w, pos, memo);
  }
  if (c >= 0x80) return beyond_ascii_may_begin(w, pos);
  return !is_ascii_word(before) && word_may_begin(w, pos);
}

// The codes that the signs stand for. A bare "$" is the US dollar unless
// the document names another dollar (see tenderkit.cc).
struct SignCode {
  std::string_view sign;  // lower case
  std::string_view code;
};
constexpr SignCode SIGN_CODES[] = {
    {"us$", "USD"},      {"$", "USD"},        {"\xE2\x82\xAC", "EUR"},
    {"\xC2\xA3", "GBP"}, {"\xC2\xA5", "JPY"}, {"\xE2\x82\xAB", "VND"},
};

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
    const std::size_t e = at == npos ? npos : skip_white_space(w, at);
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
  return at == npos ? npos : skip_white_space(w, at);
}

// Whether a currency of the price pattern stands at `at`: a code of seven
// or a sign of the dong. Its span goes into `*code`.
Verdict currency_at(std::string_view w, std::size_t at, textservices::Span* code) {
  const std::size_t n = w.size();
  if (at >= n) return Verdict::kNoMatch;
  if (CODE_FIRST[static_cast<unsigned char>(w[at])]) {
    for (const auto& lower : LOWER_CODES) {
      const std::size_t e = caseless_word_end(w, at, std::string_view(lower.data(), 3));
      if (e != npos) {
        *code = {at, e};
        return Verdict::kMatch;
      }
    }
  }
  const auto dong_letter_end = [&](std::size_t p) {  // «đ» or «Đ»
    const std::string_view a = w.substr(std::min(p, n), 2);
    return a == "\xC4\x91" || a == "\xC4\x90" ? p + 2 : npos;
  };
  if (const std::size_t v = caseless_word_end(w, at, "vn"); v != npos) {
    if (const std::size_t e = dong_letter_end(v); e != npos) {
      *code = {at, e};
      return Verdict::kMatch;
    }
  }
  if (w.substr(at, 3) == "\xE2\x82\xAB") {  // «₫»
    *code = {at, at + 3};
    return Verdict::kMatch;
  }
  if (const std::size_t e = dong_letter_end(at); e != npos) {
    const Tri word = word_at(w, e);
    if (word == Tri::kMaybe) return Verdict::kUnsure;
    if (word == Tri::kNo) {
      *code = {at, e};
      return Verdict::kMatch;
    }
  }
  return Verdict::kNoMatch;
}

// Where the groups «␣ddd» (a space or no-break space, three \d) from `e`
// end, possessively, and how many there are; kUnsure where a character
// beyond ASCII may be a digit.
Verdict digit_groups_end(std::string_view w, std::size_t* e, std::size_t* groups) {
  for (;;) {
    std::size_t gap = 0;
    if (*e < w.size() && w[*e] == ' ') gap = 1;
    if (w.substr(*e, 2) == "\xC2\xA0") gap = 2;
    if (gap == 0) return Verdict::kMatch;
    for (std::size_t k = 0; k < 3; ++k) {
      const Tri t = digit_at(w, *e + gap + k);
      if (t == Tri::kMaybe) return Verdict::kUnsure;
      if (t == Tri::kNo) return Verdict::kMatch;
    }
    *e += gap + 3;
    ++*groups;
  }
}

// «(?:[.,]\d{1,2})?+(?![.,]?\d)» from `*e`: the decimals taken into `*e`.
Verdict decimals_end(std::string_view w, std::size_t* e) {
  if (*e < w.size() && (w[*e] == '.' || w[*e] == ',')) {
    const Tri first = digit_at(w, *e + 1);
    if (first == Tri::kMaybe) return Verdict::kUnsure;
    if (first == Tri::kYes) {
      const Tri second = digit_at(w, *e + 2);
      if (second == Tri::kMaybe) return Verdict::kUnsure;
      *e += second == Tri::kYes ? 3 : 2;
    }
  }
  const std::size_t after = *e < w.size() && (w[*e] == '.' || w[*e] == ',') ? *e + 1 : *e;
  for (std::size_t at : {*e, after}) {
    const Tri t = digit_at(w, at);
    if (t == Tri::kMaybe) return Verdict::kUnsure;
    if (t == Tri::kYes) return Verdict::kNoMatch;
  }
  return Verdict::kMatch;
}

// Whether a currency or no word follows `e`, past white space.
Verdict currency_or_no_word_after(std::string_view w, std::size_t e) {
  const std::size_t next = skip_white_space(w, e);
  textservices::Span code;
  const Verdict currency = currency_at(w, next, &code);
  if (currency != Verdict::kNoMatch) return currency;
  const Tri word = word_at(w, next);
  if (word == Tri::kMaybe) return Verdict::kUnsure;
  return word == Tri::kYes ? Verdict::kNoMatch : Verdict::kMatch;
}

// Where the space-grouped amount (SPACED_AMOUNT) that begins at `p` ends,
// in `*end`. Its runs are possessive and its leading digits cannot give
// back (a shorter run stands before a digit, not a space), so it has at
// most one reading.
Verdict spaced_amount_at(std::string_view w, std::size_t p, std::size_t* end) {
  std::size_t e = p;
  while (e < p + 4) {
    const Tri t = digit_at(w, e);
    if (t == Tri::kMaybe) return Verdict::kUnsure;
    if (t == Tri::kNo) break;
    ++e;
  }
  if (e == p || e == p + 4) return Verdict::kNoMatch;
  std::size_t groups = 0;
  Verdict v = digit_groups_end(w, &e, &groups);
  if (v != Verdict::kMatch) return v;
  if (groups == 0) return Verdict::kNoMatch;
  if ((v = decimals_end(w, &e)) != Verdict::kMatch) return v;
  if ((v = currency_or_no_word_after(w, e)) == Verdict::kMatch) *end = e;
  return v;
}

// Where «(?:/[^\s,).]+)?» from `at` ends: "/" and what follows up to white
// space, ",", ")" or ".".
std::size_t per_unit_end(std::string_view w, std::size_t at) {
  const std::size_t n = w.size();
  if (at >= n || w[at] != '/') return at;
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
  return e > at + 1 ? e : at;
}

// The price pattern anchored at `start`, by hand. Everything after the
// amount is optional, so the amount's first reading is the match.
Verdict price_at(std::string_view w, std::size_t start, Hit* m) {
  const std::size_t n = w.size();
  std::size_t pos = start;
  if (pos < n && (w[pos] == ',' || w[pos] == '(')) ++pos;
  pos = skip_white_space(w, pos);
  if (pos >= n) return Verdict::kNoMatch;
  if (w[pos] == '@') {
    pos = skip_white_space(w, pos + 1);
  } else if (const std::size_t t = caseless_word_end(w, pos, "target"); t != npos) {
    pos = skip_white_space(w, t);
    if (pos < n && (w[pos] == ':' || w[pos] == '=')) ++pos;
    pos = skip_white_space(w, pos);
  } else if ((pos = vi_marker_end(w, pos)) == npos) {
    return Verdict::kNoMatch;
  }
  const std::size_t p = pos;
  const auto rest = [&](std::size_t number_end) {
    std::size_t at = skip_white_space(w, number_end);
    textservices::Span code;
    const Verdict currency = currency_at(w, at, &code);
    if (currency == Verdict::kUnsure) return Verdict::kUnsure;
    if (currency == Verdict::kMatch) at = skip_white_space(w, code.end);
    at = skip_white_space(w, per_unit_end(w, at));
    if (at < n && (w[at] == '.' || w[at] == ')')) ++at;
    *m = Hit({start, at}, {p, number_end}, code);
    return Verdict::kMatch;
  };
  std::size_t spaced_end = 0;
  const Verdict spaced = spaced_amount_at(w, p, &spaced_end);
  if (spaced == Verdict::kUnsure) return Verdict::kUnsure;
  if (spaced == Verdict::kMatch) return rest(spaced_end);
  return each_number_end(w, p, rest);
}

// A currency code as matched, upper-cased; ASCII directly, anything else
// (U+017F LONG S for "S") by the full mapping.
// A sign of the dong holds «đ» or «Đ» (lead byte C4), or is «₫».
std::string upper_code(std::string_view code) {
  if (code.find('\xC4') != std::string_view::npos || code == "\xE2\x82\xAB") return "VND";
  std::string out(code);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return textservices::to_upper(code);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

// An amount without the spaces and no-break spaces that group its
// thousands: «450 000» reads as «450000».
std::string without_group_spaces(std::string_view amount) {
  std::string out;
  out.reserve(amount.size());
  for (std::size_t i = 0; i < amount.size(); ++i) {
    if (amount[i] == ' ') continue;
    if (amount.substr(i, 2) == "\xC2\xA0") {
      ++i;
      continue;
    }
    out += amount[i];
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

std::optional<Match> find_price_extended(std::string_view w) {
  static const textservices::Regex& at = RE_EXTENDED_PRICE_AT.get();
  // Each phrase begins with an optional "," or "(" and white space before
  // what extended_phrase_may_begin finds; from any offset of that stretch
  // the pattern goes on alike, so only its earliest offset is tried.
  FollowMemo memo;
  ByteScan<ExtendedPricePairs> scan(w, 0);
  for (std::size_t pos = scan.next(); pos != npos; pos = scan.next()) {
    if (!extended_phrase_may_begin(w, pos, &memo)) continue;
    std::size_t start = back_over_spaces(w, pos, 0);
    if (start > 0 && (w[start - 1] == ',' || w[start - 1] == '(')) --start;
    std::optional<Match> m = at.find(w, start);
    if (m) return m;
  }
  return std::nullopt;
}

std::optional<Match> find_price_extended_plain(std::string_view w) {
  return RE_EXTENDED_PRICE->find(w);
}

void take_price_extended(std::string* w, NormalizedItem* item) {
  const std::optional<Match> m = find_price_extended(*w);
  if (!m) return;
  const auto given = [&](std::size_t g) {
    return m->has(g) && m->group(g).end > m->group(g).begin;
  };
  if (given(1) || given(3)) {
    const std::string_view raw = m->str(*w, given(1) ? 1 : 3);
    item->currency = upper_code(raw);
    const std::string lower = textservices::to_lower(raw);
    for (const SignCode& s : SIGN_CODES) {
      if (lower == s.sign) item->currency = std::string(s.code);
    }
    item->bare_dollar = lower == "$";
  }
  DotGroups dots = item->currency == "VND" ? DotGroups::Thousands : DotGroups::Decimal;
  item->price = textservices::read_number(without_group_spaces(m->str(*w, 2)), dots);
  std::string_view phrase = m->str(*w);
  w->erase(m->whole().begin, back_over_spaces(phrase, phrase.size(), 0));
}

void take_price(std::string* w, NormalizedItem* item, std::size_t from) {
  auto m = find_price(*w, from);
  if (!m) return;
  if (m->has(2)) item->currency = upper_code(m->str(*w, 2));
  // Dots group thousands in dong amounts: «50.000 VND» is fifty thousand.
  DotGroups dots = item->currency == "VND" ? DotGroups::Thousands : DotGroups::Decimal;
  item->price = textservices::read_number(without_group_spaces(m->str(*w, 1)), dots);
  // The white space that ends the phrase stays, so that the words on either
  // side do not run together: «200 pcs, target 3 USD\nPayment terms» keeps
  // its line break and with it the quantity «200 pcs».
  // The phrase is cut where its text first occurs: at the match, since a
  // copy of it before the match would be an earlier match.
  std::string_view phrase = m->str(*w);
  w->erase(m->whole().begin, back_over_spaces(phrase, phrase.size(), 0));
}

}  // namespace tenderkit::internal
