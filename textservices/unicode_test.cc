#include "textservices/unicode.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textservices {
namespace {

TEST(CaseMapping, FullDefaultMappingsInTheRootLocale) {
  EXPECT_EQ(to_lower("ĐỎ"), "đỏ");
  EXPECT_EQ(to_upper("đỏ"), "ĐỎ");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(to_lower("İ"), "i\u0307");  // no Turkish tailoring
  EXPECT_EQ(to_lower("I"), "i");
  EXPECT_EQ(to_lower("\u212A"), "k");  // Kelvin sign
  EXPECT_EQ(to_lower("Hello WORLD"), "hello world");
  EXPECT_EQ(to_lower(""), "");
  EXPECT_EQ(upper_char(U'ß'), "SS");
  EXPECT_EQ(upper_char(U'đ'), "Đ");
  EXPECT_EQ(upper_char(U'1'), "1");
}

TEST(Properties, WhiteSpaceIsIcusWhiteSpaceEverywhere) {
  for (char32_t c = 0; c < 0x110000; ++c) {
    ASSERT_EQ(is_white_space(c), u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE))
        << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(skip_white_space("\u00A0 \t\u3000x ", 0), 7u);
  EXPECT_EQ(skip_white_space("ab", 1), 1u);
  EXPECT_EQ(skip_white_space(" ", 0), 1u);
}

TEST(Properties, WhiteSpaceAlphabeticNumeric) {
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u2028'));
  EXPECT_FALSE(is_white_space(U'\u180E'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_TRUE(is_alphabetic(U'ạ'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_numeric(U'\u00B2'));  // No
  EXPECT_TRUE(is_numeric(U'\u2163'));  // Nl, Roman numeral four
  EXPECT_TRUE(is_numeric(U'\u0661'));  // Nd
  EXPECT_FALSE(is_numeric(U'a'));
}

// The word-wise check against the byte-wise rule: every length up to three
// words, with one high byte at each position (and none).
TEST(IsAscii, AgreesWithTheByteRuleAtEveryLengthAndPosition) {
  for (std::size_t n = 0; n <= 24; ++n) {
    for (std::size_t at = 0; at <= n; ++at) {
      for (unsigned char high : {0x80, 0xC3, 0xFF}) {
        std::string text(n, 'a');
        if (at < n) text[at] = static_cast<char>(high);
        bool plain = true;
        for (char c : text) plain = plain && static_cast<unsigned char>(c) < 0x80;
        EXPECT_EQ(is_ascii(text), plain) << n << " " << at;
      }
    }
  }
}

TEST(FoldFullWidth, FullWidthFormsBecomeAscii) {
  struct Case {
    std::string_view text, folded;
  };
  const Case cases[] = {
      {"\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90 c\xC3\xA1i size \xEF\xBC\xAC",
       "500 c\xC3\xA1i size L"},
      {"\xEF\xBC\x81", "!"},             // U+FF01, the first form
      {"\xEF\xBC\xBF", "_"},             // U+FF3F, the last with EF BC
      {"\xEF\xBD\x80", "`"},             // U+FF40, the first with EF BD
      {"\xEF\xBD\x9E", "~"},             // U+FF5E, the last form
      {"\xEF\xBD\x9F", "\xEF\xBD\x9F"},  // U+FF5F stays
      {"\xEF\xBC\x80", "\xEF\xBC\x80"},  // U+FF00 stays
      {"\xE3\x80\x80", "\xE3\x80\x80"},  // the ideographic space stays
      {"\xEF\xBC", "\xEF\xBC"},          // cut short: copied as it stands
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string storage;
    EXPECT_EQ(fold_full_width(c.text, &storage), c.folded) << c.text;
  }
  std::string storage;
  const std::string_view plain = "no full-width form";
  EXPECT_EQ(fold_full_width(plain, &storage).data(), plain.data());
}

TEST(Trim, RemovesWhiteSpaceOnly) {
  EXPECT_EQ(trim("\u00A0 a b \n\u3000"), "a b");
  EXPECT_EQ(trim(" \t\r\n"), "");
  EXPECT_EQ(trim("\u200Bx\u200B"), "\u200Bx\u200B");  // zero-width space is no White_Space
  EXPECT_EQ(trim("é"), "é");
}

TEST(Utf8, ValidationAndRepair) {
  EXPECT_TRUE(is_valid_utf8("việt nam 🙂"));
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xE1\xBB"));      // truncated
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b"),
            "a\uFFFDb");
  EXPECT_EQ(to_valid_utf8("ok"), "ok");
  std::size_t n = 0;
  EXPECT_EQ(decode_at("aộ", 1, &n), U'ộ');
  EXPECT_EQ(n, 3u);
}

TEST(Nfc, DecomposedTextComposes) {
  EXPECT_TRUE(is_nfc("áo thun màu đỏ"));
  EXPECT_FALSE(is_nfc("a\u0301o"));
  EXPECT_EQ(to_nfc("a\u0301o"), "áo");
  EXPECT_EQ(to_nfc("\u212A"), "K");
}

// A span found in the lower-case copy maps to whole source characters.
TEST(LowerMapped, SpansMapOutwardOverLengthChangingCharacters) {
  LowerMapped ascii("AbC");
  EXPECT_TRUE(ascii.identity());
  EXPECT_EQ(ascii.text(), "abc");
  EXPECT_EQ(ascii.source_end(3), 3u);

  // "xİy": İ is 2 bytes and lowers to 3 (i + U+0307).
  LowerMapped dot("x\u0130y");
  ASSERT_EQ(dot.text(), "xi\u0307y");
  EXPECT_EQ(dot.source_begin(1), 1u);
  EXPECT_EQ(dot.source_begin(2), 1u);  // inside the expansion: the whole İ
  EXPECT_EQ(dot.source_end(2), 3u);
  EXPECT_EQ(dot.source_begin(4), 3u);  // "y"
  EXPECT_EQ(dot.source_end(5), 4u);

  // Kelvin sign: 3 bytes lower to 1.
  LowerMapped kelvin("\u212A5y");
  ASSERT_EQ(kelvin.text(), "k5y");
  EXPECT_EQ(kelvin.source_begin(1), 3u);
  EXPECT_EQ(kelvin.source_end(1), 3u);
  EXPECT_EQ(kelvin.source_end(0), 0u);
  EXPECT_EQ(kelvin.source_end(3), 5u);
  EXPECT_EQ(kelvin.source_end(99), 5u);  // never past the end

  // Ohm sign U+2126 (3 bytes) lowers to ω (2 bytes).
  LowerMapped ohm("a\u2126b");
  EXPECT_EQ(ohm.text(), "a\u03C9b");
  EXPECT_EQ(ohm.source_begin(3), 4u);
}

}  // namespace
// ICU's own full lower-case mapping in the root locale, for comparison.
std::string icu_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string utf8(char32_t c) {
  std::string out;
  icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
  return out;
}

// The plain reading of the map: every character whose lower case has
// another length is a piece of its own, found by lowering it alone (in the
// root locale only the Greek capital sigma looks at its neighbours, and both
// its forms keep its length), and a position maps through the last piece
// that begins at or before it.
struct PlainPiece {
  std::size_t lower_begin, lower_length, source_begin, source_length;
};

std::vector<PlainPiece> plain_pieces(const std::vector<std::string>& chars) {
  std::vector<PlainPiece> pieces;
  std::size_t lower = 0, source = 0;
  for (const std::string& c : chars) {
    const std::size_t length = to_lower(c).size();
    if (length != c.size()) pieces.push_back({lower, length, source, c.size()});
    lower += length;
    source += c.size();
  }
  return pieces;
}

const PlainPiece* plain_piece_at_or_before(const std::vector<PlainPiece>& pieces, std::size_t pos) {
  auto it = std::upper_bound(
      pieces.begin(), pieces.end(), pos,
      [](std::size_t p, const PlainPiece& piece) { return p < piece.lower_begin; });
  return it == pieces.begin() ? nullptr : &*(it - 1);
}

std::size_t plain_source_begin(const std::vector<PlainPiece>& pieces, std::size_t pos,
                               std::size_t source_size) {
  const PlainPiece* p = plain_piece_at_or_before(pieces, pos);
  std::size_t out = pos;
  if (p != nullptr) {
    out = pos < p->lower_begin + p->lower_length
              ? p->source_begin
              : pos - (p->lower_begin + p->lower_length) + p->source_begin + p->source_length;
  }
  return std::min(out, source_size);
}

std::size_t plain_source_end(const std::vector<PlainPiece>& pieces, std::size_t pos,
                             std::size_t source_size) {
  const PlainPiece* p = plain_piece_at_or_before(pieces, pos);
  std::size_t out = pos;
  if (p != nullptr) {
    if (pos == p->lower_begin) {
      out = p->source_begin;
    } else if (pos < p->lower_begin + p->lower_length) {
      out = p->source_begin + p->source_length;
    } else {
      out = pos - (p->lower_begin + p->lower_length) + p->source_begin + p->source_length;
    }
  }
  return std::min(out, source_size);
}

// The compact map (runs of alike characters, in blocks) answers as the
// plain one at every offset: texts of long runs, of changed characters
// between unchanged ones, and of every mix, long enough for many blocks.
TEST(LowerMapped, AgreesWithThePlainMapAtEveryOffset) {
  const std::vector<std::string> alphabet = {
      "a",      "B", " ", "7", "\u00e9",  // kept lengths
      "\u0130",                           // İ: 2 bytes lower to 3
      "\u023A",                           // Ⱥ: 2 to 3
      "\u1E9E",                           // ẞ: 3 to 2
      "\u212A",                           // Kelvin sign: 3 to 1
      "\u2126",                           // Ohm sign: 3 to 2
      "\u03A3",  // Σ: its form depends on what follows, its length does not
  };
  std::mt19937 rng(20261213);
  // Texts past the 64 KiB that the engine lowers at once come last: with a
  // sigma (cut only before a blank or a digit) and without (cut anywhere).
  for (int round = 0; round < 308; ++round) {
    std::vector<std::string> chars;
    const std::size_t length = round < 200   ? rng() % 40
                               : round < 300 ? 2000 + rng() % 6000
                                             : 30000 + rng() % 30000;
    const bool sigma = round < 300 || round % 2 == 0;
    while (chars.size() < length) {
      // Runs of one character, mostly short (so that a long text holds many
      // blocks), some of a few hundred.
      const std::string& c = alphabet[rng() % (sigma ? alphabet.size() : alphabet.size() - 1)];
      const std::size_t run = rng() % 16 == 0 ? 1 + rng() % 300 : 1 + rng() % 2;
      for (std::size_t i = 0; i < run && chars.size() < length; ++i) chars.push_back(c);
    }
    std::string source;
    for (const std::string& c : chars) source += c;
    const std::vector<PlainPiece> pieces = plain_pieces(chars);
    // The walk over the source, and the engine's list of edits that the
    // walk falls back to.
    for (const LowerMapped& mapped : {LowerMapped(source), LowerMapped::from_edits(source)}) {
      ASSERT_EQ(mapped.text(), icu_lower(source));
      ASSERT_EQ(mapped.identity(), pieces.empty());
      std::string filled;
      std::size_t copied = 0;
      for (const PlainPiece& p : pieces) {
        filled += mapped.text().substr(copied, p.lower_begin - copied);
        filled.append(p.source_length, '_');
        copied = p.lower_begin + p.lower_length;
      }
      filled += mapped.text().substr(copied);
      ASSERT_EQ(mapped.with_source_lengths('_'), filled) << source;
      for (std::size_t pos = 0; pos <= mapped.text().size() + 1; ++pos) {
        ASSERT_EQ(mapped.source_begin(pos), plain_source_begin(pieces, pos, source.size()))
            << source << " at " << pos;
        ASSERT_EQ(mapped.source_end(pos), plain_source_end(pieces, pos, source.size()))
            << source << " at " << pos;
      }
    }
  }
}

// Every character, alone and between two letters: the length of its lower
// case is known without lowering it, and the map tells exactly the
// characters whose lower case has another length and maps the letter after
// them.
TEST(LowerMapped, KnowsEveryCharacterWhoseLowerCaseChangesLength) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string ch = utf8(c);
    const std::size_t lower_length = icu_lower(ch).size();
    ASSERT_EQ(lower_case_length(c), lower_length) << std::hex << static_cast<uint32_t>(c);
    const LowerMapped mapped("x" + ch + "y");
    ASSERT_EQ(mapped.identity(), lower_length == ch.size()) << std::hex << static_cast<uint32_t>(c);
    ASSERT_EQ(mapped.source_begin(1 + lower_length), 1 + ch.size())
        << std::hex << static_cast<uint32_t>(c);
  }
}

