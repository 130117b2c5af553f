#include "textservices/number_scan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "textservices/numbers.h"
#include "textservices/numbers_testing.h"
#include "textservices/unicode.h"

namespace textservices {
namespace {

TEST(NumberLength, GroupedAndDecimalNumbers) {
  struct Case {
    std::string_view rest;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"2,000 pcs", 5},     {"1,5 kg", 3},      {"1.000.000 đ", 9},
      {"1,250.50", 8},      {"1.250,50", 8},    {"12,500,000", 10},
      {"1,000,0000", 5},  // a run of groups followed by a digit falls back
      {"1.000.000,", 9},    {"1,000,000.", 9},  {"1,000,000,5", 5},
      {"1.5kg", 3},         {"10k", 2},         {"3xl", 1},
      {"1,2345", 6},        {"50.000", 6},      {"2.", 1},
      {"x1", std::nullopt}, {"", std::nullopt}, {",5", std::nullopt},
      {"1,000.", 5},        {"1.000,", 5},      {"7", 1},
      {"١٢ pcs", 4},  // Arabic-Indic digits are digits too
      {"12٣", 4},           {"1,٣٣٣,000", 12},  {"đ1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_length(c.rest), c.expected) << "rest: " << c.rest;
    EXPECT_EQ(number_length_by_pattern(c.rest), c.expected) << "rest: " << c.rest;
  }
}

// Every text of up to six symbols drawn from digits, both separators, a
// letter, a space and two digits of other scripts.
TEST(NumberLength, AgreesWithThePatternOnEveryShortText) {
  const std::vector<std::string> symbols = {"0", "7", ",", ".", "x", " ", "٣", "５"};
  std::vector<std::string> texts = {""};
  std::size_t numbers = 0;
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> longer;
    longer.reserve(texts.size() * symbols.size());
    for (const std::string& t : texts) {
      for (const std::string& s : symbols) longer.push_back(t + s);
    }
    texts = std::move(longer);
    for (const std::string& t : texts) {
      const std::optional<std::size_t> expected = number_length_by_pattern(t);
      ASSERT_EQ(number_length(t), expected) << "text: " << t;
      numbers += expected.has_value();
    }
  }
  EXPECT_GT(numbers, 50000u);
}

// Longer texts: random runs of digits and separators.
TEST(NumberLength, AgreesWithThePatternOnLongRandomTexts) {
  const std::string symbols = "0123456789,.,.,. x";
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, symbols.size() - 1);
  std::uniform_int_distribution<int> size(1, 24);
  for (int i = 0; i < 50000; ++i) {
    std::string t(1, static_cast<char>('1' + i % 9));
    for (int n = size(rng); n > 0; --n) t += symbols[pick(rng)];
    ASSERT_EQ(number_length(t), number_length_by_pattern(t)) << "text: " << t;
  }
}

// With a memo, numbers read at every offset of one text, in text order and
// in reverse, agree with the pattern: runs of groups of both kinds, runs
// that end whole, in a partial group, before a decimal part or before a
// character beyond ASCII.
TEST(NumberLength, WithAMemoAgreesWithThePatternAtEveryOffset) {
  const std::vector<std::string> pieces = {",000", ".000", ",12",  ".5",    "7", " ",   "x",
                                           "٣",    "é",    ",٣٣٣", ".7٣５", "²", ",²²²"};
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> runs(0, 3);
  for (int i = 0; i < 3000; ++i) {
    std::string t = "1";
    for (int n = 0; n < 12; ++n) {
      const std::string& p = pieces[pick(rng)];
      for (int k = runs(rng); k >= 0; --k) t += p;
    }
    std::vector<std::size_t> offsets;
    for (std::size_t pos = 0; pos < t.size(); pos += char_length_at(t, pos)) {
      offsets.push_back(pos);
    }
    for (bool reverse : {false, true}) {
      NumberMemo memo;
      for (std::size_t k = 0; k < offsets.size(); ++k) {
        const std::string_view rest =
            std::string_view(t).substr(offsets[reverse ? offsets.size() - 1 - k : k]);
        ASSERT_EQ(number_length(rest, &memo), number_length_by_pattern(rest))
            << "text: " << t << " at «" << rest << "»";
      }
    }
  }
}

