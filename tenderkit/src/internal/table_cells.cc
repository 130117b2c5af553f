/*
 * Splits one line of a table into trimmed cells by a chosen layout and reads cells as numbers, row
 * indexes, units, quantities, prices, origins and total markers. has_separator tests whether a
 * layout fits a line; split_cells clears the output and hands the line to one splitter, each of
 * which appends cells in order and stops after the cell limit. The readers all rest on
 * read_leading_number, which drops grouping spaces from a leading number, measures it, maps that
 * length back to bytes of the cell and reads it with a chosen dot convention. cell_kind tries
 * these readers in a fixed order.
 */
#include "tenderkit/src/internal/table_cells.h"

#include <algorithm>
#include <array>
#include <string>

#include "tenderkit/src/item_normalizer.h"
#include "textservices/number_scan.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using phrasekit::Ontology;
using phrasekit::Unit;
using textservices::DotGroups;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The code points in `bytes`: the bytes that do not continue a character.
std::size_t code_points(std::string_view bytes) {
  // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" (two bytes) counts as
  // one.
  std::size_t n = 0;
  for (char c : bytes) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Cells at every `separator` byte, each trimmed.
void split_at(std::string_view line, char separator, std::size_t max, std::vector<Cell>* cells) {
  // Adjacent separators give empty cells, and an empty line gives one empty cell.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(separator, start);
    // When no separator remains, end is npos and substr clamps, so the last piece runs to the end
    // of the line.
    const std::string_view piece = line.substr(start, end - start);
    cells->push_back(Cell{textservices::trim(piece), cells->size()});
    // Once max cells are made, the text after that separator is dropped rather than joined to the
    // last cell.
    if (end == std::string_view::npos || cells->size() >= max) return;
    start = end + 1;
  }
}

// Whether exactly three digits stand at `at` and no digit follows them.
bool three_digits_at(std::string_view s, std::size_t at) {
  // For "1,2345" at 2 this is false: four digits follow the comma.
  return at + 3 <= s.size() && is_digit(s[at]) && is_digit(s[at + 1]) && is_digit(s[at + 2]) &&
         (at + 3 == s.size() || !is_digit(s[at + 3]));
}

// Whether the comma at `at` groups the thousands of a number: a digit
// before it, exactly three digits after it.
bool groups_thousands(std::string_view line, std::size_t at) {
  // In "1,234,5" the comma at 1 groups thousands (a digit before, "234" then a non-digit), so a
  // comma-separated split keeps "1,234" together.
  return at > 0 && is_digit(line[at - 1]) && three_digits_at(line, at + 1);
}

// Separated values: a cell that opens with a double quote runs to the
// closing one (a doubled quote inside stays in the cell's text).
void split_separated(std::string_view line, char separator, bool number_commas, std::size_t max,
                     std::vector<Cell>* cells) {
  // Each cell's second field is its index in the list, as in the other splitters except
  // split_spaces.
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    const std::size_t first = textservices::skip_white_space(line, i);
    std::string_view text;
    std::size_t next = first;
    if (first < n && line[first] == '"') {
      std::size_t close = first + 1;
      // A quote followed by another quote is stepped over two bytes at a time; a lone quote closes
      // the cell, and an unclosed one runs to the end of the line.
      while (close < n && (line[close] != '"' || (close + 1 < n && line[close + 1] == '"'))) {
        close += line[close] == '"' ? 2 : 1;
      }
      // The text between the quotes is kept as it stands, so a doubled quote stays doubled.
      text = line.substr(first + 1, std::min(close, n) - first - 1);
      // Anything between the closing quote and the next separator is not part of any cell.
      next = line.find(separator, std::min(close, n));
    } else {
      next = line.find(separator, first);
      // With number commas, "Bolt,1,200,pcs" splits at 4 and 10 but not at 6, giving "Bolt",
      // "1,200" and "pcs".
      while (number_commas && next != std::string_view::npos && groups_thousands(line, next)) {
        next = line.find(separator, next + 1);
      }
      text = textservices::trim(line.substr(first, next - first));
    }
    cells->push_back(Cell{text, cells->size()});
    if (next == std::string_view::npos || cells->size() >= max) return;
    i = next + 1;
  }
}

