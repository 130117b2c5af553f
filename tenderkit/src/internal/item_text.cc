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

ItemText::ItemText(std::string w) : w_(std::move(w)) { rebuild(); }

ItemText::ItemText(std::string w, std::string l_storage)
    : w_(std::move(w)), l_(std::move(l_storage)) {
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

// While offsets coincide, L is cut at W's offsets and stays exact, but for
// a Greek capital sigma: it lower-cases to final "ς" or to "σ" as a letter
// follows or not, and a cut may change that. Otherwise L is made again.
void ItemText::erase_source(std::size_t from, std::size_t to) {
  w_.erase(from, to - from);
  if (mapped_ || stale_) {
    stale_ = true;
  } else {
    l_.erase(from, to - from);
    stale_ = sigma_;
  }
}

void ItemText::replace_source(std::size_t from, std::size_t to, std::string_view with) {
  w_.replace(from, to - from, with);
  stale_ = true;
}

void ItemText::remove_source_spans(const std::vector<textservices::Span>& spans) {
  w_ = without_spans(w_, spans);
  if (mapped_ || stale_) {
    stale_ = true;
  } else {
    l_ = without_spans(l_, spans);
    stale_ = sigma_;
  }
}

std::string ItemText::l_with_w_lengths() {
  refresh();
  return mapped_ ? mapped_->with_source_lengths('_') : l_;
}

void ItemText::take_both(std::string* w, std::string* l) {
  refresh();
  *w = std::move(w_);
  *l = std::move(l_);
}

std::string ItemText::take_w() { return std::move(w_); }

std::string ItemText::take_l_storage() {
  mapped_.reset();
  return std::move(l_);
}

void ItemText::rebuild() {
  stale_ = false;
  mapped_.reset();
  sigma_ = false;
  // ASCII and the Vietnamese letters lower-case to forms of their own
  // length: offsets coincide, no map.
  if (latin_lower(w_, &l_)) return;
  sigma_ = w_.find("\xCE\xA3") != std::string::npos;  // U+03A3
  mapped_.emplace(w_);
  if (mapped_->identity()) {
    l_ = mapped_->text();
    mapped_.reset();
  } else {
    l_.clear();
  }
}

}  // namespace tenderkit::internal
