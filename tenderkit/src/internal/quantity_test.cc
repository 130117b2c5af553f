#include "tenderkit/src/internal/quantity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "phrasekit/src/ontology.h"
#include "tenderkit/src/internal/normalize_testing.h"
#include "tenderkit/src/internal/quantity_testing.h"
#include "textservices/regex.h"

namespace tenderkit::internal {
namespace {

using testing_support::expect_normalized;
using testing_support::Want;

// The examples of quantity.h.
TEST(Quantity, TakesThePhraseOut) {
  struct Case {
    const char* in;
    const char* out;
    double qty;
    const char* uom;
  };
  const Case cases[] = {
      {"2 sets x 100 pcs", "2 sets x", 100, "pcs"},
      {"10 tấn thép", " thép", 10, "tonnes"},
      {"Rice, 1 20ft  FCL", "Rice", 1, "20ft fcl"},
  };
  for (const auto& c : cases) {
    ItemText t(c.in);
    NormalizedItem item;
    take_quantity(&t, &item);
    EXPECT_EQ(t.text(), c.out) << c.in;
    EXPECT_EQ(item.qty, c.qty) << c.in;
    EXPECT_EQ(item.uom, c.uom) << c.in;
  }
}

// In the extended reading a count wins over a measure that describes the
// package, whichever language and place; a later measure over an earlier.
TEST(Quantity, ExtendedReadingTakesTheCountBeforeThePackSize) {
  struct Case {
    const char* in;
    const char* out;
    double qty;
    const char* uom;
  };
  const Case cases[] = {
      {"20,000 pcs bags 50kg", " bags 50kg", 20000, "pcs"},
      {"bao 50kg: 3 tấn", "bao 50kg:", 3, "tonne"},
      {"phuy 209 liters: 40 thùng", "phuy 209 liters:", 40, "cartons"},
      {"500 cái túi 2 kg", " túi 2 kg", 500, "cái"},
      {"2 sets x 100 pcs", "2 sets x", 100, "pcs"},
      {"10 tấn thép", " thép", 10, "tonne"},
  };
  for (const auto& c : cases) {
    ItemText t(c.in);
    NormalizedItem item;
    take_quantity(&t, &item, phrasekit::kExtendedReading);
    EXPECT_EQ(t.text(), c.out) << c.in;
    EXPECT_EQ(item.qty, c.qty) << c.in;
    EXPECT_EQ(item.uom, c.uom) << c.in;
  }
}

TEST(Normalize, TakesTheLastQuantityPhrase) {
  expect_normalized({
      {"2 sets x 100 pcs", {.text = "100 pcs 2 sets x", .qty = 100, .uom = "pcs"}},
      {"Rice 20ft FCL, 2 pallets", {.text = "2 pallets Rice 20ft FCL", .qty = 2, .uom = "pallets"}},
      // A container is written with one space, as the query pipeline reads it.
      {"Rice, 1 20ft  FCL", {.text = "1 20ft fcl Rice", .qty = 1, .uom = "20ft fcl"}},
      {"Rice, 1 20ftFCL", {.text = "1 20ft fcl Rice", .qty = 1, .uom = "20ft fcl"}},
      {"Gift boxes 40 boxes.", {.text = "40 boxes Gift boxes", .qty = 40, .uom = "boxes"}},
      {"Nails 5 Kilograms", {.text = "5 kilograms Nails", .qty = 5, .uom = "kilograms"}},
      {"1,000,000 pcs", {.text = "1000000 pcs ", .qty = 1000000, .uom = "pcs"}},
      {"Rice 2.500 kg", {.text = "2.50 kg Rice", .qty = 2.5, .uom = "kg"}},
      {"1,5 kg sugar", {.text = "1.50 kg sugar", .qty = 1.5, .uom = "kg"}},
      {"Sugar 2,000 kg", {.text = "2000 kg Sugar", .qty = 2000, .uom = "kg"}},
      {"Bolts \u0663 pcs", {.text = "Bolts", .uom = "pcs"}},
  });
}

TEST(Normalize, VietnameseQuantityCountsOnlyWithoutAnEnglishOne) {
  expect_normalized({
      {"10 tấn thép", {.text = "10 tonnes thép", .qty = 10, .uom = "tonnes"}},
      {"5 hộp", {.text = "5 boxes ", .qty = 5, .uom = "boxes"}},
      {"Thép, 20 cuộn, mạ kẽm", {.text = "20 rolls Thép mạ kẽm", .qty = 20, .uom = "rolls"}},
      {"Bolts, 50 pcs, 10 thùng", {.text = "50 pcs Bolts 10 thùng", .qty = 50, .uom = "pcs"}},
      {"2,25 tấn", {.text = "2.25 tonnes ", .qty = 2.25, .uom = "tonnes"}},
      // Dots group thousands in Vietnamese quantities.
      {"số lượng 3.000 thùng", {.text = "3000 cartons số lượng", .qty = 3000, .uom = "cartons"}},
      {"1.500 cái áo", {.text = "1500 pcs áo", .qty = 1500, .uom = "pcs"}},
      {"2 bộ, 7 kiện", {.text = "7 bales 2 bộ", .qty = 7, .uom = "bales"}},
      // The unit word must end a word.
      {"3 bóng đèn", {.text = "3 bóng đèn"}},
      {"3 bóng đèn, 4 bó", {.text = "4 bundles 3 bóng đèn", .qty = 4, .uom = "bundles"}},
      {"4 tấmx", {.text = "4 tấmx"}},
  });
}

TEST(Normalize, KnowsEveryVietnameseCountWordOfTheQueryVocabulary) {
  expect_normalized({
      {"Khăn tắm: 600 chiếc", {.text = "600 pcs Khăn tắm", .qty = 600, .uom = "pcs"}},
      {"Khăn mặt màu trắng: 1.200 chiếc",
       {.text = "1200 pcs Khăn mặt màu trắng", .qty = 1200, .uom = "pcs"}},
      {"Giày bảo hộ, 300 đôi", {.text = "300 pairs Giày bảo hộ", .qty = 300, .uom = "pairs"}},
      {"Nước rửa tay, 2.000 lít",
       {.text = "2000 liters Nước rửa tay", .qty = 2000, .uom = "liters"}},
      // Each must end a word.
      {"5 chiếcx", {.text = "5 chiếcx"}},
      {"5 lítre", {.text = "5 lítre"}},
  });
}

// A chain of thousands of numbers, or a number of thousands of groups, is
// one dimension or quantity: the patterns' chains need no engine stack.
TEST(Quantity, NumbersOfAnyLengthAreRead) {
  std::string qty = "x 1";
  while (qty.size() < (std::size_t{8} << 20)) qty += ",000";
  qty += " pcs";
  const NormalizedItem b = normalize(qty);
  ASSERT_TRUE(b.qty.has_value());
  EXPECT_TRUE(std::isinf(*b.qty));
  EXPECT_EQ(b.uom, "pcs");
}

// The digit-led scan against the unanchored patterns' own iteration: the
// same last match, groups and all.
void expect_same_last(std::string_view l) {
  const auto same = [&](const std::optional<Hit>& a, const std::optional<textservices::Match>& b) {
    ASSERT_EQ(a.has_value(), b.has_value()) << "text: " << l;
    if (!a) return;
    for (std::size_t g = 0; g <= 2; ++g) {
      EXPECT_EQ(a->group(g), b->group(g)) << "group " << g << " of text: " << l;
    }
  };
  same(last_english_quantity(l), last_english_quantity_by_pattern(l));
  same(last_vietnamese_quantity(l), last_vietnamese_quantity_by_pattern(l));
}

TEST(Quantity, ScanGivesWhatThePatternGives) {
  const std::string_view cases[] = {
      "2 sets x 100 pcs", "rice 20ft fcl, 2 pallets", "1 20ftfcl", "1,000,000 pcs",
      "7,777,777,777 kg", "3 bóng đèn, 4 bó",         "5 chiếcx",  "1.500 cái áo",
      "5 \u212Ag bolts",  "bolts \u0663 pcs",         "5 boxes.",  "2 sets, 3,5 pcs, 7",
  };
  for (std::string_view l : cases) expect_same_last(l);
}

TEST(Quantity, ScanGivesWhatThePatternGivesOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "7",      " 7",    "12", ",",    ".",     ",000",  ".000",   " ",      ", ",
      "pcs",    "piece", "s",  "box",  "boxes", "es",    "kg",     "20ft",   "fcl",
      " fcl",   "ton",   "x",  "a",    "_",     "\n",    "\u212A", "\u017F", "\u0663",
      "\u00A0", "cái",   "bó", "bóng", "tấn",   "thùng", "lít",    "\u00E9",
  };
  testing_support::for_random_texts(pieces, 16, expect_same_last);
}

// The cues that spare the lexer's walk never say no where the walk finds a
// quantity, in either mode.
void expect_cues_allow(std::string_view lower) {
  for (const bool counts_only : {false, true}) {
    if (query_quantity_found_by_lexer(lower, counts_only)) {
      ASSERT_TRUE(query_quantity_may_be_found(lower, counts_only))
          << "counts only " << counts_only << ", text: " << lower;
    }
  }
}

// They tell most lines without one; these are the corpus's common shapes.
TEST(Quantity, CuesTellLinesWithoutAQueryQuantity) {
  struct Case {
    const char* lower;
    bool counts_only;
    bool may;
  };
  const Case cases[] = {
      {"thép tấm ss400 10mm, 50 tấn", true, false},
      {"white pepper 630 g/l, 5 tons", true, false},
      {"cable tray 300x100mm, 500 m", true, false},
      {"fob ho chi minh", false, false},
      {"thanh toán: l/c 30 ngày", false, false},
      {"pet food dog dry 10kg, 500 bags", true, true},
      {"sơn nước 5 lít, 200 lon", true, true},
      {"eggs, a dozen", true, true},
      {"rice 2 x 20ft fcl", true, true},
      {"rice 3x40hq", true, true},
      {"rice 2 x\u00A040hq", true, true},
      {"1k units", true, true},
      {"bolts 5\u00A0pcs", true, true},
      {"vải 2.000 mét", false, true},
      {"vải 2.000 mét", true, false},
      // Not in the plain canonical form: the lexer decides.
      {"áo 5 ca\u0301i", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(query_quantity_may_be_found(c.lower, c.counts_only), c.may) << c.lower;
    expect_cues_allow(c.lower);
  }
}

// Every unit word of the extended vocabulary, after a number as the lexer
// reads one, glued or not, after thousands written with k.
TEST(Quantity, CuesAllowEveryUnitWord) {
  const phrasekit::Ontology& o = phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
  for (const auto& e : o.unit_map) {
    const std::string key(e.key);
    for (const std::string& text :
         {"item 5 " + key, "5" + key, "2.5k " + key, "1,000\t" + key, "x 12 " + key + " red"}) {
      expect_cues_allow(text);
    }
    // The key is a unit to the lexer, glued (as «12in») or not.
    EXPECT_TRUE(query_quantity_found_by_lexer("5 " + key, false) ||
                query_quantity_found_by_lexer("5" + key, false))
        << key;
  }
}

TEST(Quantity, CuesAllowWhatTheLexerFindsOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "5",      "12",  " ",      ",", ".",       "000",  "k",    "x",  "\u00D7", "pcs",    "kg",
      "cái",    "ca",  "\u0301", "i", "tấn",     "lon",  "chai", "m3", "m",      "ft",     "20",
      "40",     "hq",  "fcl",    "'", "a dozen", "one ", "doz",  "en", "\u00A0", "\u2009", "\u212A",
      "\u0663", "đôi", "\u2033", "t", "-",       "ea",   "box",  "es", "\xC3",   "\n",     "size ",
  };
  testing_support::for_random_texts(pieces, 10, expect_cues_allow);
}

}  // namespace
}  // namespace tenderkit::internal
