#include "phrasekit/src/lexer.h"
#include "phrasekit/src/lexer_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "textservices/unicode.h"

namespace phrasekit {

// Readable token lists in failure messages.
void PrintTo(const Tag& t, std::ostream* os) {
  static constexpr const char* kKinds[] = {
      "Qty",  "Connector", "ColorKeyword", "SizeKeyword", "MaterialKeyword", "Color",
      "Size", "Material",  "Gender",       "Standard",    "Ambiguous",       "Word"};
  static constexpr const char* kConnectors[] = {"And", "Or", "Separator", "To", "NoConnector"};
  *os << kKinds[static_cast<int>(t.kind)];
  if (t.is(Tag::Kind::Qty)) {
    *os << "(" << t.value;
    if (t.unit) *os << " " << unit_text(*t.unit);
    *os << ")";
  } else if (t.is(Tag::Kind::Connector)) {
    *os << "(" << kConnectors[static_cast<int>(t.connector)] << ")";
  } else if (t.kind >= Tag::Kind::Color) {
    *os << "«" << t.text << "»";
  }
}

namespace {

using Kind = Tag::Kind;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

Tag qty(double v) { return Tag::qty(v, std::nullopt); }
Tag qty(double v, Unit u) { return Tag::qty(v, u); }
Tag word(std::string text) { return Tag::with_text(Kind::Word, std::move(text)); }
Tag size(std::string text) { return Tag::with_text(Kind::Size, std::move(text)); }
Tag color(std::string text) { return Tag::with_text(Kind::Color, std::move(text)); }
Tag material(std::string text) { return Tag::with_text(Kind::Material, std::move(text)); }
Tag gender(std::string text) { return Tag::with_text(Kind::Gender, std::move(text)); }
Tag standard(std::string text) { return Tag::with_text(Kind::Standard, std::move(text)); }
Tag country(std::string text) { return Tag::with_text(Kind::Ambiguous, std::move(text)); }
const Tag kSizeKw = Tag::bare(Kind::SizeKeyword);
const Tag kColorKw = Tag::bare(Kind::ColorKeyword);
const Tag kMaterialKw = Tag::bare(Kind::MaterialKeyword);
const Tag kTo = Tag::connector_of(ConnectorKind::To);
const Tag kSep = Tag::connector_of(ConnectorKind::Separator);
const Tag kAnd = Tag::connector_of(ConnectorKind::And);
const Tag kOr = Tag::connector_of(ConnectorKind::Or);

struct LexCase {
  std::string query;
  Tokens expected;
};

void expect_tokens(const std::vector<LexCase>& cases) {
  for (const LexCase& c : cases) EXPECT_EQ(tokenize(c.query), c.expected) << "query: " << c.query;
}

TEST(Lexer, NothingToRead) {
  expect_tokens({
      {"", {}},
      {" \t\n\u00A0\u3000 ", {}},
  });
}

// The lexer's text ends in a NUL byte that its index walks stop at: on the
// plain path (inline and grown), on the full mapping, and for no text.
TEST(Lexer, TextIsFollowedByANulByte) {
  const std::string long_plain = std::string(300, 'A') + " \u00C1O";
  for (std::string_view query :
       {std::string_view(""), std::string_view("  Polo SHIRT  "), std::string_view(long_plain),
        std::string_view("a\u0301o XL"), std::string_view("\u212A size")}) {
    const Lexer lexer(query, ONTOLOGY.get());
    EXPECT_EQ(lexer.text().data()[lexer.text().size()], '\0') << query;
  }
}

TEST(Lexer, QuantitiesWithUnits) {
  expect_tokens({
      {"5kg", {qty(5, Unit::Kg)}},
      {"5 kg", {qty(5, Unit::Kg)}},
      {"5 kgs", {qty(5, Unit::Kg)}},
      {"5 kilogram", {qty(5, Unit::Kg)}},
      {"5\u00A0KG", {qty(5, Unit::Kg)}},
      {"10 m\u00B2", {qty(10, Unit::SqMeter)}},
      {"10m2", {qty(10, Unit::SqMeter)}},
      {"2 20ft fcl", {qty(2, Unit::Fcl)}},
      {"3 tons", {qty(3, Unit::Tonne)}},
      {"3 tấn", {qty(3, Unit::Tonne)}},
      {"12 đôi", {qty(12, Unit::Doi)}},
      {"12 chiếc", {qty(12, Unit::Cai)}},
      {"200 pcs.", {qty(200, Unit::Pcs), word(".")}},
      // The English unit names the item normalizer writes.
      {"10 tonnes", {qty(10, Unit::Tonne)}},
      {"10 kilograms", {qty(10, Unit::Kg)}},
      {"10 litre", {qty(10, Unit::Liter)}},
      {"200 pairs", {qty(200, Unit::Pairs)}},
      {"3 bundles", {qty(3, Unit::Bundles)}},
      {"5 bales", {qty(5, Unit::Bales)}},
      {"100 yards", {qty(100, Unit::Yards)}},
      // A lone "m" after a number is metres; "l" stays a size.
      {"5 m", {qty(5, Unit::Meters)}},
      {"80 m ống", {qty(80, Unit::Meters), word("ống")}},
      // Glued to its number it is the product's length, not a unit.
      {"cable 1m, 100 pcs", {word("cable 1m"), kSep, qty(100, Unit::Pcs)}},
      {"305m", {word("305m")}},
      {"5 l", {qty(5), size("L")}},
      // A unit key must end at a boundary.
      {"5 kgx", {qty(5), word("kgx")}},
      {"i need 5 kg", {qty(5, Unit::Kg)}},
      {"tôi cần mua 5 cái", {qty(5, Unit::Cai)}},
  });
}

TEST(Lexer, NumberSeparatorsReadAsBuyersMeanThem) {
  expect_tokens({
      {"1,5 kg", {qty(1.5, Unit::Kg)}},
      {"1.5 kg", {qty(1.5, Unit::Kg)}},
      {"2,000 pcs", {qty(2000, Unit::Pcs)}},
      {"1,000,000 pcs", {qty(1000000, Unit::Pcs)}},
      {"1.000.000", {qty(1000000)}},
      {"1,250.50", {qty(1250.5)}},
      {"1,2345", {qty(12345)}},
      {"2.500 kg", {qty(2.5, Unit::Kg)}},
      // After a Vietnamese unit a lone dot before three digits groups
      // thousands.
      {"1.500 cái", {qty(1500, Unit::Cai)}},
      {"2.000 đôi", {qty(2000, Unit::Doi)}},
      {"1.500 tấn", {qty(1500, Unit::Tonne)}},
      {"1.500 lít", {qty(1500, Unit::Liter)}},
      {"1.500 liters", {qty(1.5, Unit::Liter)}},
      {"1.5 cái", {qty(1.5, Unit::Cai)}},
  });
}

TEST(Lexer, NumbersThatAreNoQuantity) {
  const std::string huge(400, '9');
  expect_tokens({
      // Zero is never a quantity.
      {"0 pcs", {word("0 pcs")}},
      // A number that is no quantity stays whole, as written.
      {"0.0 kg", {word("0.0 kg")}},
      {"14.5% solution", {word("14.5% solution")}},
      // A number without a unit must stand alone.
      {"10k", {word("10k")}},
      {"3xl", {size("3XL")}},
      // Digits other than ASCII are matched but not read.
      {"\u0661\u0662 pcs", {word("\u0661\u0662 pcs")}},
  });
  Tokens t = tokenize("500 pcs " + huge + " mm");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].unit, Unit::Mm);
  EXPECT_EQ(t[1].value, std::numeric_limits<double>::infinity());
}

