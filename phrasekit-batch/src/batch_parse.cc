#include "phrasekit-batch/src/batch_parse.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "phrasekit-py/src/routes.h"
#include "textservices/unicode.h"

namespace bidsift {
namespace {

// Rows are handed out in blocks this size: small enough that the threads
// end together, large enough that the shared counter is no cost.
constexpr std::size_t kBlockRows = 16;
// How often the calling thread asks whether to go on.
constexpr std::chrono::milliseconds kCheckInterval{10};

void parse_one(const RowInput& in, RowResult& out, phrasekit::ParseOptions options) {
  switch (in.kind) {
    case RowInput::Kind::kNull:
      out.kind = RowResult::Kind::kNull;
      break;
    case RowInput::Kind::kError:
      out.kind = RowResult::Kind::kError;
      out.error = in.error;
      break;
    case RowInput::Kind::kText:
      if (in.check_utf8 && !textservices::is_valid_utf8(in.text)) {
        out.kind = RowResult::Kind::kError;
        out.error = "text is not well-formed UTF-8";
        break;
      }
      try {
        out.record = routed_parse(in.text, {}, options);
        out.kind = RowResult::Kind::kParsed;
      } catch (const std::bad_alloc&) {
        out = RowResult{};
        out.kind = RowResult::Kind::kError;
        out.error = "out of memory while parsing this text";
      } catch (const std::exception& e) {
        out = RowResult{};
        out.kind = RowResult::Kind::kError;
        out.error = std::string("internal failure while parsing this text: ") + e.what();
      }
      break;
  }
  out.weight = row_weight(out);
}

}  // namespace

uint64_t row_weight(const RowResult& row) {
  uint64_t w = 1 + row.error.size();
  if (row.kind != RowResult::Kind::kParsed) return w;
  const CompactResult& r = row.record;
  const tenderkit::RfqTradeTerms& t = r.trade_terms();
  for (const auto* s : {&t.currency, &t.incoterm, &t.destination, &t.lead_time, &t.payment}) {
    if (*s) w += (*s)->size();
  }
  for (CompactResult::Cursor c = r.begin(); !c.done(); c.next()) {
    const IndexedItem item(c.record());
    w += 1 + item.chunks().size();
    for (ItemField f : {ItemField::uom, ItemField::currency, ItemField::origin}) {
      if (auto s = item.text(f)) w += s->size();
    }
    for (ItemField f :
         {ItemField::colors, ItemField::sizes, ItemField::materials, ItemField::genders,
          ItemField::specs, ItemField::standards, ItemField::ambiguous, ItemField::dims}) {
      const TextListView list = item.list(f);
      w += list.size();
      for (std::string_view s : list) w += s.size();
    }
  }
  return w;
}

std::vector<RowResult> parse_rows(std::span<const RowInput> inputs, unsigned threads,
                                  phrasekit::ParseOptions options, const KeepGoing& keep_going) {
  std::vector<RowResult> rows(inputs.size());
  const std::size_t blocks = (inputs.size() + kBlockRows - 1) / kBlockRows;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  const auto parse_block = [&](std::size_t b) {
    const std::size_t end = std::min(inputs.size(), (b + 1) * kBlockRows);
    for (std::size_t i = b * kBlockRows; i < end; ++i) parse_one(inputs[i], rows[i], options);
  };
  const auto work = [&] {
    for (std::size_t b = next++; b < blocks && !stopped.load(std::memory_order_relaxed);
         b = next++) {
      parse_block(b);
    }
  };
  // The calling thread's share, asking `keep_going` between its blocks.
  const auto work_and_check = [&] {
    auto due = std::chrono::steady_clock::now() + kCheckInterval;
    for (std::size_t b = next++; b < blocks && !stopped.load(); b = next++) {
      parse_block(b);
      if (std::chrono::steady_clock::now() < due) continue;
      if (!keep_going()) stopped = true;
      due = std::chrono::steady_clock::now() + kCheckInterval;
    }
  };
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), blocks) - (blocks > 0);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  try {
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones already started share the work.
  }
  if (keep_going) {
    work_and_check();
  } else {
    work();
  }
  for (std::thread& t : pool) t.join();
  if (stopped) throw ParseStopped();
  return rows;
}

}  // namespace bidsift
