"""Parses a column of texts from a file into a file of parsed rows.

    python -m bidsift_batch INPUT OUTPUT [--column NAME] [--format FORMAT] [--quiet]
    bidsift-batch texts.parquet parsed.parquet --column description

INPUT is Parquet, CSV, JSON Lines or plain text (one text per line, or with
--documents one per block of lines between blank lines); OUTPUT is Parquet
or JSON Lines. The format comes from the file's suffix, or from --format and
--output-format. The texts are read, parsed and written a batch at a time,
so memory depends on --batch-size and not on the input's length.

Every output row has `row`, the number of its input row (the line number in
JSON Lines and text files, the record number counted from 1 in Parquet and
CSV files), `text`, the input text (null when it was not a text), and the
fields of bidsift_batch.schema. A row that cannot be parsed (a value that is
not a text, a line that is not JSON, bytes that are not UTF-8) is written
with its `error` and reported on stderr by number, and the run goes on.
Progress (rows, rows per second, and a bar when the number of rows is
known) goes to stderr when it is a terminal, unless --quiet. Ctrl-C stops
the run: the rows written so far stay in a readable OUTPUT, and the exit
status is 130. Needs pyarrow: pip install 'bidsift[arrow]'.
"""

import argparse
import json
import os
import sys
import time
from collections.abc import Iterable, Iterator
from dataclasses import dataclass, field
from itertools import islice

from bidsift_batch._extras import require
from bidsift_batch._native import parse_many, schema

INPUT_FORMATS = {".parquet": "parquet", ".pq": "parquet", ".csv": "csv", ".jsonl": "jsonl",
                 ".ndjson": "jsonl", ".txt": "text"}
OUTPUT_FORMATS = {".parquet": "parquet", ".pq": "parquet", ".jsonl": "jsonl", ".ndjson": "jsonl"}
# Bad rows reported one by one on stderr; past this, only their number.
MAX_REPORTED = 100
EXIT_USAGE, EXIT_INTERRUPTED = 2, 130


class UsageError(Exception):
    """A problem with the arguments or the input file, reported without a traceback."""


@dataclass
class Piece:
    """One batch of input: the row numbers, the texts (an Arrow array or a
    list), and errors found while reading (by position in the batch)."""

    numbers: list[int]
    texts: object
    errors: dict[int, str] = field(default_factory=dict)


# ---- reading ----

def pick_column(names: list[str], column: str | None, path: str) -> str:
    if column is not None:
        if column not in names:
            raise UsageError(f"{path} has no column {column!r} (it has: {', '.join(names)})")
        return column
    if len(names) != 1:
        raise UsageError(f"{path} has columns {', '.join(names)}: choose one with --column")
    return names[0]


def read_parquet(pa, path: str, column: str | None, batch_size: int):
    pq = require("pyarrow.parquet", "reading Parquet")
    source = pq.ParquetFile(path)
    column = pick_column(source.schema_arrow.names, column, path)

    def pieces() -> Iterator[Piece]:
        first = 1
        for batch in source.iter_batches(batch_size=batch_size, columns=[column]):
            yield Piece(list(range(first, first + batch.num_rows)), batch.column(0))
            first += batch.num_rows

    return pieces(), source.metadata.num_rows


def read_csv(pa, path: str, column: str | None, batch_size: int):
    csv = require("pyarrow.csv", "reading CSV")
    with csv.open_csv(path) as header:  # reads the first block only
        column = pick_column(header.schema.names, column, path)
    # Every CSV cell is text: the column is read as strings, never inferred.
    reader = csv.open_csv(path, convert_options=csv.ConvertOptions(
        column_types={column: pa.string()}, include_columns=[column]))

    def pieces() -> Iterator[Piece]:
        first = 1
        for batch in reader:
            texts = batch.column(0)
            for start in range(0, len(texts), batch_size):
                piece = texts.slice(start, batch_size)
                yield Piece(list(range(first, first + len(piece))), piece)
                first += len(piece)

    return pieces(), None


def jsonl_values(lines: Iterable[str],
                 column: str | None) -> Iterator[tuple[int, object, str | None]]:
    """(line number, value of `column`, error) for each non-blank line."""
    for number, line in enumerate(lines, start=1):
        if not line.strip():
            continue
        try:
            record = json.loads(line)
        except ValueError as e:
            yield number, None, f"line is not JSON: {e}"
            continue
        if not isinstance(record, dict):
            yield number, None, f"line is a JSON {type(record).__name__}, not an object"
        elif column is None and len(record) != 1:
            raise UsageError(f"line {number} has keys {', '.join(record)}: choose one with "
                             f"--column")
        else:
            yield number, record.get(column) if column else next(iter(record.values())), None


