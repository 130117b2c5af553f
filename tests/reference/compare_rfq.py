"""Differential check of bidsift.parse against the reference model of the
routing and the RFQ pipeline (rfq.py, with query.py for the product groups).

Runs the RFQ documents of the bench corpus, the worked examples and a few
thousand generated documents through both and prints every difference: the
input, the field, the module's value and the model's value.

Usage: .venv/bin/python tests/reference/compare_rfq.py [--count N] [--seed S]
"""

import argparse
import importlib.util
import pathlib
import random
import sys
import unicodedata

import bidsift

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import rfq as ref  # noqa: E402

_spec = importlib.util.spec_from_file_location(
    "benchlib", HERE.parents[1] / "bench" / "benchlib.py")
benchlib = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(benchlib)

FIELDS = [
    "chunks", "index", "qty", "qty_max", "uom", "colors", "sizes", "materials", "genders",
    "specs", "standards", "ambiguous", "price", "currency", "origin", "dims",
]
GROUP_FIELDS = {"chunks", "qty_max", "colors", "sizes", "materials", "genders", "specs",
                "standards", "ambiguous"}
TRADE_FIELDS = ["trade_currency", "trade_incoterm", "trade_destination", "trade_lead_time",
                "trade_payment"]


def lines(*pieces):
    return "\n".join(pieces)


def numbered(*items):
    return "\n".join(f"{n}. {text}" for n, text in enumerate(items, start=1))


# Routing and entry.
ROUTING = [
    "", "   ", "bolts\\n1. nuts", "1.5 kg copper wire", "1. copper wire", "1) copper wire",
    "  - copper wire", "• copper wire", "t-shirt - red", "Target 500 USD/ton", "PAYMENT TERMS: T/T",
    "targets 5", "leadtime", "Lead-time", "misleadtime", "\u0661. copper wire",
    "a\\rb 1. x", "1. a\\\\tb", "1. a\\\\nb", "payment terminal", "lead  time", "lead\ttime",
    "Payment terms: T/T", "x\n2) y", "x\\n2) y", "·\tcopper", "*\u00a0copper", "- \u001ccopper",
    "1.\u001cnuts", "target\u00a05", "TARGET 5", "payment  terms x", "PAYMENT TERMſ",
    "LEAD T\u0130ME 30 days", "lead time", "LEAD-TIME", "lead\u2028time",
    "\\n1. a", "1. Polo\\n2. Cap", "1. Polo\\\\n2. Cap", "x\\t1. y", "\\t1. Polo", "\t1. Polo",
    "\\n\u0303- polo", "n\u0303\\n1. x",
]

# Segmentation, documents given line by line.
SEGMENTATION = [
    lines("Please quote:", "1. Polo shirt, red", "2) T-shirt 300 pcs", "Payment terms: T/T"),
    lines("1. Polo shirt", "   red, size L", "2. Cap"),
    lines("1.", "2. Polo"),
    lines("1.", "   2. Polo"),
    lines("- Polo shirt", "- Cap", "3. Socks"),
    lines("1.5 kg rice", "12 Polo", "•Polo", "- x"),
    lines("Dear supplier,", "We need:", "Polo shirt 500 pcs", "T-shirt red",
          "Payment terms: 30% deposit", "Thanks"),
    lines("Lead time: 30 days", "Polo shirt 500 pcs"),
    "Rice 5kg\nLead time: x", "Rice 5 kg\nLead time: x", "5kg rice\nLead time: x",
    "Gift box\nLead time: x", "Gift boxes\nLead time: x",
    "Polo 5 pcs\r\nCap 3 sets\r\nPayment terms: T/T\r\n",
    "Polo 5 pcs\rCap 3 sets\rPayment terms: T/T",
    "Incotermsxyz\nPolo 5 pcs\nlead time 3",
    "Payment: x\nPolo 5 pcs\nlead time 3", "Polo 5 PCS\nDELIVERY TERMS x\nlead time 2",
    "Port  of\tdischarge x\n5 pcs\nlead time", "x 20FT FCL\nlead time", "pallet 5\nlead time",
    "1. a\n\n\n2. b", "1.\n\n2.\n3. c", "  1)  a  \n  2)  b  ", "- a\n- b\n• c",
]

