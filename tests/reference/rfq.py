"""Reference model of bidsift's entry routing and RFQ pipeline, in plain Python.

It is a deliberately slow, literal transcription of the rules, used to check
the built module differentially (see compare_rfq.py). The query pipeline is
modelled separately in query.py; this module calls into it for the query
route and for the product groups of every RFQ line item.

Regular expressions. The system's patterns are written for an engine with
Unicode classes and simple case folding. Python's `re` differs in several
ways (its \\s also takes U+001C..U+001F, its \\w leaves out combining marks,
its case-insensitive mode lets "i" match "İ", its "$" also matches before a
final newline), so every pattern is translated once into a `re` pattern
without flags of its own: \\s becomes the Unicode White_Space set, \\w the
letters, marks, decimal digits and connector punctuation, \\b a boundary
between those, each letter of a case-insensitive pattern a class of the
characters with the same simple case folding, and "$" the end of the text.

Positions. The item normalizer finds spans in L, the lower-cased copy of the
working text W, and cuts them from W. Where lower-casing changes a
character's length (İ, ẞ and a few others) the positions of L do not name
the same place in W; this model maps a span of L outward onto the
characters of W whose lower case it touches.
"""

import math
import re
import sys
import unicodedata
from decimal import ROUND_HALF_EVEN, Decimal
from pathlib import Path

import regex

try:
    from . import query as query_model
except ImportError:  # run as a plain module from this directory
    import query as query_model  # type: ignore[no-redef]


# --------------------------------------------------------------------------
# Character classes
# --------------------------------------------------------------------------

WHITE_SPACE = query_model.WHITE_SPACE
WHITE_SPACE_CLASS = r"\t\n\x0b\x0c\r\x20\x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000"


def _class_of_code_points(predicate):
    """A `re` class body listing every code point for which predicate holds."""
    parts = []
    start = None
    for cp in range(0x110001):
        inside = cp <= 0x10FFFF and predicate(chr(cp))
        if inside and start is None:
            start = cp
        elif not inside and start is not None:
            end = cp - 1
            parts.append(_class_char(chr(start)) if start == end
                         else _class_char(chr(start)) + "-" + _class_char(chr(end)))
            start = None
    return "".join(parts)


def _class_char(ch):
    """One character written so that it stands for itself inside a `re` class."""
    return "\\" + ch if ch.isascii() and not ch.isalnum() and ch.isprintable() else ch


def _is_word_char(ch):
    category = unicodedata.category(ch)
    return category[0] in "LM" or category in ("Nd", "Pc")


WORD_CLASS = _class_of_code_points(_is_word_char)
BOUNDARY = f"(?:(?<=[{WORD_CLASS}])(?![{WORD_CLASS}])|(?<![{WORD_CLASS}])(?=[{WORD_CLASS}]))"
# Class bodies of the escapes the patterns use, inside or outside a class
# (Python's \d on str is the category Nd, as the patterns want).
ESCAPE_CLASSES = {"s": WHITE_SPACE_CLASS, "d": r"\d", "w": WORD_CLASS, "n": r"\n", "t": r"\t"}

# Class bodies of the Unicode general categories the patterns name as \p{..}.
PROPERTY_CLASSES = {
    "Lu": _class_of_code_points(lambda ch: unicodedata.category(ch) == "Lu"),
    "L": _class_of_code_points(lambda ch: unicodedata.category(ch)[0] == "L"),
    "Zs": _class_of_code_points(lambda ch: unicodedata.category(ch) == "Zs"),
}


def is_white_space(ch):
    return ch in WHITE_SPACE


trim = query_model.trim


_ALPHABETIC = regex.compile(r"\p{Alphabetic}")


def is_alphabetic_or_numeric(ch):
    """Unicode Alphabetic property, or general category Nd, Nl or No."""
    return bool(_ALPHABETIC.match(ch)) or unicodedata.category(ch) in ("Nd", "Nl", "No")


# Simple case folding: CaseFolding.txt entries of status C and S. Python's
# casefold() applies C and F; a one-character result is the C entry, and the
# few characters that have both an F and an S entry are listed here.
_SIMPLE_FOLD_S = {0x1E9E: 0x00DF, 0x1FBC: 0x1FB3, 0x1FCC: 0x1FC3, 0x1FFC: 0x1FF3}
_SIMPLE_FOLD_S.update(
    {c: c - 8 for base in (0x1F88, 0x1F98, 0x1FA8) for c in range(base, base + 8)})


def simple_fold(ch):
    folded = ch.casefold()
    if len(folded) == 1:
        return folded
    return chr(_SIMPLE_FOLD_S.get(ord(ch), ord(ch)))


