// The references that the number tests compare the hand-written readers
// with: the number pattern itself for the scanner, and the standard
// decimal conversion for the value reader's shortcut. For tests only.
#ifndef BIDSIFT_TEXTSERVICES_NUMBERS_TESTING_H_
#define BIDSIFT_TEXTSERVICES_NUMBERS_TESTING_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "textservices/numbers.h"
#include "textservices/regex.h"

namespace textservices {

// Reads ASCII digits with at most one "." as the nearest 64-bit float.
// Anything else (other digits, signs, exponents, an empty text) gives
// nothing. A value too large for a double reads as +infinity.
std::optional<double> read_decimal(std::string_view digits);

// read_number through the general decimal conversion: read_number takes a
// shortcut while the digits and decimals are few.
std::optional<double> read_number_by_conversion(std::string_view run,
                                                DotGroups dots = DotGroups::Decimal);

// number_length as the compiled pattern gives it.
inline std::optional<std::size_t> number_length_by_pattern(std::string_view rest) {
  static const Regex pattern("^(" BIDSIFT_NUMBER_PATTERN ")");
  const std::optional<Match> m = pattern.find(rest);
  if (!m) return std::nullopt;
  return m->whole().end;
}

}  // namespace textservices

#endif  // BIDSIFT_TEXTSERVICES_NUMBERS_TESTING_H_
