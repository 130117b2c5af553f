// The description step of the item normalizer: the description, and the
// text handed to the query pipeline. In: what the earlier steps left of the
// working text, and the item's `qty` and `uom`. Out: the item's `text`.
// The description is the comma-separated pieces, trimmed, the empty ones
// dropped, joined by single spaces, without trailing colons; a comma that
// groups thousands («1,000,000 pairs») stays in its number. The quantity
// goes in front: a whole one as an integer (saturating), any other with
// two decimals, ties to even.
//
//   item_text(no qty, no uom, "Cable, , red:") == "Cable red"
//   item_text(no qty, no uom, "Bamboo chopsticks, 1,000,000 pairs")
//       == "Bamboo chopsticks 1,000,000 pairs"
//   item_text(qty 2.5, uom "kg", "Rice") == "2.50 kg Rice"
//   compose(qty 2.5, uom "kg", "Rice") == "2.50 kg Rice"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_DESCRIPTION_H_
#define BIDSIFT_TENDERKIT_INTERNAL_DESCRIPTION_H_

#include <optional>
#include <string>
#include <string_view>

namespace tenderkit::internal {

// The rendered quantity, a space, the unit and a space when there is one,
// then the description; the description alone without a quantity.
std::string compose(std::optional<double> qty, const std::optional<std::string>& uom,
                    std::string description);

// compose(qty, uom, the description of `rest`), written into one text.
std::string item_text(std::optional<double> qty, const std::optional<std::string>& uom,
                      std::string_view rest);
// The same written over `*out`, whose buffer it reuses.
void item_text(std::optional<double> qty, const std::optional<std::string>& uom,
               std::string_view rest, std::string* out);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_DESCRIPTION_H_
