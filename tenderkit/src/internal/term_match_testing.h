// For tests: the patterns of the trade terms alone, to compare the hand
// matchers of term_match.h with.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_TERM_MATCH_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_TERM_MATCH_TESTING_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "tenderkit/src/internal/term_match.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// The match of the pattern of `term` anchored at `pos`, by the pattern.
std::optional<textservices::Match> term_pattern_at(Term term, std::string_view text,
                                                   std::size_t pos);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_TERM_MATCH_TESTING_H_
