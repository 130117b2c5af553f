"""The recipes under examples/ give, row for row, what bidsift.parse gives:
pandas, Polars, Spark (mapInArrow on local[2]), Dask (map_partitions on two
worker processes) and the command `python -m bidsift_batch`. The Spark and
Dask tests each start their own local engine and stop it; they are left out
of the sanitizer run, whose preloaded runtime the JVM and the worker
processes would inherit."""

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
    import pyarrow.parquet as pq

    back = pq.read_table(tmp_path / "out").select(PARSED_FIELDS).to_pylist()
    assert back == arrow_rows(out)
    assert list(bad_out.index) == [4, 4, 2, 2]
    assert [r["error"] for r in arrow_rows(bad_out)] == [
        None, "expected str or None, not int", "expected str or None, not bytes", None]


@pytest.mark.parametrize(
    "recipe, missing, extra",
    [
        ("pandas_recipe", "pandas", "pandas"),
        ("pandas_recipe", "pyarrow", "pandas"),
        ("polars_recipe", "polars", "polars"),
        ("spark_recipe", "pyspark", "spark"),
        ("dask_recipe", "dask", "dask"),
    ],
)
def test_a_recipe_without_its_extra_names_it(recipe, missing, extra):
    block = (f"import sys; sys.path.insert(0, {str(EXAMPLES)!r}); sys.modules[{missing!r}] = None;"
             f" import {recipe}")
    done = subprocess.run([sys.executable, "-c", block], capture_output=True, text=True)
    assert done.returncode == 1
    assert f"ImportError: {missing} is not installed: pip install 'bidsift[{extra}]'" in done.stderr


def test_every_extra_named_in_an_error_is_declared_with_its_package():
    import tomllib

    from bidsift_batch import _extras

    declared = tomllib.loads((EXAMPLES.parent / "pyproject.toml").read_text())["project"][
        "optional-dependencies"]
    for module, extra in _extras.EXTRAS.items():
        assert any(d.startswith(module) for d in declared[extra]), (module, extra)
    for extra in ["arrow", "pandas", "polars", "spark", "dask"]:
        assert all(">=" in d for d in declared[extra]), extra


# ---- the command: python -m bidsift_batch ----

GOOD = ["200 pcs polo shirt red", "1. Cap, 5 pcs\nPayment terms: T/T", "áo đỏ 5 cái"]


def run_command(*args, stdin=b"", check=True, cwd=None):
    done = subprocess.run([sys.executable, "-m", "bidsift_batch", *map(str, args)], input=stdin,
                          capture_output=True, cwd=cwd)
    if check:
        assert done.returncode == 0, done.stderr.decode()
    return done


def read_output(path):
    if str(path).endswith(".jsonl"):
        return [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines()]
    import pyarrow.parquet as pq

    return pq.read_table(path).to_pylist()


def write_input(kind, path):
    """An input file of `kind` holding GOOD with a missing text and a bad
    row; returns the arguments it needs and (row number, text or None, error)
    for every row the command must write."""
    import pyarrow.parquet as pq

    if kind == "parquet":
        pq.write_table(pa.table({"id": [1, 2, 3, 4, 5],
                                 "desc": [GOOD[0], None, GOOD[1], "", GOOD[2]]}), path)
        return ["--column", "desc"], [(1, GOOD[0], None), (2, None, None), (3, GOOD[1], None),
                                      (4, "", None), (5, GOOD[2], None)]
    if kind == "parquet, binary column":
        pq.write_table(pa.table({"desc": pa.array([b"200 pcs cap", None], pa.binary())}), path)
        return [], [(1, None, "expected str or None, not bytes"), (2, None, None)]
    if kind == "csv":
        path.write_text(f'id,desc\n1,"{GOOD[0]}"\n2,\n3,"{GOOD[1]}"\n4,5\n', encoding="utf-8")
        # A CSV cell is always text: "5" is parsed as the text it is.
        return ["--column", "desc"], [(1, GOOD[0], None), (2, "", None), (3, GOOD[1], None),
                                      (4, "5", None)]
    if kind == "jsonl":
        lines = [json.dumps({"desc": GOOD[0], "n": 1}), json.dumps({"desc": 5}), "{not json",
                 "", json.dumps({"desc": None}), json.dumps([1]), json.dumps({"desc": GOOD[2]})]
        path.write_text("\n".join(lines) + "\n", encoding="utf-8")
        return ["--column", "desc"], [
            (1, GOOD[0], None), (2, None, "expected str or None, not int"),
            (3, None, "line is not JSON: Expecting property name enclosed in double quotes: "
                      "line 1 column 2 (char 1)"),
            (5, None, None), (6, None, "line is a JSON list, not an object"), (7, GOOD[2], None)]
    assert kind == "text"
    path.write_bytes(GOOD[0].encode() + b"\n\n\xff bad\n" + GOOD[2].encode() + b"\n")
    return [], [(1, GOOD[0], None),
                (3, "\ufffd bad", "text cannot be encoded as UTF-8: 'utf-8' codec can't encode "
                                   "character '\\udcff' in position 0: surrogates not allowed"),
                (4, GOOD[2], None)]


