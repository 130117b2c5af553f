#include "tenderkit/src/item_normalizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/gap_text.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

using textservices::DotGroups;
using textservices::LazyRegex;
using textservices::LowerMapped;
using textservices::Match;

// Text between runs of one to three asterisks: markdown bold and italics.
constinit LazyRegex RE_MARKDOWN_BOLD{R"(\*{1,3}([^*]+)\*{1,3})"};
constinit LazyRegex RE_PRODUCT_MARKER{R"((?i)^\s*product\s*:\s*)"};
constinit LazyRegex RE_SPEC_MARKER{R"((?i),?\s*spec\s*:\s*)"};
constinit LazyRegex RE_QTY_NA{R"((?i),?\s*qty\s*:\s*(?:n/a|nil|tbd|na)(?:\s+\w+)?)"};
// Group 1 the amount, group 2 the currency code. Tried only where a match
// can begin (see take_price).
constinit LazyRegex RE_PRICE_AT{
    BIDSIFT_AT_OFFSET(R"((?i)[,(]?\s*(?:)" BIDSIFT_PRICE_MARKERS R"()()" BIDSIFT_NUMBER_PATTERN
                      R"()\s*(USD|EUR|GBP|CNY|JPY|VND|SGD)?\s*(?:/[^\s,).]+)?\s*[.)]?)")};
// The unit words of the quantity patterns and of the inline dimensions, as
// the alternatives of their unit groups. The scans that decide where each
// pattern is tried read their first words from the same text (see
// internal/alternatives.h).
#define QTY_UNITS                                                                           \
  R"(tons?|kg|kilograms?|pcs|pieces?|sets?|cartons?|drums?|reels?|pallets?|meters?|yards?)" \
  R"(|liters?|litres?|box|boxes|hundreds?|thousands?|rolls?|sheets?|20ft\s*fcl|fcl)"
// Lower-case; each word has its English name in VI_UNITS.
#define VI_QTY_UNITS R"(cái|chiếc|bộ|đôi|tấn|thùng|bó|hộp|tấm|cuộn|kiện|lít)"
#define SPEC_UNITS                                                                          \
  R"(mm\b|cm\b|m\b|oz\b|kg\b|ml\b|l\b|kw\b|mw\b|kva\b|v\b|ah\b|w\b|khz\b|hz\b|mhz\b|rpm\b)" \
  R"(|psi\b|mpa\b|bar\b|inch(?:es)?\b)"

// Group 1 the amount, group 2 the English unit word. Like the two below,
// tried only where a match can begin (see internal::DigitLed).
constinit LazyRegex RE_QTY_AT{
    BIDSIFT_AT_OFFSET(R"((?i),?\s*()" BIDSIFT_NUMBER_PATTERN R"()\s*()" QTY_UNITS R"()\b\.?)")};
// Applied to lower-cased text only. The unit word must end a word, so
// «3 bóng» is no quantity of «bó».
constinit LazyRegex RE_QTY_VI_AT{
    BIDSIFT_AT_OFFSET(R"(,?\s*()" BIDSIFT_NUMBER_PATTERN R"()\s*()" VI_QTY_UNITS R"()\b)")};
// Applied to lower-cased text only. Group 1 the place name.
constinit LazyRegex RE_VI_ORIGIN{R"(xuất\s+xứ\s+([^\s,;:.()0-9][^,;:.()0-9]*))"};
// «(», then white space and commas only, then «)»; or a parenthesised colon.
// The run is one possessive class: white space followed by white space and
// commas is the same language, and a "(" before a long run without its ")"
// then fails in one pass instead of trying every split of the run.
constinit LazyRegex RE_EMPTY_PAREN{R"(\([,\s]*+\)|\(\s*:\s*\))"};
// Group 1 one or more numbers joined by "x" or "×", with a unit. The chain
// is possessive, so that it needs no engine stack however long: a chain
// given back ends before "x" or "×", or inside a number, and no unit
// begins with either.
constinit LazyRegex RE_INLINE_SPEC_AT{BIDSIFT_AT_OFFSET(R"((?i),?\s*()" BIDSIFT_NUMBER_PATTERN
                                                        R"((?:\s*[xX×]\s*)" BIDSIFT_NUMBER_PATTERN
                                                        R"()*+\s*(?:)" SPEC_UNITS R"()))")};

// What each unit alternative begins with, for the scans that decide where
// the patterns above are tried. A unit that begins with digits («20ft
// fcl») begins, once the scan has skipped them, with what follows.
constexpr std::size_t QTY_UNIT_COUNT = internal::count_alternatives(QTY_UNITS);
constexpr std::size_t VI_UNIT_COUNT = internal::count_alternatives(VI_QTY_UNITS);
constexpr std::size_t SPEC_UNIT_COUNT = internal::count_alternatives(SPEC_UNITS);
constexpr auto QTY_UNIT_STARTS = internal::prefixes_after_digits<QTY_UNIT_COUNT>(QTY_UNITS);
constexpr auto VI_UNIT_WORDS = internal::split_alternation<VI_UNIT_COUNT>(VI_QTY_UNITS);
constexpr auto SPEC_UNIT_STARTS = internal::prefixes_after_digits<SPEC_UNIT_COUNT>(SPEC_UNITS);
// The units of RE_INLINE_SPEC_AT that must end a word (their literal
// prefixes: «inch» for «inch(?:es)?»).
constexpr auto SPEC_BOUNDED_UNITS =
    internal::bounded_prefixes<SPEC_UNIT_COUNT,
                               internal::count_bounded<SPEC_UNIT_COUNT>(SPEC_UNITS)>(SPEC_UNITS);

