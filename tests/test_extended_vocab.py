"""The extended reading's vocabulary and quantities, end to end through
`bidsift_extended.parse`: unit words, container counts, thousands written
with k, Vietnamese thousands grouping, colours and sizes as buyers write
them, full-width forms, and the units an RFQ line reads like a query. Each
row also says what `bidsift.parse` gives for the same text, where that
differs, so that the specified reading is seen to stay as it was."""

import bidsift_extended
import pytest

import bidsift

# The fields a row compares; the others are left alone.
FIELDS = ("qty", "uom", "chunks", "colors", "sizes")


def first_item(parse, text):
    result = parse(text)
    assert result.items, f"{text!r} gave no item"
    item = result.items[0]
    return {field: getattr(item, field) for field in FIELDS}


def check(parse, text, expected):
    got = first_item(parse, text)
    assert {k: got[k] for k in expected} == expected, f"{text!r}: {got}"


# (text, what the extended reading gives, what the specified one gives or
# None where it is the same). A query unless it starts with «1.».
UNITS = [
    # English count and measure words.
    ("300 bottles mineral water", {"qty": 300.0, "uom": "bottles", "chunks": "mineral water"},
     {"uom": None}),
    ("20 sacks rice", {"qty": 20.0, "uom": "bags", "chunks": "rice"}, {"uom": None}),
    ("1 bag cement", {"qty": 1.0, "uom": "bags", "chunks": "cement"}, {"uom": None}),
    ("800 tins olive oil", {"qty": 800.0, "uom": "tins"}, {"uom": None}),
    ("50 cans paint", {"qty": 50.0, "uom": "cans", "chunks": "paint"}, {"uom": None}),
    ("100 packs tissue", {"qty": 100.0, "uom": "packs"}, {"uom": None}),
    ("100 units router", {"qty": 100.0, "uom": "pcs", "chunks": "router"}, {"uom": None}),
    ("40 ea valve", {"qty": 40.0, "uom": "pcs", "chunks": "valve"}, {"uom": None}),
    ("10 reams a4 paper", {"qty": 10.0, "uom": "reams"}, {"uom": None}),
    ("5 coils copper wire", {"qty": 5.0, "uom": "coils"}, {"uom": None}),
    ("30 m3 sand", {"qty": 30.0, "uom": "m³", "chunks": "sand"}, {"uom": None}),
    ("30 m³ sand", {"qty": 30.0, "uom": "m³", "chunks": "sand"}, {"uom": None}),
    ("3 km cable", {"qty": 3.0, "uom": "km", "chunks": "cable"}, {"uom": None}),
    ("50 lbs flour", {"qty": 50.0, "uom": "lbs", "chunks": "flour"}, {"uom": None}),
    ("5 gallons paint", {"qty": 5.0, "uom": "gallons"}, {"uom": None}),
    ("12in pipe", {"qty": 12.0, "uom": "inches", "chunks": "pipe"}, {"uom": None}),
    ("2″ pipe", {"qty": 2.0, "uom": "inches", "chunks": "pipe"}, {"uom": None}),
    ("2 inch pipe", {"qty": 2.0, "uom": "inches", "chunks": "pipe"}, {"uom": None}),
    ("20 t sugar", {"qty": 20.0, "uom": "tonne", "chunks": "sugar"}, {"uom": None}),
    ("5 l olive oil", {"qty": 5.0, "uom": "l", "chunks": "olive oil"}, {"uom": None}),
    # Vietnamese count and measure words.
    ("500 chai nước mắm", {"qty": 500.0, "uom": "bottles", "chunks": "nước mắm"}, {"uom": None}),
    ("200 bao xi măng", {"qty": 200.0, "uom": "bags", "chunks": "xi măng"}, {"uom": None}),
    ("50 túi nilon", {"qty": 50.0, "uom": "bags", "chunks": "nilon"}, {"uom": None}),
    ("100 hộp bút bi", {"qty": 100.0, "uom": "box", "chunks": "bút bi"}, {"uom": None}),
    ("30 gói mì", {"qty": 30.0, "uom": "packs", "chunks": "mì"}, {"uom": None}),
    ("1000 lon nước ngọt", {"qty": 1000.0, "uom": "cans"}, {"uom": None}),
    ("5 kiện hàng", {"qty": 5.0, "uom": "packages"}, {"uom": None}),
    ("200 cây ống thép", {"qty": 200.0, "uom": "pcs"}, {"uom": None}),
    ("10 con ốc vít", {"qty": 10.0, "uom": "pcs", "chunks": "ốc vít"}, {"uom": None}),
    ("60.000 viên gạch", {"qty": 60000.0, "uom": "pcs", "chunks": "gạch"}, {"qty": 60.0}),
    ("vải kaki màu đen 2.000 mét",
     {"qty": 2000.0, "uom": "meters", "chunks": "vải kaki", "colors": ["black"]},
     {"qty": None, "chunks": "vải kaki mét"}),
    ("5 tạ gạo", {"qty": 5.0, "uom": "quintals", "chunks": "gạo"}, {"uom": None}),
    ("2 lô hàng", {"qty": 2.0, "uom": "lots"}, {"uom": None}),
    ("10 ram giấy", {"qty": 10.0, "uom": "reams", "chunks": "giấy"}, {"uom": None}),
    ("20 xô sơn", {"qty": 20.0, "uom": "buckets", "chunks": "sơn"}, {"uom": None}),
    ("4 phuy dầu", {"qty": 4.0, "uom": "drums", "chunks": "dầu"}, {"uom": None}),
    ("15 thùng mì", {"qty": 15.0, "uom": "cartons", "chunks": "mì"}, {"uom": None}),
    ("5 cây số cáp", {"qty": 5.0, "uom": "km", "chunks": "cáp"}, {"uom": None}),
    # Unit words that would eat a product name or a word stay words.
    ("3 con lăn sơn", {"qty": 3.0, "uom": None, "chunks": "con lăn sơn"}, None),
    ("100 bao tay cao su", {"qty": 100.0, "uom": None}, None),
    ("500 t-shirts", {"qty": 500.0, "uom": None, "chunks": "t-shirts"}, None),
    ("100 in red", {"qty": 100.0, "uom": None, "colors": ["red"]}, None),
    ("2 can openers", {"qty": 2.0, "uom": None}, None),
]