_FOLD_MEMBERS = None


def case_variants(ch):
    """Every character whose simple case folding equals that of ch."""
    global _FOLD_MEMBERS
    if _FOLD_MEMBERS is None:
        members = {}
        for cp in range(0x110000):
            c = chr(cp)
            f = simple_fold(c)
            if f != c:
                members.setdefault(f, {f}).add(c)
        _FOLD_MEMBERS = members
    key = simple_fold(ch)
    return sorted(_FOLD_MEMBERS.get(key, {key}) | {ch})


# --------------------------------------------------------------------------
# Patterns
# --------------------------------------------------------------------------

def _translate(source):
    """Translates one of the system's patterns into an equivalent `re` pattern.

    Handles exactly the syntax the patterns use: leading inline flags (?i),
    (?m), and groups (?-i:...) that match case-sensitively; escapes \\s \\d
    \\w \\b \\t, the categories \\p{Lu} \\p{L} \\p{Zs} and escaped punctuation;
    classes with ranges and negation; groups, look-around, alternation and
    quantifiers."""
    flags = ""
    m = re.match(r"\(\?([im]+)\)", source)
    if m:
        flags = m.group(1)
        source = source[m.end():]
    caseless = "i" in flags
    multiline = "m" in flags

    def literal(ch):
        if caseless:
            variants = case_variants(ch)
            if len(variants) > 1:
                return "[" + "".join(_class_char(v) for v in variants) + "]"
        return re.escape(ch)

    def class_member(ch):
        if caseless:
            return "".join(_class_char(v) for v in case_variants(ch))
        return _class_char(ch)

    def category(at):
        """The class body of the \\p{..} whose name starts at `at`, and its end."""
        end = source.index("}", at)
        return PROPERTY_CLASSES[source[at + 1:end]], end + 1

    out = []
    # The case-sensitivity outside each open group.
    outer = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if c == "\\":
            e = source[i + 1]
            i += 2
            if e == "b":
                out.append(BOUNDARY)
            elif e == "p":
                body, i = category(i)
                out.append("[" + body + "]")
            elif e in ESCAPE_CLASSES:
                out.append("[" + ESCAPE_CLASSES[e] + "]")
            else:
                out.append(literal(e))
        elif c == "[":
            i += 1
            negate = source[i] == "^"
            if negate:
                i += 1
            body = []
            while source[i] != "]":
                if source[i] == "\\":
                    e = source[i + 1]
                    i += 2
                    if e == "p":
                        members, i = category(i)
                        body.append(members)
                    else:
                        body.append(ESCAPE_CLASSES.get(e) or class_member(e))
                    continue
                first = source[i]
                if source[i + 1] == "-" and source[i + 2] != "]":
                    last = source[i + 2]
                    i += 3
                    if caseless:
                        body.extend(class_member(chr(cp))
                                    for cp in range(ord(first), ord(last) + 1))
                    else:
                        body.append(_class_char(first) + "-" + _class_char(last))
                else:
                    i += 1
                    body.append(class_member(first))
            i += 1
            out.append("[" + ("^" if negate else "") + "".join(body) + "]")
        elif source.startswith("(?-i:", i):
            outer.append(caseless)
            caseless = False
            out.append("(?:")
            i += 5
        elif c == "(" and source[i + 1] == "?":
            head = re.match(r"\(\?(?::|=|!|<=|<!)", source[i:]).group(0)
            outer.append(caseless)
            out.append(head)
            i += len(head)
        elif c == "(":
            outer.append(caseless)
            out.append(c)
            i += 1
        elif c == ")":
            caseless = outer.pop()
            out.append(c)
            i += 1
        elif c == "{":
            j = source.index("}", i)
            out.append(source[i:j + 1])
            i = j + 1
        elif c in "|?*+.":
            out.append(c)
            i += 1
        elif c == "^":
            out.append("^")
            i += 1
        elif c == "$":
            out.append("$" if multiline else r"\Z")
            i += 1
        else:
            out.append(literal(c))
            i += 1
    return re.compile("".join(out), re.MULTILINE if multiline else 0)


