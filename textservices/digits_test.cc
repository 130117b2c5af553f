#include "textservices/digits.h"

#include <gtest/gtest.h>

#include <string>

#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace textservices {
namespace {

// The table against the engine itself, at every code point: a digit the
// table lacks or adds would make a hand scanner read a number the patterns
// do not.
TEST(PatternDigits, AgreeWithTheEngineAtEveryCodePoint) {
  const Regex digit(R"(\A\d\z)");
  std::size_t digits = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = encode_utf8(c);
    const bool engine = digit.test(text);
    ASSERT_EQ(is_pattern_digit(c), engine) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(pattern_digit_length(text, 0), engine ? text.size() : 0)
        << std::hex << static_cast<unsigned>(c);
    digits += engine;
  }
  // Every script's digits come in tens; more than ASCII's must be there.
  EXPECT_GT(digits, 10u);
  EXPECT_EQ(digits % 10, 0u);
}

TEST(PatternDigits, LengthAtAnOffset) {
  const std::string text = "a7\u0663\u00B2\uFF19\U0001D7CE";
  struct Case {
    std::size_t pos;
    std::size_t length;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{4, 0}, Case{6, 3}, Case{9, 4},
                        Case{13, 0}, Case{99, 0}}) {
    EXPECT_EQ(pattern_digit_length(text, c.pos), c.length) << c.pos;
  }
}

}  // namespace
}  // namespace textservices