constexpr internal::WordList QTY_UNIT_LIST{QTY_UNIT_STARTS};
constexpr internal::WordList SPEC_UNIT_LIST{SPEC_UNIT_STARTS};

// The first bytes of the Vietnamese unit words.
constexpr std::array<bool, 256> VI_UNIT_FIRST = [] {
  std::array<bool, 256> out{};
  for (std::string_view u : VI_UNIT_WORDS) out[static_cast<unsigned char>(u[0])] = true;
  return out;
}();

bool qty_unit_may_start(std::string_view text, std::size_t pos) {
  return internal::some_word_at(text, pos, QTY_UNIT_LIST);
}
// The pattern runs on lower-cased text, so the words compare as they are.
bool vi_unit_may_start(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !VI_UNIT_FIRST[static_cast<unsigned char>(text[pos])]) return false;
  const std::string_view rest = text.substr(pos);
  return std::any_of(VI_UNIT_WORDS.begin(), VI_UNIT_WORDS.end(),
                     [&](std::string_view u) { return rest.starts_with(u); });
}
bool spec_unit_may_start(std::string_view text, std::size_t pos) {
  return internal::some_word_at(text, pos, SPEC_UNIT_LIST);
}

constexpr internal::DigitLed QTY{&RE_QTY_AT, false, qty_unit_may_start};
constexpr internal::DigitLed QTY_VI{&RE_QTY_VI_AT, false, vi_unit_may_start};
constexpr internal::DigitLed INLINE_SPEC{&RE_INLINE_SPEC_AT, true, spec_unit_may_start};

struct Translation {
  std::string_view from;
  std::string_view to;
};

// Vietnamese unit word to English unit name: the words of VI_QTY_UNITS, in
// its order. Every name reads back as a unit in the query pipeline.
// clang-format off
constexpr Translation VI_UNITS[] = {
    {"cái", "pcs"},
    {"chiếc", "pcs"},
    {"bộ", "sets"},
    {"đôi", "pairs"},
    {"tấn", "tonnes"},
    {"thùng", "cartons"},
    {"bó", "bundles"},
    {"hộp", "boxes"},
    {"tấm", "sheets"},
    {"cuộn", "rolls"},
    {"kiện", "bales"},
    {"lít", "liters"},
};
// clang-format on

static_assert(
    [] {
      if (std::size(VI_UNITS) != VI_UNIT_WORDS.size()) return false;
      for (std::size_t i = 0; i < VI_UNIT_WORDS.size(); ++i) {
        if (VI_UNITS[i].from != VI_UNIT_WORDS[i]) return false;
      }
      return true;
    }(),
    "VI_UNITS names the words of VI_QTY_UNITS, in order");

// Vietnamese country name (lower-case) to English, searched in this order.
// clang-format off
constexpr Translation VI_ORIGINS[] = {
    {"đức", "Germany"},
    {"trung quốc", "China"},
    {"tq", "China"},
    {"hàn quốc", "South Korea"},
    {"nhật bản", "Japan"},
    {"ấn độ", "India"},
    {"việt nam", "Vietnam"},
    {"vn", "Vietnam"},
    {"campuchia", "Cambodia"},
    {"thái lan", "Thailand"},
    {"đài loan", "Taiwan"},
    {"indonesia", "Indonesia"},
    {"malaysia", "Malaysia"},
    {"philippines", "Philippines"},
    {"myanmar", "Myanmar"},
    {"thổ nhĩ kỳ", "Turkey"},
    {"úc", "Australia"},
    {"mỹ", "USA"},
};
// clang-format on

// English country names (lower-case), searched in this order.
// clang-format off
constexpr std::string_view EN_ORIGINS[] = {
    "china",
    "vietnam",
    "indonesia",
    "india",
    "malaysia",
    "thailand",
    "south korea",
    "korea",
    "japan",
    "bangladesh",
    "cambodia",
    "philippines",
    "brazil",
    "germany",
    "turkey",
    "spain",
    "peru",
    "australia",
    "sri lanka",
    "myanmar",
    "pakistan",
    "taiwan",
};
// clang-format on

bool is_letter_or_digit(char32_t c) {
  return textservices::is_alphabetic(c) || textservices::is_numeric(c);
}

bool letter_or_digit_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && is_letter_or_digit(textservices::decode_at(text, pos, nullptr));
}

bool letter_or_digit_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return letter_or_digit_at(text, start);
}

// Whether `key` occurs in `name` with no letter or digit right before or
// right after it.
bool contains_word(std::string_view name, std::string_view key) {
  for (std::size_t p = name.find(key); p != std::string_view::npos; p = name.find(key, p + 1)) {
    if (!letter_or_digit_before(name, p) && !letter_or_digit_at(name, p + key.size())) return true;
  }
  return false;
}

// Patterns and searches run on L, the lower-cased copy of the working text
// W, and their spans are cut from W. Lower-casing keeps the encoded length of
// ASCII and of every precomposed Vietnamese letter, but not of a few others
// (U+0130 İ becomes "i" and a combining dot; the Kelvin sign becomes "k";
// the Ohm sign becomes "ω"; U+1E9E ẞ becomes "ß"). So a span of L is mapped
// to W outward: its start to the start of the source character, its end to
// the end of one. A cut never splits a character and never reaches past the
// end of W.
//
// L is made once and then kept in step with W. While every character of W
// keeps its length (`direct()`), a span is cut from both at the same
// offsets. Otherwise L is made afresh after each change. One character's
// lower case depends on its neighbours: the Greek capital sigma becomes
// final "ς" or "σ" as a letter follows or not, and a cut may change that;
// `settle()` makes L exact again for the steps whose results could show it.
class Lowered {
 public:
  explicit Lowered(std::string w) : w_(std::move(w)) { rebuild(); }

