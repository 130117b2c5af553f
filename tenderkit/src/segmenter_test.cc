/*
 * Checks the segmenter against fixed documents and expected item lists in the specified and the
 * extended reading, and checks holds_quantity. Each fast path is also compared with the regular
 * expression it stands in for, on fixed and on randomly assembled texts: detects_rfq's scan
 * against RE_DETECT, and marker_at against marker_pattern_at. The random texts come from a fixed
 * xorshift seed, so a failing text is the same on every run.
 */
#include "tenderkit/src/segmenter.h"
#include "tenderkit/src/segmenter_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tenderkit {
namespace {

// One document and the exact item list segment(document) must return; `name` is printed when they
// differ.
struct SegmentCase {
  const char* name;
  const char* document;
  std::vector<std::string> items;
};

// EXPECT rather than ASSERT, so every case in the list runs and each failing one is reported by
// its name.
void expect_segments(const std::vector<SegmentCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(segment(c.document), c.items) << c.name;
  }
}

// In "1.\n   2. Polo" the white space after the first marker runs over the line break and the
// indentation, so "2." no longer stands at a line start and stays in the item text. In "numbered
// lines win over bullets" only numbered markers cut, and the bullet lines before "3." are dropped
// as preamble.
TEST(SegmentMarkers, ItemsRunFromOneMarkerToTheNext) {
  expect_segments({
      {"header comment example",
       "Please quote:\n1. Polo shirt, red\n2) Cap",
       {"Polo shirt, red", "Cap"}},
      {"closing lines stay in the last item",
       "Please quote:\n1. Polo shirt, red\n2) T-shirt 300 pcs\nPayment terms: T/T",
       {"Polo shirt, red", "T-shirt 300 pcs\nPayment terms: T/T"}},
      {"continuation lines keep their break and indentation",
       "1. Polo shirt\n   red, size L\n2. Cap",
       {"Polo shirt\n   red, size L", "Cap"}},
      {"an empty item is dropped; the marker takes the line break", "1.\n2. Polo", {"Polo"}},
      {"the first marker swallows the indentation of the next line", "1.\n   2. Polo", {"2. Polo"}},
      {"numbered lines win over bullets", "- Polo shirt\n- Cap\n3. Socks", {"Socks"}},
      {"bullets stay inside numbered items", "1. Kit\n- bolt\n- nut", {"Kit\n- bolt\n- nut"}},
      {"indented marker after blank lines", "Intro\n\n  1) Polo\n\n  2) Cap\n\n", {"Polo", "Cap"}},
      {"all four bullet characters", "- a\n\u2022 b\n* c\n\u00B7 d", {"a", "b", "c", "d"}},
      {"a marker with a line break after it", "1.\nPolo shirt", {"Polo shirt"}},
      {"crlf line ends are trimmed off the items", "1. Polo\r\n2. Cap\r\n", {"Polo", "Cap"}},
      {"crlf inside an item stays", "1. Polo\r\nred\r\n2. Cap", {"Polo\r\nred", "Cap"}},
  });
}

TEST(SegmentMarkers, WhatIsNotAMarker) {
  // No marker at all, and no product line: line mode reads the whole text
  // as one request.
  expect_segments({
      {"a decimal number is not a numbered marker",
       "1.5 kg rice\nthanks",
       {"1.5 kg rice", "thanks"}},
      {"a number without a point or parenthesis", "12 Polo", {"12 Polo"}},
      {"a bullet needs white space after it", "\u2022Polo", {"\u2022Polo"}},
      {"a marker must stand at a line start", "see item 1. Polo", {"see item 1. Polo"}},
  });
}

