#include "tenderkit/src/tenderkit.h"

#include <utility>

#include "phrasekit/src/phrasekit.h"
#include "tenderkit/src/internal/description.h"
#include "tenderkit/src/internal/table_cells.h"
#include "tenderkit/src/item_normalizer.h"
#include "tenderkit/src/segmenter.h"
#include "tenderkit/src/table_reader.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

// Replaces every backslash followed by `letter` with `with`, left to right,
// without overlap.
std::string replace_escape(std::string_view text, char letter, char with) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == letter) {
      out.push_back(with);
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Whether a carriage return that no line feed follows stands in `text`.
bool has_lone_carriage_return(std::string_view text) {
  for (std::size_t p = text.find('\r'); p != std::string_view::npos; p = text.find('\r', p + 1)) {
    if (p + 1 == text.size() || text[p + 1] != '\n') return true;
  }
  return false;
}

}  // namespace

std::string_view unescape(std::string_view text, std::string* storage) {
  const bool escapes = text.find('\\') != std::string_view::npos;
  if (!escapes && !has_lone_carriage_return(text)) return text;
  std::string out =
      escapes ? replace_escape(replace_escape(text, 'n', '\n'), 't', '\t') : std::string(text);
  // Old Mac line ends: a lone carriage return ends a line like a line feed.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n')) out[i] = '\n';
  }
  *storage = std::move(out);
  return *storage;
}

namespace {

// Keeps an item's first groups.
class FirstGroups final : public phrasekit::GroupSink {
 public:
  FirstGroups(std::vector<phrasekit::Group>& out, std::size_t wanted, bool joins_chunks)
      : out_(out), wanted_(wanted), joins_chunks_(joins_chunks) {}
  bool take(phrasekit::Group&& group) override {
    out_.push_back(std::move(group));
    return out_.size() < wanted_;
  }
  bool joins_chunks() const override { return joins_chunks_; }

 private:
  std::vector<phrasekit::Group>& out_;
  std::size_t wanted_;
  bool joins_chunks_;
};

// The description that normalize left after the quantity it put in front.
std::string_view description_of(const NormalizedItem& n) {
  if (!n.qty) return n.text;
  const std::size_t prefix = internal::compose(n.qty, n.uom, std::string()).size();
  return std::string_view(n.text).substr(std::min(prefix, n.text.size()));
}

// The items of a document's table, one per data row: the product and
// specification cells go through the item pipeline as the item's text;
// every other field comes from its column where the table has one, so a
// quantity or price written in the product cell loses to the column's.
bool read_table_items(std::string_view document, RfqItemSink& sink, std::size_t max_groups,
                      phrasekit::ParseOptions options, const RfqTradeTerms& trade_terms) {
  NormalizedItem n;
  NormalizeBuffers buffers;
  RfqItem item;
  std::string text;
  uint64_t counter = 0;
  const bool joins_chunks = sink.joins_chunks();
  const phrasekit::Ontology& extended_units = phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
  return read_table(document, [&](TableRow& row) {
    normalize(row.text(), &buffers, &n);
    ++counter;
    item.index = row.index.value_or(counter);
    item.qty = row.has_qty ? row.qty : n.qty;
    item.uom = row.has_qty || row.has_unit ? std::move(row.uom) : std::move(n.uom);
    item.price = row.has_price ? row.price : n.price;
    item.currency = row.currency ? std::move(row.currency) : std::move(n.currency);
    if (!item.currency) item.currency = trade_terms.currency;
    item.origin = row.origin ? std::move(row.origin) : std::move(n.origin);
    item.dims.swap(n.dims);
    // A unit word that the query pipeline does not know would read as a
    // word of the product: only the quantity goes in front then.
    const bool known = item.uom && internal::unit_of_cell(*item.uom, extended_units);
    text = internal::compose(item.qty, known ? item.uom : std::nullopt,
                             std::string(description_of(n)));
    item.groups.clear();
    if (max_groups > 0) {
      FirstGroups groups(item.groups, max_groups, joins_chunks);
      phrasekit::parse_query(text, groups, options);
    }
    sink.take(std::move(item));
  });
}

}  // namespace

RfqTradeTerms parse_rfq(std::string_view document, RfqItemSink& sink, std::size_t max_groups,
                        phrasekit::ParseOptions options) {
  std::string canonical_storage, unescaped_storage;
  return parse_prepared_rfq(
      unescape(textservices::canonical_text(document, &canonical_storage), &unescaped_storage),
      sink, max_groups, options);
}

RfqTradeTerms parse_prepared_rfq(std::string_view unescaped, RfqItemSink& sink,
                                 std::size_t max_groups, phrasekit::ParseOptions options) {
  // The document's currency is every item's fallback, so the trade terms
  // come first; then the items are cut, read and handed over one by one, as
  // views of the document, so that no list of item texts is held.
  RfqTradeTerms trade_terms = extract_trade_terms(unescaped);
  if (options.extended() && read_table_items(unescaped, sink, max_groups, options, trade_terms)) {
    return trade_terms;
  }
  uint64_t counter = 0;
  const bool joins_chunks = sink.joins_chunks();
  // One normalized record, one set of working texts and one item for all
  // the items: each reuses the buffers that the ones before it left (a
  // sink that keeps what it takes leaves none). Every field of the item is
  // set again before it is handed over.
  NormalizedItem n;
  NormalizeBuffers buffers;
  RfqItem item;
  segment(unescaped, [&](std::string_view item_text) {
    normalize(item_text, &buffers, &n);
    item.index = ++counter;
    item.groups.clear();
    if (max_groups > 0) {
      FirstGroups groups(item.groups, max_groups, joins_chunks);
      phrasekit::parse_query(n.text, groups, options);
    }
    item.qty = n.qty;
    item.price = n.price;
    item.dims.swap(n.dims);
    item.uom = std::move(n.uom);
    item.currency = n.currency ? std::move(n.currency) : trade_terms.currency;
    item.origin = std::move(n.origin);
    sink.take(std::move(item));
  });
  return trade_terms;
}

RfqResult parse_rfq(std::string_view document, phrasekit::ParseOptions options) {
  RfqResult result;
  struct Collector final : RfqItemSink {
    std::vector<RfqItem>* out;
    void take(RfqItem&& item) override { out->push_back(std::move(item)); }
  } collector;
  collector.out = &result.items;
  result.trade_terms = parse_rfq(document, collector, SIZE_MAX, options);
  return result;
}

}  // namespace tenderkit
