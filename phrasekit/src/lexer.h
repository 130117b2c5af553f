// Turns one query text into tokens: numbers with their units, connectors,
// attribute keywords, ontology values (colours, sizes, materials, genders,
// countries, standards) and, for everything else, words.
//
// The lexer trims the text, lower-cases it once (full Unicode mapping) and
// walks it left to right, trying a fixed cascade of recognisers at each
// position; the first that succeeds emits one token (or skips a lead-in
// phrase) and moves past what it consumed. Two flags let earlier tokens
// steer later ones: a size keyword puts the lexer into size context (numbers
// read as sizes), and in Vietnamese text a gender or material is only read
// after a word. Adjacent words are merged into one token, joined by a space.
//
// The vocabulary part of the cascade (connector words, keywords, protected
// phrases, genders, standards, colours, sizes, materials, countries) is one
// ordered table in lexer.cc: per row the table it looks up, the token it
// emits, its effect on the two flags and when it may match. One walk of the
// ontology's joint index finds every table's longest key at a position; the
// rows take the tables in ascending order, so the first row that matches is
// the one of the lowest table with a hit, and each row's code is compiled
// from its constant row.
//
//   «5 kgs»                 Qty 5 Kg
//   «1,5 kg»                Qty 1.5 Kg      «2,000 pcs»  Qty 2000 Pcs
//   «100-200 pcs»           Qty 100, Connector To, Qty 200 Pcs
//   «500 to 1000 pcs»       Qty 500, Connector To, Qty 1000 Pcs
//   «1.000 cái đến 2.000»   Qty 1000 Cai, Connector To, Qty 2000
//   «roll 30cm x 100m»      Word «roll 30cm x 100m»
//   «14.5% solution»        Word «14.5% solution»
//   «80 m»                  Qty 80 Meters
//   «item 1: 200 pcs»       Qty 200 Pcs
//   «1.000 đến 2.000 cái»   Qty 1000, Connector To, Qty 2000 Cai
//   «áo m-27»               Word «áo», Size "M", Word «-27»
//   «màu: đỏ»               ColorKeyword, Color "red"
//   «polo shirt OR t-shirt» Word «polo shirt», Connector Or, Word «t-shirt»
//   «size 40, 41»           SizeKeyword, Size "40", Connector Separator, Qty 41
//   «iso 9001»              Standard "ISO 9001"   «isolation»  Word «isolation»
//
// Over the extended reading's ontology (Ontology::reading) it reads more:
//
//   «800 tins», «500 chai»  Qty 800 Tins, Qty 500 Bottles
//   «1k units», «2.5k pcs»  Qty 1000 Pcs, Qty 2500 Pcs     «10k»  Word «10k»
//   «2 x 20ft fcl»          Qty 2 Fcl                      «3x40hq»  Qty 3 Fcl
//   «gạo 1.500»             Word «gạo», Qty 1500 (Vietnamese text: a point
//                           before three final digits groups thousands)
//   «size 40, 41/42»        SizeKeyword, Size "40", Separator, Size "41", ...
//   «500 t-shirts»          Qty 500, Word «t-shirts»  («t» needs a strict end)
//   «a dozen»               Qty 1 Dozens
//
// Never fails: every text gives a token list, possibly empty. Pure and
// re-entrant; it reads only the shared ontology and number pattern.
#ifndef BIDSIFT_PHRASEKIT_LEXER_H_
#define BIDSIFT_PHRASEKIT_LEXER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "phrasekit/src/ontology.h"
#include "phrasekit/src/token.h"
#include "textservices/number_scan.h"
#include "textservices/numbers.h"