// A long text: a capital sigma takes the form its neighbours give it (σ
// before a letter, ς at a word's end) wherever it stands, and a character
// whose lower case changes length is found after 135,000 bytes that keep
// theirs (too many for one step of the map).
TEST(LowerMapped, ALongTextKeepsSigmaFormsAndFarCharacters) {
  for (const std::string after : {"a", " a", "\u0301a", "."}) {
    std::string source = "\u0130" + std::string((1 << 16) - 4, 'A') + "\u03A3" + after;
    source += std::string(70000, 'B') + " 5 \u0130";
    ASSERT_EQ(source.substr((1 << 16) - 2, 2), "\u03A3");
    const LowerMapped mapped(source);
    EXPECT_EQ(mapped.text(), icu_lower(source)) << after;
    EXPECT_EQ(mapped.source_begin(mapped.text().size() - 3), source.size() - 2);
  }
}

// The table must give ICU's mapping for every character it keeps, between
// neighbours of either case, and say truly whether lengths are kept.
TEST(LowerCommon, AgreesWithIcuOnEveryCharacterItKeeps) {
  std::size_t kept = 0;
  for (char32_t c = 0x80; c < 0x3000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    for (std::string_view around : {"A", "\u03A3", "b"}) {
      const std::string text = std::string(around) + utf8(c) + "Xy";
      std::string out;
      bool ascii = true, same = false;
      if (!lower_common(text, out, &ascii, &same)) continue;
      ++kept;
      EXPECT_EQ(out, icu_lower(text)) << "U+" << std::hex << static_cast<uint32_t>(c);
      EXPECT_FALSE(ascii);
      EXPECT_EQ(same, utf8(c).size() == icu_lower(utf8(c)).size());
    }
  }
  EXPECT_GT(kept, 0u);
  std::string out;
  bool ascii = false, same = false;
  ASSERT_TRUE(lower_common("\u0110\u1ECE \u00C1O Size", out, &ascii, &same));
  EXPECT_EQ(out, "\u0111\u1ECF \u00E1o size");
  EXPECT_TRUE(same);
  ASSERT_TRUE(lower_common("PLAIN ascii", out, &ascii, &same));
  EXPECT_TRUE(ascii);
  EXPECT_FALSE(lower_common("\u039F\u0394\u039F\u03A3", out, &ascii, &same));  // Greek: ICU
  ASSERT_TRUE(lower_common("x\u0130y", out, &ascii, &same));                   // İ: a longer form
  EXPECT_EQ(out, "xi\u0307y");
  EXPECT_FALSE(same);
}

