#include "tenderkit/src/internal/description.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "tenderkit/src/internal/byte_class.h"
#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

// Whether the comma at `i` groups thousands inside a number: a digit before
// it, exactly three digits after it («1,000,000 pairs», «5,000 bottles»).
bool groups_thousands(std::string_view text, std::size_t i) {
  const auto digit = [&](std::size_t k) {
    return k < text.size() && text[k] >= '0' && text[k] <= '9';
  };
  return i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4);
}

// A whole quantity as an integer, any other with two decimals (ties to
// even).
std::string render_quantity(double q) {
  if (q - std::trunc(q) == 0) return textservices::format_count(q);
  return textservices::format_fixed(q, 2);
}

// Appends to `out` the comma-separated pieces of `rest`, trimmed, the empty
// ones dropped, joined by single spaces; then drops trailing colons and
// white space of what it appended. A comma that groups thousands stays in
// its number, which the query pipeline then reads whole. One pass over `rest`,
// written straight into `out`: the result is never longer than `rest`, as
// each space that joins two pieces stands for the comma between them.
void append_description(std::string_view rest, std::string* out) {
  const std::size_t start = out->size();
  const std::size_t n = rest.size();
  out->resize(start + n);
  char* const dst = out->data() + start;
  std::size_t written = 0;
  std::size_t begin = 0;
  ByteScan<OneByte> commas(rest, 0, OneByte{','});
  for (;;) {
    std::size_t k = commas.next();
    if (k == npos) k = n;
    if (k < n && groups_thousands(rest, k)) continue;
    // The piece [begin, k), trimmed: white space stops at the comma, so the
    // first character other than white space lies within the piece, if it
    // has one.
    std::size_t left = begin;
    while (left < k && textservices::is_ascii_space(static_cast<unsigned char>(rest[left]))) ++left;
    if (left < k && static_cast<unsigned char>(rest[left]) >= 0x80)
      left = skip_white_space(rest, left);
    if (left < k) {
      std::size_t right = k;
      while (textservices::is_ascii_space(static_cast<unsigned char>(rest[right - 1]))) --right;
      if (static_cast<unsigned char>(rest[right - 1]) >= 0x80)
        right = back_over_spaces(rest, right, left);
      if (written > 0) dst[written++] = ' ';
      std::memcpy(dst + written, rest.data() + left, right - left);
      written += right - left;
    }
    if (k >= n) break;
    begin = k + 1;
  }
  // The first piece begins with no white space, so only the end is trimmed.
  std::size_t e = start + written;
  while (e > start && (*out)[e - 1] == ':') --e;
  out->resize(back_over_spaces(*out, e, start));
}

// The rendered quantity, a space, the unit and a space when there is one.
void append_quantity(std::optional<double> qty, const std::optional<std::string>& uom,
                     std::string* out) {
  if (!qty) return;
  out->append(render_quantity(*qty)).push_back(' ');
  if (uom) out->append(*uom).push_back(' ');
}

}  // namespace

std::string compose(std::optional<double> qty, const std::optional<std::string>& uom,
                    std::string description) {
  if (!qty) return description;
  std::string text;
  text.reserve(24 + (uom ? uom->size() + 1 : 0) + description.size());
  append_quantity(qty, uom, &text);
  text.append(description);
  return text;
}

std::string item_text(std::optional<double> qty, const std::optional<std::string>& uom,
                      std::string_view rest) {
  std::string text;
  item_text(qty, uom, rest, &text);
  return text;
}

void item_text(std::optional<double> qty, const std::optional<std::string>& uom,
               std::string_view rest, std::string* out) {
  out->clear();
  out->reserve((qty ? 24 + (uom ? uom->size() + 1 : 0) : 0) + rest.size());
  append_quantity(qty, uom, out);
  append_description(rest, out);
}

}  // namespace tenderkit::internal
