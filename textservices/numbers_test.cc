/*
 * Checks the number readers in numbers.h against fixed expectations and against the general
 * conversion in numbers_testing.h. read_decimal, format_fixed and format_count get direct cases.
 * read_number is checked against the values buyers mean, then compared bit for bit with
 * read_number_by_conversion on chosen edges and on 200000 random texts. fraction_length is checked
 * on inch sizes and on ranges that must not read as fractions.
 */
#include "textservices/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "textservices/numbers_testing.h"

namespace textservices {
namespace {

// Out-of-range results take a separate branch: 400 nines have a non-zero whole part and read as
// infinity, while a fraction of 400 zeros and a one has the whole part "0" and reads as 0.0.
TEST(ReadDecimal, AsciiDigitsWithOnePoint) {
  EXPECT_EQ(read_decimal("1250"), 1250.0);
  EXPECT_EQ(read_decimal("1.5"), 1.5);
  EXPECT_EQ(read_decimal("0.1"), 0.1);
  EXPECT_EQ(read_decimal("007"), 7.0);
  EXPECT_FALSE(read_decimal("").has_value());
  EXPECT_FALSE(read_decimal("1.2.3").has_value());
  EXPECT_FALSE(read_decimal("-1").has_value());
  EXPECT_FALSE(read_decimal("1e5").has_value());
  EXPECT_FALSE(read_decimal("\u0661").has_value());
  EXPECT_FALSE(read_decimal("1.").has_value());
  EXPECT_TRUE(std::isinf(*read_decimal(std::string(400, '9'))));
  EXPECT_EQ(*read_decimal("0." + std::string(400, '0') + "1"), 0.0);
}

// The exact binary value is rounded, so 1.25 and 0.125, which are exact ties, go to the even
// digit: "1.2" and "0.12".
TEST(FormatFixed, RoundsTheExactValueHalfToEven) {
  EXPECT_EQ(format_fixed(1.25, 1), "1.2");
  EXPECT_EQ(format_fixed(2.37, 1), "2.4");
  EXPECT_EQ(format_fixed(0.125, 2), "0.12");
  EXPECT_EQ(format_fixed(2.5, 2), "2.50");
  EXPECT_EQ(format_fixed(1e21, 1), "1000000000000000000000.0");
}

// Values at or above 2^64, infinity included, saturate at the largest unsigned 64-bit value.
TEST(FormatCount, SaturatesAtTheUnsigned64BitRange) {
  EXPECT_EQ(format_count(3.0), "3");
  EXPECT_EQ(format_count(INFINITY), "18446744073709551615");
  EXPECT_EQ(format_count(1e30), "18446744073709551615");
  EXPECT_EQ(format_count(0.0), "0");
}

}  // namespace
}  // namespace textservices

