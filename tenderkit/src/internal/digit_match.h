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
//   «1,2», «1», in the engine's order (textservices/number_scan.h).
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
#include "textservices/ascii.h"
#include "textservices/number_scan.h"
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
  return textservices::is_ascii_word_char(c) ? Tri::kYes : Tri::kNo;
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

// Calls `rest(end)` (returning a Verdict) for every end at which the
// number pattern BIDSIFT_NUMBER_PATTERN can match from `p`, in the order
// the engine tries them, until one does not say kNoMatch; returns that
// verdict, or kNoMatch when none remains. The number scanner reads digits
// of every script exactly, so a number alone never leaves it unsure.
template <class Rest>
Verdict each_number_end(std::string_view text, std::size_t p, Rest&& rest) {
  return textservices::each_number_end(
      textservices::NumberScanner(text.substr(p)),
      [&rest, p](std::size_t end) { return rest(p + end); }, Verdict::kNoMatch);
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
      at = word_end(skip_white_space(text, at), f.pieces[i]);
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
  return skip_white_space(text, start);
}

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DIGIT_MATCH_H_