// Fixed-width columns: a run of two or more spaces (or a tab) ends a cell.
void split_spaces(std::string_view line, std::size_t max, std::vector<Cell>* cells) {
  // column counts code points from the line's start; each cell records the column where it begins
  // instead of its index.
  std::size_t i = 0, column = 0;
  const std::size_t n = line.size();
  const auto space = [&](std::size_t at) {
    return at < n && (line[at] == ' ' || line[at] == '\t');
  };
  while (i < n && cells->size() < max) {
    while (space(i)) ++i, ++column;
    if (i >= n) break;
    const std::size_t start = i, start_column = column;
    while (i < n && !(space(i) && (space(i + 1) || line[i] == '\t' || i + 1 == n))) ++i;
    cells->push_back(Cell{textservices::trim(line.substr(start, i - start)), start_column});
    // In "Bolt M8  12 pcs" the first cell is at column 0, the column then reaches 7, and the two
    // spaces bring the second cell to column 9.
    column += code_points(line.substr(start, i - start));
  }
}

// The length of the leader at `at`: three or more points or ellipses, or 0.
std::size_t leader_length(std::string_view line, std::size_t at) {
  // The three-byte sequence counts as three points, so ".." gives 0 while ".." followed by it
  // gives 5 bytes.
  std::size_t i = at, points = 0;
  for (;;) {
    if (i < line.size() && line[i] == '.') {
      ++i, ++points;
    } else if (line.substr(i, 3) == "\xE2\x80\xA6") {
      i += 3, points += 3;
    } else {
      break;
    }
  }
  return points >= 3 ? i - at : 0;
}

void split_leaders(std::string_view line, std::size_t max, std::vector<Cell>* cells) {
  // A leader ends a cell; "Bolt M8 ..... 12 pcs" gives "Bolt M8" and "12 pcs", and a line that
  // opens with a leader gives an empty first cell.
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t leader = leader_length(line, i);
    if (leader == 0) {
      ++i;
      continue;
    }
    cells->push_back(Cell{textservices::trim(line.substr(start, i - start)), cells->size()});
    if (cells->size() >= max) return;
    i += leader;
    start = i;
  }
  // The text after the last leader becomes the final cell, and a line without leaders becomes one
  // cell.
  cells->push_back(Cell{textservices::trim(line.substr(start)), cells->size()});
}

// The byte length of a single space that may group thousands at `at`:
// a space, a no-break space, a narrow no-break space or a thin space.
std::size_t group_space_length(std::string_view s, std::size_t at) {
  if (at < s.size() && s[at] == ' ') return 1;
  if (s.substr(at, 2) == "\xC2\xA0") return 2;
  if (s.substr(at, 3) == "\xE2\x80\xAF" || s.substr(at, 3) == "\xE2\x80\x89") return 3;
  return 0;
}

// The number run at the start of `s` with its grouping spaces taken out.
// Spaces group only a number without points or commas («1 200 000»).
std::string compact_number(std::string_view s) {
  // "1 200 000 pcs" gives "1200000": each space is dropped because one to three digits precede it
  // and exactly three follow it, and the space before "pcs" stops the run.
  std::string digits;
  std::size_t run = 0;  // digits since the last separator
  bool marks = false;   // a point or comma kept
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (is_digit(c)) {
      digits.push_back(c), ++run, ++i;
    } else if ((c == ',' || c == '.') && i + 1 < s.size() && is_digit(s[i + 1])) {
      digits.push_back(c), run = 0, marks = true, ++i;
    } else if (const std::size_t w = group_space_length(s, i);
               w != 0 && run >= 1 && run <= 3 && three_digits_at(s, i + w) && !marks) {
      // Once a point or comma is kept, spaces no longer group, so "12.5 000" stops at "12.5".
      i += w, run = 0;
    } else {
      break;
    }
  }
  return digits;
}

// The bytes of `s` that the first `kept` bytes of its compact number span.
std::size_t span_of(std::string_view s, std::size_t kept) {
  // Walks the cell until kept digits, points and commas are counted; skipped spaces are passed
  // over, so in "1 200 pcs" four kept bytes span five bytes.
  std::size_t i = 0;
  for (std::size_t k = 0; k < kept; ++i) {
    if (is_digit(s[i]) || s[i] == ',' || s[i] == '.') ++k;
  }
  return i;
}

const phrasekit::MapEntry<Unit>* find_unit(std::string_view lower, const Ontology& ontology) {
  // Exact match on the lower-cased text, first entry in the map wins.
  for (const auto& entry : ontology.unit_map) {
    if (entry.key == lower) return &entry;
  }
  return nullptr;
}

// A cell lower-cased, trimmed, without a final point.
std::string lower_word(std::string_view cell) {
  // "Pcs." and "kg .." become "pcs" and "kg"; the second trim removes spaces left after the points
  // are cut.
  std::string lower = textservices::to_lower(textservices::trim(cell));
  while (!lower.empty() && lower.back() == '.') lower.pop_back();
  return std::string(textservices::trim(lower));
}

