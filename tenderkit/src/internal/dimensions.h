// The dimensions step of the item normalizer: inline dimensions and
// ratings. In: the working text after the origin step and the removal of
// empty parentheses. Out: `dims` of the item,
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
// The loop that searches the whole text again after every cut is quadratic
// in the number of dimensions. take_dims runs it for the first few
// dimensions of a text of up to 4 KiB only (where it is the cheaper one)
// and otherwise goes on in one pass: after each cut the search resumes from
// where the joined text can hold a new match (dimension_sites.h). Both give
// the result of the loop that searches again.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_H_
#define BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/dimension_sites.h"
#include "tenderkit/src/internal/item_text.h"
#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/numbers.h"

namespace tenderkit::internal {

// The dimension pattern, applied to lower-cased text. Group 1 one or more
// numbers joined by "x" or "×", with a unit; the first number may be a
// range written with a hyphen («380-480v», «12-22mm»). The chain is
// possessive, so that it needs no engine stack however long: a chain given
// back ends before "x" or "×", or inside a number, and no unit begins with
// either.
#define BIDSIFT_DIMENSION_PATTERN                                           \
  R"((?i),?\s*((?:)" BIDSIFT_NUMBER_PATTERN R"(-)?)" BIDSIFT_NUMBER_PATTERN \
  R"((?:\s*[xX×]\s*)" BIDSIFT_NUMBER_PATTERN R"()*+\s*(?:)" BIDSIFT_DIMENSION_UNITS R"()))"

// Takes out every inch size written as a fraction before «inch» or «inches»
// («1/2 inch», «1-1/2 inches», «1 1/4inch»; textservices::fraction_length)
// into `item->dims`, lower-case, left to right; before take_dims, whose
// pattern would read the denominator alone as a size. A fraction counts
// where no letter or digit stands before it and none follows the unit.
//
//   "Ball valve 1/2 inch, DN15" -> "Ball valve , DN15", dims "1/2 inch"
void take_fraction_dims(ItemText* t, NormalizedItem* item);

// Takes out every dimension into `item`; returns what is left of the text.
std::string take_dims(ItemText* t, NormalizedItem* item);
// The same in one pass from the start; take_dims goes on so after its
// first few dimensions.
std::string take_dims_one_pass(ItemText* t, NormalizedItem* item);

// The dimension pattern anchored at `start` of lower-cased `lower`, by the
// hand matcher that the scans use, which may say that only the pattern can
// tell (digit_match.h).
Verdict dimension_at(std::string_view lower, std::size_t start, Hit* m);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DIMENSIONS_H_