TEST(Lexer, RangesBetweenQuantities) {
  expect_tokens({
      {"100-200", {qty(100), kTo, qty(200)}},
      {"100-200 pcs", {qty(100), kTo, qty(200, Unit::Pcs)}},
      {"500 - 1000 cái", {qty(500), kTo, qty(1000, Unit::Cai)}},
      {"5kg-10kg", {qty(5, Unit::Kg), kTo, qty(10, Unit::Kg)}},
      {"100/200", {qty(100), kSep, qty(200)}},
      {"100 đến 200 cái", {qty(100), kTo, qty(200, Unit::Cai)}},
      {"từ 100 đến 200", {qty(100), kTo, qty(200)}},
      // «to» joins two quantities; anywhere else it is a word.
      {"500 to 1000 pcs", {qty(500), kTo, qty(1000, Unit::Pcs)}},
      {"5 kg to 10 kg", {qty(5, Unit::Kg), kTo, qty(10, Unit::Kg)}},
      {"ship to 20 stores", {word("ship to"), qty(20), word("stores")}},
      {"500 to stores", {qty(500), word("to stores")}},
      {"500 tons", {qty(500, Unit::Tonne)}},
      {"500 tote 20", {qty(500), word("tote"), qty(20)}},
  });
}

TEST(Lexer, TheFarEndOfAVietnameseRangeGroupsThousandsToo) {
  expect_tokens({
      // The unit after the near end reaches the far end.
      {"1.000 cái đến 2.000", {qty(1000, Unit::Cai), kTo, qty(2000)}},
      {"1.000 cái - 2.000", {qty(1000, Unit::Cai), kTo, qty(2000)}},
      {"1.000 cái to 2.000", {qty(1000, Unit::Cai), kTo, qty(2000)}},
      {"1.000 cái: đến 2.000", {qty(1000, Unit::Cai), kTo, qty(2000)}},
      // A colon after the near end does not hide the far end's unit.
      {"1.000: đến 2.000 cái", {qty(1000), kTo, qty(2000, Unit::Cai)}},
      {"1.000 to 2.000 cái", {qty(1000), kTo, qty(2000, Unit::Cai)}},
      // Only a range connector right after the near end carries it over.
      {"1.000 kg đến 2.000", {qty(1, Unit::Kg), kTo, qty(2)}},
      {"1.000 cái, 2.000", {qty(1000, Unit::Cai), kSep, qty(2)}},
      {"1.000 cái áo đến 2.000", {qty(1000, Unit::Cai), word("áo"), kTo, qty(2)}},
  });
}

