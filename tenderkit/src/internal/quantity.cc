#include "tenderkit/src/internal/quantity.h"
#include "tenderkit/src/internal/quantity_testing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "phrasekit/src/lexer.h"
#include "phrasekit/src/ontology.h"
#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/digit_match.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::DotGroups;
using textservices::LazyRegex;
using textservices::Match;

// The unit words of the quantity patterns, as the alternatives of their
// unit groups. The scans that decide where each pattern is tried read their
// first words from the same text (see alternatives.h).
#define QTY_UNITS                                                                           \
  R"(tons?|kg|kilograms?|pcs|pieces?|sets?|cartons?|drums?|reels?|pallets?|meters?|yards?)" \
  R"(|liters?|litres?|box|boxes|hundreds?|thousands?|rolls?|sheets?|20ft\s*fcl|fcl)"
// Lower-case; each word has its English name in VI_UNITS.
#define VI_QTY_UNITS R"(cái|chiếc|bộ|đôi|tấn|thùng|bó|hộp|tấm|cuộn|kiện|lít)"

#define QTY_PATTERN R"((?i),?\s*()" BIDSIFT_NUMBER_PATTERN R"()\s*()" QTY_UNITS R"()\b\.?)"
// Applied to lower-cased text only. The unit word must end a word, so
// «3 bóng» is no quantity of «bó».
#define QTY_VI_PATTERN R"(,?\s*()" BIDSIFT_NUMBER_PATTERN R"()\s*()" VI_QTY_UNITS R"()\b)"

// Group 1 the amount, group 2 the unit word. The anchored forms are tried
// only where a match can begin (see DigitLed in scan.h).
constinit LazyRegex RE_QTY{QTY_PATTERN};
constinit LazyRegex RE_QTY_AT{BIDSIFT_AT_OFFSET(QTY_PATTERN)};
constinit LazyRegex RE_QTY_VI{QTY_VI_PATTERN};
constinit LazyRegex RE_QTY_VI_AT{BIDSIFT_AT_OFFSET(QTY_VI_PATTERN)};

// What each unit alternative begins with. A unit that begins with digits
// («20ft fcl») begins, once the scan has skipped them, with what follows.
constexpr std::size_t QTY_UNIT_COUNT = count_alternatives(QTY_UNITS);
constexpr std::size_t VI_UNIT_COUNT = count_alternatives(VI_QTY_UNITS);
constexpr auto QTY_UNIT_STARTS = prefixes_after_digits<QTY_UNIT_COUNT>(QTY_UNITS);
constexpr auto VI_UNIT_WORDS = split_alternation<VI_UNIT_COUNT>(VI_QTY_UNITS);
constexpr WordList QTY_UNIT_LIST{QTY_UNIT_STARTS};

// The first bytes of the Vietnamese unit words.
constexpr std::array<bool, 256> VI_UNIT_FIRST = [] {
  std::array<bool, 256> out{};
  for (std::string_view u : VI_UNIT_WORDS) out[static_cast<unsigned char>(u[0])] = true;
  return out;
}();

bool qty_unit_may_start(std::string_view text, std::size_t pos) {
  return some_word_at(text, pos, QTY_UNIT_LIST);
}
// The pattern runs on lower-cased text, so the words compare as they are.
bool vi_unit_may_start(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !VI_UNIT_FIRST[static_cast<unsigned char>(text[pos])]) return false;
  const std::string_view rest = text.substr(pos);
  return std::any_of(VI_UNIT_WORDS.begin(), VI_UNIT_WORDS.end(),
                     [&](std::string_view u) { return rest.starts_with(u); });
}

// The unit groups as hand matchers read them (digit_match.h).
constexpr UnitGroup<QTY_UNIT_COUNT> QTY_UNIT_GROUP{QTY_UNITS, Case::kCaseless};
constexpr UnitGroup<VI_UNIT_COUNT> VI_UNIT_GROUP{VI_QTY_UNITS, Case::kExact};