// Measures are read with a decimal point; counts group thousands.
bool reads_decimals(const phrasekit::MapEntry<Unit>& unit, const Ontology& ontology) {
  constexpr std::array kMeasures{Unit::Kg, Unit::Gram,   Unit::Tonne, Unit::SqMeter, Unit::Cm,
                                 Unit::Mm, Unit::Meters, Unit::Liter, Unit::Ml,      Unit::Yards};
  const auto& vi = ontology.dot_thousands_units;
  // A unit key listed as grouping thousands with dots wins even over a measure unit in the list
  // below.
  if (std::find(vi.begin(), vi.end(), unit.key) != vi.end()) return false;
  return std::find(kMeasures.begin(), kMeasures.end(), unit.value) != kMeasures.end();
}

struct CurrencyWord {
  std::string_view word;  // lower-case
  std::string_view code;
};
// Matched only against whole words found by currency_in, never as parts of a longer word.
constexpr CurrencyWord kCurrencyWords[] = {
    {"usd", "USD"}, {"eur", "EUR"}, {"gbp", "GBP"},  {"cny", "CNY"}, {"jpy", "JPY"},
    {"krw", "KRW"}, {"vnd", "VND"}, {"sgd", "SGD"},  {"aud", "AUD"}, {"cad", "CAD"},
    {"vnđ", "VND"}, {"đ", "VND"},   {"đồng", "VND"}, {"rmb", "CNY"},
};
// Signs are found anywhere in the text, before any word is tried, and the first sign in this order
// wins.
constexpr CurrencyWord kCurrencySigns[] = {
    {"$", "USD"},
    {"€", "EUR"},
    {"£", "GBP"},
    {"₫", "VND"},
};

bool is_word_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Every byte of a multi-byte UTF-8 character counts as a word byte, while digits and punctuation
  // split words, so "500usd" holds the word "usd".
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

struct TotalWord {
  std::string_view word;  // lower-case
  bool whole_cell;        // only when nothing but a colon follows
};
// «Tổng» and «Cộng» open product names too («Tổng đài»): alone only.
constexpr TotalWord kTotalWords[] = {
    {"total", false},       {"subtotal", false},  {"sub-total", false}, {"sub total", false},
    {"grand total", false}, {"tổng cộng", false}, {"tổng tiền", false}, {"tổng số", false},
    {"tổng", true},         {"cộng", true},
};

}  // namespace

bool has_separator(std::string_view line, Layout layout) {
  // Spaces needs a run of two spaces inside the trimmed line, so edge padding alone does not
  // count.
  switch (layout) {
    case Layout::Tabs:
      return line.find('\t') != std::string_view::npos;
    case Layout::Pipes:
      return line.find('|') != std::string_view::npos;
    case Layout::Semicolons:
      return line.find(';') != std::string_view::npos;
    case Layout::Commas:
      return line.find(',') != std::string_view::npos;
    case Layout::Spaces:
      return textservices::trim(line).find("  ") != std::string_view::npos;
    case Layout::DotLeaders:
      return line.find("...") != std::string_view::npos ||
             line.find("\xE2\x80\xA6") != std::string_view::npos;
  }
  // Reached only for a value outside the listed layouts.
  return false;
}

void split_cells(std::string_view line, Layout layout, std::vector<Cell>* cells, bool number_commas,
                 std::size_t max_cells) {
  // A limit of 0 is treated as 1, so every splitter yields at least one cell.
  const std::size_t max = std::max<std::size_t>(max_cells, 1);
  cells->clear();
  switch (layout) {
    case Layout::Tabs:
      return split_at(line, '\t', max, cells);
    case Layout::Pipes: {
      std::string_view t = textservices::trim(line);
      // One pipe at each end of the trimmed line is taken off, so "| a | b |" gives "a" and "b"
      // rather than empty outer cells.
      if (!t.empty() && t.front() == '|') t.remove_prefix(1);
      if (!t.empty() && t.back() == '|') t.remove_suffix(1);
      return split_at(t, '|', max, cells);
    }
    case Layout::Semicolons:
      // Semicolon cells never keep thousands commas together; only the comma layout takes that
      // flag.
      return split_separated(line, ';', false, max, cells);
    case Layout::Commas:
      return split_separated(line, ',', number_commas, max, cells);
    case Layout::Spaces:
      return split_spaces(line, max, cells);
    case Layout::DotLeaders:
      return split_leaders(line, max, cells);
  }
}

