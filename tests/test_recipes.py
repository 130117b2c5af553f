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
import pytest
from result_shape import expected_row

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


def test_pandas_recipe_keeps_index_and_passes_none_and_nan_through():
    import pandas_recipe

    texts = with_missing(SAMPLE)
    frame = pd.DataFrame({"text": texts, "other": range(len(texts))},
                         index=range(100, 100 + len(texts)))
    out = pandas_recipe.parse_column(frame, "text")
    assert list(out.index) == list(frame.index) and list(out["other"]) == list(frame["other"])
    check_pandas_rows(out, texts)


def test_polars_recipe_adds_the_parsed_columns():
    import polars_recipe

    texts = [SAMPLE[0], None, *SAMPLE[1:]]
    out = polars_recipe.parse_column(pl.DataFrame({"text": texts}), "text")
    assert out.columns == ["text", *PARSED_FIELDS]
    assert [parsed_part(r) for r in out.to_dicts()] == [expected_row(t) for t in texts]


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
def test_dask_recipe_on_two_worker_processes():
    import dask.dataframe as dd
    import dask_recipe
    from dask.distributed import Client

    texts = with_missing(SAMPLE)
    frame = pd.DataFrame({"text": texts})
    with dask_recipe.local_cluster(2) as cluster, Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        out = dask_recipe.parse_column(dd.from_pandas(frame, npartitions=4), "text").compute()
    assert list(out.index) == list(frame.index)
    check_pandas_rows(out, texts)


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
