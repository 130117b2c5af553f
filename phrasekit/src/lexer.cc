#include "phrasekit/src/lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "textservices/ascii.h"
#include "textservices/number_scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace phrasekit {
namespace {

using textservices::decode_at;
using textservices::may_start_number;
using textservices::non_ascii_white_space_length;
using textservices::number_length;
using textservices::skip_white_space;
using textservices::white_space_length;

// Besides U+1EA1..U+1EF9 at odd code points (the lower-case letters of the
// Latin Extended Additional block that Vietnamese uses).
constexpr char32_t kVietnameseLetters[] = {
    U'à', U'á', U'â', U'ã', U'è', U'é', U'ê', U'ì', U'í', U'ò', U'ó',
    U'ô', U'õ', U'ù', U'ú', U'ý', U'ă', U'đ', U'ĩ', U'ũ', U'ơ', U'ư',
};

// The characters that end a word without being part of it (besides white
// space): the boundary punctuation other than "-" and "/".
constexpr bool is_word_terminator(char c) {
  return c == '!' || c == ')' || c == ',' || c == '.' || c == '?';
}

// The range words that join two quantities only: elsewhere they are words.
constexpr std::string_view kQuantityRangeWords[] = {"to"};

// The unit keys that count only apart from their number: «80 m» is eighty
// metres, while «cable 1m» or «305m» names the product's length.
constexpr std::string_view kSpacedUnitKeys[] = {"m"};

constexpr bool needs_space_before(std::string_view key) {
  return std::find(std::begin(kSpacedUnitKeys), std::end(kSpacedUnitKeys), key) !=
         std::end(kSpacedUnitKeys);
}

// The words of an item label, «item 1:», before the number and the colon.
constexpr std::string_view kItemLabelWords[] = {"item", "line", "no."};

// U+00D7 MULTIPLICATION SIGN, which joins measures like «x».
constexpr std::string_view kTimes = "\xC3\x97";

// The longest of `words` at the start of `rest` with a boundary after it.
std::optional<std::size_t> word_of(std::string_view rest, std::span<const std::string_view> words) {
  std::optional<std::size_t> best;
  for (std::string_view w : words) {
    if ((!best || w.size() > *best) && rest.starts_with(w) && is_boundary(rest.substr(w.size()))) {
      best = w.size();
    }
  }
  return best;
}

// What a byte may begin, as bits: a range hyphen, a range word between
// quantities, an item label. Most tokens begin with none of them.
enum : std::uint8_t { kMayHyphen = 1, kMayRangeWord = 2, kMayLabel = 4 };
constexpr std::array<std::uint8_t, 256> kRangeOrLabelFirst = [] {
  std::array<std::uint8_t, 256> table{};
  table['-'] |= kMayHyphen;
  for (std::string_view w : kQuantityRangeWords)
    table[static_cast<unsigned char>(w[0])] |= kMayRangeWord;
  for (std::string_view w : kItemLabelWords) table[static_cast<unsigned char>(w[0])] |= kMayLabel;
  return table;
}();

// The units of a measure that makes a run of measures joined by «x» a
// dimension rather than a count: lengths and areas.
constexpr Unit kLengthUnits[] = {Unit::Mm, Unit::Cm, Unit::Meters, Unit::SqMeter, Unit::Yards};

constexpr bool is_length_unit(std::optional<Unit> unit) {
  return unit && std::find(std::begin(kLengthUnits), std::end(kLengthUnits), *unit) !=
                     std::end(kLengthUnits);
}

// Whether `text` (valid UTF-8) holds a character beyond ASCII for which
// `pick` holds.
template <class Pick>
bool holds_beyond_ascii(std::string_view text, Pick pick) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    if (pick(decode_at(text, i, &n))) return true;
    i += n;
  }
  return false;
}

// Whether `text` (lower-cased, valid UTF-8) holds a Vietnamese letter.
bool holds_vietnamese_letter(std::string_view text) {
  return holds_beyond_ascii(text, is_vietnamese_letter);
}

// Whether `text` (valid UTF-8) holds a numeric character beyond ASCII, one
// that may be a digit of a number (see textservices::number_length).
bool holds_numeric_beyond_ascii(std::string_view text) {
  return holds_beyond_ascii(text, textservices::is_numeric);
}

// The lower-case forms of the characters beyond ASCII that `lower_latin_text`
// reads (U+0080..U+02FF and U+1E00..U+1EFF), each with whether it holds a
// Vietnamese letter and whether it holds a numeric character; a form of
// size 0 is one the common lower-case table does not keep. Built once, on
// first use, from that table.
class LatinForms {
 public:
  // What the form holds, as bits.
  static constexpr std::uint8_t kVietnamese = 1;  // a Vietnamese letter
  static constexpr std::uint8_t kNumeric = 2;     // a numeric character
  struct Form {
    std::uint8_t size = 0;
    std::uint8_t holds = 0;   // kVietnamese, kNumeric
    std::uint8_t growth = 0;  // bytes longer than its character, if it is longer
    char bytes[8] = {};       // the form, at most seven bytes, then zeros
  };
  static const LatinForms& get() {
    static const LatinForms forms;
    return forms;
  }
  const Form& below_combining(char32_t c) const { return below_combining_[c - 0x80]; }
  const Form& latin_extended_additional(char32_t c) const { return extended_[c - 0x1E00]; }
  // The most bytes that a form is longer than its character.
  std::size_t max_growth() const { return max_growth_; }

 private:
  LatinForms() {
    for (char32_t c = 0x80; c < 0x300; ++c) below_combining_[c - 0x80] = form_of(c);
    for (char32_t c = 0x1E00; c < 0x1F00; ++c) extended_[c - 0x1E00] = form_of(c);
    for (const Form& f : below_combining_)
      max_growth_ = std::max<std::size_t>(max_growth_, f.growth);
    for (const Form& f : extended_) max_growth_ = std::max<std::size_t>(max_growth_, f.growth);
  }
  static Form form_of(char32_t c) {
    Form f;
    const std::optional<std::string_view> form = textservices::common_lower_form(c);
    if (!form || form->empty() || form->size() >= sizeof f.bytes) return f;
    f.size = static_cast<std::uint8_t>(form->size());
    std::memcpy(f.bytes, form->data(), form->size());
    f.holds = static_cast<std::uint8_t>((holds_vietnamese_letter(*form) ? kVietnamese : 0) |
                                        (holds_numeric_beyond_ascii(*form) ? kNumeric : 0));
    const std::size_t length = textservices::encode_utf8(c).size();
    f.growth = static_cast<std::uint8_t>(form->size() > length ? form->size() - length : 0);
    return f;
  }
  std::array<Form, 0x300 - 0x80> below_combining_;
  std::array<Form, 0x100> extended_;
  std::size_t max_growth_ = 0;
};

