#include "textservices/unicode.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textservices/icu_pieces.h"

namespace textservices {
namespace {

// Decodes one well-formed UTF-8 sequence at `i`; returns its length, or 0 if
// the bytes there are ill-formed.
std::size_t valid_sequence_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n = s.size() - i;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && (b(i + 1) & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3) return 0;
    unsigned char c1 = b(i + 1);
    unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : 0xBF;  // no surrogates
    return c1 >= lo && c1 <= hi && (b(i + 2) & 0xC0) == 0x80 ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4) return 0;
    unsigned char c1 = b(i + 1);
    unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
    return c1 >= lo && c1 <= hi && (b(i + 2) & 0xC0) == 0x80 && (b(i + 3) & 0xC0) == 0x80 ? 4 : 0;
  }
  return 0;
}

// The full lower-case mapping by ICU.
std::string icu_lower(std::string_view text) {
  std::string out;
  // Room for the most that lower-casing adds at once (U+0130 İ grows by
  // half, no character more), so that the text is not copied as it grows;
  // room it does not fill is never touched.
  out.reserve(text.size() + text.size() / 2 + 8);
  icu_pieces::lower_into(text, &out);
  return out;
}

// The full lower-case forms of the characters beyond ASCII that queries
// mostly hold: Latin letters with their diacritics (Vietnamese among them),
// combining diacritics, general punctuation and currency signs. In the root
// locale these map without regard to their neighbours (of all characters
// only the Greek capital sigma looks at its context, and it is not among
// them), so a text of them lowers as the concatenation of their forms.
// Built once, on first use, from the full mapping of each character alone.
class LowerForms {
 public:
  static const LowerForms& get() {
    static const LowerForms forms;
    return forms;
  }

  // The lower-case form of `c`, or nothing when `c` lies outside the ranges.
  std::optional<std::string_view> of(char32_t c) const {
    std::size_t offset = 0;
    for (const Range& r : kRanges) {
      if (c >= r.first && c <= r.last) {
        const Form& f = forms_[offset + (c - r.first)];
        if (f.size == 0) return std::nullopt;
        return std::string_view(f.bytes, f.size);
      }
      offset += r.last - r.first + 1;
    }
    return std::nullopt;
  }

 private:
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x0080, 0x024F},  // Latin-1 Supplement, Latin Extended-A and -B
      {0x0300, 0x036F},  // combining diacritical marks
      {0x1E00, 0x1EFF},  // Latin Extended Additional (Vietnamese)
      {0x2000, 0x206F},  // general punctuation
      {0x20A0, 0x20CF},  // currency symbols
  };
  // A form of up to seven bytes; size 0 marks a form too long to keep.
  struct Form {
    std::uint8_t size = 0;
    char bytes[7] = {};
  };

  LowerForms() {
    for (const Range& r : kRanges) {
      for (char32_t c = r.first; c <= r.last; ++c) {
        const std::string lower = icu_lower(encode_utf8(c));
        Form f;
        if (lower.size() <= sizeof f.bytes) {
          f.size = static_cast<std::uint8_t>(lower.size());
          std::memcpy(f.bytes, lower.data(), lower.size());
        }
        forms_.push_back(f);
      }
    }
  }

  std::vector<Form> forms_;  // the ranges' characters, one after another
};

}  // namespace

