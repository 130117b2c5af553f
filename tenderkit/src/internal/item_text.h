// The working text of the item normalizer together with its lower-cased
// copy. The steps from the quantity on search the lower-cased copy and cut
// from the text; this type owns both, every change to the text goes through
// it, and `lower()` is always the full lower case of the current text (made
// again lazily, on the next read, when a change leaves it out of date).
//
// Lower-casing keeps the encoded length of ASCII and of every precomposed
// Vietnamese letter, but not of a few other characters (U+0130 İ becomes
// "i" and a combining dot; the Kelvin sign becomes "k"; the Ohm sign
// becomes "ω"; U+1E9E ẞ becomes "ß"). So a span of the lower-cased copy maps to the
// text outward: its start to the start of the source character, its end to
// the end of one. A cut never splits a character and never reaches past the
// end of the text.
//
//   ItemText t("Cap, 5 PCS");
//   t.lower() == "cap, 5 pcs";  t.cut(3, 10);  t.text() == "Cap";  t.lower() == "cap"
//   ItemText k("2 \u212AW");  // Kelvin sign: the lower case "2 kw" is 2 bytes shorter
//   k.same_offsets() == false;  k.cut(2, 4);  k.text() == "2 "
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
  explicit ItemText(std::string text);
  // The same, with the lower-cased copy made in `lower_storage`, whose
  // buffer it reuses.
  ItemText(std::string text, std::string lower_storage);

  const std::string& text() const { return text_; }
  // The full lower case of text().
  const std::string& lower() {
    refresh();
    return mapped_ ? mapped_->text() : lower_;
  }
  // Whether every character of the text has a lower case of its own length,
  // so that offsets in the text and its lower-cased copy coincide.
  bool same_offsets() {
    refresh();
    return !mapped_;
  }

  // The offset in the text where a span of the lower-cased copy that begins
  // (ends) at `pos` begins (ends), whole characters.
  std::size_t source_begin(std::size_t pos) {
    refresh();
    return mapped_ ? mapped_->source_begin(pos) : pos;
  }
  std::size_t source_end(std::size_t pos) {
    refresh();
    return mapped_ ? mapped_->source_end(pos) : pos;
  }
  // The offset in the lower-cased copy where the character of the text that
  // starts at source_begin(pos) begins: `pos`, or the start of the lower
  // case of that character.
  std::size_t lower_start(std::size_t pos);

  // Cuts the span [begin, end) of the lower-cased copy, mapped to the text.
  void cut(std::size_t begin, std::size_t end);
  // Cuts [from, to) of the text, whole characters.
  void erase_source(std::size_t from, std::size_t to);
  // Replaces [from, to) of the text, whole characters, by `with`.
  void replace_source(std::size_t from, std::size_t to, std::string_view with);
  // Removes the given spans of the text, whole characters, in text order and
  // not overlapping; one pass.
  void remove_source_spans(const std::vector<textservices::Span>& spans);

  // The lower-cased copy with every character whose lower case has another
  // length replaced by as many "_" as its bytes in the text: offsets are the
  // text's own.
  std::string lower_at_text_offsets();
  // Hands the text and its lower-cased copy over, leaving this object
  // empty. Only while same_offsets().
  void take_text_and_lower(std::string* text, std::string* lower);
  // Hands the text over, leaving this object empty.
  std::string take_text();
  // Hands the lower-cased copy's buffer over for reuse, its content
  // unspecified; only after the text has been handed over.
  std::string take_lower_storage();

 private:
  // Makes the lower-cased copy (and the offset map, if needed) from the
  // text when it is out of date.
  void refresh() {
    if (stale_) rebuild();
  }
  void rebuild();

  std::string text_;
  std::string lower_;                                // the lower-cased copy while offsets coincide
  std::optional<textservices::LowerMapped> mapped_;  // the copy and its offsets otherwise
  // The text holds a Greek capital sigma, whose lower case depends on what
  // follows it.
  bool has_capital_sigma_ = false;
  bool stale_ = false;  // the copy and the map must be made again before the next read
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_ITEM_TEXT_H_
