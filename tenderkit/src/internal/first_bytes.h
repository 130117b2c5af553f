// The byte classes that decide where the RFQ stages look for a keyword,
// derived at compile time from the word lists of keywords.h: the first
// bytes of a list under (?i), and the pairs of adjacent bytes where one of
// its words may begin. The SSE2 `block()` of a pair class is the same set
// written with compares, checked against `has()` for every pair at every
// lane, and `has()` is checked to admit every word in every case
// (first_bytes_test.cc).
//
//   TermPairs().has('U', 'S') && TermPairs().has('P', 'a')
//   PriceMarkerPairs().has('T', 'a') && TriggerPairs().has(0xC5, 0xBF)  // «ſp»
#ifndef BIDSIFT_TENDERKIT_INTERNAL_FIRST_BYTES_H_
#define BIDSIFT_TENDERKIT_INTERNAL_FIRST_BYTES_H_

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/keywords.h"

namespace tenderkit::internal {

using ByteSet = std::array<bool, 256>;

// The bytes that may begin one of `words` under (?i): the first byte in
// either case, and the lead byte of U+212A or U+017F for "k" or "s". Other
// bytes beyond ASCII stand as they are.
template <class Words>
constexpr ByteSet caseless_first_bytes(const Words& words, ByteSet out = {}) {
  for (std::string_view w : words) {
    const auto c = static_cast<unsigned char>(w[0]);
    out[c] = true;
    if (c >= 'a' && c <= 'z') out[c - ('a' - 'A')] = true;
    if (c >= 'A' && c <= 'Z') out[c + ('a' - 'A')] = true;
    if ((c | 0x20) == 'k') out[0xE2] = true;
    if ((c | 0x20) == 's') out[0xC5] = true;
  }
  return out;
}

// The literal prefixes of the alternatives of `alternation`, in order.
#define BIDSIFT_PREFIXES(alternation)                                                     \
  ::tenderkit::internal::prefixes_after_digits<::tenderkit::internal::count_alternatives( \
      alternation)>(alternation)

inline constexpr auto PRICE_MARKER_WORDS = BIDSIFT_PREFIXES(BIDSIFT_PRICE_MARKERS);
inline constexpr std::string_view LABEL_WORDS[] = {BIDSIFT_SPEC_LABEL, BIDSIFT_QUANTITY_LABEL};
// The words that begin a lead time or the payment terms, and a destination.
inline constexpr auto KEYED_TERM_WORDS =
    BIDSIFT_PREFIXES(BIDSIFT_LEAD_TIME_KEYWORD "|" BIDSIFT_PAYMENT_KEYWORDS);
inline constexpr auto DESTINATION_WORDS = BIDSIFT_PREFIXES(BIDSIFT_DESTINATION_KEYWORDS);

// One pair of adjacent bytes where a scan stops: `first`, then `second`
// (0: any byte). An ASCII lower-case letter stands for itself in either
// case; any other byte for itself alone.
struct BytePair {
  char first = 0;
  char second = 0;
  constexpr bool operator==(const BytePair&) const = default;
};

constexpr bool is_lower_letter(char c) { return c >= 'a' && c <= 'z'; }
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// A set of byte pairs, built at compile time (a structural type, so that a
// class can take it as a template argument).
struct PairSet {
  static constexpr std::size_t kCapacity = 32;
  BytePair pairs[kCapacity]{};
  std::size_t size = 0;

