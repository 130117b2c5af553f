#include "phrasekit-batch/src/input_texts.h"

#include <cstring>
#include <string>
#include <string_view>

#include "phrasekit-py/src/stable_abi.h"

namespace bidsift {
namespace {

constexpr const char kArgument[] = "argument 'texts'";

// The string layouts this reader takes: 32-bit offsets ("u"), 64-bit
// offsets ("U"), and views ("vu": 16 bytes per string, the bytes inline up
// to 12, else in one of several data buffers); and the null type ("n", all
// null and no buffers: what an empty or all-missing column of objects gives).
enum class Layout { kString, kLargeString, kStringView, kNull };

bool check_string_schema(const ArrowSchema& schema, Layout& layout) {
  if (std::strcmp(schema.format, "u") == 0) {
    layout = Layout::kString;
  } else if (std::strcmp(schema.format, "U") == 0) {
    layout = Layout::kLargeString;
  } else if (std::strcmp(schema.format, "vu") == 0) {
    layout = Layout::kStringView;
  } else if (std::strcmp(schema.format, "n") == 0) {
    layout = Layout::kNull;
  } else {
    PyErr_Format(PyExc_TypeError,
                 "%s: expected an Arrow string, large_string or string_view array, got Arrow "
                 "format '%.50s'",
                 kArgument, schema.format);
    return false;
  }
  return true;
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

// One row input per element of a string array, pointing into its buffers.
bool append_strings(const ArrowArray& a, Layout layout, std::vector<RowInput>& rows) {
  if (layout == Layout::kNull) {
    rows.resize(rows.size() + static_cast<std::size_t>(a.length));
    return true;
  }
  const bool views = layout == Layout::kStringView;
  if (views ? a.n_buffers < 3 : a.n_buffers != 3) {
    PyErr_Format(PyExc_ValueError, "%s: an Arrow string array with %lld buffers", kArgument,
                 static_cast<long long>(a.n_buffers));
    return false;
  }
  const auto* validity = static_cast<const uint8_t*>(a.buffers[0]);
  rows.reserve(rows.size() + static_cast<std::size_t>(a.length));
  for (int64_t i = 0; i < a.length; ++i) {
    const int64_t j = a.offset + i;
    RowInput& in = rows.emplace_back();
    if (validity != nullptr && ((validity[j >> 3] >> (j & 7)) & 1) == 0) continue;
    in.kind = RowInput::Kind::kText;
    in.text = element(a, layout, j);
    in.check_utf8 = true;
  }
  return true;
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

}  // namespace

InputTexts::~InputTexts() {
  for (ArrowArray& a : arrays_) {
    if (a.release != nullptr) a.release(&a);
  }
}

bool read_texts(PyObject* texts, InputTexts& out) {
  if (PyUnicode_Check(texts) || PyBytes_Check(texts) || PyByteArray_Check(texts)) {
    const std::string format =
        std::string(kArgument) + ": expected an iterable of texts, not a single '%U'";
    type_error_naming(format.c_str(), texts);
    return false;
  }
  Layout layout = Layout::kString;
  // An Arrow array: a schema capsule and an array capsule, which keep
  // their buffers alive until they are released.
  if (PyObject_HasAttrString(texts, "__arrow_c_array__")) {
    PyRef pair(PyObject_CallMethod(texts, "__arrow_c_array__", nullptr));
    if (pair) {
      PyObject *schema_capsule = nullptr, *array_capsule = nullptr;
      if (!PyArg_ParseTuple(pair.get(), "OO", &schema_capsule, &array_capsule)) return false;
      const auto* schema = capsule_pointer<ArrowSchema>(schema_capsule, "arrow_schema");
      const auto* array = capsule_pointer<ArrowArray>(array_capsule, "arrow_array");
      if (schema == nullptr || array == nullptr) return false;
      Py_INCREF(schema_capsule);
      out.capsules_.emplace_back(schema_capsule);
      Py_INCREF(array_capsule);
      out.capsules_.emplace_back(array_capsule);
      return check_string_schema(*schema, layout) && append_strings(*array, layout, out.rows);
    }
    if (!is_iterable(texts)) return false;
    PyErr_Clear();  // no Arrow form of these values: read them one by one
  } else if (PyObject_HasAttrString(texts, "__arrow_c_stream__")) {
    PyRef capsule(PyObject_CallMethod(texts, "__arrow_c_stream__", nullptr));
    if (capsule) {
      auto* stream = capsule_pointer<ArrowArrayStream>(capsule.get(), "arrow_array_stream");
      if (stream == nullptr) return false;
      out.capsules_.push_back(std::move(capsule));
      ArrowSchema schema{};
      if (stream->get_schema(stream, &schema) != 0) {
        const char* e = stream->get_last_error(stream);
        PyErr_Format(PyExc_RuntimeError, "%s: reading the Arrow stream's schema failed: %s",
                     kArgument, e != nullptr ? e : "no detail");
        return false;
      }
      const bool usable = check_string_schema(schema, layout);
      if (schema.release != nullptr) schema.release(&schema);
      if (!usable) return false;
      while (true) {
        ArrowArray array{};
        if (stream->get_next(stream, &array) != 0) {
          const char* e = stream->get_last_error(stream);
          PyErr_Format(PyExc_RuntimeError, "%s: reading the Arrow stream failed: %s", kArgument,
                       e != nullptr ? e : "no detail");
          return false;
        }
        if (array.release == nullptr) return true;  // the end of the stream
        out.arrays_.push_back(array);
        if (!append_strings(out.arrays_.back(), layout, out.rows)) return false;
      }
    }
    if (!is_iterable(texts)) return false;
    PyErr_Clear();  // no Arrow form of these values: read them one by one
  }

  // Any other iterable. The values are held in a tuple of our own, so that
  // nothing can change or free them while the parse runs unlocked.
  out.values_ = PyRef(PySequence_Tuple(texts));
  if (!out.values_) return false;
  const Py_ssize_t n = PyTuple_Size(out.values_.get());
  out.rows.resize(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* value = PyTuple_GetItem(out.values_.get(), i);
    RowInput& in = out.rows[static_cast<std::size_t>(i)];
    if (value == Py_None) continue;
    if (!PyUnicode_Check(value)) {
      in.kind = RowInput::Kind::kError;
      PyRef name(type_name(Py_TYPE(value)));
      const char* utf8 = name ? PyUnicode_AsUTF8AndSize(name.get(), nullptr) : nullptr;
      if (utf8 == nullptr) return false;
      in.error = std::string("expected str or None, not ") + utf8;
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

}  // namespace bidsift
