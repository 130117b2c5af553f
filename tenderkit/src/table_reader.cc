#include "tenderkit/src/table_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "phrasekit/src/ontology.h"
#include "tenderkit/src/internal/table_cells.h"
#include "tenderkit/src/internal/table_header.h"
#include "tenderkit/src/internal/table_hints.h"
#include "tenderkit/src/segmenter.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

using internal::Cell;
using internal::CellKind;
using internal::Column;
using internal::Columns;
using internal::Layout;

const phrasekit::Ontology& ontology() {
  return phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
}

// The lines of a text, without their line feeds and carriage returns.
class Lines {
 public:
  explicit Lines(std::string_view text, std::size_t from = 0) : text_(text), pos_(from) {}
  bool next(std::string_view* line, std::size_t* start) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    *start = pos_;
    *line = text_.substr(pos_, end - pos_);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_;
};

// The layouts a header may use, in the order tried.
constexpr std::array kHeaderLayouts{Layout::Tabs, Layout::Pipes, Layout::Semicolons, Layout::Commas,
                                    Layout::Spaces};
// A table without a header: separated values are too common in prose.
constexpr std::array kBareLayouts{Layout::Tabs, Layout::Pipes, Layout::DotLeaders, Layout::Spaces};

// A table has a few dozen columns at most: a line of more cells is no row
// of a table without a header.
constexpr std::size_t kMaxBareCells = 64;

// A header names a handful of columns: a longer line is a row or prose.
constexpr std::size_t kMaxHeaderLine = 1024;

struct Table {
  Layout layout = Layout::Tabs;
  Columns columns;
  bool has_header = true;
  std::size_t first_row = 0;  // offset of the line after the header, or of the first row
};

bool has_role(const Columns& columns, Column role) {
  return std::find(columns.roles.begin(), columns.roles.end(), role) != columns.roles.end();
}

// The cells of a row. Cells past the header's are read as nothing, so one
// more than the header's tells that there are more (a fixed-width row may
// split a few more than its header). Separated values must fill exactly the
// header's cells: a comma that groups thousands («1,200») separates nothing
// when the plain split does not fit.
void split_row(std::string_view line, const Table& table, std::vector<Cell>* cells) {
  const std::size_t wanted = table.columns.roles.size();
  const std::size_t max = table.layout == Layout::Spaces ? 2 * wanted + 8 : wanted + 1;
  internal::split_cells(line, table.layout, cells, false, max);
  if (table.layout == Layout::Commas && cells->size() != wanted) {
    internal::split_cells(line, table.layout, cells, true, max);
  }
}

// Whether the cells of a line have the table's shape.
bool is_row_shaped(const std::vector<Cell>& cells, const Table& table) {
  const std::size_t wanted = table.columns.roles.size();
  switch (table.layout) {
    case Layout::Semicolons:
    case Layout::Commas:
    case Layout::DotLeaders:
      return cells.size() == wanted;
    case Layout::Tabs:
    case Layout::Pipes:
      return table.has_header ? cells.size() >= 2 : cells.size() == wanted;
    case Layout::Spaces:
      // An indented lone cell continues the row above (a merged cell).
      if (!table.has_header) return cells.size() == wanted;
      return cells.size() >= 2 || (cells.size() == 1 && cells[0].column > 0);
  }
  return false;
}

// The column of a fixed-width cell: the last one that starts at most two
// characters after the cell (PDF columns are ragged by a character or two).
Column fixed_width_role(const Columns& columns, std::size_t at) {
  const auto& starts = columns.starts;
  const auto after = std::upper_bound(starts.begin(), starts.end(), at + 2);
  return after == starts.begin()
             ? columns.roles.front()
             : columns.roles[static_cast<std::size_t>(after - starts.begin()) - 1];
}

void join_piece(std::string* to, std::string_view piece) {
  if (piece.empty()) return;
  if (!to->empty()) to->append(", ");
  to->append(piece);
}

