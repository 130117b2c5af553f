/*
 * Checks the built-in vocabulary against fixed expectations: table sizes and orders, lower-case
 * NFC and unique keys, sample surface forms and their canonical values, country display-name
 * casing, unit surface forms and canonical unit texts, and how the extended reading adds to the
 * specified one. Every test reads the shared `ONTOLOGY` through `get`, which builds a reading's
 * record on its first call, so the tests need no setup and may run in any order. Map contents are
 * checked through a linear scan rather than the ontology's prefix indexes.
 */
#include "phrasekit/src/ontology.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "textservices/unicode.h"

namespace phrasekit {
namespace {

// Scans the map in insertion order and returns the first entry whose key equals `key` byte for
// byte, so the probe must already be lower-case NFC like the keys; an empty map or an absent key
// gives `std::nullopt`.
template <class Value>
std::optional<Value> lookup(const Map<Value>& map, std::string_view key) {
  for (const MapEntry<Value>& e : map) {
    if (e.key == key) return e.value;
  }
  return std::nullopt;
}

// Pins the size of each table in the specified reading, so adding or removing an entry means
// updating the count here as well.
TEST(Ontology, TablesHoldTheirStatedNumberOfEntries) {
  const Ontology& o = ONTOLOGY.get();
  EXPECT_EQ(o.standard_prefixes.size(), 17u);
  EXPECT_EQ(o.size_keywords.size(), 5u);
  EXPECT_EQ(o.color_keywords.size(), 7u);
  EXPECT_EQ(o.material_keywords.size(), 4u);
  EXPECT_EQ(o.skip_phrases.size(), 20u);
  EXPECT_EQ(o.protected_phrases.size(), 27u);
  EXPECT_EQ(o.and_words.size(), 5u);
  EXPECT_EQ(o.or_words.size(), 2u);
  EXPECT_EQ(o.range_words.size(), 1u);
  EXPECT_EQ(o.color_map.size(), 33u);
  EXPECT_EQ(o.size_map.size(), 51u);
  EXPECT_EQ(o.material_map.size(), 31u);
  EXPECT_EQ(o.gender_map.size(), 9u);
  EXPECT_EQ(o.country_map.size(), 69u);
  EXPECT_EQ(o.unit_map.size(), 68u);
  EXPECT_EQ(o.dot_thousands_units.size(), 8u);
}

// The order matters because the first prefix that matches wins, and entries such as "en " keep the
// trailing space that belongs to them.
TEST(Ontology, StandardPrefixesKeepTheirOrderAndTrailingSpaces) {
  const PhraseList expected = {"astm",  "iso", "din", "en ", "jis", "gb ", "bs ",  "ansi", "asme",
                               "haccp", "ce ", "ul ", "vde", "iec", "nf ", "api ", "aws "};
  EXPECT_EQ(ONTOLOGY->standard_prefixes, expected);
}

// The longer lists are checked only at a few positions: the front, the back and, for the skip
// phrases, index 11.
TEST(Ontology, ListsKeepTheStatedOrder) {
  const Ontology& o = ONTOLOGY.get();
  EXPECT_EQ(o.size_keywords, (PhraseList{"kích thước", "kích cỡ", "cỡ", "size", "taille"}));
  EXPECT_EQ(o.color_keywords,
            (PhraseList{"màu", "màu sắc", "color", "colours", "colors", "colour", "couleur"}));
  EXPECT_EQ(o.material_keywords, (PhraseList{"chất liệu", "vật liệu", "material", "matière"}));
  EXPECT_EQ(o.and_words, (PhraseList{"và", "và/hoặc", "and", "&", "+"}));
  EXPECT_EQ(o.or_words, (PhraseList{"hoặc", "or"}));
  EXPECT_EQ(o.range_words, (PhraseList{"đến"}));
  EXPECT_EQ(o.dot_thousands_units,
            (PhraseList{"đôi", "cái", "chiếc", "bộ", "cuộn", "tấm", "tấn", "lít"}));
  EXPECT_EQ(o.skip_phrases.front(), "tôi cần mua");
  EXPECT_EQ(o.skip_phrases[11], "i'm looking for");
  EXPECT_EQ(o.skip_phrases.back(), "sourcing");
  EXPECT_EQ(o.protected_phrases.front(), "việt nam");
  EXPECT_EQ(o.protected_phrases.back(), "đồng phục");
}

// Every text is compared byte for byte against the lower-cased query, so it
// must itself be lower-case NFC, and a repeated key would be dead data.
TEST(Ontology, EntriesAreLowerCaseNfcAndKeysUnique) {
  const Ontology& o = ONTOLOGY.get();
  std::vector<const PhraseList*> lists = {
      &o.standard_prefixes, &o.size_keywords,      &o.color_keywords, &o.material_keywords,
      &o.skip_phrases,      &o.protected_phrases,  &o.and_words,      &o.or_words,
      &o.range_words,       &o.dot_thousands_units};
  // A text counts as lower-case when lower-casing it changes nothing.
  auto check = [](std::string_view text) {
    EXPECT_EQ(textservices::to_lower(text), text);
    EXPECT_TRUE(textservices::is_nfc(text)) << text;
  };
  // `seen` is reset for each list, so a word may appear in two different lists; only a repeat
  // inside one list fails.
  for (const PhraseList* list : lists) {
    std::set<std::string_view> seen;
    for (std::string_view entry : *list) {
      check(entry);
      EXPECT_TRUE(seen.insert(entry).second) << "repeated entry " << entry;
    }
  }
  // Generic so that one lambda serves every `TextMap` and the `UnitMap`; it checks only the keys,
  // never the values, whose case is their own.
  auto check_keys = [&](const auto& map) {
    std::set<std::string_view> seen;
    for (const auto& e : map) {
      check(e.key);
      EXPECT_TRUE(seen.insert(e.key).second) << "repeated key " << e.key;
    }
  };
  check_keys(o.color_map);
  check_keys(o.size_map);
  check_keys(o.material_map);
  check_keys(o.gender_map);
  check_keys(o.country_map);
  check_keys(o.unit_map);
}

TEST(Ontology, SurfaceFormsMapToCanonicalValues) {
  const Ontology& o = ONTOLOGY.get();
  struct Case {
    const TextMap* map;
    std::string_view key;
    std::string_view value;
  };
  const Case cases[] = {
      {&o.color_map, "grey", "gray"},
      {&o.color_map, "gray", "gray"},
      {&o.color_map, "light grey", "light_gray"},
      {&o.color_map, "light gray", "light_gray"},
      {&o.color_map, "pale yellow", "pale_yellow"},
      {&o.color_map, "xanh", "blue"},
      {&o.color_map, "xanh lá", "green"},
      {&o.color_map, "đỏ", "red"},
      {&o.color_map, "natural", "natural"},
      {&o.material_map, "carbon", "carbon_steel"},
      {&o.material_map, "activated carbon", "activated_carbon"},
      {&o.material_map, "len", "wool"},
      {&o.material_map, "aluminium", "aluminum"},
      {&o.material_map, "lycra", "spandex"},
      {&o.material_map, "không gỉ", "stainless_steel"},
      {&o.material_map, "cast iron", "cast_iron"},
      {&o.size_map, "xxs", "XXS"},
      {&o.size_map, "4xl", "4XL"},
      {&o.size_map, "medium", "medium"},
      {&o.size_map, "27", "27"},
      {&o.size_map, "46", "46"},
      {&o.size_map, "dn300", "DN300"},
      {&o.size_map, "schedule 10", "SCH10"},
      {&o.size_map, "sch 80", "SCH80"},
      {&o.gender_map, "nữ", "female"},
      {&o.gender_map, "men's", "male"},
      {&o.gender_map, "women", "female"},
      {&o.country_map, "ivory coast", "Ivory Coast"},
      {&o.country_map, "united states", "USA"},
      {&o.country_map, "united kingdom", "UK"},
      {&o.country_map, "uae", "UAE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookup(*c.map, c.key), std::optional<std::string_view>(c.value)) << c.key;
  }
  // Schedule 10 has no short key; there is no key for 26 or 47.
  EXPECT_FALSE(lookup(o.size_map, "sch 10"));
  EXPECT_FALSE(lookup(o.size_map, "26"));
  EXPECT_FALSE(lookup(o.size_map, "47"));
  // Vietnamese country names are not in the country map.
  EXPECT_FALSE(lookup(o.country_map, "trung quốc"));
}

// Builds each expected display name from its key, except for the six keys listed as acronyms,
// which take fixed upper-case values.
TEST(Ontology, CountryDisplayNamesCapitaliseEachWordExceptAcronyms) {
  const std::map<std::string_view, std::string_view> acronyms = {
      {"uk", "UK"},   {"united kingdom", "UK"},       {"usa", "USA"}, {"united states", "USA"},
      {"uae", "UAE"}, {"united arab emirates", "UAE"}};
  for (const auto& e : ONTOLOGY->country_map) {
    std::string expected;
    if (auto it = acronyms.find(e.key); it != acronyms.end()) {
      expected = it->second;
    } else {
      // A letter is capitalised only at the start of the key or right after a space: «ivory coast»
      // gives «Ivory Coast». Bytes that are not ASCII lower-case letters, and letters after a
      // hyphen, are copied unchanged.
      bool word_start = true;
      for (char c : e.key) {
        expected += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        word_start = c == ' ';
      }
    }
    EXPECT_EQ(e.value, expected) << e.key;
  }
}

TEST(Ontology, UnitSurfaceForms) {
  const UnitMap& units = ONTOLOGY->unit_map;
  struct Case {
    std::string_view key;
    Unit unit;
  };
  const Case cases[] = {
      {"kgs", Unit::Kg},
      {"kilogram", Unit::Kg},
      {"gram", Unit::Gram},
      {"ton", Unit::Tonne},
      {"tons", Unit::Tonne},
      {"tấn", Unit::Tonne},
      {"đôi", Unit::Doi},
      {"chiếc", Unit::Cai},
      {"cái", Unit::Cai},
      {"bộ", Unit::Bo},
      {"cuộn", Unit::Cuon},
      {"tấm", Unit::Tam},
      {"m\xC2\xB2", Unit::SqMeter},
      {"m2", Unit::SqMeter},
      {"lít", Unit::Liter},
      {"litres", Unit::Liter},
      {"boxes", Unit::Box},
      {"metre", Unit::Meters},
      {"20ft fcl", Unit::Fcl},
      {"fcl", Unit::Fcl},
      {"dozen", Unit::Dozens},
      // Every English unit name the item normalizer writes reads back.
      {"tonnes", Unit::Tonne},
      {"kilograms", Unit::Kg},
      {"liter", Unit::Liter},
      {"litre", Unit::Liter},
      {"pairs", Unit::Pairs},
      {"bundles", Unit::Bundles},
      {"bales", Unit::Bales},
      {"yards", Unit::Yards},
      {"yard", Unit::Yards},
      {"m", Unit::Meters},
  };
  // `lookup` returns `std::optional<Unit>`, which compares equal to a plain `Unit` only when it
  // holds that unit, so a missing key also fails here.
  for (const Case& c : cases) EXPECT_EQ(lookup(units, c.key), c.unit) << c.key;
  // A unit after which dots group thousands is one of the map's keys.
  for (std::string_view key : ONTOLOGY->dot_thousands_units) {
    EXPECT_TRUE(lookup(units, key)) << key;
  }
  // "l" is a size only.
  EXPECT_FALSE(lookup(units, "l"));
  // Every unit can be reached from some surface form: those before
  // `Bottles` in the specified reading, every one in the extended reading.
  std::set<Unit> reached;
  // Counts distinct units, not entries: the 68 entries cover fewer units because several surface
  // forms name the same one.
  for (const auto& e : units) reached.insert(e.value);
  // The count must equal the ordinal of `Bottles`, so the specified reading reaches as many
  // distinct units as there are enumerators before it.
  EXPECT_EQ(reached.size(), static_cast<std::size_t>(Unit::Bottles));
  std::set<Unit> extended;
  for (const auto& e : ONTOLOGY.get(Reading::Extended).unit_map) extended.insert(e.value);
  EXPECT_EQ(extended.size(), static_cast<std::size_t>(kUnitCount));
}

// The expected texts are listed in enumerator order, and non-ASCII texts are written as escaped
// bytes so that the comparison is exact.
TEST(UnitText, CanonicalTextsByteForByte) {
  const std::pair<Unit, std::string_view> expected[] = {
      {Unit::Kg, "kg"},
      {Unit::Gram, "g"},
      {Unit::Tonne, "tonne"},
      {Unit::Pcs, "pcs"},
      {Unit::Sets, "sets"},
      {Unit::Dozens, "dozens"},
      {Unit::Rolls, "rolls"},
      {Unit::Sheets, "sheets"},
      {Unit::Doi, "\xC4\x91\xC3\xB4i"},
      {Unit::SqMeter, "m\xC2\xB2"},
      {Unit::Cm, "cm"},
      {Unit::Mm, "mm"},
      {Unit::Meters, "meters"},
      {Unit::Liter, "l"},
      {Unit::Ml, "ml"},
      {Unit::Cai, "c\xC3\xA1i"},
      {Unit::Bo, "b\xE1\xBB\x99"},
      {Unit::Cuon, "cu\xE1\xBB\x99n"},
      {Unit::Tam, "t\xE1\xBA\xA5m"},
      {Unit::Drums, "drums"},
      {Unit::Pallets, "pallets"},
      {Unit::Cartons, "cartons"},
      {Unit::Box, "box"},
      {Unit::Reels, "reels"},
      {Unit::Hundreds, "hundreds"},
      {Unit::Thousands, "thousands"},
      {Unit::Fcl, "FCL"},
      {Unit::Pairs, "pairs"},
      {Unit::Bundles, "bundles"},
      {Unit::Bales, "bales"},
      {Unit::Yards, "yards"},
      {Unit::Bottles, "bottles"},
      {Unit::Bags, "bags"},
      {Unit::Tins, "tins"},
      {Unit::Cans, "cans"},
      {Unit::Packs, "packs"},
      {Unit::Reams, "reams"},
      {Unit::Coils, "coils"},
      {Unit::CubicMeters, "m\xC2\xB3"},
      {Unit::Packages, "packages"},
      {Unit::Quintals, "quintals"},
      {Unit::Lots, "lots"},
      {Unit::Buckets, "buckets"},
      {Unit::Km, "km"},
      {Unit::Inches, "inches"},
      {Unit::Pounds, "lbs"},
      {Unit::Gallons, "gallons"},
  };
  // Stops the test when a unit is added to the enum without a text in this array, rather than
  // leaving that unit unchecked.
  ASSERT_EQ(std::size(expected), static_cast<std::size_t>(kUnitCount));
  for (const auto& [unit, text] : expected) {
    EXPECT_EQ(unit_text(unit), text) << static_cast<int>(unit);
  }
  // The byte lengths pin the encoding of two multi-byte texts, so a differently composed spelling
  // that looks the same would fail here.
  EXPECT_EQ(unit_text(Unit::SqMeter).size(), 3u);
  EXPECT_EQ(unit_text(Unit::Cuon).size(), 6u);
}

}  // namespace
}  // namespace phrasekit

namespace phrasekit {
namespace {

// Of the four pairs, only the specified reading (first argument) with an entry marked extended
// (second argument) is off.
TEST(Reading, ExtendedEntriesAreOnlyOnInTheExtendedReading) {
  EXPECT_TRUE(is_on(Reading::Specified, Reading::Specified));
  EXPECT_FALSE(is_on(Reading::Specified, Reading::Extended));
  EXPECT_TRUE(is_on(Reading::Extended, Reading::Specified));
  EXPECT_TRUE(is_on(Reading::Extended, Reading::Extended));
}

// The extended ontology holds every entry of the specified one, in the same
// relative order, and the specified one none of the entries marked extended.
TEST(Reading, ExtendedOntologyExtendsTheSpecifiedOneInOrder) {
  const Ontology& specified = ONTOLOGY.get(Reading::Specified);
  const Ontology& extended = ONTOLOGY.get(Reading::Extended);
  EXPECT_EQ(specified.reading, Reading::Specified);
  EXPECT_EQ(extended.reading, Reading::Extended);
  // A call without arguments returns the very same record as the specified reading, so each
  // reading is built once and then shared.
  EXPECT_EQ(&ONTOLOGY.get(), &specified);
  // Walks `whole` once, advancing through `part` whenever the next wanted key appears: part {a, c}
  // in whole {a, b, c} reaches j = 2 and passes, while whole {c, a} stops at j = 1 and fails.
  const auto is_subsequence = [](const auto& part, const auto& whole, auto key) {
    std::size_t j = 0;
    for (const auto& e : whole) {
      if (j < part.size() && key(part[j]) == key(e)) ++j;
    }
    return j == part.size();
  };
  const auto word = [](std::string_view w) { return w; };
  const auto entry_key = [](const auto& e) { return e.key; };
  EXPECT_TRUE(is_subsequence(specified.size_keywords, extended.size_keywords, word));
  EXPECT_TRUE(is_subsequence(specified.range_words, extended.range_words, word));
  EXPECT_TRUE(is_subsequence(specified.color_map, extended.color_map, entry_key));
  EXPECT_TRUE(is_subsequence(specified.size_map, extended.size_map, entry_key));
  EXPECT_TRUE(is_subsequence(specified.unit_map, extended.unit_map, entry_key));
  // Entries of the specified record must carry the specified mark; an entry marked extended
  // leaking into it would fail here.
  for (const auto& e : specified.unit_map) EXPECT_EQ(e.reading, Reading::Specified) << e.key;
  for (const auto& e : specified.color_map) EXPECT_EQ(e.reading, Reading::Specified) << e.key;
}

}  // namespace
}  // namespace phrasekit

namespace phrasekit {
namespace {

// An RFQ item re-composes its quantity as «<qty> <uom> <description>» with
// the canonical text as uom, so every canonical text must read back as its
// own unit in the extended reading; the specified reading reads none of the
// extended units' texts.
TEST(Reading, EveryCanonicalUnitTextNamesItsUnitInTheExtendedReading) {
  const Ontology& extended = ONTOLOGY.get(Reading::Extended);
  const Ontology& specified = ONTOLOGY.get(Reading::Specified);
  // Loops over every unit ordinal, from 0 up to `kUnitCount`, reading each unit's canonical text
  // back through `unit_named`.
  for (int u = 0; u < kUnitCount; ++u) {
    const Unit unit = static_cast<Unit>(u);
    std::string key(unit_text(unit));
    // The canonical text "FCL" is upper-case while every key is lower-case, so it is lowered
    // before the lookup.
    if (key == "FCL") key = "fcl";
    EXPECT_EQ(unit_named(extended, key), unit) << key;
    // Units from `Bottles` onward exist only in the extended reading, so the specified record must
    // not name them.
    if (unit >= Unit::Bottles) {
      EXPECT_EQ(unit_named(specified, key), std::nullopt) << key;
    }
  }
  EXPECT_EQ(unit_named(extended, "chai"), Unit::Bottles);
  EXPECT_EQ(unit_named(extended, "pieces"), Unit::Pcs);
  // `unit_named` matches whole keys only: a key followed by a trailing space, or a bare prefix of
  // a key, names no unit.
  EXPECT_EQ(unit_named(extended, "piece "), std::nullopt);
  EXPECT_EQ(unit_named(extended, "pi"), std::nullopt);
}

// The lists that qualify unit keys name keys of the unit map.
TEST(Reading, UnitConditionsNameUnitKeys) {
  const Ontology& o = ONTOLOGY.get(Reading::Extended);
  // These lists qualify unit keys, so each of their entries must itself be a key of the extended
  // unit map.
  for (const PhraseList* list : {&o.strict_end_units, &o.glued_units, &o.dot_thousands_units}) {
    for (std::string_view key : *list) EXPECT_TRUE(unit_named(o, key).has_value()) << key;
  }
  for (std::string_view phrase : o.not_units) {
    // Takes the phrase's first word, or the whole phrase when it has no space, since `find` then
    // returns npos; that word must be a unit key.
    EXPECT_TRUE(unit_named(o, phrase.substr(0, phrase.find(' '))).has_value()) << phrase;
  }
  // The specified reading leaves these three lists empty, so their rules only ever apply in the
  // extended reading.
  EXPECT_TRUE(ONTOLOGY.get().strict_end_units.empty());
  EXPECT_TRUE(ONTOLOGY.get().not_units.empty());
  EXPECT_TRUE(ONTOLOGY.get().size_context_numbers.empty());
}

}  // namespace
}  // namespace phrasekit
