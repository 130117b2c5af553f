/*
 * Maps header cells to column roles through one table of English and Vietnamese words. Each cell
 * is first normalized by header_key and then looked up in that table. header_cell also picks out a
 * currency and the first bracketed part. read_header folds the per-cell results into a Columns
 * value and rejects rows that are mostly values or lack a product or quantity column.
 * may_name_quantity and quantity_word_at are cheap byte scans for quantity words on raw text, and
 * table_hints uses quantity_word_at to decide whether a text deserves the header test at all.
 */
#include "tenderkit/src/internal/table_header.h"

#include <algorithm>
#include <string>

#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

// A table entry; `word` is compared with header_key's output, so it must already be in that
// normalized form.
struct HeaderWord {
  std::string_view word;  // lower-case, single spaces
  Column column;
  // The word also names its column written out longer: followed by more
  // letters, as an abbreviation stands for its long forms («spec», «specs»).
  bool or_longer = false;
};

// One word per line; a word names its column in any case.
constexpr HeaderWord kHeaderWords[] = {
    {"no", Column::Index},
    {"#", Column::Index},
    {"stt", Column::Index},  // Vietnamese, though written in ASCII
    {"tt", Column::Index},
    {"item no", Column::Index},
    {"s/n", Column::Index},
    {"item", Column::Product},
    {"items", Column::Product},
    {"description", Column::Product},
    {"item description", Column::Product},
    {"product", Column::Product},
    {"product name", Column::Product},
    {"item name", Column::Product},
    {"material description", Column::Product},
    {"description of goods", Column::Product},
    {"part name", Column::Product},
    {"article", Column::Product},
    {"name", Column::Product},
    {"goods", Column::Product},
    {"tên hàng", Column::Product},
    {"tên hàng hóa", Column::Product},
    {"tên hàng hoá", Column::Product},
    {"tên sản phẩm", Column::Product},
    {"hàng hóa", Column::Product},
    {"hàng hoá", Column::Product},
    {"mô tả", Column::Product},
    {"spec", Column::Spec, true},
    {"size", Column::Spec},
    {"color", Column::Spec},
    {"colour", Column::Spec},
    {"material", Column::Spec},
    {"quy cách", Column::Spec},
    {"thông số kỹ thuật", Column::Spec},
    {"thông số", Column::Spec},
    {"kích thước", Column::Spec},
    {"màu", Column::Spec},
    {"màu sắc", Column::Spec},
    {"qty", Column::Qty},
    {"quantity", Column::Qty},
    {"q'ty", Column::Qty},
    {"q’ty", Column::Qty},
    {"số lượng", Column::Qty},
    {"sl", Column::Qty},
    {"khối lượng", Column::Qty},
    {"unit", Column::Unit},
    {"uom", Column::Unit},
    {"u/m", Column::Unit},
    {"đvt", Column::Unit},
    {"đơn vị", Column::Unit},
    {"đơn vị tính", Column::Unit},
    {"unit price", Column::Price},
    {"target price", Column::Price},
    {"price", Column::Price},
    {"đơn giá", Column::Price},
    {"giá", Column::Price},
    {"giá mục tiêu", Column::Price},
    {"currency", Column::Currency},
    {"tiền tệ", Column::Currency},
    {"origin", Column::Origin},
    {"country of origin", Column::Origin},
    {"xuất xứ", Column::Origin},
    {"nước sản xuất", Column::Origin},
    {"remarks", Column::Remarks},
    {"remark", Column::Remarks},
    {"note", Column::Remarks},
    {"notes", Column::Remarks},
    {"ghi chú", Column::Remarks},
    {"amount", Column::Amount},
    {"total", Column::Amount},
    {"total price", Column::Amount},
    {"total amount", Column::Amount},
    {"thành tiền", Column::Amount},
};

// A header cell longer than this is text, not a column name.
constexpr std::size_t kMaxHeaderCell = 48;