// A one-line document gives itself back whether or not its line counts as a product line: as the
// one item, or as the lone whole request. Those cases only show that nothing is split or dropped.
// Once a footer line is seen, no later line becomes an item, so "Socks 3 pcs" after "Incotermsxyz"
// is lost.
TEST(SegmentLines, PreambleItemsThenFooter) {
  expect_segments({
      {"footer switch stays on",
       "Dear supplier,\nWe need:\nPolo shirt 500 pcs\nT-shirt red\nPayment terms: 30% "
       "deposit\nThanks",
       {"Polo shirt 500 pcs", "T-shirt red"}},
      {"a footer before every product line ends the items first",
       "Lead time: 30 days\nPolo shirt 500 pcs",
       {}},
      {"unit glued to a digit is no whole word: the text is one request", "Rice 5kg", {"Rice 5kg"}},
      {"unit as a whole word", "Rice 5 kg", {"Rice 5 kg"}},
      {"leading digit", "5kg rice", {"5kg rice"}},
      {"box alone is not a unit word: the text is one request", "Gift box", {"Gift box"}},
      {"boxes is", "Gift boxes", {"Gift boxes"}},
      {"unit words in any case", "Steel PALLETS", {"Steel PALLETS"}},
      {"no word boundary after a footer keyword",
       "Cap 5 pcs\nIncotermsxyz\nSocks 3 pcs",
       {"Cap 5 pcs"}},
      {"Payment without term is no footer",
       "Cap 5 pcs\nPayment: T/T",
       {"Cap 5 pcs", "Payment: T/T"}},
      {"footer keyword spellings", "Cap 5 pcs\nlead-time 3 weeks", {"Cap 5 pcs"}},
      {"port of discharge", "Cap 5 pcs\nPort  of\tdischarge: Hamburg", {"Cap 5 pcs"}},
      {"shipping terms", "Cap 5 pcs\nSHIPPING TERMS: FOB", {"Cap 5 pcs"}},
      {"blank and white-space lines are skipped",
       "Hello\n \n\t\nCap 5 pcs\n\n  Socks  \n",
       {"Cap 5 pcs", "Socks"}},
      {"crlf line ends give items without the carriage return",
       "Hello\r\nCap 5 pcs\r\nSocks\r\n",
       {"Cap 5 pcs", "Socks"}},
      {"lone carriage returns do not end lines here (parse_rfq turns them into line feeds)",
       "Hello\rCap 5 pcs\rSocks",
       {"Hello\rCap 5 pcs\rSocks"}},
      {"empty document", "", {}},
      {"no markers and no product lines: one request", "Hello\nWorld", {"Hello\nWorld"}},
      {"a request without product lines ends at the footer",
       "Need 500 chairs, target 12 USD\nPlease reply soon\n\nPayment terms: T/T\nThanks",
       {"Need 500 chairs, target 12 USD\nPlease reply soon"}},
      {"a footer first leaves no request", "Payment terms: T/T\nNeed chairs", {}},
  });
}

}  // namespace
// The scan in front of RE_DETECT may only skip texts the pattern rejects:
// the answers agree on marked and unmarked texts, on the characters that
// fold to the keywords' letters, and on texts assembled from the pieces the
// alternatives react to.
TEST(DetectsRfq, AgreesWithThePattern) {
  // Besides plain markers and keywords, the list holds non-ASCII spaces and digits and letters
  // that Unicode case folding maps onto ASCII ones, such as the Kelvin sign for «k». A scan that
  // looks only at ASCII bytes must still not skip these texts when the pattern matches them.
  const std::vector<std::string> texts = {
      "",
      "500 pcs polo shirt cotton, navy or white, size M \u0111\u1EBFn XL",
      "1. Cap",
      "  2) Cap",
      "- Cap",
      "\u2022 Cap",
      "\u00B7 Cap",
      "* Cap",
      "x\n3. bolt",
      "TARGET 5 USD",
      "Target\u00A0\u0665",  // a non-ASCII space and an Arabic-Indic digit
      "payment term",
      "Payment  Terms: T/T",
      "lead-time 30 days",
      "LEADTIME",
      "lea\u017F time",  // long s in place of "d" is no keyword
      "payment\u212Aterms",
      "cotton shirt, white",
      "mua 200 c\u00E1i \u00E1o",
      "Dear supplier,\n\n  12. Cap",
      "Sizes 1. 2 and 3",
      "x \u3000\n\t7) Cap",
      "\u0663\u0031. Cap",
      "Cap\n2.5 kg",
      "Cap\n-\u00A0red",
  };
  // The expected answer is the pattern's own result, not a fixed boolean, so the test follows any
  // change to RE_DETECT.
  for (const std::string& t : texts) EXPECT_EQ(detects_rfq(t), RE_DETECT->test(t)) << t;

  constexpr std::string_view pieces[] = {
      "1",      ".",      ")",      " ",    "\n",     "-",       "*",     "\u2022",
      "\u00B7", "x",      "target", "lead", "time",   "payment", "terms", "TERM",
      "\t",     "\u3000", "5",      "T",    "\u0663", "\u00A0",  "12",
  };
  // xorshift64 with shifts 13, 7 and 17. The seed must be nonzero, since a zero state stays zero
  // under these shifts and would give the same piece forever.
  std::uint64_t state = 88172645463325252u;
  for (int n = 0; n < 20000; ++n) {
    std::string t;
    // Up to twelve pieces: texts that cross the sixteen-byte blocks of the
    // byte scan, and end inside or right after one.
    for (int k = static_cast<int>(state % 12); k >= 0; --k) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      t += pieces[state % std::size(pieces)];
    }
    // ASSERT ends the test at the first disagreement instead of reporting up to 20000 of them.
    ASSERT_EQ(detects_rfq(t), RE_DETECT->test(t)) << t;
  }
}

