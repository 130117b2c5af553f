/*
 * Tests for the cell reader of table_cells.h and the header reader of table_header.h, written as
 * tables of cells and expected results. Each case pairs an input line or cell with the cells,
 * numbers, units, currencies or column roles it should give. Lines are split by split_cells, and
 * the header tests feed those cells to read_header. Ontology-dependent reads all use the extended
 * reading.
 */
#include "tenderkit/src/internal/table_cells.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tenderkit/src/internal/table_header.h"

namespace tenderkit::internal {
namespace {

using textservices::DotGroups;

// Every unit and quantity test reads against this ontology, so the expected canonical units
// («pcs», «tonne») are the ones it gives.
const phrasekit::Ontology& extended() {
  return phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
}

// Copies each cell view into a std::string so that the result compares directly with a vector of
// string literals.
std::vector<std::string> texts(std::string_view line, Layout layout, bool number_commas = false) {
  std::vector<Cell> cells;
  split_cells(line, layout, &cells, number_commas);
  std::vector<std::string> out;
  for (const Cell& c : cells) out.emplace_back(c.text);
  return out;
}

TEST(TableCells, EachLayoutSplitsItsOwnSeparators) {
  using V = std::vector<std::string>;
  // The two tabs in a row give an empty cell rather than being merged, and the trailing space is
  // trimmed off «500».
  EXPECT_EQ(texts("1\tShirt\t\t500 ", Layout::Tabs), (V{"1", "Shirt", "", "500"}));
  EXPECT_EQ(texts("| 1 | Shirt | 500 |", Layout::Pipes), (V{"1", "Shirt", "500"}));
  EXPECT_EQ(texts("1 | Shirt | 500", Layout::Pipes), (V{"1", "Shirt", "500"}));
  // The semicolon inside the quotes stays in the cell and the quotes are dropped.
  EXPECT_EQ(texts(R"(1;"Shirt; red";"1,5")", Layout::Semicolons), (V{"1", "Shirt; red", "1,5"}));
  // Without number_commas the comma in 1,200 separates; the next case, with it on, keeps «1,200»
  // as one cell because three digits end the number.
  EXPECT_EQ(texts(R"(1,"Shirt, red",1,200,pcs)", Layout::Commas),
            (V{"1", "Shirt, red", "1", "200", "pcs"}));
  EXPECT_EQ(texts(R"(1,"Shirt, red",1,200,pcs)", Layout::Commas, true),
            (V{"1", "Shirt, red", "1,200", "pcs"}));
  // The single space inside «Cotton T-shirt» does not split; only runs of two or more spaces do.
  EXPECT_EQ(texts("1   Cotton T-shirt    500  pcs", Layout::Spaces),
            (V{"1", "Cotton T-shirt", "500", "pcs"}));
  EXPECT_EQ(texts("Cotton T-shirt ........ 500 pcs", Layout::DotLeaders),
            (V{"Cotton T-shirt", "500 pcs"}));
  EXPECT_EQ(texts("Áo thun … 500 cái", Layout::DotLeaders), (V{"Áo thun", "500 cái"}));
  // Two points are not a leader, so the line stays one cell.
  EXPECT_EQ(texts("Size S..M", Layout::DotLeaders), (V{"Size S..M"}));
  EXPECT_EQ(texts("Áo thun ……… 500 cái", Layout::DotLeaders), (V{"Áo thun", "500 cái"}));
}

TEST(TableCells, SplittingStopsAtTheCellsWanted) {
  std::vector<Cell> cells;
  for (Layout layout : {Layout::Tabs, Layout::Pipes, Layout::Semicolons, Layout::Commas,
                        Layout::Spaces, Layout::DotLeaders}) {
    // The line holds every layout's separator several times, so each layout could give more than
    // two cells; max_cells caps them at two. The vector is reused because split_cells writes over
    // it.
    split_cells("a\t|;,  ...b\t|;,  ...c\t|;,  ...d", layout, &cells, false, 2);
    EXPECT_EQ(cells.size(), 2u) << static_cast<int>(layout);
  }
}

TEST(TableCells, FixedWidthCellsKnowTheirCharacterColumn) {
  std::vector<Cell> cells;
  // Columns count code points: two leading spaces put the first cell at 2, and 2 + 7 + 3 spaces
  // put «500» at 12, where bytes would give 14.
  split_cells("  Áo thun   500", Layout::Spaces, &cells);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].column, 2u);
  EXPECT_EQ(cells[1].column, 12u);  // «Áo thun» is 7 characters, 9 bytes
}