bool lower_common(std::string_view text, std::string& out, bool* ascii, bool* same_lengths) {
  const std::size_t n = text.size();
  const char* src = text.data();
  // Most forms are as long as their characters; `out` grows when one is not.
  out.resize(n);
  char* dst = out.data();
  std::size_t i = lower_ascii_run(src, dst, n);
  std::size_t j = i;
  *ascii = true;
  bool same = true;
  const LowerForms* forms = nullptr;
  while (i < n) {
    const char c = src[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      const bool upper = static_cast<unsigned char>(c - 'A') < 26;
      dst[j++] = static_cast<char>(c + (upper ? 'a' - 'A' : 0));
      ++i;
      continue;
    }
    *ascii = false;
    if (forms == nullptr) forms = &LowerForms::get();
    // The kept characters are all of two or three bytes (the text is valid
    // UTF-8); any other goes to the full mapping.
    const unsigned char lead = static_cast<unsigned char>(c);
    char32_t code;
    std::size_t length;
    if (lead >= 0xC2 && lead < 0xE0 && i + 1 < n) {
      code = (char32_t{lead & 0x1Fu} << 6) | (static_cast<unsigned char>(src[i + 1]) & 0x3Fu);
      length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0 && i + 2 < n) {
      code = (char32_t{lead & 0x0Fu} << 12) |
             ((static_cast<unsigned char>(src[i + 1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(src[i + 2]) & 0x3Fu);
      length = 3;
    } else {
      return false;
    }
    i += length;
    const std::optional<std::string_view> form = forms->of(code);
    if (!form) return false;
    same = same && form->size() == length;
    if (j + form->size() + (n - i) > out.size()) {
      out.resize(j + form->size() + (n - i));
      dst = out.data();
    }
    std::memcpy(dst + j, form->data(), form->size());
    j += form->size();
  }
  out.resize(j);
  if (same_lengths != nullptr) *same_lengths = same;
  return true;
}

std::optional<std::string_view> common_lower_form(char32_t c) { return LowerForms::get().of(c); }

std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string to_lower(std::string_view text) {
  std::string out;
  bool ascii = false;
  if (lower_common(text, out, &ascii, nullptr)) return out;
  std::string().swap(out);  // the attempt, not held while the engine works
  return icu_lower(text);
}

std::string to_upper(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    return out;
  }
  return icu_pieces::upper(text);
}

std::string upper_char(char32_t c) {
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(buf, n, 4, static_cast<UChar32>(c), error);
  if (error) return std::string();
  return to_upper(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::size_t non_ascii_white_space_length(std::string_view text) {
  if (text.empty()) return 0;
  // Every White_Space character beyond ASCII is U+0085, U+00A0 (lead byte
  // C2), U+1680 (E1 9A), U+2000..U+205F (E2 80, E2 81) or U+3000 (E3 80);
  // the first two bytes rule out all other characters without decoding.
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  const unsigned char next = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
  const bool may_be = lead == 0xC2 || (lead == 0xE1 && next == 0x9A) ||
                      (lead == 0xE2 && (next == 0x80 || next == 0x81)) ||
                      (lead == 0xE3 && next == 0x80);
  if (!may_be) return 0;
  std::size_t length = 0;
  return is_white_space(decode_at(text, 0, &length)) ? length : 0;
}

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

char32_t decode_at(std::string_view text, std::size_t pos, std::size_t* length) {
  const auto b = [&](std::size_t k) -> char32_t { return static_cast<unsigned char>(text[k]); };
  std::size_t n = char_length_at(text, pos);
  if (length != nullptr) *length = n;
  switch (n) {
    case 2:
      return ((b(pos) & 0x1F) << 6) | (b(pos + 1) & 0x3F);
    case 3:
      return ((b(pos) & 0x0F) << 12) | ((b(pos + 1) & 0x3F) << 6) | (b(pos + 2) & 0x3F);
    case 4:
      return ((b(pos) & 0x07) << 18) | ((b(pos + 1) & 0x3F) << 12) | ((b(pos + 2) & 0x3F) << 6) |
             (b(pos + 3) & 0x3F);
    default:
      return pos < text.size() ? b(pos) : 0;
  }
}

std::size_t char_length_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 1;
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, text.size() - pos);
}

std::string_view trim(std::string_view text) {
  const std::size_t begin = skip_white_space(text, 0);
  std::size_t end = text.size();
  while (end > begin) {
    if (static_cast<unsigned char>(text[end - 1]) < 0x80) {
      if (!is_ascii_space(static_cast<unsigned char>(text[end - 1]))) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(decode_at(text, start, nullptr))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = valid_sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = valid_sequence_length(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_nfc(std::string_view text) {
  // Code points below U+0300 are all NFC-stable starters; most input is such.
  bool below_combining = true;
  for (unsigned char c : text) {
    if (c >= 0xCC) {  // lead bytes of U+0300 and above
      below_combining = false;
      break;
    }
  }
  if (below_combining) return true;
  return icu_pieces::is_nfc(text);
}

std::string to_nfc(std::string_view text) { return icu_pieces::nfc(text); }

namespace {
// The length of the character at `i` (whose lead byte is beyond ASCII) if
// it is one that a Latin text may hold (see is_latin_nfc): 2 for
// U+0080..U+02FF, 3 for U+1E00..U+1EFF, 0 for any other character or an
// ill-formed sequence.
inline std::size_t latin_char_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  const std::size_t n = text.size();
  const unsigned char c = byte(i);
  if (c >= 0xC2 && c <= 0xCB && i + 1 < n && continuation(i + 1)) return 2;
  if (c == 0xE1 && i + 2 < n && byte(i + 1) >= 0xB8 && byte(i + 1) <= 0xBB && continuation(i + 2)) {
    return 3;
  }
  return 0;
}
}  // namespace

// ASCII goes eight bytes at a time, up to the first byte beyond it in the
// word; the last few bytes one at a time.
bool is_latin_nfc(std::string_view text) {
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (true) {
    // Past the ASCII bytes from `i`.
    for (;;) {
      if (i + 8 > n) {
        while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
        break;
      }
      std::uint64_t x;
      std::memcpy(&x, text.data() + i, 8);
      const std::uint64_t high = x & kHigh;
      if (high != 0) {
        i += static_cast<std::size_t>(std::countr_zero(high)) / 8;
        break;
      }
      i += 8;
    }
    if (i == n) return true;
    // A byte beyond ASCII.
    const std::size_t length = latin_char_length(text, i);
    if (length == 0) return false;
    i += length;
  }
}

bool is_latin_nfc_lacking(std::string_view text, char a, char b) {
  const std::size_t n = text.size();
#if defined(__SSE2__)
  if (n >= 16) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    // A bit for each of the sixteen bytes at `at` that is beyond ASCII or
    // is `a` or `b`: the top bit of the byte, or of its match.
    const auto marks = [&](std::size_t at) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
      const __m128i match = _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(x, match)));
    };
    std::size_t i = 0;
    while (i < n) {
      // The last sixteen bytes of the text when fewer are left: the bits of
      // those before `i`, already read, are shifted out.
      const std::uint32_t m = i + 16 <= n ? marks(i) : marks(n - 16) >> (16 - (n - i));
      if (m == 0) {
        i = std::min(i + 16, n);
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(m));
      if (static_cast<unsigned char>(text[i]) < 0x80) return false;  // `a` or `b`
      const std::size_t length = latin_char_length(text, i);
      if (length == 0) return false;
      i += length;
    }
    return true;
  }
#endif
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c == a || c == b) return false;
      ++i;
      continue;
    }
    const std::size_t length = latin_char_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

