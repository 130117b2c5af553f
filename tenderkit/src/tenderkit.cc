#include "tenderkit/src/tenderkit.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "phrasekit/src/phrasekit.h"
#include "tenderkit/src/document_lines.h"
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

// The dollars other than the US one among the document currencies: a
// bare "$" in an item of such a document is that dollar.
constexpr std::string_view kOtherDollars[] = {"SGD", "AUD", "CAD"};

bool is_other_dollar(const std::optional<std::string>& currency) {
  return currency && std::ranges::find(kOtherDollars, *currency) != std::end(kOtherDollars);
}

// A request written as a sentence («Need 500 chairs, target 12 USD») names
// no unit that the normalizer takes: its quantity is the one its words read
// to, that of its first group: its number with its unit. A group without a
// quantity leaves the item as the normalizer read it.
void take_group_quantity(RfqItem* item) {
  if (item->groups.empty() || !item->groups.front().qty) return;
  const phrasekit::Group& g = item->groups.front();
  item->qty = g.qty;
  item->uom = g.uom ? std::optional<std::string>(std::string(*g.uom)) : std::nullopt;
}

}  // namespace

RfqTradeTerms parse_rfq(std::string_view document, RfqItemSink& sink, std::size_t max_groups,
                        phrasekit::ParseOptions options) {
  std::string canonical_storage, unescaped_storage;
  return parse_prepared_rfq(
      unescape(textservices::canonical_text(document, &canonical_storage), &unescaped_storage),
      sink, max_groups, options);
}

namespace {

// Builds the items one after another and hands each to the sink. One
// normalized record, one set of working texts and one item serve all the
// items: each reuses the buffers that the ones before it left (a sink that
// keeps what it takes leaves none). Every field of the item is set again
// before it is handed over.
class ItemBuilder {
 public:
  ItemBuilder(RfqItemSink& sink, std::size_t max_groups, phrasekit::ParseOptions options,
              const RfqTradeTerms& terms)
      : sink_(sink), max_groups_(max_groups), options_(options), terms_(terms) {}

  // The normalized record of the item text `text`, to be completed by the
  // caller before `hand_over` (`quantity_given`: see normalize).
  NormalizedItem& normalize_item(std::string_view text, bool quantity_given = false) {
    normalize(text, &buffers_, &n_, options_, quantity_given);
    return n_;
  }

  // Reads the normalized text with the query pipeline and hands the item
  // over; the document's currency is the fallback of an item without one.
  // The item of a request without product lines (`whole_request`) takes
  // the quantity of its first group when the normalizer found none: that
  // group is then read even when no group is wanted. The item's index is
  // one more than the largest index handed over so far, unless
  // `own_index` gives its own number (a table row's).
  void hand_over(bool whole_request = false, std::optional<uint64_t> own_index = std::nullopt) {
    // An item without a number of its own continues after the largest
    // number handed over so far, so that the numbers stay unique and
    // increasing where the rows' own numbers allow.
    item_.index = own_index ? *own_index : largest_ + 1;
    largest_ = std::max(largest_, item_.index);
    item_.groups.clear();
    const bool quantity_from_group = whole_request && !n_.qty;
    const std::size_t wanted =
        quantity_from_group ? std::max<std::size_t>(max_groups_, 1) : max_groups_;
    if (wanted > 0) {
      FirstGroups groups(item_.groups, wanted, sink_.joins_chunks());
      phrasekit::parse_query(n_.text, groups, options_);
    }
    item_.qty = n_.qty;
    item_.price = n_.price;
    item_.dims.swap(n_.dims);
    item_.uom = std::move(n_.uom);
    if (n_.currency) {
      item_.currency = std::move(n_.currency);
    } else {
      item_.currency = terms_.currency;
    }
    // A bare "$" is the document's own dollar where it names one.
    if (n_.bare_dollar && is_other_dollar(terms_.currency)) item_.currency = terms_.currency;
    item_.origin = std::move(n_.origin);
    if (quantity_from_group) {
      take_group_quantity(&item_);
      if (max_groups_ == 0) item_.groups.clear();
    }
    sink_.take(std::move(item_));
  }