bool is_rule_line(std::string_view line) {
  const std::string_view t = textservices::trim(line);
  // At least one hyphen is needed, so an empty line or "+++" is not a rule, while "|---|:--:|" is.
  if (t.find('-') == std::string_view::npos) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return c == '|' || c == '-' || c == ':' || c == '+' || c == ' ' || c == '\t';
  });
}

std::optional<double> read_leading_number(std::string_view cell, DotGroups dots,
                                          std::size_t* length) {
  // Needs an ASCII digit at the cell's start; *length is written only when a number is read.
  if (cell.empty() || !is_digit(cell[0])) return std::nullopt;
  const std::string digits = compact_number(cell);
  // The measured length counts kept bytes of the compacted digits, which span_of turns back into a
  // byte length of the cell.
  const std::size_t kept = textservices::number_length(digits).value_or(0);
  if (kept == 0) return std::nullopt;
  *length = span_of(cell, kept);
  return textservices::read_number(std::string_view(digits).substr(0, kept), dots);
}

std::optional<double> read_cell_number(std::string_view cell, DotGroups dots) {
  const std::string_view t = textservices::trim(cell);
  std::size_t length = 0;
  const std::optional<double> value = read_leading_number(t, dots, &length);
  // The number must fill the whole trimmed cell, so "12 pcs" gives no value.
  return value && length == t.size() ? value : std::nullopt;
}

std::optional<uint64_t> read_index_cell(std::string_view cell) {
  std::string_view t = textservices::trim(cell);
  // One trailing point or parenthesis is allowed, so "12." and "3)" read as 12 and 3 but "3.)"
  // does not.
  if (!t.empty() && (t.back() == '.' || t.back() == ')')) t.remove_suffix(1);
  if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), is_digit)) return std::nullopt;
  uint64_t value = 0;
  for (char c : t) value = value * 10 + static_cast<uint64_t>(c - '0');
  // At most nine digits keep the value far below the uint64_t limit; 0 is not an index.
  return value == 0 ? std::nullopt : std::optional<uint64_t>(value);
}

std::optional<std::string_view> unit_of_cell(std::string_view cell, const Ontology& ontology) {
  // The length limit applies to the untrimmed cell; the result is the unit's own text from the
  // ontology, not the cell's spelling.
  if (cell.size() > 32) return std::nullopt;
  const auto* unit = find_unit(lower_word(cell), ontology);
  return unit ? std::optional(phrasekit::unit_text(unit->value)) : std::nullopt;
}

std::optional<std::string> unit_column_value(std::string_view cell, const Ontology& ontology) {
  if (const auto unit = unit_of_cell(cell, ontology)) return std::string(*unit);
  if (cell.size() > 24) return std::nullopt;
  std::string lower = lower_word(cell);
  // A short cell with no ASCII digit and at most one space is kept lower-cased as a unit word of
  // its own; "2 boxes" is refused.
  const bool word_like = !lower.empty() && std::count(lower.begin(), lower.end(), ' ') <= 1 &&
                         std::none_of(lower.begin(), lower.end(), is_digit);
  return word_like ? std::optional(std::move(lower)) : std::nullopt;
}

CellQuantity read_quantity_cell(std::string_view cell, const Ontology& ontology,
                                std::string_view unit_cell, bool thousands_dots) {
  const std::string_view t = textservices::trim(cell);
  std::size_t length = 0;
  // This first read only finds where the number ends; the value is read again below once the unit
  // is known.
  if (!read_leading_number(t, DotGroups::Decimal, &length)) return {};
  const std::string_view rest = textservices::trim(t.substr(length));
  CellQuantity out;
  if (!rest.empty()) out.uom = unit_column_value(rest, ontology);
  // The unit is taken from text after the number, or from the unit column when the cell holds the
  // number alone.
  const std::string unit_word = lower_word(rest.empty() ? unit_cell : rest);
  const auto* unit = unit_word.size() <= 32 ? find_unit(unit_word, ontology) : nullptr;
  // "1.500" followed by a measure unit is read with a decimal point; with any other unit, an
  // unknown one, or thousands_dots set, its dots group thousands.
  const DotGroups dots = unit && reads_decimals(*unit, ontology) && !thousands_dots
                             ? DotGroups::Decimal
                             : DotGroups::Thousands;
  out.qty = read_leading_number(t, dots, &length);
  return out;
}