namespace {

// The invisible characters that a text loses before it is read: U+FEFF
// ZERO WIDTH NO-BREAK SPACE (a byte-order mark), U+200B ZERO WIDTH SPACE and
// U+2060 WORD JOINER. They mark no boundary a reader sees; left in, they
// glue words and numbers to their neighbours («\u200B200 pcs»).
constexpr std::string_view kInvisible[] = {"\xEF\xBB\xBF", "\xE2\x80\x8B", "\xE2\x81\xA0"};

// The length of the invisible character at `i`, or 0.
std::size_t invisible_at(std::string_view text, std::size_t i) {
  for (std::string_view c : kInvisible) {
    if (text.substr(i).starts_with(c)) return c.size();
  }
  return 0;
}

// `text` (valid UTF-8) without its invisible characters; `text` itself when
// it holds none. Their lead bytes are 0xE2 and 0xEF, which most texts lack.
std::string_view drop_invisible(std::string_view text, std::string* storage) {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c == 0xE2 || c == 0xEF) && invisible_at(text, i) != 0) break;
  }
  if (i == text.size()) return text;
  std::string out;
  out.reserve(text.size());
  out.append(text.substr(0, i));
  while (i < text.size()) {
    if (const std::size_t n = invisible_at(text, i)) {
      i += n;
      continue;
    }
    out.push_back(text[i++]);
  }
  *storage = std::move(out);
  return *storage;
}

}  // namespace

