/*
 * Tests parse_row with a lent scratch buffer and parse_table's cut into record batches, its error
 * rows, empty input and stopping. The Batches helper exports every batch of a table, reads back
 * their lengths and `error` column, and releases each exported array when it goes out of scope.
 */
#include "phrasekit-batch/src/record_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bidsift {
namespace {

// The `error` child's index in the struct: is_rfq is 0, the five trade_* strings are 1 to 5, items
// is 6.
constexpr int kErrorField = 7;
constexpr std::string_view kQuery = "200 pcs polo shirt red, 300 pcs cap";
constexpr std::string_view kRfq =
    "1. Polo shirt, cotton, size M-XL, 500 pcs\n2. Cap, red, 300 pcs\nPayment: T/T 30 days";

RowInput text(std::string_view t) {
  RowInput in;
  in.kind = RowInput::Kind::kText;
  in.text = t;
  return in;
}

// The weight parse_table will give this text, so that a test can set `max_batch_weight` in whole
// rows.
uint64_t weight_of(std::string_view t) {
  RowResult row;
  parse_row(text(t), row);
  return row.weight;
}

// Every exported record batch of a table, released when dropped.
class Batches {
 public:
  explicit Batches(const std::shared_ptr<const ResultTable>& table) {
    arrays_.resize(num_batches(*table));
    for (std::size_t i = 0; i < arrays_.size(); ++i) export_batch(table, i, &arrays_[i]);
  }
  // Each exported array must be released once; copying is deleted so no array is released twice.
  ~Batches() {
    for (ArrowArray& a : arrays_) a.release(&a);
  }
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;

  std::vector<int64_t> lengths() const {
    std::vector<int64_t> out;
    for (const ArrowArray& a : arrays_) out.push_back(a.length);
    return out;
  }
  // The `error` of every row, in order.
  std::vector<std::optional<std::string>> errors() const {
    std::vector<std::optional<std::string>> out;
    for (const ArrowArray& a : arrays_) {
      const ArrowArray& c = *a.children[kErrorField];
      const auto* validity = static_cast<const uint8_t*>(c.buffers[0]);
      const auto* offsets = static_cast<const int32_t*>(c.buffers[1]);
      const auto* data = static_cast<const char*>(c.buffers[2]);
      for (int64_t j = 0; j < c.length; ++j) {
        // A null validity buffer means every row is valid; otherwise row j is bit j&7 of byte
        // j>>3, so row 10 is bit 2 of byte 1.
        if (validity != nullptr && ((validity[j >> 3] >> (j & 7)) & 1) == 0) {
          out.emplace_back();
        } else {
          // The string of row j runs from offsets[j] up to offsets[j+1].
          out.emplace_back(std::string(data + offsets[j], data + offsets[j + 1]));
        }
      }
    }
    return out;
  }

 private:
  std::vector<ArrowArray> arrays_;
};

TEST(ParseRow, ScratchGivesTheSameRecordsAndIsSafelyWrittenOver) {
  std::vector<uint8_t> scratch(64);  // too small for the document: it spills
  RowResult lent;
  for (std::string_view t : {kRfq, kQuery, kRfq, std::string_view("")}) {
    RowResult own;
    parse_row(text(t), own);
    // The same `lent` and scratch are reused each pass, so each record must fully replace the
    // previous one and still match a fresh parse.
    parse_row(text(t), lent, {}, scratch);
    EXPECT_EQ(lent.kind, RowResult::Kind::kParsed);
    EXPECT_EQ(lent.record.to_record(), own.record.to_record()) << t;
    EXPECT_EQ(lent.weight, own.weight) << t;
  }
  RowInput bad;
  bad.kind = RowInput::Kind::kError;
  bad.error = "expected str or None, not int";
  parse_row(bad, lent, {}, scratch);
  EXPECT_EQ(lent.kind, RowResult::Kind::kError);
  EXPECT_EQ(lent.record.size(), 0u);
  parse_row(RowInput{}, lent, {}, scratch);
  EXPECT_EQ(lent.kind, RowResult::Kind::kNull);
  EXPECT_TRUE(lent.error.empty());
}

TEST(ParseTable, BatchesAreCutByWeightTheSameWayOnAnyThreadCount) {
  const uint64_t w = weight_of(kQuery);
  const std::vector<RowInput> in(10, text(kQuery));
  for (unsigned threads : {1u, 3u}) {
    // Ten rows of weight w under a limit of 3w give batches of 3, 3, 3 and 1, whether one or three
    // threads parse them.
    const Batches batches(parse_table(in, threads, {}, {}, 3 * w));
    EXPECT_EQ(batches.lengths(), (std::vector<int64_t>{3, 3, 3, 1})) << threads;
    for (const auto& e : batches.errors()) EXPECT_FALSE(e.has_value());
  }
  const Batches whole(parse_table(in, 2));
  EXPECT_EQ(whole.lengths(), std::vector<int64_t>{10});
}

TEST(ParseTable, ARowTooHeavyForOneBatchBecomesAnErrorRowAndTheOthersStay) {
  const uint64_t max = weight_of(kQuery);
  ASSERT_GT(weight_of(kRfq), max);
  const std::vector<RowInput> in = {text(kQuery), text(kRfq), text(kQuery)};
  // The limit is one query's weight, so each row fills a batch alone, and the heavier RFQ row
  // cannot fit anywhere.
  const Batches batches(parse_table(in, 1, {}, {}, max));
  const std::vector<std::optional<std::string>> errors = batches.errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_FALSE(errors[0].has_value());
  EXPECT_EQ(errors[1], "the parse of this text is too large for one record batch");
  EXPECT_FALSE(errors[2].has_value());
  EXPECT_EQ(batches.lengths(), (std::vector<int64_t>{1, 1, 1}));
}

// Zero rows still export one batch, of length 0.
TEST(ParseTable, AnEmptyInputGivesOneEmptyBatch) {
  const Batches batches(parse_table({}, 2));
  EXPECT_EQ(batches.lengths(), std::vector<int64_t>{0});
}

TEST(ParseTable, KeepGoingSayingNoStopsEveryThreadWithParseStopped) {
  const std::vector<RowInput> in(20000, text(kRfq));
  std::atomic<int> asked{0};
  const KeepGoing no = [&] {
    ++asked;
    return false;
  };
  EXPECT_THROW(parse_table(in, 2, {}, no), ParseStopped);
  // The first "no" ends the parse, so the caller asks only once.
  EXPECT_EQ(asked.load(), 1);
}

TEST(ParseTable, TheCallerAsksAcrossBlocksEachShorterThanTheInterval) {
  // Blocks of 1,024 short queries each take a few milliseconds, the whole
  // parse far more than the 10 ms between two questions.
  const std::vector<RowInput> in(32768, text("5 pcs cap"));
  int asked = 0;
  const KeepGoing yes = [&] {
    ++asked;
    return true;
  };
  // Every row is parsed, and the caller was asked at least once while the blocks ran.
  EXPECT_EQ(num_rows(*parse_table(in, 1, {}, yes)), 32768);
  EXPECT_GT(asked, 0);
}

}  // namespace
}  // namespace bidsift