@pytest.mark.parametrize("text, extended, specified", UNITS, ids=[r[0] for r in UNITS])
def test_unit_words_read_as_quantities(text, extended, specified):
    check(bidsift_extended.parse, text, extended)
    check(bidsift.parse, text, specified or extended)


CONTAINERS_AND_THOUSANDS = [
    ("2 x 20ft FCL rice", {"qty": 2.0, "uom": "FCL", "chunks": "rice"}, {"qty": 2.0, "uom": None}),
    ("3 x 40HQ cashew", {"qty": 3.0, "uom": "FCL", "chunks": "cashew"}, {"uom": None}),
    ("1 x 40' container sugar", {"qty": 1.0, "uom": "FCL", "chunks": "sugar"}, {"uom": None}),
    ("2x40'hc rice", {"qty": 2.0, "uom": "FCL", "chunks": "rice"}, {"qty": None}),
    ("5 × 20 ft rice", {"qty": 5.0, "uom": "FCL", "chunks": "rice"}, {"uom": None}),
    ("1. Rice, 2 x 20ft FCL", {"qty": 2.0, "uom": "FCL", "chunks": "rice"}, {"qty": None}),
    ("1. Cashew 3 x 40HQ", {"qty": 3.0, "uom": "FCL", "chunks": "cashew"}, {"qty": None}),
    # A dimension is no container count: a length must come with a mark or a word.
    ("2 x 20 cm box", {"qty": None, "uom": None, "chunks": "2 x 20 cm box"}, None),
    ("1k units router", {"qty": 1000.0, "uom": "pcs", "chunks": "router"}, {"uom": None}),
    ("10k pcs screws", {"qty": 10000.0, "uom": "pcs", "chunks": "screws"}, {"qty": None}),
    ("2.5k pcs bolts", {"qty": 2500.0, "uom": "pcs", "chunks": "bolts"}, {"qty": None}),
    ("2.5k kg sugar", {"qty": 2500.0, "uom": "kg", "chunks": "sugar"}, {"qty": None}),
    ("1. Router, 1k units", {"qty": 1000.0, "uom": "pcs"}, {"qty": None}),
    # k before anything else than a unit is no thousand.
    ("5000K led bulb", {"qty": None, "chunks": "5000k led bulb"}, None),
    ("10k resistor", {"qty": None, "chunks": "10k resistor"}, None),
]


