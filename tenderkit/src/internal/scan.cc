#include "tenderkit/src/internal/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "tenderkit/src/internal/byte_class.h"
#include "textservices/ascii.h"
#include "textservices/digits.h"
#include "textservices/numbers.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::is_ascii_space;
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Whether the character at `pos` (not ASCII) is a digit, with `*length` set
// to its length. No decimal digit lies below U+0660 or in Latin Extended
// Additional (U+1E00..U+1EFF, the Vietnamese letters), so the letters that
// items mostly hold are ruled out from their first bytes, undecoded.
bool non_ascii_may_be_digit(std::string_view text, std::size_t pos, std::size_t* length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0xD9) {
    *length = lead >= 0xC0 ? 2 : 1;
    return false;
  }
  if (lead == 0xE1 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next >= 0xB8 && next <= 0xBB) {
      *length = 3;
      return false;
    }
  }
  return textservices::is_pattern_digit(textservices::decode_at(text, pos, length));
}

}  // namespace

std::size_t char_start_before(std::string_view text, std::size_t pos) {
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

std::size_t back_over_spaces(std::string_view text, std::size_t pos, std::size_t floor) {
  while (pos > floor) {
    const auto c = static_cast<unsigned char>(text[pos - 1]);
    if (c < 0x80) {
      if (!is_ascii_space(c)) break;
      --pos;
      continue;
    }
    std::size_t start = char_start_before(text, pos);
    if (start < floor ||
        !textservices::is_white_space(textservices::decode_at(text, start, nullptr)))
      break;
    pos = start;
  }
  return pos;
}

std::size_t caseless_letter_at(std::string_view text, std::size_t pos, char letter) {
  if (pos >= text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return (c | 0x20) == static_cast<unsigned char>(letter) ? 1 : 0;
  if (letter == 'k' && text.substr(pos, 3) == "\xE2\x84\xAA") return 3;  // KELVIN SIGN
  if (letter == 's' && text.substr(pos, 2) == "\xC5\xBF") return 2;  // LATIN SMALL LETTER LONG S
  return 0;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bit 7 of each byte of the result is set where that byte of `v` lies in
// [lo, hi] (both ASCII); bytes outside ASCII never count.
std::uint64_t bytes_in_range(std::uint64_t v, unsigned char lo, unsigned char hi) {
  const std::uint64_t low7 = v & ~kHigh;
  const std::uint64_t at_least_lo = low7 + kOnes * (0x80 - lo);
  const std::uint64_t above_hi = low7 + kOnes * (0x7F - hi);
  return at_least_lo & ~above_hi & ~v & kHigh;
}

}  // namespace

std::size_t find_digit_or_non_ascii(std::string_view text, std::size_t from) {
  return ByteScan<DigitsOrNonAscii>(text, from).next();
}

namespace {

// Lower-cases in place the two-byte character at `s` when it is one of the
// Vietnamese letters of U+0100..U+01BF; returns 2 for those letters, in
// either case, or 0.
std::size_t lower_vietnamese_extended(char* s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const auto next = static_cast<unsigned char>(s[1]);
  switch (((lead & 0x1Fu) << 6) | (next & 0x3Fu)) {
    case 0x102:  // Ă
    case 0x110:  // Đ
    case 0x128:  // Ĩ
    case 0x168:  // Ũ
    case 0x1A0:  // Ơ
    case 0x1AF:  // Ư
      s[1] = static_cast<char>(next + 1);
      return 2;
    case 0x103:
    case 0x111:
    case 0x129:
    case 0x169:
    case 0x1A1:
    case 0x1B0:
      return 2;
    default:
      return 0;
  }
}

// Lower-cases in place the two-byte character at `s`, whose lead byte is
// C2..C6, when it is one that latin_lower knows; returns 2, or 0.
std::size_t lower_latin_two_bytes(char* s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const auto next = static_cast<unsigned char>(s[1]);
  if (lead == 0xC2) return 2;  // U+0080..U+00BF have no case
  if (lead == 0xC3) {
    // U+00C0..U+00DE, but for ×: their lower case is 0x20 further on.
    if (next <= 0x9E && next != 0x97) s[1] = static_cast<char>(next + 0x20);
    return 2;
  }
  return lower_vietnamese_extended(s);
}

// Lower-cases in place the character beyond ASCII at `s` (`avail` bytes
// left) when it is one that latin_lower knows; returns its length, or 0.
std::size_t lower_latin_char(char* s, std::size_t avail) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(0);
  if (avail >= 2 && lead >= 0xC2 && lead <= 0xC6) return lower_latin_two_bytes(s);
  // U+0300..U+036F, the combining marks, have no case.
  if (avail >= 2 && (lead == 0xCC || (lead == 0xCD && b(1) <= 0xAF))) return 2;
  if (avail >= 3 && lead == 0xE1 && (b(1) == 0xBB || (b(1) == 0xBA && b(2) >= 0xA0))) {
    // U+1EA0..U+1EFF, the Vietnamese letters: capitals at even code points.
    if ((b(2) & 1) == 0) s[2] = static_cast<char>(b(2) + 1);
    return 3;
  }
  // U+2000..U+207F, general punctuation, have no case.
  if (avail >= 3 && lead == 0xE2 && (b(1) == 0x80 || b(1) == 0x81)) return 3;
  return 0;
}

#if BIDSIFT_BYTE_BLOCKS
// Lower-cases in place the ASCII capitals among the sixteen bytes at `p`
// (bytes beyond ASCII compare as negative and stay as they are); returns
// the mask of the bytes beyond ASCII. Lower-casing ASCII again changes
// nothing, so a block may overlap bytes already done.
unsigned lower_ascii_in_block(char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i capitals = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                         _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_or_si128(v, _mm_and_si128(capitals, _mm_set1_epi8(0x20))));
  return static_cast<unsigned>(_mm_movemask_epi8(v));
}
#endif

}  // namespace

