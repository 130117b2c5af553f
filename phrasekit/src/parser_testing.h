// Plain twins of the group builder's fast paths, for tests: the size rank
// by a walk over the size lists, and the groups of a whole token list read
// the plain way (cut where `quantity_role` opens a group, then fold each
// group's tokens in turn), which the streaming builder must match.
#ifndef BIDSIFT_PHRASEKIT_PARSER_TESTING_H_
#define BIDSIFT_PHRASEKIT_PARSER_TESTING_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "phrasekit/src/parser.h"
#include "phrasekit/src/token.h"

namespace phrasekit {

// The rank of `size` by a walk over the lists: the reference for `size_rank`.
inline std::optional<SizeRank> size_rank_plain(std::string_view size) {
  for (std::size_t list = 0; !size_list(list).empty(); ++list) {
    const std::span<const std::string_view> order = size_list(list);
    const auto it = std::find(order.begin(), order.end(), size);
    if (it != order.end()) {
      return SizeRank{static_cast<uint8_t>(list), static_cast<uint8_t>(it - order.begin())};
    }
  }
  return std::nullopt;
}

// The entry at `rank` (a constant of the program).
inline std::string_view size_at(SizeRank rank) { return size_list(rank.list)[rank.position]; }

// Ends the current chunk: the pending words (joined by single spaces as they
// came) become a chunk followed by `k`, or, with no pending words, `k`
// lands on the last chunk if it has none yet. Leaves `pending` empty. The
// plain form of what the group builder does as the words arrive.
inline void flush(Group& group, std::string& pending, ConnectorKind k) {
  if (!pending.empty()) {
    group.chunks.push_back(Chunk{std::move(pending), k});
    pending.clear();
    return;
  }
  if (k != ConnectorKind::NoConnector && !group.chunks.empty() &&
      group.chunks.back().connector == ConnectorKind::NoConnector) {
    group.chunks.back().connector = k;
  }
}

namespace plain {

using Kind = Tag::Kind;

// Where each group of `t` opens: 0 (the group the text starts with, which
// may stay empty) and every quantity that `quantity_role` says opens one.
inline std::vector<std::size_t> group_starts(const Tokens& t) {
  std::vector<std::size_t> starts = {0};
  bool names_product = false;
  bool has_number = false;
  const auto kind = [&t](std::size_t i, std::size_t back) {
    return i >= back ? t[i - back].kind : Kind::Connector;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].is(Kind::Qty)) {
      const QuantityPlace place{
          .after_qty_and_connector = may_end_range(kind(i, 2), kind(i, 1)),
          .qty_follows = i + 1 < t.size() && t[i + 1].is(Kind::Qty),
          .follows_name = names_something(kind(i, 1)),
          .has_unit = t[i].unit.has_value(),
          .group_names_product = names_product,
          .group_has_number = has_number,
      };
      if (quantity_role(place) == QuantityRole::OpensGroup) {
        starts.push_back(i);
        names_product = false;
        has_number = false;
      }
    }
    names_product = names_product || t[i].is(Kind::Word) || t[i].is(Kind::Ambiguous);
    has_number = has_number || t[i].is(Kind::Qty);
  }
  return starts;
}

inline std::optional<std::string_view> unit_of(const Tag& t) {
  if (!t.unit) return std::nullopt;
  return unit_text(*t.unit);
}

// Replaces the size `low` by the sizes from `low` to `high` in the list
// that holds both; with no such list, `low` moves last and `high` follows.
inline void size_range(Group& g, const std::string& low, const std::string& high) {
  g.sizes.erase(low);
  const std::optional<SizeRank> a = size_rank_plain(low);
  const std::optional<SizeRank> b = size_rank_plain(high);
  if (!a || !b || a->list != b->list) {
    g.sizes.add(low);
    g.sizes.add(high);
    return;
  }
  const auto [from, to] = std::minmax(a->position, b->position);
  for (std::size_t p = from; p <= to; ++p) g.sizes.add(size_list(a->list)[p]);
}

