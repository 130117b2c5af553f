// Finding the bytes of a small class, sixteen bytes at a time where the
// machine has SSE2 (one byte at a time elsewhere, with the same result).
// The scans of the RFQ stages use it to skip over text in which no pattern
// can begin.
//
// A class is a type with `bool has(unsigned char) const` and, with SSE2,
// `unsigned block(__m128i) const`: bit i of the result set when byte i of
// the block is in the class; or a class of pairs of adjacent bytes (see
// PairClass below). `ByteScan` walks the offsets of the class's bytes (or
// pairs) in order:
//
//   ByteScan<DigitsOrNonAscii> s("ab1c2", 0);
//   s.next() == 2; s.next() == 4; s.next() == npos
#ifndef BIDSIFT_TENDERKIT_INTERNAL_BYTE_CLASS_H_
#define BIDSIFT_TENDERKIT_INTERNAL_BYTE_CLASS_H_

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#define BIDSIFT_BYTE_BLOCKS 1
#else
#define BIDSIFT_BYTE_BLOCKS 0
#endif

namespace tenderkit::internal {

#if BIDSIFT_BYTE_BLOCKS
// Bit i set where byte i of `v` equals `c`.
inline unsigned block_equal(__m128i v, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
// Bit i set where byte i of `v` is ASCII letter `lower` in either case.
inline unsigned block_letter(__m128i v, char lower) {
  return block_equal(_mm_or_si128(v, _mm_set1_epi8(0x20)), lower);
}
// Bit i set where byte i of `v` lies in the ASCII range [lo, hi]. The
// comparisons are signed, so bytes from 0x80 on never fall in.
inline unsigned block_range(__m128i v, char lo, char hi) {
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                    _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))))));
}
// Bit i set where byte i of `v` is 0x80 or above.
inline unsigned block_non_ascii(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
#endif

// ASCII digits and every byte outside ASCII.
struct DigitsOrNonAscii {
  bool has(unsigned char c) const { return c >= 0x80 || (c >= '0' && c <= '9'); }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v) const { return block_range(v, '0', '9') | block_non_ascii(v); }
#endif
};

// One given byte.
struct OneByte {
  char c;
  bool has(unsigned char b) const { return b == static_cast<unsigned char>(c); }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v) const { return block_equal(v, c); }
#endif
};

// Two given bytes.
struct TwoBytes {
  char a, b;
  bool has(unsigned char c) const {
    return c == static_cast<unsigned char>(a) || c == static_cast<unsigned char>(b);
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v) const { return block_equal(v, a) | block_equal(v, b); }
#endif
};

// A class of pairs of adjacent bytes: `has(c, next)` (`next` is 0 past the
// end) and, with SSE2, `block(v, next)`, where `next` holds the bytes one
// offset later. ByteScan over such a class walks the offsets where one of
// its pairs begins: a keyword scan that needs two letters to agree stops far
// less often than one that stops at every first letter.
//
//   ByteScan<PriceMarkerPairs> s("Cotton, target 3", 0);
//   s.next() == 8; s.next() == npos
template <class Class>
concept PairClass = requires(const Class& c) {
  { c.has(static_cast<unsigned char>(0), static_cast<unsigned char>(0)) } -> std::same_as<bool>;
};

template <class Class>
class ByteScan {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  ByteScan(std::string_view text, std::size_t from, Class cls = Class()) : text_(text), cls_(cls) {
    load(from);
  }

  // The next offset whose byte (or pair) is in the class, or npos.
  std::size_t next() {
    for (;;) {
      if (mask_ != 0) {
        const std::size_t at = base_ + static_cast<std::size_t>(std::countr_zero(mask_));
        mask_ &= mask_ - 1;
        return at;
      }
      if (base_ >= text_.size()) return npos;
      load_next();
    }
  }

