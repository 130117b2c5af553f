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

// What may begin a match of the RFQ detection pattern: a marker («.», «)»,
// the bullets «-» and «*», and the lead bytes E2 of «•» and C2 of «·»), or
// the keywords «target», «payment», «lead» in either case (no letter of
// theirs has a caseless partner beyond ASCII).
inline constexpr char DETECT_MARKER_BYTES[] = {'.', ')', '-', '*', '\xE2', '\xC2'};
inline constexpr std::string_view DETECT_WORDS[] = {"target", "payment", "lead"};

#if BIDSIFT_BYTE_BLOCKS
// A block and the block one offset later, each with the ASCII case bit
// set: the pair tests below compare letters in either case against them,
// and a class ORs its tests as lanes and moves one mask.
struct CasedPair {
  __m128i lv, ln;
  CasedPair(__m128i v, __m128i next)
      : lv(_mm_or_si128(v, _mm_set1_epi8(0x20))), ln(_mm_or_si128(next, _mm_set1_epi8(0x20))) {}
  // Lanes (all bits set) where ASCII letter `lower` stands in either case
  // and `lower_next` after it in either case.
  __m128i letters(char lower, char lower_next) const {
    return _mm_and_si128(_mm_cmpeq_epi8(lv, _mm_set1_epi8(lower)),
                         _mm_cmpeq_epi8(ln, _mm_set1_epi8(lower_next)));
  }
};
// Lanes where byte `c` stands.
inline __m128i lanes_equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
inline __m128i lanes_or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
template <class... More>
__m128i lanes_or(__m128i a, __m128i b, More... more) {
  return lanes_or(_mm_or_si128(a, b), more...);
}
inline unsigned lane_bits(__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); }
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
  unsigned block(__m128i v, __m128i next) const { return lane_bits(lanes(v, CasedPair(v, next))); }
  static __m128i lanes(__m128i v, const CasedPair& p) {
    return lanes_or(p.letters('t', 'a'), p.letters('g', 'i'), lanes_equal(v, '@'));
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
    const CasedPair p(v, next);
    return lane_bits(lanes_or(PriceMarkerPairs::lanes(v, p), p.letters('s', 'p'),
                              p.letters('q', 't'),
                              _mm_and_si128(lanes_equal(v, '\xC5'), lanes_equal(next, '\xBF'))));
  }
#endif
};

// Where the RFQ detection pattern may begin: a marker byte, or the first
// two letters of a keyword («ta», «pa», «le») in any letter case. The block
// folds the tests: with bit 2 cleared, «)» and «-» read 0x29, «*» and «.»
// 0x2A (no other byte does); with the case bit set, C2 and E2 read E2 (no
// other byte does), and «t» and «p» with bit 2 cleared read «p» (so do
// their capitals, and no other byte).
struct DetectPairs {
  bool has(unsigned char c, unsigned char next) const {
    for (const char m : DETECT_MARKER_BYTES) {
      if (c == static_cast<unsigned char>(m)) return true;
    }
    for (std::string_view w : DETECT_WORDS) {
      if ((c | 0x20u) == static_cast<unsigned char>(w[0]) &&
          (next | 0x20u) == static_cast<unsigned char>(w[1])) {
        return true;
      }
    }
    return false;
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i no_bit2 = _mm_set1_epi8(static_cast<char>(0xFB));
    const __m128i lv = _mm_or_si128(v, case_bit);
    const __m128i ln = _mm_or_si128(next, case_bit);
    const __m128i folded = _mm_and_si128(v, no_bit2);
    const __m128i markers =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8(0x29)),
                                  _mm_cmpeq_epi8(folded, _mm_set1_epi8(0x2A))),
                     _mm_cmpeq_epi8(lv, _mm_set1_epi8(static_cast<char>(0xE2))));
    const __m128i ta_pa =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(lv, no_bit2), _mm_set1_epi8('p')),
                      _mm_cmpeq_epi8(ln, _mm_set1_epi8('a')));
    const __m128i le = _mm_and_si128(_mm_cmpeq_epi8(lv, _mm_set1_epi8('l')),
                                     _mm_cmpeq_epi8(ln, _mm_set1_epi8('e')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(markers, _mm_or_si128(ta_pa, le))));
  }
#endif
};

// Where a trade term may begin: two ASCII capitals (every currency and
// Incoterm code is three), or the first two letters of a keyword in any
// letter case («le», «pa», «th», «to», «fo», «de»). A scan that has found
// the codes or the destination it looks for drops their pairs: `codes`
// admits the capitals, `destination` the pairs of «to», «for», «deliver»
// and «destination».
struct TermPairs {
  bool codes = true;
  bool destination = true;

  bool has(unsigned char c, unsigned char next) const {
    const auto capital = [](unsigned char b) { return b >= 'A' && b <= 'Z'; };
    const unsigned f = c | 0x20u;
    const unsigned g = next | 0x20u;
    return (codes && capital(c) && capital(next)) || (f == 'l' && g == 'e') ||
           (f == 'p' && g == 'a') || (f == 't' && g == 'h') ||
           (destination &&
            ((f == 't' && g == 'o') || (f == 'f' && g == 'o') || (f == 'd' && g == 'e')));
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    const CasedPair p(v, next);
    __m128i lanes = lanes_or(p.letters('l', 'e'), p.letters('p', 'a'), p.letters('t', 'h'));
    if (destination) {
      lanes = lanes_or(lanes, p.letters('t', 'o'), p.letters('f', 'o'), p.letters('d', 'e'));
    }
    if (codes) {
      // b - 'A' below 26 as an unsigned byte: shifted by 0x80, a signed
      // compare tells.
      const auto capitals = [](__m128i b) {
        return _mm_cmplt_epi8(_mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - 'A'))),
                              _mm_set1_epi8(static_cast<char>(0x80 + 26 - 0x100)));
      };
      lanes = lanes_or(lanes, _mm_and_si128(capitals(v), capitals(next)));
    }
    return lane_bits(lanes);
  }
#endif
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_FIRST_BYTES_H_
