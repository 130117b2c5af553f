#include "tenderkit/src/internal/digit_match.h"

#include "textservices/digits.h"

namespace tenderkit::internal {
namespace {

// Characters beyond ASCII that are surely no word character: the Latin-1
// controls and signs (but for ª, µ and º, which are letters), × and ÷, and
// the general punctuation up to U+203E (U+203F is connector punctuation),
// and the currency signs («€», «₫»).
bool surely_not_word(char32_t c) {
  if (textservices::is_white_space(c)) return true;
  if (c >= 0x80 && c <= 0xBF) return c != 0xAA && c != 0xB5 && c != 0xBA;
  if (c == 0xD7 || c == 0xF7) return true;
  return (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x203E) ||
         (c >= 0x20A0 && c <= 0x20CF);
}

// Latin letters with diacritics and the combining marks (every code point
// of these blocks is a letter or a mark), and the Kelvin sign, which the
// patterns read as a "k".
bool surely_word(char32_t c) {
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x1E00 && c <= 0x1EFF) || c == 0x212A;
}

}  // namespace

Tri digit_beyond_ascii(std::string_view text, std::size_t pos) {
  return textservices::is_pattern_digit(textservices::decode_at(text, pos, nullptr)) ? Tri::kMaybe
                                                                                     : Tri::kNo;
}

Tri word_beyond_ascii(std::string_view text, std::size_t pos) {
  const char32_t u = textservices::decode_at(text, pos, nullptr);
  if (surely_word(u)) return Tri::kYes;
  return surely_not_word(u) ? Tri::kNo : Tri::kMaybe;
}

}  // namespace tenderkit::internal
