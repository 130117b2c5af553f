// Normalises one RFQ line item: strips formatting and labels, takes out the
// quantity with its unit, a target price with its currency, the country of
// origin and the inline dimensions and ratings, and re-composes what is
// left as «<qty> <uom> <description>» for the query pipeline. Pure; safe
// for concurrent use.
//
//   normalize("Product: **Cotton T-shirt**, white, 500 pcs.") gives
//   text "500 pcs Cotton T-shirt white", qty 500, uom "pcs".
//
// The steps, in their order, each in its own file under internal/ (whose
// header gives the step's rule and examples):
//   labels.h          markdown bold, product and spec labels, «N/A»
//                     quantities; later the empty parentheses
//   price.h           «target 5 USD», «giá mục tiêu 50.000 VND», «@ 2.5»
//   quantity.h        «500 pcs», «2.000 cái»: the last quantity with a unit
//   origin.h          «(Vietnam)», «xuất xứ: Việt Nam», «, China»
//   dimensions.h      «30x40cm», «220V», «5 kw»; dimension_sites.h holds
//                     the bookkeeping that keeps many of them linear
//   description.h     the rest as the description, and the re-composed text
//   item_text.h       the working text and its lower-cased copy, in step
#ifndef BIDSIFT_TENDERKIT_ITEM_NORMALIZER_H_
#define BIDSIFT_TENDERKIT_ITEM_NORMALIZER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit/src/reading.h"
#include "textservices/text_list.h"

namespace tenderkit {

struct NormalizedItem {
  std::string text;  // quantity, unit and description
  std::optional<double> qty;
  std::optional<std::string> uom;  // English unit word, lower-case
  std::optional<double> price;
  std::optional<std::string> currency;
  std::optional<std::string> origin;
  textservices::TextList dims;  // lower-case, in text order
  // The currency was a bare "$" (extended reading): USD unless the
  // document names another dollar.
  bool bare_dollar = false;
  bool operator==(const NormalizedItem&) const = default;
};

// `options` selects the reading (the specified one by default).
NormalizedItem normalize(std::string_view item_text, phrasekit::ParseOptions options = {});

// The working texts of normalize, kept from one item to the next by a
// caller that normalizes many: the items after the first need no buffers of
// their own. A buffer is kept up to 64 KiB; a longer one goes with its item,
// so that one long item does not hold two copies of itself while the items
// are read further.
struct NormalizeBuffers {
  std::string text;   // the working text
  std::string lower;  // its lower-cased copy
};

// normalize(item_text) written over `*item`, whose text buffer is reused,
// with the working texts in `*buffers`, in the reading `options` selects:
// the extended one also reads prices as shops and buyers write them
// (internal/price.h). With `quantity_given` (a table row whose quantity
// column holds the quantity) no quantity is taken from the text, so that
// its measures stay the item's dimensions.
void normalize(std::string_view item_text, NormalizeBuffers* buffers, NormalizedItem* item,
               phrasekit::ParseOptions options = {}, bool quantity_given = false);

// `text` with its first character upper-cased by the full mapping (which
// may give several characters); the rest unchanged.
std::string capitalize(std::string_view text);

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_ITEM_NORMALIZER_H_
