// The words the RFQ stages look for, each list written once, as the
// alternatives of the pattern that reads it. The patterns are built from
// these texts, and so are the scans that decide where a pattern is tried:
// their word lists, first bytes, byte pairs and SSE2 lanes are derived from
// the same text at compile time (alternatives.h, first_bytes.h). Adding a
// word is one line here.
//
// Each entry is one string literal, so that the tests' Python reference can
// read this file as it stands.
#ifndef BIDSIFT_TENDERKIT_INTERNAL_KEYWORDS_H_
#define BIDSIFT_TENDERKIT_INTERNAL_KEYWORDS_H_

// Trade terms. The codes count only in capitals, as whole words.
#define BIDSIFT_CURRENCY_CODES "USD|EUR|GBP|CNY|JPY|KRW|VND|SGD|AUD|CAD"
#define BIDSIFT_INCOTERM_CODES "EXW|FCA|FAS|FOB|CFR|CIF|CPT|CIP|DAP|DPU|DDP"
// The words before a destination, in any letter case, tried in this order;
// each is plain text (a space stands for itself).
#define BIDSIFT_DESTINATION_KEYWORDS "to|for|delivery to|deliver to|destination"
// The keywords of a lead time and of the payment terms, in any letter case.
#define BIDSIFT_LEAD_TIME_KEYWORD R"(lead[\s-]?time)"
#define BIDSIFT_PAYMENT_KEYWORDS R"(payment(?:\s+terms?)?|thanh\s+toán)"

// The item normalizer's labels, in any letter case: a «spec:» label, and a
// quantity label whose value is not available.
#define BIDSIFT_SPEC_LABEL "spec"
#define BIDSIFT_QUANTITY_LABEL "qty"
// The price markers: «target», «giá mục tiêu», "@".
#define BIDSIFT_PRICE_MARKERS R"(target\s*[:=]?\s*|giá\s+mục\s+tiêu\s*|@\s*)"

// Item markers at line start: what ends an item number («1.», «2)»), the
// bullets, and the extended reading's item labels («Item 1.», «Pos. 10:»).
#define BIDSIFT_NUMBER_ENDS ".)"
#define BIDSIFT_BULLETS "-•*·"
#define BIDSIFT_ITEM_LABELS R"(item|pos\.?|position|line|mục)"

#endif  // BIDSIFT_TENDERKIT_INTERNAL_KEYWORDS_H_
