"""Reference reading of the query pipeline in plain Python.

This is a slow, literal transcription of how a query is read: trim and
lower-case, walk a fixed cascade of recognisers over the ontology, merge
adjacent words, cut the tokens into product groups at quantities and fold each
group. Every scan is the obvious linear one; nothing here is tuned. It serves
as an independent oracle for the compiled module (see compare_query.py).

Tokens are tuples:
    ("Qty", value, unit_text_or_None)     ("Connector", kind)
    ("ColorKeyword",) ("SizeKeyword",) ("MaterialKeyword",)
    ("Color", text) ("Size", text) ("Material", text) ("Gender", text)
    ("Standard", text) ("Ambiguous", text) ("Word", text)
Connector kinds are the strings "And", "Or", "Separator", "To" and, on chunks
only, "NoConnector".
"""

import math
import unicodedata
from decimal import ROUND_HALF_EVEN, Decimal

import regex

# --------------------------------------------------------------------------
# Ontology: 88 list entries and 261 map entries, in insertion order.
# --------------------------------------------------------------------------

STANDARD_PREFIXES = [  # ordered: the first that matches wins
    "astm", "iso", "din", "en ", "jis", "gb ", "bs ", "ansi", "asme", "haccp",
    "ce ", "ul ", "vde", "iec", "nf ", "api ", "aws ",
]
SIZE_KEYWORDS = ["kích thước", "kích cỡ", "cỡ", "size", "taille"]
COLOR_KEYWORDS = ["màu", "màu sắc", "color", "colours", "colors", "colour", "couleur"]
MATERIAL_KEYWORDS = ["chất liệu", "vật liệu", "material", "matière"]
SKIP_PHRASES = [
    "tôi cần mua", "tôi cần", "tôi muốn mua", "tôi muốn", "muốn mua", "muốn", "cần mua",
    "cần", "mua", "khoảng", "từ", "i'm looking for", "i am looking for", "looking for",
    "i'd like", "i need", "i want", "need", "want", "sourcing",
]
PROTECTED_PHRASES = [
    "việt nam", "hồ chí minh", "hà nội", "đà nẵng", "hải phòng", "cần thơ", "quy nhơn",
    "nha trang", "vũng tàu", "cái mép", "hải dương", "bình dương", "đồng nai", "trà xanh",
    "dừa bến tre", "thanh long", "nước mắm", "bột mì", "đồng phục", "đồng tháp", "hợp đồng",
    "đồng thời", "đồng hồ", "đồng bộ", "cam kết", "quảng nam", "hà nam",
]
AND_WORDS = ["và", "và/hoặc", "and", "&", "+"]
OR_WORDS = ["hoặc", "or"]
RANGE_WORDS = ["đến"]
# Range words that join two quantities only; elsewhere they are words.
QUANTITY_RANGE_WORDS = ["to"]
# The words of an item label («item 1:»), before its number and colon.
ITEM_LABEL_WORDS = ["item", "line", "no."]

