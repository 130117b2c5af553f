"""Case mapping, normalisation and character properties, seen through `parse`.

The wheels carry an empty ICU data library: the module only uses ICU code
whose tables are built into ICU's common library (full case mapping, NFC,
character properties). These cases exercise each of them, so run against an
installed wheel they prove that nothing the module does needs the data left
out; a lookup that did would fail or change a result here.
"""

import unicodedata

import pytest
from result_shape import snapshot

import bidsift

CASES = [
    # Full lower-casing, including the mappings that depend on more than one
    # character: İ becomes i and a combining dot above, the capital sharp s
    # becomes ß, and a capital sigma becomes ς at the end of a word only.
    ("5 pcs İSTANBUL lamp", "chunks", "i\u0307stanbul lamp"),
    ("5 pcs STRAẞE lamp", "chunks", "straße lamp"),
    ("5 pcs ΟΔΟΣ ΣΟΦΑ lamp", "chunks", "οδος σοφα lamp"),
    ("5 pcs ǅemal lamp", "chunks", "ǆemal lamp"),
    ("ÁO THUN MÀU ĐỎ 500 CÁI", "colors", ["red"]),
    # Full upper-casing of standard designations: ß and the ﬁ ligature each
    # become two letters.
    ("5 pcs din straße bolt", "standards", ["DIN STRASSE"]),
    ("5 pcs din ﬁx bolt", "standards", ["DIN FIX"]),
    # White_Space: ideographic, no-break and em spaces separate words.
    ("500\u3000pcs\u00a0shirt\u2003red", "chunks", "shirt"),
    ("500\u3000pcs\u00a0shirt\u2003red", "colors", ["red"]),
    # Alphabetic: a letter beyond ASCII runs on from a standard prefix, so
    # «isoélan» is a word, not a standard.
    ("5 pcs isoélan bolt", "standards", []),
    # The numeric categories: decimal (٣), other (²) and letter (Ⅻ) numbers
    # continue a designation; "·" is none of them and ends it.
    ("5 pcs din 933٣² bolt", "standards", ["DIN 933٣²"]),
    ("5 pcs din ⅻ bolt", "standards", ["DIN Ⅻ"]),
    ("5 pcs din 933·2 bolt", "standards", ["DIN 933"]),
]


@pytest.mark.parametrize(("text", "field", "expected"), CASES)
def test_case_mapping_and_properties(text, field, expected):
    (item,) = bidsift.parse(text).items
    assert getattr(item, field) == expected


def test_decimal_digits_of_every_script_are_digits_and_no_others():
    # The number patterns read any decimal digit (Nd): an Arabic-Indic or a
    # fullwidth digit makes a dimension, a superscript two (No) does not.
    text = "1. Cap ٣mm, 5 pcs\n2. Cap ２x٣ cm, 7 pcs\n3. Tube ٣²mm, 5 pcs"
    assert [item.dims for item in bidsift.parse(text).items] == [["٣mm"], ["２x٣ cm"], []]


VIETNAMESE = [
    "Tôi cần mua 500 cái áo thun nam cotton màu đỏ size M đến XL",
    "giày da nữ màu xanh lá size 38-42, 200 đôi",
    "1. Máy bơm 5.5kW, 380V, 20 cái, xuất xứ Đức\n2. Ống thép, 3 cuộn, giá mục tiêu 50.000 VND",
]


@pytest.mark.parametrize("text", VIETNAMESE)
def test_decomposed_vietnamese_reads_as_composed(text):
    decomposed = unicodedata.normalize("NFD", text)
    assert decomposed != text
    assert snapshot(bidsift.parse(decomposed)) == snapshot(bidsift.parse(text))


def test_decomposed_vietnamese_gives_composed_values():
    result = bidsift.parse(unicodedata.normalize("NFD", "500 cái áo thun màu đỏ"))
    assert result.items[0].chunks == "áo thun"
    assert result.items[0].uom == "cái"
    assert unicodedata.is_normalized("NFC", result.items[0].chunks)