TEST(Lexer, MeasuresJoinedByTimesAreADimension) {
  expect_tokens({
      {"roll 30cm x 100m, 500 rolls", {word("roll 30cm x 100m"), kSep, qty(500, Unit::Rolls)}},
      {"30 x 40 cm", {word("30 x 40 cm")}},
      // A glued «m» counts in a dimension.
      {"30m x 2m", {word("30m x 2m")}},
      {"30cm x 100m", {word("30cm x 100m")}},
      {"30cm\u00D7100m", {word("30cm\u00D7100m")}},
      {"2 x 3 x 4 mm box", {word("2 x 3 x 4 mm box")}},
      // Without a length or an area the measures are counts.
      {"2 x 500 pcs", {qty(2), word("x"), qty(500, Unit::Pcs)}},
      {"2 x 3 x 4", {qty(2), word("x"), qty(3), word("x"), qty(4)}},
      // One measure alone is a quantity.
      {"30cm x", {qty(30, Unit::Cm), word("x")}},
      {"30cm xl", {qty(30, Unit::Cm), size("XL")}},
  });
}

TEST(Lexer, ItemLabelsAreNoQuantities) {
  expect_tokens({
      {"item 1: 200 pcs cap", {qty(200, Unit::Pcs), word("cap")}},
      {"no. 2: 100 pcs", {qty(100, Unit::Pcs)}},
      {"line 3: 50 pcs", {qty(50, Unit::Pcs)}},
      {"item1: cap", {word("cap")}},
      {"cap, item 2: hat", {word("cap"), kSep, word("hat")}},
      // After a word, or without the colon, the words stay.
      {"production line 3: 50 pcs", {word("production line"), qty(3), qty(50, Unit::Pcs)}},
      {"item 1 cap", {word("item"), qty(1), word("cap")}},
      {"items 1: cap", {word("items"), qty(1), word("cap")}},
  });
}

// An inch size is a word, never a quantity or a range, with what runs on
// from it; other slashes between numbers keep their reading.
TEST(Lexer, FractionsAreInchSizes) {
  expect_tokens({
      {"1/2", {word("1/2")}},
      {"1/2 inch valve", {word("1/2 inch valve")}},
      {"3/4\" pipe", {word("3/4\" pipe")}},
      {"1-1/2, 5 pcs", {word("1-1/2"), kSep, qty(5, Unit::Pcs)}},
      {"100 pcs 1 1/4 pipe", {qty(100, Unit::Pcs), word("1 1/4 pipe")}},
      {"size 15/16", {kSizeKw, word("15/16")}},
      {"3/2", {qty(3), kSep, qty(2)}},
      {"1/128", {qty(1), kSep, qty(128)}},
      {"100 1/2", {qty(100), word("1/2")}},
  });
}