namespace phrasekit {

// Whether `c` is one of the 67 lower-case letters that only Vietnamese text
// uses here ("à", "ă", "đ", "ơ", "ư", "ạ" ... "ỹ"). Upper-case forms are not
// included; the lexer asks this of the lower-cased text.
bool is_vietnamese_letter(char32_t c);

// The cursor over one query. Lives for one `run` call.
class Lexer {
 public:
  // Reads `query` (any bytes) in canonical form (ill-formed bytes as U+FFFD,
  // NFC), trims and lower-cases it, and notes whether it holds a Vietnamese
  // letter, in one pass for most queries. `ontology` must outlive the lexer.
  Lexer(std::string_view query, const Ontology& ontology);
  ~Lexer();
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Runs the cascade over the whole text and hands each token to `sink` as
  // soon as it is complete (a word once the next token shows that no word
  // joins it), adjacent words merged. Stops early when the sink refuses a
  // token. Only the last token is held at any time. The tokens' texts are
  // views of the lower-cased text, of constants of the ontology or of the
  // lexer's own store (merged words that are not one stretch of the text,
  // standards), all valid as long as the lexer lives. Call once.
  void run(TokenSink& sink);
  // The same, collecting every token. Call once.
  Tokens run();

  // A number with its unit as the number recogniser reads it: at `pos` of
  // text(), `length` bytes long.
  struct FoundQuantity {
    std::size_t pos;
    std::size_t length;
    double value;
    Unit unit;
  };
  // The last numbers with a unit in the text: the last of all, and the last
  // with a unit for which `wanted` holds (when given), each number that
  // begins a word (no letter, digit, "." or "," before it) read as the
  // number recogniser would outside size context: «olive oil 5l tin, 800
  // tins» gives 800 tins in the extended reading. One walk, linear in the
  // text's length. Use instead of `run`.
  struct LastQuantities {
    std::optional<FoundQuantity> any;
    std::optional<FoundQuantity> wanted;
  };
  LastQuantities last_quantities_with_unit(bool (*wanted)(Unit) = nullptr) const;

  // The longest key of `map` that `rest` starts with and after which
  // `is_boundary` holds (see prefix_index.h), as (value, key length in
  // bytes). Among qualifying keys only a strictly longer one replaces the
  // best so far, so with unique keys the walking order never changes the
  // result. A plain walk over all entries: the reference for the ontology's
  // indexes, which the lexer itself uses.
  template <class Value>
  static std::optional<std::pair<Value, std::size_t>> map_prefix(std::string_view rest,
                                                                 const Map<Value>& map) {
    std::optional<std::pair<Value, std::size_t>> best;
    for (const MapEntry<Value>& entry : map) {
      if ((!best || entry.key.size() > best->second) && rest.starts_with(entry.key) &&
          is_boundary(rest.substr(entry.key.size()))) {
        best.emplace(entry.value, entry.key.size());
      }
    }
    return best;
  }

  // The same rule over a list: the byte length of the longest entry that
  // `rest` starts with and after which `is_boundary` holds.
  static std::optional<std::size_t> list_match(std::string_view rest, const PhraseList& list);

  // The trimmed, lower-cased text that all offsets refer to. A NUL byte
  // follows it, which ends the walks of the vocabulary index.
  std::string_view text() const { return text_; }
  bool vietnamese() const { return vietnamese_; }

 private:
  // A number read as a quantity: its value, unit and the bytes it spans.
  struct Quantity {
    double value;
    std::optional<Unit> unit;
    std::size_t length;
    bool dot_thousands = false;  // its unit word groups thousands with dots
  };

