"""Every adversarial shape rewritten in other characters, for growth.

The shapes of adversarial.py are written in ASCII (and some in other digits
and no-break spaces). A hand scanner that skips over ASCII only can still be
quadratic when the same text comes in other characters. This probe rewrites
each shape by each variant below (tabs for spaces, CRLF line ends, capitals,
decomposed letters, other white space, …), parses it at two sizes and prints
every variant whose time per byte grows by more than the limit (a quadratic
step shows as about 8x for 8x the size, a linear one stays near 1x), or
whose call at the larger size holds more memory at its peak than the
memory limit times the input.

    python bench/adversarial_variants.py                       # every shape
    python bench/adversarial_variants.py --every 4 --part 1    # a quarter
    python bench/adversarial_variants.py --variants tab,upper --match RE_QTY

It is a probe, quick enough to run in full (a few minutes on one core); a
suspect it prints is then measured with adversarial_report.py at the sizes
that count, and kept as a shape of the generator if it is a fault.
"""

import argparse
import dataclasses
import gc
import os
import sys
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import adversarial  # noqa: E402
import benchlib  # noqa: E402


def _decomposed(text):
    # Letters with diacritics, decomposed: the canonical form composes them.
    return unicodedata.normalize("NFD", text.replace("a", "á").replace("o", "ộ"))


# name -> rewrite of a text. Each keeps the shape's structure and changes the
# characters a scanner may take a short cut over.
VARIANTS = {
    "no-break space": lambda t: t.replace(" ", "\u00a0"),
    "ideographic space": lambda t: t.replace(" ", "\u3000"),
    "tab": lambda t: t.replace(" ", "\t"),
    "vertical tab": lambda t: t.replace(" ", "\x0b"),
    "zero-width space": lambda t: t.replace(" ", " \u200b"),
    "crlf": lambda t: t.replace("\n", "\r\n"),
    "cr": lambda t: t.replace("\n", "\r"),
    "line separator": lambda t: t.replace("\n", "\u2028"),
    "escaped newline": lambda t: t.replace("\n", "\\n"),
    "upper": str.upper,
    "dotted capital i": lambda t: t.replace("i", "\u0130").replace("I", "\u0130"),
    "decomposed": _decomposed,
    "latin beyond ascii": lambda t: t.replace("a", "é").replace("t", "ţ"),
    "soft hyphen": lambda t: t.replace("a", "a\u00ad"),
    "em dash before blanks": lambda t: t.replace(" ", "\u2014 "),
    "middle dot after digits": lambda t: "".join(c + "\u00b7" if "0" <= c <= "9" else c for c in t),
    "fullwidth digits": lambda t: t.translate(str.maketrans("0123456789", "０１２３４５６７８９")),
    "combining mark on digits": lambda t: "".join(
        c + "\u0301" if "0" <= c <= "9" else c for c in t),
    "superscript two": lambda t: t.replace("2", "\u00b2"),
}


def variants_of(shape, names):
    for name in names:
        rewrite = VARIANTS[name]
        v = dataclasses.replace(shape, name=f"{shape.name} [{name}]",
                                prefix=rewrite(shape.prefix), unit=rewrite(shape.unit),
                                suffix=rewrite(shape.suffix), lead=rewrite(shape.lead))
        if (v.prefix, v.unit, v.suffix, v.lead) != (shape.prefix, shape.unit, shape.suffix,
                                                    shape.lead):
            yield v


def measure(parse, shape, size, repeats):
    """(ns per byte of the fastest call, peak memory of the first call per
    input byte, or None where it cannot be read)."""
    text = shape.build(size, whole_units=True)
    nbytes = len(text.encode("utf-8"))
    gc.collect()
    reset = benchlib.reset_peak()
    before = benchlib.status_bytes("VmRSS:")
    best = None
    peak = None
    for _ in range(repeats):
        t0 = time.process_time()
        parse(text)
        dt = time.process_time() - t0
        if peak is None and reset:
            peak = max(0, benchlib.status_bytes("VmHWM:") - before) / nbytes
        best = dt if best is None else min(best, dt)
    return best * 1e9 / nbytes, peak


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--variants", default=",".join(VARIANTS),
                    help="comma-separated names (default: all)")
    ap.add_argument("--match", default="", help="only shapes whose name holds this")
    ap.add_argument("--every", type=int, default=1, help="every n-th shape")
    ap.add_argument("--part", type=int, default=0, help="which of the n (0-based)")
    ap.add_argument("--sizes", default="32768,262144", help="two sizes in bytes")
    ap.add_argument("--limit", type=float, default=2.5,
                    help="growth of the time per byte that makes a suspect")
    ap.add_argument("--floor", type=float, default=50.0,
                    help="ns per byte at the larger size below which nothing is a suspect")
    ap.add_argument("--memory-limit", type=float, default=10.0,
                    help="peak memory per input byte at the larger size that makes a suspect")
    args = ap.parse_args()
    names = [n for n in args.variants.split(",") if n]
    unknown = [n for n in names if n not in VARIANTS]
    if unknown:
        ap.error(f"unknown variants: {', '.join(unknown)}; known: {', '.join(VARIANTS)}")
    small, large = (int(s) for s in args.sizes.split(","))

    import bidsift

    # Shapes already written in other digits or spaces are variants themselves.
    shapes = [s for s in adversarial.shapes()
              if args.match in s.name and "digits" not in s.name and "no-break" not in s.name]
    shapes = shapes[args.part::args.every]
    checked = suspects = 0
    for shape in shapes:
        for v in variants_of(shape, names):
            checked += 1
            a, _ = measure(bidsift.parse, v, small, 2)
            b, peak = measure(bidsift.parse, v, large, 2)
            if b > args.limit * a and b > args.floor:
                suspects += 1
                print(f"SUSPECT {v.name}: {a:.1f} -> {b:.1f} ns per byte", flush=True)
            elif peak is not None and peak > args.memory_limit:
                suspects += 1
                print(f"SUSPECT {v.name}: peak memory {peak:.1f}x the input", flush=True)
    print(f"{len(shapes)} shapes, {checked} variants, {suspects} suspects")
    return 1 if suspects else 0


if __name__ == "__main__":
    sys.exit(main())