std::optional<std::string> currency_in(std::string_view text) {
  // Most cells that ask are bare numbers: no letter, sign or byte beyond
  // ASCII, so no currency.
  if (std::none_of(text.begin(), text.end(), [](char c) {
        return is_word_byte(c) || c == '$' || static_cast<unsigned char>(c) >= 0x80;
      })) {
    return std::nullopt;
  }
  // Signs are searched in the text as given; words are compared only after lower-casing, so "USD"
  // and "usd" both match.
  for (const auto& sign : kCurrencySigns) {
    if (text.find(sign.word) != std::string_view::npos) return std::string(sign.code);
  }
  const std::string lower = textservices::to_lower(text);
  // Each maximal run of word bytes is one word; "usdt" matches nothing because only whole words
  // are compared.
  for (std::size_t i = 0; i < lower.size();) {
    if (!is_word_byte(lower[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lower.size() && is_word_byte(lower[end])) ++end;
    const std::string_view word = std::string_view(lower).substr(i, end - i);
    for (const auto& w : kCurrencyWords) {
      if (w.word == word) return std::string(w.code);
    }
    i = end;
  }
  return std::nullopt;
}

CellPrice read_price_cell(std::string_view cell,
                          const std::optional<std::string>& column_currency) {
  std::string_view t = textservices::trim(cell);
  // A cell without an ASCII digit gives an empty price with no currency.
  const std::size_t first = t.find_first_of("0123456789");
  if (first == std::string_view::npos) return {};
  CellPrice out;
  // Only the text before the first slash after the first digit is searched for a currency.
  out.currency = currency_in(t.substr(0, t.find('/', first)));
  if (!out.currency) out.currency = column_currency;
  // An absent currency compares unequal, so only a known VND price reads its dots as thousands.
  const DotGroups dots = out.currency == "VND" ? DotGroups::Thousands : DotGroups::Decimal;
  std::size_t length = 0;
  // The number is read from the first digit, so a leading sign or currency word is skipped.
  out.price = read_leading_number(t.substr(first), dots, &length);
  return out;
}

std::optional<std::string> origin_of_cell(std::string_view cell) {
  const std::string_view t = textservices::trim(cell);
  if (t.empty()) return std::nullopt;
  // In parentheses, where the normalizer reads a country name alone.
  std::string parenthesized;
  parenthesized.reserve(t.size() + 2);
  // Wrapped in parentheses, the cell is handed to the item normalizer, which reads a country name
  // standing alone there.
  parenthesized.append(1, '(').append(t).append(1, ')');
  const NormalizedItem n = normalize(parenthesized);
  if (n.origin) return n.origin;
  // With no origin recognized, the cell's own text is returned, capitalized.
  return capitalize(t);
}

bool is_total_cell(std::string_view cell) {
  const std::string_view t = textservices::trim(cell);
  // Cells over 64 bytes are never totals.
  if (t.size() > 64) return false;
  const std::string lower = textservices::to_lower(t);
  // A whole-cell entry decides at once, true or false, so the longer phrases before it must come
  // first; the others match when the word is followed by the end or a non-word byte, so "total:"
  // counts and "totals" does not.
  for (const auto& total : kTotalWords) {
    if (!lower.starts_with(total.word)) continue;
    std::string_view rest = std::string_view(lower).substr(total.word.size());
    if (total.whole_cell)
      return textservices::trim(rest).empty() || textservices::trim(rest) == ":";
    if (rest.empty() || !is_word_byte(rest[0])) return true;
  }
  return false;
}

CellKind cell_kind(std::string_view cell, const Ontology& ontology) {
  const std::string_view t = textservices::trim(cell);
  if (t.empty()) return CellKind::Empty;
  // A whole-cell number or a row index counts as a number before any unit or money test.
  if (read_cell_number(t) || read_index_cell(t)) return CellKind::Number;
  if (unit_of_cell(t, ontology)) return CellKind::Unit;
  std::size_t length = 0;
  // A number-led cell becomes NumberUnit or Money by what follows the number; otherwise a currency
  // in the first eight bytes plus a digit somewhere, as in "USD 5", makes it Money.
  if (read_leading_number(t, DotGroups::Decimal, &length)) {
    const std::string_view rest = textservices::trim(t.substr(length));
    if (unit_of_cell(rest, ontology)) return CellKind::NumberUnit;
    if (currency_in(rest)) return CellKind::Money;
  } else if (currency_in(t.substr(0, std::min<std::size_t>(t.size(), 8))) &&
             t.find_first_of("0123456789") != std::string_view::npos) {
    return CellKind::Money;
  }
  return CellKind::Text;
}

}  // namespace tenderkit::internal
