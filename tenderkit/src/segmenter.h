// Cuts an RFQ document into the texts of its line items.
//
// Marker mode: when some line starts with a number marker («1. », «2) »),
// or else with a bullet («- », «• », «* », «· »), the document is cut at
// those markers; an item runs up to the next marker (inner line breaks
// kept) and the last one to the end of the document. Otherwise line mode:
// preamble lines, then one item per line from the first product line on,
// then footer lines from the first trade-term line on; with no product
// line, the lines before the footer are one item.
//
// Every returned text is non-empty and trimmed. Pure; safe for concurrent
// use.
//
//   segment("Please quote:\n1. Polo shirt, red\n2) Cap") == {"Polo shirt, red", "Cap"}
#ifndef BIDSIFT_TENDERKIT_SEGMENTER_H_
#define BIDSIFT_TENDERKIT_SEGMENTER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "phrasekit/src/reading.h"
#include "tenderkit/src/internal/keywords.h"
#include "textservices/regex.h"

namespace tenderkit {

// Whether a text reads as an RFQ document rather than a product query: a
// numbered or bulleted line, «target» and a number, or a payment-terms or
// lead-time keyword. The markers are those of internal/keywords.h.
#define BIDSIFT_DETECT_TARGET R"(target\s+\d)"
// The headings of a document's terms: any of them tells an RFQ document
// from a query, and a line that begins with one is a footer line.
#define BIDSIFT_TERMS_HEADINGS R"(payment\s+terms?|)" BIDSIFT_LEAD_TIME_KEYWORD
inline constinit textservices::LazyRegex RE_DETECT{
    R"((?mi)^\s*\d+[)" BIDSIFT_NUMBER_ENDS R"(]\s|^\s*[)" BIDSIFT_BULLETS
    R"(]\s|\b)" BIDSIFT_DETECT_TARGET R"(|\b(?:)" BIDSIFT_TERMS_HEADINGS R"()\b)"};

// RE_DETECT's answer for `text`, without running the pattern where a scan
// shows that no alternative can match: a marker needs one of ". ) - * • ·",
// and the keyword alternatives need «target», «payment» or «lead» in either
// case.
bool detects_rfq(std::string_view text);
// The same in the reading `options` selects. The extended reading also
// takes for a document a text of two lines or more that holds a labelled
// item marker («Item 1.», «Pos. 10:», «Line 3 -»), two lines that each
// hold a quantity with a unit, or one such line and a labelled line (see
// document_lines.h).
bool detects_rfq(std::string_view text, phrasekit::ParseOptions options);

std::vector<std::string> segment(std::string_view document);

// Whether `line` opens the closing trade-term lines of line mode: it starts
// with «lead time», «payment terms», «incoterms», «delivery time»,
// «shipping terms», «port of loading» or the like.
bool is_trade_term_line(std::string_view line);

// The same item texts as views into `document`, handed to `take` one at a
// time in document order as they are cut, so that a document of many items
// needs no list of them.
using ItemTake = std::function<void(std::string_view)>;
void segment(std::string_view document, const ItemTake& take);

// The same in the reading `options` selects. The extended reading adds:
//   - labelled item markers at line start («Item 1.», «Pos. 10:», «Line 3
//     -», «Mục 2:»), tried after the numbered ones and before bullets;
//   - in marker mode, the closing lines: the last item ends before the
//     first line of it, after its first, that starts unindented with a
//     trade-term keyword or a label (document_lines.h);
//   - in line mode, a line that holds a number and a unit word of the
//     extended vocabulary is a product line, and a labelled line is no
//     item (the document's value, read apart).
// When line mode finds no product line and hands over the lines before the
// footer as the one item, `*whole_request` (if given) is set first.
void segment(std::string_view document, const ItemTake& take, phrasekit::ParseOptions options,
             bool* whole_request = nullptr);

// Whether `line` holds a number followed by a unit word of the extended
// vocabulary («Áo polo 500 cái», «2.000 mét vải»).
bool holds_quantity(std::string_view line);

}  // namespace tenderkit

#endif  // BIDSIFT_TENDERKIT_SEGMENTER_H_
