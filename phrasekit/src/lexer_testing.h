// Test helpers of the lexer: the whole token list of a query at once.
//
//   tokenize("800 tins") gives a quantity 800 and the word «tins» (not a unit
//   of the specified reading): see lexer_test.cc
#ifndef BIDSIFT_PHRASEKIT_LEXER_TESTING_H_
#define BIDSIFT_PHRASEKIT_LEXER_TESTING_H_

#include <string_view>

#include "phrasekit/src/lexer.h"
#include "phrasekit/src/ontology.h"

namespace phrasekit {

// The tokens of `query` (valid UTF-8) over the shared ontology of the
// specified reading.
inline Tokens tokenize(std::string_view query) { return Lexer(query, ONTOLOGY.get()).run(); }

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_LEXER_TESTING_H_
