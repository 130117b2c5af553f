#include "phrasekit-batch/src/record_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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
// valid; built only from the first null on, and exported only then), the
// offsets of strings and lists, the value bytes (bits for bool) and the
// child arrays.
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

// The bitmap of a column without nulls so far: every bit up to its length set.
void build_validity(Column& c) {
  c.validity.assign(static_cast<std::size_t>(c.length >> 3), 0xFF);
  if ((c.length & 7) != 0) c.validity.push_back(static_cast<uint8_t>((1u << (c.length & 7)) - 1));
}

// Most columns have no nulls, or none for a long while: a valid value costs
// only its count until the first null.
inline void push_valid(Column& c, bool valid) {
  if (valid && c.null_count == 0) {
    ++c.length;
    return;
  }
  if (c.null_count == 0) build_validity(c);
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
// is the item's 1-based position. The item is read through an IndexedItem,
// which finds every field in one walk of the record.
using ItemAppend = void (*)(Column&, const IndexedItem&, uint64_t index);
template <ItemField F>
void append_field(Column& c, const IndexedItem& i, uint64_t) {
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
    [](Column& c, const IndexedItem& i, uint64_t position) {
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

// Appends one row to every top-level column of `batch` but the items'
// fields, in the order of kFields.
void append_row(Batch& batch, const RowResult& row) {
  const bool parsed = row.kind == RowResult::Kind::kParsed;
  append_bool(batch.columns[0], parsed ? std::optional<bool>(row.record.is_rfq()) : std::nullopt);
  const tenderkit::RfqTradeTerms& terms = row.record.trade_terms();
  for (int64_t f = 1; f < kItemsField; ++f) {
    if (parsed) {
      append_string(batch.columns[f], terms.*kTradeFields[f - 1]);
    } else {
      append_string(batch.columns[f], nullptr);
    }
  }
  Column& items = batch.columns[kItemsField];
  push_valid(items, parsed);
  Column& item_struct = items.children.front();
  item_struct.length += static_cast<int64_t>(row.record.size());
  items.offsets.push_back(offset_of(static_cast<std::size_t>(item_struct.length)));
  append_string(batch.columns[kFieldCount - 1],
                row.kind == RowResult::Kind::kError ? &row.error : nullptr);
}

// Appends every field of every item of one row to the item columns: each
// record is walked once, whatever the number of fields.
template <std::size_t... F>
void append_item(std::vector<Column>& fields, const IndexedItem& item, uint64_t index,
                 std::index_sequence<F...>) {
  (kItemAppends[F](fields[F], item, index), ...);
}

void append_items(std::vector<Column>& fields, const RowResult& row) {
  uint64_t index = 0;
  for (CompactResult::Cursor i = row.record.begin(); !i.done(); i.next()) {
    append_item(fields, IndexedItem(i.record()), ++index,
                std::make_index_sequence<kItemFieldCount>());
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

// The record batches of one block of rows, built a row at a time as each
// is parsed, so that no parse result outlives its row. A batch is cut where
// the weight of the next row would take its offsets past `max_weight`; a
// row heavier than that on its own becomes an error row.
class BlockBuilder {
 public:
  explicit BlockBuilder(uint64_t max_weight) : max_weight_(max_weight) { start_batch(); }

  void add(RowResult& row) {
    if (row.weight > max_weight_) {
      row = RowResult{};
      row.kind = RowResult::Kind::kError;
      row.error = "the parse of this text is too large for one record batch";
      row.weight = row_weight(row);
    }
    if (batches_.back().length > 0 && weight_ + row.weight > max_weight_) start_batch();
    weight_ += row.weight;
    Batch& batch = batches_.back();
    ++batch.length;
    append_row(batch, row);
    append_items(batch.columns[kItemsField].children.front().children, row);
  }

  std::vector<Batch> take() && { return std::move(batches_); }

 private:
  void start_batch() {
    batches_.push_back(Batch{0, make_column(kRoot).children});
    weight_ = 0;
  }

  uint64_t max_weight_;
  uint64_t weight_ = 0;
  std::vector<Batch> batches_;
};

// The rows a block of parse_table holds: a share of the input that depends
// on its length only, so that the cut into batches never depends on the
// number of threads. A 64th of the input, from 512 to 8,192 rows: the
// threads take blocks as they finish them, and with that many blocks the
// last one leaves a thread idle for a 64th of the work at most (a 32nd left
// two threads at 1.79x one; a 64th gives 1.91x, on 200,000 texts).
std::size_t table_block_rows(std::size_t rows) {
  return std::clamp<std::size_t>((rows + 63) / 64, 512, 8192);
}

// Rows parsed between two looks at the clock or the stop flag.
constexpr std::size_t kCheckRows = 16;
// How often the calling thread asks whether to go on.
constexpr std::chrono::milliseconds kCheckInterval{10};
// The bytes lent to each parse for its first records: enough for a typical
// query's and most documents', so that they need no allocation.
constexpr std::size_t kScratchBytes = 4096;

// Whether a thread of parse_table goes on: the calling thread asks
// `keep_going` every kCheckInterval, counted across all the blocks it
// parses, and raises the shared flag when it says no; the other threads
// only read the flag.
class StopCheck {
 public:
  StopCheck(const KeepGoing& keep_going, std::atomic<bool>& stopped)
      : keep_going_(keep_going), stopped_(stopped) {}

  bool go_on(bool on_caller) {
    if (!on_caller || !keep_going_) return !stopped_.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (now < due_) return !stopped_.load(std::memory_order_relaxed);
    if (!keep_going_()) stopped_ = true;
    due_ = std::chrono::steady_clock::now() + kCheckInterval;
    return !stopped_.load();
  }

 private:
  const KeepGoing& keep_going_;
  std::atomic<bool>& stopped_;
  std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now() + kCheckInterval;
};

}  // namespace

std::shared_ptr<const ResultTable> parse_table(std::span<const RowInput> inputs, unsigned threads,
                                               phrasekit::ParseOptions options,
                                               const KeepGoing& keep_going,
                                               uint64_t max_batch_weight) {
  const std::size_t block_rows = table_block_rows(inputs.size());
  const std::size_t blocks =
      std::max<std::size_t>(1, (inputs.size() + block_rows - 1) / block_rows);
  std::vector<std::vector<Batch>> pieces(blocks);
  std::atomic<bool> stopped{false};
  StopCheck check(keep_going, stopped);
  const std::thread::id caller = std::this_thread::get_id();
  run_tasks(blocks, threads, [&](std::size_t b) {
    const bool on_caller = std::this_thread::get_id() == caller;
    const std::size_t begin = b * block_rows;
    const std::size_t end = std::min(inputs.size(), begin + block_rows);
    std::vector<uint8_t> scratch(kScratchBytes);
    RowResult row;  // reads `scratch`: made after it, so dropped before it
    BlockBuilder builder(max_batch_weight);
    for (std::size_t i = begin; i < end; ++i) {
      if ((i - begin) % kCheckRows == 0 && !check.go_on(on_caller)) return;
      parse_row(inputs[i], row, options, scratch);
      builder.add(row);
    }
    pieces[b] = std::move(builder).take();
  });
  if (stopped) throw ParseStopped();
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