# Trade terms; the texts are RFQ documents by a numbered first line.
TRADE = [
    "1. Price 5.20 USD/pc, or in EUR", "1. Terms: FOB, CIF Hamburg", "1. FOB Ho Chi Minh City",
    "1. FOB price", "1. EXWORKS", "1. FOB Haiphong. Deliver to Hanoi.",
    "1. Polo shirt for men, size L", "1. Ship to Hanoi\nThanks",
    "1. Deliver to HCM city within 30 days.", "1. Lead time: 30 days.",
    "1. Lead time: 2.5 weeks", "1. Lead-time:\n45 days",
    "1. Payment terms: 30% T/T in advance, 70% before shipment.", "1. Thanh toán: L/C",
    "1. Payment: .", "1. x", "1. 100 USD, USD/pc, (USD), 100USD, USD100, usd",
    "1. Prepayment: 30%", "1. FOB Haiphòng", "1. FOB Hải Phòng", "1. USDT giá 5 EUR.",
    "1. Payment: 30% deposit, 2.5% fee. Thanks", "1. Lead time: 2.5.3 weeks",
    "1. Lead time: .5 weeks", "1. Lead time: 5. weeks", "1. lead time 1\u0663.\u0664 days",
    "1. Payment: 1.5\n2.5", "1. THANH TOÁN: 2.5% fee.", "1. Delivery to Ho Chi Minh City",
    "1. deliver to ſaigon", "1. for \u212aobe,", "1. to Hanoi and\nHaiphong", "1. to ab.",
    "1. destination Busan", "1. CIF \u212aobe", "1. FOB  Ho\nChi\nMinh", "1. fob Busan FOB",
    "1. CIF Hamburg\nDestination: Hanoi.", "1. to Hà Nội.", "1. to Hanoi\n",
    "1. to Hanoi\n\n", "1. FOB Busan\nPayment terms: T/T\nlead time: 3 weeks.\nCurrency: KRW",
    "1. Polo 5 pcs\nCAD 5 or AUD", "1. DAP\u00a0Paris", "1. to İzmir,", "1. for\u2003men.",
]

