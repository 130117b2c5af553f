#include "tenderkit/src/item_normalizer.h"

#include <utility>

#include "tenderkit/src/internal/description.h"
#include "tenderkit/src/internal/dimensions.h"
#include "tenderkit/src/internal/item_text.h"
#include "tenderkit/src/internal/labels.h"
#include "tenderkit/src/internal/origin.h"
#include "tenderkit/src/internal/price.h"
#include "tenderkit/src/internal/quantity.h"
#include "textservices/unicode.h"

namespace tenderkit {

std::string capitalize(std::string_view text) {
  if (text.empty()) return std::string();
  // An ASCII letter's full upper case is its ASCII capital; other ASCII
  // characters have none.
  if (static_cast<unsigned char>(text[0]) < 0x80) {
    std::string out(text);
    if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - ('a' - 'A'));
    return out;
  }
  std::size_t n = 0;
  char32_t first = textservices::decode_at(text, 0, &n);
  return textservices::upper_char(first) + std::string(text.substr(n));
}

namespace {

// Lets `buffer` go if it is too large to keep for the next item.
void keep_if_small(std::string& buffer) {
  constexpr std::size_t kKeptBytes = std::size_t{1} << 16;
  if (buffer.capacity() > kKeptBytes) [[unlikely]]
    std::string().swap(buffer);
}

}  // namespace

// The steps in their order, each in a file of its own under internal/. The
// price step reads the text as written; from the quantity on, the steps
// search its lower-cased copy, which internal::ItemText keeps in step.
void normalize(std::string_view item_text, NormalizeBuffers* buffers, NormalizedItem* item,
               phrasekit::ParseOptions options, bool quantity_given) {
  item->qty.reset();
  item->uom.reset();
  item->price.reset();
  item->currency.reset();
  item->origin.reset();
  item->dims.clear();
  item->bare_dollar = false;
  internal::Labelled labelled = internal::strip_labels(item_text, std::move(buffers->text));
  if (options.extended()) {
    internal::take_price_extended(&labelled.text, item);
  } else if (labelled.may_hold_price) {
    internal::take_price(&labelled.text, item, labelled.price_from);
  }
  internal::ItemText t(std::move(labelled.text), std::move(buffers->lower));
  if (!quantity_given) internal::take_quantity(&t, item, options);
  internal::take_origin(&t, item);
  internal::drop_empty_parens(&t);
  internal::take_fraction_dims(&t, item);
  std::string rest = internal::take_dims(&t, item);
  internal::item_text(item->qty, item->uom, rest, &item->text);
  buffers->text = std::move(rest);
  buffers->lower = t.take_lower_storage();
  keep_if_small(buffers->text);
  keep_if_small(buffers->lower);
}

NormalizedItem normalize(std::string_view item_text, phrasekit::ParseOptions options) {
  NormalizedItem item;
  NormalizeBuffers buffers;
  normalize(item_text, &buffers, &item, options);
  return item;
}

}  // namespace tenderkit