  const std::string& w() const { return w_; }
  const std::string& l() const { return mapped_ ? mapped_->text() : l_; }
  bool direct() const { return !mapped_; }
  std::size_t source_begin(std::size_t pos) const {
    return mapped_ ? mapped_->source_begin(pos) : pos;
  }
  std::size_t source_end(std::size_t pos) const { return mapped_ ? mapped_->source_end(pos) : pos; }
  // The offset in L where the character of W that starts at source_begin(pos)
  // begins: `pos`, or the start of the lower case of that character.
  std::size_t lower_start(std::size_t pos) const {
    if (!mapped_) return pos;
    const std::size_t from = mapped_->source_begin(pos);
    while (pos > 0 && mapped_->source_begin(pos - 1) >= from) --pos;
    return pos;
  }

  // Cuts the span [begin, end) of L, mapped to W.
  void cut(std::size_t begin, std::size_t end) {
    const std::size_t from = source_begin(begin);
    erase_source(from, std::max(from, source_end(end)));
  }
  // Cuts [from, to) of W, whole characters.
  void erase_source(std::size_t from, std::size_t to) {
    w_.erase(from, to - from);
    if (mapped_) {
      rebuild();
    } else {
      l_.erase(from, to - from);
      unsettled_ = sigma_;
    }
  }
  void replace_source(std::size_t from, std::size_t to, std::string_view with) {
    w_.replace(from, to - from, with);
    rebuild();
  }
  // Removes the given spans of W, whole characters, in text order and not
  // overlapping; one pass.
  void remove_source_spans(const std::vector<textservices::Span>& spans) {
    w_ = without_spans(w_, spans);
    if (mapped_) {
      rebuild();
    } else {
      l_ = without_spans(l_, spans);
      unsettled_ = sigma_;
    }
  }
  void settle() {
    if (unsettled_) rebuild();
  }

  // L with every character whose lower case has another length replaced by
  // as many "_" as its bytes in W: offsets are W's own (see take_dims).
  std::string l_with_w_lengths() const { return mapped_ ? mapped_->with_source_lengths('_') : l_; }
  // Hands over both texts (L only while direct; else empty).
  std::string take_w() { return std::move(w_); }
  std::string take_l() { return std::move(l_); }
  bool has_sigma() const { return sigma_; }

 private:
  static std::string without_spans(std::string_view text,
                                   const std::vector<textservices::Span>& spans) {
    std::string out;
    out.reserve(text.size());
    std::size_t kept = 0;
    for (const textservices::Span& s : spans) {
      out.append(text.substr(kept, s.begin - kept));
      kept = s.end;
    }
    out.append(text.substr(kept));
    return out;
  }

  void rebuild() {
    unsettled_ = false;
    sigma_ = w_.find("\xCE\xA3") != std::string::npos;  // U+03A3
    mapped_.reset();
    if (internal::ascii_lower(w_, &l_)) return;
    mapped_.emplace(w_);
    if (mapped_->identity()) {
      l_ = mapped_->text();
      mapped_.reset();
    } else {
      l_.clear();
    }
  }

  std::string w_;
  std::string l_;                      // L while direct
  std::optional<LowerMapped> mapped_;  // L and its offsets otherwise
  bool sigma_ = false;                 // W holds a Greek capital sigma
  bool unsettled_ = false;             // L may differ from lower(W) at a sigma
};

