#include "phrasekit-batch/src/input_texts.h"

#include <cstring>
#include <string>
#include <string_view>

namespace bidsift {
namespace {

constexpr const char kArgument[] = "argument 'texts'";

// Whether `format` is a string layout this reader takes; `large` tells which.
bool string_format(const char* format, bool& large) {
  if (std::strcmp(format, "u") == 0) {
    large = false;
    return true;
  }
  if (std::strcmp(format, "U") == 0) {
    large = true;
    return true;
  }
  return false;
}

bool check_string_schema(const ArrowSchema& schema, bool& large) {
  if (string_format(schema.format, large)) return true;
  PyErr_Format(PyExc_TypeError,
               "%s: expected an Arrow string or large_string array, got Arrow format '%.50s'",
               kArgument, schema.format);
  return false;
}

// One row input per element of a string array, pointing into its buffers.
bool append_strings(const ArrowArray& a, bool large, std::vector<RowInput>& rows) {
  if (a.n_buffers != 3) {
    PyErr_Format(PyExc_ValueError, "%s: an Arrow string array has 3 buffers, not %lld", kArgument,
                 static_cast<long long>(a.n_buffers));
    return false;
  }
  const auto* validity = static_cast<const uint8_t*>(a.buffers[0]);
  const auto* data = static_cast<const char*>(a.buffers[2]);
  rows.reserve(rows.size() + static_cast<std::size_t>(a.length));
  for (int64_t i = 0; i < a.length; ++i) {
    const int64_t j = a.offset + i;
    RowInput& in = rows.emplace_back();
    if (validity != nullptr && ((validity[j >> 3] >> (j & 7)) & 1) == 0) continue;
    int64_t begin = 0, end = 0;
    if (large) {
      begin = static_cast<const int64_t*>(a.buffers[1])[j];
      end = static_cast<const int64_t*>(a.buffers[1])[j + 1];
    } else {
      begin = static_cast<const int32_t*>(a.buffers[1])[j];
      end = static_cast<const int32_t*>(a.buffers[1])[j + 1];
    }
    in.kind = RowInput::Kind::kText;
    in.text = end > begin ? std::string_view(data + begin, static_cast<std::size_t>(end - begin))
                          : std::string_view();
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
#if PY_VERSION_HEX >= 0x030C0000
  PyRef value(PyErr_GetRaisedException());
#else
  PyObject *type = nullptr, *raw = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &raw, &traceback);
  PyErr_NormalizeException(&type, &raw, &traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  PyRef value(raw);
#endif
  PyRef text(value ? PyObject_Str(value.get()) : nullptr);
  const char* utf8 = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
  if (utf8 == nullptr) {
    PyErr_Clear();
    return "unknown error";
  }
  return utf8;
}

bool is_iterable(PyObject* o) { return Py_TYPE(o)->tp_iter != nullptr || PySequence_Check(o); }

}  // namespace

InputTexts::~InputTexts() {
  for (ArrowArray& a : arrays_) {
    if (a.release != nullptr) a.release(&a);
  }
}

bool read_texts(PyObject* texts, InputTexts& out) {
  if (PyUnicode_Check(texts) || PyBytes_Check(texts) || PyByteArray_Check(texts)) {
    PyErr_Format(PyExc_TypeError, "%s: expected an iterable of texts, not a single '%.200s'",
                 kArgument, Py_TYPE(texts)->tp_name);
    return false;
  }
  bool large = false;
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
      return check_string_schema(*schema, large) && append_strings(*array, large, out.rows);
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
      const bool usable = check_string_schema(schema, large);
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
        if (!append_strings(out.arrays_.back(), large, out.rows)) return false;
      }
    }
    if (!is_iterable(texts)) return false;
    PyErr_Clear();  // no Arrow form of these values: read them one by one
  }

  // Any other iterable. The values are held in a tuple of our own, so that
  // nothing can change or free them while the parse runs unlocked.
  out.values_ = PyRef(PySequence_Tuple(texts));
  if (!out.values_) return false;
  const Py_ssize_t n = PyTuple_GET_SIZE(out.values_.get());
  out.rows.resize(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* value = PyTuple_GET_ITEM(out.values_.get(), i);
    RowInput& in = out.rows[static_cast<std::size_t>(i)];
    if (value == Py_None) continue;
    if (!PyUnicode_Check(value)) {
      in.kind = RowInput::Kind::kError;
      in.error = std::string("expected str or None, not ") + Py_TYPE(value)->tp_name;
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
