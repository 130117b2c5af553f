#include "tenderkit/src/trade_terms.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

using textservices::LazyRegex;
using textservices::Match;

// Each pattern below marked _AT (anchored with BIDSIFT_AT_OFFSET) is tried
// only at the offsets where one of its matches can begin.

// The codes, as the patterns' alternatives; the scan below reads its lists
// from the same text. Codes count only in capitals and as whole words.
#define CURRENCY_ALTERNATIVES "USD|EUR|GBP|CNY|JPY|KRW|VND|SGD|AUD|CAD"
#define INCOTERM_ALTERNATIVES "EXW|FCA|FAS|FOB|CFR|CIF|CPT|CIP|DAP|DPU|DDP"
constinit LazyRegex RE_CURRENCY_AT{BIDSIFT_AT_OFFSET(R"(\b()" CURRENCY_ALTERNATIVES R"()\b)")};
constinit LazyRegex RE_INCOTERM_AT{BIDSIFT_AT_OFFSET(R"(\b()" INCOTERM_ALTERNATIVES R"()\b)")};
// A code followed by one or two city words: the named place. A city word is
// a capital and the letters after it, of any script («Haiphòng», «Đà
// Nẵng»), so it is never cut inside a word; the two words stand on one line.
constinit LazyRegex RE_INCOTERM_CITY_AT{BIDSIFT_AT_OFFSET(
    R"(\b()" INCOTERM_ALTERNATIVES R"()\s+(\p{Lu}\p{L}+(?:[\t\p{Zs}]+\p{Lu}\p{L}+)?))")};
// The keyword in any letter case; the place begins with a capital as
// written, so «for men,» and «on these,» name no place.
constinit LazyRegex RE_DESTINATION_AT{BIDSIFT_AT_OFFSET(
    R"((?i)\b(?:to|for|deliver(?:y)? to|destination)\s+((?-i:[A-Z])[a-zA-Z\s]{2,30})(?:[,.]|$))")};
// The value runs up to a line feed or a "." that does not stand between two
// digits, so «2.5 weeks» stays whole. The value's repetition is possessive:
// it ends the pattern, so the longest run is the match either way, and a
// value of any length then needs no engine stack.
//
// A lead time counts only when a ":" follows its keyword or its value holds
// a digit: «lead time is critical!» names none. RE_LEAD_KEY_AT is the
// pattern's keyword and separator alone.
#define BIDSIFT_LEAD_KEY R"((?i)lead[\s-]?time[:\s]+)"
constinit LazyRegex RE_LEAD_TIME_AT{
    BIDSIFT_AT_OFFSET(BIDSIFT_LEAD_KEY R"(((?:[^.\n]|(?<=\d)\.(?=\d))++))")};
constinit LazyRegex RE_LEAD_KEY_AT{BIDSIFT_AT_OFFSET(BIDSIFT_LEAD_KEY)};
constinit LazyRegex RE_DIGIT{R"(\d)"};
constinit LazyRegex RE_PAYMENT_AT{BIDSIFT_AT_OFFSET(
    R"((?i)(?:payment(?:\s+terms?)?|thanh\s+toán)[:\s]+((?:[^.\n]|(?<=\d)\.(?=\d))++))")};

// The three-letter codes of the patterns above, as they must be written.
constexpr auto CURRENCY_CODES =
    internal::split_alternation<internal::count_alternatives(CURRENCY_ALTERNATIVES)>(
        CURRENCY_ALTERNATIVES);
constexpr auto INCOTERM_CODES =
    internal::split_alternation<internal::count_alternatives(INCOTERM_ALTERNATIVES)>(
        INCOTERM_ALTERNATIVES);
// Three ASCII capitals each, so the scan's pairs (internal::TermPairs)
// admit every code.
constexpr bool three_capitals(std::string_view c) {
  return c.size() == 3 && std::ranges::all_of(c, [](char b) { return b >= 'A' && b <= 'Z'; });
}
static_assert(std::ranges::all_of(CURRENCY_CODES, three_capitals));
static_assert(std::ranges::all_of(INCOTERM_CODES, three_capitals));

// What a byte may begin: a currency code, an Incoterm code, or (in either
// letter case) one of the keywords «lead», «payment», «thanh», «to», «for»,
// «deliver», «destination». The keywords hold no "k" or "s" before their
// second letter, so no character beyond ASCII begins one under (?i).
enum : std::uint8_t { kCurrency = 1, kIncoterm = 2, kKeyword = 4 };

constexpr std::array<std::uint8_t, 256> FIRST_BYTES = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::string_view c : CURRENCY_CODES) t[static_cast<unsigned char>(c[0])] |= kCurrency;
  for (std::string_view c : INCOTERM_CODES) t[static_cast<unsigned char>(c[0])] |= kIncoterm;
  const internal::ByteSet keywords = internal::caseless_first_bytes(internal::TERM_KEYWORDS);
  for (std::size_t c = 0; c < 256; ++c) {
    if (keywords[c]) t[c] |= kKeyword;
  }
  return t;
}();

template <std::size_t N>
bool code_at(std::string_view text, std::size_t pos, const std::array<std::string_view, N>& codes) {
  if (text.size() - pos < 3) return false;
  for (std::string_view c : codes) {
    if (text[pos] == c[0] && text[pos + 1] == c[1] && text[pos + 2] == c[2]) return true;
  }
  return false;
}

