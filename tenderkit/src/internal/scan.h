// Byte-level scans that let the RFQ stages call a pattern only where it can
// match. Each test here is a necessary condition for what a pattern accepts
// (a "may"): it may say yes where the pattern then fails, never no where the
// pattern would match. The patterns themselves still decide every result.
//
// The character classes follow the patterns' own: \s is Unicode White_Space,
// \d is Unicode Nd, and under (?i) an ASCII letter matches itself in either
// case and, for "k" and "s" only, U+212A KELVIN SIGN and U+017F LONG S.
//
//   caseless_word_end("Net TARGET 5", 4, "target") == 10
//   caseless_word_end("\u212Ag", 0, "kg") == 4   // Kelvin sign, then "g"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_SCAN_H_
#define BIDSIFT_TENDERKIT_INTERNAL_SCAN_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {

inline constexpr std::size_t npos = std::string_view::npos;

// The offset where the character that ends at `pos` begins (`pos` > 0).
std::size_t char_start_before(std::string_view text, std::size_t pos);

// Offset of the first character at or before `pos` back to which the run of
// \s characters ending at `pos` reaches, not going below `floor`.
std::size_t back_over_spaces(std::string_view text, std::size_t pos, std::size_t floor);

// The length of the character at `pos` if it matches ASCII lower-case
// letter `letter` under (?i), else 0.
std::size_t caseless_letter_at(std::string_view text, std::size_t pos, char letter);

// Where `word` ends when it stands at `pos` under (?i), else npos. ASCII
// lower-case letters of `word` compare caselessly; every other byte of it
// must be equal. Inline: the keyword tests call it at every candidate.
inline std::size_t caseless_word_end(std::string_view text, std::size_t pos,
                                     std::string_view word) {
  const std::size_t n = text.size();
  for (const char expected : word) {
    if (pos >= n) return npos;
    const auto c = static_cast<unsigned char>(text[pos]);
    if (expected >= 'a' && expected <= 'z') {
      // An ASCII byte matches in either case; beyond ASCII only U+212A
      // for "k" and U+017F for "s".
      if ((c | 0x20u) == static_cast<unsigned char>(expected)) {
        ++pos;
        continue;
      }
      const std::size_t length = c < 0x80 ? 0 : caseless_letter_at(text, pos, expected);
      if (length == 0) return npos;
      pos += length;
    } else {
      if (text[pos] != expected) return npos;
      ++pos;
    }
  }
  return pos;
}

// Where the run of \s characters from `pos` ends (the matchers step over
// white space between every two parts of a pattern).
using textservices::skip_white_space;

