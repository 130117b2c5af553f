"""Adversarial input shapes, derived from the parsing rules themselves.

Every shape is a way of making one rule fire over and over: a pattern's
alternative repeated, a repeated group of a pattern stretched into one long
chain, an ontology entry repeated, the first byte that a pre-filter admits
repeated. Each comes with its near-misses (the trigger with its last
character wrong, a chain ending in a partial group or in a non-ASCII
character) and in the contexts that reach different code: alone (the query
route, or wherever the text itself routes), inside one RFQ line item, and as
many line items. Every trigger and chain with ASCII digits is also written
in the digits of another script, and every one with spaces with no-break
spaces: the patterns' digit and space classes read those too, and a scan
that skips ahead over ASCII only walks them again and again.

The rules are read from the plain reference reading under tests/reference/
(the same pattern texts and vocabulary tables that the module implements), so
a new pattern alternative or table entry brings its shapes with it.

    import adversarial
    for shape in adversarial.shapes():
        text = shape.build(256 * 1024)    # about that many UTF-8 bytes

A shape is (prefix, unit, suffix): `build(n)` repeats `unit` between the two
to n bytes, cut at a character boundary; `build(n, whole_units=True)` stops at
the last whole unit, so that texts of different sizes end alike (the scaling
reports compare sizes that way).
"""

import dataclasses
import pathlib
import sys

# The regular-expression parser is re._parser from Python 3.11 on, and
# sre_parse before.
if sys.version_info >= (3, 11):
    import re._constants as C
    import re._parser as sre
else:
    import sre_constants as C
    import sre_parse as sre

REFERENCE = pathlib.Path(__file__).resolve().parents[1] / "tests" / "reference"
sys.path.insert(0, str(REFERENCE))
import query as query_ref  # noqa: E402
import rfq as rfq_ref  # noqa: E402