COLOR_MAP = {
    "đỏ": "red", "xanh": "blue", "xanh lam": "blue", "xanh lá": "green", "đen": "black",
    "trắng": "white", "vàng": "yellow", "cam": "orange", "tím": "purple", "hồng": "pink",
    "xám": "gray", "nâu": "brown",
    "red": "red", "blue": "blue", "green": "green", "black": "black", "white": "white",
    "yellow": "yellow", "orange": "orange", "purple": "purple", "pink": "pink",
    "gray": "gray", "grey": "gray", "brown": "brown", "navy": "navy", "beige": "beige",
    "silver": "silver", "amber": "amber", "clear": "clear", "natural": "natural",
    "light grey": "light_gray", "light gray": "light_gray", "pale yellow": "pale_yellow",
}
SIZE_MAP = {
    "xxs": "XXS", "xs": "XS", "s": "S", "m": "M", "l": "L", "xl": "XL", "xxl": "XXL",
    "xxxl": "XXXL", "2xl": "2XL", "3xl": "3XL", "4xl": "4XL",
    "small": "small", "medium": "medium", "large": "large",
    **{str(n): str(n) for n in range(27, 47)},
    "dn15": "DN15", "dn20": "DN20", "dn25": "DN25", "dn32": "DN32", "dn40": "DN40",
    "dn50": "DN50", "dn65": "DN65", "dn80": "DN80", "dn100": "DN100", "dn150": "DN150",
    "dn200": "DN200", "dn300": "DN300",
    "schedule 10": "SCH10", "schedule 40": "SCH40", "schedule 80": "SCH80",
    "sch 40": "SCH40", "sch 80": "SCH80",
}
MATERIAL_MAP = {
    "cotton": "cotton", "polyester": "polyester", "linen": "linen", "silk": "silk",
    "wool": "wool", "nylon": "nylon", "spandex": "spandex", "lycra": "spandex",
    "vải bông": "cotton", "vải polyester": "polyester", "lụa": "silk", "len": "wool",
    "inox": "stainless_steel", "không gỉ": "stainless_steel", "thép": "steel",
    "nhôm": "aluminum", "đồng": "copper", "nhựa": "plastic", "cao su": "rubber",
    "activated carbon": "activated_carbon", "carbon": "carbon_steel", "nitrile": "nitrile",
    "steel": "steel", "stainless": "stainless_steel", "aluminum": "aluminum",
    "aluminium": "aluminum", "copper": "copper", "plastic": "plastic", "rubber": "rubber",
    "carbon steel": "carbon_steel", "cast iron": "cast_iron",
}
GENDER_MAP = {
    "nam": "male", "nữ": "female", "unisex": "unisex", "male": "male", "female": "female",
    "men": "male", "women": "female", "men's": "male", "women's": "female",
}
COUNTRY_MAP = {
    "china": "China", "india": "India", "japan": "Japan", "south korea": "South Korea",
    "taiwan": "Taiwan", "hong kong": "Hong Kong", "vietnam": "Vietnam",
    "thailand": "Thailand", "malaysia": "Malaysia", "indonesia": "Indonesia",
    "philippines": "Philippines", "singapore": "Singapore", "myanmar": "Myanmar",
    "cambodia": "Cambodia", "bangladesh": "Bangladesh", "pakistan": "Pakistan",
    "sri lanka": "Sri Lanka", "australia": "Australia", "new zealand": "New Zealand",
    "germany": "Germany", "france": "France", "italy": "Italy", "spain": "Spain",
    "portugal": "Portugal", "netherlands": "Netherlands", "belgium": "Belgium",
    "poland": "Poland", "czech republic": "Czech Republic", "austria": "Austria",
    "switzerland": "Switzerland", "sweden": "Sweden", "denmark": "Denmark",
    "finland": "Finland", "norway": "Norway", "uk": "UK", "united kingdom": "UK",
    "ukraine": "Ukraine", "turkey": "Turkey", "russia": "Russia", "greece": "Greece",
    "romania": "Romania", "hungary": "Hungary", "usa": "USA", "united states": "USA",
    "canada": "Canada", "mexico": "Mexico", "brazil": "Brazil", "argentina": "Argentina",
    "colombia": "Colombia", "chile": "Chile", "peru": "Peru", "ecuador": "Ecuador",
    "bolivia": "Bolivia", "saudi arabia": "Saudi Arabia", "uae": "UAE",
    "united arab emirates": "UAE", "israel": "Israel", "iran": "Iran", "egypt": "Egypt",
    "south africa": "South Africa", "nigeria": "Nigeria", "ethiopia": "Ethiopia",
    "kenya": "Kenya", "ghana": "Ghana", "morocco": "Morocco", "tanzania": "Tanzania",
    "ivory coast": "Ivory Coast", "kazakhstan": "Kazakhstan", "uzbekistan": "Uzbekistan",
}
# Surface form -> canonical unit text (the unit's text is what reaches `uom`).
UNIT_MAP = {
    "kg": "kg", "kgs": "kg", "kilogram": "kg", "kilograms": "kg",
    "g": "g", "gram": "g",
    "tonne": "tonne", "tonnes": "tonne", "ton": "tonne", "tấn": "tonne",
    "đôi": "đôi",
    "pcs": "pcs", "pc": "pcs", "pieces": "pcs", "piece": "pcs",
    "cái": "cái", "chiếc": "cái",
    "bộ": "bộ",
    "sets": "sets", "set": "sets",
    "cuộn": "cuộn",
    "rolls": "rolls", "roll": "rolls",
    "tấm": "tấm",
    "sheets": "sheets", "sheet": "sheets",
    "m²": "m²", "m2": "m²",
    "cm": "cm",
    "mm": "mm",
    "lít": "l", "liters": "l", "litres": "l", "liter": "l", "litre": "l",
    "ml": "ml",
    "dozens": "dozens", "dozen": "dozens",
    "tons": "tonne",
    "drums": "drums", "drum": "drums",
    "pallets": "pallets", "pallet": "pallets",
    "cartons": "cartons", "carton": "cartons",
    "boxes": "box", "box": "box",
    "reels": "reels", "reel": "reels",
    "hundreds": "hundreds", "hundred": "hundreds",
    "thousands": "thousands", "thousand": "thousands",
    "meters": "meters", "meter": "meters", "metres": "meters", "metre": "meters", "m": "meters",
    "20ft fcl": "FCL", "fcl": "FCL",
    "pairs": "pairs", "pair": "pairs", "bundles": "bundles", "bundle": "bundles",
    "bales": "bales", "bale": "bales", "yards": "yards", "yard": "yards",
}
# Unit words written in Vietnamese: with these a "." before exactly three
# digits groups thousands («1.500 cái» is fifteen hundred).
VIETNAMESE_UNIT_WORDS = {"đôi", "cái", "chiếc", "bộ", "cuộn", "tấm", "tấn", "lít"}
# Units of length and area: a run of measures joined by «x» with one of
# these is a dimension of the product, not the quantity ordered.
LENGTH_UNITS = {"mm", "cm", "meters", "m²", "yards"}
# Unit keys that count only apart from their number: «80 m» is metres, «1m»
# glued to it the product's length.
SPACED_UNITS = {"m"}
# Invisible characters that a text loses before it is read.
INVISIBLE = "\ufeff\u200b\u2060"

