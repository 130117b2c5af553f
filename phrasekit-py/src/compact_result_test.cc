#include "phrasekit-py/src/compact_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace bidsift {
namespace {

// Records with every field at the values where the encoding changes form:
// absent, present and empty, whole numbers at the varint steps and the
// largest exact one, fractions, negatives, -0.0 and infinity, texts whose
// length needs one, two and three length bytes, non-ASCII text.
std::vector<ParsedItemRecord> edge_items() {
  const std::string long1(127, 'a'), long2(128, 'b'), long3(20000, 'c');
  std::vector<ParsedItemRecord> items;
  items.push_back({});
  items.push_back({.chunks = "polo shirt AND cap", .qty = 200, .uom = "pcs"});
  items.push_back({.qty = 0.0, .qty_max = -0.0, .uom = "", .price = -3.5, .currency = ""});
  items.push_back({.qty = 127, .qty_max = 128, .price = 9007199254740991.0});
  items.push_back({.qty = 9007199254740992.0,
                   .qty_max = 1e300,
                   .price = std::numeric_limits<double>::infinity()});
  items.push_back({.qty = 1.25, .qty_max = 0.1, .price = -0.0});
  items.push_back({.chunks = long3,
                   .colors = {"red", "navy"},
                   .sizes = {"S", "M", "L", "XL"},
                   .materials = {"cotton"},
                   .genders = {"male"},
                   .specs = {"2.4", "8", ""},
                   .standards = {"ISO 9001"},
                   .ambiguous = {"China"},
                   .currency = "USD",
                   .origin = "Việt Nam",
                   .dims = {long1, long2, "10x20 mm"}});
  items.push_back({.chunks = "áo thun đỏ", .uom = "cái", .origin = ""});
  for (uint64_t i = 0; i < items.size(); ++i) items[i].index = i + 1;
  return items;
}

TEST(CompactResult, AnIndexOtherThanThePositionIsKept) {
  ParseResultRecord r;
  r.items = edge_items();
  r.items[0].index = 7;  // a table row's own number
  r.items[2].index = 1;
  r.items[3].index = uint64_t{1} << 52;
  const CompactResult c = compact(r);
  EXPECT_EQ(c.to_record(), r);
  // An item at its position stores nothing for its index.
  ParseResultRecord plain;
  plain.items = {ParsedItemRecord{.index = 1, .qty = 1}};
  EXPECT_EQ(compact(plain).record_bytes(), 3u);
}

TEST(CompactResult, EveryFieldReadsBackAsWritten) {
  ParseResultRecord r;
  r.items = edge_items();
  r.is_rfq = true;
  r.trade_currency = "USD";
  r.trade_payment = "";
  const CompactResult c = compact(r);
  EXPECT_EQ(c.size(), r.items.size());
  EXPECT_TRUE(c.is_rfq());
  const ParseResultRecord back = c.to_record();
  ASSERT_EQ(back, r);
  // The sign of a zero survives, which == alone does not show.
  EXPECT_TRUE(std::signbit(*back.items[2].qty_max));
  EXPECT_FALSE(std::signbit(*back.items[2].qty));
  EXPECT_TRUE(std::signbit(*back.items[5].price));
  // A present empty text is not an absent one.
  EXPECT_EQ(back.items[2].uom, std::optional<std::string>(""));
  EXPECT_EQ(back.items[1].currency, std::nullopt);
}

// A number written right after a text that filled the room made for it:
// texts of every length up to a few blocks, after records that shift where
// the block ends, each followed by numbers in their longest forms.
TEST(CompactResult, NumbersAfterATextThatEndsTheBlock) {
  for (std::size_t lead = 0; lead < 48; lead += 5) {
    for (std::size_t length = 0; length < 700; ++length) {
      ParseResultRecord r;
      r.items.push_back({.chunks = std::string(lead, 'l'), .index = 1, .qty = 1});
      r.items.push_back({.chunks = std::string(length, 'a'),
                         .index = 2,
                         .qty = 1e300,
                         .qty_max = 0.5,
                         .uom = std::string(length % 13, 'u'),
                         .price = 9007199254740991.0,
                         .currency = "USD"});
      ASSERT_EQ(compact(r).to_record(), r) << lead << " " << length;
    }
  }
}

TEST(CompactResult, EmptyResult) {
  const CompactResult c = compact(ParseResultRecord{});
  EXPECT_EQ(c.size(), 0u);
  EXPECT_TRUE(c.begin().done());
  EXPECT_EQ(c.to_record(), ParseResultRecord{});
}

// Many items over many blocks, one larger than a whole block: the cursor
// visits each once and in order, and a record read early reads the same
// after every other record has been read.
TEST(CompactResult, RecordsStayPutAcrossBlocksAndReads) {
  ParseResultRecord r;
  for (uint64_t i = 0; i < 200000; ++i) {
    ParsedItemRecord item;
    item.index = i + 1;
    item.qty = static_cast<double>(i % 1000) + (i % 3 == 0 ? 0.5 : 0.0);
    if (i % 7 == 0) item.chunks = "item " + std::to_string(i);
    if (i % 11 == 0) item.specs = {std::to_string(i), "x"};
    if (i == 150000) item.chunks = std::string(3 << 20, 'z');
    r.items.push_back(std::move(item));
  }
  const CompactResult c = compact(r);
  std::vector<const uint8_t*> records;
  for (CompactResult::Cursor k = c.begin(); !k.done(); k.next()) records.push_back(k.record());
  ASSERT_EQ(records.size(), r.items.size());
  const std::string_view first_chunks = CompactItem(records[7]).chunks();
  EXPECT_EQ(c.to_record(), r);
  for (std::size_t i : {std::size_t{0}, std::size_t{7}, std::size_t{150000}, records.size() - 1}) {
    const CompactItem item(records[i]);
    EXPECT_EQ(item.qty(), r.items[i].qty) << i;
    EXPECT_EQ(item.chunks(), r.items[i].chunks) << i;
  }
  EXPECT_EQ(CompactItem(records[7]).chunks(), first_chunks);
  EXPECT_EQ(first_chunks.data(), CompactItem(records[7]).chunks().data());
}

// The reader that indexes a record in one walk reads every field as the one
// that walks to each field on demand, on records with every mix of present
// and absent fields (each field present or not by one bit of the item's
// number).
TEST(CompactResult, IndexedAndWalkingReadersAgree) {
  ParseResultRecord r;
  for (uint64_t i = 0; i < (1u << 15); i += 7) {
    ParsedItemRecord item;
    item.index = r.items.size() + 1;
    const auto on = [&](int bit) { return (i >> bit & 1) != 0; };
    if (on(0)) item.chunks = "chunk " + std::to_string(i);
    if (on(1)) item.qty = static_cast<double>(i);
    if (on(2)) item.qty_max = static_cast<double>(i) + 0.25;
    if (on(3)) item.uom = "pcs";
    if (on(4)) item.colors = {"red", "navy"};
    if (on(5)) item.sizes = {"M"};
    if (on(6)) item.materials = {"cotton"};
    if (on(7)) item.genders = {"female"};
    if (on(8)) item.specs = {"220", std::string(200, 's')};
    if (on(9)) item.standards = {"ISO 9001"};
    if (on(10)) item.ambiguous = {"Jordan"};
    if (on(11)) item.price = 4.8;
    if (on(12)) item.currency = "USD";
    if (on(13)) item.origin = "Vietnam";
    if (on(14)) item.dims = {"30x40cm"};
    r.items.push_back(std::move(item));
  }
  const CompactResult c = compact(r);
  for (CompactResult::Cursor k = c.begin(); !k.done(); k.next()) {
    const CompactItem walking(k.record());
    const IndexedItem indexed(k.record());
    EXPECT_EQ(indexed.chunks(), walking.chunks());
    for (ItemField f : {ItemField::qty, ItemField::qty_max, ItemField::price}) {
      EXPECT_EQ(indexed.number(f), walking.number(f));
    }
    for (ItemField f : {ItemField::uom, ItemField::currency, ItemField::origin}) {
      EXPECT_EQ(indexed.text(f), walking.text(f));
    }
    for (ItemField f :
         {ItemField::colors, ItemField::sizes, ItemField::materials, ItemField::genders,
          ItemField::specs, ItemField::standards, ItemField::ambiguous, ItemField::dims}) {
      const TextListView a = indexed.list(f), b = walking.list(f);
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    }
  }
  EXPECT_EQ(c.to_record(), r);
}

// Records with texts far larger than a block, in any field and with any
// fields after them, well into a block, after lent bytes or not and between
// small records, read back as written (and under ASan, nothing is written
// past the room that each text grew the block by).
TEST(CompactResult, RecordsWithLargeTextsReadBackAsWritten) {
  const std::string large(70000, 'x'), larger(200001, 'y'), edge((1 << 16) - 10, 'z');
  std::vector<ParsedItemRecord> shapes = {
      {.chunks = large},
      {.chunks = edge, .qty = 1e300, .uom = "pcs", .colors = {"red"}},
      {.qty = 5, .uom = larger, .sizes = {"S", "M"}, .price = 2.5, .currency = large},
      {.origin = large, .dims = {larger, "10x20 mm", edge}},
      {.chunks = larger,
       .qty = 1.5,
       .qty_max = 9007199254740991.0,
       .uom = large,
       .colors = {large, "navy"},
       .specs = {edge},
       .price = -1.0,
       .currency = "USD",
       .origin = larger,
       .dims = {large}},
  };
  for (const ParsedItemRecord& shape : shapes) {
    ParseResultRecord r;
    // Small records first, so that the large one starts well into a block.
    for (int i = 0; i < 150; ++i) r.items.push_back({.chunks = "cap", .qty = 1});
    r.items.push_back(shape);
    for (int i = 0; i < 50; ++i)
      r.items.push_back({.chunks = "tote bag", .qty = 2, .dims = {"1x2"}});
    for (uint64_t i = 0; i < r.items.size(); ++i) r.items[i].index = i + 1;
    for (std::size_t size : {std::size_t{0}, std::size_t{64}, std::size_t{4096}}) {
      std::vector<uint8_t> lent(size);
      EXPECT_EQ(compact(r, std::span<uint8_t>(lent.data(), size)).to_record(), r)
          << "lent " << size << ", chunks " << shape.chunks.size();
    }
  }
}

// An item of «1 1 1 …» (a whole quantity and nothing else) takes three
// bytes: its length, its flags and the quantity.
TEST(CompactResult, AQuantityOnlyItemTakesThreeBytes) {
  ParseResultRecord r;
  for (uint64_t i = 1; i <= 1000; ++i) r.items.push_back({.index = i, .qty = 1});
  EXPECT_EQ(compact(r).record_bytes(), 3000u);
}

// A builder lent bytes for its first records writes the same records: in
// the lent bytes while they fit, then on the heap. The result refers to the
// lent bytes, which it never writes past nor frees.
TEST(CompactResult, LentBytesHoldTheFirstRecords) {
  ParseResultRecord r;
  r.items = edge_items();
  r.is_rfq = true;
  r.trade_incoterm = "FOB";
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{40}, std::size_t{288}, std::size_t{30000}}) {
    std::vector<uint8_t> lent(size + 1, 0xEE);
    const CompactResult c = compact(r, std::span<uint8_t>(lent.data(), size));
    EXPECT_EQ(lent[size], 0xEE) << "wrote past the lent bytes, size " << size;
    EXPECT_EQ(c.to_record(), r) << "size " << size;
    // Here the whole result fits the lent bytes only in the largest size.
    EXPECT_EQ(c.begin().record() == lent.data(), size == 30000) << "size " << size;
  }
}

