"""A column of texts in a pandas DataFrame -> one parsed row per text, beside it.

    pip install 'bidsift[pandas]'
    python examples/pandas_recipe.py

The parsed fields are attached by position, never by joining on the index,
so the frame keeps its index (duplicate, unsorted or a MultiIndex) and its
order. Missing texts (None, NaN, pd.NA) give rows whose every field is null;
a value that is not a text (bytes, a number) gives a row whose `error` says
what it was. The new columns are Arrow-backed (pd.ArrowDtype) unless
`arrow_dtypes=False`, which gives plain NumPy and Python objects instead (about
three times slower to build). A parsed field whose name is already a column
of the frame raises ValueError before any parsing: pass `prefix=` (for
example "parsed_") to name the new columns apart.
"""

try:
    import pandas as pd
    import pyarrow as pa
except ImportError as e:
    missing = (e.name or "a package").split(".")[0]
    raise ImportError(f"{missing} is not installed: pip install 'bidsift[pandas]'") from e

import bidsift_batch

PARSED_NAMES = pa.schema(bidsift_batch.schema).names


def parsed_names(columns, prefix: str = "") -> list[str]:
    """The names of the parsed columns, after checking that none is in `columns`."""
    names = [prefix + name for name in PARSED_NAMES]
    clash = [name for name in names if name in columns]
    if clash:
        raise ValueError(f"the frame already has column(s) {clash}; pass prefix= to name the "
                         f"parsed columns apart (for example prefix='parsed_')")
    return names


def parse_column(df: pd.DataFrame, column: str, *, prefix: str = "", threads: int | None = None,
                 arrow_dtypes: bool = True) -> pd.DataFrame:
    """`df` with the parsed fields of `df[column]` added as columns, row for row."""
    names = parsed_names(df.columns, prefix)
    parsed = pa.table(bidsift_batch.parse_many(df[column], threads=threads))
    frame = parsed.to_pandas(types_mapper=pd.ArrowDtype if arrow_dtypes else None)
    # Arrays, not Series: pandas places an array's values by position.
    return df.assign(**{name: frame[field].array
                        for name, field in zip(names, PARSED_NAMES, strict=True)})


if __name__ == "__main__":
    frame = pd.DataFrame(
        {"text": ["200 pcs polo shirt red size M", None, float("nan"),
                  "1. Cap, 5 pcs, target 2 USD\nPayment terms: T/T"]},
        index=[10, 11, 11, 7],
    )
    out = parse_column(frame, "text")
    print(out[["text", "is_rfq", "trade_payment", "error"]])
    print(out["items"].iloc[0][0]["colors"], out["items"].iloc[3][0]["price"])
