#include "tenderkit/src/trade_terms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/pattern_at.h"
#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/internal/term_match_testing.h"
#include "textservices/ascii.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

using internal::npos;
using textservices::LazyRegex;
using textservices::Match;

// Each pattern below marked _AT (anchored with BIDSIFT_AT_OFFSET) is tried
// only at the offsets where one of its matches can begin.

// The codes count only in capitals and as whole words (keywords.h).
constinit LazyRegex RE_CURRENCY_AT{BIDSIFT_AT_OFFSET(R"(\b()" BIDSIFT_CURRENCY_CODES R"()\b)")};
constinit LazyRegex RE_INCOTERM_AT{BIDSIFT_AT_OFFSET(R"(\b()" BIDSIFT_INCOTERM_CODES R"()\b)")};
// A code followed by one or two city words: the named place. A city word is
// a capital and the letters after it, of any script («Haiphòng», «Đà
// Nẵng»), so it is never cut inside a word; the code and the words stand on
// one line (the next line's «Payment terms» is no place).
constinit LazyRegex RE_INCOTERM_CITY_AT{BIDSIFT_AT_OFFSET(
    R"(\b()" BIDSIFT_INCOTERM_CODES R"()[\t\p{Zs}]+(\p{Lu}\p{L}+(?:[\t\p{Zs}]+\p{Lu}\p{L}+)?))")};
// The keyword in any letter case; the place begins with a capital as
// written, so «for men,» and «on these,» name no place.
constinit LazyRegex RE_DESTINATION_AT{BIDSIFT_AT_OFFSET(
    R"((?i)\b(?:)" BIDSIFT_DESTINATION_KEYWORDS R"()\s+((?-i:[A-Z])[a-zA-Z\s]{2,30})(?:[,.]|$))")};
// The value runs up to a line feed or a "." that does not stand between two
// digits, so «2.5 weeks» stays whole. The value's repetition is possessive:
// it ends the pattern, so the longest run is the match either way, and a
// value of any length then needs no engine stack.
//
// A lead time counts only when a ":" follows its keyword or its value holds
// a digit: «lead time is critical!» names none. RE_LEAD_KEY_AT is the
// pattern's keyword and separator alone.
#define BIDSIFT_LEAD_KEY "(?i)" BIDSIFT_LEAD_TIME_KEYWORD R"([:\s]+)"
constinit LazyRegex RE_LEAD_TIME_AT{
    BIDSIFT_AT_OFFSET(BIDSIFT_LEAD_KEY R"(((?:[^.\n]|(?<=\d)\.(?=\d))++))")};
constinit LazyRegex RE_LEAD_KEY_AT{BIDSIFT_AT_OFFSET(BIDSIFT_LEAD_KEY)};
constinit LazyRegex RE_DIGIT{R"(\d)"};
constinit LazyRegex RE_PAYMENT_AT{BIDSIFT_AT_OFFSET(R"((?i)(?:)" BIDSIFT_PAYMENT_KEYWORDS
                                                    R"()[:\s]+((?:[^.\n]|(?<=\d)\.(?=\d))++))")};

// The three-letter codes of the patterns above, as they must be written.
constexpr auto CURRENCY_CODES = BIDSIFT_PREFIXES(BIDSIFT_CURRENCY_CODES);
constexpr auto INCOTERM_CODES = BIDSIFT_PREFIXES(BIDSIFT_INCOTERM_CODES);
// Three ASCII capitals each, so the scan's pairs (internal::TermPairs)
// admit every code.
constexpr bool three_capitals(std::string_view c) {
  return c.size() == 3 && std::ranges::all_of(c, [](char b) { return b >= 'A' && b <= 'Z'; });
}
static_assert(std::ranges::all_of(CURRENCY_CODES, three_capitals));
static_assert(std::ranges::all_of(INCOTERM_CODES, three_capitals));

// The words that begin a lead time, the payment terms and a destination
// (keywords.h), by first letter.
constexpr auto LEAD_TIME_WORDS = BIDSIFT_PREFIXES(BIDSIFT_LEAD_TIME_KEYWORD);
constexpr auto PAYMENT_WORDS = BIDSIFT_PREFIXES(BIDSIFT_PAYMENT_KEYWORDS);
constexpr internal::WordList LEAD_TIME_LIST{LEAD_TIME_WORDS};
constexpr internal::WordList PAYMENT_LIST{PAYMENT_WORDS};
constexpr internal::WordList DESTINATION_LIST{internal::DESTINATION_WORDS};

