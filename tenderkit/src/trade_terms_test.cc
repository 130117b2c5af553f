#include "tenderkit/src/trade_terms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tenderkit {
namespace {

using Opt = std::optional<std::string>;
const Opt kAbsent = std::nullopt;

// One field of the result, chosen per case.
using Field = Opt RfqTradeTerms::*;

struct TermCase {
  const char* document;
  Field field;
  Opt expected;
};

void expect_terms(const std::vector<TermCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(extract_trade_terms(c.document).*c.field, c.expected) << c.document;
  }
}

TEST(TradeTerms, CurrencyIsACapitalWholeWord) {
  const Field f = &RfqTradeTerms::currency;
  expect_terms({
      {"Price 5.20 USD/pc, or in EUR", f, "USD"},
      {"100 USD", f, "USD"},
      {"(USD)", f, "USD"},
      {"giá 5 EUR.", f, "EUR"},
      {"100USD", f, kAbsent},
      {"USD100", f, kAbsent},
      {"usd", f, kAbsent},
      {"USDT", f, kAbsent},
  });
}

TEST(TradeTerms, CadInThePaymentTermsIsAWayToPay) {
  const Field f = &RfqTradeTerms::currency;
  expect_terms({
      // Cash against documents: no currency.
      {"Payment terms: 30% TT, 70% CAD", f, kAbsent},
      {"Payment: CAD", f, kAbsent},
      {"Payment terms: 30% TT, 70% CAD\nPrices in USD", f, "USD"},
      // Another code in the payment terms is still a currency.
      {"Payment terms: 30% CAD, balance in USD", f, "USD"},
      {"Payment terms: T/T in EUR", f, "EUR"},
      // Outside the payment terms «CAD» is the Canadian dollar.
      {"Target 5 CAD\nPayment terms: 30% TT, 70% CAD", f, "CAD"},
      {"Payment terms: T/T.\nPrices in CAD", f, "CAD"},
      {"Payment terms: 70% CAD\nPrices in CAD", f, "CAD"},
  });
  EXPECT_EQ(extract_trade_terms("Payment terms: 30% TT, 70% CAD").payment, "30% TT, 70% CAD");
}

TEST(TradeTerms, IncotermPrefersACodeWithAPlace) {
  const Field inco = &RfqTradeTerms::incoterm;
  const Field dest = &RfqTradeTerms::destination;
  expect_terms({
      {"Terms: FOB, CIF Hamburg", inco, "CIF"},
      {"Terms: FOB, CIF Hamburg", dest, "Hamburg"},
      {"FOB Ho Chi Minh City", inco, "FOB"},
      {"FOB Ho Chi Minh City", dest, "Ho Chi"},
      {"FOB price", inco, "FOB"},
      {"FOB price", dest, kAbsent},
      {"EXWORKS", inco, kAbsent},
      {"fob Hamburg", inco, kAbsent},
      {"FOB\nHaiphong port", dest, "Haiphong"},
      // The two words of a city stand on one line, apart by spaces or tabs.
      {"CIF Hamburg\nLead time: 30 days", dest, "Hamburg"},
      {"FOB Chattogram\nPayment: T/T", dest, "Chattogram"},
      {"FOB Chattogram\r\nPayment: T/T", dest, "Chattogram"},
      {"FOB Ho\tChi Minh", dest, "Ho\tChi"},
      {"FOB Ho\u00A0Chi Minh", dest, "Ho\u00A0Chi"},
      // A city word is a capital and letters of any script, never cut.
      {"FOB Haiph\u00F2ng", dest, "Haiph\u00F2ng"},
      {"FOB H\u1EA3i Ph\u00F2ng", dest, "H\u1EA3i Ph\u00F2ng"},
      {"FOB H\u1EA3i Ph\u00F2ng", inco, "FOB"},
      {"CIF \u0110\u00E0 N\u1EB5ng, Vietnam", dest, "\u0110\u00E0 N\u1EB5ng"},
      {"FOB \u00C9vian", dest, "\u00C9vian"},
      {"FOB H", dest, kAbsent},  // a capital alone is no word
  });
}

