#include "tenderkit/src/internal/first_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/byte_class_testing.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

#if BIDSIFT_BYTE_BLOCKS
// Every byte value at every lane of a block, beside every byte value in the
// other lanes, gives the bit that `has()` gives that byte: the SSE2 form of
// the class is the scalar form.
template <class Class>
void expect_block_is_has(const Class& cls, const char* name) {
  for (unsigned filler = 0; filler < 256; ++filler) {
    const bool filler_in = cls.has(static_cast<unsigned char>(filler));
    for (unsigned lane = 0; lane < 16; ++lane) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        std::array<unsigned char, 16> bytes;
        bytes.fill(static_cast<unsigned char>(filler));
        bytes[lane] = static_cast<unsigned char>(byte);
        const unsigned got =
            cls.block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
        unsigned want = filler_in ? 0xFFFFu & ~(1u << lane) : 0u;
        if (cls.has(static_cast<unsigned char>(byte))) want |= 1u << lane;
        ASSERT_EQ(got, want) << name << ": byte " << byte << " at lane " << lane << " among "
                             << filler;
      }
    }
  }
}

TEST(ByteClass, BlockIsHasForEveryByteAtEveryLane) {
  expect_block_is_has(DigitsOrNonAscii(), "DigitsOrNonAscii");
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    expect_block_is_has(LetterOrByte{letter, '\0'}, "LetterOrByte");
  }
  expect_block_is_has(LetterOrByte{'s', '\xC5'}, "LetterOrByte s");
  expect_block_is_has(LetterOrByte{'k', '\xE2'}, "LetterOrByte k");
}

// Every pair of byte values at every lane, the other lanes filled with a
// byte no class admits, gives the bit that `has()` gives the pair.
template <class Class>
void expect_pair_block_is_has(const Class& cls, const char* name) {
  for (unsigned lane = 0; lane < 16; ++lane) {
    for (unsigned c = 0; c < 256; ++c) {
      for (unsigned next = 0; next < 256; ++next) {
        std::array<unsigned char, 17> bytes;
        bytes.fill('x');
        bytes[lane] = static_cast<unsigned char>(c);
        bytes[lane + 1] = static_cast<unsigned char>(next);
        const auto* p = reinterpret_cast<const __m128i*>(bytes.data());
        const unsigned got =
            cls.block(_mm_loadu_si128(p),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + 1)));
        unsigned want = 0;
        for (unsigned i = 0; i < 16; ++i) {
          if (cls.has(bytes[i], bytes[i + 1])) want |= 1u << i;
        }
        ASSERT_EQ(got, want) << name << ": bytes " << c << ", " << next << " at lane " << lane;
      }
    }
  }
}

// Pairs of every shape a word list makes: letters in either case, the
// forms of "k" and "s" beyond ASCII first and second, a lone byte before
// any other, and characters of two and three bytes.
constexpr std::string_view SHAPE_WORDS[] = {"kg", "ask", "ok", "@", "sp", "\u00B7x"};
using ShapePairs = StartPairs<word_start_pairs(SHAPE_WORDS, character_pairs(".)-\u2022"))>;

TEST(ByteClass, PairBlockIsHasForEveryPairAtEveryLane) {
  expect_pair_block_is_has(ShapePairs(), "ShapePairs");
  expect_pair_block_is_has(PriceMarkerPairs(), "PriceMarkerPairs");
  expect_pair_block_is_has(TriggerPairs(), "TriggerPairs");
  for (const bool codes : {false, true}) {
    for (const bool destination : {false, true}) {
      expect_pair_block_is_has(TermPairs{codes, destination}, "TermPairs");
    }
  }
}
#endif

// The pair scan stops where a loop over the bytes would.
TEST(ByteClass, PairScanFindsWhatALoopOverPairsFinds) {
  uint64_t state = 99;
  auto rnd = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  const std::string_view alphabet = "aAtTgGiIpPsSqQ@x \xC5\xBF\x80";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const unsigned length = rnd() % 70;
    for (unsigned i = 0; i < length; ++i) text += alphabet[rnd() % alphabet.size()];
    const std::size_t from = text.empty() ? 0 : rnd() % (text.size() + 1);
    std::vector<std::size_t> want, got;
    for (std::size_t i = from; i < text.size(); ++i) {
      const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (TriggerPairs().has(static_cast<unsigned char>(text[i]), next)) want.push_back(i);
    }
    ByteScan<TriggerPairs> scan(text, from);
    for (std::size_t i = scan.next(); i != ByteScan<TriggerPairs>::npos; i = scan.next()) {
      got.push_back(i);
    }
    ASSERT_EQ(got, want) << text;
  }
}

// Every form that the first character of a word takes under (?i), as text.
std::vector<std::string> first_forms(std::string_view word) {
  const char c = word[0];
  std::vector<std::string> forms = {std::string(1, c)};
  if (c >= 'a' && c <= 'z') forms.emplace_back(1, static_cast<char>(c - ('a' - 'A')));
  if (c == 'k') forms.push_back(textservices::encode_utf8(U'\u212A'));  // KELVIN SIGN
  if (c == 's') forms.push_back(textservices::encode_utf8(U'\u017F'));  // LONG S
  return forms;
}

