#include "phrasekit-batch/src/input_texts.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "phrasekit-py/src/stable_abi.h"

namespace bidsift {
namespace {

constexpr const char kArgument[] = "argument 'texts'";

// The layouts this reader knows: strings with 32-bit offsets ("u"), 64-bit
// offsets ("U"), and views ("vu": 16 bytes per string, the bytes inline up
// to 12, else in one of several data buffers); the null type ("n", all null
// and no buffers: what an empty or all-missing column of objects gives); a
// dictionary, whose indices pick values of another array (a categorical
// column); and any other array of single values (binary, numbers, bools),
// whose values are not texts and become error rows.
enum class Layout { kString, kLargeString, kStringView, kNull, kDictionary, kNotText };

// What a value of a non-text Arrow format is called in an error row: the
// Python type the value would have, so that a column reads like a list.
struct FormatName {
  const char* format;
  const char* name;
};
constexpr FormatName kNotTextNames[] = {
    {"z", "bytes"},  {"Z", "bytes"},    {"vz", "bytes"}, {"b", "bool"},  {"c", "int"},
    {"C", "int"},    {"s", "int"},      {"S", "int"},    {"i", "int"},   {"I", "int"},
    {"l", "int"},    {"L", "int"},      {"e", "float"},  {"f", "float"}, {"g", "float"},
    {"w:", "bytes"}, {"d:", "Decimal"}, {"td", "date"},  {"tD", "date"}, {"ts", "datetime"},
};

// The error of a non-null value of Arrow format `format`.
std::string not_text_error(const char* format) {
  for (const FormatName& f : kNotTextNames) {
    const std::size_t n = std::strlen(f.format);
    const bool prefix = f.format[n - 1] == ':' || (f.format[0] == 't' && n == 2);
    if (prefix ? std::strncmp(format, f.format, n) == 0 : std::strcmp(format, f.format) == 0) {
      return std::string("expected str or None, not ") + f.name;
    }
  }
  return std::string("expected str or None, not a value of Arrow format '") + format + "'";
}

bool check_string_schema(const ArrowSchema& schema, Layout& layout) {
  if (schema.dictionary != nullptr) {
    layout = Layout::kDictionary;
  } else if (std::strcmp(schema.format, "u") == 0) {
    layout = Layout::kString;
  } else if (std::strcmp(schema.format, "U") == 0) {
    layout = Layout::kLargeString;
  } else if (std::strcmp(schema.format, "vu") == 0) {
    layout = Layout::kStringView;
  } else if (std::strcmp(schema.format, "n") == 0) {
    layout = Layout::kNull;
  } else if (std::strncmp(schema.format, "+s", 2) == 0) {
    // A struct is a table of several columns: which one holds the texts is
    // the caller's choice.
    PyErr_Format(PyExc_TypeError,
                 "%s: expected one column of texts, got Arrow format '%.50s' (a table: pass "
                 "one of its columns)",
                 kArgument, schema.format);
    return false;
  } else {
    layout = Layout::kNotText;
  }
  return true;
}

bool is_valid(const ArrowArray& a, int64_t j) {
  const auto* validity = a.n_buffers > 0 ? static_cast<const uint8_t*>(a.buffers[0]) : nullptr;
  return validity == nullptr || ((validity[j >> 3] >> (j & 7)) & 1) != 0;
}

// The bytes of element `j` of a non-null string array.
std::string_view element(const ArrowArray& a, Layout layout, int64_t j) {
  int64_t begin = 0, end = 0;
  const char* data = nullptr;
  switch (layout) {
    case Layout::kString:
      begin = static_cast<const int32_t*>(a.buffers[1])[j];
      end = static_cast<const int32_t*>(a.buffers[1])[j + 1];
      data = static_cast<const char*>(a.buffers[2]);
      break;
    case Layout::kLargeString:
      begin = static_cast<const int64_t*>(a.buffers[1])[j];
      end = static_cast<const int64_t*>(a.buffers[1])[j + 1];
      data = static_cast<const char*>(a.buffers[2]);
      break;
    case Layout::kNull:
    case Layout::kDictionary:
    case Layout::kNotText:
      return std::string_view();
    case Layout::kStringView: {
      // length; then 12 inline bytes, or a 4-byte prefix, buffer index, offset
      const char* view = static_cast<const char*>(a.buffers[1]) + 16 * j;
      int32_t length = 0, index = 0, offset = 0;
      std::memcpy(&length, view, 4);
      if (length <= 12) return std::string_view(view + 4, static_cast<std::size_t>(length));
      std::memcpy(&index, view + 8, 4);
      std::memcpy(&offset, view + 12, 4);
      data = static_cast<const char*>(a.buffers[2 + index]);
      begin = offset;
      end = offset + static_cast<int64_t>(length);
      break;
    }
  }
  if (end <= begin) return std::string_view();
  return std::string_view(data + begin, static_cast<std::size_t>(end - begin));
}

bool append_array(const ArrowSchema& schema, const ArrowArray& a, std::vector<RowInput>& rows);

// One row input per element of a string array, pointing into its buffers.
bool append_strings(const ArrowArray& a, Layout layout, std::vector<RowInput>& rows) {
  const bool views = layout == Layout::kStringView;
  if (views ? a.n_buffers < 3 : a.n_buffers != 3) {
    PyErr_Format(PyExc_ValueError, "%s: an Arrow string array with %lld buffers", kArgument,
                 static_cast<long long>(a.n_buffers));
    return false;
  }
  rows.reserve(rows.size() + static_cast<std::size_t>(a.length));
  for (int64_t i = 0; i < a.length; ++i) {
    const int64_t j = a.offset + i;
    RowInput& in = rows.emplace_back();
    if (!is_valid(a, j)) continue;
    in.kind = RowInput::Kind::kText;
    in.text = element(a, layout, j);
    in.check_utf8 = true;
  }
  return true;
}

// One row input per element of an array whose values are not texts: null
// rows for its nulls, error rows naming what the others are.
void append_not_text(const char* format, const ArrowArray& a, std::vector<RowInput>& rows) {
  const std::string error = not_text_error(format);
  rows.reserve(rows.size() + static_cast<std::size_t>(a.length));
  for (int64_t i = 0; i < a.length; ++i) {
    RowInput& in = rows.emplace_back();
    if (!is_valid(a, a.offset + i)) continue;
    in.kind = RowInput::Kind::kError;
    in.error = error;
  }
}

template <class T>
int64_t index_at(const void* data, int64_t j) {
  return static_cast<int64_t>(static_cast<const T*>(data)[j]);
}

// The integer types a dictionary's indices may have, by Arrow format.
struct IndexType {
  char format;
  int64_t (*at)(const void* data, int64_t j);
};
constexpr IndexType kIndexTypes[] = {
    {'c', index_at<int8_t>},   {'C', index_at<uint8_t>},  {'s', index_at<int16_t>},
    {'S', index_at<uint16_t>}, {'i', index_at<int32_t>},  {'I', index_at<uint32_t>},
    {'l', index_at<int64_t>},  {'L', index_at<uint64_t>},
};

// The integer index of element `j` of a dictionary's index array.
bool dictionary_index(const char* format, const ArrowArray& a, int64_t j, int64_t& out) {
  for (const IndexType& t : kIndexTypes) {
    if (format[0] == t.format && format[1] == '\0') {
      out = t.at(a.buffers[1], j);
      return true;
    }
  }
  return false;
}

// One row input per element of a dictionary-encoded array: the row input of
// the dictionary value its index picks (texts point into the dictionary's
// buffers), or a null row.
bool append_dictionary(const ArrowSchema& schema, const ArrowArray& a,
                       std::vector<RowInput>& rows) {
  if (a.dictionary == nullptr || a.n_buffers != 2) {
    PyErr_Format(PyExc_ValueError, "%s: a malformed Arrow dictionary array", kArgument);
    return false;
  }
  std::vector<RowInput> values;
  if (!append_array(*schema.dictionary, *a.dictionary, values)) return false;
  rows.reserve(rows.size() + static_cast<std::size_t>(a.length));
  for (int64_t i = 0; i < a.length; ++i) {
    const int64_t j = a.offset + i;
    RowInput& in = rows.emplace_back();
    if (!is_valid(a, j)) continue;
    int64_t index = -1;
    if (!dictionary_index(schema.format, a, j, index)) {
      PyErr_Format(PyExc_TypeError, "%s: Arrow dictionary indices of format '%.50s'", kArgument,
                   schema.format);
      return false;
    }
    if (index < 0 || static_cast<uint64_t>(index) >= values.size()) {
      in.kind = RowInput::Kind::kError;
      in.error = "Arrow dictionary index out of range";
      continue;
    }
    in = values[static_cast<std::size_t>(index)];
  }
  return true;
}

// One row input per element of any array the layouts above cover.
bool append_array(const ArrowSchema& schema, const ArrowArray& a, std::vector<RowInput>& rows) {
  Layout layout = Layout::kString;
  if (!check_string_schema(schema, layout)) return false;
  switch (layout) {
    case Layout::kNull:
      rows.resize(rows.size() + static_cast<std::size_t>(a.length));
      return true;
    case Layout::kDictionary:
      return append_dictionary(schema, a, rows);
    case Layout::kNotText:
      append_not_text(schema.format, a, rows);
      return true;
    default:
      return append_strings(a, layout, rows);
  }
}

template <class T>
T* capsule_pointer(PyObject* capsule, const char* name) {
  return static_cast<T*>(PyCapsule_GetPointer(capsule, name));
}

// The message of the exception in flight, which is cleared.
std::string take_exception_message() {
#if Py_LIMITED_API + 0 >= 0x030C0000 || (!defined(Py_LIMITED_API) && PY_VERSION_HEX >= 0x030C0000)
  PyRef value(PyErr_GetRaisedException());
#else
  // The stable ABI of 3.10 has only these calls for it (which 3.12
  // deprecates in favour of the one above).
  PyObject *type = nullptr, *raw = nullptr, *traceback = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  PyErr_Fetch(&type, &raw, &traceback);
  PyErr_NormalizeException(&type, &raw, &traceback);
#pragma GCC diagnostic pop
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  PyRef value(raw);
#endif
  PyRef text(value ? PyObject_Str(value.get()) : nullptr);
  const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), nullptr) : nullptr;
  if (utf8 == nullptr) {
    PyErr_Clear();
    return "unknown error";
  }
  return utf8;
}

