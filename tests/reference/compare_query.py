"""Differential check of the query route against the reference reading.

Runs query texts through bidsift.parse and through tests/reference/query.py
and prints every field on which they disagree. Only texts that parse routes
as queries (is_rfq false) are compared. Inputs: the bench query corpus, the
documented examples, and texts generated from a fixed seed.

    .venv/bin/python tests/reference/compare_query.py [--count N] [--seed S]

Exit status 1 when any difference was found.
"""

import argparse
import pathlib
import random
import sys
import unicodedata

import bidsift

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2]))

from tests.reference import query as ref  # noqa: E402

FIELDS = [
    "chunks", "index", "qty", "qty_max", "uom", "colors", "sizes", "materials", "genders",
    "specs", "standards", "ambiguous", "price", "currency", "origin", "dims",
]
CORPUS = pathlib.Path(__file__).resolve().parents[2] / "bench" / "corpus" / "queries.txt"

# Documented examples, including fragments that mean something only inside a
# longer text; each is still a query in its own right.
EXAMPLES = [
    "200 pcs polo shirt OR t-shirt, red, size M đến XL", "polo shirt OR t-shirt", "đến",
    "xanh lá", "green", "grey", "Dear supplier,", "500 pcs Cotton T-shirt white", "t-shirt",
    "200 pcs Cap", "cap payment terms: t/t", "polo shirt", "cotton", "linen",
    "cotton AND linen", "a b", "1,5", "1.5", "3xl", "10k", "a4/a5", "5kg", "5 kg", "5 kgs",
    "5 kilogram", "1,5 kg", "1.5 kg", "2,000 pcs", "0 pcs", "100-200", "-200", "100/200",
    "100 đến 200 cái", "xl/xxl", "m", "size 40, 41", "size 47", "47", "áo nam", "áo",
    "nam áo", "việt nam", "cần thơ", "thơ", "cần", "isolation", "ISOLATION", "iso 9001",
    "ISO 9001", "astm a312 tp304", "ASTM A312", "cotton from china", "from",
    "t-shirt (cotton)", "t-shirt (cotton )", "(cotton", ")",
    "200 pcs polo shirt red, 300 pcs t-shirt blue", "100 or 200", "100 đến 200",
    "polo shirt 200 pcs", "red 200 pcs", "polo shirt, 200 pcs", "200 pcs shirt, 300 pcs cap",
    "red, blue", "cotton or linen", "xl đến s", "200 pcs 300 pcs",
    "polo shirt 200 pcs t-shirt 300 pcs", "polo shirt t-shirt", "300", "polo shirt, 200",
    "red, 200 pcs", "red cotton", "100 đến 200 cái áo", "100/200 pcs", "200/100 pcs",
    "500 pcs bolt 2.37 mm", "bolt", "500 pcs bolt 8 mm", "500 pcs bolt 1.25 mm",
    "shirt size xl đến s", "shirt size m đến 3xl", "pipe dn50 đến dn100",
    "shirt size s đến 40", "red or blue shirt", "shirt", "red red shirt",
    "Tôi cần mua 500 cái áo thun nam cotton màu đỏ size M đến XL",
    "tôi cần mua 500 cái áo thun nam cotton màu đỏ size m đến xl",
    "I need 200 pcs polo shirt, cotton, navy and 300 pcs t-shirt", "i need", "TOÁN", "USDT",
    "ĐỎ", "đỏ", "", "   ", "\t\n",
    # Numbers with several separators.
    "1,000,000 pcs", "0 pcs 1", "50 USD", "1,000,000", "1.000.000", "12,500,000", "1,250.50",
    "1.250,50", "2,500,000.75", "1.000.000,5", "2,25 tấn", "50.000", "1,2345", "1.50 kg",
    "1,000,000 pcs bolts", "1,5 kg coffee", "2,000 pcs cap", "12,500,000 pcs screws",
    "1,250.50 kg rice", "1.250,50 kg rice", "2,500,000.75 kg", "1.000.000,5 kg",
    "1.000.000 pcs", "50.000 pcs", "1,2345 pcs", "2,25 tấn gạo", "3 bóng đèn",
    "10 tấn thép", "5 hộp", "20 cuộn,",
    # Canonically equivalent input.
    "áo thun màu đỏ", unicodedata.normalize("NFD", "áo thun màu đỏ"),
    unicodedata.normalize("NFD", "Tôi cần mua 500 cái áo thun nam cotton màu đỏ size M đến XL"),
    "5 \u212a", "100 \u2126",
    # Hyphen ranges.
    "100-200 pcs áo", "-200 pcs áo", "size S-XL", "-xl", "100-200 pcs", "500 - 1000 cái",
    "500 - 1000 cái áo", "giày size 38-42", "a4-b5", "-5", "50 pcs shirt size S-XL",
    # Words that begin like a standard prefix.
    "isolation gown", "Isopropyl", "dining table", "Dinnerware", "iso", "din", "astm", "jis",
    "ansi", "asme", "haccp", "vde", "iec", "iso9001", "din-933", "ASTM A312", "IEC60204",
    "dining", "isopropyl", "bolts din 933", "gloves en 388",
    # Vietnamese dot thousands.
    "số lượng 3.000 thùng", "1.500 cái", "3.000 thùng", "2.000 đôi", "2.500 kg",
    "1.500 cái áo", "2.000 đôi giày", "2.500 kg rice",
]

