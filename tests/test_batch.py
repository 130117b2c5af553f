"""bidsift_batch: parse_many gives, row for row and field for field, what
bidsift.parse gives; nulls and bad values become rows; Arrow input and
output; as_dict."""

import _thread
import gc
import json
import os
import pathlib
import pickle
import random
import signal
import sys
import threading
import time

import pyarrow as pa
import pytest
from result_shape import NULL_ROW, TRADE_FIELDS, expected_row

import bidsift
import bidsift_batch

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "bench"))
import benchlib  # noqa: E402

QUERIES = benchlib.load_queries()
RFQS = benchlib.load_rfqs()
def rows_of(batch):
    return pa.table(batch).to_pylist()


def generated_texts(seed=18, count=400):
    """Texts built from corpus pieces, white space, escapes and odd characters,
    with None, non-str values, lone surrogates, empty strings and two 1 MiB
    texts among them."""
    rng = random.Random(seed)
    pieces = QUERIES + RFQS + [
        "", " ", "\n", "\\n", "\\t", "1. ", "- ", "target 5", "xuất xứ Đức", "100-200",
        "1,5 kg", "M đến XL", "İstanbul \u212a", "ΑΣ ß", "e\u0301", "\U0001f600", "\x00",
    ]
    texts = []
    for _ in range(count):
        texts.append("".join(rng.choice(pieces) for _ in range(rng.randint(1, 4))))
    odd = [None, "", " ", 5, 1.5, b"bytes", float("nan"), ["a"], "\ud800", "ok \udfff x",
           "\n\n", "\\n1. Cap, 5 pcs"]
    for value in odd:
        texts.insert(rng.randrange(len(texts) + 1), value)
    mib = 1 << 20
    texts.append((QUERIES[1] + ", ") * (mib // len((QUERIES[1] + ", ").encode())))
    texts.append((RFQS[0] + "\n") * (mib // len((RFQS[0] + "\n").encode())))
    return texts


@pytest.fixture(scope="module")
def generated():
    texts = generated_texts()
    return texts, [expected_row(t) for t in texts]


@pytest.mark.parametrize("threads", [1, 2, 8])
def test_rows_equal_parse_on_the_whole_bench_corpus(threads):
    texts = QUERIES + RFQS
    assert rows_of(bidsift_batch.parse_many(texts, threads=threads)) == [
        expected_row(t) for t in texts
    ]


@pytest.mark.parametrize("threads", [1, 2, 8])
def test_rows_equal_parse_on_generated_texts(generated, threads):
    texts, expected = generated
    got = rows_of(bidsift_batch.parse_many(texts, threads=threads))
    assert len(got) == len(texts)
    for i, (row, want) in enumerate(zip(got, expected, strict=True)):
        assert row == want, (i, texts[i] if not isinstance(texts[i], str) else texts[i][:80])


def test_output_is_the_same_table_for_any_thread_count():
    texts = (QUERIES + RFQS) * 3 + [None, 7, ""]
    tables = [pa.table(bidsift_batch.parse_many(texts, threads=n)) for n in (1, 2, 3, 8, 64)]
    for t in tables[1:]:
        assert t.equals(tables[0])
        assert [len(b) for b in t.to_batches()] == [len(b) for b in tables[0].to_batches()]


def test_rows_of_many_blocks_come_back_in_order_on_any_thread_count():
    texts = (QUERIES + RFQS) * 40 + [None, 5, ""]
    want = [expected_row(t) for t in texts]
    for threads in (1, 2, 5):
        batch = bidsift_batch.parse_many(texts, threads=threads)
        assert batch.num_batches > 1
        table = pa.table(batch)
        assert table.num_rows == len(texts) and table.to_pylist() == want, threads


@pytest.mark.parametrize(
    "value, error",
    [
        (None, None),
        (5, "expected str or None, not int"),
        (b"200 pcs", "expected str or None, not bytes"),
        (float("nan"), "expected str or None, not float"),
        ("\ud800", "text cannot be encoded as UTF-8: 'utf-8' codec can't encode character "
                   "'\\ud800' in position 0: surrogates not allowed"),
    ],
)
def test_null_and_bad_values_give_rows_and_the_batch_goes_on(value, error):
    rows = rows_of(bidsift_batch.parse_many(["200 pcs cap", value, "1. Hat, 3 pcs"]))
    assert rows[1] == dict(NULL_ROW, error=error)
    assert rows[0]["items"][0]["qty"] == 200.0 and rows[2]["is_rfq"] is True


def test_any_sized_iterable_is_read_and_the_empty_batch_has_the_schema():
    rows = rows_of(bidsift_batch.parse_many(("200 pcs cap", None)))
    assert rows[0]["items"][0]["qty"] == 200.0 and rows[1] == NULL_ROW
    assert len(bidsift_batch.parse_many({"a": 1, "b": 2}.keys())) == 2
    empty = pa.table(bidsift_batch.parse_many([]))
    assert empty.num_rows == 0 and empty.schema == pa.schema(bidsift_batch.schema)


def test_schema_names_types_and_order():
    strings = pa.list_(pa.string())
    item = pa.struct([
        ("chunks", pa.string()), ("index", pa.uint64()), ("qty", pa.float64()),
        ("qty_max", pa.float64()), ("uom", pa.string()), ("colors", strings),
        ("sizes", strings), ("materials", strings), ("genders", strings), ("specs", strings),
        ("standards", strings), ("ambiguous", strings), ("price", pa.float64()),
        ("currency", pa.string()), ("origin", pa.string()), ("dims", strings),
    ])
    expected = pa.schema([
        ("is_rfq", pa.bool_()), *[(name, pa.string()) for name in TRADE_FIELDS],
        ("items", pa.list_(item)), ("error", pa.string()),
    ])
    assert pa.schema(bidsift_batch.schema) == expected
    assert pa.table(bidsift_batch.parse_many(["x"])).schema == expected


@pytest.mark.parametrize("string_type", [pa.string(), pa.large_string(), pa.string_view()])
def test_arrow_string_arrays_are_read_with_nulls_offsets_and_chunks(string_type):
    texts = ["200 pcs polo shirt red", None, "", "1. Cap, 5 pcs\nPayment terms: T/T", "áo đỏ"]
    arr = pa.array(["skipped", *texts], type=string_type).slice(1)
    expected = [expected_row(t) for t in texts]
    assert rows_of(bidsift_batch.parse_many(arr)) == expected
    chunked = pa.chunked_array([arr.slice(0, 2), arr.slice(2)])
    assert rows_of(bidsift_batch.parse_many(chunked, threads=2)) == expected


def test_arrow_null_type_gives_null_rows():
    rows = rows_of(bidsift_batch.parse_many(pa.nulls(3)))
    assert rows == [NULL_ROW] * 3


def test_polars_and_pandas_columns_are_read_through_arrow():
    import pandas as pd
    import polars as pl

    texts = ["200 pcs polo shirt red", None, "a much longer text than twelve bytes, 5 pcs"]
    expected = [expected_row(t) for t in texts]
    assert rows_of(bidsift_batch.parse_many(pl.Series(texts))) == expected
    assert rows_of(bidsift_batch.parse_many(pd.Series(texts))) == expected
    # A column of mixed objects has no Arrow form: it is read value by value.
    mixed = pd.Series(["200 pcs cap", 5, None], dtype=object)
    assert [r["error"] for r in rows_of(bidsift_batch.parse_many(mixed))] == [
        None, "expected str or None, not int", None]


CAP, HAT = "200 pcs polo shirt red", "1. Hat, 3 pcs\nPayment terms: T/T"
NAN = float("nan")


def column_forms():
    """(name, column, the Python values it holds): every form of column a
    data engineer hands over, with missing and non-text values among texts."""
    import numpy as np
    import pandas as pd
    import polars as pl

    texts = [CAP, None, HAT, CAP]
    dictionary = pa.array(texts).dictionary_encode()
    booleans = pd.Series([True, None], dtype="boolean")
    return [
        ("pandas object", pd.Series([CAP, b"x", 5, NAN, pd.NA, None, 1.5, HAT], dtype=object),
         [CAP, b"x", 5, None, None, None, 1.5, HAT]),
        ("pandas object, ints and NaN", pd.Series([5, NAN, 7], dtype=object), [5, None, 7]),
        ("pandas object, bytes only", pd.Series([b"x", None], dtype=object), [b"x", None]),
        ("numpy object", np.array([CAP, 5, NAN, None], dtype=object), [CAP, 5, None, None]),
        ("numpy float", np.array([1.5, NAN]), [np.float64(1.5), None]),
        ("pandas float, all NaN", pd.Series([NAN, NAN]), [None, None]),
        ("pandas float", pd.Series([1.5, NAN]), [1.5, None]),
        ("pandas int", pd.Series([5, 6]), [5, 6]),
        # Its values as pandas gives them: NumPy scalars where pandas has no
        # Arrow export of a Series (before pandas 3).
        ("pandas bool", booleans, [None if v is pd.NA else v for v in booleans]),
        ("pandas categorical", pd.Series(texts, dtype="category"), texts),
        ("pandas string[pyarrow]", pd.Series(texts, dtype="string[pyarrow]"), texts),
        ("pandas string[python]", pd.Series(texts, dtype="string[python]"), texts),
        ("pandas ArrowDtype binary", pd.Series([b"x", None], dtype=pd.ArrowDtype(pa.binary())),
         [b"x", None]),
        ("polars String", pl.Series(texts), texts),
        ("polars Categorical", pl.Series(texts, dtype=pl.Categorical), texts),
        ("polars Enum", pl.Series(texts, dtype=pl.Enum([HAT, CAP])), texts),
        ("polars Binary", pl.Series([b"x", None, b"y"], dtype=pl.Binary), [b"x", None, b"y"]),
        ("polars Int64", pl.Series([5, None]), [5, None]),
        ("arrow binary", pa.array([b"x", None], pa.binary()), [b"x", None]),
        ("arrow large_binary", pa.array([b"x", None], pa.large_binary()), [b"x", None]),
        ("arrow binary_view", pa.array([b"x", None], pa.binary_view()), [b"x", None]),
        ("arrow int64", pa.array([5, None]), [5, None]),
        ("arrow float64", pa.array([1.5, None]), [1.5, None]),
        ("arrow dictionary", dictionary, texts),
        ("arrow dictionary, sliced", dictionary.slice(1), texts[1:]),
        ("arrow dictionary of large_string",
         pa.array(texts, pa.large_string()).dictionary_encode(), texts),
        ("arrow dictionary of int64 indices",
         pa.DictionaryArray.from_arrays(pa.array([1, None, 0, 1]), pa.array([HAT, CAP])), texts),
        ("arrow chunked dictionary", pa.chunked_array([dictionary, dictionary.slice(2)]),
         texts + texts[2:]),
        ("arrow chunked binary",
         pa.chunked_array([pa.array([b"x"]), pa.array([None], pa.binary())]),
         [b"x", None]),
    ]


@pytest.mark.parametrize("threads", [1, 3])
def test_every_column_form_gives_text_null_and_error_rows_and_goes_on(threads):
    for name, column, values in column_forms():
        got = rows_of(bidsift_batch.parse_many(column, threads=threads))
        assert got == [expected_row(v) for v in values], name


def test_a_non_text_value_is_never_read_as_its_digits():
    import pandas as pd

    rows = rows_of(bidsift_batch.parse_many(pd.Series(["200 pcs cap", 5], dtype=object)))
    assert rows[1] == dict(NULL_ROW, error="expected str or None, not int")
    assert rows_of(bidsift_batch.parse_many(pa.array([5])))[0]["items"] is None


def test_arrow_text_that_is_not_utf8_gives_an_error_row():
    raw = pa.array([b"200 pcs cap", b"\xff\xfe", b"\xed\xa0\x80"], pa.binary()).view(pa.string())
    rows = rows_of(bidsift_batch.parse_many(raw))
    assert rows[0]["items"][0]["chunks"] == "cap"
    assert rows[1] == rows[2] == dict(NULL_ROW, error="text is not well-formed UTF-8")


@pytest.mark.parametrize(
    "texts, exception, message",
    [
        ("200 pcs cap", TypeError, "not a single 'str'"),
        (b"200 pcs", TypeError, "not a single 'bytes'"),
        (5, TypeError, "not iterable"),
        (pa.array([{"t": "a"}]), TypeError, r"Arrow format '\+s' \(a table"),
    ],
)
def test_unusable_texts_argument_raises(texts, exception, message):
    with pytest.raises(exception, match=message):
        bidsift_batch.parse_many(texts)


def two_column_reader():
    table = pa.table({"id": [1], "text": ["200 pcs cap"]})
    return pa.RecordBatchReader.from_batches(table.schema, table.to_batches())


@pytest.mark.parametrize(
    "texts, keywords, exception, message",
    [
        (pa.table({"id": [1], "text": ["a"]}), {}, ValueError,
         r"2 columns \(id, text\): pass column="),
        (pa.table({"text": ["a"]}), {"column": "body"}, ValueError, "no column 'body'"),
        (["a"], {"column": "text"}, TypeError, "only for a table.*not list"),
        (pa.chunked_array([["a"]]), {"column": "text"}, TypeError, "only for a table"),
        (two_column_reader(), {}, ValueError, "pass column="),
        (two_column_reader(), {"column": "body"}, ValueError, "no column 'body'"),
        (two_column_reader(), {"column": "text", "batch_size": 0}, ValueError, "batch_size"),
        (iter(["a"]), {"threads": 0}, ValueError, "threads"),
        (iter(["a"]), {"reading": "exact"}, ValueError, "reading"),
    ],
)
def test_a_wrong_column_or_option_raises_at_the_call_before_any_parse(texts, keywords,
                                                                      exception, message):
    # Raised by the call itself, also for the forms that would stream.
    with pytest.raises(exception, match=message):
        bidsift_batch.parse_many(texts, **keywords)


@pytest.mark.parametrize(
    "threads, exception", [(0, ValueError), (-1, ValueError), ("2", TypeError), (True, TypeError)]
)
def test_bad_thread_counts_raise(threads, exception):
    with pytest.raises(exception, match="threads"):
        bidsift_batch.parse_many(["x"], threads=threads)


def test_a_failing_iterator_raises_its_own_error():
    def texts():
        yield "200 pcs cap"
        raise KeyError("broken source")

    class Failing:
        def __len__(self):
            return 2

        def __iter__(self):
            return texts()

    with pytest.raises(KeyError, match="broken source"):
        bidsift_batch.parse_many(Failing())
    stream = iter(bidsift_batch.parse_many(texts(), batch_size=1))
    assert len(next(stream)) == 1
    with pytest.raises(KeyError, match="broken source"):
        next(stream)


def test_export_is_zero_copy_repeatable_and_outlives_the_batch():
    batch = bidsift_batch.parse_many(["200 pcs polo shirt red", "1. Cap, 5 pcs"])
    first, second = pa.table(batch), pa.table(batch)
    assert first.equals(second)
    address = first.column("items").chunk(0).values.field("chunks").buffers()[2].address
    assert second.column("items").chunk(0).values.field("chunks").buffers()[2].address == address
    del batch, second
    gc.collect()
    assert first.column("items").to_pylist()[0][0]["colors"] == ["red"]


def test_interpreter_lock_is_released_while_parsing():
    texts = [(RFQS[0] + "\n") * 2000] * 8
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.001)

    old = sys.getswitchinterval()
    sys.setswitchinterval(5.0)  # the main thread is never asked to hand over the lock
    worker = threading.Thread(target=tick)
    worker.start()
    try:
        time.sleep(0.05)
        before = len(ticks)
        bidsift_batch.parse_many(texts, threads=1)
        during = len(ticks) - before
    finally:
        stop.set()
        worker.join()
        sys.setswitchinterval(old)
    assert during > 0


def stream_sources():
    """(name, source, texts): inputs of parse_stream, each with the texts it holds."""
    import polars as pl

    texts = [t for t in (QUERIES + RFQS) * 3] + [None, ""]
    table = pa.table({"id": range(len(texts)), "text": texts})
    return [
        ("record batch reader", pa.RecordBatchReader.from_batches(
            table.schema, table.to_batches(max_chunksize=100)), texts),
        ("table", table, texts),
        ("one-column table", table.select(["text"]), texts),
        ("polars frame", pl.DataFrame({"text": texts, "n": range(len(texts))}), texts),
        ("chunked array", pa.chunked_array([texts[:50], texts[50:]]), texts),
        ("generator", (t for t in texts), texts),
        ("list with a bad value", [*texts[:3], 5, b"x"], [*texts[:3], 5, b"x"]),
    ]


@pytest.mark.parametrize("threads", [1, 2])
def test_parse_stream_gives_the_rows_of_parse_many_batch_by_batch(threads):
    for name, source, texts in stream_sources():
        column = "text" if name in ("record batch reader", "table", "polars frame") else None
        stream = bidsift_batch.parse_stream(source, column=column, threads=threads,
                                            batch_size=64)
        batches = list(stream)
        assert all(len(b) <= 64 for b in batches), name
        assert [r for b in batches for r in rows_of(b)] == [expected_row(t) for t in texts], name


def parse_many_forms():
    """(name, texts argument, column, whether parse_many streams it, texts it
    holds): every form parse_many takes, the streamed ones among them."""
    import pandas as pd
    import polars as pl

    texts = [t for t in (QUERIES + RFQS) * 2] + [None, "", 5, b"x"]
    arrow_texts = [t if t is None or isinstance(t, str) else None for t in texts]
    table = pa.table({"id": range(len(texts)), "text": arrow_texts})
    return [
        ("list", texts, None, False, texts),
        ("tuple", tuple(texts), None, False, texts),
        ("generator", (t for t in texts), None, True, texts),
        ("map iterator", map(lambda t: t, texts), None, True, texts),
        ("pandas object column", pd.Series(texts, dtype=object), None, False, texts),
        ("pandas frame", pd.DataFrame({"text": pd.Series(texts, dtype=object), "n": 1}),
         "text", False, texts),
        ("arrow array", pa.array(arrow_texts), None, False, arrow_texts),
        ("chunked array", table.column("text"), None, False, arrow_texts),
        ("record batch, one column", table.select(["text"]).to_batches()[0], None, False,
         arrow_texts),
        ("table", table, "text", False, arrow_texts),
        ("polars column", pl.Series(arrow_texts), None, False, arrow_texts),
        ("polars frame", pl.from_arrow(table), "text", False, arrow_texts),
        ("record batch reader", pa.RecordBatchReader.from_batches(
            table.schema, table.to_batches(max_chunksize=100)), "text", True, arrow_texts),
        ("one-column reader", pa.RecordBatchReader.from_batches(
            table.select(["text"]).schema, table.select(["text"]).to_batches(max_chunksize=50)),
         None, True, arrow_texts),
    ]


@pytest.mark.parametrize("threads", [1, 2])
def test_parse_many_gives_the_rows_of_the_list_form_for_every_form_streamed_or_not(threads):
    for name, source, column, streamed, texts in parse_many_forms():
        got = bidsift_batch.parse_many(source, column=column, threads=threads, batch_size=64)
        if streamed:
            assert isinstance(got, bidsift_batch.ParsedStream), name
            batches = list(got)
            assert all(len(b) <= 64 for b in batches) and len(batches) > 1, name
            rows = [r for b in batches for r in rows_of(b)]
        else:
            assert isinstance(got, bidsift_batch.ParsedBatch), name
            rows = rows_of(got)
        assert rows == [expected_row(t) for t in texts], name


def test_a_streamed_parse_many_reads_as_one_arrow_stream_of_the_list_forms_rows():
    texts = QUERIES[:300] + [None, 7]
    whole = pa.table(bidsift_batch.parse_many(texts, threads=2))
    streamed = pa.table(bidsift_batch.parse_many(iter(texts), threads=2, batch_size=50))
    assert streamed.equals(whole)


def test_parse_stream_passes_the_reading_through():
    import bidsift_extended

    texts = QUERIES[:50] + RFQS[:10]
    rows = [r for b in bidsift_batch.parse_stream(iter(texts), batch_size=7, reading="extended")
            for r in rows_of(b)]
    assert rows == [expected_row(t, bidsift_extended.parse) for t in texts]


@pytest.mark.parametrize("parse", [bidsift_batch.parse_stream, bidsift_batch.parse_many])
def test_a_stream_parses_each_batch_only_when_pulled(parse):
    pulled = []

    def texts():
        for i in range(10):
            pulled.append(i)
            yield "200 pcs cap"

    stream = iter(parse(texts(), batch_size=4))
    assert pulled == []
    first = next(stream)
    assert len(first) == 4 and pulled == [0, 1, 2, 3]
    reader = pa.RecordBatchReader.from_stream(parse(texts(), batch_size=3))
    assert reader.schema == pa.schema(bidsift_batch.schema)
    assert [len(b) for b in reader] == [3, 3, 3, 1]


@pytest.mark.parametrize(
    "source, keywords, exception, message",
    [
        (pa.table({"a": ["x"], "b": ["y"]}), {}, ValueError, "2 columns .*pass column="),
        (["x"], {"column": "a"}, TypeError, "only for a table"),
        ("200 pcs", {}, TypeError, "not a single 'str'"),
        (["x"], {"batch_size": 0}, ValueError, "batch_size"),
    ],
)
def test_parse_stream_rejects_unusable_arguments(source, keywords, exception, message):
    with pytest.raises(exception, match=message):
        list(bidsift_batch.parse_stream(source, **keywords))


def native_threads():
    return len(os.listdir("/proc/self/task"))


@pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="counts threads in /proc")
@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize(
    "send", [_thread.interrupt_main, lambda: signal.raise_signal(signal.SIGINT)],
    ids=["interrupt_main", "raise_signal"],
)
def test_a_pending_signal_stops_parse_many_with_keyboard_interrupt(threads, send):
    # Several seconds of parsing; the signal comes a fraction of a second in.
    texts = RFQS * 5000
    sent = []

    def fire():
        sent.append(time.monotonic())
        send()

    before = native_threads()
    # A shell starts a background job with SIGINT ignored: Python's own
    # handler, as an interactive run has it, for the length of the test.
    old_handler = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.3, fire)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            bidsift_batch.parse_many(texts, threads=threads)
        stopped = time.monotonic()
    finally:
        timer.cancel()
        timer.join()
        signal.signal(signal.SIGINT, old_handler)
    # About 10 ms is the aim; the bound only leaves room for a loaded machine.
    assert stopped - sent[0] < 2.0
    assert native_threads() == before
    assert rows_of(bidsift_batch.parse_many(["200 pcs cap"])) == [expected_row("200 pcs cap")]


def test_a_signal_handler_that_does_not_raise_lets_the_parse_finish():
    calls = []
    old = signal.signal(signal.SIGUSR1, lambda *_: calls.append(1))
    timer = threading.Timer(0.05, lambda: signal.raise_signal(signal.SIGUSR1))
    try:
        timer.start()
        texts = RFQS * 500
        got = bidsift_batch.parse_many(texts, threads=2)
    finally:
        timer.join()
        signal.signal(signal.SIGUSR1, old)
    assert len(got) == len(texts) and calls == [1]


@pytest.mark.parametrize("text", QUERIES[:40] + RFQS[:20] + [""])
def test_as_dict_is_the_row_of_parse_many(text):
    d = bidsift_batch.as_dict(bidsift.parse(text))
    assert d == rows_of(bidsift_batch.parse_many([text]))[0] == expected_row(text)
    assert list(d) == pa.schema(bidsift_batch.schema).names
    assert pickle.loads(pickle.dumps(d)) == d
    assert json.loads(json.dumps(d, ensure_ascii=False)) == d


@pytest.mark.parametrize("value", [None, "200 pcs", {"items": []}, bidsift.parse("x").items])
def test_as_dict_takes_only_a_parse_result(value):
    with pytest.raises(TypeError, match="expected bidsift.ParseResult"):
        bidsift_batch.as_dict(value)
