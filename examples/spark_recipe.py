"""A text column of a Spark DataFrame -> one parsed row per text, with
mapInArrow: each Python worker hands whole Arrow batches to parse_many.

    pip install 'bidsift[spark]'
    python examples/spark_recipe.py

Every row keeps its place in its batch. A string column is read as texts; a
null gives a row whose every field is null, and a column of another type
(binary, numbers) gives rows whose `error` says what each value was. A parsed
field whose name is already a column of the frame raises ValueError before
any job runs: pass `prefix=` (for example "parsed_") to name the new columns
apart.

On a real cluster, every executor needs bidsift installed: the wheel
(`pip install bidsift-*.whl` in the executors' image) or a packed virtual
environment shipped with the job (`venv-pack`, then
`spark.archives=env.tar.gz#env` and `PYSPARK_PYTHON=./env/bin/python`).
"""

import os
import sys

try:
    import pyarrow as pa
    from pyspark.sql import DataFrame, SparkSession
    from pyspark.sql.pandas.types import from_arrow_schema
    from pyspark.sql.types import StructType
except ImportError as e:
    missing = (e.name or "a package").split(".")[0]
    raise ImportError(f"{missing} is not installed: pip install 'bidsift[spark]'") from e

import bidsift_batch


def _spark_type(t: pa.DataType) -> pa.DataType:
    """`t` with uint64 as int64, which Spark has no unsigned type for."""
    if pa.types.is_uint64(t):
        return pa.int64()
    if pa.types.is_list(t):
        return pa.list_(_spark_type(t.value_type))
    if pa.types.is_struct(t):
        return pa.struct([f.with_type(_spark_type(f.type)) for f in t])
    return t


# The schema of the parsed rows, declared once from bidsift_batch.
PARSED = pa.schema([f.with_type(_spark_type(f.type)) for f in pa.schema(bidsift_batch.schema)])


def parse_column(df: DataFrame, column: str, *, prefix: str = "") -> DataFrame:
    """`df` with the parsed fields of `df[column]` added as columns."""
    parsed = pa.schema([f.with_name(prefix + f.name) for f in PARSED])
    clash = [name for name in parsed.names if name in df.columns]
    if clash:
        raise ValueError(f"the frame already has column(s) {clash}; pass prefix= to name the "
                         f"parsed columns apart (for example prefix='parsed_')")
    out_schema = StructType(df.schema.fields + from_arrow_schema(parsed).fields)
    names = df.columns + parsed.names

    def parse_batches(batches):
        for batch in batches:
            # Spark already runs one Python worker per core: one thread each.
            rows = bidsift_batch.parse_many(batch.column(column), threads=1)
            parsed = pa.table(rows).cast(PARSED)
            columns = batch.columns + [c.combine_chunks() for c in parsed.columns]
            yield pa.RecordBatch.from_arrays(columns, names=names)

    return df.mapInArrow(parse_batches, out_schema)


def local_session(cores: int = 2) -> SparkSession:
    """A Spark session on this machine whose Python workers run this interpreter."""
    os.environ.setdefault("PYSPARK_PYTHON", sys.executable)
    return (
        SparkSession.builder.master(f"local[{cores}]")
        .appName("bidsift")
        .config("spark.ui.enabled", "false")
        .config("spark.sql.shuffle.partitions", str(cores))
        .getOrCreate()
    )


if __name__ == "__main__":
    spark = local_session()
    try:
        frame = spark.createDataFrame(
            [("200 pcs polo shirt red size M",), (None,),
             ("1. Cap, 5 pcs, target 2 USD\nPayment terms: T/T",)],
            "text string",
        )
        parse_column(frame, "text").select("text", "is_rfq", "items.chunks", "error").show(
            truncate=False)
    finally:
        spark.stop()