// What a byte may begin: a currency code, an Incoterm code, or (in any
// letter case) one of the keywords.
enum : std::uint8_t { kCurrency = 1, kIncoterm = 2, kKeyword = 4 };

constexpr std::array<std::uint8_t, 256> FIRST_BYTES = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::string_view c : CURRENCY_CODES) t[static_cast<unsigned char>(c[0])] |= kCurrency;
  for (std::string_view c : INCOTERM_CODES) t[static_cast<unsigned char>(c[0])] |= kIncoterm;
  const internal::ByteSet keywords = internal::caseless_first_bytes(
      internal::DESTINATION_WORDS, internal::caseless_first_bytes(internal::KEYED_TERM_WORDS));
  for (std::size_t c = 0; c < 256; ++c) {
    if (keywords[c]) t[c] |= kKeyword;
  }
  return t;
}();

// Every three-capital text, by its letters: kCurrency and kIncoterm as it
// is a code of either list.
constexpr std::size_t code_index(char a, char b, char c) {
  return (static_cast<std::size_t>(a - 'A') * 26 + static_cast<std::size_t>(b - 'A')) * 26 +
         static_cast<std::size_t>(c - 'A');
}
constexpr std::size_t kThreeCapitals = std::size_t{26} * 26 * 26;
constexpr std::array<std::uint8_t, kThreeCapitals> CODE_KINDS = [] {
  std::array<std::uint8_t, kThreeCapitals> t{};
  for (std::string_view c : CURRENCY_CODES) t[code_index(c[0], c[1], c[2])] |= kCurrency;
  for (std::string_view c : INCOTERM_CODES) t[code_index(c[0], c[1], c[2])] |= kIncoterm;
  return t;
}();

// Whether a code of kind `kind` (kCurrency or kIncoterm) stands at `pos`.
bool code_at(std::string_view text, std::size_t pos, std::uint8_t kind) {
  if (pos > text.size() || text.size() - pos < 3) return false;
  const auto capital = [&](std::size_t k) { return text[pos + k] >= 'A' && text[pos + k] <= 'Z'; };
  if (!capital(0) || !capital(1) || !capital(2)) return false;
  return (CODE_KINDS[code_index(text[pos], text[pos + 1], text[pos + 2])] & kind) != 0;
}

// Whether \b may hold before `pos` when a word character stands at `pos`,
// and after `pos` when one stands before it: no ASCII word character on
// the other side. Beyond ASCII the pattern decides.
bool boundary_may_before(std::string_view text, std::size_t pos) {
  return pos == 0 || !textservices::is_ascii_word_char(static_cast<unsigned char>(text[pos - 1]));
}
bool boundary_may_after(std::string_view text, std::size_t pos) {
  return pos >= text.size() ||
         !textservices::is_ascii_word_char(static_cast<unsigned char>(text[pos]));
}

std::string trimmed(std::string_view text) { return std::string(internal::trim_spaces(text)); }

// The hand matchers (internal/term_match.h).
using internal::Hit;
using internal::Term;
using internal::Tri;
using internal::Verdict;

// \b before `pos`, where a word character stands, and \b at `pos` after one.
Tri boundary_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return Tri::kYes;
  const Tri w = internal::word_at(text, internal::char_start_before(text, pos));
  return w == Tri::kMaybe ? Tri::kMaybe : w == Tri::kYes ? Tri::kNo : Tri::kYes;
}
Tri boundary_after(std::string_view text, std::size_t pos) {
  const Tri w = internal::word_at(text, pos);
  return w == Tri::kMaybe ? Tri::kMaybe : w == Tri::kYes ? Tri::kNo : Tri::kYes;
}

// "\b(code|code|…)\b" at `pos`.
Verdict code_word_at(std::string_view text, std::size_t pos, std::uint8_t kind, Hit* m) {
  if (!code_at(text, pos, kind)) return Verdict::kNoMatch;
  const Tri before = boundary_before(text, pos);
  const Tri after = boundary_after(text, pos + 3);
  if (before == Tri::kNo || after == Tri::kNo) return Verdict::kNoMatch;
  if (before == Tri::kMaybe || after == Tri::kMaybe) return Verdict::kUnsure;
  *m = Hit({pos, pos + 3}, {pos, pos + 3});
  return Verdict::kMatch;
}