// The cell lower-cased, without bracketed parts, with single spaces and
// without final points, colons or asterisks.
std::string header_key(std::string_view cell) {
  // The input is processed byte by byte. UTF-8 multi-byte letters never equal a space or a bracket
  // byte, so they pass through unchanged.
  const std::string lower = textservices::to_lower(cell);
  std::string key;
  int depth = 0;
  for (char c : lower) {
    // The depth is raised before the check and lowered after it, so both brackets are dropped
    // along with what lies between. Nesting is counted, and a stray closing bracket is ignored by
    // the depth > 0 guard.
    if (c == '(' || c == '[') ++depth;
    if (depth == 0 && c != '*') {
      const bool space = c == ' ' || c == '\t' || c == '\n';
      // Leading whitespace is dropped and each run of spaces, tabs or newlines becomes one space.
      if (!space || (!key.empty() && key.back() != ' ')) key.push_back(space ? ' ' : c);
    }
    if ((c == ')' || c == ']') && depth > 0) --depth;
  }
  // For example «Số lượng (cái)» leaves «số lượng » and ends as «số lượng»; «No.» becomes «no» and
  // «TOTAL:» becomes «total».
  while (!key.empty() && (key.back() == ' ' || key.back() == '.' || key.back() == ':')) {
    key.pop_back();
  }
  return key;
}