# Ordered size lists for size ranges, tried in this order.
SIZE_ORDERS = [
    ["XXS", "XS", "S", "M", "L", "XL", "XXL", "XXXL", "2XL", "3XL", "4XL"],
    ["small", "medium", "large"],
    [str(n) for n in range(27, 47)],
    ["DN15", "DN20", "DN25", "DN32", "DN40", "DN50", "DN65", "DN80", "DN100", "DN150",
     "DN200", "DN300"],
    ["SCH10", "SCH40", "SCH80"],
]

# --------------------------------------------------------------------------
# Character classes
# --------------------------------------------------------------------------

# Unicode White_Space, listed out (str.isspace() also takes U+001C..U+001F).
WHITE_SPACE = frozenset(
    "\t\n\v\f\r \x85\xa0\u1680"
    + "".join(chr(c) for c in range(0x2000, 0x200B))
    + "\u2028\u2029\u202f\u205f\u3000"
)
BOUNDARY_PUNCTUATION = frozenset("!),-./?")
WORD_TERMINATORS = frozenset("!),.?")
VIETNAMESE_LETTERS = frozenset(
    "àáâãèéêìíòóôõùúýăđĩũơư" + "".join(chr(c) for c in range(0x1EA1, 0x1EFA, 2))
)

_DECIMAL_DIGIT = regex.compile(r"\p{Nd}")
_ALPHABETIC = regex.compile(r"\p{Alphabetic}")
_NUMERIC = regex.compile(r"\p{N}")


U64_MAX = 18446744073709551615


def is_digit(ch):
    """Any Unicode decimal digit (general category Nd), not only 0-9."""
    return _DECIMAL_DIGIT.fullmatch(ch) is not None


def is_letter(ch):
    return _ALPHABETIC.fullmatch(ch) is not None


def is_alphanumeric(ch):
    return is_letter(ch) or _NUMERIC.fullmatch(ch) is not None


def trim(text):
    start, end = 0, len(text)
    while start < end and text[start] in WHITE_SPACE:
        start += 1
    while end > start and text[end - 1] in WHITE_SPACE:
        end -= 1
    return text[start:end]


def is_closing_colon(rest):
    """A ":" or ";" followed by white space or by nothing: it ends a word."""
    return rest[:1] in (":", ";") and (len(rest) == 1 or rest[1] in WHITE_SPACE)


def is_boundary(rest):
    return (rest == "" or rest[0] in WHITE_SPACE or rest[0] in BOUNDARY_PUNCTUATION
            or is_closing_colon(rest))


def map_prefix(rest, table):
    """(value, length) of the longest key that starts rest with a boundary after it."""
    best = None
    for key, value in table.items():
        if rest.startswith(key) and is_boundary(rest[len(key):]):
            if best is None or len(key) > best[1]:
                best = (value, len(key))
    return best


def list_match(rest, entries):
    """Length of the longest entry that starts rest with a boundary after it, or 0."""
    best = 0
    for entry in entries:
        if rest.startswith(entry) and is_boundary(rest[len(entry):]):
            best = max(best, len(entry))
    return best


def skip_white_space(text, pos):
    while pos < len(text) and text[pos] in WHITE_SPACE:
        pos += 1
    return pos


# --------------------------------------------------------------------------
# Numbers
# --------------------------------------------------------------------------