@pytest.mark.parametrize("text, extended, specified", CONTAINERS_AND_THOUSANDS,
                         ids=[r[0] for r in CONTAINERS_AND_THOUSANDS])
def test_container_counts_and_thousands_with_k(text, extended, specified):
    check(bidsift_extended.parse, text, extended)
    check(bidsift.parse, text, specified or extended)


VIETNAMESE_GROUPING = [
    ("60.000 viên gạch", {"qty": 60000.0}, {"qty": 60.0}),
    ("1.500 quả trứng", {"qty": 1500.0, "uom": None}, {"qty": 1.5}),
    ("2.500 kg gạo", {"qty": 2500.0, "uom": "kg"}, {"qty": 2.5}),
    ("1.5 kg đường", {"qty": 1.5, "uom": "kg"}, None),
    ("1.2345 kg muối", {"qty": 1.2345, "uom": "kg"}, None),
    # Without a Vietnamese letter a point stays a decimal point.
    ("2.500 kg rice", {"qty": 2.5, "uom": "kg"}, None),
    ("1. Gạo tẻ 2.500 kg", {"qty": 2500.0, "uom": "kg"}, {"qty": 2.5}),
    ("1. Rice 2.500 kg", {"qty": 2.5, "uom": "kg"}, None),
]


@pytest.mark.parametrize("text, extended, specified", VIETNAMESE_GROUPING,
                         ids=[r[0] for r in VIETNAMESE_GROUPING])
def test_a_point_groups_thousands_in_vietnamese_text(text, extended, specified):
    check(bidsift_extended.parse, text, extended)
    check(bidsift.parse, text, specified or extended)


COLOURS_AND_SIZES = [
    ("áo xanh dương", {"colors": ["blue"], "chunks": "áo"}, {"chunks": "áo dương"}),
    ("navy blue polo shirt", {"colors": ["navy"], "chunks": "polo shirt"},
     {"colors": ["navy", "blue"]}),
    ("áo hồng nhạt", {"colors": ["light_pink"]}, {"colors": ["pink"]}),
    ("light pink dress", {"colors": ["light_pink"]}, {"colors": ["pink"]}),
    ("polo shirt sizes S, M", {"sizes": ["S", "M"]}, None),
    ("giày size 40, 41, 42", {"sizes": ["40", "41", "42"], "qty": None},
     {"sizes": ["40"]}),
    ("dép size 38/39/40", {"sizes": ["38", "39", "40"]}, {"sizes": ["38"]}),
    ("áo trẻ em size 4", {"sizes": ["4"]}, {"sizes": []}),
    ("quần trẻ em cỡ 10, 12, 14", {"sizes": ["10", "12", "14"]}, {"sizes": []}),
    ("giày trẻ em size 22", {"sizes": ["22"]}, {"sizes": []}),
    # A separator before what is no size ends the list.
    ("giày size 40, 200 đôi", {"sizes": ["40"]}, None),
    # Outside size context a number stays a quantity.
    ("4 áo trẻ em", {"qty": 4.0, "sizes": []}, None),
]


@pytest.mark.parametrize("text, extended, specified", COLOURS_AND_SIZES,
                         ids=[r[0] for r in COLOURS_AND_SIZES])
def test_colours_and_sizes_as_buyers_write_them(text, extended, specified):
    check(bidsift_extended.parse, text, extended)
    check(bidsift.parse, text, specified or extended)


