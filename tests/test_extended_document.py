"""The extended reading's document-level values, end to end through
bidsift_extended.parse: trade terms written as labels (in Vietnamese or with
a colon), values written once for the whole document (origin lines, target
prices that name their item, a query's trade terms), items written without
numbers or with labelled markers, and a count that wins over a pack size.
Each row also says what bidsift.parse gives for the same text, which must
stay as it was."""

import sys

import bidsift_extended
import pytest
from result_shape import check_shape

import bidsift

POLO = "1. Polo shirt 500 pcs\n"

# (text, trade field, extended value, specified value)
TRADE_TERMS = [
    (POLO + "Thời gian giao hàng: 10 ngày", "lead_time", "10 ngày", None),
    (POLO + "Delivery time: 30 days", "lead_time", "30 days", None),
    (POLO + "Giao hàng tại Bình Dương", "destination", "Bình Dương", None),
    (POLO + "Địa điểm giao hàng: KCN Sóng Thần, Bình Dương", "destination",
     "KCN Sóng Thần, Bình Dương", None),
    (POLO + "Shipping to: Lagos", "destination", "Lagos", None),
    (POLO + "Destination: Rotterdam", "destination", "Rotterdam", None),
    (POLO + "Điều kiện thanh toán: L/C at sight", "payment", "L/C at sight", "L/C at sight"),
    # A labelled destination wins over any «for X,» of the text.
    ("1. Polo shirt for Men, 500 pcs\nDestination: Rotterdam", "destination", "Rotterdam",
     "Men"),
    # A labelled lead time or payment fills only what the keywords left open.
    (POLO + "Lead time: 20 days\nThời gian giao hàng: 10 ngày", "lead_time", "20 days",
     "20 days"),
]


@pytest.mark.parametrize("text, field, extended, specified", TRADE_TERMS)
def test_labelled_trade_terms(text, field, extended, specified):
    ext = bidsift_extended.parse(text)
    assert getattr(ext, "trade_" + field) == extended
    assert getattr(bidsift.parse(text), "trade_" + field) == specified


def test_closing_lines_are_no_part_of_the_last_item():
    text = POLO + "2. Cap 200 pcs\nGiao hàng tại Bình Dương\nPayment terms: T/T\nThanks"
    assert [i.chunks for i in bidsift_extended.parse(text).items] == ["polo shirt", "cap"]
    # The specified reading keeps them in the last item.
    assert bidsift.parse(text).items[1].chunks.startswith("cap giao hàng")
    # An indented labelled line is the last item's own.
    text = POLO + "2. Cap 200 pcs\n   Origin: Japan"
    assert [i.origin for i in bidsift_extended.parse(text).items] == [None, "Japan"]


# (text, field of each item, extended values, specified values)
DOCUMENT_VALUES = [
    # An origin line outside the items is every item's origin unless the item
    # names its own.
    ("Please quote:\n1. Polo shirt 500 pcs\n2. Cap 200 pcs, (China)\nOrigin: Vietnam",
     "origin", ["Vietnam", "China"], [None, "China"]),
    ("Xuất xứ: Hàn Quốc\n1. Áo polo 500 cái\n2. Mũ 200 cái", "origin",
     ["South Korea", "South Korea"], [None, None]),
    ("1. Polo shirt 500 pcs\n   Origin: Japan\n2. Cap 200 pcs\nOrigin: Vietnam", "origin",
     ["Japan", "Vietnam"], [None, None]),
    # A closing target price gives its price to the item it names.
    ("1. Áo polo trắng 500 cái\n2. Mũ 200 cái\nTarget price áo polo: 95.000 VND/cái", "price",
     [95000.0, None], [None, None]),
    ("1. Cap 200 pcs\n2. Polo shirt 100 pcs\nTarget price cap: USD 3.20/pc", "price",
     [3.2, None], [None, None]),
    ("1. Cap 200 pcs\n2. Polo shirt 100 pcs\nTarget price cap: USD 3.20/pc", "currency",
     ["USD", "USD"], ["USD", "USD"]),
    # No item named: no price.
    ("1. Cap 200 pcs\nTarget price capacitor: USD 3.20/pc", "price", [None], [None]),
    # An item's own labelled price.
    ("1. Polo shirt 500 pcs\n   Target price: USD 3.20/pc\n2. Cap 200 pcs", "price",
     [3.2, None], [None, None]),
    # An item's own price wins over the closing line.
    ("1. Cap 200 pcs, target 2 USD\nTarget price cap: USD 3.20/pc", "price", [2.0], [2.0]),
]


@pytest.mark.parametrize("text, field, extended, specified", DOCUMENT_VALUES)
def test_values_written_once_for_the_document(text, field, extended, specified):
    assert [getattr(i, field) for i in bidsift_extended.parse(text).items] == extended
    assert [getattr(i, field) for i in bidsift.parse(text).items] == specified


