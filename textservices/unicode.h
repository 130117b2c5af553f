// Unicode services over UTF-8 text, backed by ICU: full default case mapping
// (root locale, no language tailoring), the character properties the
// recognisers need, trimming, and UTF-8 decoding and repair.
//
// All functions are pure and safe for concurrent use. Text arguments must be
// valid UTF-8 unless a function says otherwise; `to_valid_utf8` makes any
// byte string valid.
//
//   to_lower("ĐỎ") == "đỏ"      to_upper("đỏ") == "ĐỎ"
//   upper_char(U'ß') == "SS"    trim("\u00A0 a b \n") == "a b"
#ifndef BIDSIFT_TEXTSERVICES_UNICODE_H_
#define BIDSIFT_TEXTSERVICES_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textservices/ascii.h"

namespace textservices {

// Full default lower-case / upper-case mapping of a whole text. One
// character may map to several (upper "ß" is "SS", lower "İ" is "i̇"), so
// the result's byte length may differ from the argument's.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// The full lower-case mapping of `text` by a table of the characters that
// queries and documents mostly hold: ASCII, the Latin letters with their
// diacritics (Vietnamese among them), combining diacritics, general
// punctuation and currency signs. None of them looks at its neighbours when
// lower-cased, so a text of them lowers as the concatenation of their forms.
// Returns false, with `out` unspecified, when `text` holds any other
// character. Sets `*ascii` to whether `text` is all ASCII and, unless
// `same_lengths` is null, `*same_lengths` to whether every character's form
// is as long as the character (byte offsets then coincide). `to_lower` and
// `LowerMapped` use it before they ask ICU.
bool lower_common(std::string_view text, std::string& out, bool* ascii, bool* same_lengths);

// The full lower-case form of `c` when `c` is one of the characters beyond
// ASCII that `lower_common` maps by its table (a form as long as seven
// bytes at most), else nothing. For callers that walk a text themselves.
std::optional<std::string_view> common_lower_form(char32_t c);

// The encoded length of the full lower case of `c` alone, which is
// `c`'s own length but for a few dozen characters (U+0130 İ lowers to three
// bytes, the Kelvin sign to one). In the root locale only the Greek capital
// sigma looks at its neighbours, and both its forms are as long as it; so a
// text's lower case is as long as the sum over its characters.
std::size_t lower_case_length(char32_t c);

// Full upper-case mapping of one character, as UTF-8 (may be several
// characters).
std::string upper_char(char32_t c);

// Whether every byte of `text` is below 0x80. Reads whole words; the last
// word (and for texts under eight bytes, the last four) overlaps the ones
// before it instead of finishing byte by byte, since most texts it sees are
// short words.
inline bool is_ascii(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  const auto load8 = [](const char* at) {
    uint64_t w;
    std::memcpy(&w, at, 8);
    return w;
  };
  const auto load4 = [](const char* at) {
    uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
  };
  if (n >= 8) {
    uint64_t any = load8(p + n - 8);
    for (std::size_t i = 0; i + 8 <= n; i += 8) any |= load8(p + i);
    return (any & 0x8080808080808080ull) == 0;
  }
  if (n >= 4) return ((load4(p) | load4(p + n - 4)) & 0x80808080u) == 0;
  uint32_t any = 0;
  for (std::size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return (any & 0x80u) == 0;
}

// Unicode White_Space, written out (unicode_test checks it against ICU's
// property for every code point): what \s matches in every pattern.
constexpr bool is_white_space(char32_t c) {
  if (c < 0x80) return is_ascii_space(static_cast<unsigned char>(c));
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The byte length of the White_Space character beyond ASCII that `text`
// starts with, or 0 (also for an ASCII character or an empty text).
std::size_t non_ascii_white_space_length(std::string_view text);

// The byte length of the White_Space character that `text` starts with, or
// 0 (also for an empty text).
inline std::size_t white_space_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  return non_ascii_white_space_length(text);
}

// The offset after the White_Space characters from `pos` on: where a match
// of \s* from `pos` ends. ASCII white space is stepped over inline.
inline std::size_t skip_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      if (!is_ascii_space(c)) break;
      ++pos;
      continue;
    }
    const std::size_t n = non_ascii_white_space_length(text.substr(pos));
    if (n == 0) break;
    pos += n;
  }
  return pos;
}

// Character properties by code point.
bool is_alphabetic(char32_t c);  // Unicode Alphabetic
bool is_numeric(char32_t c);     // general category Nd, Nl or No

// The UTF-8 form of the scalar value `c`.
std::string encode_utf8(char32_t c);

// Decodes the character starting at byte `pos` of valid UTF-8 `text` and
// stores its encoded length in `*length`.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t* length);
// The encoded length of the character starting at `pos` (1 at the end).
std::size_t char_length_at(std::string_view text, std::size_t pos);

// `text` without the White_Space characters at either end.
std::string_view trim(std::string_view text);

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view bytes);
// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Whether `text` is in Unicode Normalization Form C, and its NFC form.
bool is_nfc(std::string_view text);
std::string to_nfc(std::string_view text);