class Pattern:
    """A compiled pattern with the operations the system uses."""

    def __init__(self, source):
        self.source = source
        self.rx = _translate(source)

    def test(self, text):
        return self.rx.search(text) is not None

    def search(self, text, pos=0):
        """The leftmost match at or after pos."""
        return self.rx.search(text, pos)

    def iterate(self, text):
        """All non-overlapping matches, left to right; after an empty match
        the next search starts one character further on."""
        pos = 0
        while pos <= len(text):
            m = self.rx.search(text, pos)
            if m is None:
                return
            yield m
            pos = m.end() if m.end() > m.start() else m.end() + 1

    def replace(self, text, template, count=None):
        """Replaces the first count matches (all when None) by the template,
        in which "$1" stands for group 1 (empty when the group is absent)."""
        pieces, kept = [], 0
        for number, m in enumerate(self.iterate(text)):
            if count is not None and number >= count:
                break
            pieces.append(text[kept:m.start()])
            pieces.append(template.replace("$1", m.group(1) or "") if "$1" in template
                          else template)
            kept = m.end()
        pieces.append(text[kept:])
        return "".join(pieces)


# A number as buyers write it: plain digits, one separator, or thousands groups
# ("1,000,000", "1.000.000", "1,250.50", "1.250,50"). The forms with thousands
# groups come first, so that "1,250.50" is read whole and not cut after "1,250".
# A run of one kind of separator groups thousands only if every separator of
# the run is followed by exactly three digits: "1,000,0000" and "1,000,000,5"
# are no grouped numbers (they read as "1,000" followed by more text, as a
# number with one separator always did). The decimal part after thousands
# groups is a run of digits like any other, so it ends where the rest of a
# pattern needs it to ("1,250.5020ft fcl" is 1,250.50 and "20ft fcl").
GROUPED_END = r"(?![.,]?\d)"
NUMBER = (r"\d+(?:(?:,\d{3})+\.\d+|(?:\.\d{3})+,\d+"
          r"|(?:,\d{3}){2,}" + GROUPED_END + r"|(?:\.\d{3}){2,}" + GROUPED_END
          + r"|[.,]\d+)?")


def read_keyword_table(path):
    """The word lists of the C++ keyword table (tenderkit/src/internal/
    keywords.h), by name without its BIDSIFT_ prefix: each `#define` of one
    string literal, as the pattern text it holds. The model reads the lists
    where the library writes them, so a word added there is modelled too."""
    table = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        m = re.fullmatch(r'#define BIDSIFT_(\w+) (?:R"\((.*)\)"|"([^"\\]*)")', line)
        if m:
            table[m.group(1)] = m.group(2) if m.group(2) is not None else m.group(3)
    return table


KEYWORDS = read_keyword_table(
    Path(__file__).resolve().parents[2] / "tenderkit" / "src" / "internal" / "keywords.h")
NUMBER_END = "[" + KEYWORDS["NUMBER_ENDS"] + "]"
BULLET = "[" + KEYWORDS["BULLETS"] + "]"
LEAD_TIME_KEYWORD = KEYWORDS["LEAD_TIME_KEYWORD"]

# Entry routing (owned by the segmenter module).
RE_DETECT = Pattern(r"(?mi)^\s*\d+" + NUMBER_END + r"\s|^\s*" + BULLET + r"\s|\btarget\s+\d"
                    r"|\b(?:payment\s+terms?|" + LEAD_TIME_KEYWORD + r")\b")

# Segmentation.
RE_NUMBERED = Pattern(r"(?m)^\s*\d+" + NUMBER_END + r"\s+")
RE_BULLET = Pattern(r"(?m)^\s*" + BULLET + r"\s+")
RE_FOOTER_LINE = Pattern(
    r"(?i)^\s*(?:" + LEAD_TIME_KEYWORD + r"|payment\s+terms?|incoterms?|delivery\s+(?:time|terms?)"
    r"|shipping\s+(?:time|terms?)|port\s+of\s+(?:loading|discharge))")
RE_PRODUCT_LINE = Pattern(
    r"(?i)^\s*\d|\b(?:pcs|pieces?|sets?|kg|tons?|rolls?|sheets?|drums?|pallets?|cartons?"
    r"|reels?|boxes?|meters?|litres?|liters?|fcl)\b")

# Trade terms. A "." between two digits does not end a lead time or payment
# value ("2.5 weeks").
TERM_VALUE = r"((?:[^.\n]|(?<=\d)\.(?=\d))+)"
RE_CURRENCY = Pattern(r"\b(" + KEYWORDS["CURRENCY_CODES"] + r")\b")
RE_INCOTERM = Pattern(r"\b(" + KEYWORDS["INCOTERM_CODES"] + r")\b")
# A city word: a capital and the letters after it, of any script; the two
# words of a city stand on one line.
RE_INCOTERM_CITY = Pattern(
    r"\b(" + KEYWORDS["INCOTERM_CODES"] + r")[\t\p{Zs}]+"
    r"(\p{Lu}\p{L}+(?:[\t\p{Zs}]+\p{Lu}\p{L}+)?)")
