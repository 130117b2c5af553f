"""The recipes under examples/ give, row for row, what bidsift.parse gives:
pandas, Polars, Spark (mapInArrow on local[2]), Dask (map_partitions on two
worker processes) and to_jsonl. The Spark and Dask tests each start their
own local engine and stop it; they are left out of the sanitizer run, whose
preloaded runtime the JVM and the worker processes would inherit."""

import json
import os
import pathlib
import subprocess
import sys

import numpy as np
import pandas as pd
import polars as pl
import pyarrow as pa
import pytest
from result_shape import expected_row

import bidsift_batch

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
sys.path.insert(0, str(EXAMPLES))
sys.path.insert(0, str(EXAMPLES.parent / "bench"))
import benchlib  # noqa: E402

SAMPLE = benchlib.load_queries()[:60] + benchlib.load_rfqs()[:15] + ["", "áo đỏ 5 cái"]
heavy_engine = pytest.mark.skipif(
    os.environ.get("BIDSIFT_SANITIZER_RUN") == "1",
    reason="starts a JVM or worker processes, which would inherit the sanitizer runtime",
)
PARSED_FIELDS = list(expected_row(None))


def with_missing(texts):
    """`texts` with a None and a NaN among them."""
    return [texts[0], None, *texts[1:-1], np.nan, texts[-1]]


def parsed_part(record):
    return {k: record[k] for k in PARSED_FIELDS}


def missing_as_none(value):
    return None if isinstance(value, float) and np.isnan(value) else value


def check_pandas_rows(out, texts):
    """Asserts that the parsed columns of DataFrame `out` are, row for row,
    what bidsift.parse gives for `texts` (pandas shows nulls as NaN and
    lists as arrays)."""
    for text, record in zip(texts, out.to_dict("records"), strict=True):
        got = {k: missing_as_none(v) for k, v in parsed_part(record).items()}
        if got["items"] is not None:
            got["items"] = [{k: (list(v) if isinstance(v, np.ndarray) else missing_as_none(v))
                             for k, v in item.items()} for item in got["items"]]
        assert got == expected_row(missing_as_none(text))


def arrow_rows(out):
    """The parsed columns of pandas frame `out` as plain rows, through Arrow."""
    return pa.Table.from_pandas(out[PARSED_FIELDS], preserve_index=False).to_pylist()


def indexes(n):
    """Indexes a frame of `n` rows may carry: duplicate, falling, a MultiIndex."""
    return {
        "duplicate": [7, 7, 8] + [8] * (n - 3),
        "non-monotonic": list(range(n, 0, -1))[::2] + list(range(n, 0, -1))[1::2],
        "multi": pd.MultiIndex.from_arrays([[i % 3 for i in range(n)], [-i for i in range(n)]]),
        "strings, unsorted": [f"k{(i * 7) % n}" for i in range(n)],
    }


@pytest.mark.parametrize("kind", list(indexes(3)))
def test_pandas_recipe_keeps_every_row_in_place_whatever_the_index(kind):
    import pandas_recipe

    texts = with_missing(SAMPLE)
    index = indexes(len(texts))[kind]
    frame = pd.DataFrame({"text": texts, "other": range(len(texts))}, index=index)
    out = pandas_recipe.parse_column(frame, "text")
    assert out.index.equals(frame.index) and list(out["other"]) == list(frame["other"])
    assert list(out.columns) == ["text", "other", *PARSED_FIELDS]
    assert all(isinstance(out[name].dtype, pd.ArrowDtype) for name in PARSED_FIELDS)
    assert arrow_rows(out) == [expected_row(missing_as_none(t)) for t in texts]


def test_pandas_recipe_without_arrow_dtypes_gives_the_same_rows():
    import pandas_recipe

    texts = with_missing(SAMPLE[:20])
    frame = pd.DataFrame({"text": texts}, index=[3] * len(texts))
    out = pandas_recipe.parse_column(frame, "text", arrow_dtypes=False)
    assert out["is_rfq"].dtype == object
    check_pandas_rows(out, texts)


