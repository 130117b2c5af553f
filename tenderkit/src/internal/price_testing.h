// The price step's readings by its patterns alone, and the hand matchers
// of the price phrases: the references that tests compare the scans and
// the hand matchers with. Not for production code.
//
//   find_price_by_pattern("Cap, target 3 USD")->str(text, 1) == "3"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_PRICE_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_PRICE_TESTING_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "tenderkit/src/internal/price.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// The leftmost extended price phrase by the unanchored pattern's own search
// (what find_price_extended must give).
std::optional<textservices::Match> find_price_extended_by_pattern(std::string_view text);

// The leftmost price phrase by the unanchored pattern's own search (what
// find_price must give from offset 0).
std::optional<textservices::Match> find_price_by_pattern(std::string_view text);

// The price pattern anchored at `start`: by the hand matcher that
// find_price uses, which may say that only the pattern can tell
// (digit_match.h), and by the anchored pattern.
Verdict price_phrase_at(std::string_view text, std::size_t start, Hit* m);
std::optional<textservices::Match> price_phrase_at_by_pattern(std::string_view text,
                                                              std::size_t start);

// The extended price pattern anchored at `start`: by the hand matcher that
// find_price_extended uses, which may say that only the pattern can tell
// (digit_match.h), and by the anchored pattern.
Verdict extended_price_phrase_at(std::string_view text, std::size_t start, textservices::Match* m);
std::optional<textservices::Match> extended_price_phrase_at_by_pattern(std::string_view text,
                                                                       std::size_t start);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_PRICE_TESTING_H_
