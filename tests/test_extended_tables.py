"""Tables in the extended reading: every fixture under tests/data/tables
(one table per file, or several tables with list items around them: tabs,
markdown pipes with and without the rule line, semicolon and comma CSV
with quoted cells, fixed-width columns split over pages, dot leaders, rows
without a header, merged and empty cells, totals)
reads through bidsift_extended.parse as its JSON file beside it says, while
bidsift.parse keeps its own reading. The not_a_table* fixtures look close to
a table without clear evidence: their expected extended result is the one
the extended reading gave before it read tables. A document reads every
table and the items of the text around the tables, in document order."""

import json
import pathlib

import bidsift_extended
import pyarrow as pa
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from result_shape import check_shape, expected_row

import bidsift
import bidsift_batch

DATA = pathlib.Path(__file__).resolve().parent / "data" / "tables"
FIXTURES = sorted(p.stem for p in DATA.glob("*.txt"))
FIELDS = ["index", "chunks", "qty", "uom", "price", "currency", "origin", "colors", "sizes",
          "materials", "genders", "specs", "standards", "dims"]


def summary(result):
    """The result's fields, an item's empty ones left out."""
    items = []
    for item in result.items:
        fields = {name: getattr(item, name) for name in FIELDS}
        items.append({k: v for k, v in fields.items() if v not in (None, [], "")})
    return {"is_rfq": result.is_rfq, "trade_currency": result.trade_currency, "items": items}


def load(name):
    text = (DATA / f"{name}.txt").read_text(encoding="utf-8")
    want = json.loads((DATA / f"{name}.json").read_text(encoding="utf-8"))
    return text, want


def test_every_fixture_has_its_expectation():
    assert FIXTURES
    for name in FIXTURES:
        assert (DATA / f"{name}.json").exists(), name


@pytest.mark.parametrize("name", FIXTURES)
def test_extended_reading_reads_the_table(name):
    text, want = load(name)
    assert summary(bidsift_extended.parse(text)) == want["extended"]


@pytest.mark.parametrize("name", FIXTURES)
def test_specified_reading_is_unchanged(name):
    text, want = load(name)
    assert summary(bidsift.parse(text)) == want["specified"]


def test_batch_rows_of_tables_equal_the_single_text_function():
    texts = [load(name)[0] for name in FIXTURES]
    rows = pa.table(bidsift_batch.parse_many(texts, reading="extended")).to_pylist()
    assert rows == [expected_row(t, bidsift_extended.parse) for t in texts]


# Rules read across fixtures, each case a text and what one item must show.
CASES = [
    # a quantity written in the product cell loses to the quantity column
    ("Item\tQty\tUnit\nShirt 300 pcs\t500\tpcs\nCap\t20\tpcs", 0, {"qty": 500.0, "uom": "pcs"}),
    # a price in the product cell loses to the price column
    ("Item\tQty\tPrice\nShirt, target 9 USD\t5\t3 USD\nCap\t2\t1 USD", 0,
     {"price": 3.0, "currency": "USD"}),
    # an «Item» column of numbers holds the rows' own numbers, not products
    ("Item;Description;Qty\n7;Rope;40\n9;Hook;10", 1, {"index": 9, "chunks": "hook", "qty": 10.0}),
    # «Price USD» names the currency of the price column
    ("Description|Quantity|Price USD\nRope|40|2.5\nHook|10|1", 0,
     {"price": 2.5, "currency": "USD"}),
    # a total column is no price
    ("Item\tQty\tAmount\nRope\t40\t100\nHook\t10\t10", 0, {"qty": 40.0}),
    # Vietnamese grouping: «1.500» is fifteen hundred, «2,5» two and a half
    ("Tên hàng\tSố lượng\tĐVT\nDây thừng\t1.500\tm\nMóc\t2,5\tkg", 1, {"qty": 2.5, "uom": "kg"}),
    ("Tên hàng\tSố lượng\tĐVT\nDây thừng\t1.500\tm\nMóc\t2,5\tkg", 0, {"qty": 1500.0}),
    # a numbered list laid out in columns: the marker is no part of the
    # product, and the closing line no part of the last item
    ("Please quote:\n1. Cotton T-shirt, white   500 pcs\n2. Polo shirt   1,200 pcs\n"
     "Payment terms: T/T", 1, {"chunks": "polo shirt", "qty": 1200.0}),
    # a unit in the quantity header is the unit of every row
    ("Tên hàng\tSố lượng (tấn)\nThép\t2.500\nXi măng\t10", 0, {"qty": 2500.0, "uom": "tonne"}),
    # labelled lines below the table give the rows what their cells do not
    ("Item\tQty\tUnit\nCotton T-shirt\t500\tpcs\nCap\t200\tpcs\nOrigin: Vietnam\n"
     "Target price Cap: 2 USD", 1, {"origin": "Vietnam", "price": 2.0, "currency": "USD"}),
    # spaces group thousands too
    ("Item\tQty\nRope\t1 500\nHook\t10", 0, {"qty": 1500.0}),
]


@pytest.mark.parametrize("text, position, want", CASES)
def test_column_rules(text, position, want):
    item = bidsift_extended.parse(text).items[position]
    for name, value in want.items():
        assert getattr(item, name) == value, name


