// Where a number as buyers write it («1,5», «2,000», «1.000.000»,
// «1,250.50») ends, at the start of a text: the match of
// BIDSIFT_NUMBER_PATTERN anchored there, and every other end at which the
// pattern can match, in the order the pattern engine tries them.
//
//   number_length("2,000 pcs") == 5     number_length("1,000,0000") == 5
//   number_length("1.5kg") == 3         number_length("x1") == nothing
//
//   each_number_end(NumberScanner("1,250.50 kg"), rest, false) calls
//   rest(8), rest(7), rest(5), rest(4), rest(3), rest(1) until one of them
//   returns other than false: the readings «1,250.50», «1,250.5», «1,250»,
//   «1,25», «1,2», «1», in the engine's order.
//
// The scanner reads the text by hand, with the pattern's own digits in
// every script (textservices/digits.h), so it always agrees with the
// pattern; the tests compare them (numbers_testing.h holds the pattern's
// answer). All functions are pure and safe for concurrent use; a memo
// belongs to one caller.
#ifndef BIDSIFT_TEXTSERVICES_NUMBER_SCAN_H_
#define BIDSIFT_TEXTSERVICES_NUMBER_SCAN_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "textservices/digits.h"

namespace textservices {

// Whether a number may start with the byte `first`: an ASCII digit, or the
// lead byte of a character beyond ASCII (digits of other scripts). For any
// other byte `number_length` finds nothing.
constexpr bool may_start_number(unsigned char first) {
  return (first >= '0' && first <= '9') || first >= 0x80;
}

// What a scanner has learnt about one text: where the runs of thousands
// groups it walked end. A number that starts inside a run already walked
// («1,000,000,…,000,5» read group after group, as the lexer does when the
// run does not read whole) then takes the run's end from here instead of
// walking the rest of the run again, which keeps reading every number of a
// text linear in its length. Use one memo per text; every text scanned
// with it must be a view into that same text.
class NumberMemo {
 public:
  struct Run {
    const char* from = nullptr;  // a group separator that begins the run
    const char* end = nullptr;   // just after the run's last group
  };
  Run& run(char separator) { return separator == ',' ? commas_ : dots_; }

 private:
  Run commas_, dots_;
};

// The pieces of the number pattern, read by hand over one text (valid
// UTF-8). A digit is any character that the pattern's \d reads; ASCII
// digits are told by their byte. Offsets are byte offsets into the text.
class NumberScanner {
 public:
  explicit NumberScanner(std::string_view text, NumberMemo* memo = nullptr)
      : text_(text), memo_(memo) {}

  // A run of groups «<sep>ddd»: how many (exact up to two, which is all the
  // alternatives tell apart; a run the memo knows may count as two when it
  // has more) and where the last one ends.
  struct Groups {
    std::size_t count;
    std::size_t end;
  };

  // The byte at `i`, or -1 past the end.
  int byte(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : -1;
  }
  // The byte length of the digit at `i`, or 0.
  std::size_t digit(std::size_t i) const { return pattern_digit_length(text_, i); }
  // The end of the run of digits from `i`.
  std::size_t digits_end(std::size_t i) const {
    while (const std::size_t length = digit(i)) i += length;
    return i;
  }
  // The start of the character that ends just before `i` (> 0).
  std::size_t char_before(std::size_t i) const {
    do --i;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80);
    return i;
  }
  // As many «<sep>ddd» as follow `i`, greedily, as the pattern's possessive
  // runs of groups take them.
  Groups groups(std::size_t i, char sep) const {
    if (memo_ != nullptr) return groups_with_memo(i, sep);
    Groups g{0, i};
    for (std::size_t e = group_end(i, sep); e != std::string_view::npos; e = group_end(e, sep)) {
      g.end = e;
      ++g.count;
    }
    return g;
  }
  // Whether [.,]?\d stands at `i`: what the look-ahead after a run of two
  // or more groups refuses.
  bool digit_follows(std::size_t i) const {
    const int c = byte(i);
    return digit(i) != 0 || ((c == '.' || c == ',') && digit(i + 1) != 0);
  }