def text_values(lines: Iterable[str], documents: bool) -> Iterator[tuple[int, object, None]]:
    """(number of the first line, text, None) for each text of a plain file."""
    block, first = [], 0
    for number, line in enumerate(lines, start=1):
        line = line.rstrip("\r\n")
        if not documents:
            if line.strip():
                yield number, line, None
        elif line.strip():
            first = first if block else number
            block.append(line)
        elif block:
            yield first, "\n".join(block), None
            block = []
    if block:
        yield first, "\n".join(block), None


def list_pieces(values: Iterator[tuple[int, object, str | None]], batch_size: int):
    while chunk := list(islice(values, batch_size)):
        errors = {i: e for i, (_, _, e) in enumerate(chunk) if e is not None}
        yield Piece([n for n, _, _ in chunk], [v for _, v, _ in chunk], errors)


def open_lines(path: str):
    # Bytes that are not UTF-8 are kept as lone surrogates, which parse_many
    # reports as that text's error instead of ending the run.
    if path == "-":
        return open(sys.stdin.fileno(), encoding="utf-8", errors="surrogateescape", closefd=False)
    return open(path, encoding="utf-8", errors="surrogateescape")


# ---- writing ----

def output_schema(pa):
    parsed = pa.schema(schema)
    return pa.schema([("row", pa.int64()), ("text", pa.string()), *parsed])


def printable(text: str) -> str:
    """`text` with bytes that were not UTF-8 shown as U+FFFD."""
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def text_column(pa, texts):
    """The input texts as an Arrow string column: null where a value was not a text."""
    if isinstance(texts, list):
        return pa.array([printable(t) if isinstance(t, str) else None for t in texts], pa.string())
    kind = texts.type.value_type if pa.types.is_dictionary(texts.type) else texts.type
    if pa.types.is_string(kind) or pa.types.is_large_string(kind) or pa.types.is_string_view(kind):
        return texts.cast(pa.string())
    return pa.nulls(len(texts), pa.string())


def output_table(pa, piece: Piece, parsed, out_schema):
    # Read as a stream: pa.table() would first import pandas to check for a frame.
    table = pa.RecordBatchReader.from_stream(parsed).read_all()
    columns = [pa.array(piece.numbers, pa.int64()), text_column(pa, piece.texts),
               *[c.combine_chunks() for c in table.columns]]
    out = pa.Table.from_arrays(columns, schema=out_schema)
    if piece.errors:
        errors = out.column("error").to_pylist()
        for i, e in piece.errors.items():
            errors[i] = e
        out = out.set_column(out.schema.get_field_index("error"), "error",
                             pa.array(errors, pa.string()))
    return out


class JsonlWriter:
    def __init__(self, path: str):
        self._file = sys.stdout if path == "-" else open(path, "w", encoding="utf-8")

    def write_table(self, table) -> None:
        self._file.write("".join(json.dumps(r, ensure_ascii=False) + "\n"
                                 for r in table.to_pylist()))

    def close(self) -> None:
        self._file.flush()
        if self._file is not sys.stdout:
            self._file.close()


def open_writer(pa, path: str, kind: str, out_schema):
    if kind == "jsonl":
        return JsonlWriter(path)
    pq = require("pyarrow.parquet", "writing Parquet")
    return pq.ParquetWriter(path, out_schema)


# ---- progress ----

class Progress:
    """Rows done and rows per second on one line of stderr, with a bar when
    the total is known; nothing when disabled."""

    def __init__(self, total: int | None, enabled: bool):
        self.total, self.enabled = total, enabled
        self.done = 0
        self.start = self.shown = time.monotonic()

    def line(self) -> str:
        rate = self.done / max(time.monotonic() - self.start, 1e-9)
        text = f"bidsift_batch: {self.done:,} rows, {rate:,.0f} rows/s"
        if self.total:
            share = min(self.done / self.total, 1.0)
            filled = int(share * 30)
            text += f" [{'#' * filled}{'.' * (30 - filled)}] {share:.0%}"
        return text

    def add(self, rows: int) -> None:
        self.done += rows
        now = time.monotonic()
        if self.enabled and now - self.shown >= 0.2:
            self.shown = now
            print("\r" + self.line(), end="", file=sys.stderr, flush=True)

    def finish(self) -> None:
        if self.enabled:
            print("\r" + self.line(), file=sys.stderr, flush=True)


# ---- the command ----