std::string_view remove_trailing(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

using textservices::is_ascii_space;
using textservices::skip_white_space;

// Whether a price marker stands at `pos`: «target» or «giá» in any letter
// case, or "@".
bool price_marker_at(std::string_view w, std::size_t pos) {
  const auto c = static_cast<unsigned char>(w[pos]);
  if (c == '@') return true;
  if ((c | 0x20) == 't') return internal::caseless_word_end(w, pos, "target") != internal::npos;
  const std::size_t e = internal::caseless_word_end(w, pos, "gi");
  if (e == internal::npos) return false;
  std::string_view a = w.substr(e, 2);
  return a == "\xC3\xA1" || a == "\xC3\x81";  // «á» or «Á»
}

// The leftmost match of RE_PRICE_AT's pattern. Every match is an optional
// "," or "(", white space, then a marker. From any of the offsets that
// reach one marker that way the pattern goes on alike, so only the earliest
// of them is tried.
std::optional<Match> find_price(std::string_view w) {
  static const textservices::Regex& price = RE_PRICE_AT.get();
  internal::ByteScan<internal::PriceMarkerFirsts> scan(w, 0);
  for (std::size_t m = scan.next(); m != internal::npos; m = scan.next()) {
    if (!price_marker_at(w, m)) continue;
    std::size_t start = internal::back_over_spaces(w, m, 0);
    if (start > 0 && (w[start - 1] == ',' || w[start - 1] == '(')) --start;
    std::optional<Match> found = price.find(w, start);
    if (found && found->whole().begin == start) return found;
  }
  return std::nullopt;
}

// A currency code as matched, upper-cased; ASCII directly, anything else
// (U+017F LONG S for "S") by the full mapping.
std::string upper_code(std::string_view code) {
  std::string out(code);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return textservices::to_upper(code);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

void take_price(std::string* w, NormalizedItem* item) {
  auto m = find_price(*w);
  if (!m) return;
  if (m->has(2)) item->currency = upper_code(m->str(*w, 2));
  // Dots group thousands in dong amounts: «50.000 VND» is fifty thousand.
  DotGroups dots = item->currency == "VND" ? DotGroups::Thousands : DotGroups::Decimal;
  item->price = textservices::read_number(m->str(*w, 1), dots);
  // The white space that ends the phrase stays, so that the words on either
  // side do not run together: «200 pcs, target 3 USD\nPayment terms» keeps
  // its line break and with it the quantity «200 pcs».
  std::string_view phrase = m->str(*w);
  const std::size_t p = w->find(phrase);
  w->erase(p, internal::back_over_spaces(phrase, phrase.size(), 0));
}

std::optional<std::string_view> vi_unit_name(std::string_view word) {
  for (const auto& u : VI_UNITS) {
    if (u.from == word) return u.to;
  }
  return std::nullopt;
}

// The last English quantity phrase, or failing any, the last Vietnamese one.
void take_quantity(Lowered* t, NormalizedItem* item) {
  const std::string& l = t->l();
  std::optional<Match> last;
  internal::for_each_digit_led(QTY, l, [&](const Match& m) { last = m; });
  const bool english = last.has_value();
  if (!english) internal::for_each_digit_led(QTY_VI, l, [&](const Match& m) { last = m; });
  if (!last) return;

  std::string_view unit = textservices::trim(last->str(l, 2));
  if (english) {
    item->qty = textservices::read_number(last->str(l, 1), DotGroups::Decimal);
    // A container is written as the query pipeline reads it, with one space
    // («20ftfcl», «20ft  fcl»); every other unit word as written.
    item->uom = unit.starts_with("20ft") ? std::string("20ft fcl") : std::string(unit);
  } else {
    // Vietnamese writes thousands with dots: «3.000 thùng».
    item->qty = textservices::read_number(last->str(l, 1), DotGroups::Thousands);
    if (auto name = vi_unit_name(unit)) item->uom = std::string(*name);
  }
  // The last occurrence of the match text is at the match or after it.
  std::string_view phrase = last->str(l);
  std::size_t p = internal::last_occurrence(l, phrase, last->whole().begin);
  t->cut(p, p + phrase.size());
}

// «xuất xứ <place>»: a Vietnamese country name standing as a word of the
// place gives its English name; any other place is kept, capitalised.
bool take_vi_origin(Lowered* t, NormalizedItem* item) {
  const std::string& l = t->l();
  // Every match begins with the first word.
  std::size_t first = l.find("xu\xE1\xBA\xA5t");  // «xuất»
  if (first == std::string::npos) return false;
  auto m = RE_VI_ORIGIN->find(l, first);
  if (!m) return false;
  // The place name ends with its line: in the last item of a document the
  // next line is a closing line («Thanh toán: L/C»), not part of the name.
  std::string_view place = m->str(l, 1);
  std::string_view phrase = m->str(l);
  if (const std::size_t nl = place.find('\n'); nl != std::string_view::npos) {
    place = place.substr(0, nl);
    phrase = phrase.substr(0, static_cast<std::size_t>(place.data() - phrase.data()) + nl);
  }
  std::string_view raw = textservices::trim(place);
  item->origin = capitalize(raw);
  for (const auto& row : VI_ORIGINS) {
    if (contains_word(raw, row.from)) {
      item->origin = std::string(row.to);
      break;
    }
  }
  std::size_t p = l.find(phrase, first);
  t->cut(p, p + phrase.size());
  return true;
}

// Which bytes begin some key of `keys`.
template <std::size_t N>
constexpr std::array<bool, 256> first_bytes(const std::string_view (&keys)[N]) {
  std::array<bool, 256> out{};
  for (std::string_view k : keys) out[static_cast<unsigned char>(k[0])] = true;
  return out;
}

constexpr std::array<bool, 256> VI_ORIGIN_FIRST = [] {
  std::array<bool, 256> out{};
  for (const auto& row : VI_ORIGINS) out[static_cast<unsigned char>(row.from[0])] = true;
  return out;
}();
constexpr std::array<bool, 256> EN_ORIGIN_FIRST = first_bytes(EN_ORIGINS);

// Whether `key` stands in `l` at `pos`.
bool key_at(std::string_view l, std::size_t pos, std::string_view key) {
  return l.size() - pos >= key.size() && l[pos] == key[0] && l.compare(pos, key.size(), key) == 0;
}

std::string concat(std::string_view a, std::string_view b, std::string_view c) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size());
  out.append(a).append(b).append(c);
  return out;
}

// A Vietnamese country name opening a parenthesis: «(đức, …)» or «(đức)».
// Rows are tried in table order, «(key,» before «(key)», each at its first
// occurrence; one pass over the parentheses finds all those occurrences.
bool take_vi_paren_origin(Lowered* t, NormalizedItem* item) {
  const std::string& l = t->l();
  constexpr std::size_t rows = std::size(VI_ORIGINS);
  std::array<std::size_t, rows> with_comma, closed;
  with_comma.fill(internal::npos);
  closed.fill(internal::npos);
  bool any = false;
  for (std::size_t p = l.find('('); p != std::string::npos; p = l.find('(', p + 1)) {
    const std::size_t k = p + 1;
    if (k >= l.size() || !VI_ORIGIN_FIRST[static_cast<unsigned char>(l[k])]) continue;
    for (std::size_t r = 0; r < rows; ++r) {
      std::string_view key = VI_ORIGINS[r].from;
      if (!key_at(l, k, key) || k + key.size() >= l.size()) continue;
      const char after = l[k + key.size()];
      if (after == ',' && with_comma[r] == internal::npos) with_comma[r] = p;
      if (after == ')' && closed[r] == internal::npos) closed[r] = p;
      any = true;
    }
  }
  if (!any) return false;
  for (std::size_t r = 0; r < rows; ++r) {
    const auto& row = VI_ORIGINS[r];
    if (std::size_t p = with_comma[r]; p != internal::npos) {
      item->origin = std::string(row.to);
      const std::string& w = t->w();
      std::size_t from = t->source_begin(p);
      std::size_t after = t->source_end(p + row.from.size() + 2);
      std::size_t close = w.find(')', after);
      if (close == std::string::npos) {
        t->erase_source(from, after);
        return true;
      }
      std::string_view inner = textservices::trim(std::string_view(w).substr(after, close - after));
      std::string rest;
      if (!inner.empty() && inner != ",") {
        // The country leaves the parenthesis; the rest of it stays.
        while (!inner.empty() && inner.front() == ',') inner.remove_prefix(1);
        rest = concat("(", textservices::trim(inner), ")");
      }
      t->replace_source(from, close + 1, rest);
      return true;
    }
    if (std::size_t p = closed[r]; p != internal::npos) {
      item->origin = std::string(row.to);
      t->cut(p, p + row.from.size() + 2);
      return true;
    }
  }
  return false;
}

