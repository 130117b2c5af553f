#include "tenderkit/src/internal/dimensions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tenderkit/src/internal/digit_match.h"
#include "tenderkit/src/internal/dimension_sites.h"
#include "tenderkit/src/internal/gap_text.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

// Tried only where a match can begin (see DigitLed in scan.h).
constinit textservices::LazyRegex RE_DIMENSION_AT{BIDSIFT_AT_OFFSET(BIDSIFT_DIMENSION_PATTERN)};

// What each unit alternative begins with, for the scan that decides where
// the pattern is tried.
constexpr auto DIMENSION_UNIT_STARTS =
    prefixes_after_digits<DIMENSION_UNIT_COUNT>(BIDSIFT_DIMENSION_UNITS);
constexpr WordList DIMENSION_UNIT_LIST{DIMENSION_UNIT_STARTS};

// After a hyphen the range's far end follows: a unit may start after its run.
bool dimension_unit_may_start(std::string_view text, std::size_t pos) {
  if (pos + 1 < text.size() && text[pos] == '-') {
    const auto c = static_cast<unsigned char>(text[pos + 1]);
    if (c >= 0x80) return true;
    if (c < '0' || c > '9') return false;
    const std::size_t run_end = digit_run_end(text, pos + 1, true);
    return run_end < text.size() && (static_cast<unsigned char>(text[run_end]) >= 0x80 ||
                                     some_word_at(text, run_end, DIMENSION_UNIT_LIST));
  }
  return some_word_at(text, pos, DIMENSION_UNIT_LIST);
}

// The unit group as the hand matcher reads it (digit_match.h).
constexpr UnitGroup<DIMENSION_UNIT_COUNT> DIMENSION_UNIT_GROUP{BIDSIFT_DIMENSION_UNITS,
                                                               Case::kCaseless};

// U+00D7 MULTIPLICATION SIGN, which joins the numbers of a chain.
constexpr std::string_view kTimes = "\xC3\x97";

// The rest of the pattern from `from`, for a match that starts at `start`
// with its group at `p`: a number, the chain, white space, the first unit
// that ends a word. The chain is possessive: it takes link after link,
// each with the first reading of its number (nothing in a link follows the
// number), and stops at the first link that does not match; only the first
// number's readings are tried in turn.
Verdict chain_at(std::string_view text, std::size_t start, std::size_t p, std::size_t from,
                 Hit* m) {
  const std::size_t n = text.size();
  return each_number_end(text, from, [&](std::size_t number_end) {
    std::size_t chain_end = number_end;
    for (;;) {
      std::size_t link = skip_white_space(text, chain_end);
      if (link < n && (text[link] == 'x' || text[link] == 'X')) {
        ++link;
      } else if (text.substr(link).starts_with(kTimes)) {
        link += kTimes.size();
      } else {
        break;
      }
      std::size_t link_end = npos;
      const Verdict v = each_number_end(text, skip_white_space(text, link), [&](std::size_t e) {
        link_end = e;
        return Verdict::kMatch;
      });
      if (v == Verdict::kUnsure) return v;
      if (v == Verdict::kNoMatch) break;
      chain_end = link_end;
    }
    std::size_t unit_end = 0;
    const Verdict v =
        match_unit(text, skip_white_space(text, chain_end), DIMENSION_UNIT_GROUP, &unit_end);
    if (v == Verdict::kMatch) *m = Hit({start, unit_end}, {p, unit_end});
    return v;
  });
}

}  // namespace

// The pattern anchored at `start`, by hand: ",?\s*", then a hyphen range's
// near end if one reads, else the chain from the first number alone (the
// engine's order for the optional near end).
Verdict dimension_at(std::string_view lower, std::size_t start, Hit* m) {
  const std::size_t n = lower.size();
  const std::size_t p = after_comma_and_spaces(lower, start);
  const Verdict range = each_number_end(lower, p, [&](std::size_t near_end) {
    if (near_end >= n || lower[near_end] != '-') return Verdict::kNoMatch;
    return chain_at(lower, start, p, near_end + 1, m);
  });
  if (range != Verdict::kNoMatch) return range;
  return chain_at(lower, start, p, p, m);
}

namespace {

constexpr DigitLed DIMENSION{&RE_DIMENSION_AT, true, dimension_unit_may_start, dimension_at};

// Appends `text` to `out` after its length, seven bits to a byte, low bits
// first, the high bit set on every byte but the last.
void append_sized(std::string_view text, std::string* out) {
  std::size_t n = text.size();
  for (; n >= 0x80; n >>= 7) out->push_back(static_cast<char>(0x80 | (n & 0x7F)));
  out->push_back(static_cast<char>(n));
  out->append(text);
}

// Reads the text that append_sized wrote at the front of `*in`, and moves
// `*in` past it.
std::string_view take_sized(std::string_view* in) {
  std::size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in->front());
    in->remove_prefix(1);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) break;
  }
  const std::string_view text = in->substr(0, n);
  in->remove_prefix(n);
  return text;
}