  // One pass of the cascade at `pos_`, where the run loop has passed over
  // ASCII white space; always consumes at least one byte.
  void step();
  // The recognisers of the cascade, in its order, each at `pos_` (the start
  // of `rest`, whose first byte is `first`), over the cascade index's
  // `hits` there; each returns whether it emitted or passed over anything.
  // `number_here`: a number may start at `pos_`.
  bool lead_in_or_word_quantity(const PrefixIndexSet::Hits& hits);
  bool number_token(unsigned char first, std::string_view rest, const PrefixIndexSet::Hits& hits,
                    bool number_here);
  bool size_in_context(std::string_view rest, const PrefixIndexSet::Hits& hits, bool number_here);
  bool separator(unsigned char first, std::string_view rest);
  bool vocabulary(std::string_view rest, const PrefixIndexSet::Hits& hits);
  // The last recogniser, which always consumes: a ":" or ";" that ends a
  // word, or a word.
  void colon_or_word(unsigned char first, std::string_view rest, bool number_here);
  // What the number recogniser would emit as a quantity at the start of
  // `rest`: the number, then optionally white space and a unit. A unit that
  // needs white space before it counts glued to the number only in a
  // dimension: `in_dimension`, or with «x» after it.
  std::optional<Quantity> read_quantity(std::string_view rest, bool in_dimension = false) const;
  // A unit that the extended reading finds where no unit key follows a
  // number: thousands written with k before a unit («1k units»: scale
  // 1000), or a container count («2 x 20ft fcl»: FCL). Spans `from` to
  // `end` of the rest.
  struct ExtendedUnit {
    Unit unit;
    std::size_t from;
    std::size_t end;
    double scale;
  };
  std::optional<ExtendedUnit> extended_unit(std::string_view rest, std::size_t number) const;
  // Where a container count that begins at `p` of `rest` (after its count)
  // ends: "x" or "×", a length in feet, then a feet mark, container words
  // or both («x 20ft fcl», «x 40hq», «× 40' container»).
  std::optional<std::size_t> container_end(std::string_view rest, std::size_t p) const;
  // The number at the start of `rest` that size context reads as a size
  // beyond the size map («size 10», «cỡ 22»), as the ontology's constant,
  // or nothing (always nothing in the specified reading).
  std::optional<std::string_view> context_size_number(std::string_view rest) const;
  // Whether a size follows `after` (white space first), so that a
  // separator keeps size context in the extended reading («size 38/39/40»).
  bool size_follows(std::string_view after) const;
  // How dots read in a number without a unit, from what follows it
  // (`after`): as in the far end of a range («1.000 đến 2.000 cái»), when a
  // range connector and a number with a unit follow; else as decimals.
  textservices::DotGroups range_end_dots(std::string_view after) const;
  // Whether the number at `pos_` is the far end of a range whose near end
  // carries a unit word that groups thousands with dots («1.000 cái đến
  // 2.000»): the held token is the range connector right after that end.
  bool far_end_of_thousands_range(std::string_view rest) const;
  // A hyphen between two quantities or two sizes, read as "to". After a
  // size, what follows must read as a size there: outside size context a
  // number is a quantity.
  bool range_hyphen(std::string_view rest) const;
  // The length of a range word that joins two quantities only («500 to
  // 1000 pcs»): right after a quantity, before a number that reads as one.
  std::optional<std::size_t> quantity_range_word(std::string_view rest) const;
  // Emits the quantity at `rest`, or the dimension that it begins, if one
  // reads there; returns whether one did.
  bool quantity_or_dimension(std::string_view rest);
  // Emits a range connector («-», «to») or passes over an item label at
  // `rest`, whose first byte is `first`; returns whether it did.
  bool range_or_label(unsigned char first, std::string_view rest);
  // Emits the range connector "to" of `length` bytes, noting whether it
  // follows a quantity whose unit groups thousands with dots.
  void emit_range_to(std::size_t length);
  // The length of a run of measures joined by «x» or «×» that starts with
  // the quantity `first` at `rest` («30cm x 100m», «30 x 40 cm»), when one
  // of its measures carries a length unit: a dimension, read as a word.
  std::optional<std::size_t> dimension_length(std::string_view rest, const Quantity& first) const;
  // The length of an item label at `rest` («item 1:», «no. 2:», «line 3:»)
  // where no word comes right before it: passed over like a lead-in.
  std::optional<std::size_t> item_label_length(std::string_view rest) const;
  // Row `Row` of the vocabulary table (lexer.cc) matched `length` bytes at
  // `pos_`: emits its token (with `text` where the token has a text) and
  // applies the row's flag effects.
  template <std::size_t Row>
  void emit_row(std::string_view text, std::size_t length);
  // Row `Row`, whose table has a hit in `hits` at `pos_` (the start of
  // `rest`), matched there.
  template <std::size_t Row>
  void emit_hit(std::string_view rest, const PrefixIndexSet::Hits& hits);
  // The same for the row of table `table`.
  void emit_table(std::size_t table, std::string_view rest, const PrefixIndexSet::Hits& hits);
  // The byte length of a standard designation at the start of `rest`.
  std::optional<std::size_t> standard_length(std::string_view rest) const;
  // Hands the held token, if any, to the sink; for use inside the run, which
  // stops after the step in which the sink refused a token.
  void hand_over();
  // Appends `tag`, which is not a word, and moves past `consumed` bytes.
  void emit(const TagView& tag, std::size_t consumed);
  // Appends a word (a view of `text_` at `pos_`), joining it to a word token
  // just before it, and moves past `consumed` bytes.
  void emit_word(std::string_view word, std::size_t consumed);
  // Keeps `text` in the lexer's store; the view stays valid while the lexer
  // lives.
  std::string& keep(std::string text);
  // Makes the merged word, `size` bytes and long, hold all that the text
  // from `rest_from` on may still add to it.
  void reserve_long_word(std::size_t size, std::size_t rest_from);
  // A merged word this long grows by reserve_long_word.
  static constexpr std::size_t kLongWord = std::size_t{1} << 20;