bool is_ascii_word(unsigned char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
}
// Whether \b may hold before `pos` when a word character stands at `pos`,
// and after `pos` when one stands before it: no ASCII word character on
// the other side. Beyond ASCII the pattern decides.
bool boundary_may_before(std::string_view text, std::size_t pos) {
  return pos == 0 || !is_ascii_word(static_cast<unsigned char>(text[pos - 1]));
}
bool boundary_may_after(std::string_view text, std::size_t pos) {
  return pos >= text.size() || !is_ascii_word(static_cast<unsigned char>(text[pos]));
}
// Whether \s may stand at `pos`.
bool space_may_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  return c >= 0x80 || textservices::is_ascii_space(c);
}

// The match of `at` at `pos`, if its pattern matches there.
std::optional<Match> match_at(const LazyRegex& at, std::string_view text, std::size_t pos) {
  std::optional<Match> m = at->find(text, pos);
  if (m && m->whole().begin != pos) m.reset();
  return m;
}

std::string trimmed(std::string_view text) { return std::string(textservices::trim(text)); }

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
    std::optional<Match> key = match_at(RE_LEAD_KEY_AT, text, pos);
    if (!key) return false;
    if (key->whole().end < *no_digit_until && !colon_in(pos, key->whole().end)) return false;
  }
  std::optional<Match> m = match_at(RE_LEAD_TIME_AT, text, pos);
  if (!m) return false;
  const textservices::Span value = m->group(1);
  if (colon_in(pos, value.begin) || RE_DIGIT->test(m->str(text, 1))) {
    terms->lead_time = trimmed(m->str(text, 1));
    return true;
  }
  *no_digit_until = std::max(*no_digit_until, value.end);
  return false;
}

}  // namespace

// One pass over the text finds the offsets where each pattern's matches can
// begin, in order; each pattern is tried there until its first match, which
// is then the leftmost one.
RfqTradeTerms extract_trade_terms(std::string_view document) {
  const std::string_view text = document;
  RfqTradeTerms terms;
  std::optional<Match> city_match, incoterm_match, destination_match;
  bool lead_done = false;
  std::size_t no_digit_until = 0;  // the end of a lead-time value without a digit
  bool payment_done = false;
  textservices::Span payment_value;  // where the payment terms stand, once found
  const std::size_t n = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  internal::ByteScan<internal::TermPairs> scan(text, 0);
  for (std::size_t i = scan.next(); i != internal::npos; i = scan.next()) {
    const std::uint8_t kinds = FIRST_BYTES[bytes[i]];
    if (kinds == 0) continue;
    if ((kinds & kCurrency) && !terms.currency && code_at(text, i, CURRENCY_CODES) &&
        boundary_may_before(text, i) && boundary_may_after(text, i + 3)) {
      // In payment terms «CAD» is cash against documents, a way to pay. The
      // payment terms, if they hold this code, begin before it and are
      // found by now.
      auto m = match_at(RE_CURRENCY_AT, text, i);
      if (m && !(payment_done && m->str(text) == "CAD" && within(payment_value, m->whole()))) {
        terms.currency = std::string(m->str(text));
      }
    }
    if ((kinds & kIncoterm) && !city_match && code_at(text, i, INCOTERM_CODES) &&
        boundary_may_before(text, i)) {
      if (space_may_at(text, i + 3)) city_match = match_at(RE_INCOTERM_CITY_AT, text, i);
      if (!incoterm_match && boundary_may_after(text, i + 3)) {
        incoterm_match = match_at(RE_INCOTERM_AT, text, i);
      }
    }
    if (kinds & kKeyword) {
      // The second letters of the keywords have no other form under (?i).
      const auto c = static_cast<unsigned char>(text[i]) | 0x20;
      const auto d = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) | 0x20 : 0;
      if (c == 'l' && d == 'e' && !lead_done &&
          internal::caseless_word_end(text, i, "lead") != internal::npos) {
        lead_done = take_lead_time(text, i, &no_digit_until, &terms);
      }
      if (!payment_done && ((c == 'p' && d == 'a' &&
                             internal::caseless_word_end(text, i, "payment") != internal::npos) ||
                            (c == 't' && d == 'h' &&
                             internal::caseless_word_end(text, i, "thanh") != internal::npos))) {
        if (auto m = match_at(RE_PAYMENT_AT, text, i)) {
          terms.payment = trimmed(m->str(text, 1));
          payment_value = m->group(1);
          payment_done = true;
        }
      }
      if (!destination_match &&
          ((c == 't' && d == 'o') || (c == 'f' && d == 'o') || (c == 'd' && d == 'e')) &&
          boundary_may_before(text, i)) {
        bool may = false;
        if (c == 't') {
          may = space_may_at(text, i + 2);
        } else if (c == 'f') {
          may = (i + 2 < n && (static_cast<unsigned char>(text[i + 2]) | 0x20) == 'r') &&
                space_may_at(text, i + 3);
        } else {
          may = internal::caseless_word_end(text, i, "deliver") != internal::npos ||
                internal::caseless_word_end(text, i, "destination") != internal::npos;
        }
        if (may) destination_match = match_at(RE_DESTINATION_AT, text, i);
      }
    }
    if (terms.currency && city_match && destination_match && lead_done && payment_done) break;
  }

  // A code with a named place wins over a bare code that stands earlier.
  std::optional<std::string> city;
  if (city_match) {
    terms.incoterm = std::string(city_match->str(text, 1));
    city = trimmed(city_match->str(text, 2));
  } else if (incoterm_match) {
    terms.incoterm = std::string(incoterm_match->str(text));
  }
  if (destination_match) {
    terms.destination = trimmed(destination_match->str(text, 1));
  } else {
    terms.destination = std::move(city);
  }
  return terms;
}

}  // namespace tenderkit
