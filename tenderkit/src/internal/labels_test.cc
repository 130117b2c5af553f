/*
 * Checks the item normalizer's label stage from several sides: strip_labels on the header's
 * examples and its price-marker flag, drop_empty_parens on an ItemText whose lower-cased copy must
 * still be the full lower case afterwards, and whole normalization through expect_normalized. The
 * rest compares the fast path with the patterns alone. strip_labels must give the same text as
 * strip_labels_by_patterns. Wherever find_price_by_pattern finds a phrase, may_hold_price must be
 * set, and find_price started at price_from must find the same span. These run on listed edge
 * cases and on random texts joined from short pieces.
 */
#include "tenderkit/src/internal/labels.h"
#include "tenderkit/src/internal/labels_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tenderkit/src/internal/normalize_testing.h"
#include "tenderkit/src/internal/price.h"
#include "tenderkit/src/internal/price_testing.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using testing_support::expect_normalized;
using testing_support::Want;

// The examples of labels.h.
TEST(Labels, LeaveTheWorkingText) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Product: **Cotton T-shirt**, white, 500 pcs.", "Cotton T-shirt, white, 500 pcs"},
      {"Valve spec: DN50, PN16", "Valve, DN50, PN16"},
      {"Bolts, qty: TBD", "Bolts"},
      {"  *Cap*..  ", "Cap"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_labels(c.in).text, c.out) << c.in;
}

// The price step is skipped only where no marker can stand.
TEST(Labels, TellWhetherAPriceMarkerMayStand) {
  struct Case {
    const char* in;
    bool may_hold_price;
  };
  // Without a marker's byte pair, as in "Cap, 5 pcs, red" or the empty text, the flag is false and
  // the price step is skipped.
  const Case cases[] = {
      {"Cap target 3 USD", true},    {"Cap TARGET: 3", true},    {"Cap @ 2", true},
      {"Gạo, Giá mục tiêu 5", true}, {"Cap, 5 pcs, red", false}, {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strip_labels(c.in).may_hold_price, c.may_hold_price) << c.in;
}

TEST(Labels, EmptyParenthesesGo) {
  struct Case {
    const char* in;
    const char* out;
  };
  // In "Pipe (x) (" the pattern runs but matches nothing: "(x)" holds a letter, and the last "("
  // has no ")", so the text stays as it is.
  const Case cases[] = {
      {"Cable, (), red:", "Cable, , red:"},
      {"Pipe ( : ) ( , ), steel", "Pipe  , steel"},
      {"Pipe (x) (", "Pipe (x) ("},
  };
  for (const auto& c : cases) {
    ItemText t(c.in);
    drop_empty_parens(&t);
    EXPECT_EQ(t.text(), c.out) << c.in;
    // The removal goes through remove_source_spans, so this checks that the copy still follows the
    // text.
    EXPECT_EQ(t.lower(), textservices::to_lower(c.out)) << c.in;
  }
}

TEST(Normalize, CleansFormattingAndLabels) {
  expect_normalized({
      {"", {}},
      {" \n\t\u00A0", {}},
      {"Product: **Cotton T-shirt**, white, 500 pcs.",
       {.text = "500 pcs Cotton T-shirt white", .qty = 500, .uom = "pcs"}},
      {"*Cap* and ***Hat***", {.text = "Cap and Hat"}},
      {"Cap * red", {.text = "Cap * red"}},  // a lone asterisk stays
      {"Cap...", {.text = "Cap"}},
      {"  PRODUCT :  Cap", {.text = "Cap"}},
      {"Cap product: x", {.text = "Cap product: x"}},  // the label counts only at the start
      {"Valve spec: DN50, PN16", {.text = "Valve DN50 PN16"}},
      {"Valve,SPEC : DN50", {.text = "Valve DN50"}},
      {"Bolts, qty: TBD", {.text = "Bolts"}},
      {"Bolts, Qty: n/a pcs, zinc", {.text = "Bolts zinc"}},
      {"Cable, (), red:", {.text = "Cable red"}},
      {"Pipe ( : ) ( , ), steel", {.text = "Pipe steel"}},
      {"Items::", {.text = "Items"}},
      {"Cap, 200 pcs\nPayment terms: T/T",
       {.text = "200 pcs Cap\nPayment terms: T/T", .qty = 200, .uom = "pcs"}},
  });
}

// The byte scans that skip a pattern only skip it where it finds nothing,
// and admit the price step wherever the price pattern finds a phrase.
void expect_same_labels(const std::string& text) {
  const Labelled fast = strip_labels(text);
  EXPECT_EQ(fast.text, strip_labels_by_patterns(text)) << "text: " << text;
  const auto plain = find_price_by_pattern(fast.text);
  if (plain) {
    // A phrase the pattern finds must never be lost because the scan skipped the price step; the
    // check below relies on the flag being set.
    ASSERT_TRUE(fast.may_hold_price) << "text: " << text;
  }
  // The price step, looking from where the scan saw the first marker,
  // finds the pattern's phrase.
  if (fast.may_hold_price) {
    // Starting at price_from must not skip past the pattern's first phrase.
    const auto from_marker = find_price(fast.text, fast.price_from);
    ASSERT_EQ(from_marker.has_value(), plain.has_value()) << "text: " << text;
    if (plain) {
      EXPECT_EQ(from_marker->whole(), plain->whole()) << "text: " << text;
    }
  }
}

TEST(Labels, ScansSkipOnlyWhatThePatternsWouldNotFind) {
  // The star cases probe unbold against the pattern: "a****b**c" opens on the last three of four
  // stars, "****" has no body, and "*a" has no closing star.
  const std::string cases[] = {
      "Product: **Cotton T-shirt**, white, 500 pcs.",
      "  PRODUCT :  Cap",
      "Valve,SPEC : DN50",
      "Bolts, Qty: n/a pcs, zinc",
      "\u017Fpec: x",
      "Cap @ 2",
      "Gạo, Giá mục tiêu 5",
      "*a",
      "Cap * red *",
      "a****b**c",
      "**a****b**",
      "****",
      "x **a",
      "*a*b*c*",
      "***a*****",
  };
  for (const std::string& text : cases) expect_same_labels(text);
}

TEST(Labels, ScansSkipOnlyWhatThePatternsWouldNotFindOnRandomTexts) {
  // The pieces include parts of the words ("t", "ta", "Gi", "pec") and the long s, so random joins
  // test where the pair scan starts and stops.
  constexpr std::string_view pieces[] = {
      "product", "PRODUCT", "spec", "SPEC",   "\u017F", "pec", "qty", "QTY",       "tbd",
      "n/a",     "na",      "nil",  ":",      " ",      ",",   "*",   "**",        "***",
      ".",       "x",       "pcs",  "target", "@",      "giá", "Giá", " mục tiêu", "7",
      "\u00A0",  "\n",      "t",    "g",      "s",      "q",   "ta",  "Gi",        "(",
  };
  testing_support::for_random_texts(pieces, 14, expect_same_labels);
}

}  // namespace
}  // namespace tenderkit::internal