// The cells of one row, by what their columns hold.
struct RowCells {
  std::string_view index, qty, unit, price, currency, origin;
  std::string product, spec;
};

void place_cell(Column role, std::string_view text, RowCells* row) {
  const auto first = [&](std::string_view* slot) {
    if (slot->empty()) *slot = text;
  };
  switch (role) {
    case Column::Index:
      return first(&row->index);
    case Column::Product:
      // An «Item» column that holds the row's number.
      if (row->index.empty() && internal::read_index_cell(text)) return first(&row->index);
      return join_piece(&row->product, text);
    case Column::Spec:
      return join_piece(&row->spec, text);
    case Column::Qty:
    case Column::QtyUnit:
      return first(&row->qty);
    case Column::Unit:
      return first(&row->unit);
    case Column::Price:
      return first(&row->price);
    case Column::Currency:
      return first(&row->currency);
    case Column::Origin:
      return first(&row->origin);
    case Column::Other:
    case Column::Remarks:
    case Column::Amount:
      return;
  }
}

RowCells place_cells(const std::vector<Cell>& cells, const Table& table) {
  RowCells row;
  const auto& roles = table.columns.roles;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Column role = Column::Other;
    if (table.layout == Layout::Spaces && table.has_header) {
      role = fixed_width_role(table.columns, cells[i].column);
    } else if (i < roles.size()) {
      role = roles[i];
    }
    place_cell(role, cells[i].text, &row);
  }
  return row;
}

// A list marker that opens a row's product («1. », «2) », «- », «• »), as
// a numbered or bulleted list laid out in columns has it: the number is the
// row's own, and neither belongs to the product.
void take_marker(std::string* product, std::optional<uint64_t>* index) {
  const std::string_view p = *product;
  std::size_t digits = 0;
  while (digits < p.size() && p[digits] >= '0' && p[digits] <= '9') ++digits;
  std::size_t end = 0;
  if (digits > 0 && digits < p.size() && (p[digits] == '.' || p[digits] == ')')) {
    end = digits + 1;
  } else if (digits == 0) {
    for (std::string_view bullet : {"-", "*", "\xE2\x80\xA2", "\xC2\xB7"}) {
      if (p.starts_with(bullet)) end = bullet.size();
    }
  }
  if (end == 0 || end >= p.size() || (p[end] != ' ' && p[end] != '\t')) return;
  if (digits > 0 && !*index) *index = internal::read_index_cell(p.substr(0, digits));
  product->erase(0, textservices::skip_white_space(p, end));
}

// What the cells of a row say, each field from its own column.
TableRow read_row(const RowCells& cells, const Table& table) {
  const Columns& columns = table.columns;
  TableRow row;
  row.index = internal::read_index_cell(cells.index);
  row.product = cells.product;
  take_marker(&row.product, &row.index);
  row.spec = cells.spec;
  row.has_qty = has_role(columns, Column::Qty) || has_role(columns, Column::QtyUnit);
  row.has_unit = has_role(columns, Column::Unit);
  row.has_price = has_role(columns, Column::Price);
  const std::string_view unit = cells.unit.empty() ? columns.qty_unit : cells.unit;
  internal::CellQuantity q =
      internal::read_quantity_cell(cells.qty, ontology(), unit, columns.thousands_dots);
  row.qty = q.qty;
  row.uom =
      cells.unit.empty() ? std::move(q.uom) : internal::unit_column_value(cells.unit, ontology());
  if (!row.uom && row.qty && !columns.qty_unit.empty()) {
    row.uom = internal::unit_column_value(columns.qty_unit, ontology());
  }
  if (!cells.currency.empty()) row.currency = internal::currency_in(cells.currency);
  if (!row.currency) row.currency = columns.price_currency;
  if (!cells.price.empty()) {
    internal::CellPrice p = internal::read_price_cell(cells.price, row.currency);
    row.price = p.price;
    if (p.price) row.currency = std::move(p.currency);
  }
  row.origin = internal::origin_of_cell(cells.origin);
  return row;
}