 private:
  // The end of `sep` and three digits at `i`, or npos.
  std::size_t group_end(std::size_t i, char sep) const {
    if (byte(i) != sep) return std::string_view::npos;
    std::size_t k = i + 1;
    for (int d = 0; d < 3; ++d) {
      const std::size_t length = digit(k);
      if (length == 0) return std::string_view::npos;
      k += length;
    }
    return k;
  }
  // `groups`, taking runs the memo knows whole and noting new ones.
  Groups groups_with_memo(std::size_t i, char sep) const;

  std::string_view text_;
  NumberMemo* memo_;
};

// Calls `rest(end)` for every end at which the number pattern can match
// from the start of the scanner's text, in the order the engine tries
// them, until one returns other than `go_on`; returns that answer, or
// `go_on` when none remains (also when no digit starts the text).
//
// The alternatives, in order: thousands groups of "," then "." and
// decimals; of "." then ","; two or more groups of ",", then of ".", not
// followed by a digit or a separator and a digit; digits with an optional
// separator and decimals. Decimals give back one digit at a time; the
// groups are possessive and give back nothing; the leading digits can only
// give back digits in the last alternative, where no separator needs to
// follow them. A run of groups can only begin with the byte after the
// leading digits, so at most one of the two kinds of groups is there: the
// alternatives for the other kind need a group and fail at once.
template <class Rest, class Answer>
Answer each_number_end(const NumberScanner& number, Rest&& rest, Answer go_on) {
  // The decimals after the separator at `sep`, longest first.
  const auto each_decimals_end = [&](std::size_t sep) {
    const std::size_t first = sep + 1;
    for (std::size_t end = number.digits_end(first); end > first; end = number.char_before(end)) {
      const Answer a = rest(end);
      if (a != go_on) return a;
    }
    return go_on;
  };
  const std::size_t leading = number.digits_end(0);
  if (leading == 0) return go_on;
  const int sep = number.byte(leading);
  if (sep == ',' || sep == '.') {
    const NumberScanner::Groups groups = number.groups(leading, static_cast<char>(sep));
    // Groups, then decimals after the other separator.
    if (groups.count > 0 && number.byte(groups.end) == (sep == ',' ? '.' : ',')) {
      const Answer a = each_decimals_end(groups.end);
      if (a != go_on) return a;
    }
    // Two or more groups, (?![.,]?\d).
    if (groups.count >= 2 && !number.digit_follows(groups.end)) {
      const Answer a = rest(groups.end);
      if (a != go_on) return a;
    }
    const Answer a = each_decimals_end(leading);
    if (a != go_on) return a;
  }
  for (std::size_t end = leading; end > 0; end = number.char_before(end)) {
    const Answer a = rest(end);
    if (a != go_on) return a;
  }
  return go_on;
}

// `number_length` for any text, read by the scanner.
std::optional<std::size_t> scan_number_length(std::string_view rest, NumberMemo* memo);

// The byte length of the number at the start of `rest` (valid UTF-8), or
// nothing when `rest` does not start with a decimal digit: the first end
// that each_number_end offers. `memo`, when given, must belong to the text
// that `rest` is a view into.
inline std::optional<std::size_t> number_length(std::string_view rest, NumberMemo* memo = nullptr) {
  // Most numbers are a run of ASCII digits that neither a separator nor a
  // byte beyond ASCII follows: every alternative of the pattern ends there.
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n != 0 && (n == rest.size() || (rest[n] != ',' && rest[n] != '.' &&
                                      static_cast<unsigned char>(rest[n]) < 0x80))) {
    return n;
  }
  return scan_number_length(rest, memo);
}

}  // namespace textservices

#endif  // BIDSIFT_TEXTSERVICES_NUMBER_SCAN_H_