TEST(TableCells, RuleLinesAreBarsDashesAndColons) {
  EXPECT_TRUE(is_rule_line("|---|:---:|---|"));
  EXPECT_TRUE(is_rule_line(" ------ "));
  // The letter «a» disqualifies the line even though it also has a dash.
  EXPECT_FALSE(is_rule_line("| - | a |"));
  // Bars alone fail because at least one dash is required.
  EXPECT_FALSE(is_rule_line("||"));
}

TEST(TableCells, NumbersGroupByCommasPointsAndSpaces) {
  struct Case {
    std::string_view cell;
    DotGroups dots;
    std::optional<double> want;
  };
  // «12 50» fails because a space group must be three digits, and «1.250,50» reads the point as
  // grouping once a comma follows it.
  const Case cases[] = {
      {"1,200", DotGroups::Decimal, 1200},
      {"1.200", DotGroups::Thousands, 1200},
      {"1.200", DotGroups::Decimal, 1.2},
      {"1 200", DotGroups::Decimal, 1200},
      {"1 200 000", DotGroups::Decimal, 1200000},
      {"1\u00A0200", DotGroups::Decimal, 1200},
      {"2,5", DotGroups::Decimal, 2.5},
      {"1.250,50", DotGroups::Decimal, 1250.5},
      {"12 50", DotGroups::Decimal, std::nullopt},
      {"500 pcs", DotGroups::Decimal, std::nullopt},
      {"", DotGroups::Decimal, std::nullopt},
      {"x1", DotGroups::Decimal, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_cell_number(c.cell, c.dots), c.want) << c.cell;
}

TEST(TableCells, QuantityCellsGroupThousandsExceptForMeasures) {
  struct Case {
    std::string_view cell, unit_cell;
    std::optional<double> qty;
    std::optional<std::string> uom;
  };
  // «2.500» is two and a half only when the unit column says kg; with «tấn» in the cell it groups
  // thousands. A unit column's unit is never copied into uom.
  const Case cases[] = {
      {"500", "", 500, std::nullopt},          {"500 pcs", "", 500, "pcs"},
      {"1.200 cái", "", 1200, "cái"},          {"1.200", "pcs", 1200, std::nullopt},
      {"2.500", "kg", 2.5, std::nullopt},      {"2.500 tấn", "", 2500, "tonne"},
      {"", "pcs", std::nullopt, std::nullopt}, {"n/a", "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const CellQuantity q = read_quantity_cell(c.cell, extended(), c.unit_cell);
    EXPECT_EQ(q.qty, c.qty) << c.cell;
    EXPECT_EQ(q.uom, c.uom) << c.cell;
  }
}

// Ontology units come back in canonical form, even with a final point («pieces.»); unknown words
// such as «Lọ» are lower-cased; a cell with a digit or three words gives nothing.
TEST(TableCells, UnitCellsUseTheExtendedOntologyElseTheirOwnWord) {
  EXPECT_EQ(unit_column_value("PCS", extended()), "pcs");
  EXPECT_EQ(unit_column_value("Cái", extended()), "cái");
  EXPECT_EQ(unit_column_value("pieces.", extended()), "pcs");
  EXPECT_EQ(unit_column_value("Lọ", extended()), "lọ");
  EXPECT_EQ(unit_column_value("", extended()), std::nullopt);
  EXPECT_EQ(unit_column_value("see note 5", extended()), std::nullopt);
}

TEST(TableCells, PriceCellsReadTheirCurrency) {
  struct Case {
    std::string_view cell;
    std::optional<std::string> column;
    std::optional<double> price;
    std::optional<std::string> currency;
  };
  // «50.000» reads as fifty thousand when VND comes from the cell or the column. «TBD» gets no
  // currency even with a column currency, because no price was read.
  const Case cases[] = {
      {"3.50", std::nullopt, 3.5, std::nullopt},
      {"3.50 USD/pc", std::nullopt, 3.5, "USD"},
      {"$3.50", std::nullopt, 3.5, "USD"},
      {"50.000 đ", std::nullopt, 50000, "VND"},
      {"50.000", "VND", 50000, "VND"},
      {"1,250.00", "USD", 1250, "USD"},
      {"TBD", "USD", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const CellPrice p = read_price_cell(c.cell, c.column);
    EXPECT_EQ(p.price, c.price) << c.cell;
    EXPECT_EQ(p.currency, c.currency) << c.cell;
  }
}

// Known country names are normalized to English; an unknown one, «pháp», is only capitalized.
TEST(TableCells, OriginsIndexesAndTotals) {
  EXPECT_EQ(origin_of_cell("Việt Nam"), "Vietnam");
  EXPECT_EQ(origin_of_cell("china"), "China");
  EXPECT_EQ(origin_of_cell("pháp"), "Pháp");
  EXPECT_EQ(origin_of_cell(" "), std::nullopt);
  EXPECT_EQ(read_index_cell("3."), 3u);
  EXPECT_EQ(read_index_cell("03"), 3u);
  EXPECT_EQ(read_index_cell("A1"), std::nullopt);
  // Zero is not a row number, while a leading zero («03») is accepted.
  EXPECT_EQ(read_index_cell("0"), std::nullopt);
  for (std::string_view total :
       {"Total", "TOTAL:", "Sub-total", "Grand total", "Tổng cộng", "Cộng", "tổng:"}) {
    EXPECT_TRUE(is_total_cell(total)) << total;
  }
  // A total word must stand as its own word: «Totally», «Tổng đài» and «Cộng hòa» merely begin
  // with one.
  for (std::string_view other : {"Tổng đài điện thoại", "Totally new", "Cộng hòa", ""}) {
    EXPECT_FALSE(is_total_cell(other)) << other;
  }
}

TEST(TableCells, KindsTellColumnsApart) {
  EXPECT_EQ(cell_kind("500", extended()), CellKind::Number);
  // A number with a final point, a row-number form, still counts as a plain number.
  EXPECT_EQ(cell_kind("1.", extended()), CellKind::Number);
  EXPECT_EQ(cell_kind("pcs", extended()), CellKind::Unit);
  EXPECT_EQ(cell_kind("500 pcs", extended()), CellKind::NumberUnit);
  EXPECT_EQ(cell_kind("3.5 USD", extended()), CellKind::Money);
  EXPECT_EQ(cell_kind("USD 3.5", extended()), CellKind::Money);
  EXPECT_EQ(cell_kind("Cotton T-shirt", extended()), CellKind::Text);
  EXPECT_EQ(cell_kind("  ", extended()), CellKind::Empty);
}

TEST(TableHeader, NamesColumnsInEitherLanguage) {
  struct Case {
    std::string_view cell;
    Column column;
    std::optional<std::string> currency;
  };
  // The bracket in «Số lượng (cái)» and the asterisk in «Target price*» are removed before lookup.
  // «Price USD» finds its column only after the trailing currency word is dropped.
  const Case cases[] = {
      {"No.", Column::Index, std::nullopt},
      {"STT", Column::Index, std::nullopt},
      {"Tên hàng", Column::Product, std::nullopt},
      {"ITEM DESCRIPTION", Column::Product, std::nullopt},
      {"Quy cách", Column::Spec, std::nullopt},
      {"Q'ty", Column::Qty, std::nullopt},
      {"Số lượng (cái)", Column::Qty, std::nullopt},
      {"ĐVT", Column::Unit, std::nullopt},
      {"Đơn giá (VND)", Column::Price, "VND"},
      {"Price USD", Column::Price, "USD"},
      {"Target price*", Column::Price, std::nullopt},
      {"Thành tiền", Column::Amount, std::nullopt},
      {"Total", Column::Amount, std::nullopt},
      {"Xuất xứ", Column::Origin, std::nullopt},
      {"Ghi chú", Column::Remarks, std::nullopt},
      {"Cotton", Column::Other, std::nullopt},
  };
  for (const Case& c : cases) {
    const HeaderCell h = header_cell(c.cell);
    EXPECT_EQ(h.column, c.column) << c.cell;
    EXPECT_EQ(h.currency, c.currency) << c.cell;
  }
}

TEST(TableHeader, NeedsAProductAndAQuantityAndMostlyNames) {
  const auto header = [](std::string_view line) {
    std::vector<Cell> cells;
    split_cells(line, Layout::Tabs, &cells);
    return read_header(cells);
  };
  // The price currency comes from the bracket in «Unit price (USD)»; all five cells are named, so
  // the half-named rule passes.
  const auto h = header("No\tItem\tQty\tUnit\tUnit price (USD)");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->roles, (std::vector{Column::Index, Column::Product, Column::Qty, Column::Unit,
                                   Column::Price}));
  EXPECT_EQ(h->price_currency, "USD");
  EXPECT_FALSE(header("No\tItem\tUnit"));               // no quantity
  // After «red», «blue» and «green», three unnamed cells times two exceed the five cells, so
  // read_header gives up on the fourth cell.
  EXPECT_FALSE(header("Item\tQty\tred\tblue\tgreen"));  // mostly values
  // A value row fails on its third cell: «1», «Cotton T-shirt» and «500» are unnamed, and 3 × 2 >
  // 4.
  EXPECT_FALSE(header("1\tCotton T-shirt\t500\tpcs"));
}

}  // namespace
}  // namespace tenderkit::internal
