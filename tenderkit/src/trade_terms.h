// Reads the five document-level trade terms of an RFQ document: currency,
// Incoterm, destination, lead time and payment terms. Each comes from the
// leftmost match of its pattern in the whole text, except that «CAD» within
// the payment terms is cash against documents, no currency, and that a sign
// of the dong («₫», «VNĐ» or «vnđ» as a word, a lone «đ» right after an
// amount) standing before the first code reads as "VND". Lead time and
// payment run to the next line feed or full stop; a point between two
// digits («2.5 weeks») does not end them. A destination begins with a
// capital as written; a city after an Incoterm is one or two words of a
// capital and letters of any script, on one line. Pure; safe for
// concurrent use.
//
//   extract_trade_terms("Terms: FOB, CIF Hamburg") gives incoterm "CIF",
//   destination "Hamburg".
//   extract_trade_terms("Giá 200.000đ, FOB") gives currency "VND".
#ifndef BIDSIFT_TENDERKIT_TRADE_TERMS_H_
#define BIDSIFT_TENDERKIT_TRADE_TERMS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tenderkit {

// Absent means "not found"; a present empty text was found empty.
struct RfqTradeTerms {
  std::optional<std::string> currency;
  std::optional<std::string> incoterm;
  std::optional<std::string> destination;
  std::optional<std::string> lead_time;
  std::optional<std::string> payment;
  bool operator==(const RfqTradeTerms&) const = default;
};

RfqTradeTerms extract_trade_terms(std::string_view document);

// The same, and where the Incoterm phrase that gave `incoterm` stands in
// `document` (the code with its named place, or the bare code): `*begin`
// and `*end`, left unchanged when there is none.
RfqTradeTerms extract_trade_terms(std::string_view document, std::size_t* begin, std::size_t* end);

// Whether `code` is one of the currency codes that the trade terms read, as
// they must be written (three capitals: "USD", "VND").
bool is_currency_code(std::string_view code);

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_TRADE_TERMS_H_