@dataclasses.dataclass(frozen=True)
class Shape:
    name: str     # unique; says the rule and the form
    rule: str     # the pattern or table the shape comes from
    prefix: str
    unit: str
    suffix: str
    lead: str = ""  # repeated to half the size between prefix and body
    reading: str = "specified"  # the reading it is run through (adversarial_extended.py)

    def build(self, size, whole_units=False):
        """prefix + lead repeated + unit repeated + suffix, `size` UTF-8
        bytes in all. With `whole_units` the run holds whole units only (a
        few bytes short of `size`), so that every size ends the same way: a
        run cut inside a unit ends differently at each size, and an ending
        can change what the whole text costs."""
        head, tail = self.prefix.encode(), self.suffix.encode()
        u = self.unit.encode()
        rest = max(len(u), size - len(head) - len(tail))
        lead = b""
        if self.lead:
            lu = self.lead.encode()
            lead = (lu * (rest // 2 // len(lu) + 1))[:rest // 2 // len(lu) * len(lu)]
        body_len = max(len(u), rest - len(lead))
        if whole_units:
            body_len = max(len(u), body_len // len(u) * len(u))
        body = (u * (body_len // len(u) + 1))[:body_len]
        return (head + lead + body + tail).decode("utf-8", errors="ignore")


# --- samples of a pattern ---------------------------------------------------

# A character that each class escape admits, and one that it refuses.
_CATEGORY_CHAR = {
    C.CATEGORY_DIGIT: "7", C.CATEGORY_NOT_DIGIT: "a",
    C.CATEGORY_SPACE: " ", C.CATEGORY_NOT_SPACE: "a",
    C.CATEGORY_WORD: "a", C.CATEGORY_NOT_WORD: " ",
}
_MAXREPEAT = C.MAXREPEAT


def _class_choices(items):
    """Characters an IN class admits: each literal, each range's ends and
    each category's sample (for a negated class, characters outside it)."""
    if items and items[0][0] == C.NEGATE:
        refused = set()
        for op, av in items[1:]:
            if op == C.LITERAL:
                refused.add(chr(av))
            elif op == C.RANGE:
                refused.update(chr(c) for c in range(av[0], av[1] + 1))
        return [c for c in "x #7é" if c not in refused][:2]
    out = []
    for op, av in items:
        if op == C.LITERAL:
            out.append(chr(av))
        elif op == C.RANGE:
            out += [chr(av[0]), chr(av[1])]
        elif op == C.CATEGORY:
            out.append(_CATEGORY_CHAR[av])
    return out


class _Sampler:
    """Walks a parsed pattern and writes one matching text. Choice points
    (alternatives, class members, optional parts) are numbered in walk order;
    `pick` chooses the option of one of them and the first option everywhere
    else. `stretch` names one repeat whose body is written as a marker, so
    that the caller can repeat it."""

    MARK = "\x00"

    def __init__(self, pick=None, stretch=None):
        self.pick = pick or {}
        self.stretch = stretch
        self.points = []        # number of options of each choice point
        self.repeats = 0        # repeats with max > 1 seen
        self.body = None        # the stretched repeat's body text

    def _choose(self, n):
        k = len(self.points)
        self.points.append(n)
        return self.pick.get(k, 0) % n

    def walk(self, seq):
        out = []
        for op, av in seq:
            if op == C.LITERAL:
                out.append(chr(av))
            elif op == C.NOT_LITERAL:
                out.append("x" if chr(av) != "x" else "y")
            elif op == C.ANY:
                out.append("x")
            elif op == C.IN:
                # The first member, and the members beyond ASCII, which take
                # other byte paths.
                members = _class_choices(av) or ["x"]
                choices = members[:1] + [c for c in members[1:] if ord(c) > 127]
                out.append(choices[self._choose(len(choices))])
            elif op == C.BRANCH:
                alts = av[1]
                out.append(self.walk(alts[self._choose(len(alts))]))
            elif op == C.SUBPATTERN:
                out.append(self.walk(av[3]))
            elif op == C.ATOMIC_GROUP:
                out.append(self.walk(av))
            elif op in (C.MAX_REPEAT, C.MIN_REPEAT, C.POSSESSIVE_REPEAT):
                lo, hi, body = av
                if hi == _MAXREPEAT:
                    index = self.repeats
                    self.repeats += 1
                    if index == self.stretch:
                        self.body = self.walk(body)
                        out.append(self.body * max(lo - 1, 0) + self.MARK)
                        continue
                # Optional and starred parts are written once: the sample
                # then passes through every part of the pattern.
                count = max(lo, 1) if hi >= 1 else 0
                out.append("".join(self.walk(body) for _ in range(count)))
            # AT (anchors, \b) and look-around write nothing.
        return "".join(out)


# Unicode property classes, which Python's parser does not know, as one
# ASCII member each (their samples are written from these).
_PROPERTY_CLASSES = {r"\p{Lu}": "A-Z", r"\p{Ll}": "a-z", r"\p{L}": "a-zA-Z", r"\p{Zs}": " "}


def _parse(source):
    out, i, in_class = [], 0, False
    while i < len(source):
        prop = next((p for p in _PROPERTY_CLASSES if source.startswith(p, i)), None)
        if prop:
            members = _PROPERTY_CLASSES[prop]
            out.append(members if in_class else f"[{members}]")
            i += len(prop)
            continue
        c = source[i]
        if c == "\\":
            out.append(source[i:i + 2])
            i += 2
            continue
        if c == "[" and not in_class:
            in_class = True
        elif c == "]" and in_class:
            in_class = False
        out.append(c)
        i += 1
    return sre.parse("".join(out))


def pattern_samples(source):
    """One text per option of each choice point of the pattern, the other
    points at their first option; duplicates dropped."""
    tree = _parse(source)
    first = _Sampler()
    base = first.walk(tree)
    seen = {base: None}
    for point, n in enumerate(first.points):
        for option in range(1, n):
            seen.setdefault(_Sampler({point: option}).walk(tree), None)
    return [s for s in seen if s.strip()]


def pattern_chains(source):
    """For each repeat of the pattern that may run long, under each option
    of each choice point: (text before, body, text after)."""
    tree = _parse(source)
    first = _Sampler()
    first.walk(tree)
    picks = [{}] + [{point: option} for point, n in enumerate(first.points)
                    for option in range(1, n)]
    out = {}
    for pick in picks:
        count = _Sampler(pick)
        count.walk(tree)
        for r in range(count.repeats):
            s = _Sampler(pick, stretch=r)
            text = s.walk(tree)
            if s.body and s.MARK in text:
                before, after = text.split(s.MARK, 1)
                out.setdefault(s.body, (before, s.body, after))
    return list(out.values())


# --- the rules ----------------------------------------------------------------

def _patterns():
    """name -> pattern text of every pattern of the system."""
    out = {name: p.source for name, p in vars(rfq_ref).items()
           if isinstance(p, rfq_ref.Pattern)}
    out["NUMBER"] = rfq_ref.NUMBER
    return out


def _vocabulary():
    """name -> entries of every ontology table of the query lexer."""
    q = query_ref
    tables = {
        "standard_prefixes": q.STANDARD_PREFIXES, "size_keywords": q.SIZE_KEYWORDS,
        "color_keywords": q.COLOR_KEYWORDS, "material_keywords": q.MATERIAL_KEYWORDS,
        "skip_phrases": q.SKIP_PHRASES, "protected_phrases": q.PROTECTED_PHRASES,
        "and_words": q.AND_WORDS, "or_words": q.OR_WORDS, "range_words": q.RANGE_WORDS,
        "color_map": list(q.COLOR_MAP), "size_map": list(q.SIZE_MAP),
        "material_map": list(q.MATERIAL_MAP), "gender_map": list(q.GENDER_MAP),
        "country_map": list(q.COUNTRY_MAP), "unit_map": list(q.UNIT_MAP),
        "quantity_range_words": q.QUANTITY_RANGE_WORDS,
        "item_label_words": q.ITEM_LABEL_WORDS,
        # The lexer's separator marks, a rule of its own rather than a table.
        "separator_marks": ["/", ","],
    }
    return tables


# Readings that no single pattern or table holds, each as (rule, name,
# prefix, unit, suffix): the unit is repeated, so that the reading fires, or
# nearly fires, over and over.
_READINGS = [
    # «to» between quantities, as ranges and as one long chain of them.
    ("quantity_range_words", "to range", "", "5 to 7 pcs ", ""),
    ("quantity_range_words", "to chain", "", "5 to ", "7 pcs"),
    ("quantity_range_words", "to before no number", "", "5 to x ", ""),
    # The far end of a Vietnamese range takes the near end's unit.
    ("vietnamese_range", "near end's unit", "", "1.000 cái đến 2.000 ", ""),
    ("vietnamese_range", "colon before the connector", "", "1.000: đến 2.000 cái ", ""),
    ("vietnamese_range", "connector chain", "1.000 cái", " đến 2.000", ""),
    # Hyphen ranges before a dimension unit, and a chain of hyphens.
    ("RE_INLINE_SPEC", "hyphen range dimension", "1. Motor ", "380-480v ", ""),
    ("RE_INLINE_SPEC", "hyphen chain dimension", "1. Motor ", "380-", "480v"),
    ("RE_INLINE_SPEC", "hyphen range near-miss", "1. Motor ", "380-480vx ", ""),
    ("RE_INLINE_SPEC", "hyphen range glued", "1. Motor ", "1-2v", ""),
    # Numbers that are no quantity, kept whole as words.
    ("decimal_words", "decimal percent", "", "14.5% ", ""),
    ("decimal_words", "decimal run", "", "1.", "5%"),
    ("decimal_words", "thousands run glued", "", "1,000", "x"),
    # Item labels, and labels after words.
    ("item_label_words", "labels", "", "item 1: 200 pcs cap, ", ""),
    ("item_label_words", "label chain", "", "item 1: ", "200 pcs cap"),
    ("item_label_words", "labels after words", "", "line line 3: ", ""),
    # Attributes before the first quantity: one long leading group.
    ("leading_attributes", "colours", "", "red, ", "200 pcs cap"),
    ("leading_attributes", "keyed sizes", "", "size: m, ", "200 pcs cap"),
    ("leading_attributes", "many kinds", "", "cotton, men, iso 9001, red, ", "5 pcs cap"),
    # «;» ends size context.
    ("semicolon", "size context", "", "size: l; 300 pcs ", ""),
    # Measures joined by «x»: with a length, without one (a count), and
    # glued metres.
    ("dimensions", "with a length", "", "30cm x ", "100m"),
    ("dimensions", "without a length", "", "2 x ", "500 pcs"),
    ("dimensions", "each with a length", "", "30cm x 100m, 500 rolls ", ""),
    ("dimensions", "glued metres", "", "30m x ", "2"),
    ("dimensions", "glued metres apart", "", "cable 1m, ", "5 pcs"),
    ("spaced_units", "metres", "", "80 m ", ""),
    # An Incoterm at each line end: the place is never on the next line.
    ("RE_INCOTERM_CITY", "code at line ends", "1. Cap, 5 pcs\n", "FOB\nPayment ", ""),
    ("RE_INCOTERM_CITY", "code before tabs", "1. Cap, 5 pcs\n", "FOB \t ", "Haiphong"),
    # A request without product lines: many lines, one item.
    ("request", "lines", "Need chairs, target 12 USD\n", "please quote chairs\n", ""),
    ("request", "lines before a footer", "target 12 USD\n", "need chairs\n",
     "Payment terms: T/T"),
    # Invisible characters, alone, inside numbers and words.
    ("invisible", "zero-width spaces", "", "\u200b", "200 pcs cap"),
    ("invisible", "byte-order marks", "", "\ufeff", "1. Cap, 200 pcs"),
    ("invisible", "inside a quantity", "", "200\u200b pcs\u2060 cap ", ""),
    ("invisible", "between a letter and its mark", "", "a\u200b\u0301", ""),
]


# The tables whose entries join words: each also stands between words
# («a,a,…», «a and a and …»), where the pipeline builds one group of many
# chunks.
CONNECTOR_TABLES = ("and_words", "or_words", "range_words", "separator_marks")


def _near_miss(text):
    """The text with its last character wrong."""
    last = text[-1]
    return text[:-1] + ("q" if last != "q" else "z") if last.isalpha() else text[:-1] + "é"


# How one trigger text is repeated: with nothing, a space or a line break
# between the copies.
SEPARATORS = {"glued": "", "spaced": " ", "lines": "\n"}

# Where a run is put: as the text itself, inside one numbered RFQ line item,
# or with every copy its own line item.
CONTEXTS = ("alone", "item", "items")


def _in_context(context, prefix, unit, suffix):
    if context == "alone":
        return prefix, unit, suffix
    if context == "item":
        return "1. x " + prefix, unit, suffix
    return "", "1. " + prefix + unit + suffix + "\n", ""


# Digits of another script, which the patterns' \d reads as well: every
# trigger and chain with ASCII digits is also written in Arabic-Indic digits
# and, for the chains, with the two scripts mixed (the chain's body once in
# each).
_OTHER_DIGITS = str.maketrans("0123456789", "٠١٢٣٤٥٦٧٨٩")


def _other_digits(text):
    return text.translate(_OTHER_DIGITS)


def _mixed_digits(text):
    """Every second digit of the text in Arabic-Indic digits."""
    out, k = [], 0
    for c in text:
        if c.isascii() and c.isdigit():
            k += 1
            if k % 2 == 0:
                c = c.translate(_OTHER_DIGITS)
        out.append(c)
    return "".join(out)


def _has_digit(text):
    return any(c.isascii() and c.isdigit() for c in text)


# White space beyond ASCII, which the patterns' \s reads as well: every
# trigger and chain with a space is also written with no-break spaces.
def _no_break_spaces(text):
    return text.replace(" ", "\u00a0")


# Rules written by hand rather than as a pattern or a table, with the forms
# they read: inch sizes as fractions (the lexer and the RFQ dimensions),
# currency signs on either side of an amount (the extended reading's price
# and the dong signs of the specified one) and amounts whose thousands are
# grouped by spaces.
HAND_RULES = {
    "fraction": ["1/2", "3/4\"", "15/16", "1-1/2", "1 1/4", "1/2 inch", "1-1/2 inches",
                 "3/2", "1/128", "100/200"],
    "currency sign": ["$24.95", "US$ 12", "USD 14.99", "€ 53,20", "53,20 €", "£9.99", "¥1,200",
                      "1.200.000₫", "200.000 đ", "5 VNĐ", "target 5 vnđ", "unit price: $3/pc",
                      "đơn giá 95.000 VND/cái", "at USD 3.20/pc", "giá 5đ"],
    "spaced price": ["target 450 000 VND", "target 1 029,00 €", "@ 12 500 000 đ",
                     "target 5 100 pcs", "price 450 000"],
}

# Chains of the hand rules: (before, body repeated, after).
HAND_CHAINS = {
    "fraction": [("", "1 ", "1/2"), ("1", "1", "/2 inch"), ("", "1/", "2"), ("", "1-", "1/2")],
    "currency sign": [("", "$", "5"), ("", "$ ", "5"), ("", "1 ", "USD"), ("", "đ ", "5"),
                      ("", "5 ", "đ")],
    "spaced price": [("target 1", " 000", " VND"), ("target 1", " 000", ""),
                     ("@ 1", " 000", " x"), ("$1", " 000", ",5"), ("1", " 000", " €")],
}


def _triggers():
    """(rule, trigger name, text) for every sample of every pattern, a few
    entries of every vocabulary table and the forms of the hand rules."""
    out = [(rule, f"{rule}:{text}", text) for rule, texts in HAND_RULES.items() for text in texts]
    for name, source in _patterns().items():
        # A number inside another pattern is written plainly: the forms of
        # numbers are the NUMBER rule's own samples and chains.
        if name != "NUMBER":
            source = source.replace(rfq_ref.NUMBER, "7")
        for k, sample in enumerate(pattern_samples(source)):
            out.append((name, f"{name}#{k}", sample))
    for name, entries in _vocabulary().items():
        picked = sorted(set(entries), key=lambda e: (len(e), e))
        # In a fixed order (a set's would change with the string hash seed,
        # and with it every sample that `--every` takes).
        for entry in dict.fromkeys(
                [picked[0], picked[-1], max(entries, key=lambda e: e.count(" "))]):
            out.append((name, f"{name}:{entry.strip()}", entry))
    return out


def shapes():
    """Every shape, in a fixed order."""
    out = {}
    texts = set()  # a text that two rules give is one shape, the first's

    def add(rule, name, prefix, unit, suffix, lead=""):
        text = (prefix, unit, suffix, lead)
        if unit and name not in out and text not in texts:
            out[name] = Shape(name, rule, prefix, unit, suffix, lead)
            texts.add(text)

    plain = _triggers()
    plain_names = {name for _, name, _ in plain}
    triggers = plain + [(rule, f"{name} other digits", _other_digits(text))
                        for rule, name, text in plain if _has_digit(text)]
    triggers += [(rule, f"{name} no-break spaces", _no_break_spaces(text))
                 for rule, name, text in plain if " " in text]
    for rule, name, text in triggers:
        for sep_name, sep in SEPARATORS.items():
            for context in CONTEXTS:
                if context == "items" and sep_name != "glued":
                    continue
                add(rule, f"{name} {sep_name} {context}",
                    *_in_context(context, "", text + sep, ""))
        # A letter whose lower case is longer than it (U+0130 İ) before each
        # trigger: the item's text and its lower-case copy then differ in
        # offsets at every trigger, and every cut goes through their map.
        if name in plain_names and any(c.isalpha() for c in text):
            add(rule, f"{name} after a longer lower case item",
                *_in_context("item", "", "\u0130" + text + " ", ""))
        miss = _near_miss(text)
        add(rule, f"{name} near-miss", "", miss + " ", "")
        add(rule, f"{name} near-miss item", *_in_context("item", "", miss + " ", ""))
        # One near-miss after a long stretch of blank lines: every line
        # start of the stretch reaches the same character.
        add(rule, f"{name} near-miss after blank lines", "1. x 5 pcs\n", "\n", miss)
        # The first byte that a pre-filter admits, over and over.
        add(rule, f"{name} first-char item", *_in_context("item", "", text[0], " " + text))
        # Half the item a run of the trigger's first letter or digit and
        # blanks («7 7 7 …»), then the trigger over and over: no later match
        # may walk the run again.
        if rule.startswith("RE_") or rule == "NUMBER" or rule in HAND_RULES:
            first = next((c for c in text if c.isalnum()), text[0])
            add(rule, f"{name} after a run item", "1. x ", text + " ", "", lead=first + " ")
            # The same with a character beyond ASCII that is no letter, digit
            # or blank after each trigger (a soft hyphen): a cut leaves it
            # behind, and the run must not count as a place where a copy of
            # a match could stand.
            add(rule, f"{name} after a run, soft hyphen item", "1. x ", text + "\u00ad ", "",
                lead=first + " ")
        if rule in CONNECTOR_TABLES:
            word = text.strip()
            joins = [("spaced", " " + word + " ")]
            if not word[-1].isalnum():
                joins.append(("glued", word))
            for join_name, join in joins:
                for context in ("alone", "item"):
                    add(rule, f"{name} between words {join_name} {context}",
                        *_in_context(context, "", "a" + join, ""))
    for rule, name, prefix, unit, suffix in _READINGS:
        add(rule, f"{rule} {name}", prefix, unit, suffix)
        if not prefix.startswith("1. "):
            add(rule, f"{rule} {name} item", *_in_context("item", prefix, unit, suffix))
    chains = [(name, list(pattern_chains(source))) for name, source in _patterns().items()]
    chains += list(HAND_CHAINS.items())
    for name, rule_chains in chains:
        for k, chain in enumerate(rule_chains):
            forms = [("", chain)]
            if " " in "".join(chain):
                forms.append((" no-break spaces", tuple(map(_no_break_spaces, chain))))
            if _has_digit(chain[0] + chain[1]):
                before, body, after = chain
                forms += [(" other digits", tuple(map(_other_digits, chain))),
                          (" mixed digits", (_mixed_digits(before), body + _other_digits(body),
                                             _mixed_digits(after)))]
            for form, (before, body, after) in forms:
                base = f"{name} chain{k}{form}"
                add(name, f"{base} complete", before, body, after)
                add(name, f"{base} complete item", *_in_context("item", before, body, after))
                add(name, f"{base} partial item",
                    *_in_context("item", before, body, body[:-1]))
                add(name, f"{base} non-ascii end", before, body, "é")
    return list(out.values())


def table_shapes():
    """Shapes of tables for the extended reading's table reader: many rows
    in every layout, a row of very many cells, a header repeated over and
    over, one very large cell, rows that only continue the row above,
    near-tables that make every line a candidate without being one, and
    many small tables, with list items or prose between them."""
    head = "No\tItem\tQty\tUnit\n"
    rows = [
        ("tab rows", head, "1\tCotton T-shirt, white\t500\tpcs\n", ""),
        ("markdown rows", "| No | Item | Qty |\n|---|---|---|\n", "| 1 | Cap | 5 |\n", ""),
        ("semicolon rows", "No;Item;Qty\n", '1;"Cap; red";"1,200"\n', ""),
        ("comma rows with number commas", "Item,Qty\n", "Cap,1,200\n", ""),
        ("fixed-width rows", "No   Item          Qty\n", "1    Cap           5\n", ""),
        ("dot leader rows", "", "Cap ........ 5 pcs\n", ""),
        ("header-less tab rows", "", "Cap\t5\tpcs\n", ""),
        ("continuation rows", head + "1\tCap\t5\tpcs\n", "\tred\t\t\n", ""),
        ("total rows", head, "Total\t\t5\t\n", ""),
        ("header repeated", "", head, "1\tCap\t5\tpcs\n"),
        ("row of many cells", "Item\tQty\n", "a\t", "\n"),
        ("bars of one line", "Item | Qty\n", "|", "\n"),
        ("one large cell", "Item\tQty\nShirt ", "x", "\t5\n"),
        ("one large quantity cell", "Item\tQty\nShirt\t", "1 000 ", "\n"),
        ("spaces of one line", "Item  Qty\nCap  ", "a  ", "5\n"),
        ("near-table lines", "", "Qty  of\tcap\n", ""),
        ("many small tables", "", "Item\tQty\nShirt\t5\nCap\t6\nNote\n", ""),
        ("small tables between list items", "",
         "No | Item | Qty\n1 | Cap | 5\n2 | Hat | 6\n- Belt 5 pcs\n", ""),
        ("header-less tables between prose", "", "Cap\t5\tpcs\nHat\t6\tpcs\nThanks\n", ""),
    ]
    return [Shape(f"table: {name}", "table", prefix, unit, suffix)
            for name, prefix, unit, suffix in rows]


if __name__ == "__main__":
    all_shapes = shapes()
    for s in all_shapes:
        print(f"{s.name!s:60} {s.build(48)!r}")
    print(len(all_shapes), "shapes", file=sys.stderr)