// What `lower_latin_text` learns of the text besides its bytes.
struct LoweredText {
  std::size_t length = 0;       // of the lower-cased text, at the start of the buffer
  bool vietnamese = false;      // it holds a Vietnamese letter
  bool numeric_beyond = false;  // it holds a numeric character beyond ASCII
};

// Where the lower-cased text is written: bytes of the lexer's own while the
// text fits them, else a string that grows as needed.
class TextBuffer {
 public:
  TextBuffer(char* bytes, std::size_t size, std::string& heap)
      : data_(bytes), size_(size), heap_(heap) {}
  char* data() const { return data_; }
  // Makes the buffer hold at least `size` bytes, keeping its first `keep`;
  // it never needs more than `at_most` (at least `size`). Growing writes
  // every new byte, so it takes no more than that bound.
  char* reserve(std::size_t size, std::size_t keep, std::size_t at_most = SIZE_MAX) {
    if (size <= size_) return data_;
    const std::size_t grown = std::max(size, std::min(2 * size_, at_most));
    // The lexer's own bytes are copied into the string first; bytes already
    // in the string stay where they are when it grows.
    if (data_ != heap_.data()) heap_.assign(data_, keep);
    heap_.resize(grown);
    data_ = heap_.data();
    size_ = heap_.size();
    return data_;
  }

 private:
  char* data_;
  std::size_t size_;
  std::string& heap_;
};

// `text` without the ASCII white space at either end.
inline std::string_view trim_ascii_white_space(std::string_view text) {
  const char* src = text.data();
  std::size_t n = text.size();
  while (n > 0 && textservices::is_ascii_space(static_cast<unsigned char>(src[n - 1]))) --n;
  while (n > 0 && textservices::is_ascii_space(static_cast<unsigned char>(*src))) ++src, --n;
  return {src, n};
}

// Whether `text` (not empty) starts or ends with white space beyond ASCII.
inline bool has_non_ascii_white_space_at_ends(std::string_view text) {
  const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const std::size_t n = text.size();
  if (byte(0) >= 0x80 && non_ascii_white_space_length(text) != 0) return true;
  if (byte(n - 1) < 0x80) return false;
  std::size_t last = n - 1;
  while (last > 0 && (byte(last) & 0xC0) == 0x80) --last;
  return non_ascii_white_space_length(text.substr(last)) != 0;
}

// The form of the character beyond ASCII at `i` (< n), `i` moved past it:
// a two-byte character below U+0300 or one of Latin Extended Additional.
// Returns nothing for any other character, `i` then unchanged.
inline const LatinForms::Form* latin_form_at(const LatinForms& forms, const char* src,
                                             std::size_t& i, std::size_t n) {
  const auto byte = [src](std::size_t k) { return static_cast<unsigned char>(src[k]); };
  const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  const unsigned char c = byte(i);
  if (c >= 0xC2 && c <= 0xCB && i + 1 < n && continuation(i + 1)) {
    const LatinForms::Form* form =
        &forms.below_combining((char32_t{c & 0x1Fu} << 6) | (byte(i + 1) & 0x3Fu));
    i += 2;
    return form;
  }
  if (c == 0xE1 && i + 2 < n && byte(i + 1) >= 0xB8 && byte(i + 1) <= 0xBB && continuation(i + 2)) {
    const LatinForms::Form* form = &forms.latin_extended_additional(
        0x1000 | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu));
    i += 3;
    return form;
  }
  return nullptr;
}

// The text that the lexer reads, in one pass: `query` trimmed and
// lower-cased into the start of `buffer`, with what `LoweredText` says of it. This is the plain
// reading (canonical form, trim, full lower-case mapping, then a look for Vietnamese letters) for
// the texts that queries mostly are: well-formed, every character below U+0300 or in Latin Extended
// Additional (so the text is in NFC as it stands, see textservices::canonical_text), no white space
// beyond ASCII at either end, and every character beyond ASCII one that the common lower-case table
// maps. ASCII goes eight bytes at a time. Returns nothing for any other
// text, `buffer` then unspecified.
std::optional<LoweredText> lower_latin_text(std::string_view query, TextBuffer& buffer) {
  LoweredText out;
  const std::string_view text = trim_ascii_white_space(query);
  const char* src = text.data();
  const std::size_t n = text.size();
  if (n == 0) return out;
  if (has_non_ascii_white_space_at_ends(text)) return std::nullopt;
  const LatinForms* forms = nullptr;
  std::uint8_t holds = 0;
  // Every store writes eight bytes, so the buffer keeps eight to spare past
  // the text. Forms are mostly no longer than their characters; it grows
  // when one is.
  char* dst = buffer.reserve(n + 8, 0);
  std::size_t i = 0, j = 0;
  while (i < n) {
    const std::size_t run = textservices::lower_ascii_run(src + i, dst + j, n - i);
    i += run;
    j += run;
    if (i == n) break;
    // Eight bytes with one beyond ASCII, or the last few (in the low bytes
    // of a word): the ASCII ones that lead go as one word.
    std::uint64_t x;
    const std::size_t ascii = textservices::load_ascii_lead(src, i, n, x);
    if (ascii != 0) {
      x = textservices::lower_ascii_bytes(x);
      std::memcpy(dst + j, &x, 8);
      i += ascii;
      j += ascii;
      if (i == n) break;
    }
    // The characters beyond ASCII that follow, one after another.
    if (forms == nullptr) forms = &LatinForms::get();
    do {
      const LatinForms::Form* form = latin_form_at(*forms, src, i, n);
      if (form == nullptr || form->size == 0) return std::nullopt;
      holds |= form->holds;
      if (form->growth != 0) {
        // The rest grows by at most max_growth() bytes a character, and
        // each character beyond ASCII takes at least two bytes.
        const std::size_t size = j + form->size + (n - i) + 8;
        dst = buffer.reserve(size, j, size + forms->max_growth() * ((n - i) / 2));
      }
      std::memcpy(dst + j, form->bytes, sizeof form->bytes);
      j += form->size;
    } while (i < n && static_cast<unsigned char>(src[i]) >= 0x80);
  }
  out.vietnamese = (holds & LatinForms::kVietnamese) != 0;
  out.numeric_beyond = (holds & LatinForms::kNumeric) != 0;
  out.length = j;
  return out;
}

// The encoded length of the character that starts at `pos` (< size), as
// textservices::char_length_at gives it: by its lead byte, cut at the end.
inline std::size_t char_length(std::string_view text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, text.size() - pos);
}

// Whether «x» or «×» may stand at `pos` of `text`, ASCII spaces before it
// aside: a byte beyond ASCII may be white space, and only a closer look
// (times_at) tells.
[[gnu::always_inline]] inline bool times_may_follow(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos == text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  return c == 'x' || c >= 0x80;
}

