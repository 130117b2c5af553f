#include "phrasekit/src/lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "phrasekit/src/number_scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace phrasekit {
namespace {

using textservices::decode_at;

// Besides U+1EA1..U+1EF9 at odd code points (the lower-case letters of the
// Latin Extended Additional block that Vietnamese uses).
constexpr char32_t kVietnameseLetters[] = {
    U'à', U'á', U'â', U'ã', U'è', U'é', U'ê', U'ì', U'í', U'ò', U'ó',
    U'ô', U'õ', U'ù', U'ú', U'ý', U'ă', U'đ', U'ĩ', U'ũ', U'ơ', U'ư',
};

// Unit keys after which «1.500» groups thousands (Vietnamese writes a dot
// there): «1.500 cái» is fifteen hundred, «2.500 kg» two and a half.
constexpr std::string_view kDotThousandsUnitKeys[] = {
    "đôi", "cái", "chiếc", "bộ", "cuộn", "tấm", "tấn", "lít",
};

// The characters that end a word without being part of it (besides white
// space): the boundary punctuation other than "-" and "/".
constexpr bool is_word_terminator(char c) {
  return c == '!' || c == ')' || c == ',' || c == '.' || c == '?';
}

constexpr bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::size_t white_space_at(std::string_view text, std::size_t pos) {
  return white_space_length(std::string_view(text.data() + pos, text.size() - pos));
}

// Whether `text` (lower-cased, valid UTF-8) holds a Vietnamese letter.
bool holds_vietnamese_letter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    if (is_vietnamese_letter(decode_at(text, i, &n))) return true;
    i += n;
  }
  return false;
}

// The lower-case forms of the characters beyond ASCII that `lower_plain`
// reads (U+0080..U+02FF and U+1E00..U+1EFF), each with whether it holds a
// Vietnamese letter; a form of size 0 is one the common lower-case table
// does not keep. Built once, on first use, from that table.
class PlainForms {
 public:
  struct Form {
    std::uint8_t size = 0;
    bool vietnamese = false;
    char bytes[7] = {};
  };
  static const PlainForms& get() {
    static const PlainForms forms;
    return forms;
  }
  const Form& below_combining(char32_t c) const { return below_combining_[c - 0x80]; }
  const Form& latin_extended_additional(char32_t c) const { return extended_[c - 0x1E00]; }

 private:
  PlainForms() {
    for (char32_t c = 0x80; c < 0x300; ++c) below_combining_[c - 0x80] = form_of(c);
    for (char32_t c = 0x1E00; c < 0x1F00; ++c) extended_[c - 0x1E00] = form_of(c);
  }
  static Form form_of(char32_t c) {
    Form f;
    const std::optional<std::string_view> form = textservices::common_lower_form(c);
    if (!form || form->empty() || form->size() > sizeof f.bytes) return f;
    f.size = static_cast<std::uint8_t>(form->size());
    std::memcpy(f.bytes, form->data(), form->size());
    f.vietnamese = holds_vietnamese_letter(*form);
    return f;
  }
  std::array<Form, 0x300 - 0x80> below_combining_;
  std::array<Form, 0x100> extended_;
};

