// Step 9 of the item normalizer: the country of origin. In: the working
// text after the quantity step. Out: `origin` of the item, and the text
// without the phrase that named it. Three rules, the first that finds
// something wins:
//   a. «xuất xứ <place>»: a Vietnamese country name standing as a word of
//      the place (up to the end of its line) gives its English name; any
//      other place is kept, capitalised;
//   b. a Vietnamese country name opening a parenthesis, «(key,» or
//      «(key)», rows in table order; the rest of the parenthesis stays;
//   c. an English country name after ", " or "(" that ends a word, only the
//      first occurrence of each form looked at; «(name)» loses its ")".
//
//   "Máy bơm, xuất xứ Đức"             -> "Máy bơm, ", origin "Germany"
//   "Máy bơm (Đức, bảo hành 12 tháng)" -> "Máy bơm (bảo hành 12 tháng)", "Germany"
//   "Steel pipe, South Korea"          -> "Steel pipe", origin "South korea"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_H_
#define BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "tenderkit/src/internal/item_text.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

void take_origin(ItemText* t, NormalizedItem* item);

// The English name of the Vietnamese country name `lower` (lower-case,
// the whole name: «hàn quốc» → "South Korea"), if it is one.
std::optional<std::string_view> vietnamese_country(std::string_view lower);

// Where rule b or c finds its country in lower-cased `l`: the row of its
// table, the form (0 «(key,» or ", name"; 1 «(key)» or "(name"), and the
// offset of the form. The plain versions test each row's forms in turn with
// a search of their own; the others find the first occurrence of every form
// in one pass over the parentheses and commas. For comparison.
struct OriginHit {
  std::size_t entry;
  std::size_t form;
  std::size_t at;
  bool operator==(const OriginHit&) const = default;
};
std::optional<OriginHit> find_vi_paren_origin(std::string_view l);

// The leftmost «xuất xứ <place>» of rule a in lower-cased `l` (group 1 the
// place), by hand and by its pattern; for comparison.
std::optional<textservices::Match> find_vi_origin(std::string_view l);
std::optional<textservices::Match> find_vi_origin_plain(std::string_view l);
std::optional<OriginHit> find_vi_paren_origin_plain(std::string_view l);
std::optional<OriginHit> find_en_origin(std::string_view l);
std::optional<OriginHit> find_en_origin_plain(std::string_view l);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_H_