TEST(Lexer, DotThousandsReachTheNearEndOfARange) {
  expect_tokens({
      // The unit of the far end decides how dots read at both ends.
      {"1.000 đến 2.000 cái", {qty(1000), kTo, qty(2000, Unit::Cai)}},
      {"1.000-2.000 cái", {qty(1000), kTo, qty(2000, Unit::Cai)}},
      {"1.000 - 2.000 đôi", {qty(1000), kTo, qty(2000, Unit::Doi)}},
      {"1.000/2.000 cái", {qty(1000), kSep, qty(2000, Unit::Cai)}},
      // Without a Vietnamese unit at the far end a dot stays decimal.
      {"1.500 đến 2.500 kg", {qty(1.5), kTo, qty(2.5, Unit::Kg)}},
      {"1.000 đến 2.000", {qty(1), kTo, qty(2)}},
      {"1.000 x 2.000 cái", {qty(1), word("x"), qty(2000, Unit::Cai)}},
      {"1.5 đến 2 cái", {qty(1.5), kTo, qty(2, Unit::Cai)}},
  });
}

TEST(Lexer, OtherHyphensKeepTheirReading) {
  expect_tokens({
      {"t-shirt", {word("t-shirt")}},
      {"a4-b5", {word("a4-b5")}},
      {"-5", {word("-5")}},
      {"100-abc", {qty(100), word("-abc")}},
      // What follows must read as a quantity: zero and «3xl» do not.
      {"5 -0", {qty(5), word("-0")}},
      {"5-3xl", {qty(5), word("-3xl")}},
      // Only white space may separate the hyphen from the quantity.
      {"100 cần -200", {qty(100), word("-200")}},
      {"l-shaped", {size("L"), word("-shaped")}},
      // Outside size context a number after a size is a quantity, so the
      // hyphen joins nothing; in size context it is a size.
      {"áo m-27", {word("áo"), size("M"), word("-27")}},
      {"m - 40 pcs", {size("M"), word("-"), qty(40, Unit::Pcs)}},
      {"size m-27", {kSizeKw, size("M"), kTo, size("27")}},
      {"m-xl", {size("M"), kTo, size("XL")}},
      {"s-3xl", {size("S"), kTo, size("3XL")}},
      {"x - 5", {word("x -"), qty(5)}},
  });
}

TEST(Lexer, Sizes) {
  expect_tokens({
      {"m", {size("M")}},
      {"XL", {size("XL")}},
      {"xl/xxl", {size("XL"), kSep, size("XXL")}},
      {"size 40, 41", {kSizeKw, size("40"), kSep, qty(41)}},
      {"size 47", {kSizeKw, word("47")}},
      {"size 1,000", {kSizeKw, word("1,000")}},
      // Digits of another script read as a number too: as a word of its own
      // that leaves size context on, the hyphen joining the next word to it.
      {"size \u0663\u0664-x", {kSizeKw, word("\u0663\u0664 -x")}},
      {"size \u0663\u0664 \u00E1", {kSizeKw, word("\u0663\u0664 \u00E1")}},
      {"size 38 đến 40", {kSizeKw, size("38"), kTo, size("40")}},
      {"size s-xl", {kSizeKw, size("S"), kTo, size("XL")}},
      {"giày size 38-42", {word("giày"), kSizeKw, size("38"), kTo, size("42")}},
      {"s - xl", {size("S"), kTo, size("XL")}},
      // «and» and a word end size context; «đến» keeps it.
      {"size m and 40", {kSizeKw, size("M"), kAnd, qty(40)}},
      {"size m shirt 40", {kSizeKw, size("M"), word("shirt"), qty(40)}},
      {"sch 40 pipe", {size("SCH40"), word("pipe")}},
      {"schedule 10", {size("SCH10")}},
      {"sizes", {word("sizes")}},
  });
}

TEST(Lexer, ConnectorsAndKeywords) {
  expect_tokens({
      {"polo shirt OR t-shirt", {word("polo shirt"), kOr, word("t-shirt")}},
      {"a & b", {word("a"), kAnd, word("b")}},
      {"a + b và c", {word("a"), kAnd, word("b"), kAnd, word("c")}},
      {"a và/hoặc b", {word("a"), kAnd, word("b")}},
      {"a hoặc b", {word("a"), kOr, word("b")}},
      // "&" does not end a match.
      {"a&b", {word("a&b")}},
      {"red&blue", {word("red&blue")}},
      {"màu đỏ", {kColorKw, color("red")}},
      {"màu sắc đỏ", {kColorKw, color("red")}},
      {"colour: red", {kColorKw, color("red")}},
      {"material cotton", {kMaterialKw, material("cotton")}},
  });
}

