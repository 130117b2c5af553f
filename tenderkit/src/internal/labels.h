// The item normalizer's first cuts, formatting and labels, and its late
// removal of emptied parentheses. In: the item text as segmentation
// delivered it. Out: the working text, trimmed, without markdown bold and
// italic markers, trailing points, a leading «product:» label, «spec:»
// labels (each now a comma and a space) and quantities declared as not
// available. drop_empty_parens later drops the parentheses that the price
// and origin cuts leave empty. The label words are those of keywords.h.
//
//   strip_labels("Product: **Cotton T-shirt**, white, 500 pcs.").text
//       == "Cotton T-shirt, white, 500 pcs"
//   strip_labels("Valve spec: DN50, PN16").text == "Valve, DN50, PN16"
//   strip_labels("Bolts, qty: TBD").text == "Bolts"
//   drop_empty_parens on "Cable, (), red:" leaves "Cable, , red:"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_LABELS_H_
#define BIDSIFT_TENDERKIT_INTERNAL_LABELS_H_

#include <string>
#include <string_view>

#include "tenderkit/src/internal/item_text.h"

namespace tenderkit::internal {

struct Labelled {
  std::string text;
  // Whether a price marker («target», «giá», "@") may stand in `text`; the
  // price step has nothing to find otherwise. If so, `price_from` is the
  // first offset where one may begin, and the price step looks from there.
  bool may_hold_price = false;
  std::size_t price_from = std::string::npos;
};

// Each pattern runs only where a byte scan finds what all its matches
// need. The working text is built in `storage`, whose buffer it reuses.
Labelled strip_labels(std::string_view item_text, std::string storage = std::string());

// Removes every pair of parentheses that holds nothing but white space and
// commas, or nothing but a colon and white space.
void drop_empty_parens(ItemText* t);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_LABELS_H_
