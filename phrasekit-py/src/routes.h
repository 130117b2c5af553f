// The routed parse behind `bidsift.parse`, in plain C++: unescape literal
// backslash-n and backslash-t, decide with RE_DETECT whether the text is an
// RFQ document, run the query or the RFQ pipeline, and write each item into
// a compact result as the pipeline hands it over (so that the pipeline's
// groups and items never all stand in memory at once). No Python here, so
// the routing is testable and fuzzable on its own.
#ifndef BIDSIFT_PY_ROUTES_H_
#define BIDSIFT_PY_ROUTES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "phrasekit-py/src/compact_result.h"
#include "phrasekit/src/reading.h"

namespace bidsift {

// One item per query group, `is_rfq` false, no trade terms.
CompactResult query_route(std::string_view text, phrasekit::ParseOptions options = {});
// One item per RFQ line item (phrases and lists from its first group only),
// the document's trade terms, `is_rfq` true.
CompactResult rfq_route(std::string_view text, phrasekit::ParseOptions options = {});
// The text that the routed parse reads: `text` in canonical form (see
// textservices::canonical_text) with literal backslash-n and backslash-t
// and lone carriage returns unescaped (see tenderkit::unescape). `text`
// itself when neither step changes it, else a view of one of the two
// storages. `routed_text` tells in one pass for most texts;
// `routed_text_in_two_steps` runs both steps.
std::string_view routed_text(std::string_view text, std::string* canonical_storage,
                             std::string* unescaped_storage);
std::string_view routed_text_in_two_steps(std::string_view text, std::string* canonical_storage,
                                          std::string* unescaped_storage);
// The whole entry: unescape, detect, route, in the reading that `options`
// selects (the specified one, `bidsift.parse`, by default; the extended one
// is `bidsift_extended.parse`). Throws only on internal failure. The first
// records go to `first_block` if given (see CompactResultBuilder): the
// result must then not outlive it.
CompactResult routed_parse(std::string_view text, std::span<uint8_t> first_block = {},
                           phrasekit::ParseOptions options = {});
// The same, written straight into `out`, an empty result. Should it throw,
// `out` holds the records written so far.
void routed_parse_into(std::string_view text, CompactResult& out,
                       std::span<uint8_t> first_block = {}, phrasekit::ParseOptions options = {});

}  // namespace bidsift

#endif  // BIDSIFT_PY_ROUTES_H_