def test_pandas_recipe_bad_values_are_rows():
    import pandas_recipe

    values = ["200 pcs cap", b"200 pcs", 5, np.nan, pd.NA, None, 1.5, "1. Hat, 3 pcs"]
    frame = pd.DataFrame({"text": pd.Series(values, dtype=object, index=[1, 1, 0, 5, 5, 2, 9, 1])})
    out = pandas_recipe.parse_column(frame, "text")
    want = [None if v is pd.NA else missing_as_none(v) for v in values]
    assert arrow_rows(out) == [expected_row(v) for v in want]
    categorical = pd.DataFrame({"text": pd.Series(["a cap", None, "a cap"], dtype="category")})
    assert arrow_rows(pandas_recipe.parse_column(categorical, "text")) == [
        expected_row(v) for v in ["a cap", None, "a cap"]]


@pytest.mark.parametrize("recipe", ["pandas", "polars"])
def test_a_name_clash_raises_before_any_parse_and_a_prefix_avoids_it(recipe, monkeypatch):
    module = __import__(f"{recipe}_recipe")
    make = pd.DataFrame if recipe == "pandas" else pl.DataFrame
    frame = make({"text": ["200 pcs cap", None], "error": ["kept", "kept"]})

    def no_parse(*args, **kwargs):
        raise AssertionError("parsed before the clash was reported")

    with monkeypatch.context() as m:
        m.setattr(bidsift_batch, "parse_many", no_parse)
        with pytest.raises(ValueError, match=r"already has column\(s\) \['error'\].*prefix="):
            module.parse_column(frame, "text")
    out = module.parse_column(frame, "text", prefix="parsed_")
    assert list(out.columns) == ["text", "error", *["parsed_" + n for n in PARSED_FIELDS]]
    assert list(out["error"]) == ["kept", "kept"]
    parsed = pl.DataFrame(out) if recipe == "polars" else pa.Table.from_pandas(out)
    rows = pa.table(parsed).select(["parsed_" + n for n in PARSED_FIELDS]).to_pylist()
    assert [{k[len("parsed_"):]: v for k, v in r.items()} for r in rows] == [
        expected_row("200 pcs cap"), expected_row(None)]


def test_polars_recipe_adds_the_parsed_columns():
    import polars_recipe

    texts = [SAMPLE[0], None, *SAMPLE[1:]]
    out = polars_recipe.parse_column(pl.DataFrame({"text": texts}), "text")
    assert out.columns == ["text", *PARSED_FIELDS]
    assert [parsed_part(r) for r in out.to_dicts()] == [expected_row(t) for t in texts]


@pytest.mark.parametrize(
    "dtype, values",
    [
        (pl.Categorical, ["a red cap", None, "a red cap"]),
        (pl.Enum(["a red cap", "1. Hat, 3 pcs"]), ["1. Hat, 3 pcs", None, "a red cap"]),
        (pl.Binary, [b"a red cap", None]),
        (pl.Int32, [5, None]),
    ],
)
def test_polars_recipe_reads_every_column_type_into_rows(dtype, values):
    import polars_recipe

    out = polars_recipe.parse_column(pl.DataFrame({"text": pl.Series(values, dtype=dtype)}),
                                     "text")
    assert [parsed_part(r) for r in out.to_dicts()] == [expected_row(v) for v in values]


@heavy_engine
def test_spark_recipe_on_local_two_cores():
    import spark_recipe

    texts = [SAMPLE[0], None, *SAMPLE[1:]]
    spark = spark_recipe.local_session(2)
    try:
        frame = spark.createDataFrame([(i, t) for i, t in enumerate(texts)], "id long, text string")
        rows = spark_recipe.parse_column(frame.repartition(2), "text").collect()
    finally:
        spark.stop()
    by_id = {r["id"]: r.asDict(recursive=True) for r in rows}
    assert sorted(by_id) == list(range(len(texts)))
    for i, text in enumerate(texts):
        assert by_id[i]["text"] == text
        assert parsed_part(by_id[i]) == expected_row(text)


