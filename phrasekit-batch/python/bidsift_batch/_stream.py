"""parse_many and parse_stream: the rows of the native batch parse for a
column held in memory (one ParsedBatch) or for input that comes in batches
(a ParsedStream, each batch parsed only when the consumer pulls its rows, so
that memory depends on the batch size and not on the length of the input)."""

from collections.abc import Iterable, Iterator
from itertools import islice

from bidsift_batch import _native
from bidsift_batch._extras import require
from bidsift_batch._native import ParsedBatch, schema

DEFAULT_BATCH_SIZE = 65_536


def _column_names(source: object) -> list[object] | None:
    """The column names of a table or frame (a pyarrow Table or RecordBatch,
    a pandas or Polars DataFrame); None for anything else."""
    names = getattr(source, "column_names", None)
    if names is None:
        names = getattr(source, "columns", None)
    if names is None or isinstance(names, (str, bytes)):
        return None
    try:
        return list(names)
    except TypeError:
        return None


def _choose_column(names: list[object], column: object | None) -> object:
    """The name of the column holding the texts: `column`, or the only one."""
    if column is not None:
        if column not in names:
            raise ValueError(f"argument 'column': no column {column!r} "
                             f"(there are: {', '.join(map(str, names))})")
        return column
    if len(names) != 1:
        raise ValueError(f"argument 'texts': a table of {len(names)} columns "
                         f"({', '.join(map(str, names))}): pass column= to choose the texts")
    return names[0]


def _text_column(batch, column: str | None):
    """The column of record batch `batch` that holds the texts."""
    return batch.column(_choose_column(batch.schema.names, column))


def _sliced(texts, batch_size: int) -> Iterator[object]:
    for start in range(0, len(texts), batch_size):
        yield texts.slice(start, batch_size)


def _arrow_pieces(source, column: str | None, batch_size: int) -> Iterator[object]:
    """Arrays of at most `batch_size` texts from an Arrow stream, read as
    pulled. The stream is opened and its columns checked now, so that a
    wrong `column` is reported before any parsing."""
    pa = require("pyarrow", "reading an Arrow stream")
    try:
        reader = pa.RecordBatchReader.from_stream(source)
    except pa.ArrowInvalid:
        # A stream of single arrays (a chunked array, a Polars or pandas
        # column) rather than of record batches: already in memory.
        if column is not None:
            raise TypeError("argument 'column': only for a table or a stream of record "
                            "batches, not a single column") from None
        return _sliced(pa.chunked_array(source), batch_size)
    _choose_column(reader.schema.names, column)

    def pieces() -> Iterator[object]:
        with reader:
            for batch in reader:
                yield from _sliced(_text_column(batch, column), batch_size)

    return pieces()


def _list_pieces(texts: Iterable[object], batch_size: int) -> Iterator[list[object]]:
    """Lists of at most `batch_size` values of an iterable, read as pulled."""
    it = iter(texts)
    while piece := list(islice(it, batch_size)):
        yield piece


class ParsedStream:
    """The rows of a streamed parse_many or parse_stream, one ParsedBatch per
    input batch, each parsed when it is pulled. Iterate over it for the
    batches, or read it once as an Arrow stream
    (pyarrow.RecordBatchReader.from_stream, polars, duckdb)."""

    def __init__(self, pieces: Iterator[object], threads: int | None, **options: object):
        self._pieces = pieces
        self._threads = threads
        self._options = options

    def __iter__(self) -> Iterator[ParsedBatch]:
        for piece in self._pieces:
            yield _native.parse_many(piece, threads=self._threads, **self._options)

    def _record_batches(self):
        pa = require("pyarrow", "reading parsed rows as an Arrow stream")
        for parsed in self:
            yield from pa.RecordBatchReader.from_stream(parsed)

    def __arrow_c_stream__(self, requested_schema: object | None = None) -> object:
        pa = require("pyarrow", "reading parsed rows as an Arrow stream")
        reader = pa.RecordBatchReader.from_batches(pa.schema(schema), self._record_batches())
        return reader.__arrow_c_stream__(requested_schema)

    def __arrow_c_schema__(self) -> object:
        return schema.__arrow_c_schema__()