bool latin_lower(std::string_view text, std::string* out) {
  out->assign(text.data(), text.size());
  char* p = out->data();
  const std::size_t n = out->size();
  std::size_t i = 0;
  while (i < n) {
#if BIDSIFT_BYTE_BLOCKS
    // The block from `i`, or for the last bytes the block that ends the
    // text: its ASCII is done at once, and the loop goes on at its first
    // byte beyond ASCII from `i` on (a character start, as everything from
    // `i` up to it is ASCII), which the steps below lower-case.
    if (i + 16 <= n) {
      const unsigned wide = lower_ascii_in_block(p + i);
      if (wide == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(wide));
    } else if (n >= 16) {
      const unsigned wide = lower_ascii_in_block(p + n - 16) >> (i - (n - 16));
      if (wide == 0) break;
      i += static_cast<std::size_t>(std::countr_zero(wide));
    }
#endif
    if (i + 8 <= n) {
      std::uint64_t v = load8(p + i);
      if ((v & kHigh) == 0) {
        v |= bytes_in_range(v, 'A', 'Z') >> 2;
        std::memcpy(p + i, &v, sizeof v);
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') p[i] = static_cast<char>(c + ('a' - 'A'));
      ++i;
      continue;
    }
    const std::size_t length = lower_latin_char(p + i, n - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::size_t last_occurrence(std::string_view text, std::string_view needle, std::size_t lo) {
  if (needle.empty()) return text.size() >= lo ? text.size() : npos;
  if (needle.size() > text.size()) return npos;
  const std::size_t m = needle.size();
  const auto at = [&](std::size_t p) {
    return text[p] == needle[0] && text[p + m - 1] == needle[m - 1] &&
           text.compare(p, m, needle) == 0;
  };
  // Down from the last start where the needle fits: the caller's needle
  // usually stands at `lo` with little text after it. A start is compared
  // only where the needle's first and last bytes agree, sixteen starts at a
  // time where the machine has SSE2.
  std::size_t p = text.size() - m + 1;  // the starts below `p` are left
#if BIDSIFT_BYTE_BLOCKS
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[m - 1]);
  while (p >= lo + 16) {
    p -= 16;
    const char* s = text.data() + p;
    const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), first);
    const __m128i b =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + m - 1)), last);
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, b))); mask != 0;
         mask &= ~(1u << (31 - std::countl_zero(mask)))) {
      const std::size_t q = p + static_cast<std::size_t>(31 - std::countl_zero(mask));
      if (text.compare(q, m, needle) == 0) return q;
    }
  }
#endif
  while (p-- > lo) {
    if (at(p)) return p;
  }
  return npos;
}