// The marker matcher against the anchored marker patterns, at every line
// start of texts assembled from what the markers are made of.
TEST(SegmentMarkers, MatcherGivesWhatThePatternGives) {
  // Visits offset 0 and every offset just after a '\n'. Because the loop runs up to t.size()
  // inclusive, a text ending in '\n' also has its empty last line tried: for "- a\n" the starts
  // are 0 and 4.
  const auto expect_same = [](std::string_view t) {
    for (std::size_t line = 0; line <= t.size(); ++line) {
      if (line > 0 && t[line - 1] != '\n') continue;
      for (Marker kind : {Marker::kNumbered, Marker::kBullet, Marker::kLabelled}) {
        const auto fast = marker_at(kind, t, line);
        const auto plain = marker_pattern_at(kind, t, line);
        // Whether a match exists is compared first; whole() is compared only when both sides
        // matched, since dereferencing an empty optional is undefined.
        ASSERT_EQ(fast.has_value(), plain.has_value()) << "at " << line << " of: " << t;
        if (fast) {
          ASSERT_EQ(fast->whole(), plain->whole()) << "at " << line << " of: " << t;
        }
      }
    }
  };
  for (std::string_view t :
       {"1. a", "  12) b", "1.\n  2. c", "1.5 kg", "3)x", "- a", "\u2022\u3000b", "\u00B7\n",
        "\u0663. a", "1\u0663) a", "*", "7.", "-\t\n- b"}) {
    expect_same(t);
  }
  constexpr std::string_view pieces[] = {
      "1", "12", ".",      ")",      " ",      "\n",     "-",      "*",      "\u2022",
      "x", "\t", "\u00B7", "\u3000", "\u0663", "\u00A0", "\u2028", "\u00E9",
  };
  std::uint64_t state = 88172645463325252u;
  // An ASSERT inside the lambda returns only from the lambda, so the loop checks HasFailure()
  // itself to stop after the first mismatch.
  for (int n = 0; n < 20000 && !HasFailure(); ++n) {
    std::string t;
    // state % 8 gives one to eight pieces, which is short enough for the per-line-start check on
    // every kind of marker.
    for (int k = static_cast<int>(state % 8); k >= 0; --k) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      t += pieces[state % std::size(pieces)];
    }
    expect_same(t);
  }
}