// Whether `key` is `w`'s word, or (where the word allows) that word with
// more ASCII letters after it.
bool names_column(const HeaderWord& w, std::string_view key) {
  // With or_longer, «specs» and «specification» name Spec, but «spec no» does not, because its
  // suffix holds a space.
  if (key == w.word) return true;
  return w.or_longer && key.starts_with(w.word) &&
         std::ranges::all_of(key.substr(w.word.size()),
                             [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<Column> column_of(std::string_view key) {
  // The table is scanned in order and the first entry that matches decides the column.
  for (const auto& w : kHeaderWords) {
    if (names_column(w, key)) return w.column;
  }
  return std::nullopt;
}

// Folds ASCII only; the bytes of non-ASCII letters are left unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool starts_with_folded(std::string_view text, std::size_t at, std::string_view lower) {
  // The bounds check lets callers pass an offset at or past the end, and the answer is then false.
  if (at + lower.size() > text.size()) return false;
  for (std::size_t k = 0; k < lower.size(); ++k) {
    if (ascii_lower(text[at + k]) != lower[k]) return false;
  }
  return true;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool may_name_quantity(std::string_view line) {
  // «lượng» and «LƯỢNG»: the letters after the l, in either case.
  if (line.find("\xC6\xB0\xE1\xBB\xA3ng") != std::string_view::npos ||
      line.find("\xC6\xAF\xE1\xBB\xA2NG") != std::string_view::npos) {
    return true;
  }
  // The rest start with a q or an s: look only where one stands.
  for (char q : {'q', 'Q'}) {
    // Each search resumes one byte after the last hit, so every q in the line is tried.
    for (std::size_t i = line.find(q); i != std::string_view::npos; i = line.find(q, i + 1)) {
      // The rest is compared case-folded, so «QTY», «Q'TY» and «Quantity» all match.
      if (starts_with_folded(line, i + 1, "ty") || starts_with_folded(line, i + 1, "'ty") ||
          starts_with_folded(line, i + 1, "\xE2\x80\x99ty") ||
          starts_with_folded(line, i + 1, "uantit")) {
        return true;
      }
    }
  }
  for (std::string_view sl : {"SL", "Sl"}) {
    // Only the «SL» and «Sl» spellings are sought. The bytes next to them must not be ASCII
    // letters, so «SLEEVE» and «ISL» do not count.
    for (std::size_t i = line.find(sl); i != std::string_view::npos; i = line.find(sl, i + 1)) {
      if ((i == 0 || !is_ascii_letter(line[i - 1])) &&
          (i + 2 == line.size() || !is_ascii_letter(line[i + 2]))) {
        return true;
      }
    }
  }
  return false;
}

bool quantity_word_at(std::string_view text, std::size_t at) {
  // Reads text[at] unchecked, so `at` must be a valid offset. The tests below mirror those of
  // may_name_quantity at a single position.
  const char c = text[at];
  if (ascii_lower(c) == 'q') {
    return starts_with_folded(text, at + 1, "ty") || starts_with_folded(text, at + 1, "'ty") ||
           starts_with_folded(text, at + 1, "\xE2\x80\x99ty") ||
           starts_with_folded(text, at + 1, "uantit");
  }
  // Only an upper-case S starts «SL»/«Sl», as in may_name_quantity.
  if (c == 'S') {
    return at + 1 < text.size() && (text[at + 1] == 'L' || text[at + 1] == 'l') &&
           (at == 0 || !is_ascii_letter(text[at - 1])) &&
           (at + 2 == text.size() || !is_ascii_letter(text[at + 2]));
  }
  const std::string_view rest = text.substr(at);
  return rest.starts_with("\xC6\xB0\xE1\xBB\xA3ng") || rest.starts_with("\xC6\xAF\xE1\xBB\xA2NG");
}

HeaderCell header_cell(std::string_view cell) {
  // Cells longer than 48 bytes after trimming, or empty ones, are Other without a lookup.
  const std::string_view t = textservices::trim(cell);
  if (t.empty() || t.size() > kMaxHeaderCell) return {};
  std::string key = header_key(t);
  std::optional<Column> column = column_of(key);
  // The currency is searched in the untouched cell, so «Đơn giá (VND)» still finds VND even though
  // header_key dropped the bracket.
  std::optional<std::string> currency = currency_in(t);
  // «Price USD»: a currency word after the column's name.
  if (!column && currency) {
    // Only one trailing word is removed: «price usd» becomes «price», which names Price.
    const std::size_t space = key.rfind(' ');
    if (space != std::string::npos) column = column_of(std::string_view(key).substr(0, space));
  }
  if (!column) return {};
  HeaderCell out{*column, std::nullopt, {}};
  // A currency is kept only for the Price and Amount columns; on any other column it is dropped.
  if (*column == Column::Price || *column == Column::Amount) out.currency = std::move(currency);
  // Takes the first opening bracket and the first closing bracket of either kind after it. The
  // result is a view into the caller's cell, and it stays empty when no closing bracket follows.
  const std::size_t open = t.find_first_of("([");
  const std::size_t close = open == std::string_view::npos ? open : t.find_first_of(")]", open);
  if (close != std::string_view::npos) {
    out.bracketed = textservices::trim(t.substr(open + 1, close - open - 1));
  }
  return out;
}

std::optional<Columns> read_header(const std::vector<Cell>& cells) {
  // A single cell is never a header.
  if (cells.size() < 2) return std::nullopt;
  Columns out;
  std::size_t named = 0, filled = 0;
  std::size_t unnamed = 0;
  for (const Cell& cell : cells) {
    // One over-long cell rejects the whole row at once.
    if (cell.text.size() > kMaxHeaderCell) return std::nullopt;
    const HeaderCell h = header_cell(cell.text);
    filled += !cell.text.empty();
    named += h.column != Column::Other;
    unnamed += h.column == Column::Other && !cell.text.empty();
    // Half the filled cells must be names: a row of values fails early.
    if (unnamed * 2 > cells.size()) return std::nullopt;
    // The first Qty header's bracket is taken, and later ones do not overwrite it.
    if (h.column == Column::Qty && out.qty_unit.empty()) out.qty_unit = h.bracketed;
    if (h.column == Column::Price && h.currency && !out.price_currency) {
      out.price_currency = h.currency;
    }
    // Any named header cell with a non-ASCII byte, which in practice means a Vietnamese word,
    // makes points group thousands in quantities.
    out.thousands_dots |= h.column != Column::Other && !textservices::is_ascii(cell.text);
    out.roles.push_back(h.column);
    out.starts.push_back(cell.column);
  }
  const auto has = [&](Column c) {
    return std::find(out.roles.begin(), out.roles.end(), c) != out.roles.end();
  };
  // Half of the non-empty cells must be names. In the five-cell header of the tests, 5 named of 5
  // filled passes.
  if (!has(Column::Product) || !has(Column::Qty) || named * 2 < filled) return std::nullopt;
  return out;
}

}  // namespace tenderkit::internal