std::string_view canonical_text(std::string_view bytes, std::string* storage) {
  if (is_latin_nfc(bytes)) return bytes;
  // Invisible characters go before the composition: one between a letter
  // and a combining mark keeps the two apart, and the text must compose as
  // if it were not there.
  std::string valid;
  std::string_view text = bytes;
  if (!is_valid_utf8(bytes)) {
    valid = to_valid_utf8(bytes);
    text = valid;
  }
  std::string visible;
  text = drop_invisible(text, &visible);
  if (text.data() == bytes.data() && is_nfc(text)) return bytes;
  if (is_nfc(text)) {
    *storage = std::string(text);
  } else {
    *storage = to_nfc(text);
  }
  return *storage;
}

namespace {

// The characters whose full lower case has another encoded length than
// they (U+0130 İ, the Kelvin and Ohm signs, U+1E9E ẞ, …): a few dozen of
// the characters that lower-casing changes. Built once, on first use, by
// lowering each of those alone; in the root locale a character's lower case
// depends on its neighbours only for the Greek capital sigma, whose two
// forms are as long as it.
class LengthChanging {
 public:
  static const LengthChanging& get() {
    static const LengthChanging table;
    return table;
  }
  // The length of the lower case of `c`, encoded in `length` bytes.
  std::size_t lower_length(char32_t c, std::size_t length) const {
    if (c < first_ || c > last_) return length;
    auto it = std::lower_bound(chars_.begin(), chars_.end(), c,
                               [](const Entry& e, char32_t v) { return e.c < v; });
    return it != chars_.end() && it->c == c ? it->lower_length : length;
  }
  static std::size_t encoded_length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }

 private:
  struct Entry {
    char32_t c;
    std::size_t lower_length;
  };
  LengthChanging() {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet changes;
    changes.applyIntPropertyValue(UCHAR_CHANGES_WHEN_LOWERCASED, 1, status);
    icu_pieces::check(status, "characters that lower-casing changes");
    for (int32_t r = 0; r < changes.getRangeCount(); ++r) {
      for (UChar32 c = changes.getRangeStart(r); c <= changes.getRangeEnd(r); ++c) {
        const std::string source = encode_utf8(static_cast<char32_t>(c));
        const std::size_t length = icu_lower(source).size();
        if (length != source.size()) chars_.push_back({static_cast<char32_t>(c), length});
      }
    }
    if (!chars_.empty()) {
      first_ = chars_.front().c;
      last_ = chars_.back().c;
    }
  }
  std::vector<Entry> chars_;  // in code point order
  char32_t first_ = 1, last_ = 0;
};

}  // namespace

std::size_t lower_case_length(char32_t c) {
  return LengthChanging::get().lower_length(c, LengthChanging::encoded_length(c));
}

