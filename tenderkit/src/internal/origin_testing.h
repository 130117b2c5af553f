// Reference readings of the origin step's searches, for tests: each says
// what its fast search (origin.h) must find, the simplest way. The «xuất
// xứ» phrase is read by its pattern; the country tables are searched row by
// row, each form of a row with a search of its own.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_TESTING_H_
#define BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_TESTING_H_

#include <optional>
#include <string_view>

#include "tenderkit/src/internal/origin.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

// find_vi_origin by the pattern
// «xuất\s+xứ\s+([^\s,;:.()0-9][^,;:.()0-9]*)».
std::optional<textservices::Match> find_vi_origin_by_pattern(std::string_view lower);

// find_vi_paren_origin and find_en_origin, each row's forms searched in
// turn, in table order.
std::optional<OriginHit> find_vi_paren_origin_by_rows(std::string_view lower);
std::optional<OriginHit> find_en_origin_by_rows(std::string_view lower);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_TESTING_H_
