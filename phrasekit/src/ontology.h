// The built-in bilingual (English and Vietnamese) vocabulary of the query
// pipeline: the surface forms the lexer recognises and the canonical value
// each stands for. Data, with lookup indexes over it built alongside; the
// matching rules live in the lexer.
//
// Every entry and key is lower-case NFC text (the lexer compares against the
// lower-cased query); some entries end in a space that belongs to the entry.
// Canonical values keep their own case ("XL", "South Korea").
//
//   "grey" → "gray"     "xanh lá" → "green"     "lycra" → "spandex"
//   "tấn" → Unit::Tonne "united states" → "USA"
//
// The shared instance `ONTOLOGY` is built once, on first use (safe when first
// uses race), and never changes afterwards; any number of threads may read it.
#ifndef BIDSIFT_PHRASEKIT_ONTOLOGY_H_
#define BIDSIFT_PHRASEKIT_ONTOLOGY_H_

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "phrasekit/src/prefix_index.h"
#include "phrasekit/src/reading.h"
#include "phrasekit/src/token.h"

namespace phrasekit {

// One surface form and what it stands for, with the reading it belongs to
// (the specified one unless marked).
template <class Value>
struct MapEntry {
  std::string_view key;
  Value value;
  Reading reading = Reading::Specified;
};

// Words and phrases of the vocabulary in a fixed order, as views of
// constants of the program.
using PhraseList = std::vector<std::string_view>;
// A map kept as its entries in insertion order; keys are unique. The lexer
// looks keys up through the ontology's `PrefixIndex` of each table.
template <class Value>
using Map = std::vector<MapEntry<Value>>;
using TextMap = Map<std::string_view>;
using UnitMap = Map<Unit>;

// The tables that the lexer tries at each position, numbered as in the
// ontology's `Indexes::cascade`. The standard prefixes count wherever they
// end (the lexer applies its own rule to what follows them); every other
// table's keys only where a boundary follows.
struct Cascade {
  enum Table : std::size_t {
    SkipPhrases,
    RangeWords,
    AndWords,
    OrWords,
    SizeKeywords,
    ColorKeywords,
    MaterialKeywords,
    ProtectedPhrases,
    GenderMap,
    ColorMap,
    SizeMap,
    MaterialMap,
    CountryMap,
    StandardPrefixes,
    WordQuantities,  // read before the numbers, by the lexer's own rule
    kCount,
  };
};

struct Ontology {
  // Builds the record with the entries that are on in `reading`.
  explicit Ontology(Reading reading = Reading::Specified);

  Reading reading;
  PhraseList standard_prefixes;  // ordered: the first that matches wins
  PhraseList size_keywords;
  PhraseList color_keywords;
  PhraseList material_keywords;
  PhraseList skip_phrases;       // request lead-ins, read as nothing
  PhraseList protected_phrases;  // names kept whole as one word
  PhraseList and_words;
  PhraseList or_words;
  PhraseList range_words;
  TextMap color_map;
  TextMap size_map;
  TextMap material_map;
  TextMap gender_map;
  TextMap country_map;  // English country name → display name
  UnitMap unit_map;
  // Quantities written in words, each one of its unit («a dozen»).
  UnitMap word_quantities;
  // Keys of `unit_map` after which «1.500» groups thousands (Vietnamese
  // writes a dot there): «1.500 cái» is fifteen hundred, «2.500 kg» two and
  // a half.
  PhraseList dot_thousands_units;
  // Keys of `unit_map` that count only before white space, the end or one
  // of ",;:)." («5 t», not «500 t-shirts»), and keys that count only right
  // after the number («12in», not «100 in red»).
  PhraseList strict_end_units;
  PhraseList glued_units;
  // Product names that begin with a unit word and are no unit after a
  // number («con lăn», «bao tay»).
  PhraseList not_units;
  // Numbers that size context reads as sizes besides those of `size_map`.
  PhraseList size_context_numbers;
  // The parts of a container count «2 x 20ft FCL», «3 x 40HQ»: lengths in
  // feet, feet marks and container words (the lexer's rule joins them).
  PhraseList container_lengths;
  PhraseList container_feet_marks;
  PhraseList container_words;

  // The lookup indexes over the tables above, with the tables' own entry
  // numbers. Built by the constructor from the finished tables, which are
  // therefore not to be changed afterwards.
  struct Indexes {
    PrefixIndex standard_prefixes;  // in table order: the first match wins
    // For the lookups outside the cascade: table 0 the keys of `size_map`;
    // table 0 the keys of `unit_map`, table 1 `dot_thousands_units`,
    // 2 `strict_end_units`, 3 `glued_units`, 4 `not_units`.
    PrefixIndexSet size_map;
    PrefixIndexSet unit_map;
    PrefixIndexSet cascade;  // the `Cascade` tables
  };
  Indexes index;
};

// The unit that `word`, a whole key of `ontology`'s unit map, names
// («pieces» → Pcs, «chai» → Bottles in the extended reading), or nothing.
std::optional<Unit> unit_named(const Ontology& ontology, std::string_view word);

// Access to the process-wide ontologies, one per reading. Constant-
// initialised, so the global costs nothing until the first `get` of a
// reading, which builds that record; concurrent first calls build it once
// and all see the finished record. It lives until the process ends.
class SharedOntology {
 public:
  constexpr SharedOntology() = default;
  SharedOntology(const SharedOntology&) = delete;
  SharedOntology& operator=(const SharedOntology&) = delete;

  const Ontology& get(Reading reading = Reading::Specified) const;
  const Ontology* operator->() const { return &get(); }
};

inline constinit const SharedOntology ONTOLOGY;

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_ONTOLOGY_H_
