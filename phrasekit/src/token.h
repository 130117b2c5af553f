// The vocabulary that flows from the lexer to the parser: units of measure
// with their canonical texts, connector kinds, and the token `Tag`.
//
// A `Tag` is a plain value: copying it copies its text, and a token list is
// an ordinary owned vector. A `TagView` is the same token with its text
// viewed, not owned: what the lexer streams to its sink, so that handing a
// token on copies 32 bytes and no text.
#ifndef BIDSIFT_PHRASEKIT_TOKEN_H_
#define BIDSIFT_PHRASEKIT_TOKEN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phrasekit {

// A unit of measure. Each has one canonical text (see `unit_text`); the
// Vietnamese units are units of their own, never folded into English ones.
enum class Unit : uint8_t {
  Kg,
  Gram,
  Tonne,
  Pcs,
  Sets,
  Dozens,
  Rolls,
  Sheets,
  Doi,
  SqMeter,
  Cm,
  Mm,
  Meters,
  Liter,
  Ml,
  Cai,
  Bo,
  Cuon,
  Tam,
  Drums,
  Pallets,
  Cartons,
  Box,
  Reels,
  Hundreds,
  Thousands,
  Fcl,
  Pairs,
  Bundles,
  Bales,
  Yards,
  // The units that only the extended reading reads.
  Bottles,
  Bags,
  Tins,
  Cans,
  Packs,
  Reams,
  Coils,
  CubicMeters,
  Packages,
  Quintals,
  Lots,
  Buckets,
  Km,
  Inches,
  Pounds,
  Gallons,
};
inline constexpr int kUnitCount = 47;

// The canonical text of a unit ("pcs", "m²", "cuộn", "FCL"): a constant.
std::string_view unit_text(Unit unit);

// What joins two phrases or values. `NoConnector` is never produced by the
// lexer; it marks a chunk that no connector follows.
enum class ConnectorKind : uint8_t { And, Or, Separator, To, NoConnector };

struct TagView;

// One token. The kind order is significant: the parser compares kinds.
struct Tag {
  enum class Kind : uint8_t {
    Qty,
    Connector,
    ColorKeyword,
    SizeKeyword,
    MaterialKeyword,
    Color,
    Size,
    Material,
    Gender,
    Standard,
    Ambiguous,
    Word,
  };

  // The one-byte fields come first, so that they share one word.
  Kind kind = Kind::Word;
  ConnectorKind connector = ConnectorKind::NoConnector;  // Connector
  std::optional<Unit> unit;                              // Qty: its unit, if any
  double value = 0;                                      // Qty: the number, strictly positive
  std::string text;                                      // Color .. Word: canonical value or words

  static Tag qty(double value, std::optional<Unit> unit) {
    Tag t;
    t.kind = Kind::Qty;
    t.value = value;
    t.unit = unit;
    return t;
  }
  static Tag connector_of(ConnectorKind k) {
    Tag t;
    t.kind = Kind::Connector;
    t.connector = k;
    return t;
  }
  static Tag bare(Kind kind) {
    Tag t;
    t.kind = kind;
    return t;
  }
  static Tag with_text(Kind kind, std::string text) {
    Tag t;
    t.kind = kind;
    t.text = std::move(text);
    return t;
  }
  bool is(Kind k) const { return kind == k; }
  bool operator==(const Tag&) const = default;

  // This token with its text viewed; valid while this token lives unchanged.
  TagView view() const;
};

using Tokens = std::vector<Tag>;

// A token whose text is a view of bytes that someone else owns (the
// lexer's lower-cased text, its own store, or a constant of the ontology).
// `lasting` says that the text is a constant of the program, valid until
// the process ends (an ontology value): a reader may then keep the view
// instead of a copy. Trivially copyable.
struct TagView {
  Tag::Kind kind = Tag::Kind::Word;
  ConnectorKind connector = ConnectorKind::NoConnector;  // Connector
  std::optional<Unit> unit;                              // Qty: its unit, if any
  bool lasting = false;                                  // the text is a constant
  double value = 0;                                      // Qty: the number, strictly positive
  std::string_view text;                                 // Color .. Word: canonical value or words

  static TagView qty(double value, std::optional<Unit> unit) {
    TagView t;
    t.kind = Tag::Kind::Qty;
    t.value = value;
    t.unit = unit;
    return t;
  }
  static TagView connector_of(ConnectorKind k) {
    TagView t;
    t.kind = Tag::Kind::Connector;
    t.connector = k;
    return t;
  }
  static TagView bare(Tag::Kind kind) {
    TagView t;
    t.kind = kind;
    return t;
  }
  static TagView with_text(Tag::Kind kind, std::string_view text) {
    TagView t;
    t.kind = kind;
    t.text = text;
    return t;
  }
  // A token whose text is a constant of the program (see `lasting`).
  static TagView with_constant(Tag::Kind kind, std::string_view text) {
    TagView t = with_text(kind, text);
    t.lasting = true;
    return t;
  }
  bool is(Tag::Kind k) const { return kind == k; }
  // The token with its own copy of the text.
  Tag to_tag() const {
    Tag t;
    t.kind = kind;
    t.connector = connector;
    t.unit = unit;
    t.value = value;
    t.text = std::string(text);
    return t;
  }
};

inline TagView Tag::view() const {
  TagView t;
  t.kind = kind;
  t.connector = connector;
  t.unit = unit;
  t.value = value;
  t.text = text;
  return t;
}

// Where a stream of tokens goes, one at a time and in text order, so that a
// long text's tokens never all stand in memory at once.
class TokenSink {
 public:
  virtual ~TokenSink() = default;
  // Takes the next token. Its text stays valid while the sink takes the
  // next eight tokens at least, and never beyond the producer's life (for
  // the lexer: the `Lexer`'s); a sink that holds a token longer copies it
  // (TagView::to_tag). Returns false when no further token is wanted: the
  // producer may then stop early.
  virtual bool take(const TagView& tag) = 0;
};

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_TOKEN_H_
