/*
 * Tests the description step in three ways: the examples of description.h, a random-text check
 * that item_text always equals compose over the bare description, and runs of the whole normalizer
 * (expect_normalized) that check kept thousands commas and the rendered quantity.
 */
#include "tenderkit/src/internal/description.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tenderkit/src/internal/normalize_testing.h"

namespace tenderkit::internal {
namespace {

using testing_support::expect_normalized;
using testing_support::Want;

// The examples of description.h.
TEST(Description, JoinsThePiecesAndPutsTheQuantityInFront) {
  EXPECT_EQ(item_text(std::nullopt, std::nullopt, "Cable, , red:"), "Cable red");
  EXPECT_EQ(item_text(std::nullopt, std::nullopt, "Bamboo chopsticks, 1,000,000 pairs"),
            "Bamboo chopsticks 1,000,000 pairs");
  EXPECT_EQ(item_text(2.5, "kg", "Rice"), "2.50 kg Rice");
  EXPECT_EQ(compose(2.5, "kg", "Rice"), "2.50 kg Rice");
  EXPECT_EQ(compose(3, std::nullopt, "Rice"), "3 Rice");
  // Nothing trims the space that follows the unit, so it stays even when the description is empty.
  EXPECT_EQ(compose(3, "pcs", ""), "3 pcs ");
  EXPECT_EQ(compose(std::nullopt, "pcs", "Rice"), "Rice");
}

// The item text written in one piece is the quantity composed with the
// description alone; the trim at the end stops at the description's start.
TEST(Description, ItemTextIsTheComposedDescription) {
  // The rest trims to "::" and then to nothing, but the final trim starts at the description's
  // start, so the space that append_quantity wrote after "pcs" stays.
  EXPECT_EQ(item_text(3, "pcs", " :: \u00A0"), "3 pcs ");
  // Every piece is empty, so nothing is written after the quantity.
  EXPECT_EQ(item_text(3, std::nullopt, ", ,"), "3 ");
  constexpr std::string_view pieces[] = {"Cable", ",",      ", ",  " ", ":",
                                         "1,000", "\u00A0", "red", "\n"};
  const std::optional<std::string> units[] = {std::nullopt, "pcs"};
  const std::optional<double> quantities[] = {std::nullopt, 2.5, 3};
  // Each random text is checked with all six pairs of quantity and unit, so the one-pass write and
  // its end trim never reach into the quantity prefix.
  testing_support::for_random_texts(pieces, 10, [&](const std::string& rest) {
    for (const auto& qty : quantities) {
      for (const auto& uom : units) {
        ASSERT_EQ(item_text(qty, uom, rest),
                  compose(qty, uom, item_text(std::nullopt, std::nullopt, rest)))
            << rest;
      }
    }
  });
}

// Only a comma with a digit before it and exactly three digits after it survives: "38,40" has two
// digits after, "1,2345" has four, and in "Box,100" the comma follows a letter.
TEST(Normalize, DescriptionKeepsCommasThatGroupThousands) {
  expect_normalized({
      {"Bamboo chopsticks, 1,000,000 pairs", {.text = "Bamboo chopsticks 1,000,000 pairs"}},
      {"Hand sanitizer, 5,000 bottles, 2,500,000.75 grams",
       {.text = "Hand sanitizer 5,000 bottles 2,500,000.75 grams"}},
      // Every other comma still splits: sizes, decimal commas, longer runs.
      {"Shoes, size 38,40", {.text = "Shoes size 38 40"}},
      {"Pump 1,5 HP, 1,2345 coils", {.text = "Pump 1 5 HP 1 2345 coils"}},
      {"Box,100 units,,", {.text = "Box 100 units"}},
  });
}

// 2.125 and 2.375 are exact in binary, so ties go to the even last digit, giving 2.12 and 2.38.
// 0.004 is not whole, so it shows 0.00. 1e23 is whole and saturates at the largest 64-bit unsigned
// count.
TEST(Normalize, RendersTheQuantity) {
  expect_normalized({
      {"3 pcs", {.text = "3 pcs ", .qty = 3, .uom = "pcs"}},
      {"2.5 kg", {.text = "2.50 kg ", .qty = 2.5, .uom = "kg"}},
      {"2.125 kg", {.text = "2.12 kg ", .qty = 2.125, .uom = "kg"}},  // tie to even
      {"2.375 kg", {.text = "2.38 kg ", .qty = 2.375, .uom = "kg"}},
      {"0.004 kg", {.text = "0.00 kg ", .qty = 0.004, .uom = "kg"}},
      {"99999999999999999999999 pcs",
       {.text = "18446744073709551615 pcs ", .qty = 1e23, .uom = "pcs"}},  // saturates
  });
}

}  // namespace
}  // namespace tenderkit::internal
