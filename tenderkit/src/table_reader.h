// Tables in buyer text, for the extended reading: a header row that names a
// product and a quantity column (English or Vietnamese, any order and
// case), or at least two rows of the same shape where a number column is
// followed by a unit column (or holds «500 pcs» itself). Each data row
// becomes one `TableRow`; total and subtotal rows, empty rows, rule lines
// and repeated headers (a table split over pages) are not rows; a row with
// no number, no quantity, no unit and no price continues the product of the row
// above (a merged cell). A table ends at a line of another shape or a
// trade-term line; after a header repeats it goes on. A document may hold
// many tables, one after another.
//
//   read_table("No\tItem\tQty\tUnit\n1\tCotton T-shirt\t500\tpcs\nTotal\t\t500", take)
//   hands `take` one row: index 1, text "Cotton T-shirt", qty 500, uom "pcs".
//
// Layouts: see internal/table_cells.h. Units are the extended ontology's.
// Time and memory are linear in the text. Pure; safe for concurrent use.
#ifndef BIDSIFT_TENDERKIT_TABLE_READER_H_
#define BIDSIFT_TENDERKIT_TABLE_READER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tenderkit {

// One data row. A field whose column the table has is set from its cell
// alone (empty when the cell is); `has_*` tells whether the table has it.
struct TableRow {
  std::optional<uint64_t> index;  // the row's own number
  std::string product;            // the product cells, joined by ", "
  std::string spec;               // the detail cells (size, colour, material…), joined by ", "
  bool has_qty = false;
  std::optional<double> qty;
  bool has_unit = false;
  std::optional<std::string> uom;
  bool has_price = false;
  std::optional<double> price;
  std::optional<std::string> currency;  // the row's, the column's or the price header's
  std::optional<std::string> origin;
  bool operator==(const TableRow&) const = default;

  // The product and its details as one item text.
  std::string text() const;
};

// Whether `document` (unescaped) holds a table that reads clearly.
bool holds_table(std::string_view document);

// Hands every data row of every table of the document to `take`, in
// order; false, and nothing handed, when the document holds no table.
using RowTake = std::function<void(TableRow&)>;
bool read_table(std::string_view document, const RowTake& take);

// The same, each row with the offset of its first line, and `span` (when
// set) told every stretch of whole lines that the tables take (headers,
// rows, totals, rule lines, the empty lines between), as offsets [begin,
// end) in document order: the rest of the document is the text around the
// tables. A table with a header waits past lines of another shape for its
// header to repeat; those lines are outside it. A table ends where another
// begins.
using PlacedTake = std::function<void(TableRow&, std::size_t at)>;
using SpanTake = std::function<void(std::size_t begin, std::size_t end)>;
bool read_tables(std::string_view document, const PlacedTake& take, const SpanTake& span);

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_TABLE_READER_H_
