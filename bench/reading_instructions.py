"""Instructions per call of the two readings over the bench corpus, counted
by callgrind: `bidsift.parse` (the specified reading) and
`bidsift_extended.parse` (the extended one) on every query and every RFQ
document of bench/corpus, and the ratio of the two (budget: the extended
reading at most 1.25x the specified one).

Each figure is the difference between two runs of one child interpreter
under callgrind, one that parses the corpus `--repeats` more times than the
other, divided by the number of calls, so that start-up and import cancel
out (as in instructions.py).

    python bench/reading_instructions.py             # markdown table on stdout
    python bench/reading_instructions.py --json F    # also write the figures to F
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import benchlib

BUDGET = 1.25

CHILD = r"""
import sys
sys.path.insert(0, sys.argv[1])
import benchlib
import bidsift
import bidsift_extended


def main():
    parse = {"specified": bidsift.parse, "extended": bidsift_extended.parse}[sys.argv[2]]
    texts = {"queries": benchlib.load_queries(), "rfqs": benchlib.load_rfqs()}[sys.argv[3]]
    n = int(sys.argv[4])
    for t in texts:  # build the patterns and tables
        parse(t)
    for _ in range(n):
        for t in texts:
            parse(t)
    print(len(texts))


main()
"""


def measure(repeats):
    bench = os.path.dirname(os.path.abspath(__file__))
    with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as f:
        f.write(CHILD)
        child = f.name
    try:
        subprocess.run([sys.executable, child, bench, "specified", "queries", "0"],
                       capture_output=True, check=True)
        figures = {}
        for corpus in ("queries", "rfqs"):
            for reading in ("specified", "extended"):
                counts = []
                for n in (0, repeats):
                    # The lower of two runs: one-off work only ever adds.
                    runs = [benchlib.callgrind_count(
                        [sys.executable, child, bench, reading, corpus, str(n)])
                        for _ in range(2)]
                    counts.append((min(total for total, _ in runs),
                                   int(runs[0][1].strip().splitlines()[-1])))
                (low, calls), (high, _) = counts
                figures[f"{corpus}, {reading}"] = round((high - low) / (repeats * calls))
            figures[f"{corpus}, ratio"] = round(
                figures[f"{corpus}, extended"] / figures[f"{corpus}, specified"], 3)
        return figures
    finally:
        os.unlink(child)


def markdown(figures):
    lines = ["| bench corpus | specified (instructions per call) | extended | ratio |",
             "|---|---:|---:|---:|"]
    for corpus in ("queries", "rfqs"):
        ratio = figures[f"{corpus}, ratio"]
        mark = "" if ratio <= BUDGET else " **over**"
        lines.append(f"| {corpus} | {figures[f'{corpus}, specified']:,} | "
                     f"{figures[f'{corpus}, extended']:,} | {ratio:.3f}×{mark} |")
    return "\n".join(lines)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--json", help="write the figures to this file")
    ap.add_argument("--repeats", type=int, default=30)
    args = ap.parse_args(argv)
    if shutil.which("valgrind") is None:
        print("valgrind is not installed", file=sys.stderr)
        return 1
    figures = measure(args.repeats)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(figures, f, indent=1)
    print(markdown(figures))
    return 0 if all(figures[f"{c}, ratio"] <= BUDGET for c in ("queries", "rfqs")) else 1


if __name__ == "__main__":
    sys.exit(main())