// The text that the lexer reads, in one pass: `query` trimmed and lower-cased,
// with whether it holds a Vietnamese letter. This is the plain reading
// (canonical form, trim, full lower-case mapping, then a look for Vietnamese
// letters) for the texts that queries mostly are: well-formed, every
// character below U+0300 or in Latin Extended Additional (so the text is in
// NFC as it stands, see textservices::canonical_text), no white space beyond
// ASCII at either end, and every character beyond ASCII one that the common
// lower-case table maps. Runs of eight ASCII bytes go as one word. Returns
// false for any other text, `out` then unspecified.
bool lower_plain(std::string_view query, std::string& out, bool* vietnamese) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  std::string_view text = query;
  while (!text.empty() && is_ascii_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_white_space(text.back())) text.remove_suffix(1);
  *vietnamese = false;
  out.clear();
  if (text.empty()) return true;
  std::size_t last = text.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
  if (white_space_length(text) != 0 || white_space_length(text.substr(last)) != 0) return false;

  const std::size_t n = text.size();
  const char* src = text.data();
  const auto byte = [src](std::size_t k) { return static_cast<unsigned char>(src[k]); };
  const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  const PlainForms* forms = nullptr;
  // Forms are mostly as long as their characters; `out` grows when not.
  out.resize(n);
  char* dst = out.data();
  std::size_t i = 0, j = 0;
  while (i < n) {
    std::uint64_t x;
    if (i + 8 <= n && (std::memcpy(&x, src + i, 8), (x & kHigh) == 0)) {
      // A byte is upper-case if adding 0x80 - 'A' sets its top bit and
      // adding 0x80 - 'Z' - 1 does not; ASCII bytes never carry.
      x |= ((x + kOnes * (0x80 - 'A')) & ~(x + kOnes * (0x80 - 'Z' - 1)) & kHigh) >> 2;
      std::memcpy(dst + j, &x, 8);
      i += 8;
      j += 8;
      continue;
    }
    const unsigned char c = byte(i);
    if (c < 0x80) {
      dst[j++] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
      ++i;
      continue;
    }
    if (forms == nullptr) forms = &PlainForms::get();
    const PlainForms::Form* form;
    if (c >= 0xC2 && c <= 0xCB && i + 1 < n && continuation(i + 1)) {
      form = &forms->below_combining((char32_t{c & 0x1Fu} << 6) | (byte(i + 1) & 0x3Fu));
      i += 2;
    } else if (c == 0xE1 && i + 2 < n && byte(i + 1) >= 0xB8 && byte(i + 1) <= 0xBB &&
               continuation(i + 2)) {
      form = &forms->latin_extended_additional(0x1000 | ((byte(i + 1) & 0x3Fu) << 6) |
                                               (byte(i + 2) & 0x3Fu));
      i += 3;
    } else {
      return false;
    }
    if (form->size == 0) return false;
    *vietnamese = *vietnamese || form->vietnamese;
    if (j + form->size + (n - i) > out.size()) {
      out.resize(j + form->size + (n - i));
      dst = out.data();
    }
    std::memcpy(dst + j, form->bytes, form->size);
    j += form->size;
  }
  out.resize(j);
  return true;
}

// The encoded length of the character that starts at `pos` (< size), as
// textservices::char_length_at gives it: by its lead byte, cut at the end.
inline std::size_t char_length(std::string_view text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, text.size() - pos);
}

std::size_t skip_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    std::size_t n = white_space_at(text, pos);
    if (n == 0) break;
    pos += n;
  }
  return pos;
}

bool is_dot_thousands_unit(std::string_view key) {
  return std::find(std::begin(kDotThousandsUnitKeys), std::end(kDotThousandsUnitKeys), key) !=
         std::end(kDotThousandsUnitKeys);
}

bool is_alphanumeric(char32_t c) {
  return textservices::is_alphabetic(c) || textservices::is_numeric(c);
}

// The value and key length of the longest key of an indexed map at the start
// of `rest`, as `Lexer::map_prefix` finds them.
template <class Value>
std::optional<std::pair<Value, std::size_t>> map_lookup(const Map<Value>& map,
                                                        const PrefixIndex& index,
                                                        std::string_view rest) {
  if (auto hit = index.longest(rest)) return std::pair{map[hit->entry].value, hit->length};
  return std::nullopt;
}

// A map's value and key length for a hit of the cascade index.
template <class Value>
std::optional<std::pair<Value, std::size_t>> map_value(const Map<Value>& map,
                                                       std::optional<PrefixIndex::Hit> hit) {
  if (hit) return std::pair{map[hit->entry].value, hit->length};
  return std::nullopt;
}

// A list's key length for a hit of the cascade index.
std::optional<std::size_t> list_length(std::optional<PrefixIndex::Hit> hit) {
  if (hit) return hit->length;
  return std::nullopt;
}