// A builder that writes into a result kept elsewhere leaves there the result
// that a builder of its own would hand over, lent bytes or not.
TEST(CompactResult, ABuilderWritesInPlaceWhatItWouldHandOver) {
  ParseResultRecord r;
  r.items = edge_items();
  for (std::size_t size : {std::size_t{0}, std::size_t{40}, std::size_t{30000}}) {
    std::vector<uint8_t> lent(size);
    CompactResult in_place;
    {
      CompactResultBuilder b(in_place, false, std::span<uint8_t>(lent.data(), size));
      for (const ParsedItemRecord& i : r.items) {
        b.add(ItemFields{.chunks = i.chunks,
                         .qty = i.qty,
                         .qty_max = i.qty_max,
                         .uom = i.uom,
                         .price = i.price,
                         .currency = i.currency,
                         .origin = i.origin,
                         .dims = i.dims});
      }
      std::move(b).finish_in_place();
    }
    ParseResultRecord expected = r;
    for (ParsedItemRecord& i : expected.items) {
      i.colors = i.sizes = i.materials = i.genders = i.specs = i.standards = i.ambiguous = {};
    }
    EXPECT_EQ(in_place.size(), r.items.size()) << "size " << size;
    EXPECT_FALSE(in_place.is_rfq());
    EXPECT_EQ(in_place.to_record(), expected) << "size " << size;
    EXPECT_EQ(in_place.begin().record() == lent.data(), size == 30000) << "size " << size;
  }
}

}  // namespace
}  // namespace bidsift
