// Test helpers for the item normalizer's step tests: readable records in
// failure output, a table of (item text, expected record) cases run
// through `normalize` end to end, and random texts made of given pieces.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_NORMALIZE_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_NORMALIZE_TESTING_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tenderkit/src/internal/scan.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/regex.h"

namespace tenderkit {

// Readable failure output for whole records.
inline void PrintTo(const NormalizedItem& n, std::ostream* os) {
  auto opt = [os](const auto& v) {
    if (v) {
      *os << *v;
    } else {
      *os << "-";
    }
  };
  *os << "{text \"" << n.text << "\", qty ";
  opt(n.qty);
  *os << ", uom ";
  opt(n.uom);
  *os << ", price ";
  opt(n.price);
  *os << ", currency ";
  opt(n.currency);
  *os << ", origin ";
  opt(n.origin);
  *os << ", dims [";
  for (const auto& d : n.dims) *os << '"' << d << "\" ";
  *os << "]}";
}

namespace testing_support {

// The expected record; fields left out of a case are absent or empty.
struct Want {
  std::string text = "";
  std::optional<double> qty = std::nullopt;
  std::optional<std::string> uom = std::nullopt;
  std::optional<double> price = std::nullopt;
  std::optional<std::string> currency = std::nullopt;
  std::optional<std::string> origin = std::nullopt;
  std::vector<std::string> dims = {};

  NormalizedItem item() const {
    NormalizedItem n{text, qty, uom, price, currency, origin, {}};
    for (const std::string& d : dims) n.dims.push_back(d);
    return n;
  }
};

struct NormCase {
  const char* input;
  Want want;
};

inline void expect_normalized(const std::vector<NormCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(normalize(c.input), c.want.item()) << "input: " << c.input;
  }
}

// A text of up to `max_pieces` pieces drawn from `pieces`, for comparing a
// fast path with its reference reading on texts that mix what each one
// reads.
inline std::string random_text(std::mt19937& rng, std::span<const std::string_view> pieces,
                               std::size_t max_pieces) {
  std::uniform_int_distribution<std::size_t> count(0, max_pieces);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string out;
  for (std::size_t n = count(rng); n > 0; --n) out += pieces[pick(rng)];
  return out;
}

// Calls `check(text)` on 20,000 random texts of up to `max_pieces` pieces,
// the same ones on every run; stops at the first failure.
template <class Check>
void for_random_texts(std::span<const std::string_view> pieces, std::size_t max_pieces,
                      Check check) {
  std::mt19937 rng(20261213);
  for (int i = 0; i < 20000 && !::testing::Test::HasFailure(); ++i) {
    check(random_text(rng, pieces, max_pieces));
  }
}

// At every offset of `text`, a hand matcher's match is its anchored
// pattern's (groups 0 to 2), and its "no match" is the pattern's; counts
// the offsets where it leaves the answer to the pattern. The hand matcher
// writes an internal::Hit or a textservices::Match.
template <class Hand, class Pattern>
void expect_hand_agrees(std::string_view text, Hand hand, Pattern pattern, std::size_t* unsure) {
  using Record =
      std::conditional_t<std::is_invocable_v<Hand, std::string_view, std::size_t, internal::Hit*>,
                         internal::Hit, textservices::Match>;
  for (std::size_t start = 0; start <= text.size(); ++start) {
    if (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
    Record m;
    const internal::Verdict v = hand(text, start, &m);
    if (v == internal::Verdict::kUnsure) {
      ++*unsure;
      continue;
    }
    const std::optional<textservices::Match> p = pattern(text, start);
    ASSERT_EQ(v == internal::Verdict::kMatch, p.has_value()) << "at " << start << " of: " << text;
    if (!p) continue;
    for (std::size_t g = 0; g <= 2; ++g) {
      ASSERT_EQ(m.group(g), p->group(g)) << "group " << g << " at " << start << " of: " << text;
    }
  }
}

}  // namespace testing_support
}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_INTERNAL_NORMALIZE_TESTING_H_
