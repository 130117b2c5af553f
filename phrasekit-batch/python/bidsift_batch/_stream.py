"""parse_stream: the rows of parse_many for input that comes in batches,
each batch parsed only when the consumer pulls its rows, so that memory
depends on the batch size and not on the length of the input."""

from collections.abc import Iterable, Iterator
from itertools import islice

from bidsift_batch._extras import require
from bidsift_batch._native import ParsedBatch, parse_many, schema

DEFAULT_BATCH_SIZE = 65_536


def _text_column(batch, column: str | None):
    """The column of record batch `batch` that holds the texts."""
    if column is not None:
        return batch.column(column)
    if batch.num_columns != 1:
        raise ValueError(f"the stream has {batch.num_columns} columns "
                         f"({', '.join(batch.schema.names)}): pass column= to choose the texts")
    return batch.column(0)


def _arrow_pieces(source, column: str | None, batch_size: int) -> Iterator[object]:
    """Arrays of at most `batch_size` texts from an Arrow stream, read as pulled."""
    pa = require("pyarrow", "reading an Arrow stream")
    try:
        reader = pa.RecordBatchReader.from_stream(source)
    except pa.ArrowInvalid:
        # A stream of single arrays (a chunked array, a Polars or pandas
        # column) rather than of record batches: already in memory.
        reader = None
    if reader is None:
        texts = pa.chunked_array(source)
        for start in range(0, len(texts), batch_size):
            yield texts.slice(start, batch_size)
        return
    with reader:
        for batch in reader:
            texts = _text_column(batch, column)
            for start in range(0, len(texts), batch_size):
                yield texts.slice(start, batch_size)


def _list_pieces(texts: Iterable[object], batch_size: int) -> Iterator[list[object]]:
    """Lists of at most `batch_size` values of an iterable, read as pulled."""
    it = iter(texts)
    while piece := list(islice(it, batch_size)):
        yield piece


class ParsedStream:
    """The rows of parse_stream, one ParsedBatch per input batch, each parsed
    when it is pulled. Iterate over it for the batches, or read it once as an
    Arrow stream (pyarrow.RecordBatchReader.from_stream, polars, duckdb)."""

    def __init__(self, pieces: Iterator[object], threads: int | None, **options: object):
        self._pieces = pieces
        self._threads = threads
        self._options = options

    def __iter__(self) -> Iterator[ParsedBatch]:
        for piece in self._pieces:
            yield parse_many(piece, threads=self._threads, **self._options)

    def _record_batches(self):
        pa = require("pyarrow", "reading parsed rows as an Arrow stream")
        for parsed in self:
            yield from pa.table(parsed).to_batches()

    def __arrow_c_stream__(self, requested_schema: object | None = None) -> object:
        pa = require("pyarrow", "reading parsed rows as an Arrow stream")
        reader = pa.RecordBatchReader.from_batches(pa.schema(schema), self._record_batches())
        return reader.__arrow_c_stream__(requested_schema)

    def __arrow_c_schema__(self) -> object:
        return schema.__arrow_c_schema__()


def parse_stream(source: object, *, column: str | None = None, threads: int | None = None,
                 batch_size: int = DEFAULT_BATCH_SIZE, **options: object) -> ParsedStream:
    """The rows of parse_many for `source`, batch by batch as they are pulled.

    source: anything with __arrow_c_stream__ (a pyarrow.RecordBatchReader or
    Table, a Polars frame, a DuckDB result) whose one column, or the column
    named by `column`, holds the texts; or any iterable of texts (read
    `batch_size` at a time, so a generator over a file streams). Input
    batches longer than `batch_size` are parsed in slices. The rows are those
    parse_many gives for the whole input, in order. Other keywords are passed
    to parse_many.
    """
    if not isinstance(batch_size, int) or batch_size < 1:
        raise ValueError("argument 'batch_size': must be a positive int")
    if isinstance(source, (str, bytes)):
        raise TypeError(f"argument 'source': expected texts, not a single "
                        f"'{type(source).__name__}'")
    if hasattr(source, "__arrow_c_stream__"):
        pieces = _arrow_pieces(source, column, batch_size)
    elif column is not None:
        raise TypeError("argument 'column': only for an Arrow stream of record batches")
    else:
        pieces = _list_pieces(source, batch_size)
    return ParsedStream(pieces, threads, **options)
