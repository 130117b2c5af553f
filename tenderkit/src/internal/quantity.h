// Step 8 of the item normalizer: the quantity. In: the working text after
// the price step. Out: `qty` and `uom` of the item from the last English
// quantity phrase (a number, then a unit word that ends a word, then an
// optional point), or, failing any, from the last Vietnamese one (the unit
// word named in English); the phrase, with an optional comma and white
// space before it, is cut where its text last occurs.
//
//   "2 sets x 100 pcs"    -> "2 sets x", qty 100, uom "pcs"
//   "10 tấn thép"          -> " thép", qty 10, uom "tonnes"
//   "Rice, 1 20ft  FCL"   -> "Rice", qty 1, uom "20ft fcl"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_QUANTITY_H_
#define BIDSIFT_TENDERKIT_INTERNAL_QUANTITY_H_

#include <optional>
#include <string_view>

#include "phrasekit/src/reading.h"
#include "tenderkit/src/internal/item_text.h"
#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// In the extended reading a count wins over a measure that describes the
// package: the last count phrase of either language, else the last
// measure of either («bao 50kg: 3 tấn» → 3 tonnes, «50kg» stays).
void take_quantity(ItemText* t, NormalizedItem* item, phrasekit::ParseOptions options = {});

// The last match in lower-cased `l` of the English quantity pattern, and of
// the Vietnamese one; and the same by the unanchored patterns' own
// iteration, for comparison.
std::optional<Hit> last_english_quantity(std::string_view l);
std::optional<Hit> last_vietnamese_quantity(std::string_view l);
std::optional<textservices::Match> last_english_quantity_plain(std::string_view l);
std::optional<textservices::Match> last_vietnamese_quantity_plain(std::string_view l);

// The English and the Vietnamese pattern anchored at `start`: by the hand
// matchers that the scans use, which may say that only the pattern can
// tell (digit_match.h), and by the anchored patterns; for comparison.
Verdict english_quantity_at(std::string_view l, std::size_t start, Hit* m);
Verdict vietnamese_quantity_at(std::string_view l, std::size_t start, Hit* m);
std::optional<textservices::Match> english_quantity_at_plain(std::string_view l, std::size_t start);
std::optional<textservices::Match> vietnamese_quantity_at_plain(std::string_view l,
                                                                std::size_t start);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_QUANTITY_H_