bool is_iterable(PyObject* o) {
  return PyType_GetSlot(Py_TYPE(o), Py_tp_iter) != nullptr || PySequence_Check(o);
}

// What `texts` is as a column: not a pandas or NumPy column (no dtype), a
// column of Python objects (dtype object, or a categorical column of
// pandas, whose kind is also "O"), or a typed one.
enum class ColumnKind { kNone, kObjects, kTyped };

// Columns with a dtype hold NaN, pd.NA or pd.NaT for a missing value, as
// well as None. A column of objects is read value by value: an Arrow export
// would convert its values by guessing a common type (ints and NaN become
// floats, say).
ColumnKind column_kind(PyObject* texts) {
  PyRef dtype(PyObject_GetAttrString(texts, "dtype"));
  PyRef kind(dtype ? PyObject_GetAttrString(dtype.get(), "kind") : nullptr);
  if (!kind || !PyUnicode_Check(kind.get())) {
    PyErr_Clear();
    return ColumnKind::kNone;
  }
  return PyUnicode_CompareWithASCIIString(kind.get(), "O") == 0 ? ColumnKind::kObjects
                                                                : ColumnKind::kTyped;
}

// The name of `value`'s type without its module, as type(value).__name__
// ("?" for a type whose name cannot be read).
std::string short_type_name(PyObject* value) {
  PyRef name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__name__"));
  const char* utf8 = name ? PyUnicode_AsUTF8AndSize(name.get(), nullptr) : nullptr;
  if (utf8 == nullptr) {
    PyErr_Clear();
    return "?";
  }
  return utf8;
}