SUFFIX = {"parquet": ".parquet", "parquet, binary column": ".parquet", "csv": ".csv",
          "jsonl": ".jsonl", "text": ".txt"}


@pytest.mark.parametrize("output", [".parquet", ".jsonl"])
@pytest.mark.parametrize("kind", list(SUFFIX))
def test_command_parses_every_input_format_and_reports_bad_rows_by_number(kind, output, tmp_path):
    source = tmp_path / ("in" + SUFFIX[kind])
    args, rows = write_input(kind, source)
    done = run_command(source, tmp_path / ("out" + output), *args, "--batch-size", 2)
    got = read_output(tmp_path / ("out" + output))
    assert [(r["row"], r["text"]) for r in got] == [(n, t) for n, t, _ in rows]
    for record, (_, text, error) in zip(got, rows, strict=True):
        want = expected_row(text) if error is None else dict(expected_row(None), error=error)
        assert parsed_part(record) == want
    bad = [(n, e) for n, _, e in rows if e is not None]
    report = "".join(f"row {n}: {e}\n" for n, e in bad)
    if bad:
        report += f"bidsift_batch: {len(bad)} of {len(rows)} rows could not be parsed\n"
    assert done.stderr.decode() == report


@pytest.mark.parametrize("reading", ["specified", "extended"])
def test_command_passes_the_reading_through(reading, tmp_path):
    import bidsift_extended

    import bidsift

    parse = {"specified": bidsift.parse, "extended": bidsift_extended.parse}[reading]
    texts = SAMPLE[:40]
    (tmp_path / "in.txt").write_text("\n".join(t.replace("\n", " ") for t in texts) + "\n",
                                     encoding="utf-8")
    run_command(tmp_path / "in.txt", tmp_path / "out.jsonl", "--reading", reading)
    got = read_output(tmp_path / "out.jsonl")
    assert [parsed_part(r) for r in got] == [expected_row(r["text"], parse) for r in got]
    assert len(got) == sum(1 for t in texts if t.strip())


def test_command_refuses_an_unknown_reading_before_any_work(tmp_path):
    (tmp_path / "in.txt").write_text("200 pcs cap\n")
    done = run_command(tmp_path / "in.txt", tmp_path / "out.jsonl", "--reading", "exact",
                       check=False)
    assert done.returncode == 2 and "argument 'reading'" in done.stderr.decode()
    assert not (tmp_path / "out.jsonl").exists()


def test_command_reads_documents_and_standard_streams():
    done = run_command("-", "-", "--documents", stdin=b"\n1. Cap, 5 pcs\n2. Hat\n\n\nred cap\n")
    got = [json.loads(line) for line in done.stdout.decode().splitlines()]
    assert [(r["row"], r["text"]) for r in got] == [(2, "1. Cap, 5 pcs\n2. Hat"), (6, "red cap")]
    assert parsed_part(got[0]) == expected_row("1. Cap, 5 pcs\n2. Hat")
    assert done.stderr == b""


@pytest.mark.parametrize(
    "args, message",
    [
        (["in.parquet", "out.parquet"], "has columns id, desc: choose one with --column"),
        (["in.parquet", "out.parquet", "--column", "nope"], "has no column 'nope'"),
        (["in.parquet", "out.csv"], "cannot tell the format of output 'out.csv'"),
        (["in.data", "out.jsonl"], "cannot tell the format of input 'in.data'"),
        (["missing.txt", "out.jsonl"], "No such file or directory"),
    ],
)
def test_command_usage_errors_stop_before_any_work(args, message, tmp_path):
    write_input("parquet", tmp_path / "in.parquet")
    (tmp_path / "in.data").write_text("x\n")
    done = run_command(*args, check=False, cwd=tmp_path)
    assert done.returncode == 2 and message in done.stderr.decode()
    assert not (tmp_path / "out.jsonl").exists() and not (tmp_path / "out.parquet").exists()


