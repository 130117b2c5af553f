#include "tenderkit/src/internal/price.h"
#include "tenderkit/src/internal/price_testing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "tenderkit/src/internal/alternatives.h"
#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/digit_match.h"
#include "tenderkit/src/internal/first_bytes.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

using textservices::DotGroups;
using textservices::LazyRegex;
using textservices::Match;
using textservices::Span;

#define PRICE_CURRENCIES "USD|EUR|GBP|CNY|JPY|VND|SGD"
// The signs of the dong besides its code: «VNĐ» (any case), «₫», and a
// lone «đ» that no letter or digit follows. Each reads as VND.
#define DONG_SIGNS R"(VNĐ|₫|đ(?!\w))"
#define PRICE_CURRENCY_GROUP "(?:" PRICE_CURRENCIES "|" DONG_SIGNS ")"
// An amount whose thousands are grouped by single spaces or no-break
// spaces («450 000», «1 029,00»): one to three digits, groups of exactly
// three, at most two decimals. It counts only where a currency or no word
// follows it, so that «@ 5 100 pcs» keeps its quantity.
#define SPACED_AMOUNT                                          \
  R"(\d{1,3}(?:[ \x{A0}]\d{3})++(?:[.,]\d{1,2})?+(?![.,]?\d))" \
  R"((?:(?=\s*)" PRICE_CURRENCY_GROUP R"()|(?!\s*\w)))"
#define PRICE_PATTERN                                                                            \
  R"((?i)[,(]?\s*(?:)" BIDSIFT_PRICE_MARKERS R"()()" SPACED_AMOUNT R"(|)" BIDSIFT_NUMBER_PATTERN \
  R"()\s*()" PRICE_CURRENCIES "|" DONG_SIGNS R"()?)"                                             \
  R"(\s*(?:/[^\s,).]+)?\s*[.)]?)"
// Group 1 the amount, group 2 the currency code. The anchored form is tried
// only where a match can begin (see find_price).
constinit LazyRegex RE_PRICE{PRICE_PATTERN};
constinit LazyRegex RE_PRICE_AT{BIDSIFT_AT_OFFSET(PRICE_PATTERN)};

// The extended reading's price phrase. Currencies stand before or after
// the amount, as signs or codes: «$24.95», «US$ 12», «USD 14.99», «€ 53,20»,
// «53,20 €», «£9.99», «¥1,200», «1.200.000₫». Markers are those buyers
// write: «target price», «unit price», «price:», «đơn giá», «giá», «@», and
// «at» before a priced amount. A phrase is a marker and an amount, or an
// amount with a currency on either side; an amount begins no word or
// number. Group 1 the currency before the amount, group 2 the amount,
// group 3 the currency after it (a phrase uses at most one of 1 and 3
// where both are given: the one before wins). The word lists below are
// read by the scan too (see find_price_extended), so that each word is
// written here alone.
#define EXTENDED_CODE_LIST "USD|EUR|GBP|CNY|JPY|VND|SGD|VNĐ"
#define EXTENDED_SIGNS R"(US\$|\$|€|£|¥|₫)"
#define EXTENDED_MARKER_LIST \
  R"(target\s+price|unit\s+price|price|target|đơn\s+giá|giá\s+mục\s+tiêu|giá)"
#define EXTENDED_MARK "@"
#define EXTENDED_AT "at"
#define EXTENDED_DONG_LETTER "đ"
#define EXTENDED_CODES "(?:" EXTENDED_CODE_LIST R"()(?!\w))"
#define EXTENDED_BEFORE R"((?:\bUS\$|\$|€|£|¥|₫|\b)" EXTENDED_CODES ")"
#define EXTENDED_AFTER "(?:" EXTENDED_SIGNS "|" EXTENDED_CODES "|" EXTENDED_DONG_LETTER R"((?!\w)))"
#define EXTENDED_MARKERS \
  R"((?:\b(?:)" EXTENDED_MARKER_LIST R"()\b|)" EXTENDED_MARK R"()\s*[:=]?\s*)"
#define EXTENDED_AMOUNT                                                      \
  R"((?<![\w.,])(?:\d{1,3}(?:[ \x{A0}]\d{3})++(?:[.,]\d{1,2})?+(?![.,]?\d))" \
  R"((?:(?=\s*)" EXTENDED_AFTER R"()|(?!\s*\w))|)" BIDSIFT_NUMBER_PATTERN R"())"
#define EXTENDED_PRICE_PATTERN                                                                 \
  R"((?i)[,(]?\s*(?|)" EXTENDED_MARKERS R"((?:()" EXTENDED_BEFORE R"()\s*)?()" EXTENDED_AMOUNT \
  R"()(?:\s*()" EXTENDED_AFTER R"())?)"                                                        \
  R"(|(?:\b)" EXTENDED_AT R"(\s+)?()" EXTENDED_BEFORE R"()\s*()" EXTENDED_AMOUNT               \
  R"()(?:\s*()" EXTENDED_AFTER R"())?)"                                                        \
  R"(|(?:\b)" EXTENDED_AT R"(\s+)?()()" EXTENDED_AMOUNT R"()\s*()" EXTENDED_AFTER R"()))"      \
  R"(\s*(?:/\s*[^\s,).]+)?\s*[.)]?)"
constinit LazyRegex RE_EXTENDED_PRICE{EXTENDED_PRICE_PATTERN};
// Tried only where a phrase may begin (see find_price_extended).
constinit LazyRegex RE_EXTENDED_PRICE_AT{BIDSIFT_AT_OFFSET(EXTENDED_PRICE_PATTERN)};

constexpr bool is_ascii_word(unsigned char b) {
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_';
}
constexpr bool is_ascii_letter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

