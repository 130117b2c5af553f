"""Texts as buyers really write them, end to end through bidsift.parse.

Each row is a text that once gave a value not in it, a value cut in half, a
lost quantity or two words glued together, with the whole result it gives.
"""

import pytest

import bidsift

FIELDS = [
    "chunks", "qty", "qty_max", "uom", "colors", "sizes", "materials", "genders", "specs",
    "standards", "ambiguous", "price", "currency", "origin", "dims",
]
EMPTY = {"chunks": "", "qty": None, "qty_max": None, "uom": None, "colors": [], "sizes": [],
         "materials": [], "genders": [], "specs": [], "standards": [], "ambiguous": [],
         "price": None, "currency": None, "origin": None, "dims": []}


def items(text):
    return [{f: getattr(i, f) for f in FIELDS} for i in bidsift.parse(text).items]


def item(**fields):
    return dict(EMPTY, **fields)


QUERIES = [
    # A hyphen after a size joins it to a size only; outside size context a
    # number is a quantity, so the hyphen keeps its plain reading.
    ("áo m-27", [item(chunks="áo -27", sizes=["M"])]),
    ("áo size m-xl", [item(chunks="áo", sizes=["M", "L", "XL"])]),
    ("áo m-xl", [item(chunks="áo", sizes=["M", "L", "XL"])]),
    ("giày size 38-42", [item(chunks="giày", sizes=["38", "39", "40", "41", "42"])]),
    ("100-200 pcs", [item(qty=100.0, qty_max=200.0, uom="pcs")]),
    # Dots group thousands at both ends of a range with a Vietnamese unit.
    ("1.000 đến 2.000 cái áo", [item(chunks="áo", qty=1000.0, qty_max=2000.0, uom="cái")]),
    ("1.000-2.000 cái", [item(qty=1000.0, qty_max=2000.0, uom="cái")]),
    ("1.000/2.000 cái", [item(qty=1000.0, qty_max=2000.0, uom="cái")]),
    ("1.500 đến 2.500 kg gạo", [item(chunks="gạo", qty=1.5, qty_max=2.5, uom="kg")]),
    # A colon that ends a word is punctuation: the colour and the count stay.
    ("Khăn mặt màu trắng: 1.200 chiếc",
     [item(chunks="khăn mặt", colors=["white"], qty=1200.0, uom="cái")]),
    ("Khăn tắm: 600 chiếc", [item(chunks="khăn tắm", qty=600.0, uom="cái")]),
    ("áo Màu: đỏ, size: 40", [item(chunks="áo", colors=["red"], sizes=["40"])]),
    ("polo shirt; red", [item(chunks="polo shirt", colors=["red"])]),
    # A keyword and its colon read as the keyword alone; a leading group of
    # attributes only hands them to the group after it, and alone gives none.
    ("Size: M, 200 pcs", [item(qty=200.0, uom="pcs", sizes=["M"])]),
    ("Màu: đỏ", []),
    # Between two digits or letters it stays inside the word.
    ("cable 8:41 a:b", [item(chunks="cable 8:41 a:b")]),
    # English unit names without a unit of their own before are units now.
    ("earplugs foam 10000 pairs", [item(chunks="earplugs foam", qty=10000.0, uom="pairs")]),
    ("2000 yards denim", [item(chunks="denim", qty=2000.0, uom="yards")]),
    ("10 tonnes steel", [item(qty=10.0, uom="tonne", materials=["steel"])]),
    # Attributes before the quantity belong to the product after it.
    ("red, 200 pcs polo shirt", [item(chunks="polo shirt", qty=200.0, uom="pcs", colors=["red"])]),
    ("Size: M, 200 pcs polo shirt",
     [item(chunks="polo shirt", qty=200.0, uom="pcs", sizes=["M"])]),
    ("Màu: đỏ, 100 cái áo", [item(chunks="áo", qty=100.0, uom="cái", colors=["red"])]),
    ("cotton, unisex, ISO 9001, 300 pcs t-shirt",
     [item(chunks="t-shirt", qty=300.0, uom="pcs", materials=["cotton"], genders=["unisex"],
           standards=["ISO 9001"])]),
    # «to» between two quantities is a range; elsewhere a word.
    ("500 to 1000 pcs phone case",
     [item(chunks="phone case", qty=500.0, qty_max=1000.0, uom="pcs")]),
    ("ship to 20 stores", [item(chunks="ship to stores", specs=["20"])]),
    # A number that is no quantity stays whole in its chunk.
    ("solution 14.5% 200 bottles", [item(chunks="solution 14.5% bottles", specs=["200"])]),
    # Either end of a Vietnamese range may carry the unit; a colon inside it
    # does not stop it.
    ("1.000 cái đến 2.000", [item(qty=1000.0, qty_max=2000.0, uom="cái")]),
    ("1.000 cái - 2.000", [item(qty=1000.0, qty_max=2000.0, uom="cái")]),
    ("1.000: đến 2.000 cái", [item(qty=1000.0, qty_max=2000.0, uom="cái")]),
    # «;» ends size context as «,» does.
    ("Material: cotton; Size: L; 300 pcs",
     [item(qty=300.0, uom="pcs", sizes=["L"], materials=["cotton"])]),
    # A numbered label before an item is no quantity; after a word it is text.
    ("Item 1: 200 pcs cap", [item(chunks="cap", qty=200.0, uom="pcs")]),
    ("No. 2: 100 pcs hat", [item(chunks="hat", qty=100.0, uom="pcs")]),
    ("Line 3: 50 pcs scarf", [item(chunks="scarf", qty=50.0, uom="pcs")]),
    ("Item 1: 200 pcs cap, Item 2: 100 pcs hat",
     [item(chunks="cap", qty=200.0, uom="pcs"), item(chunks="hat", qty=100.0, uom="pcs")]),
    # Measures joined by «x» with a length are a dimension of the product,
    # kept in its phrase as written; without a length, a count.
    ("aluminium foil roll 30cm x 100m, 500 rolls",
     [item(chunks="foil roll 30cm x 100m", qty=500.0, uom="rolls", materials=["aluminum"])]),
    ("2 x 500 pcs gloves", [item(chunks="x gloves", qty=2.0, specs=["500"])]),
    # A lone «m» apart from its number is metres; glued to it, the length of the
    # product; after a word, size M.
    ("80 m ống nhựa PVC", [item(chunks="ống pvc", qty=80.0, uom="meters", materials=["plastic"])]),
    ("cần 500 m dây điện", [item(chunks="dây điện", qty=500.0, uom="meters")]),
    ("áo m", [item(chunks="áo", sizes=["M"])]),
    ("USB-C cable 1m, 10000 pcs", [item(chunks="usb-c cable 1m", qty=10000.0, uom="pcs")]),
    ("áo size m", [item(chunks="áo", sizes=["M"])]),
    # «đồng» inside a longer word is no copper.
    ("Theo hợp đồng số 12, cần 100 m dây điện",
     [item(chunks="theo hợp đồng số AND dây điện", qty=100.0, uom="meters", specs=["12"])]),
    ("giao hàng Đồng Tháp, 200 cái áo",
     [item(chunks="giao hàng đồng tháp AND áo", qty=200.0, uom="cái")]),
    ("dây đồng 100 m", [item(chunks="dây", qty=100.0, uom="meters", materials=["copper"])]),
    ("ống đồng", [item(chunks="ống", materials=["copper"])]),
    # Invisible characters are not text.
    ("200\u200b pcs\u200b cap", [item(chunks="cap", qty=200.0, uom="pcs")]),
    ("\ufeffred, 200 pcs cap", [item(chunks="cap", qty=200.0, uom="pcs", colors=["red"])]),
]


