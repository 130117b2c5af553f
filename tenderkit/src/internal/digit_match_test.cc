/*
 * Checks the hand matchers of digit_match.h against their patterns. The unit_form tests read unit
 * alternatives at compile time and check which syntax throws. word_at and digit_at are compared
 * with the regex classes \w and \d, code point by code point. The quantity and price matchers are
 * run against their pattern versions through expect_hand_agrees, on fixed tables and on random
 * texts. The unsure counter tallies the texts each matcher handed back to its pattern: it must
 * stay zero for Latin-script texts and must rise once pieces beyond that script join.
 */
#include "tenderkit/src/internal/digit_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tenderkit/src/internal/normalize_testing.h"
#include "tenderkit/src/internal/price_testing.h"
#include "tenderkit/src/internal/quantity_testing.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::Match;

// static_assert forces constant evaluation of the shapes that parse. The throwing shapes are
// checked at run time, because a throw during constant evaluation would stop the build: "\bm"
// leaves a backslash in its piece, "[ab]" has brackets, and "a+" has a plus.
TEST(UnitForm, ReadsTheShapesOfTheUnitGroups) {
  constexpr UnitForm tons = unit_form("tons?");
  static_assert(tons.piece_count == 1 && tons.pieces[0] == "ton" && tons.tail == "s");
  constexpr UnitForm inches = unit_form(R"(inch(?:es)?)");
  static_assert(inches.pieces[0] == "inch" && inches.tail == "es");
  constexpr UnitForm fcl = unit_form(R"(20ft\s*fcl)");
  static_assert(fcl.piece_count == 2 && fcl.pieces[0] == "20ft" && fcl.pieces[1] == "fcl");
  static_assert(fcl.tail.empty());
  constexpr UnitForm cai = unit_form("cái");
  static_assert(cai.piece_count == 1 && cai.pieces[0] == "cái" && cai.tail.empty());
  constexpr UnitForm metre = unit_form(R"(m\b)");
  static_assert(metre.pieces[0] == "m" && metre.bounded && metre.tail.empty());
  static_assert(unit_form(R"(inch(?:es)?\b)").tail == "es");
  EXPECT_THROW(unit_form("\\bm"), std::logic_error);
  EXPECT_THROW(unit_form("[ab]"), std::logic_error);
  EXPECT_THROW(unit_form("a+"), std::logic_error);
}

// Every "yes" and "no" of the character tests is the pattern's own answer.
TEST(CharacterTests, AgreeWithThePatternsClasses) {
  // Anchored with ^, so test() judges only the first character of each one-character string.
  static const textservices::Regex word(R"(^\w)");
  static const textservices::Regex digit(R"(^\d)");
  // Surrogates are skipped because they have no UTF-8 encoding. \w is swept below U+3000, while \d
  // is swept over every code point.
  for (char32_t c = 1; c < 0x3000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string s = textservices::encode_utf8(c);
    const Tri w = word_at(s, 0);
    // Only decided answers are compared, since kMaybe leaves the character to the pattern.
    if (w != Tri::kMaybe) {
      EXPECT_EQ(w == Tri::kYes, word.test(s)) << std::hex << static_cast<unsigned>(c);
    }
  }
  for (char32_t c = 1; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string s = textservices::encode_utf8(c);
    const Tri d = digit_at(s, 0);
    if (d != Tri::kMaybe) {
      // ASSERT stops at the first disagreement instead of reporting across more than a million
      // code points.
      ASSERT_EQ(d == Tri::kYes, digit.test(s)) << std::hex << static_cast<unsigned>(c);
    }
  }
  // The Latin blocks, white space and common punctuation are decided.
  for (std::string_view s : {"a", "_", "\u00E9", "\u1EA1", "\u0301", "\u00A0", ",", "\u2013"}) {
    // These characters must get a decided answer, so texts built from them never need the pattern.
    EXPECT_NE(word_at(s, 0), Tri::kMaybe) << s;
  }
}

using testing_support::expect_hand_agrees;

// Runs the English and Vietnamese quantity matchers on the same text, adding to one shared unsure
// count.
void expect_quantities_agree(std::string_view text, std::size_t* unsure) {
  expect_hand_agrees(text, english_quantity_at, english_quantity_at_by_pattern, unsure);
  expect_hand_agrees(text, vietnamese_quantity_at, vietnamese_quantity_at_by_pattern, unsure);
}

TEST(QuantityAt, HandMatcherGivesWhatThePatternGives) {
  const std::string_view cases[] = {
      "2 sets x 100 pcs", "1.520ft fcl",   "120ft  FCL",  "1,000.520ftfcl", "5 tonſ",
      "5 \u212Ag",        "3 boxes.",      "3 boxesx",    "3 box.",         "1,000,000 pcs",
      "1,000,0000 pcs",   "1.000.000,5kg", ", 7 pieces_", "7 pcs\u00E9",    "7 pcs\u2013",
      "1.000 cái, giá",   "3 bóng đèn",    "4 bó",        "2,25 tấn",       "5 chiếcx",
      "9 kilograms.",     "9 kilogram s",  "8 hundreds",  "8 thousand",     "6 sheets,",
      "1,2 yards\n",      "7\u00A0pcs",    "7 pcs\u0663", "\u0663 pcs",     "1,00\u0663 pcs",
  };
  for (std::string_view text : cases) {
    std::size_t unsure = 0;
    expect_quantities_agree(text, &unsure);
    // Only a digit beyond ASCII is left to the pattern here.
    if (text.find("\u0663") == std::string_view::npos) {
      EXPECT_EQ(unsure, 0u) << text;
    }
  }
}

