/*
 * Finds out in one pass whether a text may hold a table. It walks the offsets that ByteScan yields
 * and sets `bare` on a separator byte, `quantity` on a quantity word, and stops once both are
 * found.
 */
#include "tenderkit/src/internal/table_hints.h"

#include "tenderkit/src/internal/table_header.h"

namespace tenderkit::internal {

TableHints table_hints(std::string_view text) {
  TableHints hints;
  ByteScan<TableHintPairs> scan(text, 0);
  for (std::size_t at = scan.next(); at != ByteScan<TableHintPairs>::npos; at = scan.next()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\t' || c == '|' || c == ' ' || c == '.') {
      hints.bare = true;  // a separator, or two spaces or points
    } else if (c == 0xE2) {
      hints.bare = hints.bare || text.substr(at).starts_with("\xE2\x80\xA6");
    } else {
      // Any other offset is tried as the start of a quantity word.
      hints.quantity = hints.quantity || quantity_word_at(text, at);
    }
    if (hints.quantity && hints.bare) break;
  }
  return hints;
}

}  // namespace tenderkit::internal