# Item normalizer, each item wrapped as a numbered item.
ITEMS = [
    "Product: **Cotton T-shirt**, white, 500 pcs.", "2 sets x 100 pcs", "10 tấn thép",
    "10 tấn thép, 5 pcs", "3 bóng đèn", "Bolts, qty: TBD", "Steel pipe, target 1,250 USD/pc",
    "giá mục tiêu 50.000 VND", "2.5 pcs shirt", "3 pcs shirt", "1,000,000 pcs",
    "Máy bơm, xuất xứ Đức", "Máy bơm, xuất xứ Pháp", "Máy đúc, xuất xứ Pháp", "Xuất xứ: Đức",
    "Máy bơm (Đức, bảo hành 12 tháng)", "Máy bơm (Đức)", "Máy bơm (Đức,)", "Steel pipe (China)",
    "Steel pipe, South Korea", "Cups, chinaware, china", "Motor 5.5kW, 380V, 50Hz",
    "Cable, (), red:", "", "   ", "**a** *b* ***c*** *d", "shirt...", "PRODUCT : x, SPEC: y",
    "x, Spec : y", "shirt, QTY: N/A pcs, red", "shirt qty:nil", "shirt, qty: na box",
    "shirt target: 5", "shirt target=5.5 EUR/pc.", "shirt (target 5 usd)", "shirt @ 3 GBP",
    "shirt @3", "shirt, target 5/pc, red", "shirt 5kgs", "20ft fcl rice", "2 x 20FT  FCL rice",
    "5 box shirt", "5 boxes shirt", "5 boxe", "rice 5 kg.", "rice 5 kilograms", "rice 5 Kg, 3 Kg",
    "shirt 5 pcs, shirt 5 pcsx", "5 pcs, 5 pcsx", "a, 5mx, 5m", "bolts 10 x 20 x 30 mm",
    "bolt 10×20mm", "1,200 x 2,400 mm sheet", "cable 2 inch, 3 inches", "5.5 kw motor",
    "xuất xứ hàng Trung Quốc", "xuất xứ tq", "xuất xứ Đức\nPayment terms: T/T",
    "Máy (hàn quốc, mới)", "Máy (úc)", "Máy (đức", "Máy (đức, abc", "Máy (Đức, ,x )",
    "shirt (china", "shirt (China) red", "shirt ( China ) red", "shirt, china", "shirt, chinas",
    "shirt, sri lanka", "shirt (south korea)", "shirt, korea", "shirt (Vietnam, 2)",
    "shirt, china\u00b2", "shirt, china\u2160", "shirt, china_", "shirt, India.",
    "1,5 kg coffee", "2,25 tấn gạo", "giá mục tiêu 7,5 USD", "target 1.200 VND",
    "target 1,250.50 USD", "target 1.250,50 EUR", "12,500,000 pcs", "1.000.000 pcs",
    "1.000.000,5 pcs", "2,500,000.75 pcs", "2,000 pcs", "1.5 kg", "50.000 pcs", "1,2345 pcs",
    "target 50.000", "số lượng 3.000 thùng", "1.500 cái áo", "2.000 đôi giày", "2.500 kg rice",
    "5 hộp", "20 cuộn,", "3.000 bó", "2.000 kiện bông", "1.5000 cái", "1.000.000 cái",
    "1,000,0000 pcs", "target 1,000,0000 USD", "target 1.000.0000 VND", "1,000,000,5 pcs",
    "cable 1,000,000mm", "sheet 1.000 x 2.000 mm", "1\u0662 pcs shirt", "target \u0665 USD",
    "\uff15 pcs", "shirt, 1 pcs, 0 pcs", "1" * 30 + " pcs", "9" * 400 + " pcs",
    "18446744073709551616 pcs", "0.005 pcs", "0.015 pcs", "2.675 pcs", "1.125 kg",
    "shirt : :", "shirt, :", "(,) shirt ( : )", "İstanbul towel, 5 pcs, 5 pcs",
    "\u0130\u0130 5 pcs shirt 3 pcs", "STRAẞE 5 pcs x 3 pcs", "ẞẞ, 5mm, 3mm",
    "\u0130 (china) red", "\u0130\u0130, china", "\u0130 xuất xứ Đức, 5mm",
    "\u0130 (đức, x) 5 pcs", "\u0130\u0130\u0130 (đức) y", "\u212a 5 pcs", "10 k\u2126 resistor",
    "\u0130 shirt, 5mm, 5mm", "Σ 5 PCS", "ΟΔΟΣ 5 pcs Σ", "\u0130 qty 5 pcs.",
]

CORPUS_STYLE = [
    lines("Dear supplier,", "1. **Cotton T-shirt**, white, 500 pcs, target 3 USD",
          "2. Cap, 200 pcs", "Payment terms: T/T"),
    lines("1. Polo shirt 500 pcs", "2. Cap 200 pcs target 3 EUR", "All prices in USD"),
    lines("1. Polo shirt 500 pcs", "2. Cap 200 pcs", "Currency: USD"),
    lines("1.", "2. Polo"), "1. Polo\\n2. Cap", "Payment terms: T/T", "1. ,,,", "1. red",
    "1. 5 pcs", "1. 200 pcs shirt, 300 pcs cap", "1. Cap\nPayment terms: T/T",
    "1. Áo, giá mục tiêu 50.000\nCurrency: VND", "1. Áo, target 1.200\n2. x VND",
    unicodedata.normalize("NFD", lines("1. Áo thun màu đỏ, 1.000 cái, giá mục tiêu 50.000 VND",
                                       "2. Máy bơm, xuất xứ Đức", "Thanh toán: L/C")),
    "1. áo thun màu đỏ", unicodedata.normalize("NFD", "1. áo thun màu đỏ"),
    "1. 100-200 pcs áo", "1. shirt size S-XL, 50 pcs", "1. isolation gown, 5 pcs",
]


# Edges of two origin rules:
# - a country name in a «xuất xứ» place name counts when no letter or number
#   stands on either side of it ("_", marks and superscripts do not join it);
# - «(China )»: the ")" after an English origin goes, the space before it stays.
ORIGIN_EDGES = [
    "1. máy, xuất xứ đức_x", "1. máy, xuất xứ tq\u00b2", "1. máy, xuất xứ mỹ\u0300",
    "1. Steel pipe(China )blue, 5 pcs",
]