// Long runs of groups, in ASCII digits or others, that end before a digit
// beyond ASCII or in other ways, read at every offset with one memo.
TEST(NumberLength, WithAMemoLongRunsBeforeOtherDigitsAgreeWithThePattern) {
  const std::string endings[] = {"٣",   "٣٣",  "٣,5", ",٣",       ",7٣",   ",77٣", ",777٣", ".٣",
                                 ".5٣", "٣.5", "٣ x", ",77٣,777", ".777٣", "é٣",   " ٣"};
  for (const char* sep : {",", "."}) {
    for (const std::string& ending : endings) {
      for (const std::string group : {"777", "٣٣٣", "7٣５"}) {
        for (int groups : {3, 4, 7}) {
          std::string t = "12";
          for (int g = 0; g < groups; ++g) t += std::string(sep) + group;
          t += ending;
          for (bool reverse : {false, true}) {
            NumberMemo memo;
            for (std::size_t k = 0; k < t.size(); ++k) {
              const std::size_t pos = reverse ? t.size() - 1 - k : k;
              if ((static_cast<unsigned char>(t[pos]) & 0xC0) == 0x80) continue;
              const std::string_view rest = std::string_view(t).substr(pos);
              ASSERT_EQ(number_length(rest, &memo), number_length_by_pattern(rest))
                  << "text: " << t << " at «" << rest << "»";
            }
          }
        }
      }
    }
  }
}

// The readings of the number pattern, in the engine's order: each_number_end
// with a continuation that refuses every end lists them all.
TEST(NumberEnds, ComeInTheEnginesOrder) {
  struct Case {
    std::string_view text;
    std::vector<std::size_t> ends;
  };
  const Case cases[] = {
      {"1,250.50", {8, 7, 5, 4, 3, 1}},
      {"1.250,5", {7, 5, 4, 3, 1}},
      {"1,000,000x", {9, 5, 4, 3, 1}},  // the groups, then the last form
      {"1,000,000.", {9, 5, 4, 3, 1}},
      {"1,000,0000", {5, 4, 3, 1}},
      {"12.5", {4, 2, 1}},
      {"7", {1}},
      {"x7", {}},
      // Digits beyond ASCII are given back a character at a time.
      {"1\u0663", {3, 1}},
      {"1.5\u0663", {5, 3, 1}},
      {"\u0663,\u0663\u0663\u0663,\u0663\u0663\u0663", {16, 9, 7, 5, 2}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> ends;
    const bool stopped = each_number_end(
        NumberScanner(c.text),
        [&](std::size_t end) {
          ends.push_back(end);
          return false;
        },
        false);
    EXPECT_FALSE(stopped) << c.text;
    EXPECT_EQ(ends, c.ends) << c.text;
  }
}

// The first end after which a condition holds is the end of the pattern
// followed by that condition as a look-ahead, for conditions that several
// ends meet: so the ends come in the engine's order on every text.
TEST(NumberEnds, FirstEndMeetingAConditionIsThePatternsMatch) {
  struct Condition {
    const char* look_ahead;
    bool (*holds)(std::string_view after);
  };
  const Condition conditions[] = {
      {"(?=\\d)", [](std::string_view a) { return pattern_digit_length(a, 0) != 0; }},
      {"(?=[.,])", [](std::string_view a) { return a.starts_with('.') || a.starts_with(','); }},
      {"(?=[0-4])", [](std::string_view a) { return !a.empty() && a[0] >= '0' && a[0] <= '4'; }},
      {"(?=\\s*x)",
       [](std::string_view a) {
         return a.find_first_not_of(' ') < a.size() && a[a.find_first_not_of(' ')] == 'x';
       }},
  };
  const std::vector<std::string> symbols = {"0", "5", "9", ",", ".", "x", " ", "\u0663", "\uFF15"};
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, symbols.size() - 1);
  for (const Condition& c : conditions) {
    const Regex pattern(std::string("^(" BIDSIFT_NUMBER_PATTERN ")") + c.look_ahead);
    for (int i = 0; i < 20000; ++i) {
      std::string t = "1";
      for (int n = static_cast<int>(rng() % 14); n > 0; --n) t += symbols[pick(rng)];
      std::optional<std::size_t> first;
      each_number_end(
          NumberScanner(t),
          [&](std::size_t end) {
            if (!c.holds(std::string_view(t).substr(end))) return false;
            first = end;
            return true;
          },
          false);
      const std::optional<Match> m = pattern.find(t);
      ASSERT_EQ(first, m ? std::optional<std::size_t>(m->whole().end) : std::nullopt)
          << c.look_ahead << " on «" << t << "»";
    }
  }
}

TEST(NumberLength, AgreesWithThePatternOverTheCorpus) {
  std::size_t numbers = 0;
  for (const char* name : {"queries.txt", "rfqs.txt"}) {
    std::ifstream in(std::string(BIDSIFT_CORPUS_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in.good()) << name;
    for (std::string line; std::getline(in, line);) {
      for (std::size_t pos = 0; pos < line.size(); pos += char_length_at(line, pos)) {
        const std::string_view rest = std::string_view(line).substr(pos);
        const std::optional<std::size_t> expected = number_length_by_pattern(rest);
        EXPECT_EQ(number_length(rest), expected) << "at «" << rest << "»";
        numbers += expected.has_value();
      }
    }
  }
  EXPECT_GT(numbers, 1000u);
}

}  // namespace
}  // namespace textservices
