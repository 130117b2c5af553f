#include "tenderkit/src/internal/dimension_sites.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tenderkit/src/internal/scan.h"

namespace tenderkit::internal {
namespace {

// How far back a match can reach over a join: over a number and the blank
// before it, over a chain «5 x» waiting for its number; not over text that
// no match can hold, nor over a number that what follows cannot continue.
TEST(DimensionSites, JoinReachGoesBackOverWhatAMatchCanHold) {
  struct Case {
    std::string_view before, after;
    std::size_t reach;
  };
  const Case cases[] = {
      {"Plate 1", ",000 mm", 5},  // «1,000 mm» joined; ",?\s*" takes the blank
      {"Tile 5 x", " 4 mm", 4},   // «5 x 4 mm» joined
      {"Bolt 5 ", ", 4 mm", 7},   // «5» and its blanks cannot reach «4 mm»
      {"Cap", " 4 mm", 3},
      {"Box", "", 3},
      {"Bolt 3 m", "x", 4},  // «3 m» is a site again once «x» follows
      // Blanks beyond ASCII are blanks on either side of the join.
      {"Tube x \u00A0", "\u00A0, 4 mm", 9},     // no number follows the blanks
      {"Tube x \u00A0", "\u00A0\u0664 mm", 6},  // «٤ mm» may join, blanks and all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join_reach(c.before, c.after, nullptr), c.reach) << c.before << "|" << c.after;
  }
}

// A site is a digit run with a unit that a word character follows; the
// unit must begin before the limit.
TEST(DimensionSites, SitesAreRunsWhoseUnitAWordCharacterFollows) {
  struct Case {
    std::string_view text;
    std::size_t to, unit_limit, site;
  };
  const Case cases[] = {
      {"x 5mx 5m", 8, 8, 2},
      {"x 5mx 5m", 8, 3, npos},  // the unit «m» begins at 3
      {"x 5m 5m", 7, 7, npos},   // each «m» ends a word
      {"Tube 10cm2", 10, 10, 5},
      {"a 5 inchesmm", 12, 12, 2},
      // Digits and white space beyond ASCII belong to the run like ASCII ones.
      {"Cap \u0663mm", 9, 9, 4},
      {"a \u0663\u00A0\u0663cm b", 12, 12, npos},
      {"a \u0663\u00A0\u0663cmb", 11, 11, 2},
      {"a \u00B2cmb", 7, 7, npos},  // a superscript two is no digit
      // Beyond ASCII only a letter that folds to a unit's letter begins a
      // unit: the Kelvin sign does; a soft hyphen (which each cut of
      // «7 kva» + U+00AD leaves behind) does not.
      {"a 5\u212Awb", 8, 8, 2},
      {"a 5 \u212Aw b", 9, 9, npos},
      {"a 5\u00ADb", 6, 6, npos},
      {"a 5 \u00AD\u00AD, 5 kva", 16, 16, npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_site(c.text, 0, c.to, c.unit_limit), c.site) << c.text;
  }
}

}  // namespace
}  // namespace tenderkit::internal