// An English country name after ", " or "(", ending a word. Only the first
// occurrence of each form is considered; one pass over the leads finds the
// first occurrence of every form.
bool take_en_origin(Lowered* t, NormalizedItem* item) {
  const std::string& l = t->l();
  constexpr std::size_t names = std::size(EN_ORIGINS);
  constexpr std::string_view LEADS[] = {", ", "("};
  std::array<std::array<std::size_t, 2>, names> first;
  for (auto& f : first) f.fill(internal::npos);
  std::size_t comma = internal::find_byte(l, ',', 0);
  std::size_t paren = internal::find_byte(l, '(', 0);
  while (comma != internal::npos || paren != internal::npos) {
    const std::size_t p = std::min(comma, paren);
    const std::size_t form = p == paren ? 1 : 0;
    if (form == 1) {
      paren = internal::find_byte(l, '(', p + 1);
    } else {
      comma = internal::find_byte(l, ',', p + 1);
      if (p + 1 >= l.size() || l[p + 1] != ' ') continue;
    }
    const std::size_t k = p + LEADS[form].size();
    if (k >= l.size() || !EN_ORIGIN_FIRST[static_cast<unsigned char>(l[k])]) continue;
    for (std::size_t c = 0; c < names; ++c) {
      if (first[c][form] == internal::npos && key_at(l, k, EN_ORIGINS[c])) first[c][form] = p;
    }
  }
  for (std::size_t c = 0; c < names; ++c) {
    std::string_view country = EN_ORIGINS[c];
    for (std::size_t form = 0; form < 2; ++form) {
      std::size_t p = first[c][form];
      const std::size_t form_size = LEADS[form].size() + country.size();
      if (p == internal::npos || letter_or_digit_at(l, p + form_size)) continue;
      item->origin = capitalize(country);
      const std::string& w = t->w();
      std::size_t from = t->source_begin(p);
      std::size_t to = t->source_end(p + form_size);
      if (form == 1) {
        // «(China)»: the closing parenthesis goes with the name; white space
        // before it stays, so «pipe(China )blue» keeps its two words apart.
        std::size_t q = skip_white_space(w, to);
        if (q < w.size() && w[q] == ')') t->erase_source(q, q + 1);
      }
      t->erase_source(from, to);
      return true;
    }
  }
  return false;
}

// Parentheses holding nothing but white space and commas, or a colon.
void remove_empty_parens(Lowered* t) {
  const std::string& w = t->w();
  std::size_t open = w.find('(');
  if (open == std::string::npos || w.find(')', open) == std::string::npos) return;
  std::vector<textservices::Span> spans;
  RE_EMPTY_PAREN->for_each(w, [&](const Match& m) { spans.push_back(m.whole()); });
  if (!spans.empty()) t->remove_source_spans(spans);
}

// The characters that the part of a dimension before its unit is made of,
// as the pattern sees them; beyond ASCII a character counts as white space
// or a digit when it may be one.
enum class Piece { Space, Digit, Separator, Comma, Times, Other };

// The kind of the character that ends at `pos` (> 0), and where it begins.
Piece piece_before(std::string_view text, std::size_t pos, std::size_t* start) {
  const auto c = static_cast<unsigned char>(text[pos - 1]);
  *start = pos - 1;
  if (c < 0x80) {
    if (c >= '0' && c <= '9') return Piece::Digit;
    if (c == '.') return Piece::Separator;
    if (c == ',') return Piece::Comma;
    if (c == 'x' || c == 'X') return Piece::Times;
    return is_ascii_space(c) ? Piece::Space : Piece::Other;
  }
  *start = internal::char_start_before(text, pos);
  const char32_t ch = textservices::decode_at(text, *start, nullptr);
  if (ch == U'\u00D7') return Piece::Times;
  if (textservices::is_white_space(ch)) return Piece::Space;
  return internal::may_be_digit(ch) ? Piece::Digit : Piece::Other;
}

// A run of white space that a walk back has crossed: [begin, end). While
// the text before `end` stays as it was, a later walk that reaches `end`
// takes the run in one step, so that a run which grows at its end (each cut
// leaving one more blank behind) is not walked again and again.
struct WhiteRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::size_t back_over_white(std::string_view text, std::size_t pos, WhiteRun* memo) {
  std::size_t q = pos;
  while (q > 0) {
    if (memo != nullptr && q == memo->end && memo->begin < memo->end) {
      q = memo->begin;
      break;
    }
    std::size_t start = 0;
    if (piece_before(text, q, &start) != Piece::Space) break;
    q = start;
  }
  if (memo != nullptr && q < pos) *memo = WhiteRun{q, pos};
  return q;
}

