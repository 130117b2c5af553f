#include "tenderkit/src/internal/scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/byte_class_testing.h"
#include "tenderkit/src/internal/gap_text.h"
#include "textservices/numbers.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::Match;
using textservices::Regex;
using textservices::Span;

std::string utf8(char32_t c) { return textservices::encode_utf8(c); }

// The first position at or after `from` where `word` (whose first byte is
// an ASCII lower-case letter) stands under (?i), or npos: the candidates
// that a byte scan finds, each tried with caseless_word_end.
std::size_t find_caseless(std::string_view text, std::string_view word, std::size_t from = 0) {
  // The first letter in either case, and the lead byte of the one character
  // beyond ASCII that matches it under (?i), if any.
  const char wide = word[0] == 'k' ? '\xE2' : word[0] == 's' ? '\xC5' : '\0';
  ByteScan<LetterOrByte> scan(text, from, LetterOrByte{word[0], wide});
  for (std::size_t i = scan.next(); i != npos; i = scan.next()) {
    if (caseless_word_end(text, i, word) != npos) return i;
  }
  return npos;
}

// Every Unicode scalar value, in order.
std::vector<char32_t> all_scalars() {
  std::vector<char32_t> out;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c < 0xD800 || c > 0xDFFF) out.push_back(c);
  }
  return out;
}

TEST(ScanClasses, SpaceIsExactlyThePatternsWhiteSpace) {
  const Regex space(R"(^\s$)");
  for (char32_t c : all_scalars()) {
    ASSERT_EQ(textservices::is_white_space(c), space.test(utf8(c)))
        << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(ScanClasses, CaselessLetterIsThePatternsCaseFolding) {
  // One pass over every character with a pattern for any letter; the few
  // characters it accepts are then tried against each letter's own pattern.
  const Regex any_letter("^(?i)[a-z]$");
  std::deque<Regex> letters;  // Regex does not move
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    letters.emplace_back(std::string("^(?i)") + letter + "$");
  }
  for (char32_t c : all_scalars()) {
    const std::string s = utf8(c);
    const bool some_letter = any_letter.test(s);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      const bool folds = some_letter && letters[static_cast<std::size_t>(letter - 'a')].test(s);
      ASSERT_EQ(caseless_letter_at(s, 0, letter) == s.size(), folds)
          << letter << " " << std::hex << static_cast<uint32_t>(c);
    }
  }
}

TEST(ScanText, CaselessWordsAndTrimming) {
  struct Case {
    std::string_view text, word;
    std::size_t found;
  };
  const Case cases[] = {
      {"Net TARGET 5", "target", 4},
      {"tar get target", "target", 8},
      {"\u212Ag", "kg", 0},         // Kelvin sign
      {"pc\u017F spec", "pcs", 0},  // long s
      {"Spe", "spec", npos},
      {"xxSPEC", "spec", 2},
      {"", "qty", npos},
  };
  for (const auto& c : cases) EXPECT_EQ(find_caseless(c.text, c.word), c.found) << c.text;
  EXPECT_EQ(caseless_word_end("Net TARGET 5", 4, "target"), 10u);
  EXPECT_EQ(caseless_word_end("\u212Ag", 0, "kg"), 4u);
  EXPECT_EQ(caseless_word_end("giá", 0, "gi"), 2u);

  // Trimming, as the stages use it: every White_Space character at either end.
  const std::pair<std::string_view, std::string_view> trims[] = {{"", ""},
                                                                 {" ", ""},
                                                                 {"\u00A0a b\n", "a b"},
                                                                 {"\u3000\u2028x\u205F", "x"},
                                                                 {"ab", "ab"},
                                                                 {" a ", "a"},
                                                                 {"\u1680", ""},
                                                                 {"\u0085x\u0085", "x"},
                                                                 {"\u200Bx", "\u200Bx"}};
  for (const auto& [text, trimmed] : trims) EXPECT_EQ(textservices::trim(text), trimmed) << text;
}

