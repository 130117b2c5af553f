/*
 * Checks table_hints three ways: against fixed cases, against plain searches on random texts, and,
 * where BIDSIFT_BYTE_BLOCKS is set, by comparing the sixteen-byte pair classifier with its
 * byte-by-byte form. The quantity flag is compared with may_name_quantity from table_header.h. The
 * bare flag is compared with plain_bare, which looks for each separator as a substring. The random
 * texts join pieces at varying offsets, so pairs can straddle block edges and the end of the text.
 */
#include "tenderkit/src/internal/table_hints.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/table_header.h"

namespace tenderkit::internal {
namespace {

// The separators of a table without a header, found the plain way.
bool plain_bare(std::string_view text) {
  // Only the whole «…» (E2 80 A6) counts here, although the pair scan flags the lead E2 80 of any
  // such character; the generated texts check that table_hints drops the others.
  for (std::string_view s : {"\t", "|", "\xE2\x80\xA6", "  ", ".."}) {
    if (text.find(s) != std::string_view::npos) return true;
  }
  return false;
}

TEST(TableHints, ReadTheWordsAndSeparatorsOfTables) {
  struct Case {
    std::string_view text;
    TableHints want;
  };
  const Case cases[] = {
      {"Please quote 500 shirts, navy.", {false, false}},
      {"Item, Qty", {true, false}},
      {"Description; Q'ty", {true, false}},
      {"Mô tả, Số lượng", {true, false}},
      {"TÊN HÀNG, SỐ LƯỢNG", {true, false}},
      {"Tên hàng, SL", {true, false}},
      {"SLR camera, Sleeve", {false, false}},  // «SL» inside a word
      {"Cap\t5", {false, true}},
      {"Cap | 5", {false, true}},
      {"Cap \xE2\x80\xA6 5 pcs", {false, true}},
      {"Cap \xE2\x80\x99s 5 pcs", {false, false}},  // another E2 80 character
      {"Cap  5 pcs", {false, true}},
      {"Cap .. 5 pcs", {false, true}},
      {"Quantity  Item", {true, true}},
  };
  // The streamed text names the failing case in the report.
  for (const Case& c : cases) EXPECT_EQ(table_hints(c.text), c.want) << c.text;
}

// Texts built from the pieces the hints look for, at every offset against
// the sixteen-byte blocks and the end of the text.
TEST(TableHints, AgreeWithThePlainSearchesOnGeneratedTexts) {
  constexpr std::array<std::string_view, 24> kPieces{"Qty",
                                                     "q'ty",
                                                     "Q\xE2\x80\x99TY",
                                                     "quantity",
                                                     "quote",
                                                     "SL",
                                                     "Sl",
                                                     "SLx",
                                                     "xSL",
                                                     "S",
                                                     "q",
                                                     "l\xC6\xB0\xE1\xBB\xA3ng",
                                                     "L\xC6\xAF\xE1\xBB\xA2NG",
                                                     "\xC6\xB0",
                                                     "\t",
                                                     "|",
                                                     "\xE2\x80\xA6",
                                                     "\xE2\x80",
                                                     " ",
                                                     ".",
                                                     "a",
                                                     "xyzw",
                                                     "\n",
                                                     "7"};
  // A fixed seed makes a failure repeat with the same texts.
  std::mt19937 rng(20240611);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    // From 0 to 23 pieces; zero pieces tests the empty text too.
    const int pieces = static_cast<int>(rng() % 24);
    // Partial pieces combine across joins: "q" then "\xE2\x80\xA6" forms the «q»-before-E2 pair,
    // which the scan flags while the quantity answer must still follow may_name_quantity.
    for (int k = 0; k < pieces; ++k) text += kPieces[rng() % kPieces.size()];
    const TableHints got = table_hints(text);
    // ASSERT stops at the first mismatch, so one failing text is reported instead of thousands.
    ASSERT_EQ(got.quantity, may_name_quantity(text)) << text;
    ASSERT_EQ(got.bare, plain_bare(text)) << text;
  }
}

#if BIDSIFT_BYTE_BLOCKS
TEST(TableHints, PairBlockIsHasForEveryPairAtEveryLane) {
  const TableHintPairs cls;
  for (unsigned lane = 0; lane < 16; ++lane) {
    for (unsigned c = 0; c < 256; ++c) {
      for (unsigned next = 0; next < 256; ++next) {
        // Seventeen bytes, so the load at data() + 1 gives lane 15 its next byte; the filler 'x'
        // starts no pair.
        std::array<unsigned char, 17> bytes;
        bytes.fill('x');
        bytes[lane] = static_cast<unsigned char>(c);
        bytes[lane + 1] = static_cast<unsigned char>(next);
        // 16 lanes times 256 times 256 gives 1,048,576 block calls.
        const unsigned got =
            cls.block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + 1)));
        // Bit i stands for lane i, built from has on the same seventeen bytes.
        unsigned want = 0;
        for (unsigned i = 0; i < 16; ++i) {
          if (cls.has(bytes[i], bytes[i + 1])) want |= 1u << i;
        }
        ASSERT_EQ(got, want) << c << ", " << next << " at lane " << lane;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace tenderkit::internal
