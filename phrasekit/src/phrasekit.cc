#include "phrasekit/src/phrasekit.h"

#include "phrasekit/src/lexer.h"

namespace phrasekit {
void parse_query(std::string_view query, GroupSink& sink, ParseOptions options) {
  // The lexer reads the text in canonical form, so that canonically
  // equivalent texts (a decomposed Vietnamese letter and its composed form)
  // read alike.
  Lexer lexer(query, ONTOLOGY.get(options.reading));
  GroupBuilder builder(sink, query.size());
  lexer.run(builder);
  builder.finish();
}

QueryResult parse_query(std::string_view query, ParseOptions options) {
  QueryResult result;
  struct Collector final : GroupSink {
    std::vector<Group>* out;
    bool take(Group&& group) override {
      out->push_back(std::move(group));
      return true;
    }
  } collector;
  collector.out = &result.groups;
  parse_query(query, collector, options);
  return result;
}

std::string chunks_to_string(const std::vector<Chunk>& chunks) {
  std::string out;
  chunks_to_string(chunks, out);
  return out;
}

void chunks_to_string(const std::vector<Chunk>& chunks, std::string& out) {
  out.clear();
  if (chunks.empty()) return;
  // Joined in a chunk whose text is the buffer, so that the rule of
  // `join_chunk` is the one rule for the joined text.
  Chunk joined{std::move(out), chunks[0].connector};
  joined.text = chunks[0].text;
  for (std::size_t i = 1; i < chunks.size(); ++i) join_chunk(joined, chunks[i]);
  out = std::move(joined.text);
}

}  // namespace phrasekit
