// Byte classes that only the tests of the byte scans use.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_BYTE_CLASS_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_BYTE_CLASS_TESTING_H_

#include "tenderkit/src/internal/byte_class.h"

namespace tenderkit::internal {

// One ASCII lower-case letter in either case, and optionally one more byte.
struct LetterOrByte {
  char lower;
  char other;  // '\0' for none
  bool has(unsigned char c) const {
    return (c | 0x20) == static_cast<unsigned char>(lower) ||
           (other != '\0' && c == static_cast<unsigned char>(other));
  }
#if BIDSIFT_BYTE_BLOCKS
  unsigned block(__m128i v) const {
    return block_letter(v, lower) | (other != '\0' ? block_equal(v, other) : 0u);
  }
#endif
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_BYTE_CLASS_TESTING_H_