  constexpr PairSet add(char first, char second) const {
    PairSet out = *this;
    for (std::size_t i = 0; i < size; ++i) {
      if (pairs[i] == BytePair{first, second}) return out;
    }
    if (size == kCapacity) throw std::logic_error("too many byte pairs");
    out.pairs[out.size++] = {first, second};
    return out;
  }
  constexpr PairSet add(const PairSet& more) const {
    PairSet out = *this;
    for (std::size_t i = 0; i < more.size; ++i)
      out = out.add(more.pairs[i].first, more.pairs[i].second);
    return out;
  }
};

// The pairs where one of `words` may begin under (?i): its first two bytes
// (a word of one byte: that byte and any other), and the first two bytes
// of U+212A KELVIN SIGN (E2 84) or U+017F LONG S (C5 BF) for a first "k"
// or "s", or their lead byte after the first letter for a second one.
template <class Words>
constexpr PairSet word_start_pairs(const Words& words, PairSet out = {}) {
  for (std::string_view w : words) {
    const char a = ascii_lower(w[0]);
    const char b = w.size() > 1 ? ascii_lower(w[1]) : '\0';
    out = out.add(a, b);
    if (a == 'k') out = out.add('\xE2', '\x84');
    if (a == 's') out = out.add('\xC5', '\xBF');
    if (b == 'k') out = out.add(a, '\xE2');
    if (b == 's') out = out.add(a, '\xC5');
  }
  return out;
}

// The pairs of each UTF-8 character of `characters`: its first two bytes,
// or its one byte and any other.
constexpr PairSet character_pairs(std::string_view characters, PairSet out = {}) {
  for (std::size_t i = 0; i < characters.size();) {
    std::size_t length = 1;
    while (i + length < characters.size() &&
           (static_cast<unsigned char>(characters[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    out = out.add(characters[i], length > 1 ? characters[i + 1] : '\0');
    i += length;
  }
  return out;
}

// Whether byte `c` is `want` as a BytePair side reads it.
constexpr bool side_is(char want, unsigned char c) {
  return is_lower_letter(want) ? (c | 0x20u) == static_cast<unsigned char>(want)
                               : c == static_cast<unsigned char>(want);
}

#if BIDSIFT_BYTE_BLOCKS
// A block and the block one offset later, as they are and with the ASCII
// case bit set: a pair compares letters against the latter and other bytes
// against the former, and a class ORs its pairs as lanes and moves one mask.
struct CasedPair {
  __m128i v, next, lv, ln;
  CasedPair(__m128i v_, __m128i next_)
      : v(v_),
        next(next_),
        lv(_mm_or_si128(v_, _mm_set1_epi8(0x20))),
        ln(_mm_or_si128(next_, _mm_set1_epi8(0x20))) {}
  // Lanes (all bits set) where ASCII letter `lower` stands in either case
  // and `lower_next` after it in either case.
  __m128i letters(char lower, char lower_next) const {
    return _mm_and_si128(_mm_cmpeq_epi8(lv, _mm_set1_epi8(lower)),
                         _mm_cmpeq_epi8(ln, _mm_set1_epi8(lower_next)));
  }
  // Lanes (all bits set) where pair `p` begins.
  __m128i lanes(BytePair p) const {
    const __m128i first = _mm_cmpeq_epi8(is_lower_letter(p.first) ? lv : v, _mm_set1_epi8(p.first));
    if (p.second == '\0') return first;
    return _mm_and_si128(
        first, _mm_cmpeq_epi8(is_lower_letter(p.second) ? ln : next, _mm_set1_epi8(p.second)));
  }
};
// Lanes where byte `c` stands; the OR of lanes.
inline __m128i lanes_equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
inline __m128i lanes_or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
template <class... More>
__m128i lanes_or(__m128i a, __m128i b, More... more) {
  return lanes_or(_mm_or_si128(a, b), more...);
}
inline unsigned lane_bits(__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); }
#endif

// A pair class (byte_class.h) of the pairs `Pairs`.
template <PairSet Pairs>
struct StartPairs {
  bool has(unsigned char c, unsigned char next) const {
    for (std::size_t i = 0; i < Pairs.size; ++i) {
      const BytePair p = Pairs.pairs[i];
      if (side_is(p.first, c) && (p.second == '\0' || side_is(p.second, next))) return true;
    }
    return false;
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const { return lane_bits(lanes(CasedPair(v, next))); }
  static __m128i lanes(const CasedPair& p) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (_mm_setzero_si128() | ... | p.lanes(Pairs.pairs[I]));
    }
    (std::make_index_sequence<Pairs.size>());
  }
#endif
};

// Where a price marker may begin («ta», «gi», "@"), and where a label or a
// price marker may (also «sp», «ſp», «qt»).
using PriceMarkerPairs = StartPairs<word_start_pairs(PRICE_MARKER_WORDS)>;
using TriggerPairs =
    StartPairs<word_start_pairs(LABEL_WORDS, word_start_pairs(PRICE_MARKER_WORDS))>;
using LabelPairs = StartPairs<word_start_pairs(LABEL_WORDS)>;

// Where a trade term may begin: two ASCII capitals (every currency and
// Incoterm code is three), or the first two letters of a keyword in any
// letter case. A scan that has found the codes or the destination it looks
// for drops their pairs: `codes` admits the capitals, `destination` the
// pairs of the destination keywords.
struct TermPairs {
  using Keyed = StartPairs<word_start_pairs(KEYED_TERM_WORDS)>;
  using Destination = StartPairs<word_start_pairs(DESTINATION_WORDS)>;
  bool codes = true;
  bool destination = true;

  bool has(unsigned char c, unsigned char next) const {
    const auto capital = [](unsigned char b) { return b >= 'A' && b <= 'Z'; };
    return (codes && capital(c) && capital(next)) || Keyed().has(c, next) ||
           (destination && Destination().has(c, next));
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    const CasedPair p(v, next);
    __m128i lanes = Keyed::lanes(p);
    if (destination) lanes = _mm_or_si128(lanes, Destination::lanes(p));
    if (codes) {
      // b - 'A' below 26 as an unsigned byte: shifted by 0x80, a signed
      // compare tells.
      const auto capitals = [](__m128i b) {
        return _mm_cmplt_epi8(_mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - 'A'))),
                              _mm_set1_epi8(static_cast<char>(0x80 + 26 - 0x100)));
      };
      lanes = _mm_or_si128(lanes, _mm_and_si128(capitals(v), capitals(next)));
    }
    return lane_bits(lanes);
  }
#endif
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_FIRST_BYTES_H_
