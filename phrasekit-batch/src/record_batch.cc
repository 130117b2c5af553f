#include "phrasekit-batch/src/record_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace bidsift {
namespace {

// The type of one field of the schema.
struct FieldType {
  const char* format;
  const char* name;
  const FieldType* children = nullptr;
  int64_t n_children = 0;
};

constexpr FieldType kStringEntry{"u", "item"};
constexpr FieldType kItemFields[] = {
    {"u", "chunks"},
    {"L", "index"},
    {"g", "qty"},
    {"g", "qty_max"},
    {"u", "uom"},
    {"+l", "colors", &kStringEntry, 1},
    {"+l", "sizes", &kStringEntry, 1},
    {"+l", "materials", &kStringEntry, 1},
    {"+l", "genders", &kStringEntry, 1},
    {"+l", "specs", &kStringEntry, 1},
    {"+l", "standards", &kStringEntry, 1},
    {"+l", "ambiguous", &kStringEntry, 1},
    {"g", "price"},
    {"u", "currency"},
    {"u", "origin"},
    {"+l", "dims", &kStringEntry, 1},
};
constexpr int64_t kItemFieldCount = std::size(kItemFields);
constexpr FieldType kItemStruct{"+s", "item", kItemFields, kItemFieldCount};
constexpr FieldType kFields[] = {
    {"b", "is_rfq"},
    {"u", "trade_currency"},
    {"u", "trade_incoterm"},
    {"u", "trade_destination"},
    {"u", "trade_lead_time"},
    {"u", "trade_payment"},
    {"+l", "items", &kItemStruct, 1},
    {"u", "error"},
};
constexpr int64_t kFieldCount = std::size(kFields);
constexpr int64_t kItemsField = 6;
constexpr FieldType kRoot{"+s", "", kFields, kFieldCount};

bool has_offsets(const FieldType& t) {
  return std::strcmp(t.format, "u") == 0 || std::strcmp(t.format, "+l") == 0;
}

// One array under construction, then frozen: the validity bitmap (bit set =
// valid; exported only when something is null), the offsets of strings and
// lists, the value bytes (bits for bool) and the child arrays.
struct Column {
  int64_t length = 0;
  int64_t null_count = 0;
  std::vector<uint8_t> validity;
  std::vector<int32_t> offsets;
  std::vector<uint8_t> values;
  std::vector<Column> children;
};

Column make_column(const FieldType& t) {
  Column c;
  if (has_offsets(t)) c.offsets.push_back(0);
  for (int64_t i = 0; i < t.n_children; ++i) c.children.push_back(make_column(t.children[i]));
  return c;
}

void push_valid(Column& c, bool valid) {
  if ((c.length & 7) == 0) c.validity.push_back(0);
  if (valid) {
    c.validity.back() |= static_cast<uint8_t>(1u << (c.length & 7));
  } else {
    ++c.null_count;
  }
  ++c.length;
}

// The batch weights keep every offset below 2^31.
int32_t offset_of(std::size_t n) { return static_cast<int32_t>(n); }

void append_string(Column& c, std::optional<std::string_view> s) {
  push_valid(c, s.has_value());
  if (s) c.values.insert(c.values.end(), s->begin(), s->end());
  c.offsets.push_back(offset_of(c.values.size()));
}

void append_string(Column& c, const std::string* s) {
  append_string(c, s != nullptr ? std::optional<std::string_view>(*s) : std::nullopt);
}

void append_string(Column& c, const std::optional<std::string>& s) {
  append_string(c, s ? &*s : nullptr);
}

void append_strings(Column& list, TextListView strings) {
  push_valid(list, true);
  Column& entries = list.children.front();
  for (std::string_view s : strings) append_string(entries, s);
  list.offsets.push_back(offset_of(static_cast<std::size_t>(entries.length)));
}

template <class T>
void append_fixed(Column& c, std::optional<T> v) {
  push_valid(c, v.has_value());
  const T value = v.value_or(T{});
  const std::size_t at = c.values.size();
  c.values.resize(at + sizeof(T));
  std::memcpy(c.values.data() + at, &value, sizeof(T));
}

void append_bool(Column& c, std::optional<bool> v) {
  const int64_t bit = c.length;
  push_valid(c, v.has_value());
  if ((bit & 7) == 0) c.values.push_back(0);
  if (v.value_or(false)) c.values.back() |= static_cast<uint8_t>(1u << (bit & 7));
}

// How each item field is appended, in the order of kItemFields; `index`
// is the item's 1-based position.
using ItemAppend = void (*)(Column&, const CompactItem&, uint64_t index);
template <ItemField F>
void append_field(Column& c, const CompactItem& i, uint64_t) {
  if constexpr (F == ItemField::chunks) {
    append_string(c, i.chunks());
  } else if constexpr (F == ItemField::qty || F == ItemField::qty_max || F == ItemField::price) {
    append_fixed(c, i.number(F));
  } else if constexpr (F == ItemField::uom || F == ItemField::currency || F == ItemField::origin) {
    append_string(c, i.text(F));
  } else {
    append_strings(c, i.list(F));
  }
}
constexpr ItemAppend kItemAppends[] = {
    append_field<ItemField::chunks>,
    [](Column& c, const CompactItem& i, uint64_t position) {
      append_fixed<uint64_t>(c, i.index(position));
    },
    append_field<ItemField::qty>,
    append_field<ItemField::qty_max>,
    append_field<ItemField::uom>,
    append_field<ItemField::colors>,
    append_field<ItemField::sizes>,
    append_field<ItemField::materials>,
    append_field<ItemField::genders>,
    append_field<ItemField::specs>,
    append_field<ItemField::standards>,
    append_field<ItemField::ambiguous>,
    append_field<ItemField::price>,
    append_field<ItemField::currency>,
    append_field<ItemField::origin>,
    append_field<ItemField::dims>,
};
static_assert(std::size(kItemAppends) == kItemFieldCount);

// The trade terms, in the order of kFields.
using TradeField = std::optional<std::string> tenderkit::RfqTradeTerms::*;
constexpr TradeField kTradeFields[] = {
    &tenderkit::RfqTradeTerms::currency,    &tenderkit::RfqTradeTerms::incoterm,
    &tenderkit::RfqTradeTerms::destination, &tenderkit::RfqTradeTerms::lead_time,
    &tenderkit::RfqTradeTerms::payment,
};

struct Batch {
  int64_t length = 0;
  std::vector<Column> columns;
};

}  // namespace

