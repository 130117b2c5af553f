// Parses many texts at once on several native threads, in plain C++ (no
// Python), so that the interpreter lock can stay released for the whole run.
// Every input gives exactly one row, in input order: the routed parse of a
// text, a null row for a null input, or an error row naming the problem. The
// rows do not depend on the number of threads.
//
//   std::vector<RowInput> in(2);
//   in[0].kind = RowInput::Kind::kText; in[0].text = "200 pcs red polo shirt";
//   // in[1] stays null
//   std::vector<RowResult> out = parse_rows(in, 2);
//   // CompactItem(out[0].record.begin().record()).qty() == 200;
//   // out[1].kind == RowResult::Kind::kNull
#ifndef BIDSIFT_BATCH_BATCH_PARSE_H_
#define BIDSIFT_BATCH_BATCH_PARSE_H_

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit-py/src/compact_result.h"
#include "phrasekit/src/reading.h"

namespace bidsift {

struct RowInput {
  enum class Kind : uint8_t { kNull, kText, kError };
  Kind kind = Kind::kNull;
  // kText: the text's bytes, owned by the caller until parse_rows returns.
  std::string_view text;
  // kText: whether the bytes still have to be checked for well-formed UTF-8
  // (texts read from Arrow buffers); a malformed text becomes an error row.
  bool check_utf8 = false;
  // kError: the problem, reported as the row's error.
  std::string error;
};

struct RowResult {
  enum class Kind : uint8_t { kNull, kParsed, kError };
  Kind kind = Kind::kNull;
  CompactResult record;  // kParsed
  std::string error;     // kError
  // An upper bound of what the row adds to any one offsets buffer of its
  // columns: its string bytes, items and list entries, plus one.
  uint64_t weight = 1;
};

// Asked on the calling thread between blocks of rows, about every 10 ms of
// parsing: whether to go on. Returning false stops every thread at the end
// of its block, and parse_rows throws ParseStopped once all have ended.
using KeepGoing = std::function<bool()>;

struct ParseStopped : std::exception {
  const char* what() const noexcept override { return "the parse was stopped"; }
};

// The parse of every input, in order, on `threads` threads (at least one;
// the calling thread is one of them), in the reading of `options`.
// Thread-safe; never throws for a bad row: a failure inside the parse of one
// text becomes that row's error. No thread it started outlives the call,
// whether it returns or throws.
std::vector<RowResult> parse_rows(std::span<const RowInput> inputs, unsigned threads,
                                  phrasekit::ParseOptions options = {},
                                  const KeepGoing& keep_going = {});

// The weight of a row as defined above.
uint64_t row_weight(const RowResult& row);

}  // namespace bidsift

#endif  // BIDSIFT_BATCH_BATCH_PARSE_H_