namespace {

// Collects the callback's views as strings, in the order they are handed over, under
// kExtendedReading. Each emplace_back builds a std::string from the view and so copies the item
// text.
std::vector<std::string> segment_extended(std::string_view document) {
  std::vector<std::string> items;
  segment(
      document, [&](std::string_view item) { items.emplace_back(item); },
      phrasekit::kExtendedReading);
  return items;
}

TEST(SegmentExtended, LabelledMarkersClosingLinesAndQuantityLines) {
  struct Case {
    const char* name;
    const char* document;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"item labels", "Item 1. Polo\nItem 2) Cap", {"Polo", "Cap"}},
      {"position labels", "Pos. 10: Polo\nPOS 20: Cap", {"Polo", "Cap"}},
      {"line labels with a dash", "Line 3 - Polo\nLine 4 \u2013 Cap", {"Polo", "Cap"}},
      {"Vietnamese labels and numbered ones", "Mục 1: Áo\nItem no. 2: Mũ", {"Áo", "Mũ"}},
      {"labelled markers win over bullets",
       "Item 1. Kit\n- bolt\nItem 2. Cap",
       {"Kit\n- bolt", "Cap"}},
      {"numbered markers win over labelled ones", "Item 1. Kit\n2. Cap", {"Cap"}},
      {"a label without a number is no marker", "Item: Kit\n- Cap", {"Cap"}},
      {"closing lines end the last item",
       "1. Polo\n2. Cap\nPayment terms: T/T\nThanks",
       {"Polo", "Cap"}},
      {"a labelled closing line",
       "1. Polo\n2. Cap\n  red\nOrigin: Vietnam",
       {"Polo", "Cap\n  red"}},
      {"an indented labelled line is the item's",
       "1. Polo\n2. Cap\n  Origin: Japan",
       {"Polo", "Cap\n  Origin: Japan"}},
      {"labelled lines between items are the item's",
       "1. Polo\nOrigin: Japan\n2. Cap",
       {"Polo\nOrigin: Japan", "Cap"}},
      {"Vietnamese quantity lines are product lines",
       "Xin báo giá:\nÁo polo 500 cái\nMũ 200 cái",
       {"Áo polo 500 cái", "Mũ 200 cái"}},
      {"labelled lines are no items",
       "Xin báo giá:\nÁo 5 cái\nXuất xứ: Việt Nam\nMũ 2 cái",
       {"Áo 5 cái", "Mũ 2 cái"}},
  };
  // The specified-reading checks below use the same documents with different results: «Item 1.» is
  // no marker there, and the trade-term line stays inside the last item.
  for (const Case& c : cases) EXPECT_EQ(segment_extended(c.document), c.items) << c.name;
  // The specified reading has no labelled markers: a text without product
  // lines is one request.
  EXPECT_EQ(segment("Item 1. Polo\nItem 2) Cap"),
            std::vector<std::string>{"Item 1. Polo\nItem 2) Cap"});
  EXPECT_EQ(segment("1. Polo\n2. Cap\nPayment terms: T/T"),
            (std::vector<std::string>{"Polo", "Cap\nPayment terms: T/T"}));
}

TEST(SegmentExtended, QuantityLines) {
  // A unit glued to the number («5kg») and a unit in capitals («Pcs») both count here.
  for (std::string_view yes : {"Áo polo 500 cái", "Thép tấm 3 tấn", "Rice 5kg", "5 Pcs polo"}) {
    EXPECT_TRUE(holds_quantity(yes)) << yes;
  }
  // Numbers with no unit word after them («0903 123 456», «42») do not count, and neither does the
  // empty line.
  for (std::string_view no : {"Polo shirt", "Call 0903 123 456", "size 42", "5000k", ""}) {
    EXPECT_FALSE(holds_quantity(no)) << no;
  }
}

TEST(DetectsRfq, TheExtendedReadingTakesMoreDocuments) {
  struct Case {
    std::string_view text;
    bool extended;
  };
  // The extended reading needs two lines or more. A single labelled line, one quantity line after
  // a greeting, and two quantities on one line all stay queries.
  const Case cases[] = {
      {"Please quote:\nPolo shirt 500 pcs\nCap 200 pcs", true},
      {"Áo polo 500 cái\nXuất xứ: Việt Nam", true},
      {"Item 1. Polo\nmore", true},
      {"Pos. 10: Polo", false},  // one line stays a query
      {"Please quote:\nPolo shirt 500 pcs", false},
      {"polo shirt 500 pcs, cap 200 pcs", false},
      {"Polo shirt\nred", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detects_rfq(c.text, phrasekit::kExtendedReading), c.extended) << c.text;
    // None of these texts has a numbered or bulleted line, «target» with a number, or a terms
    // keyword, so the specified reading rejects every one of them.
    EXPECT_FALSE(detects_rfq(c.text, phrasekit::kSpecifiedReading)) << c.text;
  }
}

}  // namespace
}  // namespace tenderkit