TEST(ScanText, BackOverSpacesAndLastOccurrence) {
  EXPECT_EQ(back_over_spaces("a \u00A0 b", 5, 0), 1u);
  EXPECT_EQ(back_over_spaces("a \u00A0 b", 5, 2), 2u);
  EXPECT_EQ(back_over_spaces("a \u00A0 b", 5, 3), 4u);  // never into a character
  EXPECT_EQ(back_over_spaces("ab", 2, 0), 2u);
  EXPECT_EQ(last_occurrence("5 pcs, 5 pcs", "5 pcs", 0), 7u);
  EXPECT_EQ(last_occurrence("5 pcs, 5 pcs", "5 pcs", 8), npos);
  EXPECT_EQ(last_occurrence("abc", "abcd", 0), npos);
  std::string lower;
  EXPECT_TRUE(latin_lower("ABC xyz [@`Z]", &lower));
  EXPECT_EQ(lower, "abc xyz [@`z]");
  EXPECT_TRUE(latin_lower("Đ ABCDEFGHIJKLMNOP", &lower));
  EXPECT_EQ(lower, "đ abcdefghijklmnop");
}

// The last occurrence as a loop down from the end finds it, on texts full of
// overlapping and near copies.
TEST(ScanText, LastOccurrenceIsWhatALoopDownFinds) {
  uint64_t state = 4242;
  auto rnd = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  const std::string_view alphabet = "aab 5";
  for (int round = 0; round < 20000; ++round) {
    std::string text, needle;
    for (unsigned i = rnd() % 80; i > 0; --i) text += alphabet[rnd() % alphabet.size()];
    for (unsigned i = 1 + rnd() % 4; i > 0; --i) needle += alphabet[rnd() % alphabet.size()];
    const std::size_t lo = rnd() % (text.size() + 2);
    std::size_t want = npos;
    for (std::size_t q = text.size() + 1; q-- > lo;) {
      if (q + needle.size() <= text.size() && text.compare(q, needle.size(), needle) == 0) {
        want = q;
        break;
      }
    }
    ASSERT_EQ(last_occurrence(text, needle, lo), want) << text << " | " << needle << " | " << lo;
  }
}

// Every offset of every class byte, as a byte-at-a-time loop finds them.
template <class Class>
std::vector<std::size_t> naive(std::string_view text, std::size_t from, Class cls) {
  std::vector<std::size_t> out;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (cls.has(static_cast<unsigned char>(text[i]))) out.push_back(i);
  }
  return out;
}

template <class Class>
std::vector<std::size_t> scanned(std::string_view text, std::size_t from, Class cls) {
  std::vector<std::size_t> out;
  ByteScan<Class> scan(text, from, cls);
  for (std::size_t i = scan.next(); i != npos; i = scan.next()) out.push_back(i);
  return out;
}

// The eight-bytes-at-a-time lower-casing against a byte loop, every ASCII
// byte value at every offset of the block, and a character beyond ASCII
// that it does not know anywhere in the text.
TEST(ScanText, LatinLowerOfAsciiIsWhatAByteLoopGives) {
  uint64_t state = 777;
  auto rnd = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const unsigned length = rnd() % 40;
    for (unsigned i = 0; i < length; ++i) text += static_cast<char>(rnd() % 128);
    std::string want = text;
    for (char& c : want) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    std::string got;
    EXPECT_TRUE(latin_lower(text, &got));
    EXPECT_EQ(got, want);
    text.insert(rnd() % (text.size() + 1), "\u0130");
    EXPECT_FALSE(latin_lower(text, &got)) << text;
  }
}

