// The origin step of the item normalizer: the country of origin. In: the
// working text after the quantity step. Out: `origin` of the item, and the
// text without the phrase that named it. Three rules, the first that finds
// something wins:
//   the «xuất xứ» phrase: in «xuất xứ <place>», a Vietnamese country name
//      standing as a word of the place (up to the end of its line) gives
//      its English name; any other place is kept, capitalised;
//   the Vietnamese country in parentheses: a Vietnamese country name
//      opening a parenthesis, «(key,» or «(key)», rows in table order; the
//      rest of the parenthesis stays;
//   the English country after a comma or parenthesis: an English country
//      name after ", " or "(" that ends a word, only the first occurrence of
//      each form looked at; «(name)» loses its ")".
//
//   "Máy bơm, xuất xứ Đức"             -> "Máy bơm, ", origin "Germany"
//   "Máy bơm (Đức, bảo hành 12 tháng)" -> "Máy bơm (bảo hành 12 tháng)", "Germany"
//   "Steel pipe, South Korea"          -> "Steel pipe", origin "South korea"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_H_
#define BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "tenderkit/src/internal/item_text.h"
#include "tenderkit/src/item_normalizer.h"
#include "textservices/regex.h"

namespace tenderkit::internal {

void take_origin(ItemText* t, NormalizedItem* item);

// The English name of the Vietnamese country name `lower` (lower-case,
// the whole name: «hàn quốc» → "South Korea"), if it is one.
std::optional<std::string_view> vietnamese_country(std::string_view lower);

struct CountryName {
  std::string_view vietnamese;  // lower-case
  std::string_view english;
};

// Vietnamese country names, searched in this order.
// clang-format off
inline constexpr CountryName VI_ORIGINS[] = {
    {"đức", "Germany"},
    {"trung quốc", "China"},
    {"tq", "China"},
    {"hàn quốc", "South Korea"},
    {"nhật bản", "Japan"},
    {"ấn độ", "India"},
    {"việt nam", "Vietnam"},
    {"vn", "Vietnam"},
    {"campuchia", "Cambodia"},
    {"thái lan", "Thailand"},
    {"đài loan", "Taiwan"},
    {"indonesia", "Indonesia"},
    {"malaysia", "Malaysia"},
    {"philippines", "Philippines"},
    {"myanmar", "Myanmar"},
    {"thổ nhĩ kỳ", "Turkey"},
    {"úc", "Australia"},
    {"mỹ", "USA"},
};
// clang-format on

// English country names (lower-case), searched in this order.
// clang-format off
inline constexpr std::string_view EN_ORIGINS[] = {
    "china",
    "vietnam",
    "indonesia",
    "india",
    "malaysia",
    "thailand",
    "south korea",
    "korea",
    "japan",
    "bangladesh",
    "cambodia",
    "philippines",
    "brazil",
    "germany",
    "turkey",
    "spain",
    "peru",
    "australia",
    "sri lanka",
    "myanmar",
    "pakistan",
    "taiwan",
};
// clang-format on

// What stands before an English country name, by form: 0 ", name", 1 "(name".
inline constexpr std::string_view EN_ORIGIN_LEADS[] = {", ", "("};

// Where the Vietnamese country in parentheses, or the English country
// after a comma or parenthesis, is found in lower-cased `lower`: the row of its table, the form (0
// «(key,» or ", name"; 1 «(key)» or "(name"), and the offset of the form.
// Each finds the first occurrence of every form in one pass over the
// parentheses and commas.
struct OriginHit {
  std::size_t entry;
  std::size_t form;
  std::size_t at;
  bool operator==(const OriginHit&) const = default;
};
std::optional<OriginHit> find_vi_paren_origin(std::string_view lower);
std::optional<OriginHit> find_en_origin(std::string_view lower);

// The leftmost «xuất xứ <place>» in lower-cased `lower` (group 1 the
// place): «xuất», white space, «xứ», white space, then the place, up to the
// first of ",;:.()" or an ASCII digit, beginning with none of them nor
// white space.
std::optional<textservices::Match> find_vi_origin(std::string_view lower);

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_ORIGIN_H_