// A quantity pattern anchored at `start`, by hand: ",?\s*", the number,
// "\s*", the first unit word that ends a word, and for the English pattern
// an optional ".".
template <std::size_t N>
Verdict quantity_at(std::string_view text, std::size_t start, const UnitGroup<N>& units, bool point,
                    Hit* m) {
  const std::size_t p = after_comma_and_spaces(text, start);
  return each_number_end(text, p, [&](std::size_t number_end) {
    const std::size_t unit = skip_white_space(text, number_end);
    std::size_t unit_end = 0;
    const Verdict v = match_unit(text, unit, units, &unit_end);
    if (v == Verdict::kMatch) {
      const std::size_t end =
          point && unit_end < text.size() && text[unit_end] == '.' ? unit_end + 1 : unit_end;
      *m = Hit({start, end}, {p, number_end}, {unit, unit_end});
    }
    return v;
  });
}

Verdict qty_at(std::string_view text, std::size_t start, Hit* m) {
  return quantity_at(text, start, QTY_UNIT_GROUP, true, m);
}
Verdict qty_vi_at(std::string_view text, std::size_t start, Hit* m) {
  return quantity_at(text, start, VI_UNIT_GROUP, false, m);
}

constexpr DigitLed QTY{&RE_QTY_AT, false, qty_unit_may_start, qty_at};
constexpr DigitLed QTY_VI{&RE_QTY_VI_AT, false, vi_unit_may_start, qty_vi_at};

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

std::optional<std::string_view> vi_unit_name(std::string_view word) {
  for (const auto& u : VI_UNITS) {
    if (u.from == word) return u.to;
  }
  return std::nullopt;
}

std::optional<Hit> last_digit_led(const DigitLed& pattern, std::string_view lower) {
  std::optional<Hit> last;
  for_each_digit_led(pattern, lower, [&](const Hit& m) { last = m; });
  return last;
}

std::optional<Match> last_of(const textservices::Regex& pattern, std::string_view lower) {
  std::optional<Match> last;
  pattern.for_each(lower, [&](const Match& m) { last = m; });
  return last;
}

// Whether lower-cased `lower` holds a Vietnamese letter.
bool holds_vietnamese_letter(std::string_view lower) {
  for (std::size_t i = 0; i < lower.size();) {
    if (static_cast<unsigned char>(lower[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    if (phrasekit::is_vietnamese_letter(textservices::decode_at(lower, i, &n))) return true;
    i += n;
  }
  return false;
}

// The canonical text of the unit that the unit word `word` names in the
// extended reading, if it names one.
std::optional<std::string> canonical_unit(std::string_view word) {
  const phrasekit::Ontology& o = phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended);
  if (const std::optional<phrasekit::Unit> unit = phrasekit::unit_named(o, word)) {
    return std::string(phrasekit::unit_text(*unit));
  }
  return std::nullopt;
}

// Cuts `phrase`, and a comma and spaces before it, where its text last
// occurs in the lower-cased text from `lo` on (see take_quantity).
void cut_phrase(ItemText* t, std::string_view phrase, std::size_t lo) {
  const std::string& lower = t->lower();
  std::size_t p = last_occurrence(lower, phrase, lo);
  if (p >= t->text().size()) return;
  std::size_t end = p + phrase.size();
  while (p > 0 && (lower[p - 1] == ' ' || lower[p - 1] == '\t')) --p;
  if (p > 0 && lower[p - 1] == ',') --p;
  t->cut(p, end);
}

// The units of the query pipeline that measure an amount (weight, volume,
// length, area) rather than count pieces or packages.
// clang-format off
constexpr phrasekit::Unit MEASURE_UNIT_VALUES[] = {
    phrasekit::Unit::Kg, phrasekit::Unit::Gram, phrasekit::Unit::Tonne, phrasekit::Unit::SqMeter,
    phrasekit::Unit::Cm, phrasekit::Unit::Mm, phrasekit::Unit::Meters, phrasekit::Unit::Liter,
    phrasekit::Unit::Ml, phrasekit::Unit::Yards, phrasekit::Unit::CubicMeters,
    phrasekit::Unit::Quintals, phrasekit::Unit::Km, phrasekit::Unit::Inches,
    phrasekit::Unit::Pounds, phrasekit::Unit::Gallons,
};
// clang-format on

bool counts(phrasekit::Unit unit) {
  return std::ranges::find(MEASURE_UNIT_VALUES, unit) == std::end(MEASURE_UNIT_VALUES);
}

// The first offset at or after `from` that holds an ASCII digit, or the
// size of `text`. Eight bytes at a time: a byte below 0x80 is a digit when
// adding 0x80 - '0' to it sets its top bit and adding 0x80 - ':' does not.
std::size_t next_ascii_digit(std::string_view text, std::size_t from) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kTop = kOnes * 0x80;
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, text.data() + i, 8);
      const std::uint64_t low = w & ~kTop;
      const std::uint64_t digits =
          (low + kOnes * (0x80 - '0')) & ~(low + kOnes * (0x80 - ':')) & ~w & kTop;
      if (digits != 0) return i + static_cast<std::size_t>(std::countr_zero(digits)) / 8;
    }
  }
  while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
  return i;
}