# Documents with tables and other items: each case a text and, for every
# item in order, its index, its product words and its quantity. Rows keep
# their own numbers; any other item continues after the largest number
# handed over before it.
AROUND = [
    # a numbered list after the table
    ("Please quote:\n| No | Description | Qty | Unit |\n| 1 | A4 paper | 200 | reams |\n"
     "| 2 | Ballpoint pen | 500 | pcs |\nAlso:\n3. Stapler, 20 pcs\n4. Marker 100 pcs\n",
     [(1, "a4 paper", 200.0), (2, "ballpoint pen", 500.0), (3, "stapler", 20.0),
      (4, "marker", 100.0)]),
    # a list before a table whose rows have no numbers
    ("Please quote:\n1. Stapler 20 pcs\n2. Marker 100 pcs\nItem\tQty\tUnit\nPaper\t200\treams\n"
     "Pen\t500\tpcs\n",
     [(1, "stapler", 20.0), (2, "marker", 100.0), (3, "paper", 200.0), (4, "pen", 500.0)]),
    # two tables of different layouts, a bullet between them
    ("No\tItem\tQty\n1\tRope\t40\n2\tHook\t10\n- Chain 5 pcs\nItem | Qty\nBolt | 300\n"
     "Nut | 600\n",
     [(1, "rope", 40.0), (2, "hook", 10.0), (3, "chain", 5.0), (4, "bolt", 300.0),
      (5, "nut", 600.0)]),
    # rows numbered 10 and 20: the item after them is 21
    ("No\tItem\tQty\n10\tRope\t40\n20\tHook\t10\nNotes:\n- Chain 5 pcs\n",
     [(10, "rope", 40.0), (20, "hook", 10.0), (21, "chain", 5.0)]),
    # a second table numbers its rows from 1 again: its own numbers stand
    ("No\tItem\tQty\n1\tRope\t40\n2\tHook\t10\nSpare parts\nNo | Item | Qty\n1 | Bolt | 3\n",
     [(1, "rope", 40.0), (2, "hook", 10.0), (1, "bolt", 3.0)]),
    # headerless rows of one shape after a header table
    ("Item\tQty\nRope\t40\nHook\t10\nAccessories\nBolt  300 pcs\nNut  600 pcs\n",
     [(1, "rope", 40.0), (2, "hook", 10.0), (3, "bolt", 300.0), (4, "nut", 600.0)]),
    # a title and a closing note that hold no item line give no item
    ("Please send your best price for these:\nItem\tQty\nShirt\t5\nCap\t6\nThank you\n",
     [(1, "shirt", 5.0), (2, "cap", 6.0)]),
    # nor does a footer between the pages of one table
    ("No  Item            Qty   Unit\n1   Polo shirt      500   pcs\nPage 1 of 2\n"
     "No  Item            Qty   Unit\n2   Cap             200   pcs\n",
     [(1, "polo shirt", 500.0), (2, "cap", 200.0)]),
]


@pytest.mark.parametrize("text, want", AROUND)
def test_every_table_and_the_items_around_them(text, want):
    items = bidsift_extended.parse(text).items
    assert [(i.index, i.chunks, i.qty) for i in items] == want


def test_document_values_reach_rows_and_items_alike():
    text = ("Item\tQty\tUnit\nShirt\t500\tpcs\nCap\t200\tpcs\n- Belt 50 pcs\n"
            "Origin: Vietnam\nTarget price Belt: 2 USD\nIncoterm: FOB Haiphong\n")
    r = bidsift_extended.parse(text)
    assert [(i.chunks, i.origin) for i in r.items] == [
        ("shirt", "Vietnam"), ("cap", "Vietnam"), ("belt", "Vietnam")]
    assert (r.items[2].price, r.items[2].currency) == (2.0, "USD")
    assert r.trade_incoterm == "FOB"


def test_many_small_tables_each_give_their_rows():
    text = "".join(f"Table {k}\nItem\tQty\nShirt\t{k + 1}\nCap\t5\n" for k in range(2000))
    items = bidsift_extended.parse(text).items
    assert len(items) == 4000
    assert [i.qty for i in items[:4]] == [1.0, 5.0, 2.0, 5.0]
    assert [i.index for i in items] == list(range(1, 4001))


PIECES = ["No", "STT", "Item", "Tên hàng", "Qty", "Số lượng", "Unit", "ĐVT", "Price (USD)",
          "Đơn giá", "Total", "Tổng cộng", "Cotton T-shirt", "áo", "1", "2.", "1,200", "1.200",
          "1 200", "3.5 USD", "pcs", "cái", "\t", " | ", "|", ";", ",", "  ", " .... ", "…", "\n",
          "\n", '"', "|---|", "Payment terms: T/T", "\r\n", "", " "]


@settings(max_examples=300, deadline=None)
@given(st.lists(st.sampled_from(PIECES), max_size=60))
def test_any_table_like_text_gives_a_well_formed_result(pieces):
    check_shape(bidsift_extended.parse("".join(pieces)), query_trade_terms=True, own_indexes=True)
