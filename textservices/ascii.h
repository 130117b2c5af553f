// ASCII helpers for the scanners: white space and word characters by byte,
// and lower-casing of ASCII runs eight or sixteen bytes at a time. They
// look at bytes only, so they are exact for ASCII and say "no" (or leave
// the byte as it is) for every byte beyond ASCII; callers that meet such a
// byte take the Unicode route (textservices/unicode.h).
//
//   is_ascii_space(' ') == true          is_ascii_word_char('_') == true
//   lower_ascii_run("ABC def…", dst, n)  writes "abc def…" while ASCII lasts
//
// All functions are pure and safe for concurrent use.
#ifndef BIDSIFT_TEXTSERVICES_ASCII_H_
#define BIDSIFT_TEXTSERVICES_ASCII_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textservices {

// ASCII white space: space, tab, line feed, vertical tab, form feed,
// carriage return (the ASCII part of White_Space). Looked up by byte: one
// load where the scanners ask it of every byte.
inline constexpr std::array<bool, 256> kAsciiSpace = [] {
  std::array<bool, 256> table{};
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();
constexpr bool is_ascii_space(unsigned char c) { return kAsciiSpace[c]; }

// Whether `c` is an ASCII letter, in either case.
constexpr bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Whether `c` is an ASCII letter, digit or "_": what \w matches in ASCII.
constexpr bool is_ascii_word_char(unsigned char c) {
  return (c >= '0' && c <= '9') || is_ascii_letter(c) || c == '_';
}

namespace ascii_words {
inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kHigh = kOnes * 0x80;
}  // namespace ascii_words

// 0x20 in each byte of `x` (eight ASCII bytes) that is an upper-case
// letter: adding 0x80 - 'A' sets the top bit of such a byte and adding
// 0x80 - 'Z' - 1 does not (ASCII bytes never carry).
constexpr std::uint64_t upper_case_bits(std::uint64_t x) {
  using namespace ascii_words;
  return (((x + kOnes * (0x80 - 'A')) ^ (x + kOnes * (0x80 - 'Z' - 1))) & kHigh) >> 2;
}

// `x`, eight bytes, with its ASCII upper-case letters lower-cased; bytes
// beyond ASCII (top bit set) are left as they are.
constexpr std::uint64_t lower_ascii_bytes(std::uint64_t x) {
  using namespace ascii_words;
  return x | (upper_case_bits(x & ~kHigh) & ~((x & kHigh) >> 2));
}

// Lower-cases `src` into `dst` for as long as the next sixteen bytes (where
// the machine reads them at once), then the next eight, are all ASCII and
// left of `n`; returns how many bytes it wrote. The bytes after that are
// for the caller.
inline std::size_t lower_ascii_run(const char* src, char* dst, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // A byte from 'A' to 'Z' (compared as signed bytes, which ASCII ones are)
  // gains 0x20.
  const __m128i before_a = _mm_set1_epi8('A' - 1), after_z = _mm_set1_epi8('Z' + 1);
  const __m128i case_bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(x) != 0) break;
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, before_a), _mm_cmplt_epi8(x, after_z));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(x, _mm_and_si128(upper, case_bit)));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, src + i, 8);
    if ((x & ascii_words::kHigh) != 0) break;
    x |= upper_case_bits(x);
    std::memcpy(dst + i, &x, 8);
  }
  return i;
}

// The bytes of `src` from `i` (< n) that `x` takes, in its low bytes: eight,
// or the last few, read as one word where the text is eight bytes long.
// Returns how many of them lead as ASCII.
inline std::size_t load_ascii_lead(const char* src, std::size_t i, std::size_t n,
                                   std::uint64_t& x) {
  using ascii_words::kHigh;
  if (i + 8 <= n) {
    std::memcpy(&x, src + i, 8);
    return static_cast<std::size_t>(std::countr_zero(x & kHigh)) / 8;
  }
  if (n >= 8) {
    std::memcpy(&x, src + n - 8, 8);
    x >>= 8 * (8 - (n - i));
    return (x & kHigh) == 0 ? n - i : static_cast<std::size_t>(std::countr_zero(x & kHigh)) / 8;
  }
  x = static_cast<unsigned char>(src[i]);
  return x < 0x80 ? 1 : 0;
}

}  // namespace textservices

#endif  // BIDSIFT_TEXTSERVICES_ASCII_H_