using textservices::is_ascii_letter;

// A city word «\p{Lu}\p{L}+» at `pos`, in ASCII; its end in `*end`.
Verdict city_word_at(std::string_view text, std::size_t pos, std::size_t* end) {
  const std::size_t n = text.size();
  if (pos >= n) return Verdict::kNoMatch;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c >= 0x80) return Verdict::kUnsure;
  if (c < 'A' || c > 'Z') return Verdict::kNoMatch;
  std::size_t e = pos + 1;
  while (e < n && is_ascii_letter(static_cast<unsigned char>(text[e]))) ++e;
  if (e < n && static_cast<unsigned char>(text[e]) >= 0x80) return Verdict::kUnsure;
  if (e == pos + 1) return Verdict::kNoMatch;
  *end = e;
  return Verdict::kMatch;
}

// Where a run of tabs and ASCII spaces from `pos` ends.
std::size_t skip_tabs_and_spaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos;
}

// An Incoterm code, tabs or spaces, then one city word, or two with tabs or
// spaces between them.
Verdict incoterm_city_at(std::string_view text, std::size_t pos, Hit* m) {
  if (!code_at(text, pos, kIncoterm)) return Verdict::kNoMatch;
  const Tri before = boundary_before(text, pos);
  if (before == Tri::kNo) return Verdict::kNoMatch;
  const std::size_t first = skip_tabs_and_spaces(text, pos + 3);
  // Other space separators are the pattern's to read.
  if (first < text.size() && static_cast<unsigned char>(text[first]) >= 0x80) {
    return Verdict::kUnsure;
  }
  if (first == pos + 3) return Verdict::kNoMatch;
  std::size_t end = 0;
  const Verdict word = city_word_at(text, first, &end);
  if (word != Verdict::kMatch) return word;
  if (before == Tri::kMaybe) return Verdict::kUnsure;
  const std::size_t n = text.size();
  const std::size_t second = skip_tabs_and_spaces(text, end);
  if (second < n && static_cast<unsigned char>(text[second]) >= 0x80) return Verdict::kUnsure;
  if (second > end) {
    std::size_t second_end = 0;
    const Verdict v = city_word_at(text, second, &second_end);
    if (v == Verdict::kUnsure) return v;
    if (v == Verdict::kMatch) end = second_end;
  }
  *m = Hit({pos, end}, {pos, pos + 3}, {first, end});
  return Verdict::kMatch;
}

// The place of a destination whose keyword begins at `pos` and whose
// capital stands at `capital`: two to thirty ASCII letters and white space
// after the capital, as many as leave a "," or "." or the end of the text
// after them.
Verdict destination_place_at(std::string_view text, std::size_t pos, std::size_t capital, Hit* m) {
  const std::size_t n = text.size();
  // The ends after 0 to 30 characters of the run.
  std::array<std::size_t, 31> ends{};
  std::size_t count = 0;
  ends[0] = capital + 1;
  for (std::size_t e = ends[0]; count < 30 && e < n; ends[++count] = ++e) {
    const auto c = static_cast<unsigned char>(text[e]);
    // Beyond ASCII: white space, or a letter that folds to one of a-z.
    if (c >= 0x80) return Verdict::kUnsure;
    if (!is_ascii_letter(c) && !textservices::is_ascii_space(c)) break;
  }
  for (std::size_t k = count; k >= 2; --k) {
    const std::size_t end = ends[k];
    if (end == n || text[end] == ',' || text[end] == '.') {
      *m = Hit({pos, end == n ? end : end + 1}, {capital, end});
      return Verdict::kMatch;
    }
  }
  return Verdict::kNoMatch;
}

// A destination after keyword `key` at `pos`, which ends at `key_end`:
// "\b" before it, white space, a capital, then two to thirty ASCII letters
// and white space, as many as leave a "," or "." or the end of the text
// after them.
Verdict destination_after(std::string_view text, std::size_t pos, std::size_t key_end, Hit* m) {
  const std::size_t n = text.size();
  const std::size_t capital = internal::skip_white_space(text, key_end);
  if (capital == key_end || capital >= n || text[capital] < 'A' || text[capital] > 'Z') {
    return Verdict::kNoMatch;
  }
  const Tri before = boundary_before(text, pos);
  if (before == Tri::kNo) return Verdict::kNoMatch;
  if (before == Tri::kMaybe) return Verdict::kUnsure;
  return destination_place_at(text, pos, capital, m);
}

