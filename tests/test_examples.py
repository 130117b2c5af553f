"""The examples run and print what they promise."""

import pathlib
import subprocess
import sys

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def run(script, *args, stdin=""):
    return subprocess.run(
        [sys.executable, str(EXAMPLES / script), *args],
        input=stdin, capture_output=True, text=True, check=True,
    ).stdout


def test_demo_prints_every_attribute_of_both_samples():
    out = run("demo.py")
    assert "== product query" in out and "== RFQ document" in out
    assert "is_rfq: False" in out and "is_rfq: True" in out
    for field in ["chunks", "qty_max", "ambiguous", "dims", "origin", "trade_payment"]:
        assert field in out
    assert "'áo thun'" in out
    assert "trade_lead_time: '30 days'" in out
