"""A column of texts in a Polars DataFrame -> one parsed row per text, beside it.

    python examples/polars_recipe.py

The column goes to parse_many as Arrow data and the rows come back the same
way: no Python string is made on either side.
"""

import polars as pl

import bidsift_batch


def parse_column(df: pl.DataFrame, column: str) -> pl.DataFrame:
    """`df` with the parsed fields of `df[column]` added as columns."""
    return df.hstack(pl.DataFrame(bidsift_batch.parse_many(df[column])))


if __name__ == "__main__":
    frame = pl.DataFrame({"text": ["200 pcs polo shirt red size M", None,
                                   "1. Cap, 5 pcs, target 2 USD\nPayment terms: T/T"]})
    out = parse_column(frame, "text")
    print(out.select("text", "is_rfq", "trade_payment", "error"))
    print(out.explode("items").unnest("items").select("text", "chunks", "qty", "uom", "price"))