LowerMapped::LowerMapped(std::string_view source) : source_size_(source.size()) {
  bool ascii = false, same_lengths = false;
  if (lower_common(source, lower_, &ascii, &same_lengths) && same_lengths) return;
  // The characters whose lower case has another length, found by walking
  // the source, tell the lower case's length; the engine then writes it
  // into room of that size, never grown on the way.
  std::string().swap(lower_);  // the common forms' attempt, not kept meanwhile
  const LengthChanging& changing = LengthChanging::get();
  std::size_t lower = 0;
  for (std::size_t i = 0; i < source.size();) {
    if (static_cast<unsigned char>(source[i]) < 0x80) {
      ++i;
      ++lower;
      continue;
    }
    std::size_t length = 0;
    const char32_t c = decode_at(source, i, &length);
    const std::size_t lower_length = changing.lower_length(c, length);
    if (lower_length != length) add(Piece{lower, lower_length, i, length});
    i += length;
    lower += lower_length;
  }
  lower_.reserve(lower);
  icu_pieces::lower_into(source, &lower_);
  if (lower_.size() != lower) [[unlikely]]
    map_by_edits(source);
}

LowerMapped LowerMapped::from_edits(std::string_view source) {
  LowerMapped mapped;
  mapped.source_size_ = source.size();
  mapped.map_by_edits(source);
  return mapped;
}

void LowerMapped::map_by_edits(std::string_view source) {
  runs_.clear();
  blocks_.clear();
  std::string().swap(lower_);
  icu_pieces::lower_with_changes(source, &lower_, [this](const icu_pieces::LengthChange& c) {
    add(Piece{c.lower_begin, c.lower_length, c.source_begin, c.source_length});
  });
}

bool LowerMapped::extends_run(const Piece& p) const {
  return p.lower_begin == last_.lower_begin + last_.lower_length &&
         p.source_begin == last_.source_begin + last_.source_length &&
         p.lower_length == last_.lower_length && p.source_length == last_.source_length;
}

void LowerMapped::add(const Piece& p) {
  if (!runs_.empty() && extends_run(p) && runs_.back().count < UINT8_MAX) {
    ++runs_.back().count;
    last_ = p;
    return;
  }
  const bool wide = p.lower_length > 15 || p.source_length > 15;
  const std::size_t gap =
      runs_.empty() ? 0 : p.lower_begin - (last_.lower_begin + last_.lower_length);
  Run run{
      0, 1,
      wide ? std::uint8_t{0} : static_cast<std::uint8_t>(p.lower_length << 4 | p.source_length)};
  if (wide || blocks_.empty() || runs_.size() - blocks_.back().first_run >= kBlockRuns ||
      gap > UINT16_MAX) {
    blocks_.push_back(Block{p.lower_begin, p.source_begin, runs_.size()});
    if (wide) {
      blocks_.back().lower_length = p.lower_length;
      blocks_.back().source_length = p.source_length;
    }
  } else {
    run.gap = static_cast<std::uint16_t>(gap);
  }
  runs_.push_back(run);
  last_ = p;
}

// Calls `visit(piece, count)` for the runs of `block` (of blocks_), in
// order, with each run's first character, until `visit` returns false.
template <class Visit>
void LowerMapped::each_run(std::size_t block, Visit&& visit) const {
  const Block& b = blocks_[block];
  const std::size_t last_run =
      block + 1 == blocks_.size() ? runs_.size() : blocks_[block + 1].first_run;
  std::size_t lower = b.lower_begin, source = b.source_begin;
  for (std::size_t r = b.first_run; r < last_run; ++r) {
    const Run& run = runs_[r];
    lower += run.gap;
    source += run.gap;
    const Piece first = run.lengths == 0 ? Piece{lower, b.lower_length, source, b.source_length}
                                         : Piece{lower, std::size_t{run.lengths} >> 4u, source,
                                                 std::size_t{run.lengths} & 15u};
    if (!visit(first, std::size_t{run.count})) return;
    lower += run.count * first.lower_length;
    source += run.count * first.source_length;
  }
}

