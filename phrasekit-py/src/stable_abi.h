// The few things the modules need that CPython's stable ABI (the limited
// API of 3.10, which the modules are built against so that one build serves
// every later CPython) has no call for, written with the calls it has. Type
// objects are opaque there: a type's name and its slots are read through
// the type's attributes and PyType_GetSlot.
#ifndef BIDSIFT_PY_STABLE_ABI_H_
#define BIDSIFT_PY_STABLE_ABI_H_

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "phrasekit-py/src/py_ref.h"

namespace bidsift {

// The name of `type` as CPython's own messages give it (its tp_name): the
// class name, after its module for a type defined in C outside builtins
// («bytes», «int», «decimal.Decimal», a Python class «Text»). A new
// reference, or null with an error set.
inline PyObject* type_name(PyTypeObject* type) {
  PyObject* t = reinterpret_cast<PyObject*>(type);
  PyRef name(PyObject_GetAttrString(t, "__name__"));
  if (!name || (PyType_GetFlags(type) & Py_TPFLAGS_HEAPTYPE) != 0) return name.release();
  PyRef module(PyObject_GetAttrString(t, "__module__"));
  if (!module) return nullptr;
  if (!PyUnicode_Check(module.get()) ||
      PyUnicode_CompareWithASCIIString(module.get(), "builtins") == 0) {
    return name.release();
  }
  return PyUnicode_FromFormat("%U.%U", module.get(), name.get());
}

// Sets a TypeError of `format`, whose one "%U" is replaced with the name of
// `value`'s type; returns null.
inline PyObject* type_error_naming(const char* format, PyObject* value) {
  PyRef name(type_name(Py_TYPE(value)));
  if (name) PyErr_Format(PyExc_TypeError, format, name.get());
  return nullptr;
}

// Frees an instance of a heap type whose record has been destroyed, and
// drops the reference that each instance of a heap type holds on its type.
inline void free_instance(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DECREF(type);
}

}  // namespace bidsift

#endif  // BIDSIFT_PY_STABLE_ABI_H_