@heavy_engine
def test_spark_recipe_reports_a_name_clash_before_any_job():
    import spark_recipe

    spark = spark_recipe.local_session(2)
    try:
        frame = spark.createDataFrame([("200 pcs cap", "x")], "text string, error string")
        with pytest.raises(ValueError, match="already has column"):
            spark_recipe.parse_column(frame, "text")
        rows = spark_recipe.parse_column(frame, "text", prefix="p_").collect()
        binary = spark.createDataFrame([(bytearray(b"x"),), (None,)], "text binary")
        errors = [r["error"] for r in spark_recipe.parse_column(binary, "text").collect()]
    finally:
        spark.stop()
    assert rows[0]["error"] == "x" and rows[0]["p_error"] is None and rows[0]["p_is_rfq"] is False
    assert errors == ["expected str or None, not bytes", None]


@heavy_engine
def test_dask_recipe_on_two_worker_processes(tmp_path):
    import dask
    import dask.dataframe as dd
    import dask_recipe
    from dask.distributed import Client

    texts = with_missing(SAMPLE)
    # Duplicate labels within and across partitions, in the order given.
    index = [i // 3 for i in range(len(texts))]
    frame = pd.DataFrame({"text": texts}, index=index)
    bad = pd.DataFrame({"text": pd.Series(["200 pcs cap", 5, b"x", None], dtype=object,
                                          index=[4, 4, 2, 2])})
    with dask_recipe.local_cluster(2) as cluster, Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        parsed = dask_recipe.parse_column(dd.from_pandas(frame, npartitions=4, sort=False),
                                          "text")
        out = parsed.compute()
        parsed.to_parquet(tmp_path / "out")
        with dask.config.set({"dataframe.convert-string": False}):
            bad_out = dask_recipe.parse_column(dd.from_pandas(bad, npartitions=2, sort=False),
                                               "text").compute()
    assert list(out.index) == index
    assert arrow_rows(out) == [expected_row(missing_as_none(t)) for t in texts]
    assert dict(parsed.dtypes) == dict(out.dtypes)
    assert pa.table(bidsift_batch.parse_many([])).schema.field("is_rfq").nullable
    back = pd.read_parquet(tmp_path / "out", dtype_backend="pyarrow")
    assert len(back) == len(texts) and arrow_rows(back) == arrow_rows(out)
    assert list(bad_out.index) == [4, 4, 2, 2]
    assert [r["error"] for r in arrow_rows(bad_out)] == [
        None, "expected str or None, not int", "expected str or None, not bytes", None]


def run_to_jsonl(*args, stdin=b""):
    return subprocess.run(
        [sys.executable, str(EXAMPLES / "to_jsonl.py"), *args],
        input=stdin, capture_output=True, check=True,
    )


def test_to_jsonl_reports_bad_lines_by_number_and_goes_on():
    stdin = b"200 pcs polo shirt red\n\n" + b"\xff bad\n" + b"1. Cap, 5 pcs\n"
    done = run_to_jsonl(stdin=stdin)
    records = [json.loads(line) for line in done.stdout.decode().splitlines()]
    assert [r["line"] for r in records] == [1, 3, 4]
    assert records[0]["items"][0]["colors"] == ["red"] and records[2]["is_rfq"] is True
    assert records[1]["text"] == "\ufffd bad" and "cannot be encoded" in records[1]["error"]
    assert b"line 3: text cannot be encoded as UTF-8" in done.stderr
    for record, text in zip([records[0], records[2]], ["200 pcs polo shirt red", "1. Cap, 5 pcs"],
                            strict=True):
        assert {k: record[k] for k in PARSED_FIELDS} == expected_row(text)


def test_to_jsonl_documents_keep_their_first_line_number_and_long_inputs_report_progress():
    done = run_to_jsonl("--documents", stdin=b"\n1. Cap, 5 pcs\n2. Hat\n\n\nred cap\n")
    assert [json.loads(x)["line"] for x in done.stdout.decode().splitlines()] == [2, 6]
    assert done.stderr == b""
    many = run_to_jsonl(stdin=b"200 pcs cap\n" * 45_000)
    assert many.stdout.count(b"\n") == 45_000
    assert b"to_jsonl: 20000 texts" in many.stderr and b"to_jsonl: 40000 texts" in many.stderr