TEST(Lexer, AttributeValues) {
  expect_tokens({
      {"xanh lá", {color("green")}},
      {"xanh", {color("blue")}},
      {"ĐỎ", {color("red")}},
      {"light grey", {color("light_gray")}},
      {"redish", {word("redish")}},
      {"cotton from china", {material("cotton"), word("from"), country("China")}},
      {"men's shirt", {gender("male"), word("shirt")}},
      {"united states", {country("USA")}},
      {"lycra", {material("spandex")}},
  });
}

TEST(Lexer, VietnameseTextNeedsAWordBeforeGenderAndMaterial) {
  expect_tokens({
      {"áo nam", {word("áo"), gender("male")}},
      {"nam áo", {word("nam áo")}},
      {"áo cotton", {word("áo"), material("cotton")}},
      {"cotton áo", {word("cotton áo")}},
      {"áo và nữ", {word("áo"), kAnd, word("nữ")}},
      // Country names are not looked up in Vietnamese text.
      {"áo china", {word("áo china")}},
      {"việt nam", {word("việt nam")}},
      {"đồng phục", {word("đồng phục")}},
      // The skip phrase «cần» is tried before the protected «cần thơ».
      {"cần thơ", {word("thơ")}},
  });
}

TEST(Lexer, Standards) {
  expect_tokens({
      {"iso 9001", {standard("ISO 9001")}},
      {"iso9001", {standard("ISO9001")}},
      {"din-933", {standard("DIN-933")}},
      {"ASTM A312", {standard("ASTM A312")}},
      {"astm a312 tp304", {standard("ASTM A312"), word("tp304")}},
      {"IEC60204", {standard("IEC60204")}},
      {"en 10204", {standard("EN 10204")}},
      {"iso", {standard("ISO")}},
      {"iso, din", {standard("ISO"), kSep, standard("DIN")}},
      // A prefix ending in a letter does not run into a word.
      {"isolation", {word("isolation")}},
      {"dining table", {word("dining table")}},
      {"isopropyl", {word("isopropyl")}},
      {"dinnerware", {word("dinnerware")}},
      {"vdexx", {word("vdexx")}},
  });
}

// A sink that refuses a token gets no token after it: the tokens it got
// are the first ones of the whole reading, the refused one last.
TEST(Lexer, ARefusingSinkGetsNothingAfterTheRefusal) {
  struct FirstTokens final : TokenSink {
    std::size_t wanted = 0;
    Tokens got;
    bool take(const TagView& t) override {
      EXPECT_LT(got.size(), wanted) << "a token after the sink refused";
      got.push_back(t.to_tag());
      return got.size() < wanted;
    }
  };
  for (const char* q : {"500 pcs polo shirt cotton, navy or white, size M đến XL",
                        "áo thun nam, màu: đỏ; 2.000 cái", "iso 9001 din-933 1-2 kg"}) {
    const Tokens all = tokenize(q);
    for (std::size_t wanted = 1; wanted <= all.size(); ++wanted) {
      FirstTokens sink;
      sink.wanted = wanted;
      Lexer(q, ONTOLOGY.get()).run(sink);
      EXPECT_EQ(sink.got, Tokens(all.begin(), all.begin() + wanted)) << q << " / " << wanted;
    }
  }
}

TEST(Lexer, WordsAndTheMergePass) {
  expect_tokens({
      {"t-shirt (cotton)", {word("t-shirt (cotton )")}},
      {"a4/a5", {word("a4/a5")}},
      {"hello!", {word("hello !")}},
      // A terminator where a word would start is a word of one character.
      {"x .5 kg", {word("x ."), qty(5, Unit::Kg)}},
      {"a\u3000b", {word("a b")}},
      {"  polo   shirt  ", {word("polo shirt")}},
      {"polo, shirt", {word("polo"), kSep, word("shirt")}},
  });
}