FULL_WIDTH = [
    ("５００ cái size Ｌ", {"qty": 500.0, "uom": "cái", "sizes": ["L"]}),
    ("ＰＯＬＯ ｓｈｉｒｔ，２００ ｐｃｓ", {"qty": 200.0, "uom": "pcs", "chunks": "polo shirt"}),
    ("１. Cap, ２００ pcs\n２. Hat, ５０ pcs", {"qty": 200.0, "uom": "pcs", "chunks": "cap"}),
]


@pytest.mark.parametrize("text, extended", FULL_WIDTH, ids=[r[0] for r in FULL_WIDTH])
def test_full_width_forms_read_as_ascii(text, extended):
    check(bidsift_extended.parse, text, extended)
    assert first_item(bidsift.parse, text) != first_item(bidsift_extended.parse, text)


def test_full_width_document_routes_as_rfq_with_every_item():
    result = bidsift_extended.parse("１. Cap, ２００ pcs\n２. Hat, ５０ pcs")
    assert result.is_rfq
    assert [(i.index, i.qty, i.uom) for i in result.items] == [(1, 200.0, "pcs"), (2, 50.0, "pcs")]


# An RFQ line reads every unit a query reads, and names it the same way.
RFQ_LINES = [
    ("1. Shampoo 44 ml", "44 ml shampoo", 44.0, "ml"),
    ("1. Cable 5 metre", "5 metre cable", 5.0, "meters"),
    ("1. Cable, 500 meter", "500 meter cable", 500.0, "meters"),
    ("1. Road barrier 3 km", "3 km road barrier", 3.0, "km"),
    ("1. Flour 50 lbs", "50 lbs flour", 50.0, "lbs"),
    ("1. Paint 5 gallons", "5 gallons paint", 5.0, "gallons"),
    ("1. Steel billet 20 t", "20 t steel billet", 20.0, "tonne"),
    ("1. Olive oil 5L", "5L olive oil", 5.0, "l"),
    ("1. Olive oil 5L tin, 800 tins", "800 tins olive oil 5l tin", 800.0, "tins"),
    ("1. Sugar 12 dozen", "12 dozen sugar", 12.0, "dozens"),
    ("1. Eggs, a dozen", "a dozen eggs", 1.0, "dozens"),
    ("1. T-shirt 500 pieces", "500 pieces t-shirt", 500.0, "pcs"),
    ("1. Áo thun 500 cái", "500 cái áo thun", 500.0, "cái"),
    ("1. Thép 10 tấn", "10 tấn thép", 10.0, "tonne"),
    ("1. Vải kaki màu đen 2.000 mét", "vải kaki màu đen 2.000 mét", 2000.0, "meters"),
    ("1. Gạch 60.000 viên", "gạch 60.000 viên", 60000.0, "pcs"),
]


@pytest.mark.parametrize("rfq, query, qty, uom", RFQ_LINES, ids=[r[0] for r in RFQ_LINES])
def test_an_rfq_line_reads_units_like_a_query(rfq, query, qty, uom):
    item = bidsift_extended.parse(rfq).items[0]
    assert (item.qty, item.uom) == (qty, uom)
    q = bidsift_extended.parse(query).items[0]
    assert (q.qty, q.uom) == (qty, uom)


def test_an_rfq_line_keeps_the_specified_units_in_bidsift_parse():
    assert [(i.qty, i.uom) for i in bidsift.parse("1. Shampoo 44 ml\n2. Cable, 500 meter\n"
                                                  "3. Áo thun 500 cái").items] == [
        (None, None), (500.0, "meter"), (500.0, "pcs")]


def test_the_cut_quantity_leaves_the_product_in_the_chunk():
    item = bidsift_extended.parse("1. Olive oil 5L tin, 800 tins, target 5 USD").items[0]
    assert (item.qty, item.uom, item.price, item.currency) == (800.0, "tins", 5.0, "USD")
    assert "800" not in item.chunks and "olive oil" in item.chunks