TEST(CanonicalText, ReturnsNfcTextAsItIsAndBuildsTheRest) {
  struct Case {
    std::string_view in, out;
    bool same;  // the input itself comes back
  };
  const Case cases[] = {
      {"", "", true},
      {"\u00E1o thun \u0111\u1ECF", "\u00E1o thun \u0111\u1ECF", true},
      {"\u00C5 \u4E2D \u0628", "\u00C5 \u4E2D \u0628", true},  // NFC beyond the plain ranges
      {"a\u0301o", "\u00E1o", false},
      {"o\u031B\u0301", "\u1EDB", false},  // ớ from its marks
      {"\u212A", "K", false},              // a singleton: the Kelvin sign
      {"\xC3", "\uFFFD", false},
      {"e\u0301\xFF", "\u00E9\uFFFD", false},
      {"\xE1\xBA", "\uFFFD\uFFFD", false},  // a cut-off letter: one U+FFFD per byte
      // Long ASCII runs around plain letters, then a mark or a bad byte.
      {"order 500 pcs \u00E1o thun cotton a\u0301", "order 500 pcs \u00E1o thun cotton \u00E1",
       false},
      {"order 500 pcs \u1ECF thun cotton 12345\xFF", "order 500 pcs \u1ECF thun cotton 12345\uFFFD",
       false},
      {"order 500 pcs \u00E1o thun cotton 12345678", "order 500 pcs \u00E1o thun cotton 12345678",
       true},
      // A byte-order mark, zero-width spaces and word joiners are dropped,
      // before the composition: a mark after one composes with the letter.
      {"\uFEFF1. Cap", "1. Cap", false},
      {"200\u200B pcs\u2060 cap\u200B", "200 pcs cap", false},
      {"a\u200B\u0301o", "\u00E1o", false},
      {"\u200B\xFF", "\uFFFD", false},
      // Other format characters stay.
      {"a\u200Cb\u200Dc\u00ADd", "a\u200Cb\u200Dc\u00ADd", true},
  };
  for (const Case& c : cases) {
    std::string storage;
    const std::string_view got = canonical_text(c.in, &storage);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_EQ(got.data() == c.in.data(), c.same) << c.in;
  }
}

