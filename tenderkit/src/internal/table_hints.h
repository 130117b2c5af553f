// Whether a document may hold a table at all, told in one scan of its
// bytes, sixteen at a time: a table without a header needs one of its
// separators somewhere (a tab, a bar, «…», two spaces or two points side by
// side), and a header needs a quantity word (see may_name_quantity). Text
// with neither skips the table reader's line-by-line tests.
//
//   table_hints("Cap\t5 pcs") == {.quantity = false, .bare = true}
//   table_hints("Item, Qty") == {.quantity = true, .bare = false}
//
// Pure; safe for concurrent use.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_TABLE_HINTS_H_
#define BIDSIFT_TENDERKIT_INTERNAL_TABLE_HINTS_H_

#include <string_view>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/first_bytes.h"

namespace tenderkit::internal {

// The pairs of bytes where a table's evidence may begin: a tab or a bar
// (any byte after it), two spaces, two points, E2 80 (the lead of «…»),
// «qt», «qu», «q'», «q» before E2 (of «q’ty») in any case, «SL» and «Sl»,
// and the «ư» or «Ư» of «lượng».
struct TableHintPairs {
  bool has(unsigned char c, unsigned char next) const {
    const unsigned f = c | 0x20u;
    const unsigned g = next | 0x20u;
    return c == '\t' || c == '|' || (c == ' ' && next == ' ') || (c == '.' && next == '.') ||
           (c == 0xE2 && next == 0x80) ||
           (f == 'q' && (g == 't' || g == 'u' || next == '\'' || next == 0xE2)) ||
           (c == 'S' && g == 'l') || (c == 0xC6 && (next == 0xB0 || next == 0xAF));
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v, __m128i next) const {
    const CasedPair p(v, next);
    const auto both = [](__m128i a, __m128i b) { return _mm_and_si128(a, b); };
    const __m128i q_next = lanes_or(lanes_equal(p.ln, 't'), lanes_equal(p.ln, 'u'),
                                    lanes_equal(next, '\''), lanes_equal(next, '\xE2'));
    return lane_bits(lanes_or(
        lanes_equal(v, '\t'), lanes_equal(v, '|'),
        both(lanes_equal(v, ' '), lanes_equal(next, ' ')),
        both(lanes_equal(v, '.'), lanes_equal(next, '.')),
        both(lanes_equal(v, '\xE2'), lanes_equal(next, '\x80')),
        both(lanes_equal(p.lv, 'q'), q_next), both(lanes_equal(v, 'S'), lanes_equal(p.ln, 'l')),
        both(lanes_equal(v, '\xC6'),
             lanes_or(lanes_equal(next, '\xB0'), lanes_equal(next, '\xAF')))));
  }
#endif
};

struct TableHints {
  bool quantity = false;  // a quantity word stands somewhere: a header may
  bool bare = false;      // a separator of a table without a header stands somewhere
  bool operator==(const TableHints&) const = default;
};

TableHints table_hints(std::string_view text);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_TABLE_HINTS_H_