def examples():
    texts = ROUTING + SEGMENTATION + TRADE + CORPUS_STYLE + ORIGIN_EDGES
    texts += ["1. " + item for item in ITEMS]
    texts += ["- " + item for item in ITEMS[:40]]
    return texts


# --------------------------------------------------------------------------
# Generated documents
# --------------------------------------------------------------------------

PRODUCTS = [
    "Cotton T-shirt", "Polo shirt", "T-shirt round neck", "Hoodie fleece", "Cap", "Steel pipe",
    "Stainless steel pipe 304", "Ball valve brass 1/2 inch", "Flange DN50 PN16", "LED panel",
    "Nitrile gloves powder free", "Surgical mask 3 ply", "Frozen shrimp vannamei", "Bolts",
    "Cups", "chinaware", "Electric motor 3 phase", "Water pump", "Control panel", "Wire rod",
    "Steel rebar D16", "Cashew kernel WW240", "Black pepper", "Gift box", "isolation gown",
    "Áo thun cotton trắng", "Quần tây nam đen", "Giày bảo hộ", "Máy bơm nước", "Thép hộp",
    "Tôn mạ màu", "bóng đèn", "Máy đúc", "Khẩu trang y tế", "Gạo", "Thép tấm SS400",
    "İzmir towel", "STRAẞE sign", "\u212aelvin probe", "10 k\u2126 resistor", "ΟΔΟΣ map",
    "polo OR t-shirt", "shirt and cap", "áo hoặc quần", "socks / gloves",
]
ATTRIBUTES = [
    "white", "red", "navy", "grey", "black", "blue", "đỏ", "xanh lá", "màu trắng", "size M",
    "size S-XL", "size M đến XL", "size 38-42", "men", "women", "nam", "nữ", "cotton",
    "polyester", "inox", "thép", "ISO 9001", "DIN 933", "ASTM A312", "CE marked", "DN50",
    "warm white", "powder free", "round neck", "grade A", "SCH40",
]
NUMBERS = [
    "1", "5", "20", "200", "500", "1000", "2000", "1,000", "2,000", "1,5", "2,25", "1,50",
    "1,2345", "1.5", "2.5", "0.5", "1.000", "3.000", "50.000", "1,000,000", "1.000.000",
    "12,500,000", "1,250.50", "1.250,50", "2,500,000.75", "1.000.000,5", "0", "100,000",
    "1,000,0000", "1.000.0000", "1,000,000,5", "10,00.5", "\u0661\u0662", "\uff15", "007",
    "450 000", "1 029,00", "12\u00a0500\u00a0000", "1 000.5", "5 100", "1234 567",
]
EN_UNITS = [
    "pcs", "PCS", "pieces", "piece", "sets", "set", "kg", "kgs", "kilograms", "tons", "ton",
    "cartons", "drums", "reels", "pallets", "meters", "yards", "liters", "litres", "box",
    "boxes", "hundreds", "thousands", "rolls", "sheets", "20ft fcl", "20FT  FCL", "FCL", "m",
    "pairs", "units",
]
VI_UNITS = ["cái", "bộ", "tấn", "thùng", "bó", "hộp", "tấm", "cuộn", "kiện", "đôi", "chiếc",
            "bóng", "bột", "hộpx"]
CURRENCIES = ["USD", "EUR", "GBP", "CNY", "JPY", "VND", "SGD", "KRW", "usd", "Vnd", "",
              "đ", "Đ", "₫", "VNĐ", "vnđ", "€"]
PRICE_MARKERS = ["target ", "Target: ", "target=", "TARGET ", "@ ", "@", "giá mục tiêu ",
                 "Giá mục tiêu ", "target:", "target  "]