// Whether a line closes the rows: a trade-term line, or a label line whose
// first cell ends in a colon («Delivery:», «Ghi chú:»).
bool is_label_line(std::string_view line, const std::vector<Cell>& cells) {
  if (is_trade_term_line(line)) return true;
  for (const Cell& cell : cells) {
    if (!cell.text.empty()) return cell.text.back() == ':';
  }
  return false;
}

bool is_total_row(const std::vector<Cell>& cells) {
  for (const Cell& cell : cells) {
    if (!cell.text.empty()) return internal::is_total_cell(cell.text);
  }
  return false;
}

// What a table does with a line: takes it (a row, a header, a rule or an
// empty line), leaves it to the text around the table while it waits for
// its header to repeat, or ends before it.
enum class Outcome { kTaken, kOutside, kEnded };

// Hands the rows of one table to `take` with the offset of each row's first
// line, a row held back until the next one shows that it does not continue
// it.
class RowReader {
 public:
  RowReader(Table table, const PlacedTake& take) : table_(std::move(table)), take_(take) {}

  // Reads the line that begins at `start`. A table with a header pauses at
  // a line of another shape and goes on where its header repeats (a table
  // split over pages); a table without one ends there. Another header ends
  // either.
  Outcome line(std::string_view line, std::size_t start) {
    const std::string_view t = textservices::trim(line);
    if (t.empty() || internal::is_rule_line(t))
      return paused_ ? Outcome::kOutside : Outcome::kTaken;
    split_row(line, table_, &cells_);
    if (internal::may_name_quantity(line)) {
      if (const auto header = internal::read_header(cells_)) {
        if (!table_.has_header || header->roles != table_.columns.roles) return Outcome::kEnded;
        paused_ = false;  // the header again, on the next page
        return Outcome::kTaken;
      }
    }
    if (paused_) return Outcome::kOutside;
    if (!is_row_shaped(cells_, table_) || is_label_line(t, cells_)) {
      paused_ = true;
      return table_.has_header ? Outcome::kOutside : Outcome::kEnded;
    }
    if (!is_total_row(cells_)) add(read_row(place_cells(cells_, table_), table_), start);
    return Outcome::kTaken;
  }

  void finish() {
    if (pending_) take_(*pending_, pending_at_);
    pending_.reset();
  }

 private:
  void add(TableRow row, std::size_t start) {
    const bool continues = !row.index && !row.qty && !row.price && !row.uom;
    if (continues && row.product.empty() && row.spec.empty()) return;  // an empty row
    if (continues && pending_) {
      join_piece(&pending_->product, row.product);
      join_piece(&pending_->spec, row.spec);
      return;
    }
    if (pending_) take_(*pending_, pending_at_);
    pending_ = std::move(row);
    pending_at_ = start;
  }

  Table table_;
  const PlacedTake& take_;
  std::vector<Cell> cells_;
  std::optional<TableRow> pending_;
  std::size_t pending_at_ = 0;
  bool paused_ = false;
};

// Whether the first non-empty line from `from` on has the table's shape.
bool has_row_after(std::string_view document, const Table& table) {
  Lines lines(document, table.first_row);
  std::string_view line;
  std::size_t start = 0;
  std::vector<Cell> cells;
  while (lines.next(&line, &start)) {
    const std::string_view t = textservices::trim(line);
    if (t.empty() || internal::is_rule_line(t)) continue;
    split_row(line, table, &cells);
    return is_row_shaped(cells, table) && cells.size() >= 2 && !internal::read_header(cells);
  }
  return false;
}

