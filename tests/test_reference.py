"""bidsift.parse against the plain reference reading under tests/reference/.

The reference is a direct, unoptimised transcription of the parsing rules in
Python; the module's indexed lookups, byte scans and case-mapping shortcuts
must give exactly its results. Inputs: the bench corpora, the documented
examples and texts generated from fixed seeds (the scripts under
tests/reference/ run larger and other seeded sets by hand).
"""

import random

import pytest

from tests.reference import compare_query, compare_rfq


def _report(found):
    return "\n".join(f"{text!r}: {field}: module {mine!r}, reference {theirs!r}"
                     for text, field, mine, theirs in found[:20])


def test_queries_read_as_the_reference_reads_them():
    rng = random.Random(7)
    texts = (compare_query.CORPUS.read_text(encoding="utf-8").splitlines()
             + compare_query.EXAMPLES + compare_query.generated_texts(rng, 3000))
    found = []
    compared = 0
    for text in texts:
        diffs = compare_query.differences(text)
        if diffs is None:  # routed as an RFQ document
            continue
        compared += 1
        found += [(text, *d) for d in diffs]
    assert compared > len(texts) // 2
    assert not found, _report(found)


@pytest.mark.parametrize("source", ["corpus", "examples", "generated", "fuzz"])
def test_rfq_documents_read_as_the_reference_reads_them(source):
    rng = random.Random(11)
    texts = {
        "corpus": compare_rfq.benchlib.load_rfqs,
        "examples": compare_rfq.examples,
        "generated": lambda: [compare_rfq.document(rng) for _ in range(1500)],
        "fuzz": lambda: [compare_rfq.fuzz_text(rng) for _ in range(1500)],
    }[source]()
    found = []
    for text in texts:
        diffs, _ = compare_rfq.differences(text, with_groups=True)
        found += [(text, *d) for d in diffs]
    assert not found, _report(found)


# Pieces of inline dimensions and their near-misses: numbers, separators,
# links, units that need a word boundary and units that do not, word
# characters that make a copy of a dimension fail, and characters whose
# lower case changes length. Cutting one dimension joins the text around
# it, which can make a new one.
DIMENSION_PIECES = [
    "5", "12", "7", "0", "x", " x ", " ", "  ", ",", ", ", ".", "mm", "m", "v", "kw", "kva",
    "a", "b", "7,000", "1.000.000", "×", "5v", "5va", "inch", "inches", "hz", "k", "w",
    "\u212a", "\u0130", "(", ")", "ah", "l", "ml", "oz", "g",
]


def test_dimension_items_read_as_the_reference_reads_them():
    rng = random.Random(13)
    found = []
    for _ in range(4000):
        item = "".join(rng.choice(DIMENSION_PIECES) for _ in range(rng.randint(1, 30)))
        text = "1. q " + item
        diffs, _ = compare_rfq.differences(text, with_groups=True)
        found += [(text, *d) for d in diffs]
    assert not found, _report(found)
