"""Instructions per byte of hostile shapes at two sizes, counted by callgrind.

The scaling report (adversarial_report.py) measures CPU time, which also
carries the memory hierarchy: a 16 KiB text and everything made from it stay
in the caches, a 16 MiB text does not, and each pass over it waits for memory
and takes fresh pages from the kernel. Instructions do not: the count per
byte stays flat exactly when the work per byte does, so this report tells a
step that walks a run again (the count grows with size) from one that only
waits longer for memory (the count stays flat, the time does not).

Each figure is the difference between two runs of one child interpreter
under callgrind, one that parses the text n times more than the other,
divided by n and by the text's UTF-8 length; small texts parse enough times
to cover 512 KiB, and their counts are the lower of two runs (one-off work
only ever adds instructions).

    python bench/adversarial_instructions.py --match "from " --sizes 16K,16M
    python bench/adversarial_instructions.py --over report.json --every 3 --json out.json

``--over`` takes a JSON file written by adversarial_report.py and keeps the
shapes whose time ratio there was over 2x.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile

import adversarial
import benchlib
from adversarial_report import SCALING_TARGET, parse_size, select, size_label

CHILD = r"""
import sys
import bidsift


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    bidsift.parse("1. warm-up 5 pcs, target 3 USD\nPayment terms: T/T")
    for _ in range(int(sys.argv[2])):
        bidsift.parse(text)


main()
"""

# Enough parses of a small text to make one-off work a small share.
COVER_BYTES = 512 * 1024


def per_byte(child, path, nbytes):
    n = max(1, COVER_BYTES // nbytes)
    runs = 2 if n > 1 else 1

    def count(k):
        return min(benchlib.callgrind_count([sys.executable, child, path, str(k)])[0]
                   for _ in range(runs))

    return (count(n) - count(0)) / n / nbytes


def measure(shapes, sizes):
    with tempfile.TemporaryDirectory() as tmp:
        child = os.path.join(tmp, "child.py")
        path = os.path.join(tmp, "text.txt")
        with open(child, "w", encoding="utf-8") as f:
            f.write(CHILD)
        rows = []
        for i, shape in enumerate(shapes, 1):
            row = {"shape": shape.name, "rule": shape.rule, "per_byte": {}}
            for size in sizes:
                data = shape.build(size, whole_units=True).encode("utf-8")
                with open(path, "wb") as f:
                    f.write(data)
                row["per_byte"][str(size)] = per_byte(child, path, len(data))
            first, last = (row["per_byte"][str(s)] for s in (sizes[0], sizes[-1]))
            row["ratio"] = last / first
            rows.append(row)
            print(f"  {i}/{len(shapes)} {shape.name}: {first:.1f} -> {last:.1f} per byte",
                  file=sys.stderr, flush=True)
        return rows


def markdown(rows, sizes):
    lines = ["| shape | " + " | ".join(f"instructions/byte {size_label(s)}" for s in sizes)
             + " | ratio |", "|---|" + "---:|" * (len(sizes) + 1)]
    for r in sorted(rows, key=lambda r: -r["ratio"]):
        cells = " | ".join(f"{r['per_byte'][str(s)]:.1f}" for s in sizes)
        lines.append(f"| `{r['shape']!r}` | {cells} | {r['ratio']:.2f}× |")
    worst = max((r["ratio"] for r in rows), default=float("nan"))
    over = sum(1 for r in rows if r["ratio"] > SCALING_TARGET)
    lines += ["", f"{len(rows)} shapes; highest instruction ratio {worst:.2f}×; "
              f"{over} over {SCALING_TARGET:g}×."]
    return "\n".join(lines)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sizes", default="16K,16M")
    ap.add_argument("--rules", help="comma-separated rules (as in the table) to run")
    ap.add_argument("--match", help="run only shapes whose name contains this text")
    ap.add_argument("--over", help="keep the shapes over the time target in this report JSON")
    ap.add_argument("--every", type=int, default=1, help="run every Nth shape of the selection")
    ap.add_argument("--json", help="write the rows to this file")
    args = ap.parse_args(argv)
    if shutil.which("valgrind") is None:
        print("valgrind is not installed", file=sys.stderr)
        return 1
    sizes = [parse_size(s) for s in args.sizes.split(",")]
    over = None
    if args.over:
        with open(args.over, encoding="utf-8") as f:
            over = {s["shape"] for s in json.load(f)["summary"]
                    if s["ratio"] is not None and s["ratio"] > SCALING_TARGET}
    shapes = select(adversarial.shapes(), args.rules, args.match, args.every, keep=over)
    rows = measure(shapes, sizes)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"sizes": sizes, "rows": rows}, f, indent=1)
    print(markdown(rows, sizes))
    return 0 if all(r["ratio"] <= SCALING_TARGET for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
