// The byte classes that decide where the RFQ stages look for a keyword: the
// first two bytes of the trade terms, of the normaliser's label words and of
// its price markers (in every letter case, and under (?i) U+017F LONG S for
// "s"). The SSE2 `block()` of each is the same set written with compares,
// checked against `has()` for every pair at every lane, and `has()` is
// checked to admit every word in every case (first_bytes_test.cc).
//
//   TermPairs().has('U', 'S') && TermPairs().has('P', 'a')
//   PriceMarkerPairs().has('T', 'a') && TriggerPairs().has(0xC5, 0xBF)  // «ſp»
#ifndef BIDSIFT_TENDERKIT_INTERNAL_FIRST_BYTES_H_
#define BIDSIFT_TENDERKIT_INTERNAL_FIRST_BYTES_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/byte_class.h"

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

// The price markers, as the alternatives of the price pattern's marker
// group: «target», «giá mục tiêu», "@".
#define BIDSIFT_PRICE_MARKERS R"(target\s*[:=]?\s*|giá\s+mục\s+tiêu\s*|@\s*)"
inline constexpr auto PRICE_MARKER_WORDS =
    prefixes_after_digits<count_alternatives(BIDSIFT_PRICE_MARKERS)>(BIDSIFT_PRICE_MARKERS);

// What the normaliser's label and price steps need before their patterns
// can match: «spec», «qty», and a price marker. The scans for them stop
// where the first two bytes of one may stand (PriceMarkerPairs and
// TriggerPairs, below).
inline constexpr std::string_view LABEL_WORDS[] = {"spec", "qty"};

// The keywords of the trade terms that stand in any letter case: «lead
// time», «payment», «thanh toán», and «to», «for», «deliver»,
// «destination» before a destination.
inline constexpr std::string_view TERM_KEYWORDS[] = {"lead", "payment", "thanh",      "to",
                                                     "for",  "deliver", "destination"};

#if BIDSIFT_BYTE_BLOCKS
// Bit i set where byte i of `v` is ASCII letter `lower` in either case and
// byte i of `next` is ASCII letter `lower_next` in either case.
inline unsigned block_letter_pair(__m128i v, __m128i next, char lower, char lower_next) {
  return block_letter(v, lower) & block_letter(next, lower_next);
}
#endif

// Where a price marker may begin: «ta» («target») or «gi» («giá») in any
// letter case, or "@".
struct PriceMarkerPairs {
  bool has(unsigned char c, unsigned char next) const {
    const unsigned f = c | 0x20u;
    const unsigned g = next | 0x20u;
    return c == '@' || (f == 't' && g == 'a') || (f == 'g' && g == 'i');
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    return block_letter_pair(v, next, 't', 'a') | block_letter_pair(v, next, 'g', 'i') |
           block_equal(v, '@');
  }
#endif
};

// Where a label word or a price marker may begin: «sp» (also with U+017F
// LONG S, whose first two bytes are C5 BF), «qt», and the price markers'.
struct TriggerPairs {
  bool has(unsigned char c, unsigned char next) const {
    const unsigned f = c | 0x20u;
    const unsigned g = next | 0x20u;
    return PriceMarkerPairs().has(c, next) || (f == 's' && g == 'p') || (f == 'q' && g == 't') ||
           (c == 0xC5 && next == 0xBF);
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    return PriceMarkerPairs().block(v, next) | block_letter_pair(v, next, 's', 'p') |
           block_letter_pair(v, next, 'q', 't') |
           (block_equal(v, '\xC5') & block_equal(next, '\xBF'));
  }
#endif
};

// Where a trade term may begin: two ASCII capitals (every currency and
// Incoterm code is three), or the first two letters of a keyword in any
// letter case («le», «pa», «th», «to», «fo», «de»).
struct TermPairs {
  bool has(unsigned char c, unsigned char next) const {
    const auto capital = [](unsigned char b) { return b >= 'A' && b <= 'Z'; };
    const unsigned f = c | 0x20u;
    const unsigned g = next | 0x20u;
    return (capital(c) && capital(next)) || (f == 'l' && g == 'e') || (f == 'p' && g == 'a') ||
           (f == 't' && (g == 'h' || g == 'o')) || (f == 'f' && g == 'o') || (f == 'd' && g == 'e');
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    return (block_range(v, 'A', 'Z') & block_range(next, 'A', 'Z')) |
           block_letter_pair(v, next, 'l', 'e') | block_letter_pair(v, next, 'p', 'a') |
           block_letter_pair(v, next, 't', 'h') | block_letter_pair(v, next, 't', 'o') |
           block_letter_pair(v, next, 'f', 'o') | block_letter_pair(v, next, 'd', 'e');
  }
#endif
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_FIRST_BYTES_H_
