// Reference readings of the origin step's searches, for tests: each says
// what its fast search (origin.h) must find, the simplest way. The «xuất
// xứ» phrase is read by its pattern; the country tables are searched row by
// row, each form of a row with a search of its own.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_TESTING_H_

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "tenderkit/src/internal/origin.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {

namespace origin_reference {

inline constinit textservices::LazyRegex RE_VI_ORIGIN{
    R"(xuất\s+xứ\s+([^\s,;:.()0-9][^,;:.()0-9]*))"};

// Whether a letter or digit (Unicode Alphabetic or Numeric) stands at `pos`.
inline bool letter_or_digit_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const char32_t c = textservices::decode_at(text, pos, nullptr);
  return textservices::is_alphabetic(c) || textservices::is_numeric(c);
}

}  // namespace origin_reference

// find_vi_origin by its pattern.
inline std::optional<textservices::Match> find_vi_origin_by_pattern(std::string_view lower) {
  return origin_reference::RE_VI_ORIGIN->find(lower);
}

// find_vi_paren_origin, each row's forms searched in turn, in table order.
inline std::optional<OriginHit> find_vi_paren_origin_by_rows(std::string_view lower) {
  for (std::size_t r = 0; r < std::size(VI_ORIGINS); ++r) {
    for (std::size_t form = 0; form < 2; ++form) {
      const std::string needle =
          "(" + std::string(VI_ORIGINS[r].vietnamese) + (form == 0 ? "," : ")");
      if (const std::size_t p = lower.find(needle); p != std::string_view::npos) {
        return OriginHit{r, form, p};
      }
    }
  }
  return std::nullopt;
}

// find_en_origin, each row's forms searched in turn, in table order.
inline std::optional<OriginHit> find_en_origin_by_rows(std::string_view lower) {
  for (std::size_t c = 0; c < std::size(EN_ORIGINS); ++c) {
    for (std::size_t form = 0; form < 2; ++form) {
      const std::string needle = std::string(EN_ORIGIN_LEADS[form]) + std::string(EN_ORIGINS[c]);
      const std::size_t p = lower.find(needle);
      if (p != std::string_view::npos &&
          !origin_reference::letter_or_digit_at(lower, p + needle.size())) {
        return OriginHit{c, form, p};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_TESTING_H_