  const Ontology& ontology_;
  // The lower-cased text: in `inline_text_` when it fits there (with the
  // eight bytes to spare that its writing needs), else in `heap_text_`.
  static constexpr std::size_t kInlineText = 256;
  char inline_text_[kInlineText];
  std::string heap_text_;
  std::string_view text_;
  // Whether the text may hold a decimal digit beyond ASCII: if not, no
  // number starts at a character beyond ASCII.
  bool numeric_beyond_ascii_ = true;
  std::size_t pos_ = 0;
  bool vietnamese_ = false;
  bool size_context_ = false;
  bool after_word_ = false;
  // Where the last token ended: what lies between it and `pos_` was white
  // space or a skipped lead-in.
  std::size_t token_end_ = 0;
  // The last token, held back until the next one shows that no word joins
  // it; the range hyphen also reads it. `holding_` from the first token on.
  TagView held_;
  bool holding_ = false;
  // Texts that are no stretch of `text_`: standards (upper-cased) and words
  // merged across more than one space, one per token, in a ring: a kept
  // text stays in place until kKept more have been kept, that is until the
  // sink has taken more tokens than it may hold views of (see TokenSink),
  // so memory does not grow with the number of such tokens. Allocated on
  // the first text kept: most queries keep none.
  static constexpr std::size_t kKept = 16;
  std::unique_ptr<std::array<std::string, kKept>> kept_;
  std::size_t kept_count_ = 0;
  // The stored text that the held word is being built in, if any.
  std::string* building_ = nullptr;
  TokenSink* sink_ = nullptr;
  bool stopped_ = false;
  // The runs of thousands groups read so far in `text_`.
  mutable textservices::NumberMemo number_memo_;
  // The last number found to be no quantity for a reason that every later
  // start in it shares (a digit beyond ASCII, or a zero value): where it
  // ends, and the last start that shares the reason. A long run read at
  // each of its groups is then not read for its value every time.
  mutable const char* no_quantity_end_ = nullptr;
  mutable const char* no_quantity_from_ = nullptr;
  // Where the last quantity whose unit word groups thousands with dots
  // ended, and where a range connector right after it ended.
  std::size_t thousands_qty_end_ = SIZE_MAX;
  std::size_t thousands_to_end_ = SIZE_MAX;
  // The end of the last run of measures joined by «x» that held no length
  // unit: a run that starts inside it is a part of it and holds none either.
  mutable std::size_t no_dimension_until_ = 0;
};

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_LEXER_H_