// The start of the digits and separators of a number that ends at `pos`:
// read from the right, a run of digits (possibly none after a last
// separator), then separators each with a run of digits before it, where
// every run but the leftmost has exactly three digits («1,000,000», «1.5»,
// «12,500.», «7,»). Any number of the pattern ends so; the walk takes no
// more than such a number can hold.
std::size_t back_over_number(std::string_view text, std::size_t pos) {
  std::size_t start = 0;
  std::size_t q = pos;
  const auto digits_back = [&](std::size_t from, std::size_t* count) {
    std::size_t r = from;
    *count = 0;
    while (r > 0 && piece_before(text, r, &start) == Piece::Digit) {
      r = start;
      ++*count;
    }
    return r;
  };
  std::size_t count = 0;
  q = digits_back(q, &count);
  bool first = true;
  while (q > 0) {
    const Piece sep = piece_before(text, q, &start);
    if (sep != Piece::Separator && sep != Piece::Comma) break;
    const std::size_t sep_at = start;
    std::size_t run = 0;
    const std::size_t r = digits_back(sep_at, &run);
    if (run == 0) break;
    // The run to the right of this separator is an inner group unless it
    // is the first one read (any length there); inner groups hold three.
    if (!first && count != 3) break;
    q = r;
    count = run;
    first = false;
  }
  return q;
}

// How far back from `pos` a match of RE_INLINE_SPEC_AT's pattern, or a copy
// of one, can begin when the text `before` has just been joined to the text
// `after` at `pos` (the end of `before`). A match that begins before `pos`
// and was none before the join covers `pos`; its part before `pos` is the
// start of a match: ",?\s*", a number, more numbers each after "x", "X" or
// "×" between white space, white space, then at most the first six
// characters of its unit. So the walk goes back over up to seven characters
// for the unit (and the character a site looks at after it), and from each
// of those ends over that structure only, not over every digit and blank:
// a run of numbers and blanks without "x" between them («7 7 7 … 7») holds
// no match that reaches `pos` but through its last number. White space
// alone before `pos` matters only when `after` goes on with white space and
// a digit, since ",?" can stand only before all of it.
std::size_t join_reach(std::string_view before, std::string_view after, WhiteRun* memo) {
  // Whether a digit ends at `q`.
  const auto digit_before = [&](std::size_t q) {
    std::size_t start = 0;
    return q > 0 && piece_before(before, q, &start) == Piece::Digit;
  };
  // The start of ",?\s*" + numbers joined by links, ending at `end`, and
  // whether it holds a number.
  // What `after` begins with past ASCII blanks (0 at its end): a match that
  // reaches the join across blanks goes on there with a link or a unit
  // after a number, or with a number after a link.
  std::size_t k = 0;
  while (k < after.size() && is_ascii_space(static_cast<unsigned char>(after[k]))) ++k;
  const auto next = k < after.size() ? static_cast<unsigned char>(after[k]) : 0u;
  const bool next_may_go_on = next >= 0x80 || std::isalpha(next);
  const bool next_may_be_number = next >= 0x80 || (next >= '0' && next <= '9');
  const auto walk = [&](std::size_t end, WhiteRun* white, bool* digits) {
    std::size_t start = 0;
    std::size_t q = back_over_white(before, end, white);
    // Blanks right before the join: what stands before them reaches past
    // the join only if `after` goes on as the pattern needs. A run of
    // numbers that each cut leaves behind («7», blanks, the join, «, 7 x
    // 7 m») is then not walked again.
    const bool blanks_at_join = end == before.size() && q < end;
    // A link waiting for its number: «7 x», then the join.
    if (q > 0 && piece_before(before, q, &start) == Piece::Times) {
      if (blanks_at_join && !next_may_be_number) return q;
      const std::size_t lead = back_over_white(before, start, nullptr);
      if (digit_before(lead)) q = lead;
    } else if (blanks_at_join && !next_may_go_on) {
      // Only ",?\s*" can stand before the join: with its comma, if any.
      return q > 0 && piece_before(before, q, &start) == Piece::Comma ? start : q;
    }
    while (q > 0) {
      const Piece p = piece_before(before, q, &start);
      const bool number_ends = p == Piece::Digit || ((p == Piece::Separator || p == Piece::Comma) &&
                                                     digit_before(start));
      if (!number_ends) break;
      q = back_over_white(before, back_over_number(before, q), nullptr);
      *digits = true;
      if (q == 0 || piece_before(before, q, &start) != Piece::Times) break;
      const std::size_t lead = back_over_white(before, start, nullptr);
      if (!digit_before(lead)) break;
      q = lead;
    }
    if (q > 0 && piece_before(before, q, &start) == Piece::Comma) q = start;
    return q;
  };

  const std::size_t pos = before.size();
  std::size_t reach = pos;
  std::size_t end = pos;
  for (int i = 0; i < 8; ++i) {
    bool digits = false;
    const std::size_t q = walk(end, i == 0 ? memo : nullptr, &digits);
    if (digits) {
      reach = std::min(reach, q);
    } else if (i == 0) {
      // Only ",?\s*" before the join: a match needs white space and then a
      // digit after it.
      if (next_may_be_number) reach = std::min(reach, q);
    }
    // The characters between a later end and `pos` stand for a unit's
    // first letters and the word character a site looks at after it: past
    // any other character no more ends are tried.
    if (end == 0) break;
    std::size_t start = 0;
    const Piece p = piece_before(before, end, &start);
    const auto c = static_cast<unsigned char>(before[start]);
    if (p == Piece::Space || (c < 0x80 && !(std::isalnum(c) || c == '_'))) {
      break;
    }
    end = start;
  }
  return reach;
}