// Whether `value` is one of pandas' missing values: a float NaN, pd.NA or
// pd.NaT. (A text is none, and is told apart before the type's name is read.)
bool is_missing_object(PyObject* value) {
  if (PyUnicode_Check(value)) return false;
  if (PyFloat_Check(value)) return std::isnan(PyFloat_AsDouble(value));
  const std::string name = short_type_name(value);
  return name == "NAType" || name == "NaTType";
}

}  // namespace

InputTexts::~InputTexts() {
  for (ArrowArray& a : arrays_) {
    if (a.release != nullptr) a.release(&a);
  }
}

int InputTexts::read_array(PyObject* texts) {
  PyRef pair(PyObject_CallMethod(texts, "__arrow_c_array__", nullptr));
  if (!pair) return 0;
  PyObject *schema_capsule = nullptr, *array_capsule = nullptr;
  if (!PyArg_ParseTuple(pair.get(), "OO", &schema_capsule, &array_capsule)) return -1;
  const auto* schema = capsule_pointer<ArrowSchema>(schema_capsule, "arrow_schema");
  const auto* array = capsule_pointer<ArrowArray>(array_capsule, "arrow_array");
  if (schema == nullptr || array == nullptr) return -1;
  // The capsules keep the buffers alive until they are released.
  Py_INCREF(schema_capsule);
  capsules_.emplace_back(schema_capsule);
  Py_INCREF(array_capsule);
  capsules_.emplace_back(array_capsule);
  return append_array(*schema, *array, rows) ? 1 : -1;
}