constexpr std::string_view QUANTITY_PIECES[] = {
    "7",     " 7", "12",   ",",     ".",   ",000",   ".000",   " ",      ", ",     "pcs",
    "piece", "s",  "box",  "boxes", "es",  "kg",     "20ft",   "fcl",    " fcl",   "ton",
    "x",     "a",  "_",    "\n",    "PCS", "20",     "0ft",    "ft",     "\u212A", "\u017F",
    "cái",   "bó", "bóng", "tấn",   "lít", "chiếc",  "\u00E9", "\u00A0", "\u2013", "\u0301",
    "1.5",   "Kg", "tons", "2,5",   ",5 ", "meters", ".",      "đ",
};

// Every piece stays within the decided ranges, so no random text may leave a matcher unsure.
TEST(QuantityAt, HandMatcherDecidesTextsOfLatinScriptOnRandomTexts) {
  std::size_t unsure = 0;
  testing_support::for_random_texts(QUANTITY_PIECES, 14, [&](const std::string& text) {
    expect_quantities_agree(text, &unsure);
  });
  EXPECT_EQ(unsure, 0u);
}

TEST(QuantityAt, HandMatcherGivesWhatThePatternGivesOnRandomTexts) {
  std::vector<std::string_view> pieces(std::begin(QUANTITY_PIECES), std::end(QUANTITY_PIECES));
  // Adds four pieces outside the Latin-script set. The EXPECT_GT below proves that such texts do
  // reach the pattern, so the comparison there is not vacuous.
  for (std::string_view more : {"\u0663", "\u4E00", "\u00B2", "\u203F"}) pieces.push_back(more);
  std::size_t unsure = 0;
  testing_support::for_random_texts(
      pieces, 14, [&](const std::string& text) { expect_quantities_agree(text, &unsure); });
  EXPECT_GT(unsure, 0u);  // the pieces beyond the Latin script reach the pattern
}

// Covers English and Vietnamese labels in any case, separators, currencies with the long s read
// caseless as "s", dong signs and amounts grouped by spaces.
TEST(PriceAt, HandMatcherGivesWhatThePatternGives) {
  const std::string_view cases[] = {
      "Steel pipe, target 1,250 USD/pc",
      "Cap (target: 3 usd)",
      "giá mục tiêu 50.000 VND",
      "GIÁ MỤC TIÊU 7",
      "Giá  Mục\ntiêu7",
      "giámục tiêu 7",
      "Cap @ 2.5 EUR/pc.",
      "target=4",
      "target :5",
      "target\u00A0=\u00A04",
      "target 3 U\u017FD",
      "target 3 usdt",
      "target 3 / pc",
      "target 3 /pc\u00A0)",
      "target 3/\u00E9\u00E9 .",
      "target 1,000,000.",
      "target 1,000,0000",
      ", target 5)",
      "( target 5 .",
      "target \u0663",
      "target 5\u0663",
      // Signs of the dong and amounts grouped by spaces.
      "target 200.000 \u0111",
      "target 200.000\u0110.",
      "target 5 \u0111\u00F4i",
      "target 5 \u0111_",
      "target 5 VN\u0110/pc",
      "target 5 vn\u0111",
      "target 1.200.000\u20AB",
      "target 450 000 VND",
      "target 450\u00A0000",
      "target 1 029,00 \u20AC",
      "target 1 029,005",
      "target 1 029.5.5",
      "target 5 100 pcs",
      "target 5 100\n",
      "target 1234 567",
      "target 12 345 678 \u0111",
      "target 1 000\u0663",
      "target 1 00",
  };
  for (std::string_view text : cases) {
    std::size_t unsure = 0;
    expect_hand_agrees(text, price_phrase_at, price_phrase_at_by_pattern, &unsure);
    if (text.find("\u0663") == std::string_view::npos) {
      EXPECT_EQ(unsure, 0u) << text;
    }
  }
}

// Label fragments such as "tar" and "gi" sit beside whole labels, so partial labels and labels
// split by spaces or line breaks reach the matcher. U+0663 among the pieces makes some texts
// unsure.
TEST(PriceAt, HandMatcherGivesWhatThePatternGivesOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "target", "TARGET",    "tar",    "giá",    "Giá",    "GIÁ",    " mục",   " MỤC",
      " tiêu",  " TIÊU",     "gi",     "@",      ":",      "=",      " ",      "  ",
      ",",      "(",         ")",      "7",      "1,250",  ".5",     ".000",   "usd",
      "VND",    "Sgd",       "/pc",    "/",      ".",      "\u00A0", "\u017F", "a",
      "\n",     "\u00E1",    "t",      "m",      "\u0663", "\u2028", "x",      ",000",
      " 000",   "\u00A0000", "\u0111", "\u0110", "\u20AB", "vn",     "VN",     " 00",
  };
  std::size_t unsure = 0;
  testing_support::for_random_texts(pieces, 14, [&](const std::string& text) {
    expect_hand_agrees(text, price_phrase_at, price_phrase_at_by_pattern, &unsure);
  });
  EXPECT_GT(unsure, 0u);
}

}  // namespace
}  // namespace tenderkit::internal