std::size_t skip_ascii_spaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && textservices::is_ascii_space(static_cast<unsigned char>(text[pos]))) {
    ++pos;
  }
  return pos;
}

// Where the query pipeline's unit reading (Lexer::last_quantities_with_unit)
// may find a quantity, told from the extended vocabulary's own tables. The
// reading takes a number that starts with an ASCII digit and has a unit
// after it: a key of the unit map after white space, or after the «k» of
// thousands, or a container after «x» or «×» (a container's length
// first); or a quantity written in words, which holds its longest word. A
// text where none of them stands holds no quantity for the lexer; one where
// one stands may hold one. Built once.
class QuantityCues {
 public:
  explicit QuantityCues(const phrasekit::Ontology& o) {
    for (const auto& e : o.unit_map) {
      if (!e.key.empty())
        keys_[static_cast<unsigned char>(e.key[0])].push_back({e.key, counts(e.value)});
    }
    for (std::string_view length : o.container_lengths) lengths_.push_back(length);
    for (const auto& e : o.word_quantities) add_word(e.key, counts(e.value));
  }

  // Whether the lexer may find a quantity in its text `text`; with
  // `counts_only`, one with a counting unit (a container counts).
  bool may_find(std::string_view text, bool counts_only) const {
    for (const Key& word : words_) {
      if ((word.counts || !counts_only) && text.find(word.text) != std::string_view::npos) {
        return true;
      }
    }
    for (std::size_t i = next_ascii_digit(text, 0); i < text.size();
         i = next_ascii_digit(text, i)) {
      std::size_t end = i;
      while (end < text.size() &&
             ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == ',')) {
        ++end;
      }
      if (unit_may_follow(text, end, counts_only)) return true;
      i = end;
    }
    return false;
  }

 private:
  struct Key {
    std::string_view text;
    bool counts;
  };

  // Keeps the longest word of a quantity written in words, once.
  void add_word(std::string_view key, bool counts) {
    std::string_view longest;
    for (std::size_t from = 0; from <= key.size();) {
      const std::size_t space = std::min(key.find(' ', from), key.size());
      if (space - from > longest.size()) longest = key.substr(from, space - from);
      from = space + 1;
    }
    for (Key& word : words_) {
      if (word.text == longest) {
        word.counts = word.counts || counts;
        return;
      }
    }
    words_.push_back({longest, counts});
  }

  // Whether a unit key that the reading wants begins at `pos`, or where
  // `pos` begins white space beyond ASCII (which the reading skips, and
  // this test does not).
  bool unit_at(std::string_view text, std::size_t pos, bool counts_only) const {
    if (pos >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[pos]);
    const std::string_view rest = text.substr(pos);
    if (std::ranges::any_of(keys_[c], [&](const Key& key) {
          return (key.counts || !counts_only) && rest.starts_with(key.text);
        })) {
      return true;
    }
    if (c < 0x80) return false;
    std::size_t length = 0;
    return textservices::is_white_space(textservices::decode_at(text, pos, &length));
  }

  // Whether a unit may follow a number that ends at `end`.
  bool unit_may_follow(std::string_view text, std::size_t end, bool counts_only) const {
    const std::size_t p = skip_ascii_spaces(text, end);
    if (unit_at(text, p, counts_only)) return true;
    if (p == end && p < text.size() && text[p] == 'k' &&
        unit_at(text, skip_ascii_spaces(text, p + 1), counts_only)) {
      return true;
    }
    return container_at(text, p);
  }

  // Whether a container's length may follow «x» or «×» at `pos`.
  bool container_at(std::string_view text, std::size_t pos) const {
    std::string_view rest = text.substr(std::min(pos, text.size()));
    if (rest.starts_with("x")) {
      rest.remove_prefix(1);
    } else if (rest.starts_with("×")) {
      rest.remove_prefix(std::string_view("×").size());
    } else {
      return false;
    }
    const std::size_t q = skip_ascii_spaces(rest, 0);
    if (q < rest.size() && static_cast<unsigned char>(rest[q]) >= 0x80) return true;
    rest.remove_prefix(q);
    return std::ranges::any_of(lengths_, [&](std::string_view l) { return rest.starts_with(l); });
  }

  std::array<std::vector<Key>, 256> keys_;  // the unit map's keys by first byte
  std::vector<std::string_view> lengths_;   // containers' lengths
  std::vector<Key> words_;                  // the longest words of quantities in words
};

