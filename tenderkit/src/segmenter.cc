#include "tenderkit/src/segmenter.h"
#include "tenderkit/src/segmenter_testing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "phrasekit/src/ontology.h"
#include "tenderkit/src/document_lines.h"
#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/digit_match.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/keywords.h"
#include "tenderkit/src/internal/pattern_at.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/ascii.h"
#include "textservices/digits.h"
#include "textservices/unicode.h"

namespace tenderkit {
namespace {

using internal::npos;
using textservices::LazyRegex;
using textservices::Match;

// Each pattern below marked _AT (anchored with BIDSIFT_AT_OFFSET) is tried
// only where the scans show that it can match.

// The item markers of keywords.h at line start.
constinit LazyRegex RE_NUMBERED_AT{
    BIDSIFT_AT_OFFSET(R"((?m)^\s*\d+[)" BIDSIFT_NUMBER_ENDS R"(]\s+)")};
constinit LazyRegex RE_BULLET_AT{BIDSIFT_AT_OFFSET(R"((?m)^\s*[)" BIDSIFT_BULLETS R"(]\s+)")};
// The extended reading's labelled item markers: a label, a number, then
// ".", ":", ")" or a dash, and white space.
constinit LazyRegex RE_LABELLED_AT{BIDSIFT_AT_OFFSET(R"((?mi)^\s*(?:)" BIDSIFT_ITEM_LABELS
                                                     R"()\s*(?:no\.?\s*|#\s*)?\d+\s*[.:)\-–]\s+)")};
// The words that begin a footer line and the unit words of a product
// line, as the patterns' alternatives; the scans that decide where those
// patterns are tried read their first words from the same text.
#define FOOTER_ALTERNATIVES                                          \
  BIDSIFT_TERMS_HEADINGS R"(|incoterms?|delivery\s+(?:time|terms?))" \
                         R"(|shipping\s+(?:time|terms?)|port\s+of\s+(?:loading|discharge))"
#define PRODUCT_UNIT_ALTERNATIVES                                                       \
  R"(pcs|pieces?|sets?|kg|tons?|rolls?|sheets?|drums?|pallets?|cartons?|reels?|boxes?)" \
  R"(|meters?|litres?|liters?|fcl)"
// Applied to one trimmed line at a time, so "^" is the start of the line.
constinit LazyRegex RE_FOOTER_LINE{R"((?i)^\s*(?:)" FOOTER_ALTERNATIVES R"())"};
constinit LazyRegex RE_PRODUCT_LINE_AT{
    BIDSIFT_AT_OFFSET(R"((?i)^\s*\d|\b(?:)" PRODUCT_UNIT_ALTERNATIVES R"()\b)")};

constexpr auto FOOTER_STARTS =
    internal::prefixes_after_digits<internal::count_alternatives(FOOTER_ALTERNATIVES)>(
        FOOTER_ALTERNATIVES);
constexpr auto PRODUCT_UNITS =
    internal::prefixes_after_digits<internal::count_alternatives(PRODUCT_UNIT_ALTERNATIVES)>(
        PRODUCT_UNIT_ALTERNATIVES);
constexpr internal::WordList FOOTER_LIST{FOOTER_STARTS};
constexpr internal::WordList PRODUCT_LIST{PRODUCT_UNITS};

using internal::match_starting_at;
using internal::white_space_may_start_at;
using textservices::is_ascii_space;

// Whether `c` ends an item number («1.», «2)»).
constexpr bool is_number_end(char c) {
  return c != '\0' && std::string_view(BIDSIFT_NUMBER_ENDS).find(c) != std::string_view::npos;
}
static_assert(std::ranges::all_of(std::string_view(BIDSIFT_NUMBER_ENDS),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }));

// The bullets, one text each.
constexpr std::size_t count_characters(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
constexpr auto BULLETS = [] {
  constexpr std::string_view all = BIDSIFT_BULLETS;
  std::array<std::string_view, count_characters(all)> out{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < all.size(); ++k) {
    std::size_t length = 1;
    while (i + length < all.size() &&
           (static_cast<unsigned char>(all[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    out[k] = all.substr(i, length);
    i += length;
  }
  return out;
}();

// The first bytes of the item labels, in either letter case.
constexpr internal::ByteSet ITEM_LABEL_FIRST_BYTES =
    internal::caseless_first_bytes(BIDSIFT_PREFIXES(BIDSIFT_ITEM_LABELS));

// Where RE_DETECT may begin: a number end or a bullet, or the first two
// letters of a keyword in any letter case.
constexpr auto DETECT_WORDS = BIDSIFT_PREFIXES(BIDSIFT_DETECT_TARGET "|" BIDSIFT_TERMS_HEADINGS);
constexpr internal::PairSet MARKER_PAIRS =
    internal::character_pairs(BIDSIFT_NUMBER_ENDS BIDSIFT_BULLETS);
using DetectMarkerPairs = internal::StartPairs<MARKER_PAIRS>;
using DetectPairs = internal::StartPairs<internal::word_start_pairs(DETECT_WORDS, MARKER_PAIRS)>;

// Whether a number marker «\d+[.)]\s» may stand at `pos`.
bool number_marker_may_start(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  if (static_cast<unsigned char>(text[pos]) >= 0x80) {
    return textservices::is_pattern_digit(textservices::decode_at(text, pos, nullptr));
  }
  std::size_t end = pos;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == pos) return false;
  if (end == text.size()) return false;
  if (static_cast<unsigned char>(text[end]) >= 0x80) return true;  // a digit beyond ASCII
  return is_number_end(text[end]) && white_space_may_start_at(text, end + 1);
}

// Whether a labelled marker may stand at `pos`: the first letters of the
// labels, in either case.
bool labelled_marker_may_start(std::string_view text, std::size_t pos) {
  return pos < text.size() && ITEM_LABEL_FIRST_BYTES[static_cast<unsigned char>(text[pos])];
}

// The length of the bullet at `pos`, or 0.
std::size_t bullet_length(std::string_view text, std::size_t pos) {
  const std::string_view rest = text.substr(std::min(pos, text.size()));
  for (std::string_view bullet : BULLETS) {
    if (rest.starts_with(bullet)) return bullet.size();
  }
  return 0;
}

// Whether a bullet followed by white space may stand at `pos`.
bool bullet_may_start(std::string_view text, std::size_t pos) {
  const std::size_t n = bullet_length(text, pos);
  return n > 0 && white_space_may_start_at(text, pos + n);
}

std::size_t next_line_start(std::string_view text, std::size_t pos) {
  std::size_t lf = text.find('\n', pos);
  return lf == std::string_view::npos ? npos : lf + 1;
}

// A marker pattern at line start `line` by hand: white space, a number
// followed by "." or ")" (or a bullet), white space. Unsure only where a
// digit beyond ASCII may stand.
internal::Verdict marker_by_hand(Marker kind, std::string_view text, std::size_t line,
                                 internal::Hit* m) {
  using internal::Verdict;
  if (kind == Marker::kLabelled) return Verdict::kUnsure;
  std::size_t pos = internal::skip_white_space(text, line);
  if (kind == Marker::kNumbered) {
    const std::size_t d = internal::ascii_digits_end(text, pos);
    if (d == npos) return Verdict::kUnsure;
    if (d == pos || d >= text.size() || !is_number_end(text[d])) {
      return Verdict::kNoMatch;
    }
    pos = d + 1;
  } else {
    const std::size_t length = bullet_length(text, pos);
    if (length == 0) return Verdict::kNoMatch;
    pos += length;
  }
  const std::size_t end = internal::skip_white_space(text, pos);
  if (end == pos) return Verdict::kNoMatch;
  *m = internal::Hit({line, end});
  return Verdict::kMatch;
}

struct MarkerPattern {
  Marker kind;
  const LazyRegex* at;
  bool (*may_start)(std::string_view, std::size_t);
};
constexpr MarkerPattern NUMBERED{Marker::kNumbered, &RE_NUMBERED_AT, number_marker_may_start};
constexpr MarkerPattern BULLET{Marker::kBullet, &RE_BULLET_AT, bullet_may_start};
constexpr MarkerPattern LABELLED{Marker::kLabelled, &RE_LABELLED_AT, labelled_marker_may_start};

const MarkerPattern& marker_pattern(Marker kind) {
  switch (kind) {
    case Marker::kNumbered:
      return NUMBERED;
    case Marker::kBullet:
      return BULLET;
    case Marker::kLabelled:
      break;
  }
  return LABELLED;
}

// The marker at line start `line`: by hand, or by the anchored pattern
// where a digit beyond ASCII leaves the hand matcher unsure.
std::optional<internal::Hit> marker_hit(Marker kind, std::string_view text, std::size_t line) {
  internal::Hit m;
  const internal::Verdict verdict = marker_by_hand(kind, text, line, &m);
  if (verdict == internal::Verdict::kMatch) return m;
  if (verdict == internal::Verdict::kNoMatch) return std::nullopt;
  if (const std::optional<Match> found = match_starting_at(*marker_pattern(kind).at, text, line)) {
    return internal::Hit(*found);
  }
  return std::nullopt;
}

// The leftmost match at or after `from` of a marker pattern
// "(?m)^\s*<marker>\s+", tried only at line starts after whose white space
// `may_start` sees a marker. Line starts inside one stretch of white space
// (blank lines) reach the same character, so they share one verdict, and
// a stretch of a million blank lines is crossed once.
std::optional<internal::Hit> find_marker(const MarkerPattern& marker, std::string_view text,
                                         std::size_t from) {
  std::size_t line = from == 0 || text[from - 1] == '\n' ? from : next_line_start(text, from);
  while (line != npos) {
    const std::size_t first = internal::skip_white_space(text, line);
    if (marker.may_start(text, first)) {
      if (auto m = marker_hit(marker.kind, text, line)) return m;
    }
    line = next_line_start(text, first);
  }
  return std::nullopt;
}

bool is_footer_line(std::string_view line);

// Where the closing lines begin in the last item, which runs from `begin`
// to the end of `document`: at the first line after the item's first one
// that starts unindented with a trade-term keyword or a label. The end of
// the document when there is none.
std::size_t closing_start(std::string_view document, std::size_t begin) {
  for (std::size_t line = next_line_start(document, begin); line != npos;
       line = next_line_start(document, line)) {
    if (line >= document.size() || internal::skip_white_space(document, line) != line) continue;
    std::size_t end = document.find('\n', line);
    if (end == std::string_view::npos) end = document.size();
    const std::string_view text = internal::trim_spaces(document.substr(line, end - line));
    if (is_footer_line(text) || read_label(text).label != LineLabel::kNone) return line;
  }
  return document.size();
}

// Cuts at every match of the marker pattern (left to right, without
// overlap): an item runs from the end of one marker to the start of the
// next, the last one to the end of the document. The text before the first
// marker and the markers themselves are dropped. `first` is the first
// marker. Each marker is found only when the item before it ends, so no
// list of markers is held. A marker holds a number or a bullet, so none is
// empty and the next search starts where one ends.
void cut_at_markers(const MarkerPattern& marker, std::string_view document, internal::Hit first,
                    const ItemTake& take, bool cut_closing = false) {
  std::optional<internal::Hit> m = first;
  while (m) {
    const std::size_t pos = m->whole().end;
    std::optional<internal::Hit> next;
    if (pos <= document.size()) next = find_marker(marker, document, pos);
    const std::size_t begin = m->whole().end;
    std::size_t end = next ? next->whole().begin : document.size();
    if (!next && cut_closing) end = closing_start(document, begin);
    const std::string_view item = internal::trim_spaces(document.substr(begin, end - begin));
    if (!item.empty()) take(item);
    m = next;
  }
}

// Whether a trimmed line is a footer line. Every match begins, after the
// white space, with one of the footer words.
bool is_footer_line(std::string_view line) {
  if (!internal::some_word_at(line, internal::skip_white_space(line, 0), FOOTER_LIST)) return false;
  return RE_FOOTER_LINE->test(line);
}

// Whether a trimmed line is a product line: it begins with a digit, or a
// unit word stands in it as a whole word.
bool is_product_line(std::string_view line) {
  const std::size_t first = internal::skip_white_space(line, 0);
  if (first < line.size() && (static_cast<unsigned char>(line[first]) >= 0x80 ||
                              (line[first] >= '0' && line[first] <= '9'))) {
    if (match_starting_at(RE_PRODUCT_LINE_AT, line, 0)) return true;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0 && textservices::is_ascii_word_char(static_cast<unsigned char>(line[i - 1])))
      continue;
    if (!internal::some_word_at(line, i, PRODUCT_LIST)) continue;
    if (match_starting_at(RE_PRODUCT_LINE_AT, line, i)) return true;
  }
  return false;
}

// One item per trimmed line from the first product line on, until the first
// footer line; both switches stay on once thrown. Lines end at a line feed;
// a carriage return right before it is white space and goes with the trim.
// A lone one does not end a line here: `parse_rfq` has already turned it
// into a line feed (see `unescape`).
//
// A document with no product line at all («Need 500 chairs, target 12
// USD») is still a request: its lines before the first footer line are
// one item.
void cut_at_lines(std::string_view document, const ItemTake& take, bool extended,
                  bool* whole_request) {
  bool in_footer = false;
  bool items_started = false;
  std::size_t begin = 0;
  std::size_t body_end = document.size();  // where the first footer line starts
  while (begin < document.size() && !in_footer) {
    std::size_t end = document.find('\n', begin);
    if (end == std::string_view::npos) end = document.size();
    std::string_view line = document.substr(begin, end - begin);
    const std::size_t line_start = begin;
    begin = end + 1;
    line = internal::trim_spaces(line);
    if (line.empty()) continue;
    if (is_footer_line(line)) {
      in_footer = true;  // every later line is a footer line too
      body_end = line_start;
    } else if (extended && read_label(line).label != LineLabel::kNone) {
      continue;  // the document's value, no item
    } else if (items_started || is_product_line(line) || (extended && holds_quantity(line))) {
      items_started = true;
      take(line);
    }
  }
  if (items_started) return;
  const std::string_view request = internal::trim_spaces(document.substr(0, body_end));
  if (request.empty()) return;
  if (whole_request != nullptr) *whole_request = true;
  take(request);
}

// The first four bytes of `w` as they lie in memory. The keywords' first
// four letters have no caseless partner beyond ASCII (no "k" or "s"), so a
// keyword is compared four bytes at a time with the ASCII case bit set.
constexpr std::uint32_t word4(std::string_view w) {
  return std::bit_cast<std::uint32_t>(std::array<char, 4>{w[0], w[1], w[2], w[3]});
}
static_assert(std::ranges::all_of(DETECT_WORDS, [](std::string_view w) {
  return w.size() >= 4 && std::ranges::all_of(w.substr(0, 4), [](char c) {
           return c >= 'a' && c <= 'z' && c != 'k' && c != 's';
         });
}));

// Whether one of the keywords' first four letters stands at `i`, in any
// letter case.
bool detect_word_at(std::string_view text, std::size_t i) {
  if (text.size() - i < 4) return false;
  std::uint32_t w;
  std::memcpy(&w, text.data() + i, 4);
  w |= 0x20202020;
  return std::ranges::any_of(DETECT_WORDS, [w](std::string_view k) { return w == word4(k); });
}

// Whether RE_DETECT surely matches at the marker at `i` (DetectMarkerPairs):
// a number «\d+[.)]» of ASCII digits or a bullet,
// with ASCII white space after it and only white space back to a line
// start before it. False where the pattern may still match: the caller
// asks the pattern then.
bool detect_marker_sure(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t first = i;  // where the marker begins
  std::size_t after = 0;  // where the white space after it must stand
  if (is_number_end(static_cast<char>(c))) {
    while (first > 0 && text[first - 1] >= '0' && text[first - 1] <= '9') --first;
    if (first == i) return false;
    after = i + 1;
  } else {
    const std::size_t length = bullet_length(text, i);
    if (length == 0) return false;
    after = i + length;
  }
  if (after >= text.size() || !is_ascii_space(static_cast<unsigned char>(text[after]))) {
    return false;
  }
  // "^\s*": the white space before the marker reaches the text's start or
  // holds a line feed, after which a line starts.
  const std::size_t line = internal::back_over_spaces(text, first, 0);
  return line == 0 || text.substr(line, first - line).find('\n') != std::string_view::npos;
}

}  // namespace

bool detects_rfq(std::string_view text) {
  // Most queries hold none of the bytes: one tight pass tells.
  if (!internal::ByteScan<DetectPairs>::any(text)) return false;
  internal::ByteScan<DetectPairs> scan(text, 0);
  for (std::size_t i = scan.next(); i != npos; i = scan.next()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool marker = DetectMarkerPairs().has(c, next);
    if (marker && detect_marker_sure(text, i)) return true;
    if (marker || detect_word_at(text, i)) return RE_DETECT->test(text);
  }
  return false;
}

std::optional<Match> marker_at(Marker kind, std::string_view text, std::size_t line) {
  const std::optional<internal::Hit> m = marker_hit(kind, text, line);
  if (!m) return std::nullopt;
  return Match(m->whole(), {});
}

std::optional<Match> marker_pattern_at(Marker kind, std::string_view text, std::size_t line) {
  return match_starting_at(*marker_pattern(kind).at, text, line);
}

void segment(std::string_view document, const ItemTake& take) {
  segment(document, take, phrasekit::kSpecifiedReading);
}

void segment(std::string_view document, const ItemTake& take, phrasekit::ParseOptions options,
             bool* whole_request) {
  const bool extended = options.extended();
  if (auto m = find_marker(NUMBERED, document, 0)) {
    cut_at_markers(NUMBERED, document, *m, take, extended);
  } else if (auto l = extended ? find_marker(LABELLED, document, 0) : std::nullopt) {
    cut_at_markers(LABELLED, document, *l, take, extended);
  } else if (auto b = find_marker(BULLET, document, 0)) {
    cut_at_markers(BULLET, document, *b, take, extended);
  } else {
    cut_at_lines(document, take, extended, whole_request);
  }
}

bool holds_quantity(std::string_view line) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (std::ranges::none_of(line, digit)) return false;
  const std::string lower = textservices::to_lower(line);
  const std::string_view l = lower;
  const phrasekit::Ontology& o = phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
  std::size_t i = 0;
  while (i < l.size()) {
    if (!digit(l[i])) {
      ++i;
      continue;
    }
    // A number, its "." and "," groups included, then perhaps white space.
    while (i < l.size() &&
           (digit(l[i]) || ((l[i] == '.' || l[i] == ',') && i + 1 < l.size() && digit(l[i + 1])))) {
      ++i;
    }
    const std::size_t unit = internal::skip_white_space(l, i);
    if ((o.index.unit_map.longest(l.substr(unit)).found() & 1) != 0) return true;
  }
  return false;
}

bool detects_rfq(std::string_view text, phrasekit::ParseOptions options) {
  if (detects_rfq(text)) return true;
  if (!options.extended() || text.find('\n') == std::string_view::npos) return false;
  std::size_t lines = 0, quantities = 0, labelled = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = internal::trim_spaces(text.substr(begin, end - begin));
    if (!line.empty()) {
      ++lines;
      if (labelled_marker_may_start(line, 0) && match_starting_at(RE_LABELLED_AT, line, 0)) {
        return true;
      }
      if (read_label(line).label != LineLabel::kNone) {
        ++labelled;
      } else if (is_product_line(line) || holds_quantity(line)) {
        ++quantities;
      }
    }
    begin = end + 1;
  }
  return lines >= 2 && (quantities >= 2 || (quantities >= 1 && labelled >= 1));
}

std::vector<std::string> segment(std::string_view document) {
  std::vector<std::string> items;
  segment(document, [&](std::string_view item) { items.emplace_back(item); });
  return items;
}

bool is_trade_term_line(std::string_view line) { return is_footer_line(textservices::trim(line)); }

}  // namespace tenderkit