// The plain check reads ASCII a word at a time: a letter beyond ASCII, a
// combining mark or a bad byte is seen at every position in a word and in
// the last few bytes.
TEST(CanonicalText, EveryPositionOfALetterBeyondAscii) {
  struct Case {
    std::string_view tail;
    std::string_view out;
    bool same;
  };
  const Case cases[] = {
      {"\u00E1", "\u00E1", true},                  // a plain letter
      {"\u1EBF!", "\u1EBF!", true},                // a Vietnamese letter
      {"a\u0301", "\u00E1", false},                // a letter and a combining mark
      {"\xFF", "\uFFFD", false},                   // a bad byte
      {"\u00E1a\u0301b", "\u00E1\u00E1b", false},  // a plain letter, then a mark
  };
  for (std::size_t prefix = 0; prefix <= 17; ++prefix) {
    const std::string ascii(prefix, 'x');
    for (const Case& c : cases) {
      const std::string in = ascii + std::string(c.tail);
      std::string storage;
      const std::string_view got = canonical_text(in, &storage);
      EXPECT_EQ(got, ascii + std::string(c.out)) << in;
      EXPECT_EQ(got.data() == in.data(), c.same) << in;
    }
  }
}

// canonical_text takes a text of ASCII, U+0080..U+02FF and U+1E00..U+1EFF
// as NFC without asking ICU: no two of those characters compose.
TEST(CanonicalText, PlainCharactersNeverComposeWithEachOther) {
  std::vector<std::string> chars;
  for (char32_t c = 1; c < 0x1F00; c = c == 0x2FF ? 0x1E00 : c + 1) {
    std::string ch;
    if (c < 0x80) {
      ch += static_cast<char>(c);
    } else if (c < 0x800) {
      ch += static_cast<char>(0xC0 | (c >> 6));
      ch += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      ch += static_cast<char>(0xE0 | (c >> 12));
      ch += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      ch += static_cast<char>(0x80 | (c & 0x3F));
    }
    chars.push_back(ch);
  }
  ASSERT_EQ(chars.size(), 0x2FFu + 0x100u);
  int failures = 0;
  for (const std::string& a : chars) {
    for (const std::string& b : chars) {
      const std::string pair = a + b;
      if (to_nfc(pair) != pair && ++failures <= 5) ADD_FAILURE() << pair;
    }
  }
  EXPECT_EQ(failures, 0);
}