// A destination at `pos`: each keyword in the pattern's order, in any
// letter case, with what must follow it.
Verdict destination_at(std::string_view text, std::size_t pos, Hit* m) {
  for (std::string_view key : internal::DESTINATION_WORDS) {
    const std::size_t key_end = internal::caseless_word_end(text, pos, key);
    if (key_end == npos) continue;
    const Verdict v = destination_after(text, pos, key_end, m);
    if (v != Verdict::kNoMatch) return v;
  }
  return Verdict::kNoMatch;
}

const LazyRegex& term_pattern(Term term) {
  switch (term) {
    case Term::kCurrency:
      return RE_CURRENCY_AT;
    case Term::kIncoterm:
      return RE_INCOTERM_AT;
    case Term::kIncotermCity:
      return RE_INCOTERM_CITY_AT;
    case Term::kDestination:
      return RE_DESTINATION_AT;
    case Term::kLeadTime:
      return RE_LEAD_TIME_AT;
    case Term::kLeadKey:
      return RE_LEAD_KEY_AT;
    case Term::kPayment:
      break;
  }
  return RE_PAYMENT_AT;
}

// The match of `term` at `pos`: by hand, or by its pattern where the hand
// matcher is unsure.
std::optional<Hit> term_match(Term term, std::string_view text, std::size_t pos) {
  Hit m;
  switch (internal::term_at(term, text, pos, &m)) {
    case Verdict::kMatch:
      return m;
    case Verdict::kNoMatch:
      return std::nullopt;
    case Verdict::kUnsure:
      break;
  }
  if (const std::optional<Match> found = internal::match_starting_at(term_pattern(term), text, pos))
    return Hit(*found);
  return std::nullopt;
}

// Whether `inner` lies within `outer`.
bool within(textservices::Span outer, textservices::Span inner) {
  return outer.begin <= inner.begin && inner.end <= outer.end;
}

// The lead time whose keyword stands at `pos`, if it counts: a ":" in the
// separator after the keyword, or a digit in the value. A value runs to the
// same end from anywhere inside it, so inside a value that held no digit
// (up to `*no_digit_until`) only the separator can make a keyword count,
// and the value is not read again: «lead time lead time …» stays linear.
bool take_lead_time(std::string_view text, std::size_t pos, std::size_t* no_digit_until,
                    RfqTradeTerms* terms) {
  const auto colon_in = [&](std::size_t from, std::size_t to) {
    return text.substr(from, to - from).find(':') != std::string_view::npos;
  };
  if (pos < *no_digit_until) {
    // The separator lies within the keyword's run of ":" and white space.
    std::optional<Hit> key = term_match(Term::kLeadKey, text, pos);
    if (!key) return false;
    if (key->whole().end < *no_digit_until && !colon_in(pos, key->whole().end)) return false;
  }
  std::optional<Hit> m = term_match(Term::kLeadTime, text, pos);
  if (!m) return false;
  const textservices::Span value = m->group(1);
  const auto has_digit = [&] {
    const Tri digit = internal::digit_in(m->str(text, 1));
    return digit == Tri::kYes || (digit == Tri::kMaybe && RE_DIGIT->test(m->str(text, 1)));
  };
  if (colon_in(pos, value.begin) || has_digit()) {
    terms->lead_time = trimmed(m->str(text, 1));
    return true;
  }
  *no_digit_until = std::max(*no_digit_until, value.end);
  return false;
}

// Whether a letter or digit (Unicode Alphabetic, or Nd, Nl, No) stands at
// `pos`, or ends just before `pos` when `before` is set.
bool alphanumeric_near(std::string_view text, std::size_t pos, bool before) {
  if (before) {
    if (pos == 0) return false;
    do --pos;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80);
  } else if (pos >= text.size()) {
    return false;
  }
  const char32_t c = textservices::decode_at(text, pos, nullptr);
  return textservices::is_alphabetic(c) || textservices::is_numeric(c);
}

