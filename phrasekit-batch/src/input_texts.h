// Reads the `texts` argument of parse_many into row inputs, holding the
// Python objects and Arrow buffers the inputs point into. Accepts an Arrow
// array (anything with __arrow_c_array__) or a stream of arrays
// (__arrow_c_stream__: a chunked array, a Polars or pandas column), read
// straight from the Arrow buffers without making Python strings: string,
// large-string and string-view arrays, dictionary-encoded ones (categorical
// columns), and arrays of other values (binary, numbers), each of which
// gives an error input. Any other iterable of str or None is read value by
// value, and so is a column of Python objects (pandas or NumPy dtype
// object). In any pandas or NumPy column, NaN, pd.NA and pd.NaT are missing
// values too. An iterable
// whose Arrow export fails is read value by value instead.
//
// A None or Arrow null gives a null input; a value that is not a str, or a
// str that cannot be encoded as UTF-8 (lone surrogates), gives an error
// input naming what it was ("expected str or None, not bytes"); no value is
// ever converted to a text. An Arrow struct (a table) raises TypeError.
// Requires the interpreter lock.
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
  // Each reads `texts` in one form into `rows`. The Arrow readers return 1
  // when read, -1 with a Python error set, and 0 when the texts have no
  // Arrow form (read_array and read_stream leave the export's error set;
  // read_arrow clears it, and the texts are to be read value by value).
  int read_arrow(PyObject* texts);
  int read_array(PyObject* texts);
  int read_stream(PyObject* texts);
  bool read_values(PyObject* texts, bool nan_is_missing);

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
