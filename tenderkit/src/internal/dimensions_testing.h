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
#include "textservices/regex.h"

namespace tenderkit::internal {

// take_dims by the loop that searches the whole lower-cased copy with the
// unanchored pattern again after every cut.
std::string take_dims_by_pattern(ItemText* t, NormalizedItem* item);

// dimension_at by the anchored pattern.
std::optional<textservices::Match> dimension_at_by_pattern(std::string_view lower,
                                                           std::size_t start);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_TESTING_H_
