// The decimal digits that the patterns' \d matches (Unicode Nd, as the
// regular expression engine's tables know it), for hand-written scanners
// that must read a number exactly as a pattern would.
//
//   is_pattern_digit(U'7') == true      is_pattern_digit(U'\u0663') == true
//   is_pattern_digit(U'\u00B2') == false  (superscript two is No, not Nd)
//
// The table is built on first use from the Unicode library's numeric
// characters, each confirmed by the engine, and is immutable afterwards;
// all functions are safe for concurrent use.
#ifndef BIDSIFT_TEXTSERVICES_DIGITS_H_
#define BIDSIFT_TEXTSERVICES_DIGITS_H_

#include <cstddef>
#include <string_view>

namespace textservices {

// Whether \d matches `c` beyond ASCII.
bool is_wide_pattern_digit(char32_t c);

// Whether \d matches `c`.
inline bool is_pattern_digit(char32_t c) {
  return c < 0x80 ? (c >= '0' && c <= '9') : is_wide_pattern_digit(c);
}

// `pattern_digit_length` for a character beyond ASCII at `pos`.
std::size_t wide_pattern_digit_length(std::string_view text, std::size_t pos);

// The byte length of the character at `pos` of valid UTF-8 `text` if \d
// matches it, else 0 (also at or past the end).
inline std::size_t pattern_digit_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return lead >= '0' && lead <= '9' ? 1 : 0;
  return wide_pattern_digit_length(text, pos);
}

}  // namespace textservices

#endif  // BIDSIFT_TEXTSERVICES_DIGITS_H_