namespace textservices {
namespace {

// A value of nullopt means the reading is expected to fail.
struct NumberCase {
  const char* text;
  DotGroups dots;
  std::optional<double> value;
};

// "1,2345" has one comma with four digits after it, so the comma groups thousands: 12345. Under
// Thousands, "1.5000" has four digits after its dot, not three, so the dot stays decimal: 1.5.
TEST(ReadNumber, SeparatorsReadAsBuyersMeanThem) {
  const NumberCase cases[] = {
      {"1,000,000", DotGroups::Decimal, 1000000},
      {"1.000.000", DotGroups::Decimal, 1000000},
      {"12,500,000", DotGroups::Decimal, 12500000},
      {"1,250.50", DotGroups::Decimal, 1250.5},
      {"1.250,50", DotGroups::Decimal, 1250.5},
      {"2,500,000.75", DotGroups::Decimal, 2500000.75},
      {"1.000.000,5", DotGroups::Decimal, 1000000.5},
      {"1,5", DotGroups::Decimal, 1.5},
      {"2,25", DotGroups::Decimal, 2.25},
      {"2,000", DotGroups::Decimal, 2000},
      {"1,2345", DotGroups::Decimal, 12345},
      {"1.5", DotGroups::Decimal, 1.5},
      {"50.000", DotGroups::Decimal, 50},
      {"50.000", DotGroups::Thousands, 50000},
      {"1.200", DotGroups::Thousands, 1200},
      {"2.5", DotGroups::Thousands, 2.5},
      {"1.5000", DotGroups::Thousands, 1.5},
      {"7", DotGroups::Decimal, 7},
      {"\u0663", DotGroups::Decimal, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_number(c.text, c.dots), c.value) << c.text;
  }
}

// The shortcut gives the conversion's value bit for bit, also where it
// hands over to the conversion (many digits, many decimals, a mantissa
// past 2^53) and where the text reads as nothing.
TEST(ReadNumber, ShortcutAgreesWithTheConversion) {
  // The edges reach each place where the shortcut hands over. 9007199254740992 is 2^53 and still
  // divides directly, but one more goes to the conversion. 19 digits still build a mantissa, while
  // 20 go to the conversion at once.
  const char* const edges[] = {"",
                               ",",
                               ".",
                               "5.",
                               ".5",
                               ",5",
                               "1.,5",
                               "1,,5",
                               "0.000",
                               "0,00",
                               "9007199254740992",
                               "9007199254740993",
                               "9007199254740993.5",
                               "1234567890123456789",
                               "12345678901234567890",
                               "0.1234567890123456789012",
                               "0.12345678901234567890123",
                               "99999999999999999999.9",
                               "1,234,567.891",
                               "3.14159265358979323846",
                               "1x2",
                               "12\u0663",
                               "1.2.3",
                               "1,2,3.4,5",
                               "4.8",
                               "2.9",
                               "6.5",
                               "50.000",
                               "1.000"};
  for (const char* text : edges) {
    for (DotGroups dots : {DotGroups::Decimal, DotGroups::Thousands}) {
      const auto fast = read_number(text, dots);
      const auto converted = read_number_by_conversion(text, dots);
      ASSERT_EQ(fast.has_value(), converted.has_value()) << text;
      if (fast) {
        // EXPECT_EQ holds 0.0 and -0.0 equal, so the sign is compared apart, as for "0.000".
        EXPECT_EQ(std::signbit(*fast), std::signbit(*converted)) << text;
      }
      EXPECT_EQ(fast, converted) << text;
    }
  }
  std::mt19937 rng(7);
  // Forty of the 45 symbols are digits, so most texts are long digit runs with a few separators;
  // an "x" makes both readers give nothing.
  const std::string alphabet = "0123456789012345678901234567890123456789.,.,x";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    // Lengths up to 24 pass the 15-digit inline path and the 19-digit limit of read_any_number.
    const int length = 1 + static_cast<int>(rng() % 24);
    for (int k = 0; k < length; ++k) text += alphabet[rng() % alphabet.size()];
    for (DotGroups dots : {DotGroups::Decimal, DotGroups::Thousands}) {
      ASSERT_EQ(read_number(text, dots), read_number_by_conversion(text, dots)) << text;
    }
  }
}

TEST(FractionLength, InchSizesAreFractionsRangesAreNot) {
  struct Case {
    std::string_view rest;
    std::size_t length;
  };
  // "01/2" has no "-" or space after its whole run, so it reads as the bare fraction 1/2 of length
  // 4. In "1-3/2", 3/2 fails, and the bare reading from the start meets "-" instead of "/".
  const Case cases[] = {
      {"1/2 inch", 3},
      {"3/4\"", 3},
      {"15/16", 5},
      {"63/64", 5},
      {"1-1/2\"", 5},
      {"1 1/4 inch", 5},
      {"12-3/8", 6},
      {"01/2", 4},
      // Not smaller than the denominator, or another denominator: a range.
      {"100/200 pcs", 0},
      {"2/2", 0},
      {"3/2", 0},
      {"1/3", 0},
      {"1/128", 0},
      {"1/24", 0},
      {"1/", 0},
      {"/2", 0},
      // A whole part of three digits, or two spaces: the number stands alone.
      {"100 1/2", 0},
      {"1  1/2", 0},
      // A whole part before a range still leaves the fraction unread.
      {"1-3/2", 0},
      {"1 x 1/2", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fraction_length(c.rest), c.length) << c.rest;
}

}  // namespace
}  // namespace textservices
