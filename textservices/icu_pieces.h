// The calls into ICU that read a whole text: case mapping and NFC.
//
// ICU takes a text's length as a 32-bit signed count, so a text of 2 GiB or
// more would reach it wrapped: read in part, or refused. These functions
// hand such a text over in pieces of at most `piece` bytes and join the
// results. Each piece ends where the operation does not look across:
//
//   - case mapping: next to a code point that is neither cased nor
//     case-ignorable (a blank, a digit), or between two that are not
//     case-ignorable and not a capital sigma. Only the sigma's form depends
//     on its neighbours in the root locale, and its look-around passes over
//     case-ignorable characters only, so it stops at such a cut on either
//     side and finds there what it would find in the whole text;
//   - NFC: before a code point that has a normalization boundary before it
//     (no character before it composes or reorders with it or after it).
//
// So the joined result is the whole text's. A text with no such place in
// the last 64 KiB before a piece's limit (2 GiB of capital sigmas, or of
// combining marks) is cut at a code point there instead, and may then
// differ from the whole text's result at that one place; no text raises.
// `piece` is a parameter so that tests can use small pieces; callers take
// the default. Errors from ICU throw (std::bad_alloc for memory).
#ifndef BIDSIFT_TEXTSERVICES_ICU_PIECES_H_
#define BIDSIFT_TEXTSERVICES_ICU_PIECES_H_

#include <unicode/utypes.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace textservices::icu_pieces {

// Throws for a failed ICU call: std::bad_alloc when it ran out of memory,
// else std::runtime_error naming `what` and the error.
void check(UErrorCode status, const char* what);

// The most bytes that ICU is given at once.
inline constexpr std::size_t kMaxPiece = INT32_MAX;

// Where an operation may cut a text (see above).
enum class Cut { CaseMapping, Normalization };

// The end of the piece of `text` that begins at `begin`: `text.size()` when
// the rest fits in `piece` bytes, else an offset after `begin` and at most
// `begin + piece` (`piece` is at least 4, the longest code point).
std::size_t piece_end(std::string_view text, std::size_t begin, std::size_t piece, Cut cut);

// A character whose lower case has another encoded length, as
// `lower_with_changes` reports it: where its forms begin in the lower case
// and in the text, and their lengths.
struct LengthChange {
  std::size_t lower_begin, lower_length, source_begin, source_length;
};

// Appends the full lower-case mapping (root locale) of `text` to `*out`.
void lower_into(std::string_view text, std::string* out, std::size_t piece = kMaxPiece);
// The same, and reports each character whose lower case has another length,
// in text order, from ICU's own list of edits.
void lower_with_changes(std::string_view text, std::string* out,
                        const std::function<void(const LengthChange&)>& report,
                        std::size_t piece = kMaxPiece);
// The full upper-case mapping (root locale).
std::string upper(std::string_view text, std::size_t piece = kMaxPiece);
// Whether `text` (valid UTF-8) is in NFC, and its NFC form.
bool is_nfc(std::string_view text, std::size_t piece = kMaxPiece);
std::string nfc(std::string_view text, std::size_t piece = kMaxPiece);

}  // namespace textservices::icu_pieces

#endif  // BIDSIFT_TEXTSERVICES_ICU_PIECES_H_
