#include "tenderkit/src/internal/dimension_sites.h"

#include <algorithm>
#include <cctype>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/digits.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::is_ascii_space;

// The units that must end a word (their literal prefixes: «inch» for
// «inch(?:es)?»).
constexpr auto DIMENSION_BOUNDED_UNITS =
    bounded_prefixes<DIMENSION_UNIT_COUNT, count_bounded<DIMENSION_UNIT_COUNT>(
                                               BIDSIFT_DIMENSION_UNITS)>(BIDSIFT_DIMENSION_UNITS);

// The characters that the part of a dimension before its unit is made of,
// as the pattern sees them; beyond ASCII a character counts as white space
// or a digit when it may be one.
enum class Piece { Space, Digit, Separator, Comma, Times, Other };

// The kind of the character that ends at `pos` (> 0), and where it begins.
Piece piece_before(std::string_view text, std::size_t pos, std::size_t* start) {
  const auto c = static_cast<unsigned char>(text[pos - 1]);
  *start = pos - 1;
  if (c < 0x80) {
    if (c >= '0' && c <= '9') return Piece::Digit;
    if (c == '.') return Piece::Separator;
    if (c == ',') return Piece::Comma;
    if (c == 'x' || c == 'X') return Piece::Times;
    return is_ascii_space(c) ? Piece::Space : Piece::Other;
  }
  *start = char_start_before(text, pos);
  const char32_t ch = textservices::decode_at(text, *start, nullptr);
  if (ch == U'\u00D7') return Piece::Times;
  if (textservices::is_white_space(ch)) return Piece::Space;
  return textservices::is_pattern_digit(ch) ? Piece::Digit : Piece::Other;
}

std::size_t back_over_white(std::string_view text, std::size_t pos, WhiteRun* memo) {
  std::size_t q = pos;
  while (q > 0) {
    if (memo != nullptr && q == memo->end && memo->begin < memo->end) {
      q = memo->begin;
      break;
    }
    std::size_t start = 0;
    if (piece_before(text, q, &start) != Piece::Space) break;
    q = start;
  }
  if (memo != nullptr && q < pos) *memo = WhiteRun{q, pos};
  return q;
}

// The start of the digits and separators of a number that ends at `pos`:
// read from the right, a run of digits (possibly none after a last
// separator), then separators each with a run of digits before it, where
// every run but the leftmost has exactly three digits («1,000,000», «1.5»,
// «12,500.», «7,»). Any number of the pattern ends so; the walk takes no
// more than such a number can hold.
std::size_t back_over_number(std::string_view text, std::size_t pos) {
  std::size_t start = 0;
  std::size_t q = pos;
  const auto digits_back = [&](std::size_t from, std::size_t* count) {
    std::size_t r = from;
    *count = 0;
    while (r > 0 && piece_before(text, r, &start) == Piece::Digit) {
      r = start;
      ++*count;
    }
    return r;
  };
  std::size_t count = 0;
  q = digits_back(q, &count);
  bool first = true;
  while (q > 0) {
    const Piece sep = piece_before(text, q, &start);
    if (sep != Piece::Separator && sep != Piece::Comma) break;
    const std::size_t sep_at = start;
    std::size_t run = 0;
    const std::size_t r = digits_back(sep_at, &run);
    if (run == 0) break;
    // The run to the right of this separator is an inner group unless it
    // is the first one read (any length there); inner groups hold three.
    if (!first && count != 3) break;
    q = r;
    count = run;
    first = false;
  }
  return q;
}

// What the text after a join begins with past white space (nothing at its
// end): a match that reaches the join across blanks goes on there with a
// link or a unit after a number, or with a number after a link. (Every
// blank counts, beyond ASCII too: each cut of «, 7 x 7 mm» may leave a
// no-break space behind, and a run of them must not look like the start of
// a number.)
struct AfterJoin {
  bool may_go_on = false;      // a letter, or a character beyond ASCII
  bool may_be_number = false;  // a digit, or a character that may be one
};

