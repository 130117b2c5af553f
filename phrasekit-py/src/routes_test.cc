#include "phrasekit-py/src/routes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "phrasekit/src/phrasekit.h"
#include "tenderkit/src/segmenter.h"
#include "tenderkit/src/tenderkit.h"
#include "textservices/unicode.h"

namespace bidsift {
namespace {

// The routed parse read the plain way: the whole vector results of the
// pipelines, then one record per group or item.
void take_group(const phrasekit::Group& g, ParsedItemRecord& item) {
  item.chunks = phrasekit::chunks_to_string(g.chunks);
  item.qty_max = g.qty_max;
  const auto strings = [](const phrasekit::UniqueTexts& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
  };
  item.colors = strings(g.colors);
  item.sizes = strings(g.sizes);
  item.materials = strings(g.materials);
  item.genders = strings(g.genders);
  item.specs = strings(g.specs);
  item.standards = strings(g.standards);
  item.ambiguous = strings(g.ambiguous);
}

ParseResultRecord plain_routed_parse(std::string_view text) {
  std::string canonical, unescaped_storage;
  const std::string_view unescaped =
      tenderkit::unescape(textservices::canonical_text(text, &canonical), &unescaped_storage);
  ParseResultRecord out;
  if (!tenderkit::detects_rfq(unescaped)) {
    uint64_t index = 0;
    for (const phrasekit::Group& g : phrasekit::parse_query(unescaped).groups) {
      ParsedItemRecord& item = out.items.emplace_back();
      take_group(g, item);
      item.index = ++index;
      item.qty = g.qty;
      item.uom = g.uom;
    }
    return out;
  }
  const tenderkit::RfqResult r = tenderkit::parse_rfq(unescaped);
  out.is_rfq = true;
  for (const tenderkit::RfqItem& it : r.items) {
    ParsedItemRecord& item = out.items.emplace_back();
    if (!it.groups.empty()) take_group(it.groups.front(), item);
    item.index = it.index;
    item.qty = it.qty;
    item.uom = it.uom;
    item.price = it.price;
    item.currency = it.currency;
    item.origin = it.origin;
    item.dims.assign(it.dims.begin(), it.dims.end());
  }
  out.trade_currency = r.trade_terms.currency;
  out.trade_incoterm = r.trade_terms.incoterm;
  out.trade_destination = r.trade_terms.destination;
  out.trade_lead_time = r.trade_terms.lead_time;
  out.trade_payment = r.trade_terms.payment;
  return out;
}

std::vector<std::string> corpus_texts() {
  std::vector<std::string> out;
  for (const char* name : {"/queries.txt", "/rfqs.txt"}) {
    std::ifstream in(std::string(BIDSIFT_CORPUS_DIR) + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    for (std::string line; std::getline(in, line);) out.push_back(line);
  }
  for (const char* name : {"/typical_query.txt", "/typical_rfq.txt"}) {
    std::ifstream in(std::string(BIDSIFT_CORPUS_DIR) + name, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

// Documents and queries strung together at random (fixed seed) from the
// pieces that steer the routes: markers, line breaks, escapes, quantities,
// prices, trade terms and product words.
std::vector<std::string> generated_texts() {
  static constexpr const char* kPieces[] = {
      "1. ",
      "2) ",
      "- ",
      "\n",
      "\\n",
      " ",
      "100",
      "pcs",
      "red",
      "shirt",
      "size m-xl",
      ",",
      "target 5 USD",
      "FOB Hamburg",
      "lead time 2 weeks",
      "1,000",
      "10x20 mm",
      "cotton",
      "origin: Vietnam",
      "áo đỏ",
      "2.000 cái",
      "Payment terms: T/T",
      "(",
      ")",
      "**",
      "100-200",
      "or",
      "and",
      "x",
  };
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(1, 30);
  std::vector<std::string> out;
  for (int k = 0; k < 5000; ++k) {
    std::string t;
    for (int n = length(rng); n > 0; --n) t += kPieces[piece(rng)];
    out.push_back(std::move(t));
  }
  return out;
}

TEST(RoutedParse, StreamingGivesThePlainReadingsRecords) {
  std::vector<std::string> texts = corpus_texts();
  EXPECT_GT(texts.size(), 1000u);
  for (std::string& t : generated_texts()) texts.push_back(std::move(t));
  std::size_t rfqs = 0, items = 0;
  for (const std::string& t : texts) {
    const ParseResultRecord expected = plain_routed_parse(t);
    rfqs += expected.is_rfq;
    items += expected.items.size();
    ASSERT_EQ(routed_parse(t).to_record(), expected) << "text: " << t;
  }
  // Both routes were taken, many times.
  EXPECT_GT(rfqs, 1000u);
  EXPECT_LT(rfqs, texts.size() - 1000);
  EXPECT_GT(items, texts.size() / 2);
}

// Lent bytes for the first records change nothing but where they are
// kept, whether the result fits them or not.
TEST(RoutedParse, LentBytesGiveTheSameRecords) {
  std::vector<uint8_t> lent(288);
  for (const std::string& t : corpus_texts()) {
    const ParseResultRecord expected = routed_parse(t).to_record();
    for (std::size_t size : {std::size_t{16}, lent.size()}) {
      ASSERT_EQ(routed_parse(t, std::span<uint8_t>(lent.data(), size)).to_record(), expected)
          << "text: " << t;
      // Written straight into a result kept elsewhere, as the module does.
      CompactResult in_place;
      routed_parse_into(t, in_place, std::span<uint8_t>(lent.data(), size));
      ASSERT_EQ(in_place.to_record(), expected) << "text: " << t;
      EXPECT_EQ(in_place.is_rfq(), expected.is_rfq) << "text: " << t;
    }
  }
}

TEST(RoutedParse, RoutesByDetection) {
  EXPECT_FALSE(routed_parse("200 pcs polo shirt").is_rfq());
  EXPECT_TRUE(routed_parse("1. Polo shirt\\n2. Cap").is_rfq());
  EXPECT_EQ(routed_parse("1. Polo shirt\\n2. Cap").size(), 2u);
  EXPECT_EQ(rfq_route("1. Polo shirt").to_record(), routed_parse("1. Polo shirt").to_record());
  EXPECT_EQ(query_route("200 pcs polo shirt").to_record(),
            routed_parse("200 pcs polo shirt").to_record());
}

// The routed text found in one pass is the text that canonical form and
// unescaping give, on the corpus, the generated texts and texts that need
// either step.
TEST(RoutedText, OnePassGivesTheTextOfBothSteps) {
  std::vector<std::string> texts = corpus_texts();
  for (std::string& t : generated_texts()) texts.push_back(std::move(t));
  for (const char* t : {"line\rnext", "line\r\nnext", "tab\\there", "a\\\\nb", "e\xCC\x81 \\n x",
                        "\xC3 bad", "caf\xC3\xA9\r", "Nguyễn\\n", "x\xE2\x80\xA8y\\t"}) {
    texts.emplace_back(t);
  }
  for (const std::string& t : texts) {
    std::string c1, u1, c2, u2;
    const std::string_view fast = routed_text(t, &c1, &u1);
    const std::string_view plain = routed_text_in_two_steps(t, &c2, &u2);
    ASSERT_EQ(fast, plain) << "text: " << t;
    // The text itself whenever the steps change nothing.
    EXPECT_EQ(fast.data() == t.data(), plain.data() == t.data()) << "text: " << t;
  }
}

}  // namespace
}  // namespace bidsift
