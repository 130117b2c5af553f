"""Adversarial shapes of the extended reading (see adversarial.py): its
vocabulary entries and its rules, each made to fire over and over, with
near-misses, in the same contexts, and run through `bidsift_extended.parse`.

The vocabulary is read from the C++ tables themselves: every entry of
phrasekit/src/ontology.cc marked `Reading::Extended` belongs to its table,
so a new extended unit word or colour brings its shapes with it. The rules
(thousands with k, container counts, Vietnamese thousands grouping, lists
of sizes, full-width forms, units with a strict end or written glued) each
have their triggers and chains below.

    import adversarial_extended
    for shape in adversarial_extended.shapes():   # shape.reading == "extended"
        text = shape.build(256 * 1024)
"""

import pathlib
import re

import adversarial
from adversarial import CONTEXTS, SEPARATORS, Shape, _in_context, _near_miss

ONTOLOGY = pathlib.Path(__file__).resolve().parents[1] / "phrasekit" / "src" / "ontology.cc"

# One table of the ontology: `constexpr <type> kName[] = { ... };`.
_TABLE = re.compile(r"constexpr \w+ (k\w+)\[\] = \{(.*?)\n\};", re.S)
# One extended entry: its first quoted text is the key (or the word).
_EXTENDED = re.compile(r'\{"((?:[^"\\]|\\.)*)"[^\n]*Reading::Extended\}')

# Tables whose entries count only right after a number.
AFTER_NUMBER = {"kUnitMap", "kStrictEndUnits", "kGluedUnits", "kNotUnits",
                "kContainerLengths", "kContainerFeetMarks", "kContainerWords"}


def extended_vocabulary():
    """table name -> its extended entries, in table order."""
    out = {}
    for name, body in _TABLE.findall(ONTOLOGY.read_text(encoding="utf-8")):
        entries = [e.encode().decode("unicode_escape").encode("latin-1").decode("utf-8")
                   for e in _EXTENDED.findall(body)]
        if entries:
            out[name] = entries
    return out


# The extended rules: (rule, name, trigger text). Near-misses and contexts
# are added to each as to the vocabulary's triggers.
RULE_TRIGGERS = [
    ("k_thousands", "k before a unit", "7k pcs"),
    ("k_thousands", "k with a decimal", "2.5k units"),
    ("k_thousands", "k before nothing", "7k x"),
    ("k_thousands", "k glued on", "7kpcs"),
    ("containers", "feet and fcl", "2 x 20ft fcl"),
    ("containers", "glued high cube", "3x40hq"),
    ("containers", "mark and word", "1 x 40' container"),
    ("containers", "length alone", "2 x 20 "),
    ("containers", "times sign", "2 × 45 ft"),
    ("vietnamese_grouping", "point and three digits", "gạo 60.000 viên"),
    ("vietnamese_grouping", "point without a unit", "trứng 1.500 "),
    ("size_lists", "comma list", "size 40, 41, 42"),
    ("size_lists", "slash list", "cỡ 38/39/40"),
    ("size_lists", "children's sizes", "size 4, 6, 8"),
    ("full_width", "digits and letters", "５００ cái size Ｌ"),
    ("full_width", "punctuation", "１．Ｃａｐ，２００ ｐｃｓ\n"),
    ("strict_end", "tonnes before a hyphen", "500 t-shirts"),
    ("strict_end", "litres", "5 l, "),
    ("glued_units", "inches spaced", "100 in red"),
    ("glued_units", "inch mark", "2″ pipe"),
]

# Chains: (rule, name, before, body, after): the body repeated.
RULE_CHAINS = [
    ("containers", "container words", "2 x 40", " hq", ""),
    ("containers", "marks", "2 x 40", "'", " fcl"),
    ("vietnamese_grouping", "groups", "gạo 1", ".000", " viên"),
    ("size_lists", "sizes", "size 40", ", 41", " 200 đôi"),
    ("size_lists", "children's sizes", "cỡ 2", "/4", ""),
    ("k_thousands", "k after k", "7", "k", " pcs"),
    ("full_width", "digits", "", "７", " pcs"),
    ("not_units", "product names", "5", " con lăn", ""),
]


def _vocabulary_triggers():
    out = []
    for table, entries in extended_vocabulary().items():
        picked = sorted(set(entries), key=lambda e: (len(e), e))
        for entry in dict.fromkeys(
                [picked[0], picked[-1], max(entries, key=lambda e: e.count(" "))]):
            text = "7 " + entry if table in AFTER_NUMBER else entry
            out.append((table, f"extended {table}:{entry.strip()}", text))
    return out


def shapes():
    """Every shape of the extended reading, in a fixed order."""
    out = {}

    def add(rule, name, prefix, unit, suffix, lead=""):
        if unit and name not in out:
            out[name] = Shape(name, rule, prefix, unit, suffix, lead, reading="extended")

    triggers = _vocabulary_triggers() + [(r, f"extended {r}: {n}", t) for r, n, t in RULE_TRIGGERS]
    for rule, name, text in triggers:
        for sep_name, sep in SEPARATORS.items():
            for context in CONTEXTS:
                if context == "items" and sep_name != "glued":
                    continue
                add(rule, f"{name} {sep_name} {context}", *_in_context(context, "", text + sep, ""))
        miss = _near_miss(text.strip() or text)
        add(rule, f"{name} near-miss", "", miss + " ", "")
        add(rule, f"{name} near-miss item", *_in_context("item", "", miss + " ", ""))
        add(rule, f"{name} first-char item", *_in_context("item", "", text[0], " " + text))
    for rule, name, before, body, after in RULE_CHAINS:
        base = f"extended {rule}: {name} chain"
        add(rule, f"{base} complete", before, body, after)
        add(rule, f"{base} complete item", *_in_context("item", before, body, after))
        add(rule, f"{base} partial item", *_in_context("item", before, body, body[:-1]))
        add(rule, f"{base} non-ascii end", before, body, "é")
    return list(out.values())


def all_shapes():
    """The specified reading's shapes, then the extended reading's."""
    return adversarial.shapes() + shapes()


if __name__ == "__main__":
    import sys

    for s in shapes():
        print(f"{s.name!s:60} {s.build(48)!r}")
    print(len(shapes()), "shapes", file=sys.stderr)