// The table whose header is the line `line` (beginning at `start`), if the
// line reads as a header and a row follows it.
std::optional<Table> header_table(std::string_view document, std::string_view line,
                                  std::size_t start, std::vector<Cell>* cells) {
  for (Layout layout : kHeaderLayouts) {
    if (!internal::has_separator(line, layout)) continue;
    internal::split_cells(line, layout, cells);
    auto columns = internal::read_header(*cells);
    if (!columns) continue;
    Table table{layout, std::move(*columns), true, start + line.size()};
    if (has_row_after(document, table)) return table;
  }
  return std::nullopt;
}

// The kinds of a line's cells, for a table without a header.
struct Shape {
  Layout layout = Layout::Tabs;
  std::vector<Cell> cells;
  std::vector<CellKind> kinds;
  std::string_view line;
  std::size_t start = 0;
};

bool both(const Shape& a, const Shape& b, std::size_t c, CellKind kind) {
  return a.kinds[c] == kind && b.kinds[c] == kind;
}

// The quantity column of two rows of one shape: a number before a unit
// word in both, or a number with its unit in both.
std::optional<std::size_t> quantity_column(const Shape& a, const Shape& b, Columns* out) {
  for (std::size_t c = 0; c < a.kinds.size(); ++c) {
    if (both(a, b, c, CellKind::NumberUnit)) {
      out->roles[c] = Column::QtyUnit;
      return c;
    }
    if (c + 1 < a.kinds.size() && both(a, b, c, CellKind::Number) &&
        both(a, b, c + 1, CellKind::Unit)) {
      out->roles[c] = Column::Qty;
      out->roles[c + 1] = Column::Unit;
      return c;
    }
  }
  return std::nullopt;
}

// The roles of the columns of two rows of one shape: the quantity (and
// unit) column, a leading number column as the row number, the longest
// text column as the product and the other text columns as its
// details, a column of prices with their currency as the price.
std::optional<Columns> bare_columns(const Shape& a, const Shape& b) {
  Columns out;
  const std::size_t n = a.kinds.size();
  out.roles.assign(n, Column::Other);
  for (const Cell& cell : a.cells) out.starts.push_back(cell.column);
  const auto qty = quantity_column(a, b, &out);
  if (!qty) return std::nullopt;
  if (*qty != 0 && both(a, b, 0, CellKind::Number)) out.roles[0] = Column::Index;
  std::optional<std::size_t> product;
  std::size_t longest = 0;
  for (std::size_t c = 0; c < n; ++c) {
    if (out.roles[c] != Column::Other) continue;
    if (both(a, b, c, CellKind::Money)) out.roles[c] = Column::Price;
    if (!both(a, b, c, CellKind::Text)) continue;
    out.roles[c] = Column::Spec;
    const std::size_t length = a.cells[c].text.size() + b.cells[c].text.size();
    if (!product || length > longest) product = c, longest = length;
  }
  if (!product) return std::nullopt;
  out.roles[*product] = Column::Product;
  return out;
}

bool shape_line(std::string_view line, Shape* shape) {
  for (Layout layout : kBareLayouts) {
    if (!internal::has_separator(line, layout)) continue;
    shape->layout = layout;
    internal::split_cells(line, layout, &shape->cells, false, kMaxBareCells + 1);
    if (shape->cells.size() < 2 || shape->cells.size() > kMaxBareCells) return false;
    shape->kinds.clear();
    for (const Cell& cell : shape->cells) {
      shape->kinds.push_back(internal::cell_kind(cell.text, ontology()));
    }
    return true;
  }
  return false;
}

// Reads the tables of a document in one pass over its lines: a line that
// no table takes may open one (a header with a row after it, or the second
// of two rows of one shape), and a new table ends the one before it. Each
// line is looked at a bounded number of times, so the work is linear in
// the document however many tables it holds.
class TableScan {
 public:
  TableScan(std::string_view document, const PlacedTake& take, const SpanTake& span,
            bool first_only)
      : document_(document), take_(take), span_(span), first_only_(first_only) {}

