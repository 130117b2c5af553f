// The Python module `bidsift`: the classes ParsedItem, TradeTerms and
// ParseResult, and the function parse(query). This layer only binds the
// argument, calls the routed parse and wraps its record; internal failures
// become Python exceptions and never end the interpreter.
//
// The same shared object also holds the native part of `bidsift_extended`
// (module `_bidsift_extended`, which bidsift_extended.py loads from this
// file): its parse(query) reads with the extended reading and returns the
// very same ParseResult class, since both modules share the one set of
// result types of this file.
#include <exception>
#include <new>
#include <span>
#include <string_view>

#include "phrasekit-py/src/module_once.h"
#include "phrasekit-py/src/py_ref.h"
#include "phrasekit-py/src/result_types.h"
#include "phrasekit-py/src/routes.h"
#include "phrasekit-py/src/stable_abi.h"
#include "textservices/regex.h"

namespace bidsift {
namespace {

// Turns the exception in flight into a Python exception.
void raise_internal_failure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const textservices::RegexError& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "internal failure in bidsift.parse");
  }
}

// Binds the one argument `query` in the interpreter's usual way. The common
// call shapes are taken directly; every other shape goes through the
// standard parser, which accepts what is valid and words the errors.
PyObject* bind_query(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
  if (nargs == 1 && nkw == 0) return args[0];
  if (nargs == 0 && nkw == 1) {
    PyObject* name = PyTuple_GetItem(kwnames, 0);
    if (PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "query") == 0) {
      return args[0];
    }
  }
  PyRef tuple(PyTuple_New(nargs));
  if (!tuple) return nullptr;
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    Py_INCREF(args[i]);
    PyTuple_SetItem(tuple.get(), i, args[i]);
  }
  PyRef dict;
  if (nkw > 0) {
    dict = PyRef(PyDict_New());
    if (!dict) return nullptr;
    for (Py_ssize_t i = 0; i < nkw; ++i) {
      if (PyDict_SetItem(dict.get(), PyTuple_GetItem(kwnames, i), args[nargs + i]) < 0) {
        return nullptr;
      }
    }
  }
  static const char* keywords[] = {"query", nullptr};
  PyObject* query = nullptr;
  if (!PyArg_ParseTupleAndKeywords(tuple.get(), dict.get(), "O:parse", const_cast<char**>(keywords),
                                   &query)) {
    return nullptr;
  }
  return query;  // borrowed: still referenced by the caller's arguments
}

// parse(query) in the reading of `options`.
PyObject* parse_in(phrasekit::ParseOptions options, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames) {
  PyObject* query = bind_query(args, nargs, kwnames);
  if (query == nullptr) return nullptr;
  if (!PyUnicode_Check(query)) {
    return type_error_naming("argument 'query': '%U' object cannot be converted to 'str'", query);
  }
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(query, &size);
  if (utf8 == nullptr) return nullptr;  // lone surrogates: the encoding error stands
  // The result object first: it lends the bytes for the first records.
  std::span<uint8_t> lent;
  PyObject* result = new_parse_result(&lent);
  if (result == nullptr) return nullptr;
  try {
    routed_parse_into(std::string_view(utf8, static_cast<std::size_t>(size)),
                      parse_result_body(result), lent, options);
    return result;
  } catch (...) {
    Py_DECREF(result);
    raise_internal_failure();
    return nullptr;
  }
}

PyObject* parse(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return parse_in(phrasekit::kSpecifiedReading, args, nargs, kwnames);
}

PyObject* parse_extended(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return parse_in(phrasekit::kExtendedReading, args, nargs, kwnames);
}

PyMethodDef module_functions[] = {
    {"parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(parse)),
     METH_FASTCALL | METH_KEYWORDS,
     "parse(query)\n--\n\n"
     "Parse a raw query or RFQ document.\n"
     "Routes automatically: simple product queries return one ParsedItem per group,\n"
     "RFQ documents return one ParsedItem per line item."},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef extended_functions[] = {
    {"parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(parse_extended)),
     METH_FASTCALL | METH_KEYWORDS,
     "parse(query)\n--\n\n"
     "Parse a raw query or RFQ document with the extended reading.\n"
     "Reads what the specified reading (bidsift.parse) leaves out: more unit\n"
     "words, pack sizes, document-level values, tables. Returns the same\n"
     "ParseResult type as bidsift.parse."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "bidsift",
    "",
    0,  // not -1: so that a second interpreter's import reaches PyInit and is refused
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

PyModuleDef extended_module_def = {
    PyModuleDef_HEAD_INIT, "_bidsift_extended", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The module objects and the interpreter that owns each.
ModuleOnce g_module;
ModuleOnce g_extended_module;

PyObject* create_module() {
  PyRef module(PyModule_Create2(&module_def, PYTHON_API_VERSION));
  if (!module) return nullptr;
  const ResultTypes* types = create_result_types();
  if (types == nullptr) return nullptr;
  // The classes first, then the function, in this order.
  const std::pair<const char*, PyObject*> classes[] = {
      {"ParsedItem", types->parsed_item},
      {"TradeTerms", types->trade_terms},
      {"ParseResult", types->parse_result},
  };
  for (const auto& [name, type] : classes) {
    Py_INCREF(type);
    if (PyModule_AddObject(module.get(), name, type) < 0) {
      Py_DECREF(type);
      return nullptr;
    }
  }
  if (PyModule_AddFunctions(module.get(), module_functions) < 0 ||
      PyModule_AddStringConstant(module.get(), "__version__", BIDSIFT_VERSION) < 0) {
    return nullptr;
  }
  return module.release();
}

PyObject* create_extended_module() {
  PyRef module(PyModule_Create2(&extended_module_def, PYTHON_API_VERSION));
  if (!module) return nullptr;
  if (create_result_types() == nullptr) return nullptr;
  if (PyModule_AddFunctions(module.get(), extended_functions) < 0) return nullptr;
  return module.release();
}

}  // namespace
}  // namespace bidsift

// Exported beside PyInit_bidsift; found when bidsift_extended.py loads this
// file as the module `_bidsift_extended`. The import system names the
// function after the module, leading underscore and all.
PyMODINIT_FUNC PyInit__bidsift_extended(void) {  // NOLINT(bugprone-reserved-identifier)
  return bidsift::g_extended_module.init(
      bidsift::create_extended_module,
      "bidsift_extended does not support being imported in more than one interpreter");
}

PyMODINIT_FUNC PyInit_bidsift(void) {
  return bidsift::g_module.init(
      bidsift::create_module,
      "bidsift does not support being imported in more than one interpreter");
}