// Whether `text` is well-formed UTF-8 made only of characters below U+0300
// (ASCII, the Latin supplements and extensions, IPA, spacing modifiers) and
// of U+1E00..U+1EFF (Latin Extended Additional, the Vietnamese letters).
// All of them are starters that compose with no neighbour, so such a text
// is in NFC as it stands (a test checks every pair of them).
bool is_latin_nfc(std::string_view text);
// The same, and `text` holds neither of the ASCII bytes `a` and `b`: one
// pass over the text (sixteen bytes at a time where the machine has SSE2).
bool is_latin_nfc_lacking(std::string_view text, char a, char b);

// The form in which the pipelines read any input: valid UTF-8 (ill-formed
// bytes become U+FFFD) without the invisible U+FEFF, U+200B and U+2060, in
// NFC, so that canonically equivalent texts read alike and a byte-order mark
// or a zero-width space reads as if it were not there. Returns `bytes` itself when it already is
// (the common, cheap case); otherwise builds the text in `*storage` and returns a view of it.
std::string_view canonical_text(std::string_view bytes, std::string* storage);

// `text` with every full-width form U+FF01..U+FF5E (full-width digits,
// Latin letters and ASCII punctuation) replaced by its ASCII character
// U+0021..U+007E: «５００ cái size Ｌ» → «500 cái size L». Returns `text`
// itself when it holds none (the common case: one search for the lead
// byte 0xEF); otherwise builds the text in `*storage` and returns a view of
// it. Other bytes, ill-formed ones included, are copied as they stand.
std::string_view fold_full_width(std::string_view text, std::string* storage);

// The lower-case mapping of a text together with the correspondence between
// its byte offsets and those of the text it came from. Where lower-casing
// changes a character's encoded length, a position inside or at the edges
// of that character's lower-case form maps outward to the edges of the
// source character: a span of the lower-case text maps to the smallest
// whole-character span of the source that covers it. So a span found in the
// lower-case copy can be cut from the source without splitting a character
// or reaching past its end.
class LowerMapped {
 public:
  explicit LowerMapped(std::string_view source);
  // The same map built from the engine's own list of edits alone, as the
  // constructor falls back to should its walk over the source ever disagree
  // with the engine: the reference that the walk is tested against.
  static LowerMapped from_edits(std::string_view source);

  const std::string& text() const { return lower_; }
  // Source offset for a span starting at lower-case offset `pos`.
  std::size_t source_begin(std::size_t pos) const;
  // Source offset for a span ending at lower-case offset `pos`.
  std::size_t source_end(std::size_t pos) const;
  // Whether every offset maps to itself (no character changed length).
  bool identity() const { return runs_.empty(); }
  // The lower-case text with every character whose lower case has another
  // length replaced by `filler` repeated to that character's source length:
  // its offsets are the source's own.
  std::string with_source_lengths(char filler) const;

 private:
  // Adjacent characters whose lower-case forms have another length, all of
  // the same two lengths, in four bytes: a text of such characters costs a
  // run per 255 of them, and one between unchanged characters four bytes,
  // whatever the text's size. Between runs the text keeps its lengths, so a
  // run is placed by its gap from the one before, the same in both texts.
  struct Run {
    std::uint16_t gap;   // bytes from the end of the run before (0 for a block's first)
    std::uint8_t count;  // characters, at least one
    // Each character's lower-case length << 4 | its source length; 0 when
    // they are the block's.
    std::uint8_t lengths;
  };
  // The runs from `first_run` on up to the next block's, and where the
  // first begins in both texts. A block holds at most kBlockRuns runs, so a
  // lookup walks few of them; a gap too long for a run also begins one, as
  // does a character whose forms are too long for a run's lengths (none
  // is: a character's forms are a few bytes), which the block then keeps.
  struct Block {
    std::size_t lower_begin, source_begin, first_run;
    std::size_t lower_length = 0, source_length = 0;  // of the first run's characters, or 0
  };
  static constexpr std::size_t kBlockRuns = 64;
  // A character that changed length: where its forms begin, and how long
  // they are.
  struct Piece {
    std::size_t lower_begin, lower_length, source_begin, source_length;
  };
  // The map from the engine's own list of edits: should a character's lower
  // case ever have another length beside some neighbours than alone, the
  // walk over the source would not come out at the lower case's length.
  LowerMapped() = default;
  void map_by_edits(std::string_view source);
  bool extends_run(const Piece& p) const;  // whether `p` continues the run of last_
  void add(const Piece& p);
  // The character of the last run at or before lower-case offset `pos`
  // that begins at or before it; nullopt when none does.
  std::optional<Piece> piece_at_or_before(std::size_t pos) const;
  template <class Visit>
  void each_run(std::size_t block, Visit&& visit) const;

  std::string lower_;
  std::deque<Run> runs_;  // grows without moving what it holds
  std::vector<Block> blocks_;
  Piece last_{};  // the last character added, while building
  std::size_t source_size_ = 0;
};

}  // namespace textservices

#endif  // BIDSIFT_TEXTSERVICES_UNICODE_H_