def match_number(rest):
    """The number written at the start of rest, as written, or None.

    A number is a run of decimal digits followed by separator groups (a "."
    or "," and digits). When the groups that share the first separator all
    have exactly three digits, they are thousands groups, and one following
    group of the other separator is the decimal part:
    - two or more thousands groups: «1,000,000», «1.000.000», «2,500,000.75»;
    - one thousands group and a decimal part: «1,250.50», «1.250,50».
    Otherwise the number takes at most one group: «1.5», «2,000», and
    «1,000,000,5» is «1,000» followed by more text.
    """
    end = 0
    while end < len(rest) and is_digit(rest[end]):
        end += 1
    if end == 0:
        return None
    groups = []  # (separator, digits)
    pos = end
    while pos + 1 < len(rest) and rest[pos] in ".," and is_digit(rest[pos + 1]):
        digits_end = pos + 1
        while digits_end < len(rest) and is_digit(rest[digits_end]):
            digits_end += 1
        groups.append((rest[pos], rest[pos + 1:digits_end]))
        pos = digits_end
    if not groups:
        return rest[:end]

    # The leading run of groups that share the first separator: thousands
    # groups when every one of them has exactly three digits.
    kind = groups[0][0]
    run = 0
    while run < len(groups) and groups[run][0] == kind:
        run += 1
    grouped = all(len(digits) == 3 for _, digits in groups[:run])
    decimal_follows = run < len(groups)  # a group of the other separator
    if grouped and (run >= 2 or decimal_follows):
        taken = run + (1 if decimal_follows else 0)
    else:
        taken = 1
    for separator, digits in groups[:taken]:
        end += len(separator) + len(digits)
    return rest[:end]


def split_number(number):
    """«1,250.50» -> ("1", [(",", "250"), (".", "50")])."""
    head_end = 0
    while head_end < len(number) and number[head_end] not in ".,":
        head_end += 1
    groups = []
    pos = head_end
    while pos < len(number):
        digits_end = pos + 1
        while digits_end < len(number) and number[digits_end] not in ".,":
            digits_end += 1
        groups.append((number[pos], number[pos + 1:digits_end]))
        pos = digits_end
    return number[:head_end], groups


def number_value(number, vietnamese_unit=False):
    """Float value of a number text from match_number; None unless all digits are 0-9."""
    if any(ch not in "0123456789.," for ch in number):
        return None
    head, groups = split_number(number)
    if not groups:
        literal = head
    elif len(groups) == 1:
        separator, digits = groups[0]
        if separator == ",":
            # A comma before one or two final digits is a decimal comma; any
            # other comma only groups digits and is dropped («1,2345» -> 12345).
            literal = head + "." + digits if len(digits) <= 2 else head + digits
        elif vietnamese_unit and len(digits) == 3:
            literal = head + digits
        else:
            literal = head + "." + digits
    else:
        kind = groups[0][0]
        if groups[-1][0] != kind:
            literal = head + "".join(d for _, d in groups[:-1]) + "." + groups[-1][1]
        else:
            literal = head + "".join(d for _, d in groups)
    return float(literal)  # a digit run too long for a double reads as inf


def format_spec_number(value):
    """A further number as text: whole values as unsigned 64-bit integers
    (saturating), others with one decimal, the float's exact value rounded
    half to even."""
    if math.isinf(value):
        return str(U64_MAX)
    if value.is_integer():
        return str(min(int(value), U64_MAX))
    exact = Decimal(value).quantize(Decimal("0.1"), rounding=ROUND_HALF_EVEN)
    return f"{exact:f}"


def unit_at(rest, pos):
    """The longest unit key at rest[pos:] with a boundary after it, or None."""
    unit = None
    for key in UNIT_MAP:
        if rest.startswith(key, pos) and is_boundary(rest[pos + len(key):]):
            if unit is None or len(key) > len(unit):
                unit = key
    return unit


def range_end_has_vietnamese_unit(after):
    """Whether a range connector ("-", "/" or a range word, a colon before it
    aside) follows, and then a number with a Vietnamese unit word: «1.000
    đến 2.000 cái», «1.000: đến 2.000 cái»."""
    pos = skip_white_space(after, 0)
    if is_closing_colon(after[pos:]):
        pos = skip_white_space(after, pos + 1)
    if after[pos:pos + 1] in ("-", "/"):
        pos += 1
    else:
        length = (list_match(after[pos:], RANGE_WORDS)
                  or list_match(after[pos:], QUANTITY_RANGE_WORDS))
        if not length:
            return False
        pos += length
    pos = skip_white_space(after, pos)
    number = match_number(after[pos:])
    if number is None:
        return False
    unit = unit_at(after, skip_white_space(after, pos + len(number)))
    return unit in VIETNAMESE_UNIT_WORDS