const QuantityCues& quantity_cues() {
  static const QuantityCues cues(phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended));
  return cues;
}

}  // namespace

// The lexer reads a plain text (textservices::is_latin_nfc) as it stands,
// but for white space at either end: the lower case of a plain text is its
// own lower case and its own canonical form. The cues read it so too; any
// other text goes to the lexer.
bool query_quantity_may_be_found(std::string_view lower, bool counts_only) {
  return !textservices::is_latin_nfc(lower) || quantity_cues().may_find(lower, counts_only);
}

bool query_quantity_found_by_lexer(std::string_view lower, bool counts_only) {
  const phrasekit::Lexer lexer(lower, phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended));
  const phrasekit::Lexer::LastQuantities last = lexer.last_quantities_with_unit(counts);
  return counts_only ? last.wanted.has_value() : last.any.has_value();
}

namespace {

// The extended reading's quantity by the query pipeline's units: the last
// number with a counting unit, else (unless `counts_only`) the last with
// any unit. Returns whether it took one. Most lines in which the patterns
// found a measure hold no count of the query's units: the cues tell them
// before the lexer reads the line. Kept out of take_quantity, which the
// specified reading runs too, so that its code stays as lean there.
[[gnu::noinline]] bool take_query_quantity(ItemText* t, NormalizedItem* item, bool counts_only) {
  const std::string& lower = t->lower();
  if (!query_quantity_may_be_found(lower, counts_only)) return false;
  const phrasekit::Lexer lexer(lower, phrasekit::ONTOLOGY.get(phrasekit::Reading::Extended));
  const phrasekit::Lexer::LastQuantities last = lexer.last_quantities_with_unit(counts);
  const std::optional<phrasekit::Lexer::FoundQuantity>& q =
      last.wanted || counts_only ? last.wanted : last.any;
  if (!q) return false;
  item->qty = q->value;
  item->uom = std::string(phrasekit::unit_text(q->unit));
  const std::string phrase(lexer.text().substr(q->pos, q->length));
  cut_phrase(t, phrase, 0);
  return true;
}

}  // namespace

Verdict english_quantity_at(std::string_view lower, std::size_t start, Hit* m) {
  return qty_at(lower, start, m);
}
Verdict vietnamese_quantity_at(std::string_view lower, std::size_t start, Hit* m) {
  return qty_vi_at(lower, start, m);
}
std::optional<Match> english_quantity_at_by_pattern(std::string_view lower, std::size_t start) {
  return RE_QTY_AT->find(lower, start);
}
std::optional<Match> vietnamese_quantity_at_by_pattern(std::string_view lower, std::size_t start) {
  return RE_QTY_VI_AT->find(lower, start);
}

std::optional<Hit> last_english_quantity(std::string_view lower) {
  return last_digit_led(QTY, lower);
}
std::optional<Hit> last_vietnamese_quantity(std::string_view lower) {
  return last_digit_led(QTY_VI, lower);
}
std::optional<Match> last_english_quantity_by_pattern(std::string_view lower) {
  return last_of(RE_QTY.get(), lower);
}
std::optional<Match> last_vietnamese_quantity_by_pattern(std::string_view lower) {
  return last_of(RE_QTY_VI.get(), lower);
}