// The working text and its lower-cased copy while their offsets coincide,
// each a gap text: a cut takes the same span from both, so they stay in
// step; the point that searches move is the copy's (the text's follows at
// the next cut).
class GapPair {
 public:
  GapPair(std::string text, std::string lower) : text_(std::move(text)), lower_(std::move(lower)) {}
  void move_point(std::size_t pos) { lower_.move_point(pos); }
  std::string_view before() const { return lower_.before(); }
  std::string_view after() const { return lower_.after(); }
  void erase(std::size_t pos, std::size_t n) {
    lower_.erase(pos, n);
    text_.erase(pos, n);
  }
  // The text as it now stands; the lower-cased copy's buffer is freed
  // first. (Assigning an empty text would not free it: a string keeps its
  // buffer when it takes a short one.)
  std::string take_text() && {
    { const GapText gone = std::move(lower_); }
    return std::move(text_).take();
  }

 private:
  GapText text_;
  GapText lower_;
};

// Takes out every inline dimension or rating, leftmost first, while the
// text and its lower-cased copy are cut at the same offsets, from `restart` on (no match begins
// before it). Each pass cuts the match text where it first occurs and searches again only from
// where the joined text can hold a new match (join_reach): the text after the cut is unchanged, and
// no match began before the one just taken. A copy of the match text before the match can only
// stand at a site; when such a copy is cut instead, the match itself is still the next one unless
// the joined text holds one before it.
std::string take_dims_direct(std::string text, std::string lower, std::size_t restart,
                             NormalizedItem* item) {
  struct Found {
    std::size_t begin, end;  // in the lower-cased copy
    std::string phrase, dim;
  };
  GapPair texts(std::move(text), std::move(lower));
  // The dimensions taken, each after its length, in one buffer, made into
  // the item's list once at the end, at its size: an item of millions of
  // them then never grows the list's vector of ends (eight bytes per
  // dimension) by doubling.
  std::string dim_texts;
  std::size_t dim_count = 0;
  std::size_t clean = 0;         // no site in the lower-cased copy before it
  WhiteRun white;                // the last run of white space before a join
  std::optional<Found> pending;  // the next match, unless one begins before `pending_limit`
  std::size_t pending_limit = 0;
  for (;;) {
    texts.move_point(restart);
    std::string_view rest = texts.after();
    std::optional<Found> next;
    const std::size_t limit = pending ? pending_limit - restart : npos;
    if (auto m = find_digit_led(DIMENSION, rest, 0, limit)) {
      next = Found{restart + m->whole().begin, restart + m->whole().end, std::string(m->str(rest)),
                   std::string(trim_spaces(m->str(rest, 1)))};
    } else {
      next = std::exchange(pending, std::nullopt);
    }
    pending.reset();
    if (!next) break;
    append_sized(next->dim, &dim_texts);  // kept: the match may come again
    ++dim_count;
    const std::size_t len = next->end - next->begin;
    std::size_t p = next->begin;
    // Every unit ends a word, so a copy of the match text before the match
    // can stand only at a site.
    texts.move_point(clean);
    const std::size_t site = first_site(texts.after(), 0, next->end - clean, next->begin - clean);
    if (site == npos) {
      clean = next->end;
    } else {
      clean += site;
      // The copy's first digit lies in the site's run, within `len` of its start.
      const std::size_t lo = clean > len ? clean - len : 0;
      texts.move_point(lo);
      p = lo + texts.after().find(next->phrase);
    }
    texts.erase(p, len);
    if (p < white.end) white = WhiteRun{};
    restart = join_reach(texts.before(), texts.after(), &white);
    clean = std::min(clean, restart);
    if (p + len <= next->begin) {
      next->begin -= len;
      next->end -= len;
      pending = std::move(next);
      pending_limit = p;
    }
  }
  // The lower-cased copy goes before the strings are made.
  std::string rest = std::move(texts).take_text();
  item->dims.reserve(dim_count, dim_texts.size());
  for (std::string_view sized = dim_texts; !sized.empty();) {
    item->dims.push_back(take_sized(&sized));
  }
  return rest;
}

// Cuts the leftmost match, if any, where its text first occurs; returns
// whether there was one.
bool cut_leftmost(ItemText* t, NormalizedItem* item) {
  const std::string& lower = t->lower();
  const std::optional<Hit> m = find_digit_led(DIMENSION, lower, 0);
  if (!m) return false;
  item->dims.push_back(trim_spaces(m->str(lower, 1)));
  const std::string phrase(m->str(lower));
  const std::size_t p = lower.find(phrase);
  t->cut(p, p + phrase.size());
  return true;
}