int InputTexts::read_stream(PyObject* texts) {
  PyRef capsule(PyObject_CallMethod(texts, "__arrow_c_stream__", nullptr));
  if (!capsule) return 0;
  auto* stream = capsule_pointer<ArrowArrayStream>(capsule.get(), "arrow_array_stream");
  if (stream == nullptr) return -1;
  capsules_.push_back(std::move(capsule));
  ArrowSchema schema{};
  if (stream->get_schema(stream, &schema) != 0) {
    const char* e = stream->get_last_error(stream);
    PyErr_Format(PyExc_RuntimeError, "%s: reading the Arrow stream's schema failed: %s", kArgument,
                 e != nullptr ? e : "no detail");
    return -1;
  }
  int result = 1;
  while (result > 0) {
    ArrowArray array{};
    if (stream->get_next(stream, &array) != 0) {
      const char* e = stream->get_last_error(stream);
      PyErr_Format(PyExc_RuntimeError, "%s: reading the Arrow stream failed: %s", kArgument,
                   e != nullptr ? e : "no detail");
      result = -1;
    } else if (array.release == nullptr) {
      break;  // the end of the stream
    } else {
      arrays_.push_back(array);
      if (!append_array(schema, arrays_.back(), rows)) result = -1;
    }
  }
  if (schema.release != nullptr) schema.release(&schema);
  return result;
}

int InputTexts::read_arrow(PyObject* texts) {
  int done = 0;
  if (PyObject_HasAttrString(texts, "__arrow_c_array__")) {
    done = read_array(texts);
  } else if (PyObject_HasAttrString(texts, "__arrow_c_stream__")) {
    done = read_stream(texts);
  } else {
    return 0;
  }
  if (done == 0) {
    // The export failed: no Arrow form of these values. Read them one by one.
    if (!is_iterable(texts)) return -1;
    PyErr_Clear();
  }
  return done;
}

bool InputTexts::read_values(PyObject* texts, bool nan_is_missing) {
  // The values are held in a tuple of our own, so that nothing can change
  // or free them while the parse runs unlocked.
  values_ = PyRef(PySequence_Tuple(texts));
  if (!values_) return false;
  const Py_ssize_t n = PyTuple_Size(values_.get());
  rows.resize(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* value = PyTuple_GetItem(values_.get(), i);
    RowInput& in = rows[static_cast<std::size_t>(i)];
    if (value == Py_None || (nan_is_missing && is_missing_object(value))) continue;
    if (!PyUnicode_Check(value)) {
      in.kind = RowInput::Kind::kError;
      in.error = "expected str or None, not " + short_type_name(value);
      continue;
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(value, &size);
    if (utf8 != nullptr) {
      in.kind = RowInput::Kind::kText;
      in.text = std::string_view(utf8, static_cast<std::size_t>(size));
    } else if (PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
      in.kind = RowInput::Kind::kError;
      in.error = "text cannot be encoded as UTF-8: " + take_exception_message();
    } else {
      return false;
    }
  }
  return true;
}

bool read_texts(PyObject* texts, InputTexts& out) {
  if (PyUnicode_Check(texts) || PyBytes_Check(texts) || PyByteArray_Check(texts)) {
    const std::string format =
        std::string(kArgument) + ": expected an iterable of texts, not a single '%U'";
    type_error_naming(format.c_str(), texts);
    return false;
  }
  const ColumnKind kind = column_kind(texts);
  if (kind != ColumnKind::kObjects) {
    const int done = out.read_arrow(texts);
    if (done != 0) return done > 0;
  }
  return out.read_values(texts, kind != ColumnKind::kNone);
}

}  // namespace bidsift
