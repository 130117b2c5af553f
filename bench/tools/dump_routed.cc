// Writes the whole routed parse (the result `bidsift.parse` and
// `bidsift_extended.parse` return) of every corpus text, every table fixture
// and a seeded sample of generated texts, in one reading, so that two builds
// can be compared byte for byte: a change meant to restructure or speed up
// the code must leave this dump unchanged in both readings.
//
//   dump_routed <corpus dir> <tables dir> <random count> specified|extended > dump.txt
//
// Built with the tests; ctest compares the SHA-256 of both readings' dumps
// with bench/tools/dump_digests.txt.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit-py/src/routes.h"

namespace {

// A file that cannot be opened ends the program with status 1 before the dump is complete.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "dump_routed: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The texts of a corpus file: one per line, or one per document between
// lines "%%" when `documents`.
std::vector<std::string> texts_of(std::string_view file, bool documents) {
  // In line mode each line, empty ones included, is one text. A final line feed adds no empty
  // text.
  std::vector<std::string> texts;
  std::string current;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) end = file.size();
    const std::string_view line = file.substr(start, end - start);
    start = end + 1;
    if (!documents) {
      texts.emplace_back(line);
    } else if (line == "%%") {
      texts.push_back(std::move(current));
      current.clear();
    } else {
      if (!current.empty()) current += '\n';
      current += line;
    }
  }
  // Text after the last separator is kept only when it is non-empty.
  if (!current.empty()) texts.push_back(std::move(current));
  return texts;
}

// Output buffer shared by the put functions. dump flushes it once it passes 1 MiB, and main writes
// the rest.
std::string out;

void put(std::string_view s) { out.append(s); }

