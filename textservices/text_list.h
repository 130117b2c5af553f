// A list of texts kept in one buffer: the texts' bytes one after another,
// and where each one ends. A text costs its bytes and eight more, where a
// vector of strings costs at least 32 per text; so a list of millions of
// short texts (the dimensions of one long line item) stays near the size of
// the text it came from.
//
//   TextList dims = {"5mm", "2 kg"};
//   dims.push_back("3 m");
//   dims.size() == 3;  dims[1] == "2 kg";  for (std::string_view d : dims) ...
//
// The views it hands out are valid until the list is next changed. Two
// lists are equal when they hold the same texts in the same order.
#ifndef BIDSIFT_TEXTSERVICES_TEXT_LIST_H_
#define BIDSIFT_TEXTSERVICES_TEXT_LIST_H_

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace textservices {

class TextList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const TextList* list, std::size_t i) : list_(list), i_(i) {}
    std::string_view operator*() const { return (*list_)[i_]; }
    std::string_view operator[](difference_type n) const { return (*list_)[i_ + n]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++i_;
      return old;
    }
    const_iterator& operator--() {
      --i_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator old = *this;
      --i_;
      return old;
    }
    const_iterator& operator+=(difference_type n) {
      i_ += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      i_ -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.i_ == b.i_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.i_ <=> b.i_;
    }

   private:
    const TextList* list_ = nullptr;
    std::size_t i_ = 0;
  };
  using value_type = std::string_view;
  using iterator = const_iterator;
  using size_type = std::size_t;

  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) push_back(t);
  }

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_.data() + begin, ends_[i] - begin);
  }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  void push_back(std::string_view text) {
    bytes_.append(text);
    ends_.push_back(bytes_.size());
  }
  // Room for `texts` more texts of `bytes` bytes in all.
  void reserve(std::size_t texts, std::size_t bytes) {
    ends_.reserve(ends_.size() + texts);
    bytes_.reserve(bytes_.size() + bytes);
  }
  // Empties the list; its buffers are kept for the texts that come next.
  void clear() {
    bytes_.clear();
    ends_.clear();
  }
  void swap(TextList& other) noexcept {
    bytes_.swap(other.bytes_);
    ends_.swap(other.ends_);
  }

  friend bool operator==(const TextList& a, const TextList& b) {
    return a.ends_ == b.ends_ && a.bytes_ == b.bytes_;
  }
  // The same texts in the same order as `strings`.
  friend bool operator==(const TextList& a, const std::vector<std::string>& strings) {
    if (a.size() != strings.size()) return false;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (a[i] != strings[i]) return false;
    }
    return true;
  }

 private:
  std::string bytes_;              // the texts, one after another
  std::vector<std::size_t> ends_;  // where each text ends in bytes_
};

}  // namespace textservices

#endif  // BIDSIFT_TEXTSERVICES_TEXT_LIST_H_