# The keyword in any letter case; the place begins with a capital as written.
RE_DESTINATION = Pattern(
    r"(?i)\b(?:" + KEYWORDS["DESTINATION_KEYWORDS"]
    + r")\s+((?-i:[A-Z])[a-zA-Z\s]{2,30})(?:[,.]|$)")
RE_LEAD_TIME = Pattern(r"(?i)" + LEAD_TIME_KEYWORD + r"[:\s]+" + TERM_VALUE)
RE_PAYMENT = Pattern(r"(?i)(?:" + KEYWORDS["PAYMENT_KEYWORDS"] + r")[:\s]+" + TERM_VALUE)

# Item normalizer.
RE_MARKDOWN_BOLD = Pattern(r"\*{1,3}([^*]+)\*{1,3}")
RE_PRODUCT_MARKER = Pattern(r"(?i)^\s*product\s*:\s*")
RE_SPEC_MARKER = Pattern(r"(?i),?\s*" + KEYWORDS["SPEC_LABEL"] + r"\s*:\s*")
RE_QTY_NA = Pattern(
    r"(?i),?\s*" + KEYWORDS["QUANTITY_LABEL"] + r"\s*:\s*(?:n/a|nil|tbd|na)(?:\s+\w+)?")
# A price's currency: a code, or a sign of the dong («VNĐ», «₫», a lone «đ»).
PRICE_CURRENCY = r"USD|EUR|GBP|CNY|JPY|VND|SGD|VNĐ|₫|đ(?!\w)"
# An amount with its thousands grouped by single spaces or no-break spaces,
# where a currency or no word follows it.
SPACED_AMOUNT = (r"\d{1,3}(?:" "[ \u00a0]" r"\d{3})+(?:[.,]\d{1,2})?(?![.,]?\d)"
                 r"(?:(?=\s*(?:" + PRICE_CURRENCY + r"))|(?!\s*\w))")
RE_PRICE = Pattern(
    r"(?i)[,(]?\s*(?:" + KEYWORDS["PRICE_MARKERS"] + r")(" + SPACED_AMOUNT
    + "|" + NUMBER + r")\s*(" + PRICE_CURRENCY + r")?\s*(?:/[^\s,).]+)?\s*[.)]?")
RE_QTY = Pattern(
    r"(?i),?\s*(" + NUMBER + r")\s*(tons?|kg|kilograms?|pcs|pieces?|sets?|cartons?|drums?"
    r"|reels?|pallets?|meters?|yards?|liters?|litres?|box|boxes|hundreds?|thousands?|rolls?"
    r"|sheets?|20ft\s*fcl|fcl)\b\.?")
# A Vietnamese unit word counts only as a whole word ("bóng" is not "bó").
RE_QTY_VI = Pattern(
    r",?\s*(" + NUMBER + r")\s*(cái|chiếc|bộ|đôi|tấn|thùng|bó|hộp|tấm|cuộn|kiện|lít)\b")
RE_VI_ORIGIN = Pattern(r"xuất\s+xứ\s+([^\s,;:.()0-9][^,;:.()0-9]*)")
RE_EMPTY_PAREN = Pattern(r"\(\s*[,\s]*\)|\(\s*:\s*\)")
RE_INLINE_SPEC = Pattern(
    r"(?i),?\s*((?:" + NUMBER + r"-)?" + NUMBER + r"(?:\s*[xX×]\s*" + NUMBER
    + r")*\s*(?:mm\b|cm\b|m\b|oz\b|kg\b"
    r"|ml\b|l\b|kw\b|mw\b|kva\b|v\b|ah\b|w\b|khz\b|hz\b|mhz\b|rpm\b|psi\b|mpa\b|bar\b"
    r"|inch(?:es)?\b))")

VI_UNITS = {
    "cái": "pcs", "chiếc": "pcs", "bộ": "sets", "đôi": "pairs", "tấn": "tonnes",
    "thùng": "cartons", "bó": "bundles", "hộp": "boxes", "tấm": "sheets", "cuộn": "rolls",
    "kiện": "bales", "lít": "liters",
}

VI_ORIGINS = [
    ("đức", "Germany"), ("trung quốc", "China"), ("tq", "China"), ("hàn quốc", "South Korea"),
    ("nhật bản", "Japan"), ("ấn độ", "India"), ("việt nam", "Vietnam"), ("vn", "Vietnam"),
    ("campuchia", "Cambodia"), ("thái lan", "Thailand"), ("đài loan", "Taiwan"),
    ("indonesia", "Indonesia"), ("malaysia", "Malaysia"), ("philippines", "Philippines"),
    ("myanmar", "Myanmar"), ("thổ nhĩ kỳ", "Turkey"), ("úc", "Australia"), ("mỹ", "USA"),
]