AfterJoin after_join(std::string_view after) {
  const std::size_t k = textservices::skip_white_space(after, 0);
  const auto next = k < after.size() ? static_cast<unsigned char>(after[k]) : 0u;
  AfterJoin out;
  out.may_go_on = next >= 0x80 || std::isalpha(next);
  out.may_be_number =
      (next >= '0' && next <= '9') ||
      (next >= 0x80 && textservices::is_pattern_digit(textservices::decode_at(after, k, nullptr)));
  return out;
}

// The walks back from the ends before a join: `before` is the text before
// it, `next` what the text after it begins with.
struct JoinWalk {
  std::string_view before;
  AfterJoin next;

  // Whether a digit ends at `q`.
  bool digit_before(std::size_t q) const {
    std::size_t start = 0;
    return q > 0 && piece_before(before, q, &start) == Piece::Digit;
  }

  // Whether a hyphen that a digit comes before ends at `q`.
  bool hyphen_after_digit(std::size_t q) const {
    return q > 1 && before[q - 1] == '-' && digit_before(q - 1);
  }

  // Where a comma that ends at `q` begins, or `q` when none does.
  std::size_t with_comma(std::size_t q) const {
    std::size_t start = 0;
    return q > 0 && piece_before(before, q, &start) == Piece::Comma ? start : q;
  }

  // Whether a number ends at `q` (> 0): a digit, or a separator after one.
  bool number_ends_at(std::size_t q) const {
    std::size_t start = 0;
    const Piece p = piece_before(before, q, &start);
    return p == Piece::Digit ||
           ((p == Piece::Separator || p == Piece::Comma) && digit_before(start));
  }

  // The start of the numbers joined by links that end at `q`, with the
  // white space before them; `*digits` is set when there is a number.
  std::size_t back_over_numbers(std::size_t q, bool* digits) const {
    std::size_t start = 0;
    while (q > 0 && number_ends_at(q)) {
      const std::size_t number = back_over_number(before, q);
      *digits = true;
      // The near end of a range «380-480v» leads the match: nothing before
      // it but ",?\s*".
      if (hyphen_after_digit(number)) {
        return back_over_white(before, back_over_number(before, number - 1), nullptr);
      }
      q = back_over_white(before, number, nullptr);
      if (q == 0 || piece_before(before, q, &start) != Piece::Times) break;
      const std::size_t lead = back_over_white(before, start, nullptr);
      if (!digit_before(lead)) break;
      q = lead;
    }
    return q;
  }

  // The start of ",?\s*" + numbers joined by links, ending at `end`, and
  // whether it holds a number.
  std::size_t walk(std::size_t end, WhiteRun* white, bool* digits) const {
    std::size_t start = 0;
    std::size_t q = back_over_white(before, end, white);
    // Blanks right before the join: what stands before them reaches past
    // the join only if `after` goes on as the pattern needs. A run of
    // numbers that each cut leaves behind («7», blanks, the join, «, 7 x
    // 7 m») is then not walked again.
    const bool blanks_at_join = end == before.size() && q < end;
    // A link waiting for its number: «7 x», then the join.
    if (q > 0 && piece_before(before, q, &start) == Piece::Times) {
      if (blanks_at_join && !next.may_be_number) return q;
      const std::size_t lead = back_over_white(before, start, nullptr);
      if (digit_before(lead)) q = lead;
    } else if (blanks_at_join && !next.may_go_on) {
      // Only ",?\s*" can stand before the join: with its comma, if any.
      return with_comma(q);
    }
    // A range waiting for its far end: «380-», then the join.
    if (q == before.size() && hyphen_after_digit(q)) --q;
    return with_comma(back_over_numbers(q, digits));
  }
};