// What a recogniser does to one of the lexer's flags when it emits.
enum class Flag : std::uint8_t { Keep, Set, Clear };

// When a recogniser may match: always; in text without Vietnamese letters
// or after a word (in Vietnamese text «nam» is a gender and «len» a
// material only after a word: «áo nam»); only in text without Vietnamese
// letters (country names are English).
enum class When : std::uint8_t { Always, LatinOrAfterWord, Latin };

// The row of the standard designations, which have no table of keys.
constexpr std::size_t kStandards = Cascade::kCount;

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

// A text buffer that keeps its capacity from one lexer to the next on this
// thread: a lexer lower-cases into it while no other lexer on the thread
// does, so that a typical query's text needs no allocation. A buffer that
// grew large is let go rather than kept.
struct SpareText {
  std::string text;
  bool taken = false;
};
thread_local SpareText t_spare_text;
constexpr std::size_t kKeptTextCapacity = 4096;

std::string& claim_spare_text(std::string& own) {
  SpareText& spare = t_spare_text;
  if (spare.taken) return own;
  spare.taken = true;
  return spare.text;
}

}  // namespace

bool is_vietnamese_letter(char32_t c) {
  if (c >= 0x1EA1 && c <= 0x1EF9) return c % 2 == 1;
  return std::find(std::begin(kVietnameseLetters), std::end(kVietnameseLetters), c) !=
         std::end(kVietnameseLetters);
}

std::optional<std::size_t> Lexer::list_match(std::string_view rest, const TextList& list) {
  std::optional<std::size_t> best;
  for (std::string_view entry : list) {
    if ((!best || entry.size() > *best) && rest.starts_with(entry) &&
        is_boundary(rest.substr(entry.size()))) {
      best = entry.size();
    }
  }
  return best;
}

Lexer::~Lexer() {
  if (&text_ == &own_text_) return;
  if (text_.capacity() > kKeptTextCapacity) std::string().swap(text_);
  t_spare_text.taken = false;
}

Lexer::Lexer(std::string_view query, const Ontology& ontology)
    : ontology_(ontology), text_(claim_spare_text(own_text_)) {
  if (lower_plain(query, text_, &vietnamese_)) return;
  // Any other text: canonical form, trim, the full lower-case mapping.
  std::string storage;
  const std::string_view trimmed =
      textservices::trim(textservices::canonical_text(query, &storage));
  bool ascii = true;
  if (!textservices::lower_common(trimmed, text_, &ascii, nullptr)) {
    text_ = textservices::to_lower(trimmed);
  }
  vietnamese_ = holds_vietnamese_letter(text_);
}

