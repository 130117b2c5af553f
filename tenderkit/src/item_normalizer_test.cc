#include "tenderkit/src/item_normalizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/normalize_testing.h"
#include "textservices/unicode.h"

// The steps have their tables beside them (internal/*_test.cc); here are
// the cases that cross steps: the lower-cased copy kept in step with the
// text through every cut, and `capitalize`.
namespace tenderkit {
namespace {

using testing_support::expect_normalized;

// A Greek capital sigma lower-cases by what follows it, so a cut next to it
// changes its lower case: the place name read after the cut shows it.
TEST(Normalize, LowerCaseIsMadeAgainWhereACutChangesASigma) {
  expect_normalized({
      {"M\u00E1y, xu\u1EA5t x\u1EE9 \u0391\u03A35pcs.\u0392",
       {.text = "5 pcs M\u00E1y", .qty = 5, .uom = "pcs", .origin = "\u0391\u03C3\u03B2"}},
      {"M\u00E1y, xu\u1EA5t x\u1EE9 \u0391\u03A35 pcs\u0392",
       {.text = "M\u00E1y 5 pcs\u0392", .origin = "\u0391\u03C2"}},
  });
}

// Spans found in the lower-cased copy are cut from the text as written, also
// where lower-casing changes a character's encoded length.
TEST(Normalize, CutsStayOnCharacterBoundariesWhenLowerCasingChangesLengths) {
  expect_normalized({
      // İ lower-cases to two characters, one byte longer.
      {"\u01305 kg", {.text = "5 kg \u0130", .qty = 5, .uom = "kg"}},
      {"\u0130\u0130\u0130, 5 pcs", {.text = "5 pcs \u0130\u0130\u0130", .qty = 5, .uom = "pcs"}},
      // The quantity phrase is cut only where it begins within the length
      // of the text as written: after seven İ, L's offset of « 7 tons» (21)
      // is past the text's 21 bytes, and the phrase stays.
      {"\u0130\u0130\u0130\u0130\u0130\u0130 7 tons",
       {.text = "7 tons \u0130\u0130\u0130\u0130\u0130\u0130", .qty = 7, .uom = "tons"}},
      {"\u0130\u0130\u0130\u0130\u0130\u0130\u0130 7 tons",
       {.text = "7 tons \u0130\u0130\u0130\u0130\u0130\u0130\u0130 7 tons",
        .qty = 7,
        .uom = "tons"}},
      {"\u0130 (Đức, x)", {.text = "\u0130 (x)", .origin = "Germany"}},
      {"\u0130\u0130 xuất xứ Đức", {.text = "\u0130\u0130", .origin = "Germany"}},
      // The Kelvin sign lower-cases to "k", two bytes shorter, inside the cut.
      {"5 \u212Ag bolts", {.text = "5 kg bolts", .qty = 5, .uom = "kg"}},
      {"Fan 2 \u212AW", {.text = "Fan", .dims = {"2 kw"}}},
      {"\u212A (China)", {.text = "\u212A", .origin = "China"}},
      // The Ohm sign becomes ω and ẞ becomes ß, each one byte shorter.
      {"\u2126\u1E9E\u2126, 5 pcs", {.text = "5 pcs \u2126\u1E9E\u2126", .qty = 5, .uom = "pcs"}},
      {"Resistor 10 \u2126, 5 W", {.text = "Resistor 10 \u2126", .dims = {"5 w"}}},
      {"\u1E9E, china", {.text = "\u1E9E", .origin = "China"}},
      {"\u1E9E (\u0111\u1EE9c)", {.text = "\u1E9E", .origin = "Germany"}},
  });
}

TEST(Capitalize, UpperCasesOnlyTheFirstCharacter) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},      {"pháp", "Pháp"}, {"south korea", "South korea"},
      {"ßx", "SSx"}, {"đức", "Đức"},   {"\u01C6a", "\u01C4a"},
      {"1a", "1a"},
  };
  for (const auto& c : cases) EXPECT_EQ(capitalize(c.in), c.out) << c.in;
  // Every ASCII character first: the full upper-case mapping of it.
  for (char32_t c = 0; c < 0x80; ++c) {
    const std::string in = std::string(1, static_cast<char>(c)) + "\u00E1b";
    EXPECT_EQ(capitalize(in), textservices::upper_char(c) + "\u00E1b") << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace tenderkit

namespace tenderkit {
namespace {

// The extended reading reads an item's units as the query pipeline does and
// names them the same way; the specified reading keeps its own.
TEST(Normalize, TheExtendedReadingReadsUnitsLikeAQuery) {
  struct Case {
    std::string_view item;
    std::string text;
    std::optional<double> qty;
    std::optional<std::string> uom;
  };
  const Case cases[] = {
      {"Olive oil 5L tin, 800 tins", "800 tins Olive oil tin", 800, "tins"},
      {"Shampoo, 44 ml", "44 ml Shampoo", 44, "ml"},
      {"Cable 5 metre", "5 meters Cable", 5, "meters"},
      {"T-shirt, 500 pieces", "500 pcs T-shirt", 500, "pcs"},
      {"Thép 10 tấn", "10 tonne Thép", 10, "tonne"},
      {"Gạo 2.500 kg", "2500 kg Gạo", 2500, "kg"},
      {"Rice 2.500 kg", "2.50 kg Rice", 2.5, "kg"},
      {"Rice, 2 x 20ft FCL", "2 FCL Rice", 2, "FCL"},
      {"Eggs, a dozen", "1 dozens Eggs", 1, "dozens"},
      {"Resistor 10k", "Resistor 10k", std::nullopt, std::nullopt},
      // A count of the query's units wins over a measure of the patterns.
      {"Dầu phuy 209 lít: 4 phuy", "4 drums Dầu phuy 209 lít", 4, "drums"},
      {"Sơn nước lon 5 lít: 5.000 lon", "5000 cans Sơn nước lon 5 lít", 5000, "cans"},
  };
  for (const Case& c : cases) {
    const NormalizedItem n = normalize(c.item, phrasekit::kExtendedReading);
    EXPECT_EQ(n.text, c.text) << c.item;
    EXPECT_EQ(n.qty, c.qty) << c.item;
    EXPECT_EQ(n.uom, c.uom) << c.item;
  }
  // The pack size stays an inline dimension.
  EXPECT_EQ(normalize("Olive oil 5L tin, 800 tins", phrasekit::kExtendedReading).dims,
            textservices::TextList{"5l"});
  EXPECT_EQ(normalize("Olive oil 5L tin, 800 tins").qty, std::nullopt);
  EXPECT_EQ(normalize("T-shirt, 500 pieces").uom, "pieces");
  EXPECT_EQ(normalize("Gạo 2.500 kg").qty, 2.5);
}

}  // namespace
}  // namespace tenderkit
