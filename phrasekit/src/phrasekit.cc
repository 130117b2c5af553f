#include "phrasekit/src/phrasekit.h"

#include "phrasekit/src/lexer.h"
#include "textservices/unicode.h"

namespace phrasekit {
namespace {

// The word written after a chunk for the connector that follows it.
constexpr std::string_view connector_word(ConnectorKind k) {
  switch (k) {
    case ConnectorKind::And:
      return "AND";
    case ConnectorKind::Or:
      return "OR";
    case ConnectorKind::Separator:
      return "AND";
    case ConnectorKind::To:
      return "TO";
    case ConnectorKind::NoConnector:
      return "";
  }
  return "";
}

}  // namespace

QueryResult parse_query(std::string_view query) {
  // Canonically equivalent texts (a decomposed Vietnamese letter and its
  // composed form) must read alike; NFC input is read as it is.
  std::string storage;
  return QueryResult{build_groups(tokenize(textservices::canonical_text(query, &storage)))};
}

std::string chunks_to_string(const std::vector<Chunk>& chunks) {
  std::string out;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0) out += ' ';
    out += chunks[i].text;
    if (i + 1 < chunks.size()) {
      std::string_view word = connector_word(chunks[i].connector);
      if (!word.empty()) {
        out += ' ';
        out += word;
      }
    }
  }
  return out;
}

}  // namespace phrasekit
