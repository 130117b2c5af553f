#include "tenderkit/src/tenderkit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "phrasekit/src/phrasekit.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

TEST(Unescape, TurnsBackslashNAndTIntoLineBreaksAndTabs) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a\\nb", "a\nb"},
      {"a\\tb", "a\tb"},
      {"a\\rb", "a\\rb"},     // no other escape
      {"a\\\\nb", "a\\\nb"},  // the second backslash and "n" still pair
      {"a\\\\tb", "a\\\tb"},
      {"1. Polo\\n2. Cap", "1. Polo\n2. Cap"},
      {"\\", "\\"},
      {"x\\", "x\\"},
      // A lone carriage return ends a line like a line feed; CRLF stays.
      {"a\rb", "a\nb"},
      {"a\r", "a\n"},
      {"a\r\nb", "a\r\nb"},
      {"a\r\rb", "a\n\nb"},
      {"a\r\r\nb", "a\n\r\nb"},
      {"a\r\\nb", "a\r\nb"},  // the escape makes a CRLF
  };
  for (const Case& c : cases) {
    std::string storage;
    const std::string_view once = unescape(c.in, &storage);
    EXPECT_EQ(once, c.out) << c.in;
    std::string again_storage;
    const std::string once_copy(once);
    EXPECT_EQ(unescape(once_copy, &again_storage), c.out) << "twice: " << c.in;
  }
  // Text without a backslash comes back as it is, without a copy.
  std::string storage;
  const std::string_view plain = "no escapes here";
  EXPECT_EQ(unescape(plain, &storage).data(), plain.data());
  const std::string_view crlf = "1. Polo\r\n2. Cap";
  EXPECT_EQ(unescape(crlf, &storage).data(), crlf.data());
  EXPECT_TRUE(storage.empty());
}

TEST(ParseRfq, OverviewDocumentGivesTwoItemsAndTheTradeTerms) {
  const RfqResult r = parse_rfq(
      "Dear supplier,\n1. **Cotton T-shirt**, white, 500 pcs, target 3 USD\n2. Cap, 200 pcs\n"
      "Payment terms: T/T");
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].index, 1u);
  EXPECT_EQ(r.items[0].qty, 500.0);
  EXPECT_EQ(r.items[0].uom, "pcs");
  EXPECT_EQ(r.items[0].price, 3.0);
  EXPECT_EQ(r.items[0].currency, "USD");
  ASSERT_EQ(r.items[0].groups.size(), 1u);
  EXPECT_EQ(r.items[0].groups[0].colors, std::vector<std::string>{"white"});
  EXPECT_EQ(r.items[1].index, 2u);
  EXPECT_EQ(r.items[1].qty, 200.0);
  EXPECT_EQ(r.items[1].price, std::nullopt);
  EXPECT_EQ(r.items[1].currency, "USD");  // the document's
  EXPECT_EQ(r.trade_terms.currency, "USD");
  EXPECT_EQ(r.trade_terms.payment, "T/T");
  EXPECT_EQ(r.trade_terms.incoterm, std::nullopt);
}

TEST(ParseRfq, EscapedAndRealLineBreaksReadAlike) {
  EXPECT_EQ(parse_rfq("1. Polo\\n2. Cap 5 pcs"), parse_rfq("1. Polo\n2. Cap 5 pcs"));
  EXPECT_EQ(parse_rfq("1. Polo\\n2. Cap").items.size(), 2u);
}

TEST(ParseRfq, OldMacLineEndsEndLines) {
  // Marker mode, line mode, and a closing line that ends the payment terms.
  for (const char* text : {"1. Valve 200 pcs\r2. Cap 100 pcs\rPayment terms: T/T\rThanks",
                           "Valve 200 pcs\rCap 100 pcs\rPayment terms: T/T\rThanks"}) {
    const RfqResult r = parse_rfq(text);
    ASSERT_EQ(r.items.size(), 2u) << text;
    EXPECT_EQ(r.items[0].qty, 200.0) << text;
    EXPECT_EQ(r.items[1].qty, 100.0) << text;
    EXPECT_EQ(r.trade_terms.payment, "T/T") << text;
  }
}