// A site: a digit whose run (as internal::DigitLed skips it) is followed by
// a unit that must end a word, and then by a word character. Only at a site
// can a copy of a match text stand without being a match itself: such a
// copy fails the pattern only through the boundary after its unit.
// A copy stands before the match it copies (two occurrences of one match
// text cannot overlap), so a run whose unit would begin at or after
// `unit_limit`, the match's start, holds no copy of it: such a run (the
// match's own digits and blanks, however long) is no site.
bool is_site(std::string_view text, std::size_t digit, std::size_t unit_limit) {
  if (static_cast<unsigned char>(text[digit]) >= 0x80) return true;
  std::size_t end = internal::digit_run_end(text, digit, true);
  if (end >= text.size() || end >= unit_limit) return false;
  if (static_cast<unsigned char>(text[end]) >= 0x80) return true;
  for (std::string_view u : SPEC_BOUNDED_UNITS) {
    std::size_t e = internal::caseless_word_end(text, end, u);
    if (e != internal::npos && internal::may_be_word_at(text, e)) return true;
  }
  return false;
}

// The first site in `text` at or after `from` and before `to` whose unit
// begins before `unit_limit`, or npos.
std::size_t first_site(std::string_view text, std::size_t from, std::size_t to,
                       std::size_t unit_limit) {
  to = std::min(to, text.size());
  std::size_t run_end = 0;
  internal::ByteScan<internal::DigitsOrNonAscii> scan(text, from);
  for (std::size_t i = scan.next(); i < to; i = scan.next()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && ((c & 0xC0) == 0x80 ||
                      !internal::may_be_digit(textservices::decode_at(text, i, nullptr)))) {
      continue;
    }
    // Digits of one run share its verdict.
    if (i < run_end && c < 0x80) continue;
    if (is_site(text, i, unit_limit)) return i;
    run_end = internal::digit_run_end(text, i, true);
  }
  return internal::npos;
}

// Takes out every inline dimension or rating, leftmost first, while W and L
// are cut at the same offsets, from `restart` on (no match begins before
// it). Each pass cuts the match text where it first occurs and searches
// again only from where the joined text can hold a new match (join_reach):
// the text after the cut is unchanged, and no match began before the one
// just taken. A copy of the match text before the match can only stand at
// a site; when such a copy is cut instead, the match itself is still the
// next one unless the joined text holds one before it.
std::string take_dims_direct(std::string w, std::string l, std::size_t restart,
                             NormalizedItem* item) {
  struct Found {
    std::size_t begin, end;  // in L
    std::string phrase, dim;
  };
  internal::GapText lt(std::move(l));
  internal::GapText wt(std::move(w));
  std::size_t clean = 0;         // no site in L before it
  WhiteRun white;                // the last run of white space before a join
  std::optional<Found> pending;  // the next match, unless one begins before `pending_limit`
  std::size_t pending_limit = 0;
  for (;;) {
    lt.move_point(restart);
    std::string_view rest = lt.after();
    std::optional<Found> next;
    const std::size_t limit = pending ? pending_limit - restart : internal::npos;
    if (auto m = internal::find_digit_led(INLINE_SPEC, rest, 0, limit)) {
      next = Found{restart + m->whole().begin, restart + m->whole().end, std::string(m->str(rest)),
                   std::string(textservices::trim(m->str(rest, 1)))};
    } else {
      next = std::exchange(pending, std::nullopt);
    }
    pending.reset();
    if (!next) break;
    item->dims.push_back(next->dim);  // kept: the match may come again
    const std::size_t len = next->end - next->begin;
    std::size_t p = next->begin;
    // Every unit ends a word, so a copy of the match text before the match
    // can stand only at a site.
    lt.move_point(clean);
    const std::size_t site = first_site(lt.after(), 0, next->end - clean, next->begin - clean);
    if (site == internal::npos) {
      clean = next->end;
    } else {
      clean += site;
      // The copy's first digit lies in the site's run, within `len` of its start.
      const std::size_t lo = clean > len ? clean - len : 0;
      lt.move_point(lo);
      p = lo + lt.after().find(next->phrase);
    }
    lt.erase(p, len);
    wt.erase(p, len);
    if (p < white.end) white = WhiteRun{};
    restart = join_reach(lt.before(), lt.after(), &white);
    clean = std::min(clean, restart);
    if (p + len <= next->begin) {
      next->begin -= len;
      next->end -= len;
      pending = std::move(next);
      pending_limit = p;
    }
  }
  return std::move(wt).take();
}

// Takes out every inline dimension or rating; returns what is left of W.
// While L and W differ in offsets, L is made afresh after each cut and the
// search goes on from where the joined text can hold a new match.
std::string take_dims(Lowered* t, NormalizedItem* item) {
  // Of the characters whose lower case has another length (İ, Ω, ẞ, the
  // Kelvin sign …), only the Kelvin sign's «k» can be part of a dimension:
  // the others lower-case to letters and marks that no unit holds. Without
  // a Kelvin sign each of them stands as "_" in L, as many as its bytes in
  // W: a word character like its lower case, in no unit, so every match
  // and boundary is the same, and L keeps W's offsets for the one-pass cut.
  if (!t->direct() && t->w().find("\xE2\x84\xAA") == std::string::npos) {
    std::string l = t->l_with_w_lengths();
    return take_dims_direct(t->take_w(), std::move(l), 0, item);
  }
  std::size_t restart = 0;
  while (!t->direct()) {
    const std::string& l = t->l();
    auto m = internal::find_digit_led(INLINE_SPEC, l, restart);
    if (!m) return t->take_w();
    item->dims.emplace_back(textservices::trim(m->str(l, 1)));
    const std::string phrase(m->str(l));
    const std::size_t p = l.find(phrase);
    // The text after the cut will join L where the first cut character's
    // lower case began; L before that stays as it was.
    const std::size_t joined = t->lower_start(p);
    t->cut(p, p + phrase.size());
    const std::string_view joined_l = t->l();
    restart = join_reach(joined_l.substr(0, joined), joined_l.substr(joined), nullptr);
  }
  std::string l = t->take_l();
  return take_dims_direct(t->take_w(), std::move(l), restart, item);
}