# Pieces for generated texts.
NUMBERS = [
    "0", "00", "1", "5", "7", "12", "27", "38", "42", "46", "47", "100", "200", "500",
    "1000", "1,5", "1,50", "1,500", "1,5000", "1,2345", "2,25", "2,000", "1.5", "1.50",
    "1.500", "1.5000", "2.37", "1.25", "0.05", "0.5", "3.000", "50.000", "1,000,000",
    "1.000.000", "12,500,000", "1,250.50", "1.250,50", "2,500,000.75", "1.000.000,5",
    "1,000.5", "1.000,5", "1,000,00", "1,000,000,5", "1.000.000.5", "1,500.000", "1.500,000",
    "1,000.000.000", "1.2.3", "1,2,3", "1,000,0001", "0,5", "0.000", "0,000", "10,5.3",
    "1e5", "9" * 25, "1" * 400, "18446744073709551616", "123456789012345678901",
    "\u0661\u0662", "\uff11\uff12", "1,\u0662\u0663\u0664", "\u0967", "2\u00b2", "½",
    # inch sizes and the ranges they resemble
    "1/2", "3/4", "15/16", "63/64", "1-1/2", "1 1/4", "12-3/8", "3/2", "1/3", "100/200",
    "1/128", "100 1/2", "3/4\"",
]
UNITS = list(ref.UNIT_MAP) + ["thùng", "bó", "hộp", "kiện", "pairs", "k", "x", "%", "usd"]
ATTRIBUTES = (list(ref.COLOR_MAP) + list(ref.SIZE_MAP) + list(ref.MATERIAL_MAP)
              + list(ref.GENDER_MAP) + list(ref.COUNTRY_MAP))
KEYWORDS = (ref.SIZE_KEYWORDS + ref.COLOR_KEYWORDS + ref.MATERIAL_KEYWORDS + ref.SKIP_PHRASES
            + ref.PROTECTED_PHRASES + ref.AND_WORDS + ref.OR_WORDS + ref.RANGE_WORDS)
STANDARDS = ref.STANDARD_PREFIXES + [
    "iso 9001", "iso9001", "din-933", "astm a312", "iec60204", "isolation", "dining",
    "isopropyl", "en 388", "en", "gb 2828", "ansi/asme", "iso-", "astm-a", "iso²", "isoß",
    "iso\u0345", "iso\u2160", "isoⓐ", "iso\u0331", "din_", "iso'", "iso(", "jis:", "vde5",
    "haccp1", "iecx", "asme b16.5", "api 5l", "aws d1.1", "ul 94", "ce marked", "bs en",
]
WORDS = [
    "shirt", "polo shirt", "t-shirt", "cap", "bolt", "bolts", "gloves", "pipe", "áo", "thun",
    "giày", "quần", "bóng đèn", "đèn", "hàng", "gạo", "thép cuộn", "khẩu trang", "y tế",
    "máy", "đúc", "a4-b5", "a4/a5", "x", "from", "for", "with", "the", "nails", "m8",
    "3xl", "10k", "w320", "600x600", "(cotton)", "(china)", "o'neil", "xl-shirt", "s-m",
    "m-l", "mens", "womens", "ß", "İstanbul", "ΣΟΦΙΑ", "ǅemal", "ﬁle", "ŉ", "Ⅻ", "KELVIN",
    "\u212a", "\u2126", "ﬀ", "straße", "dž", "e\u0301", "o\u0308", "\u0301", "x\u0323\u0302",
]
CONNECTORS = [",", "/", " , ", " / ", " and ", " or ", " & ", " + ", " và ", " hoặc ",
              " đến ", " và/hoặc ", "-", " - ", " -", "- ", "--", " -- "]
PUNCTUATION = ["!", "?", ".", ")", "(", "'", ":", ";", "\"", "*", "#", "…", "»", "—", "_", "\x00",
               "😀", "𝟏𝟐", "𝐀", "ẞ", "İso 9001", "\r\n"]