EN_ORIGINS = [
    "china", "vietnam", "indonesia", "india", "malaysia", "thailand", "south korea", "korea",
    "japan", "bangladesh", "cambodia", "philippines", "brazil", "germany", "turkey", "spain",
    "peru", "australia", "sri lanka", "myanmar", "pakistan", "taiwan",
]


# --------------------------------------------------------------------------
# Entry helpers
# --------------------------------------------------------------------------

def nfc(text):
    """Invisible characters removed, then composed (query_model.canonical)."""
    return query_model.canonical(text)


def unescape(text):
    """Literal backslash-n to a line feed, then literal backslash-t to a tab;
    each pass left to right, without overlap (str.replace does exactly that).
    Then a carriage return that no line feed follows becomes a line feed."""
    text = text.replace("\\n", "\n").replace("\\t", "\t")
    return re.sub("\r(?!\n)", "\n", text)


def capitalize(text):
    if not text:
        return ""
    return text[0].upper() + text[1:]


# --------------------------------------------------------------------------
# Numbers
# --------------------------------------------------------------------------

def _fullmatch(pattern, text):
    return re.fullmatch(pattern, text, re.ASCII) is not None


def read_number(digits, dot_thousands=False):
    """Reads a captured number; None when it holds digits other than ASCII 0-9.

    Thousands groups read whole ("1,000,000", "1.000.000", "1,250.50",
    "1.250,50"); a comma before one or two final digits is a decimal comma;
    with dot_thousands (a Vietnamese unit word, or a price in VND) a "."
    before exactly three final digits groups thousands. Any other number
    reads as before: commas dropped, "." the decimal point."""
    if any(ch not in "0123456789.," for ch in digits):
        return None
    if _fullmatch(r"\d+(?:,\d{3}){2,}", digits):
        text = digits.replace(",", "")
    elif _fullmatch(r"\d+(?:\.\d{3}){2,}", digits):
        text = digits.replace(".", "")
    elif _fullmatch(r"\d+(?:,\d{3})+\.\d+", digits):
        text = digits.replace(",", "")
    elif _fullmatch(r"\d+(?:\.\d{3})+,\d+", digits):
        text = digits.replace(".", "").replace(",", ".")
    elif _fullmatch(r"\d+,\d{1,2}", digits):
        text = digits.replace(",", ".")
    elif dot_thousands and _fullmatch(r"\d+\.\d{3}", digits):
        text = digits.replace(".", "")
    else:
        text = digits.replace(",", "")
    try:
        return float(text)
    except ValueError:
        return None


U64_MAX = 2**64 - 1


def render_quantity(q):
    """A whole quantity as a saturating unsigned integer, any other with
    exactly two decimals, the float's exact value rounded half to even."""
    if math.isfinite(q) and q - math.trunc(q) == 0:
        return str(min(max(int(q), 0), U64_MAX))
    if not math.isfinite(q):
        return "inf" if q > 0 else ("-inf" if q < 0 else "nan")
    return str(Decimal(q).quantize(Decimal("0.01"), rounding=ROUND_HALF_EVEN))


# --------------------------------------------------------------------------
# Segmentation
# --------------------------------------------------------------------------

def segment(text):
    """The item texts of a document: marker mode (numbered, else bulleted)
    or line mode."""
    for marker in (RE_NUMBERED, RE_BULLET):
        matches = list(marker.iterate(text))
        if not matches:
            continue
        items = []
        for i, m in enumerate(matches):
            end = matches[i + 1].start() if i + 1 < len(matches) else len(text)
            candidate = trim(text[m.end():end])
            if candidate:
                items.append(candidate)
        return items

    items = []
    in_footer = items_started = False
    for line in text.split("\n"):
        if line.endswith("\r"):
            line = line[:-1]
        line = trim(line)
        if not line:
            continue
        if in_footer:
            continue
        if RE_FOOTER_LINE.test(line):
            in_footer = True
        elif items_started:
            items.append(line)
        elif RE_PRODUCT_LINE.test(line):
            items_started = True
            items.append(line)
    return items


def whole_request(text):
    """With no marker and no product line, the text before the first footer
    line, trimmed: the one item of a request written as sentences."""
    if RE_NUMBERED.search(text) or RE_BULLET.search(text):
        return None
    body = []
    for line in text.split("\n"):
        if RE_FOOTER_LINE.test(trim(line[:-1] if line.endswith("\r") else line)):
            break
        body.append(line)
    request = trim("\n".join(body))
    return request or None


