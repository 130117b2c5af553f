"""Scaling report over every adversarial shape (see adversarial.py).

For each shape and size it parses one built text and records the CPU time
per input byte, the peak memory that the call added per input byte, and any
exception. A linear pipeline keeps the time per byte flat, so the verdict of
a shape is the ratio of its largest size's figure to its smallest one's
(target: within 2x); the memory target is at most 10x the input.

    python bench/adversarial_report.py                    # 16 KiB .. 16 MiB, markdown
    python bench/adversarial_report.py --sizes 16K,1M     # quicker
    python bench/adversarial_report.py --rules RE_QTY,NUMBER --json out.json
    python bench/adversarial_report.py --sizes 16K,16M --every 5   # a fifth, evenly
    python bench/adversarial_report.py --sizes 16K,16M --every 5 --part 2  # another fifth
    python bench/adversarial_report.py --merge a.json b.json  # earlier runs as one
    python bench/adversarial_report.py --sizes 16K,16M --again a.json --json c.json
    python bench/adversarial_report.py --merge a.json c.json  # c's rows replace a's
    python bench/adversarial_report.py --reading extended --sizes 16K,1M  # the extended
        # reading's shapes (adversarial_extended.py), through bidsift_extended.parse

Shapes run in a child process, one after another; a child that dies or
stalls past the time limit is reported and the next child takes over.
Peak memory is read from the kernel's high-water mark, which is reset
before each call.
"""

import argparse
import json
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import adversarial  # noqa: E402
import adversarial_extended  # noqa: E402
import benchlib  # noqa: E402

KIB = 1024
MIB = 1024 * KIB
DEFAULT_SIZES = [16 * KIB, 256 * KIB, 4 * MIB, 16 * MIB]
SCALING_TARGET = 2.0
MEMORY_TARGET = 10.0
# A child that goes this long without finishing a measurement is killed.
STALL_SECONDS = 60.0
# Small inputs are parsed repeatedly (this much CPU time at least), in
# batches of calls (each this long at least), and the fastest batch counts,
# so that timer noise does not flag them.
MIN_SECONDS_SMALL = 0.05
BATCH_SECONDS = 0.005
LARGE_BUDGET_SECONDS = 2.0
# glibc's allocator serves a large block with pages fresh from the kernel and
# hands them back when the block is freed, so a call on a large text pays
# the kernel for faulting in and zeroing every page that it writes, while a
# call on a small one reuses the heap. These settings make the allocator keep
# what is freed (no block of its own mapping, no trimming), which takes that
# cost out of the figures: the same build, the same calls, only the kernel's
# page supply removed (--keep-pages).
KEEP_PAGES = "glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=68719476736"
# The CPU clock's resolution.
TICK = max(time.get_clock_info("process_time").resolution, 1e-9)


def parse_size(text):
    units = {"K": KIB, "M": MIB}
    return int(text[:-1]) * units[text[-1].upper()] if text[-1].upper() in units else int(text)


def _usage():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return time.process_time(), u.ru_stime, u.ru_minflt


def _spent(before, calls=1):
    """CPU seconds, the kernel's share of them and the page faults since
    `before` (a _usage()), per call."""
    after = _usage()
    return {"seconds": (after[0] - before[0]) / calls,
            "system_seconds": max(after[1] - before[1], 0.0) / calls,
            "faults": (after[2] - before[2]) / calls}


def _faster(best, candidate):
    return candidate if best is None or candidate["seconds"] < best["seconds"] else best


def fastest_call(parse, text):
    """Large inputs: the fastest of up to three calls within a budget, which
    keeps other load on the machine out of the figure."""
    best, spent = None, 0.0
    for _ in range(3):
        before = _usage()
        parse(text)
        call = _spent(before)
        best = _faster(best, call)
        spent += call["seconds"]
        if spent >= LARGE_BUDGET_SECONDS:
            break
    return best


