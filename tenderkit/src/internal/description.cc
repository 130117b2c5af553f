#include "tenderkit/src/internal/description.h"

#include <cmath>
#include <utility>

#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

// Whether the comma at `i` groups thousands inside a number: a digit before
// it, exactly three digits after it («1,000,000 pairs», «5,000 bottles»).
bool groups_thousands(std::string_view w, std::size_t i) {
  const auto digit = [&](std::size_t k) { return k < w.size() && w[k] >= '0' && w[k] <= '9'; };
  return i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4);
}

// A whole quantity as an integer, any other with two decimals (ties to
// even).
std::string render_quantity(double q) {
  if (q - std::trunc(q) == 0) return textservices::format_count(q);
  return textservices::format_fixed(q, 2);
}

// Appends to `out` the comma-separated pieces of `w`, trimmed, the empty
// ones dropped, joined by single spaces; then drops trailing colons and
// white space of what it appended. A comma that groups thousands stays in
// its number, which the query pipeline then reads whole.
void append_description(std::string_view w, std::string* out) {
  const std::size_t start = out->size();
  std::size_t begin = 0;
  for (std::size_t from = 0;;) {
    const std::size_t comma = find_byte(w, ',', from);
    if (comma != std::string_view::npos && groups_thousands(w, comma)) {
      from = comma + 1;
      continue;
    }
    const std::size_t end = comma == std::string_view::npos ? w.size() : comma;
    // White space stops at the comma, so the piece's first character other
    // than white space lies within it, if it has one.
    const std::size_t left = skip_spaces(w, begin);
    if (left < end) {
      if (out->size() > start) out->push_back(' ');
      out->append(w.substr(left, back_over_spaces(w, end, left) - left));
    }
    if (comma == std::string_view::npos) break;
    begin = from = comma + 1;
  }
  // The first piece begins with no white space, so only the end is trimmed.
  std::size_t e = out->size();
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

std::string describe(std::string_view w) {
  std::string out;
  out.reserve(w.size());
  append_description(w, &out);
  return out;
}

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
  text.reserve((qty ? 24 + (uom ? uom->size() + 1 : 0) : 0) + rest.size());
  append_quantity(qty, uom, &text);
  append_description(rest, &text);
  return text;
}

}  // namespace tenderkit::internal