@pytest.mark.parametrize("text,want", QUERIES)
def test_queries(text, want):
    assert bidsift.parse(text).is_rfq is False
    assert items(text) == want


RFQ_ITEMS = [
    # Vietnamese count words of the query vocabulary are quantities.
    ("1. Khăn tắm: 600 chiếc", [item(chunks="khăn tắm", qty=600.0, uom="pcs")]),
    ("1. Khăn mặt màu trắng: 1.200 chiếc",
     [item(chunks="khăn mặt", colors=["white"], qty=1200.0, uom="pcs")]),
    ("1. Giày bảo hộ, 300 đôi", [item(chunks="giày bảo hộ", qty=300.0, uom="pairs")]),
    ("1. Nước rửa tay, 1.000 lít", [item(chunks="nước rửa tay", qty=1000.0, uom="liters")]),
    # What the normalizer writes reads back: no chunk starts with a unit.
    ("1. 10 tấn thép", [item(chunks="thép", qty=10.0, uom="tonnes")]),
    ("1. Gạo, 100 tấn", [item(chunks="gạo", qty=100.0, uom="tonnes")]),
    ("1. Rau, 4 bó", [item(chunks="rau", qty=4.0, uom="bundles")]),
    ("1. Bông, 7 kiện", [item(chunks="bông", qty=7.0, uom="bales")]),
    ("1. Rice, 1 20ft  FCL", [item(chunks="rice", qty=1.0, uom="20ft fcl")]),
    # A dimension's unit ends a word: a cross-section stays whole.
    ("1. DC solar cable 6mm2, 100 meters",
     [item(chunks="dc solar cable 6mm2", qty=100.0, uom="meters")]),
    ("1. Cable 4x95mm2, 10mm, 500 meters",
     [item(chunks="cable 4x95mm2", qty=500.0, uom="meters", dims=["10mm"])]),
    # Old Mac line ends end lines.
    ("1. Valve 200 pcs\r2. Cap 100 pcs",
     [item(chunks="valve", qty=200.0, uom="pcs"), item(chunks="cap", qty=100.0, uom="pcs")]),
    ("Please quote:\rValve 200 pcs\rCap 100 pcs\rPayment terms: T/T",
     [item(chunks="valve", qty=200.0, uom="pcs"), item(chunks="cap", qty=100.0, uom="pcs")]),
    # A CRLF is one line end, as before.
    ("1. Valve 200 pcs\r\n2. Cap 100 pcs",
     [item(chunks="valve", qty=200.0, uom="pcs"), item(chunks="cap", qty=100.0, uom="pcs")]),
    # «CAD» in the payment terms is no currency for the items.
    ("1. Cap, 200 pcs\nPayment terms: 30% TT, 70% CAD",
     [item(chunks="cap payment terms 30% tt 70% cad", qty=200.0, uom="pcs")]),
    ("1. Cap, 200 pcs, target 3 CAD\nPayment terms: CAD",
     [item(chunks="cap cad payment terms cad", qty=200.0, uom="pcs", price=3.0,
           currency="CAD")]),
    # A hyphen range before a dimension unit is one dimension.
    ("1. Motor 380-480V, 10 pcs", [item(chunks="motor", qty=10.0, uom="pcs", dims=["380-480v"])]),
    ("1. Pipe 12-22mm, 100 pcs", [item(chunks="pipe", qty=100.0, uom="pcs", dims=["12-22mm"])]),
    # A request with no product line is one item.
    ("Need 500 chairs, target 12 USD",
     [item(chunks="chairs", qty=500.0, price=12.0, currency="USD")]),
    ("Need 500 chairs, target 12 USD\nPayment terms: T/T",
     [item(chunks="chairs", qty=500.0, price=12.0, currency="USD")]),
    # A byte-order mark does not hide the first item.
    ("\ufeff1. Cap, 200 pcs\n2. Hat, 100 pcs",
     [item(chunks="cap", qty=200.0, uom="pcs"), item(chunks="hat", qty=100.0, uom="pcs")]),
]