TEST(ParseRfq, EmptyDocumentAndItemsWithoutGroups) {
  const RfqResult empty = parse_rfq("");
  EXPECT_TRUE(empty.items.empty());
  EXPECT_EQ(empty.trade_terms, RfqTradeTerms{});
  // «1.» then «2. ,»: one item whose text yields no group, still numbered.
  const RfqResult r = parse_rfq("1.\n2. ,,\n3. Cap");
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_TRUE(r.items[0].groups.empty());
  EXPECT_EQ(r.items[0].index, 1u);
  EXPECT_EQ(r.items[1].index, 2u);
}

// A request written as sentences, with no product line, is one item; its
// quantity is read from its words when the normalizer finds no unit.
TEST(ParseRfq, ARequestWithoutProductLinesIsOneItem) {
  const RfqResult r = parse_rfq("Need 500 chairs, target 12 USD\nPayment terms: T/T");
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].qty, 500);
  EXPECT_EQ(r.items[0].uom, std::nullopt);
  EXPECT_EQ(r.items[0].price, 12);
  EXPECT_EQ(r.items[0].currency, "USD");
  ASSERT_EQ(r.items[0].groups.size(), 1u);
  EXPECT_EQ(r.items[0].groups[0].chunks.front().text, "chairs");
  // With a unit, the normalizer's quantity stands; a unit that only the
  // query reads gives the group's.
  EXPECT_EQ(parse_rfq("We need 20 pcs of chairs, target 12 USD").items.at(0).uom, "pcs");
  const RfqResult dozens = parse_rfq("Need 5 dozen cups, target 2 USD");
  EXPECT_EQ(dozens.items.at(0).qty, 5);
  EXPECT_EQ(dozens.items.at(0).uom, "dozens");
  // A sink that wants no groups still gets the quantity, and no groups.
  struct Keep final : RfqItemSink {
    std::vector<RfqItem> items;
    void take(RfqItem&& item) override { items.push_back(std::move(item)); }
  } keep;
  parse_rfq("Need 500 chairs, target 12 USD", keep, 0);
  ASSERT_EQ(keep.items.size(), 1u);
  EXPECT_EQ(keep.items[0].qty, 500);
  EXPECT_TRUE(keep.items[0].groups.empty());
}

TEST(ParseRfq, AJoiningSinkGetsEachGroupsTextInAtMostTwoChunks) {
  struct Joining final : RfqItemSink {
    void take(RfqItem&& item) override { items.push_back(std::move(item)); }
    bool joins_chunks() const override { return true; }
    std::vector<RfqItem> items;
  };
  std::string many = "1. ";
  for (int i = 0; i < 500; ++i) many += "cap or hat, ";
  const std::string documents[] = {
      "Dear supplier,\n1. polo shirt or t-shirt, cap and hat, 200 pcs\n2. Cap to\n3. ,,",
      many + "\n2. bag",
  };
  for (const std::string& doc : documents) {
    const RfqResult plain = parse_rfq(doc);
    Joining sink;
    EXPECT_EQ(parse_rfq(doc, sink), plain.trade_terms);
    ASSERT_EQ(sink.items.size(), plain.items.size());
    for (std::size_t i = 0; i < plain.items.size(); ++i) {
      RfqItem joined = sink.items[i];
      RfqItem expected = plain.items[i];
      ASSERT_EQ(joined.groups.size(), expected.groups.size());
      for (std::size_t g = 0; g < expected.groups.size(); ++g) {
        EXPECT_LE(joined.groups[g].chunks.size(), 2u);
        EXPECT_EQ(phrasekit::chunks_to_string(joined.groups[g].chunks),
                  phrasekit::chunks_to_string(expected.groups[g].chunks));
        joined.groups[g].chunks.clear();
        expected.groups[g].chunks.clear();
      }
      EXPECT_EQ(joined, expected);
    }
  }
}