def _check_options(batch_size: object, threads: object, options: dict[str, object]) -> None:
    """Raises for a bad batch size, thread count or reading before any work."""
    if not isinstance(batch_size, int) or isinstance(batch_size, bool) or batch_size < 1:
        raise ValueError("argument 'batch_size': must be a positive int")
    _native.parse_many([], threads=threads, **options)


def parse_stream(source: object, *, column: str | None = None, threads: int | None = None,
                 batch_size: int = DEFAULT_BATCH_SIZE, **options: object) -> ParsedStream:
    """The rows of parse_many for `source`, batch by batch as they are pulled,
    whatever the form of `source`: the explicit form of a streamed parse_many.

    source: anything with __arrow_c_stream__ (a pyarrow.RecordBatchReader or
    Table, a Polars frame, a DuckDB result) whose one column, or the column
    named by `column`, holds the texts; or any iterable of texts (read
    `batch_size` at a time, so a generator over a file streams). Input
    batches longer than `batch_size` are parsed in slices. The rows are those
    parse_many gives for the whole input, in order. `reading` is passed to
    parse_many. A bad argument or column raises here, before any parsing.
    """
    if isinstance(source, (str, bytes)):
        raise TypeError(f"argument 'source': expected texts, not a single "
                        f"'{type(source).__name__}'")
    _check_options(batch_size, threads, options)
    if hasattr(source, "__arrow_c_stream__"):
        pieces = _arrow_pieces(source, column, batch_size)
    elif column is not None:
        raise TypeError("argument 'column': only for a table or a stream of record batches")
    else:
        pieces = _list_pieces(source, batch_size)
    return ParsedStream(pieces, threads, **options)


def streams(texts: object) -> bool:
    """Whether parse_many gives a stream for `texts`: for an iterator (a
    generator, an open file, map(...): `iter(texts) is texts`), or an Arrow
    stream without a length (a pyarrow.RecordBatchReader, which can be read
    only once). Anything with a length is parsed whole."""
    if isinstance(texts, Iterator):
        return True
    return (hasattr(texts, "__arrow_c_stream__") and not hasattr(texts, "__len__")
            and not hasattr(texts, "__arrow_c_array__"))


def parse_many(texts: object, *, column: object | None = None, threads: int | None = None,
               reading: str = "specified",
               batch_size: int = DEFAULT_BATCH_SIZE) -> ParsedBatch | ParsedStream:
    """Parse many texts at once; one row per text, in input order, as Arrow data.

    texts held in memory (a list or any sized iterable of str or None, an
    Arrow array or chunked array, a pandas or Polars column, or a table or
    frame: its one column, or the one named by `column`) give one
    ParsedBatch, parsed before the call returns. An iterator (a generator,
    an open file: iter(texts) is texts) or an Arrow stream without a length
    (a pyarrow.RecordBatchReader; its one column, or `column`) gives a
    ParsedStream instead, which parses `batch_size` texts at a time as the
    consumer pulls them, so that memory depends on `batch_size` and not on
    the input's length; parse_stream gives one for any input. The rows are
    the same either way.

    None, an Arrow null, and NaN or pd.NA in a pandas column give a null row;
    a value that is not a text gives a row whose 'error' says what it was.
    Ctrl-C stops the parse with KeyboardInterrupt. threads: how many native
    threads parse (default: one per core); the rows are the same for any
    number. reading: 'specified' for the rows of bidsift.parse, 'extended'
    for those of bidsift_extended.parse.
    """
    if streams(texts):
        return parse_stream(texts, column=column, threads=threads, batch_size=batch_size,
                            reading=reading)
    names = _column_names(texts)
    if names is not None:
        texts = texts[_choose_column(names, column)]
    elif column is not None:
        raise TypeError(f"argument 'column': only for a table, a frame or an Arrow stream of "
                        f"record batches, not {type(texts).__name__}")
    return _native.parse_many(texts, threads=threads, reading=reading)