// `text` without the white space at either end: textservices::trim, with
// ASCII white space stepped over inline.
inline std::string_view trim_spaces(std::string_view text) {
  std::size_t begin = skip_white_space(text, 0);
  std::size_t end = text.size();
  while (end > begin && textservices::is_ascii_space(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  if (end > begin && static_cast<unsigned char>(text[end - 1]) >= 0x80) {
    return textservices::trim(text.substr(begin, end - begin));
  }
  return text.substr(begin, end - begin);
}

// The first offset at or after `from` whose byte is an ASCII digit or lies
// outside ASCII, or npos. Eight bytes at a time.
std::size_t find_digit_or_non_ascii(std::string_view text, std::size_t from);

// `out` := the full lower case of `text`, when every character of it is
// ASCII, in Latin-1, one of the Vietnamese letters beyond Latin-1 (Ă Đ Ĩ Ũ
// Ơ Ư and U+1EA0..U+1EFF, either case), a combining mark (U+0300..U+036F)
// or general punctuation (U+2000..U+207F): each then lower-cases to a form
// of its own length, so offsets coincide. Returns false for a text with
// any other character (`out` is then unspecified).
bool latin_lower(std::string_view text, std::string* out);

// The last offset, not before `lo`, where `needle` occurs in `text`, or
// npos.
std::size_t last_occurrence(std::string_view text, std::string_view needle, std::size_t lo);

// The first offset at or after `from` of byte `c`, or npos (memchr).
std::size_t find_byte(std::string_view text, char c, std::size_t from);

// Whether a word character (\w) may stand at `pos`: exact for ASCII (a
// letter, digit or "_"), false for white space beyond ASCII, true for any
// other character, false at the end.
bool may_be_word_at(std::string_view text, std::size_t pos);

// The words of a list grouped by first letter: bit i of `by_letter[c]` is
// set when word i begins with ASCII lower-case letter c.
template <std::size_t N>
struct WordList {
  static_assert(N <= 32);
  const std::string_view* words;
  std::array<std::uint32_t, 128> by_letter{};
  constexpr explicit WordList(const std::string_view (&list)[N]) : words(list) { index(); }
  constexpr explicit WordList(const std::array<std::string_view, N>& list) : words(list.data()) {
    index();
  }

 private:
  constexpr void index() {
    for (std::size_t i = 0; i < N; ++i) {
      const auto c = static_cast<unsigned char>(words[i][0]);
      if (c < 'a' || c > 'z') throw std::logic_error("word list: a word begins with no a-z");
      by_letter[c] |= 1u << i;
    }
  }
};

// Whether some word of `list` (ASCII lower-case letters, any other bytes
// exact) stands at `pos` under (?i).
template <std::size_t N>
bool some_word_at(std::string_view text, std::size_t pos, const WordList<N>& list) {
  if (pos >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  std::uint32_t mask;
  if (c < 0x80) {
    mask = list.by_letter[c | 0x20];
  } else if (c == 0xE2) {
    mask = list.by_letter['k'];  // KELVIN SIGN
  } else if (c == 0xC5) {
    mask = list.by_letter['s'];  // LONG S
  } else {
    return false;
  }
  for (; mask != 0; mask &= mask - 1) {
    if (caseless_word_end(text, pos, list.words[std::countr_zero(mask)]) != npos) return true;
  }
  return false;
}

// A pattern whose every match begins with ",?\s*" and then a digit, tried
// only where it can begin. `at` is the pattern anchored with \G, so that a
// search from an offset tries that offset alone. Before trying a digit, the
// run that follows it is skipped (see digit_run_end); `unit_may_start(text, end)`
// must say whether the pattern's unit can begin where that run ends.
// `hand`, if set, stands in for `at`: it gives `at`'s match at an offset
// (kMatch), or says that there is none (kNoMatch) or that only the pattern
// can tell (kUnsure); see digit_match.h.
enum class Verdict { kMatch, kNoMatch, kUnsure };

// A match as the item normalizer's steps read it: the whole span and the
// spans of groups 1 and 2 (absent where the pattern has fewer groups or a
// group took no part), with the accessors of textservices::Match. Three
// spans instead of a Match's ten: the hand matchers make one at every
// offset they accept, and the scans hand it on by value.
class Hit {
 public:
  Hit() = default;
  explicit Hit(textservices::Span whole, textservices::Span g1 = {}, textservices::Span g2 = {})
      : spans_{whole, g1, g2} {}
  // The spans of a pattern's match that the steps read.
  explicit Hit(const textservices::Match& m) : spans_{m.whole(), m.group(1), m.group(2)} {}

  textservices::Span whole() const { return spans_[0]; }
  textservices::Span group(std::size_t i) const {
    return i < spans_.size() ? spans_[i] : textservices::Span{};
  }
  bool has(std::size_t i) const { return group(i).present(); }
  // The text of group i within `subject`; empty when absent.
  std::string_view str(std::string_view subject, std::size_t i = 0) const {
    const textservices::Span s = group(i);
    return s.present() ? subject.substr(s.begin, s.size()) : std::string_view{};
  }

 private:
  std::array<textservices::Span, 3> spans_{};
};

struct DigitLed {
  const textservices::LazyRegex* at;
  bool x_chain;
  bool (*unit_may_start)(std::string_view text, std::size_t run_end);
  Verdict (*hand)(std::string_view text, std::size_t start, Hit* m) = nullptr;
};

// The match that the unanchored pattern's search from `from` would give
// (its whole span and groups 1 and 2), provided it begins before `limit`;
// else nothing. Equivalent because a
// match can only begin at the earliest of the offsets from which ",?\s*"
// reaches a digit that starts a run of digits (a match from a later offset
// of that stretch, or from inside the run, implies one from there).
std::optional<Hit> find_digit_led(const DigitLed& pattern, std::string_view text, std::size_t from,
                                  std::size_t limit = npos);

// Calls `fn(const Hit&)` for every match the unanchored pattern's for_each
// over `text` would give, in order. Every match holds a digit, so none is
// empty and the next search starts where a match ends.
template <class Fn>
void for_each_digit_led(const DigitLed& pattern, std::string_view text, Fn&& fn) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::optional<Hit> m = find_digit_led(pattern, text, pos);
    if (!m) return;
    fn(*m);
    pos = m->whole().end;
  }
}

// The end of the run that `DigitLed` skips, starting at `pos`: digits of
// any script, ".", ",", white space and, with `x_chain`, "x", "X" and "×".
// A unit may begin beyond ASCII where the run stops (a Kelvin sign reads as
// "k"), so callers treat a character beyond ASCII there as "may".
std::size_t digit_run_end(std::string_view text, std::size_t pos, bool x_chain);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_SCAN_H_
