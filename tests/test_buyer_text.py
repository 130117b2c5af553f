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
    # A keyword and its colon read as the keyword alone: like «size M, 200
    # pcs», the leading group of attributes only is dropped.
    ("Size: M, 200 pcs", [item(qty=200.0, uom="pcs")]),
    ("Màu: đỏ", []),
    # Between two digits or letters it stays inside the word.
    ("cable 8:41 a:b", [item(chunks="cable 8:41 a:b")]),
    # English unit names without a unit of their own before are units now.
    ("earplugs foam 10000 pairs", [item(chunks="earplugs foam", qty=10000.0, uom="pairs")]),
    ("2000 yards denim", [item(chunks="denim", qty=2000.0, uom="yards")]),
    ("10 tonnes steel", [item(qty=10.0, uom="tonne", materials=["steel"])]),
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
