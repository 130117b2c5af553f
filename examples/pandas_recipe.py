"""A column of texts in a pandas DataFrame -> one parsed row per text, beside it.

    python examples/pandas_recipe.py

Missing texts (None or NaN) give rows whose every field is null; the
DataFrame keeps its index and order.
"""

import pandas as pd
import pyarrow as pa

import bidsift_batch


def parse_column(df: pd.DataFrame, column: str) -> pd.DataFrame:
    """`df` with the parsed fields of `df[column]` added as columns."""
    texts = df[column]
    # NaN is pandas' missing value: make it None, so that it gives a null row.
    texts = texts.astype(object).where(texts.notna(), None)
    parsed = pa.table(bidsift_batch.parse_many(texts)).to_pandas()
    parsed.index = df.index
    return df.join(parsed)


if __name__ == "__main__":
    frame = pd.DataFrame(
        {"text": ["200 pcs polo shirt red size M", None, float("nan"),
                  "1. Cap, 5 pcs, target 2 USD\nPayment terms: T/T"]},
        index=[10, 11, 12, 13],
    )
    out = parse_column(frame, "text")
    print(out[["text", "is_rfq", "trade_payment", "error"]])
    print(out.loc[10, "items"][0]["colors"], out.loc[13, "items"][0]["price"])
