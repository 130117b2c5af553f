"""A text column of a Dask DataFrame -> one parsed row per text, with
map_partitions on a local cluster of two worker processes.

    python examples/dask_recipe.py

On a real cluster, every worker needs bidsift installed (the wheel in the
workers' image, or `PipInstall(["bidsift-*.whl"])` as a worker plugin).
"""

import dask.dataframe as dd
import pandas as pd
import pyarrow as pa
from dask.distributed import Client, LocalCluster

import bidsift_batch


def parse_partition(part: pd.DataFrame, column: str) -> pd.DataFrame:
    """One pandas partition with the parsed fields of `part[column]` added."""
    texts = part[column].astype(object).where(part[column].notna(), None)
    # Dask already runs one worker process per core: one thread each.
    parsed = pa.table(bidsift_batch.parse_many(texts, threads=1)).to_pandas()
    parsed.index = part.index
    return part.join(parsed)


def parse_column(df: dd.DataFrame, column: str) -> dd.DataFrame:
    """`df` with the parsed fields of `df[column]` added as columns."""
    meta = parse_partition(df._meta, column)
    return df.map_partitions(parse_partition, column, meta=meta)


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
