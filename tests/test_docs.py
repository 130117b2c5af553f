"""The examples of the user documents run as written: the extended reading's
page is a doctest, and each Python block of the README that is followed by
the text it prints prints exactly that."""

import contextlib
import doctest
import io
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent


def test_extended_reading_page_examples_hold():
    page = ROOT / "docs" / "extended-reading.md"
    failures, tried = doctest.testfile(str(page), module_relative=False, verbose=False, report=True)
    assert tried > 0 and failures == 0


# A Python block, then a paragraph saying what it "prints", then a text block.
README_PRINTS = re.compile(
    r"```python\n(.*?)```\n\n((?:(?!```).)*?prints(?:(?!```).)*?)\n\n```text\n(.*?)```", re.S
)


@pytest.mark.parametrize(
    "code, _, printed", README_PRINTS.findall((ROOT / "README.md").read_text())
)
def test_readme_blocks_print_what_the_readme_shows(code, _, printed):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, "README.md", "exec"), {})
    assert out.getvalue() == printed
