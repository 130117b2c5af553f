#include "tenderkit/src/trade_terms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/normalize_testing.h"
#include "tenderkit/src/internal/term_match_testing.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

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

TEST(TradeTerms, SignsOfTheDongReadAsItsCode) {
  const Field f = &RfqTradeTerms::currency;
  expect_terms({
      {"Gi\u00E1 200.000\u0111", f, "VND"},
      {"Gi\u00E1 200.000 \u0111/c\u00E1i", f, "VND"},
      {"Gi\u00E1 200.000\u00A0\u0110.", f, "VND"},
      {"Gi\u00E1 1.200.000\u20AB", f, "VND"},
      {"T\u1ED5ng: 5 tri\u1EC7u VN\u0110", f, "VND"},
      {"(vn\u0111)", f, "VND"},
      // The first sign or code counts.
      {"200.000\u0111, or 9 USD", f, "VND"},
      {"9 USD, or 200.000\u0111", f, "USD"},
      // A «đ» in a word, or not after an amount, names no currency.
      {"5 \u0111\u00F4i gi\u00E0y, \u0111\u1ECF", f, kAbsent},
      {"h\u00E0ng \u0111 d\u00F9ng", f, kAbsent},
      {"svn\u0111", f, kAbsent},
      {"vn\u0111a", f, kAbsent},
      {"\u20AC 5", f, kAbsent},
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
      // The place stands on the code's line: the next line is none.
      {"FOB\nHaiphong port", dest, kAbsent},
      {"Incoterm: FOB\nPayment terms: T/T", dest, kAbsent},
      {"Incoterm: FOB\nLead time: 30 days", dest, kAbsent},
      {"FOB\tHaiphong port", dest, "Haiphong"},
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

// The terms read by hand; the lead time and the payment terms are read by
// their patterns alone.
constexpr internal::Term kTerms[] = {
    internal::Term::kCurrency,
    internal::Term::kIncoterm,
    internal::Term::kIncotermCity,
    internal::Term::kDestination,
};

// Every hand matcher against its anchored pattern at every offset of
// `text`; counts the offsets it leaves to the pattern.
void expect_terms_agree(std::string_view text, std::size_t* unsure) {
  for (const internal::Term term : kTerms) {
    testing_support::expect_hand_agrees(
        text,
        [term](std::string_view t, std::size_t pos, internal::Hit* m) {
          return internal::term_at(term, t, pos, m);
        },
        [term](std::string_view t, std::size_t pos) {
          return internal::term_pattern_at(term, t, pos);
        },
        unsure);
  }
}

TEST(TermMatchers, GiveWhatThePatternsGive) {
  const std::string_view cases[] = {
      "Price 5.20 USD/pc, or in EUR",
      "100USD, USD100, (USD), USDT, _USD",
      "Terms: FOB, CIF Hamburg",
      "FOB Hai Phong, VN",
      "FOB\tHai\t Phong",
      "CIF Hamburg2",
      "FOB haiphong, CFR H, DAP Ho Chi Minh",
      "EXW\nSaigon",
      "ship to Hamburg, deliver to Berlin.",
      "delivery to New York",
      "delivery  to Rome,",
      "destination: Paris,",
      "for men, for Hanoi port.",
      "To ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij, to Ab,",
      "to Hamburg",
      "to Hamburg\n",
      "to X.",
  };
  for (std::string_view text : cases) {
    std::size_t unsure = 0;
    expect_terms_agree(text, &unsure);
    EXPECT_EQ(unsure, 0u) << text;
  }
}

// The keyed terms as their patterns read them: a lead time counts with a
// ":" after its keyword or a digit in its value; «payment term» and
// «payment terms» take the longer keyword that leaves a value; «ſ» is an
// «s» in any letter case.
TEST(TradeTerms, LeadTimeAndPaymentAsTheirPatternsReadThem) {
  struct Case {
    std::string_view line;
    std::optional<std::string> lead_time;
    std::optional<std::string> payment;
  };
  const Case cases[] = {
      {"Lead time: 30 days.", "30 days", std::nullopt},
      {"lead-time 2.5 weeks", "2.5 weeks", std::nullopt},
      {"LEADTIME:: 4\nx", "4", std::nullopt},
      {"lead time is critical!", std::nullopt, std::nullopt},
      {"lead time:\n\n:x", "x", std::nullopt},
      {"lead time :.5", std::nullopt, std::nullopt},
      {"Payment terms: 30% T/T, 70% B/L.", std::nullopt, "30% T/T, 70% B/L"},
      {"payment term 1.5x", std::nullopt, "1.5x"},
      {"Payment  terminal: L/C", std::nullopt, "terminal: L/C"},
      {"payment terms30", std::nullopt, "terms30"},
      {"PAYMENT TERM\u017F: CAD", std::nullopt, "CAD"},
      {"Thanh to\u00E1n: L/C", std::nullopt, "L/C"},
      {"THANH TO\u00C1N  chuy\u1EC3n kho\u1EA3n", std::nullopt, "chuy\u1EC3n kho\u1EA3n"},
      {"thanh  toan: x", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const RfqTradeTerms terms = extract_trade_terms(c.line);
    EXPECT_EQ(terms.lead_time, c.lead_time) << c.line;
    EXPECT_EQ(terms.payment, c.payment) << c.line;
  }
}

TEST(TermMatchers, GiveWhatThePatternsGiveOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "USD",       "CAD",     "FOB",     "CIF",     "Hai",  "Phong",       "H",      "\u0110\u00E0",
      " ",         "  ",      "\t",      "\n",      ",",    ".",           ":",      "-",
      "to",        "TO",      "for",     "deliver", "y",    "destination", "lead",   "LEAD",
      "time",      "payment", "Payment", " terms",  "term", "s",           "\u017F", "thanh",
      "to\u00E1n", "5",       "2.5",     "\u0663",  "x",    "_",           "\u00A0", "\u2003",
      "Hamburg",   "A",       "\u00E9",  "\u4E00",  "ab",   "/",
  };
  // Every keyword of the tables too, so that a keyword added there meets
  // its hand matcher here.
  std::vector<std::string_view> all(std::begin(pieces), std::end(pieces));
  all.insert(all.end(), internal::DESTINATION_WORDS.begin(), internal::DESTINATION_WORDS.end());
  all.insert(all.end(), internal::KEYED_TERM_WORDS.begin(), internal::KEYED_TERM_WORDS.end());
  std::size_t unsure = 0;
  testing_support::for_random_texts(
      all, 10, [&](const std::string& text) { expect_terms_agree(text, &unsure); });
  EXPECT_GT(unsure, 0u);  // the pieces beyond ASCII reach the patterns
}

// The digit test: "yes" and "no" as the pattern \d answers; "maybe" only
// where a character beyond ASCII stands.
TEST(TermMatchers, DigitTestAgreesWithThePattern) {
  const textservices::Regex digit(R"(\d)");
  for (std::string_view text : {"30 days", "soon", "", "\u0663 days", "\u00E9t\u00E9", "x\u4E00"}) {
    const internal::Tri t = internal::digit_in(text);
    if (t == internal::Tri::kMaybe) {
      EXPECT_FALSE(textservices::is_ascii(text)) << text;
    } else {
      EXPECT_EQ(t == internal::Tri::kYes, digit.test(text)) << text;
    }
  }
  EXPECT_EQ(internal::digit_in("\u0663"), internal::Tri::kMaybe);
  EXPECT_EQ(internal::digit_in("\u00E9t\u00E9"), internal::Tri::kNo);
}

TEST(TradeTerms, TheIncotermPhraseIsFoundWhereItStands) {
  struct Case {
    std::string_view text;
    std::string_view phrase;  // empty: none
  };
  const Case cases[] = {
      {"gạo tấm 500 tons FOB Hải Phòng", "FOB Hải Phòng"},
      {"Terms: FOB, CIF Hamburg Port", "CIF Hamburg Port"},
      {"rice FOB, 5 tons", "FOB"},
      {"rice 5 tons", ""},
  };
  for (const Case& c : cases) {
    std::size_t begin = 0, end = 0;
    const RfqTradeTerms with = extract_trade_terms(c.text, &begin, &end);
    EXPECT_EQ(c.text.substr(begin, end - begin), c.phrase) << c.text;
    EXPECT_EQ(with, extract_trade_terms(c.text)) << c.text;
  }
}

}  // namespace
}  // namespace tenderkit
