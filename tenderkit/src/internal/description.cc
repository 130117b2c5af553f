#include "tenderkit/src/internal/description.h"

#include <cmath>
#include <utility>

#include "tenderkit/src/internal/scan.h"
#include "textservices/numbers.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {
namespace {

std::string_view remove_trailing(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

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

}  // namespace

// The comma-separated pieces of `w`, trimmed, the empty ones dropped,
// joined by single spaces; then without trailing colons. A comma that groups
// thousands stays in its number, which the query pipeline then reads whole.
std::string describe(std::string_view w) {
  std::string out;
  out.reserve(w.size());
  std::size_t begin = 0;
  for (std::size_t from = 0;;) {
    std::size_t comma = find_byte(w, ',', from);
    if (comma != std::string_view::npos && groups_thousands(w, comma)) {
      from = comma + 1;
      continue;
    }
    std::size_t end = comma == std::string_view::npos ? w.size() : comma;
    std::string_view piece = textservices::trim(w.substr(begin, end - begin));
    if (!piece.empty()) {
      if (!out.empty()) out += ' ';
      out += piece;
    }
    if (comma == std::string_view::npos) break;
    begin = from = comma + 1;
  }
  // The first piece begins with no white space, so only the end is trimmed.
  out.resize(remove_trailing(out, ':').size());
  out.resize(back_over_spaces(out, out.size(), 0));
  return out;
}

std::string compose(std::optional<double> qty, const std::optional<std::string>& uom,
                    std::string description) {
  if (!qty) return description;
  const std::string rendered = render_quantity(*qty);
  std::string text;
  text.reserve(rendered.size() + (uom ? uom->size() + 1 : 0) + 1 + description.size());
  text.append(rendered).append(" ");
  if (uom) text.append(*uom).append(" ");
  text.append(description);
  return text;
}

}  // namespace tenderkit::internal