# --------------------------------------------------------------------------
# Trade terms
# --------------------------------------------------------------------------

def _first_dong_sign(text):
    """Where the first sign of the dong begins: «₫»; or «đ»/«Đ» that no
    letter or digit follows, either after «vn» in any case as a word of its
    own, or right after a digit with at most one space or no-break space
    between. None when there is none."""
    def alnum_at(i):
        return 0 <= i < len(text) and is_alphabetic_or_numeric(text[i])
    for i, ch in enumerate(text):
        if ch == "₫":
            return i
        if ch not in "đĐ" or alnum_at(i + 1):
            continue
        if i >= 2 and text[i - 2:i].lower() == "vn":
            if not alnum_at(i - 3):
                return i - 2
            continue
        j = i - 1 if i > 0 and text[i - 1] in " \u00a0" else i
        if j > 0 and text[j - 1] in "0123456789":
            return i
    return None


def extract_trade_terms(text):
    terms = {"currency": None, "incoterm": None, "destination": None, "lead_time": None,
             "payment": None}
    payment = RE_PAYMENT.search(text)
    currency_at = len(text)
    for m in RE_CURRENCY.iterate(text):
        # In the payment terms «CAD» is cash against documents, a way to pay.
        if (m.group(0) == "CAD" and payment is not None
                and payment.start(1) <= m.start() and m.end() <= payment.end(1)):
            continue
        terms["currency"] = m.group(0)
        currency_at = m.start()
        break
    # A sign of the dong before the first code names the currency as its code.
    dong = _first_dong_sign(text)
    if dong is not None and dong < currency_at:
        terms["currency"] = "VND"
    city = None
    m = RE_INCOTERM_CITY.search(text)
    if m:
        terms["incoterm"] = m.group(1)
        city = trim(m.group(2))
    else:
        m = RE_INCOTERM.search(text)
        if m:
            terms["incoterm"] = m.group(0)
    m = RE_DESTINATION.search(text)
    terms["destination"] = trim(m.group(1)) if m else city
    # The first lead-time keyword that counts: a ":" after the keyword, or a
    # digit in its value.
    pos = 0
    while (m := RE_LEAD_TIME.search(text, pos)) is not None:
        if ":" in text[m.start():m.start(1)] or re.search(r"\d", m.group(1)):
            terms["lead_time"] = trim(m.group(1))
            break
        pos = m.start() + 1
    if payment:
        terms["payment"] = trim(payment.group(1))
    return terms


# --------------------------------------------------------------------------
# Item normalizer
# --------------------------------------------------------------------------

class Working:
    """The working text W with its lower-cased copy L.

    L is made afresh from W whenever asked for. A span of L is mapped onto W
    outward: its start to the first character of W whose lower case it
    touches, its end to the end of the last such character. While lower-casing
    keeps every character's length the mapping is the identity."""

    def __init__(self, text):
        self.w = text

    def lower(self):
        l_text = self.w.lower()
        owners = []
        for index, ch in enumerate(self.w):
            owners.extend([index] * len(ch.lower()))
        assert len(owners) == len(l_text)
        self._owners = owners
        return l_text

    def w_start(self, l_pos):
        return self._owners[l_pos] if l_pos < len(self._owners) else len(self.w)

    def w_end(self, l_pos):
        return self._owners[l_pos - 1] + 1 if l_pos > 0 else 0

    def cut_w(self, start, end):
        self.w = self.w[:start] + self.w[end:]

    def cut_l(self, l_start, l_end):
        start = self.w_start(l_start)
        self.cut_w(start, max(start, self.w_end(l_end)))


def _take_price(item, work):
    m = RE_PRICE.search(work.w)
    if not m:
        return
    currency = m.group(2).upper() if m.group(2) is not None else None
    if currency in ("VNĐ", "₫", "Đ"):
        currency = "VND"
    amount = m.group(1).replace(" ", "").replace("\u00a0", "")
    item["price"] = read_number(amount, dot_thousands=currency == "VND")
    item["currency"] = currency
    # The phrase goes without the white space that ends it, so that the words
    # on either side of it do not run together.
    phrase = m.group(0)
    at = work.w.find(phrase)
    kept = len(phrase)
    while kept > 0 and phrase[kept - 1] in WHITE_SPACE:
        kept -= 1
    work.w = work.w[:at] + work.w[at + kept:]


