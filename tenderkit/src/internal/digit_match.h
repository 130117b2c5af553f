// Building blocks of the hand matchers that stand in for the digit-led
// patterns of the item normalizer (quantity.cc, price.cc): each matcher
// gives, at one offset, what its pattern anchored there (\G) gives, in the
// order in which the engine tries the pattern's alternatives and gives back
// what its greedy parts took.
//
// A matcher decides every text of ASCII, of Latin letters with diacritics
// (Vietnamese among them), of combining marks and of Unicode white space.
// Where its answer would depend on a character property that it does not
// hold (a digit beyond ASCII, a word character of another script) it says
// kUnsure, and the caller asks the pattern. Each matcher is tested against
// its pattern on tables and random texts (digit_match_test.cc and the
// steps' tests).
//
//   each_number_end("1,250.50 kg", 0, rest) calls rest(8), rest(7), rest(5),
//   rest(4), rest(3), rest(1) until one of them says other than kNoMatch:
//   the number pattern's readings «1,250.50», «1,250.5», «1,250», «1,25»,
//   «1,2», «1», in the engine's order.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_DIGIT_MATCH_H_
#define BIDSIFT_TENDERKIT_INTERNAL_DIGIT_MATCH_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {

// An answer about one character: no, yes, or only the pattern can say.
enum class Tri { kNo, kYes, kMaybe };

// digit_at and word_at for a character beyond ASCII at `pos`.
Tri digit_beyond_ascii(std::string_view text, std::size_t pos);
Tri word_beyond_ascii(std::string_view text, std::size_t pos);

// Whether \d stands at `pos` (a character start). Exact for ASCII; beyond
// ASCII "no" for a character that is surely no digit, else kMaybe.
inline Tri digit_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return Tri::kNo;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return c >= '0' && c <= '9' ? Tri::kYes : Tri::kNo;
  return digit_beyond_ascii(text, pos);
}

// Whether \w stands at `pos` (a character start). Exact for ASCII, white
// space, the Latin letters U+00C0..U+024F and U+1E00..U+1EFF, the Kelvin
// sign, the combining marks U+0300..U+036F and the Latin-1 and general
// punctuation signs; kMaybe for any other character.
inline Tri word_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return Tri::kNo;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c >= 0x80) return word_beyond_ascii(text, pos);
  const bool word = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
  return word ? Tri::kYes : Tri::kNo;
}

// The end of the run of ASCII digits from `pos`, or npos when a character
// beyond ASCII that may be a digit ends it (the pattern's run could go on).
inline std::size_t ascii_digits_end(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  while (pos < n && text[pos] >= '0' && text[pos] <= '9') ++pos;
  if (pos < n && static_cast<unsigned char>(text[pos]) >= 0x80 &&
      digit_beyond_ascii(text, pos) == Tri::kMaybe) {
    return npos;
  }
  return pos;
}

// Calls `rest(end)` for the decimals after the separator at `sep`, longest
// first, until one does not say kNoMatch; returns that verdict, or
// kNoMatch. kUnsure when the run of digits may go on beyond ASCII.
template <class Rest>
[[gnu::always_inline]] inline Verdict each_decimals_end(std::string_view text, std::size_t sep,
                                                        Rest& rest) {
  const std::size_t e = ascii_digits_end(text, sep + 1);
  if (e == npos) return Verdict::kUnsure;
  for (std::size_t end = e; end > sep + 1; --end) {
    const Verdict v = rest(end);
    if (v != Verdict::kNoMatch) return v;
  }
  return Verdict::kNoMatch;
}

// Whether three digits stand after `pos`.
[[gnu::always_inline]] inline Tri three_digits_after(std::string_view text, std::size_t pos) {
  for (std::size_t k = 1; k <= 3; ++k) {
    const Tri t = digit_at(text, pos + k);
    if (t != Tri::kYes) return t;
  }
  return Tri::kYes;
}

// The end of the possessive run of groups «<sep>ddd» from `d`, with their
// number in `*count`; npos when a character that may be a digit stands
// where the run depends on it.
[[gnu::always_inline]] inline std::size_t groups_end(std::string_view text, std::size_t d, char sep,
                                                     std::size_t* count) {
  const std::size_t n = text.size();
  std::size_t end = d;
  *count = 0;
  while (end < n && text[end] == sep) {
    const Tri three = three_digits_after(text, end);
    if (three == Tri::kMaybe) return npos;
    if (three == Tri::kNo) break;
    end += 4;
    ++*count;
  }
  return end;
}