// A word of the lists above as the scan reads it: lower-cased, without
// the pattern's escapes, cut at the first white-space class («target\s+
// price» reads «target» where a phrase begins, «price» where it ends).
struct ListWord {
  std::array<char, 16> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

constexpr ListWord list_word(std::string_view text) {
  ListWord out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') c = text[++i];
    if (out.size == out.bytes.size()) throw std::logic_error("list word too long");
    out.bytes[out.size++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
  }
  return out;
}

// The first words of an alternation's alternatives, or the last ones.
template <std::size_t N>
constexpr std::array<ListWord, N> edge_words(std::string_view alternation, bool last) {
  std::array<ListWord, N> out{};
  const auto alternatives = split_alternation<N>(alternation);
  for (std::size_t i = 0; i < N; ++i) {
    std::string_view a = alternatives[i];
    if (last) {
      const std::size_t gap = a.rfind("\\s+");
      if (gap != std::string_view::npos) a.remove_prefix(gap + 3);
    } else {
      a = a.substr(0, a.find("\\s+"));
    }
    out[i] = list_word(a);
  }
  return out;
}

constexpr std::size_t CODE_N = count_alternatives(EXTENDED_CODE_LIST);
constexpr std::size_t SIGN_N = count_alternatives(EXTENDED_SIGNS);
constexpr std::size_t MARKER_N = count_alternatives(EXTENDED_MARKER_LIST);
constexpr auto CODE_WORDS = edge_words<CODE_N>(EXTENDED_CODE_LIST, false);
constexpr auto SIGN_WORDS = edge_words<SIGN_N>(EXTENDED_SIGNS, false);
constexpr auto MARKER_FIRST = edge_words<MARKER_N>(EXTENDED_MARKER_LIST, false);
constexpr auto MARKER_LAST = edge_words<MARKER_N>(EXTENDED_MARKER_LIST, true);
constexpr ListWord MARK_WORD = list_word(EXTENDED_MARK);
constexpr ListWord AT_WORD = list_word(EXTENDED_AT);
constexpr ListWord DONG_LETTER = list_word(EXTENDED_DONG_LETTER);

// The ASCII letters that a word begins with, up to its first other byte:
// what WordList compares caselessly («VNĐ» → «vn», «giá» → «gi»).
constexpr std::string_view ascii_head(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && is_ascii_word(static_cast<unsigned char>(word[n]))) ++n;
  if (n < word.size() && word[n] == '$') ++n;  // «us$»
  return word.substr(0, n);
}

// The words of some lists that begin with an ASCII letter, as their ASCII
// heads, for some_word_at; and the first bytes of the others.
struct StartSet {
  std::array<std::string_view, 32> heads{};
  std::size_t count = 0;
  std::array<bool, 256> first{};  // the first byte of a word that begins otherwise
  constexpr void add(std::string_view word) {
    const auto c = static_cast<unsigned char>(word[0]);
    if (is_ascii_letter(c)) {
      if (count == heads.size()) throw std::logic_error("too many words");
      heads[count++] = ascii_head(word);
    } else {
      first[c] = true;
    }
  }
  template <std::size_t N>
  constexpr void add_all(const std::array<ListWord, N>& words) {
    for (const ListWord& word : words) add(word.view());
  }
};

// Where an element of the phrase may begin: a marker, «at», a currency
// before the amount. And where a currency after the amount may begin.
constexpr StartSet ELEMENT_STARTS = [] {
  StartSet s;
  s.add_all(MARKER_FIRST);
  s.add_all(CODE_WORDS);
  s.add_all(SIGN_WORDS);
  s.add(MARK_WORD.view());
  s.add(AT_WORD.view());
  return s;
}();
constexpr StartSet AFTER_STARTS = [] {
  StartSet s;
  s.add_all(CODE_WORDS);
  s.add_all(SIGN_WORDS);
  s.add(DONG_LETTER.view());
  return s;
}();
constexpr std::size_t ELEMENT_HEADS = ELEMENT_STARTS.count;
constexpr std::size_t AFTER_HEADS = AFTER_STARTS.count;
constexpr std::array<std::string_view, ELEMENT_HEADS> ELEMENT_HEAD_WORDS = [] {
  std::array<std::string_view, ELEMENT_HEADS> out{};
  for (std::size_t i = 0; i < ELEMENT_HEADS; ++i) out[i] = ELEMENT_STARTS.heads[i];
  return out;
}();
constexpr std::array<std::string_view, AFTER_HEADS> AFTER_HEAD_WORDS = [] {
  std::array<std::string_view, AFTER_HEADS> out{};
  for (std::size_t i = 0; i < AFTER_HEADS; ++i) out[i] = AFTER_STARTS.heads[i];
  return out;
}();
constexpr WordList<ELEMENT_HEADS> ELEMENT_HEAD_LIST{ELEMENT_HEAD_WORDS};
constexpr WordList<AFTER_HEADS> AFTER_HEAD_LIST{AFTER_HEAD_WORDS};

// What may stand just before an amount, past white space: the last word of
// a marker or a currency before the amount. Words that end in ASCII
// letters are compared; a word that ends beyond ASCII («giá», «VNĐ», «€»),
// or whose last ASCII letters follow a byte beyond ASCII («tiêu»), is
// answered by the byte beyond ASCII that ends it or stands before its
// last letters. Other bytes: the last byte of an ASCII sign («$»), the
// mark «@», and the ":" or "=" after a marker.
struct EndSet {
  std::array<ListWord, 32> words{};
  std::size_t count = 0;
  std::array<bool, 128> last{};
  constexpr void add(std::string_view word) {
    const auto end = static_cast<unsigned char>(word.back());
    if (end >= 0x80) return;
    if (!is_ascii_letter(end)) {
      last[end] = true;
      return;
    }
    std::size_t b = word.size();
    while (b > 0 && is_ascii_letter(static_cast<unsigned char>(word[b - 1]))) --b;
    if (b > 0 && static_cast<unsigned char>(word[b - 1]) < 0x80) {
      throw std::logic_error("a word whose last letters follow an ASCII byte");
    }
    if (b > 0) return;
    if (count == words.size()) throw std::logic_error("too many words");
    words[count++] = list_word(word);
  }
  template <std::size_t N>
  constexpr void add_all(const std::array<ListWord, N>& list) {
    for (const ListWord& word : list) add(word.view());
  }
};
constexpr EndSet BEFORE_AMOUNT = [] {
  EndSet s;
  s.add_all(MARKER_LAST);
  s.add_all(CODE_WORDS);
  s.add_all(SIGN_WORDS);
  s.add(MARK_WORD.view());
  return s;
}();

// The bytes where a word of `set` may begin: the first letters of its
// ASCII heads in either case, the lead bytes of U+017F LONG S and U+212A
// KELVIN SIGN (an «s» and a «k» under (?i), which some_word_at reads), the
// first bytes of its other words.
constexpr std::array<bool, 256> first_bytes_of(const StartSet& set) {
  std::array<bool, 256> out = set.first;
  for (std::size_t i = 0; i < set.count; ++i) {
    const char c = set.heads[i][0];
    out[static_cast<unsigned char>(c)] = true;
    out[static_cast<unsigned char>(c) & ~0x20u] = true;
    if (c == 's') out[0xC5] = true;
    if (c == 'k') out[0xE2] = true;
  }
  return out;
}
constexpr std::array<bool, 256> ELEMENT_FIRST = first_bytes_of(ELEMENT_STARTS);

// Whether some word of `set` (ASCII heads caselessly, other words by their
// first byte) may begin at `pos`.
template <std::size_t N>
bool starts_at(std::string_view text, std::size_t pos, const StartSet& set,
               const WordList<N>& heads) {
  if (pos >= text.size()) return false;
  return set.first[static_cast<unsigned char>(text[pos])] || some_word_at(text, pos, heads);
}

