#include "phrasekit/src/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "phrasekit/src/lexer.h"
#include "phrasekit/src/lexer_testing.h"
#include "phrasekit/src/parser_testing.h"
#include "phrasekit/src/phrasekit.h"

namespace phrasekit {

// Readable groups in failure messages.
void PrintTo(const Group& g, std::ostream* os) {
  static constexpr const char* kConnectors[] = {"And", "Or", "Separator", "To", "NoConnector"};
  auto list = [os](const char* name, const UniqueTexts& v) {
    if (v.empty()) return;
    *os << " " << name << "[";
    for (std::size_t i = 0; i < v.size(); ++i) *os << (i ? ", " : "") << v[i];
    *os << "]";
  };
  *os << "{";
  if (g.qty) *os << "qty " << *g.qty;
  if (g.qty_max) *os << " qty_max " << *g.qty_max;
  if (g.uom) *os << " uom " << *g.uom;
  *os << " chunks[";
  for (const Chunk& c : g.chunks) {
    *os << "(" << c.text << ", " << kConnectors[static_cast<int>(c.connector)] << ")";
  }
  *os << "]";
  list("colors", g.colors);
  list("sizes", g.sizes);
  list("materials", g.materials);
  list("genders", g.genders);
  list("specs", g.specs);
  list("standards", g.standards);
  list("ambiguous", g.ambiguous);
  *os << "}";
}

namespace {

constexpr ConnectorKind kAnd = ConnectorKind::And;
constexpr ConnectorKind kOr = ConnectorKind::Or;
constexpr ConnectorKind kSep = ConnectorKind::Separator;
constexpr ConnectorKind kNone = ConnectorKind::NoConnector;

struct GroupCase {
  std::string query;
  std::vector<Group> expected;
};

void expect_groups(const std::vector<GroupCase>& cases) {
  for (const GroupCase& c : cases) {
    EXPECT_EQ(build_groups(tokenize(c.query)), c.expected) << "query: " << c.query;
  }
}

TEST(Parser, EmptyAndAttributeOnlyTextsGiveNoGroups) {
  expect_groups({
      {"", {}},
      {"red cotton", {}},
      {"size m", {}},
  });
}

TEST(Parser, QuantitiesOpenGroups) {
  expect_groups({
      {"200 pcs polo shirt red, 300 pcs t-shirt blue",
       {Group{.qty = 200, .chunks = {{"polo shirt", kSep}}, .colors = {"red"}, .uom = "pcs"},
        Group{.qty = 300, .chunks = {{"t-shirt", kNone}}, .colors = {"blue"}, .uom = "pcs"}}},
      // A quantity right after a quantity always opens a new group.
      {"200 pcs 300 pcs", {Group{.qty = 200, .uom = "pcs"}, Group{.qty = 300, .uom = "pcs"}}},
      // A quantity after a word belongs to it.
      {"polo shirt 200 pcs t-shirt 300 pcs",
       {Group{
           .qty = 200, .chunks = {{"polo shirt t-shirt", kNone}}, .specs = {"300"}, .uom = "pcs"}}},
      // A unitless number after a comma opens a group; with a unit it joins
      // the product named before it.
      {"polo shirt, 200", {Group{.chunks = {{"polo shirt", kSep}}}, Group{.qty = 200}}},
      {"polo shirt, 200 pcs", {Group{.qty = 200, .chunks = {{"polo shirt", kSep}}, .uom = "pcs"}}},
      // A country names the group just as a word does.
      {"china, 200", {Group{.qty = 200}}},
      {"china, 200 pcs", {Group{.qty = 200, .ambiguous = {"China"}, .uom = "pcs"}}},
      // The attributes of a first segment that names no product go to the
      // group after it.
      {"red, 200 pcs", {Group{.qty = 200, .colors = {"red"}, .uom = "pcs"}}},
      {"red, 200 pcs blue", {Group{.qty = 200, .colors = {"red", "blue"}, .uom = "pcs"}}},
      {"cotton, men, iso 9001, 5 pcs",
       {Group{.qty = 5,
              .materials = {"cotton"},
              .genders = {"male"},
              .standards = {"ISO 9001"},
              .uom = "pcs"}}},
      // Only the first group can lack a quantity; alone, it gives nothing.
      {"red, blue", {}},
      {"size m, 5 pcs cap, 6 pcs hat",
       {Group{.qty = 5, .chunks = {{"cap", kSep}}, .sizes = {"M"}, .uom = "pcs"},
        Group{.qty = 6, .chunks = {{"hat", kNone}}, .uom = "pcs"}}},
      {"red 200 pcs", {Group{.qty = 200, .colors = {"red"}, .uom = "pcs"}}},
  });
}

TEST(Parser, QuantityRanges) {
  expect_groups({
      {"100 đến 200 cái áo",
       {Group{.qty = 100, .qty_max = 200, .chunks = {{"áo", kNone}}, .uom = "cái"}}},
      {"100/200 pcs", {Group{.qty = 100, .qty_max = 200, .uom = "pcs"}}},
      {"200/100 pcs", {Group{.qty = 200, .qty_max = 100, .uom = "pcs"}}},
      {"100 or 200", {Group{.qty = 100, .qty_max = 200}}},
      {"100-200 pcs", {Group{.qty = 100, .qty_max = 200, .uom = "pcs"}}},
      {"500 - 1000 cái", {Group{.qty = 500, .qty_max = 1000, .uom = "cái"}}},
      // The far end's unit wins; without one the near end's serves.
      {"100 kg/200 pcs", {Group{.qty = 100, .qty_max = 200, .uom = "pcs"}}},
      {"100 pcs/200", {Group{.qty = 100, .qty_max = 200, .uom = "pcs"}}},
      // A connector between quantities followed by another quantity is no
      // range end.
      {"100, 200 300", {Group{.qty = 100}, Group{.qty = 200}, Group{.qty = 300}}},
  });
}

TEST(Parser, FurtherNumbersBecomeSpecs) {
  const std::string huge(400, '9');
  expect_groups({
      {"500 pcs bolt 2.37 mm",
       {Group{.qty = 500, .chunks = {{"bolt", kNone}}, .specs = {"2.4"}, .uom = "pcs"}}},
      {"500 pcs bolt 8 mm",
       {Group{.qty = 500, .chunks = {{"bolt", kNone}}, .specs = {"8"}, .uom = "pcs"}}},
      // Measures joined by «x» are a dimension, kept in the product's words.
      {"500 pcs bolt 1.25 mm x 8 mm x 8 cm",
       {Group{.qty = 500, .chunks = {{"bolt 1.25 mm x 8 mm x 8 cm", kNone}}, .uom = "pcs"}}},
      // A quantity right after another opens a group even after a product.
      {"500 pcs bolt 1.25 mm 8 mm",
       {Group{.qty = 500, .chunks = {{"bolt", kNone}}, .specs = {"1.2"}, .uom = "pcs"},
        Group{.qty = 8, .uom = "mm"}}},
      // A unitless number after a word stays in its group as a spec; the
      // group then has a number, so the next quantity opens a new one.
      {"bolt 8 500 pcs",
       {Group{.chunks = {{"bolt", kNone}}, .specs = {"8"}}, Group{.qty = 500, .uom = "pcs"}}},
      {"500 pcs bolt " + huge + " mm",
       {Group{.qty = 500,
              .chunks = {{"bolt", kNone}},
              .specs = {"18446744073709551615"},
              .uom = "pcs"}}},
  });
}

TEST(Parser, SizeRangesFillInTheOrderedList) {
  expect_groups({
      {"shirt size xl đến s",
       {Group{.chunks = {{"shirt", kNone}}, .sizes = {"S", "M", "L", "XL"}}}},
      {"shirt size m đến 3xl",
       {Group{.chunks = {{"shirt", kNone}},
              .sizes = {"M", "L", "XL", "XXL", "XXXL", "2XL", "3XL"}}}},
      {"pipe dn50 đến dn100",
       {Group{.chunks = {{"pipe", kNone}}, .sizes = {"DN50", "DN65", "DN80", "DN100"}}}},
      {"pipe sch 40 đến schedule 10",
       {Group{.chunks = {{"pipe", kNone}}, .sizes = {"SCH10", "SCH40"}}}},
      {"shirt small đến large",
       {Group{.chunks = {{"shirt", kNone}}, .sizes = {"small", "medium", "large"}}}},
      // No list holds both ends: both are kept as they are.
      {"shirt size s đến 40", {Group{.chunks = {{"shirt", kNone}}, .sizes = {"S", "40"}}}},
      {"shirt size S-XL", {Group{.chunks = {{"shirt", kNone}}, .sizes = {"S", "M", "L", "XL"}}}},
      {"giày size 38-42",
       {Group{.chunks = {{"giày", kNone}}, .sizes = {"38", "39", "40", "41", "42"}}}},
      // Chained ranges; sizes listed before a range keep their place.
      {"shirt size s đến m đến xl",
       {Group{.chunks = {{"shirt", kNone}}, .sizes = {"S", "M", "L", "XL"}}}},
      {"shirt size m, s đến l", {Group{.chunks = {{"shirt", kNone}}, .sizes = {"M", "S", "L"}}}},
  });
}

TEST(Parser, ConnectorsBetweenValuesAndPhrases) {
  expect_groups({
      {"polo shirt OR t-shirt", {Group{.chunks = {{"polo shirt", kOr}, {"t-shirt", kNone}}}}},
      // A connector before an attribute value joins values, not products.
      {"red or blue shirt", {Group{.chunks = {{"shirt", kNone}}, .colors = {"red", "blue"}}}},
      {"shirt cotton or linen",
       {Group{.chunks = {{"shirt", kNone}}, .materials = {"cotton", "linen"}}}},
      {"shirt, red and cap",
       {Group{.chunks = {{"shirt", kAnd}, {"cap", kNone}}, .colors = {"red"}}}},
      // An attribute keyword ends the phrase; the next connector lands on it.
      {"shirt color red or cap",
       {Group{.chunks = {{"shirt", kOr}, {"cap", kNone}}, .colors = {"red"}}}},
      // A later connector never replaces an earlier one.
      {"shirt, and cap", {Group{.chunks = {{"shirt", kSep}, {"cap", kNone}}}}},
      {"red red shirt", {Group{.chunks = {{"shirt", kNone}}, .colors = {"red"}}}},
  });
}

TEST(Parser, AttributeListsCollectEachValueOnce) {
  expect_groups({
      {"200 pcs valve iso 9001 iso 9001 from china, usa",
       {Group{.qty = 200,
              .chunks = {{"valve from", kSep}},
              .standards = {"ISO 9001"},
              .ambiguous = {"China", "USA"},
              .uom = "pcs"}}},
      {"áo nam nam cotton",
       {Group{.chunks = {{"áo", kNone}}, .materials = {"cotton"}, .genders = {"male"}}}},
  });
}

TEST(Flush, EndsTheCurrentChunk) {
  Group g;
  std::string pending = "polo shirt";
  flush(g, pending, ConnectorKind::NoConnector);
  EXPECT_TRUE(pending.empty());
  ASSERT_EQ(g.chunks, (std::vector<Chunk>{{"polo shirt", kNone}}));
  // With nothing pending the connector lands on the last chunk, once.
  flush(g, pending, kOr);
  flush(g, pending, kAnd);
  EXPECT_EQ(g.chunks, (std::vector<Chunk>{{"polo shirt", kOr}}));
  // With no chunk at all it is dropped.
  Group empty;
  flush(empty, pending, kAnd);
  EXPECT_TRUE(empty.chunks.empty());
}

TEST(UniqueTexts, KeepsFirstInsertionOrderAndExactBytes) {
  UniqueTexts list;
  for (const char* text : {"red", "blue", "red", "Red", "blue", "", "", "re"}) {
    list.add(text);
  }
  EXPECT_EQ(list, (std::vector<std::string>{"red", "blue", "Red", "", "re"}));
}

// The list against a plain vector of strings, over random runs of adds and
// erases of texts that repeat often, long enough to pass from the inline
// entries to the heap and on to the hash index and back.
TEST(UniqueTexts, ReadsAsAPlainVectorWithRepeatsDropped) {
  std::mt19937 rng(5);
  std::vector<std::string> pool;
  for (int i = 0; i < 300; ++i) pool.push_back(std::string(i % 3, 'x') + std::to_string(i * 7));
  pool.push_back("");
  pool.push_back(std::string("a\0b", 3));
  pool.push_back(std::string("a\0c", 3));
  for (int run = 0; run < 40; ++run) {
    const std::size_t span = run % 2 == 0 ? 8 : pool.size();
    std::uniform_int_distribution<std::size_t> pick(0, span - 1);
    std::uniform_int_distribution<int> op(0, 9);
    UniqueTexts list;
    std::vector<std::string> plain;
    std::size_t longest = 0;
    for (int step = 0; step < 600; ++step) {
      const std::string& text = pool[pick(rng)];
      const int what = op(rng);
      if (what == 0) {
        list.erase(text);
        std::erase(plain, text);
      } else {
        // Every pool text lives as long as the lists: any may be kept as a view.
        if (what < 5) {
          list.add_constant(text);
        } else {
          list.add(text);
        }
        if (std::find(plain.begin(), plain.end(), text) == plain.end()) plain.push_back(text);
      }
      ASSERT_EQ(list, plain) << "run " << run << " step " << step;
      longest = std::max(longest, list.size());
    }
    // The long runs reach the hash index.
    if (span > 8) {
      EXPECT_GT(longest, 100u);
    }
    const UniqueTexts copy = list;
    UniqueTexts moved = std::move(list);
    EXPECT_EQ(copy, plain);
    EXPECT_EQ(moved, plain);
    EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    UniqueTexts assigned;
    assigned.add("old");
    assigned = copy;
    EXPECT_EQ(assigned, plain);
    assigned = std::move(moved);
    EXPECT_EQ(assigned, plain);
    assigned.clear();
    EXPECT_TRUE(assigned.empty());
  }
}

// A constant is kept as a view of itself; any other text as the list's own
// copy, which outlives the text it was made from.
TEST(UniqueTexts, KeepsConstantsAsViewsAndCopiesTheRest) {
  UniqueTexts sizes;
  sizes.add_constant(size_at({0, 3}));
  sizes.add(std::string("40"));
  sizes.add("M");
  EXPECT_EQ(sizes, (std::vector<std::string>{"M", "40"}));
  EXPECT_EQ(sizes[0].data(), size_at({0, 3}).data());

  static constexpr std::string_view kRed = "red";
  UniqueTexts list;
  list.add_constant(kRed);
  std::string made = "navy blue";
  list.add(made);
  for (int i = 0; i < 40; ++i) list.add("spec " + std::to_string(i));
  EXPECT_EQ(list[0].data(), kRed.data());
  EXPECT_NE(list[1].data(), made.data());
  made.assign(made.size(), '?');
  UniqueTexts moved = std::move(list);
  EXPECT_EQ(moved[1], "navy blue");
  EXPECT_EQ(moved[41], "spec 39");
  EXPECT_EQ(moved.size(), 42u);
}

// The compile-time table against the walk over the lists, on every size
// the ontology gives and on near misses of each.
TEST(SizeRank, TheTableFindsWhatTheListsHold) {
  std::vector<std::string> texts = {"", "123456789", "XXXXL", "DN1500", "SCH1", "47", "26"};
  for (const MapEntry<std::string_view>& e : ONTOLOGY->size_map) {
    const std::string size(e.value);
    for (const std::string& t : {size, size + " ", " " + size, size + std::string(1, '\0'),
                                 size.substr(1), size.substr(0, size.size() - 1), "x" + size}) {
      texts.push_back(t);
    }
    std::string lower = size;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    texts.push_back(lower);
  }
  std::set<std::string> found;
  for (const std::string& t : texts) {
    const std::optional<SizeRank> fast = size_rank(t);
    const std::optional<SizeRank> plain = size_rank_plain(t);
    ASSERT_EQ(fast.has_value(), plain.has_value()) << t;
    if (!fast) continue;
    found.insert(t);
    EXPECT_EQ(fast->list, plain->list) << t;
    EXPECT_EQ(fast->position, plain->position) << t;
    EXPECT_EQ(size_at(*fast), t);
  }
  // Every letter, word, numeric, pipe and schedule size is one the ontology gives.
  EXPECT_EQ(found.size(), 11u + 3u + 20u + 12u + 3u);
}

TEST(FormatSpecNumber, WholeOrOneDecimalTiesToEven) {
  const std::pair<double, const char*> cases[] = {
      {8, "8"},
      {1.25, "1.2"},
      {2.37, "2.4"},
      {2.25, "2.2"},
      {2.35, "2.4"},  // the double just above 2.35
      {0.05, "0.1"},
      {1250.5, "1250.5"},
      {1e19, "10000000000000000000"},
      {1e30, "18446744073709551615"},
      {std::numeric_limits<double>::infinity(), "18446744073709551615"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_spec_number(value), text) << value;
}

// Texts that make the grouping rules meet in every order: quantities with
// and without units, ranges, connectors, attribute keywords and values,
// size ranges and words, strung together at random (fixed seed).
std::vector<std::string> generated_queries() {
  static constexpr const char* kPieces[] = {
      "100", "200 pcs", "3 kg",     "-",     "/",    ",",        "đến",       "or",  "and",
      "to",  "size",    "m",        "xl",    "s",    "40",       "42",        "red", "blue",
      "màu", "cotton",  "nam",      "shirt", "polo", "iso 9001", "china",     "usa", "1.5",
      "x",   "color",   "material", "áo",    "dn50", "dn100",    "2.000 cái", "5",   "mm",
  };
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(1, 14);
  std::vector<std::string> out;
  for (int k = 0; k < 20000; ++k) {
    std::string q;
    for (int n = length(rng); n > 0; --n) {
      if (!q.empty()) q += ' ';
      q += kPieces[piece(rng)];
    }
    out.push_back(std::move(q));
  }
  return out;
}

std::vector<std::string> corpus_queries() {
  std::vector<std::string> out;
  for (const char* name : {"/queries.txt", "/rfqs.txt", "/typical_query.txt"}) {
    std::ifstream in(std::string(BIDSIFT_CORPUS_DIR) + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    for (std::string line; std::getline(in, line);) out.push_back(line);
  }
  return out;
}

// Standards and words merged across several spaces are texts the lexer
// keeps for a while only; the group builder must read each while it still
// stands, however many come before and after it.
TEST(GroupBuilder, KeptTextsReadRightInLongRuns) {
  std::vector<std::string> texts;
  for (const char* unit : {"iso 9001 ", "en 71  ", "cap  red  hat   ", "bs 1234, 5 pcs ",
                           "astm a36 or  din 975  steel  pipe "}) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += unit + std::to_string(i % 7) + " ";
    texts.push_back(std::move(text));
  }
  for (const std::string& q : texts) {
    ASSERT_EQ(parse_query(q).groups, plain::groups(tokenize(q))) << "query: " << q;
  }
}

TEST(GroupBuilder, StreamingGivesThePlainReadingsGroups) {
  std::vector<std::string> texts = corpus_queries();
  EXPECT_GT(texts.size(), 1000u);
  for (std::string& q : generated_queries()) texts.push_back(std::move(q));
  std::size_t groups = 0;
  for (const std::string& q : texts) {
    const std::vector<Group> expected = plain::groups(tokenize(q));
    groups += expected.size();
    ASSERT_EQ(build_groups(tokenize(q)), expected) << "query: " << q;
    ASSERT_EQ(parse_query(q).groups, expected) << "query: " << q;
  }
  EXPECT_GT(groups, texts.size());
}

// Random token streams, made without the lexer: every kind, unit and
// connector in every order, sizes of one list and of none, and texts that
// the builder may keep as views (`lasting`) or must copy.
std::vector<TagView> random_stream(std::mt19937& rng) {
  using K = Tag::Kind;
  static constexpr std::string_view kSizes[] = {"S", "M", "XL", "40", "42", "DN50", "XXXXL"};
  static constexpr std::string_view kWords[] = {"shirt", "polo", "x", "mm"};
  static constexpr std::optional<Unit> kUnits[] = {std::nullopt, Unit::Pcs, Unit::Kg};
  static constexpr double kValues[] = {1, 2.5, 100, 200};
  static constexpr ConnectorKind kConnectors[] = {ConnectorKind::And, ConnectorKind::Or,
                                                  ConnectorKind::Separator, ConnectorKind::To};
  static constexpr K kOthers[] = {
      K::ColorKeyword, K::SizeKeyword, K::MaterialKeyword, K::Color,     K::Size, K::Size,
      K::Material,     K::Gender,      K::Standard,        K::Ambiguous, K::Word, K::Word};
  const auto pick = [&rng](const auto& options) {
    return options[std::uniform_int_distribution<std::size_t>(0, std::size(options) - 1)(rng)];
  };
  std::vector<TagView> out(std::uniform_int_distribution<std::size_t>(0, 16)(rng));
  for (TagView& t : out) {
    // Quantities and connectors come often, so that their rules meet.
    const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
    if (kind == 0) {
      t = TagView::qty(pick(kValues), pick(kUnits));
    } else if (kind == 1) {
      t = TagView::connector_of(pick(kConnectors));
    } else {
      const K k = pick(kOthers);
      t = TagView::with_text(k, k == K::Size ? pick(kSizes) : pick(kWords));
      t.lasting = k >= K::Color && rng() % 2 == 0;
    }
  }
  return out;
}

TEST(GroupBuilder, RandomTokenStreamsGiveThePlainReadingsGroups) {
  std::mt19937 rng(7);
  std::size_t groups = 0;
  for (int n = 0; n < 50000; ++n) {
    const std::vector<TagView> stream = random_stream(rng);
    Tokens tokens;
    for (const TagView& t : stream) tokens.push_back(t.to_tag());
    const std::vector<Group> expected = plain::groups(tokens);
    groups += expected.size();
    std::vector<Group> got;
    struct Collect final : GroupSink {
      std::vector<Group>* out;
      bool take(Group&& g) override {
        out->push_back(std::move(g));
        return true;
      }
    } sink;
    sink.out = &got;
    GroupBuilder builder(sink);
    for (const TagView& t : stream) builder.take(t);
    builder.finish();
    std::string shown;
    for (const Tag& t : tokens)
      shown += std::to_string(static_cast<int>(t.kind)) + ":" + t.text + " ";
    ASSERT_EQ(got, expected) << "tokens: " << shown;
  }
  EXPECT_GT(groups, 50000u);
}

// The rule's cases, one per clause, in the words of the texts they come from.
TEST(QuantityRole, EachClauseDecides) {
  struct Case {
    const char* text;
    QuantityPlace place;
    QuantityRole role;
  };
  const Case cases[] = {
      {"100 - 200",
       {.after_qty_and_connector = true, .group_has_number = true},
       QuantityRole::EndsRange},
      {"100 - 200 300",
       {.after_qty_and_connector = true, .qty_follows = true, .group_has_number = true},
       QuantityRole::OpensGroup},
      {"shirt 200", {.follows_name = true, .group_names_product = true}, QuantityRole::JoinsGroup},
      {"red 200", {.follows_name = true}, QuantityRole::JoinsGroup},
      {"shirt, 200 pcs", {.has_unit = true, .group_names_product = true}, QuantityRole::JoinsGroup},
      {"shirt, 200", {.group_names_product = true}, QuantityRole::OpensGroup},
      {"shirt 8, 200 pcs",
       {.has_unit = true, .group_names_product = true, .group_has_number = true},
       QuantityRole::OpensGroup},
      {"red, 200 pcs", {.has_unit = true}, QuantityRole::OpensGroup},
      {"200 pcs 300 pcs", {.has_unit = true, .group_has_number = true}, QuantityRole::OpensGroup},
  };
  for (const Case& c : cases) EXPECT_EQ(quantity_role(c.place), c.role) << c.text;
}

// A sink that wants only the first few groups.
class FirstGroups final : public GroupSink {
 public:
  explicit FirstGroups(std::size_t wanted) : wanted_(wanted) {}
  bool take(Group&& group) override {
    EXPECT_LT(got.size(), wanted_) << "a group after the sink refused";
    got.push_back(std::move(group));
    return got.size() < wanted_;
  }
  std::vector<Group> got;

 private:
  std::size_t wanted_;
};

TEST(GroupBuilder, ARefusingSinkGetsThePrefixOfTheGroups) {
  for (const std::string& q : generated_queries()) {
    const std::vector<Group> all = parse_query(q).groups;
    for (std::size_t wanted : {1u, 2u}) {
      FirstGroups sink(wanted);
      parse_query(q, sink);
      const std::size_t n = std::min(wanted, all.size());
      ASSERT_EQ(sink.got, std::vector<Group>(all.begin(), all.begin() + n)) << "query: " << q;
    }
  }
}

// A sink that shows chunks only as text: its groups hold them joined.
class JoiningSink final : public GroupSink {
 public:
  bool take(Group&& group) override {
    got.push_back(std::move(group));
    return true;
  }
  bool joins_chunks() const override { return true; }
  std::vector<Group> got;
};

TEST(GroupBuilder, AJoiningSinkGetsTheSameTextInAtMostTwoChunks) {
  std::vector<std::string> texts = {
      "polo shirt or t-shirt and cap, hat or",  // a connector lands on the last chunk
      "a, b, c, d, e 200 pcs f or g, h to i",
      "",
  };
  // One group of many chunks, the shapes that made the chunk list the
  // largest part of a call's memory.
  for (const char* unit : {"( ,)", "(,)", "to Aaa,", "for Aaa, ", "x or "}) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += unit;
    texts.push_back(std::move(text));
  }
  for (std::string& q : generated_queries()) texts.push_back(std::move(q));
  for (const std::string& q : texts) {
    const std::vector<Group> expected = parse_query(q).groups;
    JoiningSink sink;
    parse_query(q, sink);
    ASSERT_EQ(sink.got.size(), expected.size()) << "query: " << q;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      Group joined = sink.got[i];
      Group plain = expected[i];
      ASSERT_LE(joined.chunks.size(), 2u) << "query: " << q;
      ASSERT_EQ(chunks_to_string(joined.chunks), chunks_to_string(plain.chunks)) << "query: " << q;
      if (!plain.chunks.empty()) {
        EXPECT_EQ(joined.chunks.back().connector, plain.chunks.back().connector) << "query: " << q;
      }
      joined.chunks.clear();
      plain.chunks.clear();
      EXPECT_EQ(joined, plain) << "query: " << q;
    }
  }
}

// Builders on one thread share a spare group while only one is at work; a
// sink that parses another query while it takes a group must still get
// both results whole.
TEST(GroupBuilder, ASinkMayParseAnotherQueryWhileTakingAGroup) {
  const std::string outer = "200 pcs polo shirt red, 300 pcs t-shirt blue size m";
  const std::string inner = "500 kg cotton, navy or white, size M đến XL";
  struct Nesting final : GroupSink {
    std::string inner;
    std::vector<Group> got, nested;
    bool take(Group&& group) override {
      nested.push_back(parse_query(inner).groups.at(0));
      got.push_back(std::move(group));
      return true;
    }
  } sink;
  sink.inner = inner;
  parse_query(outer, sink);
  EXPECT_EQ(sink.got, plain::groups(tokenize(outer)));
  ASSERT_EQ(sink.nested.size(), 2u);
  for (const Group& g : sink.nested) EXPECT_EQ(g, plain::groups(tokenize(inner)).at(0));
}

// A sink that throws leaves nothing behind in the spare group: the next
// query on the thread reads as if it were the first.
TEST(GroupBuilder, AThrowingSinkLeavesNoTraceForTheNextQuery) {
  struct Throwing final : GroupSink {
    bool take(Group&&) override { throw std::runtime_error("sink failed"); }
  } sink;
  const std::string q = "500 pcs polo shirt cotton, navy or white, size M đến XL";
  const std::vector<Group> expected = plain::groups(tokenize(q));
  for (const char* failing : {"200 pcs cap red, 300 pcs t-shirt blue size s", "cap red size m"}) {
    EXPECT_THROW(parse_query(failing, sink), std::runtime_error);
    EXPECT_EQ(parse_query(q).groups, expected) << "after: " << failing;
  }
}

// The group builder keeps views of the texts the lexer marks as lasting,
// long after the lexer is gone: they must be the ontology's own values, and
// every ontology value the lexer hands over is marked so.
TEST(Lexer, LastingTextsAreTheOntologysValues) {
  const Ontology& o = ONTOLOGY.get();
  const auto holds = [](const TextMap& map, std::string_view text) {
    return std::any_of(map.begin(), map.end(), [&](const MapEntry<std::string_view>& e) {
      return e.value.data() == text.data() && e.value.size() == text.size();
    });
  };
  struct Check final : TokenSink {
    std::function<void(const TagView&)> check;
    bool take(const TagView& t) override {
      check(t);
      return true;
    }
  } sink;
  std::size_t lasting = 0;
  sink.check = [&](const TagView& t) {
    using K = Tag::Kind;
    const TextMap* map = t.kind == K::Color       ? &o.color_map
                         : t.kind == K::Size      ? &o.size_map
                         : t.kind == K::Material  ? &o.material_map
                         : t.kind == K::Gender    ? &o.gender_map
                         : t.kind == K::Ambiguous ? &o.country_map
                                                  : nullptr;
    EXPECT_EQ(t.lasting, map != nullptr) << t.text;
    if (map != nullptr) {
      EXPECT_TRUE(holds(*map, t.text)) << t.text;
    }
    lasting += t.lasting;
  };
  std::vector<std::string> texts = corpus_queries();
  for (std::string& q : generated_queries()) texts.push_back(std::move(q));
  for (const std::string& q : texts) Lexer(q, o).run(sink);
  EXPECT_GT(lasting, texts.size());
}

TEST(Lexer, StreamedTokensAreTheCollectedOnes) {
  struct Keep final : TokenSink {
    Tokens tokens;
    bool take(const TagView& t) override {
      tokens.push_back(t.to_tag());
      return true;
    }
  };
  for (const std::string& q : generated_queries()) {
    Keep sink;
    Lexer(q, ONTOLOGY.get()).run(sink);
    ASSERT_EQ(sink.tokens, tokenize(q)) << "query: " << q;
  }
}

}  // namespace
}  // namespace phrasekit