std::size_t find_byte(std::string_view text, char c, std::size_t from) {
  if (from >= text.size()) return npos;
  const void* p = std::memchr(text.data() + from, c, text.size() - from);
  return p == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(p) - text.data());
}

bool may_be_word_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c >= 0x80) return !textservices::is_white_space(textservices::decode_at(text, pos, nullptr));
  return textservices::is_ascii_word_char(c);
}

namespace {

// What each ASCII byte is to a run: kRunAlways for the digits, "." "," and
// white space, kRunInChain for "x" and "X", which a chain's run holds.
enum : uint8_t { kRunAlways = 1, kRunInChain = 2 };
constexpr std::array<uint8_t, 128> kRunBytes = [] {
  std::array<uint8_t, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = kRunAlways;
  for (unsigned char c : std::string_view(".,\t\n\v\f\r ")) t[c] = kRunAlways;
  t['x'] = t['X'] = kRunInChain;
  return t;
}();

// The length of the character beyond ASCII at `pos` if a run holds it (a
// digit, white space, or in a chain "×"), else 0.
[[gnu::noinline]] std::size_t wide_run_char(std::string_view text, std::size_t pos, bool x_chain) {
  const auto c = static_cast<unsigned char>(text[pos]);
  // U+00C0 to U+063F, the Latin letters with diacritics among them: no
  // white space and no digit stands there; only "×" belongs to a run.
  if (c >= 0xC3 && c <= 0xD8) return x_chain && text.substr(pos, 2) == "\xC3\x97" ? 2 : 0;
  std::size_t length = 0;
  const char32_t wide = textservices::decode_at(text, pos, &length);
  return textservices::is_white_space(wide) || textservices::is_pattern_digit(wide) ? length : 0;
}

}  // namespace

std::size_t digit_run_end(std::string_view text, std::size_t pos, bool x_chain) {
  const std::size_t n = text.size();
  const uint8_t in_run = x_chain ? kRunAlways | kRunInChain : kRunAlways;
  while (pos < n) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      if ((kRunBytes[c] & in_run) == 0) break;
      ++pos;
      continue;
    }
    const std::size_t length = wide_run_char(text, pos, x_chain);
    if (length == 0) break;
    pos += length;
  }
  return pos;
}

