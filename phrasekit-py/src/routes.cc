#include "phrasekit-py/src/routes.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "phrasekit/src/phrasekit.h"
#include "tenderkit/src/segmenter.h"
#include "tenderkit/src/table_reader.h"
#include "tenderkit/src/tenderkit.h"
#include "tenderkit/src/trade_terms.h"
#include "textservices/unicode.h"

namespace bidsift {
namespace {

// The group's chunks joined into one text, in place: the pipeline has
// already joined them all (the sinks below ask for that), so this joins
// nothing and copies nothing.
std::string_view join_in_place(std::vector<phrasekit::Chunk>& chunks) {
  while (chunks.size() > 1) {
    phrasekit::join_chunk(chunks[0], chunks[1]);
    chunks.erase(chunks.begin() + 1);
  }
  return chunks.empty() ? std::string_view() : std::string_view(chunks[0].text);
}

std::span<const std::string_view> texts(const phrasekit::UniqueTexts& list) {
  return {list.begin(), list.size()};
}

// The fields that an item takes from its group: phrases and lists. They
// refer to the group, which must outlive them.
ItemFields group_fields(phrasekit::Group& g) {
  return ItemFields{
      .chunks = join_in_place(g.chunks),
      .qty_max = g.qty_max,
      .colors = texts(g.colors),
      .sizes = texts(g.sizes),
      .materials = texts(g.materials),
      .genders = texts(g.genders),
      .specs = texts(g.specs),
      .standards = texts(g.standards),
      .ambiguous = texts(g.ambiguous),
  };
}

// Writes each query group as an item as soon as the pipeline hands it over.
class QueryItems final : public phrasekit::GroupSink {
 public:
  explicit QueryItems(CompactResultBuilder& out) : out_(out) {}
  bool take(phrasekit::Group&& g) override {
    ItemFields item = group_fields(g);
    item.qty = g.qty;
    item.uom = g.uom;
    out_.add(item);
    return true;
  }
  bool joins_chunks() const override { return true; }

 private:
  CompactResultBuilder& out_;
};

// Writes each RFQ line item as soon as the pipeline hands it over.
class RfqItems final : public tenderkit::RfqItemSink {
 public:
  explicit RfqItems(CompactResultBuilder& out) : out_(out) {}
  void take(tenderkit::RfqItem&& it) override {
    ItemFields item = it.groups.empty() ? ItemFields{} : group_fields(it.groups.front());
    item.qty = it.qty;
    item.uom = it.uom;
    item.price = it.price;
    item.currency = it.currency;
    item.origin = it.origin;
    item.dims = it.dims;
    // A table row keeps its own number; every other item is numbered by
    // its position, which the result stores for nothing.
    if (it.index != ++position_) item.index = static_cast<double>(it.index);
    out_.add(item);
  }
  bool joins_chunks() const override { return true; }

 private:
  CompactResultBuilder& out_;
  uint64_t position_ = 0;
};

// The text that `options`' reading reads: in the extended reading, the
// full-width forms folded to ASCII («５００ cái» → «500 cái»), kept in
// `*storage` when it changes; the specified reading reads the text as given.
std::string_view reading_text(std::string_view text, phrasekit::ParseOptions options,
                              std::string* storage) {
  return options.extended() ? textservices::fold_full_width(text, storage) : text;
}

// In the extended reading a query keeps its trade terms too («gạo tấm 500
// tons FOB Hải Phòng» ships FOB from Hải Phòng); it stays a query, and the
// Incoterm phrase is no part of its product words.
void run_query(std::string_view text, CompactResult& result, std::span<uint8_t> first_block,
               phrasekit::ParseOptions options) {
  CompactResultBuilder out(result, false, first_block);
  QueryItems items(out);
  if (options.extended()) {
    std::size_t begin = 0, end = 0;
    tenderkit::RfqTradeTerms terms = tenderkit::extract_trade_terms(text, &begin, &end);
    std::string without;
    if (end > begin) {
      without.reserve(text.size() + 1);
      without.append(text.substr(0, begin)).append(" ").append(text.substr(end));
    }
    phrasekit::parse_query(end > begin ? std::string_view(without) : text, items, options);
    out.set_trade_terms(std::move(terms));
  } else {
    phrasekit::parse_query(text, items, options);
  }
  std::move(out).finish_in_place();
}

// `text` as routed_text gives it.
void run_rfq(std::string_view text, CompactResult& result, std::span<uint8_t> first_block,
             phrasekit::ParseOptions options) {
  CompactResultBuilder out(result, true, first_block);
  RfqItems items(out);
  // An item shows only its first group: the rest of its text need not be read.
  out.set_trade_terms(tenderkit::parse_prepared_rfq(text, items, 1, options));
  std::move(out).finish_in_place();
}

}  // namespace

CompactResult query_route(std::string_view text, phrasekit::ParseOptions options) {
  CompactResult result;
  std::string folded_storage;
  run_query(reading_text(text, options, &folded_storage), result, {}, options);
  return result;
}

CompactResult rfq_route(std::string_view text, phrasekit::ParseOptions options) {
  CompactResult result;
  std::string folded_storage, canonical_storage, unescaped_storage;
  run_rfq(routed_text(reading_text(text, options, &folded_storage), &canonical_storage,
                      &unescaped_storage),
          result, {}, options);
  return result;
}

std::string_view routed_text(std::string_view text, std::string* canonical_storage,
                             std::string* unescaped_storage) {
  // A text in the plain canonical form with no backslash and no carriage
  // return is left as it stands by both steps below: one pass tells.
  if (textservices::is_latin_nfc_lacking(text, '\\', '\r')) return text;
  return routed_text_in_two_steps(text, canonical_storage, unescaped_storage);
}

std::string_view routed_text_in_two_steps(std::string_view text, std::string* canonical_storage,
                                          std::string* unescaped_storage) {
  // Canonical form first, so that an escape is recognised exactly where it
  // stands in the composed text.
  const std::string_view unescaped =
      tenderkit::unescape(textservices::canonical_text(text, canonical_storage), unescaped_storage);
  if (!unescaped_storage->empty()) std::string().swap(*canonical_storage);
  return unescaped;
}

void routed_parse_into(std::string_view text, CompactResult& out, std::span<uint8_t> first_block,
                       phrasekit::ParseOptions options) {
  std::string folded_storage, canonical_storage, unescaped_storage;
  const std::string_view unescaped = routed_text(reading_text(text, options, &folded_storage),
                                                 &canonical_storage, &unescaped_storage);
  // The extended reading reads a table as an RFQ document, one item a row.
  if (tenderkit::detects_rfq(unescaped, options) ||
      (options.extended() && tenderkit::holds_table(unescaped))) {
    run_rfq(unescaped, out, first_block, options);
  } else {
    run_query(unescaped, out, first_block, options);
  }
}

CompactResult routed_parse(std::string_view text, std::span<uint8_t> first_block,
                           phrasekit::ParseOptions options) {
  CompactResult result;
  routed_parse_into(text, result, first_block, options);
  return result;
}

}  // namespace bidsift
