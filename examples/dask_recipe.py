"""A text column of a Dask DataFrame -> one parsed row per text, with
map_partitions on a local cluster of two worker processes.

    pip install 'bidsift[dask]'
    python examples/dask_recipe.py

Each partition goes through the pandas recipe (pandas_recipe.py beside this
file), so the rows keep their place within it and the parsed columns are
Arrow-backed. The declared `meta` is the very frame an empty partition gives,
so every partition matches it (`is_rfq` is a nullable bool even where no row
is missing) and `to_parquet` needs no `schema=`.

Dask turns object columns into strings when a frame is made
(`dataframe.convert-string`), so a number in a text column would reach the
parser as its digits. Set `dask.config.set({"dataframe.convert-string":
False})` before building the frame to keep such values, and they then give
rows whose `error` says what they were.

On a real cluster, every worker needs bidsift installed (the wheel in the
workers' image, or `PipInstall(["bidsift-*.whl"])` as a worker plugin).
"""

try:
    import dask.dataframe as dd
    import pandas as pd
    from dask.distributed import Client, LocalCluster
except ImportError as e:
    missing = (e.name or "a package").split(".")[0]
    raise ImportError(f"{missing} is not installed: pip install 'bidsift[dask]'") from e

import pandas_recipe


def parse_partition(part: pd.DataFrame, column: str, prefix: str = "") -> pd.DataFrame:
    """One pandas partition with the parsed fields of `part[column]` added."""
    # Dask already runs one worker process per core: one thread each.
    return pandas_recipe.parse_column(part, column, prefix=prefix, threads=1)


def parse_column(df: dd.DataFrame, column: str, *, prefix: str = "") -> dd.DataFrame:
    """`df` with the parsed fields of `df[column]` added as columns."""
    meta = parse_partition(df._meta, column, prefix)
    return df.map_partitions(parse_partition, column, prefix, meta=meta)


def local_cluster(workers: int = 2) -> LocalCluster:
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                        dashboard_address=None)


if __name__ == "__main__":
    with local_cluster() as cluster, Client(cluster):
        frame = pd.DataFrame({"text": ["200 pcs polo shirt red size M", None,
                                       "1. Cap, 5 pcs, target 2 USD\nPayment terms: T/T",
                                       "500 cái áo thun nam"]})
        out = parse_column(dd.from_pandas(frame, npartitions=2), "text").compute()
        print(out[["text", "is_rfq", "trade_payment", "error"]])