class ResultTable {
 public:
  int64_t rows = 0;
  std::vector<Batch> batches;
};

namespace {

// Fills one column of one batch from its rows. Task k < kFieldCount is
// top-level field k; task kFieldCount + j is item field j. Each task writes
// only its own column, so tasks run in any order on any thread.
void fill_column(std::span<const RowResult> rows, Batch& batch, int64_t task) {
  if (task >= kFieldCount) {
    const int64_t field = task - kFieldCount;
    Column& c = batch.columns[kItemsField].children.front().children[field];
    for (const RowResult& row : rows) {
      uint64_t index = 0;
      for (CompactResult::Cursor i = row.record.begin(); !i.done(); i.next()) {
        kItemAppends[field](c, CompactItem(i.record()), ++index);
      }
    }
    return;
  }
  Column& c = batch.columns[task];
  for (const RowResult& row : rows) {
    const bool parsed = row.kind == RowResult::Kind::kParsed;
    if (task == 0) {
      append_bool(c, parsed ? std::optional<bool>(row.record.is_rfq()) : std::nullopt);
    } else if (task < kItemsField) {
      if (parsed) {
        append_string(c, row.record.trade_terms().*kTradeFields[task - 1]);
      } else {
        append_string(c, nullptr);
      }
    } else if (task == kItemsField) {
      push_valid(c, parsed);
      Column& items = c.children.front();
      items.length += static_cast<int64_t>(row.record.size());
      c.offsets.push_back(offset_of(static_cast<std::size_t>(items.length)));
    } else {
      append_string(c, row.kind == RowResult::Kind::kError ? &row.error : nullptr);
    }
  }
}

// Runs fill tasks 0..count-1 on up to `threads` threads.
template <class Task>
void run_tasks(std::size_t count, unsigned threads, const Task& task) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  const auto work = [&] {
    for (std::size_t i = next++; i < count && !failed; i = next++) {
      try {
        task(i);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count);
  try {
    for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones already started share the work.
  }
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

// ---- export ----

alignas(8) const uint8_t kEmpty[8] = {};

const void* or_empty(const void* p) { return p != nullptr ? p : kEmpty; }

// What an exported array owns: a share of the table its buffers point
// into, the buffer list and its children (released with it unless a
// consumer moved them out).
struct ArrayPrivate {
  std::shared_ptr<const ResultTable> keep;
  std::vector<const void*> buffers;
  std::vector<ArrowArray*> children;

  ArrayPrivate() = default;
  ArrayPrivate(const ArrayPrivate&) = delete;
  ArrayPrivate& operator=(const ArrayPrivate&) = delete;
  ~ArrayPrivate() {
    for (ArrowArray* child : children) {
      if (child->release != nullptr) child->release(child);
      delete child;
    }
  }
  ArrowArray* add_child() {
    children.reserve(children.size() + 1);
    children.push_back(new ArrowArray{});
    return children.back();
  }
};

void release_array(ArrowArray* a) {
  delete static_cast<ArrayPrivate*>(a->private_data);
  a->release = nullptr;
}

// The exported structures below take `p.release()` last in their braces:
// braced initialisers run in order, so the fields before it still read p.
void export_column(const Column& c, const FieldType& t,
                   const std::shared_ptr<const ResultTable>& keep, ArrowArray* out) {
  auto p = std::make_unique<ArrayPrivate>();
  p->keep = keep;
  p->buffers.push_back(c.null_count > 0 ? c.validity.data() : nullptr);
  if (has_offsets(t)) p->buffers.push_back(c.offsets.data());
  if (std::strcmp(t.format, "+l") != 0 && std::strcmp(t.format, "+s") != 0) {
    p->buffers.push_back(or_empty(c.values.data()));
  }
  for (std::size_t i = 0; i < c.children.size(); ++i) {
    export_column(c.children[i], t.children[i], keep, p->add_child());
  }
  *out = ArrowArray{
      c.length,
      c.null_count,
      0,
      static_cast<int64_t>(p->buffers.size()),
      static_cast<int64_t>(p->children.size()),
      p->buffers.data(),
      p->children.data(),
      nullptr,
      release_array,
      p.release(),
  };
}

// What an exported schema owns: its children. The names and formats are
// static.
struct SchemaPrivate {
  std::vector<ArrowSchema*> children;

  SchemaPrivate() = default;
  SchemaPrivate(const SchemaPrivate&) = delete;
  SchemaPrivate& operator=(const SchemaPrivate&) = delete;
  ~SchemaPrivate() {
    for (ArrowSchema* child : children) {
      if (child->release != nullptr) child->release(child);
      delete child;
    }
  }
};

void release_schema(ArrowSchema* s) {
  delete static_cast<SchemaPrivate*>(s->private_data);
  s->release = nullptr;
}

void export_field(const FieldType& t, int64_t flags, ArrowSchema* out) {
  auto p = std::make_unique<SchemaPrivate>();
  p->children.reserve(static_cast<std::size_t>(t.n_children));
  for (int64_t i = 0; i < t.n_children; ++i) {
    p->children.push_back(new ArrowSchema{});
    export_field(t.children[i], ARROW_FLAG_NULLABLE, p->children.back());
  }
  *out = ArrowSchema{
      t.format,           t.name,  nullptr,        flags,       t.n_children,
      p->children.data(), nullptr, release_schema, p.release(),
  };
}

struct StreamPrivate {
  std::shared_ptr<const ResultTable> table;
  std::size_t next = 0;
  std::string error;
};

StreamPrivate& stream_of(ArrowArrayStream* s) {
  return *static_cast<StreamPrivate*>(s->private_data);
}

int stream_get_schema(ArrowArrayStream* s, ArrowSchema* out) {
  try {
    export_schema(out);
    return 0;
  } catch (const std::bad_alloc&) {
    stream_of(s).error = "out of memory";
    return ENOMEM;
  }
}

int stream_get_next(ArrowArrayStream* s, ArrowArray* out) {
  StreamPrivate& p = stream_of(s);
  if (p.next == p.table->batches.size()) {
    std::memset(out, 0, sizeof(*out));  // the end: a released array
    return 0;
  }
  try {
    export_batch(p.table, p.next, out);
    ++p.next;
    return 0;
  } catch (const std::bad_alloc&) {
    p.error = "out of memory";
    return ENOMEM;
  }
}

const char* stream_get_last_error(ArrowArrayStream* s) {
  const std::string& e = stream_of(s).error;
  return e.empty() ? nullptr : e.c_str();
}

void stream_release(ArrowArrayStream* s) {
  delete static_cast<StreamPrivate*>(s->private_data);
  s->release = nullptr;
}

}  // namespace

namespace {

// The rows [first, second) of each record batch: cut where the weight of the
// next row would take the offsets past `max_batch_weight`. A row heavier than
// that on its own becomes an error row.
std::vector<std::pair<std::size_t, std::size_t>> cut_batches(std::vector<RowResult>& rows,
                                                             uint64_t max_batch_weight) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  uint64_t weight = 0;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    RowResult& row = rows[i];
    if (row.weight > max_batch_weight) {
      row = RowResult{};
      row.kind = RowResult::Kind::kError;
      row.error = "the parse of this text is too large for one record batch";
      row.weight = row_weight(row);
    }
    if (i > begin && weight + row.weight > max_batch_weight) {
      ranges.emplace_back(begin, i);
      begin = i;
      weight = 0;
    }
    weight += row.weight;
  }
  if (begin < rows.size() || ranges.empty()) ranges.emplace_back(begin, rows.size());
  return ranges;
}

constexpr std::size_t kColumnsPerBatch = kFieldCount + kItemFieldCount;

// Empty batches for `ranges`, with every column in place.
std::vector<Batch> empty_batches(const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
  const Column root = make_column(kRoot);
  std::vector<Batch> batches(ranges.size());
  for (std::size_t b = 0; b < ranges.size(); ++b) {
    batches[b].length = static_cast<int64_t>(ranges[b].second - ranges[b].first);
    batches[b].columns = root.children;
  }
  return batches;
}

// The rows a block of parse_table holds: a share of the input that depends
// on its length only, so that the cut into batches never depends on the
// number of threads. Blocks of a few thousand rows keep two threads busy
// to the end and each block's records in cache while its columns are built.
std::size_t table_block_rows(std::size_t rows) {
  return std::clamp<std::size_t>((rows + 31) / 32, 512, 8192);
}

}  // namespace

