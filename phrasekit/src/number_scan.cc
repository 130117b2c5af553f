#include "phrasekit/src/number_scan.h"

#include <cstdint>

#include "textservices/digits.h"
#include "textservices/numbers.h"
#include "textservices/regex.h"
#include "textservices/unicode.h"

namespace phrasekit {
namespace {

// A number as buyers write it, anchored at the current position.
constinit const textservices::LazyRegex QTY_RE{"^(" BIDSIFT_NUMBER_PATTERN ")"};

// The pattern's alternatives, tried in its order. A digit is any character
// that the pattern's \d reads (textservices/digits.h), so the reading is the
// pattern's for every text; ASCII digits are told by their byte.
class NumberReader {
 public:
  NumberReader(std::string_view text, NumberMemo* memo) : text_(text), memo_(memo) {}

  std::optional<std::size_t> length() {
    const std::size_t run = digits(0);
    if (run == 0) return std::nullopt;
    // Every alternative goes on past the digits only with a separator:
    // without one, what follows below would find no groups and end here.
    const int after = at(run);
    if (after != ',' && after != '.') return run;
    const Groups commas = groups(run, ',');
    const Groups dots = groups(run, '.');
    // \d+(?:,\d{3})+\.\d+ and \d+(?:\.\d{3})+,\d+: with fewer groups the
    // next byte is the group separator, not the decimal one, so only the
    // longest run of groups can be followed by the decimal part.
    if (commas.count >= 1 && at(commas.end) == '.' && digit(commas.end + 1)) {
      return digits(commas.end + 1);
    }
    if (dots.count >= 1 && at(dots.end) == ',' && digit(dots.end + 1)) {
      return digits(dots.end + 1);
    }
    // \d+(?:,\d{3}){2,}(?![.,]?\d) and the same with dots: with fewer groups
    // a separator and a digit follow, which the look-ahead refuses.
    if (commas.count >= 2 && !digit_follows(commas.end)) return commas.end;
    if (dots.count >= 2 && !digit_follows(dots.end)) return dots.end;
    // \d+(?:[.,]\d+)?
    const int c = at(run);
    if ((c == '.' || c == ',') && digit(run + 1)) return digits(run + 1);
    return run;
  }

 private:
  struct Groups {
    // How many groups: exact up to two, which is all the alternatives tell
    // apart; a run the memo knows may count as two when it has more.
    std::size_t count;
    std::size_t end;
  };

  // The byte at `i`, or -1 past the end.
  int at(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : -1;
  }
  // The byte length of the digit at `i`, or 0.
  std::size_t digit(std::size_t i) const { return textservices::pattern_digit_length(text_, i); }
  // The end of the run of digits from `i`.
  std::size_t digits(std::size_t i) const {
    while (const std::size_t length = digit(i)) i += length;
    return i;
  }
  // The end of `sep` and three digits at `i`, or npos.
  std::size_t group_end(std::size_t i, char sep) const {
    if (at(i) != sep) return std::string_view::npos;
    std::size_t k = i + 1;
    for (int d = 0; d < 3; ++d) {
      const std::size_t length = digit(k);
      if (length == 0) return std::string_view::npos;
      k += length;
    }
    return k;
  }
  // As many `sep` + three digits as follow `i`, greedily. Inside a run the
  // memo knows, once two groups are counted from one of its group
  // boundaries, the groups up to the run's end are taken as a whole: the
  // run was walked greedily to its end, and a separator inside it begins a
  // group (no digit's bytes hold "," or "."). The loop then makes the same
  // last test as a walk of the whole run would.
  Groups groups(std::size_t i, char sep) {
    Groups g{0, i};
    const char* here = text_.data() + i;
    NumberMemo::Run* run = memo_ != nullptr ? &memo_->run(sep) : nullptr;
    const bool inside =
        run != nullptr && run->from != nullptr && here >= run->from && here <= run->end;
    for (std::size_t e = group_end(g.end, sep); e != std::string_view::npos;
         e = group_end(g.end, sep)) {
      g.end = e;
      ++g.count;
      if (inside && g.count == 2 && text_.data() + g.end < run->end) {
        g.end = static_cast<std::size_t>(run->end - text_.data());
      }
    }
    if (run != nullptr && g.count > 0 && !inside) {
      *run = NumberMemo::Run{here, text_.data() + g.end};
    }
    return g;
  }
  // [.,]?\d at `i`.
  bool digit_follows(std::size_t i) const {
    const int c = at(i);
    return digit(i) != 0 || ((c == '.' || c == ',') && digit(i + 1) != 0);
  }

  std::string_view text_;
  NumberMemo* memo_;
};

}  // namespace

std::optional<std::size_t> number_length_by_pattern(std::string_view rest) {
  std::optional<textservices::Match> m = QTY_RE->find(rest);
  if (!m) return std::nullopt;
  return m->whole().end;
}

std::optional<std::size_t> read_number_length(std::string_view rest, NumberMemo* memo) {
  return NumberReader(rest, memo).length();
}

std::optional<double> read_number_value(std::string_view run, textservices::DotGroups dots) {
  std::size_t commas = 0, points = 0, last_sep = 0, digits = 0;
  std::uint64_t m = 0;  // all digits, separators dropped
  for (std::size_t i = 0; i < run.size(); ++i) {
    const char c = run[i];
    if (c >= '0' && c <= '9') {
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
    } else if (c == ',' || c == '.') {
      (c == ',' ? commas : points) += 1;
      last_sep = i;
    } else {
      return textservices::read_number(run, dots);
    }
  }
  // Up to 15 digits make an integer below 2^53 and 10^15 is a double too,
  // so m / 10^k is one correctly rounded division: the double nearest to
  // the decimal, which is what reading its text gives.
  if (digits == 0 || digits > 15) return textservices::read_number(run, dots);
  if (commas + points == 0) return static_cast<double>(m);
  // Which separator is the decimal point, by read_number's rules: with both
  // kinds the last one; a lone "," before one or two final digits; a lone
  // "." unless dots group thousands and three digits follow it. Only
  // digits follow the last separator.
  const std::size_t tail = run.size() - last_sep - 1;
  bool decimal = false;
  if (commas > 0 && points > 0) {
    decimal = true;
  } else if (commas + points == 1) {
    decimal = commas == 1 ? tail == 1 || tail == 2
                          : !(dots == textservices::DotGroups::Thousands && tail == 3);
  }
  if (!decimal) return static_cast<double>(m);
  // A point with no digit on one side does not read.
  if (tail == 0 || tail == digits) return std::nullopt;
  constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  return static_cast<double>(m) / kPowers[tail];
}

}  // namespace phrasekit
