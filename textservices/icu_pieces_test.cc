#include "textservices/icu_pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace textservices::icu_pieces {
namespace {

using Changes = std::vector<std::vector<std::size_t>>;

Changes changes_of(std::string_view text, std::size_t piece) {
  Changes out;
  std::string lower;
  lower_with_changes(
      text, &lower,
      [&](const LengthChange& c) {
        out.push_back({c.lower_begin, c.lower_length, c.source_begin, c.source_length});
      },
      piece);
  EXPECT_EQ(lower, [&] {
    std::string plain;
    lower_into(text, &plain, piece);
    return plain;
  }());
  return out;
}

bool at_code_point(std::string_view text, std::size_t pos) {
  return pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Texts whose characters look at their neighbours: capital sigmas beside
// letters, case-ignorable marks and apostrophes; combining marks that
// compose with or reorder after what precedes them; Hangul jamo that
// compose; characters whose lower case has another length. A blank or a
// digit stands after every few characters, so that every piece of 16 bytes
// or more has a place to end: cut into such pieces, every operation must
// give exactly what it gives the whole text.
TEST(IcuPieces, PiecesJoinToTheWholeTextsResult) {
  const std::vector<std::string> tricky = {
      "a",      "B",      "\u03A3", "\u03C3", "'",      ".",      ":",      "\u0301",
      "\u0323", "\u00AD", "e",      "A",      "\u1100", "\u1161", "\u11A8", "\u0130",
      "\u1E9E", "\u212A", "\u212B", "\u00E9", "\u0345", "\u0399", "\u2126", "\u00DF",
  };
  const std::vector<std::string> separators = {" ", "7", "\n", "\u00A0"};
  std::mt19937 rng(20261213);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t groups = 1 + rng() % 60;
    for (std::size_t g = 0; g < groups; ++g) {
      const std::size_t run = 1 + rng() % 3;
      for (std::size_t i = 0; i < run; ++i) text += tricky[rng() % tricky.size()];
      text += separators[rng() % separators.size()];
    }
    std::string whole_lower;
    lower_into(text, &whole_lower);
    const std::string whole_upper = upper(text);
    const std::string whole_nfc = nfc(text);
    const bool whole_is_nfc = is_nfc(text);
    const Changes whole_changes = changes_of(text, kMaxPiece);
    for (std::size_t piece : {16, 17, 23, 40, 64}) {
      std::string lower;
      lower_into(text, &lower, piece);
      ASSERT_EQ(lower, whole_lower) << text << " in pieces of " << piece;
      ASSERT_EQ(upper(text, piece), whole_upper) << text << " in pieces of " << piece;
      ASSERT_EQ(nfc(text, piece), whole_nfc) << text << " in pieces of " << piece;
      ASSERT_EQ(is_nfc(text, piece), whole_is_nfc) << text << " in pieces of " << piece;
      ASSERT_EQ(is_nfc(whole_nfc, piece), true) << text << " in pieces of " << piece;
      ASSERT_EQ(changes_of(text, piece), whole_changes) << text << " in pieces of " << piece;
    }
  }
}

// Where a piece ends: after its beginning, within its size, at a code point;
// and the rest when it fits.
TEST(IcuPieces, APieceEndsWithinItsSizeAtACodePoint) {
  const std::vector<std::string> texts = {
      std::string(100, 'a'),
      "\u03A3\u03A3\u03A3\u03A3\u03A3\u03A3\u03A3\u03A3\u03A3\u03A3",
      "e\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301",
      "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
      "ab c\u0301d \u03A3' x",
  };
  for (const std::string& text : texts) {
    for (Cut cut : {Cut::CaseMapping, Cut::Normalization}) {
      for (std::size_t piece : {4, 5, 6, 7, 9}) {
        for (std::size_t begin = 0; begin < text.size();) {
          const std::size_t end = piece_end(text, begin, piece, cut);
          ASSERT_GT(end, begin) << text;
          ASSERT_LE(end, text.size() - begin <= piece ? text.size() : begin + piece) << text;
          ASSERT_TRUE(at_code_point(text, end)) << text << " " << end;
          if (text.size() - begin <= piece) {
            ASSERT_EQ(end, text.size());
          }
          begin = end;
        }
      }
    }
  }
  // A blank makes the place: a case mapping ends the piece next to it, NFC
  // before it (a combining mark after it belongs to it).
  EXPECT_EQ(piece_end("\u03A3\u03A3 \u03A3\u03A3\u03A3", 0, 8, Cut::CaseMapping), 5u);
  EXPECT_EQ(piece_end("\u03A3\u03A3 \u0301\u0301\u0301", 0, 8, Cut::Normalization), 4u);
}

// Texts with no place to end a piece still go through, cut at the last code
// point that fits: each piece of capital sigmas then ends in the final form.
TEST(IcuPieces, TextsWithNoPlaceToCutAreCutAtACodePoint) {
  std::string sigmas;
  for (int i = 0; i < 10; ++i) sigmas += "\u03A3";
  std::string lower;
  lower_into(sigmas, &lower, 8);
  EXPECT_EQ(lower, "\u03C3\u03C3\u03C3\u03C2\u03C3\u03C3\u03C3\u03C2\u03C3\u03C2");
  std::string whole;
  lower_into(sigmas, &whole);
  EXPECT_EQ(whole, "\u03C3\u03C3\u03C3\u03C3\u03C3\u03C3\u03C3\u03C3\u03C3\u03C2");
  // Marks cut apart are reordered within their pieces only: the result is
  // still canonically equivalent to the text.
  const std::string marks = "e\u0301\u0323\u0301\u0323\u0301\u0323";
  EXPECT_NE(nfc(marks, 6), nfc(marks));
  EXPECT_EQ(nfc(nfc(marks, 6)), nfc(marks));
}

}  // namespace
}  // namespace textservices::icu_pieces
