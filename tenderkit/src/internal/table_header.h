// The header row of a table: which column holds what, from one table of
// header words in English and Vietnamese (any case; units or a currency in
// brackets, «Đơn giá (VND)», «Price USD», count for the price column).
//
//   header_cell("Q'ty")            -> Column::Qty
//   header_cell("Đơn giá (VND)")   -> Column::Price, currency "VND"
//   header_cell("Thành tiền")      -> Column::Amount (a line total, no price)
//   header_cell("Qty (pcs)")       -> Column::Qty, bracketed "pcs"
//
// A header names at least a product and a quantity column, and at least
// half of its cells are header words. Pure; safe for concurrent use.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_TABLE_HEADER_H_
#define BIDSIFT_TENDERKIT_INTERNAL_TABLE_HEADER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tenderkit/src/internal/table_cells.h"

namespace tenderkit::internal {

// What a column holds. `QtyUnit` is a quantity with its unit in one cell
// (a table without a header, «500 pcs»); `Other` is read as nothing.
enum class Column : uint8_t {
  Other,
  Index,
  Product,
  Spec,
  Qty,
  QtyUnit,
  Unit,
  Price,
  Currency,
  Origin,
  Remarks,
  Amount,
};

struct HeaderCell {
  Column column = Column::Other;
  std::optional<std::string> currency;  // named in the header cell
  std::string_view bracketed;           // the first «(…)» or «[…]» of the cell, trimmed
};
HeaderCell header_cell(std::string_view cell);

// The columns of a table and where each begins (the character column of its
// header cell), with the currency that the price header names.
struct Columns {
  std::vector<Column> roles;
  std::vector<std::size_t> starts;
  std::optional<std::string> price_currency;
  // What the quantity header names in brackets («Số lượng (cái)», «Qty
  // [kg]»): the unit of a table without a unit column.
  std::string_view qty_unit;
  // A Vietnamese header: a point in a quantity groups thousands («2.500 kg»).
  bool thousands_dots = false;
  bool operator==(const Columns&) const = default;
};

// Whether `line` may name a quantity column at all: it holds «q'ty», «qty»
// or «quantit» in any case, «lượng» or «LƯỢNG», or «SL» or «Sl» as a word.
// A cheap scan (it looks only where a q, an S or the «ư» stands) that lets
// ordinary text skip the header test.
bool may_name_quantity(std::string_view line);

// Whether one of the words that may_name_quantity looks for begins at
// offset `at` of `text` (at its q, its S or the «ư» of «lượng»).
bool quantity_word_at(std::string_view text, std::size_t at);

// The columns that `cells` name when they read as a header row. The views
// it holds point into the cells' line.
std::optional<Columns> read_header(const std::vector<Cell>& cells);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_TABLE_HEADER_H_