def fastest_batch(parse, text):
    """Small inputs: calls in batches of at least BATCH_SECONDS, for a
    minimum time; the fastest batch counts, per call. On these virtual
    machines the CPU clock now and then reads a short call as taking no time
    at all, which a fastest single call would take as its figure; a batch
    loses such a glitch in its length."""
    batch, best, spent = 1, None, 0.0
    while spent < MIN_SECONDS_SMALL or best is None:
        before = _usage()
        for _ in range(batch):
            parse(text)
        per_call = _spent(before, batch)
        dt = per_call["seconds"] * batch
        spent += max(dt, 0.0)
        if dt >= BATCH_SECONDS:
            best = _faster(best, per_call)
        else:
            batch *= 2
    return best


def child(names, sizes):
    """Measures the named shapes; one JSON line per (shape, size) on stdout."""
    import bidsift_extended

    import bidsift

    parsers = {"specified": bidsift.parse, "extended": bidsift_extended.parse}
    for parse in parsers.values():
        parse("1. warm-up 5 pcs, target 3 USD\nPayment terms: T/T")
    by_name = {s.name: s for s in adversarial_extended.all_shapes()}
    for name in names:
        shape = by_name[name]
        for size in sizes:
            text = shape.build(size, whole_units=True)
            nbytes = len(text.encode("utf-8"))
            row = {"shape": name, "size": size, "bytes": nbytes}
            reset = benchlib.reset_peak()
            rss_before = benchlib.status_bytes("VmRSS:")
            try:
                row.update((fastest_batch if size <= 256 * KIB else fastest_call)(
                    parsers[shape.reading], text))
            except Exception as e:  # noqa: BLE001 - reported, not raised
                row["error"] = f"{type(e).__name__}: {e}"[:200]
            if reset:
                row["peak_added"] = max(0, benchlib.status_bytes("VmHWM:") - rss_before)
            print(json.dumps(row), flush=True)
            del text


def run(shapes, sizes, keep_pages=False):
    """Runs the shapes in child processes; returns the rows. With
    `keep_pages`, the children's allocator keeps the memory that is freed
    (see KEEP_PAGES)."""
    pending = [s.name for s in shapes]
    rows = []
    env = dict(os.environ, GLIBC_TUNABLES=KEEP_PAGES) if keep_pages else None
    while pending:
        proc = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--child", "--sizes",
             ",".join(map(str, sizes))], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            env=env)
        proc.stdin.write("\n".join(pending))
        proc.stdin.close()
        last = time.monotonic()
        import selectors
        sel = selectors.DefaultSelector()
        sel.register(proc.stdout, selectors.EVENT_READ)
        stalled = False
        while True:
            if not sel.select(timeout=5):
                if time.monotonic() - last > STALL_SECONDS:
                    proc.kill()
                    stalled = True
                    break
                continue
            line = proc.stdout.readline()
            if not line:
                break
            last = time.monotonic()
            row = json.loads(line)
            rows.append(row)
            done_sizes = [r["size"] for r in rows if r["shape"] == row["shape"]]
            if len(done_sizes) == len(sizes):
                pending.remove(row["shape"])
                print(f"  {len(shapes) - len(pending)}/{len(shapes)} {row['shape']}",
                      file=sys.stderr, flush=True)
        proc.wait()
        if pending and (stalled or proc.returncode != 0):
            # The first pending shape is the one that stalled or crashed.
            name = pending.pop(0)
            done = {r["size"] for r in rows if r["shape"] == name}
            for size in sizes:
                if size not in done:
                    rows.append({"shape": name, "size": size,
                                 "error": "stalled" if stalled else f"child exit {proc.returncode}"})
    return rows