// Whether a currency of the extended pattern may begin at `pos`.
bool currency_may_begin(std::string_view text, std::size_t pos) {
  return starts_at(text, pos, AFTER_STARTS, AFTER_HEAD_LIST);
}

// What currency_may_follow found for the numbers of one stretch: every
// number that begins inside [.., end) runs to the same end, so the answer
// holds for all of them, and a run of numbers is walked once.
struct FollowMemo {
  std::size_t end = 0;
  bool answer = false;
};

// Whether a currency may follow the number that begins at `pos`, past
// white space: the number read as far as it can go (digits, "." and ",",
// a space or no-break space before a digit). A digit beyond ASCII may go
// on with it, so it may.
bool currency_may_follow(std::string_view text, std::size_t pos, FollowMemo* memo) {
  if (pos < memo->end) return memo->answer;
  const std::size_t n = text.size();
  for (;;) {
    while (pos < n &&
           ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.' || text[pos] == ',')) {
      ++pos;
    }
    const std::size_t gap = pos < n && text[pos] == ' '         ? 1
                            : text.substr(pos, 2) == "\xC2\xA0" ? 2
                                                                : 0;
    if (gap == 0 || pos + gap >= n || text[pos + gap] < '0' || text[pos + gap] > '9') break;
    pos += gap;
  }
  memo->end = pos;
  if (pos < n && static_cast<unsigned char>(text[pos]) >= 0x80 &&
      digit_beyond_ascii(text, pos) != Tri::kNo) {
    memo->answer = true;
  } else {
    memo->answer = currency_may_begin(text, skip_white_space(text, pos));
  }
  return memo->answer;
}

// Whether the character beyond ASCII at `pos` may be a digit: none is
// below U+0660 (lead bytes under D9) or among the Latin letters with two
// marks (E1 BA, E1 BB), where Vietnamese text spends most of its bytes.
bool digit_beyond_ascii_at(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0xD9) return false;
  if (c == 0xE1 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next == 0xBA || next == 0xBB) return false;
  }
  return digit_beyond_ascii(text, pos) != Tri::kNo;
}

// Whether an amount may begin at the ASCII digit at `pos`: no word
// character, "." or "," stands before it (beyond ASCII: may).
bool amount_may_begin(std::string_view text, std::size_t pos) {
  if (pos == 0) return true;
  const auto before = static_cast<unsigned char>(text[pos - 1]);
  return before >= 0x80 || (!is_ascii_word(before) && before != '.' && before != ',');
}

// Whether a marker or a currency may end just before the amount at `pos`,
// past white space and a ":" or "=" (see BEFORE_AMOUNT).
bool priced_before(std::string_view text, std::size_t pos) {
  std::size_t q = back_over_spaces(text, pos, 0);
  if (q > 0 && (text[q - 1] == ':' || text[q - 1] == '=')) q = back_over_spaces(text, q - 1, 0);
  if (q == 0) return false;
  const auto end = static_cast<unsigned char>(text[q - 1]);
  if (end >= 0x80) return true;
  if (!is_ascii_letter(end)) return BEFORE_AMOUNT.last[end];
  std::size_t b = q - 1;
  while (b > 0 && is_ascii_letter(static_cast<unsigned char>(text[b - 1]))) --b;
  if (b > 0 && static_cast<unsigned char>(text[b - 1]) >= 0x80) return true;
  for (std::size_t i = 0; i < BEFORE_AMOUNT.count; ++i) {
    const std::string_view word = BEFORE_AMOUNT.words[i].view();
    if (word.size() == q - b && caseless_word_end(text, b, word) == q) return true;
  }
  return false;
}

// Whether an element of a phrase may begin at `pos`: a marker, «at» or a
// currency as a word, a sign, "@", or an amount that a currency may follow.
bool element_may_begin(std::string_view text, std::size_t pos, FollowMemo* memo) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c >= '0' && c <= '9')
    return amount_may_begin(text, pos) && currency_may_follow(text, pos, memo);
  if (c >= 0x80) {
    return c >= 0xC0 && (starts_at(text, pos, ELEMENT_STARTS, ELEMENT_HEAD_LIST) ||
                         digit_beyond_ascii_at(text, pos));
  }
  if (is_ascii_letter(c) && pos > 0 && is_ascii_word(static_cast<unsigned char>(text[pos - 1]))) {
    return false;
  }
  return starts_at(text, pos, ELEMENT_STARTS, ELEMENT_HEAD_LIST);
}

// The codes that the signs stand for. A bare "$" is the US dollar unless
// the document names another dollar (see tenderkit.cc).
struct SignCode {
  std::string_view sign;  // lower case
  std::string_view code;
};
constexpr SignCode SIGN_CODES[] = {
    {"us$", "USD"},      {"$", "USD"},        {"\xE2\x82\xAC", "EUR"},
    {"\xC2\xA3", "GBP"}, {"\xC2\xA5", "JPY"}, {"\xE2\x82\xAB", "VND"},
};

// Whether a price marker stands at `pos`: «target» or «giá» in any letter
// case, or "@".
bool price_marker_at(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c == '@') return true;
  if ((c | 0x20) == 't') return caseless_word_end(text, pos, "target") != npos;
  const std::size_t e = caseless_word_end(text, pos, "gi");
  if (e == npos) return false;
  std::string_view a = text.substr(e, 2);
  return a == "\xC3\xA1" || a == "\xC3\x81";  // «á» or «Á»
}

// The currency codes of the pattern in lower case, as caseless_word_end
// compares them.
constexpr std::size_t CURRENCY_COUNT = count_alternatives(PRICE_CURRENCIES);
constexpr auto CURRENCY_CODES = split_alternation<CURRENCY_COUNT>(PRICE_CURRENCIES);
constexpr auto LOWER_CODES = [] {
  std::array<std::array<char, 3>, CURRENCY_COUNT> out{};
  for (std::size_t i = 0; i < CURRENCY_COUNT; ++i) {
    if (CURRENCY_CODES[i].size() != 3) throw std::logic_error("currency code of other than 3");
    for (std::size_t k = 0; k < 3; ++k) out[i][k] = static_cast<char>(CURRENCY_CODES[i][k] | 0x20);
  }
  return out;
}();
constexpr auto CODE_FIRST = [] {
  std::array<std::string_view, CURRENCY_COUNT> words{};
  for (std::size_t i = 0; i < CURRENCY_COUNT; ++i) words[i] = {LOWER_CODES[i].data(), 3};
  return caseless_first_bytes(words);
}();

// Where a letter of «giá mục tiêu» stands at `pos` in either case: `lower`
// is its lower-case form, `upper` its capital (a letter beyond ASCII has no
// other caseless partner). The end, or npos.
std::size_t vi_letter_end(std::string_view text, std::size_t pos, std::string_view lower,
                          std::string_view upper) {
  const std::string_view rest = text.substr(std::min(pos, text.size()));
  if (rest.starts_with(lower)) return pos + lower.size();
  if (rest.starts_with(upper)) return pos + upper.size();
  return npos;
}

