"""A column of texts in a Polars DataFrame -> one parsed row per text, beside it.

    pip install 'bidsift[polars]'
    python examples/polars_recipe.py

The column goes to parse_many as Arrow data and the rows come back the same
way: no Python string is made on either side. String, Categorical and Enum
columns are read as texts; a null gives a row whose every field is null; a
value that is not a text (a Binary or number column) gives a row whose
`error` says what it was. A parsed field whose name is already a column of
the frame raises ValueError before any parsing: pass `prefix=` (for example
"parsed_") to name the new columns apart.
"""

try:
    import polars as pl
except ImportError as e:
    missing = (e.name or "a package").split(".")[0]
    raise ImportError(f"{missing} is not installed: pip install 'bidsift[polars]'") from e

import bidsift_batch

# The names of the parsed fields, from the rows of an empty batch.
PARSED_NAMES = pl.DataFrame(bidsift_batch.parse_many([])).columns


def parse_column(df: pl.DataFrame, column: str, *, prefix: str = "",
                 threads: int | None = None) -> pl.DataFrame:
    """`df` with the parsed fields of `df[column]` added as columns, row for row."""
    names = [prefix + name for name in PARSED_NAMES]
    clash = [name for name in names if name in df.columns]
    if clash:
        raise ValueError(f"the frame already has column(s) {clash}; pass prefix= to name the "
                         f"parsed columns apart (for example prefix='parsed_')")
    parsed = pl.DataFrame(bidsift_batch.parse_many(df[column], threads=threads))
    return df.hstack(parsed.rename(dict(zip(PARSED_NAMES, names, strict=True))))


if __name__ == "__main__":
    frame = pl.DataFrame({"text": ["200 pcs polo shirt red size M", None,
                                   "1. Cap, 5 pcs, target 2 USD\nPayment terms: T/T"]})
    out = parse_column(frame, "text")
    print(out.select("text", "is_rfq", "trade_payment", "error"))
    print(out.explode("items").unnest("items").select("text", "chunks", "qty", "uom", "price"))