 private:
  RfqItemSink& sink_;
  std::size_t max_groups_;
  phrasekit::ParseOptions options_;
  const RfqTradeTerms& terms_;
  uint64_t largest_ = 0;
  NormalizedItem n_;
  NormalizeBuffers buffers_;
  RfqItem item_;
};

// The values that the extended reading reads from the labelled lines
// outside every item: the origin of the goods, and target prices that
// name their item by its product words.
struct DocumentValues {
  std::optional<std::string> origin;
  std::vector<TargetPrice> prices;
};

// A document names few items by their price lines: the first ones count,
// so that matching them against every item stays linear in the document.
// A product named in more bytes than this is no name.
constexpr std::size_t kNamedPrices = 16;
constexpr std::size_t kProductBytes = 64;

void take_document_price(std::string_view value, DocumentValues* doc) {
  if (doc->prices.size() >= kNamedPrices) return;
  std::optional<TargetPrice> price = read_target_price(value);
  if (price && price->product.size() <= kProductBytes) doc->prices.push_back(std::move(*price));
}

// One pass over the lines of the document: every labelled trade term into
// `*terms`, and the origin and named prices of the lines outside `items`
// (views into `document`, in document order) into the result.
DocumentValues read_document_lines(std::string_view document,
                                   const std::vector<std::string_view>& items,
                                   RfqTradeTerms* terms) {
  DocumentValues doc;
  LabelledTerms labelled(terms);
  std::size_t k = 0;  // the first item that does not end before the line
  for (std::size_t begin = 0; begin < document.size();) {
    std::size_t end = document.find('\n', begin);
    if (end == std::string_view::npos) end = document.size();
    const LabelledLine line = read_label(document.substr(begin, end - begin));
    if (line.label != LineLabel::kNone && !labelled.take(line)) {
      while (k < items.size() && items[k].data() + items[k].size() <= document.data() + begin) ++k;
      const bool inside = k < items.size() && items[k].data() < document.data() + end;
      if (!inside && line.label == LineLabel::kOrigin && !doc.origin && !line.value.empty()) {
        doc.origin = origin_name(line.value);
      } else if (!inside && line.label == LineLabel::kTargetPrice) {
        take_document_price(line.value, &doc);
      }
    }
    begin = end + 1;
  }
  return doc;
}

// What an item's own labelled lines (after its first line) say: its
// origin and its target price. The item's text comes back without them.
struct OwnValues {
  std::optional<std::string> origin;
  std::optional<TargetPrice> price;
};
std::string_view without_labelled_lines(std::string_view item, std::string* storage,
                                        OwnValues* own) {
  std::size_t begin = item.find('\n');
  if (begin == std::string_view::npos) return item;
  bool cut = false;
  storage->assign(item.substr(0, begin));
  while (begin < item.size()) {
    std::size_t end = item.find('\n', begin + 1);
    if (end == std::string_view::npos) end = item.size();
    const std::string_view line = item.substr(begin, end - begin);  // with its line feed
    const LabelledLine l = read_label(line.substr(1));
    if (l.label == LineLabel::kNone) {
      storage->append(line);
    } else {
      cut = true;
      if (l.label == LineLabel::kOrigin && !own->origin && !l.value.empty()) {
        own->origin = origin_name(l.value);
      } else if (l.label == LineLabel::kTargetPrice && !own->price) {
        own->price = read_target_price(l.value);
      }
    }
    begin = end;
  }
  return cut ? std::string_view(*storage) : item;
}

// The item's price and origin where its own text gave none: from its own
// labelled lines, else from the document's lines (a price only from a line
// that names the item's product words).
void fill_from_document(std::string_view item_text, const OwnValues& own, const DocumentValues& doc,
                        NormalizedItem* n) {
  if (!n->origin) n->origin = own.origin ? own.origin : doc.origin;
  if (n->price) return;
  const TargetPrice* price = own.price ? &*own.price : nullptr;
  if (!price && !doc.prices.empty()) {
    const std::string lower = textservices::to_lower(item_text);
    for (const TargetPrice& p : doc.prices) {
      if (names_product(lower, p.product)) {
        price = &p;
        break;
      }
    }
  }
  if (!price) return;
  n->price = price->price;
  if (price->currency) n->currency = price->currency;
}

// The description that normalize left after the quantity it put in front.
std::string_view description_of(const NormalizedItem& n) {
  if (!n.qty) return n.text;
  const std::size_t prefix = internal::compose(n.qty, n.uom, std::string()).size();
  return std::string_view(n.text).substr(std::min(prefix, n.text.size()));
}

// The item of one table row, over the normalized record of its product and
// detail text: every other field comes from its column where the
// table has one, so a quantity or price written in the product cell loses
// to the column's. The query pipeline then reads the column's quantity and
// unit in front of the description (a unit word that it does not know
// would read as a word of the product: only the quantity goes in front
// then).
void take_columns(TableRow& row, NormalizedItem* n) {
  const std::string description(description_of(*n));
  if (row.has_qty) n->qty = row.qty;
  if (row.has_qty || row.has_unit) n->uom = std::move(row.uom);
  if (row.has_price) n->price = row.price;
  if (row.currency) n->currency = std::move(row.currency);
  if (row.origin) n->origin = std::move(row.origin);
  const phrasekit::Ontology& units = phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
  const bool known = n->uom && internal::unit_of_cell(*n->uom, units);
  n->text = internal::compose(n->qty, known ? n->uom : std::nullopt, description);
}

// A table row and the offset of its first line in the document.
struct PlacedRow {
  std::size_t at;
  TableRow row;
};

// The items of a document: its tables' rows and the items cut from the
// text around the tables, in document order.
struct DocumentItems {
  std::vector<PlacedRow> rows;
  std::string around;                   // the document with the tables' lines blanked
  std::vector<std::string_view> items;  // views into `around`
  bool whole_request = false;
};

// Reads the tables of a document and cuts the text around them into items
// as any document is cut. The tables' lines become spaces (line feeds
// kept), so the items keep the offsets they have in the document. False
// when the document holds no table.
bool read_document_items(std::string_view document, phrasekit::ParseOptions options,
                         DocumentItems* out) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  const bool found = read_tables(
      document,
      [&](TableRow& row, std::size_t at) {
        out->rows.push_back({at, std::move(row)});
      },
      [&](std::size_t begin, std::size_t end) { spans.emplace_back(begin, end); });
  if (!found) return false;
  out->around.assign(document);
  for (const auto& [begin, end] : spans) {
    for (std::size_t i = begin; i < end; ++i) {
      if (out->around[i] != '\n') out->around[i] = ' ';
    }
  }
  segment(
      out->around, [&](std::string_view item) { out->items.push_back(item); }, options,
      &out->whole_request);
  // Lines around a table that hold no item line are its title and notes,
  // not one request written as a sentence.
  if (out->whole_request) out->items.clear();
  return true;
}

