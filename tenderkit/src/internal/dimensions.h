// Step 11 of the item normalizer: inline dimensions and ratings. In: the
// working text after the origin step and step 10. Out: `dims` of the item,
// each a number or several numbers joined by «x», «X» or «×», then a unit
// (mm, cm, m, oz, kg, ml, l, kw, mw, kva, v, ah, w, khz, hz, mhz, rpm, psi,
// mpa, bar, inch, inches) that ends a word, lower-case and trimmed, in the
// order taken; and the text left. Repeat: take the leftmost match in the
// lower-cased text, keep its group 1, cut its text where it first occurs.
//
//   "Motor 5.5kW, 380V, 50Hz"   -> "Motor", dims "5.5kw", "380v", "50hz"
//   "Plate 1, 5mm,000 mm"       -> "Plate", dims "5mm", "1,000 mm"
//   "x 5mx 5m"                  -> "xx", dims "5m", "5m"
//
// The plain loop searches the whole text again after every cut, which is
// quadratic in the number of dimensions. take_dims runs it for the first
// few dimensions of a text of up to 4 KiB only (where it is the cheaper
// one) and otherwise goes on in one pass: after each cut the search resumes from where the joined
// text can hold a new match (dimension_sites.h). Both give the plain loop's result.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_H_
#define BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/item_text.h"
#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// Takes out every inch size written as a fraction before «inch» or «inches»
// («1/2 inch», «1-1/2 inches», «1 1/4inch»; textservices::fraction_length)
// into `item->dims`, lower-case, left to right; before take_dims, whose
// pattern would read the denominator alone as a size. A fraction counts
// where no letter or digit stands before it and none follows the unit.
//
//   "Ball valve 1/2 inch, DN15" -> "Ball valve , DN15", dims "1/2 inch"
void take_fraction_dims(ItemText* t, NormalizedItem* item);

// Takes out every dimension into `item`; returns what is left of W.
std::string take_dims(ItemText* t, NormalizedItem* item);
// The same in one pass from the start, and by the plain loop with the
// unanchored pattern; for comparison.
std::string take_dims_one_pass(ItemText* t, NormalizedItem* item);
std::string take_dims_plain(ItemText* t, NormalizedItem* item);

// The dimension pattern anchored at `start` of lower-cased `l`: by the hand
// matcher that the scans use, which may say that only the pattern can tell
// (digit_match.h), and by the anchored pattern; for comparison.
Verdict inline_spec_at(std::string_view l, std::size_t start, Hit* m);
std::optional<textservices::Match> inline_spec_at_plain(std::string_view l, std::size_t start);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_H_