@pytest.mark.parametrize("text,want", RFQ_ITEMS)
def test_rfq_items(text, want):
    assert bidsift.parse(text).is_rfq is True
    assert items(text) == want


TRADE_TERMS = [
    # (document, currency, incoterm, destination, payment)
    ("1. Cap, 200 pcs\nPayment terms: 30% TT, 70% CAD", None, None, None, "30% TT, 70% CAD"),
    ("1. Cap, 200 pcs\nPayment terms: 30% TT, 70% CAD\nAll prices in USD",
     "USD", None, None, "30% TT, 70% CAD"),
    ("1. Cap, 200 pcs, target 3 CAD\nPayment terms: CAD", "CAD", None, None, "CAD"),
    # A destination begins with a capital as written.
    ("1. Polo shirt for men, size L", None, None, None, None),
    ("Looking for quotes on these, thanks.\n1. Cap, 200 pcs", None, None, None, None),
    ("1. Cap, 200 pcs\nDelivery to Hanoi.", None, None, "Hanoi", None),
    # A city is never cut inside a word, and stays on its line.
    ("1. Cap, 200 pcs\nFOB Haiphòng", None, "FOB", "Haiphòng", None),
    ("1. Cap, 200 pcs\nFOB Hải Phòng", None, "FOB", "Hải Phòng", None),
    ("1. Cap, 200 pcs\nCIF Đà Nẵng, Vietnam", None, "CIF", "Đà Nẵng", None),
    ("1. Cap, 200 pcs\nFOB Chattogram\nPayment: T/T", None, "FOB", "Chattogram", "T/T"),
    ("1. Cap, 200 pcs\nFOB Ho Chi Minh City", None, "FOB", "Ho Chi", None),
    ("1. Cap, 200 pcs\rFOB Chattogram\rPayment: T/T", None, "FOB", "Chattogram", "T/T"),
    ("1. Cap, 200 pcs\nIncoterm: FOB\nPayment terms: T/T", None, "FOB", None, "T/T"),
    ("1. Cap, 200 pcs\nIncoterm: FOB\nLead time: 30 days", None, "FOB", None, None),
    ("1. Cap, 200 pcs\nIncoterm: FOB\tHaiphong", None, "FOB", "Haiphong", None),
]


@pytest.mark.parametrize("doc,currency,incoterm,destination,payment", TRADE_TERMS)
def test_trade_terms(doc, currency, incoterm, destination, payment):
    r = bidsift.parse(doc)
    assert (r.trade_currency, r.trade_incoterm, r.trade_destination, r.trade_payment) == (
        currency, incoterm, destination, payment)


LEAD_TIMES = [
    # A lead time needs a value: a ":" after the keyword or a digit in it.
    ("1. Cap, 200 pcs\nlead time is critical!", None),
    ("1. Cap, 200 pcs\nLead time: two weeks", "two weeks"),
    ("1. Cap, 200 pcs\nlead time 30 days", "30 days"),
    ("1. Cap, 200 pcs\nlead time is critical. Lead time: 6 weeks.", "6 weeks"),
]


@pytest.mark.parametrize("doc,lead_time", LEAD_TIMES)
def test_lead_times(doc, lead_time):
    assert bidsift.parse(doc).trade_lead_time == lead_time