// Whether a sign of the dong stands at `pos`, where a byte C4 or E2 stands:
// «₫»; or «đ» (or «Đ») that no letter or digit follows, either after «vn»
// in any letter case as a word of its own, or alone right after a digit
// with at most one space or no-break space between. Where the sign
// begins, or npos.
std::size_t dong_sign_at(std::string_view text, std::size_t pos) {
  const std::string_view here = text.substr(pos);
  if (here.starts_with("\xE2\x82\xAB")) return pos;
  if (!here.starts_with("\xC4\x91") && !here.starts_with("\xC4\x90")) return npos;
  if (alphanumeric_near(text, pos + 2, false)) return npos;
  if (pos >= 2 && (text[pos - 2] | 0x20) == 'v' && (text[pos - 1] | 0x20) == 'n') {
    return alphanumeric_near(text, pos - 2, true) ? npos : pos - 2;
  }
  std::size_t amount_end = pos;
  if (amount_end > 0 && text[amount_end - 1] == ' ') {
    --amount_end;
  } else if (amount_end >= 2 && text.substr(amount_end - 2, 2) == "\xC2\xA0") {
    amount_end -= 2;
  }
  const bool digit = amount_end > 0 && text[amount_end - 1] >= '0' && text[amount_end - 1] <= '9';
  return digit ? pos : npos;
}

// Where the first sign of the dong begins before `limit`, or npos. Only the
// bytes C4 and E2 can begin one, so two byte searches find the candidates.
std::size_t first_dong_sign(std::string_view text, std::size_t limit) {
  const char* const data = text.data();
  const auto next_of = [&](unsigned char byte, std::size_t from) -> std::size_t {
    if (from >= limit) return npos;
    const void* hit = std::memchr(data + from, byte, limit - from);
    return hit == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
  };
  std::size_t c4 = next_of(0xC4, 0);
  std::size_t e2 = next_of(0xE2, 0);
  while (c4 != npos || e2 != npos) {
    const std::size_t at = std::min(c4, e2);
    if (const std::size_t sign = dong_sign_at(text, at); sign != npos) return sign;
    if (at == c4) c4 = next_of(0xC4, at + 1);
    if (at == e2) e2 = next_of(0xE2, at + 1);
  }
  return npos;
}

// What the one pass over the text has found so far.
struct TermScan {
  // Until a currency code is found, a sign of the dong anywhere counts.
  TermScan(std::string_view text_, RfqTradeTerms& terms_)
      : text(text_), terms(terms_), currency_from(text_.size()) {}

  std::string_view text;
  RfqTradeTerms& terms;
  std::optional<Hit> city_match, incoterm_match, destination_match;
  bool lead_done = false;
  std::size_t no_digit_until = 0;  // the end of a lead-time value without a digit
  bool payment_done = false;
  textservices::Span payment_value;  // where the payment terms stand, once found
  std::size_t currency_from;         // where the currency code stands

  bool all_found() const {
    return terms.currency && city_match && destination_match && lead_done && payment_done;
  }
};

// A currency code at `i`. In payment terms «CAD» is cash against documents,
// a way to pay. The payment terms, if they hold this code, begin before it
// and are found by now.
inline void look_for_currency(TermScan& s, std::size_t i) {
  const std::string_view text = s.text;
  if (s.terms.currency || !code_at(text, i, kCurrency) || !boundary_may_before(text, i) ||
      !boundary_may_after(text, i + 3)) {
    return;
  }
  auto m = term_match(Term::kCurrency, text, i);
  if (m && !(s.payment_done && m->str(text) == "CAD" && within(s.payment_value, m->whole()))) {
    s.terms.currency = std::string(m->str(text));
    s.currency_from = m->whole().begin;
  }
}

// An incoterm at `i`, with a named place or bare.
inline void look_for_incoterm(TermScan& s, std::size_t i) {
  const std::string_view text = s.text;
  if (s.city_match || !code_at(text, i, kIncoterm) || !boundary_may_before(text, i)) return;
  if (internal::white_space_may_start_at(text, i + 3))
    s.city_match = term_match(Term::kIncotermCity, text, i);
  if (!s.incoterm_match && boundary_may_after(text, i + 3)) {
    s.incoterm_match = term_match(Term::kIncoterm, text, i);
  }
}