  // Whether the document holds a table; with `first_only`, stops at the
  // first one and hands nothing.
  bool run() {
    // A table needs two lines, and its header a quantity word or its rows
    // one of their separators: one scan tells most text apart.
    if (document_.find('\n') == std::string_view::npos) return false;
    const internal::TableHints hints = internal::table_hints(document_);
    headers_ = hints.quantity;
    bare_ = hints.bare;
    if (!headers_ && !bare_) return false;
    Lines lines(document_);
    std::string_view line;
    std::size_t start = 0;
    while (lines.next(&line, &start)) {
      if (reader_) {
        const Outcome outcome = reader_->line(line, start);
        if (outcome == Outcome::kTaken) {
          extend_span(start, line.size());
          continue;
        }
        close_span();
        if (outcome == Outcome::kEnded) end_table();
      }
      if (opens_table(line, start) && first_only_) return true;
    }
    end_table();
    close_span();
    return found_;
  }

 private:
  // Whether `line` opens a table: its header, or the second of two rows of
  // one shape (the first, the line before, is then read as a row too).
  bool opens_table(std::string_view line, std::size_t start) {
    if (headers_ && line.size() <= kMaxHeaderLine && internal::may_name_quantity(line)) {
      if (auto table = header_table(document_, line, start, &cells_)) {
        begin_table(std::move(*table));
        extend_span(start, line.size());
        return true;
      }
    }
    if (!bare_) return false;
    if (!shape_line(line, &current_)) {
      has_previous_ = false;
      return false;
    }
    current_.line = line;
    current_.start = start;
    if (has_previous_ && current_.layout == previous_.layout &&
        current_.cells.size() == previous_.cells.size()) {
      if (auto columns = bare_columns(previous_, current_)) {
        begin_table(Table{previous_.layout, std::move(*columns), false, previous_.start});
        for (const Shape* row : {&previous_, &current_}) {
          if (!reader_) break;
          if (reader_->line(row->line, row->start) != Outcome::kTaken) {
            end_table();  // a label line of that shape: the table holds no row
            break;
          }
          extend_span(row->start, row->line.size());
        }
        return true;
      }
    }
    std::swap(previous_, current_);
    has_previous_ = true;
    return false;
  }

  void begin_table(Table table) {
    end_table();
    close_span();
    found_ = true;
    has_previous_ = false;
    if (!first_only_) reader_.emplace(std::move(table), take_);
  }

  void end_table() {
    if (reader_) reader_->finish();
    reader_.reset();
  }

  // The tables' lines, handed over as stretches of whole lines.
  void extend_span(std::size_t start, std::size_t length) {
    has_previous_ = false;
    if (!span_open_) span_begin_ = start;
    span_open_ = true;
    span_end_ = start + length;
  }
  void close_span() {
    if (span_open_ && span_) span_(span_begin_, span_end_);
    span_open_ = false;
  }

  std::string_view document_;
  const PlacedTake& take_;
  const SpanTake& span_;
  bool first_only_;
  bool headers_ = false, bare_ = false, found_ = false;
  std::optional<RowReader> reader_;
  std::vector<Cell> cells_;
  Shape previous_, current_;
  bool has_previous_ = false;
  bool span_open_ = false;
  std::size_t span_begin_ = 0, span_end_ = 0;
};

}  // namespace

std::string TableRow::text() const {
  std::string out = product;
  join_piece(&out, spec);
  return out;
}

bool holds_table(std::string_view document) {
  const PlacedTake take = [](TableRow&, std::size_t) {};
  const SpanTake span;
  return TableScan(document, take, span, true).run();
}

bool read_tables(std::string_view document, const PlacedTake& take, const SpanTake& span) {
  return TableScan(document, take, span, false).run();
}

bool read_table(std::string_view document, const RowTake& take) {
  const PlacedTake placed = [&](TableRow& row, std::size_t) { take(row); };
  const SpanTake span;
  return read_tables(document, placed, span);
}

}  // namespace tenderkit