FRACTION_DENOMINATORS = (2, 4, 8, 16, 32, 64)


def _digit_run(text, pos):
    end = pos
    while end < len(text) and text[end] in "0123456789":
        end += 1
    return end


def _plain_fraction_end(text, pos):
    slash = _digit_run(text, pos)
    if slash == pos or text[slash:slash + 1] != "/":
        return 0
    end = _digit_run(text, slash + 1)
    if end == slash + 1:
        return 0
    numerator, denominator = int(text[pos:slash]), int(text[slash + 1:end])
    return end if numerator < denominator and denominator in FRACTION_DENOMINATORS else 0


def fraction_length(rest):
    """The length of an inch size written as a fraction at the start of rest:
    «1/2», «3/4», «15/16» (a whole number smaller than a denominator of 2, 4,
    8, 16, 32 or 64), optionally after a whole part of one or two digits and
    "-" or one space («1-1/2», «1 1/4»); 0 when there is none."""
    whole_end = _digit_run(rest, 0)
    if 1 <= whole_end <= 2 and rest[whole_end:whole_end + 1] in ("-", " "):
        end = _plain_fraction_end(rest, whole_end + 1)
        if end:
            return end
    return _plain_fraction_end(rest, 0)


def word_end(rest, pos):
    """Where a word running on from pos ends: at white space, a word
    terminator or a ":" or ";" that ends it."""
    end = pos
    while end < len(rest) and not (rest[end] in WHITE_SPACE or rest[end] in WORD_TERMINATORS
                                   or is_closing_colon(rest[end:])):
        end += 1
    return end


def times_follows(after):
    """Whether «x» or «×» begins after, white space aside."""
    return after[skip_white_space(after, 0):][:1] in ("x", "×")


def read_quantity(rest, far_end_of_vietnamese_range=False, in_dimension=False):
    """A quantity token at the start of rest, its length and whether its unit
    is a Vietnamese unit word, or None.

    The number must consist of ASCII digits and not be zero. A unit word may
    follow after white space; without one, the number must end at a boundary
    («3xl» and «10k» are not quantities). Dots group thousands before a
    Vietnamese unit word, and in a number without a unit that opens a range
    whose far end has one, or ends a range whose near end has one. A unit of
    SPACED_UNITS glued to its number counts only in a dimension."""
    number = match_number(rest)
    if number is None or not number_value(number):
        return None
    at = skip_white_space(rest, len(number))
    unit = unit_at(rest, at)
    if (unit in SPACED_UNITS and at == len(number) and not in_dimension
            and not times_follows(rest[at + len(unit):])):
        unit = None  # glued: the product's length, unless in a dimension
    if unit is not None:
        vietnamese_unit = unit in VIETNAMESE_UNIT_WORDS
        value = number_value(number, vietnamese_unit)
        return ("Qty", value, UNIT_MAP[unit]), at + len(unit), vietnamese_unit
    if is_boundary(rest[len(number):]):
        value = number_value(number, far_end_of_vietnamese_range
                             or range_end_has_vietnamese_unit(rest[len(number):]))
        return ("Qty", value, None), len(number), False
    return None


def dimension_length(rest, first):
    """The length of a run of measures joined by «x» or «×» that starts with
    the quantity `first` at rest («30cm x 100m»), when one of its measures
    has a unit of length or area; else 0."""
    end = first[1]
    length_unit = first[0][2] in LENGTH_UNITS
    joined = False
    while True:
        link = skip_white_space(rest, end)
        if rest[link:link + 1] not in ("x", "×"):
            break
        link = skip_white_space(rest, link + 1)
        following = read_quantity(rest[link:], in_dimension=True)
        if not following:
            break
        end = link + following[1]
        length_unit = length_unit or following[0][2] in LENGTH_UNITS
        joined = True
    return end if joined and length_unit else 0


def item_label_length(rest):
    """The length of an item label («item 1:», «no. 2:») at rest, or 0."""
    for word in ITEM_LABEL_WORDS:
        if not rest.startswith(word):
            continue
        end = skip_white_space(rest, len(word))
        digits = end
        while end < len(rest) and rest[end] in "0123456789":
            end += 1
        if end > digits and is_closing_colon(rest[end:]):
            return end + 1
    return 0


# --------------------------------------------------------------------------
# Lexer
# --------------------------------------------------------------------------

