"""bidsift_extended: one import away from bidsift, with the same result
types; the batch module's `reading` keyword gives its rows; bidsift itself
is untouched by it."""

import pathlib
import sys

import bidsift_extended
import pyarrow as pa
import pytest
from result_shape import expected_row

import bidsift
import bidsift_batch

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "bench"))
import benchlib  # noqa: E402

TEXTS = benchlib.load_queries()[:300] + benchlib.load_rfqs()[:100]


def test_returns_the_same_result_types_as_bidsift():
    r = bidsift_extended.parse("1. Cotton T-shirt, white, 500 pcs, target 3 USD")
    assert type(r) is bidsift.ParseResult
    assert type(r.items[0]) is bidsift.ParsedItem
    assert type(r.trade_terms()) is bidsift.TradeTerms
    assert bidsift_extended.ParseResult is bidsift.ParseResult
    assert bidsift_extended.ParsedItem is bidsift.ParsedItem
    assert bidsift_extended.TradeTerms is bidsift.TradeTerms


def test_parse_binds_its_argument_like_bidsift():
    import inspect

    assert str(inspect.signature(bidsift_extended.parse)) == "(query)"
    assert bidsift_extended.parse(query="200 pcs cap").items[0].qty == 200.0
    for args, kwargs in [((), {}), (("a", "b"), {}), ((), {"text": "a"}), ((b"a",), {}),
                         ((5,), {})]:
        with pytest.raises(TypeError):
            bidsift_extended.parse(*args, **kwargs)
    with pytest.raises(UnicodeEncodeError):
        bidsift_extended.parse("\ud800")


def test_bidsift_surface_is_unchanged_by_importing_the_extended_module():
    public = sorted(name for name in dir(bidsift) if not name.startswith("_"))
    assert public == ["ParseResult", "ParsedItem", "TradeTerms", "parse"]
    assert bidsift.parse.__doc__.startswith("Parse a raw query or RFQ document.\n")


@pytest.mark.parametrize("reading, parse", [("specified", bidsift.parse),
                                            ("extended", bidsift_extended.parse)])
def test_parse_many_rows_equal_the_single_text_function(reading, parse):
    texts = TEXTS + [None, 5, "", "\\n1. Cap, 5 pcs"]
    rows = pa.table(bidsift_batch.parse_many(texts, threads=2, reading=reading)).to_pylist()
    assert rows == [expected_row(t, parse) for t in texts]


def test_parse_many_reading_defaults_to_specified_and_rejects_unknown_names():
    texts = ["200 pcs polo shirt, red", "1. Cap, 200 pcs\n2. Hat, 100 pcs"]
    default = pa.table(bidsift_batch.parse_many(texts)).to_pylist()
    assert default == [expected_row(t) for t in texts]
    with pytest.raises(ValueError, match="'specified' or 'extended'"):
        bidsift_batch.parse_many(texts, reading="exact")
    with pytest.raises(TypeError, match="reading"):
        bidsift_batch.parse_many(texts, reading=1)


def test_version_is_the_distributions():
    assert bidsift_extended.__version__ == bidsift.__version__