def summarize(shapes, rows, sizes):
    by_shape = {}
    for r in rows:
        by_shape.setdefault(r["shape"], {})[r["size"]] = r
    out = []
    for shape in shapes:
        mine = by_shape.get(shape.name, {})
        per_byte = {s: mine[s]["seconds"] / mine[s]["bytes"] for s in sizes
                    if s in mine and "seconds" in mine[s]}
        errors = sorted({mine[s]["error"] for s in sizes if s in mine and "error" in mine[s]})
        ratio = None
        if sizes[0] in per_byte and sizes[-1] in per_byte:
            # A call faster than the clock reads as 0: it counts as one tick.
            ratio = per_byte[sizes[-1]] / max(per_byte[sizes[0]], TICK / mine[sizes[0]]["bytes"])
        big = mine.get(sizes[-1], {})
        memory = big["peak_added"] / big["bytes"] if "peak_added" in big and big.get("bytes") else None
        # At the largest size: the kernel's share of the time (page faults,
        # mostly) and the pages faulted in per KiB of input. The kernel
        # reports the share from clock ticks, so for a call of a few
        # milliseconds it is coarse (0 or 100%); the faults are exact.
        kernel_share = (big["system_seconds"] / big["seconds"]
                        if big.get("seconds") and "system_seconds" in big else None)
        faults_per_kib = big["faults"] * KIB / big["bytes"] if "faults" in big else None
        out.append({"shape": shape.name, "rule": shape.rule,
                    "ns_per_byte": {str(s): v * 1e9 for s, v in per_byte.items()},
                    "ratio": ratio, "memory": memory, "errors": errors,
                    "kernel_share": kernel_share, "faults_per_kib": faults_per_kib,
                    "ok": not errors and ratio is not None and ratio <= SCALING_TARGET
                    and (memory is None or memory <= MEMORY_TARGET)})
    return out


def select(shapes, rules=None, match=None, every=1, keep=None, part=0):
    """The shapes of the given rules (comma-separated) whose names contain
    `match` and, with `keep`, whose names are in it; then every `every`th,
    from the `part`th on (0-based), so that the parts of one `every` cover
    the selection once."""
    if rules:
        wanted = set(rules.split(","))
        shapes = [s for s in shapes if s.rule in wanted]
    if match:
        shapes = [s for s in shapes if match in s.name]
    if keep is not None:
        shapes = [s for s in shapes if s.name in keep]
    every = max(every, 1)
    return shapes[part % every::every]


def merged_rows(paths):
    """The rows of the JSON files that --json wrote, in order, and their
    sizes, which must be the same in every file. A later file's row for a
    shape and size replaces an earlier one's (see summarize)."""
    rows, sizes = [], None
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if sizes is not None and data["sizes"] != sizes:
            raise SystemExit(f"{path}: sizes {data['sizes']}, not {sizes} as before")
        sizes = data["sizes"]
        rows += data["rows"]
    return rows, sizes


def earlier_runs(paths):
    """The shapes that the earlier runs in `paths` measured, in the
    generator's order, with their rows and sizes (see merged_rows)."""
    rows, sizes = merged_rows(paths)
    names = {r["shape"] for r in rows}
    return [s for s in adversarial_extended.all_shapes() if s.name in names], rows, sizes


def size_label(size):
    return f"{size // MIB} MiB" if size >= MIB else f"{size // KIB} KiB"


