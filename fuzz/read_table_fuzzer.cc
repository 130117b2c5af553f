// The table reader over arbitrary bytes, in canonical form and unescaped as
// the RFQ pipeline hands documents to it: it hands rows exactly when
// `holds_table` says there is a table, every row has a text, a quantity or
// a price, every text is valid UTF-8, numbers are not NaN, the extended
// RFQ pipeline makes an item of each row (and more of the text around the
// tables), and a second call gives the same rows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "tenderkit/src/table_reader.h"
#include "tenderkit/src/tenderkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string storage;
  const std::string text(tenderkit::unescape(bidsift_fuzz::canonical(bytes), &storage));
  std::vector<tenderkit::TableRow> rows;
  const bool read =
      tenderkit::read_table(text, [&](tenderkit::TableRow& row) { rows.push_back(row); });
  FUZZ_REQUIRE(read == tenderkit::holds_table(text), "rows exactly when there is a table", text);
  FUZZ_REQUIRE(read || rows.empty(), "no rows without a table", text);
  for (const tenderkit::TableRow& row : rows) {
    FUZZ_REQUIRE(!row.text().empty() || row.index || row.qty || row.price || row.uom,
                 "a row holds something", text);
    bidsift_fuzz::require_utf8(row.text(), "row text is valid UTF-8");
    bidsift_fuzz::require_utf8(row.uom, "row uom is valid UTF-8");
    bidsift_fuzz::require_utf8(row.currency, "row currency is valid UTF-8");
    bidsift_fuzz::require_utf8(row.origin, "row origin is valid UTF-8");
    FUZZ_REQUIRE(!row.qty || !std::isnan(*row.qty), "a quantity is a number", text);
    FUZZ_REQUIRE(!row.price || !std::isnan(*row.price), "a price is a number", text);
  }
  if (read) {
    const tenderkit::RfqResult result = tenderkit::parse_rfq(text, phrasekit::kExtendedReading);
    FUZZ_REQUIRE(result.items.size() >= rows.size(), "an item for every row", text);
  }
  std::vector<tenderkit::TableRow> again;
  tenderkit::read_table(text, [&](tenderkit::TableRow& row) { again.push_back(row); });
  FUZZ_REQUIRE(again == rows, "read_table is deterministic", text);
  return 0;
}