def tokenize(query):
    text = trim(query).lower()
    if text == "":
        return []
    vietnamese = any(ch in VIETNAMESE_LETTERS for ch in text)
    size_context = False
    after_word = False
    tokens = []
    last_token_end = None  # where the text of the latest token ends
    pos = 0
    # The positions in `tokens` of the latest quantity with a Vietnamese unit
    # word, and of a range connector right after it.
    vietnamese_qty = vietnamese_to = None

    def emit(token, length):
        nonlocal pos, last_token_end
        tokens.append(token)
        pos += length
        last_token_end = pos

    def emit_to(length):
        nonlocal vietnamese_to
        after_vietnamese = vietnamese_qty is not None and vietnamese_qty == len(tokens) - 1
        emit(("Connector", "To"), length)
        if after_vietnamese:
            vietnamese_to = len(tokens) - 1

    while pos < len(text):
        rest = text[pos:]

        # 1. White space.
        if rest[0] in WHITE_SPACE:
            pos += 1
            continue

        # 2. Request lead-ins, skipped without a token.
        length = list_match(rest, SKIP_PHRASES)
        if length:
            pos += length
            continue

        # An inch size written as a fraction is a word, with whatever runs
        # on from it («3/4"»), in any context.
        length = fraction_length(rest)
        if length:
            end = word_end(rest, length)
            emit(("Word", rest[:end]), end)
            after_word = True
            continue

        # 3. Numbers.
        if size_context:
            found = map_prefix(rest, SIZE_MAP)
            if found:
                emit(("Size", found[0]), found[1])
                continue
            number = match_number(rest)
            if number is not None and is_boundary(rest[len(number):]):
                emit(("Word", number), len(number))
                after_word = True
                continue
        else:
            far_end = vietnamese_to is not None and vietnamese_to == len(tokens) - 1
            found = read_quantity(rest, far_end)
            if found:
                # Measures joined by «x»: a dimension, kept as written.
                length = dimension_length(rest, found)
                if length:
                    emit(("Word", rest[:length]), length)
                    after_word = True
                    continue
                emit(found[0], found[1])
                size_context = False
                if found[2]:
                    vietnamese_qty = len(tokens) - 1
                continue

        # 4. Separator marks.
        if rest[0] in "/,":
            emit(("Connector", "Separator"), 1)
            size_context = False
            continue

        # A hyphen range: "-" right after a quantity (white space aside) and
        # before a number that reads as a quantity, or right after a size and
        # before a size.
        if rest[0] == "-" and tokens and all(ch in WHITE_SPACE for ch in text[last_token_end:pos]):
            after = rest[skip_white_space(rest, 1):]
            previous = tokens[-1][0]
            # Outside size context a number after the hyphen is a quantity.
            if (previous == "Qty" and read_quantity(after)) or (
                    previous == "Size" and map_prefix(after, SIZE_MAP)
                    and (size_context or not read_quantity(after))):
                emit_to(1)
                continue

        # A range word between two quantities: «500 to 1000 pcs».
        if (tokens and tokens[-1][0] == "Qty"
                and all(ch in WHITE_SPACE for ch in text[last_token_end:pos])):
            length = list_match(rest, QUANTITY_RANGE_WORDS)
            if length and read_quantity(rest[skip_white_space(rest, length):]):
                emit_to(length)
                continue

        # An item label where no word comes right before it: «item 1:».
        if not tokens or tokens[-1][0] != "Word":
            length = item_label_length(rest)
            if length:
                pos += length
                continue

        # 5.-11. Connector words, keywords and protected names.
        length = list_match(rest, RANGE_WORDS)
        if length:
            emit_to(length)
            continue
        length = list_match(rest, AND_WORDS)
        if length:
            emit(("Connector", "And"), length)
            after_word = size_context = False
            continue
        length = list_match(rest, OR_WORDS)
        if length:
            emit(("Connector", "Or"), length)
            after_word = size_context = False
            continue
        length = list_match(rest, SIZE_KEYWORDS)
        if length:
            emit(("SizeKeyword",), length)
            size_context = True
            continue
        length = list_match(rest, COLOR_KEYWORDS)
        if length:
            emit(("ColorKeyword",), length)
            size_context = False
            continue
        length = list_match(rest, MATERIAL_KEYWORDS)
        if length:
            emit(("MaterialKeyword",), length)
            size_context = False
            continue
        length = list_match(rest, PROTECTED_PHRASES)
        if length:
            emit(("Word", rest[:length]), length)
            after_word, size_context = True, False
            continue

        # 12. Genders; in Vietnamese text only after a word.
        if not vietnamese or after_word:
            found = map_prefix(rest, GENDER_MAP)
            if found:
                emit(("Gender", found[0]), found[1])
                size_context = False
                continue

        # 13. Standards: body prefix, white space, then letters, digits and "-".
        prefix = next((p for p in STANDARD_PREFIXES if rest.startswith(p)), None)
        if prefix is not None and prefix[-1] != " ":
            # A prefix ending in a letter must not run on into a longer word.
            if len(rest) > len(prefix) and is_letter(rest[len(prefix)]):
                prefix = None
        if prefix is not None:
            end = skip_white_space(rest, len(prefix))
            while end < len(rest) and (is_alphanumeric(rest[end]) or rest[end] == "-"):
                end += 1
            emit(("Standard", trim(rest[:end]).upper()), end)
            size_context = False
            continue

        # 14.-15. Colours and sizes.
        found = map_prefix(rest, COLOR_MAP)
        if found:
            emit(("Color", found[0]), found[1])
            size_context = False
            continue
        found = map_prefix(rest, SIZE_MAP)
        if found:
            emit(("Size", found[0]), found[1])
            continue

        # 16. Materials, and countries in text without Vietnamese letters.
        if vietnamese:
            if after_word:
                found = map_prefix(rest, MATERIAL_MAP)
                if found:
                    emit(("Material", found[0]), found[1])
                    after_word, size_context = True, False
                    continue
        else:
            found = map_prefix(rest, MATERIAL_MAP)
            if found:
                emit(("Material", found[0]), found[1])
                size_context = False
                continue
            found = map_prefix(rest, COUNTRY_MAP)
            if found:
                emit(("Ambiguous", found[0]), found[1])
                size_context = False
                continue

        # A ":" or ";" that ends a word is passed over like white space; a
        # ";" ends size context as a "," does.
        if is_closing_colon(rest):
            if rest[0] == ";":
                size_context = False
            pos += 1
            continue

        # 17. Any other word: up to white space, a word terminator or a ":"
        # or ";" that ends it; at least one character. A number in it stays
        # whole («14.5%»).
        number = match_number(rest)
        end = max(word_end(rest, len(number) if number is not None else 0), 1)
        emit(("Word", rest[:end]), end)
        after_word, size_context = True, False

    return merge_words(tokens)