// Whether a digit, or "." or "," and then a digit, stands at `pos`: what
// (?![.,]?\d) rules out.
[[gnu::always_inline]] inline Tri digit_maybe_separated_at(std::string_view text, std::size_t pos) {
  const Tri here = digit_at(text, pos);
  if (here != Tri::kNo) return here;
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) return digit_at(text, pos + 1);
  return Tri::kNo;
}

// The readings of each_number_end that begin with the leading digits
// ending at `d` and the separator `sep` after them: groups and then
// decimals after the other separator, two or more groups alone, then
// decimals after `sep`.
template <class Rest>
[[gnu::always_inline]] inline Verdict each_separated_end(std::string_view text, std::size_t d,
                                                         char sep, Rest& rest) {
  const std::size_t n = text.size();
  std::size_t count = 0;
  const std::size_t groups = groups_end(text, d, sep, &count);
  if (groups == npos) return Verdict::kUnsure;
  // Groups and then decimals after the other separator.
  const char decimal_after = sep == ',' ? '.' : ',';
  if (count > 0 && groups < n && text[groups] == decimal_after) {
    const Verdict v = each_decimals_end(text, groups, rest);
    if (v != Verdict::kNoMatch) return v;
  }
  // Two or more groups, (?![.,]?\d).
  if (count >= 2) {
    const Tri followed = digit_maybe_separated_at(text, groups);
    if (followed == Tri::kMaybe) return Verdict::kUnsure;
    if (followed == Tri::kNo) {
      const Verdict v = rest(groups);
      if (v != Verdict::kNoMatch) return v;
    }
  }
  return each_decimals_end(text, d, rest);
}

// Calls `rest(end)` (returning a Verdict) for every end at which the
// number pattern BIDSIFT_NUMBER_PATTERN can match from `p`, in the order
// the engine tries them, until one does not say kNoMatch; returns that
// verdict, or kNoMatch when none remains. kUnsure when a character beyond
// ASCII that may be a digit stands where the readings depend on it.
//
// The alternatives, in order: thousands groups of "," then "." and
// decimals; of "." then ","; two or more groups of ",", then of ".", not
// followed by a digit or a separator and a digit; digits with an optional
// separator and decimals. Decimals give back one digit at a time; the
// groups are possessive and give back nothing; the leading digits can only
// give back digits in the last alternative, where no separator needs to
// follow them.
template <class Rest>
Verdict each_number_end(std::string_view text, std::size_t p, Rest&& rest) {
  const std::size_t d = ascii_digits_end(text, p);
  if (d == npos) return Verdict::kUnsure;
  if (d == p) return Verdict::kNoMatch;
  // A run of groups «<sep>ddd» can only begin with the byte after the
  // leading digits, so at most one of the two kinds of groups is there: the
  // alternatives for the other kind need a group and fail at once.
  const char sep = d < text.size() ? text[d] : '\0';
  if (sep == ',' || sep == '.') {
    const Verdict v = each_separated_end(text, d, sep, rest);
    if (v != Verdict::kNoMatch) return v;
  }
  for (std::size_t end = d; end > p; --end) {
    const Verdict v = rest(end);
    if (v != Verdict::kNoMatch) return v;
  }
  return Verdict::kNoMatch;
}

// One alternative of a group of unit words: literal pieces with \s* between
// them («20ft\s*fcl»), then an optional tail («s?», «(?:es)?»), then
// optionally a word boundary of its own («mm\b», «inch(?:es)?\b»).
struct UnitForm {
  std::array<std::string_view, 2> pieces{};
  std::size_t piece_count = 0;
  std::string_view tail;
  bool bounded = false;
};

// `alternative` read as a UnitForm; throws (stopping a constant build) on
// any other pattern syntax.
constexpr UnitForm unit_form(std::string_view alternative) {
  UnitForm f;
  std::string_view a = alternative;
  if (a.ends_with("\\b")) {
    f.bounded = true;
    a.remove_suffix(2);
  }
  if (a.ends_with(")?")) {
    const std::size_t open = a.rfind("(?:");
    if (open == std::string_view::npos) throw std::logic_error("unit form: unknown group");
    f.tail = a.substr(open + 3, a.size() - open - 5);
    a = a.substr(0, open);
  } else if (a.ends_with("?")) {
    if (a.size() < 2) throw std::logic_error("unit form: lone ?");
    f.tail = a.substr(a.size() - 2, 1);
    a = a.substr(0, a.size() - 2);
  }
  for (;;) {
    const std::size_t gap = a.find("\\s*");
    if (f.piece_count == f.pieces.size()) throw std::logic_error("unit form: too many pieces");
    f.pieces[f.piece_count++] = a.substr(0, gap);
    if (gap == std::string_view::npos) break;
    a = a.substr(gap + 3);
  }
  for (std::size_t i = 0; i < f.piece_count; ++i) {
    if (f.pieces[i].empty()) throw std::logic_error("unit form: empty piece");
    for (char c : f.pieces[i]) {
      if (std::string_view(R"(\()[]?*+|.^${})").find(c) != std::string_view::npos) {
        throw std::logic_error("unit form: unknown syntax");
      }
    }
  }
  for (char c : f.tail) {
    if (!(c >= 'a' && c <= 'z')) throw std::logic_error("unit form: tail of other than a-z");
  }
  return f;
}

