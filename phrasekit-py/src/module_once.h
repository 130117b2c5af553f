// Module initialisation for an extension whose types are process-wide
// globals: the module object is made once and handed out again when the
// same interpreter initialises it again; any other interpreter is refused
// with ImportError, since its objects would mix with the first one's.
#ifndef BIDSIFT_PY_MODULE_ONCE_H_
#define BIDSIFT_PY_MODULE_ONCE_H_

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace bidsift {

// What PyInit returns: a new reference to the module, made by `create` the
// first time, or null with ImportError(`refusal`) set in another
// interpreter. Call with the GIL held, from PyInit only.
class ModuleOnce {
 public:
  PyObject* init(PyObject* (*create)(), const char* refusal) {
    PyInterpreterState* interpreter = PyInterpreterState_Get();
    if (module_ != nullptr) {
      if (interpreter != interpreter_) {
        PyErr_SetString(PyExc_ImportError, refusal);
        return nullptr;
      }
      Py_INCREF(module_);
      return module_;
    }
    PyObject* module = create();
    if (module == nullptr) return nullptr;
    module_ = module;
    Py_INCREF(module_);  // the process-wide reference kept for repeated initialisation
    interpreter_ = interpreter;
    return module;
  }

 private:
  PyObject* module_ = nullptr;
  PyInterpreterState* interpreter_ = nullptr;
};

}  // namespace bidsift

#endif  // BIDSIFT_PY_MODULE_ONCE_H_