// Where «giá\s+mục\s+tiêu\s*» ends when it stands at `pos` (any letter case).
std::size_t vi_marker_end(std::string_view text, std::size_t pos) {
  const auto spaces = [&](std::size_t at) {  // \s+
    const std::size_t e = at == npos ? npos : skip_white_space(text, at);
    return e == at ? npos : e;
  };
  const auto word = [&](std::size_t at, std::string_view head, std::string_view lower,
                        std::string_view upper, std::string_view tail) {
    if (at == npos || (at = caseless_word_end(text, at, head)) == npos) return npos;
    if ((at = vi_letter_end(text, at, lower, upper)) == npos) return npos;
    return caseless_word_end(text, at, tail);
  };
  std::size_t at = word(pos, "gi", "\xC3\xA1", "\xC3\x81", "");     // «giá»
  at = word(spaces(at), "m", "\xE1\xBB\xA5", "\xE1\xBB\xA4", "c");  // «mục»
  at = word(spaces(at), "ti", "\xC3\xAA", "\xC3\x8A", "u");         // «tiêu»
  return at == npos ? npos : skip_white_space(text, at);
}

// Whether a currency of the price pattern stands at `at`: a code of seven
// or a sign of the dong. Its span goes into `*code`.
Verdict currency_at(std::string_view text, std::size_t at, textservices::Span* code) {
  const std::size_t n = text.size();
  if (at >= n) return Verdict::kNoMatch;
  if (CODE_FIRST[static_cast<unsigned char>(text[at])]) {
    for (const auto& lower : LOWER_CODES) {
      const std::size_t e = caseless_word_end(text, at, std::string_view(lower.data(), 3));
      if (e != npos) {
        *code = {at, e};
        return Verdict::kMatch;
      }
    }
  }
  const auto dong_letter_end = [&](std::size_t p) {  // «đ» or «Đ»
    const std::string_view a = text.substr(std::min(p, n), 2);
    return a == "\xC4\x91" || a == "\xC4\x90" ? p + 2 : npos;
  };
  if (const std::size_t v = caseless_word_end(text, at, "vn"); v != npos) {
    if (const std::size_t e = dong_letter_end(v); e != npos) {
      *code = {at, e};
      return Verdict::kMatch;
    }
  }
  if (text.substr(at, 3) == "\xE2\x82\xAB") {  // «₫»
    *code = {at, at + 3};
    return Verdict::kMatch;
  }
  if (const std::size_t e = dong_letter_end(at); e != npos) {
    const Tri word = word_at(text, e);
    if (word == Tri::kMaybe) return Verdict::kUnsure;
    if (word == Tri::kNo) {
      *code = {at, e};
      return Verdict::kMatch;
    }
  }
  return Verdict::kNoMatch;
}

// Where the groups «␣ddd» (a space or no-break space, three \d) from `e`
// end, possessively, and how many there are; kUnsure where a character
// beyond ASCII may be a digit.
Verdict digit_groups_end(std::string_view text, std::size_t* e, std::size_t* groups) {
  for (;;) {
    std::size_t gap = 0;
    if (*e < text.size() && text[*e] == ' ') gap = 1;
    if (text.substr(*e, 2) == "\xC2\xA0") gap = 2;
    if (gap == 0) return Verdict::kMatch;
    for (std::size_t k = 0; k < 3; ++k) {
      const Tri t = digit_at(text, *e + gap + k);
      if (t == Tri::kMaybe) return Verdict::kUnsure;
      if (t == Tri::kNo) return Verdict::kMatch;
    }
    *e += gap + 3;
    ++*groups;
  }
}

// «(?:[.,]\d{1,2})?+(?![.,]?\d)» from `*e`: the decimals taken into `*e`.
Verdict decimals_end(std::string_view text, std::size_t* e) {
  if (*e < text.size() && (text[*e] == '.' || text[*e] == ',')) {
    const Tri first = digit_at(text, *e + 1);
    if (first == Tri::kMaybe) return Verdict::kUnsure;
    if (first == Tri::kYes) {
      const Tri second = digit_at(text, *e + 2);
      if (second == Tri::kMaybe) return Verdict::kUnsure;
      *e += second == Tri::kYes ? 3 : 2;
    }
  }
  const std::size_t after = *e < text.size() && (text[*e] == '.' || text[*e] == ',') ? *e + 1 : *e;
  for (std::size_t at : {*e, after}) {
    const Tri t = digit_at(text, at);
    if (t == Tri::kMaybe) return Verdict::kUnsure;
    if (t == Tri::kYes) return Verdict::kNoMatch;
  }
  return Verdict::kMatch;
}

// Whether a currency or no word follows `e`, past white space.
Verdict currency_or_no_word_after(std::string_view text, std::size_t e) {
  const std::size_t next = skip_white_space(text, e);
  textservices::Span code;
  const Verdict currency = currency_at(text, next, &code);
  if (currency != Verdict::kNoMatch) return currency;
  const Tri word = word_at(text, next);
  if (word == Tri::kMaybe) return Verdict::kUnsure;
  return word == Tri::kYes ? Verdict::kNoMatch : Verdict::kMatch;
}

// Where the space-grouped amount (SPACED_AMOUNT, or the first alternative
// of EXTENDED_AMOUNT) that begins at `p` ends, in `*end`. Its runs are
// possessive and its leading digits cannot give back (a shorter run stands
// before a digit, not a space), so it has at most one reading.
// `follows(text, e)` says whether what stands after it lets it count: a
// currency or no word (currency_or_no_word_after for the price pattern).
template <class Follows>
Verdict spaced_amount_at(std::string_view text, std::size_t p, std::size_t* end,
                         Follows&& follows) {
  std::size_t e = p;
  while (e < p + 4) {
    const Tri t = digit_at(text, e);
    if (t == Tri::kMaybe) return Verdict::kUnsure;
    if (t == Tri::kNo) break;
    ++e;
  }
  if (e == p || e == p + 4) return Verdict::kNoMatch;
  std::size_t groups = 0;
  Verdict v = digit_groups_end(text, &e, &groups);
  if (v != Verdict::kMatch) return v;
  if (groups == 0) return Verdict::kNoMatch;
  if ((v = decimals_end(text, &e)) != Verdict::kMatch) return v;
  if ((v = follows(text, e)) == Verdict::kMatch) *end = e;
  return v;
}

