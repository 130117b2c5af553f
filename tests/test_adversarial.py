"""Every adversarial shape (bench/adversarial.py): a long text of each parses
without an exception into a well-formed result, and a short one reads as the
plain reference reading reads it. How time and memory scale with size is
measured by bench/adversarial_report.py, not here."""

import importlib.util
import json
import os
import pathlib
import subprocess
import sys

import pytest
from result_shape import check_shape

import bidsift
from tests.reference import compare_query, compare_rfq

ROOT = pathlib.Path(__file__).resolve().parents[1]
_spec = importlib.util.spec_from_file_location("adversarial", ROOT / "bench" / "adversarial.py")
adversarial = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(adversarial)

SHAPES = adversarial.shapes()
# Under the sanitizers every call is several times slower; the long size is
# smaller there so that the run stays short.
LONG = (64 if os.environ.get("BIDSIFT_SANITIZER_RUN") == "1" else 256) * 1024
SHORT = 600


def _report(text, found):
    return f"{text[:200]!r}…: " + "; ".join(
        f"{field}: module {mine!r}, reference {theirs!r}" for field, mine, theirs in found[:5])


def test_the_generator_covers_every_rule():
    rules = {s.rule for s in SHAPES}
    assert {"RE_LEAD_TIME", "RE_PAYMENT", "RE_INLINE_SPEC", "RE_QTY", "NUMBER",
            "unit_map", "color_map"} <= rules
    names = [s.name for s in SHAPES]
    assert len(names) == len(set(names))


@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: s.name)
def test_long_text_parses_to_a_well_formed_result(shape):
    text = shape.build(LONG)
    result = bidsift.parse(text)
    check_shape(result)


@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: s.name)
def test_short_text_reads_as_the_reference_reads_it(shape):
    text = shape.build(SHORT)
    found = compare_query.differences(text)
    if found is None:  # routed as an RFQ document
        found, _ = compare_rfq.differences(text, with_groups=True)
    assert not found, _report(text, found)


def test_the_shapes_come_in_one_order_whatever_the_hash_seed():
    # The report's samples (--every, --part) are taken by position.
    code = ("import sys; sys.path.insert(0, sys.argv[1]); import adversarial; "
            "print('\\n'.join(s.name for s in adversarial.shapes()))")
    orders = [subprocess.run([sys.executable, "-c", code, str(ROOT / "bench")],
                             capture_output=True, text=True, check=True,
                             env={**os.environ, "PYTHONHASHSEED": seed}).stdout
              for seed in ("1", "2", "3")]
    assert orders[0] == orders[1] == orders[2]
    assert orders[0].split("\n")[:-1] == [s.name for s in SHAPES]


def _load_report():
    spec = importlib.util.spec_from_file_location(
        "adversarial_report", ROOT / "bench" / "adversarial_report.py")
    report = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(report)
    return report


def test_the_report_samples_of_one_every_cover_the_shapes_once():
    report = _load_report()
    parts = [report.select(SHAPES, every=6, part=k) for k in range(6)]
    names = sorted(s.name for part in parts for s in part)
    assert names == sorted(s.name for s in SHAPES)
    assert parts[0] == report.select(SHAPES, every=6)


