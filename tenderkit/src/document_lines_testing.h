// The reference form of read_label, for tests: every line's head is
// lower-cased by the full mapping before the labels are compared with it,
// where read_label compares an ASCII head in place.
#ifndef BIDSIFT_TENDERKIT_DOCUMENT_LINES_TESTING_H_
#define BIDSIFT_TENDERKIT_DOCUMENT_LINES_TESTING_H_

#include <string_view>

#include "tenderkit/src/document_lines.h"

namespace tenderkit {

LabelledLine read_label_by_lower_copy(std::string_view line);

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_DOCUMENT_LINES_TESTING_H_