// `w` with every match of RE_MARKDOWN_BOLD replaced by its group 1.
std::string unbold(std::string_view w) {
  std::string out;
  out.reserve(w.size());
  std::size_t copied = 0;
  static const textservices::Regex& bold = RE_MARKDOWN_BOLD.get();
  bold.for_each(w, [&](const Match& m) {
    out.append(w.substr(copied, m.whole().begin - copied)).append(m.str(w, 1));
    copied = m.whole().end;
  });
  out.append(w.substr(copied));
  return out;
}

// What steps need at least before their patterns can match: «spec» (whose
// "s" may also be U+017F LONG S), «qty», and a price marker («target»,
// «giá», "@"). Their second letters have no other form under (?i).
struct Triggers {
  bool spec = false;
  bool qty = false;
  bool price = false;
};

Triggers find_triggers(std::string_view w) {
  Triggers t;
  const std::size_t n = w.size();
  internal::ByteScan<internal::TriggerFirsts> scan(w, 0);
  for (std::size_t i = scan.next(); i != internal::npos; i = scan.next()) {
    const auto c = static_cast<unsigned char>(w[i]);
    const unsigned next = i + 1 < n ? (static_cast<unsigned char>(w[i + 1]) | 0x20u) : 0u;
    if (c == '@') {
      t.price = true;
    } else if (c == 0xC5) {
      t.spec |= next == (0xBF | 0x20) && i + 2 < n &&
                (static_cast<unsigned char>(w[i + 2]) | 0x20) == 'p';  // «ſp»
    } else if ((c | 0x20) == 's') {
      t.spec |= next == 'p';
    } else if ((c | 0x20) == 'q') {
      t.qty |= next == 't';
    } else {
      t.price |= next == ((c | 0x20) == 't' ? 'a' : 'i');
    }
  }
  return t;
}

// Whether the comma at `i` groups thousands inside a number: a digit before
// it, exactly three digits after it («1,000,000 pairs», «5,000 bottles»).
bool groups_thousands(std::string_view w, std::size_t i) {
  const auto digit = [&](std::size_t k) { return k < w.size() && w[k] >= '0' && w[k] <= '9'; };
  return i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4);
}

// The comma-separated pieces of `w`, trimmed, the empty ones dropped,
// joined by single spaces; then without trailing colons. A comma that groups
// thousands stays in its number, which the query pipeline then reads whole.
std::string describe(std::string_view w) {
  std::string out;
  out.reserve(w.size());
  std::size_t begin = 0;
  for (std::size_t from = 0;;) {
    std::size_t comma = internal::find_byte(w, ',', from);
    if (comma != std::string_view::npos && groups_thousands(w, comma)) {
      from = comma + 1;
      continue;
    }
    std::size_t end = comma == std::string_view::npos ? w.size() : comma;
    std::string_view piece = textservices::trim(w.substr(begin, end - begin));
    if (!piece.empty()) {
      if (!out.empty()) out += ' ';
      out += piece;
    }
    if (comma == std::string_view::npos) break;
    begin = from = comma + 1;
  }
  // The first piece begins with no white space, so only the end is trimmed.
  out.resize(remove_trailing(out, ':').size());
  out.resize(internal::back_over_spaces(out, out.size(), 0));
  return out;
}

// A whole quantity as an integer, any other with two decimals (ties to
// even).
std::string render_quantity(double q) {
  if (q - std::trunc(q) == 0) return textservices::format_count(q);
  return textservices::format_fixed(q, 2);
}

}  // namespace

std::string capitalize(std::string_view text) {
  if (text.empty()) return std::string();
  std::size_t n = 0;
  char32_t first = textservices::decode_at(text, 0, &n);
  return textservices::upper_char(first) + std::string(text.substr(n));
}

NormalizedItem normalize(std::string_view item_text) {
  NormalizedItem item;
  std::string w(textservices::trim(item_text));
  // Each pattern runs only when the text holds what every match needs.
  if (std::size_t star = w.find('*');
      star != std::string::npos && w.find('*', star + 1) != std::string::npos) {
    w = unbold(w);
  }
  w.resize(remove_trailing(w, '.').size());
  if (internal::caseless_word_end(w, skip_white_space(w, 0), "product") != internal::npos) {
    w = RE_PRODUCT_MARKER->replace(w, "", 1);
  }
  Triggers triggers = find_triggers(w);
  if (triggers.spec) {
    w = RE_SPEC_MARKER->replace(w, ", ");
    triggers = find_triggers(w);
  }
  if (triggers.qty) {
    w = RE_QTY_NA->replace(w, "");
    triggers = find_triggers(w);
  }

  if (triggers.price) take_price(&w, &item);
  Lowered t(std::move(w));
  take_quantity(&t, &item);
  t.settle();
  if (!take_vi_origin(&t, &item) && !take_vi_paren_origin(&t, &item)) take_en_origin(&t, &item);
  remove_empty_parens(&t);
  w = take_dims(&t, &item);

  std::string description = describe(w);
  if (!item.qty) {
    item.text = std::move(description);
  } else {
    const std::string rendered = render_quantity(*item.qty);
    item.text.reserve(rendered.size() + (item.uom ? item.uom->size() + 1 : 0) + 1 +
                      description.size());
    item.text.append(rendered).append(" ");
    if (item.uom) item.text.append(*item.uom).append(" ");
    item.text.append(description);
  }
  return item;
}

}  // namespace tenderkit