// Whether «x» or «×» stands at `pos` of `text`, white space before it aside.
bool times_at(std::string_view text, std::size_t pos) {
  const std::string_view rest = text.substr(skip_white_space(text, pos));
  return rest.starts_with('x') || rest.starts_with(kTimes);
}

// Where a word that reaches `from` at the start of `rest` ends: at white
// space, a terminator or a ":" or ";" that ends it. ASCII bytes are looked up
// in a table; only ":", ";" and other characters need a closer look.
inline std::size_t word_end(std::string_view rest, std::size_t from);

bool is_alphanumeric(char32_t c) {
  return textservices::is_alphabetic(c) || textservices::is_numeric(c);
}

// The value and key length of the longest key of an indexed map (its table
// 0) at the start of `rest`, as `Lexer::map_prefix` finds them.
template <class Value>
std::optional<std::pair<Value, std::size_t>> map_lookup(const Map<Value>& map,
                                                        const PrefixIndexSet& index,
                                                        std::string_view rest) {
  if (auto hit = index.longest(rest)[0]) return std::pair{map[hit->entry].value, hit->length};
  return std::nullopt;
}

// The unit at the start of `rest`: the longest key of the unit map, and
// whether dots in a number before it group thousands (the key is one of the
// ontology's `dot_thousands_units`).
struct UnitFound {
  Unit unit;
  std::size_t length;
  bool dot_thousands;
};
// The unit index's tables (see Ontology::Indexes::unit_map).
constexpr std::uint32_t kUnitKeys = 1, kDotThousands = 2, kStrictEnd = 4, kGlued = 8, kNotUnit = 16;

// Whether `rest`, what follows a unit key that needs a strict end, is
// empty or starts with white space or one of ",;:).".
bool strict_end_at(std::string_view rest) {
  if (rest.empty()) return true;
  const char c = rest[0];
  return c == ',' || c == ';' || c == ':' || c == ')' || c == '.' || white_space_length(rest) != 0;
}

// Whether the unit key `unit` found at the start of `rest` is kept by the
// extended reading's conditions: a strict end after it, a glued key right
// after the number (`glued`), no product name that begins with it.
bool unit_conditions_hold(const PrefixIndexSet::Hits& hits, const PrefixIndex::Hit& unit,
                          std::string_view rest, bool glued) {
  const auto has = [&](std::uint32_t table) {
    const std::size_t t = static_cast<std::size_t>(std::countr_zero(table));
    return (hits.found() & table) != 0 && hits.length(t) == unit.length;
  };
  if (has(kStrictEnd) && !strict_end_at(rest.substr(unit.length))) return false;
  if (has(kGlued) && !glued) return false;
  const std::size_t not_unit = static_cast<std::size_t>(std::countr_zero(kNotUnit));
  return (hits.found() & kNotUnit) == 0 || hits.length(not_unit) <= unit.length;
}

// `glued`: the unit follows its number without white space between.
[[gnu::always_inline]] inline std::optional<UnitFound> unit_at(const Ontology& o,
                                                               std::string_view rest,
                                                               bool glued = false) {
  const PrefixIndexSet::Hits hits = o.index.unit_map.longest(rest);
  if ((hits.found() & kUnitKeys) == 0) return std::nullopt;
  const PrefixIndex::Hit unit = hits.at(0);
  // Only the extended reading has keys with conditions.
  if ((hits.found() & (kStrictEnd | kGlued | kNotUnit)) != 0 &&
      !unit_conditions_hold(hits, unit, rest, glued)) {
    return std::nullopt;
  }
  return UnitFound{o.unit_map[unit.entry].value, unit.length,
                   (hits.found() & kDotThousands) != 0 && hits.length(1) == unit.length};
}

// A map's value and key length for a hit of the cascade index.
template <class Value>
std::optional<std::pair<Value, std::size_t>> map_value(const Map<Value>& map,
                                                       std::optional<PrefixIndex::Hit> hit) {
  if (hit) return std::pair{map[hit->entry].value, hit->length};
  return std::nullopt;
}

// What a recogniser does to one of the lexer's flags when it emits.
enum class Flag : std::uint8_t { Keep, Set, Clear };

// When a recogniser may match: always; in text without Vietnamese letters
// or after a word (in Vietnamese text «nam» is a gender and «len» a
// material only after a word: «áo nam»); only in text without Vietnamese
// letters (country names are English).
enum class When : std::uint8_t { Always, LatinOrAfterWord, Latin };

// The row of the standard designations: the cascade's standard prefixes
// only show where one may start; the row reads it by its own rule.
constexpr std::size_t kStandards = Cascade::StandardPrefixes;

// One recogniser of the vocabulary: the table whose longest key it takes,
// the token it emits, where the token's text comes from (the value of the
// key in `values`, or with no map the matched text itself), its effect on
// the flags, and when it may match.
struct Recogniser {
  std::size_t table;
  Tag::Kind kind;
  ConnectorKind connector;
  const TextMap Ontology::*values;
  Flag size_context;
  Flag after_word;
  When when;
};

// clang-format off
// The vocabulary part of the cascade, in the order it is tried (after white
// space, skip phrases, numbers and the separators "/" and ","). A list's
// token carries the matched text (only protected phrases have one), a map's
// the value of the matched key. (In Vietnamese text a material, which needs
// a word before it, leaves after_word set as it found it.)
using K = Tag::Kind;
using C = ConnectorKind;
using enum Flag;
using enum When;
constexpr Recogniser kVocabulary[] = {
    // table                    token               connector       text from                size_context after_word when
    {Cascade::RangeWords,       K::Connector,       C::To,          nullptr,                 Keep,        Keep,      Always},
    {Cascade::AndWords,         K::Connector,       C::And,         nullptr,                 Clear,       Clear,     Always},
    {Cascade::OrWords,          K::Connector,       C::Or,          nullptr,                 Clear,       Clear,     Always},
    {Cascade::SizeKeywords,     K::SizeKeyword,     C::NoConnector, nullptr,                 Set,         Keep,      Always},
    {Cascade::ColorKeywords,    K::ColorKeyword,    C::NoConnector, nullptr,                 Clear,       Keep,      Always},
    {Cascade::MaterialKeywords, K::MaterialKeyword, C::NoConnector, nullptr,                 Clear,       Keep,      Always},
    {Cascade::ProtectedPhrases, K::Word,            C::NoConnector, nullptr,                 Clear,       Set,       Always},
    {Cascade::GenderMap,        K::Gender,          C::NoConnector, &Ontology::gender_map,   Clear,       Keep,      LatinOrAfterWord},
    {kStandards,                K::Standard,        C::NoConnector, nullptr,                 Clear,       Keep,      Always},
    {Cascade::ColorMap,         K::Color,           C::NoConnector, &Ontology::color_map,    Clear,       Keep,      Always},
    {Cascade::SizeMap,          K::Size,            C::NoConnector, &Ontology::size_map,     Keep,        Keep,      Always},
    {Cascade::MaterialMap,      K::Material,        C::NoConnector, &Ontology::material_map, Clear,       Keep,      LatinOrAfterWord},
    {Cascade::CountryMap,       K::Ambiguous,       C::NoConnector, &Ontology::country_map,  Clear,       Keep,      Latin},
};
// clang-format on

