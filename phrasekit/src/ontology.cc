/*
 * Builds, for one reading, the lexer's whole vocabulary from fixed word tables. Each table entry
 * carries the reading it belongs to, and the constructor keeps only the entries that are on in the
 * given reading, in table order. The kept lists and maps are then indexed by prefix: one index for
 * the standard prefixes, one for the size keys, one unit index that joins the unit keys with four
 * lists that qualify them, and a cascade index over fifteen tables at once. `unit_named` looks a
 * whole word up in the unit index, and `SharedOntology::get` hands out one ontology per reading,
 * built on first use and shared by the whole process.
 */
#include "phrasekit/src/ontology.h"

#include <iterator>

namespace phrasekit {
namespace {

using Text = MapEntry<std::string_view>;
using UnitEntry = MapEntry<Unit>;

// One word of a list, with the reading it belongs to (the specified one
// unless marked). Converts from a bare string, so that a table of the
// specified reading reads as a plain list of words.
struct Word {
  // The text is a string literal in every table here, which has static storage, so the views taken
  // from it by `words_on` and `keys_of` stay valid for the whole run.
  constexpr Word(const char* text, Reading reading = Reading::Specified)  // NOLINT: implicit
      : text(text), reading(reading) {}
  // Kept as a view, not a copy: the lists built from the tables point into the literals
  // themselves.
  std::string_view text;
  // Tested against the ontology's reading by `is_on`; an entry marked Extended is off in the
  // specified reading, which is why «tins» is no unit there.
  Reading reading;
};

// clang-format off
// Ordered: the lexer takes the first prefix that matches. The entries that
// end in a space need one after them in the query.
constexpr Word kStandardPrefixes[] = {
    "astm",
    "iso",
    "din",
    "en ",
    "jis",
    "gb ",
    "bs ",
    "ansi",
    "asme",
    "haccp",
    "ce ",
    "ul ",
    "vde",
    "iec",
    "nf ",
    "api ",
    "aws ",
};

// Only «sizes» is marked, so the specified reading gets five size keywords and the extended one
// six.
constexpr Word kSizeKeywords[] = {
    "kích thước",
    "kích cỡ",
    "cỡ",
    "size",
    "taille",
    {"sizes", Reading::Extended},
};

// No entry is marked, so both readings get the same seven color keywords.
constexpr Word kColorKeywords[] = {
    "màu",
    "màu sắc",
    "color",
    "colours",
    "colors",
    "colour",
    "couleur",
};

// No entry is marked: both readings get the same four material keywords.
constexpr Word kMaterialKeywords[] = {
    "chất liệu",
    "vật liệu",
    "material",
    "matière",
};

// Shorter phrases come after the longer ones that begin with them («cần mua» before «cần», «tôi
// muốn mua» before «tôi muốn»); `words_on` keeps this order.
constexpr Word kSkipPhrases[] = {
    "tôi cần mua",
    "tôi cần",
    "tôi muốn mua",
    "tôi muốn",
    "muốn mua",
    "muốn",
    "cần mua",
    "cần",
    "mua",
    "khoảng",
    "từ",
    "i'm looking for",
    "i am looking for",
    "looking for",
    "i'd like",
    "i need",
    "i want",
    "need",
    "want",
    "sourcing",
};

// Several of these phrases hold a word that is a key of another table: «nam» is a gender key,
// «đồng» a material key, «cam» and «xanh» color keys; all of them sit together in the cascade
// index.
constexpr Word kProtectedPhrases[] = {
    "việt nam",
    "hồ chí minh",
    "hà nội",
    "đà nẵng",
    "hải phòng",
    "cần thơ",
    "quy nhơn",
    "nha trang",
    "vũng tàu",
    "cái mép",
    "hải dương",
    "bình dương",
    "đồng nai",
    "đồng tháp",
    "hợp đồng",
    "đồng thời",
    "đồng hồ",
    "đồng bộ",
    "cam kết",
    "quảng nam",
    "hà nam",
    "trà xanh",
    "dừa bến tre",
    "thanh long",
    "nước mắm",
    "bột mì",
    "đồng phục",
};

// Symbols count as and-words too; «và/hoặc» begins with «và», which is also listed.
constexpr Word kAndWords[] = {
    "và",
    "và/hoặc",
    "and",
    "&",
    "+",
};

// Both or-words are on in every reading.
constexpr Word kOrWords[] = {
    "hoặc",
    "or",
};

// A single range word, on in every reading.
constexpr Word kRangeWords[] = {
    "đến",
};

// Vietnamese and English keys map to one canonical English value, so several keys share a value
// («grey» and «gray» give gray, «xanh» and «xanh lam» give blue, «xanh lá» gives green). Values of
// more than one word join them with an underscore, as light_gray. The five marked entries join
// only in the extended reading.
constexpr Text kColorMap[] = {
    {"đỏ", "red"},
    {"xanh", "blue"},
    {"xanh lam", "blue"},
    {"xanh lá", "green"},
    {"đen", "black"},
    {"trắng", "white"},
    {"vàng", "yellow"},
    {"cam", "orange"},
    {"tím", "purple"},
    {"hồng", "pink"},
    {"xám", "gray"},
    {"nâu", "brown"},
    {"red", "red"},
    {"blue", "blue"},
    {"green", "green"},
    {"black", "black"},
    {"white", "white"},
    {"yellow", "yellow"},
    {"orange", "orange"},
    {"purple", "purple"},
    {"pink", "pink"},
    {"gray", "gray"},
    {"grey", "gray"},
    {"brown", "brown"},
    {"navy", "navy"},
    {"beige", "beige"},
    {"silver", "silver"},
    {"amber", "amber"},
    {"clear", "clear"},
    {"natural", "natural"},
    {"light grey", "light_gray"},
    {"light gray", "light_gray"},
    {"pale yellow", "pale_yellow"},
    {"xanh dương", "blue", Reading::Extended},
    {"xanh navy", "navy", Reading::Extended},
    {"navy blue", "navy", Reading::Extended},
    {"hồng nhạt", "light_pink", Reading::Extended},
    {"light pink", "light_pink", Reading::Extended},
};

// Letter, numeric, DN and schedule sizes, with the value upper-cased. The single letters «m» and
// «l» are also unit keys (meters, and liters in the extended reading). These keys fill the size
// index alone and are also one of the cascade's tables.
constexpr Text kSizeMap[] = {
    {"xxs", "XXS"},
    {"xs", "XS"},
    {"s", "S"},
    {"m", "M"},
    {"l", "L"},
    {"xl", "XL"},
    {"xxl", "XXL"},
    {"xxxl", "XXXL"},
    {"2xl", "2XL"},
    {"3xl", "3XL"},
    {"4xl", "4XL"},
    {"small", "small"},
    {"medium", "medium"},
    {"large", "large"},
    {"27", "27"},
    {"28", "28"},
    {"29", "29"},
    {"30", "30"},
    {"31", "31"},
    {"32", "32"},
    {"33", "33"},
    {"34", "34"},
    {"35", "35"},
    {"36", "36"},
    {"37", "37"},
    {"38", "38"},
    {"39", "39"},
    {"40", "40"},
    {"41", "41"},
    {"42", "42"},
    {"43", "43"},
    {"44", "44"},
    {"45", "45"},
    {"46", "46"},
    {"dn15", "DN15"},
    {"dn20", "DN20"},
    {"dn25", "DN25"},
    {"dn32", "DN32"},
    {"dn40", "DN40"},
    {"dn50", "DN50"},
    {"dn65", "DN65"},
    {"dn80", "DN80"},
    {"dn100", "DN100"},
    {"dn150", "DN150"},
    {"dn200", "DN200"},
    {"dn300", "DN300"},
    {"schedule 10", "SCH10"},
    {"schedule 40", "SCH40"},
    {"schedule 80", "SCH80"},
    {"sch 40", "SCH40"},
    {"sch 80", "SCH80"},
};

// «carbon» alone gives carbon_steel, while «carbon steel» and «activated carbon» are keys of their
// own; «đồng» gives copper and is also part of several protected phrases.
constexpr Text kMaterialMap[] = {
    {"cotton", "cotton"},
    {"polyester", "polyester"},
    {"linen", "linen"},
    {"silk", "silk"},
    {"wool", "wool"},
    {"nylon", "nylon"},
    {"spandex", "spandex"},
    {"lycra", "spandex"},
    {"vải bông", "cotton"},
    {"vải polyester", "polyester"},
    {"lụa", "silk"},
    {"len", "wool"},
    {"inox", "stainless_steel"},
    {"không gỉ", "stainless_steel"},
    {"thép", "steel"},
    {"nhôm", "aluminum"},
    {"đồng", "copper"},
    {"nhựa", "plastic"},
    {"cao su", "rubber"},
    {"activated carbon", "activated_carbon"},
    {"carbon", "carbon_steel"},
    {"nitrile", "nitrile"},
    {"steel", "steel"},
    {"stainless", "stainless_steel"},
    {"aluminum", "aluminum"},
    {"aluminium", "aluminum"},
    {"copper", "copper"},
    {"plastic", "plastic"},
    {"rubber", "rubber"},
    {"carbon steel", "carbon_steel"},
    {"cast iron", "cast_iron"},
};

// Vietnamese and English forms map to three values; «nam» also ends the protected phrases «việt
// nam», «quảng nam» and «hà nam».
constexpr Text kGenderMap[] = {
    {"nam", "male"},
    {"nữ", "female"},
    {"unisex", "unisex"},
    {"male", "male"},
    {"female", "female"},
    {"men", "male"},
    {"women", "female"},
    {"men's", "male"},
    {"women's", "female"},
};

// Lower-case keys give display names; aliases share a value, as «uk» and «united kingdom» both
// give UK, «usa» and «united states» USA, «uae» and «united arab emirates» UAE.
constexpr Text kCountryMap[] = {
    {"china", "China"},
    {"india", "India"},
    {"japan", "Japan"},
    {"south korea", "South Korea"},
    {"taiwan", "Taiwan"},
    {"hong kong", "Hong Kong"},
    {"vietnam", "Vietnam"},
    {"thailand", "Thailand"},
    {"malaysia", "Malaysia"},
    {"indonesia", "Indonesia"},
    {"philippines", "Philippines"},
    {"singapore", "Singapore"},
    {"myanmar", "Myanmar"},
    {"cambodia", "Cambodia"},
    {"bangladesh", "Bangladesh"},
    {"pakistan", "Pakistan"},
    {"sri lanka", "Sri Lanka"},
    {"australia", "Australia"},
    {"new zealand", "New Zealand"},
    {"germany", "Germany"},
    {"france", "France"},
    {"italy", "Italy"},
    {"spain", "Spain"},
    {"portugal", "Portugal"},
    {"netherlands", "Netherlands"},
    {"belgium", "Belgium"},
    {"poland", "Poland"},
    {"czech republic", "Czech Republic"},
    {"austria", "Austria"},
    {"switzerland", "Switzerland"},
    {"sweden", "Sweden"},
    {"denmark", "Denmark"},
    {"finland", "Finland"},
    {"norway", "Norway"},
    {"uk", "UK"},
    {"united kingdom", "UK"},
    {"ukraine", "Ukraine"},
    {"turkey", "Turkey"},
    {"russia", "Russia"},
    {"greece", "Greece"},
    {"romania", "Romania"},
    {"hungary", "Hungary"},
    {"usa", "USA"},
    {"united states", "USA"},
    {"canada", "Canada"},
    {"mexico", "Mexico"},
    {"brazil", "Brazil"},
    {"argentina", "Argentina"},
    {"colombia", "Colombia"},
    {"chile", "Chile"},
    {"peru", "Peru"},
    {"ecuador", "Ecuador"},
    {"bolivia", "Bolivia"},
    {"saudi arabia", "Saudi Arabia"},
    {"uae", "UAE"},
    {"united arab emirates", "UAE"},
    {"israel", "Israel"},
    {"iran", "Iran"},
    {"egypt", "Egypt"},
    {"south africa", "South Africa"},
    {"nigeria", "Nigeria"},
    {"ethiopia", "Ethiopia"},
    {"kenya", "Kenya"},
    {"ghana", "Ghana"},
    {"morocco", "Morocco"},
    {"tanzania", "Tanzania"},
    {"ivory coast", "Ivory Coast"},
    {"kazakhstan", "Kazakhstan"},
    {"uzbekistan", "Uzbekistan"},
};

// "m²" is written with U+00B2 SUPERSCRIPT TWO.
constexpr UnitEntry kUnitMap[] = {
    {"kg", Unit::Kg},
    {"kgs", Unit::Kg},
    {"kilogram", Unit::Kg},
    {"kilograms", Unit::Kg},
    {"g", Unit::Gram},
    {"gram", Unit::Gram},
    {"tonne", Unit::Tonne},
    {"tonnes", Unit::Tonne},
    {"ton", Unit::Tonne},
    {"tấn", Unit::Tonne},
    {"đôi", Unit::Doi},
    {"pcs", Unit::Pcs},
    {"pc", Unit::Pcs},
    {"pieces", Unit::Pcs},
    {"piece", Unit::Pcs},
    {"cái", Unit::Cai},
    {"chiếc", Unit::Cai},
    {"bộ", Unit::Bo},
    {"sets", Unit::Sets},
    {"set", Unit::Sets},
    {"cuộn", Unit::Cuon},
    {"rolls", Unit::Rolls},
    {"roll", Unit::Rolls},
    {"tấm", Unit::Tam},
    {"sheets", Unit::Sheets},
    {"sheet", Unit::Sheets},
    {"m²", Unit::SqMeter},
    {"m2", Unit::SqMeter},
    {"cm", Unit::Cm},
    {"mm", Unit::Mm},
    {"lít", Unit::Liter},
    {"liters", Unit::Liter},
    {"litres", Unit::Liter},
    {"liter", Unit::Liter},
    {"litre", Unit::Liter},
    {"ml", Unit::Ml},
    {"dozens", Unit::Dozens},
    {"dozen", Unit::Dozens},
    {"tons", Unit::Tonne},
    {"drums", Unit::Drums},
    {"drum", Unit::Drums},
    {"pallets", Unit::Pallets},
    {"pallet", Unit::Pallets},
    {"cartons", Unit::Cartons},
    {"carton", Unit::Cartons},
    {"boxes", Unit::Box},
    {"box", Unit::Box},
    {"reels", Unit::Reels},
    {"reel", Unit::Reels},
    {"hundreds", Unit::Hundreds},
    {"hundred", Unit::Hundreds},
    {"thousands", Unit::Thousands},
    {"thousand", Unit::Thousands},
    {"meters", Unit::Meters},
    {"meter", Unit::Meters},
    {"metres", Unit::Meters},
    {"metre", Unit::Meters},
    {"m", Unit::Meters},
    {"20ft fcl", Unit::Fcl},
    {"fcl", Unit::Fcl},
    {"pairs", Unit::Pairs},
    {"pair", Unit::Pairs},
    {"bundles", Unit::Bundles},
    {"bundle", Unit::Bundles},
    {"bales", Unit::Bales},
    {"bale", Unit::Bales},
    {"yards", Unit::Yards},
    {"yard", Unit::Yards},
    {"bottles", Unit::Bottles, Reading::Extended},
    {"bottle", Unit::Bottles, Reading::Extended},
    {"chai", Unit::Bottles, Reading::Extended},
    {"bags", Unit::Bags, Reading::Extended},
    {"bag", Unit::Bags, Reading::Extended},
    {"sacks", Unit::Bags, Reading::Extended},
    {"sack", Unit::Bags, Reading::Extended},
    {"túi", Unit::Bags, Reading::Extended},
    {"bao", Unit::Bags, Reading::Extended},
    {"tins", Unit::Tins, Reading::Extended},
    {"cans", Unit::Cans, Reading::Extended},
    {"lon", Unit::Cans, Reading::Extended},
    {"hộp", Unit::Box, Reading::Extended},
    {"thùng", Unit::Cartons, Reading::Extended},
    {"bó", Unit::Bundles, Reading::Extended},
    {"packs", Unit::Packs, Reading::Extended},
    {"pack", Unit::Packs, Reading::Extended},
    {"packets", Unit::Packs, Reading::Extended},
    {"packet", Unit::Packs, Reading::Extended},
    {"gói", Unit::Packs, Reading::Extended},
    {"units", Unit::Pcs, Reading::Extended},
    {"unit", Unit::Pcs, Reading::Extended},
    {"ea", Unit::Pcs, Reading::Extended},
    {"cây", Unit::Pcs, Reading::Extended},
    {"con", Unit::Pcs, Reading::Extended},
    {"viên", Unit::Pcs, Reading::Extended},
    {"reams", Unit::Reams, Reading::Extended},
    {"ream", Unit::Reams, Reading::Extended},
    {"ram", Unit::Reams, Reading::Extended},
    {"coils", Unit::Coils, Reading::Extended},
    {"coil", Unit::Coils, Reading::Extended},
    {"m³", Unit::CubicMeters, Reading::Extended},
    {"m3", Unit::CubicMeters, Reading::Extended},
    {"cbm", Unit::CubicMeters, Reading::Extended},
    {"kiện", Unit::Packages, Reading::Extended},
    {"packages", Unit::Packages, Reading::Extended},
    {"package", Unit::Packages, Reading::Extended},
    {"mét", Unit::Meters, Reading::Extended},
    {"tạ", Unit::Quintals, Reading::Extended},
    {"quintals", Unit::Quintals, Reading::Extended},
    {"quintal", Unit::Quintals, Reading::Extended},
    {"lô", Unit::Lots, Reading::Extended},
    {"lots", Unit::Lots, Reading::Extended},
    {"lot", Unit::Lots, Reading::Extended},
    {"xô", Unit::Buckets, Reading::Extended},
    {"buckets", Unit::Buckets, Reading::Extended},
    {"bucket", Unit::Buckets, Reading::Extended},
    {"phuy", Unit::Drums, Reading::Extended},
    {"km", Unit::Km, Reading::Extended},
    {"cây số", Unit::Km, Reading::Extended},
    {"inches", Unit::Inches, Reading::Extended},
    {"inch", Unit::Inches, Reading::Extended},
    {"in", Unit::Inches, Reading::Extended},
    {"″", Unit::Inches, Reading::Extended},
    {"lbs", Unit::Pounds, Reading::Extended},
    {"lb", Unit::Pounds, Reading::Extended},
    {"pounds", Unit::Pounds, Reading::Extended},
    {"pound", Unit::Pounds, Reading::Extended},
    {"gallons", Unit::Gallons, Reading::Extended},
    {"gallon", Unit::Gallons, Reading::Extended},
    {"t", Unit::Tonne, Reading::Extended},
    {"l", Unit::Liter, Reading::Extended},
};

// Quantities written in words: one of the unit.
constexpr UnitEntry kWordQuantities[] = {
    {"a dozen", Unit::Dozens, Reading::Extended},
    {"one dozen", Unit::Dozens, Reading::Extended},
};

// Unit keys that count only where white space, the end of the text or one
// of ",;:)." follows: «5 t» is five tonnes, «500 t-shirts» no tonnes.
constexpr Word kStrictEndUnits[] = {
    {"t", Reading::Extended},
    {"l", Reading::Extended},
    {"ea", Reading::Extended},
};

// Unit keys that count only written right after the number: «12in» and
// «2″» are inches, «100 in red» is no quantity. (An ASCII «"» is no unit:
// it closes quoted fields, «"1000"».)
constexpr Word kGluedUnits[] = {
    {"in", Reading::Extended},
    {"″", Reading::Extended},
};

// Product names that begin with a unit word: after a number they stay
// words («5 con lăn» is five rollers, not five pieces of «lăn»).
constexpr Word kNotUnits[] = {
    {"con lăn", Reading::Extended},
    {"con dấu", Reading::Extended},
    {"con chuột", Reading::Extended},
    {"con quay", Reading::Extended},
    {"bao tay", Reading::Extended},
    {"bao bì", Reading::Extended},
    {"bao cao su", Reading::Extended},
    {"túi xách", Reading::Extended},
    {"túi ngủ", Reading::Extended},
    {"cây lau", Reading::Extended},
    {"lon bia", Reading::Extended},
};

// Numbers that are sizes in size context besides those of the size map:
// children's sizes 2 to 16 and shoe sizes 20 to 26 and 47 to 50.
constexpr Word kSizeContextNumbers[] = {
    {"2", Reading::Extended},
    {"3", Reading::Extended},
    {"4", Reading::Extended},
    {"5", Reading::Extended},
    {"6", Reading::Extended},
    {"7", Reading::Extended},
    {"8", Reading::Extended},
    {"9", Reading::Extended},
    {"10", Reading::Extended},
    {"11", Reading::Extended},
    {"12", Reading::Extended},
    {"13", Reading::Extended},
    {"14", Reading::Extended},
    {"15", Reading::Extended},
    {"16", Reading::Extended},
    {"20", Reading::Extended},
    {"21", Reading::Extended},
    {"22", Reading::Extended},
    {"23", Reading::Extended},
    {"24", Reading::Extended},
    {"25", Reading::Extended},
    {"26", Reading::Extended},
    {"47", Reading::Extended},
    {"48", Reading::Extended},
    {"49", Reading::Extended},
    {"50", Reading::Extended},
};

// Container counts «2 x 20ft FCL», «3 x 40HQ», «1 x 40' container»: a
// length in feet, an optional feet mark, then optional container words;
// a mark or a word must follow the length.
constexpr Word kContainerLengths[] = {
    {"20", Reading::Extended},
    {"40", Reading::Extended},
    {"45", Reading::Extended},
};

// Both the ASCII apostrophe and the right single quotation mark count as a feet mark, so «40'» and
// «40’» read the same.
constexpr Word kContainerFeetMarks[] = {
    {"ft", Reading::Extended},
    {"feet", Reading::Extended},
    {"foot", Reading::Extended},
    {"'", Reading::Extended},
    {"’", Reading::Extended},
};

// All of these are on only in the extended reading.
constexpr Word kContainerWords[] = {
    {"fcl", Reading::Extended},
    {"hq", Reading::Extended},
    {"hc", Reading::Extended},
    {"gp", Reading::Extended},
    {"dc", Reading::Extended},
    {"std", Reading::Extended},
    {"container", Reading::Extended},
    {"containers", Reading::Extended},
    {"cont", Reading::Extended},
};

// No entry is marked, so these stay in both readings; each is also a key of kUnitMap, and the list
// goes into the unit index as a table of its own.
constexpr Word kDotThousandsUnits[] = {
    "đôi",
    "cái",
    "chiếc",
    "bộ",
    "cuộn",
    "tấm",
    "tấn",
    "lít",
};

// The words of `table` that are on in `reading`, in table order.
template <std::size_t N>
PhraseList words_on(const Word (&table)[N], Reading reading) {
  // Filled in table order, which keeps the first-match order that kStandardPrefixes depends on.
  PhraseList words;
  // Tables are small and read once per ontology, so a linear pass is all the filtering needs.
  for (const Word& w : table) {
    if (is_on(reading, w.reading)) words.push_back(w.text);
  }
  return words;
}

// The entries of `table` that are on in `reading`, in table order.
template <class Value, std::size_t N>
Map<Value> entries_on(const MapEntry<Value> (&table)[N], Reading reading) {
  // Each kept entry is copied whole, key, value and reading alike.
  Map<Value> entries;
  for (const MapEntry<Value>& e : table) {
    if (is_on(reading, e.reading)) entries.push_back(e);
  }
  return entries;
}

// Keys in map order, so key k of the result belongs to entry k of `map`; `unit_named` uses a hit's
// entry number to index unit_map on that basis.
template <class Value>
std::vector<std::string_view> keys_of(const Map<Value>& map) {
  std::vector<std::string_view> keys;
  // One allocation for all keys: the result has exactly map.size() elements.
  keys.reserve(map.size());
  for (const MapEntry<Value>& e : map) keys.push_back(e.key);
  return keys;
}

// clang-format on
}  // namespace

// Every list and map below is initialized before `index`, which reads them; members are
// initialized in declaration order, so `index` has to stay declared after all of them. The unit
// index takes unit_map's keys as its first table, followed by the four qualifier lists; the
// cascade takes fifteen tables, and its last argument sets the bit of Cascade::StandardPrefixes.
Ontology::Ontology(Reading reading)
    : reading(reading),
      standard_prefixes(words_on(kStandardPrefixes, reading)),
      size_keywords(words_on(kSizeKeywords, reading)),
      color_keywords(words_on(kColorKeywords, reading)),
      material_keywords(words_on(kMaterialKeywords, reading)),
      skip_phrases(words_on(kSkipPhrases, reading)),
      protected_phrases(words_on(kProtectedPhrases, reading)),
      and_words(words_on(kAndWords, reading)),
      or_words(words_on(kOrWords, reading)),
      range_words(words_on(kRangeWords, reading)),
      color_map(entries_on(kColorMap, reading)),
      size_map(entries_on(kSizeMap, reading)),
      material_map(entries_on(kMaterialMap, reading)),
      gender_map(entries_on(kGenderMap, reading)),
      country_map(entries_on(kCountryMap, reading)),
      unit_map(entries_on(kUnitMap, reading)),
      word_quantities(entries_on(kWordQuantities, reading)),
      dot_thousands_units(words_on(kDotThousandsUnits, reading)),
      strict_end_units(words_on(kStrictEndUnits, reading)),
      glued_units(words_on(kGluedUnits, reading)),
      not_units(words_on(kNotUnits, reading)),
      size_context_numbers(words_on(kSizeContextNumbers, reading)),
      container_lengths(words_on(kContainerLengths, reading)),
      container_feet_marks(words_on(kContainerFeetMarks, reading)),
      container_words(words_on(kContainerWords, reading)),
      index{
          .standard_prefixes = PrefixIndex(standard_prefixes),
          .size_map = PrefixIndexSet(std::vector<std::vector<std::string_view>>{keys_of(size_map)}),
          .unit_map = PrefixIndexSet(std::vector<std::vector<std::string_view>>{
              keys_of(unit_map), dot_thousands_units, strict_end_units, glued_units, not_units}),
          .cascade = PrefixIndexSet(
              std::vector<std::vector<std::string_view>>{
                  skip_phrases,
                  range_words,
                  and_words,
                  or_words,
                  size_keywords,
                  color_keywords,
                  material_keywords,
                  protected_phrases,
                  keys_of(gender_map),
                  keys_of(color_map),
                  keys_of(size_map),
                  keys_of(material_map),
                  keys_of(country_map),
                  standard_prefixes,
                  keys_of(word_quantities),
              },
              std::uint32_t{1} << Cascade::StandardPrefixes),
      } {
  // A compile-time check that the cascade's tables fit in one PrefixIndexSet; adding a cascade
  // table may trip it.
  static_assert(Cascade::kCount <= PrefixIndexSet::kMaxTables);
}

// The unit of `word` only when a unit_map key spans all of it: «kgs» matches its key with length 3
// and gives Kg, while a hit shorter than the word, as «kg» found in «kgx», gives nothing.
std::optional<Unit> unit_named(const Ontology& ontology, std::string_view word) {
  // Slot 0 holds the hit from the first table of the unit index, the keys of unit_map; hits from
  // the qualifier lists are not consulted here.
  const std::optional<PrefixIndex::Hit> hit = ontology.index.unit_map.longest(word)[0];
  // Without a whole-word hit there is no unit, even when a key is a prefix of the word.
  if (!hit || hit->length != word.size()) return std::nullopt;
  // The hit's entry number indexes unit_map directly, since its keys were indexed in map order.
  return ontology.unit_map[hit->entry].value;
}

// Any reading other than Extended gets the specified ontology.
const Ontology& SharedOntology::get(Reading reading) const {
  // Each built on its first call (the language makes concurrent first calls
  // wait for one construction) and deliberately never destroyed, so that it
  // stays valid for code that runs during process exit.
  if (reading == Reading::Extended) {
    // A static of its own, so using only one reading never builds the other ontology.
    static const Ontology* const extended = new Ontology(Reading::Extended);
    return *extended;
  }
  // Built on the first call that asks for a reading other than Extended.
  static const Ontology* const specified = new Ontology(Reading::Specified);
  return *specified;
}

}  // namespace phrasekit