def test_the_report_merges_earlier_runs_into_one_summary(tmp_path, capsys):
    report = _load_report()
    a, b = SHAPES[0].name, SHAPES[7].name

    def rows(name, small, large):
        return [{"shape": name, "size": 16, "bytes": 1000, "seconds": small},
                {"shape": name, "size": 64, "bytes": 4000, "seconds": large,
                 "peak_added": 12000}]

    first, second, out = tmp_path / "a.json", tmp_path / "b.json", tmp_path / "out.json"
    first.write_text(json.dumps({"sizes": [16, 64], "rows": rows(a, 1e-3, 4e-3)}))
    second.write_text(json.dumps({"sizes": [16, 64], "rows": rows(b, 1e-3, 12e-3)}))
    assert report.main(["--merge", str(first), str(second), "--json", str(out)]) == 1
    summary = {s["shape"]: s for s in json.loads(out.read_text())["summary"]}
    assert set(summary) == {a, b}
    assert summary[a]["ratio"] == pytest.approx(1.0) and summary[a]["ok"]
    assert summary[b]["ratio"] == pytest.approx(3.0) and not summary[b]["ok"]
    assert summary[a]["memory"] == pytest.approx(3.0)
    assert "2 shapes, 1 over target" in capsys.readouterr().out

    # A later run's rows replace an earlier one's: b measured again is fine.
    third = tmp_path / "c.json"
    third.write_text(json.dumps({"sizes": [16, 64], "rows": rows(b, 1e-3, 5e-3)}))
    assert report.main(["--merge", str(first), str(second), str(third), "--json", str(out)]) == 0
    merged = json.loads(out.read_text())["summary"]
    assert {s["shape"]: s["ok"] for s in merged} == {a: True, b: True}

    # --again runs only the shapes over target in the earlier runs.
    again = tmp_path / "again.json"
    report.main(["--again", str(first), str(second), "--sizes", "1024,2048", "--json", str(again)])
    assert {r["shape"] for r in json.loads(again.read_text())["rows"]} == {b}

    second.write_text(json.dumps({"sizes": [16, 128], "rows": rows(b, 1e-3, 1e-3)}))
    with pytest.raises(SystemExit):
        report.main(["--merge", str(first), str(second)])


@pytest.mark.parametrize("keep_pages", [False, True])
def test_the_report_tells_the_kernels_share_and_can_keep_the_allocators_pages(
        tmp_path, monkeypatch, keep_pages):
    report = _load_report()
    envs = []
    real_popen = subprocess.Popen

    def popen(*args, **kwargs):
        envs.append(kwargs.get("env"))
        return real_popen(*args, **kwargs)

    monkeypatch.setattr(report.subprocess, "Popen", popen)
    out = tmp_path / "run.json"
    shape = SHAPES[0].name
    argv = ["--match", shape, "--sizes", "4K,64K", "--json", str(out)]
    report.main(argv + ["--keep-pages"] if keep_pages else argv)
    tunables = [(env or os.environ).get("GLIBC_TUNABLES") for env in envs]
    assert tunables == [report.KEEP_PAGES if keep_pages else os.environ.get("GLIBC_TUNABLES")]

    data = json.loads(out.read_text())
    rows = [r for r in data["rows"] if r["shape"] == shape]
    assert [r["size"] for r in rows] == [4096, 65536]
    for r in rows:
        assert "error" not in r
        assert 0 <= r["system_seconds"] <= r["seconds"] + 0.01 and r["faults"] >= 0
    summary = next(s for s in data["summary"] if s["shape"] == shape)
    assert 0 <= summary["kernel_share"] <= 1.5
    assert summary["faults_per_kib"] == pytest.approx(rows[-1]["faults"] * 1024 / rows[-1]["bytes"])


# The extended reading's shapes (bench/adversarial_extended.py), through
# bidsift_extended.parse.
sys.path.insert(0, str(ROOT / "bench"))
import adversarial_extended  # noqa: E402
import bidsift_extended  # noqa: E402

EXTENDED_SHAPES = adversarial_extended.shapes()


def test_the_extended_generator_covers_its_tables_and_rules():
    rules = {s.rule for s in EXTENDED_SHAPES}
    assert {"kUnitMap", "kColorMap", "kSizeContextNumbers", "kNotUnits", "k_thousands",
            "containers", "vietnamese_grouping", "size_lists", "full_width"} <= rules
    assert {s.reading for s in EXTENDED_SHAPES} == {"extended"}
    names = [s.name for s in adversarial_extended.all_shapes()]
    assert len(names) == len(set(names))


@pytest.mark.parametrize("shape", EXTENDED_SHAPES, ids=lambda s: s.name)
def test_long_text_of_the_extended_reading_parses_to_a_well_formed_result(shape):
    check_shape(bidsift_extended.parse(shape.build(LONG)), query_trade_terms=True)


def test_the_report_runs_the_extended_shapes_through_the_extended_reading(tmp_path):
    report = _load_report()
    out = tmp_path / "run.json"
    shape = EXTENDED_SHAPES[0].name
    report.main(["--reading", "extended", "--match", shape, "--sizes", "4K,16K",
                 "--json", str(out)])
    rows = json.loads(out.read_text())["rows"]
    assert {r["shape"] for r in rows} == {shape}
    assert all("error" not in r for r in rows)
