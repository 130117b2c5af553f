#include "tenderkit/src/internal/dimensions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tenderkit/src/internal/dimensions_testing.h"
#include "tenderkit/src/internal/normalize_testing.h"

namespace tenderkit::internal {
namespace {

using testing_support::expect_normalized;
using testing_support::Want;

TEST(Normalize, TakesDimensionsInTextOrder) {
  expect_normalized({
      {"Motor 5.5kW, 380V, 50Hz", {.text = "Motor", .dims = {"5.5kw", "380v", "50hz"}}},
      {"Box 30 x 20 × 10 cm, red", {.text = "Box red", .dims = {"30 x 20 × 10 cm"}}},
      {"Cable 1,000 m, 2.5 MM", {.text = "Cable", .dims = {"1,000 m", "2.5 mm"}}},
      {"Battery 12V 100Ah", {.text = "Battery", .dims = {"12v", "100ah"}}},
      {"Pipe 2 inches", {.text = "Pipe", .dims = {"2 inches"}}},
      {"Pipe 2 mx", {.text = "Pipe 2 mx"}},  // "m" must end a word
      // A hyphen range whose far end carries the unit is one dimension.
      {"Motor 380-480V", {.text = "Motor", .dims = {"380-480v"}}},
      {"Pipe 12-22mm, PVC", {.text = "Pipe PVC", .dims = {"12-22mm"}}},
      {"Sheet 1,000-2,000 x 3 mm", {.text = "Sheet", .dims = {"1,000-2,000 x 3 mm"}}},
      {"Bolt 1-2-3v", {.text = "Bolt 1-", .dims = {"2-3v"}}},
      {"Code 2024-10 5mm", {.text = "Code 2024-10", .dims = {"5mm"}}},
  });
}

// An inch size written as a fraction before «inch» is one dimension, taken
// before the others; elsewhere a fraction stays in the text.
TEST(Normalize, FractionsBeforeInchAreDimensions) {
  expect_normalized({
      {"Ball valve 1/2 inch", {.text = "Ball valve", .dims = {"1/2 inch"}}},
      {"Pipe 1-1/2 INCHES, 2 inch", {.text = "Pipe", .dims = {"1-1/2 inches", "2 inch"}}},
      {"Pipe 2 inch, 1 1/4inch", {.text = "Pipe", .dims = {"1 1/4inch", "2 inch"}}},
      {"Pipe 3/4\"", {.text = "Pipe 3/4\""}},
      {"Pipe 3/2 inch", {.text = "Pipe 3/", .dims = {"2 inch"}}},
      {"Pipe x1/2 inch", {.text = "Pipe x1/", .dims = {"2 inch"}}},
      {"Pipe 1/2 inchx", {.text = "Pipe 1/2 inchx"}},
      {"\u0130 1/2 inch", {.text = "\u0130", .dims = {"1/2 inch"}}},
  });
}

// After a cut the search goes on from where the text before the cut, joined
// to the text after it, can hold a new match: these cases fail if it goes
// on from the cut itself or from the end of the match.
TEST(Normalize, ACutCanJoinTextIntoANewDimension) {
  expect_normalized({
      // «1,» and «000 mm» make one grouped number once «, 5mm» is cut.
      {"Plate 1, 5mm,000 mm", {.text = "Plate", .dims = {"5mm", "1,000 mm"}}},
      // «5 x» and «4 mm» make one chain of numbers; a chain that reaches
      // further back than any unit word is long.
      {"Tile 5 x, 3cm 4 mm", {.text = "Tile", .dims = {"3cm", "5 x 4 mm"}}},
      {"Box 1x2x3x4x5, 6cm mm", {.text = "Box", .dims = {"6cm", "1x2x3x4x5 mm"}}},
      {"Box 1 x 2 x 3 x 4, 6cm mm", {.text = "Box", .dims = {"6cm", "1 x 2 x 3 x 4 mm"}}},
      // Blanks before the join: a number before them joins a unit or a
      // link after them, a link joins a number; nothing else reaches over.
      {"Bolt 5 , 3v mm", {.text = "Bolt", .dims = {"3v", "5  mm"}}},
      {"Bolt 5 , 3v x 2 mm", {.text = "Bolt", .dims = {"3v", "5  x 2 mm"}}},
      {"Bolt 5 x , 3v 4 mm", {.text = "Bolt", .dims = {"3v", "5 x  4 mm"}}},
      {"Bolt 5 , 3v , 4 mm", {.text = "Bolt 5", .dims = {"3v", "4 mm"}}},
      // «m» ends a word once what followed it is gone.
      {"Bolt 3 m5mm", {.text = "Bolt", .dims = {"5mm", "3 m"}}},
      {"Wire 2x3mm 4kw", {.text = "Wire", .dims = {"2x3mm", "4kw"}}},
      // Characters whose lower case has another length, next to the cuts.
      {"Cable 5mm\u0130 5mm", {.text = "Cable\u0130", .dims = {"5mm", "5mm"}}},
      {"Strap \u212A5mm 3\u212Aw", {.text = "Strap \u212A", .dims = {"5mm", "3kw"}}},
      {"Ohm 10\u2126 5mm, 3v", {.text = "Ohm 10\u2126", .dims = {"5mm", "3v"}}},
      {"\u0130 Plate 1, 5mm,000 mm", {.text = "\u0130 Plate", .dims = {"5mm", "1,000 mm"}}},
  });
}

// Every unit ends a word: a dimension is never cut out of a longer token.
TEST(Normalize, AUnitEndsAWord) {
  expect_normalized({
      {"DC solar cable 6mm2, 100 meters",
       {.text = "100 meters DC solar cable 6mm2", .qty = 100, .uom = "meters"}},
      {"Tube 10cm2", {.text = "Tube 10cm2"}},
      {"Sheet 5m5mmm", {.text = "Sheet 5m5mmm"}},
      {"Bolt 5mmx, 7mm", {.text = "Bolt 5mmx", .dims = {"7mm"}}},
      {"Hose 3ozx 4oz", {.text = "Hose 3ozx", .dims = {"4oz"}}},
  });
}

// The match text is cut where it first occurs, which may be before the
// match: there it was no match only because a letter followed its unit.
TEST(Normalize, ADimensionIsCutWhereItsTextFirstOccurs) {
  expect_normalized({
      {"x 5mx 5m", {.text = "xx", .dims = {"5m", "5m"}}},
      {"Item 5 inchesmm 5 inch", {.text = "Itemesmm", .dims = {"5 inch", "5 inch"}}},
      {"Rope 5mx, 7m.", {.text = "Rope 5mx", .dims = {"7m"}}},
  });
}

TEST(Normalize, ManyDimensionsInOneItem) {
  std::string text = "Sheet";
  std::vector<std::string> dims;
  for (int i = 0; i < 2000; ++i) {
    text += i % 2 == 0 ? " 5mm" : ", 12 kw";
    dims.emplace_back(i % 2 == 0 ? "5mm" : "12 kw");
  }
  EXPECT_EQ(normalize(text), (Want{.text = "Sheet", .dims = dims}.item()));
}

// A chain of thousands of numbers, or a number of thousands of groups, is
// one dimension or quantity: the patterns' chains need no engine stack.
TEST(Dimensions, ChainsOfAnyLengthAreRead) {
  std::string dims = "x ";
  while (dims.size() < (std::size_t{8} << 20)) dims += "1x";
  dims += "1mm";
  const NormalizedItem a = normalize(dims);
  ASSERT_EQ(a.dims.size(), 1u);
  EXPECT_EQ(a.dims[0].size(), dims.size() - 2);
  EXPECT_EQ(a.text, "x");
}

// The step, and its one-pass part from the start, against the loop that
// searches with the pattern again after every cut, each on its own copy.
void expect_same_dims(const std::string& text) {
  ItemText reference_text(text);
  NormalizedItem reference;
  const std::string reference_rest = take_dims_by_pattern(&reference_text, &reference);
  for (auto take : {take_dims, take_dims_one_pass}) {
    ItemText fast_text(text);
    NormalizedItem fast;
    const std::string fast_rest = take(&fast_text, &fast);
    EXPECT_EQ(fast_rest, reference_rest) << "text: " << text;
    EXPECT_EQ(fast.dims, reference.dims) << "text: " << text;
  }
}

// The cases where a cut joins text into a new match, where a copy of the
// match text stands before it, and where lower-casing changes lengths.
TEST(Dimensions, OnePassGivesWhatThePatternLoopGives) {
  const std::string cases[] = {
      "Motor 5.5kW, 380V, 50Hz",
      "Plate 1, 5mm,000 mm",
      "Tile 5 x, 3cm 4 mm",
      "Box 1x2x3x4x5, 6cm mm",
      "Bolt 5 , 3v x 2 mm",
      "Bolt 5 x , 3v 4 mm",
      "Bolt 5 , 3v , 4 mm",
      "Bolt 3 m5mm",
      "x 5mx 5m",
      "Item 5 inchesmm 5 inch",
      "7 7 7 7 7 7 , 5mm, 5mm x 3 m",
      "Cable 5mm\u0130 5mm",
      "Strap \u212A5mm 3\u212Aw",
      "\u0130 Plate 1, 5mm,000 mm",
      "\u0391\u03A3 5mm\u0392 3 m",
      "Motor 380-5mm480v, 5mm",
      "Motor 380-480vx, 380-480v",
      "7x380-480v 1-",
      "Pipe 12-, 5mm22mm",
      "Pipe 12-5mm22mm 5mm",
  };
  for (const std::string& text : cases) expect_same_dims(text);
}

// Dimensions whose texts need one, two and three bytes for their length in
// the one pass's buffer, around each boundary.
TEST(Dimensions, OnePassKeepsLongDimensionsWhole) {
  for (std::size_t length : {126, 127, 128, 129, 16383, 16384, 16385}) {
    // «1x1x…1mm» or «1x1x…10mm», exactly `length` bytes long.
    std::string chain;
    while (chain.size() + 2 < length - 2) chain += "1x";
    chain += length % 2 == 0 ? "10mm" : "1mm";
    ASSERT_EQ(chain.size(), length);
    const std::string text = "Box 5mm, " + chain + ", 3 m, " + chain + " 2kg";
    expect_same_dims(text);
    ItemText item_text(text);
    NormalizedItem item;
    take_dims_one_pass(&item_text, &item);
    EXPECT_EQ(item.dims, (std::vector<std::string>{"5mm", chain, "3 m", chain, "2kg"}));
  }
}

// A long text goes one pass at once: texts on both sides of that length,
// with no dimension but the one at the end, or a few spread out.
TEST(Dimensions, LongTextsGiveWhatThePatternLoopGives) {
  std::string run;
  while (run.size() < 4080) run += ", 7 l\u00EDt ";
  for (std::size_t pad = 0; pad <= 30; ++pad) {
    // Appended rather than "x" + std::string(...), which GCC 12 at -O3
    // wrongly warns about (-Wrestrict).
    std::string head = "x";
    head.append(pad, 'y');
    expect_same_dims(head + run + " 7 l");
    expect_same_dims(head + " 5mm" + run + " 3 m, 2kg " + run + " 7 l");
  }
}

TEST(Dimensions, OnePassGivesWhatThePatternLoopGivesOnRandomTexts) {
  // Whole dimensions and their parts, so that copies of a match text, and
  // texts that a cut joins, come up often.
  constexpr std::string_view pieces[] = {
      " 7m",
      "7m",
      " 7mm",
      "7 x 3",
      " 7\u00A0m",
      "7\u00A0mm",
      " x ",
      "\u00D7",
      "m",
      "mm",
      " inch",
      "inches",
      "es",
      ",",
      ", ",
      " ",
      "1,",
      "000 mm",
      "7",
      ".5",
      "kw",
      "\u00E9",
      "a",
      "_",
      "\n",
      "(",
      ")",
      "\u212A",
      "\u0130",
      "\u03A3",
      "\u0663",
      "\u00A0",
      " \u0663mm",
      "\u0663 x \u0663",
      ",\u0663\u0663\u0663",
      "\u0663\u00A0cm",
      "\u00B2",
      "-",
      "7-",
      "-7mm",
      "380-480v",
  };
  testing_support::for_random_texts(pieces, 24, expect_same_dims);
}

TEST(InlineSpecAt, HandMatcherGivesWhatThePatternGives) {
  const std::string_view cases[] = {
      "5.5kw",
      "30 x 20 \u00D7 10 cm",
      "1,000 m",
      "2.5 mm",
      "12v 100ah",
      "2 inches",
      "2 inchesx",
      "2 inch",
      "2 mx",
      ", 7 mm",
      "1x2x3x4x5 mm",
      "5 x mm",
      "5 x 4 x mm",
      "1,000,000 mm",
      "1,000,0000 mm",
      "1.000.000,5 kg",
      "7 \u212Aw",
      "7 p\u017Fi",
      "7\u00A0x\u00A03 m",
      "7 mm\u00E9",
      "7 mm\u2013",
      "7 khz",
      "7 kva.",
      "7 mhz_",
      "3 x 1.5x2mm",
      "7 \u0663 mm",
      "7 x \u0663 mm",
      "7 mm\u4E00",
      "7x",
      "x7m",
      "380-480v",
      "12-22mm",
      "1,000-2,000 mm x 3 m",
      "5-",
      "5-x 3 mm",
      "5 -3 mm",
      "1-2-3v",
      "7-\u0663 mm",
  };
  for (std::string_view text : cases) {
    std::size_t unsure = 0;
    testing_support::expect_hand_agrees(text, dimension_at, dimension_at_by_pattern, &unsure);
    // Only a digit beyond ASCII, or a letter of another script after a
    // unit, is left to the pattern here.
    if (text.find("\u0663") == std::string_view::npos &&
        text.find("\u4E00") == std::string_view::npos) {
      EXPECT_EQ(unsure, 0u) << text;
    }
  }
}

TEST(InlineSpecAt, HandMatcherGivesWhatThePatternGivesOnRandomTexts) {
  constexpr std::string_view pieces[] = {
      "7",      " 7",     "12",     ",",      ".",      ",000",   ".000",   " ",      ", ",
      "x",      "X",      " x ",    "mm",     "m",      "cm",     "inch",   "es",     "kw",
      "kva",    "hz",     "k",      "\u212A", "s",      "\u017F", "psi",    "a",      "_",
      "\n",     "1.5",    "\u00D7", "MM",     "\u00E9", "é",      "\u00A0", "\u2013", "v",
      "\u0663", "\u4E00", "\u0301", "ah",     "-",      "7-",
  };
  std::size_t unsure = 0;
  testing_support::for_random_texts(pieces, 14, [&](const std::string& text) {
    testing_support::expect_hand_agrees(text, dimension_at, dimension_at_by_pattern, &unsure);
  });
  EXPECT_GT(unsure, 0u);  // the pieces beyond the Latin script reach the pattern
}

}  // namespace
}  // namespace tenderkit::internal
