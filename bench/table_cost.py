"""Instructions per call of the extended reading against the specified one
over the bench corpus (every query line and every RFQ document), counted by
callgrind, and the same over table documents: what reading tables costs the
texts that hold none, and what a table row costs against a line item.

Each figure is the difference between two runs of one child interpreter, one
that parses the texts once more than the other, divided by the number of
texts, so that start-up and import cancel out.

    python bench/table_cost.py    # markdown table on stdout
"""

import os
import sys

import benchlib

BENCH = os.path.dirname(os.path.abspath(__file__))

CHILD = r"""
import sys
sys.path.insert(0, {bench!r})
import benchlib, bidsift, bidsift_extended
texts = {texts}
parse = bidsift_extended.parse if {extended!r} else bidsift.parse
def run(rounds):
    for _ in range(rounds):
        for t in texts:
            parse(t)
run(1)
run({rounds})
"""


def table_document(rows):
    """A tab-separated table of `rows` rows under its header."""
    body = "".join(f"{k}\tCotton T-shirt, white\t{100 + k}\tpcs\t3.5\n" for k in range(1, rows + 1))
    return "No\tItem\tQty\tUnit\tUnit price (USD)\n" + body


def numbered_document(rows):
    """The same items as numbered lines."""
    return "".join(f"{k}. Cotton T-shirt, white, {100 + k} pcs, target 3.5 USD\n"
                   for k in range(1, rows + 1))


def per_call(texts_expr, count, extended):
    def run(rounds):
        code = CHILD.format(bench=BENCH, texts=texts_expr, extended=extended, rounds=rounds)
        return benchlib.callgrind_count([sys.executable, "-c", code])[0]

    return (run(1) - run(0)) / count


def main():
    corpus = len(benchlib.load_queries()) + len(benchlib.load_rfqs())
    expr = "benchlib.load_queries() + benchlib.load_rfqs()"
    spec = per_call(expr, corpus, False)
    ext = per_call(expr, corpus, True)
    print("| bench corpus, per text | specified | extended | ratio |")
    print("|---|---:|---:|---:|")
    print(f"| {corpus} texts | {spec:,.0f} | {ext:,.0f} | {ext / spec:.3f} |")
    print()
    print("| extended reading, per item | table row | numbered line | ratio |")
    print("|---|---:|---:|---:|")
    for rows in (100, 1000):
        table = per_call(f"[{table_document(rows)!r}]", rows, True)
        numbered = per_call(f"[{numbered_document(rows)!r}]", rows, True)
        print(f"| {rows} items | {table:,.0f} | {numbered:,.0f} | {table / numbered:.3f} |")


if __name__ == "__main__":
    main()
