#include "phrasekit/src/phrasekit.h"

#include "phrasekit/src/lexer.h"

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

void parse_query(std::string_view query, GroupSink& sink) {
  // The lexer reads the text in canonical form, so that canonically
  // equivalent texts (a decomposed Vietnamese letter and its composed form)
  // read alike.
  Lexer lexer(query, ONTOLOGY.get());
  GroupBuilder builder(sink);
  lexer.run(builder);
  builder.finish();
}

QueryResult parse_query(std::string_view query) {
  QueryResult result;
  struct Collector final : GroupSink {
    std::vector<Group>* out;
    bool take(Group&& group) override {
      out->push_back(std::move(group));
      return true;
    }
  } collector;
  collector.out = &result.groups;
  parse_query(query, collector);
  return result;
}

std::string chunks_to_string(const std::vector<Chunk>& chunks) {
  std::string out;
  chunks_to_string(chunks, out);
  return out;
}

void chunks_to_string(const std::vector<Chunk>& chunks, std::string& out) {
  out.clear();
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
}

}  // namespace phrasekit
