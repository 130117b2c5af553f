/*
 * Tests the table reader mostly through rows_of, which gathers every row that read_table hands
 * over, and checks holds_table and read_tables directly where a bool or offsets matter. Each case
 * feeds one small document and compares the fields of the rows that come back. The last case goes
 * through parse_rfq to show that a table row's columns override numbers written in its product
 * cell, and that the specified reading ignores tables altogether.
 */
#include "tenderkit/src/table_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tenderkit/src/tenderkit.h"

namespace tenderkit {
namespace {

// Each row is copied because the callback only borrows it; read_table's bool is dropped, so a
// document without a table gives an empty vector.
std::vector<TableRow> rows_of(std::string_view document) {
  std::vector<TableRow> rows;
  read_table(document, [&](TableRow& row) { rows.push_back(row); });
  return rows;
}

TEST(TableReader, HeaderColumnsGiveEachRowItsFields) {
  const auto rows = rows_of(
      "Please quote:\n"
      "No\tItem\tSize\tQty\tUnit\tUnit price (USD)\n"
      "1\tCotton T-shirt\tM\t1,200\tpcs\t3.5\n"
      "2\tCap\t\t\tpcs\t\n"
      "Total\t\t\t1,200\t\t\n"
      "Payment terms: T/T\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].index, 1u);
  EXPECT_EQ(rows[0].text(), "Cotton T-shirt, M");
  // The comma in «1,200» groups thousands, so the cell reads 1200.
  EXPECT_EQ(rows[0].qty, 1200);
  EXPECT_EQ(rows[0].uom, "pcs");
  EXPECT_EQ(rows[0].price, 3.5);
  EXPECT_EQ(rows[0].currency, "USD");
  // The table has a Qty column, so has_qty holds even though this row's cell is empty.
  EXPECT_TRUE(rows[1].has_qty);
  EXPECT_EQ(rows[1].qty, std::nullopt);  // an empty cell stays empty
  EXPECT_EQ(rows[1].price, std::nullopt);
}

TEST(TableReader, AUnitInTheQuantityHeaderIsEveryRowsUnit) {
  // «2.500» reads 2500 under these Vietnamese headers, while the English table below reads the
  // same text as 2.5.
  const auto rows = rows_of("Tên hàng\tSố lượng (tấn)\nThép\t2.500\nXi măng\t10\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].qty, 2500);
  EXPECT_EQ(rows[0].uom, "tonne");
  EXPECT_EQ(rows[1].uom, "tonne");
  EXPECT_EQ(rows_of("Item\tQty (kg)\nRice\t2.500\nSalt\t1")[0].qty, 2.5);
}

TEST(TableReader, RowsWithoutNumbersContinueTheRowAbove) {
  const auto rows = rows_of(
      "| STT | Tên hàng | Số lượng | ĐVT |\n"
      "|---|---|---|---|\n"
      "| 1 | Áo sơ mi | 100 | cái |\n"
      "|   | dài tay, màu trắng |  |  |\n"
      "| 2 | Quần tây | 50 | cái |\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text(), "Áo sơ mi, dài tay, màu trắng");
  EXPECT_EQ(rows[1].index, 2u);
  // Without a row number, a row with a unit but no quantity is an item of
  // its own; one with neither continues the row above.
  const auto bare = rows_of("Item\tQty\tUnit\nRope\t5\tm\nHook\t\tpcs\nsteel\t\t\n");
  ASSERT_EQ(bare.size(), 2u);
  // «Hook» has a unit and so starts its own item; «steel» has neither quantity nor unit and joins
  // «Hook» with ", ".
  EXPECT_EQ(bare[1].text(), "Hook, steel");
}

TEST(TableReader, RepeatedHeadersResumeTheTableAfterAPageBreak) {
  // The «Page 1 of 2» line has another shape, so the table waits for its header to come back and
  // then goes on.
  const auto rows = rows_of(
      "No  Item            Qty   Unit\n"
      "1   Polo shirt      500   pcs\n"
      "Page 1 of 2\n"
      "No  Item            Qty   Unit\n"
      "2   Cap             200   pcs\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].product, "Cap");
  EXPECT_EQ(rows[1].qty, 200);
}

TEST(TableReader, TablesWithoutHeaderNeedTwoRowsOfOneShape) {
  const auto rows = rows_of(
      "Cotton T-shirt ........ 500 pcs\n"
      "Polo shirt ............ 1.200 pcs\n");
  ASSERT_EQ(rows.size(), 2u);
  // With no header, «1.200» followed by «pcs» reads as 1200.
  EXPECT_EQ(rows[1].qty, 1200);
  EXPECT_EQ(rows[1].uom, "pcs");
  EXPECT_FALSE(holds_table("Cotton T-shirt ........ 500 pcs\nThanks"));
  EXPECT_FALSE(holds_table("Red\tBlue\nGreen\tWhite"));       // no column tells itself apart
  EXPECT_FALSE(holds_table("Shirt, 500 pcs\nCap, 200 pcs"));  // commas of prose
  EXPECT_FALSE(holds_table("No\tItem\tQty"));                 // a header alone
}

TEST(TableReader, ListMarkersOpeningTheProductAreNoPartOfIt) {
  const auto numbered = rows_of("1. Cotton T-shirt  500 pcs\n2) Cap  200 pcs");
  ASSERT_EQ(numbered.size(), 2u);
  EXPECT_EQ(numbered[1].index, 2u);
  EXPECT_EQ(numbered[1].product, "Cap");
  const auto bullets = rows_of("- Cotton T-shirt ..... 500 pcs\n• Cap ..... 200 pcs");
  ASSERT_EQ(bullets.size(), 2u);
  EXPECT_EQ(bullets[0].index, std::nullopt);
  EXPECT_EQ(bullets[1].product, "Cap");
  // A leading number or dash fused to the next character, as in «1.5mm» or «-40C», is not a list
  // marker and stays in the product.
  EXPECT_EQ(rows_of("Item\tQty\n1.5mm wire\t5\n-40C seal\t2")[1].product, "-40C seal");
}

TEST(TableReader, ReadsAWideRowAndManyRows) {
  std::string wide = "Item\tQty\n";
  // A single row of 100000 cells must still be read, and read in linear time.
  for (int i = 0; i < 100000; ++i) wide += "a\t";
  wide += "\n";
  EXPECT_TRUE(holds_table(wide));
  std::string tall = "Item\tQty\n";
  for (int i = 0; i < 100000; ++i) tall += "Shirt\t5\n";
  EXPECT_EQ(rows_of(tall).size(), 100000u);
}

TEST(TableReader, ReadsEveryTableAndTellsTheLinesEachTakes) {
  const std::string document =
      "Please quote:\n"      // offset 0
      "No\tItem\tQty\n"      // 14
      "1\tShirt\t5\n"        // 26
      "Notes follow\n"       // 36
      "Item | Qty | Unit\n"  // 49
      "Cap | 7 | pcs\n"      // 67
      "Belt | 2 | pcs\n"     // 81
      "Thanks\n";            // 96
  std::vector<std::pair<std::size_t, std::string>> rows;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  ASSERT_TRUE(read_tables(
      document, [&](TableRow& row, std::size_t at) { rows.emplace_back(at, row.product); },
      [&](std::size_t begin, std::size_t end) { spans.emplace_back(begin, end); }));
  const std::vector<std::pair<std::size_t, std::string>> want_rows{
      {26, "Shirt"}, {67, "Cap"}, {81, "Belt"}};
  EXPECT_EQ(rows, want_rows);
  // The first table's lines, then the second's; the title, the note and
  // the closing line stay outside.
  const std::vector<std::pair<std::size_t, std::size_t>> want_spans{{14, 35}, {49, 95}};
  EXPECT_EQ(spans, want_spans);
}

TEST(TableReader, ManySmallTablesAreEachRead) {
  std::string document;
  // Each «Note» line ends its table, so every one of the 10000 blocks gives two rows.
  for (int i = 0; i < 10000; ++i) document += "Item\tQty\nShirt\t5\nCap\t6\nNote\n";
  EXPECT_EQ(rows_of(document).size(), 20000u);
}

TEST(TableReader, ExtendedParseReadsRowsAsItemsAndColumnsWin) {
  const std::string document =
      "Item;Description;Qty;Unit;Price\n"
      "7;Shirt 300 pcs;500;pcs;3 USD\n"
      "9;Cap, target 9 EUR;;pcs;\n";
  const RfqResult r = parse_rfq(document, phrasekit::kExtendedReading);
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].index, 7u);
  EXPECT_EQ(r.items[0].qty, 500);  // the column's, not the product cell's
  // USD comes from the price cell «3 USD».
  EXPECT_EQ(r.items[0].currency, "USD");
  EXPECT_EQ(r.items[1].index, 9u);
  // The empty quantity cell beats nothing in the product text, and the EUR target written in the
  // product cell is ignored for the price.
  EXPECT_EQ(r.items[1].qty, std::nullopt);
  EXPECT_EQ(r.items[1].price, std::nullopt);  // the empty price cell wins
  // The specified reading knows no tables: it reads each line as an item
  // line, the quantity from the product's words.
  const RfqResult specified = parse_rfq(document);
  ASSERT_EQ(specified.items.size(), 2u);
  // Without table columns, 300 comes from the words «Shirt 300 pcs».
  EXPECT_EQ(specified.items[0].qty, 300);
}

}  // namespace
}  // namespace tenderkit