// The first two bytes of every form of a word: the first character in every
// form it takes under (?i), then the first byte of the second character in
// either letter case (a word of one character: any byte after it).
template <class Class, class Words>
void expect_admits_every_pair(const Class& cls, const Words& words) {
  for (std::string_view w : words) {
    for (const std::string& form : first_forms(w)) {
      const auto c = static_cast<unsigned char>(form[0]);
      std::vector<unsigned char> nexts;
      if (form.size() >= 2) {
        nexts = {static_cast<unsigned char>(form[1])};
      } else if (w.size() >= 2) {
        const auto second = static_cast<unsigned char>(w[1]);
        nexts = {second};
        if (second >= 'a' && second <= 'z') nexts.push_back(second - ('a' - 'A'));
      } else {
        nexts = {0, ' ', '7', 0xC3};
      }
      for (unsigned char next : nexts) EXPECT_TRUE(cls.has(c, next)) << w << " as " << form;
    }
  }
}

// The scalar classes admit every first character (or pair) of their words
// in every letter case, and so (through the tests above) do the blocks.
TEST(FirstBytes, AdmitEveryCaseOfEveryWord) {
  expect_admits_every_pair(PriceMarkerPairs(), PRICE_MARKER_WORDS);
  expect_admits_every_pair(TriggerPairs(), PRICE_MARKER_WORDS);
  expect_admits_every_pair(TriggerPairs(), LABEL_WORDS);
  expect_admits_every_pair(TermPairs(), KEYED_TERM_WORDS);
  expect_admits_every_pair(TermPairs(), DESTINATION_WORDS);
  expect_admits_every_pair(ShapePairs(), SHAPE_WORDS);
  // A second "k" or "s" beyond ASCII, and the characters by their first
  // two bytes.
  EXPECT_TRUE(ShapePairs().has('O', 0xE2));   // «oK» with U+212A
  EXPECT_TRUE(ShapePairs().has('a', 0xC5));   // «aſ»
  EXPECT_TRUE(ShapePairs().has(0xE2, 0x80));  // «•»
  EXPECT_TRUE(ShapePairs().has(')', 0));
  EXPECT_FALSE(ShapePairs().has(0xE2, 0x82));  // «€»
  EXPECT_FALSE(ShapePairs().has(0xC2, 'y'));
  // Every three-capital code.
  for (unsigned c = 'A'; c <= 'Z'; ++c) {
    for (unsigned next = 'A'; next <= 'Z'; ++next) {
      EXPECT_TRUE(TermPairs().has(static_cast<unsigned char>(c), static_cast<unsigned char>(next)));
    }
  }
  // «spec» may begin with U+017F; the pairs stop at no lone first letter.
  EXPECT_TRUE(TriggerPairs().has(0xC5, 0xBF));
  EXPECT_FALSE(TriggerPairs().has('s', 'x'));
  EXPECT_FALSE(PriceMarkerPairs().has('T', 'e'));
  EXPECT_FALSE(TermPairs().has('U', 's'));
  EXPECT_FALSE(TermPairs().has('t', 'e'));
  EXPECT_FALSE((TermPairs{true, false}.has('t', 'o')));
}

TEST(Alternatives, SplitsAtTheTopLevelAndReadsLiteralPrefixes) {
  constexpr std::string_view alternation =
      R"(tons?|20ft\s*fcl|inch(?:es)?\b|delivery\s+(?:time|terms?)|m\b|giá\s+mục)";
  constexpr std::size_t n = count_alternatives(alternation);
  static_assert(n == 6);
  const auto parts = split_alternation<n>(alternation);
  const std::array<std::string_view, n> want_parts = {
      "tons?",  R"(20ft\s*fcl)", R"(inch(?:es)?\b)", R"(delivery\s+(?:time|terms?))",
      R"(m\b)", R"(giá\s+mục)"};
  EXPECT_EQ(parts, want_parts);
  const std::array<std::string_view, n> want_starts = {"ton", "ft", "inch", "delivery", "m", "giá"};
  EXPECT_EQ(prefixes_after_digits<n>(alternation), want_starts);
  constexpr std::size_t bounded = count_bounded<n>(alternation);
  static_assert(bounded == 2);
  const std::array<std::string_view, bounded> want_bounded = {"inch", "m"};
  EXPECT_EQ((bounded_prefixes<n, bounded>(alternation)), want_bounded);
  EXPECT_EQ(literal_prefix("boxes?"), "boxe");
  EXPECT_EQ(literal_prefix(R"(lead[\s-]?time)"), "lead");
  EXPECT_EQ(literal_prefix("@\\s*"), "@");
  EXPECT_THROW(literal_prefix("(?:a|b)"), std::logic_error);
  EXPECT_THROW(literal_prefix("s?"), std::logic_error);
}

}  // namespace
}  // namespace tenderkit::internal