// The row of `table` in the vocabulary table.
constexpr std::size_t row_of(std::size_t table) {
  for (std::size_t r = 0; r < std::size(kVocabulary); ++r) {
    if (kVocabulary[r].table == table) return r;
  }
  return std::size(kVocabulary);
}

// The tables of the rows by when they may match, as bits of the cascade's
// table numbers.
constexpr std::uint32_t tables_of_rows(auto&& pick) {
  std::uint32_t bits = 0;
  for (const Recogniser& row : kVocabulary) {
    if (row.table != kStandards && pick(row)) bits |= std::uint32_t{1} << row.table;
  }
  return bits;
}
constexpr std::uint32_t kVocabularyTables = tables_of_rows([](const Recogniser&) { return true; });
constexpr std::uint32_t kLatinTables =
    tables_of_rows([](const Recogniser& row) { return row.when == Latin; });
constexpr std::uint32_t kLatinOrAfterWordTables =
    tables_of_rows([](const Recogniser& row) { return row.when == LatinOrAfterWord; });
constexpr std::uint32_t kSkipPhrases = std::uint32_t{1} << Cascade::SkipPhrases;
constexpr std::uint32_t kWordQuantities = std::uint32_t{1} << Cascade::WordQuantities;
// The tables of the rows before the standards row.
constexpr std::uint32_t kTablesBeforeStandards = [] {
  std::uint32_t bits = 0;
  for (const Recogniser& row : kVocabulary) {
    if (row.table == kStandards) break;
    bits |= std::uint32_t{1} << row.table;
  }
  return bits;
}();
// The first row with a hit is the one of the lowest table with a hit: the
// rows take the tables in ascending order, and skip phrases are none of them.
static_assert([] {
  for (std::size_t r = 1; r < std::size(kVocabulary); ++r) {
    const std::size_t before = kVocabulary[r - 1].table, table = kVocabulary[r].table;
    if (before != kStandards && table != kStandards && before >= table) return false;
  }
  return (kVocabularyTables & kSkipPhrases) == 0;
}());

// The bytes at which a word may end: ASCII white space and terminators end
// it, a ":" or ";" may, and a byte beyond ASCII may start white space.
constexpr std::array<bool, 256> kMayEndWord = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    table[b] = b >= 0x80 || is_word_terminator(c) || textservices::is_ascii_space(b) || c == ':' ||
               c == ';';
  }
  return table;
}();

[[gnu::always_inline]] inline std::size_t word_end(std::string_view rest, std::size_t from) {
  std::size_t end = from;
  for (;;) {
    while (end < rest.size() && !kMayEndWord[static_cast<unsigned char>(rest[end])]) ++end;
    if (end == rest.size()) return end;
    const unsigned char c = static_cast<unsigned char>(rest[end]);
    if (c < 0x80) {
      if ((c == ':' || c == ';') && !is_closing_colon(rest.substr(end))) {
        ++end;
        continue;
      }
      return end;
    }
    if (white_space_length(rest.substr(end)) != 0) return end;
    end += char_length(rest, end);
  }
}

}  // namespace

bool is_vietnamese_letter(char32_t c) {
  if (c >= 0x1EA1 && c <= 0x1EF9) return c % 2 == 1;
  return std::find(std::begin(kVietnameseLetters), std::end(kVietnameseLetters), c) !=
         std::end(kVietnameseLetters);
}

std::optional<std::size_t> Lexer::list_match(std::string_view rest, const PhraseList& list) {
  std::optional<std::size_t> best;
  for (std::string_view entry : list) {
    if ((!best || entry.size() > *best) && rest.starts_with(entry) &&
        is_boundary(rest.substr(entry.size()))) {
      best = entry.size();
    }
  }
  return best;
}

Lexer::~Lexer() = default;

Lexer::Lexer(std::string_view query, const Ontology& ontology) : ontology_(ontology) {
  TextBuffer buffer(inline_text_, sizeof inline_text_, heap_text_);
  if (const std::optional<LoweredText> lowered = lower_latin_text(query, buffer)) {
    // A NUL byte after the text ends the vocabulary walks (the buffer
    // keeps eight bytes to spare past it).
    buffer.data()[lowered->length] = '\0';
    text_ = std::string_view(buffer.data(), lowered->length);
    vietnamese_ = lowered->vietnamese;
    numeric_beyond_ascii_ = lowered->numeric_beyond;
    return;
  }
  // Any other text: canonical form, trim, the full lower-case mapping. The
  // attempt's buffer goes first: a long text must not hold it meanwhile.
  std::string().swap(heap_text_);
  std::string storage;
  const std::string_view trimmed =
      textservices::trim(textservices::canonical_text(query, &storage));
  heap_text_ = textservices::to_lower(trimmed);
  text_ = heap_text_;
  vietnamese_ = holds_vietnamese_letter(text_);
  numeric_beyond_ascii_ = holds_numeric_beyond_ascii(text_);
}

void Lexer::run(TokenSink& sink) {
  sink_ = &sink;
  const char* const data = text_.data();
  const std::size_t n = text_.size();
  while (pos_ < n) {
    // ASCII white space between tokens is passed over here, not by a step
    // of the cascade each.
    if (textservices::is_ascii_space(static_cast<unsigned char>(data[pos_]))) {
      ++pos_;
      continue;
    }
    step();
    if (stopped_) break;
  }
  // The last token, unless the sink refused one before it.
  if (holding_ && !stopped_) sink_->take(held_);
  holding_ = false;
  // The sink belongs to the caller: keep no pointer to it past the run.
  sink_ = nullptr;
}

namespace {

// Keeps every token, each with its own copy of the text.
class TokenCollector final : public TokenSink {
 public:
  bool take(const TagView& tag) override {
    tokens.push_back(tag.to_tag());
    return true;
  }
  Tokens tokens;
};

}  // namespace

Tokens Lexer::run() {
  TokenCollector collector;
  // A token spans a few bytes at least: room for all tokens of a typical
  // query, which spares the growth steps, but no more than 16 tokens, which
  // the allocator still serves as a small block.
  collector.tokens.reserve(std::min<std::size_t>(text_.size() / 4 + 4, 16));
  run(collector);
  return std::move(collector.tokens);
}

// A step hands over one token at most and the run stops after a step in
// which the sink refused one, so no token is handed over after a refusal.
inline void Lexer::hand_over() {
  if (!holding_) return;
  building_ = nullptr;
  if (!sink_->take(held_)) stopped_ = true;
}

