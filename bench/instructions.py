"""Instructions per call of ``bidsift.parse``, counted by callgrind.

Timings on a shared two-core machine are noisy; instruction counts are not
(the same binary on the same input gives the same count). Each figure is the
difference between two runs of one child interpreter under callgrind, one
that does the work N more times than the other, divided by N, so that start-up
and import cancel out:

- parse of the typical query (bench/corpus/typical_query.txt);
- parse of the typical RFQ (bench/corpus/typical_rfq.txt);
- reading every attribute of every item of the typical RFQ's result, per item.

The loops run inside a function, as a caller's would; at module level each
turn would add about 500 instructions of name look-ups in the module's dict.

    python bench/instructions.py            # markdown table on stdout
    python bench/instructions.py --json F   # also write the figures to F
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import benchlib

# Goals per call (instructions).
GOALS = {"typical query": 5_500, "typical RFQ": 90_000, "read every attribute, per item": 6_500}

CHILD = r"""
import operator, sys
import bidsift


def main():
    # The loops run in a function: at module level every turn would also pay
    # for storing the loop variable in the module's dict and looking names
    # up in it, which is the harness's cost, not the call's.
    query = open(sys.argv[1], encoding="utf-8").read()
    rfq = open(sys.argv[2], encoding="utf-8").read()
    what, n = sys.argv[3], int(sys.argv[4])
    item_attrs = operator.attrgetter(
        "chunks", "index", "qty", "qty_max", "uom", "colors", "sizes", "materials", "genders",
        "specs", "standards", "ambiguous", "price", "currency", "origin", "dims")
    bidsift.parse(query); bidsift.parse(rfq)  # build the patterns and tables
    result = bidsift.parse(rfq)
    items = result.items
    if what == "query":
        for _ in range(n):
            bidsift.parse(query)
    elif what == "rfq":
        for _ in range(n):
            bidsift.parse(rfq)
    else:
        for _ in range(n):
            for item in items:
                item_attrs(item)
    print(len(items))


main()
"""


def _count(child_path, what, n, files):
    total, out = benchlib.callgrind_count([sys.executable, child_path, *files, what, str(n)])
    return total, int(out.strip().splitlines()[-1])


def measure(repeats=200):
    files = [os.path.join(benchlib.CORPUS_DIR, name)
             for name in ("typical_query.txt", "typical_rfq.txt")]
    with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as f:
        f.write(CHILD)
        child = f.name
    try:
        # One run outside callgrind first: a run that writes the bytecode
        # caches of what it imports (the first after an install does) costs
        # hundreds of thousands of instructions more than the next.
        subprocess.run([sys.executable, child, *files, "query", "0"], capture_output=True,
                       check=True, env={**os.environ, "PYTHONHASHSEED": "0"})
        figures = {}
        for name, what in [("typical query", "query"), ("typical RFQ", "rfq"),
                           ("read every attribute, per item", "read")]:
            # Each count is the lower of two runs: one-off work that lands in
            # one run (a cache written, a page of the heap touched first)
            # only ever adds instructions.
            (low, items), (high, _) = ((min(a, b), n) for (a, n), (b, _) in (
                (_count(child, what, k, files), _count(child, what, k, files))
                for k in (0, repeats)))
            per = (high - low) / repeats
            if what == "read":
                per /= max(items, 1)
            figures[name] = round(per)
        return figures
    finally:
        os.unlink(child)


def markdown(figures):
    lines = ["| instructions per call (callgrind) | count | goal |", "|---|---:|---:|"]
    for name, count in figures.items():
        goal = GOALS.get(name)
        mark = "" if goal is None or count <= goal else " **over**"
        lines.append(f"| {name} | {count:,} | ≤ {goal:,}{mark} |")
    return "\n".join(lines)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--json", help="write the figures to this file")
    ap.add_argument("--repeats", type=int, default=200)
    args = ap.parse_args(argv)
    if shutil.which("valgrind") is None:
        print("valgrind is not installed", file=sys.stderr)
        return 1
    figures = measure(args.repeats)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(figures, f, indent=1)
    print(markdown(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
