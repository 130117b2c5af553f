// Cuts a query's token list into product groups and folds each into a
// `Group`: quantity or range with unit, noun-phrase chunks with their
// connectors, and de-duplicated attribute lists.
//
//   «200 pcs polo shirt red, 300 pcs t-shirt blue» gives two groups:
//   {qty 200, uom "pcs", chunks [("polo shirt", Separator)], colors [red]}
//   {qty 300, uom "pcs", chunks [("t-shirt", NoConnector)], colors [blue]}
#ifndef BIDSIFT_PHRASEKIT_PARSER_H_
#define BIDSIFT_PHRASEKIT_PARSER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit/src/token.h"

namespace phrasekit {

// One product noun phrase and the connector that follows it.
struct Chunk {
  std::string text;
  ConnectorKind connector = ConnectorKind::NoConnector;
  bool operator==(const Chunk&) const = default;
};

// One product group. Every text list holds each text at most once, in order
// of first insertion.
struct Group {
  std::optional<double> qty{};
  std::optional<double> qty_max{};
  std::vector<Chunk> chunks{};
  std::vector<std::string> colors{};
  std::vector<std::string> sizes{};
  std::vector<std::string> materials{};
  std::vector<std::string> genders{};
  std::vector<std::string> specs{};
  std::vector<std::string> standards{};
  std::vector<std::string> ambiguous{};
  std::optional<std::string> uom{};
  bool operator==(const Group&) const = default;
};

// Where finished groups go, one at a time and in text order.
class GroupSink {
 public:
  virtual ~GroupSink() = default;
  // Takes the next group. Returns false when no further group is wanted.
  virtual bool take(Group&& group) = 0;
  // True for a sink that shows a group's chunks only as their joined text
  // (`chunks_to_string`). Its groups then hold at most two chunks: all but
  // the last joined into the first as they arrive (keeping the connector of
  // the last one joined), and the last. The joined text is the same, and a
  // group of a million chunks holds one string instead of a million records.
  virtual bool joins_chunks() const { return false; }
};

// Cuts a stream of tokens into groups and folds each as its tokens arrive.
// A group goes to the sink as soon as the token after it (or the end) shows
// where it ends; groups with neither a quantity nor a chunk are dropped.
// Besides the open group it holds only the last four tokens, so memory does
// not grow with the number of tokens or groups. Feed it with `take` (it is a
// TokenSink), then call `finish` once.
class GroupBuilder final : public TokenSink {
 public:
  explicit GroupBuilder(GroupSink& sink);
  ~GroupBuilder() override;
  GroupBuilder(const GroupBuilder&) = delete;
  GroupBuilder& operator=(const GroupBuilder&) = delete;
  // False once the sink has refused a group; later tokens are ignored. The
  // texts of the last four tokens must stay valid (the lexer's do).
  bool take(const TagView& tag) override;
  // Ends the stream: the open group goes to the sink.
  void finish();

 private:
  // What is still to be read at the head of a group that opened with a
  // quantity: whether the next two tokens make it a range («100 - 200»).
  enum class Head : uint8_t { Done, AwaitSecond, AwaitThird };

  TagView& at(std::size_t i) { return ring_[i % ring_.size()]; }
  // Reads token `i`, `next` being the one after it (null at the end).
  void step(std::size_t i, const TagView* next);
  void open(std::size_t i, const TagView* next);
  void close();
  // Folds token `i` of the open group; `next` is the token after it when it
  // belongs to the same group.
  void fold(std::size_t i, const TagView* next);
  // For a sink that joins chunks: joins every chunk but the last into the first.
  void join_settled_chunks();

  GroupSink& sink_;
  const bool joins_chunks_;
  std::array<TagView, 4> ring_{};
  std::size_t count_ = 0;  // tokens taken so far
  bool stopped_ = false;
  // The open group, from token `start_` on: the thread's spare group (see
  // parser.cc) when no other builder on this thread holds it, else `own_`.
  Group own_;
  Group& group_;
  bool is_open_ = false;
  std::size_t start_ = 0;
  bool named_ = false;
  bool has_qty_ = false;
  Head head_ = Head::Done;
  bool skip_next_ = false;  // the token after the last folded one was folded with it
  std::string pending_;     // the words since the last chunk, joined by spaces
};

// The groups of one token list, in text order: the token list run through
// a GroupBuilder (as views of the tokens' texts).
std::vector<Group> build_groups(const Tokens& tokens);

// Appends `text` to `list` unless an equal text is already there.
void add_unique(std::vector<std::string>& list, std::string_view text);

// Ends the current chunk: the pending words (joined by single spaces as they
// came) become a chunk followed by `k`, or, with no pending words, `k`
// lands on the last chunk if it has none yet. Leaves `pending` empty.
void flush(Group& group, std::string& pending, ConnectorKind k);

// Appends chunk `next` to `joined`, the text of the chunks before it, as
// `chunks_to_string` renders them: `joined`'s connector word (if any) and
// `next`'s text, each after one space. `joined` takes `next`'s connector.
void join_chunk(Chunk& joined, const Chunk& next);

// A number as it appears in `specs`: an integer when whole (saturating at
// the unsigned 64-bit maximum), else one decimal, ties to even.
std::string format_spec_number(double value);

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_PARSER_H_