// Where «[^\s,).]*» from `e` ends: the run up to white space, ",", ")" or
// ".".
std::size_t unit_run_end(std::string_view text, std::size_t e) {
  const std::size_t n = text.size();
  while (e < n) {
    const auto c = static_cast<unsigned char>(text[e]);
    if (c < 0x80) {
      if (textservices::is_ascii_space(c) || c == ',' || c == ')' || c == '.') break;
      ++e;
    } else {
      std::size_t length = 0;
      if (textservices::is_white_space(textservices::decode_at(text, e, &length))) break;
      e += length;
    }
  }
  return e;
}

// Where «(?:/[^\s,).]+)?» from `at` ends: "/" and what follows up to white
// space, ",", ")" or ".".
std::size_t per_unit_end(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '/') return at;
  const std::size_t e = unit_run_end(text, at + 1);
  return e > at + 1 ? e : at;
}

// The price pattern anchored at `start`, by hand. Everything after the
// amount is optional, so the amount's first reading is the match.
Verdict price_at(std::string_view text, std::size_t start, Hit* m) {
  const std::size_t n = text.size();
  std::size_t pos = start;
  if (pos < n && (text[pos] == ',' || text[pos] == '(')) ++pos;
  pos = skip_white_space(text, pos);
  if (pos >= n) return Verdict::kNoMatch;
  if (text[pos] == '@') {
    pos = skip_white_space(text, pos + 1);
  } else if (const std::size_t t = caseless_word_end(text, pos, "target"); t != npos) {
    pos = skip_white_space(text, t);
    if (pos < n && (text[pos] == ':' || text[pos] == '=')) ++pos;
    pos = skip_white_space(text, pos);
  } else if ((pos = vi_marker_end(text, pos)) == npos) {
    return Verdict::kNoMatch;
  }
  const std::size_t p = pos;
  const auto rest = [&](std::size_t number_end) {
    std::size_t at = skip_white_space(text, number_end);
    textservices::Span code;
    const Verdict currency = currency_at(text, at, &code);
    if (currency == Verdict::kUnsure) return Verdict::kUnsure;
    if (currency == Verdict::kMatch) at = skip_white_space(text, code.end);
    at = skip_white_space(text, per_unit_end(text, at));
    if (at < n && (text[at] == '.' || text[at] == ')')) ++at;
    *m = Hit({start, at}, {p, number_end}, code);
    return Verdict::kMatch;
  };
  std::size_t spaced_end = 0;
  const Verdict spaced = spaced_amount_at(text, p, &spaced_end, currency_or_no_word_after);
  if (spaced == Verdict::kUnsure) return Verdict::kUnsure;
  if (spaced == Verdict::kMatch) return rest(spaced_end);
  return each_number_end(text, p, rest);
}

// The extended price pattern anchored at a start, by hand. Its words come
// from the lists the pattern is built from: each entry of a table is an
// alternative of one list, its words split where the list has «\s+».
struct ListPhrase {
  std::array<ListWord, 3> words{};
  std::size_t count = 0;
};

// An ASCII list word of up to eight bytes as one machine word, for
// comparing it with eight bytes of text at once: `bytes` the word in
// memory order, `fold` the case bit of its letters, `mask` its bytes.
// `long_forms` when it holds an «s» or a «k», which (?i) also matches as
// U+017F or U+212A, longer than one byte.
struct PackedWord {
  std::uint64_t bytes = 0;
  std::uint64_t fold = 0;
  std::uint64_t mask = 0;
  std::size_t size = 0;
  bool packed = false;
  bool long_forms = false;
};

constexpr unsigned byte_shift(std::size_t i) {
  return std::endian::native == std::endian::little ? unsigned(8 * i) : unsigned(56 - 8 * i);
}

constexpr PackedWord pack(std::string_view word) {
  PackedWord p;
  if (word.size() > 8) return p;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (c >= 0x80) return PackedWord{};
    p.bytes |= std::uint64_t{c} << byte_shift(i);
    p.mask |= std::uint64_t{0xFF} << byte_shift(i);
    if (c >= 'a' && c <= 'z') p.fold |= std::uint64_t{0x20} << byte_shift(i);
    p.long_forms = p.long_forms || c == 's' || c == 'k';
  }
  p.size = word.size();
  p.packed = true;
  return p;
}

// The eight bytes of `text` from `pos`, zeros past its end.
inline std::uint64_t load8_at(std::string_view text, std::size_t pos) {
  std::uint64_t v = 0;
  std::memcpy(&v, text.data() + pos, std::min<std::size_t>(8, text.size() - pos));
  return v;
}

// How an entry meets the text on either side: a word boundary before it
// (\b before a word character: no word character before it), no word
// character after it ((?!\w)).
struct TableEntry {
  ListPhrase phrase;
  std::array<PackedWord, 3> packed{};
  bool bounded_before = false;
  bool bounded_after = false;
};

// The entries of a few lists in the pattern's order, with the entries that
// each first byte may begin: bit i of `by_first[b]` set when entry i may
// begin with byte b (an ASCII letter in either case, U+017F for "s" and
// U+212A for "k"; for a letter beyond ASCII every lead byte, since its
// capital may have another; any other byte itself).
template <std::size_t N>
struct PhraseTable {
  static_assert(N <= 32);
  std::array<TableEntry, N> entries{};
  std::size_t count = 0;
  std::array<std::uint32_t, 256> by_first{};

  // Adds the alternatives of `alternation`. `letters` says whether a
  // character beyond ASCII that begins one is a letter (which has a case).
  template <std::size_t K>
  constexpr void add(std::string_view alternation, bool letters, bool before, bool after) {
    for (std::string_view a : split_alternation<K>(alternation)) add_one(a, letters, before, after);
  }
  constexpr void add_one(std::string_view alternative, bool letters, bool before, bool after) {
    if (count == N) throw std::logic_error("phrase table: too many entries");
    TableEntry& e = entries[count];
    for (;;) {
      const std::size_t gap = alternative.find("\\s+");
      if (e.phrase.count == e.phrase.words.size()) throw std::logic_error("too many words");
      e.phrase.words[e.phrase.count++] = list_word(alternative.substr(0, gap));
      if (gap == std::string_view::npos) break;
      alternative.remove_prefix(gap + 3);
    }
    for (std::size_t i = 0; i < e.phrase.count; ++i) e.packed[i] = pack(e.phrase.words[i].view());
    const auto c = static_cast<unsigned char>(e.phrase.words[0].bytes[0]);
    e.bounded_before = before && (is_ascii_letter(c) || (c >= 0x80 && letters));
    e.bounded_after = after;
    mark_first(c, letters, 1u << count);
    ++count;
  }
  constexpr void mark_first(unsigned char c, bool letters, std::uint32_t bit) {
    by_first[c] |= bit;
    if (is_ascii_letter(c)) {
      by_first[c & ~0x20u] |= bit;
      if (c == 's') by_first[0xC5] |= bit;
      if (c == 'k') by_first[0xE2] |= bit;
    } else if (c >= 0x80 && letters) {
      for (unsigned b = 0xC2; b <= 0xF4; ++b) by_first[b] |= bit;
    }
  }
};