// A sink that only reads each item (it copies it and leaves the one handed
// over as it was) gets the same items as one that moves them away, whatever
// the item before held: fields set there and absent here, more groups or
// dimensions there than here.
TEST(ParseRfq, ASinkThatOnlyReadsGetsTheSameItems) {
  struct Reading final : RfqItemSink {
    void take(RfqItem&& item) override { items.push_back(item); }
    std::vector<RfqItem> items;
  };
  const std::string documents[] = {
      "1. Tote bag 38x42cm, 12oz, 500 pcs, target 2 USD (China)\n2. cap\n"
      "3. Box, 5 kg\n4. ,,\n5. polo shirt or t-shirt, cap and hat",
      "- Motor 5.5kW, 380V, 50Hz, 2 sets, gi\u00E1 m\u1EE5c ti\u00EAu 50.000 VND\n- bolts",
  };
  for (const std::string& doc : documents) {
    const RfqResult moved = parse_rfq(doc);
    Reading sink;
    EXPECT_EQ(parse_rfq(doc, sink, 1), moved.trade_terms);
    ASSERT_EQ(sink.items.size(), moved.items.size()) << doc;
    for (std::size_t i = 0; i < moved.items.size(); ++i) {
      RfqItem expected = moved.items[i];
      if (expected.groups.size() > 1) expected.groups.resize(1);
      EXPECT_EQ(sink.items[i], expected) << "item " << i << " of: " << doc;
    }
  }
}

// A document prepared once (canonical form, then unescaped) reads as the
// document itself: texts that need either step, both, or neither.
TEST(ParseRfq, APreparedDocumentReadsAsTheDocument) {
  struct Collecting final : RfqItemSink {
    void take(RfqItem&& item) override { items.push_back(std::move(item)); }
    std::vector<RfqItem> items;
  };
  const std::string documents[] = {
      "1. Polo shirt, 200 pcs\\n2. Cap, target 2 USD\\tFOB Hamburg",
      "1. a\u0301o s\u01A1 mi, 200 ca\u0301i\r2. mu\u0303\r\n3. cap",
      "Dear supplier,\r1. Box 5 kg\\n2. Bolt M8\\\\n",
      "1. Tote bag 38x42cm, 500 pcs\n2. cap",
  };
  for (const std::string& doc : documents) {
    std::string canonical_storage, unescaped_storage;
    const std::string_view prepared =
        unescape(textservices::canonical_text(doc, &canonical_storage), &unescaped_storage);
    const RfqResult expected = parse_rfq(doc);
    Collecting sink;
    EXPECT_EQ(parse_prepared_rfq(prepared, sink), expected.trade_terms) << doc;
    EXPECT_EQ(sink.items, expected.items) << doc;
  }
}

// The extended reading: values of the labelled lines outside the items go
// to every item; the items' own win.
TEST(ParseRfq, ExtendedReadingAppliesTheDocumentsValues) {
  const RfqResult r = parse_rfq(
      "Xuất xứ: Hàn Quốc\n1. Áo polo 500 cái\n2. Mũ 200 cái, (China)\n3. Cap 5 pcs\n"
      "Target price áo polo: 95.000 VND/cái\nTarget price cap: USD 3.20/pc\n"
      "Giao hàng tại Bình Dương",
      phrasekit::kExtendedReading);
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].origin, "South Korea");
  EXPECT_EQ(r.items[1].origin, "China");
  EXPECT_EQ(r.items[0].price, 95000);
  EXPECT_EQ(r.items[0].currency, "VND");
  EXPECT_EQ(r.items[1].price, std::nullopt);
  EXPECT_EQ(r.items[2].price, 3.2);
  EXPECT_EQ(r.items[2].currency, "USD");
  EXPECT_EQ(r.trade_terms.destination, "Bình Dương");
  // The specified reading reads none of it.
  const RfqResult s = parse_rfq("Xuất xứ: Hàn Quốc\n1. Áo polo 500 cái\nGiao hàng tại Bình Dương");
  EXPECT_EQ(s.items[0].origin, std::nullopt);
  EXPECT_EQ(s.trade_terms.destination, std::nullopt);
}

}  // namespace
}  // namespace tenderkit
