// The three read-only result classes of the module: ParsedItem, TradeTerms
// and ParseResult. A ParseResult owns the compact body of one parse; each
// ParsedItem read from it refers to that body (which never changes) and
// its position; a TradeTerms owns its record. Every attribute read returns
// a fresh Python object. The classes have no constructor, no __dict__, no
// weak references and cannot be subclassed.
#ifndef BIDSIFT_PY_RESULT_TYPES_H_
#define BIDSIFT_PY_RESULT_TYPES_H_

#include <cstdint>
#include <span>

#include "phrasekit-py/src/compact_result.h"
#include "phrasekit-py/src/py_ref.h"
#include "phrasekit-py/src/records.h"

namespace bidsift {

struct ResultTypes {
  PyObject* parsed_item = nullptr;
  PyObject* trade_terms = nullptr;
  PyObject* parse_result = nullptr;
};

// Creates the three heap types once per process. Returns null with a Python
// error set on failure.
const ResultTypes* create_result_types();

// A new ParseResult with an empty result, and in `*lent` the bytes it
// lends for the first records of the result it is to hold (see
// routed_parse); null with an error set.
PyObject* new_parse_result(std::span<uint8_t>* lent);
// The result held by `self`, made by new_parse_result: empty until written
// (see routed_parse_into), and then it may refer to the bytes the object
// lent.
CompactResult& parse_result_body(PyObject* self);

}  // namespace bidsift

#endif  // BIDSIFT_PY_RESULT_TYPES_H_