constexpr std::size_t DONG_N = count_alternatives(EXTENDED_DONG_LETTER);
// The markers of the first alternative, each with a word boundary on either
// side.
constexpr auto MARKER_TABLE = [] {
  PhraseTable<MARKER_N> t;
  t.add<MARKER_N>(EXTENDED_MARKER_LIST, true, true, true);
  return t;
}();
// EXTENDED_BEFORE: the signs (a word boundary before «US$»), then the codes.
constexpr auto BEFORE_TABLE = [] {
  PhraseTable<SIGN_N + CODE_N> t;
  t.add<SIGN_N>(EXTENDED_SIGNS, false, true, false);
  t.add<CODE_N>(EXTENDED_CODE_LIST, true, true, true);
  return t;
}();
// EXTENDED_AFTER: the signs, the codes, the lone letter of the dong.
constexpr auto AFTER_TABLE = [] {
  PhraseTable<SIGN_N + CODE_N + DONG_N> t;
  t.add<SIGN_N>(EXTENDED_SIGNS, false, false, false);
  t.add<CODE_N>(EXTENDED_CODE_LIST, true, false, true);
  t.add<DONG_N>(EXTENDED_DONG_LETTER, true, false, true);
  return t;
}();

// A character's lower-case form: by the common table beyond ASCII, else the
// character itself.
std::string_view lower_form(std::string_view text, std::size_t pos, std::size_t* length) {
  const char32_t c = textservices::decode_at(text, pos, length);
  const std::optional<std::string_view> form = textservices::common_lower_form(c);
  return form ? *form : text.substr(pos, *length);
}

// Where `word` (a list word: ASCII lower-cased, anything else as written)
// ends when it stands at `pos` under (?i), or npos. ASCII letters compare
// as caseless_word_end does; a character beyond ASCII matches a character
// with the same lower-case form (the letters of the lists have no caseless
// partner other than their capital).
std::size_t list_word_end(std::string_view text, std::size_t pos, std::string_view word) {
  while (!word.empty()) {
    std::size_t ascii = 0;
    while (ascii < word.size() && static_cast<unsigned char>(word[ascii]) < 0x80) ++ascii;
    if (ascii > 0) {
      pos = caseless_word_end(text, pos, word.substr(0, ascii));
      if (pos == npos) return npos;
      word.remove_prefix(ascii);
      continue;
    }
    if (pos >= text.size() || static_cast<unsigned char>(text[pos]) < 0x80) return npos;
    std::size_t want = textservices::char_length_at(word, 0);
    if (text.compare(pos, want, word, 0, want) != 0) {
      std::size_t have = 0;
      if (lower_form(text, pos, &have) != lower_form(word, 0, &want)) return npos;
      pos += have;
    } else {
      pos += want;
    }
    word.remove_prefix(want);
  }
  return pos;
}

// list_word_end for a word that may be packed: eight bytes at once, and the
// byte-wise reading only where a byte beyond ASCII may be a long form.
std::size_t packed_word_end(std::string_view text, std::size_t pos, const ListWord& word,
                            const PackedWord& packed) {
  if (!packed.packed) return list_word_end(text, pos, word.view());
  if (pos >= text.size()) return npos;
  const std::uint64_t v = load8_at(text, pos);
  if (((v | packed.fold) & packed.mask) == packed.bytes) return pos + packed.size;
  if (packed.long_forms && (v & 0x8080808080808080ull) != 0) {
    return list_word_end(text, pos, word.view());
  }
  return npos;
}

// Where the phrase of `entry` ends when it stands at `pos`: its words with
// \s+ between.
std::size_t phrase_end(std::string_view text, std::size_t pos, const TableEntry& entry) {
  for (std::size_t i = 0; i < entry.phrase.count && pos != npos; ++i) {
    if (i > 0) {
      const std::size_t gap_end = skip_white_space(text, pos);
      if (gap_end == pos) return npos;
      pos = gap_end;
    }
    pos = packed_word_end(text, pos, entry.phrase.words[i], entry.packed[i]);
  }
  return pos;
}

// Whether no word character stands before `pos` (a character start).
Tri no_word_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return Tri::kYes;
  const Tri t = word_at(text, char_start_before(text, pos));
  return t == Tri::kMaybe ? t : t == Tri::kYes ? Tri::kNo : Tri::kYes;
}

// A Tri as the verdict of a condition of the pattern.
Verdict verdict_of(Tri t) {
  return t == Tri::kYes ? Verdict::kMatch : t == Tri::kNo ? Verdict::kNoMatch : Verdict::kUnsure;
}

// Whether `entry` stands at `pos` within its boundaries: its end in `*end`.
Verdict entry_at(std::string_view text, std::size_t pos, const TableEntry& entry,
                 std::size_t* end) {
  const std::size_t e = phrase_end(text, pos, entry);
  if (e == npos) return Verdict::kNoMatch;
  if (entry.bounded_before) {
    const Verdict v = verdict_of(no_word_before(text, pos));
    if (v != Verdict::kMatch) return v;
  }
  if (entry.bounded_after) {
    const Tri t = word_at(text, e);
    if (t != Tri::kNo) return t == Tri::kYes ? Verdict::kNoMatch : Verdict::kUnsure;
  }
  *end = e;
  return Verdict::kMatch;
}

// Calls `rest(end)` for each entry of `table` that stands at `pos`, in the
// pattern's order, until one does not say kNoMatch; returns that verdict,
// or kNoMatch.
template <std::size_t N, class Rest>
Verdict each_entry_end(std::string_view text, std::size_t pos, const PhraseTable<N>& table,
                       Rest&& rest) {
  if (pos >= text.size()) return Verdict::kNoMatch;
  for (std::uint32_t mask = table.by_first[static_cast<unsigned char>(text[pos])]; mask != 0;
       mask &= mask - 1) {
    std::size_t end = 0;
    Verdict v = entry_at(text, pos, table.entries[std::countr_zero(mask)], &end);
    if (v == Verdict::kMatch) v = rest(end);
    if (v != Verdict::kNoMatch) return v;
  }
  return Verdict::kNoMatch;
}

// The currency after an amount (EXTENDED_AFTER) at `pos`: its span.
Verdict currency_after_at(std::string_view text, std::size_t pos, Span* span) {
  return each_entry_end(text, pos, AFTER_TABLE, [&](std::size_t end) {
    *span = {pos, end};
    return Verdict::kMatch;
  });
}