inline void Lexer::emit(const TagView& tag, std::size_t consumed) {
  hand_over();
  held_ = tag;
  holding_ = true;
  pos_ += consumed;
  token_end_ = pos_;
}

std::string& Lexer::keep(std::string text) {
  if (kept_ == nullptr) kept_ = std::make_unique<std::array<std::string, kKept>>();
  std::string& slot = (*kept_)[kept_count_++ % kKept];
  slot = std::move(text);
  return slot;
}

// A long merged word takes room at once for all that the rest of the text
// can add to it (each byte at most itself and a space): growing it by
// doubling would hold the old buffer and the new one together, each a copy
// of most of the text. Room that is never written is never touched.
void Lexer::reserve_long_word(std::size_t size, std::size_t rest_from) {
  building_->reserve(std::max(size + 2 * (text_.size() - rest_from), 2 * building_->capacity()));
}

[[gnu::always_inline]] inline void Lexer::emit_word(std::string_view word, std::size_t consumed) {
  // Merging here, as each word arrives, gives the same list as a separate
  // pass that joins every run of adjacent words with single spaces.
  if (holding_ && held_.is(Tag::Kind::Word)) {
    std::string_view& held = held_.text;
    if (building_ == nullptr && held.data() + held.size() + 1 == word.data() &&
        held.data()[held.size()] == ' ') {
      // One space apart in the text: the merged word is a stretch of it.
      held = std::string_view(held.data(), held.size() + 1 + word.size());
    } else {
      if (building_ == nullptr) building_ = &keep(std::string(held));
      const std::size_t size = building_->size() + 1 + word.size();
      if (size > building_->capacity() && size >= kLongWord) [[unlikely]] {
        reserve_long_word(size, pos_ + consumed);
      }
      *building_ += ' ';
      *building_ += word;
      held = *building_;
    }
  } else {
    hand_over();
    held_ = TagView::with_text(Tag::Kind::Word, word);
    holding_ = true;
  }
  pos_ += consumed;
  token_end_ = pos_;
}

std::optional<Lexer::Quantity> Lexer::read_quantity(std::string_view rest,
                                                    bool in_dimension) const {
  std::optional<std::size_t> number = number_length(rest, &number_memo_);
  if (!number) return std::nullopt;
  std::size_t unit_from = skip_white_space(rest, *number);
  std::optional<UnitFound> unit = unit_at(ontology_, rest.substr(unit_from), unit_from == *number);
  // A glued «m» still counts in a dimension («30cm x 100m», «30m x 2m»).
  if (unit && unit_from == *number && needs_space_before(rest.substr(unit_from, unit->length)) &&
      !in_dimension && !times_at(rest, unit_from + unit->length)) {
    unit.reset();
  }
  double scale = 1;
  if (!unit && ontology_.reading == Reading::Extended) {
    if (const std::optional<ExtendedUnit> more = extended_unit(rest, *number)) {
      unit = UnitFound{more->unit, more->end - more->from, false};
      unit_from = more->from;
      scale = more->scale;
    }
  }
  // Without a unit the number must stand alone: «3xl» and «10k» are not
  // quantities. Told before the value is worked out: the value reads the
  // whole number, and in «7,777,…,777a» the lexer comes back to a number
  // that does not stand alone at every group of the chain.
  if (!unit && !is_boundary(rest.substr(*number))) return std::nullopt;
  const std::string_view digits = rest.substr(0, *number);
  const char* const number_end = digits.data() + digits.size();
  if (number_end == no_quantity_end_ && digits.data() <= no_quantity_from_) return std::nullopt;
  // How dots read matters only to a number with a dot in it.
  auto dots = textservices::DotGroups::Decimal;
  if (unit) {
    if (unit->dot_thousands) dots = textservices::DotGroups::Thousands;
  } else if (digits.find('.') != std::string_view::npos) {
    dots = far_end_of_thousands_range(rest) ? textservices::DotGroups::Thousands
                                            : range_end_dots(rest.substr(*number));
  }
  // Vietnamese writes decimals with a comma: in a Vietnamese text a point
  // before three final digits groups thousands whatever follows.
  if (vietnamese_ && ontology_.reading == Reading::Extended)
    dots = textservices::DotGroups::Thousands;
  std::optional<double> value = textservices::read_number(digits, dots);
  // A number in other digits than ASCII, or zero, is no quantity. So is
  // every later start in it that ends with it: one that holds the same
  // digit beyond ASCII (any byte beyond ASCII in a number is part of one),
  // or the rest of a zero.
  if (!value) {
    for (std::size_t i = digits.size(); i-- > 0;) {
      if (static_cast<unsigned char>(digits[i]) >= 0x80) {
        no_quantity_end_ = number_end;
        no_quantity_from_ = digits.data() + i;
        break;
      }
    }
    return std::nullopt;
  }
  if (*value == 0) {
    no_quantity_end_ = number_end;
    no_quantity_from_ = number_end - 1;
    return std::nullopt;
  }
  if (unit) {
    return Quantity{*value * scale, unit->unit, unit_from + unit->length, unit->dot_thousands};
  }
  return Quantity{*value, std::nullopt, *number};
}

Lexer::LastQuantities Lexer::last_quantities_with_unit(bool (*wanted)(Unit)) const {
  LastQuantities last;
  const auto found = [&](const FoundQuantity& q) {
    last.any = q;
    if (wanted != nullptr && wanted(q.unit)) last.wanted = q;
  };
  const std::string_view text = text_;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(text[i - 1]);
    const bool starts_word =
        before < 0x80 && !std::isalnum(before) && before != '.' && before != ',';
    const std::string_view rest = text.substr(i);
    if (starts_word && c >= 'a' && c <= 'z') {
      if (const auto q = map_prefix(rest, ontology_.word_quantities)) {
        found(FoundQuantity{i, q->second, 1, q->first});
        i += q->second;
        continue;
      }
    }
    if (c < '0' || c > '9' || !starts_word) {
      ++i;
      continue;
    }
    if (const std::optional<Quantity> q = read_quantity(rest); q && q->unit) {
      found(FoundQuantity{i, q->length, q->value, *q->unit});
      i += q->length;
    } else {
      i += number_length(rest, &number_memo_).value_or(1);
    }
  }
  return last;
}

std::optional<Lexer::ExtendedUnit> Lexer::extended_unit(std::string_view rest,
                                                        std::size_t number) const {
  if (number >= rest.size()) return std::nullopt;
  // Thousands written with k, only before a unit: «1k units», «2.5k pcs».
  if (rest[number] == 'k') {
    const std::size_t from = skip_white_space(rest, number + 1);
    if (const std::optional<UnitFound> unit =
            unit_at(ontology_, rest.substr(from), from == number + 1)) {
      return ExtendedUnit{unit->unit, number, from + unit->length, 1000};
    }
    return std::nullopt;
  }
  if (const std::optional<std::size_t> end = container_end(rest, number)) {
    return ExtendedUnit{Unit::Fcl, number, *end, 1};
  }
  return std::nullopt;
}