namespace {

// The one-pass check says what the plain check and two byte searches say,
// on texts that put each kind of piece (ASCII, the two bytes asked about,
// plain characters of two and three bytes, characters beyond the plain
// ones, ill-formed and cut sequences) at every position around the
// sixteen-byte steps of the pass, and on random strings of those pieces.
TEST(PlainNfc, LackingAgreesWithThePlainCheckAndTheByteSearches) {
  const auto plain = [](std::string_view t, char a, char b) {
    return is_latin_nfc(t) && t.find(a) == std::string_view::npos &&
           t.find(b) == std::string_view::npos;
  };
  struct Case {
    std::string_view text;
    bool lacking;  // with '\\' and '\r'
  };
  const Case cases[] = {
      {"", true},
      {"500 pcs polo shirt cotton, navy or white, size M đến XL", true},
      {"a\\nb", false},
      {"line\r\nnext", false},
      {"Nguyễn Văn ÁÉ ȳ ʰ", true},        // U+0080..U+02FF and U+1E00..U+1EFF
      {"e\xCC\x81", false},               // a combining accent
      {"price 5 \xE2\x82\xAC", false},    // the euro sign, beyond the plain ranges
      {"\xC3", false},                    // cut at the end
      {"\xE1\xBB", false},                // cut at the end
      {"\xC0\xAF", false},                // overlong
      {"\xE1\xBC\x80", false},            // U+1F00, past Latin Extended Additional
      {"0123456789abcdef\\", false},      // the byte asked about after sixteen
      {"0123456789abcde\xC3\xA9", true},  // a character across the sixteenth byte
      {"0123456789abcdefghijklmnopqrst\r", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_latin_nfc_lacking(c.text, '\\', '\r'), c.lacking) << c.text;
    EXPECT_EQ(plain(c.text, '\\', '\r'), c.lacking) << c.text;
  }
  const std::string_view pieces[] = {
      "a",    "Z",        " ",    "\\", "\r",       "\n",           "đ", "ế", "é",
      "\xC3", "\xE1\xBB", "\x80", "x",  "\xCC\x81", "\xE2\x82\xAC", "y"};
  const std::pair<char, char> asked[] = {{'\\', '\r'}, {'x', 'y'}};
  for (std::size_t at = 0; at < 40; ++at) {
    for (std::string_view piece : pieces) {
      for (std::size_t total : {at, at + 1, at + 17, std::size_t{48}}) {
        std::string t(at, 'q');
        t += piece;
        if (total > at) t += std::string(total - at, 'r');
        for (const auto& [a, b] : asked)
          ASSERT_EQ(is_latin_nfc_lacking(t, a, b), plain(t, a, b)) << t;
      }
    }
  }
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 70);
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    // Mostly plain pieces (the first nine but the two bytes asked about),
    // so that many texts pass the whole way.
    for (int n = length(rng); n > 0; --n) {
      std::size_t i = pick(rng);
      if (k % 4 != 0) i = std::size_t{5} + i % 4;  // "\n", "đ", "ế", "é"
      t += pieces[i];
    }
    for (const auto& [a, b] : asked) ASSERT_EQ(is_latin_nfc_lacking(t, a, b), plain(t, a, b)) << t;
  }
}

}  // namespace

}  // namespace textservices
