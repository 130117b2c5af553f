"""Adversarial shapes for the extended reading's document-level rules.

The extended reading reads labelled lines (trade terms, origin, target prices
that name their item), labelled item markers, unmarked quantity lines and the
count before a pack size. Each shape here makes one of those rules fire over
and over, with its near-miss, in the contexts that reach different code:
before the items, as the closing lines of the last item, inside the items,
and as a document of unmarked lines. The labels, item labels and measure
units are read from the C++ tables themselves (tenderkit/src/document_lines.cc,
internal/keywords.h, internal/quantity.cc), so a new entry brings its shapes with it.

    python bench/adversarial_document.py                  # every shape at 16, 128, 512 KiB
    python bench/adversarial_document.py --match label --sizes 16384,1048576

Each row prints the CPU time per byte of the extended parse at the largest
size, and at each size relative to the smallest: a linear rule stays near
1x, a quadratic one grows with the size (32x for 32x the bytes). CPU time
of this process, the least of a few runs: on a shared machine the wall time
also carries the load of other work. Sizes up to about 1 MiB keep the
memory hierarchy out of the figure (see adversarial_instructions.py).
"""

import argparse
import os
import pathlib
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from adversarial import Shape  # noqa: E402

SRC = pathlib.Path(__file__).resolve().parents[1] / "tenderkit" / "src"


def labels():
    """(key, label kind) of every row of LINE_LABELS."""
    text = (SRC / "document_lines.cc").read_text(encoding="utf-8")
    table = text[text.index("LINE_LABELS[] = {"):]
    table = table[:table.index("};")]
    return re.findall(r'\{"([^"]+)",\s*LineLabel::(\w+),', table)


def item_labels():
    """The words of the labelled item markers (BIDSIFT_ITEM_LABELS)."""
    text = (SRC / "internal" / "keywords.h").read_text(encoding="utf-8")
    alternation = re.search(r'#define BIDSIFT_ITEM_LABELS R"\((.*?)\)"', text).group(1)
    return [w.replace("\\.?", ".") for w in alternation.split("|")]


def measure_units():
    """The measure units of MEASURE_UNITS (quantity.cc)."""
    text = (SRC / "internal" / "quantity.cc").read_text(encoding="utf-8")
    table = text[text.index("MEASURE_UNITS[] = {"):]
    return re.findall(r'"([^"]+)"', table[:table.index("};")])


# A value for each kind of label: what the rule reads after it.
VALUES = {
    "kOrigin": "Hàn Quốc",
    "kTargetPrice": "cap: USD 3.20/pc",
    "kDestination": "Bình Dương",
    "kLeadTime": "10 ngày",
    "kPayment": "T/T",
}

ITEM = "1. cap 5 pcs\n"


def shapes():
    """Every shape, in a fixed order."""
    out = {}

    def add(name, prefix, unit, suffix="", lead=""):
        if name not in out:
            out[name] = Shape(name, "extended document", prefix, unit, suffix, lead)

    for key, kind in labels():
        line = f"{key.capitalize()}: {VALUES[kind]}\n"
        miss = f"{key.capitalize()}x {VALUES[kind]}\n"
        add(f"label {key} lines", "", line)
        add(f"label {key} closing lines", ITEM, line)
        add(f"label {key} preamble lines", "", line, ITEM)
        add(f"label {key} indented in one item", ITEM, "  " + line)
        add(f"label {key} between items", "", ITEM + line)
        add(f"label {key} near-miss lines", ITEM, miss)
        add(f"label {key} one long value", ITEM + key + ": ", "a ")
    # Target prices that name items, against many items: at most a few price
    # lines count, however many there are.
    add("target prices after many items", "", "Target price cap: USD 3.20/pc\n",
        lead=ITEM)
    add("target price naming a long product", "1. ", "a ", "\nTarget price "
        + "a " * 40 + ": 5 USD")
    add("target price product words over and over", "1. ", "cap ",
        "\nTarget price cap cap: 5 USD")
    for word in item_labels():
        marker = f"{word.capitalize()} 1. cap 5 pcs\n"
        add(f"item marker {word} lines", "", marker)
        add(f"item marker {word} near-miss lines", "", f"{word.capitalize()} x. cap 5 pcs\n")
        add(f"item marker {word} after blank lines", "", "\n", marker)
    # Unmarked quantity lines: line mode, and the detection that reads them.
    add("quantity lines vietnamese", "Xin báo giá:\n", "Áo polo 500 cái\n")
    add("quantity lines near-miss", "Xin báo giá:\n", "Áo polo 500 cá\n")
    add("quantity lines digits only", "Xin báo giá:\n", "5 5 5 5 5 5\n")
    add("one long line of numbers", "", "5 ")
    for unit in measure_units():
        add(f"count and measure {unit} in one item", "1. x ", f"5 {unit} 5 pcs ")
        add(f"measure {unit} over and over", "1. x ", f"5 {unit} ")
    # A query with trade terms, read in the extended reading.
    add("query trade terms", "gạo ", "FOB Hải Phòng ")
    add("query lines of trade terms", "gạo\n", "FOB Hamburg to Lagos,\n")
    return list(out.values())


def cpu_seconds(parse, text, repeats):
    """The least CPU time of the calling process over `repeats` parses: on a
    shared machine the wall time also carries the load of other work."""
    best = float("inf")
    for _ in range(repeats):
        t = time.process_time()
        parse(text)
        best = min(best, time.process_time() - t)
    return best


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sizes", default="16384,131072,524288")
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--match", default="", help="only the shapes whose name holds this")
    ap.add_argument("--every", type=int, default=1, help="only every n-th shape")
    args = ap.parse_args(argv)
    import bidsift_extended

    sizes = [int(s) for s in args.sizes.split(",")]
    picked = [s for s in shapes() if args.match in s.name][::args.every]
    worst = 0.0
    for shape in picked:
        per_byte = []
        for size in sizes:
            text = shape.build(size, whole_units=True)
            seconds = cpu_seconds(bidsift_extended.parse, text, args.repeats)
            per_byte.append(max(seconds, 1e-9) / len(text.encode()))
        growth = [p / per_byte[0] for p in per_byte]
        worst = max(worst, growth[-1])
        cells = " ".join(f"{g:5.2f}x" for g in growth)
        print(f"{shape.name:55} {per_byte[-1] * 1e9:7.1f} ns/B  {cells}", flush=True)
    print(f"{len(picked)} shapes; worst growth {worst:.2f}x", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
