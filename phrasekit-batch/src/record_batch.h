// The parsed rows as Arrow columnar data, exported through the Arrow C data
// and C stream interfaces without a copy. Plain C++: no Python and no Arrow
// library.
//
// The schema, one field per result attribute, every field nullable:
//   is_rfq bool; trade_currency, trade_incoterm, trade_destination,
//   trade_lead_time, trade_payment string;
//   items list<struct<chunks string, index uint64, qty float64,
//     qty_max float64, uom string, colors … ambiguous list<string>,
//     price float64, currency string, origin string, dims list<string>>>;
//   error string.
// A null row is null in every field; an error row is null in every field but
// `error`. Strings and lists use 32-bit offsets, so the rows are cut into
// record batches whose offsets fit: one or more per block of rows. The cut
// depends only on the rows, never on the number of threads.
//
// A table is immutable once built and may be shared between threads; every
// exported structure keeps the table alive until it is released.
#ifndef BIDSIFT_BATCH_RECORD_BATCH_H_
#define BIDSIFT_BATCH_RECORD_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "phrasekit-batch/src/arrow_c.h"
#include "phrasekit-batch/src/batch_parse.h"

namespace bidsift {

// The largest total weight (see RowResult::weight) of one record batch: what
// a 32-bit offset can reach.
inline constexpr uint64_t kMaxBatchWeight = INT32_MAX;

class ResultTable;

// Parses `inputs` and builds their columns in one pass, on up to `threads`
// threads: each thread takes a block of rows (a few thousand), parses it a
// row at a time and appends each row to that block's record batches itself,
// so that no parse result outlives its row and no column is copied or
// joined afterwards. Row i is parse_row of inputs[i] in the reading of
// `options`; the cut into batches (per block, then by weight) depends only
// on the inputs, never on `threads`. `keep_going` is asked on the calling
// thread about every 10 ms; when it says no, every thread stops within a few
// rows and ParseStopped is thrown. A row heavier than `max_batch_weight` on
// its own becomes an error row.
std::shared_ptr<const ResultTable> parse_table(std::span<const RowInput> inputs, unsigned threads,
                                               phrasekit::ParseOptions options = {},
                                               const KeepGoing& keep_going = {},
                                               uint64_t max_batch_weight = kMaxBatchWeight);

int64_t num_rows(const ResultTable& table);
std::size_t num_batches(const ResultTable& table);

// Writes the schema above into `out` (which the caller then owns).
void export_schema(ArrowSchema* out);
// Writes record batch `i` (a struct array of the fields above) into `out`.
void export_batch(const std::shared_ptr<const ResultTable>& table, std::size_t i, ArrowArray* out);
// Writes a stream of every record batch, in order, into `out`.
void export_stream(const std::shared_ptr<const ResultTable>& table, ArrowArrayStream* out);

}  // namespace bidsift

#endif  // BIDSIFT_BATCH_RECORD_BATCH_H_