void Lexer::run(TokenSink& sink) {
  sink_ = &sink;
  const std::size_t n = text_.size();
  while (pos_ < n && !stopped_) {
    // ASCII white space between tokens is passed over here, not by a step
    // of the cascade each.
    while (is_ascii_white_space(text_[pos_])) {
      if (++pos_ == n) break;
    }
    if (pos_ < n) step();
  }
  hand_over();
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

void Lexer::hand_over() {
  if (!held_) return;
  if (!stopped_ && !sink_->take(*held_)) stopped_ = true;
  held_.reset();
  building_ = nullptr;
}

inline void Lexer::emit(const TagView& tag, std::size_t consumed) {
  hand_over();
  held_ = tag;
  pos_ += consumed;
  token_end_ = pos_;
}

std::string& Lexer::keep(std::string text) {
  std::string& slot = kept_[kept_count_++ % kKept];
  slot = std::move(text);
  return slot;
}

void Lexer::emit_word(std::string_view word, std::size_t consumed) {
  // Merging here, as each word arrives, gives the same list as a separate
  // pass that joins every run of adjacent words with single spaces.
  if (held_ && held_->is(Tag::Kind::Word)) {
    std::string_view& held = held_->text;
    if (building_ == nullptr && held.data() + held.size() + 1 == word.data() &&
        held.data()[held.size()] == ' ') {
      // One space apart in the text: the merged word is a stretch of it.
      held = std::string_view(held.data(), held.size() + 1 + word.size());
    } else {
      if (building_ == nullptr) building_ = &keep(std::string(held));
      *building_ += ' ';
      *building_ += word;
      held = *building_;
    }
  } else {
    hand_over();
    held_ = TagView::with_text(Tag::Kind::Word, word);
  }
  pos_ += consumed;
  token_end_ = pos_;
}

std::optional<Lexer::Quantity> Lexer::read_quantity(std::string_view rest) const {
  std::optional<std::size_t> number = number_length(rest, &number_memo_);
  if (!number) return std::nullopt;
  const std::size_t unit_at = skip_white_space(rest, *number);
  const auto unit = map_lookup(ontology_.unit_map, ontology_.index.unit_map, rest.substr(unit_at));
  const auto dots = unit ? (is_dot_thousands_unit(rest.substr(unit_at, unit->second))
                                ? textservices::DotGroups::Thousands
                                : textservices::DotGroups::Decimal)
                         : range_end_dots(rest.substr(*number));
  std::optional<double> value = number_value(rest.substr(0, *number), dots);
  // A number in other digits than ASCII, or zero, is no quantity.
  if (!value || *value == 0) return std::nullopt;
  if (unit) return Quantity{*value, unit->first, unit_at + unit->second};
  // Without a unit the number must stand alone: «3xl» and «10k» are not
  // quantities.
  if (!is_boundary(rest.substr(*number))) return std::nullopt;
  return Quantity{*value, std::nullopt, *number};
}

textservices::DotGroups Lexer::range_end_dots(std::string_view after) const {
  // The range connector: "-", "/" or a range word, white space around it.
  std::size_t p = skip_white_space(after, 0);
  if (p < after.size() && (after[p] == '-' || after[p] == '/')) {
    ++p;
  } else if (auto n = list_match(after.substr(p), ontology_.range_words)) {
    p += *n;
  } else {
    return textservices::DotGroups::Decimal;
  }
  p = skip_white_space(after, p);
  const std::string_view end = after.substr(p);
  std::optional<std::size_t> number = number_length(end);
  if (!number) return textservices::DotGroups::Decimal;
  const std::size_t unit_at = skip_white_space(end, *number);
  const auto unit = map_lookup(ontology_.unit_map, ontology_.index.unit_map, end.substr(unit_at));
  return unit && is_dot_thousands_unit(end.substr(unit_at, unit->second))
             ? textservices::DotGroups::Thousands
             : textservices::DotGroups::Decimal;
}

bool Lexer::range_hyphen(std::string_view rest) const {
  if (rest[0] != '-' || !held_) return false;
  const TagView& before = *held_;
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

// The walk over the rows is unrolled when compiled: each row is a constant,
// so its test and its effects are as cheap as code written out by hand.
template <std::size_t Row>
bool Lexer::try_row(std::string_view rest, const PrefixIndexSet::Hits& hits) {
  constexpr const Recogniser& row = kVocabulary[Row];
  if constexpr (row.when == When::LatinOrAfterWord) {
    if (vietnamese_ && !after_word_) return false;
  } else if constexpr (row.when == When::Latin) {
    if (vietnamese_) return false;
  }
  std::size_t length = 0;
  std::string_view text;
  if constexpr (row.table == kStandards) {
    const std::optional<std::size_t> n =
        ontology_.index.standard_prefixes.any_starting_with(static_cast<unsigned char>(rest[0]))
            ? standard_length(rest)
            : std::nullopt;
    if (!n) return false;
    length = *n;
    text = keep(textservices::to_upper(textservices::trim(rest.substr(0, length))));
  } else {
    if (((hits.found() >> row.table) & 1) == 0) return false;
    length = hits.length(row.table);
    if constexpr (row.values != nullptr) {
      text = (ontology_.*row.values)[hits.entry(row.table)].value;
    } else {
      text = rest.substr(0, length);
    }
  }
  if constexpr (row.size_context != Flag::Keep) size_context_ = row.size_context == Flag::Set;
  if constexpr (row.after_word != Flag::Keep) after_word_ = row.after_word == Flag::Set;
  if constexpr (row.kind == Tag::Kind::Word) {
    emit_word(text, length);
  } else {
    TagView tag;
    tag.kind = row.kind;
    tag.connector = row.connector;
    if constexpr (row.kind >= Tag::Kind::Color) tag.text = text;
    tag.lasting = row.values != nullptr;  // an ontology value: a constant
    emit(tag, length);
  }
  return true;
}

void Lexer::step() {
  using Kind = Tag::Kind;
  const std::string_view rest = std::string_view(text_).substr(pos_);
  const Ontology& o = ontology_;
  const unsigned char first = static_cast<unsigned char>(rest[0]);

  // The run loop has passed over ASCII white space; other white space
  // is passed over here.
  if (first >= 0x80) {
    if (std::size_t n = non_ascii_white_space_length(rest)) {
      pos_ += n;
      return;
    }
  }
  // Every cascade table's longest key here, found in one pass; the cascade
  // below takes them in its order.
  const PrefixIndexSet::Hits hits = o.index.cascade.longest(rest);
  if (auto n = list_length(hits[Cascade::SkipPhrases])) {
    pos_ += *n;
    return;
  }

  // Numbers. In size context they are sizes or plain words, never quantities.
  if (size_context_) {
    if (auto size = map_value(o.size_map, hits[Cascade::SizeMap])) {
      emit(TagView::with_constant(Kind::Size, size->first), size->second);
      return;
    }
    if (auto n = number_length(rest, &number_memo_); n && is_boundary(rest.substr(*n))) {
      after_word_ = true;
      emit_word(rest.substr(0, *n), *n);
      return;
    }
  } else if (may_start_number(first)) {
    if (auto qty = read_quantity(rest)) {
      size_context_ = false;
      emit(TagView::qty(qty->value, qty->unit), qty->length);
      return;
    }
  }

  if (first == '-' && range_hyphen(rest)) {
    emit(TagView::connector_of(ConnectorKind::To), 1);
    return;
  }
  if (first == '/' || first == ',') {
    size_context_ = false;
    emit(TagView::connector_of(ConnectorKind::Separator), 1);
    return;
  }
  // The vocabulary, row by row in the table's order: the first row that
  // matches here emits.
  if (hits.any() || o.index.standard_prefixes.any_starting_with(first)) {
    const bool emitted = [&]<std::size_t... Row>(std::index_sequence<Row...>) {
      return (try_row<Row>(rest, hits) || ...);
    }
    (std::make_index_sequence<std::size(kVocabulary)>{});
    if (emitted) return;
  }

  // A ":" or ";" that ends a word is punctuation and says nothing: it is
  // passed over like white space, so that a keyword keeps its hold on what
  // follows («size: 40», «màu: đỏ»).
  if (is_closing_colon(rest)) {
    ++pos_;
    return;
  }
  // A word: up to white space, a terminator or a ":" or ";" that ends it,
  // but at least one character (a terminator here becomes a word of its
  // own). ASCII bytes are tested directly; only other characters need
  // decoding.
  std::size_t end = 0;
  while (end < rest.size()) {
    const unsigned char c = static_cast<unsigned char>(rest[end]);
    if (c < 0x80) {
      if (is_word_terminator(static_cast<char>(c)) || is_ascii_white_space(static_cast<char>(c)) ||
          is_closing_colon(rest.substr(end))) {
        break;
      }
      ++end;
    } else {
      if (white_space_at(rest, end) != 0) break;
      end += char_length(rest, end);
    }
  }
  if (end == 0) end = 1;
  after_word_ = true;
  size_context_ = false;
  emit_word(rest.substr(0, end), end);
}

Tokens tokenize(std::string_view query) { return Lexer(query, ONTOLOGY.get()).run(); }

}  // namespace phrasekit
