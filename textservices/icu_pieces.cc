#include "textservices/icu_pieces.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <new>
#include <stdexcept>

#include "textservices/unicode.h"

namespace textservices::icu_pieces {

void check(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) {
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
  }
}

namespace {

// The root locale: no language tailoring of case mappings.
constexpr const char* kRoot = "";

// How far back from a piece's limit a cut is looked for.
constexpr std::size_t kCutWindow = std::size_t{64} << 10;

// ICU builds its NFC singleton once behind its own atomics. Keeping the
// pointer in a function-local static fetches it once per process, and the
// static's guard orders ICU's construction before every use in all threads
// (which also lets ThreadSanitizer see that ordering inside the
// uninstrumented library).
const icu::Normalizer2& nfc_instance() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    check(status, "NFC normalizer");
    return n;
  }();
  return *instance;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the code point that ends at `pos` (> 0): at most three
// continuation bytes back.
std::size_t previous_start(std::string_view text, std::size_t pos) {
  std::size_t p = pos - 1;
  for (int k = 0; k < 3 && p > 0 && is_continuation(text[p]); ++k) --p;
  return p;
}

// A capital sigma lowers to its final form or not by what stands around it,
// looking past case-ignorable characters only. So no look-around crosses a
// cut next to a character that is neither cased nor case-ignorable (a blank,
// a digit: the look stops there and finds no letter, on either side), nor
// a cut between two characters that stop the look and are no sigma.
bool stops_look(char32_t c) {
  return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE);
}
bool neutral(char32_t c) {
  return stops_look(c) && !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
}
bool case_cut(char32_t before, char32_t after) {
  return neutral(before) || neutral(after) ||
         (before != U'\u03A3' && after != U'\u03A3' && stops_look(before) && stops_look(after));
}

icu::StringPiece piece_of(std::string_view text) {
  return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

// Calls `each(piece, begin)` for the pieces of `text` in order.
template <class Each>
void for_each_piece(std::string_view text, std::size_t piece, Cut cut, Each&& each) {
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = piece_end(text, begin, piece, cut);
    each(text.substr(begin, end - begin), begin);
    begin = end;
  }
}

}  // namespace

std::size_t piece_end(std::string_view text, std::size_t begin, std::size_t piece, Cut cut) {
  if (text.size() - begin <= piece) return text.size();
  // The last code point start at or before the limit, after `begin`.
  std::size_t limit = begin + piece;
  while (limit > begin + 1 && is_continuation(text[limit])) --limit;
  const auto char_at = [&](std::size_t pos) { return decode_at(text, pos, nullptr); };
  char32_t after = char_at(limit);
  for (std::size_t pos = limit; pos > begin && limit - pos <= kCutWindow;) {
    const std::size_t prev = previous_start(text, pos);
    if (prev < begin) break;
    const char32_t before = char_at(prev);
    if (cut == Cut::CaseMapping ? case_cut(before, after)
                                : nfc_instance().hasBoundaryBefore(static_cast<UChar32>(after))) {
      return pos;
    }
    after = before;
    pos = prev;
  }
  return limit;
}

void lower_into(std::string_view text, std::string* out, std::size_t piece) {
  icu::StringByteSink<std::string> sink(out);
  for_each_piece(text, piece, Cut::CaseMapping, [&](std::string_view part, std::size_t) {
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower(kRoot, 0, piece_of(part), sink, nullptr, status);
    check(status, "lower-case mapping");
  });
}

void lower_with_changes(std::string_view text, std::string* out,
                        const std::function<void(const LengthChange&)>& report, std::size_t piece) {
  const std::size_t lower_start = out->size();
  icu::StringByteSink<std::string> sink(out);
  icu::Edits edits;
  for_each_piece(text, piece, Cut::CaseMapping, [&](std::string_view part, std::size_t begin) {
    const std::size_t lower_begin = out->size() - lower_start;
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower(kRoot, 0, piece_of(part), sink, &edits, status);
    check(status, "lower-case mapping");
    icu::Edits::Iterator it = edits.getFineChangesIterator();
    while (it.next(status)) {
      if (it.oldLength() == it.newLength()) continue;
      report(LengthChange{lower_begin + static_cast<std::size_t>(it.destinationIndex()),
                          static_cast<std::size_t>(it.newLength()),
                          begin + static_cast<std::size_t>(it.sourceIndex()),
                          static_cast<std::size_t>(it.oldLength())});
    }
    check(status, "lower-case edits");
  });
}

std::string upper(std::string_view text, std::size_t piece) {
  std::string out;
  out.reserve(text.size() + 8);
  icu::StringByteSink<std::string> sink(&out);
  for_each_piece(text, piece, Cut::CaseMapping, [&](std::string_view part, std::size_t) {
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToUpper(kRoot, 0, piece_of(part), sink, nullptr, status);
    check(status, "upper-case mapping");
  });
  return out;
}

bool is_nfc(std::string_view text, std::size_t piece) {
  bool yes = true;
  for_each_piece(text, piece, Cut::Normalization, [&](std::string_view part, std::size_t) {
    if (!yes) return;
    UErrorCode status = U_ZERO_ERROR;
    yes = nfc_instance().isNormalizedUTF8(piece_of(part), status);
    check(status, "NFC check");
  });
  return yes;
}

std::string nfc(std::string_view text, std::size_t piece) {
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  for_each_piece(text, piece, Cut::Normalization, [&](std::string_view part, std::size_t) {
    UErrorCode status = U_ZERO_ERROR;
    nfc_instance().normalizeUTF8(0, piece_of(part), sink, nullptr, status);
    check(status, "NFC normalization");
  });
  return out;
}

}  // namespace textservices::icu_pieces
