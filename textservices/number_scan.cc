#include "textservices/number_scan.h"

namespace textservices {

// Inside a run the memo knows, once two groups are counted from one of its
// group boundaries, the groups up to the run's end are taken as a whole:
// the run was walked greedily to its end, and a separator inside it begins
// a group (no digit's bytes hold "," or "."). The loop then makes the same
// last test as a walk of the whole run would.
NumberScanner::Groups NumberScanner::groups_with_memo(std::size_t i, char sep) const {
  Groups g{0, i};
  const char* here = text_.data() + i;
  NumberMemo::Run* run = &memo_->run(sep);
  const bool inside = run->from != nullptr && here >= run->from && here <= run->end;
  for (std::size_t e = group_end(g.end, sep); e != std::string_view::npos;
       e = group_end(g.end, sep)) {
    g.end = e;
    ++g.count;
    if (inside && g.count == 2 && text_.data() + g.end < run->end) {
      g.end = static_cast<std::size_t>(run->end - text_.data());
    }
  }
  if (g.count > 0 && !inside) {
    *run = NumberMemo::Run{here, text_.data() + g.end};
  }
  return g;
}

std::optional<std::size_t> scan_number_length(std::string_view rest, NumberMemo* memo) {
  std::optional<std::size_t> length;
  each_number_end(
      NumberScanner(rest, memo),
      [&length](std::size_t end) {
        length = end;
        return true;
      },
      false);
  return length;
}

}  // namespace textservices
