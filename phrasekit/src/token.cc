/*
 * Maps each unit of measure to its canonical text through a constant table indexed by the
 * enumerator's value, whose order must follow the enum's; the static_assert ties kUnitCount to the
 * last enumerator, Gallons.
 */
#include "phrasekit/src/token.h"

#include <array>

namespace phrasekit {
namespace {

// clang-format off
// Indexed by the enumerator's value.
constexpr std::array<std::string_view, kUnitCount> kUnitTexts = {
    "kg",
    "g",
    "tonne",
    "pcs",
    "sets",
    "dozens",
    "rolls",
    "sheets",
    "đôi",
    "m²",
    "cm",
    "mm",
    "meters",
    "l",
    "ml",
    "cái",
    "bộ",
    "cuộn",
    "tấm",
    "drums",
    "pallets",
    "cartons",
    "box",
    "reels",
    "hundreds",
    "thousands",
    "FCL",
    "pairs",
    "bundles",
    "bales",
    "yards",
    "bottles",
    "bags",
    "tins",
    "cans",
    "packs",
    "reams",
    "coils",
    "m³",
    "packages",
    "quintals",
    "lots",
    "buckets",
    "km",
    "inches",
    "lbs",
    "gallons",
};

// clang-format on
static_assert(static_cast<int>(Unit::Gallons) + 1 == kUnitCount);

}  // namespace

// The views point at string literals, so they stay valid for the life of the program.
std::string_view unit_text(Unit unit) { return kUnitTexts[static_cast<std::size_t>(unit)]; }

}  // namespace phrasekit
