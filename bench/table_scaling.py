"""Time and peak memory of the extended reading on the table shapes of
bench/adversarial.py (`table_shapes`), at a few sizes: each shape's time
per MiB should stay flat as the text grows (linear work), and the peak
memory a small multiple of the text.

    python bench/table_scaling.py [--sizes 65536,1048576,16777216] [--only small]
"""

import argparse
import subprocess
import sys

import adversarial

CHILD = r"""
import resource, sys, time
sys.path.insert(0, {bench!r})
import adversarial, bidsift_extended
shape = [s for s in adversarial.table_shapes() if s.name == {name!r}][0]
text = shape.build({size})
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
best = None
for _ in range(3):
    start = time.perf_counter()
    result = bidsift_extended.parse(text)
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
    items = len(result.items)
    del result
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(best, items, (after - before) * 1024, len(text.encode()))
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="65536,1048576,16777216")
    parser.add_argument("--only", default="", help="shapes whose name holds this text")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    bench = sys.path[0]
    print("| shape | " + " | ".join(f"{s // 1024} KiB: ms/MiB, items, peak growth" for s in sizes) + " |")
    print("|---" * (len(sizes) + 1) + "|")
    for shape in adversarial.table_shapes():
        if args.only not in shape.name:
            continue
        cells = []
        for size in sizes:
            code = CHILD.format(bench=bench, name=shape.name, size=size)
            out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                                 check=True).stdout.split()
            seconds, items, grown, length = float(out[0]), int(out[1]), int(out[2]), int(out[3])
            cells.append(f"{seconds * 1000 * (1 << 20) / length:.1f}, {items}, "
                         f"{grown / (1 << 20):.1f} MiB")
        print(f"| {shape.name} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
