// What the one-pass dimension step (dimensions.cc) needs to know about the
// text around a cut, so that it never searches the same text twice:
//
// - join_reach: after a cut joins the text `before` to the text `after`,
//   how far back from the join a new match of the dimension pattern (or a
//   copy of one) can begin. Everything before that was searched already.
// - sites: where a copy of a match text can stand without being a match
//   itself (a digit run followed by a unit that must end a word, and then a
//   word character). A match text is cut where it first occurs; only at a
//   site can that be before the match.
//
//   join_reach("Plate 1", ",000 mm", nullptr) == 5     // «1,000 mm» joined
//   join_reach("Tile 5 x", " 4 mm", nullptr) == 4      // «5 x 4 mm» joined
//   first_site("x 5mx 5m", 0, 8, 8) == 2               // «5m» before «x»
#ifndef BIDSIFT_TENDERKIT_INTERNAL_DIMENSION_SITES_H_
#define BIDSIFT_TENDERKIT_INTERNAL_DIMENSION_SITES_H_

#include <cstddef>
#include <string_view>

#include "tenderkit/src/internal/alternatives.h"

namespace tenderkit::internal {

// The unit words of the dimension pattern, as the alternatives of its unit
// group. The scans read their first words from the same text.
#define BIDSIFT_DIMENSION_UNITS                                                             \
  R"(mm\b|cm\b|m\b|oz\b|kg\b|ml\b|l\b|kw\b|mw\b|kva\b|v\b|ah\b|w\b|khz\b|hz\b|mhz\b|rpm\b)" \
  R"(|psi\b|mpa\b|bar\b|inch(?:es)?\b)"

inline constexpr std::size_t DIMENSION_UNIT_COUNT = count_alternatives(BIDSIFT_DIMENSION_UNITS);

// A run of white space that a walk back has crossed: [begin, end). While
// the text before `end` stays as it was, a later walk that reaches `end`
// takes the run in one step, so that a run which grows at its end (each cut
// leaving one more blank behind) is not walked again and again.
struct WhiteRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// How far back from the end of `before` a match of the dimension pattern,
// or a copy of one, can begin once `before` and `after` are joined there.
// `memo` (may be null) carries the last run of white space crossed.
std::size_t join_reach(std::string_view before, std::string_view after, WhiteRun* memo);

// The first site in `text` at or after `from` and before `to` whose unit
// begins before `unit_limit`, or npos.
std::size_t first_site(std::string_view text, std::size_t from, std::size_t to,
                       std::size_t unit_limit);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DIMENSION_SITES_H_