PRICE_SUFFIXES = ["", "/pc", "/kg", "/carton", "/ton", "/lb", "/ cái"]
ORIGINS = [
    "xuất xứ Đức", "xuất xứ Pháp", "xuất xứ hàng Trung Quốc", "xuất xứ Việt Nam",
    "Xuất xứ: Đức", "xuất xứ tq", "xuất xứ Hàn Quốc", "xuất xứ Mỹ", "xuất xứ Úc", "(Đức)",
    "(Đức, bảo hành 12 tháng)", "(Hàn Quốc,)", "(Nhật Bản)", "(vn, mới)", "(China)",
    "( China )", "(India", "(Vietnam)", "(south korea)", ", Vietnam", ", South Korea",
    ", china", ", Sri Lanka", ", Korea", ", Chinaware", "Made in China", "(Thái Lan", "(úc)",
]
DIMS = [
    "5.5kW", "380V", "50Hz", "600x600mm", "1,200 x 2,400 mm", "2 inch", "3 inches", "10mm",
    "1.000.000 m", "3 l", "220 V", "40W", "12V 7Ah", "0.4mm", "100x200x300 MM", "5 kva",
    "1500 rpm", "16 bar", "10 MPa", "500 ml", "2 oz", "5cm", "3 m", "1,000,000mm", "2×3 m",
    "1/2 inch", "1-1/2 inches", "1 1/4inch", "3/4\"", "3/2 inch", "15/16 inch", "x1/2 inch",
]
TRADE_LINES = [
    "Payment terms: T/T", "Payment terms: 30% deposit, 70% before shipment",
    "Payment: 30% deposit, 2.5% fee. Thanks", "Lead time: 45 days", "Lead time: 2.5 weeks",
    "Lead-time:\n45 days", "LEADTIME 30 days", "Incoterm: FOB Haiphong", "Incoterms: CIF Singapore",
    "CIF Hamburg", "FOB Ho Chi Minh City", "CFR Busan", "Delivery to Hanoi.",
    "Deliver to HCM city within 30 days.", "Currency: USD", "All prices in EUR",
    "Thanh toán: L/C", "Thanh toán: chuyển khoản 100% sau khi nhận hàng",
    "Destination: Ho Chi Minh City", "Port of loading: Haiphong", "Shipping terms: DDP",
    "Delivery time: 2 weeks", "Giao hàng tại Bình Dương.", "Payment: .", "EXW factory",
]
PREAMBLES = [
    "Dear supplier,", "Please quote for the following items:", "Hello,", "RFQ #2024-118",
    "Kính gửi quý công ty,", "Chúng tôi cần báo giá các mặt hàng sau:", "Hi team,",
    "Need price for:", "Dear Partner,", "Our customer in Germany asks for:",
]
CLOSINGS = ["Best regards,", "Thanks", "Trân trọng.", "Cảm ơn.", "Regards,\nTuan", "Linh"]
ODD_CHARACTERS = ["\u0130", "\u212a", "\u2126", "\u1e9e", "\u0130\u0130"]


def number_phrase(rng):
    number = rng.choice(NUMBERS)
    space = rng.choice(["", " ", " ", "  ", "\u00a0"])
    unit = rng.choice(EN_UNITS if rng.random() < 0.6 else VI_UNITS)
    return number + space + unit


def price_phrase(rng):
    text = rng.choice(PRICE_MARKERS) + rng.choice(NUMBERS)
    currency = rng.choice(CURRENCIES)
    if currency:
        text += rng.choice([" ", "", "  "]) + currency
    text += rng.choice(PRICE_SUFFIXES)
    if rng.random() < 0.2:
        text = "(" + text + ")"
    return text


def item_line(rng):
    pieces = [rng.choice(PRODUCTS)]
    if rng.random() < 0.3:
        pieces[0] = rng.choice(["**", "*", "***"]) + pieces[0] + rng.choice(["**", "*", "", "***"])
    if rng.random() < 0.1:
        pieces[0] = rng.choice(["Product: ", "PRODUCT : "]) + pieces[0]
    makers = [
        (0.5, lambda: rng.choice(ATTRIBUTES)),
        (0.8, lambda: number_phrase(rng)),
        (0.15, lambda: number_phrase(rng)),
        (0.4, lambda: price_phrase(rng)),
        (0.3, lambda: rng.choice(ORIGINS)),
        (0.35, lambda: rng.choice(DIMS)),
        (0.1, lambda: rng.choice(DIMS)),
        (0.08, lambda: rng.choice(["qty: TBD", "Qty: n/a pcs", "QTY: nil", "spec: 304",
                                   "Spec : grade A"])),
    ]
    for chance, make in makers:
        if rng.random() < chance:
            pieces.insert(rng.randint(1, len(pieces)), make())
    text = ""
    for piece in pieces:
        if text:
            text += rng.choice([", ", ", ", " ", ",", " , ", "; "])
        text += piece
    if rng.random() < 0.1:
        text = text.replace(" ", rng.choice(ODD_CHARACTERS) + " ", 1)
    if rng.random() < 0.15:
        text += rng.choice([".", ":", "..", " ."])
    return text