def markdown(summary, sizes, worst=15):
    """Per rule: the shape count, the worst time ratio and memory, failures;
    then the slowest shapes per byte at the largest size."""
    lines = [f"| rule | shapes | worst time/byte ratio {size_label(sizes[-1])} ÷ "
             f"{size_label(sizes[0])} | worst peak memory ÷ input | exceptions | verdict |",
             "|---|---:|---:|---:|---:|---|"]
    rules = {}
    for s in summary:
        rules.setdefault(s["rule"], []).append(s)
    for rule, group in rules.items():
        ratios = [s["ratio"] for s in group if s["ratio"] is not None]
        mems = [s["memory"] for s in group if s["memory"] is not None]
        errors = sum(1 for s in group if s["errors"])
        verdict = "ok" if all(s["ok"] for s in group) else "**over target**"
        lines.append(f"| {rule} | {len(group)} | {max(ratios, default=float('nan')):.2f}× | "
                     f"{max(mems, default=float('nan')):.1f}× | {errors} | {verdict} |")
    lines += ["", f"| slowest shapes at {size_label(sizes[-1])} | "
              + " | ".join(f"ns/byte {size_label(s)}" for s in sizes) + " | ratio | memory |",
              "|---|" + "---:|" * (len(sizes) + 2)]
    key = str(sizes[-1])
    ranked = sorted((s for s in summary if key in s["ns_per_byte"]),
                    key=lambda s: -s["ns_per_byte"][key])
    for s in ranked[:worst]:
        cells = " | ".join(f"{s['ns_per_byte'].get(str(z), float('nan')):.0f}" for z in sizes)
        mem = f"{s['memory']:.1f}×" if s["memory"] is not None else "–"
        ratio = f"{s['ratio']:.2f}×" if s["ratio"] is not None else "–"
        lines.append(f"| `{s['shape']!r}` | {cells} | {ratio} | {mem} |")
    bad = [s for s in summary if not s["ok"]]
    lines += ["", f"{len(summary)} shapes, {len(bad)} over target or failing."]
    for s in bad[:50]:
        kernel = ""
        if s.get("kernel_share") is not None:
            kernel = (f", kernel {s['kernel_share']:.0%} of the time at {size_label(sizes[-1])}, "
                      f"{s['faults_per_kib']:.2f} page faults per KiB")
        lines.append(f"- `{s['shape']!r}`: ratio {s['ratio']}, memory {s['memory']}, "
                     f"{s['errors']}{kernel}")
    return "\n".join(lines)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sizes", default=",".join(map(str, DEFAULT_SIZES)))
    ap.add_argument("--rules", help="comma-separated rules (as in the table) to run")
    ap.add_argument("--match", help="run only shapes whose name contains this text")
    ap.add_argument("--every", type=int, default=1,
                    help="run every Nth shape of the selection (an even sample of "
                         "rules and forms, for the largest sizes)")
    ap.add_argument("--part", type=int, default=0,
                    help="with --every N: which of the N samples to run (0-based)")
    ap.add_argument("--json", help="write rows and summary to this file")
    ap.add_argument("--again", nargs="+", metavar="JSON",
                    help="run again the shapes over target in these earlier runs "
                         "(the files that --json wrote)")
    ap.add_argument("--merge", nargs="+", metavar="JSON",
                    help="summarize the rows of earlier runs (the files that --json "
                         "wrote, at the same sizes) as one, instead of running shapes; "
                         "a later file's rows replace an earlier one's")
    ap.add_argument("--keep-pages", action="store_true",
                    help="let the allocator keep freed memory, so that large calls do "
                         "not wait for the kernel's fresh pages (an experiment: it "
                         "tells that cost from the parser's own)")
    ap.add_argument("--reading", choices=("specified", "extended", "both"), default="specified",
                    help="whose shapes to run: the specified reading's (bidsift.parse), "
                         "the extended reading's (bidsift_extended.parse) or both")
    ap.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args(argv)
    sizes = [parse_size(s) for s in args.sizes.split(",")]
    if args.child:
        child([line for line in sys.stdin.read().splitlines() if line], sizes)
        return 0
    if args.merge:
        shapes, rows, sizes = earlier_runs(args.merge)
    else:
        keep = None
        if args.again:
            keep = {s["shape"] for s in summarize(*earlier_runs(args.again)) if not s["ok"]}
        pool = {"specified": adversarial.shapes, "extended": adversarial_extended.shapes,
                "both": adversarial_extended.all_shapes}[args.reading]()
        shapes = select(pool, args.rules, args.match, args.every, keep=keep, part=args.part)
        rows = run(shapes, sizes, keep_pages=args.keep_pages)
    if args.json:  # the rows first: they are the hours of work
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"sizes": sizes, "rows": rows}, f, indent=1)
    summary = summarize(shapes, rows, sizes)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"sizes": sizes, "rows": rows, "summary": summary}, f, indent=1)
    print(markdown(summary, sizes))
    return 0 if all(s["ok"] for s in summary) else 1


if __name__ == "__main__":
    sys.exit(main())
