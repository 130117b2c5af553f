// The working text of the item normalizer, W, together with its lower-cased
// copy L. The steps from the quantity on search L and cut from W; this type
// owns both, every change to W goes through it, and `l()` is always the
// full lower case of the current W (made again lazily, on the next read,
// when a change leaves it out of date).
//
// Lower-casing keeps the encoded length of ASCII and of every precomposed
// Vietnamese letter, but not of a few other characters (U+0130 İ becomes
// "i" and a combining dot; the Kelvin sign becomes "k"; the Ohm sign
// becomes "ω"; U+1E9E ẞ becomes "ß"). So a span of L maps to W outward: its
// start to the start of the source character, its end to the end of one. A
// cut never splits a character and never reaches past the end of W.
//
//   ItemText t("Cap, 5 PCS");
//   t.l() == "cap, 5 pcs";  t.cut(3, 10);  t.w() == "Cap";  t.l() == "cap"
//   ItemText k("2 \u212AW");       // Kelvin sign: L is "2 kw", 2 bytes shorter
//   k.same_offsets() == false;  k.cut(2, 4);  k.w() == "2 "
#ifndef BIDSIFT_TENDERKIT_INTERNAL_ITEM_TEXT_H_
#define BIDSIFT_TENDERKIT_INTERNAL_ITEM_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace tenderkit::internal {

class ItemText {
 public:
  explicit ItemText(std::string w);
  // The same, with L made in `l_storage`, whose buffer it reuses.
  ItemText(std::string w, std::string l_storage);

  const std::string& w() const { return w_; }
  // The full lower case of w().
  const std::string& l() {
    refresh();
    return mapped_ ? mapped_->text() : l_;
  }
  // Whether every character of W has a lower case of its own length, so
  // that offsets in L and W coincide.
  bool same_offsets() {
    refresh();
    return !mapped_;
  }

  // The offset in W where a span of L that begins (ends) at `pos` begins
  // (ends), whole characters.
  std::size_t source_begin(std::size_t pos) {
    refresh();
    return mapped_ ? mapped_->source_begin(pos) : pos;
  }
  std::size_t source_end(std::size_t pos) {
    refresh();
    return mapped_ ? mapped_->source_end(pos) : pos;
  }
  // The offset in L where the character of W that starts at
  // source_begin(pos) begins: `pos`, or the start of the lower case of that
  // character.
  std::size_t lower_start(std::size_t pos);

  // Cuts the span [begin, end) of L, mapped to W.
  void cut(std::size_t begin, std::size_t end);
  // Cuts [from, to) of W, whole characters.
  void erase_source(std::size_t from, std::size_t to);
  // Replaces [from, to) of W, whole characters, by `with`.
  void replace_source(std::size_t from, std::size_t to, std::string_view with);
  // Removes the given spans of W, whole characters, in text order and not
  // overlapping; one pass.
  void remove_source_spans(const std::vector<textservices::Span>& spans);

  // L with every character whose lower case has another length replaced by
  // as many "_" as its bytes in W: offsets are W's own.
  std::string l_with_w_lengths();
  // Hands both texts over, leaving this object empty; L is the full lower
  // case of W. Only while same_offsets().
  void take_both(std::string* w, std::string* l);
  // Hands W over, leaving this object empty.
  std::string take_w();
  // Hands L's buffer over for reuse, its content unspecified; only after
  // W has been handed over.
  std::string take_l_storage();

 private:
  // Makes L (and the offset map, if needed) from W when it is out of date.
  void refresh() {
    if (stale_) rebuild();
  }
  void rebuild();

  std::string w_;
  std::string l_;                                    // L while offsets coincide
  std::optional<textservices::LowerMapped> mapped_;  // L and its offsets otherwise
  bool sigma_ = false;  // W holds a Greek capital sigma, whose lower case depends on what follows
  bool stale_ = false;  // L and the map must be made again before the next read
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_ITEM_TEXT_H_