// Every character that the Latin lower-casing accepts lower-cases as the
// full mapping has it, to a form of its own length; the Vietnamese letters
// are all accepted, and texts of them lower-case as a whole.
TEST(ScanText, LatinLowerIsTheFullMapping) {
  std::string got;
  for (char32_t c = 0x80; c < 0x3000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string s = textservices::encode_utf8(c);
    if (!latin_lower(s, &got)) continue;
    ASSERT_EQ(got, textservices::to_lower(s)) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(got.size(), s.size()) << std::hex << static_cast<unsigned>(c);
  }
  const std::string_view vietnamese =
      "AĂÂBCDĐEÊGHIKLMNOÔƠPQRSTUƯVXY ÀÁẢÃẠẰẮẲẴẶẦẤẨẪẬÈÉẺẼẸỀẾỂỄỆÌÍỈĨỊÒÓỎÕỌỒỐỔỖỘỜỚỞỠỢ"
      "ÙÚỦŨỤỪỨỬỮỰỲÝỶỸỴ \u2022\u2013\u00A0\u0301";
  ASSERT_TRUE(latin_lower(vietnamese, &got));
  EXPECT_EQ(got, textservices::to_lower(vietnamese));
  for (std::string_view other : {"\u0130", "\u212A", "\u03A3", "\u0100", "\u1E9E", "\u4E00"}) {
    EXPECT_FALSE(latin_lower(other, &got)) << other;
  }
  uint64_t state = 99;
  const std::string_view pieces[] = {"A", "z", " ",      "Đ", "ư",     "Ỹ",
                                     "ỹ", "É", "\u00D7", "1", "\u2022"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int k = static_cast<int>(state % 30); k >= 0; --k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text += pieces[(state >> 33) % std::size(pieces)];
    }
    ASSERT_TRUE(latin_lower(text, &got)) << text;
    ASSERT_EQ(got, textservices::to_lower(text)) << text;
  }
}

// The inline trim is the text services' trim, ASCII and other white space
// mixed at both ends.
TEST(ScanText, TrimSpacesIsTheTrim) {
  uint64_t state = 31337;
  const std::string_view pieces[] = {" ", "\t", "\n", "\u00A0", "\u3000", "a", "\u00E9", ","};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int k = static_cast<int>(state % 9); k >= 0; --k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text += pieces[(state >> 33) % std::size(pieces)];
    }
    ASSERT_EQ(trim_spaces(text), textservices::trim(text)) << text;
  }
}

// A Hit made from a pattern's match reads the same whole match and groups
// 1 and 2 (absent ones stay absent); groups past 2 read as absent.
TEST(Hit, ReadsTheMatchItWasMadeFrom) {
  const Regex pattern(R"((\d+)\s*(kg|pcs)?(x)?)");
  const std::string_view texts[] = {"bolts 25 kg", "7", "3pcsx", "none"};
  for (std::string_view text : texts) {
    const std::optional<Match> m = pattern.find(text);
    if (!m) continue;
    const Hit hit(*m);
    for (std::size_t g = 0; g <= 2; ++g) {
      EXPECT_EQ(hit.group(g), m->group(g)) << "group " << g << " of " << text;
      EXPECT_EQ(hit.has(g), m->has(g)) << "group " << g << " of " << text;
      EXPECT_EQ(hit.str(text, g), m->str(text, g)) << "group " << g << " of " << text;
    }
    EXPECT_EQ(hit.whole(), m->whole()) << text;
    EXPECT_FALSE(hit.has(3)) << text;
    EXPECT_EQ(hit.str(text, 3), "") << text;
  }
  const Hit made({2, 9}, {2, 4});
  EXPECT_EQ(made.str("a 12 pcs.", 1), "12");
  EXPECT_FALSE(made.has(2));
}