// A connector at `i` in the group [s, e).
inline void fold_connector(const Tokens& t, std::size_t& i, std::size_t s, std::size_t e,
                           std::string& pending, Group& g) {
  const bool next_in_group = i + 1 < e;
  if (t[i].connector == ConnectorKind::To && i > s && next_in_group && t[i - 1].is(Kind::Size) &&
      t[i + 1].is(Kind::Size)) {
    size_range(g, t[i - 1].text, t[i + 1].text);
    ++i;
  } else if (next_in_group && t[i + 1].kind >= Kind::ColorKeyword &&
             t[i + 1].kind <= Kind::Material) {
    // A connector between attribute values joins values, not phrases.
  } else {
    flush(g, pending, t[i].connector);
  }
}

inline void fold_token(const Tokens& t, std::size_t& i, std::size_t s, std::size_t e,
                       std::string& pending, Group& g) {
  const Tag& tag = t[i];
  switch (tag.kind) {
    case Kind::Qty:
      if (g.qty || !tag.unit) {
        g.specs.add(format_spec_number(tag.value));
      } else {
        g.qty = tag.value;
        g.uom = unit_of(tag);
      }
      break;
    case Kind::Connector:
      fold_connector(t, i, s, e, pending, g);
      break;
    case Kind::ColorKeyword:
    case Kind::SizeKeyword:
    case Kind::MaterialKeyword:
      flush(g, pending, ConnectorKind::NoConnector);
      break;
    case Kind::Color:
      g.colors.add(tag.text);
      break;
    case Kind::Size:
      g.sizes.add(tag.text);
      break;
    case Kind::Material:
      g.materials.add(tag.text);
      break;
    case Kind::Gender:
      g.genders.add(tag.text);
      break;
    case Kind::Standard:
      g.standards.add(tag.text);
      break;
    case Kind::Ambiguous:
      g.ambiguous.add(tag.text);
      break;
    case Kind::Word:
      pending += pending.empty() ? tag.text : " " + tag.text;
      break;
  }
}

// Folds the group [s, e): a quantity first, with a range «100 - 200» right
// after it, then every other token in turn.
inline void fold(const Tokens& t, std::size_t s, std::size_t e, Group& g) {
  std::string pending;
  std::size_t i = s;
  if (s < e && t[s].is(Kind::Qty)) {
    g.qty = t[s].value;
    g.uom = unit_of(t[s]);
    i = s + 1;
    if (e - s >= 3 && t[s + 1].is(Kind::Connector) && t[s + 2].is(Kind::Qty)) {
      g.qty_max = t[s + 2].value;
      if (t[s + 2].unit) g.uom = unit_of(t[s + 2]);
      i = s + 3;
    }
  }
  for (; i < e; ++i) fold_token(t, i, s, e, pending, g);
  flush(g, pending, ConnectorKind::NoConnector);
}

// The groups of `tokens`. A group with neither a quantity nor a chunk is
// dropped, and its colours, sizes, materials, genders and standards go to
// the group after it.
inline std::vector<Group> groups(const Tokens& tokens) {
  std::vector<std::size_t> starts = group_starts(tokens);
  starts.push_back(tokens.size());
  std::vector<Group> out;
  Group carried;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    Group g;
    g.colors = carried.colors;
    g.sizes = carried.sizes;
    g.materials = carried.materials;
    g.genders = carried.genders;
    g.standards = carried.standards;
    carried = Group();
    fold(tokens, starts[k], starts[k + 1], g);
    if (g.qty || !g.chunks.empty()) {
      out.push_back(std::move(g));
    } else {
      carried = std::move(g);
    }
  }
  return out;
}

}  // namespace plain
}  // namespace phrasekit

#endif  // BIDSIFT_PHRASEKIT_PARSER_TESTING_H_
