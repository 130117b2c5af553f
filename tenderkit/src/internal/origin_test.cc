/*
 * Tests the origin step at three levels. It runs take_origin alone on an ItemText, then runs the
 * whole normalize pipeline through expect_normalized. It also checks that the one-pass searches
 * give the same OriginHit as the row-by-row references in origin_testing.h, and that
 * find_vi_origin gives the same match as its pattern. Those checks run on hand-picked lower-case
 * texts and on 20,000 random texts from a fixed seed.
 */
#include "tenderkit/src/internal/origin.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tenderkit/src/internal/normalize_testing.h"
#include "tenderkit/src/internal/origin_testing.h"

namespace tenderkit::internal {
namespace {

using testing_support::expect_normalized;
using testing_support::Want;

// The examples of origin.h.
TEST(Origin, TakesThePhraseOut) {
  // out is the working text after the origin step alone, so "Máy bơm, " keeps the comma that
  // normalize later drops.
  struct Case {
    const char* in;
    const char* out;
    const char* origin;
  };
  const Case cases[] = {
      {"Máy bơm, xuất xứ Đức", "Máy bơm, ", "Germany"},
      {"Máy bơm (Đức, bảo hành 12 tháng)", "Máy bơm (bảo hành 12 tháng)", "Germany"},
      {"Steel pipe, South Korea", "Steel pipe", "South korea"},
  };
  for (const auto& c : cases) {
    ItemText t(c.in);
    NormalizedItem item;
    take_origin(&t, &item);
    EXPECT_EQ(t.text(), c.out) << c.in;
    EXPECT_EQ(item.origin, c.origin) << c.in;
  }
}

// Runs end to end, so other steps also act: "2 cái" becomes qty 2 pcs and moves to the front. For
// "TQ hoặc Đức", đức (row 0) beats tq (row 2) because table order decides, not position. "Xuất xứ:
// Đức" finds nothing because the colon stands where white space must be.
TEST(Normalize, VietnameseMadeInPhrase) {
  expect_normalized({
      {"Máy bơm, xuất xứ Đức", {.text = "Máy bơm", .origin = "Germany"}},
      {"Máy bơm, xuất xứ Pháp", {.text = "Máy bơm", .origin = "Pháp"}},
      // Only the place name is searched, and only for whole words.
      {"Máy đúc, xuất xứ Pháp", {.text = "Máy đúc", .origin = "Pháp"}},
      {"Máy bơm, xuất xứ Đúc", {.text = "Máy bơm", .origin = "Đúc"}},
      {"Máy bơm, xuất xứ hàng Trung Quốc", {.text = "Máy bơm", .origin = "China"}},
      {"Máy bơm xuất xứ Úc", {.text = "Máy bơm", .origin = "Australia"}},
      {"Máy bơm xuất xứ Mỹ, 2 cái",
       {.text = "2 pcs Máy bơm", .qty = 2, .uom = "pcs", .origin = "USA"}},
      {"Máy bơm xuất xứ TQ hoặc Đức", {.text = "Máy bơm", .origin = "Germany"}},  // table order
      {"Máy bơm, xuất xứ vnx", {.text = "Máy bơm", .origin = "Vnx"}},
      // The place name ends with its line.
      {"Máy bơm, xuất xứ Đức\nThanks", {.text = "Máy bơm Thanks", .origin = "Germany"}},
      {"Máy bơm, xuất xứ Pháp\r\nThanh toán: L/C",
       {.text = "Máy bơm Thanh toán: L/C", .origin = "Pháp"}},
      {"Máy bơm, xuất xứ\nĐức", {.text = "Máy bơm", .origin = "Germany"}},
      {"Xuất xứ: Đức", {.text = "Xuất xứ: Đức"}},  // white space must follow the two words
  });
}

// "(Đức, bảo hành" has no closing parenthesis, so only "(Đức," is erased and two spaces remain. In
// "Máy (Úc) (Đức, mới)", row 0 is checked before úc's row, so Germany wins even though (Úc) comes
// first.
TEST(Normalize, VietnameseCountryInParentheses) {
  expect_normalized({
      {"Máy bơm (Đức, bảo hành 12 tháng)",
       {.text = "Máy bơm (bảo hành 12 tháng)", .origin = "Germany"}},
      {"Máy bơm (Đức)", {.text = "Máy bơm", .origin = "Germany"}},
      {"Máy bơm (Đức,)", {.text = "Máy bơm", .origin = "Germany"}},
      {"Máy bơm (Đức, ,)", {.text = "Máy bơm", .origin = "Germany"}},
      {"Máy bơm (Đức, , bảo hành)", {.text = "Máy bơm (bảo hành)", .origin = "Germany"}},
      {"Máy bơm (Đức, bảo hành", {.text = "Máy bơm  bảo hành", .origin = "Germany"}},
      {"Máy bơm (Nhật Bản)", {.text = "Máy bơm", .origin = "Japan"}},
      // Form one of a row is tested before form two, rows in table order.
      {"Máy (Úc) (Đức, mới)", {.text = "Máy (Úc) (mới)", .origin = "Germany"}},
  });
}

// "(China, seamless)" is form 1, "(china". The comma after the name keeps ")" from being erased.
// In "Cups, chinaware, china", the first ", china" runs on into a letter. Only first occurrences
// count, so the later one is never tried. In "china2" a digit ends the name, so it is not a word
// end.
TEST(Normalize, EnglishCountryAfterCommaOrParenthesis) {
  expect_normalized({
      {"Steel pipe (China)", {.text = "Steel pipe", .origin = "China"}},
      {"Steel pipe (china )", {.text = "Steel pipe", .origin = "China"}},
      {"Steel pipe(China )blue", {.text = "Steel pipe blue", .origin = "China"}},
      {"Steel pipe (China, seamless)", {.text = "Steel pipe seamless)", .origin = "China"}},
      {"Steel pipe, South Korea", {.text = "Steel pipe", .origin = "South korea"}},
      {"Steel pipe, Korea", {.text = "Steel pipe", .origin = "Korea"}},
      {"Tea, Sri Lanka, 5 kg", {.text = "5 kg Tea", .qty = 5, .uom = "kg", .origin = "Sri lanka"}},
      {"Cups, chinaware, china", {.text = "Cups chinaware china"}},
      {"Cups, china2", {.text = "Cups china2"}},
      {"Rice (Vietnam), 10 tấn",
       {.text = "10 tonnes Rice", .qty = 10, .uom = "tonnes", .origin = "Vietnam"}},
  });
}

// The one-pass searches for the Vietnamese country in parentheses and the
// English country against testing each row's forms in turn, and the «xuất
// xứ» search against its pattern; `lower` is lower-case, as the step hands
// it over.
void expect_same_hits(std::string_view lower) {
  // OriginHit equality compares the row, the form and the offset together.
  EXPECT_EQ(find_vi_paren_origin(lower), find_vi_paren_origin_by_rows(lower)) << "text: " << lower;
  EXPECT_EQ(find_en_origin(lower), find_en_origin_by_rows(lower)) << "text: " << lower;
  const auto vi = find_vi_origin(lower);
  const auto vi_by_pattern = find_vi_origin_by_pattern(lower);
  // ASSERT returns on failure, so the dereferences below run only when both searches found a
  // match.
  ASSERT_EQ(vi.has_value(), vi_by_pattern.has_value()) << "text: " << lower;
  if (vi) {
    EXPECT_EQ(vi->whole(), vi_by_pattern->whole()) << "text: " << lower;
    EXPECT_EQ(vi->group(1), vi_by_pattern->group(1)) << "text: " << lower;
  }
}

TEST(Origin, OnePassFindsWhatEachRowsSearchFinds) {
  const std::string_view cases[] = {
      "máy (úc) (đức, mới)",
      "máy (đức)",
      "máy (đức",
      "(tq,",
      "(vn)(việt nam,",
      "steel pipe (china)",
      "cups, chinaware, china",
      "tea, sri lanka, 5 kg",
      "x, korea, south korea",
      "(indiana, (india)",
      "a, china2 (china",
      "(thổ nhĩ kỳ)",
      "máy bơm, xuất xứ đức",
      "xuất xứ  việt nam\nthanh toán",
      "xuất xứ: đức, xuất xứ\u00A0\u00A0nhật bản (mới)",
      "xuất xứ 2 nước; xuất xứ ,x; xuất xứ ấn độ.",
      "xuấtxứ đức, xuất xứ\u2003\u00E9",
  };
  for (std::string_view lower : cases) expect_same_hits(lower);
}

TEST(Origin, OnePassFindsWhatEachRowsSearchFindsOnRandomTexts) {
  // The pieces mix keys, near-keys such as chinaware and indiana, the leads, the characters that
  // end a place, digits, newlines and non-ASCII spaces. All are lower-case, as the step hands the
  // text over.
  constexpr std::string_view pieces[] = {
      "(",     ")",           ",",          ", ",   " ",     "đức",       "úc",     "tq",
      "vn",    "việt nam",    "trung quốc", "mỹ",   "china", "chinaware", "india",  "indiana",
      "korea", "south korea", "sri lanka",  "peru", "2",     "a",         "\u00E9", "\n",
      "xuất",  " xứ",         "xứ",         ";",    ":",     ".",         "\u00A0", "\u3000",
  };
  // The seed is fixed, so a failing text recurs on every run. The loop stops at the first failure.
  testing_support::for_random_texts(pieces, 10, expect_same_hits);
}

}  // namespace
}  // namespace tenderkit::internal