// Escapes line feeds, quotes and backslashes so each text stays on its record line. All other
// bytes are copied unchanged.
void put_quoted(std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Writes the label, then the value: "-" when missing, otherwise 17 significant digits, so any
// change of value shows.
void put_number(const char* name, const std::optional<double>& v) {
  put(name);
  if (!v) {
    put("-");
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", *v);
  put(buf);
}

void put_text(const char* name, const std::optional<std::string>& v) {
  put(name);
  if (v) {
    put_quoted(*v);
  } else {
    put("-");
  }
}

void put_list(const char* name, const std::vector<std::string>& v) {
  put(name);
  put("[");
  for (const auto& s : v) {
    put_quoted(s);
    put(" ");
  }
  put("]");
}

// One line per item, indented two spaces under its text's "===" line. The chunks field is printed
// as a single quoted string.
void put_item(const bidsift::ParsedItemRecord& item) {
  put("  item ");
  put(std::to_string(item.index));
  put(" ");
  put_quoted(item.chunks);
  put_number(" qty ", item.qty);
  put_number(" max ", item.qty_max);
  put_text(" uom ", item.uom);
  put_list(" colors ", item.colors);
  put_list(" sizes ", item.sizes);
  put_list(" materials ", item.materials);
  put_list(" genders ", item.genders);
  put_list(" specs ", item.specs);
  put_list(" standards ", item.standards);
  put_list(" ambiguous ", item.ambiguous);
  put_number(" price ", item.price);
  put_text(" cur ", item.currency);
  put_text(" origin ", item.origin);
  put_list(" dims ", item.dims);
  put("\n");
}

void dump(std::string_view text, phrasekit::ParseOptions options) {
  // Runs the routed parse with the chosen reading and flattens the result to its record form. The
  // header line says whether the route chose RFQ or query and lists the five trade terms.
  const bidsift::ParseResultRecord r = bidsift::routed_parse(text, {}, options).to_record();
  put("=== ");
  put_quoted(text);
  put(r.is_rfq ? " rfq" : " query");
  put_text(" cur ", r.trade_currency);
  put_text(" inco ", r.trade_incoterm);
  put_text(" dest ", r.trade_destination);
  put_text(" lead ", r.trade_lead_time);
  put_text(" pay ", r.trade_payment);
  put("\n");
  for (const auto& item : r.items) put_item(item);
  // Flushes after a text once the buffer passes 1 MiB (1u << 20), bounding memory without changing
  // the bytes written.
  if (out.size() > (1u << 20)) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  }
}

// Pieces the rules of either reading react to, for the generated texts.
// clang-format off
constexpr std::string_view kPieces[] = {
    "5", "1", "0", "000", "12", "2.5", ",", ", ", " ", "  ", ".", "x", "\u00D7", "k", "m", "mm",
    "kg", "l", "pcs", "units", "tins", "bags", "FCL", "20ft", "40HQ", "chai", "t\u00FAi", "h\u1ED9p",
    "l\u00F4", "m\u00E9t", "t\u1EA1", "phuy", "lon", "c\u00E1i", "size ", "sizes ", "38/39/40",
    "xanh d\u01B0\u01A1ng", "navy blue", "red", "\u00E1o polo", "polo shirt", "cotton", "\n",
    "\n1. ", "\nItem 2. ", "\nPos. 10: ", "- ", "|", " | ", "\t", "Qty", "Unit", "Description",
    "Origin: Vietnam\n", "Xu\u1EA5t x\u1EE9: H\u00E0n Qu\u1ED1c\n", "Target price ", "95.000 VND/c\u00E1i",
    "USD 3.20/pc", "FOB H\u1EA3i Ph\u00F2ng", "Shipping to: Lagos\n", "Destination: Rotterdam\n",
    "Th\u1EDDi gian giao h\u00E0ng: 10 ng\u00E0y\n", "Payment terms: T/T\n", "We would like to request a quotation:\n",
    "\uFF15\uFF10\uFF10", "\uFF2C", "\u0130", "\u212A", "(", ")", ":", "*", "@", "VND", "\u0111",
};
// clang-format on

struct Rng {
  // Xorshift state with shifts 13, 7 and 17. It must start non-zero, since a zero state stays
  // zero.
  uint64_t state;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// Draws 1 to 40 pieces (next() % 40 lies in 0..39). Each piece is chosen by next() modulo the
// number of pieces in kPieces.
std::string random_text(Rng& rng) {
  std::string s;
  const std::size_t count = 1 + rng.next() % 40;
  for (std::size_t i = 0; i < count; ++i) s += kPieces[rng.next() % std::size(kPieces)];
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly four arguments are required. Otherwise the program prints the usage and exits with
  // status 2.
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: dump_routed <corpus dir> <tables dir> <random count> "
                 "specified|extended\n");
    return 2;
  }
  const std::string corpus = argv[1];
  const std::string reading = argv[4];
  // Any reading other than the two accepted names is refused before any output is written.
  if (reading != "specified" && reading != "extended") {
    std::fprintf(stderr, "dump_routed: unknown reading %s\n", argv[4]);
    return 2;
  }
  const phrasekit::ParseOptions options{reading == "extended" ? phrasekit::Reading::Extended
                                                              : phrasekit::Reading::Specified};
  for (const auto& t : texts_of(read_file(corpus + "/queries.txt"), false)) dump(t, options);
  for (const auto& t : texts_of(read_file(corpus + "/rfqs.txt"), true)) dump(t, options);
  // The typical files are passed whole, final line feed included, unlike the corpus texts, which
  // are split at line feeds.
  dump(read_file(corpus + "/typical_query.txt"), options);
  dump(read_file(corpus + "/typical_rfq.txt"), options);
  std::vector<std::filesystem::path> tables;
  // Only ".txt" files in the tables directory are read. If the directory cannot be opened,
  // directory_iterator throws.
  for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
    if (entry.path().extension() == ".txt") tables.push_back(entry.path());
  }
  // Paths are sorted because directory iteration order is unspecified; sorting keeps the dump
  // independent of the file system.
  std::sort(tables.begin(), tables.end());
  for (const auto& path : tables) dump(read_file(path.string()), options);
  // A fixed seed keeps the generated texts identical across builds and across both readings.
  Rng rng{0x2545F4914F6CDD1Dull};
  // atol gives 0 for a non-numeric count, and a count of 0 or less generates nothing.
  for (long i = 0, n = std::atol(argv[3]); i < n; ++i) dump(random_text(rng), options);
  // Writes whatever is left after the last flush.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