std::optional<std::size_t> Lexer::container_end(std::string_view rest, std::size_t p) const {
  const Ontology& o = ontology_;
  p = skip_white_space(rest, p);
  // "x" or "×" between the count and the container.
  if (rest.substr(p).starts_with("x")) {
    p += 1;
  } else if (rest.substr(p).starts_with("×")) {
    p += std::string_view("×").size();
  } else {
    return std::nullopt;
  }
  p = skip_white_space(rest, p);
  // The length in feet, then its mark, glued or after white space.
  const auto length =
      std::find_if(o.container_lengths.begin(), o.container_lengths.end(),
                   [&](std::string_view l) { return rest.substr(p).starts_with(l); });
  if (length == o.container_lengths.end()) return std::nullopt;
  p += length->size();
  bool named = false;
  const auto word_at = [&](std::size_t at, const PhraseList& words) -> std::optional<std::size_t> {
    // A mark or word after the length may be glued to it («40hq», «40'»).
    for (std::string_view w : words) {
      if (rest.substr(at).starts_with(w) && is_boundary(rest.substr(at + w.size()))) {
        return at + w.size();
      }
    }
    return std::nullopt;
  };
  if (const auto mark = word_at(skip_white_space(rest, p), o.container_feet_marks)) {
    p = *mark;
    named = true;
  } else if (rest.substr(p).starts_with("'") || rest.substr(p).starts_with("’")) {
    // A mark glued to the length and to a container word: «40'hc».
    p += rest[p] == '\'' ? 1 : std::string_view("’").size();
    named = true;
  }
  // Then any container words: «fcl», «hq», «container».
  while (const auto word = word_at(skip_white_space(rest, p), o.container_words)) {
    p = *word;
    named = true;
  }
  if (!named || !is_boundary(rest.substr(p))) return std::nullopt;
  return p;
}

bool Lexer::far_end_of_thousands_range(std::string_view rest) const {
  return rest.data() == text_.data() + pos_ && token_end_ == thousands_to_end_ && holding_ &&
         held_.is(Tag::Kind::Connector);
}

textservices::DotGroups Lexer::range_end_dots(std::string_view after) const {
  // The range connector: "-", "/" or a range word, white space around it
  // and a colon that ends the near end («1.000: đến 2.000 cái»).
  std::size_t p = skip_white_space(after, 0);
  if (is_closing_colon(after.substr(p))) p = skip_white_space(after, p + 1);
  if (p < after.size() && (after[p] == '-' || after[p] == '/')) {
    ++p;
  } else if (auto n = list_match(after.substr(p), ontology_.range_words)) {
    p += *n;
  } else if (auto w = word_of(after.substr(p), kQuantityRangeWords)) {
    p += *w;
  } else {
    return textservices::DotGroups::Decimal;
  }
  p = skip_white_space(after, p);
  const std::string_view end = after.substr(p);
  std::optional<std::size_t> number = number_length(end);
  if (!number) return textservices::DotGroups::Decimal;
  const std::optional<UnitFound> unit =
      unit_at(ontology_, end.substr(skip_white_space(end, *number)));
  return unit && unit->dot_thousands ? textservices::DotGroups::Thousands
                                     : textservices::DotGroups::Decimal;
}

bool Lexer::range_hyphen(std::string_view rest) const {
  if (rest[0] != '-' || !holding_) return false;
  const TagView& before = held_;
  if (!before.is(Tag::Kind::Qty) && !before.is(Tag::Kind::Size)) return false;
  // Only white space may lie between the token and the hyphen.
  if (!textservices::trim(std::string_view(text_).substr(token_end_, pos_ - token_end_)).empty()) {
    return false;
  }
  std::string_view after = rest.substr(skip_white_space(rest, 1));
  if (after.empty()) return false;
  if (before.is(Tag::Kind::Qty)) return read_quantity(after).has_value();
  // Outside size context a number reads as a quantity, not as a size: in
  // «áo m-27» the hyphen joins nothing.
  if (!size_context_ && may_start_number(static_cast<unsigned char>(after[0])) &&
      read_quantity(after)) {
    return false;
  }
  return map_lookup(ontology_.size_map, ontology_.index.size_map, after).has_value();
}

std::optional<std::string_view> Lexer::context_size_number(std::string_view rest) const {
  const std::optional<std::size_t> n = number_length(rest, &number_memo_);
  if (!n || !is_boundary(rest.substr(*n))) return std::nullopt;
  const std::string_view number = rest.substr(0, *n);
  const PhraseList& sizes = ontology_.size_context_numbers;
  const auto size = std::find(sizes.begin(), sizes.end(), number);
  if (size == sizes.end()) return std::nullopt;
  return *size;
}

bool Lexer::size_follows(std::string_view after) const {
  const std::string_view next = after.substr(skip_white_space(after, 0));
  if (next.empty()) return false;
  if (map_lookup(ontology_.size_map, ontology_.index.size_map, next)) return true;
  return may_start_number(static_cast<unsigned char>(next[0])) &&
         context_size_number(next).has_value();
}

std::optional<std::size_t> Lexer::quantity_range_word(std::string_view rest) const {
  if (!holding_ || !held_.is(Tag::Kind::Qty)) return std::nullopt;
  const std::optional<std::size_t> word = word_of(rest, kQuantityRangeWords);
  if (!word) return std::nullopt;
  // Only white space may lie between the quantity and the word.
  if (!textservices::trim(std::string_view(text_).substr(token_end_, pos_ - token_end_)).empty()) {
    return std::nullopt;
  }
  const std::string_view after = rest.substr(skip_white_space(rest, *word));
  if (after.empty() || !may_start_number(static_cast<unsigned char>(after[0])) ||
      !read_quantity(after)) {
    return std::nullopt;
  }
  return word;
}

inline void Lexer::emit_range_to(std::size_t length) {
  const bool after_thousands = holding_ && token_end_ == thousands_qty_end_;
  emit(TagView::connector_of(ConnectorKind::To), length);
  if (after_thousands) thousands_to_end_ = token_end_;
}

std::optional<std::size_t> Lexer::dimension_length(std::string_view rest,
                                                   const Quantity& first) const {
  const std::size_t start = pos_;
  if (start < no_dimension_until_) return std::nullopt;
  std::size_t end = first.length;
  bool length_unit = is_length_unit(first.unit);
  bool joined = false;
  for (;;) {
    std::size_t link = skip_white_space(rest, end);
    if (link < rest.size() && rest[link] == 'x') {
      ++link;
    } else if (rest.substr(link).starts_with(kTimes)) {
      link += kTimes.size();
    } else {
      break;
    }
    link = skip_white_space(rest, link);
    if (link == rest.size() || !may_start_number(static_cast<unsigned char>(rest[link]))) break;
    const std::optional<Quantity> next = read_quantity(rest.substr(link), true);
    if (!next) break;
    end = link + next->length;
    length_unit = length_unit || is_length_unit(next->unit);
    joined = true;
  }
  if (joined && length_unit) return end;
  if (joined) no_dimension_until_ = start + end;
  return std::nullopt;
}

