#include "textservices/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>

namespace textservices {

// The general readings that read_number falls back to; numbers_testing.h
// declares them for the tests, which compare them with read_number.
std::optional<double> read_decimal(std::string_view digits);
std::optional<double> read_number_by_conversion(std::string_view run, DotGroups dots);

// ASCII digits with at most one "." as the nearest double, through the
// standard conversion; anything else reads as nothing.
std::optional<double> read_decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  bool seen_point = false;
  for (char c : digits) {
    if (c == '.') {
      if (seen_point) return std::nullopt;
      seen_point = true;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (digits.front() == '.' || digits.back() == '.') return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                   std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Too many digits before the point overflow; a tiny fraction underflows.
    std::string_view whole = digits.substr(0, digits.find('.'));
    bool big = whole.find_first_not_of('0') != std::string_view::npos;
    return big ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

namespace {

// The separators of a run: how many of each kind, and where the last one
// stands.
struct Separators {
  std::size_t commas = 0, points = 0, last = std::string_view::npos;
};

// Whether the last separator is the decimal point; see read_number in the
// header. Only the last separator can be one.
bool last_is_decimal(const Separators& seps, std::size_t run_size, DotGroups dots) {
  if (seps.last == std::string_view::npos) return false;
  const std::size_t tail = run_size - seps.last - 1;
  const bool single = seps.commas + seps.points == 1;
  if (seps.commas > 0 && seps.points > 0) return true;
  if (single && seps.commas == 1 && (tail == 1 || tail == 2)) return true;
  return single && seps.points == 1 && !(dots == DotGroups::Thousands && tail == 3);
}

// The one separator of `run` that is a decimal point, or npos.
std::size_t decimal_separator(std::string_view run, DotGroups dots) {
  Separators seps;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] == ',' || run[i] == '.') {
      (run[i] == ',' ? seps.commas : seps.points) += 1;
      seps.last = i;
    }
  }
  return last_is_decimal(seps, run.size(), dots) ? seps.last : std::string_view::npos;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;

}  // namespace

// The digits of `run` with its decimal point alone kept, read by the
// standard conversion.
std::optional<double> read_number_by_conversion(std::string_view run, DotGroups dots) {
  const std::size_t decimal_at = decimal_separator(run, dots);
  std::string digits;
  digits.reserve(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    char c = run[i];
    if (c == ',' || c == '.') {
      if (i == decimal_at) digits.push_back('.');
    } else {
      digits.push_back(c);
    }
  }
  return read_decimal(digits);
}

// Without building the digits: while the digits form an integer that a
// double holds exactly and the decimals are few enough for an exact power
// of ten, one division is the correctly rounded value (both operands are
// exact and the division rounds once). Anything else reads by conversion.
std::optional<double> read_any_number(std::string_view run, DotGroups dots) {
  // One pass: the digits as an integer, and the separators; only the last
  // separator can be the decimal point.
  Separators seps;
  std::uint64_t mantissa = 0;
  std::size_t digits = 0, before_last = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    // A digit is the common byte: one unsigned comparison tells it.
    const unsigned digit = static_cast<unsigned char>(run[i]) - unsigned{'0'};
    if (digit < 10) {
      if (++digits > 19) return read_number_by_conversion(run, dots);
      mantissa = mantissa * 10 + digit;
      continue;
    }
    if (run[i] == ',') {
      ++seps.commas;
    } else if (run[i] == '.') {
      ++seps.points;
    } else {
      return std::nullopt;
    }
    seps.last = i;
    before_last = digits;
  }
  const bool point = last_is_decimal(seps, run.size(), dots);
  const std::size_t before_point = point ? before_last : 0;
  // A point needs digits on both sides.
  if (digits == 0 || (point && (before_point == 0 || before_point == digits))) return std::nullopt;
  const std::size_t decimals = point ? digits - before_point : 0;
  if (mantissa > kExactIntegers || decimals >= std::size(kExactPowers)) {
    return read_number_by_conversion(run, dots);
  }
  return static_cast<double>(mantissa) / kExactPowers[decimals];
}

std::string format_fixed(double value, int decimals) {
  // The longest double is about 309 digits before the point.
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return std::string();
  return std::string(buf, ptr);
}

std::string format_count(double value) {
  uint64_t n = 0;
  if (value >= 18446744073709551616.0) {
    n = std::numeric_limits<uint64_t>::max();
  } else if (value > 0) {
    n = static_cast<uint64_t>(value);
  }
  return std::to_string(n);
}

namespace {

// The end of the run of ASCII digits from `pos`, and its value (saturating
// far above any denominator) in `*value`.
std::size_t digit_run_end(std::string_view text, std::size_t pos, unsigned* value) {
  *value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    *value = std::min(*value * 10 + static_cast<unsigned>(text[pos] - '0'), 1000u);
  }
  return pos;
}

// The denominators of inch sizes.
constexpr unsigned kFractionDenominators[] = {2, 4, 8, 16, 32, 64};

// Where the fraction «n/d» that begins at `pos` ends, or 0.
std::size_t bare_fraction_end(std::string_view text, std::size_t pos) {
  unsigned numerator = 0;
  unsigned denominator = 0;
  const std::size_t slash = digit_run_end(text, pos, &numerator);
  if (slash == pos || slash >= text.size() || text[slash] != '/') return 0;
  const std::size_t end = digit_run_end(text, slash + 1, &denominator);
  if (end == slash + 1 || numerator >= denominator) return 0;
  return std::ranges::find(kFractionDenominators, denominator) != std::end(kFractionDenominators)
             ? end
             : 0;
}

}  // namespace

std::size_t fraction_length(std::string_view rest) {
  unsigned whole = 0;
  const std::size_t whole_end = digit_run_end(rest, 0, &whole);
  if (whole_end >= 1 && whole_end <= 2 && whole_end < rest.size() &&
      (rest[whole_end] == '-' || rest[whole_end] == ' ')) {
    if (const std::size_t end = bare_fraction_end(rest, whole_end + 1)) return end;
  }
  return bare_fraction_end(rest, 0);
}

}  // namespace textservices
