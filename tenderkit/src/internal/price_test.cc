#include "tenderkit/src/internal/price.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/normalize_testing.h"
#include "tenderkit/src/internal/price_testing.h"
#include "textservices/regex.h"

namespace tenderkit::internal {
namespace {

using testing_support::expect_normalized;
using testing_support::Want;

// The examples of price.h: the phrase leaves the text, its amount and code
// go into the item.
TEST(Price, TakesThePhraseOut) {
  struct Case {
    const char* in;
    const char* out;
    std::optional<double> price;
    std::optional<std::string> currency;
  };
  const Case cases[] = {
      {"Steel pipe, target 1,250 USD/pc", "Steel pipe", 1250, "USD"},
      {"Cap (target: 3 usd)", "Cap ", 3, "USD"},
      {"giá mục tiêu 50.000 VND", "", 50000, "VND"},
      {"Cap, 5 pcs", "Cap, 5 pcs", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string w = c.in;
    NormalizedItem item;
    take_price(&w, &item);
    EXPECT_EQ(w, c.out) << c.in;
    EXPECT_EQ(item.price, c.price) << c.in;
    EXPECT_EQ(item.currency, c.currency) << c.in;
  }
}

TEST(Normalize, TakesTheTargetPrice) {
  expect_normalized({
      {"Steel pipe, target 1,250 USD/pc", {.text = "Steel pipe", .price = 1250, .currency = "USD"}},
      {"Product: **Cotton T-shirt**, white, 500 pcs, target 3 USD",
       {.text = "500 pcs Cotton T-shirt white",
        .qty = 500,
        .uom = "pcs",
        .price = 3,
        .currency = "USD"}},
      {"Cap (target: 3 usd)", {.text = "Cap", .price = 3, .currency = "USD"}},
      {"Cap @ 2.5 EUR/pc.", {.text = "Cap", .price = 2.5, .currency = "EUR"}},
      {"Cap target=4", {.text = "Cap", .price = 4}},
      {"target 1,250.50 USD", {.price = 1250.5, .currency = "USD"}},
      {"target 1.250,50 EUR", {.price = 1250.5, .currency = "EUR"}},
      {"giá mục tiêu 7,5 USD", {.price = 7.5, .currency = "USD"}},
      // Dots group thousands only in dong amounts.
      {"giá mục tiêu 50.000 VND", {.price = 50000, .currency = "VND"}},
      {"target 1.200 VND", {.price = 1200, .currency = "VND"}},
      {"Rice, target 50.000", {.text = "Rice", .price = 50}},
      {"Rice, target 50.000 USD", {.text = "Rice", .price = 50, .currency = "USD"}},
      // The signs of the dong read as its code, dots and all.
      {"Tea, target 200.000 \u0111", {.text = "Tea", .price = 200000, .currency = "VND"}},
      {"Tea, target 200.000\u0111/kg", {.text = "Tea", .price = 200000, .currency = "VND"}},
      {"Tea, target 1.200.000\u20AB", {.text = "Tea", .price = 1200000, .currency = "VND"}},
      {"Tea, target 50.000 VN\u0110", {.text = "Tea", .price = 50000, .currency = "VND"}},
      {"Tea, target 50.000 vn\u0111", {.text = "Tea", .price = 50000, .currency = "VND"}},
      // A «đ» that begins a word is no sign: «đôi» is a pair.
      {"Socks target 5 \u0111\u00F4i", {.text = "Socks \u0111\u00F4i", .price = 5}},
      // Thousands grouped by spaces, before a currency or no word.
      {"Tea, target 450 000 VND", {.text = "Tea", .price = 450000, .currency = "VND"}},
      {"Tea, target 450\u00A0000", {.text = "Tea", .price = 450000}},
      {"Tea, target 1 029,00 \u20AC", {.text = "Tea \u20AC", .price = 1029}},
      {"Tea, target 12 500 000 \u0111", {.text = "Tea", .price = 12500000, .currency = "VND"}},
      // Before a word the groups are numbers of their own.
      {"Tea, target 5 100 pcs", {.text = "100 pcs Tea", .qty = 100, .uom = "pcs", .price = 5}},
      // Digits other than ASCII read as nothing; the phrase goes all the same.
      {"Cap target \u0663 USD", {.text = "Cap", .currency = "USD"}},
      // The white space after the phrase stays: the words around it, and a
      // quantity before a closing line, keep apart.
      {"Cap target 3 USD white", {.text = "Cap white", .price = 3, .currency = "USD"}},
      {"Cap, 200 pcs, target 3 USD\nPayment terms: T/T",
       {.text = "200 pcs Cap\nPayment terms: T/T",
        .qty = 200,
        .uom = "pcs",
        .price = 3,
        .currency = "USD"}},
      {"Tea, 5 tấn, giá mục tiêu 50.000 VND \nThanks",
       {.text = "5 tonnes Tea \nThanks",
        .qty = 5,
        .uom = "tonnes",
        .price = 50000,
        .currency = "VND"}},
  });
}

// The extended reading's price step: signs and codes on either side, the
// markers buyers write, the unit after the slash taken with the price.
TEST(PriceExtended, TakesThePhrasesShopsAndBuyersWrite) {
  struct Case {
    const char* in;
    const char* out;
    std::optional<double> price;
    std::optional<std::string> currency;
    bool bare_dollar;
  };
  const Case cases[] = {
      {"Cap, $24.95", "Cap", 24.95, "USD", true},
      {"Cap, US$ 12", "Cap", 12, "USD", false},
      {"Cap, USD 14.99", "Cap", 14.99, "USD", false},
      {"Cap, \u20AC 53,20", "Cap", 53.2, "EUR", false},
      {"Cap 53,20 \u20AC white", "Cap white", 53.2, "EUR", false},
      {"Cap \u00A39.99", "Cap", 9.99, "GBP", false},
      {"Cap \u00A51,200", "Cap", 1200, "JPY", false},
      {"Cap 1.200.000\u20AB", "Cap", 1200000, "VND", false},
      {"Cap 450 000 VND", "Cap", 450000, "VND", false},
      {"Cap, unit price: $3.5/pc", "Cap", 3.5, "USD", true},
      {"Cap, target price 3 USD", "Cap", 3, "USD", false},
      {"\u00C1o, \u0111\u01A1n gi\u00E1 95.000 VND/c\u00E1i", "\u00C1o", 95000, "VND", false},
      {"\u00C1o, gi\u00E1 95.000\u0111", "\u00C1o", 95000, "VND", false},
      {"Cap at USD 3.20/pc", "Cap", 3.2, "USD", false},
      {"Cap @ 2.5", "Cap", 2.5, std::nullopt, false},
      {"Cap, price 4", "Cap", 4, std::nullopt, false},
      // No marker and no currency it knows: nothing is read.
      {"Cap 12 CHF", "Cap 12 CHF", std::nullopt, std::nullopt, false},
      {"Cap 3 USDT", "Cap 3 USDT", std::nullopt, std::nullopt, false},
      {"Cap at 3 places", "Cap at 3 places", std::nullopt, std::nullopt, false},
      {"Cap 5 \u0111\u00F4i", "Cap 5 \u0111\u00F4i", std::nullopt, std::nullopt, false},
      // An amount does not begin inside a word or a number.
      {"Cap x5 USD", "Cap x5 USD", std::nullopt, std::nullopt, false},
      {"Cap, 200 pcs", "Cap, 200 pcs", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    std::string w = c.in;
    NormalizedItem item;
    take_price_extended(&w, &item);
    EXPECT_EQ(w, c.out) << c.in;
    EXPECT_EQ(item.price, c.price) << c.in;
    EXPECT_EQ(item.currency, c.currency) << c.in;
    EXPECT_EQ(item.bare_dollar, c.bare_dollar) << c.in;
  }
}

// The extended scan against the unanchored pattern's search.
void expect_same_extended_price(std::string_view w) {
  const std::optional<textservices::Match> fast = find_price_extended(w);
  const std::optional<textservices::Match> plain = find_price_extended_by_pattern(w);
  ASSERT_EQ(fast.has_value(), plain.has_value()) << "text: " << w;
  if (!fast) return;
  for (std::size_t g = 0; g <= 3; ++g) {
    EXPECT_EQ(fast->group(g), plain->group(g)) << "group " << g << " of text: " << w;
  }
}

TEST(PriceExtended, ScanGivesWhatThePatternGivesOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "target",   "price",    "unit",   "Gi\u00E1",  "\u0111\u01A1n",
      "at",       "@",        " ",      "  ",        ",",
      "(",        ":",        "7",      "12",        "1,250",
      ".5",       " 000",     "usd",    "US$",       "$",
      "\u20AC",   "\u00A3",   "\u00A5", "\u20AB",    "VN\u0110",
      "\u0111",   "/pc",      "x",      "a",         "\n",
      "\u0663",   "\u017Fgd", "eur",    "\u00A0",    ".",
      "chf",      "giao",     "at ",    "targets",   "\u0110\u01A0N",
      "vnd",      "Sgd",      "\u00E1", "_",         "\u0130",
      "cny",      "=",        "PRICE",  "ti\u00EAu", "m\u1EE5c",
      "gi\u00E1", "9",        "Target", "\u2009",
  };
  testing_support::for_random_texts(pieces, 12, expect_same_extended_price);
}

// At every offset of `text`, the extended hand matcher's match is the
// anchored pattern's, all three groups, and its "no match" the pattern's;
// counts the offsets where it leaves the answer to the pattern.
void expect_extended_hand_agrees(std::string_view text, std::size_t* unsure) {
  for (std::size_t start = 0; start <= text.size(); ++start) {
    if (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
    textservices::Match hand;
    const Verdict v = extended_price_phrase_at(text, start, &hand);
    if (v == Verdict::kUnsure) {
      ++*unsure;
      continue;
    }
    const std::optional<textservices::Match> p = extended_price_phrase_at_by_pattern(text, start);
    ASSERT_EQ(v == Verdict::kMatch, p.has_value()) << "at " << start << " of: " << text;
    if (!p) continue;
    for (std::size_t g = 0; g <= 3; ++g) {
      ASSERT_EQ(hand.group(g), p->group(g)) << "group " << g << " at " << start << " of: " << text;
    }
  }
}

TEST(ExtendedPriceAt, HandMatcherGivesWhatThePatternGives) {
  const std::string_view cases[] = {
      // Markers, with ":" or "=" and a currency on either side.
      "Cap, unit price: $3.5/pc",
      "target price = USD 3",
      "UNIT\u00A0 PRICE:5",
      "Price\u2009=\u20097 eur",
      "\u0110\u01A0N GI\u00C1 95.000 VN\u0110/c\u00E1i",
      "\u0111\u01A1n  gi\u00E1: 1.200.000\u20AB",
      "Gi\u00E1 M\u1EE4C TI\u00CAU 5",
      "gi\u00E1 m\u1EE5c ti\u00EAu: 5",
      "gi\u00E1 5 \u0111",
      "@ 2.5",
      "@US$4",
      "targets 5",
      "pricey 5",
      "xprice 5",
      "target price x 5",
      // Currencies alone, before or after; «at» before them.
      "$24.95",
      "x$5",
      "xUSD 5",
      "US$ 12",
      "u\u017Fd 14.99",
      "\u20AC 53,20",
      "53,20 \u20AC white",
      "450 000 VND",
      "450\u00A0000 \u0111",
      "5 100 pcs",
      "1 029,00 \u20AC",
      "1 029 usd",
      "at USD 3.20/pc",
      "AT 3 usd",
      "at  5 \u0111\u00F4i",
      "at 3 places",
      "at\u3000\u00A39.99",
      "5 USDT",
      "5 usd_",
      "a5 usd",
      ".5 usd",
      "1,250.50 SGD.",
      "1.250,50 EUR)",
      "7 sgd / pc",
      "7 sgd /",
      "7 sgd/ \u00E1o, x",
      "7 sgd\n/pc",
      // Digits and white space beyond ASCII.
      "\u0663 usd",
      "5\u0663 usd",
      "price \u0663",
      "price\u20285",
      "\uFF15 usd",
  };
  for (std::string_view text : cases) {
    std::size_t unsure = 0;
    expect_extended_hand_agrees(text, &unsure);
    if (text.find("\u0663") == std::string_view::npos &&
        text.find("\uFF15") == std::string_view::npos) {
      EXPECT_EQ(unsure, 0u) << text;
    }
  }
}

TEST(ExtendedPriceAt, HandMatcherGivesWhatThePatternGivesOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "target",
      "price",
      "unit",
      "PRICE",
      "Gi\u00E1",
      "gi\u00E1",
      "\u0111\u01A1n",
      "\u0110\u01A0N",
      " m\u1EE5c",
      " ti\u00EAu",
      "at",
      "AT",
      "@",
      " ",
      "  ",
      ",",
      "(",
      ")",
      ":",
      "=",
      "\u00A0",
      "\u2009",
      "\u3000",
      "\n",
      "7",
      "12",
      "1,250",
      ".5",
      " 000",
      "\u00A0000",
      ",00",
      "usd",
      "Sgd",
      "\u017Fgd",
      "US$",
      "us$",
      "$",
      "\u20AC",
      "\u00A3",
      "\u00A5",
      "\u20AB",
      "VN\u0110",
      "vn\u0111",
      "\u0111",
      "\u0110",
      "\u00F4i",
      "/pc",
      "/",
      "/ c\u00E1i",
      ".",
      "x",
      "a",
      "_",
      "\u0663",
      "\uFF15",
      "\u4EF7",
      "\u0301",
      "chf",
  };
  std::size_t unsure = 0;
  testing_support::for_random_texts(
      pieces, 12, [&](const std::string& text) { expect_extended_hand_agrees(text, &unsure); });
  EXPECT_GT(unsure, 0u);
}

// The marker scan against the unanchored pattern's search.
void expect_same_price(std::string_view w) {
  const std::optional<Hit> fast = find_price(w);
  const std::optional<textservices::Match> plain = find_price_by_pattern(w);
  ASSERT_EQ(fast.has_value(), plain.has_value()) << "text: " << w;
  if (!fast) return;
  for (std::size_t g = 0; g <= 2; ++g) {
    EXPECT_EQ(fast->group(g), plain->group(g)) << "group " << g << " of text: " << w;
  }
  // The step cuts the phrase at the match: its text occurs nowhere before.
  EXPECT_EQ(w.find(plain->str(w)), plain->whole().begin) << "text: " << w;
}

TEST(Price, ScanGivesWhatThePatternGives) {
  const std::string_view cases[] = {
      "Steel pipe, target 1,250 USD/pc",
      "Cap (target: 3 usd)",
      "giá mục tiêu 50.000 VND",
      "Cap @ 2.5 EUR/pc.",
      "targets 5",
      "Cap , (target 5",
      "GIÁ MỤC TIÊU 7",
      "target\u00A0=4",
      "tar get 5, @ 6",
      "Cap target 3 U\u017FD",
      "Tea, target 450 000 VND",
      "Tea target 1 029,00 \u20AC",
      "Tea target 5 100 pcs",
      "Tea target 200.000 \u0111",
  };
  for (std::string_view w : cases) expect_same_price(w);
}

TEST(Price, ScanGivesWhatThePatternGivesOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "target", "TARGET", "tar",    "giá", "Giá",  " mục",   " tiêu",  "gi",     "@",
      ":",      "=",      " ",      "  ",  ",",    "(",      ")",      "7",      "1,250",
      ".5",     ".000",   "usd",    "VND", "/pc",  "/",      ".",      "\u00A0", "\u017F",
      "a",      "\n",     "\u00E1", "t",   " 000", "\u0111", "\u20AB",
  };
  testing_support::for_random_texts(pieces, 14, expect_same_price);
}

}  // namespace
}  // namespace tenderkit::internal
