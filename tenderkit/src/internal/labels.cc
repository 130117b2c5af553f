#include "tenderkit/src/internal/labels.h"
#include "tenderkit/src/internal/labels_testing.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/keywords.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::LazyRegex;
using textservices::Match;

// Text between runs of one to three asterisks: markdown bold and italics.
constinit LazyRegex RE_MARKDOWN_BOLD{R"(\*{1,3}([^*]+)\*{1,3})"};
constinit LazyRegex RE_PRODUCT_MARKER{R"((?i)^\s*product\s*:\s*)"};
constinit LazyRegex RE_SPEC_MARKER{R"((?i),?\s*)" BIDSIFT_SPEC_LABEL R"(\s*:\s*)"};
constinit LazyRegex RE_QTY_NA{R"((?i),?\s*)" BIDSIFT_QUANTITY_LABEL
                              R"(\s*:\s*(?:n/a|nil|tbd|na)(?:\s+\w+)?)"};
// «(», then white space and commas only, then «)»; or a parenthesised colon.
// The run is one possessive class: white space followed by white space and
// commas is the same language, and a "(" before a long run without its ")"
// then fails in one pass instead of trying every split of the run.
constinit LazyRegex RE_EMPTY_PAREN{R"(\([,\s]*+\)|\(\s*:\s*\))"};

std::string_view remove_trailing(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// The run of "*" at `pos`: its length.
std::size_t stars_at(std::string_view w, std::size_t pos) {
  std::size_t end = pos;
  while (end < w.size() && w[end] == '*') ++end;
  return end - pos;
}

// `w` with every match of RE_MARKDOWN_BOLD replaced by its group 1, by hand.
// From a run of stars a match takes all of them (a run of four or more: its
// last three), then every character up to the next star, then up to three
// stars; it needs one character other than a star, and a star after it.
std::string unbold(std::string_view w) {
  std::string out;
  out.reserve(w.size());
  std::size_t copied = 0;
  for (std::size_t s = w.find('*'); s != std::string_view::npos;) {
    std::size_t open = stars_at(w, s);
    if (open > 3) {
      s += open - 3;
      open = 3;
    }
    const std::size_t body = s + open;
    const std::size_t close = w.find('*', body);
    if (body >= w.size() || close == std::string_view::npos || close == body) break;
    out.append(w.substr(copied, s - copied)).append(w.substr(body, close - body));
    copied = close + std::min<std::size_t>(stars_at(w, close), 3);
    s = w.find('*', copied);
  }
  out.append(w.substr(copied));
  return out;
}

// The same by the pattern.
std::string unbold_by_pattern(std::string_view w) {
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

// What steps need at least before their patterns can match: a label
// («spec», whose "s" may also be U+017F LONG S, or «qty») with a ":" after
// it, and a price marker («target», «giá», "@"). The pair scan stops where
// the first two bytes of one may stand.
struct Triggers {
  bool spec = false;
  bool qty = false;
  bool price = false;
  std::size_t price_from = npos;  // where the first price marker may begin
};

// Whether label `word` stands at `pos` (any letter case) with a ":" after
// it and white space: what its pattern needs after the optional comma.
bool label_at(std::string_view w, std::size_t pos, std::string_view word) {
  const std::size_t e = caseless_word_end(w, pos, word);
  if (e == npos) return false;
  const std::size_t colon = skip_white_space(w, e);
  return colon < w.size() && w[colon] == ':';
}

Triggers find_triggers(std::string_view w) {
  using SpecPairs = StartPairs<word_start_pairs(std::array{std::string_view(BIDSIFT_SPEC_LABEL)})>;
  using QuantityPairs =
      StartPairs<word_start_pairs(std::array{std::string_view(BIDSIFT_QUANTITY_LABEL)})>;
  Triggers t;
  const std::size_t n = w.size();
  ByteScan<TriggerPairs> scan(w, 0);
  for (std::size_t i = scan.next(); i != npos; i = scan.next()) {
    const auto c = static_cast<unsigned char>(w[i]);
    const auto next = i + 1 < n ? static_cast<unsigned char>(w[i + 1]) : 0;
    if (PriceMarkerPairs().has(c, next)) {
      t.price = true;
      if (t.price_from == npos) t.price_from = i;
    } else if (SpecPairs().has(c, next)) {
      t.spec = t.spec || label_at(w, i, BIDSIFT_SPEC_LABEL);
    } else if (QuantityPairs().has(c, next)) {
      t.qty = t.qty || label_at(w, i, BIDSIFT_QUANTITY_LABEL);
    }
  }
  return t;
}

}  // namespace

Labelled strip_labels(std::string_view item_text, std::string storage) {
  std::string w = std::move(storage);
  w.assign(trim_spaces(item_text));
  // Each pattern runs only when the text holds what every match needs.
  if (std::size_t star = w.find('*');
      star != std::string::npos && w.find('*', star + 1) != std::string::npos) {
    w = unbold(w);
  }
  w.resize(remove_trailing(w, '.').size());
  if (caseless_word_end(w, skip_white_space(w, 0), "product") != npos) {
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
  return Labelled{std::move(w), triggers.price, triggers.price_from};
}

std::string strip_labels_by_patterns(std::string_view item_text) {
  std::string w = unbold_by_pattern(textservices::trim(item_text));
  w.resize(remove_trailing(w, '.').size());
  w = RE_PRODUCT_MARKER->replace(w, "", 1);
  w = RE_SPEC_MARKER->replace(w, ", ");
  return RE_QTY_NA->replace(w, "");
}

void drop_empty_parens(ItemText* t) {
  const std::string& w = t->text();
  std::size_t open = w.find('(');
  if (open == std::string::npos || w.find(')', open) == std::string::npos) return;
  std::vector<textservices::Span> spans;
  RE_EMPTY_PAREN->for_each(w, [&](const Match& m) { spans.push_back(m.whole()); });
  if (!spans.empty()) t->remove_source_spans(spans);
}

}  // namespace tenderkit::internal
