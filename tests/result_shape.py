"""What every ParseResult looks like, whatever the input: helpers for the
hostile-input, thread and leak tests (also imported by their subprocesses),
and the row bidsift_batch.parse_many gives for a value."""

import bidsift

NONE = type(None)
ITEM_TYPES = {
    "chunks": (str,),
    "index": (int,),
    "qty": (float, NONE),
    "qty_max": (float, NONE),
    "uom": (str, NONE),
    "colors": (list,),
    "sizes": (list,),
    "materials": (list,),
    "genders": (list,),
    "specs": (list,),
    "standards": (list,),
    "ambiguous": (list,),
    "price": (float, NONE),
    "currency": (str, NONE),
    "origin": (str, NONE),
    "dims": (list,),
}
TRADE_FIELDS = ["trade_currency", "trade_incoterm", "trade_destination", "trade_lead_time",
                "trade_payment"]
TERMS_FIELDS = ["currency", "incoterm", "destination", "lead_time", "payment"]


def check_shape(r, query_trade_terms=False, own_indexes=False):
    """Asserts the exact types of every attribute of `r`, the 1..n numbering
    of its items and the agreement of `trade_terms()` with the trade fields.
    A query has no trade terms, unless `query_trade_terms` (the extended
    reading reads them in a query too). With `own_indexes` an item may carry
    a number of its own instead of its position (a table row's, in the
    extended reading)."""
    assert type(r) is bidsift.ParseResult
    assert type(r.is_rfq) is bool
    items = r.items
    assert type(items) is list
    for position, item in enumerate(items, start=1):
        assert type(item) is bidsift.ParsedItem
        for name, types in ITEM_TYPES.items():
            value = getattr(item, name)
            assert type(value) in types, (name, value)
            if type(value) is list:
                assert all(type(s) is str for s in value), (name, value)
        assert item.index >= 1 if own_indexes else item.index == position
    trade = [getattr(r, name) for name in TRADE_FIELDS]
    assert all(type(v) in (str, NONE) for v in trade), trade
    terms = r.trade_terms()
    if all(v is None for v in trade):
        assert terms is None
    else:
        assert type(terms) is bidsift.TradeTerms
        assert [getattr(terms, name) for name in TERMS_FIELDS] == trade
    if not r.is_rfq and not query_trade_terms:
        assert trade == [None] * 5


def snapshot(r):
    """Every attribute of `r` and of its items, as plain comparable values."""
    return (
        r.is_rfq,
        tuple(getattr(r, name) for name in TRADE_FIELDS),
        tuple(
            tuple(
                tuple(v) if type(v) is list else v
                for v in (getattr(item, name) for name in ITEM_TYPES)
            )
            for item in r.items
        ),
    )


# The row of parse_many for a missing text: every field null.
NULL_ROW = dict.fromkeys(["is_rfq", *TRADE_FIELDS, "items", "error"])


def expected_row(value, parse=bidsift.parse):
    """The row parse_many must give for `value`, built from `parse`
    (bidsift.parse, or bidsift_extended.parse for the extended reading)."""
    if value is None:
        return dict(NULL_ROW)
    if not isinstance(value, str):
        return dict(NULL_ROW, error=f"expected str or None, not {type(value).__name__}")
    try:
        value.encode("utf-8")
    except UnicodeEncodeError as e:
        return dict(NULL_ROW, error=f"text cannot be encoded as UTF-8: {e}")
    r = parse(value)
    row = {"is_rfq": r.is_rfq}
    row.update({name: getattr(r, name) for name in TRADE_FIELDS})
    row["items"] = [{name: getattr(item, name) for name in ITEM_TYPES} for item in r.items]
    row["error"] = None
    return row


def run_in_subinterpreter(code):
    """Runs `code` in a new sub-interpreter and destroys it; returns None, or
    the text of the exception that `code` raised ("ImportError: ...")."""
    try:
        import _interpreters as interpreters  # CPython 3.13 and later
    except ImportError:
        import _xxsubinterpreters as interpreters
    sub = interpreters.create()
    try:
        # From 3.13 a failure is returned as a description; before, raised.
        failure = interpreters.run_string(sub, code)
    except getattr(interpreters, "RunFailedError", ()) as e:
        return str(e)
    finally:
        interpreters.destroy(sub)
    return None if failure is None else failure.formatted
