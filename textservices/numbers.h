// Locale-independent number reading and formatting: the grammar of a
// number as buyers write it (BIDSIFT_NUMBER_PATTERN, scanned by hand in
// number_scan.h), the one reading of its value, and the formats of values.
//
//   read_number("1.250,50") == 1250.5    read_number("١٢") == nullopt
//   read_number("50.000", DotGroups::Thousands) == 50000
//   format_fixed(1.25, 1) == "1.2"       format_fixed(2.5, 2) == "2.50"
//   format_count(1e30) == "18446744073709551615"
#ifndef BIDSIFT_TEXTSERVICES_NUMBERS_H_
#define BIDSIFT_TEXTSERVICES_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textservices {

// The pattern of a number as buyers write it, for use inside other pattern
// literals (it has no capture group of its own). Tried in this order:
//   thousands groups then a decimal of the other kind   «1,250.50» «1.000.000,5»
//   two or more thousands groups of one kind            «1,000,000» «1.000.000»
//   digits with at most one separator                   «2,000» «1.5» «1,5»
// A run of groups counts only where no further digit or separator-and-digit
// follows, so «1,000,0000» falls back to the last form.
// The runs of groups are possessive, so that a chain of any length needs
// no engine stack. That matches the same texts: giving a group back leaves
// a "," or "." before its digits, which neither the "." or "," of the
// decimal part nor the lookahead accepts.
#define BIDSIFT_NUMBER_PATTERN                                                    \
  R"((?:\d+(?:,\d{3})++\.\d+|\d+(?:\.\d{3})++,\d+|\d+(?:,\d{3}){2,}+(?![.,]?\d))" \
  R"(|\d+(?:\.\d{3}){2,}+(?![.,]?\d)|\d+(?:[.,]\d+)?))"

// How a lone "." followed by exactly three digits reads.
enum class DotGroups { Decimal, Thousands };

// Reads a number matched by BIDSIFT_NUMBER_PATTERN as a 64-bit float:
//   both kinds of separator: the last one is the decimal point, the others
//     group thousands («1.250,50» → 1250.5);
//   two or more of one kind: thousands («12,500,000» → 12500000);
//   one ",": a decimal comma before one or two final digits («1,5» → 1.5),
//     else a thousands separator («2,000» → 2000, «1,2345» → 12345);
//   one ".": a decimal point («50.000» → 50), except that with
//     DotGroups::Thousands a "." before exactly three final digits groups
//     thousands («50.000» → 50000).
// Digits other than ASCII 0-9 make the reading fail, and so does a decimal
// point without a digit on each side. The value is the double nearest to
// the decimal number; one too large for a double reads as +infinity.
// Callers choose `dots` by what they know of the text: a unit word or a
// currency that groups thousands with dots, or Vietnamese text.
//
// The numbers that most texts hold, a few ASCII digits alone, read here
// without a call: up to 15 digits make an integer below 2^53, which a
// double holds exactly. Any other run goes to read_any_number.
std::optional<double> read_any_number(std::string_view run, DotGroups dots);
inline std::optional<double> read_number(std::string_view run,
                                         DotGroups dots = DotGroups::Decimal) {
  if (!run.empty() && run.size() <= 15) {
    std::uint64_t m = 0;
    std::size_t i = 0;
    for (; i < run.size() && run[i] >= '0' && run[i] <= '9'; ++i) {
      m = m * 10 + static_cast<std::uint64_t>(run[i] - '0');
    }
    if (i == run.size()) return static_cast<double>(m);
  }
  return read_any_number(run, dots);
}

// Fixed-point text with exactly `decimals` digits after the point, rounding
// the double's exact value to nearest, ties to even. No exponent.
std::string format_fixed(double value, int decimals);

// A whole count as a decimal integer: the value converted to an unsigned
// 64-bit integer, saturating at both ends (NaN and negatives give 0).
std::string format_count(double value);

// Inch sizes written as fractions: a whole number over 2, 4, 8, 16, 32 or
// 64 that is smaller than it («1/2», «3/4», «15/16»), optionally after a
// whole part of one or two digits and "-" or one space («1-1/2», «1 1/4»).
// ASCII digits only; each run of digits is taken whole. The byte length of
// the fraction at the start of `rest`, or 0:
//   fraction_length("3/4\" pipe") == 3     fraction_length("1 1/4 inch") == 5
//   fraction_length("100/200 pcs") == 0    fraction_length("3/2") == 0
std::size_t fraction_length(std::string_view rest);

}  // namespace textservices

#endif  // BIDSIFT_TEXTSERVICES_NUMBERS_H_
