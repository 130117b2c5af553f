#include "textservices/text_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace textservices {
namespace {

std::vector<std::string> strings_of(const TextList& list) {
  std::vector<std::string> out;
  for (std::string_view t : list) out.emplace_back(t);
  return out;
}

// Texts come back as they went in, empty ones and long ones included, and
// a cleared list takes new texts.
TEST(TextList, HoldsTextsInOrder) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {""}, {"", "", ""}, {"5mm"}, {"30 x 20 × 10 cm", "", "2.5 mm", std::string(1000, 'x')},
  };
  TextList reused;
  for (const auto& texts : cases) {
    TextList list;
    reused.clear();
    for (const std::string& t : texts) {
      list.push_back(t);
      reused.push_back(t);
    }
    ASSERT_EQ(list.size(), texts.size());
    EXPECT_EQ(list.empty(), texts.empty());
    EXPECT_EQ(strings_of(list), texts);
    EXPECT_EQ(strings_of(reused), texts);
    EXPECT_TRUE(list == texts);
    EXPECT_TRUE(list == reused);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(list[i], texts[i]) << i;
  }
}

// Lists are equal when their texts are, not merely their bytes.
TEST(TextList, EqualityComparesTexts) {
  const TextList ab_c = {"ab", "c"};
  EXPECT_TRUE(ab_c == (TextList{"ab", "c"}));
  EXPECT_FALSE(ab_c == (TextList{"a", "bc"}));
  EXPECT_FALSE(ab_c == (TextList{"abc"}));
  EXPECT_FALSE(ab_c == (TextList{"ab", "c", ""}));
  EXPECT_FALSE(ab_c == (std::vector<std::string>{"a", "bc"}));
  EXPECT_FALSE(ab_c == (std::vector<std::string>{"ab"}));
  TextList x = {"x"}, y = {"ab", "c"};
  x.swap(y);
  EXPECT_TRUE(x == ab_c);
  EXPECT_TRUE(y == (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace textservices
