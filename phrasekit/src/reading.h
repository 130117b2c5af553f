// Which reading of buyer text a parse applies, passed into the pipelines as
// a small value:
//
//   - the specified reading (`Reading::Specified`) is the exact, stable one
//     that `bidsift.parse` gives; callers and stored results rely on it byte
//     for byte;
//   - the extended reading (`Reading::Extended`) is the same pipeline with
//     the vocabulary entries and rules marked as extended switched on: more
//     unit words, document-level values, tables.
//
// Every extended entry or rule is written once, where its table or rule
// stands, and marked with `Reading::Extended`; the specified reading is the
// same code with those entries off:
//
//   {"chai", Unit::Bottles, Reading::Extended},   // a unit word, extended only
//   if (options.extended()) { ... }                // a rule, extended only
//
//   is_on(Reading::Specified, Reading::Extended) == false
//   is_on(Reading::Extended, Reading::Specified) == true
#ifndef BIDSIFT_PHRASEKIT_READING_H_
#define BIDSIFT_PHRASEKIT_READING_H_

#include <cstdint>

namespace phrasekit {

enum class Reading : uint8_t { Specified, Extended };

// Whether an entry or rule marked `marked` applies in `reading`: entries of
// the specified reading apply in both, extended ones in the extended reading
// only.
constexpr bool is_on(Reading reading, Reading marked) {
  return marked == Reading::Specified || reading == Reading::Extended;
}

// The options of one parse. A plain value: copy it freely.
struct ParseOptions {
  Reading reading = Reading::Specified;

  constexpr bool extended() const { return reading == Reading::Extended; }
  bool operator==(const ParseOptions&) const = default;
};

inline constexpr ParseOptions kSpecifiedReading{Reading::Specified};
inline constexpr ParseOptions kExtendedReading{Reading::Extended};

}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_READING_H_