def document(rng):
    mode = rng.choice(["numbered", "numbered", "paren", "bullet", "line", "line"])
    body = []
    if rng.random() < 0.6:
        body.extend(rng.sample(PREAMBLES, rng.randint(1, 2)))
    bullet = rng.choice(["-", "•", "*", "·"])
    for number in range(1, rng.randint(1, 5) + 1):
        item = item_line(rng)
        if mode == "numbered":
            body.append(f"{number}. {item}")
        elif mode == "paren":
            body.append(f"{number}) {item}")
        elif mode == "bullet":
            body.append(f"{bullet} {item}")
        else:
            body.append(item)
        if mode != "line" and rng.random() < 0.1:
            body.append("   " + rng.choice(ATTRIBUTES))
    body.extend(rng.sample(TRADE_LINES, rng.randint(0, 3)))
    if rng.random() < 0.4:
        body.append(rng.choice(CLOSINGS))
    newline = rng.choices(["\n", "\r\n", "\\n", "\n\n"], [8, 2, 1, 1])[0]
    text = newline.join(body)
    roll = rng.random()
    if roll < 0.08:
        text = text.upper()
    elif roll < 0.12:
        text = text.lower()
    if rng.random() < 0.3:
        for _ in range(rng.randint(1, 4)):
            text = mutate(rng, text)
    if rng.random() < 0.1:
        text = unicodedata.normalize("NFD", text)
    if rng.random() < 0.05:
        text = "  " + text + "\n"
    return text


# Characters that the rules treat specially: Unicode white space (and the
# separators that only look like it), digits of other scripts, letters whose
# case folding reaches ASCII (ſ), letters whose lower case changes length,
# combining marks that NFC composes or reorders.
OTHER_SPACES = ["\u00a0", "\u2003", "\u3000", "\t", "\u2028", "\u0085", "\x1c", "\u200b",
                "\u202f", "\x0b"]
OTHER_DIGITS = {d: [chr(0x0660 + int(d)), chr(0xFF10 + int(d)), chr(0x0966 + int(d))]
                for d in "0123456789"}
LENGTH_CHANGING = ["\u0130", "\u1e9e", "\u023a", "\u023e", "\u2c6f", "\u2126", "\u212a",
                   "\u212b", "\u03a3"]
MARKS = ["\u0301", "\u0323", "\u0340", "\u0345", "\u0302\u0323", "\u0323\u0302", "\u0308"]


def mutate(rng, text):
    """One random change at a random place of the text."""
    if not text:
        return text
    at = rng.randrange(len(text))
    ch = text[at]
    kind = rng.randrange(7)
    if kind == 0 and ch == " ":
        ch = rng.choice(OTHER_SPACES)
    elif kind == 1 and ch in "sS":
        ch = "\u017f"
    elif kind == 2 and ch in OTHER_DIGITS:
        ch = rng.choice(OTHER_DIGITS[ch])
    elif kind == 3:
        ch = ch + rng.choice(LENGTH_CHANGING)
    elif kind == 4 and ch.isalpha():
        ch = ch + rng.choice(MARKS)
    elif kind == 5:
        ch = ch.swapcase()
    elif kind == 6:
        ch = ch + rng.choice([",", ".", "(", ")", ":", " ", "\n", "*", "\\n", "\\t", "-"])
    return text[:at] + ch + text[at + 1:]