SPACES = [" ", " ", " ", " ", "", "  ", "\t", "\u00a0", "\u2003", "\u3000", "\u202f",
          "\u001c", "\u001f", "\u200b", "\ufeff", "\u2028", "\u0085", "\r", "\v", "\f"]


def spell(rng, piece):
    """Write a piece as a buyer might: as is, capitalised, upper case, or decomposed."""
    roll = rng.random()
    if roll < 0.15:
        piece = piece.upper()
    elif roll < 0.25:
        piece = piece[:1].upper() + piece[1:]
    if rng.random() < 0.1:
        piece = unicodedata.normalize("NFD", piece)
    return piece


def generated_texts(rng, count):
    sizes = list(ref.SIZE_MAP)
    vietnamese_units = sorted(ref.VIETNAMESE_UNIT_WORDS)
    makers = [  # (weight, piece maker)
        (3, lambda: rng.choice(NUMBERS)),
        (6, lambda: rng.choice(NUMBERS) + rng.choice(["", " ", "  ", "\u00a0"])
         + rng.choice(UNITS)),
        (3, lambda: rng.choice(NUMBERS) + " " + rng.choice(vietnamese_units)),
        # quantity ranges
        (4, lambda: rng.choice(NUMBERS) + rng.choice(["-", " - ", " -", "- ", "/", " đến ", " or "])
         + rng.choice(NUMBERS) + rng.choice(["", " "]) + rng.choice(UNITS)),
        # sizes, size context and size ranges
        (3, lambda: rng.choice(ref.SIZE_KEYWORDS) + " " + rng.choice(sizes + NUMBERS)),
        (3, lambda: rng.choice(sizes) + rng.choice(["-", " - ", " đến ", "/", ", "])
         + rng.choice(sizes)),
        (3, lambda: rng.choice(ref.SIZE_KEYWORDS) + " " + rng.choice(NUMBERS + sizes)
         + rng.choice(["-", " - ", " -", "- ", " đến ", ", "]) + rng.choice(NUMBERS + sizes)),
        (6, lambda: rng.choice(ATTRIBUTES)),
        (4, lambda: rng.choice(KEYWORDS)),
        (2, lambda: rng.choice(STANDARDS)),
        (6, lambda: rng.choice(WORDS)),
        (4, lambda: rng.choice(CONNECTORS)),
        (2, lambda: rng.choice(PUNCTUATION)),
        (1, lambda: rng.choice(SPACES)),
        # literal escapes, which the entry turns into a line feed and a tab
        (1, lambda: rng.choice(["\\n", "\\t", "\\", "\\r"])),
    ]
    weights = [weight for weight, _ in makers]
    texts = []
    for _ in range(count):
        pieces = [spell(rng, rng.choices(makers, weights)[0][1]())
                  for _ in range(rng.randint(1, 9))]
        text = ""
        for piece in pieces:
            text += rng.choice(SPACES) if text and rng.random() < 0.85 else ""
            text += piece
        if rng.random() < 0.05:
            text = rng.choice(SPACES) + text + rng.choice(SPACES)
        if rng.random() < 0.05:
            text = unicodedata.normalize(rng.choice(["NFD", "NFKD"]), text)
        if rng.random() < 0.05:
            text = text.upper()
        texts.append(text)
    return texts


def module_items(result):
    return [{field: getattr(item, field) for field in FIELDS} for item in result.items]


def differences(text):
    """Differences for one text as (field, module value, oracle value), or None
    when the text is not a query."""
    result = bidsift.parse(text)
    if result.is_rfq:
        return None
    got = module_items(result)
    want = ref.query_items(ref.entry_text(text))
    if len(got) != len(want):
        return [("items", got, want)]
    found = []
    for number, (mine, theirs) in enumerate(zip(got, want, strict=True), start=1):
        for field in FIELDS:
            if mine[field] != theirs[field]:
                found.append((f"item {number} {field}", mine[field], theirs[field]))
    return found


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    arguments.add_argument("--count", type=int, default=5000, help="generated texts")
    arguments.add_argument("--seed", type=int, default=20240605)
    options = arguments.parse_args()

    corpus = CORPUS.read_text(encoding="utf-8").splitlines()
    texts = corpus + EXAMPLES + generated_texts(random.Random(options.seed), options.count)
    compared = differing = 0
    for text in texts:
        found = differences(text)
        if found is None:
            continue
        compared += 1
        if found:
            differing += 1
            for field, mine, theirs in found:
                print(f"{text!r}\n    {field}: module {mine!r}\n    {' ' * len(field)}  oracle "
                      f"{theirs!r}")
    print(f"{len(texts)} texts, {compared} queries compared, {differing} with differences")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
