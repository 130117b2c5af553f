// The cells of a table line and what one cell holds, for the table reader
// of the extended reading (table_reader.h).
//
// Layouts: tab-separated rows as a spreadsheet paste gives them; markdown
// pipes, with or without the outer bars; semicolon- and comma-separated
// rows with double-quoted cells; fixed-width columns (two or more spaces
// between cells, as PDF extraction gives them); dot leaders («Cotton
// T-shirt ........ 500 pcs»).
//
//   split_cells("1\tShirt\t500", Layout::Tabs)            -> "1", "Shirt", "500"
//   split_cells("| a | b |", Layout::Pipes)               -> "a", "b"
//   split_cells("Shirt;\"1,5\";pcs", Layout::Semicolons)  -> "Shirt", "1,5", "pcs"
//   read_cell_number("1 200")                             == 1200
//   read_quantity_cell("1.200 cái", ontology)             == {1200, "cái"}
//   read_price_cell("50.000 đ", nothing)                  == {50000, "VND"}
//
// Every function is pure and safe for concurrent use; cells are views into
// the line they were split from.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_TABLE_CELLS_H_
#define BIDSIFT_TENDERKIT_INTERNAL_TABLE_CELLS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit/src/ontology.h"
#include "textservices/numbers.h"

namespace tenderkit::internal {

enum class Layout : uint8_t { Tabs, Pipes, Semicolons, Commas, Spaces, DotLeaders };

// One cell: its trimmed text and the character column (in code points from
// the line's start) where the cell's stretch begins, for fixed-width
// alignment.
struct Cell {
  std::string_view text;
  std::size_t column = 0;
};

// Whether `line` holds the separator of `layout` at all: a tab, a "|", a
// ";", a ",", two spaces after a non-space, three dots or an ellipsis.
bool has_separator(std::string_view line, Layout layout);

// The cells of `line` in `layout`, written over `*cells`. Quoted cells of
// the two separated-value layouts lose their quotes. With `number_commas`,
// a comma between a digit and exactly three digits that end a number
// («1,200») groups thousands and separates nothing. At most `max_cells`
// cells are split off (the rest of the line is left unread), so that a line
// of a million separators costs no more memory than the cells wanted.
void split_cells(std::string_view line, Layout layout, std::vector<Cell>* cells,
                 bool number_commas = false, std::size_t max_cells = SIZE_MAX);

// Whether `line` is the rule under a markdown header: bars, dashes, colons,
// plus signs and spaces only, with at least one dash.
bool is_rule_line(std::string_view line);

// The number that `cell` starts with, digits grouped by «,», «.» or single
// spaces («1.200», «1,200», «1 200»), read by the buyers' number rules
// (textservices::read_number); `*length` gets the bytes it takes.
std::optional<double> read_leading_number(std::string_view cell, textservices::DotGroups dots,
                                          std::size_t* length);
// The same, only when the number is the whole cell.
std::optional<double> read_cell_number(
    std::string_view cell, textservices::DotGroups dots = textservices::DotGroups::Decimal);

// A whole positive count standing alone («1», «01», «2.»): a row's number.
std::optional<uint64_t> read_index_cell(std::string_view cell);

// The canonical unit text of a unit word of `ontology` standing alone in
// `cell` (any case, an optional final point), or nothing.
std::optional<std::string_view> unit_of_cell(std::string_view cell,
                                             const phrasekit::Ontology& ontology);

// What a unit column's cell says: the ontology's unit, else the cell's own
// word, lower-cased, when it is one or two short words without digits.
std::optional<std::string> unit_column_value(std::string_view cell,
                                             const phrasekit::Ontology& ontology);

// A quantity cell: its number and the unit written after it, if any
// («500», «500 pcs», «1.200 cái»). A "." before exactly three final digits
// groups thousands unless the unit (the cell's own, else `unit_cell`, the
// row's unit column) is a measure read with decimals («2.500 kg» is two and
// a half), or `thousands_dots` says that the table groups thousands so.
struct CellQuantity {
  std::optional<double> qty;
  std::optional<std::string> uom;
};
CellQuantity read_quantity_cell(std::string_view cell, const phrasekit::Ontology& ontology,
                                std::string_view unit_cell = {}, bool thousands_dots = false);

// The currency a text names: one of the ten codes of the trade terms as a
// whole word in any case, or a sign («$», «€», «£», «₫», «đ», «vnđ»).
std::optional<std::string> currency_in(std::string_view text);

// A price cell: the number (a per-unit suffix «/pc» is dropped) and the
// currency written in it. A VND price groups thousands with dots.
struct CellPrice {
  std::optional<double> price;
  std::optional<std::string> currency;
};
CellPrice read_price_cell(std::string_view cell, const std::optional<std::string>& column_currency);

// The country a cell of an origin column names: a Vietnamese or English
// country name read as the item normalizer reads it, else the cell itself
// with a capital first letter.
std::optional<std::string> origin_of_cell(std::string_view cell);

// Whether a cell opens a total or subtotal row («Total», «Sub-total:»,
// «Tổng cộng», «Cộng»).
bool is_total_cell(std::string_view cell);

// What a cell holds, for telling the columns of a table without a header
// apart: a number, a unit word, a number with its unit, a price with its
// currency, or text.
enum class CellKind : uint8_t { Empty, Number, Unit, NumberUnit, Money, Text };
CellKind cell_kind(std::string_view cell, const phrasekit::Ontology& ontology);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_TABLE_CELLS_H_
