// The Python module `bidsift_batch._native` (re-exported by the package
// bidsift_batch, whose parse_many streams iterators and Arrow readers and
// calls this one for the rest): parse_many(texts, *, threads=None), which
// parses a whole column of texts on native threads with the interpreter lock
// released and returns the rows as Arrow columnar data (a ParsedBatch,
// exported through the Arrow PyCapsule interface); as_dict(result), one
// bidsift.ParseResult as plain values; and `schema`, the Arrow schema of the
// rows. This layer only binds arguments, runs the C++ batch and wraps it.
#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "phrasekit-batch/src/input_texts.h"
#include "phrasekit-batch/src/record_batch.h"
#include "phrasekit-py/src/module_once.h"
#include "phrasekit-py/src/py_ref.h"
#include "phrasekit-py/src/stable_abi.h"

namespace bidsift {
namespace {

// Both capsule names are fixed by the Arrow PyCapsule interface, and a consumer's
// PyCapsule_GetPointer fails unless the name matches exactly, so input_texts.cc reads capsules by
// the same strings.
constexpr const char kSchemaCapsule[] = "arrow_schema";
constexpr const char kStreamCapsule[] = "arrow_array_stream";

// ---- capsules ----

void free_schema_capsule(PyObject* capsule) {
  // A consumer that moved the schema out has set `release` to null, so then only the heap struct
  // is freed. A null pointer here means the name did not match, and the struct is left alone.
  auto* s = static_cast<ArrowSchema*>(PyCapsule_GetPointer(capsule, kSchemaCapsule));
  if (s == nullptr) return;
  if (s->release != nullptr) s->release(s);
  delete s;
}

// The same rule as free_schema_capsule: release a stream no consumer has taken, then always delete
// the struct that stream_capsule's `new` made.
void free_stream_capsule(PyObject* capsule) {
  auto* s = static_cast<ArrowArrayStream*>(PyCapsule_GetPointer(capsule, kStreamCapsule));
  if (s == nullptr) return;
  if (s->release != nullptr) s->release(s);
  delete s;
}

// A new "arrow_schema" capsule holding the schema of the rows.
PyObject* new_schema_capsule() {
  // The unique_ptr owns the struct until the capsule takes it. A failing PyCapsule_New therefore
  // releases what export_schema filled in, and the unique_ptr then deletes the struct.
  auto schema = std::make_unique<ArrowSchema>();
  export_schema(schema.get());
  PyObject* capsule = PyCapsule_New(schema.get(), kSchemaCapsule, free_schema_capsule);
  if (capsule == nullptr) {
    schema->release(schema.get());
    return nullptr;
  }
  static_cast<void>(schema.release());  // the capsule owns it now
  return capsule;
}

// Set as tp_new of both types, so Python code cannot construct them. Instances come only from
// parse_many and create_module, which allocate with PyType_GenericAlloc. If type_name fails, its
// own error stays set.
PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
  PyRef name(type_name(type));
  if (name) PyErr_Format(PyExc_TypeError, "No constructor defined for %U", name.get());
  return nullptr;
}

// Binds the optional `requested_schema` of the capsule methods. The rows
// have one fixed schema, which is what a consumer gets whatever it asks for
// (the interface allows this; the consumer casts if it must).
bool bind_requested_schema(PyObject* args, PyObject* kwargs, const char* format) {
  // `requested` is parsed only to accept the argument and is then ignored. The "|" in every
  // caller's format makes it optional, positional or keyword.
  static const char* keywords[] = {"requested_schema", nullptr};
  PyObject* requested = nullptr;
  return PyArg_ParseTupleAndKeywords(args, kwargs, format, const_cast<char**>(keywords),
                                     &requested) != 0;
}

// ---- ParsedBatch ----

struct BatchObject {
  // PyType_GenericAlloc only zero-fills this memory, so the shared_ptr is placement-constructed in
  // parse_many and destroyed by hand in batch_dealloc. No other code may assume it was
  // constructed.
  PyObject_HEAD std::shared_ptr<const ResultTable> table;
};

BatchObject* as_batch(PyObject* self) { return reinterpret_cast<BatchObject*>(self); }

void batch_dealloc(PyObject* self) {
  // The explicit destructor call is the pair of the placement new in parse_many. Skipping it would
  // leak the table's reference, and with it every parsed row.
  as_batch(self)->table.~shared_ptr();
  free_instance(self);
}

// Each call exports a fresh stream of the same table, so the batch can be read more than once. The
// capsule ownership follows new_schema_capsule, and a bad_alloc becomes MemoryError.
PyObject* batch_arrow_c_stream(PyObject* self, PyObject* args, PyObject* kwargs) {
  if (!bind_requested_schema(args, kwargs, "|O:__arrow_c_stream__")) return nullptr;
  try {
    auto stream = std::make_unique<ArrowArrayStream>();
    export_stream(as_batch(self)->table, stream.get());
    PyObject* capsule = PyCapsule_New(stream.get(), kStreamCapsule, free_stream_capsule);
    if (capsule == nullptr) {
      stream->release(stream.get());
      return nullptr;
    }
    static_cast<void>(stream.release());  // the capsule owns it now
    return capsule;
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  }
}

// Shared by ParsedBatch and ResultSchema. `self` is unused because the rows have one fixed schema.
PyObject* arrow_c_schema(PyObject*, PyObject*) {
  try {
    return new_schema_capsule();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  }
}

// Filling sq_length makes len(batch) the number of rows, which is one per input text.
Py_ssize_t batch_length(PyObject* self) {
  return static_cast<Py_ssize_t>(num_rows(*as_batch(self)->table));
}

PyObject* batch_num_batches(PyObject* self, void*) {
  return PyLong_FromSize_t(num_batches(*as_batch(self)->table));
}

// Functions taking keyword arguments have a third parameter. They are cast through void(*)(void)
// to the PyCFunction the table expects, and METH_KEYWORDS tells Python how to call them.
PyMethodDef batch_methods[] = {
    {"__arrow_c_stream__",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(batch_arrow_c_stream)),
     METH_VARARGS | METH_KEYWORDS,
     "__arrow_c_stream__($self, /, requested_schema=None)\n--\n\n"
     "The rows as an Arrow C stream of record batches, in a PyCapsule."},
    {"__arrow_c_schema__", arrow_c_schema, METH_NOARGS,
     "__arrow_c_schema__($self, /)\n--\n\n"
     "The Arrow schema of the rows, in a PyCapsule."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef batch_getset[] = {
    {"num_batches", batch_num_batches, nullptr,
     "How many Arrow record batches the stream gives: one per block of up to 8,192 rows "
     "(more if a block holds more than 2 GiB of text).",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char kBatchDoc[] =
    "The rows of parse_many, one per input text, as Arrow columnar data.\n"
    "Read it with pyarrow.table(batch), polars.DataFrame(batch), duckdb or any\n"
    "other consumer of the Arrow PyCapsule interface; no copy is made.";

PyType_Slot batch_slots[] = {
    {Py_tp_doc, const_cast<char*>(kBatchDoc)},
    {Py_tp_methods, batch_methods},
    {Py_tp_getset, batch_getset},
    {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
    {Py_tp_dealloc, reinterpret_cast<void*>(batch_dealloc)},
    {Py_sq_length, reinterpret_cast<void*>(batch_length)},
    {0, nullptr},
};

// The basic size is sizeof(BatchObject), so the shared_ptr fits after the header. With an
// immutable type, Python code cannot set attributes on ParsedBatch itself.
PyType_Spec batch_spec = {
    "bidsift_batch.ParsedBatch",
    static_cast<int>(sizeof(BatchObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    batch_slots,
};

// ---- ResultSchema ----

PyMethodDef schema_methods[] = {
    {"__arrow_c_schema__", arrow_c_schema, METH_NOARGS,
     "__arrow_c_schema__($self, /)\n--\n\n"
     "The Arrow schema of the rows of parse_many, in a PyCapsule."},
    {nullptr, nullptr, 0, nullptr},
};

constexpr const char kSchemaDoc[] =
    "The Arrow schema of the rows of parse_many: pyarrow.schema(bidsift_batch.schema).";

PyType_Slot schema_slots[] = {
    {Py_tp_doc, const_cast<char*>(kSchemaDoc)},
    {Py_tp_methods, schema_methods},
    {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
    {0, nullptr},
};

// No fields and no dealloc slot. Its one instance is the module's `schema`, made in create_module,
// and its only use is __arrow_c_schema__.
PyType_Spec schema_spec = {
    "bidsift_batch.ResultSchema",
    static_cast<int>(sizeof(PyObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    schema_slots,
};

// Set only at the end of a successful create_module, and kept for the life of the process.
// parse_many allocates every ParsedBatch from it.
PyTypeObject* g_batch_type = nullptr;

// ---- parse_many ----

// The `threads` argument: None for one per core, else a positive int.
bool bind_threads(PyObject* value, unsigned& threads) {
  if (value == nullptr || value == Py_None) {
    // hardware_concurrency may return 0 when the core count is unknown, hence the floor of 1.
    threads = std::max(1u, std::thread::hardware_concurrency());
    return true;
  }
  // bool is a subclass of int, so it is rejected explicitly. Otherwise threads=True would silently
  // mean one thread.
  if (!PyLong_Check(value) || PyBool_Check(value)) {
    type_error_naming("argument 'threads': expected int or None, not %U", value);
    return false;
  }
  const long n = PyLong_AsLong(value);
  // An int beyond the range of long makes PyLong_AsLong return -1 with OverflowError set. A
  // genuine -1 has no error set and falls to the range check below.
  if (n == -1 && PyErr_Occurred()) return false;
  if (n < 1) {
    PyErr_SetString(PyExc_ValueError, "argument 'threads': must be at least 1");
    return false;
  }
  // Capped at 1024: threads=5000 gives 1024, and threads=8 gives 8.
  threads = static_cast<unsigned>(std::min(n, 1024L));
  return true;
}

// The `reading` argument: "specified" (bidsift.parse, the default) or
// "extended" (bidsift_extended.parse).
bool bind_reading(PyObject* value, phrasekit::ParseOptions& options) {
  // Set before any check, so an absent argument leaves the specified reading.
  options = phrasekit::kSpecifiedReading;
  if (value == nullptr) return true;
  if (!PyUnicode_Check(value)) {
    type_error_naming("argument 'reading': expected str, not %U", value);
    return false;
  }
  if (PyUnicode_CompareWithASCIIString(value, "specified") == 0) return true;
  if (PyUnicode_CompareWithASCIIString(value, "extended") == 0) {
    options = phrasekit::kExtendedReading;
    return true;
  }
  PyErr_Format(PyExc_ValueError, "argument 'reading': expected 'specified' or 'extended', not %R",
               value);
  return false;
}

PyObject* parse_many(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"texts", "threads", "reading", nullptr};
  PyObject* texts = nullptr;
  PyObject* threads_arg = nullptr;
  PyObject* reading_arg = nullptr;
  // "O|$OO": `texts` is required and may be positional. Everything after "$" is keyword-only.
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|$OO:parse_many", const_cast<char**>(keywords),
                                   &texts, &threads_arg, &reading_arg)) {
    return nullptr;
  }
  unsigned threads = 1;
  if (!bind_threads(threads_arg, threads)) return nullptr;
  phrasekit::ParseOptions options;
  if (!bind_reading(reading_arg, options)) return nullptr;
  // The row inputs point into objects and Arrow buffers this holds. It must outlive parse_table,
  // and its destructor runs at return, after the lock is taken back, as InputTexts requires.
  InputTexts input;
  if (!read_texts(texts, input)) return nullptr;

  std::shared_ptr<const ResultTable> table;
  bool out_of_memory = false, stopped = false;
  // The parse runs with the interpreter lock released, taking it back
  // between blocks of rows to run pending signal handlers: Ctrl-C raises
  // KeyboardInterrupt within a few blocks, and the call stops.
  PyThreadState* state = PyEval_SaveThread();
  // Runs on the calling thread between blocks. It retakes the lock, runs pending signal handlers,
  // and PyErr_CheckSignals returns -1 with the handler's exception set. Then it releases the lock
  // again. `state` is captured by reference, so the final RestoreThread uses the latest thread
  // state.
  const KeepGoing keep_going = [&state] {
    PyEval_RestoreThread(state);
    const bool go = PyErr_CheckSignals() == 0;
    state = PyEval_SaveThread();
    return go;
  };
  try {
    table = parse_table(input.rows, threads, options, keep_going);
  } catch (const std::bad_alloc&) {
    // The handlers only record flags, because raising MemoryError needs the lock, which is taken
    // back below.
    out_of_memory = true;
  } catch (const ParseStopped&) {
    stopped = true;  // the signal handler's exception is set
  }
  // Any table made so far and `input` are dropped only after this point, with the lock held.
  PyEval_RestoreThread(state);
  if (stopped) return nullptr;
  if (out_of_memory) return PyErr_NoMemory();

  // On failure `table` is destroyed at return, and no object holds it.
  PyObject* self = PyType_GenericAlloc(g_batch_type, 0);
  if (self == nullptr) return nullptr;
  new (&as_batch(self)->table) std::shared_ptr<const ResultTable>(std::move(table));
  return self;
}

// ---- as_dict ----

constexpr const char* kItemKeys[] = {
    "chunks",  "index", "qty",       "qty_max",   "uom",   "colors",   "sizes",  "materials",
    "genders", "specs", "standards", "ambiguous", "price", "currency", "origin", "dims",
};
// Key order follows parse_many's schema. `items` sits at index 6 and `error` at 7, and as_dict
// relies on both positions.
constexpr const char* kResultKeys[] = {
    "is_rfq",          "trade_currency", "trade_incoterm", "trade_destination",
    "trade_lead_time", "trade_payment",  "items",          "error",
};

// Interned once and kept for the life of the process. Each serves both as the attribute name read
// and as the dict key written.
PyObject* g_item_keys[std::size(kItemKeys)] = {};
PyObject* g_result_keys[std::size(kResultKeys)] = {};
// A strong reference held for the life of the process. as_dict compares against it exactly, so a
// subclass of ParseResult is refused.
PyObject* g_parse_result_type = nullptr;  // bidsift.ParseResult

// A dict of `obj`'s attributes named by `keys`; `items` (when below
// `count`) is the position of the one whose value is a list of items, each
// turned into a dict too.
PyObject* attributes_as_dict(PyObject* obj, PyObject* const* keys, std::size_t count,
                             std::size_t items);

PyObject* items_as_list(PyObject* items) {
  if (!PyList_Check(items)) {
    PyErr_SetString(PyExc_TypeError, "ParseResult.items is not a list");
    return nullptr;
  }
  const Py_ssize_t n = PyList_Size(items);
  PyRef out(PyList_New(n));
  if (!out) return nullptr;
  for (Py_ssize_t i = 0; i < n; ++i) {
    // Passing `count` as the `items` position means no item attribute is treated as a nested list.
    PyObject* d = attributes_as_dict(PyList_GetItem(items, i), g_item_keys, std::size(g_item_keys),
                                     std::size(g_item_keys));
    // PyList_SetItem takes d's reference even when it fails. An early return frees the partly
    // filled list, whose empty slots are null.
    if (d == nullptr || PyList_SetItem(out.get(), i, d) < 0) return nullptr;
  }
  return out.release();
}

PyObject* attributes_as_dict(PyObject* obj, PyObject* const* keys, std::size_t count,
                             std::size_t items) {
  PyRef out(PyDict_New());
  if (!out) return nullptr;
  for (std::size_t k = 0; k < count; ++k) {
    PyRef value(PyObject_GetAttr(obj, keys[k]));
    // Only the attribute at position `items` is converted. When `items` is not below `count`, no
    // attribute ever matches.
    if (value && k == items) value = PyRef(items_as_list(value.get()));
    if (!value || PyDict_SetItem(out.get(), keys[k], value.get()) < 0) return nullptr;
  }
  return out.release();
}

PyObject* as_dict(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"result", nullptr};
  PyObject* result = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:as_dict", const_cast<char**>(keywords),
                                   &result)) {
    return nullptr;
  }
  if (Py_TYPE(result) != reinterpret_cast<PyTypeObject*>(g_parse_result_type)) {
    return type_error_naming("argument 'result': expected bidsift.ParseResult, not %U", result);
  }
  // Every key but the last (`error`, always None for a parsed result) is an
  // attribute of the result; `items` is the one before it.
  constexpr std::size_t kAttributes = std::size(kResultKeys) - 1;
  // With eight keys, kAttributes is 7. Keys 0 to 6 are read as attributes, with key 6 (`items`)
  // turned into a list of dicts, and key 7 (`error`) is then set to None.
  PyRef out(attributes_as_dict(result, g_result_keys, kAttributes, kAttributes - 1));
  if (!out || PyDict_SetItem(out.get(), g_result_keys[kAttributes], Py_None) < 0) return nullptr;
  return out.release();
}

PyMethodDef module_functions[] = {
    {"parse_many", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(parse_many)),
     METH_VARARGS | METH_KEYWORDS,
     "parse_many(texts, *, threads=None, reading='specified')\n--\n\n"
     "Parse many texts held in memory at once; one row per text, in input order,\n"
     "as Arrow data (bidsift_batch.parse_many calls this for every input it does\n"
     "not stream). texts: an iterable of str or None, or an Arrow array or stream\n"
     "of one column (string, dictionary-encoded, or other values), such as a\n"
     "pandas or Polars column. None, an Arrow null, and NaN or pd.NA in a pandas\n"
     "column give a null row; a value that is not a text gives a row whose 'error'\n"
     "says what it was. Ctrl-C stops the call with KeyboardInterrupt. threads: how\n"
     "many native threads parse (default: one per core); the rows are the same for\n"
     "any number. reading: 'specified' for the rows of bidsift.parse, 'extended'\n"
     "for those of bidsift_extended.parse."},
    {"as_dict", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(as_dict)),
     METH_VARARGS | METH_KEYWORDS,
     "as_dict(result)\n--\n\n"
     "One bidsift.ParseResult as plain dicts, lists, str, float, int and None,\n"
     "with the keys of parse_many's schema in its order (picklable, JSON-ready)."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "bidsift_batch._native",
    "The native part of bidsift_batch, which re-exports everything here.",
    0,  // not -1: so that a second interpreter's import reaches PyInit and is refused
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Entries already interned are skipped, so a create_module retried after a failure keeps earlier
// strings and neither leaks nor redoes them. On failure the later entries stay null.
bool intern_keys(const char* const* names, PyObject** keys, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (keys[i] == nullptr) keys[i] = PyUnicode_InternFromString(names[i]);
    if (keys[i] == nullptr) return false;
  }
  return true;
}

// The keys and the ParseResult type are cached in globals first, and a failed run keeps them. The
// module, the two types and the schema instance are PyRefs that a failure drops.
PyObject* create_module() {
  if (!intern_keys(kItemKeys, g_item_keys, std::size(kItemKeys)) ||
      !intern_keys(kResultKeys, g_result_keys, std::size(kResultKeys))) {
    return nullptr;
  }
  if (g_parse_result_type == nullptr) {
    // bidsift is imported at module creation, so an ImportError there fails this import.
    PyRef bidsift(PyImport_ImportModule("bidsift"));
    if (!bidsift) return nullptr;
    g_parse_result_type = PyObject_GetAttrString(bidsift.get(), "ParseResult");
    if (g_parse_result_type == nullptr) return nullptr;
  }
  PyRef module(PyModule_Create2(&module_def, PYTHON_API_VERSION));
  if (!module) return nullptr;
  PyRef batch_type(PyType_FromSpec(&batch_spec));
  if (!batch_type) return nullptr;
  PyRef schema_type(PyType_FromSpec(&schema_spec));
  if (!schema_type) return nullptr;
  PyTypeObject* st = reinterpret_cast<PyTypeObject*>(schema_type.get());
  // Allocated directly because the type's tp_new refuses construction.
  PyRef schema(PyType_GenericAlloc(st, 0));
  if (!schema) return nullptr;
  // PyModule_AddObjectRef adds its own references, so the PyRefs still release theirs when the
  // function returns.
  if (PyModule_AddObjectRef(module.get(), "ParsedBatch", batch_type.get()) < 0 ||
      PyModule_AddObjectRef(module.get(), "ResultSchema", schema_type.get()) < 0 ||
      PyModule_AddObjectRef(module.get(), "schema", schema.get()) < 0 ||
      PyModule_AddFunctions(module.get(), module_functions) < 0 ||
      PyModule_AddStringConstant(module.get(), "__version__", BIDSIFT_VERSION) < 0) {
    return nullptr;
  }
  // The type's reference moves into the global so that parse_many can still allocate batches if
  // the module's attribute is replaced.
  g_batch_type = reinterpret_cast<PyTypeObject*>(batch_type.release());
  return module.release();
}

ModuleOnce g_module;

}  // namespace
}  // namespace bidsift

// The import system names the function after the module `_native`.
PyMODINIT_FUNC PyInit__native(void) {  // NOLINT(bugprone-reserved-identifier)
  // g_module.init receives create_module and the message for an import from a second interpreter.
  // An m_size of 0 lets that import reach PyInit.
  return bidsift::g_module.init(
      bidsift::create_module,
      "bidsift_batch does not support being imported in more than one interpreter");
}
