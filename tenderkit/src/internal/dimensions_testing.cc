/*
 * Test reference for the dimensions step: a loop that searches the whole lower-cased text with the
 * unanchored pattern again after every cut, and a search with the anchored pattern from an offset.
 */
#include "tenderkit/src/internal/dimensions_testing.h"

#include "tenderkit/src/internal/scan.h"

namespace tenderkit::internal {
namespace {

constinit textservices::LazyRegex RE_DIMENSION{BIDSIFT_DIMENSION_PATTERN};
constinit textservices::LazyRegex RE_DIMENSION_AT{BIDSIFT_AT_OFFSET(BIDSIFT_DIMENSION_PATTERN)};

}  // namespace

std::string take_dims_by_pattern(ItemText* t, NormalizedItem* item) {
  for (;;) {
    // Read again each pass, since a cut changes the text and can join its two sides into a new
    // match.
    const std::string& lower = t->lower();
    const std::optional<textservices::Match> m = RE_DIMENSION->find(lower);
    if (!m) return t->take_text();
    item->dims.push_back(trim_spaces(m->str(lower, 1)));
    // The match text is cut where it first occurs.
    const std::string phrase(m->str(lower));
    // In "x 5mx 5m" the match " 5m" first occurs at offset 1, so the cut leaves "xx 5m".
    const std::size_t p = lower.find(phrase);
    t->cut(p, p + phrase.size());
  }
}

std::optional<textservices::Match> dimension_at_by_pattern(std::string_view lower,
                                                           std::size_t start) {
  return RE_DIMENSION_AT->find(lower, start);
}

}  // namespace tenderkit::internal
