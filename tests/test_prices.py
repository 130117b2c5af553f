"""Prices and inch sizes as shops and plants write them, through bidsift.parse:
fractions are inch sizes, the signs of the dong read as VND, and a price
amount with space-grouped thousands reads whole."""

import pytest

import bidsift

FIELDS = ("qty", "qty_max", "uom", "chunks", "specs", "sizes", "price", "currency", "dims")


def items_of(text):
    return [{name: getattr(item, name) for name in FIELDS} for item in bidsift.parse(text).items]


def expect_items(text, expected):
    got = items_of(text)
    assert len(got) == len(expected), got
    for item, want in zip(got, expected, strict=True):
        assert {name: item[name] for name in want} == want, item


# A fraction over 2, 4, 8, 16, 32 or 64, smaller than it, is an inch size: a
# query keeps it in the product's chunk as written, an RFQ line takes it with
# «inch» into dims. Never a range, never a group of its own.
FRACTIONS = [
    ("100 pcs 1/2 inch ball valve",
     [{"qty": 100.0, "qty_max": None, "uom": "pcs", "chunks": "1/2 inch ball valve",
       "specs": []}]),
    ('ống thép 3/4" 200 cây', [{"qty": None, "chunks": 'ống 3/4" cây', "specs": ["200"]}]),
    ("100 pcs 1-1/2 inch pipe", [{"qty": 100.0, "qty_max": None, "chunks": "1-1/2 inch pipe"}]),
    ("100 pcs 1 1/4 inch pipe", [{"qty": 100.0, "qty_max": None, "chunks": "1 1/4 inch pipe"}]),
    ("pipe 15/16, 100 pcs", [{"qty": 100.0, "chunks": "pipe 15/16", "specs": []}]),
    ("size 1/2 valve", [{"chunks": "1/2 valve", "sizes": []}]),
    ("1. Ball valve 1/2 inch, 100 pcs",
     [{"qty": 100.0, "uom": "pcs", "chunks": "ball valve", "specs": [], "dims": ["1/2 inch"]}]),
    ("1. Pipe 1 1/4 inches, 2 inch, 100 pcs",
     [{"qty": 100.0, "chunks": "pipe", "dims": ["1 1/4 inches", "2 inch"]}]),
    ('1. Pipe 1-1/2", 100 pcs', [{"qty": 100.0, "chunks": 'pipe 1-1/2"', "dims": []}]),
    # Not a fraction: a range, as before.
    ("100/200 pcs shirt", [{"qty": 100.0, "qty_max": 200.0, "uom": "pcs", "chunks": "shirt"}]),
    ("3/2 pcs shirt", [{"qty": 3.0, "qty_max": 2.0, "uom": "pcs"}]),
    ("1/3 pcs shirt", [{"qty": 1.0, "qty_max": 3.0, "uom": "pcs"}]),
]


@pytest.mark.parametrize("text, expected", FRACTIONS)
def test_a_fraction_is_an_inch_size_not_a_range(text, expected):
    expect_items(text, expected)


def test_a_fraction_inside_a_word_stays_in_the_word():
    # «dn1/2» is a word of its own; an RFQ line keeps «x1/2 inch» as written
    # but for the size after it.
    expect_items("100 pcs valve dn1/2", [{"qty": 100.0, "chunks": "valve dn1/2"}])
    expect_items("1. Valve x1/2 inch, 100 pcs", [{"qty": 100.0, "dims": ["2 inch"]}])


# «đ», «₫», «VNĐ» and «vnđ» read as VND wherever VND does: the item price with
# its dots grouping thousands, and the document's currency.
DONG = [
    ("1. Valve, 100 pcs, target 200.000 đ", 200000.0, "VND"),
    ("1. Valve, 100 pcs, target 200.000đ/cái", 200000.0, "VND"),
    ("1. Valve, 100 pcs, target 1.200.000₫", 1200000.0, "VND"),
    ("1. Valve, 100 pcs, target 50.000 VNĐ", 50000.0, "VND"),
    ("1. Valve, 100 pcs, giá mục tiêu 50.000 vnđ", 50000.0, "VND"),
    ("1. Valve, 100 pcs, target 200.000 VND", 200000.0, "VND"),
    # «đôi» (a pair) begins with «đ» but is a word: no currency, as before.
    ("1. Socks, 100 pcs, target 5 đôi", 5.0, None),
]


@pytest.mark.parametrize("text, price, currency", DONG)
def test_the_signs_of_the_dong_read_as_vnd(text, price, currency):
    (item,) = bidsift.parse(text).items
    assert (item.price, item.currency) == (price, currency)
    assert "đ" not in item.chunks.replace("đôi", "")


@pytest.mark.parametrize("text, currency", [
    ("1. Valve, 100 pcs\n2. Cap, 5 pcs\nGiá: 200.000đ", "VND"),
    ("1. Valve, 100 pcs\nTổng: 5 triệu VNĐ", "VND"),
    ("1. Valve, 100 pcs, 1.200.000₫\n2. Cap, 5 USD", "VND"),
    ("1. Valve, 100 pcs, 5 USD\n2. Cap, 200.000đ", "USD"),
    ("1. Valve, 100 pcs\n2. Giày, 5 đôi, đỏ", None),
])
def test_the_signs_of_the_dong_name_the_document_currency(text, currency):
    result = bidsift.parse(text)
    terms = result.trade_terms()  # None when the document names no trade term
    assert result.is_rfq and (terms.currency if terms else None) == currency
    assert all(item.currency == currency for item in result.items)


# Inside a price, groups of three digits after a single space or no-break
# space continue the amount, before its currency or without one; before a
# word they stay numbers of their own.
SPACED = [
    ("1. Valve, 100 pcs, target 450 000 VND", 450000.0, "VND", "valve", 100.0),
    ("1. Valve, 100 pcs, target 450\u00a0000", 450000.0, None, "valve", 100.0),
    ("1. Valve, 100 pcs, target 12 500 000 đ", 12500000.0, "VND", "valve", 100.0),
    ("1. Valve, 100 pcs, target 1 029,00 €", 1029.0, None, "valve €", 100.0),
    ("1. Valve, 100 pcs, target 1 029.50 USD/pc", 1029.5, "USD", "valve", 100.0),
    ("1. Valve, target 5 100 pcs", 5.0, None, "valve", 100.0),
    ("1. Valve, 100 pcs, target 1234 567", 1234.0, None, "valve", 100.0),
]


@pytest.mark.parametrize("text, price, currency, chunks, qty", SPACED)
def test_space_grouped_thousands_continue_a_price(text, price, currency, chunks, qty):
    (item,) = bidsift.parse(text).items
    assert (item.price, item.currency, item.chunks, item.qty) == (price, currency, chunks, qty)


def test_spaces_keep_separating_numbers_outside_a_price():
    expect_items("450 000 pcs cap", [{"qty": 450.0, "uom": None}])
