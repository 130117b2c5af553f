// Word lists derived from the pattern text that uses them, so that a unit
// word or keyword is written once: in the pattern. A fast path that needs
// to know where a pattern can begin reads the list made here from the same
// string literal that builds the pattern.
//
// An alternation is pattern text "a|b|c"; a "|" inside parentheses belongs
// to its alternative. The literal prefix of an alternative is the text every match of it
// begins with:
//
//   literal_prefix("tons?") == "ton"          literal_prefix("m\\b") == "m"
//   literal_prefix("inch(?:es)?\\b") == "inch"  literal_prefix("20ft\\s*fcl") == "20ft"
//
// Every function throws on text it cannot read (an alternative with no
// literal prefix), which in a constant expression stops the build.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_ALTERNATIVES_H_
#define BIDSIFT_TENDERKIT_INTERNAL_ALTERNATIVES_H_

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace tenderkit::internal {

// The number of alternatives of `alternation`.
constexpr std::size_t count_alternatives(std::string_view alternation) {
  std::size_t count = 1;
  int depth = 0;
  for (std::size_t i = 0; i < alternation.size(); ++i) {
    const char c = alternation[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '|' && depth == 0) {
      ++count;
    }
  }
  return count;
}

// The alternatives of `alternation`, in order.
template <std::size_t N>
constexpr std::array<std::string_view, N> split_alternation(std::string_view alternation) {
  if (count_alternatives(alternation) != N) throw std::logic_error("wrong alternative count");
  std::array<std::string_view, N> out{};
  std::size_t k = 0;
  std::size_t begin = 0;
  int depth = 0;
  for (std::size_t i = 0; i <= alternation.size(); ++i) {
    const char c = i < alternation.size() ? alternation[i] : '|';
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '|' && (depth == 0 || i == alternation.size())) {
      out[k++] = alternation.substr(begin, i - begin);
      begin = i + 1;
    }
  }
  return out;
}

// The literal text that every match of `alternative` begins with: its bytes
// up to the first pattern syntax, less a last byte that a quantifier after
// it makes optional.
constexpr std::string_view literal_prefix(std::string_view alternative) {
  std::size_t n = 0;
  while (n < alternative.size()) {
    const char c = alternative[n];
    if (c == '?' || c == '*' || c == '{') {
      --n;  // the byte before is optional
      break;
    }
    if (c == '\\' || c == '(' || c == '[' || c == '.' || c == '+' || c == '|' || c == '^' ||
        c == '$') {
      break;
    }
    ++n;
  }
  if (n == 0) throw std::logic_error("alternative without a literal prefix");
  return alternative.substr(0, n);
}

// `alternative` ends with a word boundary.
constexpr bool ends_with_boundary(std::string_view alternative) {
  return alternative.ends_with("\\b");
}

// The literal prefix of every alternative, with the ASCII digits it begins
// with removed (a scan that skips a number has skipped them too).
template <std::size_t N>
constexpr std::array<std::string_view, N> prefixes_after_digits(std::string_view alternation) {
  std::array<std::string_view, N> out = split_alternation<N>(alternation);
  for (std::string_view& a : out) {
    a = literal_prefix(a);
    while (!a.empty() && a.front() >= '0' && a.front() <= '9') a.remove_prefix(1);
    if (a.empty()) throw std::logic_error("alternative of digits only");
  }
  return out;
}

// The number of alternatives of `alternation` that end with a word boundary.
template <std::size_t All>
constexpr std::size_t count_bounded(std::string_view alternation) {
  std::size_t count = 0;
  for (std::string_view a : split_alternation<All>(alternation)) count += ends_with_boundary(a);
  return count;
}

// The literal prefixes of the alternatives that end with a word boundary.
template <std::size_t All, std::size_t N>
constexpr std::array<std::string_view, N> bounded_prefixes(std::string_view alternation) {
  std::array<std::string_view, N> out{};
  std::size_t k = 0;
  for (std::string_view a : split_alternation<All>(alternation)) {
    if (ends_with_boundary(a)) out[k++] = literal_prefix(a);
  }
  return out;
}

}  // namespace tenderkit::internal

#endif  // BIDSIFT_TENDERKIT_INTERNAL_ALTERNATIVES_H_
