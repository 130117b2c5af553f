// The quantity step's patterns, each by its scan and hand matcher and by
// the pattern alone: what tests compare. The scans and matchers are what
// take_quantity uses; the readings by pattern are their references. Not
// for production code. `lower` is lower-cased text, as the step reads it.
//
//   last_english_quantity("2 sets x 100 pcs")->str(lower, 2) == "pcs"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_QUANTITY_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_QUANTITY_TESTING_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "tenderkit/src/internal/quantity.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// The last match in `lower` of the English quantity pattern, and of the
// Vietnamese one: by the scans, and by the unanchored patterns' own
// iteration.
std::optional<Hit> last_english_quantity(std::string_view lower);
std::optional<Hit> last_vietnamese_quantity(std::string_view lower);
std::optional<textservices::Match> last_english_quantity_by_pattern(std::string_view lower);
std::optional<textservices::Match> last_vietnamese_quantity_by_pattern(std::string_view lower);

// The English and the Vietnamese pattern anchored at `start`: by the hand
// matchers that the scans use, which may say that only the pattern can
// tell (digit_match.h), and by the anchored patterns.
Verdict english_quantity_at(std::string_view lower, std::size_t start, Hit* m);
Verdict vietnamese_quantity_at(std::string_view lower, std::size_t start, Hit* m);
std::optional<textservices::Match> english_quantity_at_by_pattern(std::string_view lower,
                                                                  std::size_t start);
std::optional<textservices::Match> vietnamese_quantity_at_by_pattern(std::string_view lower,
                                                                     std::size_t start);

// Whether the extended reading's quantity by the query pipeline's units
// (Lexer::last_quantities_with_unit over the extended vocabulary) may find
// a quantity in `lower`, with `counts_only` one with a counting unit: by
// the cues that spare most lines the lexer's walk, and by that walk. The
// cues may say yes where the walk finds none, never no where it finds one.
bool query_quantity_may_be_found(std::string_view lower, bool counts_only);
bool query_quantity_found_by_lexer(std::string_view lower, bool counts_only);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_QUANTITY_TESTING_H_