// The keyed terms (lead time, payment, destination) whose keyword may
// begin at `i`, each until it is found.
inline void look_for_keywords(TermScan& s, std::size_t i) {
  const std::string_view text = s.text;
  if (!s.lead_done && internal::some_word_at(text, i, LEAD_TIME_LIST)) {
    s.lead_done = take_lead_time(text, i, &s.no_digit_until, &s.terms);
  }
  if (!s.payment_done && internal::some_word_at(text, i, PAYMENT_LIST)) {
    if (auto m = term_match(Term::kPayment, text, i)) {
      s.terms.payment = trimmed(m->str(text, 1));
      s.payment_value = m->group(1);
      s.payment_done = true;
    }
  }
  if (!s.destination_match && boundary_may_before(text, i) &&
      internal::some_word_at(text, i, DESTINATION_LIST)) {
    s.destination_match = term_match(Term::kDestination, text, i);
  }
}

// The incoterm of the text, and where it stands in `begin` and `end`: a code
// with a named place wins over a bare code that stands earlier. The place,
// if any, is the destination unless a keyed destination was found.
inline void settle_incoterm(TermScan& s, std::size_t* begin, std::size_t* end) {
  const std::string_view text = s.text;
  std::optional<std::string> city;
  if (s.city_match) {
    s.terms.incoterm = std::string(s.city_match->str(text, 1));
    city = trimmed(s.city_match->str(text, 2));
    *begin = s.city_match->whole().begin;
    *end = s.city_match->whole().end;
  } else if (s.incoterm_match) {
    s.terms.incoterm = std::string(s.incoterm_match->str(text));
    *begin = s.incoterm_match->whole().begin;
    *end = s.incoterm_match->whole().end;
  }
  if (s.destination_match) {
    s.terms.destination = trimmed(s.destination_match->str(text, 1));
  } else {
    s.terms.destination = std::move(city);
  }
}

}  // namespace

// One pass over the text finds the offsets where each pattern's matches can
// begin, in order; each pattern is tried there until its first match, which
// is then the leftmost one.
RfqTradeTerms extract_trade_terms(std::string_view document) {
  std::size_t begin = 0, end = 0;
  return extract_trade_terms(document, &begin, &end);
}

RfqTradeTerms extract_trade_terms(std::string_view document, std::size_t* begin, std::size_t* end) {
  RfqTradeTerms terms;
  TermScan s(document, terms);
  const auto* bytes = reinterpret_cast<const unsigned char*>(document.data());
  internal::ByteScan<internal::TermPairs> scan(document, 0);
  for (std::size_t i = scan.next(); i != internal::npos; i = scan.next()) {
    const std::uint8_t kinds = FIRST_BYTES[bytes[i]];
    if (kinds == 0) continue;
    if (kinds & kCurrency) look_for_currency(s, i);
    if (kinds & kIncoterm) look_for_incoterm(s, i);
    if (kinds & kKeyword) look_for_keywords(s, i);
    if (s.all_found()) break;
    // The pairs of what is found are no longer looked for.
    internal::TermPairs& pairs = scan.byte_class();
    pairs.codes = !(s.terms.currency && s.city_match);
    pairs.destination = !s.destination_match;
  }

  // A sign of the dong before the first code (or without one) names the
  // currency as its code would.
  if (first_dong_sign(document, s.currency_from) != npos) s.terms.currency = "VND";
  settle_incoterm(s, begin, end);
  return terms;
}

bool is_currency_code(std::string_view code) {
  return code.size() == 3 && code_at(code, 0, kCurrency);
}

namespace internal {

Verdict term_at(Term term, std::string_view text, std::size_t pos, Hit* m) {
  switch (term) {
    case Term::kCurrency:
      return code_word_at(text, pos, kCurrency, m);
    case Term::kIncoterm:
      return code_word_at(text, pos, kIncoterm, m);
    case Term::kIncotermCity:
      return incoterm_city_at(text, pos, m);
    case Term::kDestination:
      return destination_at(text, pos, m);
    case Term::kLeadTime:
    case Term::kLeadKey:
    case Term::kPayment:
      break;
  }
  return Verdict::kUnsure;
}

std::optional<Match> term_pattern_at(Term term, std::string_view text, std::size_t pos) {
  return internal::match_starting_at(term_pattern(term), text, pos);
}

Tri digit_in(std::string_view text) {
  Tri out = Tri::kNo;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') return Tri::kYes;
    if (c >= 0xC0 && out == Tri::kNo) out = digit_beyond_ascii(text, i);
  }
  return out;
}

}  // namespace internal
}  // namespace tenderkit
