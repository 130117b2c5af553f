// The rows of a batch parse, in plain C++ (no Python), so that the
// interpreter lock can stay released for the whole run: every input gives
// exactly one row, the routed parse of a text, a null row for a null input,
// or an error row naming the problem. parse_table (record_batch.h) runs
// parse_row over many inputs on several threads.
//
//   RowInput in;
//   in.kind = RowInput::Kind::kText; in.text = "200 pcs red polo shirt";
//   RowResult out;
//   parse_row(in, out);
//   // CompactItem(out.record.begin().record()).qty() == 200;
//   parse_row(RowInput{}, out);  // out.kind == RowResult::Kind::kNull
#ifndef BIDSIFT_BATCH_BATCH_PARSE_H_
#define BIDSIFT_BATCH_BATCH_PARSE_H_

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "phrasekit-py/src/compact_result.h"
#include "phrasekit/src/reading.h"

namespace bidsift {

struct RowInput {
  enum class Kind : uint8_t { kNull, kText, kError };
  Kind kind = Kind::kNull;
  // kText: the text's bytes, owned by the caller until the parse returns.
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
  // columns (its string bytes, items and list entries, plus one): one plus
  // the bytes of its error, trade terms and item records.
  uint64_t weight = 1;
};

// Asked on the calling thread between rows, about every 10 ms of parsing:
// whether to go on. Returning false stops every thread within a few rows,
// and the parse throws ParseStopped once all have ended.
using KeepGoing = std::function<bool()>;

struct ParseStopped : std::exception {
  const char* what() const noexcept override { return "the parse was stopped"; }
};

// The row of `in`, in the reading of `options`, written over `out`. The
// first records of a parse go to `scratch` if given (so that a small result
// needs no allocation): `out` then reads them and must be written over, or
// dropped, before `scratch` is. Never throws for a bad row: a failure inside
// the parse of one text becomes that row's error. Thread-safe.
void parse_row(const RowInput& in, RowResult& out, phrasekit::ParseOptions options = {},
               std::span<uint8_t> scratch = {});

// The weight of a row as defined above.
uint64_t row_weight(const RowResult& row);

}  // namespace bidsift

#endif  // BIDSIFT_BATCH_BATCH_PARSE_H_
