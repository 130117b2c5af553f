"""Throughput of bidsift_batch.parse_many against the hand-written glue a
caller needs without it, over mixed texts cycled from the bench corpus.

Five measurements, each the median wall time of several runs over the same
texts, reported as rows per second:

  * a bare loop of bidsift.parse, which builds no rows at all;
  * glue: a plain Python loop of bidsift.parse plus hand-written conversion
    of every field into rows and Arrow record batches (what callers wrote);
  * parse_many with one thread, and with two threads;
  * Spark local[2], mapInArrow over parse_many against mapInArrow over the
    glue, each writing to Spark's no-op sink so that every row is built;

and the peak memory of parse_stream over --streamed texts (3 million by
default) generated one at a time and pulled batch by batch, in a fresh
process: how far its peak resident size grows past what it held before
(Linux: the peak is reset through /proc/self/clear_refs, then read back).

Targets: parse_many on one thread at least 5x the glue and within 1.15x of
the bare loop's time; two threads at least 1.8x one; Spark with parse_many
at least 2x Spark with the glue; the streamed run within 400 MB of growth.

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
import subprocess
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


# The streamed run, in a fresh process so that its peak is its own: the
# resident size before streaming, then the peak after, in KiB (Linux).
STREAMED = """
import sys
sys.path.insert(0, {bench!r})
import bench_batch, bidsift_batch, pyarrow as pa

def status(key):
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith(key))

corpus = bench_batch.mixed_texts(50_000)
pa.table(bidsift_batch.parse_many(corpus[:10]))  # pyarrow's lazy imports happen now
count = {count}
texts = (corpus[i % len(corpus)] for i in range(count))
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")  # the peak starts again from here
before = status("VmRSS:")
rows = 0
for parsed in bidsift_batch.parse_stream(texts, batch_size={batch}, threads={threads}):
    rows += pa.table(parsed).num_rows
assert rows == count, rows
print(before, status("VmHWM:"))
"""


def streamed_growth(count, batch, threads=2):
    """(seconds, KiB) of peak resident growth while parse_stream parses
    `count` generated texts `batch` at a time, in a fresh process."""
    bench = os.path.dirname(os.path.abspath(__file__))
    code = STREAMED.format(bench=bench, count=count, batch=batch, threads=threads)
    start = time.perf_counter()
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          check=True)
    seconds = time.perf_counter() - start
    before, peak = map(int, done.stdout.split())
    return seconds, peak - before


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
    parser.add_argument("--streamed", type=int, default=3_000_000,
                        help="texts for the streamed memory run (0: skip it)")
    parser.add_argument("--stream-batch", type=int, default=65_536)
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args(argv)
    texts = mixed_texts(args.texts)
    n = len(texts)
    assert pa.table(bidsift_batch.parse_many(texts[:2000])).equals(glue_table(texts[:2000]))

    print(f"== bare loop of parse ({n} texts)", file=sys.stderr)
    bare = timed(lambda: [bidsift.parse(t) for t in texts], args.runs)
    print("== glue", file=sys.stderr)
    glue = timed(lambda: glue_table(texts), args.runs)
    print("== parse_many", file=sys.stderr)
    one = timed(lambda: pa.table(bidsift_batch.parse_many(texts, threads=1)), args.runs)
    two = timed(lambda: pa.table(bidsift_batch.parse_many(texts, threads=2)), args.runs)
    results = {"texts": n, "cpus": os.cpu_count(), "bare_loop_s": bare, "glue_s": glue,
               "parse_many_1_s": one, "parse_many_2_s": two}
    rows = [
        ("bare loop of `parse` (no rows built)", bare, None, ""),
        ("plain loop: `parse` + hand-written Arrow glue", glue, None, ""),
        ("`parse_many`, 1 thread", one, glue / one, "≥ 5× the plain loop"),
        ("`parse_many`, 1 thread, time over the bare loop's", one, one / bare,
         "≤ 1.15× the bare loop"),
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
    targets = {"≥ 5× the plain loop": 5.0, "≥ 1.8× 1 thread": 1.8, "≥ 2× the glue job": 2.0,
               "≤ 1.15× the bare loop": 1.15}
    print(f"{n} mixed texts from the bench corpus; median wall time of {args.runs} runs; "
          f"{os.cpu_count()} CPUs, load average at start "
          f"{', '.join(f'{x:.2f}' for x in os.getloadavg())}.\n")
    print("| Job | rows / s | time | ratio | target |")
    print("|---|---:|---:|---:|---|")
    for name, seconds, ratio, target in rows:
        verdict = ""
        if ratio is not None:
            met = ratio <= targets[target] if target.startswith("≤") else ratio >= targets[target]
            verdict = "ok" if met else "**MISSED**"
            verdict = f"{verdict} ({target})"
        ratio_text = f"{ratio:.2f}×" if ratio is not None else ""
        print(f"| {name} | {n / seconds:,.0f} | {seconds:.2f} s | {ratio_text} | {verdict} |")
    if args.streamed:
        print(f"== parse_stream over {args.streamed} generated texts", file=sys.stderr)
        seconds, growth = streamed_growth(args.streamed, args.stream_batch)
        results.update(streamed_texts=args.streamed, streamed_s=seconds,
                       streamed_growth_kib=growth)
        verdict = "ok" if growth < 400 * 1024 else "**MISSED**"
        print(f"\n`parse_stream` over {args.streamed:,} generated texts, "
              f"{args.stream_batch:,} per batch, 2 threads: {seconds:.1f} s, peak resident size "
              f"{growth / 1024:,.0f} MB past what the process held before ({verdict}: "
              f"< 400 MB).")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