def format_of(path: str, given: str | None, formats: dict[str, str], what: str) -> str:
    if given:
        return given
    suffix = os.path.splitext(path)[1].lower()
    if suffix not in formats:
        raise UsageError(f"cannot tell the format of {what} {path!r} from its suffix: "
                         f"pass --{'format' if what == 'input' else 'output-format'}")
    return formats[suffix]


def parse_arguments(argv: list[str] | None) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python -m bidsift_batch", description=__doc__.splitlines()[0],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="\n".join(__doc__.splitlines()[5:]))
    parser.add_argument("input", help="the file of texts ('-': standard input, as text)")
    parser.add_argument("output", help="the file of parsed rows ('-': standard output, as JSON "
                                       "Lines)")
    parser.add_argument("--column", help="the column holding the texts (needed when there are "
                                         "several)")
    parser.add_argument("--format", choices=["parquet", "csv", "jsonl", "text"],
                        help="the input's format, when its suffix does not say")
    parser.add_argument("--output-format", choices=["parquet", "jsonl"],
                        help="the output's format, when its suffix does not say")
    parser.add_argument("--documents", action="store_true",
                        help="text input: texts are separated by blank lines")
    parser.add_argument("--batch-size", type=int, default=10_000,
                        help="texts read, parsed and written at a time (default 10000)")
    parser.add_argument("--threads", type=int, help="parsing threads (default: one per core)")
    parser.add_argument("--reading", help="the reading of the texts: 'specified' (bidsift.parse, "
                                          "the default) or 'extended' (bidsift_extended.parse)")
    parser.add_argument("--quiet", action="store_true", help="no progress on stderr")
    args = parser.parse_args(argv)
    if args.batch_size < 1:
        parser.error("--batch-size must be at least 1")
    return args


def open_input(pa, args):
    kind = format_of(args.input, args.format or ("text" if args.input == "-" else None),
                     INPUT_FORMATS, "input")
    if kind == "parquet":
        return read_parquet(pa, args.input, args.column, args.batch_size)
    if kind == "csv":
        return read_csv(pa, args.input, args.column, args.batch_size)
    lines = open_lines(args.input)
    if kind == "jsonl":
        values = jsonl_values(lines, args.column)
    else:
        values = text_values(lines, args.documents)
    return list_pieces(values, args.batch_size), None


def parse_options(args) -> dict[str, object]:
    options: dict[str, object] = {"threads": args.threads}
    if args.reading is not None:
        options["reading"] = args.reading
    try:
        parse_many([], **options)  # a bad option stops the run before any work
    except (TypeError, ValueError) as e:
        raise UsageError(str(e)) from e
    return options


def report_bad_rows(table, reported: int) -> int:
    """Reports the rows of `table` with an error on stderr; returns how many."""
    bad = 0
    for number, error in zip(table.column("row").to_pylist(), table.column("error").to_pylist(),
                             strict=True):
        if error is None:
            continue
        if reported + bad < MAX_REPORTED:
            print(f"row {number}: {error}", file=sys.stderr)
        bad += 1
    return bad


def run(args) -> int:
    pa = require("pyarrow", "python -m bidsift_batch")
    options = parse_options(args)
    out_kind = format_of(args.output, args.output_format or ("jsonl" if args.output == "-"
                                                            else None), OUTPUT_FORMATS, "output")
    pieces, total = open_input(pa, args)
    out_schema = output_schema(pa)
    progress = Progress(total, sys.stderr.isatty() and not args.quiet)
    bad = 0
    writer = open_writer(pa, args.output, out_kind, out_schema)
    try:
        for piece in pieces:
            table = output_table(pa, piece, parse_many(piece.texts, **options), out_schema)
            writer.write_table(table)
            bad += report_bad_rows(table, bad)
            progress.add(table.num_rows)
    except KeyboardInterrupt:
        progress.finish()
        print(f"bidsift_batch: interrupted; {args.output} holds the first {progress.done:,} rows",
              file=sys.stderr)
        return EXIT_INTERRUPTED
    finally:
        writer.close()
    progress.finish()
    if bad:
        more = f" ({bad - MAX_REPORTED:,} not shown)" if bad > MAX_REPORTED else ""
        print(f"bidsift_batch: {bad:,} of {progress.done:,} rows could not be parsed{more}",
              file=sys.stderr)
    return 0


def main(argv: list[str] | None = None) -> int:
    args = parse_arguments(argv)
    try:
        return run(args)
    except (UsageError, ImportError, OSError, ValueError) as e:
        # Also pyarrow's errors for a malformed file (ValueError, OSError).
        print(f"bidsift_batch: error: {e}", file=sys.stderr)
        return EXIT_USAGE
