// For tests: the label steps by their patterns alone, to compare
// strip_labels (labels.h) with.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_LABELS_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_LABELS_TESTING_H_

#include <string>
#include <string_view>

namespace tenderkit::internal {

// strip_labels's text, with every pattern applied unconditionally.
std::string strip_labels_by_patterns(std::string_view item_text);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_LABELS_TESTING_H_