  // Whether a byte (or pair) of the class stands in `text`: the same answer
  // as a first next(), in a loop that does no more than that.
  static bool any(std::string_view text, Class cls = Class()) {
#if BIDSIFT_BYTE_BLOCKS
    const std::size_t n = text.size();
    if (n >= 16) {
      const ByteScan scan(std::string_view(), 0, cls);
      std::size_t pos = 0;
      for (; pos + kReach <= n; pos += 16) {
        if (scan.block_at(text.data() + pos) != 0) return true;
      }
      if (pos >= n) return false;
      const std::size_t base = n - 16;
      return (scan.last_block(text.data() + base) & (~0u << (pos - base))) != 0;
    }
#endif
    return ByteScan(text, 0, cls).next() != npos;
  }

  // The class, which a scan may narrow as it goes: the blocks read after
  // the change use it (the current block keeps the offsets it has).
  Class& byte_class() { return cls_; }

  // Goes on from offset `pos` (later offsets only; earlier ones are kept).
  void skip_to(std::size_t pos) {
    if (pos < base_ + width_) {
      if (pos > base_) mask_ &= ~0u << (pos - base_);
    } else {
      load(pos);
    }
  }

 private:
  // Bytes of the text a block reads: 16, and one more for a pair class.
  static constexpr std::size_t kReach = PairClass<Class> ? 17 : 16;

  // Reads the blocks after the current one up to the first that holds a
  // class byte (or pair), or up to the end: a tight loop over full blocks,
  // then the last one.
  void load_next() {
    std::size_t pos = base_ + width_;
#if BIDSIFT_BYTE_BLOCKS
    const std::size_t n = text_.size();
    for (; pos + kReach <= n; pos += 16) {
      const unsigned m = block_at(text_.data() + pos);
      if (m != 0) {
        base_ = pos;
        width_ = 16;
        mask_ = m;
        return;
      }
    }
#endif
    load(pos);
  }

  // Reads the block (or single byte) at `pos`.
  void load(std::size_t pos) {
    base_ = pos;
    mask_ = 0;
    const std::size_t n = text_.size();
    if (pos >= n) {
      width_ = 0;
      return;
    }
#if BIDSIFT_BYTE_BLOCKS
    width_ = 16;
    if (pos + kReach <= n) {
      mask_ = block_at(text_.data() + pos);
    } else if (n >= 16) {
      // The last sixteen bytes, read again where they overlap the block
      // before, with the lanes before `pos` dropped.
      base_ = n - 16;
      mask_ = last_block(text_.data() + base_) & (~0u << (pos - base_));
    } else {
      mask_ = tail_mask(text_.substr(pos));
    }
#else
    width_ = 1;
    const auto c = static_cast<unsigned char>(text_[pos]);
    if constexpr (PairClass<Class>) {
      const auto next = pos + 1 < n ? static_cast<unsigned char>(text_[pos + 1]) : 0;
      mask_ = cls_.has(c, next) ? 1u : 0u;
    } else {
      mask_ = cls_.has(c) ? 1u : 0u;
    }
#endif
  }

#if BIDSIFT_BYTE_BLOCKS
  unsigned block_at(const char* p) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (PairClass<Class>) {
      return cls_.block(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)));
    } else {
      return cls_.block(v);
    }
  }

  // The block of the text's last sixteen bytes at `p`; for a pair class the
  // byte after the last one counts as 0, as in `has()`.
  unsigned last_block(const char* p) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (PairClass<Class>) {
      return cls_.block(v, _mm_srli_si128(v, 1));
    } else {
      return cls_.block(v);
    }
  }

  // The last bytes (at most kReach - 1), in a block of their own with zeros
  // after them (what a pair class's `has()` sees past the end); the lanes
  // past the end go. Out of line: it runs once a scan.
  [[gnu::noinline]] unsigned tail_mask(std::string_view rest) const {
    char tail[32] = {};
    std::memcpy(tail, rest.data(), rest.size());
    return block_at(tail) & ((1u << rest.size()) - 1);
  }
#endif

  std::string_view text_;
  Class cls_;
  std::size_t base_ = 0;   // offset of the current block
  std::size_t width_ = 0;  // its length: 16 (1 without SSE2)
  unsigned mask_ = 0;      // its class bytes not yet returned
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_BYTE_CLASS_H_