TEST(Lexer, BoundaryCharacters) {
  for (std::string_view rest : {"", " x", "\u00A0", "\u2028", "!", ")", ",", "-", ".", "/", "?",
                                ":", ": x", ";", ";\n", ":\u00A0"}) {
    EXPECT_TRUE(is_boundary(rest)) << rest;
  }
  for (std::string_view rest :
       {"a", "1", "(", "&", "'", "\u00E1", "+", ":a", ":1", ";x", ":(", "::", ":,"}) {
    EXPECT_FALSE(is_boundary(rest)) << rest;
  }
}

TEST(Lexer, SemicolonEndsSizeContext) {
  expect_tokens({
      {"size: l; 300 pcs", {kSizeKw, size("L"), qty(300, Unit::Pcs)}},
      {"size: l, 300 pcs", {kSizeKw, size("L"), kSep, qty(300, Unit::Pcs)}},
      {"size: l 40", {kSizeKw, size("L"), size("40")}},
      {"size: l; 40", {kSizeKw, size("L"), qty(40)}},
  });
}

TEST(Lexer, ColonOrSemicolonThatEndsAWordIsPunctuation) {
  expect_tokens({
      // After a vocabulary match it is a boundary, and it is passed over
      // like white space, so a keyword keeps its hold on what follows.
      {"khăn mặt màu trắng: 1.200 chiếc",
       {word("khăn mặt"), kColorKw, color("white"), qty(1200, Unit::Cai)}},
      {"size: m, 200 pcs", {kSizeKw, size("M"), kSep, qty(200, Unit::Pcs)}},
      {"size: 40", {kSizeKw, size("40")}},
      {"màu: đỏ", {kColorKw, color("red")}},
      {"200 pcs; red", {qty(200, Unit::Pcs), color("red")}},
      {"5 kg:", {qty(5, Unit::Kg)}},
      {"10:", {qty(10)}},
      // It ends a word too.
      {"polo shirt: red", {word("polo shirt"), color("red")}},
      {"polo; cap", {word("polo cap")}},
      // Between two letters or digits, or before other punctuation, it
      // stays inside the word.
      {"8:41", {word("8:41")}},
      {"a:b", {word("a:b")}},
      {"red:blue", {word("red:blue")}},
      {"red:, blue", {word("red:"), kSep, color("blue")}},
  });
}

TEST(Lexer, VietnameseLetterSet) {
  int count = 0;
  for (char32_t c = 0; c < 0x2000; ++c) count += is_vietnamese_letter(c);
  EXPECT_EQ(count, 67);
  for (char32_t c : {U'à', U'đ', U'ư', U'ạ', U'ỹ', U'ơ'}) EXPECT_TRUE(is_vietnamese_letter(c));
  for (char32_t c : {U'À', U'Đ', U'Ạ', U'Ỹ', U'ç', U'ñ', U'a'})
    EXPECT_FALSE(is_vietnamese_letter(c));
  EXPECT_TRUE(Lexer("ÁO", ONTOLOGY.get()).vietnamese());
  EXPECT_TRUE(Lexer("café", ONTOLOGY.get()).vietnamese());
  EXPECT_FALSE(Lexer("naïve façade", ONTOLOGY.get()).vietnamese());
}