std::shared_ptr<const ResultTable> parse_table(std::span<const RowInput> inputs, unsigned threads,
                                               phrasekit::ParseOptions options,
                                               const KeepGoing& keep_going,
                                               uint64_t max_batch_weight) {
  const std::size_t block_rows = table_block_rows(inputs.size());
  const std::size_t blocks =
      std::max<std::size_t>(1, (inputs.size() + block_rows - 1) / block_rows);
  std::vector<std::vector<Batch>> pieces(blocks);
  // The calling thread asks `keep_going`; the others stop when it says no.
  std::atomic<bool> stopped{false};
  const std::thread::id caller = std::this_thread::get_id();
  const KeepGoing ask_caller = [&] {
    if (!keep_going()) stopped = true;
    return !stopped.load();
  };
  const KeepGoing until_stopped = [&] { return !stopped.load(); };
  const bool asks = static_cast<bool>(keep_going);
  run_tasks(blocks, threads, [&](std::size_t b) {
    const std::size_t begin = b * block_rows;
    const auto block = inputs.subspan(begin, std::min(block_rows, inputs.size() - begin));
    const bool on_caller = std::this_thread::get_id() == caller;
    const KeepGoing& ask = !asks ? keep_going : on_caller ? ask_caller : until_stopped;
    std::vector<RowResult> rows = parse_rows(block, 1, options, ask);
    const auto ranges = cut_batches(rows, max_batch_weight);
    std::vector<Batch> batches = empty_batches(ranges);
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const std::span<const RowResult> part(rows.data() + ranges[r].first,
                                            ranges[r].second - ranges[r].first);
      for (std::size_t c = 0; c < kColumnsPerBatch; ++c) {
        fill_column(part, batches[r], static_cast<int64_t>(c));
      }
    }
    pieces[b] = std::move(batches);
  });
  auto table = std::make_shared<ResultTable>();
  table->rows = static_cast<int64_t>(inputs.size());
  for (std::vector<Batch>& piece : pieces) {
    for (Batch& batch : piece) table->batches.push_back(std::move(batch));
  }
  return table;
}

int64_t num_rows(const ResultTable& table) { return table.rows; }

std::size_t num_batches(const ResultTable& table) { return table.batches.size(); }

void export_schema(ArrowSchema* out) { export_field(kRoot, 0, out); }

void export_batch(const std::shared_ptr<const ResultTable>& table, std::size_t i, ArrowArray* out) {
  const Batch& batch = table->batches.at(i);
  // The record batch is a struct array without nulls over the columns.
  auto p = std::make_unique<ArrayPrivate>();
  p->keep = table;
  p->buffers.push_back(nullptr);
  for (int64_t f = 0; f < kFieldCount; ++f) {
    export_column(batch.columns[f], kFields[f], table, p->add_child());
  }
  *out = ArrowArray{
      batch.length,  0,           0, 1, kFieldCount, p->buffers.data(), p->children.data(), nullptr,
      release_array, p.release(),
  };
}

void export_stream(const std::shared_ptr<const ResultTable>& table, ArrowArrayStream* out) {
  auto p = std::make_unique<StreamPrivate>();
  p->table = table;
  *out = ArrowArrayStream{stream_get_schema, stream_get_next, stream_get_last_error, stream_release,
                          p.release()};
}

}  // namespace bidsift
