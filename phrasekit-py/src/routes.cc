#include "phrasekit-py/src/routes.h"

#include <string>
#include <utility>

#include "phrasekit/src/phrasekit.h"
#include "tenderkit/src/segmenter.h"
#include "tenderkit/src/tenderkit.h"
#include "textservices/unicode.h"

namespace bidsift {
namespace {

// The fields that an item takes from its group: phrases and lists. The
// group's chunks are joined into `chunks`, which must outlive the fields.
ItemFields group_fields(const phrasekit::Group& g, std::string& chunks) {
  phrasekit::chunks_to_string(g.chunks, chunks);
  return ItemFields{
      .chunks = chunks,
      .qty_max = g.qty_max,
      .colors = g.colors,
      .sizes = g.sizes,
      .materials = g.materials,
      .genders = g.genders,
      .specs = g.specs,
      .standards = g.standards,
      .ambiguous = g.ambiguous,
  };
}

// Writes each query group as an item as soon as the pipeline hands it over.
class QueryItems final : public phrasekit::GroupSink {
 public:
  explicit QueryItems(CompactResultBuilder& out) : out_(out) {}
  bool take(phrasekit::Group&& g) override {
    ItemFields item = group_fields(g, chunks_);
    item.qty = g.qty;
    item.uom = g.uom;
    out_.add(item);
    return true;
  }

 private:
  CompactResultBuilder& out_;
  std::string chunks_;
};

// Writes each RFQ line item as soon as the pipeline hands it over.
class RfqItems final : public tenderkit::RfqItemSink {
 public:
  explicit RfqItems(CompactResultBuilder& out) : out_(out) {}
  void take(tenderkit::RfqItem&& it) override {
    ItemFields item;
    if (!it.groups.empty()) item = group_fields(it.groups.front(), chunks_);
    item.qty = it.qty;
    item.uom = it.uom;
    item.price = it.price;
    item.currency = it.currency;
    item.origin = it.origin;
    item.dims = it.dims;
    out_.add(item);
  }

 private:
  CompactResultBuilder& out_;
  std::string chunks_;
};

CompactResult run_query(std::string_view text) {
  CompactResultBuilder out(false);
  QueryItems items(out);
  phrasekit::parse_query(text, items);
  return std::move(out).finish();
}

CompactResult run_rfq(std::string_view text) {
  CompactResultBuilder out(true);
  RfqItems items(out);
  // An item shows only its first group: the rest of its text need not be read.
  tenderkit::RfqTradeTerms terms = tenderkit::parse_rfq(text, items, 1);
  out.set_trade_terms(TradeTermsRecord{std::move(terms.currency), std::move(terms.incoterm),
                                       std::move(terms.destination), std::move(terms.lead_time),
                                       std::move(terms.payment)});
  return std::move(out).finish();
}

}  // namespace

CompactResult query_route(std::string_view text) { return run_query(text); }

CompactResult rfq_route(std::string_view text) { return run_rfq(text); }

CompactResult routed_parse(std::string_view text) {
  // Canonical form first, so that an escape is recognised exactly where it
  // stands in the composed text.
  std::string canonical_storage, unescaped_storage;
  const std::string_view unescaped = tenderkit::unescape(
      textservices::canonical_text(text, &canonical_storage), &unescaped_storage);
  if (!unescaped_storage.empty()) std::string().swap(canonical_storage);
  return tenderkit::detects_rfq(unescaped) ? run_rfq(unescaped) : run_query(unescaped);
}

}  // namespace bidsift