# Short texts from a small alphabet of the pieces the rules look at, so that
# the corner cases of the patterns meet densely.
FUZZ_PIECES = [
    "1", "5", "12", "000", "00", "0", "\u0665", ",", ".", ",", ".", " ", " ", " ", "  ", "\n",
    "\r\n", "\t", "\u00a0", "\u3000", "\x1c", "x", "X", "\u00d7", "pcs", "PCS", "kg", "m", "mm",
    "kw", "v", "inch", "20ft fcl", "box", "boxes", "sets", "cái", "bó", "bóng", "tấn", "thùng",
    "hộp", "kiện", "target", "Target:", "@", "giá mục tiêu", "USD", "usd", "VND", "KRW", "EUR",
    "/pc", "/", "(", ")", "(", ")", ":", ";", "xuất xứ", "đức", "úc", "tq", "mỹ", "trung quốc",
    "china", "China", "south korea", ", ", "(china", "*", "**", "qty:", "tbd", "n/a", "spec:",
    "product:", "\u0130", "\u1e9e", "\u017f", "\u2126", "\u212a", "\u0301", "\u0323", "lead time",
    "payment terms", "payment", "thanh toán", "to", "for", "Hanoi", "FOB", "CIF", "Busan", "-",
    "shirt", "áo", "red", "đỏ", "size", "M", "XL", "\\n", "\\t", "1.", "2)", "- ", "• ",
    "1/2", "3/4", "/16", "inches", "đ", "Đ", "₫", "VNĐ", "vn", " 000", "\u00a0000",
]


def fuzz_text(rng):
    items = []
    for _ in range(rng.randint(1, 3)):
        items.append("".join(rng.choice(FUZZ_PIECES) for _ in range(rng.randint(1, 12))))
    style = rng.randrange(4)
    if style == 0:
        return "\n".join(f"{n}. {text}" for n, text in enumerate(items, start=1))
    if style == 1:
        return "\n".join(f"- {text}" for text in items)
    if style == 2:
        return "\n".join(items) + "\nlead time 5"
    return "\n".join(items)


# --------------------------------------------------------------------------
# Comparison
# --------------------------------------------------------------------------

def module_result(text):
    r = bidsift.parse(text)
    result = {"is_rfq": r.is_rfq, "items": []}
    for name in TRADE_FIELDS:
        result[name] = getattr(r, name)
    for item in r.items:
        result["items"].append({field: getattr(item, field) for field in FIELDS})
    return result


def differences(text, with_groups):
    """(field, module value, model value) for every field that differs."""
    got = module_result(text)
    want = ref.parse(text, with_groups=with_groups)
    found = []
    for name in ["is_rfq"] + TRADE_FIELDS:
        if got[name] != want[name]:
            found.append((name, got[name], want[name]))
    if want["items"] is None:  # query route without the query model
        return found, want
    if len(got["items"]) != len(want["items"]):
        found.append(("items", len(got["items"]), len(want["items"])))
        return found, want
    for number, (mine, theirs) in enumerate(zip(got["items"], want["items"], strict=True), start=1):
        for field in FIELDS:
            if field in theirs and mine[field] != theirs[field]:
                found.append((f"item {number} {field}", mine[field], theirs[field]))
    return found, want


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    arguments.add_argument("--count", type=int, default=4000, help="generated documents")
    arguments.add_argument("--fuzz", type=int, default=4000, help="short fuzz texts")
    arguments.add_argument("--seed", type=int, default=20240611)
    arguments.add_argument("--no-groups", action="store_true",
                           help="leave out the fields that come from the query pipeline")
    arguments.add_argument("--show-text", action="store_true",
                           help="print the model's re-composed item texts with each difference")
    arguments.add_argument("texts", nargs="*", help="compare only these texts")
    options = arguments.parse_args()

    rng = random.Random(options.seed)
    if options.texts:
        sources = [("argument", options.texts)]
    else:
        sources = [("corpus", benchlib.load_rfqs()), ("example", examples()),
                   ("generated", [document(rng) for _ in range(options.count)]),
                   ("fuzz", [fuzz_text(rng) for _ in range(options.fuzz)])]
    compared = differing = 0
    for source, texts in sources:
        for text in texts:
            compared += 1
            found, want = differences(text, with_groups=not options.no_groups)
            if not found:
                continue
            differing += 1
            print(f"[{source}] {text!r}")
            for field, mine, theirs in found:
                print(f"    {field}: module {mine!r}")
                print(f"    {' ' * len(field)}  model  {theirs!r}")
            if options.show_text and want["items"]:
                for item in want["items"]:
                    print(f"    model text {item['index']}: {item['_text']!r}")
    print(f"{compared} inputs compared, {differing} with differences")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