namespace {

// The unit words, as the patterns capture them, that measure an amount
// (weight, volume, length) rather than count pieces. In the extended
// reading a count wins over them: «bao 50kg, 20.000 cái» orders the bags,
// and 50kg is the size of one.
// clang-format off
constexpr std::string_view MEASURE_UNITS[] = {
    "ton", "tons", "kg", "kilogram", "kilograms", "meter", "meters", "yard", "yards",
    "liter", "liters", "litre", "litres", "tấn", "lít",
};
// clang-format on

// The first bytes of MEASURE_UNITS: most unit words are told apart from
// them by their first byte, before any comparison.
constexpr std::array<bool, 256> MEASURE_FIRST = [] {
  std::array<bool, 256> t{};
  for (std::string_view unit : MEASURE_UNITS) t[static_cast<unsigned char>(unit[0])] = true;
  return t;
}();

bool is_measure(std::string_view unit) {
  if (unit.empty() || !MEASURE_FIRST[static_cast<unsigned char>(unit[0])]) return false;
  return std::ranges::find(MEASURE_UNITS, unit) != std::end(MEASURE_UNITS);
}

// A quantity phrase found, and which pattern found it.
struct Found {
  Hit hit;
  bool english;
};

// The quantity phrase that the extended reading takes: the last count of
// either language, else the last measure of either (a later total such as
// «bao 50kg: 3 tấn»).
std::optional<Found> count_before_pack_size(std::string_view lower) {
  std::optional<Found> count, measure;
  const auto keep = [&](const Hit& m, bool english) {
    const Found f{m, english};
    std::optional<Found>& slot = is_measure(trim_spaces(m.str(lower, 2))) ? measure : count;
    if (!slot || slot->hit.whole().begin < m.whole().begin) slot = f;
  };
  for_each_digit_led(QTY, lower, [&](const Hit& m) { keep(m, true); });
  for_each_digit_led(QTY_VI, lower, [&](const Hit& m) { keep(m, false); });
  return count ? count : measure;
}

// The specified reading's choice: the last English phrase, else the last
// Vietnamese one.
std::optional<Found> last_english_else_vietnamese(std::string_view lower) {
  if (std::optional<Hit> last = last_digit_led(QTY, lower)) return Found{*last, true};
  if (std::optional<Hit> last = last_digit_led(QTY_VI, lower)) return Found{*last, false};
  return std::nullopt;
}

}  // namespace

void take_quantity(ItemText* t, NormalizedItem* item, phrasekit::ParseOptions options) {
  const std::string& lower = t->lower();
  const std::optional<Found> found =
      options.extended() ? count_before_pack_size(lower) : last_english_else_vietnamese(lower);
  // The extended reading reads the query pipeline's units too: a count
  // among them wins over a measure that the patterns found («phuy 209 lít: 4
  // phuy»), and any of them stands where the patterns find nothing («44 ml»).
  if (options.extended() && (!found || is_measure(trim_spaces(found->hit.str(lower, 2)))) &&
      take_query_quantity(t, item, found.has_value())) {
    return;
  }
  if (!found) return;
  const Hit* last = &found->hit;
  const bool english = found->english;

  std::string_view unit = trim_spaces(last->str(lower, 2));
  if (english) {
    // The extended reading groups thousands with a point in a Vietnamese
    // text: «2.500 kg» there is 2500 kg.
    const std::string_view amount = last->str(lower, 1);
    const bool vietnamese_point = options.extended() &&
                                  amount.find('.') != std::string_view::npos &&
                                  holds_vietnamese_letter(lower);
    item->qty = textservices::read_number(
        amount, vietnamese_point ? DotGroups::Thousands : DotGroups::Decimal);
    // A container is written as the query pipeline reads it, with one space
    // («20ftfcl», «20ft  fcl»); every other unit word as written.
    item->uom = unit.starts_with("20ft") ? std::string("20ft fcl") : std::string(unit);
  } else {
    // Vietnamese writes thousands with dots: «3.000 thùng».
    item->qty = textservices::read_number(last->str(lower, 1), DotGroups::Thousands);
    if (auto name = vi_unit_name(unit)) item->uom = std::string(*name);
  }
  if (options.extended()) {
    // Named as the query pipeline names it.
    if (auto name = canonical_unit(english && unit.starts_with("20ft") ? "20ft fcl" : unit)) {
      item->uom = std::move(name);
    }
  }
  // The last occurrence of the match text is at the match or after it. It
  // is cut only where it begins within the length of the working text: where lower-casing
  // made the text longer (U+0130 İ), an occurrence near the end of the lower-cased text can
  // begin past it, and then the text keeps the phrase.
  std::string_view phrase = last->str(lower);
  std::size_t p = last_occurrence(lower, phrase, last->whole().begin);
  if (p < t->text().size()) t->cut(p, p + phrase.size());
}

}  // namespace tenderkit::internal
