"""Turns texts into JSON Lines with every field of the parse, for data
pipelines.

    python examples/to_jsonl.py < texts.txt
    python examples/to_jsonl.py texts.txt --documents

By default every non-empty line is one text. With --documents, texts are
separated by blank lines, so an RFQ document can span several lines. Each
record carries the number of the (first) line of its text. Texts are parsed
many at a time with bidsift_batch.parse_many; a line that cannot be read as
UTF-8 is reported on stderr with its number and written with its error,
and the run goes on. Long inputs report their progress on stderr.
"""

import argparse
import json
import sys
from collections.abc import Iterable, Iterator

import pyarrow as pa

import bidsift_batch

# Texts parsed per call of parse_many, and so between two progress reports.
CHUNK = 20_000


def split_texts(stream: Iterable[str], documents: bool) -> Iterator[tuple[int, str]]:
    """(line number, text) for each text of `stream`, numbered from 1."""
    if not documents:
        for number, line in enumerate(stream, start=1):
            line = line.rstrip("\n")
            if line.strip():
                yield number, line
        return
    block, first = [], 0
    for number, line in enumerate(stream, start=1):
        if line.strip():
            if not block:
                first = number
            block.append(line.rstrip("\n"))
        elif block:
            yield first, "\n".join(block)
            block = []
    if block:
        yield first, "\n".join(block)


def chunks(texts: Iterable[tuple[int, str]], size: int) -> Iterator[list[tuple[int, str]]]:
    chunk = []
    for text in texts:
        chunk.append(text)
        if len(chunk) == size:
            yield chunk
            chunk = []
    if chunk:
        yield chunk


def printable(text: str) -> str:
    """`text` with bytes that were not UTF-8 shown as U+FFFD."""
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file", nargs="?", help="input file (default: standard input)")
    parser.add_argument("--documents", action="store_true",
                        help="texts are separated by blank lines")
    args = parser.parse_args(argv)
    # Bytes that are not UTF-8 are kept as lone surrogates, which parse_many
    # reports as that text's error instead of ending the run.
    if args.file:
        stream = open(args.file, encoding="utf-8", errors="surrogateescape")
    else:
        stream = open(sys.stdin.fileno(), encoding="utf-8", errors="surrogateescape",
                      closefd=False)
    done = bad = 0
    with stream:
        for chunk in chunks(split_texts(stream, args.documents), CHUNK):
            rows = pa.table(bidsift_batch.parse_many([t for _, t in chunk])).to_pylist()
            out = []
            for (number, text), row in zip(chunk, rows, strict=True):
                if row["error"] is not None:
                    bad += 1
                    print(f"line {number}: {row['error']}", file=sys.stderr)
                    text = printable(text)
                out.append(json.dumps({"line": number, "text": text, **row},
                                      ensure_ascii=False))
            sys.stdout.write("\n".join(out) + "\n")
            done += len(chunk)
            if done >= CHUNK:
                print(f"to_jsonl: {done} texts", file=sys.stderr, flush=True)
    if bad:
        print(f"to_jsonl: {bad} of {done} texts could not be parsed", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