// «(?:(?=\s*AFTER)|(?!\s*\w))» at `e`: a currency or no word follows.
Verdict extended_currency_or_no_word_after(std::string_view text, std::size_t e) {
  const std::size_t next = skip_white_space(text, e);
  Span span;
  const Verdict currency = currency_after_at(text, next, &span);
  if (currency != Verdict::kNoMatch) return currency;
  const Tri word = word_at(text, next);
  return word == Tri::kMaybe ? Verdict::kUnsure
         : word == Tri::kYes ? Verdict::kNoMatch
                             : Verdict::kMatch;
}

// The parts of an extended phrase: the groups and where the last ends.
struct PhraseParts {
  Span before;
  Span amount;
  Span after;
  std::size_t end = 0;
};

// Calls `rest(end)` for each reading of EXTENDED_AMOUNT at `p`, in the
// engine's order (the space-grouped amount, then the number's readings).
template <class Rest>
Verdict each_amount_end(std::string_view text, std::size_t p, Rest&& rest) {
  if (digit_at(text, p) == Tri::kNo) return Verdict::kNoMatch;
  if (p > 0 && (text[p - 1] == '.' || text[p - 1] == ',')) return Verdict::kNoMatch;
  const Verdict clear = verdict_of(no_word_before(text, p));  // (?<![\w.,])
  if (clear != Verdict::kMatch) return clear;
  std::size_t spaced_end = 0;
  const Verdict spaced = spaced_amount_at(text, p, &spaced_end, extended_currency_or_no_word_after);
  if (spaced == Verdict::kUnsure) return spaced;
  if (spaced == Verdict::kMatch) {
    const Verdict v = rest(spaced_end);
    if (v != Verdict::kNoMatch) return v;
  }
  return each_number_end(text, p, rest);
}

// «(AMOUNT)(?:\s*(AFTER))?» at `p`: nothing after the amount can fail, so
// its first reading is the match.
Verdict amount_and_any_currency_at(std::string_view text, std::size_t p, PhraseParts* parts) {
  return each_amount_end(text, p, [&](std::size_t end) {
    Span after;
    const std::size_t next = skip_white_space(text, end);
    const Verdict v = currency_after_at(text, next, &after);
    if (v == Verdict::kUnsure) return v;
    parts->amount = {p, end};
    parts->after = v == Verdict::kMatch ? after : Span{};
    parts->end = v == Verdict::kMatch ? after.end : end;
    return Verdict::kMatch;
  });
}

// «(BEFORE)\s*(AMOUNT)(?:\s*(AFTER))?» at `p`.
Verdict currency_and_amount_at(std::string_view text, std::size_t p, PhraseParts* parts) {
  return each_entry_end(text, p, BEFORE_TABLE, [&](std::size_t end) {
    const Verdict v = amount_and_any_currency_at(text, skip_white_space(text, end), parts);
    if (v == Verdict::kMatch) parts->before = {p, end};
    return v;
  });
}

// The first alternative: «(?:\b(?:MARKERS)\b|@)\s*[:=]?\s*», then an
// optional currency, the amount and an optional currency.
Verdict marked_phrase_at(std::string_view text, std::size_t pos, PhraseParts* parts) {
  const auto rest = [&](std::size_t marker_end) {
    std::size_t p = skip_white_space(text, marker_end);
    if (p < text.size() && (text[p] == ':' || text[p] == '=')) p = skip_white_space(text, p + 1);
    const Verdict v = currency_and_amount_at(text, p, parts);
    return v != Verdict::kNoMatch ? v : amount_and_any_currency_at(text, p, parts);
  };
  const Verdict v = each_entry_end(text, pos, MARKER_TABLE, rest);
  if (v != Verdict::kNoMatch) return v;
  const std::string_view mark = MARK_WORD.view();
  return text.substr(pos).starts_with(mark) ? rest(pos + mark.size()) : Verdict::kNoMatch;
}

// «(?:\bat\s+)?» and then `rest` at `pos`: with «at» first, then without.
template <class Rest>
Verdict after_optional_at(std::string_view text, std::size_t pos, Rest&& rest) {
  const std::size_t at_end = list_word_end(text, pos, AT_WORD.view());
  if (at_end != npos) {
    const std::size_t gap_end = skip_white_space(text, at_end);
    if (gap_end > at_end) {
      Verdict v = verdict_of(no_word_before(text, pos));
      if (v == Verdict::kMatch) v = rest(gap_end);
      if (v != Verdict::kNoMatch) return v;
    }
  }
  return rest(pos);
}

// The third alternative's «()(AMOUNT)\s*(AFTER)» at `p`: a currency must
// follow, so every reading of the amount is tried.
Verdict amount_then_currency_at(std::string_view text, std::size_t p, PhraseParts* parts) {
  return each_amount_end(text, p, [&](std::size_t end) {
    Span after;
    const Verdict v = currency_after_at(text, skip_white_space(text, end), &after);
    if (v == Verdict::kMatch) *parts = {{p, p}, {p, end}, after, after.end};
    return v;
  });
}

// EXTENDED_PRICE_PATTERN anchored at `start`, by hand: the alternatives in
// the pattern's order, and after the one that matches, the optional tail
// «\s*(?:/\s*[^\s,).]+)?\s*[.)]?», which always matches.
Verdict extended_price_at(std::string_view text, std::size_t start, Match* m) {
  const std::size_t n = text.size();
  std::size_t pos = start;
  if (pos < n && (text[pos] == ',' || text[pos] == '(')) ++pos;
  pos = skip_white_space(text, pos);
  PhraseParts parts;
  Verdict v = marked_phrase_at(text, pos, &parts);
  if (v == Verdict::kNoMatch) {
    v = after_optional_at(text, pos,
                          [&](std::size_t p) { return currency_and_amount_at(text, p, &parts); });
  }
  if (v == Verdict::kNoMatch) {
    v = after_optional_at(text, pos,
                          [&](std::size_t p) { return amount_then_currency_at(text, p, &parts); });
  }
  if (v != Verdict::kMatch) return v;
  std::size_t e = skip_white_space(text, parts.end);
  if (e < n && text[e] == '/') {
    const std::size_t unit = skip_white_space(text, e + 1);
    const std::size_t unit_end = unit_run_end(text, unit);
    if (unit_end > unit) e = unit_end;
  }
  e = skip_white_space(text, e);
  if (e < n && (text[e] == '.' || text[e] == ')')) ++e;
  *m = Match({start, e}, {parts.before, parts.amount, parts.after});
  return Verdict::kMatch;
}

