// Hand matchers for the patterns of the trade terms (trade_terms.cc): each
// gives, at one offset, what its pattern anchored there gives, and says
// kUnsure where the answer depends on a character beyond ASCII that it does
// not classify (a capital or letter of another script, a word character
// next to a code, a digit beyond ASCII next to a point); the caller then
// asks the pattern. Each is tested against its pattern at every offset of
// tables and random texts (trade_terms_test.cc; the patterns alone are in
// term_match_testing.h).
//
//   term_at(Term::kIncotermCity, "FOB Hai Phong, VN", 0, &m) gives groups
//   «FOB» and «Hai Phong»
#ifndef BIDSIFT_TENDERKIT_INTERNAL_TERM_MATCH_H_
#define BIDSIFT_TENDERKIT_INTERNAL_TERM_MATCH_H_

#include <cstddef>
#include <string_view>

#include "tenderkit/src/internal/digit_match.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// The patterns: a currency code and an Incoterm code as whole words, an
// Incoterm with its named place, a destination after its keyword, a lead
// time and its keyword alone, and the payment terms. The lead time and the
// payment terms have no hand matcher (term_at is unsure of them): they are
// tried only where their keyword stands, until found, and a hand matcher
// saved about 1 % of a typical RFQ's instructions, not enough to write their
// keywords twice.
enum class Term {
  kCurrency,
  kIncoterm,
  kIncotermCity,
  kDestination,
  kLeadTime,
  kLeadKey,
  kPayment
};

// The pattern of `term` anchored at `pos`, by hand.
Verdict term_at(Term term, std::string_view text, std::size_t pos, Hit* m);

// Whether \d stands somewhere in `text`: kMaybe where only a character
// beyond ASCII might be one.
Tri digit_in(std::string_view text);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_TERM_MATCH_H_
