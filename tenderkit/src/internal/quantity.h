// The quantity step of the item normalizer. In: the working text after
// the price step. Out: `qty` and `uom` of the item from the last English
// quantity phrase (a number, then a unit word that ends a word, then an
// optional point), or, failing any, from the last Vietnamese one (the unit
// word named in English); the phrase, with an optional comma and white
// space before it, is cut where its text last occurs.
//
//   "2 sets x 100 pcs"    -> "2 sets x", qty 100, uom "pcs"
//   "10 tấn thép"          -> " thép", qty 10, uom "tonnes"
//   "Rice, 1 20ft  FCL"   -> "Rice", qty 1, uom "20ft fcl"
//
// The extended reading reads an item's units as the query pipeline does:
// where neither pattern finds a quantity, the last number with a unit of
// the query pipeline's (extended) unit table is the quantity; the unit is
// named by its canonical text, as in a query («44 ml», «800 tins», «2.000
// mét» → 2000 meters); the patterns' unit words are named the same way
// («5 meter» → "meters", «500 cái» → "cái"); and in a text with Vietnamese
// letters a point before three final digits groups thousands.
//
//   extended: "Olive oil 5L tin, 800 tins" -> "Olive oil 5L tin", qty 800, uom "tins"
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
// measure of either («bao 50kg: 3 tấn» → 3 tonnes, «50kg» stays); the
// query pipeline's units count too (see above): «phuy 209 lít: 4 phuy» → 4
// drums.
void take_quantity(ItemText* t, NormalizedItem* item, phrasekit::ParseOptions options = {});

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_QUANTITY_H_
