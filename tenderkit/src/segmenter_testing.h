// For tests: the item markers of the segmenter one at a time, by the hand
// matcher that the segmenter uses and by the anchored pattern alone.
#ifndef BIDSIFT_TENDERKIT_SEGMENTER_TESTING_H_
#define BIDSIFT_TENDERKIT_SEGMENTER_TESTING_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "textservices/regex.h"

namespace tenderkit {

// The kinds of marker, and the match of one at line start `line` (the
// white space before it, the marker, the white space after it): by a hand
// matcher that leaves only a digit beyond ASCII to the pattern, and by the
// anchored pattern alone. The labelled markers of the extended reading are
// the pattern's alone.
enum class Marker { kNumbered, kBullet, kLabelled };
std::optional<textservices::Match> marker_at(Marker kind, std::string_view text, std::size_t line);
std::optional<textservices::Match> marker_pattern_at(Marker kind, std::string_view text,
                                                     std::size_t line);

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_SEGMENTER_TESTING_H_
