from collections.abc import Iterable
from typing import Any, Final, Literal, final

import bidsift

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

def parse_many(
    texts: Iterable[object],
    *,
    threads: int | None = None,
    reading: Literal["specified", "extended"] = "specified",
) -> ParsedBatch: ...
def as_dict(result: bidsift.ParseResult) -> dict[str, Any]: ...