def test_command_without_pyarrow_names_the_extra(tmp_path):
    (tmp_path / "in.txt").write_text("200 pcs cap\n")
    block = ("import runpy, sys; sys.modules['pyarrow'] = None; sys.argv[0] = 'bidsift_batch'; "
             "runpy.run_module('bidsift_batch', run_name='__main__')")
    done = subprocess.run([sys.executable, "-c", block, str(tmp_path / "in.txt"),
                           str(tmp_path / "out.jsonl")], capture_output=True, text=True)
    assert done.returncode == 2
    assert "needs pyarrow, which is not installed: pip install 'bidsift[arrow]'" in done.stderr


def test_command_progress_goes_to_a_terminal_only(tmp_path):
    import pty

    source = tmp_path / "in.txt"
    source.write_text("200 pcs polo shirt red\n" * 30_000, encoding="utf-8")
    quiet = run_command(source, tmp_path / "out.parquet")
    assert quiet.stderr == b""  # stderr is a pipe here
    main, secondary = pty.openpty()
    try:
        done = subprocess.run([sys.executable, "-m", "bidsift_batch", str(source),
                               str(tmp_path / "out.parquet"), "--batch-size", "1000"],
                              stderr=secondary, stdout=subprocess.DEVNULL)
        os.close(secondary)
        shown = b""
        while chunk := _read_pty(main):
            shown += chunk
    finally:
        os.close(main)
    assert done.returncode == 0
    assert b"bidsift_batch: 30,000 rows, " in shown and b"rows/s" in shown
    with_quiet = subprocess.run([sys.executable, "-m", "bidsift_batch", str(source),
                                 str(tmp_path / "out.parquet"), "--quiet"], capture_output=True)
    assert with_quiet.stderr == b""


def _read_pty(fd):
    try:
        return os.read(fd, 65536)
    except OSError:  # the other end is closed
        return b""


def test_command_progress_shows_a_bar_when_the_length_is_known(tmp_path):
    import io

    from bidsift_batch import _cli

    progress = _cli.Progress(total=200, enabled=True)
    progress.done = 50
    assert progress.line().endswith("[#######.......................] 25%")
    unknown = _cli.Progress(total=None, enabled=True).line()
    assert unknown.startswith("bidsift_batch: 0 rows, ") and "[" not in unknown
    err = io.StringIO()
    old, sys.stderr = sys.stderr, err
    try:
        progress.finish()
    finally:
        sys.stderr = old
    assert err.getvalue().startswith("\rbidsift_batch: 50 rows, ")


def test_command_interrupted_keeps_a_readable_output_of_the_rows_so_far(tmp_path):
    import signal
    import time

    import pyarrow.parquet as pq

    source, out = tmp_path / "in.txt", tmp_path / "out.parquet"
    source.write_text((RFQ_LINE + "\n") * 400_000, encoding="utf-8")
    # The child starts with SIGINT's default action, as from a terminal (a
    # shell's background job would pass it on ignored).
    proc = subprocess.Popen([sys.executable, "-m", "bidsift_batch", str(source), str(out),
                             "--batch-size", "2000"], stderr=subprocess.PIPE,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    # Past its magic number, the output holds a first batch of rows.
    deadline = time.monotonic() + 60
    while (not out.exists() or out.stat().st_size <= 4) and time.monotonic() < deadline:
        time.sleep(0.02)
    proc.send_signal(signal.SIGINT)
    _, stderr = proc.communicate(timeout=60)
    assert proc.returncode == 130, stderr.decode()
    assert b"bidsift_batch: interrupted; " in stderr
    table = pq.read_table(out)
    assert 0 < table.num_rows < 400_000
    assert table.column("row").to_pylist() == list(range(1, table.num_rows + 1))
    assert parsed_part(table.slice(0, 1).to_pylist()[0]) == expected_row(RFQ_LINE)


RFQ_LINE = "1. Cap, 5 pcs, target 2 USD; 2. Steel pipe DN50, 2,000 meters (China)"


def test_command_help_names_its_options_and_the_extra_it_needs():
    done = run_command("--help")
    for needed in [b"--column", b"--format", b"--quiet", b"--reading", b"bidsift[arrow]"]:
        assert needed in done.stdout
