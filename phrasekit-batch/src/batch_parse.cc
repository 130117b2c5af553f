#include "phrasekit-batch/src/batch_parse.h"

#include <exception>
#include <new>

#include "phrasekit-py/src/routes.h"
#include "textservices/unicode.h"

namespace bidsift {

void parse_row(const RowInput& in, RowResult& out, phrasekit::ParseOptions options,
               std::span<uint8_t> scratch) {
  out.record = CompactResult();
  out.error.clear();
  out.kind = RowResult::Kind::kNull;
  switch (in.kind) {
    case RowInput::Kind::kNull:
      break;
    case RowInput::Kind::kError:
      out.kind = RowResult::Kind::kError;
      out.error = in.error;
      break;
    case RowInput::Kind::kText:
      if (in.check_utf8 && !textservices::is_valid_utf8(in.text)) {
        out.kind = RowResult::Kind::kError;
        out.error = "text is not well-formed UTF-8";
        break;
      }
      try {
        routed_parse_into(in.text, out.record, scratch, options);
        out.kind = RowResult::Kind::kParsed;
      } catch (const std::bad_alloc&) {
        out = RowResult{};
        out.kind = RowResult::Kind::kError;
        out.error = "out of memory while parsing this text";
      } catch (const std::exception& e) {
        out = RowResult{};
        out.kind = RowResult::Kind::kError;
        out.error = std::string("internal failure while parsing this text: ") + e.what();
      }
      break;
  }
  out.weight = row_weight(out);
}

uint64_t row_weight(const RowResult& row) {
  uint64_t w = 1 + row.error.size();
  if (row.kind != RowResult::Kind::kParsed) return w;
  const CompactResult& r = row.record;
  const tenderkit::RfqTradeTerms& t = r.trade_terms();
  for (const auto* s : {&t.currency, &t.incoterm, &t.destination, &t.lead_time, &t.payment}) {
    if (*s) w += (*s)->size();
  }
  // An item record holds its length and flags (two bytes at least), each
  // text as its length and bytes, each list as its count and texts: never
  // fewer bytes than the item adds to an offsets buffer (one for the item,
  // its text bytes, one per list entry and the entries' bytes).
  return w + r.record_bytes();
}

}  // namespace bidsift