// The next end before `end` (> 0) to walk back from: the start of the
// character that ends at `end`, which stands for a unit's letter or the
// word character a site looks at after it; npos when it is white space or
// another character.
std::size_t earlier_end(std::string_view before, std::size_t end) {
  std::size_t start = 0;
  const Piece p = piece_before(before, end, &start);
  const auto c = static_cast<unsigned char>(before[start]);
  if (p == Piece::Space || (c < 0x80 && !(std::isalnum(c) || c == '_'))) return npos;
  return start;
}

}  // namespace

// How far back from `pos` a match of the dimension pattern, or a copy
// of one, can begin when the text `before` has just been joined to the text
// `after` at `pos` (the end of `before`). A match that begins before `pos`
// and was none before the join covers `pos`; its part before `pos` is the
// start of a match: ",?\s*", a number, more numbers each after "x", "X" or
// "×" between white space, white space, then at most the first six
// characters of its unit. So the walk goes back over up to seven characters
// for the unit (and the character a site looks at after it), and from each
// of those ends over that structure only, not over every digit and blank:
// a run of numbers and blanks without "x" between them («7 7 7 … 7») holds
// no match that reaches `pos` but through its last number. White space
// alone before `pos` matters only when `after` goes on with white space and
// a digit, since ",?" can stand only before all of it.
std::size_t join_reach(std::string_view before, std::string_view after, WhiteRun* memo) {
  const JoinWalk join{before, after_join(after)};
  const std::size_t pos = before.size();
  std::size_t reach = pos;
  std::size_t end = pos;
  for (int i = 0; i < 8; ++i) {
    bool digits = false;
    const std::size_t q = join.walk(end, i == 0 ? memo : nullptr, &digits);
    // With only ",?\s*" before the join, a match needs white space and then
    // a digit after it.
    if (digits || (i == 0 && join.next.may_be_number)) reach = std::min(reach, q);
    // The characters between a later end and `pos` stand for a unit's
    // first letters and the word character a site looks at after it: past
    // any other character no more ends are tried.
    if (end == 0) break;
    end = earlier_end(before, end);
    if (end == npos) break;
  }
  return reach;
}

namespace {

// A site: a digit whose run (as DigitLed skips it) is followed by
// a unit that must end a word, and then by a word character. Only at a site
// can a copy of a match text stand without being a match itself: such a
// copy fails the pattern only through the boundary after its unit.
// A copy stands before the match it copies (two occurrences of one match
// text cannot overlap), so a run whose unit would begin at or after
// `unit_limit`, the match's start, holds no copy of it: such a run (the
// match's own digits and blanks, however long) is no site.
bool is_site(std::string_view text, std::size_t digit, std::size_t unit_limit) {
  std::size_t end = digit_run_end(text, digit, true);
  if (end >= text.size() || end >= unit_limit) return false;
  // Beyond ASCII a unit can begin only with a letter that folds to one of
  // its ASCII letters (the Kelvin sign for «k»), which the caseless test
  // reads; any other character there (a soft hyphen that each cut leaves
  // behind, say) makes no site.
  for (std::string_view u : DIMENSION_BOUNDED_UNITS) {
    std::size_t e = caseless_word_end(text, end, u);
    if (e != npos && may_be_word_at(text, e)) return true;
  }
  return false;
}

}  // namespace

// The first site in `text` at or after `from` and before `to` whose unit
// begins before `unit_limit`, or npos.
std::size_t first_site(std::string_view text, std::size_t from, std::size_t to,
                       std::size_t unit_limit) {
  to = std::min(to, text.size());
  std::size_t run_end = 0;
  ByteScan<DigitsOrNonAscii> scan(text, from);
  for (std::size_t i = scan.next(); i < to; i = scan.next()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && ((c & 0xC0) == 0x80 ||
                      !textservices::is_pattern_digit(textservices::decode_at(text, i, nullptr)))) {
      continue;
    }
    // Digits of one run share its verdict.
    if (i < run_end) continue;
    if (is_site(text, i, unit_limit)) return i;
    run_end = digit_run_end(text, i, true);
  }
  return npos;
}

}  // namespace tenderkit::internal
