"""Throughput of bidsift_batch.parse_many against the hand-written glue a
caller needs without it, over mixed texts cycled from the bench corpus.

Four measurements, each the median wall time of several runs over the same
texts, reported as rows per second:

  * glue: a plain Python loop of bidsift.parse plus hand-written conversion
    of every field into rows and Arrow record batches (what callers wrote);
  * parse_many with one thread, and with two threads;
  * Spark local[2], mapInArrow over parse_many against mapInArrow over the
    glue, each writing to Spark's no-op sink so that every row is built.

Targets: parse_many on one thread at least 5x the glue; two threads at least
1.8x one; Spark with parse_many at least 2x Spark with the glue.

    python bench/bench_batch.py                 # 200,000 texts, markdown on stdout
    python bench/bench_batch.py --texts 20000   # a quick run
    python bench/bench_batch.py --no-spark --json F
"""

import argparse
import gc
import json
import os
import random
import statistics
import sys
import time

import benchlib
import pyarrow as pa

import bidsift
import bidsift_batch

ITEM_FIELDS = [
    "chunks", "index", "qty", "qty_max", "uom", "colors", "sizes", "materials", "genders",
    "specs", "standards", "ambiguous", "price", "currency", "origin", "dims",
]
TRADE_FIELDS = ["trade_currency", "trade_incoterm", "trade_destination", "trade_lead_time",
                "trade_payment"]
SCHEMA = pa.schema(bidsift_batch.schema)
GLUE_BATCH = 10_000


def mixed_texts(count, seed=18):
    """`count` texts: the corpus queries and RFQ documents in a shuffled cycle."""
    corpus = benchlib.load_queries() + benchlib.load_rfqs()
    rng = random.Random(seed)
    texts = []
    while len(texts) < count:
        rng.shuffle(corpus)
        texts.extend(corpus)
    return texts[:count]


def glue_rows(texts):
    """The hand-written conversion: one dict per text with every field."""
    rows = []
    for text in texts:
        r = bidsift.parse(text)
        row = {"is_rfq": r.is_rfq}
        for name in TRADE_FIELDS:
            row[name] = getattr(r, name)
        row["items"] = [{name: getattr(item, name) for name in ITEM_FIELDS} for item in r.items]
        row["error"] = None
        rows.append(row)
    return rows


def glue_table(texts):
    """A plain loop of parse and glue, into Arrow record batches."""
    batches = [pa.RecordBatch.from_pylist(glue_rows(texts[i:i + GLUE_BATCH]), schema=SCHEMA)
               for i in range(0, len(texts), GLUE_BATCH)]
    return pa.Table.from_batches(batches, schema=SCHEMA)


def timed(fn, runs):
    """Median wall time of `runs` calls of fn, after one warm-up call."""
    fn()
    times = []
    for _ in range(runs):
        gc.collect()
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def spark_times(texts, runs):
    """Wall times of the two Spark jobs over `texts` on local[2]."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
    import spark_recipe
    from pyspark.sql.pandas.types import from_arrow_schema
    from pyspark.sql.types import StructType

    parsed_schema = spark_recipe.PARSED
    glue_schema = StructType(from_arrow_schema(parsed_schema).fields)

    def glue_batches(batches):
        for batch in batches:
            rows = glue_rows(batch.column("text").to_pylist())
            table = pa.Table.from_pylist(rows, schema=SCHEMA).cast(parsed_schema)
            yield from table.to_batches()

    def parse_many_batches(batches):
        for batch in batches:
            rows = bidsift_batch.parse_many(batch.column("text"), threads=1)
            yield from pa.table(rows).cast(parsed_schema).to_batches()

    spark = spark_recipe.local_session(2)
    try:
        spark.sparkContext.setLogLevel("ERROR")
        frame = spark.createDataFrame(pa.table({"text": texts}).to_pandas()).repartition(2)
        frame = frame.cache()
        frame.count()

        def job(fn):
            return lambda: frame.mapInArrow(fn, glue_schema).write.format("noop").mode(
                "overwrite").save()

        return timed(job(parse_many_batches), runs), timed(job(glue_batches), runs)
    finally:
        spark.stop()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--texts", type=int, default=200_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-spark", action="store_true")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args(argv)
    texts = mixed_texts(args.texts)
    n = len(texts)
    assert pa.table(bidsift_batch.parse_many(texts[:2000])).equals(glue_table(texts[:2000]))

    print(f"== glue ({n} texts)", file=sys.stderr)
    glue = timed(lambda: glue_table(texts), args.runs)
    print("== parse_many", file=sys.stderr)
    one = timed(lambda: pa.table(bidsift_batch.parse_many(texts, threads=1)), args.runs)
    two = timed(lambda: pa.table(bidsift_batch.parse_many(texts, threads=2)), args.runs)
    results = {"texts": n, "cpus": os.cpu_count(), "glue_s": glue, "parse_many_1_s": one,
               "parse_many_2_s": two}
    rows = [
        ("plain loop: `parse` + hand-written Arrow glue", glue, None, ""),
        ("`parse_many`, 1 thread", one, glue / one, "≥ 5× the plain loop"),
        ("`parse_many`, 2 threads", two, one / two, "≥ 1.8× 1 thread"),
    ]
    if not args.no_spark:
        print("== Spark local[2]", file=sys.stderr)
        spark_many, spark_glue = spark_times(texts, args.runs)
        results.update(spark_parse_many_s=spark_many, spark_glue_s=spark_glue)
        rows += [
            ("Spark `local[2]` `mapInArrow`, hand-written glue", spark_glue, None, ""),
            ("Spark `local[2]` `mapInArrow`, `parse_many`", spark_many, spark_glue / spark_many,
             "≥ 2× the glue job"),
        ]
    targets = {"≥ 5× the plain loop": 5.0, "≥ 1.8× 1 thread": 1.8, "≥ 2× the glue job": 2.0}
    print(f"{n} mixed texts from the bench corpus; median wall time of {args.runs} runs; "
          f"{os.cpu_count()} CPUs, load average at start "
          f"{', '.join(f'{x:.2f}' for x in os.getloadavg())}.\n")
    print("| Job | rows / s | time | ratio | target |")
    print("|---|---:|---:|---:|---|")
    for name, seconds, ratio, target in rows:
        verdict = ""
        if ratio is not None:
            verdict = "ok" if ratio >= targets[target] else "**MISSED**"
            verdict = f"{verdict} ({target})"
        ratio_text = f"{ratio:.2f}×" if ratio is not None else ""
        print(f"| {name} | {n / seconds:,.0f} | {seconds:.2f} s | {ratio_text} | {verdict} |")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
