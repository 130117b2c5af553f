// Small tests the RFQ stages share when they try an anchored pattern at one
// offset: the match there, and the byte tests that tell, before the pattern
// runs, that it cannot match. A "may" test may say yes where the pattern
// then fails, never no where it would match.
//
//   match_starting_at(RE_X_AT, "a USD", 2) is the match of RE_X_AT at 2, or none
//   white_space_may_start_at("a b", 1) && !white_space_may_start_at("ab", 1)
#ifndef BIDSIFT_TENDERKIT_INTERNAL_PATTERN_AT_H_
#define BIDSIFT_TENDERKIT_INTERNAL_PATTERN_AT_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "textservices/ascii.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {

// The match of `anchored` (a pattern built with BIDSIFT_AT_OFFSET) that
// begins at `pos`, if there is one.
inline std::optional<textservices::Match> match_starting_at(const textservices::LazyRegex& anchored,
                                                            std::string_view text,
                                                            std::size_t pos) {
  std::optional<textservices::Match> m = anchored->find(text, pos);
  if (m && m->whole().begin != pos) m.reset();
  return m;
}

// Whether \s may stand at `pos`: ASCII white space, or any byte beyond
// ASCII (the pattern decides those); false at the end.
inline bool white_space_may_start_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  return c >= 0x80 || textservices::is_ascii_space(c);
}

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_PATTERN_AT_H_
