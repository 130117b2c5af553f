// The RFQ pipeline: `parse_rfq` cuts a document into line items, reads its
// trade terms, and runs every item through the item normalizer and the
// query pipeline. Pure and re-entrant. The text may be any UTF-8
// (ill-formed bytes are read as U+FFFD, and canonically equivalent texts
// give the same result).
#ifndef BIDSIFT_TENDERKIT_TENDERKIT_H_
#define BIDSIFT_TENDERKIT_TENDERKIT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit/src/parser.h"
#include "phrasekit/src/reading.h"
#include "tenderkit/src/trade_terms.h"
#include "textservices/text_list.h"

namespace tenderkit {

struct RfqItem {
  std::optional<double> qty;
  std::optional<double> price;
  textservices::TextList dims;
  std::vector<phrasekit::Group> groups;
  std::optional<std::string> uom;
  std::optional<std::string> currency;  // the item's own, else the document's
  std::optional<std::string> origin;
  uint64_t index = 0;  // 1-based position
  bool operator==(const RfqItem&) const = default;
};

struct RfqResult {
  std::vector<RfqItem> items;
  RfqTradeTerms trade_terms;
  bool operator==(const RfqResult&) const = default;
};

RfqResult parse_rfq(std::string_view document, phrasekit::ParseOptions options = {});

// Where the items of an RFQ document go, one at a time in document order.
class RfqItemSink {
 public:
  virtual ~RfqItemSink() = default;
  // `item` is the reader's own record: the sink moves or copies what it
  // keeps, and the record is filled again for the next item once `take`
  // returns (its buffers are reused when the sink leaves them).
  virtual void take(RfqItem&& item) = 0;
  // True for a sink that shows a group's chunks only as their joined text:
  // the items' groups then hold their chunks joined as they arrive (see
  // `phrasekit::GroupSink::joins_chunks`).
  virtual bool joins_chunks() const { return false; }
};

// The same reading, each item handed to `sink` as soon as it is built, so
// that the items never all stand in memory at once; returns the trade
// terms. Each item keeps at most its first `max_groups` groups (all of them
// by default): the query pipeline of an item stops once it has read that
// many. `options` selects the reading (the specified one by default).
RfqTradeTerms parse_rfq(std::string_view document, RfqItemSink& sink,
                        std::size_t max_groups = SIZE_MAX, phrasekit::ParseOptions options = {});
// The same for a document already in canonical form and unescaped, as
// `unescape(canonical_text(document))` gives it (both steps leave such a
// text as it stands), for a caller that has prepared it once already.
RfqTradeTerms parse_prepared_rfq(std::string_view prepared, RfqItemSink& sink,
                                 std::size_t max_groups = SIZE_MAX,
                                 phrasekit::ParseOptions options = {});

// `text` with every backslash followed by "n" turned into a line feed, then
// every backslash followed by "t" into a tab, and then every carriage return
// that no line feed follows into a line feed (old Mac line ends; a CRLF
// stays). Returns `text` itself when there is nothing to change (the
// common, cheap case); otherwise builds the new text in `*storage` and
// returns a view of it. Applying it twice changes nothing more than applying
// it once.
std::string_view unescape(std::string_view text, std::string* storage);

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_TENDERKIT_H_