def test_a_query_gets_its_trade_terms_and_stays_a_query():
    text = "gạo tấm 500 tons FOB Hải Phòng"
    ext = bidsift_extended.parse(text)
    assert not ext.is_rfq
    assert (ext.trade_incoterm, ext.trade_destination) == ("FOB", "Hải Phòng")
    # The Incoterm phrase is no part of the product words.
    assert (ext.items[0].chunks, ext.items[0].qty, ext.items[0].uom) == ("gạo tấm", 500.0, "tonne")
    spec = bidsift.parse(text)
    assert not spec.is_rfq and spec.trade_terms() is None
    assert spec.items[0].chunks == "gạo tấm fob hải phòng"
    # A query with no trade term has none.
    assert bidsift_extended.parse("200 pcs polo shirt, red").trade_terms() is None


# (text, extended (chunks, qty) per item or None for a query, specified is_rfq)
UNMARKED_ITEMS = [
    ("Please quote:\nPolo shirt 500 pcs\nCap 200 pcs", [("polo shirt", 500.0), ("cap", 200.0)],
     False),
    ("Xin báo giá:\nÁo polo 500 cái\nMũ 200 cái", [("áo polo", 500.0), ("mũ", 200.0)], False),
    ("Item 1. Polo shirt 500 pcs\nItem 2. Cap 200 pcs", [("polo shirt", 500.0), ("cap", 200.0)],
     False),
    ("Pos. 10: Polo shirt, 500 pcs\nPos. 20: Cap, 200 pcs",
     [("polo shirt", 500.0), ("cap", 200.0)], False),
    ("Line 3 - Polo shirt 500 pcs\nLine 4 - Cap 200 pcs",
     [("polo shirt", 500.0), ("cap", 200.0)], False),
    ("Mục 1: Áo polo 500 cái\n  màu trắng\nMục 2: Mũ 200 cái",
     [("áo polo", 500.0), ("mũ", 200.0)], False),
    # An unmarked item line with a labelled line below it.
    ("Áo polo 500 cái\nXuất xứ: Việt Nam", [("áo polo", 500.0)], False),
    # One line stays a query, in both readings.
    ("polo shirt 500 pcs", None, False),
    ("Line 3 polo shirt", None, False),
]


@pytest.mark.parametrize("text, items, specified_rfq", UNMARKED_ITEMS)
def test_items_without_numbers_and_labelled_markers(text, items, specified_rfq):
    ext = bidsift_extended.parse(text)
    assert ext.is_rfq == (items is not None)
    if items is not None:
        assert [(i.chunks, i.qty) for i in ext.items] == items
    assert bidsift.parse(text).is_rfq == specified_rfq


def test_labelled_markers_win_over_bullets_inside_items():
    text = "Item 1. Polo shirt 500 pcs\n - red\nItem 2. Cap 200 pcs"
    ext = bidsift_extended.parse(text)
    assert [(i.qty, i.colors) for i in ext.items] == [(500.0, ["red"]), (200.0, [])]
    # The specified reading cuts at the bullet.
    assert [i.chunks for i in bidsift.parse(text).items] == ["item . cap"]


# (item text, extended (qty, uom, dims), specified (qty, uom))
COUNT_BEFORE_PACK_SIZE = [
    ("PP woven bags 50kg, white, 20,000 pcs", (20000.0, "pcs", ["50kg"]), (20000.0, "pcs")),
    ("20,000 pcs PP woven bags 50kg, white", (20000.0, "pcs", ["50kg"]), (50.0, "kg")),
    ("Gạo bao 50kg: 3 tấn", (3.0, "tonnes", ["50kg"]), (50.0, "kg")),
    ("Dầu nhớt phuy 209 liters: 40 thùng", (40.0, "cartons", []), (209.0, "liters")),
    ("Thép tấm 2 tấn", (2.0, "tonnes", []), (2.0, "tonnes")),
    ("2 sets x 100 pcs", (100.0, "pcs", []), (100.0, "pcs")),
]


@pytest.mark.parametrize("text, extended, specified", COUNT_BEFORE_PACK_SIZE)
def test_count_before_pack_size(text, extended, specified):
    item = bidsift_extended.parse("1. " + text).items[0]
    assert (item.qty, item.uom, item.dims) == extended
    item = bidsift.parse("1. " + text).items[0]
    assert (item.qty, item.uom) == specified


def _document_shapes():
    import importlib.util
    import pathlib

    bench = pathlib.Path(__file__).resolve().parents[1] / "bench"
    sys.path.insert(0, str(bench))
    spec = importlib.util.spec_from_file_location("adversarial_document",
                                                  bench / "adversarial_document.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.shapes()


DOCUMENT_SHAPES = _document_shapes()


def test_the_generator_derives_shapes_from_every_table():
    names = " ".join(s.name for s in DOCUMENT_SHAPES)
    for part in ("label xuất xứ", "label shipping to", "item marker pos.", "measure tấn",
                 "quantity lines", "query trade terms"):
        assert part in names


@pytest.mark.parametrize("shape", DOCUMENT_SHAPES, ids=lambda s: s.name)
def test_long_document_shapes_parse_to_well_formed_results(shape):
    check_shape(bidsift_extended.parse(shape.build(64 * 1024)), query_trade_terms=True)