def merge_words(tokens):
    merged = []
    for token in tokens:
        if token[0] == "Word" and merged and merged[-1][0] == "Word":
            merged[-1] = ("Word", merged[-1][1] + " " + token[1])
        else:
            merged.append(token)
    return merged


# --------------------------------------------------------------------------
# Parser
# --------------------------------------------------------------------------

def new_group():
    return {
        "qty": None, "qty_max": None, "uom": None, "chunks": [], "colors": [], "sizes": [],
        "materials": [], "genders": [], "specs": [], "standards": [], "ambiguous": [],
    }


def add_unique(values, value):
    if value not in values:
        values.append(value)


def flush(group, pending, kind):
    if pending:
        group["chunks"].append((" ".join(pending), kind))
        pending.clear()
    elif kind != "NoConnector" and group["chunks"] and group["chunks"][-1][1] == "NoConnector":
        group["chunks"][-1] = (group["chunks"][-1][0], kind)


def add_size_range(sizes, low, high):
    while low in sizes:
        sizes.remove(low)
    for order in SIZE_ORDERS:
        if low in order and high in order:
            a, b = sorted((order.index(low), order.index(high)))
            for size in order[a:b + 1]:
                add_unique(sizes, size)
            return
    add_unique(sizes, low)
    add_unique(sizes, high)


def segment_starts(tokens):
    starts = [0]
    n = len(tokens)
    for i in range(1, n):
        if tokens[i][0] != "Qty":
            continue
        if (i >= 2 and tokens[i - 2][0] == "Qty" and tokens[i - 1][0] == "Connector"
                and (i == n - 1 or tokens[i + 1][0] != "Qty")):
            continue  # the far end of a range such as «100/200»
        s = starts[-1]
        follows_value = tokens[i - 1][0] in ("Color", "Size", "Material", "Word")
        named = any(t[0] in ("Ambiguous", "Word") for t in tokens[s:i])
        counted = any(t[0] == "Qty" for t in tokens[s:i])
        if named and not counted:
            start = tokens[i][2] is None and not follows_value
        else:
            start = not follows_value
        if start:
            starts.append(i)
    return starts