// The lexer reads most texts in one pass of its own (canonical form, trim,
// lower-casing and the look for Vietnamese letters together); every text
// must read as the plain steps give it: the full mapping of the trimmed
// canonical query, Vietnamese exactly when a letter of the set is in it.
TEST(Lexer, TextIsTheTrimmedLowerCaseQuery) {
  std::vector<std::string> queries = {
      "",
      "   ",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ abcdefghijklmnopqrstuvwxyz 0123456789",
      "  Polo SHIRT  ",
      "\t\n\v\f\rX\r\n",
      "\x1c A \x1f",
      "\u00A0 ÁO Thun \u3000",
      "\u2028x",
      "12345678",
      "1234567",
      "ABCDEFGH\u00C1",
      "İSTANBUL",
      // Not in canonical form, or ill-formed: the plain path.
      "A\u0301O THUN",
      "ao\xFF",
      "\xC3",
      "\u2000ÁO\u2001",
      "ÁO\u00A0",
  };
  for (const char* name : {"/queries.txt", "/rfqs.txt"}) {
    std::ifstream in(std::string(BIDSIFT_CORPUS_DIR) + name, std::ios::binary);
    for (std::string line; std::getline(in, line);) queries.push_back(line);
  }
  // Texts that outgrow the lexer's own bytes, at the start or only as forms
  // longer than their characters («İ» lowers to three bytes) are written.
  for (std::size_t n : {240, 247, 248, 249, 256, 300}) {
    queries.push_back(std::string(n, 'A') + "\u0130\u0130 \u00C0B");
    std::string grows;
    for (std::size_t i = 0; i < n / 2; ++i) grows += "\u0130";
    queries.push_back(grows + "x");
  }
  // Runs of ASCII around the sixteen- and eight-byte steps of the pass, with
  // the bytes next to the upper-case letters, then a character beyond ASCII.
  for (std::size_t n : {7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 48}) {
    std::string run;
    for (std::size_t i = 0; i < n; ++i) run += "@AZ[`az{"[i % 8];
    queries.push_back(run);
    queries.push_back(run + "Á" + run);
    queries.push_back("Ế" + run + "Z");
  }
  EXPECT_GT(queries.size(), 1000u);
  // Every character of the first planes between ASCII letters, among them
  // the ones whose form the lexer keeps and the ones it leaves to the full
  // mapping (U+0130 lowers to two characters, U+03A3 by its context).
  for (char32_t c = 0x80; c < 0x3100; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const std::string ch = utf8(c);
    queries.push_back("AB" + ch + "CD" + ch + ch);
    queries.push_back("xxxxxxxx" + ch);
  }
  // Random texts mixing ASCII, kept characters and others.
  const std::vector<std::string> pieces = {
      "A",      "z",      " ",      "Đ",    "đ",        "Ế",         "ế",       "Ư",
      "\u0130", "\u03A3", "\u03C3", "ß",    "\u01C5",   "\u0301",    "\u00A0",  "\u2013",
      "\u20AB", "ÀÁÂÃ",   "ỳỵỷỹ",   "ỲỴỶỸ", "abcdefgh", "ABCDEFGH",  "e\u0301", "\xFF",
      "\xC3",   "\u2000", "\u1E9E", "ç",    "\u4E2D",   "\U0001F600"};
  std::mt19937 rng(5);
  for (int i = 0; i < 5000; ++i) {
    std::string q;
    for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n) q += pieces[rng() % pieces.size()];
    queries.push_back(q);
  }
  for (const std::string& q : queries) {
    std::string storage;
    const std::string expected =
        textservices::to_lower(textservices::trim(textservices::canonical_text(q, &storage)));
    bool vietnamese = false;
    for (std::size_t i = 0, n = 0; i < expected.size(); i += n) {
      vietnamese = vietnamese || is_vietnamese_letter(textservices::decode_at(expected, i, &n));
    }
    const Lexer lexer(q, ONTOLOGY.get());
    EXPECT_EQ(lexer.text(), expected) << "query: " << q;
    EXPECT_EQ(lexer.vietnamese(), vietnamese) << "query: " << q;
  }
}

// Each lexer keeps its own text, also while another one is alive.
TEST(Lexer, LexersAliveTogetherKeepTheirOwnTexts) {
  const Lexer first("Polo SHIRT", ONTOLOGY.get());
  {
    const Lexer second("ÁO Thun", ONTOLOGY.get());
    EXPECT_EQ(second.text(), "áo thun");
    EXPECT_EQ(first.text(), "polo shirt");
  }
  const Lexer third("Cap", ONTOLOGY.get());
  EXPECT_EQ(first.text(), "polo shirt");
  EXPECT_EQ(third.text(), "cap");
}

TEST(Lexer, MapPrefixTakesTheLongestKeyThatEndsAtABoundary) {
  const TextMap map = {{"ab", "1"}, {"abc", "2"}, {"a", "3"}};
  using Found = std::optional<std::pair<std::string_view, std::size_t>>;
  auto found = [](std::string_view value, std::size_t n) { return Found(std::in_place, value, n); };
  EXPECT_EQ(Lexer::map_prefix("abc d", map), found("2", 3));
  EXPECT_EQ(Lexer::map_prefix("ab-c", map), found("1", 2));
  EXPECT_EQ(Lexer::map_prefix("a", map), found("3", 1));
  EXPECT_EQ(Lexer::map_prefix("abcd", map), Found{});
  EXPECT_EQ(Lexer::list_match("tôi cần mua x", ONTOLOGY->skip_phrases),
            std::string_view("tôi cần mua").size());
  EXPECT_EQ(Lexer::list_match("cầnx", ONTOLOGY->skip_phrases), std::nullopt);
}

}  // namespace
}  // namespace phrasekit