TEST(TradeTerms, DestinationPhraseWinsOverTheCity) {
  const Field dest = &RfqTradeTerms::destination;
  expect_terms({
      {"FOB Haiphong. Deliver to Hanoi.", dest, "Hanoi"},
      {"FOB Haiphong. Deliver to Hanoi.", &RfqTradeTerms::incoterm, "FOB"},
      // The place begins with a capital as written; the keyword may not.
      {"Polo shirt for men, size L", dest, kAbsent},
      {"Looking for quotes on these, thanks.", dest, kAbsent},
      {"Polo shirt for Men, size L", dest, "Men"},
      {"DELIVERY TO Hanoi.", dest, "Hanoi"},
      {"Polo shirt for men. Ship to Hanoi.", dest, "Hanoi"},
      {"Ship to Hanoi\nThanks", dest, "Hanoi\nThanks"},
      {"Deliver to HCM city within 30 days.", dest, kAbsent},
      {"Deliver to HCM city within 30 days. CIF Hamburg", dest, "Hamburg"},
      {"DESTINATION   Hamburg, Germany", dest, "Hamburg"},
      {"DESTINATION   hamburg, Germany", dest, kAbsent},
      {"Destination Hamburg, FOB Bremen", dest, "Hamburg"},
      {"to ab.", dest, kAbsent},       // fewer than three letters
      {"todo Hanoi.", dest, kAbsent},  // the keyword must end a word
  });
}

TEST(TradeTerms, LeadTimeRunsToAPointOrLineFeed) {
  const Field f = &RfqTradeTerms::lead_time;
  expect_terms({
      {"Lead time: 30 days.", f, "30 days"},
      {"Lead time: 2.5 weeks", f, "2.5 weeks"},
      {"Lead time: 2.5 weeks. Then 3.5", f, "2.5 weeks"},
      {"Lead time: 2. 5 weeks", f, "2"},
      {"Lead-time:\n45 days", f, "45 days"},
      {"LEADTIME 30 days\nPayment: T/T", f, "30 days"},
      {"lead time: 30 days", f, "30 days"},
      // The keyword counts with a ":" after it or a digit in its value.
      {"lead time is critical!", f, kAbsent},
      {"Lead time: two weeks", f, "two weeks"},
      {"lead time 30 days", f, "30 days"},
      {"lead time is critical. Lead time: 6 weeks", f, "6 weeks"},
      {"lead time matters, lead time 45 days", f, "matters, lead time 45 days"},
      {"lead time is short lead time: ASAP", f, "ASAP"},
      {"Lead time 30 days, ex works", f, "30 days, ex works"},
      {"No terms here", f, kAbsent},
  });
}

TEST(TradeTerms, PaymentTakesTheTermsWordIntoTheKeyword) {
  const Field f = &RfqTradeTerms::payment;
  expect_terms({
      {"Payment terms: 30% T/T in advance, 70% before shipment.", f,
       "30% T/T in advance, 70% before shipment"},
      {"Payment terms: T/T", f, "T/T"},
      {"Thanh to\u00E1n: L/C", f, "L/C"},
      {"THANH TO\u00C1N: L/C", f, "L/C"},
      {"Prepayment: 30%", f, "30%"},
      {"Payment: .", f, ""},
      {"Payment: 30% deposit, 2.5% fee. Thanks", f, "30% deposit, 2.5% fee"},
      {"Payment: 30%.5", f, "30%"},  // the point does not stand between two digits
  });
}

// A value of many megabytes («lead time: lead time: …») is read whole: the
// value's repetition needs no engine stack, however long it runs. A lead
// time that does not count («lead time lead time …», neither a ":" nor a
// digit) is passed over without reading its value again for each keyword.
TEST(TradeTerms, ValuesOfAnyLengthAreRead) {
  const struct {
    std::string_view unit;
    Field field;
    std::optional<std::size_t> keyword;  // the first keyword and its separator; none: absent
  } cases[] = {
      {"lead time: ", &RfqTradeTerms::lead_time, 11},
      {"payment terms ", &RfqTradeTerms::payment, 14},
      {"lead time 1.2 ", &RfqTradeTerms::lead_time, 10},
      {"lead time ", &RfqTradeTerms::lead_time, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string text;
    while (text.size() < (std::size_t{8} << 20)) text += c.unit;
    const RfqTradeTerms terms = extract_trade_terms(text);
    const std::optional<std::string>& value = terms.*c.field;
    ASSERT_EQ(value.has_value(), c.keyword.has_value()) << c.unit;
    // Everything after the first keyword, without the last blank.
    if (value) {
      EXPECT_EQ(value->size(), text.size() - *c.keyword - 1) << c.unit;
    }
  }
}

TEST(TradeTerms, NothingFoundLeavesEveryFieldAbsent) {
  EXPECT_EQ(extract_trade_terms("Polo shirt, red"), RfqTradeTerms{});
  EXPECT_EQ(extract_trade_terms(""), RfqTradeTerms{});
}

TEST(TradeTerms, AWholeDocument) {
  RfqTradeTerms want;
  want.currency = "USD";
  want.incoterm = "CIF";
  want.destination = "Hamburg";
  want.lead_time = "30 days";
  want.payment = "T/T";
  EXPECT_EQ(extract_trade_terms("Dear supplier,\n1. Polo, target 3 USD\nIncoterm CIF Hamburg.\n"
                                "Lead time: 30 days.\nPayment terms: T/T"),
            want);
}

}  // namespace
}  // namespace tenderkit