TEST(ByteScan, FindsWhatAByteLoopFinds) {
  uint64_t state = 12345;
  auto rnd = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  const std::string_view alphabet = "aAtT09gG@xyz \x80\xC5\xFF";
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const unsigned length = rnd() % 70;
    for (unsigned i = 0; i < length; ++i) text += alphabet[rnd() % alphabet.size()];
    const std::size_t from = text.empty() ? 0 : rnd() % (text.size() + 1);
    EXPECT_EQ(scanned(text, from, DigitsOrNonAscii()), naive(text, from, DigitsOrNonAscii()))
        << text;
    EXPECT_EQ(scanned(text, from, LetterOrByte{'t', '@'}),
              naive(text, from, LetterOrByte{'t', '@'}))
        << text;
    EXPECT_EQ(scanned(text, from, TwoBytes{'x', '\x80'}), naive(text, from, TwoBytes{'x', '\x80'}))
        << text;
    EXPECT_EQ(scanned(text, from, OneByte{'\xC5'}), naive(text, from, OneByte{'\xC5'})) << text;
  }
  // skip_to drops the offsets before it, in the current block and beyond.
  ByteScan<DigitsOrNonAscii> scan("0123456789abcdefgh012345", 0);
  EXPECT_EQ(scan.next(), 0u);
  scan.skip_to(5);
  EXPECT_EQ(scan.next(), 5u);
  scan.skip_to(20);
  EXPECT_EQ(scan.next(), 20u);
}

TEST(GapText, EditsLikeAString) {
  GapText t("ab123cd");
  std::string model = "ab123cd";
  struct Step {
    std::size_t point, erase_at, erase_n;
  };
  const Step steps[] = {{0, 2, 3}, {4, 0, 1}, {1, 2, 1}, {0, 0, 0}, {2, 1, 1}};
  for (const auto& s : steps) {
    t.move_point(s.point);
    EXPECT_EQ(std::string(t.before()) + std::string(t.after()), model);
    EXPECT_EQ(t.after(), std::string_view(model).substr(s.point));
    t.erase(s.erase_at, s.erase_n);
    model.erase(s.erase_at, s.erase_n);
    EXPECT_EQ(t.str(), model);
    EXPECT_EQ(t.point(), s.erase_at);
    EXPECT_EQ(t.size(), model.size());
  }
  EXPECT_EQ(std::move(t).take(), model);
}

// A small pattern of the digit-led kind, anchored and not.
#define TEST_SPEC R"((?i),?\s*(\d+(?:[.,]\d+)?(?:\s*[x×]\s*\d+)*)\s*(?:mm|k?g\b))"
constinit textservices::LazyRegex TEST_SPEC_AT{R"(\G(?:)" TEST_SPEC R"())"};

bool test_unit_may_start(std::string_view text, std::size_t pos) {
  return caseless_word_end(text, pos, "mm") != npos || caseless_word_end(text, pos, "kg") != npos ||
         caseless_word_end(text, pos, "g") != npos;
}

// Random texts of `pieces`: from every offset, find_digit_led gives the
// match that the unanchored pattern's search gives.
void expect_unanchored_search(const char* pattern, const DigitLed& led,
                              std::span<const std::string_view> pieces, unsigned max_pieces) {
  const Regex unanchored(pattern);
  uint64_t state = 99;
  auto rnd = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const unsigned count = rnd() % max_pieces;
    for (unsigned i = 0; i < count; ++i) text += pieces[rnd() % pieces.size()];
    for (std::size_t from = 0; from <= text.size(); ++from) {
      if (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) continue;
      std::optional<Match> want = unanchored.find(text, from);
      std::optional<Hit> got = find_digit_led(led, text, from);
      ASSERT_EQ(got.has_value(), want.has_value()) << text << " from " << from;
      if (want) {
        ASSERT_EQ(got->whole(), want->whole()) << text << " from " << from;
        ASSERT_EQ(got->group(1), want->group(1)) << text << " from " << from;
      }
    }
  }
}