namespace {

// One link of a chain of numbers, anchored: a number, "x", "X" or "×"
// between white space, and the digit that begins the next number.
constinit textservices::LazyRegex RE_CHAIN_LINK_AT{R"(\G(?:)" BIDSIFT_NUMBER_PATTERN
                                                   R"()\s*[xX×]\s*(?=\d))"};

// Whether a link of RE_CHAIN_LINK_AT can begin at `at`, by bytes: its number
// lies inside the run of ASCII digits, "." and "," from `at` and, to be
// followed by a link, ends where the run ends (a digit or separator left over
// is neither white space nor "x"); after white space, "x" or "X" must come.
// A character beyond ASCII at either place may be a digit, white space or
// "×", so there the pattern decides. No link where this says false.
bool link_may_begin(std::string_view text, std::size_t at) {
  const std::size_t n = text.size();
  if (at >= n) return false;
  if (static_cast<unsigned char>(text[at]) >= 0x80) return true;
  std::size_t p = at;
  while (p < n && (is_ascii_digit(static_cast<unsigned char>(text[p])) || text[p] == '.' ||
                   text[p] == ',')) {
    ++p;
  }
  if (p == at) return false;
  while (p < n && textservices::is_ascii_space(static_cast<unsigned char>(text[p]))) ++p;
  return p < n && (text[p] == 'x' || text[p] == 'X' || static_cast<unsigned char>(text[p]) >= 0x80);
}

// Where to go on after an attempt at the digit `i` failed. The number from
// `i` may be a run of thousands groups («7,777,777,…»). An attempt from a
// later group of the run that has two or more groups after it reads the
// same number alternatives to the same end (the run's groups are taken
// whole, and what follows the run decides) or stops on a separator or digit
// inside the run, where neither the chain's "x" nor a unit can follow; so it
// fails too, and only the last two groups need an attempt of their own.
// The digits are those of the pattern's \d, in any script.
//
// With `x_chain`, the number may be the first of a chain «7x7.5x…x7»: an
// attempt from a later number of the chain reads the rest of the same chain
// (a shorter reading of its first number leaves a digit or separator, where
// neither a link nor a unit can follow) and then needs the same unit, so it
// fails too. The links are followed with the number pattern itself, each
// in time linear in its length; the last number still gets its own attempt.
std::size_t after_failed_attempt(std::string_view text, std::size_t i, bool x_chain) {
  const std::size_t n = text.size();
  const auto digits_from = [&](std::size_t k) {
    while (const std::size_t length = textservices::pattern_digit_length(text, k)) k += length;
    return k;
  };
  if (x_chain) {
    // Each link as the chain reads it: a number, then "x", "X" or "×"
    // between white space, then a digit that begins the next number.
    static const textservices::Regex& link = RE_CHAIN_LINK_AT.get();
    std::size_t last = i;
    for (std::size_t at = i; link_may_begin(text, at);) {
      std::optional<textservices::Match> m = link.find(text, at);
      if (!m || m->whole().begin != at) break;
      last = at = m->whole().end;
    }
    if (last > i) return last;
  }
  const std::size_t r = digits_from(i);
  const std::size_t next_char = i + textservices::char_length_at(text, i);
  if (r >= n || (text[r] != ',' && text[r] != '.')) return next_char;
  const char sep = text[r];
  // The first digits of the last two groups of the run.
  std::size_t groups = 0;
  std::size_t last_two[2] = {};
  std::size_t end = r;
  for (;;) {
    if (end >= n || text[end] != sep) break;
    std::size_t k = end + 1;
    int count = 0;
    for (; count < 3; ++count) {
      const std::size_t length = textservices::pattern_digit_length(text, k);
      if (length == 0) break;
      k += length;
    }
    if (count < 3) break;
    last_two[0] = last_two[1];
    last_two[1] = end + 1;
    end = k;
    ++groups;
  }
  return groups >= 3 ? last_two[0] : next_char;
}

// Whether the character before `i` is a digit at or after `from`.
bool digit_just_before(std::string_view text, std::size_t i, std::size_t from) {
  const auto b = static_cast<unsigned char>(text[i - 1]);
  if (b < 0x80) return is_ascii_digit(b);
  const std::size_t start = char_start_before(text, i);
  return start >= from && textservices::pattern_digit_length(text, start) != 0;
}

void skip_after_failed_attempt(std::string_view text, std::size_t i, bool x_chain,
                               ByteScan<DigitsOrNonAscii>* scan) {
  const std::size_t next = after_failed_attempt(text, i, x_chain);
  if (next > i + 1) scan->skip_to(next);
}

}  // namespace

std::optional<Hit> find_digit_led(const DigitLed& pattern, std::string_view text, std::size_t from,
                                  std::size_t limit) {
  const std::size_t n = text.size();
  // The verdict for every digit before `run_end`: they share one run.
  std::size_t run_end = 0;
  bool run_may = false;
  ByteScan<DigitsOrNonAscii> scan(text, from);
  for (std::size_t i = scan.next(); i != npos; i = scan.next()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = 0;
      if ((c & 0xC0) == 0x80 || !non_ascii_may_be_digit(text, i, &length)) continue;
    }
    if (i >= run_end) {
      run_end = digit_run_end(text, i, pattern.x_chain);
      run_may = run_end < n && (static_cast<unsigned char>(text[run_end]) >= 0x80 ||
                                pattern.unit_may_start(text, run_end));
    }
    if (!run_may) {
      scan.skip_to(run_end);
      continue;
    }
    // A digit right after a digit begins no match of its own: every
    // alternative of the number begins with \d+, which reads the same on
    // from the digit before.
    if (i > from && digit_just_before(text, i, from)) continue;
    std::size_t start = back_over_spaces(text, i, from);
    if (start > from && text[start - 1] == ',') --start;
    if (start >= limit) return std::nullopt;
    if (pattern.hand != nullptr) {
      Hit hand;
      const Verdict verdict = pattern.hand(text, start, &hand);
      if (verdict == Verdict::kMatch) return hand;
      if (verdict == Verdict::kNoMatch) {
        skip_after_failed_attempt(text, i, pattern.x_chain, &scan);
        continue;
      }
    }
    std::optional<textservices::Match> m = pattern.at->get().find(text, start);
    if (m && m->whole().begin == start) return Hit(*m);
    skip_after_failed_attempt(text, i, pattern.x_chain, &scan);
  }
  return std::nullopt;
}

}  // namespace tenderkit::internal
