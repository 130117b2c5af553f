#include "textservices/digits.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bitset>
#include <vector>

#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace textservices {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// The digits beyond ASCII as ranges in code point order. Every Nd character
// is numeric to the Unicode library, so its numeric characters are the
// candidates; the engine confirms each one, which keeps the table to the
// engine's own reading should the two libraries know different Unicode
// versions. (The tests compare the table with the engine at every code
// point.)
std::vector<Range> build_ranges() {
  std::vector<Range> candidates;
  u_enumCharTypes(
      [](const void* context, UChar32 start, UChar32 limit, UCharCategory type) -> UBool {
        if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
          auto* out = static_cast<std::vector<Range>*>(const_cast<void*>(context));
          out->push_back({static_cast<char32_t>(start), static_cast<char32_t>(limit - 1)});
        }
        return true;
      },
      &candidates);
  const Regex digit(R"(\A\d\z)");
  std::vector<Range> ranges;
  for (const Range& r : candidates) {
    for (char32_t c = std::max<char32_t>(r.first, 0x80); c <= r.last && r.last >= 0x80; ++c) {
      if (!digit.test(encode_utf8(c))) continue;
      if (!ranges.empty() && ranges.back().last + 1 == c) {
        ranges.back().last = c;
      } else {
        ranges.push_back({c, c});
      }
    }
  }
  return ranges;
}

// The ranges, and which blocks of 256 code points of the Basic Multilingual
// Plane hold a digit at all: most letters beyond ASCII (Latin with its
// diacritics, Vietnamese among them) lie in blocks without one and are told
// by one bit, without the search.
struct Digits {
  std::vector<Range> ranges = build_ranges();
  std::bitset<256> bmp_blocks = blocks_of(ranges);

  static std::bitset<256> blocks_of(const std::vector<Range>& ranges) {
    std::bitset<256> blocks;
    for (const Range& r : ranges) {
      for (char32_t c = r.first; c <= r.last && c < 0x10000; ++c) blocks.set(c >> 8);
    }
    return blocks;
  }
};

const Digits& digits() {
  static const Digits table;
  return table;
}

}  // namespace

bool is_wide_pattern_digit(char32_t c) {
  const Digits& d = digits();
  if (c < 0x10000 && !d.bmp_blocks.test(c >> 8)) return false;
  // The first range that ends at or after `c`.
  auto it = std::lower_bound(d.ranges.begin(), d.ranges.end(), c,
                             [](const Range& r, char32_t v) { return r.last < v; });
  return it != d.ranges.end() && it->first <= c;
}

std::size_t wide_pattern_digit_length(std::string_view text, std::size_t pos) {
  std::size_t length = 0;
  const char32_t c = decode_at(text, pos, &length);
  return is_wide_pattern_digit(c) ? length : 0;
}

}  // namespace textservices
