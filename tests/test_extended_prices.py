"""The extended reading's prices, through bidsift_extended.parse: currency
signs and codes on either side of the amount, and the price markers buyers
write. Each row also gives what bidsift.parse reads, which stays as it was."""

import bidsift_extended
import pytest

import bidsift


def read(parse, text):
    (item,) = parse(text).items
    return item.price, item.currency, item.qty, item.uom, item.chunks


# text, extended (price, currency, qty, uom, chunks), specified price and currency
SIGNS_AND_CODES = [
    ("1. Cap, 200 pcs, $24.95", (24.95, "USD", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, US$ 12", (12.0, "USD", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, USD 14.99", (14.99, "USD", 200.0, "pcs", "cap"), (None, "USD")),
    ("1. Cap, 200 pcs, € 53,20", (53.2, "EUR", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, 53,20 €", (53.2, "EUR", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, £9.99", (9.99, "GBP", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, ¥1,200", (1200.0, "JPY", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, 1.200.000₫", (1200000.0, "VND", 200.0, "pcs", "cap"), (None, "VND")),
    ("1. Cap, 200 pcs, 1 029,00 €", (1029.0, "EUR", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, target $3", (3.0, "USD", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, target 3 €", (3.0, "EUR", 200.0, "pcs", "cap"), (3.0, None)),
    # Currencies the module does not know stay unread, and no price is made
    # of an amount without a marker.
    ("1. Cap, 200 pcs, 12 CHF", (None, None, 200.0, "pcs", "cap chf"), (None, None)),
    ("1. Cap, 200 pcs, 3 USDT", (None, None, 200.0, "pcs", "cap usdt"), (None, None)),
    ("1. Cap, 200 pcs, target 12 CHF", (12.0, None, 200.0, "pcs", "cap chf"), (12.0, None)),
]

# Markers as buyers write them; a unit after the slash goes with the price.
MARKERS = [
    ("1. Cap, 200 pcs, target price 3 USD", (3.0, "USD", 200.0, "pcs", "cap"), (None, "USD")),
    ("1. Cap, 200 pcs, unit price: $3.5/pc", (3.5, "USD", 200.0, "pcs", "cap"), (None, None)),
    ("1. Cap, 200 pcs, Price: 4 EUR", (4.0, "EUR", 200.0, "pcs", "cap"), (None, "EUR")),
    ("1. Cap, 200 pcs, price 4", (4.0, None, 200.0, "pcs", "cap"), (None, None)),
    ("1. Áo thun, 200 cái, đơn giá 95.000 VND/cái",
     (95000.0, "VND", 200.0, "pcs", "áo thun"), (None, "VND")),
    ("1. Áo thun, 200 cái, giá 95.000đ", (95000.0, "VND", 200.0, "pcs", "áo thun"), (None, "VND")),
    ("1. Áo, 100 cái, 95.000 VND/cái", (95000.0, "VND", 100.0, "pcs", "áo"), (None, "VND")),
    ("1. Cap, 200 pcs @ 2.5 USD", (2.5, "USD", 200.0, "pcs", "cap"), (2.5, "USD")),
    ("1. Cap, 200 pcs at USD 3.20/pc", (3.2, "USD", 200.0, "pcs", "cap"), (None, "USD")),
    ("1. Cap, 200 pcs at $3.20/kg", (3.2, "USD", 200.0, "pcs", "cap"), (None, None)),
    # «at» without a currency marks nothing.
    ("1. Cap, 200 pcs at 3 places", (None, None, 200.0, "pcs", "cap at places"), (None, None)),
]


@pytest.mark.parametrize("text, extended, specified", SIGNS_AND_CODES + MARKERS)
def test_prices_as_shops_and_buyers_write_them(text, extended, specified):
    assert read(bidsift_extended.parse, text) == extended
    assert read(bidsift.parse, text)[:2] == specified


@pytest.mark.parametrize("text, currency", [
    ("1. Cap, 200 pcs, $5", "USD"),
    ("1. Cap, 200 pcs, $5\nCurrency: SGD", "SGD"),
    ("1. Cap, 200 pcs, $5\nAll prices in AUD", "AUD"),
    # A named dollar sign stays what it says.
    ("1. Cap, 200 pcs, US$5\nCurrency: SGD", "USD"),
    ("1. Cap, 200 pcs, €5\nCurrency: SGD", "EUR"),
])
def test_a_bare_dollar_is_usd_unless_the_document_names_another_dollar(text, currency):
    (item,) = bidsift_extended.parse(text).items
    assert (item.price, item.currency) == (5.0, currency)


def test_the_first_price_phrase_of_an_item_counts():
    (item,) = bidsift_extended.parse("1. Cap, 200 pcs, $3 or €4").items
    assert (item.price, item.currency) == (3.0, "USD")
    assert item.chunks == "cap OR €4"
