#include "tenderkit/src/internal/item_text.h"

#include <algorithm>
#include <utility>

#include "tenderkit/src/internal/scan.h"

namespace tenderkit::internal {
namespace {

// `text` without the given spans (in text order, not overlapping).
std::string without_spans(std::string_view text, const std::vector<textservices::Span>& spans) {
  std::string out;
  out.reserve(text.size());
  std::size_t kept = 0;
  for (const textservices::Span& s : spans) {
    out.append(text.substr(kept, s.begin - kept));
    kept = s.end;
  }
  out.append(text.substr(kept));
  return out;
}

}  // namespace

ItemText::ItemText(std::string text) : text_(std::move(text)) { rebuild(); }

ItemText::ItemText(std::string text, std::string lower_storage)
    : text_(std::move(text)), lower_(std::move(lower_storage)) {
  rebuild();
}

std::size_t ItemText::lower_start(std::size_t pos) {
  refresh();
  if (!mapped_) return pos;
  const std::size_t from = mapped_->source_begin(pos);
  while (pos > 0 && mapped_->source_begin(pos - 1) >= from) --pos;
  return pos;
}

void ItemText::cut(std::size_t begin, std::size_t end) {
  const std::size_t from = source_begin(begin);
  erase_source(from, std::max(from, source_end(end)));
}

// While offsets coincide, the lower-cased copy is cut at the text's offsets
// and stays exact, but for a Greek capital sigma: it lower-cases to final
// "ς" or to "σ" as a letter follows or not, and a cut may change that.
// Otherwise the copy is made again.
void ItemText::erase_source(std::size_t from, std::size_t to) {
  text_.erase(from, to - from);
  if (mapped_ || stale_) {
    stale_ = true;
  } else {
    lower_.erase(from, to - from);
    stale_ = has_capital_sigma_;
  }
}

void ItemText::replace_source(std::size_t from, std::size_t to, std::string_view with) {
  text_.replace(from, to - from, with);
  stale_ = true;
}

void ItemText::remove_source_spans(const std::vector<textservices::Span>& spans) {
  text_ = without_spans(text_, spans);
  if (mapped_ || stale_) {
    stale_ = true;
  } else {
    lower_ = without_spans(lower_, spans);
    stale_ = has_capital_sigma_;
  }
}

std::string ItemText::lower_at_text_offsets() {
  refresh();
  return mapped_ ? mapped_->with_source_lengths('_') : lower_;
}

void ItemText::take_text_and_lower(std::string* text, std::string* lower) {
  refresh();
  *text = std::move(text_);
  *lower = std::move(lower_);
}

std::string ItemText::take_text() { return std::move(text_); }

std::string ItemText::take_lower_storage() {
  mapped_.reset();
  return std::move(lower_);
}

void ItemText::rebuild() {
  stale_ = false;
  mapped_.reset();
  has_capital_sigma_ = false;
  // ASCII and the Vietnamese letters lower-case to forms of their own
  // length: offsets coincide, no map.
  if (latin_lower(text_, &lower_)) return;
  has_capital_sigma_ = text_.find("\xCE\xA3") != std::string::npos;  // U+03A3
  mapped_.emplace(text_);
  if (mapped_->identity()) {
    lower_ = mapped_->text();
    mapped_.reset();
  } else {
    lower_.clear();
  }
}

}  // namespace tenderkit::internal