std::optional<LowerMapped::Piece> LowerMapped::piece_at_or_before(std::size_t pos) const {
  // The last block that begins at or before `pos`, then its last run that
  // does: the character sought is in that run.
  auto block = std::upper_bound(blocks_.begin(), blocks_.end(), pos,
                                [](std::size_t p, const Block& b) { return p < b.lower_begin; });
  if (block == blocks_.begin()) return std::nullopt;
  Piece found{};
  std::size_t count = 0;
  each_run(static_cast<std::size_t>(block - blocks_.begin()) - 1,
           [&](const Piece& first, std::size_t n) {
             if (first.lower_begin > pos) return false;
             found = first;
             count = n;
             return true;
           });
  // The run's last character that begins at or before `pos`.
  const std::size_t k = found.lower_length == 0
                            ? count - 1
                            : std::min((pos - found.lower_begin) / found.lower_length, count - 1);
  found.lower_begin += k * found.lower_length;
  found.source_begin += k * found.source_length;
  return found;
}

std::size_t LowerMapped::source_begin(std::size_t pos) const {
  const std::optional<Piece> p = piece_at_or_before(pos);
  std::size_t out;
  if (!p) {
    out = pos;
  } else if (pos < p->lower_begin + p->lower_length) {
    out = p->source_begin;
  } else {
    out = pos - (p->lower_begin + p->lower_length) + (p->source_begin + p->source_length);
  }
  return std::min(out, source_size_);
}

std::size_t LowerMapped::source_end(std::size_t pos) const {
  const std::optional<Piece> p = piece_at_or_before(pos);
  std::size_t out;
  if (!p) {
    out = pos;
  } else if (pos == p->lower_begin) {
    out = p->source_begin;
  } else if (pos < p->lower_begin + p->lower_length) {
    out = p->source_begin + p->source_length;
  } else {
    out = pos - (p->lower_begin + p->lower_length) + (p->source_begin + p->source_length);
  }
  return std::min(out, source_size_);
}

std::string LowerMapped::with_source_lengths(char filler) const {
  std::string out;
  out.reserve(source_size_);
  std::size_t copied = 0;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    each_run(b, [&](const Piece& first, std::size_t count) {
      out.append(lower_, copied, first.lower_begin - copied);
      out.append(count * first.source_length, filler);
      copied = first.lower_begin + count * first.lower_length;
      return true;
    });
  }
  out.append(lower_, copied, std::string::npos);
  return out;
}

namespace {

// The ASCII byte of the full-width form encoded as 0xEF `second` `third`,
// or 0: U+FF01..U+FF3F are EF BC 81..BF, U+FF40..U+FF5E are EF BD 80..9E.
char full_width_ascii(unsigned char second, unsigned char third) {
  if (second == 0xBC && third >= 0x81 && third <= 0xBF) return static_cast<char>(third - 0x60);
  if (second == 0xBD && third >= 0x80 && third <= 0x9E) return static_cast<char>(third - 0x20);
  return 0;
}

// The offset of the first full-width form in `text` from `from` on, or npos.
std::size_t find_full_width(std::string_view text, std::size_t from) {
  for (std::size_t p = text.find('\xEF', from); p != std::string_view::npos;
       p = text.find('\xEF', p + 1)) {
    if (p + 2 < text.size() && full_width_ascii(static_cast<unsigned char>(text[p + 1]),
                                                static_cast<unsigned char>(text[p + 2])) != 0) {
      return p;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view fold_full_width(std::string_view text, std::string* storage) {
  std::size_t p = find_full_width(text, 0);
  if (p == std::string_view::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (; p != std::string_view::npos; p = find_full_width(text, p + 3)) {
    out.append(text, copied, p - copied);
    out.push_back(full_width_ascii(static_cast<unsigned char>(text[p + 1]),
                                   static_cast<unsigned char>(text[p + 2])));
    copied = p + 3;
  }
  out.append(text, copied, std::string_view::npos);
  *storage = std::move(out);
  return *storage;
}

}  // namespace textservices