// An item rarely holds more dimensions than this; up to here searching the
// text again after each cut is cheaper than the one-pass bookkeeping. Each
// search reads the text from the start, so a long text goes one pass at
// once.
constexpr int SEARCH_AGAIN_CUTS = 4;
constexpr std::size_t SEARCH_AGAIN_MAX_BYTES = 4096;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a letter or digit (Unicode Alphabetic, or Nd, Nl, No) or "_"
// stands at `pos`, or ends just before `pos` when `before` is set.
bool word_char_near(std::string_view text, std::size_t pos, bool before) {
  if (before) {
    if (pos == 0) return false;
    do --pos;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80);
  } else if (pos >= text.size()) {
    return false;
  }
  const char32_t c = textservices::decode_at(text, pos, nullptr);
  return c == U'_' || textservices::is_alphabetic(c) || textservices::is_numeric(c);
}

// Where the fraction whose "/" stands at `slash` begins, with its whole
// part if it has one, not before `floor`; npos when none ends there.
std::size_t fraction_start(std::string_view lower, std::size_t slash, std::size_t floor) {
  std::size_t numerator = slash;
  while (numerator > floor && is_ascii_digit(lower[numerator - 1])) --numerator;
  if (numerator == slash) return npos;
  std::size_t whole = numerator - 1;
  if (numerator >= floor + 2 && (lower[whole] == '-' || lower[whole] == ' ')) {
    while (whole > floor && is_ascii_digit(lower[whole - 1])) --whole;
  }
  for (const std::size_t start : {whole, numerator}) {
    if (start >= numerator - 1 && start != numerator) continue;  // no whole part
    const std::size_t length = textservices::fraction_length(lower.substr(start));
    if (length != 0 && start + length > slash && !word_char_near(lower, start, true)) return start;
  }
  return npos;
}

// Where «inch» or «inches» at `pos` ends, when no letter or digit follows
// it; else npos.
std::size_t inch_end(std::string_view lower, std::size_t pos) {
  for (const std::string_view unit : {"inches", "inch"}) {
    if (lower.substr(pos).starts_with(unit) && !word_char_near(lower, pos + unit.size(), false)) {
      return pos + unit.size();
    }
  }
  return npos;
}

}  // namespace

void take_fraction_dims(ItemText* t, NormalizedItem* item) {
  const std::string_view lower = t->lower();
  std::size_t slash = lower.find('/');
  if (slash == npos) return;
  std::vector<textservices::Span> spans;
  std::size_t floor = 0;  // the end of the last fraction taken
  for (; slash != npos; slash = lower.find('/', slash + 1)) {
    const std::size_t start = fraction_start(lower, slash, floor);
    if (start == npos) continue;
    const std::size_t unit =
        skip_white_space(lower, start + textservices::fraction_length(lower.substr(start)));
    const std::size_t end = inch_end(lower, unit);
    if (end == npos) continue;
    item->dims.push_back(lower.substr(start, end - start));
    spans.push_back({t->source_begin(start), t->source_end(end)});
    floor = end;
    slash = end - 1;
  }
  if (!spans.empty()) t->remove_source_spans(spans);
}

// While the text and its lower-cased copy differ in offsets, the copy is
// made afresh after each cut and the search goes on from where the joined
// text can hold a new match.
std::string take_dims_one_pass(ItemText* t, NormalizedItem* item) {
  // Of the characters whose lower case has another length (İ, Ω, ẞ, the
  // Kelvin sign …), only the Kelvin sign's «k» can be part of a dimension:
  // the others lower-case to letters and marks that no unit holds. Without
  // a Kelvin sign each of them stands as "_" in the lower-cased copy, as
  // many as its bytes in the text: a word character like its lower case, in
  // no unit, so every match and boundary is the same, and the copy keeps
  // the text's offsets for the one-pass cut.
  if (!t->same_offsets() && t->text().find("\xE2\x84\xAA") == std::string::npos) {
    std::string lower = t->lower_at_text_offsets();
    return take_dims_direct(t->take_text(), std::move(lower), 0, item);
  }
  std::size_t restart = 0;
  while (!t->same_offsets()) {
    const std::string& lower = t->lower();
    auto m = find_digit_led(DIMENSION, lower, restart);
    if (!m) return t->take_text();
    item->dims.push_back(trim_spaces(m->str(lower, 1)));
    const std::string phrase(m->str(lower));
    const std::size_t p = lower.find(phrase);
    // The text after the cut will join the lower-cased copy where the first
    // cut character's lower case began; the copy before that stays as it
    // was.
    const std::size_t joined = t->lower_start(p);
    t->cut(p, p + phrase.size());
    const std::string_view joined_lower = t->lower();
    restart = join_reach(joined_lower.substr(0, joined), joined_lower.substr(joined), nullptr);
  }
  std::string text;
  std::string lower;
  t->take_text_and_lower(&text, &lower);
  return take_dims_direct(std::move(text), std::move(lower), restart, item);
}

std::string take_dims(ItemText* t, NormalizedItem* item) {
  for (int cut = 0; cut < SEARCH_AGAIN_CUTS && t->text().size() <= SEARCH_AGAIN_MAX_BYTES; ++cut) {
    if (!cut_leftmost(t, item)) return t->take_text();
  }
  return take_dims_one_pass(t, item);
}

}  // namespace tenderkit::internal
