from collections.abc import Iterator, Sized
from typing import Any, Final, Literal, final, overload

import bidsift

__all__ = [
    "ParsedBatch",
    "ParsedStream",
    "ResultSchema",
    "__version__",
    "as_dict",
    "parse_many",
    "parse_stream",
    "schema",
]

__version__: Final[str]

@final
class ParsedBatch:
    """The rows of parse_many, one per input text, as Arrow columnar data."""

    def __arrow_c_stream__(self, /, requested_schema: object | None = None) -> object: ...
    def __arrow_c_schema__(self, /) -> object: ...
    def __len__(self) -> int: ...
    @property
    def num_batches(self) -> int: ...

@final
class ResultSchema:
    """The Arrow schema of the rows of parse_many: pyarrow.schema(bidsift_batch.schema)."""

    def __arrow_c_schema__(self, /) -> object: ...

schema: Final[ResultSchema]

@overload
def parse_many(
    texts: Iterator[object],
    *,
    column: object | None = None,
    threads: int | None = None,
    reading: Literal["specified", "extended"] = "specified",
    batch_size: int = 65536,
) -> ParsedStream: ...
@overload
def parse_many(
    texts: Sized,
    *,
    column: object | None = None,
    threads: int | None = None,
    reading: Literal["specified", "extended"] = "specified",
    batch_size: int = 65536,
) -> ParsedBatch: ...
@overload
def parse_many(
    texts: object,
    *,
    column: object | None = None,
    threads: int | None = None,
    reading: Literal["specified", "extended"] = "specified",
    batch_size: int = 65536,
) -> ParsedBatch | ParsedStream: ...
def as_dict(result: bidsift.ParseResult) -> dict[str, Any]: ...

@final
class ParsedStream:
    """The rows of a streamed parse_many or parse_stream, one ParsedBatch per input batch,
    each parsed when pulled."""

    def __init__(
        self, pieces: Iterator[object], threads: int | None, **options: object
    ) -> None: ...
    def __iter__(self) -> Iterator[ParsedBatch]: ...
    def __arrow_c_stream__(self, requested_schema: object | None = None) -> object: ...
    def __arrow_c_schema__(self) -> object: ...

def parse_stream(
    source: object,
    *,
    column: str | None = None,
    threads: int | None = None,
    batch_size: int = 65536,
    **options: object,
) -> ParsedStream: ...
