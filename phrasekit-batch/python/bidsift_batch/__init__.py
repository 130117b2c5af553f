"""Parsing many texts at once into Arrow columnar data, and results as plain values.

parse_many(texts, *, threads=None) parses a column of texts on native threads
and returns the rows as Arrow data: a ParsedBatch for texts held in memory, a
ParsedStream parsed batch by batch as it is pulled for an iterator or an Arrow
stream reader; parse_stream(source, ...) streams any input; as_dict(result)
gives one bidsift.ParseResult as plain values; `schema` is the Arrow schema
of the rows. `python -m bidsift_batch INPUT OUTPUT` parses a column of a
Parquet, CSV, JSON Lines or text file into Parquet or JSON Lines.
"""

from bidsift_batch._native import (
    ParsedBatch,
    ResultSchema,
    __version__,
    as_dict,
    schema,
)
from bidsift_batch._stream import ParsedStream, parse_many, parse_stream

__all__ = ["ParsedBatch", "ParsedStream", "ResultSchema", "__version__", "as_dict",
           "parse_many", "parse_stream", "schema"]