// How a unit group compares its words: under (?i) (ASCII letters in either
// case, U+212A for "k" and U+017F for "s"), or byte for byte.
enum class Case { kCaseless, kExact };

// The alternatives of a unit group as unit forms, in order, with the forms
// that each first byte may begin: bit i of `by_first[b]` set when form i
// may begin with byte b. Either every alternative ends in a word boundary
// of its own or none does (the pattern then has one after the group): a
// form ends in a word character, so both read as "(a|b|…)\b".
template <std::size_t N>
struct UnitGroup {
  static_assert(N <= 32);
  std::array<UnitForm, N> forms{};
  Case cases;
  std::array<std::uint32_t, 256> by_first{};

  constexpr UnitGroup(std::string_view alternation, Case c) : cases(c) {
    const auto alternatives = split_alternation<N>(alternation);
    for (std::size_t i = 0; i < N; ++i) {
      forms[i] = unit_form(alternatives[i]);
      if (forms[i].bounded != forms[0].bounded) {
        throw std::logic_error("unit group: a word boundary after some alternatives only");
      }
      const auto b = static_cast<unsigned char>(forms[i].pieces[0][0]);
      by_first[b] |= 1u << i;
      if (cases == Case::kCaseless && b >= 'a' && b <= 'z') {
        by_first[b - ('a' - 'A')] |= 1u << i;
        if (b == 'k') by_first[0xE2] |= 1u << i;  // U+212A KELVIN SIGN
        if (b == 's') by_first[0xC5] |= 1u << i;  // U+017F LATIN SMALL LETTER LONG S
      }
    }
  }
};

// The first form of `group` that stands at `pos` followed by a word
// boundary (each form ends in a word character), as the pattern group
// "(a|b|…)\b" matches there: its end, in `*end`.
template <std::size_t N>
Verdict match_unit(std::string_view text, std::size_t pos, const UnitGroup<N>& group,
                   std::size_t* end) {
  if (pos >= text.size()) return Verdict::kNoMatch;
  std::uint32_t candidates = group.by_first[static_cast<unsigned char>(text[pos])];
  if (candidates == 0) return Verdict::kNoMatch;
  const auto word_end = [&](std::size_t at, std::string_view word) {
    if (group.cases == Case::kCaseless) return caseless_word_end(text, at, word);
    return text.substr(at).starts_with(word) ? at + word.size() : npos;
  };
  // Whether a word ends at `at`: kYes when no word character follows.
  const auto ends_word = [&](std::size_t at) {
    const Tri t = word_at(text, at);
    return t == Tri::kMaybe ? Tri::kMaybe : t == Tri::kYes ? Tri::kNo : Tri::kYes;
  };
  for (; candidates != 0; candidates &= candidates - 1) {
    const UnitForm& f = group.forms[static_cast<std::size_t>(std::countr_zero(candidates))];
    std::size_t at = word_end(pos, f.pieces[0]);
    for (std::size_t i = 1; i < f.piece_count && at != npos; ++i) {
      at = word_end(skip_spaces(text, at), f.pieces[i]);
    }
    if (at == npos) continue;
    // The tail is greedy: with it first, then without.
    if (!f.tail.empty()) {
      const std::size_t t = word_end(at, f.tail);
      if (t != npos) {
        const Tri b = ends_word(t);
        if (b == Tri::kMaybe) return Verdict::kUnsure;
        if (b == Tri::kYes) {
          *end = t;
          return Verdict::kMatch;
        }
      }
    }
    const Tri b = ends_word(at);
    if (b == Tri::kMaybe) return Verdict::kUnsure;
    if (b == Tri::kYes) {
      *end = at;
      return Verdict::kMatch;
    }
  }
  return Verdict::kNoMatch;
}

// Where a match of ",?\s*" from `start` ends.
inline std::size_t after_comma_and_spaces(std::string_view text, std::size_t start) {
  if (start < text.size() && text[start] == ',') ++start;
  return skip_spaces(text, start);
}

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DIGIT_MATCH_H_
