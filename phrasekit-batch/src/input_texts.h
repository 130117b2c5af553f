// Reads the `texts` argument of parse_many into row inputs, holding the
// Python objects and Arrow buffers the inputs point into. Accepts an Arrow
// string, large-string or string-view array (anything with __arrow_c_array__)
// or a stream of such arrays (__arrow_c_stream__: a chunked array, a Polars
// or pandas column), read straight from the Arrow buffers without making
// Python strings, or any other iterable of str or None. An
// iterable whose Arrow export fails (a pandas column of mixed objects) is
// read as an iterable instead.
//
// A None or Arrow null gives a null input; a value that is not a str, or a
// str that cannot be encoded as UTF-8 (lone surrogates), gives an error
// input naming the problem. Requires the interpreter lock.
#ifndef BIDSIFT_BATCH_INPUT_TEXTS_H_
#define BIDSIFT_BATCH_INPUT_TEXTS_H_

#include <memory>
#include <vector>

#include "phrasekit-batch/src/arrow_c.h"
#include "phrasekit-batch/src/batch_parse.h"
#include "phrasekit-py/src/py_ref.h"

namespace bidsift {

// The row inputs and what keeps their bytes alive and unchanged. Releasing
// it (with the interpreter lock held) lets go of the objects and the
// imported Arrow arrays.
class InputTexts {
 public:
  InputTexts() = default;
  InputTexts(const InputTexts&) = delete;
  InputTexts& operator=(const InputTexts&) = delete;
  ~InputTexts();

  std::vector<RowInput> rows;

 private:
  friend bool read_texts(PyObject* texts, InputTexts& out);
  PyRef values_;                    // a tuple of the iterable's values
  std::vector<PyRef> capsules_;     // the imported Arrow capsules
  std::vector<ArrowArray> arrays_;  // arrays pulled from a stream (owned)
};

// Fills `out` from `texts`. Returns false with a Python error set when the
// argument as a whole is unusable (a str or bytes, not iterable, an Arrow
// array of another type, a failing iterator).
bool read_texts(PyObject* texts, InputTexts& out);

}  // namespace bidsift

#endif  // BIDSIFT_BATCH_INPUT_TEXTS_H_