TEST(FindDigitLed, GivesTheUnanchoredSearchFromEveryOffset) {
  const DigitLed led{&TEST_SPEC_AT, true, test_unit_may_start};
  const std::string_view pieces[] = {"5",      "12",     "0",      ",",      ".",  " ",
                                     "x",      "\u00D7", "m",      "mm",     "k",  "g",
                                     "\u212A", "a",      "\u00A0", "\u0665", ", ", "_"};
  expect_unanchored_search(TEST_SPEC, led, pieces, 14);
}

// The same with the number pattern of the system, over long runs of
// thousands groups and chains, where failed attempts let the search skip
// the inner groups and links of a run.
#define NUMBER_SPEC                                                                 \
  R"((?i),?\s*()" BIDSIFT_NUMBER_PATTERN R"((?:\s*[xX×]\s*)" BIDSIFT_NUMBER_PATTERN \
  R"()*+)\s*(?:mm|k?g\b))"
#define NUMBER_QTY R"((?i),?\s*()" BIDSIFT_NUMBER_PATTERN R"()\s*(?:mm|k?g\b))"
constinit textservices::LazyRegex NUMBER_SPEC_AT{R"(\G(?:)" NUMBER_SPEC R"())"};
constinit textservices::LazyRegex NUMBER_QTY_AT{R"(\G(?:)" NUMBER_QTY R"())"};

TEST(FindDigitLed, SkipsInnerGroupsAndLinksOfLongRuns) {
  const std::string_view pieces[] = {",777", ",777", ".777", ".777", "7",  "12", ",",
                                     ".",    " ",    "x",    " x ",  "mm", "g",  "\u0665",
                                     "a",    ",5",   ".5",   "7x",   "7x"};
  expect_unanchored_search(NUMBER_SPEC, DigitLed{&NUMBER_SPEC_AT, true, test_unit_may_start},
                           pieces, 24);
  expect_unanchored_search(NUMBER_QTY, DigitLed{&NUMBER_QTY_AT, false, test_unit_may_start}, pieces,
                           24);
}

// The same runs in digits of other scripts, alone and mixed with ASCII ones:
// the skips read any digit the pattern's \d reads, and nothing else (a
// superscript two is numeric but no decimal digit).
TEST(FindDigitLed, SkipsRunsInDigitsOfOtherScripts) {
  const std::string_view pieces[] = {",٣٣٣", ",٣٣٣", ".٣٣٣", ",7٣７", "٣",  "７", "7",
                                     ",",    ".",    " ",    " x ",   "٣x", "x",  "×",
                                     "mm",   "g",    "²",    ",²²²",  "a",  ",٥"};
  expect_unanchored_search(NUMBER_SPEC, DigitLed{&NUMBER_SPEC_AT, true, test_unit_may_start},
                           pieces, 24);
  expect_unanchored_search(NUMBER_QTY, DigitLed{&NUMBER_QTY_AT, false, test_unit_may_start}, pieces,
                           24);
}

TEST(FindDigitLed, StopsAtTheLimitAndSkipsRunsWithoutAUnit) {
  const DigitLed led{&TEST_SPEC_AT, true, test_unit_may_start};
  struct Case {
    std::string_view text;
    std::size_t from, limit;
    Span want;  // absent for no match
  };
  const Case cases[] = {
      {"a 5mm", 0, npos, {1, 5}},
      {"a 5mm", 0, 1, {}},  // the match would begin at the limit
      {"a 5mm", 0, 2, {1, 5}},
      {"a 5mm", 2, npos, {2, 5}},  // white space before `from` is not taken
      {"111111 2 kg", 0, npos, {6, 11}},
      {"1,2,3,4 5", 0, npos, {}},  // no unit after the run
      {"5 x 3mm", 0, npos, {0, 7}},
      {"x5,5 g", 0, npos, {1, 6}},
  };
  for (const auto& c : cases) {
    std::optional<Hit> m = find_digit_led(led, c.text, c.from, c.limit);
    ASSERT_EQ(m.has_value(), c.want.present()) << c.text;
    if (m) {
      EXPECT_EQ(m->whole(), c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace tenderkit::internal
