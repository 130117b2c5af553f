// The labelled lines of an RFQ document that the extended reading reads as
// values of their own: trade terms written as a label and a value («Thời
// gian giao hàng: 10 ngày», «Shipping to: Lagos», «Giao hàng tại Bình
// Dương»), the origin of the goods («Origin: Vietnam», «Xuất xứ: Hàn
// Quốc») and a target price that names its item («Target price áo polo:
// 95.000 VND/cái»). A line is labelled when it begins with one of the
// labels of one table, in any letter case; the value is the rest of the
// line. Pure; safe for concurrent use.
//
//   read_label("Destination: Rotterdam") == {kDestination, "Rotterdam"}
//   read_label("Giao hàng tại Bình Dương") == {kDestination, "Bình Dương"}
//   read_label("Origin of the goods") == {kNone}    (this label wants a ":")
#ifndef BIDSIFT_TENDERKIT_DOCUMENT_LINES_H_
#define BIDSIFT_TENDERKIT_DOCUMENT_LINES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/trade_terms.h"

namespace tenderkit {

enum class LineLabel : std::uint8_t {
  kNone,
  kOrigin,
  kTargetPrice,
  kDestination,
  kLeadTime,
  kPayment,
};

struct LabelledLine {
  LineLabel label = LineLabel::kNone;
  // The rest of the line after the label and its separator, trimmed, with
  // no final "." or ";". A view into the line.
  std::string_view value;
  bool operator==(const LabelledLine&) const = default;
};

// The label that `line` begins with, after white space. The longest label
// that fits wins; a label counts when a ":" follows it, or white space for
// the labels that need no colon.
LabelledLine read_label(std::string_view line);

// The country that an origin value names: a Vietnamese or English country
// name gives its English display name («Hàn Quốc», «south korea» →
// "South Korea"); any other place is kept, its first letter a capital.
std::string origin_name(std::string_view place);

// A target price as a labelled line writes it: the product words before
// the amount («áo polo»; empty when the line names no product), the
// amount and its currency, if any, before or after it («95.000 VND/cái»,
// «USD 3.20/pc»). Dots group thousands in đồng amounts.
struct TargetPrice {
  std::string product;  // lower-case, trimmed
  double price = 0;
  std::optional<std::string> currency;
  bool operator==(const TargetPrice&) const = default;
};
std::optional<TargetPrice> read_target_price(std::string_view value);

// Whether the product words `product` (lower-case) stand in the lower-cased
// item text `lower` as whole words.
bool names_product(std::string_view lower, std::string_view product);

// The trade terms that the labelled lines of a document give, read one
// line at a time in document order: the first labelled destination wins
// over a place the patterns found (which may be any «for X,» of the text);
// a labelled lead time or payment fills only what the patterns left
// absent.
class LabelledTerms {
 public:
  explicit LabelledTerms(RfqTradeTerms* terms) : terms_(terms) {}
  // Takes the trade term of `line`, if it gives one; returns whether it did.
  bool take(const LabelledLine& line);

 private:
  RfqTradeTerms* terms_;
  bool destination_ = false, lead_time_ = false, payment_ = false;
};

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_DOCUMENT_LINES_H_