ATTRIBUTE_FIELDS = {
    "Color": "colors", "Size": "sizes", "Material": "materials", "Gender": "genders",
    "Standard": "standards", "Ambiguous": "ambiguous",
}
# What a group with neither a quantity nor a chunk hands to the group after it.
CARRIED_FIELDS = ("colors", "sizes", "materials", "genders", "standards")
ATTRIBUTE_FOLLOWERS = ("ColorKeyword", "SizeKeyword", "MaterialKeyword", "Color", "Size",
                       "Material")


def fold_segment(segment, carried=None):
    """The group of one segment; `carried` holds attribute lists that come
    first in the group."""
    group = new_group()
    for field in CARRIED_FIELDS:
        group[field] = list(carried[field]) if carried else []
    pending = []
    m = len(segment)
    i = 0
    if m and segment[0][0] == "Qty":
        if m >= 3 and segment[1][0] == "Connector" and segment[2][0] == "Qty":
            group["qty"], group["qty_max"] = segment[0][1], segment[2][1]
            group["uom"] = segment[2][2] if segment[2][2] is not None else segment[0][2]
            i = 3
        else:
            group["qty"], group["uom"] = segment[0][1], segment[0][2]
            i = 1
    while i < m:
        token = segment[i]
        tag = token[0]
        if tag == "Qty":
            if group["qty"] is not None or token[2] is None:
                add_unique(group["specs"], format_spec_number(token[1]))
            else:
                group["qty"], group["uom"] = token[1], token[2]
        elif tag == "Connector":
            kind = token[1]
            if (kind == "To" and 0 < i < m - 1 and segment[i - 1][0] == "Size"
                    and segment[i + 1][0] == "Size"):
                add_size_range(group["sizes"], segment[i - 1][1], segment[i + 1][1])
                i += 1  # the right-hand size is part of the range
            elif i + 1 < m and segment[i + 1][0] in ATTRIBUTE_FOLLOWERS:
                pass  # joins attribute values, not products
            else:
                flush(group, pending, kind)
        elif tag in ("ColorKeyword", "SizeKeyword", "MaterialKeyword"):
            flush(group, pending, "NoConnector")
        elif tag in ATTRIBUTE_FIELDS:
            add_unique(group[ATTRIBUTE_FIELDS[tag]], token[1])
        elif tag == "Word":
            pending.append(token[1])
        i += 1
    flush(group, pending, "NoConnector")
    return group


def build_groups(tokens):
    starts = segment_starts(tokens)
    ends = starts[1:] + [len(tokens)]
    groups = []
    carried = None
    for s, e in zip(starts, ends, strict=True):
        group = fold_segment(tokens[s:e], carried)
        carried = None
        if group["qty"] is None and not group["chunks"]:
            carried = group  # attributes alone: the next group takes them
        else:
            groups.append(group)
    return groups


# --------------------------------------------------------------------------
# Pipeline and query route
# --------------------------------------------------------------------------

def canonical(text):
    """Invisible characters removed, then composed: canonically equivalent
    texts read alike."""
    return unicodedata.normalize("NFC", "".join(ch for ch in text if ch not in INVISIBLE))


def parse_query(text):
    return build_groups(tokenize(canonical(text)))


CONNECTOR_WORDS = {"And": "AND", "Or": "OR", "Separator": "AND", "To": "TO",
                   "NoConnector": None}


def chunks_to_string(chunks):
    pieces = []
    for number, (text, connector) in enumerate(chunks):
        pieces.append(text)
        if number < len(chunks) - 1 and CONNECTOR_WORDS[connector] is not None:
            pieces.append(CONNECTOR_WORDS[connector])
    return " ".join(pieces)


def query_items(text):
    """The items of the query route for text (already unescaped by the entry)."""
    items = []
    for index, group in enumerate(parse_query(text), start=1):
        items.append({
            "chunks": chunks_to_string(group["chunks"]),
            "index": index,
            "qty": group["qty"],
            "qty_max": group["qty_max"],
            "uom": group["uom"],
            "colors": group["colors"],
            "sizes": group["sizes"],
            "materials": group["materials"],
            "genders": group["genders"],
            "specs": group["specs"],
            "standards": group["standards"],
            "ambiguous": group["ambiguous"],
            "price": None,
            "currency": None,
            "origin": None,
            "dims": [],
        })
    return items


def entry_text(argument):
    """What the entry hands to a route: composed to NFC, then literal
    backslash-n and backslash-t turned into a line feed and a tab, then a
    carriage return that no line feed follows into a line feed."""
    text = canonical(argument)
    text = text.replace("\\n", "\n").replace("\\t", "\t")
    return "".join("\n" if ch == "\r" and text[i + 1:i + 2] != "\n" else ch
                   for i, ch in enumerate(text))
