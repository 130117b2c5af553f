// Reference readings of the dimensions step, for tests: the dimension
// pattern itself, applied the simplest way, says what the step's hand
// matcher and one-pass cut (dimensions.h) must give.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_TESTING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/dimensions.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

namespace dimensions_reference {

inline constinit textservices::LazyRegex RE_DIMENSION{BIDSIFT_DIMENSION_PATTERN};
inline constinit textservices::LazyRegex RE_DIMENSION_AT{
    BIDSIFT_AT_OFFSET(BIDSIFT_DIMENSION_PATTERN)};

}  // namespace dimensions_reference

// take_dims by the loop that searches the whole lower-cased copy with the
// unanchored pattern again after every cut, and cuts the match text where
// it first occurs.
inline std::string take_dims_by_pattern(ItemText* t, NormalizedItem* item) {
  for (;;) {
    const std::string& lower = t->lower();
    const std::optional<textservices::Match> m = dimensions_reference::RE_DIMENSION->find(lower);
    if (!m) return t->take_text();
    item->dims.push_back(trim_spaces(m->str(lower, 1)));
    const std::string phrase(m->str(lower));
    const std::size_t p = lower.find(phrase);
    t->cut(p, p + phrase.size());
  }
}

// dimension_at by the anchored pattern.
inline std::optional<textservices::Match> dimension_at_by_pattern(std::string_view lower,
                                                                  std::size_t start) {
  return dimensions_reference::RE_DIMENSION_AT->find(lower, start);
}

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_TESTING_H_
