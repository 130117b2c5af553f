/*
 * Checks the reading of labelled RFQ lines end to end. read_label runs over a table of lines and
 * against the lower-cased-copy reference on generated texts. origin_name, read_target_price and
 * names_product each get a few worked values. LabelledTerms is checked for which labelled terms
 * overwrite or fill an RfqTradeTerms. Every table loop streams the input with each expectation, so
 * a failure names its line.
 */
#include "tenderkit/src/document_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/document_lines_testing.h"
#include "tenderkit/src/internal/normalize_testing.h"

namespace tenderkit {
namespace {

TEST(DocumentLines, LabelsAndTheirValues) {
  struct Case {
    std::string_view line;
    LineLabel label;
    std::string_view value;
  };
  // The Vietnamese origin label counts before white space with no colon, as «XUẤT XỨ Hàn Quốc»
  // shows, while English «Origin» wants its colon. kNone rows expect an empty value, and a
  // trailing "." is dropped from the value.
  const Case cases[] = {
      {"Origin: Vietnam", LineLabel::kOrigin, "Vietnam"},
      {"  COUNTRY OF ORIGIN : Japan.", LineLabel::kOrigin, "Japan"},
      {"Xuất xứ: Hàn Quốc", LineLabel::kOrigin, "Hàn Quốc"},
      {"XUẤT XỨ Hàn Quốc", LineLabel::kOrigin, "Hàn Quốc"},
      {"Made in Germany", LineLabel::kOrigin, "Germany"},
      {"Target price áo polo: 95.000 VND/cái", LineLabel::kTargetPrice, "áo polo: 95.000 VND/cái"},
      {"Thời gian giao hàng: 10 ngày", LineLabel::kLeadTime, "10 ngày"},
      {"Giao hàng tại Bình Dương", LineLabel::kDestination, "Bình Dương"},
      {"Địa điểm giao hàng: KCN Sóng Thần", LineLabel::kDestination, "KCN Sóng Thần"},
      {"Shipping to: Lagos", LineLabel::kDestination, "Lagos"},
      {"Destination: Rotterdam", LineLabel::kDestination, "Rotterdam"},
      {"Điều kiện thanh toán: L/C at sight", LineLabel::kPayment, "L/C at sight"},
      {"Payment terms: T/T", LineLabel::kPayment, "T/T"},
      // The longest label that the line begins with wins.
      {"PAYMENT TERM: 30 days", LineLabel::kPayment, "30 days"},
      {"Payment: COD", LineLabel::kPayment, "COD"},
      {"Delivery to: Hanoi", LineLabel::kDestination, "Hanoi"},
      {"Delivery time: 20 days", LineLabel::kLeadTime, "20 days"},
      // Capitals beyond ASCII lower-case to the labels' letters.
      {"ĐIỀU KIỆN THANH TOÁN: TT", LineLabel::kPayment, "TT"},
      {"PHƯƠNG THỨC THANH TOÁN: COD", LineLabel::kPayment, "COD"},
      {"NƠI GIAO HÀNG: Huế", LineLabel::kDestination, "Huế"},
      {"Áo thun: 500 cái", LineLabel::kNone, ""},
      {"\u03A3\u03A3: 5", LineLabel::kNone, ""},
      // Labels that are words of running text want their colon.
      {"Origin of the goods matters", LineLabel::kNone, ""},
      {"Destination Rotterdam", LineLabel::kNone, ""},
      {"Payment by cheque", LineLabel::kNone, ""},
      // A label is a whole word.
      {"Originals: 2", LineLabel::kNone, ""},
      {"Made inside", LineLabel::kNone, ""},
      {"Polo shirt 500 pcs", LineLabel::kNone, ""},
      {"", LineLabel::kNone, ""},
  };
  for (const Case& c : cases) {
    const LabelledLine got = read_label(c.line);
    EXPECT_EQ(got.label, c.label) << c.line;
    EXPECT_EQ(got.value, c.value) << c.line;
  }
}

// An ASCII line is compared with the labels in place, any other by a
// lower-cased copy; both give what the copy gives. The pieces mix label
// words in both cases with letters whose lower case is longer or shorter
// (U+0130, U+212A KELVIN SIGN) or beyond ASCII.
TEST(DocumentLines, LabelsReadInPlaceAsByALowerCasedCopy) {
  // The separators ":", space, tab, "." and ";" let the generated lines end labels, pad values and
  // give the trimmed endings both forms must cut alike.
  constexpr std::string_view pieces[] = {
      "origin",
      "ORIGIN",
      "Country of ",
      "made in",
      "ship",
      "to",
      "payment",
      " term",
      "TERMS",
      "Destination",
      "delivery",
      " time",
      "port",
      "target price",
      ":",
      " ",
      "  ",
      "	",
      ".",
      ";",
      "x",
      "in",
      "s",
      "Xuất xứ",
      "Điều kiện",
      "İ",
      "K",
      "giá",
      "GiÁ mục tiêu",
      "giao hàng tại",
      "5",
  };
  // Value is compared as well as label, so both forms must also cut the same value text after the
  // separator. An ASSERT here leaves only this lambda call.
  testing_support::for_random_texts(pieces, 6, [](std::string_view line) {
    const LabelledLine fast = read_label(line);
    const LabelledLine reference = read_label_by_lower_copy(line);
    ASSERT_EQ(fast.label, reference.label) << line;
    ASSERT_EQ(fast.value, reference.value) << line;
  });
}

// Vietnamese and English spellings of one country, in any letter case, give the same English
// display name.
TEST(DocumentLines, OriginNamesAreCanonical) {
  EXPECT_EQ(origin_name("Hàn Quốc"), "South Korea");
  EXPECT_EQ(origin_name("VIỆT NAM"), "Vietnam");
  EXPECT_EQ(origin_name("south korea"), "South Korea");
  EXPECT_EQ(origin_name("Vietnam"), "Vietnam");
  EXPECT_EQ(origin_name("pháp"), "Pháp");  // no known country: kept, capitalised
}

// The worked values: «95.000 VND» groups thousands with a dot, so 95000. «3.20» with USD is a
// decimal point, so 3.2. «4,50 eur» reads the comma as the decimal mark and upper-cases the
// currency. «Polo Shirt =» shows "=" separating like ":" and the product lower-cased. «cap 12» has
// no currency, and a value with no amount gives no TargetPrice at all.
TEST(DocumentLines, TargetPricesReadProductAmountAndCurrency) {
  struct Case {
    std::string_view value;
    std::optional<TargetPrice> expected;
  };
  const Case cases[] = {
      {"áo polo: 95.000 VND/cái", TargetPrice{"áo polo", 95000, "VND"}},
      {"USD 3.20/pc", TargetPrice{"", 3.2, "USD"}},
      {"Cap: USD 3.20/pc", TargetPrice{"cap", 3.2, "USD"}},
      {"Polo Shirt = 4,50 eur", TargetPrice{"polo shirt", 4.5, "EUR"}},
      {"cap 12", TargetPrice{"cap", 12, std::nullopt}},
      {"to be agreed", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_target_price(c.value), c.expected) << c.value;
}

// «cap» inside «capacitor» is no whole word, and an empty product names nothing.
TEST(DocumentLines, ProductWordsMatchWholeWords) {
  EXPECT_TRUE(names_product("500 pcs áo polo trắng", "áo polo"));
  EXPECT_TRUE(names_product("cap", "cap"));
  EXPECT_FALSE(names_product("500 pcs capacitor", "cap"));
  EXPECT_FALSE(names_product("áo polo", ""));
}

// «men» stands for a destination the patterns found, which the first labelled destination
// replaces. take returns true for a destination or payment line even when the term stays
// unchanged, as for «Accra» and «L/C». An origin line is no trade term here, so it gives false.
TEST(DocumentLines, LabelledDestinationWinsLeadTimeAndPaymentFill) {
  RfqTradeTerms terms;
  terms.destination = "men";
  terms.payment = "T/T";
  LabelledTerms labelled(&terms);
  EXPECT_TRUE(labelled.take({LineLabel::kDestination, "Lagos"}));
  EXPECT_TRUE(labelled.take({LineLabel::kDestination, "Accra"}));  // the first one wins
  EXPECT_TRUE(labelled.take({LineLabel::kPayment, "L/C"}));
  EXPECT_TRUE(labelled.take({LineLabel::kLeadTime, "10 ngày"}));
  EXPECT_FALSE(labelled.take({LineLabel::kOrigin, "Vietnam"}));
  EXPECT_EQ(terms.destination, "Lagos");
  EXPECT_EQ(terms.payment, "T/T");
  EXPECT_EQ(terms.lead_time, "10 ngày");
}

}  // namespace
}  // namespace tenderkit
