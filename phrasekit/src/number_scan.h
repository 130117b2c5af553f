// Where a number as buyers write it («1,5», «2,000», «1.000.000»,
// «1,250.50») ends, at the start of a text: the match of
// BIDSIFT_NUMBER_PATTERN anchored there.
//
//   number_length("2,000 pcs") == 5     number_length("1,000,0000") == 5
//   number_length("1.5kg") == 3         number_length("x1") == nothing
//
// `number_length` reads the text by hand, with the pattern's own digits in
// every script (textservices/digits.h), so both always agree; the tests
// compare them. Both are pure and safe for concurrent use.
#ifndef BIDSIFT_PHRASEKIT_NUMBER_SCAN_H_
#define BIDSIFT_PHRASEKIT_NUMBER_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "textservices/numbers.h"

namespace phrasekit {

// Whether a number may start with the byte `first`: an ASCII digit, or the
// lead byte of a character beyond ASCII (digits of other scripts). For any
// other byte `number_length` finds nothing.
constexpr bool may_start_number(unsigned char first) {
  return (first >= '0' && first <= '9') || first >= 0x80;
}

// What `number_length` has learnt about one text: where the runs of
// thousands groups it walked end. A number that starts inside a run already
// walked («1,000,000,…,000,5» read group after group, as the lexer does
// when the run does not read whole) then takes the run's end from here
// instead of walking the rest of the run again, which keeps reading every
// number of a text linear in its length. Use one memo per text; every
// `rest` passed with it must be a view into that same text.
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

// `number_length` for any text, read by hand.
std::optional<std::size_t> read_number_length(std::string_view rest, NumberMemo* memo);

// The byte length of the number at the start of `rest` (valid UTF-8), or
// nothing when `rest` does not start with a decimal digit. `memo`, when
// given, must belong to the text that `rest` is a view into.
inline std::optional<std::size_t> number_length(std::string_view rest, NumberMemo* memo = nullptr) {
  // Most numbers are a run of ASCII digits that neither a separator nor a
  // byte beyond ASCII follows: every alternative of the pattern ends there.
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n != 0 && (n == rest.size() || (rest[n] != ',' && rest[n] != '.' &&
                                      static_cast<unsigned char>(rest[n]) < 0x80))) {
    return n;
  }
  return read_number_length(rest, memo);
}

// The same answer, always from the compiled pattern: the reference.
std::optional<std::size_t> number_length_by_pattern(std::string_view rest);

// `number_value` for any number: a run of up to 15 ASCII digits with
// separators is computed directly (as one correctly rounded division), any
// other number by read_number.
std::optional<double> read_number_value(std::string_view run, textservices::DotGroups dots);

// The value of a number that `number_length` found, exactly as
// textservices::read_number reads it. A run of up to 15 ASCII digits alone
// is an integer below 2^53, which a double holds exactly.
inline std::optional<double> number_value(std::string_view run, textservices::DotGroups dots) {
  if (!run.empty() && run.size() <= 15) {
    std::uint64_t m = 0;
    std::size_t i = 0;
    for (; i < run.size() && run[i] >= '0' && run[i] <= '9'; ++i) {
      m = m * 10 + static_cast<std::uint64_t>(run[i] - '0');
    }
    if (i == run.size()) return static_cast<double>(m);
  }
  return read_number_value(run, dots);
}

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_NUMBER_SCAN_H_