def _take_quantity(item, work):
    l_text = work.lower()
    last = None
    for m in RE_QTY.iterate(l_text):
        last = m
    if last is not None:
        item["qty"] = read_number(last.group(1))
        item["uom"] = trim(last.group(2))
        if item["uom"].startswith("20ft"):  # «20ftfcl» is written as it reads back
            item["uom"] = "20ft fcl"
    else:
        for m in RE_QTY_VI.iterate(l_text):
            last = m
        if last is None:
            return
        item["qty"] = read_number(last.group(1), dot_thousands=True)
        item["uom"] = VI_UNITS[trim(last.group(2))]
    phrase = last.group(0)
    p = l_text.rfind(phrase)
    if len(l_text[:p].encode()) < len(work.w.encode()):
        work.cut_l(p, p + len(phrase))


def _contains_word(text, key):
    """Whether key stands in text with no letter or number on either side
    (the same test as the end of an English origin name)."""
    start = text.find(key)
    while start != -1:
        end = start + len(key)
        before = start > 0 and is_alphabetic_or_numeric(text[start - 1])
        after = end < len(text) and is_alphabetic_or_numeric(text[end])
        if not before and not after:
            return True
        start = text.find(key, start + 1)
    return False


def _take_vi_origin(item, work):
    l_text = work.lower()
    m = RE_VI_ORIGIN.search(l_text)
    if not m:
        return False
    # The place name ends with its line.
    place, phrase = m.group(1), m.group(0)
    if "\n" in place:
        place = place[:place.index("\n")]
        phrase = phrase[:m.start(1) - m.start(0) + len(place)]
    raw = trim(place)
    item["origin"] = capitalize(raw)
    for key, english in VI_ORIGINS:
        if _contains_word(raw, key):
            item["origin"] = english
            break
    p = l_text.find(phrase)
    work.cut_l(p, p + len(phrase))
    return True


def _take_vi_paren_origin(item, work):
    l_text = work.lower()
    for key, english in VI_ORIGINS:
        form = "(" + key + ","
        p = l_text.find(form)
        if p >= 0:
            item["origin"] = english
            start = work.w_start(p)
            e = work.w_end(p + len(form))
            r = work.w.find(")", e)
            if r < 0:
                work.cut_w(start, e)
                return True
            inner = trim(work.w[e:r])
            if inner in ("", ","):
                replacement = ""
            else:
                replacement = "(" + trim(inner.lstrip(",")) + ")"
            work.w = work.w[:start] + replacement + work.w[r + 1:]
            return True
        form = "(" + key + ")"
        p = l_text.find(form)
        if p >= 0:
            item["origin"] = english
            work.cut_l(p, p + len(form))
            return True
    return False


def _take_en_origin(item, work):
    l_text = work.lower()
    for name in EN_ORIGINS:
        for lead in (", ", "("):
            form = lead + name
            p = l_text.find(form)
            if p < 0:
                continue
            after = p + len(form)
            if after < len(l_text) and is_alphabetic_or_numeric(l_text[after]):
                continue
            item["origin"] = capitalize(name)
            start = work.w_start(p)
            end = work.w_end(after)
            if lead == "(":
                # «(China)»: the closing parenthesis after the name goes too.
                q = end
                while q < len(work.w) and is_white_space(work.w[q]):
                    q += 1
                if q < len(work.w) and work.w[q] == ")":
                    work.cut_w(q, q + 1)
            work.cut_w(start, end)
            return True
    return False


def _word_char_at(text, i):
    return 0 <= i < len(text) and (text[i] == "_" or is_alphabetic_or_numeric(text[i]))


def _take_fraction_dims(item, work):
    """Inch sizes written as fractions before «inch» or «inches» go into the
    dims, left to right, before the other dimensions: «1/2 inch», «1-1/2
    inches». A fraction counts where no letter or digit stands before it
    and none follows the unit."""
    l_text = work.lower()
    spans = []
    floor = 0
    slash = l_text.find("/")
    while slash != -1:
        numerator = slash
        while numerator > floor and l_text[numerator - 1] in "0123456789":
            numerator -= 1
        starts = []
        if numerator >= floor + 2 and l_text[numerator - 1] in "- ":
            whole = numerator - 1
            while whole > floor and l_text[whole - 1] in "0123456789":
                whole -= 1
            if whole < numerator - 1:
                starts.append(whole)
        starts.append(numerator)
        found = None
        if numerator < slash:
            for start in starts:
                length = query_model.fraction_length(l_text[start:])
                if length and start + length > slash and not _word_char_at(l_text, start - 1):
                    found = (start, start + length)
                    break
        end = None
        if found:
            unit = found[1]
            while unit < len(l_text) and l_text[unit] in WHITE_SPACE:
                unit += 1
            for word in ("inches", "inch"):
                if l_text.startswith(word, unit) and not _word_char_at(l_text, unit + len(word)):
                    end = unit + len(word)
                    break
        if end is not None:
            item["dims"].append(l_text[found[0]:end])
            spans.append((found[0], end))
            floor = end
            slash = l_text.find("/", end)
        else:
            slash = l_text.find("/", slash + 1)
    for start, end in reversed(spans):
        work.cut_l(start, end)


