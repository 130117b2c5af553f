// The target-price step of the item normalizer. In: the working text
// after the labels step. Out: `price` and `currency` of the item, and the
// text without the price phrase: an optional "," or "(" before the marker
// («target» with an optional ":" or "=", «giá mục tiêu», "@"), the amount,
// a currency code of seven, a per-unit suffix such as «/pc» and a closing
// point or parenthesis. The white space that ends the phrase stays.
// Dots group thousands in dong amounts only.
//
//   "Steel pipe, target 1,250 USD/pc" -> "Steel pipe", price 1250, "USD"
//   "Cap (target: 3 usd)"             -> "Cap ", price 3, "USD"
//   "giá mục tiêu 50.000 VND"         -> "", price 50000, "VND"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_PRICE_H_
#define BIDSIFT_TENDERKIT_INTERNAL_PRICE_H_

#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// Takes the leftmost price phrase of `*text`, if any, into `item`. No price
// marker may begin before `from`.
void take_price(std::string* text, NormalizedItem* item, std::size_t from = 0);

// The extended reading's price step: the leftmost price phrase with the
// markers buyers write («target price», «unit price», «price:», «đơn giá»,
// «giá», «@», «at»), a currency sign or code on either side of the amount
// («$24.95», «US$ 12», «USD 14.99», «53,20 €», «1.200.000₫»), or both. A
// bare "$" reads USD and sets `bare_dollar`. Currencies it does not know
// stay in the text.
//
//   "Cap, unit price: $24.95/pc" -> "Cap", price 24.95, "USD"
//   "Áo, đơn giá 95.000 VND/cái"  -> "Áo", price 95000, "VND"
//   "Tea 53,20 €"                 -> "Tea", price 53.2, "EUR"
void take_price_extended(std::string* text, NormalizedItem* item);
// The leftmost extended price phrase: group 1 the currency before the
// amount (empty or absent when none), group 2 the amount, group 3 the
// currency after it. The pattern is tried only where a phrase may begin.
std::optional<textservices::Match> find_price_extended(std::string_view text);

// The leftmost price phrase: group 1 the amount, group 2 the currency code.
// No price marker may begin before `from` (the phrase itself may: its
// comma or parenthesis and white space stand before the marker).
std::optional<Hit> find_price(std::string_view text, std::size_t from = 0);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_PRICE_H_