namespace phrasekit {
namespace {

Tokens extended_tokens(std::string_view query) {
  return Lexer(query, ONTOLOGY.get(Reading::Extended)).run();
}

// The extended reading's quantities and sizes; each query also shows what
// the specified reading makes of it, where that differs.
TEST(ExtendedLexer, QuantitiesAndSizes) {
  using Kind = Tag::Kind;
  const auto qty = [](double v, std::optional<Unit> u = std::nullopt) { return Tag::qty(v, u); };
  const auto word = [](std::string t) { return Tag::with_text(Kind::Word, std::move(t)); };
  const auto size = [](std::string t) { return Tag::with_text(Kind::Size, std::move(t)); };
  const Tag size_kw = Tag::bare(Kind::SizeKeyword);
  const Tag sep = Tag::connector_of(ConnectorKind::Separator);
  const std::vector<LexCase> cases = {
      {"800 tins", {qty(800, Unit::Tins)}},
      {"500 chai", {qty(500, Unit::Bottles)}},
      {"5 cây số", {qty(5, Unit::Km)}},
      {"5 con lăn", {qty(5), word("con lăn")}},
      {"5 t", {qty(5, Unit::Tonne)}},
      {"5 t, 6 l.", {qty(5, Unit::Tonne), sep, qty(6, Unit::Liter), word(".")}},
      {"500 t-shirts", {qty(500), word("t-shirts")}},
      {"12in", {qty(12, Unit::Inches)}},
      {"12 in", {qty(12), word("in")}},
      {"1k units", {qty(1000, Unit::Pcs)}},
      {"2.5k pcs", {qty(2500, Unit::Pcs)}},
      {"10k", {word("10k")}},
      {"10k resistor", {word("10k resistor")}},
      {"2 x 20ft fcl", {qty(2, Unit::Fcl)}},
      {"3x40hq", {qty(3, Unit::Fcl)}},
      {"1 x 40' container", {qty(1, Unit::Fcl)}},
      {"2 x 40'hc", {qty(2, Unit::Fcl)}},
      {"2 x 20 cm", {word("2 x 20 cm")}},
      {"2 x 200 kg", {qty(2), word("x"), qty(200, Unit::Kg)}},
      {"gạo 1.500", {word("gạo"), qty(1500)}},
      {"gạo 1.5", {word("gạo"), qty(1.5)}},
      {"rice 1.500", {word("rice"), qty(1.5)}},
      {"size 40, 41/42", {size_kw, size("40"), sep, size("41"), sep, size("42")}},
      {"size 4, red", {size_kw, size("4"), sep, Tag::with_text(Kind::Color, "red")}},
      {"size 17", {size_kw, word("17")}},
      {"a dozen eggs", {qty(1, Unit::Dozens), word("eggs")}},
      {"a dozens", {word("a dozens")}},
  };
  for (const LexCase& c : cases) {
    EXPECT_EQ(extended_tokens(c.query), c.expected) << "query: " << c.query;
  }
  // The specified reading reads none of it.
  EXPECT_EQ(tokenize("800 tins"), (Tokens{qty(800), word("tins")}));
  EXPECT_EQ(tokenize("1k units"), (Tokens{word("1k units")}));
  EXPECT_EQ(tokenize("size 40, 41"), (Tokens{size_kw, size("40"), sep, qty(41)}));
  EXPECT_EQ(tokenize("gạo 1.500"), (Tokens{word("gạo"), qty(1.5)}));
}

// The last number with a unit, and where it stands in the lexer's text.
TEST(ExtendedLexer, LastQuantityWithUnit) {
  const Lexer lexer("Olive oil 5L tin, 800 tins, 3 x 40HQ, a4 paper",
                    ONTOLOGY.get(Reading::Extended));
  const std::optional<Lexer::FoundQuantity> q = lexer.last_quantities_with_unit().any;
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(lexer.text().substr(q->pos, q->length), "3 x 40hq");
  EXPECT_EQ(q->value, 3);
  EXPECT_EQ(q->unit, Unit::Fcl);
  EXPECT_FALSE(Lexer("a4 paper, x5 pcs, 7", ONTOLOGY.get(Reading::Extended))
                   .last_quantities_with_unit()
                   .any.has_value());
}

}  // namespace
}  // namespace phrasekit