def normalize(item_text):
    """One RFQ line item: quantity and unit, target price and currency,
    origin and inline dimensions taken out, the rest re-composed."""
    item = {"text": "", "qty": None, "uom": None, "price": None, "currency": None,
            "origin": None, "dims": []}
    w = trim(item_text)
    w = RE_MARKDOWN_BOLD.replace(w, "$1")
    while w.endswith("."):
        w = w[:-1]
    w = RE_PRODUCT_MARKER.replace(w, "", count=1)
    w = RE_SPEC_MARKER.replace(w, ", ")
    w = RE_QTY_NA.replace(w, "")
    work = Working(w)

    _take_price(item, work)
    _take_quantity(item, work)
    _take_vi_origin(item, work) or _take_vi_paren_origin(item, work) or _take_en_origin(item, work)
    work.w = RE_EMPTY_PAREN.replace(work.w, "")

    _take_fraction_dims(item, work)
    while True:
        l_text = work.lower()
        m = RE_INLINE_SPEC.search(l_text)
        if m is None:
            break
        item["dims"].append(trim(m.group(1)))
        p = l_text.find(m.group(0))
        work.cut_l(p, p + len(m.group(0)))

    # Split at the commas, except one that groups thousands in a number
    # (an ASCII digit before it, exactly three after it).
    pieces = [trim(piece) for piece in re.split(r"(?<![0-9]),|,(?![0-9]{3}(?![0-9]))", work.w)]
    description = " ".join(piece for piece in pieces if piece)
    while description.endswith(":"):
        description = description[:-1]
    description = trim(description)

    if item["qty"] is None:
        item["text"] = description
    elif item["uom"] is not None:
        item["text"] = render_quantity(item["qty"]) + " " + item["uom"] + " " + description
    else:
        item["text"] = render_quantity(item["qty"]) + " " + description
    return item


# --------------------------------------------------------------------------
# Assembly and the Python entry
# --------------------------------------------------------------------------

GROUP_FIELDS = ["colors", "sizes", "materials", "genders", "specs", "standards", "ambiguous"]


def parse_rfq(text, with_groups=True):
    """The RFQ pipeline: (terms, items), items carrying every ParsedItem
    field; the group-derived fields are left out when with_groups is false."""
    text = unescape(nfc(text))
    item_texts = segment(text)
    request = None if item_texts else whole_request(text)
    if request is not None:
        item_texts = [request]
    terms = extract_trade_terms(text)
    items = []
    for index, item_text in enumerate(item_texts, start=1):
        n = normalize(item_text)
        item = {"index": index, "qty": n["qty"], "uom": n["uom"], "price": n["price"],
                "currency": n["currency"] if n["currency"] is not None else terms["currency"],
                "origin": n["origin"], "dims": n["dims"]}
        if request is not None and item["qty"] is None:
            # A request names no unit the normalizer takes: the quantity is
            # that of its first group.
            groups = query_model.parse_query(n["text"])
            if groups and groups[0]["qty"] is not None:
                item["qty"], item["uom"] = groups[0]["qty"], groups[0]["uom"]
        if with_groups:
            groups = query_model.parse_query(n["text"])
            first = groups[0] if groups else None
            item["chunks"] = query_model.chunks_to_string(first["chunks"]) if first else ""
            item["qty_max"] = first["qty_max"] if first else None
            for field in GROUP_FIELDS:
                item[field] = list(first[field]) if first else []
        item["_text"] = n["text"]
        items.append(item)
    return terms, items


def parse(text, with_groups=True):
    """bidsift.parse as seen from Python, as a dict."""
    text = unescape(nfc(text))
    if RE_DETECT.test(text):
        terms, items = parse_rfq(text, with_groups)
        result = {"is_rfq": True, "items": items}
        for name, value in terms.items():
            result["trade_" + name] = value
        return result
    result = {"is_rfq": False, "items": query_model.query_items(text) if with_groups else None}
    for name in ("currency", "incoterm", "destination", "lead_time", "payment"):
        result["trade_" + name] = None
    return result


if __name__ == "__main__":
    import json
    for argument in sys.argv[1:] or [sys.stdin.read()]:
        print(json.dumps(parse(argument), ensure_ascii=False, indent=1))
