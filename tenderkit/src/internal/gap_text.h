// A text edited by cuts near a moving point. The bytes before the point
// sit at the front of one buffer and those after it at the back, with the
// free gap between them, so that a cut at the point, or a move of the
// point by n bytes, costs O(n) instead of shifting the whole tail. The
// text after the point is contiguous, which is what a pattern needs.
//
//   GapText t("ab123cd");
//   t.erase(2, 3);          // t.str() == "abcd", t.point() == 2
//   t.move_point(1);        // t.after() == "bcd"
#ifndef BIDSIFT_TENDERKIT_INTERNAL_GAP_TEXT_H_
#define BIDSIFT_TENDERKIT_INTERNAL_GAP_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace tenderkit::internal {

class GapText {
 public:
  // Takes the text; the point starts at its beginning.
  explicit GapText(std::string text) : buf_(std::move(text)) {}

  std::size_t size() const { return buf_.size() - (gap_end_ - gap_begin_); }
  std::size_t point() const { return gap_begin_; }
  // The text before the point, and the text from the point to the end.
  std::string_view before() const { return std::string_view(buf_).substr(0, gap_begin_); }
  std::string_view after() const { return std::string_view(buf_).substr(gap_end_); }

  // Moves the point to offset `pos` (at most size()).
  void move_point(std::size_t pos) {
    if (pos < gap_begin_) {
      const std::size_t n = gap_begin_ - pos;
      std::memmove(buf_.data() + gap_end_ - n, buf_.data() + pos, n);
      gap_begin_ = pos;
      gap_end_ -= n;
    } else if (pos > gap_begin_) {
      const std::size_t n = pos - gap_begin_;
      std::memmove(buf_.data() + gap_begin_, buf_.data() + gap_end_, n);
      gap_begin_ = pos;
      gap_end_ += n;
    }
  }

  // Removes `n` bytes at offset `pos`; the point is then at `pos`.
  void erase(std::size_t pos, std::size_t n) {
    move_point(pos);
    gap_end_ += n;
  }

  // The text, taking the buffer over without a copy.
  std::string take() && {
    move_point(size());
    buf_.resize(gap_begin_);
    return std::move(buf_);
  }

  std::string str() const {
    std::string out;
    out.reserve(size());
    out.append(before()).append(after());
    return out;
  }

 private:
  std::string buf_;
  std::size_t gap_begin_ = 0;
  std::size_t gap_end_ = 0;
};

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_GAP_TEXT_H_