// The leftmost extended phrase whose elements begin in [lo, hi].
std::optional<Match> phrase_between(std::string_view text, std::size_t lo, std::size_t hi,
                                    FollowMemo* memo) {
  for (std::size_t pos = lo; pos <= hi; ++pos) {
    // Only a digit, a byte that may be a digit's lead byte and the first
    // bytes of the words can begin an element.
    const auto c = static_cast<unsigned char>(text[pos]);
    if (!ELEMENT_FIRST[c] && (c < '0' || c > '9') && c < 0xD9) continue;
    if (!element_may_begin(text, pos, memo)) continue;
    // From any offset of the "," or "(" and white space before an element
    // the pattern goes on alike, so only the earliest is tried.
    std::size_t start = back_over_spaces(text, pos, 0);
    if (start > 0 && (text[start - 1] == ',' || text[start - 1] == '(')) --start;
    Match hand;
    const Verdict verdict = extended_price_at(text, start, &hand);
    if (verdict == Verdict::kMatch) return hand;
    if (verdict == Verdict::kNoMatch) continue;
    static const textservices::Regex& at = RE_EXTENDED_PRICE_AT.get();
    if (std::optional<Match> m = at.find(text, start)) return m;
  }
  return std::nullopt;
}

// A currency code as matched, upper-cased; ASCII directly, anything else
// (U+017F LONG S for "S") by the full mapping.
// A sign of the dong holds «đ» or «Đ» (lead byte C4), or is «₫».
std::string upper_code(std::string_view code) {
  if (code.find('\xC4') != std::string_view::npos || code == "\xE2\x82\xAB") return "VND";
  std::string out(code);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return textservices::to_upper(code);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

// An amount without the spaces and no-break spaces that group its
// thousands: «450 000» reads as «450000».
std::string without_group_spaces(std::string_view amount) {
  std::string out;
  out.reserve(amount.size());
  for (std::size_t i = 0; i < amount.size(); ++i) {
    if (amount[i] == ' ') continue;
    if (amount.substr(i, 2) == "\xC2\xA0") {
      ++i;
      continue;
    }
    out += amount[i];
  }
  return out;
}

}  // namespace

// Every match is an optional "," or "(", white space, then a marker. From
// any of the offsets that reach one marker that way the pattern goes on
// alike, so only the earliest of them is tried.
std::optional<Hit> find_price(std::string_view text, std::size_t from) {
  static const textservices::Regex& price = RE_PRICE_AT.get();
  ByteScan<PriceMarkerPairs> scan(text, from);
  for (std::size_t m = scan.next(); m != npos; m = scan.next()) {
    if (!price_marker_at(text, m)) continue;
    std::size_t start = back_over_spaces(text, m, 0);
    if (start > 0 && (text[start - 1] == ',' || text[start - 1] == '(')) --start;
    Hit hand;
    const Verdict verdict = price_at(text, start, &hand);
    if (verdict == Verdict::kMatch) return hand;
    if (verdict == Verdict::kNoMatch) continue;
    std::optional<Match> found = price.find(text, start);
    if (found && found->whole().begin == start) return Hit(*found);
  }
  return std::nullopt;
}

std::optional<Match> find_price_by_pattern(std::string_view text) { return RE_PRICE->find(text); }

Verdict price_phrase_at(std::string_view text, std::size_t start, Hit* m) {
  return price_at(text, start, m);
}
std::optional<Match> price_phrase_at_by_pattern(std::string_view text, std::size_t start) {
  return RE_PRICE_AT->find(text, start);
}

// Every phrase holds an amount, and an amount begins with a digit. The
// scan goes from number to number; a number that no marker or currency
// stands before and no currency follows holds no phrase. Where one may,
// the elements of a phrase can begin only after the last digit before it
// (markers and currencies hold none), so the offsets from there to the
// number are tried.
std::optional<Match> find_price_extended(std::string_view text) {
  FollowMemo memo;
  std::size_t lo = 0;
  std::size_t pos = find_digit_or_non_ascii(text, 0);
  while (pos != npos) {
    std::size_t next = pos + 1;
    bool may = false;
    if (static_cast<unsigned char>(text[pos]) >= 0x80) {
      may = digit_beyond_ascii_at(text, pos);
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    } else {
      while (next < text.size() && text[next] >= '0' && text[next] <= '9') ++next;
      may = amount_may_begin(text, pos) &&
            (priced_before(text, pos) || currency_may_follow(text, pos, &memo));
    }
    if (may) {
      if (std::optional<Match> m = phrase_between(text, lo, pos, &memo)) return m;
    }
    if (may || static_cast<unsigned char>(text[pos]) < 0x80) lo = next;
    pos = find_digit_or_non_ascii(text, next);
  }
  return std::nullopt;
}

std::optional<Match> find_price_extended_by_pattern(std::string_view text) {
  return RE_EXTENDED_PRICE->find(text);
}

Verdict extended_price_phrase_at(std::string_view text, std::size_t start, Match* m) {
  return extended_price_at(text, start, m);
}
std::optional<Match> extended_price_phrase_at_by_pattern(std::string_view text, std::size_t start) {
  return RE_EXTENDED_PRICE_AT->find(text, start);
}

void take_price_extended(std::string* text, NormalizedItem* item) {
  const std::optional<Match> m = find_price_extended(*text);
  if (!m) return;
  const auto given = [&](std::size_t g) {
    return m->has(g) && m->group(g).end > m->group(g).begin;
  };
  if (given(1) || given(3)) {
    const std::string_view raw = m->str(*text, given(1) ? 1 : 3);
    item->currency = upper_code(raw);
    std::string raw_lower;
    if (!latin_lower(raw, &raw_lower)) raw_lower = textservices::to_lower(raw);
    for (const SignCode& s : SIGN_CODES) {
      if (raw_lower == s.sign) item->currency = std::string(s.code);
    }
    item->bare_dollar = raw_lower == "$";
  }
  DotGroups dots = item->currency == "VND" ? DotGroups::Thousands : DotGroups::Decimal;
  item->price = textservices::read_number(without_group_spaces(m->str(*text, 2)), dots);
  std::string_view phrase = m->str(*text);
  text->erase(m->whole().begin, back_over_spaces(phrase, phrase.size(), 0));
}

void take_price(std::string* text, NormalizedItem* item, std::size_t from) {
  auto m = find_price(*text, from);
  if (!m) return;
  if (m->has(2)) item->currency = upper_code(m->str(*text, 2));
  // Dots group thousands in dong amounts: «50.000 VND» is fifty thousand.
  DotGroups dots = item->currency == "VND" ? DotGroups::Thousands : DotGroups::Decimal;
  item->price = textservices::read_number(without_group_spaces(m->str(*text, 1)), dots);
  // The white space that ends the phrase stays, so that the words on either
  // side do not run together: «200 pcs, target 3 USD\nPayment terms» keeps
  // its line break and with it the quantity «200 pcs».
  // The phrase is cut where its text first occurs: at the match, since a
  // copy of it before the match would be an earlier match.
  std::string_view phrase = m->str(*text);
  text->erase(m->whole().begin, back_over_spaces(phrase, phrase.size(), 0));
}

}  // namespace tenderkit::internal