// The same items as views into `document`, for telling which labelled
// lines stand inside an item.
std::vector<std::string_view> in_document(std::string_view document, const DocumentItems& d) {
  std::vector<std::string_view> out;
  out.reserve(d.items.size());
  for (std::string_view item : d.items) {
    out.push_back(
        document.substr(static_cast<std::size_t>(item.data() - d.around.data()), item.size()));
  }
  return out;
}

// The item of one table row.
void hand_over_row(PlacedRow& placed, const DocumentValues& doc, ItemBuilder* builder) {
  TableRow& row = placed.row;
  const std::string text = row.text();
  NormalizedItem& n = builder->normalize_item(text, row.has_qty);
  fill_from_document(text, OwnValues{}, doc, &n);
  take_columns(row, &n);
  builder->hand_over(false, row.index);
}

// The item of one text cut from the document, with the values of its own
// labelled lines and of the document's.
void hand_over_text(std::string_view item_text, const DocumentValues& doc, bool whole_request,
                    std::string* storage, ItemBuilder* builder) {
  OwnValues own;
  const std::string_view text = without_labelled_lines(item_text, storage, &own);
  fill_from_document(text, own, doc, &builder->normalize_item(text));
  builder->hand_over(whole_request);
}

// The items of a document that holds tables: every row of every table and
// every item of the text around them, in document order. The values of
// the document's labelled lines (trade terms, the origin, named prices)
// are read before the first item is built.
bool read_table_items(std::string_view document, RfqItemSink& sink, std::size_t max_groups,
                      phrasekit::ParseOptions options, RfqTradeTerms* trade_terms) {
  DocumentItems d;
  if (!read_document_items(document, options, &d)) return false;
  const DocumentValues doc = read_document_lines(document, in_document(document, d), trade_terms);
  ItemBuilder builder(sink, max_groups, options, *trade_terms);
  std::string storage;
  std::size_t r = 0, k = 0;
  while (r < d.rows.size() || k < d.items.size()) {
    const bool row_first =
        k == d.items.size() ||
        (r < d.rows.size() &&
         d.rows[r].at < static_cast<std::size_t>(d.items[k].data() - d.around.data()));
    if (row_first) {
      hand_over_row(d.rows[r++], doc, &builder);
    } else {
      hand_over_text(d.items[k++], doc, false, &storage, &builder);
    }
  }
  return true;
}

// The extended reading of a document: the items are cut first (as views),
// so that the values of the closing lines reach the items before them.
RfqTradeTerms parse_extended_rfq(std::string_view unescaped, RfqItemSink& sink,
                                 std::size_t max_groups, phrasekit::ParseOptions options) {
  RfqTradeTerms trade_terms = extract_trade_terms(unescaped);
  if (read_table_items(unescaped, sink, max_groups, options, &trade_terms)) return trade_terms;
  std::vector<std::string_view> items;
  bool whole_request = false;
  segment(
      unescaped, [&](std::string_view item_text) { items.push_back(item_text); }, options,
      &whole_request);
  const DocumentValues doc = read_document_lines(unescaped, items, &trade_terms);
  ItemBuilder builder(sink, max_groups, options, trade_terms);
  std::string own_storage;
  for (std::string_view item_text : items) {
    hand_over_text(item_text, doc, whole_request, &own_storage, &builder);
  }
  return trade_terms;
}

}  // namespace

RfqTradeTerms parse_prepared_rfq(std::string_view unescaped, RfqItemSink& sink,
                                 std::size_t max_groups, phrasekit::ParseOptions options) {
  if (options.extended()) return parse_extended_rfq(unescaped, sink, max_groups, options);
  // The document's currency is every item's fallback, so the trade terms
  // come first; then the items are cut, read and handed over one by one, as
  // views of the document, so that no list of item texts is held.
  RfqTradeTerms trade_terms = extract_trade_terms(unescaped);
  ItemBuilder builder(sink, max_groups, options, trade_terms);
  bool whole_request = false;
  segment(
      unescaped,
      [&](std::string_view item_text) {
        builder.normalize_item(item_text);
        builder.hand_over(whole_request);
      },
      options, &whole_request);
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