std::optional<std::size_t> Lexer::item_label_length(std::string_view rest) const {
  if (holding_ && held_.is(Tag::Kind::Word)) return std::nullopt;
  for (std::string_view word : kItemLabelWords) {
    if (!rest.starts_with(word)) continue;
    std::size_t end = skip_white_space(rest, word.size());
    const std::size_t digits = end;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
    if (end == digits || !is_closing_colon(rest.substr(end))) continue;
    return end + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> Lexer::standard_length(std::string_view rest) const {
  // Only the prefixes that start with the text's first byte can match; the
  // index keeps them in table order.
  const auto candidates =
      ontology_.index.standard_prefixes.starting_with(static_cast<unsigned char>(rest[0]));
  const std::uint64_t head = PrefixIndex::head_of(rest);
  for (const PrefixIndex::Key& key : candidates) {
    if (!key.starts(rest, head)) continue;
    const std::string_view prefix = key.text();
    // A prefix ending in a letter must not run on into a word: «iso9001» and
    // «din-933» are standards, «isolation» and «dining» are not.
    if (prefix.back() != ' ' && prefix.size() < rest.size() &&
        textservices::is_alphabetic(decode_at(rest, prefix.size(), nullptr))) {
      continue;
    }
    std::size_t end = skip_white_space(rest, prefix.size());
    while (end < rest.size()) {
      std::size_t n = 0;
      char32_t c = decode_at(rest, end, &n);
      if (c != U'-' && !is_alphanumeric(c)) break;
      end += n;
    }
    return end;
  }
  return std::nullopt;
}

// Emits the token of row `Row` of the vocabulary table, with `text` as its
// text where it has one, and applies the row's flag effects. Each row is a
// constant, so this is as cheap as code written out by hand. This and the
// emitters below are inlined into the run loop (measured: fewer
// instructions per token than calls).
template <std::size_t Row>
[[gnu::always_inline]] inline void Lexer::emit_row(std::string_view text, std::size_t length) {
  constexpr const Recogniser& row = kVocabulary[Row];
  if constexpr (row.size_context != Flag::Keep) size_context_ = row.size_context == Flag::Set;
  if constexpr (row.after_word != Flag::Keep) after_word_ = row.after_word == Flag::Set;
  if constexpr (row.kind == Tag::Kind::Word) {
    emit_word(text, length);
  } else if constexpr (row.kind == Tag::Kind::Connector && row.connector == ConnectorKind::To) {
    emit_range_to(length);
  } else {
    TagView tag;
    tag.kind = row.kind;
    tag.connector = row.connector;
    if constexpr (row.kind >= Tag::Kind::Color) tag.text = text;
    tag.lasting = row.values != nullptr;  // an ontology value: a constant
    emit(tag, length);
  }
}

// Emits row `Row`, whose table has a hit in `hits`: its token's text is the
// value of the key in the row's map, or with no map the key itself.
template <std::size_t Row>
[[gnu::always_inline]] inline void Lexer::emit_hit(std::string_view rest,
                                                   const PrefixIndexSet::Hits& hits) {
  constexpr const Recogniser& row = kVocabulary[Row];
  const PrefixIndex::Hit hit = hits.at(row.table);
  if constexpr (row.values != nullptr) {
    emit_row<Row>((ontology_.*row.values)[hit.entry].value, hit.length);
  } else {
    emit_row<Row>(rest.substr(0, hit.length), hit.length);
  }
}

[[gnu::always_inline]] inline void Lexer::emit_table(std::size_t table, std::string_view rest,
                                                     const PrefixIndexSet::Hits& hits) {
  using enum Cascade::Table;
  switch (static_cast<Cascade::Table>(table)) {
    case RangeWords:
      return emit_hit<row_of(RangeWords)>(rest, hits);
    case AndWords:
      return emit_hit<row_of(AndWords)>(rest, hits);
    case OrWords:
      return emit_hit<row_of(OrWords)>(rest, hits);
    case SizeKeywords:
      return emit_hit<row_of(SizeKeywords)>(rest, hits);
    case ColorKeywords:
      return emit_hit<row_of(ColorKeywords)>(rest, hits);
    case MaterialKeywords:
      return emit_hit<row_of(MaterialKeywords)>(rest, hits);
    case ProtectedPhrases:
      return emit_hit<row_of(ProtectedPhrases)>(rest, hits);
    case GenderMap:
      return emit_hit<row_of(GenderMap)>(rest, hits);
    case ColorMap:
      return emit_hit<row_of(ColorMap)>(rest, hits);
    case SizeMap:
      return emit_hit<row_of(SizeMap)>(rest, hits);
    case MaterialMap:
      return emit_hit<row_of(MaterialMap)>(rest, hits);
    case CountryMap:
      return emit_hit<row_of(CountryMap)>(rest, hits);
    case SkipPhrases:       // no row: passed over before the vocabulary
    case StandardPrefixes:  // read by their own rule
    case WordQuantities:    // read before the numbers
    case kCount:
      break;
  }
}

[[gnu::always_inline]] inline bool Lexer::quantity_or_dimension(std::string_view rest) {
  const std::optional<Quantity> qty = read_quantity(rest);
  if (!qty) return false;
  // A run of measures joined by «x» is a dimension of the product, not the
  // quantity ordered: it stays in the product's words as written.
  if (times_may_follow(rest, qty->length)) {
    if (const std::optional<std::size_t> dimension = dimension_length(rest, *qty)) {
      after_word_ = true;
      emit_word(rest.substr(0, *dimension), *dimension);
      return true;
    }
  }
  size_context_ = false;
  emit(TagView::qty(qty->value, qty->unit), qty->length);
  if (qty->dot_thousands) thousands_qty_end_ = token_end_;
  return true;
}

[[gnu::always_inline]] inline bool Lexer::range_or_label(unsigned char first,
                                                         std::string_view rest) {
  const std::uint8_t may = kRangeOrLabelFirst[first];
  if (may == 0) return false;
  if ((may & kMayHyphen) != 0 && range_hyphen(rest)) {
    emit_range_to(1);
    return true;
  }
  if ((may & kMayRangeWord) != 0 && holding_ && held_.is(Tag::Kind::Qty)) {
    if (const std::optional<std::size_t> n = quantity_range_word(rest)) {
      emit_range_to(*n);
      return true;
    }
  }
  // A label that numbers an item is no quantity («item 1: 200 pcs cap»).
  if ((may & kMayLabel) != 0 && !(holding_ && held_.is(Tag::Kind::Word))) {
    if (const std::optional<std::size_t> n = item_label_length(rest)) {
      pos_ += *n;
      return true;
    }
  }
  return false;
}

// Phrases that lead into a query say nothing and are passed over;
// quantities written in words («a dozen», the extended reading only) emit.
[[gnu::always_inline]] inline bool Lexer::lead_in_or_word_quantity(
    const PrefixIndexSet::Hits& hits) {
  if ((hits.found() & kSkipPhrases) != 0) {
    pos_ += hits.length(Cascade::SkipPhrases);
    return true;
  }
  if ((hits.found() & kWordQuantities) != 0 && !size_context_) {
    const PrefixIndex::Hit q = hits.at(Cascade::WordQuantities);
    emit(TagView::qty(1, ontology_.word_quantities[q.entry].value), q.length);
    return true;
  }
  return false;
}

// In size context a number is a size or a word, never a quantity: a key of
// the size map, a number the extended reading takes as a size, or a number
// that stands alone.
[[gnu::always_inline]] inline bool Lexer::size_in_context(std::string_view rest,
                                                          const PrefixIndexSet::Hits& hits,
                                                          bool number_here) {
  if (auto size = map_value(ontology_.size_map, hits[Cascade::SizeMap])) {
    emit(TagView::with_constant(Tag::Kind::Size, size->first), size->second);
    return true;
  }
  if (!number_here) return false;
  if (ontology_.reading == Reading::Extended) {
    if (const std::optional<std::string_view> size = context_size_number(rest)) {
      emit(TagView::with_constant(Tag::Kind::Size, *size), size->size());
      return true;
    }
  }
  if (auto n = number_length(rest, &number_memo_); n && is_boundary(rest.substr(*n))) {
    after_word_ = true;
    emit_word(rest.substr(0, *n), *n);
    return true;
  }
  return false;
}

// An inch size such as «1/2», «3/4"» or «1-1/2» is no quantity and no
// range: it is a word, with whatever runs on from it («3/4"»), in any
// context. Other numbers are sizes in size context, else quantities or
// dimensions.
[[gnu::always_inline]] inline bool Lexer::number_token(unsigned char first, std::string_view rest,
                                                       const PrefixIndexSet::Hits& hits,
                                                       bool number_here) {
  if (first <= '9' && first >= '0') {
    if (const std::size_t fraction = textservices::fraction_length(rest)) {
      after_word_ = true;
      const std::size_t end = word_end(rest, fraction);
      emit_word(rest.substr(0, end), end);
      return true;
    }
  }
  if (size_context_) return size_in_context(rest, hits, number_here);
  return number_here && quantity_or_dimension(rest);
}

// A "/" or "," separates. In the extended reading a list of sizes keeps
// size context: «size 40, 41, 42».
[[gnu::always_inline]] inline bool Lexer::separator(unsigned char first, std::string_view rest) {
  if (first != '/' && first != ',') return false;
  size_context_ =
      size_context_ && ontology_.reading == Reading::Extended && size_follows(rest.substr(1));
  emit(TagView::connector_of(ConnectorKind::Separator), 1);
  return true;
}

// The vocabulary, row by row in the table's order: the first row that
// matches here emits. Rows take the tables in their order, so the first
// row with a hit is the lowest table with one, among the tables whose rows
// may match in this text now. A standard needs a closer look than its key.
[[gnu::always_inline]] inline bool Lexer::vocabulary(std::string_view rest,
                                                     const PrefixIndexSet::Hits& hits) {
  std::uint32_t found = hits.found() & kVocabularyTables;
  if (vietnamese_) found &= after_word_ ? ~kLatinTables : ~(kLatinTables | kLatinOrAfterWordTables);
  if ((found & kTablesBeforeStandards) != 0) {
    emit_table(static_cast<std::size_t>(std::countr_zero(found)), rest, hits);
    return true;
  }
  if ((hits.found() & (std::uint32_t{1} << kStandards)) != 0) {
    if (const std::optional<std::size_t> n = standard_length(rest)) {
      emit_row<row_of(kStandards)>(
          keep(textservices::to_upper(textservices::trim(rest.substr(0, *n)))), *n);
      return true;
    }
  }
  if (found == 0) return false;
  emit_table(static_cast<std::size_t>(std::countr_zero(found)), rest, hits);
  return true;
}

// What no recogniser took. A ":" or ";" that ends a word is punctuation and
// says nothing: it is passed over like white space, so that a keyword keeps
// its hold on what follows («size: 40», «màu: đỏ»); a ";" ends size context
// as a "," does. Anything else is a word: up to white space, a terminator
// or a ":" or ";" that ends it, but at least one character (a terminator
// here becomes a word of its own). A number that is no quantity stays whole
// in it, as written («14.5%»).
[[gnu::always_inline]] inline void Lexer::colon_or_word(unsigned char first, std::string_view rest,
                                                        bool number_here) {
  if (is_closing_colon(rest)) {
    if (first == ';') size_context_ = false;
    ++pos_;
    return;
  }
  std::size_t end = 0;
  if (number_here) {
    if (const std::optional<std::size_t> n = number_length(rest, &number_memo_)) end = *n;
  }
  end = word_end(rest, end);
  if (end == 0) end = 1;
  after_word_ = true;
  size_context_ = false;
  emit_word(rest.substr(0, end), end);
}

// The step is the body of the run loop: inlined there, so that a step costs
// no call. The recognisers are tried in the cascade's order.
[[gnu::always_inline]] inline void Lexer::step() {
  const std::string_view rest(text_.data() + pos_, text_.size() - pos_);
  const unsigned char first = static_cast<unsigned char>(rest[0]);
  // The run loop has passed over ASCII white space; other white space
  // is passed over here.
  if (first >= 0x80) {
    if (std::size_t n = non_ascii_white_space_length(rest)) {
      pos_ += n;
      return;
    }
  }
  // Every cascade table's longest key here, found in one pass; the
  // recognisers below take them in the cascade's order. The text is
  // followed by a NUL byte (see the constructor).
  const PrefixIndexSet::Hits hits = ontology_.index.cascade.longest_before_nul(rest);
  if (lead_in_or_word_quantity(hits)) return;
  // A text without numeric characters beyond ASCII has no number that
  // starts beyond ASCII.
  const bool number_here = first < 0x80 ? may_start_number(first) : numeric_beyond_ascii_;
  if (number_token(first, rest, hits, number_here)) return;
  if (range_or_label(first, rest)) return;
  if (separator(first, rest)) return;
  if (vocabulary(rest, hits)) return;
  colon_or_word(first, rest, number_here);
}

}  // namespace phrasekit
