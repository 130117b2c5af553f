#include "tenderkit/src/internal/price.h"

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::DotGroups;
using textservices::LazyRegex;
using textservices::Match;

#define PRICE_PATTERN                                                                 \
  R"((?i)[,(]?\s*(?:)" BIDSIFT_PRICE_MARKERS R"()()" BIDSIFT_NUMBER_PATTERN R"()\s*)" \
  R"((USD|EUR|GBP|CNY|JPY|VND|SGD)?\s*(?:/[^\s,).]+)?\s*[.)]?)"
// Group 1 the amount, group 2 the currency code. The anchored form is tried
// only where a match can begin (see find_price).
constinit LazyRegex RE_PRICE{PRICE_PATTERN};
constinit LazyRegex RE_PRICE_AT{BIDSIFT_AT_OFFSET(PRICE_PATTERN)};

// Whether a price marker stands at `pos`: «target» or «giá» in any letter
// case, or "@".
bool price_marker_at(std::string_view w, std::size_t pos) {
  const auto c = static_cast<unsigned char>(w[pos]);
  if (c == '@') return true;
  if ((c | 0x20) == 't') return caseless_word_end(w, pos, "target") != npos;
  const std::size_t e = caseless_word_end(w, pos, "gi");
  if (e == npos) return false;
  std::string_view a = w.substr(e, 2);
  return a == "\xC3\xA1" || a == "\xC3\x81";  // «á» or «Á»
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

}  // namespace

// Every match is an optional "," or "(", white space, then a marker. From
// any of the offsets that reach one marker that way the pattern goes on
// alike, so only the earliest of them is tried.
std::optional<Match> find_price(std::string_view w) {
  static const textservices::Regex& price = RE_PRICE_AT.get();
  ByteScan<PriceMarkerPairs> scan(w, 0);
  for (std::size_t m = scan.next(); m != npos; m = scan.next()) {
    if (!price_marker_at(w, m)) continue;
    std::size_t start = back_over_spaces(w, m, 0);
    if (start > 0 && (w[start - 1] == ',' || w[start - 1] == '(')) --start;
    std::optional<Match> found = price.find(w, start);
    if (found && found->whole().begin == start) return found;
  }
  return std::nullopt;
}

std::optional<Match> find_price_plain(std::string_view w) { return RE_PRICE->find(w); }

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
  w->erase(p, back_over_spaces(phrase, phrase.size(), 0));
}

}  // namespace tenderkit::internal
